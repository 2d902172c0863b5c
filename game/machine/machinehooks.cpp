/*
 * Puts six hook tables back to their defaults, clears the playfield target and restores the shared
 * game state.
 */
#include "game/machine/machinehooks.h"

#include "game/machine/draw/redraw.h"
#include "game/machine/edit/editing.h"

void ResetMachineHooks() {
  ResetModelHooks();
  ResetSimHooks();
  ResetRunHooks();
  // This has to precede InstallEditorHooks, or the editing defaults would replace the editor's
  // calls.
  ResetEditingHooks();
  ResetDrawHooks();
  ResetFileHooks();
  SetPlayfieldTarget(nullptr, GKRect());
  // The editor's calls stand behind the editing hooks.
  InstallEditorHooks();
  RunState = RUN_STOPPED;
  GameMode = 0;
  EditAction = 0;
  TrialFlip = false;
  SelectionStyle = -1;
  ConnectLineColour = -1;
  ConnectLineStart[0] = ConnectLineStart[1] = 0;
  ConnectLineEnd[0] = ConnectLineEnd[1] = 0;
}
