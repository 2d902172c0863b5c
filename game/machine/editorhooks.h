// Entry points of the playfield editor into parts of the program built later:
// message dialogs, the part information, programmable-part and goal-editor
// dialogs, and the two-player turn record. Each has a harmless default (no
// dialog, no turn rules); the module that provides the real call installs it,
// and tests install spies.
#pragma once

#include <cstdint>

struct Part;

// Parts the two-player turn record keeps for the editor.
enum TurnPart : int32_t {
  TURN_CHANGED_PART = 0,  // the machine part changed during the turn (turn scratch word 1)
  TURN_PLACED_PART = 1,   // the part placed during the turn
  TURN_PICKED_PART = 2,   // the first part picked during the turn
};

struct EditorHooks {
  // A message dialog of game text (group, item) with the one button of game
  // text (buttonGroup, buttonItem).
  void (*messageDialog)(int32_t group, int32_t item, int32_t buttonGroup, int32_t buttonItem);
  // The part information dialog, the programmable-part dialog and the goal
  // editor for the selected part.
  void (*runInfoPart)(Part* part);
  void (*runProgPartDialog)(Part* part);
  void (*runSolutionDialog)(Part* part);
  // Two-player turns: whether a part may still be picked this turn; a part
  // picked or placed; the turn's parts (TurnPart) and forgetting one; whether
  // the turn's time is up.
  bool (*mayPick)();
  void (*partPicked)(Part* part);
  void (*partPlaced)(Part* part);
  Part* (*turnPart)(int32_t which);
  void (*setTurnPart)(int32_t which, Part* part);
  bool (*turnTimeUp)();
};

extern EditorHooks gEditorHooks;
// Back to the defaults.
void ResetEditorHooks();
