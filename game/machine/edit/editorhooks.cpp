/*
 * Gives both hook tables working defaults, so callers can use an entry without testing it for
 * null. A static object fills them at start-up and then lays the editor's own functions over the
 * editing table. The Ask functions look up game texts and pass them through the messageText hook.
 */
#include "game/machine/edit/editorhooks.h"

#include "game/framework/game_text.h"
#include "game/machine/edit/editing.h"
#include "game/machine/model/part.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/rope.h"

EditorHooks gEditorHooks;
EditingHooks gEditingHooks;

namespace {

void NoMessage(int32_t, int32_t, int32_t, int32_t) {}
void NoDialog(Part*) {}
bool MayAlwaysPick() { return true; }
void NoTurnNote(Part*) {}
// With no changed part on record, MayEditPart allows every edit.
Part* NoTurnPart(int32_t) { return nullptr; }
void NoSetTurnPart(int32_t, Part*) {}
bool TurnNeverUp() { return false; }
// Callers that compare the answer with 1, such as the deletion of a hint marker, take -1 as a
// refusal.
int32_t NoMessageText(const char*, const char*, const char*) { return -1; }
void NoVoiceClip(int32_t, int32_t, int32_t) {}

// Without the picking rules the selected part is drawn on top.
Part* FirstOnTop(Part* a, Part*) { return a; }
void NoSelection(Part*, int32_t, bool) {}
void Nothing() {}
void NoMouse(int32_t& x, int32_t& y) {
  x = 0;
  y = 0;
}
Part* NoWheelUnderMouse() { return nullptr; }
// The editor's return of a carried part, as far as the machine needs it: a
// belt leaves its wheels, a rope its ends, anything else goes to the bin.
void DefaultReturnToBin(Part* part, bool) {
  // A null part is ignored. Unlike the editor's own return, this leaves SelectedPart and
  // EditAction alone and deletes nothing itself.
  if (!part) return;
  if (part->type == 8)
    UnhookBelt(part);
  else if (IsRopeType(part->type))
    DetachRope(part, 1);
  else
    MovePartToBin(part);
}
void NoBinLayout(int32_t) {}

// The defaults are in place before any code runs.
struct InstallDefaults {
  InstallDefaults() {
    // The order matters: the resets write every entry, so installing the editor first would lose
    // its functions.
    ResetEditorHooks();
    ResetEditingHooks();
    InstallEditorHooks();
  }
} gInstallDefaults;

}  // namespace

void ResetEditorHooks() {
  gEditorHooks.messageDialog = NoMessage;
  gEditorHooks.runInfoPart = NoDialog;
  gEditorHooks.runProgPartDialog = NoDialog;
  gEditorHooks.runSolutionDialog = NoDialog;
  gEditorHooks.mayPick = MayAlwaysPick;
  gEditorHooks.partPicked = NoTurnNote;
  gEditorHooks.partPlaced = NoTurnNote;
  gEditorHooks.turnPart = NoTurnPart;
  gEditorHooks.setTurnPart = NoSetTurnPart;
  gEditorHooks.turnTimeUp = TurnNeverUp;
  gEditorHooks.messageText = NoMessageText;
  gEditorHooks.queueVoiceClip = NoVoiceClip;
  gEditorHooks.stopVoice = Nothing;
  gEditorHooks.runHints = Nothing;
  gEditorHooks.runHintMake = Nothing;
}

int32_t AskText(const char* text, int32_t firstGroup, int32_t firstItem, int32_t secondGroup, int32_t secondItem) {
  if (!text) return -1;
  const char* first = GameText::Get(firstGroup, firstItem);
  // A negative group means one button, passed on as a null second text. The marker deletion's call
  // (4, 0, 0, 10, 0, 1) asks text (4, 0) with buttons (0, 10) and (0, 1).
  const char* second = secondGroup >= 0 ? GameText::Get(secondGroup, secondItem) : nullptr;
  return gEditorHooks.messageText(text, first, second);
}

int32_t AskGameText(int32_t group, int32_t item, int32_t firstGroup, int32_t firstItem, int32_t secondGroup,
                    int32_t secondItem) {
  return AskText(GameText::Get(group, item), firstGroup, firstItem, secondGroup, secondItem);
}

// Until InstallEditorHooks runs again, the editing step does nothing and the pointer reads as (0,
// 0).
void ResetEditingHooks() {
  gEditingHooks.topmostPart = FirstOnTop;
  gEditingHooks.drawPartSelection = NoSelection;
  gEditingHooks.clearHover = Nothing;
  gEditingHooks.handleEditPress = Nothing;
  gEditingHooks.endTurnEdit = Nothing;
  gEditingHooks.mousePosition = NoMouse;
  gEditingHooks.beltWheelUnderMouse = NoWheelUnderMouse;
  gEditingHooks.returnPartToBin = DefaultReturnToBin;
  gEditingHooks.layoutPartsBin = NoBinLayout;
}
