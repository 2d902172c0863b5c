// The programmable-part dialog: the designer steps through the looks, states
// or values a programmable part can take, sees them previewed and keeps one.
// The ball (87) has its own layout with four property sliders, type 108 the
// paint layout, every other type the parts layout. The looks and states come
// from the choice table "ProgrammableParts.gkt".
//
// Where this differs from the plain reading of the dialog's rules:
// - Escape (no result) cancels: the part gets back the start state, state,
//   value, weight and ball properties it had when the dialog opened, its live
//   preview (types 71 and 4) included, and the refusal message is not shown;
//   only a refused OK (result 1) shows it and opens the dialog again.
// - A shooter's shot count outside 0 to 99 starts the dialog on 0, and a
//   letter whose character lies past the first 80 of the table starts on the
//   first, so the current choice is always one the slider can show.
// - Type 81's "Frame: %d, State: %d" line goes to the trace output.
#pragma once

#include <cstdint>

struct Part;

constexpr uint32_t PROG_BALL_PREVIEW_ID = 28001, PROG_BALL_PREVIOUS_ID = 28002, PROG_BALL_NEXT_ID = 28003,
                   PROG_BALL_HELP_ID = 28004, PROG_BALL_OK_ID = 28005, PROG_BALL_WEIGHT_ID = 28007,
                   PROG_BALL_ELASTICITY_ID = 28009, PROG_BALL_DENSITY_ID = 28011, PROG_BALL_FRICTION_ID = 28013;
constexpr uint32_t PROG_PAINT_OK_ID = 28101, PROG_PAINT_SLIDER_ID = 28102, PROG_PAINT_PREVIEW_ID = 28103;
constexpr uint32_t PROG_PARTS_OK_ID = 28201, PROG_PARTS_PREVIEW_ID = 28202, PROG_PARTS_TEXT_ID = 28203,
                   PROG_PARTS_SLIDER_ID = 28204;
constexpr int32_t PROG_CHOICE_TEXT = 11000;  // the choice table's first id
constexpr int32_t PROG_MAX_CHOICES = 16;
constexpr int32_t PROG_CHARACTER_COUNT = 109;
constexpr int32_t PROG_CHOOSABLE_CHARACTERS = 80;

// The whole dialog for one part; nothing happens for a null part.
void RunProgPartDialog(Part* part);

// One line of the choice table: the part type from column 0, the look label
// from column 4 and the state label from column 8. False for an empty line,
// a comment ('>') or a line whose columns do not all hold a number.
bool ReadProgChoiceLine(const char* line, int32_t* type, int32_t* look, int32_t* state);
// The text part's character table (code page 850), index 0 to 108; 0 outside.
uint8_t ProgCharacter(int32_t index);
// The ball sliders' values at positions 0 to 9 (slider 0 weight, 1
// elasticity, 2 density, 3 friction), and the start position for a value:
// the first entry not below it, else 9.
int32_t BallSliderValue(int32_t slider, int32_t position);
int32_t BallSliderPosition(int32_t slider, int32_t value);

// The dialog's state, for the tests: the current choice (-1 none), the count
// of choices, the placement flag.
int32_t ProgCurrentChoice();
int32_t ProgChoiceCount();
bool ProgPlacementAllowed();
// Tests: the volume's open flag and the statics as at start-up.
void ResetProgPartDialog();
