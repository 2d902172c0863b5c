#include "game/machine/hooks.h"

#include <cstdlib>

#include "engine/core/format.h"
#include "game/machine/fixed.h"
#include "game/machine/goals.h"
#include "game/machine/machinefile.h"
#include "game/machine/partlist.h"
#include "game/machine/rope.h"

MachineHooks gMachineHooks;
int32_t RunState = RUN_STOPPED;
int32_t GameMode = 0;
int32_t EditAction = 0;
bool TrialFlip = false;

namespace {

void NoInvalidatePart(Part*, int32_t) {}
void NoInvalidateConnectors(Part*, int32_t) {}
void NoInvalidateRope(RopeRecord*, int32_t) {}
void NoDraw(Part*, int32_t) {}
// Without the simulation step's queue nothing is queued.
int32_t NoQueueDrive(Part*, Part*) { return 0; }
int32_t LowerIdFirst(int32_t a, int32_t b) { return a <= b ? a : b; }
void NoMouse(int32_t& x, int32_t& y) {
  x = 0;
  y = 0;
}
Part* NoWheelUnderMouse() { return nullptr; }
void AbortOutOfMemory() {
  GKTrace("Machine\nOut of memory.");
  std::abort();
}
// The editor's return of a carried part, as far as the machine needs it: a
// belt leaves its wheels, a rope its ends, anything else goes to the bin.
void DefaultReturnToBin(Part* part, bool) {
  if (!part) return;
  if (part->type == 8)
    UnhookBelt(part);
  else if (IsRopeType(part->type))
    DetachRope(part, 1);
  else
    MovePartToBin(part);
}
void NoAfterLoad(const char*, int32_t) {}
void NoBinLayout(int32_t) {}

HintBlock gKeptHints;
void KeepHints(const HintBlock& block) { gKeptHints = block; }
void GiveKeptHints(HintBlock& block) { block = gKeptHints; }
void ClearKeptHints() { ClearHintBlock(gKeptHints); }

void DefaultResetPlayfield() {
  ClearGoals();
  FreeAllParts();
  gMachineHooks.clearHints();
  ResetMachineSettings();
  ClearMachineTexts();
  RunState = RUN_STOPPED;
}

}  // namespace

void DefaultFindPartsNearPart(Part* part, uint32_t mask, int32_t ml, int32_t mr, int32_t mt, int32_t mb) {
  if (!part) return;
  part->queryNext = nullptr;
  const int32_t bx = part->x, by = part->y, bw = part->width, bh = part->height;
  for (Part* p = FirstPart(mask); p; p = NextPart(p, mask & kMovingMask)) {
    if (p == part || (p->extFlags & PX_OUT_OF_PLAY) || (p->roleFlags & (PR_SCENERY | PR_DELAYED))) continue;
    const int32_t left = p->x, top = p->y, right = left + p->width, bottom = top + p->height;
    const int32_t dr = right - bx, dl = left - (bx + bw), db = bottom - by, dt = top - (by + bh);
    if (dr < ml || dl > mr || db < mt || dt > mb) continue;
    p->queryDX = Abs(dl) >= Abs(dr) ? (dr < 0 ? dr : -1) : (dl <= 0 ? 1 : dl);
    p->queryDY = Abs(dt) >= Abs(db) ? (db < 0 ? db : -1) : (dt <= 0 ? 1 : dt);
    p->queryNext = part->queryNext;
    part->queryNext = p;
  }
}

void ResetMachineHooks() {
  gMachineHooks.invalidatePart = NoInvalidatePart;
  gMachineHooks.invalidateConnectors = NoInvalidateConnectors;
  gMachineHooks.invalidateRope = NoInvalidateRope;
  gMachineHooks.drawPart = NoDraw;
  gMachineHooks.queueDrive = NoQueueDrive;
  gMachineHooks.findPartsNearPart = DefaultFindPartsNearPart;
  gMachineHooks.compareBinOrder = LowerIdFirst;
  gMachineHooks.mousePosition = NoMouse;
  gMachineHooks.beltWheelUnderMouse = NoWheelUnderMouse;
  gMachineHooks.fatalOutOfMemory = AbortOutOfMemory;
  gMachineHooks.resetPlayfield = DefaultResetPlayfield;
  gMachineHooks.returnPartToBin = DefaultReturnToBin;
  gMachineHooks.layoutPartsBin = NoBinLayout;
  gMachineHooks.afterMachineLoad = NoAfterLoad;
  gMachineHooks.hintsRead = KeepHints;
  gMachineHooks.hintsForWrite = GiveKeptHints;
  gMachineHooks.clearHints = ClearKeptHints;
  RunState = RUN_STOPPED;
  GameMode = 0;
  EditAction = 0;
  TrialFlip = false;
}

namespace {
// The defaults are in place before any code runs.
struct InstallDefaults {
  InstallDefaults() { ResetMachineHooks(); }
} gInstallDefaults;
}  // namespace
