// Creatures and walkers: the turning walker between two walls, the walker
// that cannot hop out of a gap, the catchers taking their creatures, a shot
// turning walker spawning one effect.
#include "game/machine/behaviours/creatures.h"

#include <gtest/gtest.h>

#include "game/machine/behaviours/shared.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/physics.h"
#include "tests/game/machine/behaviours/behaviour_fixture.h"

namespace {

using namespace machine_fixture;
using namespace behaviour_test;

class CreaturesTest : public MachineTest {
 protected:
  void InstallTurner() {
    // Walk 0-3, turns 4-7 and 8-11, fall 12-15, burn 16-17, lit 18-21.
    InstallType(109, 22, 24, 24, {{0, 1}, {4, 3}, {8, 4}, {12, 2}, {16, 5}, {18, 6}}, {Box(24, 24), Box(24, 24)},
                50);
    ComputeTypeGravity();
    GetPartType(109)->gravity = 0;  // it walks on the air
  }
  static int32_t Count(int32_t type) {
    int32_t n = 0;
    for (Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kMovingMask)) n += p->type == type;
    return n;
  }
};

TEST_F(CreaturesTest, ATurningWalkerTurnsAtEachWall) {
  InstallTurner();
  PlacePart(1, 100, 100, 16, 100);
  PlacePart(1, 300, 100, 16, 100);
  Part* w = PlacePart(109, 200, 150);
  int32_t minX = w->x, maxX = w->x, turns = 0;
  bool mirrored = false;
  for (int32_t step = 0; step < 600; ++step) {
    StepMachine();
    minX = std::min(minX, w->x);
    maxX = std::max(maxX, w->x);
    const bool m = (w->extFlags & PX_MIRROR_H) != 0;
    if (m != mirrored) ++turns;
    mirrored = m;
    ASSERT_GT(w->x, 100) << step;
    ASSERT_LT(w->x + 24, 301) << step;
  }
  EXPECT_GE(turns, 3);
  EXPECT_LT(minX, 130);  // it reached both walls
  EXPECT_GT(maxX + 24, 270);
  EXPECT_EQ(w->y, 150);
}

TEST_F(CreaturesTest, AShotTurningWalkerSpawnsOneEffectAndBurns) {
  InstallTurner();
  Part* w = PlacePart(109, 200, 150);
  Part shot{};
  shot.type = 20;
  shot.contact = w;
  GetPartType(109)->OnContact(&shot);
  EXPECT_EQ(w->mode, 2);
  const int32_t before = Count(41);
  GetPartType(109)->Tick(w);
  EXPECT_EQ(Count(41), before + 1);
  EXPECT_EQ(w->state, 16);
  EXPECT_EQ(w->outline, nullptr);
  for (int32_t i = 0; i < 5; ++i) GetPartType(109)->Tick(w);
  EXPECT_EQ(Count(41), before + 1);
  // It falls and leaves play once below y 400.
  for (int32_t i = 0; i < 200 && !(w->extFlags & PX_OUT_OF_PLAY); ++i) {
    w->y += 10;
    GetPartType(109)->Tick(w);
  }
  EXPECT_TRUE(w->extFlags & PX_OUT_OF_PLAY);
  EXPECT_GT(w->y, 400);
}

TEST_F(CreaturesTest, AWalkerInAGapCannotHopAndReturnsToRest) {
  // Rest 0, idles 1-3, startle loop 4-7, walk 8-11; second half from 12.
  InstallType(12, 24, 32, 32,
              {{0, 1}, {1, 8}, {2, 7}, {3, 6}, {4, 4}, {8, 5}, {12, 9}, {13, 11}, {14, 12}, {15, 13}, {16, 14}, {20, 10}},
              {Box(32, 32), Box(32, 32)}, 200);
  ComputeTypeGravity();
  PlacePart(1, 100, 100, 16, 100);
  PlacePart(1, 150, 100, 16, 100);
  Part* w = PlacePart(12, 117, 150);
  Part bucket{};
  bucket.type = 11;
  bucket.flags = PF_IN_MOVING;
  bucket.contact = w;
  GetPartType(12)->OnContact(&bucket);
  EXPECT_EQ(w->state, 0);  // a hanging bucket does not startle it
  Part* ball = PlaceMovingPart(0, 0, 0);
  ball->contact = w;
  GetPartType(12)->OnContact(ball);
  EXPECT_EQ(w->state, 4);
  for (int32_t i = 0; i < 13; ++i) GetPartType(12)->Tick(w);
  EXPECT_EQ(w->state, 0);
  EXPECT_EQ(w->x, 117);
  EXPECT_FALSE(w->extFlags & PX_MIRROR_H);
}

TEST_F(CreaturesTest, CatchersTakeTheirCreaturesAndTheEaterThrowsTheRest) {
  // Eater: rest P 0 (S(1)), catch R 2 (S(4)), half end 4 (S(5)), Q 3 (S(8)).
  InstallType(61, 16, 64, 32, {{0, 1}, {2, 4}, {3, 8}, {4, 5}, {6, 6}, {8, 10}, {10, 11}, {12, 12}, {14, 13}},
              {Box(64, 32), Box(64, 32)}, 300);
  InstallType(42, 20, 16, 16, {{0, 1}}, {Box(16, 16), Box(16, 16)}, 20);
  InstallType(66, 6, 24, 16, {}, {Box(24, 16)}, 100);
  ComputeTypeGravity();
  Part* eater = PlacePart(61, 100, 100);
  Part* small = PlacePart(42, 110, 84);
  small->contact = eater;
  small->contactEdge = 0;
  EXPECT_EQ(GetPartType(61)->OnContact(small), 0);
  EXPECT_TRUE(small->extFlags & PX_OUT_OF_PLAY);
  EXPECT_EQ(eater->state, 2);
  Part* ball = PlacePart(0, 110, 84);
  ball->contact = eater;
  ball->contactEdge = 0;
  ball->velX = 0;
  EXPECT_EQ(GetPartType(61)->OnContact(ball), 0);
  EXPECT_EQ(ball->velX, 1536);
  EXPECT_EQ(ball->velY, -5632);
  EXPECT_FALSE(ball->extFlags & PX_OUT_OF_PLAY);

  Part* trap = PlacePart(66, 300, 100);
  Part* far = PlacePart(42, 290, 104);  // short of the box x 7 to 10
  Part* near = PlacePart(42, 305, 104);
  GetPartType(66)->Tick(trap);
  EXPECT_FALSE(far->extFlags & PX_OUT_OF_PLAY);
  EXPECT_TRUE(near->extFlags & PX_OUT_OF_PLAY);
  EXPECT_EQ(trap->mode, 1);
}

}  // namespace
