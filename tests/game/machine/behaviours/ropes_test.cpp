// Rope connectors and rope-pulled parts: the set-up records and tie points,
// a pulley lifting a load by its rope, the release latch handing its rope to
// a free end and the rewind, the lift's speed classes, pulled triggers.
#include "game/machine/behaviours/ropes.h"

#include <gtest/gtest.h>

#include "game/machine/behaviours/shared.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/physics.h"
#include "game/machine/sim/rope.h"
#include "tests/game/machine/behaviours/behaviour_fixture.h"

namespace {

using namespace machine_fixture;
using namespace behaviour_test;

class RopesTest : public MachineTest {};

TEST_F(RopesTest, SetUpGivesRecordsAndTiePoints) {
  Part* pulley = PlacePart(7, 100, 100);
  ASSERT_NE(pulley->ropes[0], nullptr);
  EXPECT_EQ(pulley->ropes[0]->owner, pulley);
  EXPECT_EQ(pulley->tiePoints[1][0], 15);
  EXPECT_EQ(pulley->tiePoints[1][1], 8);
  for (int32_t type : {10, 76}) {
    Part* rope = CreatePart(type);
    ASSERT_NE(rope->ropes[0], nullptr);
    EXPECT_EQ(rope->ropes[0]->owner, rope);
    FreePart(rope);
  }
  Part* bucket = PlacePart(11, 0, 0);
  EXPECT_EQ(bucket->tiePoints[0][0], 31);
  EXPECT_EQ(bucket->tiePoints[0][1], 2);
}

TEST_F(RopesTest, APulleyLiftsTheLighterLoadByItsRope) {
  Part* pulley = PlacePart(7, 300, 100);
  Part* block = PlaceMovingPart(103, 250, 200);
  block->tiePoints[0][0] = 16;  // a plain block has no tie rule of its own
  Part* bucket = PlacePart(11, 330, 200);
  ASSERT_NE(TieRope(block, 0, {pulley}, bucket, 0), nullptr);
  StepMachine(30);
  EXPECT_GT(block->y, 210);
  EXPECT_LT(bucket->y, 190);
}

TEST_F(RopesTest, AReleaseLatchLetsGoAndTheRewindThreadsTheRopeAgain) {
  // A latch heavier than its load, standing on a shelf.
  InstallType(4, 16, 32, 48, {{0, 1}, {4, 2}, {8, 4}, {12, 5}}, std::vector(4, Box(32, 48)), 5000);
  ComputeTypeGravity();
  PlacePart(1, 150, 88, 120, 16);
  Part* latch = PlacePart(4, 200, 40);
  Part* pulley = PlacePart(7, 320, 40);
  Part* bucket = PlacePart(11, 330, 120);
  Part* rope = TieRope(latch, 0, {pulley}, bucket, 0);
  ASSERT_NE(rope, nullptr);
  RopeRecord* r = rope->ropes[0];
  StepMachine(20);
  const int32_t hanging = bucket->y;
  EXPECT_NEAR(hanging, 120, 10);  // held by the latch once the rope settles
  const RopePoint end = r->tie[0];
  latch->mode = 1;
  StepMachine();
  Part* free = RopeHandedToFreeEnd(latch, r, end, pulley);
  ASSERT_NE(free, nullptr);
  EXPECT_FALSE(latch->extFlags & PX_OUT_OF_PLAY);  // its animation still runs
  StepMachine(20);
  EXPECT_GT(bucket->y, hanging + 20);  // the load falls
  EXPECT_TRUE(latch->extFlags & PX_OUT_OF_PLAY);
  EXPECT_EQ(latch->state, 3);

  ResetPartsToStart();
  for (Part* p = FirstPart(kMovingMask); p; p = NextPart(p, kMovingMask)) EXPECT_NE(p->type, 49);
  EXPECT_EQ(r->endA, latch);
  EXPECT_EQ(latch->ropes[0], r);
  EXPECT_EQ(latch->state, 0);
}

TEST_F(RopesTest, TheLatchWaitsForAFreeRecord) {
  InstallType(4, 16, 32, 48, {{0, 1}, {4, 2}, {8, 4}, {12, 5}}, std::vector(4, Box(32, 48)), 200);
  Part* latch = PlacePart(4, 200, 40);
  Part* pulley = PlacePart(7, 320, 40);
  Part* bucket = PlacePart(11, 330, 120);
  TieRope(latch, 0, {pulley}, bucket, 0);
  std::vector<Part*> taken;
  while (Part* p = TakePartRecord()) taken.push_back(p);
  latch->mode = 1;
  GetPartType(4)->Tick(latch);
  EXPECT_NE(latch->ropes[0], nullptr);  // nothing to hand the rope to yet
  FreePart(taken.back());
  taken.pop_back();
  GetPartType(4)->Tick(latch);
  EXPECT_EQ(latch->ropes[0], nullptr);
  for (Part* p : taken) FreePart(p);
}

TEST_F(RopesTest, TheLiftSlowsClassByClassAtSequenceStarts) {
  // Sequences 4 to 9 at frames 1, 10, 20, 30, 40, 50; 60 frames.
  InstallType(108, 91, 32, 16, {{1, 4}, {10, 5}, {20, 6}, {30, 7}, {40, 8}, {50, 9}, {60, 10}}, {Box(32, 16)}, 300);
  Part* lift = PlacePart(108, 100, 100, -1, -1, 50);
  GetPartType(108)->SetShape(lift);
  EXPECT_EQ(lift->counter, 800);
  int32_t sawClass4 = -1;
  for (int32_t step = 0; step < 400; ++step) {
    const int32_t before = lift->counter;
    GetPartType(108)->Tick(lift);
    if (before >= 500) {
      ASSERT_GE(lift->state, 50) << step;  // class 5 loops in sequence 9
    }
    if (lift->state >= 40 && lift->state < 50 && sawClass4 < 0) sawClass4 = before;
  }
  EXPECT_GT(sawClass4, 0);
  EXPECT_LT(sawClass4, 500);
  // Stopped at F(0) once its counter ran out.
  for (int32_t step = 0; step < 1000; ++step) GetPartType(108)->Tick(lift);
  EXPECT_EQ(lift->state, 1);
  Part* idle = PlacePart(108, 200, 100);
  GetPartType(108)->SetShape(idle);
  EXPECT_EQ(idle->state, 1);
  EXPECT_EQ(idle->startState, 1);
}

TEST_F(RopesTest, PulledTriggersTakeTheirSidesAndQueriesLeaveNoTrace) {
  Part trigger{};
  trigger.type = 22;
  Part mover{};
  mover.contact = &trigger;
  mover.contactAngle = 1;
  GetPartType(22)->OnContact(&mover);
  EXPECT_EQ(trigger.mode, 0);
  mover.contactAngle = 0;
  GetPartType(22)->OnContact(&mover);
  EXPECT_EQ(trigger.mode, 1);

  struct Case {
    bool mirrored;
    int32_t bits, resists, mode;
  };
  const Case cases[] = {{false, 4 | 16, 0, 1}, {false, 4 | 8, 1, 0}, {true, 4 | 8, 0, 1},
                        {true, 4 | 16, 1, 0},  {false, 0x8000 | 4 | 16, 0, 0}};
  for (const Case& c : cases) {
    Part fuse{};
    fuse.type = 75;
    if (c.mirrored) fuse.extFlags = PX_MIRROR_H;
    EXPECT_EQ(GetPartType(75)->OnRopePull(nullptr, &fuse, 0, c.bits, 0, 0), c.resists) << c.bits;
    EXPECT_EQ(fuse.mode, c.mode) << c.bits;
  }
}

}  // namespace
