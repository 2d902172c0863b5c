// Small machines made in code, run frame by frame with the physics,
// collision and rope calls.
#include <gtest/gtest.h>

#include <string>

#include "game/machine/sim/collision.h"
#include "game/machine/model/goals.h"
#include "game/machine/machinehooks.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/physics.h"
#include "game/machine/sim/tension.h"
#include "pf/headless.h"
#include "tests/support/machine/machine_fixture.h"
#include "tests/support/machine/machine_test.h"

namespace {

using namespace machine_fixture;

class MachineRunTest : public MachineTest {};

TEST_F(MachineRunTest, BallFallsToItsTerminalSpeedAndLeavesTheWorld) {
  Part* ball = PlacePart(0, 100, 100);
  ASSERT_EQ(PartGravity(ball), 136);  // air 67, gravity 272, density 66
  int32_t subY = ball->subY;
  for (int32_t n = 1; n <= 100; ++n) {
    StepMachine();
    const int32_t v = 136 * n < 9695 ? 136 * n : 9695;
    ASSERT_EQ(ball->velY, v) << n;
    subY += v;
    ASSERT_EQ(ball->subY, subY) << n;
    ASSERT_EQ(ball->y, subY >> 9) << n;
    ASSERT_EQ(ball->velX, 0);
  }
  // It leaves play once past y 2000, not at 2000.
  while (ball->y <= 2000 && !(ball->extFlags & PX_OUT_OF_PLAY)) StepMachine();
  EXPECT_GT(ball->y, 2000);
  EXPECT_TRUE(ball->extFlags & PX_OUT_OF_PLAY);
  const int32_t y = ball->y;
  StepMachine();
  EXPECT_EQ(ball->y, y);  // out of play: no longer moved
}

TEST_F(MachineRunTest, BallBouncesThenRestsOnTheFloor) {
  Part* floor = PlacePart(1, 0, 380, 640, 16);
  Part* ball = PlacePart(0, 100, 100);
  bool bounced = false;
  for (int32_t i = 0; i < 200; ++i) {
    const int32_t vBefore = ball->velY + PartGravity(ball);
    StepMachine();
    if (!bounced && ball->contact == floor) {
      // Elasticity: the smaller of 128 and 64; then 64 off towards zero.
      EXPECT_TRUE(ball->flags & PF_SURFACE_CONTACT);
      EXPECT_EQ(ball->contactAngle, 0);
      EXPECT_EQ(ball->velY, -((vBefore * 64) >> 8) + 64);
      EXPECT_EQ(ball->y, 380 - 16);  // one pixel outside the floor's edge
      bounced = true;
    }
  }
  ASSERT_TRUE(bounced);
  EXPECT_TRUE(ball->flags & PF_RESTING);
  EXPECT_EQ(ball->contact, floor);
  EXPECT_EQ(ball->y, 364);
  EXPECT_EQ(ball->velY, 0);
  EXPECT_EQ(ball->velX, 0);
  // Resting: the next frames keep it there.
  StepMachine(10);
  EXPECT_EQ(ball->y, 364);
  EXPECT_TRUE(ball->flags & PF_RESTING);
}

TEST_F(MachineRunTest, BallRollsDownARamp) {
  PlacePart(1, 0, 380, 640, 16);
  Part* ramp = PlacePart(2, 100, 348, 64, 32);
  Part* ball = PlacePart(0, 104, 300);
  int32_t maxVelX = 0;
  bool onRamp = false;
  for (int32_t i = 0; i < 150; ++i) {
    StepMachine();
    if (ball->contact == ramp) onRamp = true;
    if (ball->velX > maxVelX) maxVelX = ball->velX;
  }
  EXPECT_TRUE(onRamp);
  EXPECT_GT(maxVelX, 0);
  // Down the slope to the right and on along the floor.
  EXPECT_GT(ball->x, ramp->x + ramp->width);
  EXPECT_LE(ball->y, 364);
}

TEST_F(MachineRunTest, TwoPartsCollideByTheirWeights) {
  struct Case {
    int32_t weightB;
    int32_t velA, velB;
  };
  // 192/256 restitution: equal weights give 125 and 875; a three times
  // heavier part sends the lighter back.
  const Case cases[] = {{100, 125, 875}, {300, -312, 437}};
  for (const Case& c : cases) {
    ResetMachine();
    InstallDemoTypes();
    partfile::Properties heavy = TypeWithOutline(9, 66, static_cast<uint16_t>(c.weightB), 128, 32, 16, 16, Octagon(16));
    InstallPartAnim(9, std::vector<PartRect>(8, PartRect{0, 0, 16, 16}));
    InstallPartType(heavy);
    PartTypeTable[0]->gravity = PartTypeTable[9]->gravity = 0;
    Part* a = PlacePart(0, 100, 200);
    Part* b = PlacePart(9, 120, 200);
    a->velX = 1000;
    bool hit = false;
    for (int32_t i = 0; i < 10 && !hit; ++i) {
      StepMachine();
      hit = b->velX != 0;
    }
    ASSERT_TRUE(hit) << c.weightB;
    EXPECT_EQ(a->velX, c.velA) << c.weightB;
    EXPECT_EQ(b->velX, c.velB) << c.weightB;
    EXPECT_EQ(a->velY, 0);
    EXPECT_EQ(b->velY, 0);
    EXPECT_LE(a->x + a->width, b->x + 1);  // never inside each other
  }
}

// A heavy block and a lighter bucket hang from one rope over a pulley.
class RopeOverPulleyTest : public MachineRunTest {
 protected:
  void SetUp() override {
    MachineRunTest::SetUp();
    pulley = PlacePart(7, 300, 100);
    block = PlaceMovingPart(103, 250, 200);
    bucket = PlacePart(11, 340, 200);
    for (Part* p : {block, bucket}) {
      p->tiePoints[0][0] = 16;
      p->tiePoints[0][1] = 0;
    }
    rope = TieRope(block, 0, {pulley}, bucket, 0);
    ASSERT_NE(rope, nullptr);
  }
  int32_t RopeTotal() const { return rope->value + rope->counter; }
  Part* pulley = nullptr;
  Part* block = nullptr;
  Part* bucket = nullptr;
  Part* rope = nullptr;
};

TEST_F(RopeOverPulleyTest, TheHeavierSidePullsTheLighterUp) {
  const int32_t total = RopeTotal();
  EXPECT_GT(rope->value, 0);
  EXPECT_GT(rope->counter, 0);
  StepMachine(40);
  EXPECT_GT(block->y, 200);
  EXPECT_LT(bucket->y, 200);
  // The rope neither stretches nor shrinks by more than the rounding of a
  // few pixel moves.
  EXPECT_NEAR(RopeTotal(), total, 3);
  const RopeRecord* r = rope->ropes[0];
  EXPECT_NEAR(MeasureRopeSide(r, block), rope->value, 2);
  EXPECT_NEAR(MeasureRopeSide(r, bucket), rope->counter, 2);
}

TEST_F(RopeOverPulleyTest, RunTwiceGivesTheSameMachine) {
  Part* floor = PlacePart(1, 0, 380, 640, 16);
  (void)floor;
  Part* ball = PlacePart(0, 360, 120);
  (void)ball;
  auto rewind = [] {
    ResetPartsToStart();
    SavePreviousState();
    SavePreviousState();
  };
  StepMachine(120);
  rewind();
  const std::string start = DescribeMachine();
  StepMachine(120);
  const std::string first = DescribeMachine();
  EXPECT_NE(first, start);
  rewind();
  EXPECT_EQ(DescribeMachine(), start);  // the rewind puts every field back
  StepMachine(120);
  EXPECT_EQ(DescribeMachine(), first);
}

TEST_F(MachineRunTest, GoalsAreTestedEveryFrame) {
  PlacePart(1, 0, 380, 640, 16);
  Part* ball = PlacePart(0, 100, 100);
  ASSERT_EQ(AddGoalPart(ball), 1);
  GoalSlot& g = Goals.slots[0];
  g.areaX = 90;
  g.areaY = 340;
  g.areaW = 40;
  g.areaH = 40;
  ResetGoalTestCounter();
  int32_t metAt = -1, solvedAt = -1, after = 0;
  for (int32_t frame = 0; frame < 200 && solvedAt < 0; ++frame) {
    StepMachine();
    const int32_t r = TestGoals();
    const int32_t cy = ball->y + ball->height / 2;
    EXPECT_EQ(r, (cy > 340 && cy < 380) ? 2 : 1) << frame;
    // The run's countdown: 60 counted frames once met.
    if (r == 2 || (r == 1 && after > 0)) ++after;
    if (r == 2 && metAt < 0) metAt = frame;
    if (after >= 60) solvedAt = frame;
  }
  EXPECT_GT(metAt, 0);
  EXPECT_EQ(solvedAt, metAt + 59);
  EXPECT_EQ(Goals.goalTestCounter, solvedAt + 1);
}

}  // namespace
