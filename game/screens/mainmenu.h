// The main menu: the hub of the game. Nine buttons hit through a mask picture,
// two drifting decorations driven by a third, the animated sign-in button that
// pans the ambient loop, random ambient sounds, the professor's mouth and his
// greeting, and a one-off measure of a full redraw that stops the animation on
// a slow machine.
//
// Where this differs from the plain reading of the menu rules (kept here so
// callers see it):
// - The drive's phase wraps modulo its frame count (one subtraction per frame
//   could leave it past the last frame when the animation has under 3 frames).
// - The web control opens only an "http://" or "https://" address (setting
//   "WebAddress" of the program's section, default the game's page) holding
//   no blank or control character, through the layer's URL opener (an argument
//   list, no shell); anything else, or a failed open, shows text (5, 5).
// - Help (66) goes through ShowHelp, which opens the HTML help page.
// - Under test the redraw measure can be forced (SlowMachine set beforehand).
#pragma once

#include <cstdint>

constexpr uint32_t MAINMENU_PUZZLES = 10005;
constexpr uint32_t MAINMENU_BUILD = 10006;
constexpr uint32_t MAINMENU_TUTORIAL = 10007;
constexpr uint32_t MAINMENU_TWO_PLAYERS = 10008;
constexpr uint32_t MAINMENU_WEB = 10009;
constexpr uint32_t MAINMENU_PREFERENCES = 10010;
constexpr uint32_t MAINMENU_QUIT = 10011;
constexpr uint32_t MAINMENU_HELP = 10012;
constexpr uint32_t MAINMENU_MOUTH = 10013;
constexpr uint32_t MAINMENU_GREETING = 10014;
constexpr uint32_t MAINMENU_SIGN_IN = 10015;

extern int32_t MainMenuVisits;
extern int32_t MainMenuGreetingToggle;
extern int32_t SlowMachine;
extern int32_t DriftSpeed;
extern int32_t DriftDirection;
extern int32_t DriftPhase;

void ShowMainMenu();
class ProgInterface;
void MainMenuInit(ProgInterface* screen, const char* name);
uint32_t MainMenuProcessLogic(uint32_t id, uint32_t flags);
// The control a mask pixel value names (0 for none).
uint32_t MainMenuMaskControl(int32_t value);
// True for an address the web control may open.
bool IsWebAddress(const char* address);
void PlayAmbientSound();

// What the menu calls in the layer (the URL opener; tests replace it).
struct MainMenuHooks {
  bool (*openUrl)(const char* url);
};
extern MainMenuHooks gMainMenuHooks;

// Tests: the statics as at program start (mask table released).
void ResetMainMenu();
