/*
 * Decides whether a machine's goals are met and keeps the table of slots they live in. TestGoals
 * walks the moving and then the static parts, finds a part's slot with GoalIndexOfPart and checks
 * it with Passes. Used slots must stay packed from the first, because that lookup stops at the
 * first free one; adding and removing keep them so. UpdateGoalFrames rewrites a slot's state range
 * from a text table after its part changed subtype.
 */
#include "game/machine/model/goals.h"

#include <cstring>

#include "engine/core/text.h"
#include "game/machine/files/goalstate.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/partlist.h"

GoalTable Goals;

namespace {

bool InZone(const GoalSlot& g, const Part* p) {
  const int32_t cx = p->x + p->width / 2, cy = p->y + p->height / 2;
  // The edges count as on screen: a centre at x 640 is still inside, 641 is off. The zone test
  // below is strict too, so x 100 with width 50 accepts centres 101 to 149.
  if (g.areaW == -1) return cx < 0 || cx > 640 || cy < 0 || cy > 400;
  return g.areaX < cx && cx < g.areaX + g.areaW && g.areaY < cy && cy < g.areaY + g.areaH;
}

bool Passes(const GoalSlot& g, const Part* p, bool onMovingList) {
  // A zone replaces the state test for moving parts. Static parts are judged by state even when
  // the slot has a zone.
  if (onMovingList && g.areaW != 0) return InZone(g, p);
  return g.minState <= p->state && p->state <= g.maxState;
}

}  // namespace

int32_t TestGoals() {
  int32_t result = 0;
  if (Goals.goalsFlag != 0) {
    // A goal part still in the bin means not met at once; this return also skips the counter step
    // at the end.
    for (const Part* p = BinPartList.next; p; p = p->next)
      if (GoalIndexOfPart(p)) return 1;
    result = 1;
    bool failed = false;
    PartList* lists[2] = {&MovingPartList, &StaticPartList};
    for (int32_t li = 0; li < 2 && !failed; ++li) {
      const bool moving = li == 0;
      Part* p = lists[li]->next;
      while (p && !failed) {
        const int32_t gi = GoalIndexOfPart(p);
        if (!gi) {
          p = p->next;
          continue;
        }
        const GoalSlot& g = Goals.slots[gi - 1];
        if (g.count > 0) {
          // Count the parts of the goal part's type on this list.
          Part* resume = p->next;
          const int32_t type = g.part->type;
          int32_t tally = 0;
          // Only parts on the list being walked are counted, and counting stops once the number is
          // reached. With count 3, two passing parts fail the whole test.
          for (Part* q = lists[li]->next; q && tally < g.count; q = q->next)
            if (q->type == type && Passes(g, q, moving)) ++tally;
          if (tally < g.count) {
            failed = true;
            break;
          }
          result = 2;
          p = resume;
          continue;
        }
        if (!Passes(g, p, moving)) {
          failed = true;
          break;
        }
        result = 2;
        p = p->next;
      }
    }
    if (failed) result = 1;
    // The current test counts as a frame: with a minimum of 10, a counter of 8 still gives 1, and
    // 9 lets the result stand.
    if (result == 2 && Goals.goalTestCounter + 1 < Goals.minimumFrames) result = 1;
  }
  ++Goals.goalTestCounter;
  return result;
}

void ResetGoalTestCounter() { Goals.goalTestCounter = 0; }

bool HasGoals() { return Goals.goalsFlag != 0; }

void ClearGoals() {
  Goals.goalsFlag = 0;
  Goals.minimumFrames = 0;
  std::memset(Goals.slots, 0, sizeof(Goals.slots));
}

int32_t GoalIndexOfPart(const Part* part) {
  if (!part) return 0;
  for (int32_t i = 0; i < kGoalSlots && Goals.slots[i].part; ++i)
    if (Goals.slots[i].part == part) return i + 1;
  return 0;
}

int32_t AddGoalPart(Part* part) {
  if (!part) return 0;
  for (int32_t i = 0; i < kGoalSlots; ++i) {
    if (!Goals.slots[i].part) {
      // The zeroed slot asks for state 0 of this one part, with no zone, until the range is set.
      Goals.slots[i] = GoalSlot{};
      Goals.slots[i].part = part;
      Goals.goalsFlag = 1;
      return i + 1;
    }
  }
  return 0;
}

void RemoveGoalSlot(int32_t i) {
  if (i < 0 || i >= kGoalSlots) return;
  for (; i < kGoalSlots - 1; ++i) Goals.slots[i] = Goals.slots[i + 1];
  Goals.slots[kGoalSlots - 1] = GoalSlot{};
}

void RemoveGoalOfSelectedPart() {
  // With nothing selected, the part remembered from before is used.
  if (SelectedPart) Goals.lastPart = SelectedPart;
  if (GameMode != 1 && GameMode != 6) return;
  const int32_t gi = GoalIndexOfPart(Goals.lastPart);
  if (!gi) return;
  RemoveGoalSlot(gi - 1);
  if (!Goals.slots[0].part) {
    Goals.goalsFlag = 0;
    Goals.minimumFrames = 0;
  }
}

void DropGoalsOfPart(const Part* part) {
  if (!part) return;
  for (int32_t i = 0; i < kGoalSlots;) {
    // After a removal the next slot has moved into i, so i stays put; the part may hold several
    // slots.
    if (Goals.slots[i].part == part)
      RemoveGoalSlot(i);
    else
      ++i;
  }
  if (Goals.lastPart == part) Goals.lastPart = nullptr;
}

void UpdateGoalFrames(Part* part) {
  GKLoadText(kSolveTextId, kSolveFileName, 0);
  // lastPart names the part only during the lookups and is put back before returning.
  Part* previousLast = Goals.lastPart;
  Goals.lastPart = part;
  const int32_t gi = GoalIndexOfPart(part);
  if (gi) {
    GoalSlot& g = Goals.slots[gi - 1];
    const int32_t type = part->type;
    const int32_t s = GetSolveSection(part);
    const char* first = s ? GKGetText(s + 1) : nullptr;
    const char* third = s ? GKGetText(s + 3) : nullptr;
    // The part's subtype column on the first frame line.
    int32_t column = 0;
    if (first && ((first[0] >= '0' && first[0] <= '9') || first[0] == '@')) {
      SolvePair p;
      for (int32_t k = 0; GetSolvePair(first[0] == '@' ? first + 1 : first, k, p); ++k) {
        if (SolvePairFirstFrame(type, p) == part->state) {
          column = k;
          break;
        }
      }
    }
    // The state line whose frames the goal names: the walk over the first
    // line's pairs ends at a token beginning with "!" or an at sign.
    const char* stateLine = nullptr;
    const int32_t pairs = SolvePairsBeforeStop(first);
    SolvePair p, q;
    for (int32_t k = 0; !stateLine && k < pairs && GetSolvePair(first, k, p); ++k) {
      // The old minimum state tells which line the goal uses; the part's column then picks the new
      // range on that line. If the part matches column 2 and the old minimum matches column 0 of
      // the third line, the range becomes column 2 of the third line. Without a match the range
      // stays.
      if (SolvePairFirstFrame(type, p) == g.minState)
        stateLine = first;
      else if (GetSolvePair(third, k, q) && SolvePairFirstFrame(type, q) == g.minState)
        stateLine = third;
    }
    SolvePair c;
    if (stateLine && GetSolvePair(stateLine, column, c)) {
      g.minState = SolvePairFirstFrame(type, c);
      g.maxState = SolvePairLastFrame(type, c);
    }
  }
  Goals.lastPart = previousLast;
  GKUnloadText(kSolveTextId);
}
