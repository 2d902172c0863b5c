// Gears and belt machinery: meshing on the grid, the spread of a drive with
// its size rule and jams, motors driving a train through a belt and
// stopping, the conveyor's pushes and sizes, the wind-up launcher.
#include "game/machine/behaviours/gears.h"

#include <gtest/gtest.h>

#include "game/machine/behaviours/shared.h"
#include "game/machine/model/fixed.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/physics.h"
#include "tests/game/machine/behaviours/behaviour_fixture.h"

namespace {

using namespace machine_fixture;
using namespace behaviour_test;

// The two gear sizes, 32 pixels for type 14 and 16 for type 86, are what the grid and drive
// numbers in these tests rest on; changing either moves the expected values.
class GearsTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    InstallType(14, 4, 32, 32, {}, {Octagon(32)}, 200);
    InstallType(86, 4, 16, 16, {}, {Octagon(16)}, 100);
    // Motor: rest 0, idle 1 to 3, running loop 4 to 7.
    InstallType(6, 8, 48, 24, {{0, 1}, {4, 6}}, {Box(48, 24)}, 300);
    InstallType(8, 1, 8, 8, {}, {}, 10);
    ComputeTypeGravity();
  }
  Part* Motor(int32_t x, int32_t y) { return PlacePart(6, x, y); }
};

// The links are indexed by side: 0 left, 1 right, 2 above, 3 below. Gears mesh when their edges
// touch and their centres line up: the small gear starts at 100 + 32 = 132, and its centre y 108 +
// 8 equals 100 + 16.
TEST_F(GearsTest, GearsMeshOnlyWhenTouchingOnTheGrid) {
  Part* a = PlacePart(14, 100, 100);
  Part* left = PlacePart(14, 68, 100);
  Part* small = PlacePart(86, 132, 108);
  Part* below = PlacePart(14, 100, 132);
  // Its right edge 84 + 16 = 100 touches `below`, but its centre y 141 + 8 = 149 misses the 148 of
  // `below`.
  Part* off = PlacePart(86, 84, 141);  // one pixel off the grid under `left`
  // Runs once all the gears stand, so that a gear can also find neighbours placed after it.
  for (Part* p : {a, left, small, below, off}) GetPartType(p->type)->SetShape(p);
  EXPECT_EQ(a->links[0], left);
  EXPECT_EQ(a->links[1], small);
  EXPECT_EQ(a->links[2], nullptr);
  EXPECT_EQ(a->links[3], below);
  EXPECT_EQ(left->links[1], a);
  EXPECT_EQ(small->links[0], a);
  EXPECT_EQ(below->links[2], a);
  EXPECT_EQ(left->links[3], nullptr);
  EXPECT_EQ(off->links[2], nullptr);
}

TEST_F(GearsTest, DriveRulesAcrossSizesAndBelts) {
  struct Case {
    int32_t fromType, toType, kind, drive, expected;
  };
  // Kind 2 is meshing and reverses the sign, kind 1 is a belt and passes the drive on unchanged
  // whatever the sizes. Meshing from large to small doubles the drive up to 4 (2 gives -4, and so
  // does 4); from small to large halves it but never down to nothing (4 gives -2, 1 gives -1).
  const Case cases[] = {
      {14, 14, 2, 2, -2}, {14, 86, 2, 2, -4}, {14, 86, 2, 4, -4}, {14, 86, 2, -1, 2}, {86, 14, 2, 4, -2},
      {86, 14, 2, 1, -1}, {86, 14, 2, -2, 1}, {86, 86, 2, 4, -4}, {14, 86, 1, 2, 2},  {6, 14, 1, -2, -2},
  };
  for (const Case& c : cases) {
    Part from{}, to{};
    from.type = c.fromType;
    to.type = c.toType;
    from.mode = c.drive;
    EXPECT_EQ(PropagateDrive(&from, &to, c.kind, 0), 0);
    EXPECT_EQ(to.mode, c.expected) << c.fromType << " -> " << c.toType << " at " << c.drive;
    // A second, different drive into a gear jams it.
    from.mode = Neg(c.drive);
    // `to` keeps the drive of the first call, so the reversed one conflicts with it. Clearing the
    // flags leaves that drive as the only thing carried over.
    to.extFlags = 0;
    EXPECT_EQ(PropagateDrive(&from, &to, c.kind, 0), 1);
  }
}

// The belt hands 2 to `a`, and each meshing flips the sign: `b` gets -2, `c` gets 2 and the small
// gear -4. The drive in use is read from `counter`.
TEST_F(GearsTest, AMotorTurnsATrainThroughABeltAndItStopsWithTheMotor) {
  Part* a = PlacePart(14, 100, 100);
  Part* b = PlacePart(14, 68, 100);
  Part* c = PlacePart(14, 36, 100);
  Part* s = PlacePart(86, 132, 108);
  Part* motor = Motor(100, 200);
  ASSERT_NE(HookBelt(motor, a), nullptr);
  for (Part* p : {a, b, c, s}) GetPartType(p->type)->SetShape(p);
  StartTimedMotor(motor);
  int32_t turns = 0;
  int32_t prev[4] = {a->state, b->state, c->state, s->state};
  for (int32_t step = 0; step < 100; ++step) {
    StepMachine();
    ASSERT_EQ(a->counter, 2) << step;
    ASSERT_EQ(b->counter, -2) << step;
    ASSERT_EQ(c->counter, 2) << step;
    ASSERT_EQ(s->counter, -4) << step;
    // Clockwise 1 -> 2 -> 3 -> 1, counter-clockwise 3 -> 2 -> 1 -> 3.
    const int32_t now[4] = {a->state, b->state, c->state, s->state};
    const int32_t dir[4] = {1, -1, 1, -1};
    for (int32_t i = 0; i < 4; ++i) {
      // From rest the first frame is 2 or 3 by direction. Otherwise frames 1 to 3 wrap: clockwise
      // from 3 gives (2 + 1) % 3 + 1 = 1, counter-clockwise from 1 gives (0 + 2) % 3 + 1 = 3.
      // Adding 2 instead of subtracting 1 keeps the remainder from going negative. A drive of 4
      // still moves one frame a step.
      const int32_t want = prev[i] == 0 ? (dir[i] > 0 ? 2 : 3) : (prev[i] - 1 + (dir[i] > 0 ? 1 : 2)) % 3 + 1;
      ASSERT_EQ(now[i], want) << step << " gear " << i;
      prev[i] = now[i];
    }
    ++turns;
  }
  EXPECT_EQ(turns, 100);
  EXPECT_EQ(motor->mode, 0);  // 100 steps of running
  EXPECT_EQ(motor->state, 0);
  // Two steps are allowed for the train to come to rest before its frames are sampled.
  StepMachine(2);
  const int32_t held[4] = {a->state, b->state, c->state, s->state};
  StepMachine(5);
  EXPECT_EQ(a->state, held[0]);
  EXPECT_EQ(b->state, held[1]);
  EXPECT_EQ(c->state, held[2]);
  EXPECT_EQ(s->state, held[3]);
  EXPECT_EQ(a->mode, 0);
}

// Both belts give their gear the same direction, while meshing neighbours must turn opposite ways,
// so neither gear may move.
TEST_F(GearsTest, TwoMotorsAgainstEachOtherJamTheTrain) {
  Part* a = PlacePart(14, 100, 100);
  Part* b = PlacePart(14, 132, 100);
  Part* m1 = Motor(60, 200);
  Part* m2 = Motor(160, 200);
  HookBelt(m1, a);
  HookBelt(m2, b);
  for (Part* p : {a, b}) GetPartType(p->type)->SetShape(p);
  StartTimedMotor(m1);
  StartTimedMotor(m2);
  for (int32_t step = 0; step < 5; ++step) {
    StepMachine();
    EXPECT_EQ(a->counter, 0) << step;
    EXPECT_EQ(b->counter, 0) << step;
    EXPECT_EQ(a->state, 0) << step;
    EXPECT_EQ(b->state, 0) << step;
  }
}

TEST_F(GearsTest, AGearThatTurnsPushesItsToucherAlongTheTouchedEdge) {
  Part gear{};
  gear.type = 14;
  gear.counter = 2;
  Part ball{};
  ball.type = 0;
  ball.contact = &gear;
  struct Case {
    int32_t counter, edge, vx, vy;
  };
  // Edges count clockwise from the top of the octagon, so a clockwise gear pushes right at edge 0
  // and up at edge 6. Slanted edges split the push, 2048 on each axis. Edge 15 counts as 15 - 8 =
  // 7, the upper left one.
  const Case cases[] = {{2, 0, 4096, 0}, {2, 1, 2048, 2048}, {2, 6, 0, -4096}, {-2, 0, -4096, 0},
                        {-2, 3, 2048, -2048}, {0, 0, 0, 0}, {2, 15, 2048, -2048}};
  for (const Case& c : cases) {
    gear.counter = c.counter;
    ball.velX = ball.velY = 0;
    ball.contactEdge = c.edge;
    EXPECT_EQ(GetPartType(14)->OnContact(&ball), 1);
    EXPECT_EQ(ball.velX, c.vx) << c.counter << " " << c.edge;
    EXPECT_EQ(ball.velY, c.vy) << c.counter << " " << c.edge;
  }
  // Pushes cap at their speed.
  ball.velX = 3000;
  ball.contactEdge = 0;
  gear.counter = 2;
  GetPartType(14)->OnContact(&ball);
  // The 3000 it already had rises to 4096, not to 7096.
  EXPECT_EQ(ball.velX, 4096);
}

class ConveyorTest : public GearsTest {
 protected:
  // The base setup comes first because these tests also hook conveyors to its gear and motor.
  void SetUp() override {
    GearsTest::SetUp();
    // Five sizes: rest and running frames per size, 10 sequence starts.
    std::vector<std::vector<partfile::Point>> shapes;
    for (int32_t i = 0; i < 5; ++i) shapes.push_back(Box(32 + 16 * i, 16));
    // Each size takes five frames: size i rests at 5 * i and runs from 5 * i + 1 for four frames.
    InstallType(5, 30, 48, 16,
                {{0, 1}, {1, 2}, {5, 3}, {6, 4}, {10, 5}, {11, 6}, {15, 7}, {16, 8}, {20, 9}, {21, 10}, {25, 11}},
                shapes, 300);
  }
};

TEST_F(ConveyorTest, SizesClampAndPushesFollowTheDrive) {
  struct Case {
    int32_t width, index;
  };
  // The index is (width - 32) / 16 held within 0 to 4, so 48 gives 1 while -300 and 4000 end at
  // the first and last size.
  for (const Case& c : {Case{32, 0}, Case{48, 1}, Case{96, 4}, Case{0, 0}, Case{-300, 0}, Case{4000, 4}})
    EXPECT_EQ(ConveyorSizeIndex(c.width), c.index) << c.width;
  Part* conv = PlacePart(5, 100, 200, 48, 16);
  GetPartType(5)->OnResize(conv);
  EXPECT_EQ(conv->state, 5);  // R(1)
  // One less than half the width of 48.
  EXPECT_EQ(conv->beltAnchorX, 23);
  // A damaged file width keeps to the shapes it has.
  conv->width = 5000;
  GetPartType(5)->OnResize(conv);
  EXPECT_EQ(conv->state, 20);
  conv->width = 48;
  GetPartType(5)->OnResize(conv);

  // The upper and lower sides of a belt move opposite ways: a drive of -2 carries what lies on top
  // left and what touches the underside right.
  conv->mode = -2;
  Part top{}, under{};
  top.contact = under.contact = conv;
  top.contactEdge = 0;
  top.contactAngle = 0x2000;
  under.contactEdge = 2;
  under.contactAngle = 0x7000;
  GetPartType(5)->OnContact(&top);
  GetPartType(5)->OnContact(&under);
  EXPECT_EQ(top.velX, -4096);
  EXPECT_EQ(under.velX, 4096);
}

TEST_F(ConveyorTest, AConveyorStopsWhenItsGearDidNotTurn) {
  Part* conv = PlacePart(5, 100, 200, 48, 16);
  GetPartType(5)->OnResize(conv);
  Part* gear = PlacePart(14, 100, 100);
  HookBelt(gear, conv);
  conv->mode = 2;
  // Equal frames in both previous states mean the gear stood still, which ends the conveyor's
  // drive although its mode was just set to 2.
  gear->prevState = gear->prevState2 = 1;
  GetPartType(5)->Tick(conv);
  EXPECT_EQ(conv->mode, 0);
  EXPECT_EQ(conv->state, 5);
  // Driven by a motor it runs its loop W(1) = 6 to R(2) = 10.
  Part* motor = Motor(200, 200);
  // Despite its name `m2` is a second conveyor, not a motor.
  Part* m2 = PlacePart(5, 300, 200, 48, 16);
  GetPartType(5)->OnResize(m2);
  HookBelt(motor, m2);
  StartTimedMotor(motor);
  std::vector<int32_t> frames;
  for (int32_t i = 0; i < 7; ++i) {
    StepMachine();
    frames.push_back(m2->state);
  }
  // After frame 9 comes 6 again; frame 10, the rest frame of the next size, is never shown.
  EXPECT_EQ(frames, (std::vector<int32_t>{6, 7, 8, 9, 6, 7, 8}));
}

TEST_F(GearsTest, AWindUpLauncherAtSpeedFourReleasesAfterTwoTurnsAndThrowsABall) {
  // Rest 0, 1; crank loop 2 to 5; release 6 to 9.
  InstallType(13, 10, 32, 24, {{0, 1}, {2, 4}, {6, 5}, {9, 13}}, {Box(32, 24)}, 300);
  ComputeTypeGravity();
  Part* launcher = PlacePart(13, 200, 200);
  Part* ball = PlacePart(0, 208, 186);
  int32_t steps = 0;
  while (launcher->state < 6 && steps < 50) {
    // No belt or gear is hooked up here, so the test supplies the drive itself before each tick.
    launcher->mode = 4;
    GetPartType(13)->Tick(launcher);
    ++steps;
  }
  EXPECT_EQ(launcher->value, 2);
  EXPECT_EQ(launcher->state, 6);
  // The release frame throws what stands on it, up and away from its facing.
  EXPECT_EQ(ball->velY, -SpeedByWeight(SPEED_LAUNCH_A, ball->weight));
  // Unmirrored, it throws to the left, with the same weight-dependent speed on both axes.
  EXPECT_EQ(ball->velX, -SpeedByWeight(SPEED_LAUNCH_A, ball->weight));
  // More ticks than the release has frames, to show that it holds its last frame and does not
  // start over.
  for (int32_t i = 0; i < 10; ++i) GetPartType(13)->Tick(launcher);
  EXPECT_EQ(launcher->state, 9);
}

}  // namespace
