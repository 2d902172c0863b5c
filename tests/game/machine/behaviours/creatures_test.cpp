// Creatures and walkers: the turning walker between two walls, the walker
// that cannot hop out of a gap, the catchers taking their creatures, a shot
// turning walker spawning one effect, the small creature running from a
// walker and to its bait, both walkers leaving pipes, the large creature's
// sounds loaded once.
#include "game/machine/behaviours/creatures.h"

#include <gtest/gtest.h>

#include "game/machine/behaviours/pipes.h"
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
  void InstallSmallCreature() {
    // Half 0: rest 0, idle 1-2, walk 3-10 (run from 5); half 1 from 11: at
    // the bait 11-12, rest 13, idle 14-15, walk 16-23 (run from 18).
    InstallType(42, 24, 16, 16,
                {{0, 1}, {1, 9}, {3, 7}, {5, 8}, {11, 10}, {13, 11}, {14, 14}, {16, 12}, {18, 13}},
                {Box(16, 16), Box(16, 16)}, 20);
    InstallType(12, 24, 32, 32,
                {{0, 1}, {1, 8}, {2, 7}, {3, 6}, {4, 4}, {8, 5}, {12, 9}, {13, 11}, {14, 12}, {15, 13}, {16, 14}, {20, 10}},
                {Box(32, 32), Box(32, 32)}, 200);
    InstallType(52, 1, 16, 8, {{0, 1}}, {Box(16, 8)}, 20);
    ComputeTypeGravity();
    PlacePart(1, 0, 200, 640, 16);
  }
  void InstallLargeCreature() {
    // Idle 0-7 (S(20) 4), S(25) 8, walk 9-16 (S(3)), S(15) 17, walk 18-28
    // (S(16)), struck 29-32 (S(8)), landing 33-36 (S(9)), lying 37-40 (S(11)),
    // 41-44 (S(51)).
    InstallType(54, 45, 32, 32,
                {{0, 1}, {4, 20}, {8, 25}, {9, 3}, {17, 15}, {18, 16}, {29, 8}, {33, 9}, {37, 11}, {41, 51}},
                {Box(32, 32), Box(32, 32)}, 300);
    ComputeTypeGravity();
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

TEST_F(CreaturesTest, ASmallCreatureRunsFromAWalkerOnEitherSide) {
  InstallSmallCreature();
  const struct {
    int32_t walkerX;
    bool mirrored;  // running left
  } cases[] = {{150, false}, {250, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.walkerX);
    Part* walker = PlaceMovingPart(12, c.walkerX, 168);
    Part* small = PlaceMovingPart(42, 200, 184);
    if (c.walkerX > 200) walker->extFlags |= PX_MIRROR_H;  // it faces the creature
    int32_t steps = 0;
    while (small->state == 0 && steps++ < 10) StepMachine();
    EXPECT_EQ((small->extFlags & PX_MIRROR_H) != 0, c.mirrored);
    EXPECT_EQ(small->state, 3);  // its walk started
    StepMachine(10);
    if (c.mirrored) {
      EXPECT_LT(small->x, 200);
    } else {
      EXPECT_GT(small->x, 200);
    }
    UnlinkPart(walker);
    FreePart(walker);
    UnlinkPart(small);
    FreePart(small);
  }
}

TEST_F(CreaturesTest, ASmallCreatureTurnsTowardItsBaitAndStaysThere) {
  InstallSmallCreature();
  // The bait on its left, out of its way: it turns, walks and reaches it.
  PlaceMovingPart(52, 110, 192);
  Part* small = PlaceMovingPart(42, 200, 184);
  int32_t steps = 0;
  while (small->state == 0 && steps++ < 10) StepMachine();
  EXPECT_TRUE(small->extFlags & PX_MIRROR_H);
  EXPECT_GE(small->state, 3);
  for (steps = 0; steps < 60 && small->state < 11; ++steps) StepMachine();
  // At the bait (its x within the bait's span) it takes the second half
  // facing the bait's side.
  EXPECT_GE(small->state, 11);
  EXPECT_LE(small->x, 110 + 16 + 2);
  EXPECT_GE(small->x + 16, 110);
  EXPECT_TRUE(small->extFlags & PX_MIRROR_H);
}

TEST_F(CreaturesTest, ATurningWalkerLeavesAPipeWalkingTheWayItLeaves) {
  InstallTurner();
  const struct {
    int32_t x;
    bool mirrored;  // walking right
    int32_t leftEnd;
  } cases[] = {{60, true, 196 - 24}, {230, false, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    Part* pipe = PlacePart(97, 100, 140, 96, 38);
    Part* w = PlacePart(109, c.x, 150);
    if (c.mirrored) w->extFlags |= PX_MIRROR_H;
    GetPartType(109)->SetShape(w);
    int32_t steps = 0;
    while (!(w->roleFlags & PR_DELAYED) && steps++ < 200) StepMachine();
    ASSERT_TRUE(w->roleFlags & PR_DELAYED);
    EXPECT_EQ(w->contact, pipe);
    EXPECT_EQ((w->extFlags & PX_MIRROR_H) != 0, c.mirrored);
    EXPECT_LT(w->state, 4);
    EXPECT_EQ(w->x, c.leftEnd);
    EXPECT_EQ(w->outline, GetPartType(109)->outlineTable[c.mirrored ? 1 : 0]);
    ResetMachine();
    InstallDemoTypes();
    InstallTurner();
  }
  // One sent in at the start of a turn gives the turn up and faces the way
  // it leaves.
  Part* pipe = PlacePart(97, 100, 140, 96, 38);
  Part* w = PlacePart(109, 0, 0);
  w->prevState = 2;
  w->state = 8;  // S(4): turning from moving right
  ASSERT_EQ(SendIntoPipe(w, pipe, PIPE_RIGHT), 1);
  EXPECT_EQ(w->state, 2);
  EXPECT_TRUE(w->extFlags & PX_MIRROR_H);
  EXPECT_EQ(w->outline, GetPartType(109)->outlineTable[1]);
  w->state = 4;  // S(3)
  ASSERT_EQ(SendIntoPipe(w, pipe, PIPE_LEFT), 1);
  EXPECT_EQ(w->state, 2);
  EXPECT_FALSE(w->extFlags & PX_MIRROR_H);
}

TEST_F(CreaturesTest, ALargeCreatureLeavingAPipe) {
  InstallLargeCreature();
  Part* across = PlacePart(97, 100, 100, 96, 38);
  Part* down = PlacePart(97, 300, 100, 38, 96);
  const struct {
    Part* pipe;
    int32_t d, state;
    bool mirrored;
    int32_t after;
    bool mirroredAfter;
  } cases[] = {
      {across, PIPE_RIGHT, 12, true, 8, false},   // first walk loop: again from S(25)
      {across, PIPE_LEFT, 20, false, 17, true},   // second walk loop: again from S(15)
      {across, PIPE_RIGHT, 33, false, 2, false},  // landing: back to its state before
      {down, PIPE_DOWN, 2, false, 30, false},     // out of a vertical pipe: struck
      {down, PIPE_DOWN, 38, false, 38, false},    // lying on: stays
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    Part* big = PlaceMovingPart(54, 0, 0);
    big->prevState = 2;
    big->state = c.state;
    if (c.mirrored) big->extFlags |= PX_MIRROR_H;
    ASSERT_EQ(SendIntoPipe(big, c.pipe, c.d), 1);
    EXPECT_EQ(big->state, c.after);
    EXPECT_EQ((big->extFlags & PX_MIRROR_H) != 0, c.mirroredAfter);
    UnlinkPart(big);
    FreePart(big);
  }
}

TEST_F(CreaturesTest, TheLargeCreatureLoadsItsTenSoundsOnce) {
  RecordingEffects effects;
  InstallLargeCreature();
  PlacePart(54, 100, 100);
  PlacePart(54, 200, 100);
  std::vector<std::string> loads;
  for (const std::string& line : effects.log)
    if (line.rfind("load ", 0) == 0) loads.push_back(line);
  EXPECT_EQ(loads, (std::vector<std::string>{"load 3054", "load 3154", "load 3254", "load 3354", "load 3454",
                                             "load 3554", "load 3654", "load 3754", "load 3854", "load 3954"}));
}

}  // namespace
