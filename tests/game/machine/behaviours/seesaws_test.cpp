// See-saws, the winch and rope cutters: where a landing tilts a see-saw,
// what a tilt throws, three see-saws tied in a ring, the winch's turn, a
// blade cutting a rope into two with free ends (and the rewind putting it
// back), and rope walks over damaged pulley chains.
#include "game/machine/behaviours/seesaws.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/machine/behaviours/shared.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/rope.h"
#include "game/machine/sim/runcontrol.h"
#include "game/machine/sim/simstep.h"
#include "tests/game/machine/behaviours/behaviour_fixture.h"

namespace {

using namespace machine_fixture;
using namespace behaviour_test;

// A plank whose edge 0 is its top, 2 its right end and 6 its left end.
std::vector<partfile::Point> Plank(int32_t top) {
  return {{0, top}, {79, top}, {79, top + 6}, {44, top + 6}, {44, 32}, {36, 32}, {36, top + 6}, {0, top + 6}};
}

class SeesawsTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    InstallType(3, 3, 80, 34, {}, {Plank(14), Plank(14), Plank(14)});
    InstallType(139, 3, 80, 34, {}, {Plank(14), Plank(14), Plank(14)});
  }
  static Part* Seesaw(int32_t x, int32_t y, int32_t state = 1, int32_t type = 3) {
    Part* s = PlacePart(type, x, y, -1, -1, state);
    GetPartType(type)->SetShape(s);
    return s;
  }
  static Part* Count(int32_t type, int32_t* n) {
    *n = 0;
    Part* last = nullptr;
    for (Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kMovingMask))
      if (p->type == type) ++*n, last = p;
    return last;
  }
};

TEST_F(SeesawsTest, WhereALandingTiltsIt) {
  struct Case {
    int32_t edge, centre, state, mode;  // mode 0 with a solid touch
  };
  const Case cases[] = {{0, 30, 1, -1}, {0, 36, 1, -1}, {0, 40, 1, 0}, {0, 44, 1, 1}, {0, 50, 1, 1},
                        {2, 40, 1, -1}, {6, 40, 1, 1},  {4, 10, 1, 0}, {0, 30, 0, 0}, {0, 50, 2, 0}};
  for (const Case& c : cases) {
    Part* s = Seesaw(100, 200, c.state);
    Part* ball = PlaceMovingPart(0, 100 + c.centre - 8, 180);
    ball->contact = s;
    ball->contactEdge = c.edge;
    ball->momentum = 777;
    const int32_t solid = GetPartType(3)->OnContact(ball);
    EXPECT_EQ(solid, c.mode == 0 ? 1 : 0) << c.edge << " " << c.centre;
    EXPECT_EQ(s->mode, c.mode) << c.edge << " " << c.centre;
    if (c.mode) {
      EXPECT_EQ(s->momentum, 777);
      EXPECT_EQ(ball->contact, nullptr);
    }
    RecycleDriveQueue();
    UnlinkPart(ball);
    FreePart(ball);
    UnlinkPart(s);
    FreePart(s);
  }
}

// A ball resting on the right end tips the see-saw there; a ball dropped on
// the left half tips it back and throws the first one up and away.
TEST_F(SeesawsTest, ALandingLaunchesWhatStandsOnTheOtherEnd) {
  Part* s = Seesaw(100, 200);
  Part* rider = PlaceMovingPart(0, 100 + 62, 200 + 14 - 16);
  RecordingEffects effects;
  StepMachine(30);
  ASSERT_EQ(s->state, 2) << "the rider tipped it to the right";
  EXPECT_TRUE(effects.log.empty()) << "no sound when leaving the level state";
  PlaceMovingPart(0, 100 + 14, 100);
  int32_t steps = 0, lowest = 0, side = 0;
  while (steps < 40) {
    StepMachine();
    ++steps;
    if (rider->velY < lowest) {
      lowest = rider->velY;
      side = rider->velX;
    }
  }
  EXPECT_LT(s->state, 2) << "tipped back by the landing";
  EXPECT_EQ(effects.log.front(), "play 3139 0") << "leaving an end";
  const int32_t l = SpeedByWeight(SPEED_LAUNCH_B, rider->weight);
  EXPECT_LE(lowest, -l + 1024) << "thrown up at launch speed (less a step of gravity)";
  EXPECT_GT(side, 0) << "and away from the centre";
}

TEST_F(SeesawsTest, ThrownUpOrDownByTheSideTheyStandOn) {
  Part* s = Seesaw(100, 200);
  // On the plank at the right end (sunk 2 pixels), on it at the left end,
  // and under the left end where the plank comes down.
  Part* right = PlaceMovingPart(0, 160, 200);
  Part* left = PlaceMovingPart(0, 104, 200);
  Part* under = PlaceMovingPart(0, 100, 222);
  s->mode = -1;  // the right side rises
  GetPartType(3)->Tick(s);
  const int32_t l = SpeedByWeight(SPEED_LAUNCH_B, 100);
  EXPECT_EQ(s->state, 0);
  EXPECT_EQ(right->velY, -l);
  EXPECT_EQ(right->velX, l / 4);
  EXPECT_EQ(left->velY, 0) << "the plank falls away from it";
  EXPECT_EQ(under->velY, l);
  EXPECT_EQ(under->velX, -(l / 4));
  EXPECT_EQ(s->mode, 0);
}

TEST_F(SeesawsTest, ThreeSeesawsTiedInARingDoNotRecurseWithoutEnd) {
  Part* a = Seesaw(100, 200);
  Part* b = Seesaw(300, 200, 1, 139);
  Part* c = Seesaw(500, 200);
  TieRope(a, 1, {}, b, 0);
  TieRope(b, 1, {}, c, 0);
  TieRope(c, 1, {}, a, 0);
  a->mode = 1;
  a->momentum = 100000;
  GetPartType(3)->Tick(a);  // returns: the ring comes back to a, which resists
  EXPECT_TRUE(a->extFlags & kSeesawBlocked);
  EXPECT_EQ(a->state, 1) << "a blocked see-saw does not move";
  EXPECT_EQ(DriveSeesawRopes(nullptr, b, kPullAskOnly, 1000, 0), 1) << "the ring answers, resisting";
  // Through the real step as well.
  a->extFlags &= ~kSeesawBlocked;
  a->mode = -1;
  StepMachine(3);
}

TEST_F(SeesawsTest, ARopePullTiltsTheSeesawAndItsFlipSwapsTheEnds) {
  Part* s = Seesaw(100, 200);
  // A pull down at tie point 1 tilts toward 2; a query leaves no trace.
  EXPECT_EQ(GetPartType(3)->OnRopePull(nullptr, s, 1, 4 | kPullAskOnly, 0, 0), 0);
  EXPECT_EQ(s->mode, 0);
  EXPECT_FALSE(s->extFlags & kSeesawPulled);
  EXPECT_EQ(GetPartType(3)->OnRopePull(nullptr, s, 1, 4, 0, 0), 0);
  EXPECT_EQ(s->mode, 1);
  EXPECT_TRUE(s->extFlags & kSeesawPulled);
  GetPartType(3)->Tick(s);
  EXPECT_EQ(s->state, 2);
  // Down again at 1 is refused at the end: blocked and resisting.
  s->extFlags &= ~(kSeesawPulled | kSeesawBlocked);
  EXPECT_EQ(GetPartType(3)->OnRopePull(nullptr, s, 1, 4, 0, 0), 1);
  EXPECT_TRUE(s->extFlags & kSeesawBlocked);
  GetPartType(3)->Flip(s, 1);
  EXPECT_EQ(s->state, 0);
  EXPECT_EQ(s->startState, 0);
  EXPECT_EQ(s->tiePoints[0][1], 26);
}

TEST_F(SeesawsTest, TheWinchWindsThroughOneTurn) {
  InstallType(90, 9, 24, 70, {}, {Box(24, 70), Box(24, 70)});
  static std::vector<int32_t> pulls;
  pulls.clear();
  GetPartType(104)->OnRopePull = [](Part* puller, Part*, int32_t, int32_t bits, int32_t, int32_t speed) -> int32_t {
    pulls.push_back(bits & 7);
    EXPECT_EQ(speed, 143360000);
    EXPECT_EQ(puller->type, 90);
    return 0;
  };
  Part* winch = PlacePart(90, 100, 100);
  Part* load = PlacePart(104, 100, 300);
  TieRope(winch, 0, {}, load, 0);
  const int8_t ys[9] = {3, 3, 6, 10, 11, 10, 6, 3, -1};
  winch->mode = 1;
  for (int32_t i = 1; i <= 8; ++i) {
    GetPartType(90)->Tick(winch);
    EXPECT_EQ(winch->state, i);
    EXPECT_EQ(winch->tiePoints[0][1], ys[i]) << i;
    EXPECT_EQ(winch->mode, 1);
  }
  GetPartType(90)->Tick(winch);
  EXPECT_EQ(winch->state, 0);
  EXPECT_EQ(winch->mode, 0) << "one turn, then it stops";
  EXPECT_EQ(pulls.size(), 8u);
  EXPECT_EQ(GetPartType(90)->OnRopePull(nullptr, winch, 0, 2, 0, 0), 0) << "it never resists";
}

class CutterTest : public SeesawsTest {
 protected:
  void SetUp() override {
    SeesawsTest::SetUp();
    const std::vector<AnimSequence> s37 = {{2, 1}, {3, 3}, {6, 4}, {8, 11}};
    InstallType(37, 10, 60, 30, s37, {Box(60, 30), Box(60, 30), Box(60, 30), Box(60, 30)}, 100, 0);
    const std::vector<AnimSequence> s77 = {{2, 1}, {3, 6}, {6, 3}, {8, 5}};
    InstallType(77, 10, 60, 30, s77, {Box(60, 30), Box(60, 30), Box(60, 30), Box(60, 30)}, 100, 0);
    InstallType(49, 1, 4, 4, {}, {Box(4, 4)});
  }
  // A rope from a block at the top to a block below, straight down through
  // x = 245, across the blade of a cutter at (200, 200).
  Part* HangRope(int32_t type = 10) {
    top = PlacePart(103, 245, 100);
    bottom = PlacePart(104, 245, 300);
    Part* rope = TieRope(top, 0, {}, bottom, 0);
    if (type != 10) rope->type = type;
    return rope;
  }
  Part* top = nullptr;
  Part* bottom = nullptr;
};

TEST_F(CutterTest, ABladeCutsTheRopeIntoTwoWithFreeEnds) {
  Part* cutter = PlacePart(37, 200, 200);
  Part* rope = HangRope();
  RopeRecord* r = rope->ropes[0];
  cutter->mode = 1;
  GetPartType(37)->Tick(cutter);
  EXPECT_EQ(cutter->state, 3) << "the cut frame";
  int32_t ends = 0, ropes = 0;
  Count(49, &ends);
  Part* newRope = Count(10, &ropes);
  ASSERT_EQ(ends, 2);
  ASSERT_EQ(ropes, 2);
  ASSERT_NE(newRope, rope);
  EXPECT_TRUE(newRope->flags & PF_SPAWNED);
  EXPECT_EQ(r->endA, top);
  ASSERT_NE(r->endB, nullptr);
  EXPECT_EQ(r->endB->type, 49);
  EXPECT_EQ(r->endB->x, 245);
  EXPECT_EQ(r->endB->y, 217);
  RopeRecord* n = newRope->ropes[0];
  EXPECT_EQ(n->endB, bottom);
  EXPECT_EQ(n->endA->type, 49);
  EXPECT_EQ(bottom->ropes[0], n);
  EXPECT_EQ(bottom->links[0], n->endA);
  // On to its end frame, jumping at the next sequence start.
  for (int32_t i = 0; i < 5; ++i) GetPartType(37)->Tick(cutter);
  EXPECT_EQ(cutter->state, 6);
  RewindMachine();
  Count(49, &ends);
  Count(10, &ropes);
  EXPECT_EQ(ends, 0);
  EXPECT_EQ(ropes, 1);
  EXPECT_EQ(r->endB, bottom);
  EXPECT_EQ(bottom->ropes[0], r);
  EXPECT_EQ(cutter->state, 0);
}

TEST_F(CutterTest, WhichRopesEachCutterCuts) {
  for (int32_t cutterType : {37, 77}) {
    for (int32_t ropeType : {10, 76}) {
      ResetMachine();
      SetUp();
      Part* cutter = PlacePart(cutterType, cutterType == 37 ? 200 : 192, 200);
      HangRope(ropeType);
      const Segment blade = cutterType == 37 ? Segment{32, 17, 57, 17} : Segment{49, 15, 57, 15};
      const bool cut = CutRopeAtBlade(cutter, blade);
      EXPECT_EQ(cut, ropeType == 10 || cutterType == 77) << cutterType << " " << ropeType;
    }
  }
}

TEST_F(CutterTest, NothingIsCutWithoutRoomForTheNewParts) {
  Part* cutter = PlacePart(37, 200, 200);
  Part* rope = HangRope();
  std::vector<Part*> taken;
  while (FreePartCount() > 2) taken.push_back(TakePartRecord());
  EXPECT_FALSE(CutRopeAtBlade(cutter, Segment{32, 17, 57, 17}));
  EXPECT_EQ(FreePartCount(), 2) << "the records taken for the attempt went back";
  EXPECT_EQ(rope->ropes[0]->endB, bottom);
  for (Part* p : taken) FreePart(p);
}

TEST_F(CutterTest, RopeWalksStopAtAMissingPartAndWithinThePool) {
  Part* cutter = PlacePart(37, 200, 200);
  // Over a pulley whose onward link is missing: the walk stops there.
  Part* a = PlacePart(103, 100, 100);
  Part* pulley = PlacePart(7, 400, 100);
  Part* b = PlacePart(104, 245, 300);
  Part* rope = TieRope(a, 0, {pulley}, b, 0);
  ASSERT_NE(rope, nullptr);
  pulley->links[0] = nullptr;
  EXPECT_FALSE(CutRopeAtBlade(cutter, Segment{32, 17, 57, 17}));
  // Two pulleys linked to each other in a ring never reach end B.
  Part* p2 = PlacePart(7, 420, 100);
  pulley->links[0] = p2;
  p2->links[0] = pulley;
  EXPECT_FALSE(CutRopeAtBlade(cutter, Segment{32, 17, 57, 17}));
}

}  // namespace
