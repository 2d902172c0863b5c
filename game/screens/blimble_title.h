// The puzzle's title dialog: series, number and title while the professor
// reads the goal aloud; it closes by itself one second after he stops. The
// professor's lip sync lives here too: the other professor dialogs reuse it.
#pragma once

#include <cstdint>

class GKHotspot;
class ProgInterface;

constexpr uint32_t TITLE_CLOSE_ID = 34001, TITLE_PROFESSOR_ID = 34002, TITLE_TEXT_ID = 34003,
                   TITLE_SERIES_ID = 34004;

void RunBlimbleTitle();
void BlimbleTitleInit(ProgInterface* screen, const char* name);
uint32_t BlimbleTitleProcessLogic(uint32_t id, uint32_t flags);

// Track callback of a professor's mouth: frame 5 while silent, 9 - level * 8
// / 255 while the voice plays; one second after the voice ends the control
// reports a click (0x200).
uint32_t ProfessorLipSync(GKHotspot* control, uint32_t flags);
// Tests and each dialog's start: the one-second countdown disarmed.
void ResetProfessorLipSync();
// Tests: the volume's open flag cleared.
void ResetBlimbleTitle();
