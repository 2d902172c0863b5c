/*
 * Fixes or frees the machine's parts in one sweep and runs the dialog that offers the two choices.
 * A pressed control leaves its id as the dialog result, and RunLocking starts a sweep after the
 * modal call has returned. Both sweeps go through ChangeAll, which walks the moving list and then
 * the static one and calls one function twice for a part that qualifies: first to ask, then to
 * act.
 */
#include "game/screens/locking.h"

#include "engine/core/app.h"
#include "engine/core/hotspot.h"
#include "engine/interface/button.h"
#include "game/framework/screens.h"
#include "game/framework/win_control.h"
#include "game/machine/draw/redraw.h"
#include "game/machine/edit/editing.h"
#include "game/machine/edit/editorhooks.h"
#include "game/machine/model/part.h"
#include "game/machine/model/partlist.h"
#include "game/screens/screen_pattern.h"

namespace {

bool volumeOpen = false;

// Each part shows for one 33-ms step before and after its change.
void ShowStep() {
  RedrawPlayfield();
  WinControl::Instance().PresentBuffers();
  GKPumpMessages(-33, false);
}

// The first call of change tests the part and must leave it alone; the second one acts and its
// answer is not used. Two 33-ms steps per changed part make 30 parts take about two seconds.
template <typename Change>
void ChangeAll(Change change) {
  for (PartList* list : {&MovingPartList, &StaticPartList}) {
    for (Part* p = list->next; p; p = p->next) {
      if (!change(p, false)) continue;
      MachineModified = 1;
      SelectedPart = p;
      ShowStep();
      change(p, true);
      ShowStep();
    }
  }
  SelectedPart = nullptr;
  InvalidatePlayfield(1);
}

// A picture and its label light up together: after a control's own track,
// while the mouse is over it and the press was not taken, its partner is
// tracked alike and does not track itself.
uint32_t Partner(uint32_t id) {
  switch (id) {
    case LOCK_FIX_ID: return LOCK_FIX_LABEL_ID;
    case LOCK_FIX_LABEL_ID: return LOCK_FIX_ID;
    case LOCK_FREE_ID: return LOCK_FREE_LABEL_ID;
    case LOCK_FREE_LABEL_ID: return LOCK_FREE_ID;
    default: return 0;
  }
}

uint32_t TrackPair(GKHotspot* h, uint32_t state) {
  const uint32_t result = h->Track(state);
  GKHotspot* partner = GKFindHotspot(Partner(h->id), h->group);
  if (!partner) return result;
  if ((result & GK_TRACK_OVER) && !(result & GK_TRACK_CONSUMED)) {
    partner->Track(state);
    partner->flags |= GK_HOT_NO_TRACK;
  } else {
    // Without this the partner would stay untracked after the mouse has moved away.
    partner->flags &= ~GK_HOT_NO_TRACK;
  }
  return result;
}

void LockingInit(ProgInterface*, const char*) {
  for (uint32_t id : {LOCK_FIX_ID, LOCK_FREE_ID, LOCK_FIX_LABEL_ID, LOCK_FREE_LABEL_ID}) GKSetTrackCallback(id, TrackPair);
}

uint32_t LockingProcessLogic(uint32_t id, uint32_t flags) {
  // The range takes in LOCK_CANCEL_ID too: it sets a result that RunLocking matches with neither
  // sweep.
  if (id >= LOCK_FIX_ID && id <= LOCK_FREE_LABEL_ID) SetDialogResult(static_cast<int32_t>(id));
  return flags;
}

}  // namespace

void FixAllParts(bool message) {
  ChangeAll([](Part* p, bool act) {
    // Scenery is passed over here but not in UnfixAllParts, so fixed scenery that was freed is not
    // fixed again by this sweep.
    if (p->roleFlags & (PR_SCENERY | PR_FIXED)) return false;
    if (act) p->roleFlags |= PR_FIXED;
    return true;
  });
  if (message) AskGameText(4, 3, 0, 0);
}

void UnfixAllParts(bool message) {
  ChangeAll([](Part* p, bool act) {
    if (!(p->roleFlags & PR_FIXED)) return false;
    if (act) p->roleFlags &= ~PR_FIXED;
    return true;
  });
  if (message) AskGameText(4, 4, 0, 0);
}

void RunLocking() {
  OpenScreenVolume(volumeOpen, "Locking.gkv");
  // Cleared first, so that an earlier dialog's result is not taken for a choice made here.
  DialogResult = DIALOG_NO_RESULT;
  RunModalDialog("Locking.gki", LockingProcessLogic, LockingInit, nullptr);
  if (DialogResult == static_cast<int32_t>(LOCK_FIX_ID) || DialogResult == static_cast<int32_t>(LOCK_FIX_LABEL_ID))
    FixAllParts(true);
  else if (DialogResult == static_cast<int32_t>(LOCK_FREE_ID) ||
           DialogResult == static_cast<int32_t>(LOCK_FREE_LABEL_ID))
    UnfixAllParts(true);
}

void ResetLocking() { volumeOpen = false; }
