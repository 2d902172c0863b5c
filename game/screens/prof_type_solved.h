// The series-complete dialog: the professor's words on the series just
// finished or, once series 0 to 4 are all complete, on the whole game.
//
// Escape: the dialog's interface marks its close control as the cancel
// control, so Escape closes it as the close control does (1 or 0), never as
// "game complete" from the no-result marker.
#pragma once

#include <cstdint>

class ProgInterface;

constexpr uint32_t TYPESOLVED_CLOSE_ID = 22103, TYPESOLVED_TEXT_ID = 22104, TYPESOLVED_LONG_FRAME_ID = 22105,
                   TYPESOLVED_REPLAY_ID = 22106, TYPESOLVED_PROFESSOR_ID = 22108, TYPESOLVED_SHORT_FRAME_ID = 22109;
constexpr int32_t TYPESOLVED_FIRST_TEXT = 22100;

// True when the whole game is complete (the dialog's close control said so).
bool RunProfTypeSolved();
void ProfTypeSolvedInit(ProgInterface* screen, const char* name);
uint32_t ProfTypeSolvedProcessLogic(uint32_t id, uint32_t flags);
// 5 when series 0 to 4 are complete, else the current series.
int32_t TypeSolvedTopic();

// Tests: the volume's open flag cleared.
void ResetProfTypeSolved();
