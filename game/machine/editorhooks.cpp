/*
 * Fills the editor's hook table with functions that do nothing or give a neutral answer, once
 * during static initialisation and again whenever ResetEditorHooks is called.
 */
#include "game/machine/editorhooks.h"

EditorHooks gEditorHooks;

namespace {

void NoMessage(int32_t, int32_t, int32_t, int32_t) {}
void NoDialog(Part*) {}
bool MayAlwaysPick() { return true; }
void NoTurnNote(Part*) {}
Part* NoTurnPart(int32_t) { return nullptr; }
void NoSetTurnPart(int32_t, Part*) {}
bool TurnNeverUp() { return false; }

// The defaults are in place before any code runs.
struct InstallDefaults {
  InstallDefaults() { ResetEditorHooks(); }
} gInstallDefaults;

}  // namespace

// A hook added to EditorHooks must be set here too, or it stays null until a module installs one.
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
}
