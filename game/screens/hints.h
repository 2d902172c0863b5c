// The hint dialogs, all in "Hints.gkv": "Hints" shows the selected marker's
// hint while the professor says it; "HintPrompt" is the hint menu of the
// building modes (show or hide the markers, or edit them); "HintMake" edits
// one marker's text and places or moves it. The marker being edited is the
// hint-marker table's selected marker: the marker's own input selects it
// before it opens the editor, and none means a new marker.
//
// Where this differs from the plain reading of the rules (kept here so
// callers see it):
// - In the tutorial, placing a marker reopens the editor on the marker just
//   placed (so its text can be written), not on yet another new one.
// - A dialog that cannot be shown ends its loop (it would reopen for ever).
// - The editor's chain with the prompt is a loop: the prompt comes back after
//   an editor that ended with OK, and closing it ends the chain.
#pragma once

#include <cstdint>

class ProgInterface;

constexpr uint32_t HINTS_CLOSE_ID = 19001, HINTS_HELP_ID = 19002, HINTS_TEXT_ID = 19004, HINTS_REPLAY_ID = 19008,
                   HINTS_MOUTH_ID = 19010;
constexpr uint32_t HINTPROMPT_CLOSE_ID = 19101, HINTPROMPT_EDIT_ID = 19102, HINTPROMPT_HIDE_ID = 19103,
                   HINTPROMPT_SHOW_ID = 19104, HINTPROMPT_STATUS_ID = 19106;
constexpr uint32_t HINTMAKE_OK_ID = 19201, HINTMAKE_HELP_ID = 19202, HINTMAKE_DELETE_ID = 19203,
                   HINTMAKE_PLACE_ID = 19204, HINTMAKE_HEADING_ID = 19205, HINTMAKE_NEW_ID = 19206,
                   HINTMAKE_TEXT_ID = 19207;

// The selected marker's hint; nothing without one.
void RunHints();
void HintsInit(ProgInterface* screen, const char* name);
uint32_t HintsProcessLogic(uint32_t id, uint32_t flags);

// The hint menu of the building modes; straight to the editor without markers.
void RunHintPrompt();
void HintPromptInit(ProgInterface* screen, const char* name);
uint32_t HintPromptProcessLogic(uint32_t id, uint32_t flags);

// The marker editor for the selected marker, or a new one.
void RunHintMake();
void HintMakeInit(ProgInterface* screen, const char* name);
uint32_t HintMakeProcessLogic(uint32_t id, uint32_t flags);
// The result the last editor ended with (HINTMAKE_OK_ID, ...; 0 before any).
int32_t LastHintMakeResult();

// Tests: the volumes' open flags and the statics cleared.
void ResetHints();
