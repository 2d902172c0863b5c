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
  // A message dialog with its texts given: 1 first button, 0 second, -1 it
  // could not be shown (the default).
  int32_t (*messageText)(const char* text, const char* first, const char* second);
  // The professor's voice queue: a clip (group, item) after delay ms, and
  // the voice stopped.
  void (*queueVoiceClip)(int32_t group, int32_t item, int32_t delay);
  void (*stopVoice)();
  // The hint dialogs for the selected hint marker: shown to the player, or
  // the editor of the building modes.
  void (*runHints)();
  void (*runHintMake)();
};

extern EditorHooks gEditorHooks;

// Game text (group, item) asked with the buttons of game texts (first group,
// item) and (second group, item; group -1: none) through messageText; its
// answer. A missing text shows nothing and answers -1.
int32_t AskGameText(int32_t group, int32_t item, int32_t firstGroup, int32_t firstItem, int32_t secondGroup = -1,
                    int32_t secondItem = 0);
// The same for a text already made.
int32_t AskText(const char* text, int32_t firstGroup, int32_t firstItem, int32_t secondGroup = -1,
                int32_t secondItem = 0);
// Back to the defaults.
void ResetEditorHooks();

// The editor's own calls that the run control, the drawing, the ropes and
// the machine files reach. InstallEditorHooks puts the editor's functions in.
struct EditingHooks {
  // Which of two parts is drawn on top (a or b); the selection frame of a
  // part (style, with handles); the hover state dropped when a run starts;
  // the per-frame editing step; the end of a two-player turn while editing.
  Part* (*topmostPart)(Part* a, Part* b);
  void (*drawPartSelection)(Part* part, int32_t style, bool handles);
  void (*clearHover)();
  void (*handleEditPress)();
  void (*endTurnEdit)();
  // The pointer in playfield coordinates, and the wheel under it by the belt
  // pick rule (null when none).
  void (*mousePosition)(int32_t& x, int32_t& y);
  Part* (*beltWheelUnderMouse)();
  // A part of a puzzle goes back to the bin (a carried-rope or carried-part
  // return by the editor).
  void (*returnPartToBin)(Part* part, bool asRope);
  // The parts bin laid out again (reset 1: from its first page).
  void (*layoutPartsBin)(int32_t reset);
};

extern EditingHooks gEditingHooks;
// Back to the defaults (without the editor's functions).
void ResetEditingHooks();
