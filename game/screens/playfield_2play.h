// The two-player playfield "Playfield2Play" (game mode 2): the shared
// playfield with a turn clock of three rolling digits, the two players' win
// counters and turn lamps, a turn picture in the place of the hints button and
// an end-turn button. The turns themselves are TwoPlayerGame's; this screen
// starts a match, shows its state every frame and lets the players end a turn
// or leave the match.
//
// Where this differs from the plain reading of the two-player screen rules
// (kept here so callers see it):
// - "No level before the match" is -1, not 0 (level 0 is the first tutorial
//   puzzle): leaving by the menu and the end of a match both make the level
//   before the match current again when there is one, and leave the current
//   level alone when there is none.
// - The clock shows at most 99.9 s and a win counter at most 9: the digit
//   strips hold 0 to 9 and a second 0, so more would read past them.
// - Times are compared on the millisecond clock wrap-safely.
#pragma once

#include <cstdint>

class GKHotspot;
class ProgInterface;

constexpr uint32_t P2_MENU = 25001;
constexpr uint32_t P2_TURN_PICTURE = 25002;
constexpr uint32_t P2_PANEL_OPEN = 25004;
constexpr uint32_t P2_CHOOSER = 25016;
constexpr uint32_t P2_END_TURN = 25039;
constexpr uint32_t P2_CLOCK_TENS = 25042;
constexpr uint32_t P2_CLOCK_UNITS = 25043;
constexpr uint32_t P2_CLOCK_TENTHS = 25044;
constexpr uint32_t P2_WINS_FIRST = 25048;
constexpr uint32_t P2_WINS_SECOND = 25049;
constexpr uint32_t P2_LAMP_FIRST = 25050;
constexpr uint32_t P2_LAMP_SECOND = 25051;
// The anim sequences of the digit strips.
constexpr int32_t P2_CLOCK_STRIP = 33;
constexpr int32_t P2_WINS_STRIP = 31;

extern int32_t LevelBeforeMatch;  // -1: none
extern int32_t LastMatchLevel;
extern int32_t ClockRemaining;    // ms, as the digits show it

void ShowPlayfield2Play();
void Playfield2PlayInit(ProgInterface* screen, const char* name);
uint32_t Playfield2PlayProcessLogic(uint32_t id, uint32_t flags);
// Track callback of the tens digit; null control: the clock alone.
uint32_t UpdateTwoPlayerClock(GKHotspot* control, uint32_t flags);
// Track callback of the turn picture; null control: control 25002.
uint32_t UpdateTwoPlayerTurnButton(GKHotspot* control, uint32_t flags);
// The turn passed: the new player's turn time in ms (negative keeps the clock).
void ShowTwoPlayerTurnClock(int32_t ms);
// Draw callback of the clock digits and win counters.
void DrawTwoPlayerDigit(GKHotspot* control);
// Where the digit strip of a control is drawn from: its offset above the
// control's top for the time or wins shown (ten digit heights added to a
// negative one); -1 for a control that is not a digit.
int32_t TwoPlayerDigitOffset(uint32_t id, int32_t remaining, int32_t winsFirst, int32_t winsSecond);

// The run hooks the screen serves (turn clock, clock, turn button).
void InstallTwoPlayerScreenHooks();
// Tests: statics as at program start.
void ResetPlayfield2Play();
