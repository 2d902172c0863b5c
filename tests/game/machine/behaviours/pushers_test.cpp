// Pushers, blowers and launchers: the blow's fall-off and a weight of 0,
// a fan blowing a ball along a floor, the bellows' two blows, the mobile
// blower's spin, the springboard's launch, the catapult's timer, the bat's
// orientation from a file.
#include "game/machine/behaviours/pushers.h"

#include <gtest/gtest.h>

#include "game/machine/behaviours/shared.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/physics.h"
#include "tests/game/machine/behaviours/behaviour_fixture.h"

namespace {

using namespace machine_fixture;
using namespace behaviour_test;

class PushersTest : public MachineTest {
 protected:
  Part* Floor() { return PlacePart(1, 0, 200, 800, 16); }
};

TEST_F(PushersTest, ABlowFallsOffWithDistanceAndNeverDividesByAZeroWeight) {
  struct Case {
    int32_t force, distance, shift, weight, push;
  };
  const Case cases[] = {
      {5120, 0, 7, 100, 102},  {5120, 128, 7, 100, 51}, {5120, -128, 7, 100, 51}, {-4096, 0, 8, 100, -40},
      {-4096, 0, 8, 0, -4096}, {5120, 0, 7, -5, 10240}, {5120, 0, 7, 1, 10240},   {4096, 256, 8, 100, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BlowPush(c.force, c.distance, c.shift, c.weight), c.push)
        << c.force << " " << c.distance << " " << c.weight;
}

TEST_F(PushersTest, AFanBlowsABallAlongTheFloorAndStopsWhenSwitchedOff) {
  InstallType(24, 4, 32, 32, {{0, 1}, {3, 2}}, {Box(32, 32), Box(32, 32)}, 300);
  ComputeTypeGravity();
  Floor();
  Part* fan = PlacePart(24, 400, 168);
  Part* ball = PlacePart(0, 300, 184);
  StepMachine(5);
  ASSERT_TRUE(ball->flags & PF_RESTING);
  const int32_t x0 = ball->x;
  fan->mode = 1;
  StepMachine(20);
  EXPECT_LT(ball->velX, 0);
  EXPECT_LT(ball->x, x0 - 10);  // blown away from the fan, to the left
  EXPECT_NE(fan->state, 0);
  fan->mode = 0;
  StepMachine();
  EXPECT_EQ(fan->state, 0);
  // Mirrored it blows the other way.
  ball->velX = 0;
  PlacePart(0, 460, 184)->velX = 0;
  fan->extFlags |= PX_MIRROR_H;
  fan->mode = 1;
  Part* right = FirstPart(kMovingMask);
  for (Part* p = right; p; p = NextPart(p, kMovingMask))
    if (p->x > 440) right = p;
  StepMachine(10);
  EXPECT_GT(right->velX, 0);
}

TEST_F(PushersTest, TheBellowsBlowTwiceIntoAPartWithoutWeight) {
  std::vector<std::vector<partfile::Point>> shapes(6, Box(32, 32));
  InstallType(16, 3, 32, 32, {}, shapes, 300, 0);
  ComputeTypeGravity();
  Part* bellows = PlacePart(16, 100, 100);
  Part* ball = PlacePart(0, 140, 108);
  GetPartType(0)->gravity = 0;
  ball->weight = 0;  // a type without its property file
  bellows->mode = 1;
  GetPartType(16)->Tick(bellows);
  EXPECT_EQ(bellows->state, 1);
  const int32_t first = ball->velX;
  EXPECT_GT(first, 0);
  GetPartType(16)->Tick(bellows);
  GetPartType(16)->Tick(bellows);
  EXPECT_EQ(bellows->state, 2);  // then it rests until the rewind
  EXPECT_EQ(ball->velX, first);  // the full push of weight 1, at its top speed
}

TEST_F(PushersTest, AMobileBlowerSpinsUpThenBlowsWhileItsSpinRunsDown) {
  // Rest 0, spin-up 1-3 (S(3) = 1), blowing 4-7 (S(4) = 4).
  InstallType(62, 8, 32, 32, {{0, 1}, {1, 3}, {4, 4}}, {Box(32, 32), Box(32, 32)}, 200);
  ComputeTypeGravity();
  GetPartType(62)->gravity = 0;
  Part* blower = PlacePart(62, 200, 100);
  int32_t steps = 0;
  while (blower->state < 4 && steps < 100) {
    blower->mode = 1;
    GetPartType(62)->Tick(blower);
    ++steps;
  }
  EXPECT_EQ(blower->counter, 40);
  EXPECT_EQ(blower->velX, 32);  // the recoil of its first blow
  for (int32_t i = 0; i < 39; ++i) GetPartType(62)->Tick(blower);
  EXPECT_GE(blower->state, 4);
  EXPECT_EQ(blower->counter, 1);
  GetPartType(62)->Tick(blower);
  EXPECT_EQ(blower->state, 0);
}

TEST_F(PushersTest, ASpringboardLaunchesByTheOffsetFromItsCentre) {
  struct Case {
    int32_t partX;
    bool mirrored;
    int32_t velX, velY;
  };
  // Board 34 wide at x 100: centre 117; a 16-px part centred gives c = -3.
  const Case cases[] = {{109, false, -2560, -8704}, {109, true, 2560, -8704}, {60, false, -8192, -6144},
                        {160, false, -512, -6656}};
  for (const Case& c : cases) {
    Part board{}, p{};
    board.x = 100;
    board.shapeWidth = 34;
    if (c.mirrored) board.extFlags = PX_MIRROR_H;
    p.x = c.partX;
    p.shapeWidth = 16;
    LaunchFromSpringboard(&board, &p);
    EXPECT_EQ(p.velX, c.velX) << c.partX << " " << c.mirrored;
    EXPECT_EQ(p.velY, c.velY) << c.partX << " " << c.mirrored;
  }
}

TEST_F(PushersTest, ACatapultOfTheThirdVariantFiresSixtyStepsAfterArming) {
  // Variant rests at S(1) = 0, S(6) = 10, S(7) = 20; 30 frames.
  InstallType(81, 30, 40, 20, {{0, 1}, {10, 6}, {20, 7}}, {Box(40, 20), Box(40, 20)}, 300);
  ComputeTypeGravity();
  Part* cat = PlacePart(81, 100, 200, -1, -1, 20);
  Part ball{};
  ball.contact = cat;
  ball.contactEdge = 2;
  GetPartType(81)->OnContact(&ball);
  ASSERT_EQ(cat->state, 21);
  cat->mode = 1;
  int32_t steps = 0;
  while (cat->state == 21 && steps < 100) {
    GetPartType(81)->Tick(cat);
    ++steps;
  }
  EXPECT_EQ(steps, 60);
}

TEST_F(PushersTest, ABatStateFromAFileKeepsToItsEightOrientations) {
  std::vector<std::vector<partfile::Point>> shapes(8, Box(40, 40));
  InstallType(117, 56, 40, 40, {}, shapes, 300);
  for (int32_t state : {-30, 0, 48, 55, 400, 30000}) {
    Part* bat = PlacePart(117, 100, 100, -1, -1, state);
    GetPartType(117)->SetShape(bat);  // no read outside the shape table
    bat->mode = 1;
    GetPartType(117)->Tick(bat);
    UnlinkPart(bat);
    FreePart(bat);
  }
  Part* bat = PlacePart(117, 100, 100, -1, -1, 42);
  GetPartType(117)->Flip(bat, 15);
  EXPECT_EQ(bat->state, 0);  // 49 wraps to 0
  GetPartType(117)->Flip(bat, 15);
  EXPECT_EQ(bat->state, 7);
}

}  // namespace
