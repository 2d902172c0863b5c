/*
 * Holds the table of function pointers through which the machine code reaches drawing, the
 * simulation step, the parts bin, the hint markers and the playfield screens, together with the
 * shared run and edit state. ResetMachineHooks fills every entry, either with a real function of
 * the machine or with a small default that does nothing or gives a neutral answer, so the inline
 * entry points call through the pointers without a null test. A static object runs it at program
 * start, and a later call puts the defaults back over whatever was installed since.
 */
#include "game/machine/hooks.h"

#include <cstdlib>

#include "engine/core/format.h"
#include "game/machine/editing.h"
#include "game/machine/goals.h"
#include "game/machine/machinefile.h"
#include "game/machine/machinedraw.h"
#include "game/machine/partlist.h"
#include "game/machine/redraw.h"
#include "game/machine/rope.h"
#include "game/machine/simstep.h"
#include "game/machine/spatial.h"

MachineHooks gMachineHooks;
int32_t RunState = RUN_STOPPED;
int32_t GameMode = 0;
int32_t EditAction = 0;
bool TrialFlip = false;
int32_t SelectionStyle = -1;
int32_t ConnectLineColour = -1;
int32_t ConnectLineStart[2];
int32_t ConnectLineEnd[2];

namespace {

// Returns the type that comes first, not a comparison result: 5 and 9 give 5, and equal types give
// that type.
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
  // The type alone picks the branch; the asRope flag is ignored. A null part is left alone.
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
void Nothing() {}
void NothingFor(Part*) {}
void NothingInt(int32_t) {}
bool No() { return false; }
int32_t Zero() { return 0; }
int32_t NoneFor(Part*) { return 0; }
// Sets bit 0x01 alone, so animation is on and both scenery flags are off.
int32_t AnimationOption() { return 1; }
// Without the picking rules the selected part is drawn on top.
Part* FirstOnTop(Part* a, Part*) { return a; }
void NoSelection(Part*, int32_t, bool) {}
GKBitmap* NoIcon(int32_t) { return nullptr; }
bool NoCapTouch(Part*, int32_t, int32_t, int32_t, int32_t) { return false; }
void NoTriggerTest(Part*, int32_t, int32_t, int32_t, int32_t, int32_t) {}
// The wake state is the state the part already has, so the default changes nothing; null gives 0.
int32_t KeepsState(Part* part) { return part ? part->state : 0; }

// One whole block is kept by value, so the hints of a file just read can go into the next write
// without a marker table. Being static, it starts zeroed, with count 0. ResetMachineHooks leaves
// its contents as they are.
HintBlock gKeptHints;
void KeepHints(const HintBlock& block) { gKeptHints = block; }
void GiveKeptHints(HintBlock& block) { block = gKeptHints; }
void ClearKeptHints() { ClearHintBlock(gKeptHints); }

}  // namespace

// InstallEditorHooks runs after the assignments because they would overwrite any entry it had set.
// Hooks that other code installed are lost here and have to be installed again.
void ResetMachineHooks() {
  gMachineHooks.invalidatePart = InvalidatePartAreas;
  gMachineHooks.invalidateConnectors = InvalidateConnectorAreas;
  gMachineHooks.invalidateRope = InvalidateRopeRecord;
  gMachineHooks.drawPart = DrawStandardPart;
  gMachineHooks.queueDrive = QueueDriveRequest;
  gMachineHooks.findPartsNearPart = FindPartsNearPartBox;
  gMachineHooks.compareBinOrder = LowerIdFirst;
  gMachineHooks.mousePosition = NoMouse;
  gMachineHooks.beltWheelUnderMouse = NoWheelUnderMouse;
  gMachineHooks.fatalOutOfMemory = AbortOutOfMemory;
  gMachineHooks.resetPlayfield = ResetPlayfield;
  gMachineHooks.returnPartToBin = DefaultReturnToBin;
  gMachineHooks.layoutPartsBin = NoBinLayout;
  gMachineHooks.afterMachineLoad = NoAfterLoad;
  gMachineHooks.hintsRead = KeepHints;
  gMachineHooks.hintsForWrite = GiveKeptHints;
  gMachineHooks.clearHints = ClearKeptHints;
  gMachineHooks.playfieldBuffer = StandInPlayfieldBuffer;
  gMachineHooks.playfieldRect = StandInPlayfieldRect;
  gMachineHooks.pushPlayfieldClip = StandInPushClip;
  gMachineHooks.popPlayfieldClip = StandInPopClip;
  gMachineHooks.playfieldContainsMouse = StandInContainsMouse;
  gMachineHooks.setSolvedIndicator = NothingInt;
  gMachineHooks.topmostPart = FirstOnTop;
  gMachineHooks.drawPartSelection = NoSelection;
  gMachineHooks.clearHover = Nothing;
  gMachineHooks.handleEditPress = Nothing;
  gMachineHooks.endTurnEdit = Nothing;
  gMachineHooks.partsBinDrawerKeys = Nothing;
  gMachineHooks.partIcon = NoIcon;
  gMachineHooks.updateJointCaps = NothingFor;
  gMachineHooks.drawJointCaps = NothingFor;
  gMachineHooks.jointCapsTouch = NoCapTouch;
  gMachineHooks.updateBeam = NothingFor;
  gMachineHooks.usesCollisionBox = NoneFor;
  gMachineHooks.ownTriggerTest = NoTriggerTest;
  gMachineHooks.creatureWakeState = KeepsState;
  gMachineHooks.breakFragilePart = NothingFor;
  gMachineHooks.hintMarkersShown = No;
  gMachineHooks.showHintMarkers = NothingInt;
  gMachineHooks.hintMarkerSelected = No;
  gMachineHooks.drawHintSelection = Nothing;
  gMachineHooks.updateTwoPlayerTurn = Nothing;
  gMachineHooks.scoreTwoPlayerRun = Nothing;
  gMachineHooks.playfieldClick = NothingInt;
  gMachineHooks.runSolvedDialog = Zero;
  gMachineHooks.showBuildSolvedMessage = Nothing;
  gMachineHooks.showPuzzleTitle = Nothing;
  gMachineHooks.currentLevel = Zero;
  gMachineHooks.markPlayfieldChanged = Nothing;
  gMachineHooks.redrawAllHotspots = Nothing;
  gMachineHooks.profileOptions = AnimationOption;
  SetPlayfieldTarget(nullptr, GKRect());
  // The editor's calls stand behind the editing hooks.
  InstallEditorHooks();
  // These repeat the initial values at the top, so a reset in mid-run leaves no trace of the old
  // state; change both together.
  RunState = RUN_STOPPED;
  GameMode = 0;
  EditAction = 0;
  TrialFlip = false;
  SelectionStyle = -1;
  ConnectLineColour = -1;
  ConnectLineStart[0] = ConnectLineStart[1] = 0;
  ConnectLineEnd[0] = ConnectLineEnd[1] = 0;
}

namespace {
// The defaults are in place before any code runs.
struct InstallDefaults {
  InstallDefaults() { ResetMachineHooks(); }
} gInstallDefaults;
}  // namespace
