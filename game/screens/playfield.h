// The playfield screens: free building ("PlayfieldBuild", game mode 1, and 8
// while a copy is tested), the puzzles ("PlayfieldBlimble", mode 0) and the
// tutorial ("PlayfieldHowTo", mode 6). They share one layout and one command
// handler, PlayfieldCommand: menu, hints, help, title, the title and
// description boxes, the narrow and wide parts bins with their drawer
// buttons, the control panel (its open state is bit 0x80 of the profile's
// option flags), reset, save, locking, build/test through "TEMP.LEV",
// preferences, environment and the run with its indicator. The two-player
// screen builds on PlayfieldInit and PlayfieldCommand.
//
// Where this differs from the plain reading of the playfield rules (kept here
// so callers see it):
// - "TEMP.LEV" is the file of that name in the data folder (TempMachinePath).
// - PlayfieldInit puts the machine's drawing origin on the playfield control
//   (the scroll ResetPlayfield takes from the region): a machine loaded before
//   the screen's first build would otherwise be drawn and hit off by the
//   control's place.
// - The menu's discard question leaves the screen only on its first answer;
//   a question that cannot be shown keeps the screen (the machine is kept).
// - The run puts the machine's modified flag back only when the machine is
//   still the one it ran: a next puzzle that the solved dialog loaded is
//   unmodified (the old machine's flag would make the menu ask about changes
//   the new puzzle never had).
// - The run indicator's timer is read and restarted only while a machine runs
//   or the screen closes (id -1), as asked; its frame is the run control's.
#pragma once

#include <cstdint>

class ProgInterface;

constexpr uint32_t PLAYFIELD_MENU = 25001;
constexpr uint32_t PLAYFIELD_HINTS = 25002;
constexpr uint32_t PLAYFIELD_HELP = 25003;
constexpr uint32_t PLAYFIELD_OPEN_PANEL = 25004;
constexpr uint32_t PLAYFIELD_PUZZLE_TITLE = 25006;
constexpr uint32_t PLAYFIELD_DESCRIPTION = 25007;
constexpr uint32_t PLAYFIELD_REGION = 25008;
constexpr uint32_t PLAYFIELD_NARROW_BIN = 25009;
constexpr uint32_t PLAYFIELD_DESCRIPTION_BAR = 25010;
constexpr uint32_t PLAYFIELD_NARROW_BAR = 25011;
constexpr uint32_t PLAYFIELD_DRAWER_PANEL = 25012;
constexpr uint32_t PLAYFIELD_COMMAND_PANEL = 25013;
constexpr uint32_t PLAYFIELD_WIDE_BAR = 25014;
constexpr uint32_t PLAYFIELD_RESET = 25015;
constexpr uint32_t PLAYFIELD_SAVE = 25016;
constexpr uint32_t PLAYFIELD_LOCK = 25017;
constexpr uint32_t PLAYFIELD_BUILD_TEST = 25018;
constexpr uint32_t PLAYFIELD_PREFERENCES = 25019;
constexpr uint32_t PLAYFIELD_ENVIRONMENT = 25020;
constexpr uint32_t PLAYFIELD_FIRST_DRAWER = 25021;
constexpr uint32_t PLAYFIELD_LAST_DRAWER = 25032;
constexpr uint32_t PLAYFIELD_CLOSE_PANEL = 25033;
constexpr uint32_t PLAYFIELD_WIDE_BIN = 25034;
constexpr uint32_t PLAYFIELD_RUN_INDICATOR = 25035;
constexpr uint32_t PLAYFIELD_RUN = 25036;
constexpr uint32_t PLAYFIELD_TITLE = 25037;
constexpr uint32_t PLAYFIELD_SOLVED = 25038;
// Drawn after the bin is laid out again.
constexpr uint32_t PLAYFIELD_BIN_EDGE = 64398;
// The profile's option bit of the open control panel.
constexpr uint16_t PLAYFIELD_PANEL_OPTION = 0x80;

// The 23 controls of the open panel and the 3 of the closed one, in order.
extern const uint32_t PlayfieldPanelControls[23];
extern const uint32_t PlayfieldClosedControls[3];
// The drawer of a drawer button (-1 for another id).
int32_t PlayfieldDrawerOf(uint32_t buttonId);

// Statics of the screens.
extern int32_t PlayfieldBinDepth;
extern int32_t PlayfieldDrawer;
extern int32_t LastPuzzleShown;

void ShowPlayfieldBuild();
void ShowPlayfieldBlimble();
void ShowPlayfieldHowTo();

void PlayfieldInit(ProgInterface* screen, const char* name);
uint32_t PlayfieldCommand(uint32_t id, uint32_t flags);
uint32_t PlayfieldBlimbleProcessLogic(uint32_t id, uint32_t flags);
uint32_t PlayfieldHowToProcessLogic(uint32_t id, uint32_t flags);

void SetupPlayfieldBin(uint32_t binId, uint32_t scrollBarId, int32_t drawer);
// 0 for an id: the last one used.
void UpdatePlayfieldTexts(uint32_t descriptionId, uint32_t titleId, int32_t redraw);
void RefreshPlayfieldTexts();
// The title text colour of the current mode (and player on turn).
uint32_t PlayfieldTitleColour();
// Whether the test message was shown since free building was entered.
bool PlayfieldTestMessageShown();

// The run control's calls that land on the playfield screens (run hooks).
void InstallPlayfieldHooks();
// Tests: the statics as at program start.
void ResetPlayfieldScreens();
