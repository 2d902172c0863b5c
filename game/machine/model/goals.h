// Goals of a machine: up to eight goal slots, the per-frame goal test, the
// helpers of the goal editor, and the goal frames that follow a part's subtype.
#pragma once

#include <cstdint>

#include "game/machine/model/part.h"

constexpr int32_t kGoalSlots = 8;

struct GoalSlot {
  Part* part;  // null: a free slot; used slots are packed from the first
  int32_t minState, maxState;
  int32_t count;  // 0: this part; n: n parts of its type
  int32_t areaX, areaY, areaW, areaH;  // w 0: no zone; w -1: off screen
};

struct GoalTable {
  int32_t goalsFlag;
  int32_t afterGoalCounter;
  int32_t goalTestCounter;
  GoalSlot slots[kGoalSlots];
  int32_t minimumFrames;
  Part* lastPart;
};

extern GoalTable Goals;

// 0 no goals, 1 not met, 2 met.
int32_t TestGoals();
void ResetGoalTestCounter();
bool HasGoals();
void ClearGoals();
// 1-based slot holding the part, 0 when none.
int32_t GoalIndexOfPart(const Part* part);
// 1-based slot taken, 0 when all eight are used.
int32_t AddGoalPart(Part* part);
void RemoveGoalOfSelectedPart();
// Removes slot i (0-based): the later slots move down and the last is cleared.
void RemoveGoalSlot(int32_t i);
// Drops every goal that names the part (a part leaving the machine).
void DropGoalsOfPart(const Part* part);
// Re-expresses a goal's state range after its part changed subtype, from the
// goal-state table "solve.gkt".
void UpdateGoalFrames(Part* part);
