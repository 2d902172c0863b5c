// The simulation step's order of ticks, moves and responses, the drive queue
// and the lifts.
#include "game/machine/sim/simstep.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/machine/sim/collision.h"
#include "game/machine/machinehooks.h"
#include "game/machine/model/partlist.h"
#include "pf/headless.h"
#include "tests/support/machine/machine_fixture.h"
#include "tests/support/machine/machine_test.h"

namespace {

using namespace machine_fixture;

class SimStepTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ticks().clear();
  }

  static std::vector<Part*>& ticks() {
    static std::vector<Part*> list;
    return list;
  }
  // Records the part; a static part marks itself as ticked, as drivers do.
  static void RecordTick(Part* p) {
    ticks().push_back(p);
    if (p->flags & PF_IN_STATIC) p->extFlags |= PX_TICKED;
  }
  static void RecordTicks(std::initializer_list<int32_t> types) {
    for (int32_t t : types) PartTypeTable[t]->Tick = RecordTick;
  }
};

TEST_F(SimStepTest, TicksRunInTheStepsOrder) {
  RecordTicks({0, 6, 14, 62, 103, 104});
  for (int32_t t : {0, 62, 103}) PartTypeTable[t]->gravity = 0;
  Part* other = PlacePart(104, 300, 0);         // an ordinary static part
  Part* gear = PlacePart(14, 200, 0);           // gears tick before the others
  Part* motor = PlacePart(6, 100, 0);           // TickFirst
  Part* driven = PlacePart(103, 400, 0);        // static, driven through the queue
  Part* blower = PlaceMovingPart(62, 100, 100);  // ticks before the physics
  Part* block = PlaceMovingPart(103, 200, 100);  // ticks before its own move
  Part* ball = PlacePart(0, 300, 100);          // ticks after its contact response
  ASSERT_TRUE(motor->extFlags & PX_TICK_FIRST);
  ASSERT_EQ(QueueDrive(motor, driven), 1);
  SimulationStep();
  EXPECT_EQ(ticks(), (std::vector<Part*>{driven, motor, gear, other, blower, block, ball}));
  EXPECT_EQ(DriveQueueLength(), 0);
  // The next step clears Ticked again: every part ticks once more.
  ticks().clear();
  SimulationStep();
  EXPECT_EQ(ticks(), (std::vector<Part*>{motor, gear, other, driven, blower, block, ball}));
}

TEST_F(SimStepTest, APartHittingAnUnmovedPartLetsItMoveFirst) {
  // The ball comes first in the moving list (lighter type); the bucket ahead
  // of it moves as fast, so neither touches once the bucket has moved first.
  Part* ball = PlacePart(0, 100, 200);
  Part* bucket = PlacePart(11, 117, 192);
  ASSERT_EQ(MovingPartList.next, ball);
  for (int32_t t : {0, 11}) PartTypeTable[t]->gravity = 0;
  ball->velX = bucket->velX = 2048;  // 4 pixels a step
  SimulationStep();
  EXPECT_EQ(bucket->x, 121);
  EXPECT_EQ(ball->x, 104);
  EXPECT_EQ(ball->contact, nullptr);
  EXPECT_EQ(ball->velX, 2048);
  EXPECT_TRUE(ball->flags & PF_MOVED);
  EXPECT_TRUE(bucket->flags & PF_MOVED);
  // A bucket that stands still is hit and pushed by the collision.
  ResetPartsToStart();
  SavePreviousState();
  ball->velX = 2048;
  for (int32_t i = 0; i < 3 && !ball->contact; ++i) {
    SimulationStep();
    SavePreviousState();
  }
  EXPECT_EQ(ball->contact, bucket);
  EXPECT_GT(bucket->velX, 0);
}

TEST_F(SimStepTest, TheDriveQueueKeepsTheStrongestFirst) {
  Part* drivers[4];
  Part* driven[22];
  for (int32_t i = 0; i < 4; ++i) drivers[i] = PlacePart(103, 40 * i, 0);
  for (int32_t i = 0; i < 22; ++i) driven[i] = PlacePart(104, 30 * i, 100);
  auto withMomentum = [&](int32_t i, int32_t m) {
    drivers[i]->momentum = m;
    return drivers[i];
  };
  // Descending momentum; among equals the newest goes first.
  EXPECT_EQ(QueueDrive(withMomentum(0, 100), driven[0]), 1);
  EXPECT_EQ(QueueDrive(withMomentum(1, 300), driven[1]), 1);
  EXPECT_EQ(QueueDrive(withMomentum(2, 200), driven[2]), 1);
  EXPECT_EQ(QueueDrive(withMomentum(3, 200), driven[3]), 1);
  const Part* order[] = {driven[1], driven[3], driven[2], driven[0]};
  ASSERT_EQ(DriveQueueLength(), 4);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(DriveQueueAt(i), order[i]) << i;
  // Already queued at least as strongly: refused, nothing changes.
  EXPECT_EQ(QueueDrive(withMomentum(0, 300), driven[1]), 0);
  EXPECT_EQ(QueueDrive(withMomentum(0, 50), driven[0]), 0);
  EXPECT_EQ(DriveQueueLength(), 4);
  // A stronger second driver gets a second entry ahead of the first.
  EXPECT_EQ(QueueDrive(withMomentum(0, 400), driven[0]), 1);
  EXPECT_EQ(DriveQueueAt(0), driven[0]);
  EXPECT_EQ(DriveQueueLength(), 5);
  // Twenty entries at most: the 21st request is refused.
  for (int32_t i = 4; i < 19; ++i) EXPECT_EQ(QueueDrive(withMomentum(0, 10), driven[i]), 1) << i;
  EXPECT_EQ(DriveQueueLength(), kDriveQueueSize);
  EXPECT_EQ(QueueDrive(withMomentum(0, 10), driven[20]), 0);
  RecycleDriveQueue();
  EXPECT_EQ(DriveQueueLength(), 0);
  EXPECT_EQ(QueueDrive(withMomentum(0, 10), driven[21]), 1);
}

TEST_F(SimStepTest, LiftsCarryTheirRiders) {
  struct Case {
    int32_t type;
    int32_t riderWeight;
    int32_t counter;
    int32_t weight;
  };
  const Case cases[] = {
      {17, 500, 0, 1000},      // the type's weight (0 here) plus both riders
      {17, 20000, 0, 32000},   // capped
      {108, 500, 600, 1300},   // a tank also adds half its counter
      {108, 500, 90000, 32000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ResetMachine();
    InstallDemoTypes();
    Part* lift = PlacePart(c.type, 100, 200);
    lift->shapeWidth = 36;
    lift->shapeHeight = 40;
    lift->counter = c.counter;
    Part* riders[2];
    for (int32_t i = 0; i < 2; ++i) {
      riders[i] = PlaceMovingPart(103, 100 + i * 4, 190 - i);  // feet at 116 and 120
      riders[i]->weight = c.riderWeight;
    }
    Part* bucket = PlacePart(11, 100, 190);  // buckets never ride
    Part* away = PlaceMovingPart(103, 200, 190);
    lift->velX = 7;
    lift->velY = -512;
    CollectRiders(lift);
    EXPECT_TRUE(IsRider(lift, riders[0]));
    EXPECT_TRUE(IsRider(lift, riders[1]));
    EXPECT_FALSE(IsRider(lift, bucket));
    EXPECT_FALSE(IsRider(lift, away));
    for (Part* r : riders) {
      EXPECT_TRUE(r->roleFlags & PR_RIDING);
      EXPECT_EQ(r->velX, 7);
      EXPECT_EQ(r->velY, -512);
      EXPECT_EQ(r->value, 220);
    }
    lift->weight = PartTypeTable[c.type]->weight;
    AddRiderWeights(lift);
    EXPECT_EQ(lift->weight, c.weight);
    // The riders move with the lift.
    lift->x += 3;
    lift->y -= 5;
    MoveRiders(lift);
    EXPECT_EQ(riders[0]->x, 103);
    EXPECT_EQ(riders[0]->y, 185);
    EXPECT_EQ(riders[0]->subY, 185 * 512);
    EXPECT_EQ(riders[0]->drawY, 185);
    EXPECT_EQ(away->x, 200);
  }
}

TEST_F(SimStepTest, DelayedPartsWaitTheirCount) {
  Part* ball = PlacePart(0, 100, 100);
  ball->roleFlags |= PR_DELAYED;
  ball->counter = 3;
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(ball->roleFlags & PR_DELAYED) << i;
    StepMachine();
    EXPECT_EQ(ball->y, 100) << i;
  }
  EXPECT_FALSE(ball->roleFlags & PR_DELAYED);
  StepMachine(2);
  EXPECT_GT(ball->subY, 100 * 512);
}

TEST_F(SimStepTest, ChangedPartsAreMarkedForRedraw) {
  Part* ball = PlacePart(0, 100, 100);
  Part* floor = PlacePart(1, 0, 300, 640, 16);
  RunState = RUN_RUNNING;
  // The first steps move less than a pixel.
  for (int32_t i = 0; i < 10 && ball->y == ball->prevY; ++i) {
    SavePreviousState();
    SimulationStep();
    if (ball->y == ball->prevY) {
      EXPECT_EQ(ball->redrawLevel, 0) << i;
    }
  }
  EXPECT_NE(ball->y, ball->prevY);
  EXPECT_EQ(ball->redrawLevel, 1);
  EXPECT_EQ(floor->redrawLevel, 0);
}

}  // namespace
