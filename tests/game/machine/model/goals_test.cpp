#include "game/machine/model/goals.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/file.h"
#include "engine/core/text.h"
#include "game/machine/files/goalstate.h"
#include "game/machine/machinehooks.h"
#include "game/machine/model/partlist.h"
#include "pf/headless.h"
#include "tests/support/files/files.h"
#include "tests/support/machine/machine_fixture.h"
#include "tests/support/machine/machine_test.h"

namespace {

using namespace machine_fixture;

class GoalsTest : public MachineTest {
 protected:
  void TearDown() override {
    GKUnloadAllTexts();
    MachineTest::TearDown();
  }
  static GoalSlot& Slot(int32_t i) { return Goals.slots[i]; }
  static void Zone(GoalSlot& g, int32_t x, int32_t y, int32_t w, int32_t h) {
    g.areaX = x;
    g.areaY = y;
    g.areaW = w;
    g.areaH = h;
  }
};

TEST_F(GoalsTest, NoGoalsStillCountsTheTest) {
  EXPECT_EQ(TestGoals(), 0);
  EXPECT_EQ(TestGoals(), 0);
  EXPECT_EQ(Goals.goalTestCounter, 2);
  ResetGoalTestCounter();
  EXPECT_EQ(Goals.goalTestCounter, 0);
}

TEST_F(GoalsTest, ZonesAndStates) {
  struct Case {
    const char* what;
    int32_t ballX, ballY;  // centre is (x + 8, y + 8)
    int32_t zx, zy, zw, zh;
    int32_t result;
  };
  const Case cases[] = {
      {"inside", 100, 100, 90, 90, 40, 40, 2},
      {"on the zone's edge", 82, 100, 90, 90, 40, 40, 1},
      {"outside", 300, 100, 90, 90, 40, 40, 1},
      {"off screen right", 633, 100, 0, 0, -1, 0, 2},   // centre x 641
      {"off screen left", -9, 100, 0, 0, -1, 0, 2},     // centre x -1
      {"on screen's edge", 632, 100, 0, 0, -1, 0, 1},   // centre x 640
      {"off screen below", 100, 393, 0, 0, -1, 0, 2},  // centre y 401
  };
  for (const Case& c : cases) {
    ResetMachine();
    InstallDemoTypes();
    Part* ball = PlacePart(0, c.ballX, c.ballY);
    AddGoalPart(ball);
    Zone(Slot(0), c.zx, c.zy, c.zw, c.zh);
    EXPECT_EQ(TestGoals(), c.result) << c.what;
  }
  // Without a zone the state range counts, also for static parts.
  ResetMachine();
  InstallDemoTypes();
  Part* wall = PlacePart(1, 0, 0, 64, 16, 5);
  AddGoalPart(wall);
  Slot(0).minState = 4;
  Slot(0).maxState = 6;
  EXPECT_EQ(TestGoals(), 2);
  wall->state = 7;
  EXPECT_EQ(TestGoals(), 1);
  // A zone on a static part is not looked at: its state is.
  Zone(Slot(0), 1000, 1000, 1, 1);
  wall->state = 6;
  EXPECT_EQ(TestGoals(), 2);
}

TEST_F(GoalsTest, EveryGoalMustPass) {
  Part* a = PlacePart(0, 100, 100);
  Part* b = PlacePart(103, 0, 0);
  AddGoalPart(a);
  AddGoalPart(b);
  Zone(Slot(0), 90, 90, 40, 40);
  Slot(1).minState = Slot(1).maxState = 0;
  EXPECT_EQ(TestGoals(), 2);
  b->state = 1;
  EXPECT_EQ(TestGoals(), 1);
  // A goal part still in the bin is never met.
  b->state = 0;
  MovePartToBin(b);
  EXPECT_EQ(TestGoals(), 1);
}

TEST_F(GoalsTest, CountGoalsCountPartsOfTheTypeOnTheSameList) {
  Part* balls[4];
  for (int32_t i = 0; i < 4; ++i) balls[i] = PlacePart(0, 100 + 20 * i, 100);
  AddGoalPart(balls[0]);
  Slot(0).count = 3;
  Zone(Slot(0), 90, 90, 70, 40);  // holds the first three centres (108, 128, 148; not 168)
  EXPECT_EQ(TestGoals(), 2);
  balls[1]->x = 400;
  EXPECT_EQ(TestGoals(), 1);
  balls[3]->x = 140;  // the fourth takes its place
  EXPECT_EQ(TestGoals(), 2);
  balls[3]->x = 400;
  // A part of the type on the other list does not count.
  Part* other = PlacePart(0, 120, 100);
  UnlinkPart(other);
  other->flags |= PF_STATIC_CLASS;
  InsertPartSorted(other, &StaticPartList, 0);
  EXPECT_EQ(TestGoals(), 1);
}

TEST_F(GoalsTest, MinimumFrames) {
  Part* ball = PlacePart(0, 100, 100);
  AddGoalPart(ball);
  Zone(Slot(0), 90, 90, 40, 40);
  Goals.minimumFrames = 100;
  ResetGoalTestCounter();
  for (int32_t test = 1; test <= 101; ++test) EXPECT_EQ(TestGoals(), test >= 100 ? 2 : 1) << test;
}

TEST_F(GoalsTest, AddFindAndRemove) {
  Part* parts[9];
  for (int32_t i = 0; i < 9; ++i) parts[i] = PlacePart(103, 10 * i, 0);
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(AddGoalPart(parts[i]), i + 1);
  EXPECT_TRUE(HasGoals());
  EXPECT_EQ(AddGoalPart(parts[8]), 0);  // all eight used: nothing changes
  EXPECT_EQ(GoalIndexOfPart(parts[8]), 0);
  EXPECT_EQ(GoalIndexOfPart(parts[5]), 6);
  ClearGoals();
  for (int32_t i = 0; i < 3; ++i) AddGoalPart(parts[i]);
  Slot(2).minState = 42;
  // Outside the building modes nothing is removed.
  GameMode = 0;
  SelectedPart = parts[1];
  RemoveGoalOfSelectedPart();
  EXPECT_EQ(GoalIndexOfPart(parts[1]), 2);
  GameMode = 1;
  RemoveGoalOfSelectedPart();
  EXPECT_EQ(GoalIndexOfPart(parts[1]), 0);
  EXPECT_EQ(Slot(1).part, parts[2]);
  EXPECT_EQ(Slot(1).minState, 42);
  EXPECT_EQ(Slot(2).part, nullptr);
  EXPECT_EQ(Slot(7).part, nullptr);
  EXPECT_EQ(Goals.lastPart, parts[1]);
  SelectedPart = parts[0];
  RemoveGoalOfSelectedPart();
  SelectedPart = parts[2];
  Goals.minimumFrames = 5;
  RemoveGoalOfSelectedPart();
  EXPECT_FALSE(HasGoals());  // slot 1 emptied: no goals any more
  EXPECT_EQ(Goals.minimumFrames, 0);
  SelectedPart = nullptr;
}

// ---- The goal-state table ----------------------------------------------------------------

// Sections for types 0 to 20: type 0 has two states with markers, type 2
// three, type 19 an "E" line, type 20 a broken first frame line (which, being
// a "!" line, must come last); the others one state.
std::string SolveTable() {
  std::string t;
  auto line = [&](const std::string& s) { t += s + "\r\n"; };
  for (int32_t type = 0; type <= 20; ++type) {
    line("!" + std::to_string(type));
    if (type == 0) {
      line("Ball");
      line("10,20&15 30,40");
      line("Rolling");
      line("50,60#52~58% 65,69");
      line("Resting");
    } else if (type == 2) {
      line("Ramp");
      line("10,20");
      line("Low");
      line("30,40");
      line("Middle");
      line("50,60");
      line("High");
    } else if (type == 19) {
      line("Flame");
      line("10,20 E");
      line("Lit");
      line("30,40");
      line("Out");
    } else if (type == 20) {
      line("Broken");
      line("!oops");
    } else {
      line("Part " + std::to_string(type));
      line(type == 1 ? "@10,20" : "#");
    }
  }
  return t;
}

class GoalStateTest : public GoalsTest {
 protected:
  void SetUp() override {
    GoalsTest::SetUp();
    // Sequence id k starts at frame k.
    std::vector<AnimSequence> seqs;
    for (uint16_t id : {10, 15, 20, 30, 40, 50, 52, 58, 60, 65, 69}) seqs.push_back({id, id});
    for (int32_t type : {0, 2, 19}) InstallPartAnim(type, std::vector<PartRect>(70, PartRect{0, 0, 16, 16}), seqs);
    InstallPartType(TypeWithOutline(0, 66, 100, 128, 32, 16, 16, Octagon(16)));
    ASSERT_TRUE(files_fixture::WriteFile("C:\\solve.gkt", SolveTable()));
  }
  static Part* At(int32_t type, int32_t state) { return PlacePart(type, 0, 0, -1, -1, state); }
};

TEST_F(GoalStateTest, NamesAndStates) {
  ASSERT_NE(GKLoadText(kSolveTextId, kSolveFileName, 0), nullptr);
  Part* ball = At(0, 12);
  EXPECT_STREQ(GetPartName(ball), "Ball");
  EXPECT_EQ(GetPartName(nullptr), nullptr);
  struct Count {
    int32_t type, states;
  };
  const Count counts[] = {{0, 2}, {1, 1}, {2, 3}, {20, 0}, {5, 1}, {19, 2}, {40, 0}};
  for (const Count& c : counts) EXPECT_EQ(GetNumStates(At(c.type, 0)), c.states) << c.type;
  EXPECT_STREQ(GetStateName(ball, 1), "Rolling");
  EXPECT_STREQ(GetStateName(ball, 2), "Resting");
  EXPECT_EQ(GetStateName(ball, 3), nullptr);
  EXPECT_EQ(GetStateName(At(5, 0), 1), nullptr);  // a one-state type names no state
  EXPECT_STREQ(GetStateName(At(2, 0), 3), "High");
  struct Frame {
    int32_t frame, state, subtype;
  };
  const Frame frames[] = {{12, 1, 1}, {19, 1, 1}, {20, 0, 0}, {35, 1, 2}, {55, 2, 1}, {66, 2, 2}, {5, 0, 0}};
  for (const Frame& f : frames) {
    ball->state = f.frame;
    EXPECT_EQ(GetCurrentPartState(ball, -1), f.state) << f.frame;
    EXPECT_EQ(GetCurrentPartState(ball, f.frame), f.state) << f.frame;
    EXPECT_EQ(GetPartSubtype(ball), f.subtype) << f.frame;
  }
  EXPECT_EQ(GetCurrentPartState(At(5, 0), 3), 1);  // fewer than 2 states: the count
}

TEST_F(GoalStateTest, SettingStatesAndAnimationFrames) {
  ASSERT_NE(GKLoadText(kSolveTextId, kSolveFileName, 0), nullptr);
  Part* ball = At(0, 35);
  EXPECT_TRUE(SetPartState(ball, 2, 1));
  EXPECT_EQ(ball->state, 50);
  EXPECT_TRUE(SetPartState(ball, 1, 2));
  EXPECT_EQ(ball->state, 30);
  EXPECT_TRUE(SetPartState(ball, 2, 0));  // 0: the current subtype (2)
  EXPECT_EQ(ball->state, 65);
  EXPECT_FALSE(SetPartState(ball, 2, 3));
  EXPECT_FALSE(SetPartState(ball, 3, 1));
  EXPECT_FALSE(SetPartState(At(5, 0), 1, 1));  // one state: refused
  ball->state = 12;
  EXPECT_EQ(GetLoopAnimationFrame(ball), 15);  // "&15"
  EXPECT_EQ(GetFirstAnimationFrame(ball, false), 10);
  EXPECT_EQ(GetLastAnimationFrame(ball, false), 19);
  EXPECT_TRUE(DoesPartAnimationDelay(ball));
  ball->state = 35;
  EXPECT_EQ(GetLoopAnimationFrame(ball), 30);  // no "&": back to its own start
  ball->state = 55;
  EXPECT_EQ(GetFirstAnimationFrame(ball, false), 52);  // the preview's "#52~58"
  EXPECT_EQ(GetLastAnimationFrame(ball, false), 57);
  EXPECT_EQ(GetFirstAnimationFrame(ball, true), 50);  // plain: the pair's own labels
  EXPECT_EQ(GetLastAnimationFrame(ball, true), 59);
  EXPECT_FALSE(DoesPartAnimationDelay(ball));  // "%"
  ball->state = 5;
  EXPECT_EQ(GetLastAnimationFrame(ball, true), 69);  // no covering pair: the last frame
  EXPECT_EQ(GetLoopAnimationFrame(ball), 0);
  Part* flame = At(19, 12);
  EXPECT_TRUE(HasEffectAnimation(flame));
  flame->state = 35;
  EXPECT_FALSE(HasEffectAnimation(flame));
  EXPECT_FALSE(HasEffectAnimation(ball));
}

TEST_F(GoalStateTest, GoalFramesFollowTheSubtype) {
  Part* ball = At(0, 30);  // subtype column 1 of the first state line
  AddGoalPart(ball);
  struct Case {
    int32_t min, max;        // the goal's range before
    int32_t newMin, newMax;  // after
  };
  const Case cases[] = {
      {50, 59, 65, 68},  // the second state line, column 1
      {10, 19, 30, 39},  // the first state line, column 1
      {44, 44, 44, 44},  // no state line starts there: unchanged
  };
  for (const Case& c : cases) {
    Slot(0).minState = c.min;
    Slot(0).maxState = c.max;
    UpdateGoalFrames(ball);
    EXPECT_EQ(Slot(0).minState, c.newMin) << c.min;
    EXPECT_EQ(Slot(0).maxState, c.newMax) << c.min;
  }
  EXPECT_EQ(GKFindText(kSolveTextId), nullptr);  // the table is unloaded again
  // A goal on the third state line of its type is never changed.
  Part* ramp = At(2, 30);
  ClearGoals();
  AddGoalPart(ramp);
  Slot(0).minState = 50;
  Slot(0).maxState = 59;
  UpdateGoalFrames(ramp);
  EXPECT_EQ(Slot(0).minState, 50);
  // Without the table nothing changes.
  ASSERT_TRUE(GKDeleteFile("C:\\solve.gkt"));
  ClearGoals();
  AddGoalPart(ball);
  Slot(0).minState = 50;
  UpdateGoalFrames(ball);
  EXPECT_EQ(Slot(0).minState, 50);
}

}  // namespace
