// Rolling and free-moving parts: the roll frame, the projectile's flight and
// impact, the trampoline, the bumper, the drag of type 63, the holiday parts
// and the fidget of type 43; little machines through the simulation step.
#include "game/machine/behaviours/rolling.h"

#include <gtest/gtest.h>

#include "game/machine/behaviours/shared.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/machinehooks.h"
#include "game/machine/sim/physics.h"
#include "tests/game/machine/behaviours/behaviour_fixture.h"

namespace {

using namespace machine_fixture;
using namespace behaviour_test;

class RollingTest : public MachineTest {
 protected:
  // A floor of one wall piece, its top at y 200.
  Part* Floor() { return PlacePart(1, 0, 200, 640, 16); }
};

TEST_F(RollingTest, RollFrameOfATotal) {
  struct Case {
    int32_t total, frames, frame;
  };
  // The quotient truncates toward zero and wraps as unsigned.
  const Case cases[] = {{0, 8, 0},  {5, 8, 0},   {6, 8, 1},   {47, 8, 7},  {48, 8, 0},  {-1, 8, 0},
                        {-5, 8, 0}, {-6, 8, 7},  {-12, 8, 6}, {-6, 16, 15}, {95, 16, 15}, {96, 16, 0}};
  for (const Case& c : cases) EXPECT_EQ(RollFrame(c.total, c.frames), c.frame) << c.total << " / " << c.frames;
}

TEST_F(RollingTest, ABallRollingOnAFloorShowsTheFrameOfItsRoll) {
  Floor();
  for (int32_t dir : {1, -1}) {
    Part* ball = PlacePart(0, 300, 184);
    StepMachine(5);  // settles on the floor
    ASSERT_TRUE(ball->flags & PF_RESTING);
    const int32_t x0 = ball->x, v0 = ball->value;
    ball->velX = dir * 2048;
    for (int32_t i = 0; i < 30; ++i) {
      StepMachine();
      ASSERT_TRUE(ball->flags & PF_RESTING) << i;
      // On a surface the roll is the distance moved.
      EXPECT_EQ(ball->value - v0, ball->x - x0) << i;
      EXPECT_EQ(ball->state, RollFrame(ball->value, 8)) << i;
    }
    EXPECT_NE(ball->x, x0);
    if (dir < 0) {
      EXPECT_LT(ball->value, 0);
    }
    UnlinkPart(ball);
    FreePart(ball);
  }
}

TEST_F(RollingTest, RollSpeedInFlightAndOnASolidTouch) {
  // Slot level: a wheel (28) doubles what a ball (0) rolls.
  for (int32_t type : {0, 9, 28, 44, 68}) {
    Part p{};
    p.type = type;
    const bool doubled = type == 28 || type == 44;
    p.flags = PF_RESTING;
    p.prevX = 10;
    p.x = 13;
    GetPartType(type)->Tick(&p);
    EXPECT_EQ(p.counter, doubled ? 6 : 3) << type;
    EXPECT_EQ(p.value, p.counter) << type;
    p.flags = PF_SURFACE_CONTACT;
    p.velX = -5 * 512;
    GetPartType(type)->Tick(&p);
    EXPECT_EQ(p.counter, doubled ? -5 : -2) << type;  // -5 / 2 truncates to -2
    // In flight it keeps turning at its last speed.
    p.flags = 0;
    const int32_t before = p.value;
    GetPartType(type)->Tick(&p);
    EXPECT_EQ(p.value, before + p.counter) << type;
    EXPECT_EQ(p.state, RollFrame(p.value, type == 9 ? 16 : 8)) << type;
  }
}

TEST_F(RollingTest, AProjectileHitsAWallAndLeavesPlayAfterItsImpact) {
  // Flight frame 0, impact frames 1 to 3, a sequence start at 4.
  InstallType(20, 6, 24, 12, {{0, 1}, {4, 2}}, {Box(24, 12)}, 10, 0x08);
  ComputeTypeGravity();
  PlacePart(1, 200, 60, 16, 160);  // an upright wall
  Part* shot = SpawnPart(20, 100, 100, 0x3000, 0);
  ASSERT_NE(shot, nullptr);
  int32_t impact = -1;
  for (int32_t step = 0; step < 20 && impact < 0; ++step) {
    StepMachine();
    if (shot->state == 1) impact = step;
  }
  ASSERT_GE(impact, 0);
  EXPECT_EQ(shot->vertexCount, 0);
  EXPECT_EQ(shot->velX, 0);
  EXPECT_FALSE(shot->extFlags & PX_MIRROR_H);
  // 1 -> 2 -> 3 -> 4, then frame 4 starts a sequence: back to 3 and out.
  StepMachine(3);
  EXPECT_EQ(shot->state, 4);
  EXPECT_FALSE(shot->extFlags & PX_OUT_OF_PLAY);
  StepMachine();
  EXPECT_EQ(shot->state, 3);
  EXPECT_TRUE(shot->extFlags & PX_OUT_OF_PLAY);
}

TEST_F(RollingTest, AProjectileSlowedByOneUnitStartsItsImpact) {
  InstallType(20, 6, 24, 12, {{0, 1}, {4, 2}}, {Box(24, 12)}, 10, 0x08);
  Part p{};
  p.type = 20;
  p.velX = -0x3000;
  GetPartType(20)->Tick(&p);
  EXPECT_TRUE(p.extFlags & PX_MIRROR_H);
  EXPECT_EQ(p.state, 0);
  p.velX = -0x3000 + 1;
  p.vertexCount = 4;
  GetPartType(20)->Tick(&p);
  EXPECT_EQ(p.state, 1);
  EXPECT_EQ(p.vertexCount, 0);
  // What a projectile switches on when it runs into it.
  const struct {
    int32_t type, mode;
  } hits[] = {{4, 1}, {79, 2}, {109, 2}, {19, 1}, {55, 1}, {103, 0}};
  for (const auto& h : hits) {
    Part mover{};
    mover.type = h.type;
    EXPECT_EQ(GetPartType(20)->OnContact(&mover), 1);
    EXPECT_EQ(mover.mode, h.mode) << h.type;
  }
}

TEST_F(RollingTest, ABallLandingOnATrampolineBouncesUp) {
  InstallType(39, 6, 48, 16, {{0, 1}, {4, 4}}, {Box(48, 16)});
  Part* tramp = PlacePart(39, 280, 200);
  Part* ball = PlacePart(0, 296, 150);
  PartTypeTable[0]->gravity = 0;
  ball->velY = 2048;
  int32_t steps = 0;
  while (ball->velY > 0 && steps++ < 40) StepMachine();
  // No collision response: |v| + 2048 upwards.
  EXPECT_EQ(ball->velY, -2048 - 2048);
  EXPECT_EQ(tramp->mode, 1);
  // The trampoline plays its bounce up to S(4), then stops.
  for (int32_t i = 0; i < 10; ++i) StepMachine();
  EXPECT_EQ(tramp->state, 4);
  EXPECT_EQ(tramp->mode, 0);
}

TEST_F(RollingTest, ABumperThrowsABallAwayFromItsCentre) {
  InstallType(64, 3, 32, 32, {{0, 1}}, {Box(32, 32)});
  Part* bumper = PlacePart(64, 300, 200);
  Part* ball = PlacePart(0, 308, 150);  // centred above it
  PartTypeTable[0]->gravity = 0;
  ball->velY = 2048;
  int32_t steps = 0;
  while (ball->velY > 0 && steps++ < 40) StepMachine();
  EXPECT_EQ(bumper->mode, 1);
  EXPECT_NEAR(ball->velY, -7168, 16);
  EXPECT_NEAR(ball->velX, 0, 16);
  // Frames 1, 2, 2, then rest.
  std::vector<int32_t> frames;
  for (int32_t i = 0; i < 4; ++i) {
    GetPartType(64)->Tick(bumper);
    frames.push_back(bumper->state);
  }
  EXPECT_EQ(frames, (std::vector<int32_t>{1, 2, 2, 0}));
}

TEST_F(RollingTest, DragOnlyWithGravity) {
  Part p{};
  p.type = 63;
  Machine.gravity = 0;
  p.velX = 10000;
  p.velY = -4;
  GetPartType(63)->Tick(&p);
  EXPECT_EQ(p.velX, 10000);
  EXPECT_EQ(p.velY, -4);
  Machine.gravity = 272;
  GetPartType(63)->Tick(&p);
  EXPECT_EQ(p.velX, 10000 - 39 - 8);
  EXPECT_EQ(p.velY, 0);  // 8 closer to 0 would cross it
  p.velX = -10000;
  GetPartType(63)->Tick(&p);
  EXPECT_EQ(p.velX, -10000 + 40 + 8);  // the shift rounds down
}

TEST_F(RollingTest, HolidayPartsAndTheFidget) {
  InstallType(65, 3, 16, 16, {{0, 1}}, {Box(16, 16)});
  Part mover{}, bell{};
  bell.type = 65;
  mover.contact = &bell;
  EXPECT_EQ(GetPartType(65)->OnContact(&mover), 1);
  EXPECT_EQ(bell.mode, 1);
  int32_t plays = 0, ticks = 0;
  while (bell.mode && ticks++ < 100) {
    GetPartType(65)->Tick(&bell);
    if (bell.state == 0) ++plays;
  }
  EXPECT_EQ(plays, 4);
  // Type 34 loops from frame 1 while on, rests on 0 when off.
  InstallType(34, 3, 16, 16, {{0, 1}}, {Box(16, 16)});
  Part lamp{};
  lamp.type = 34;
  lamp.mode = 1;
  std::vector<int32_t> seen;
  for (int32_t i = 0; i < 4; ++i) {
    GetPartType(34)->Tick(&lamp);
    seen.push_back(lamp.state);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 1, 2}));
  lamp.mode = 0;
  GetPartType(34)->Tick(&lamp);
  EXPECT_EQ(lamp.state, 0);
  // Type 43 fidgets after its countdown of 120, only with the animation option.
  InstallType(43, 4, 16, 16, {{0, 1}}, {Box(16, 16)});
  Part cat{};
  cat.type = 43;
  gModelHooks.profileOptions = [] { return 0; };
  for (int32_t i = 0; i < 200; ++i) GetPartType(43)->Tick(&cat);
  EXPECT_EQ(cat.state, 0);
  gModelHooks.profileOptions = [] { return 1; };
  ResetRollingCountdowns();
  for (int32_t i = 0; i < 119; ++i) GetPartType(43)->Tick(&cat);
  EXPECT_EQ(cat.state, 0);
  GetPartType(43)->Tick(&cat);
  EXPECT_EQ(cat.state, 1);
  GetPartType(43)->Tick(&cat);
  GetPartType(43)->Tick(&cat);
  GetPartType(43)->Tick(&cat);
  EXPECT_EQ(cat.state, 0);  // past the last frame
}

TEST_F(RollingTest, AWalkingHolidayPartTurnsAtAWall) {
  InstallType(33, 2, 16, 16, {{0, 1}}, {Box(16, 16)}, 100, 0x08);
  ComputeTypeGravity();
  PlacePart(1, 0, 200, 640, 16);
  PlacePart(1, 200, 100, 16, 100);
  Part* walker = PlacePart(33, 240, 184);
  walker->extFlags &= ~PX_MIRROR_H;  // walks left
  int32_t turned = -1;
  for (int32_t i = 0; i < 60 && turned < 0; ++i) {
    StepMachine();
    if (walker->extFlags & PX_MIRROR_H) turned = i;
  }
  ASSERT_GE(turned, 0);
  EXPECT_GE(walker->x, 216);
  const int32_t x = walker->x;
  StepMachine(5);
  EXPECT_GT(walker->x, x);  // now going right
}

}  // namespace
