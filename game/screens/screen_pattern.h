// What every screen of the game shares: its volume opened once, controls hidden
// and shown by id, texts put into text controls, and the table of screen
// entries built in other units (the playfields, the chooser, the preferences),
// so a screen can go to one before it is built. Each entry defaults to the
// main menu; the unit that builds a screen installs it in game_wiring.
#pragma once

#include <cstdint>
#include <string>

// Opens name with GKAddVolume (name, 1) the first time opened is false.
void OpenScreenVolume(bool& opened, const char* name);
// Hidden and disabled (hotspot flags 12).
void HideControl(uint32_t id);
// Flags 12 cleared and one redraw asked for.
void ShowControl(uint32_t id);
void ToggleControl(uint32_t id);
bool IsControlHidden(uint32_t id);
// Text of a text or edit control; null text puts "".
void SetControlText(uint32_t id, const char* text);
void SetControlShadow(uint32_t id, int32_t dx, int32_t dy);
// The professor's text frames: the long frame shown when text control textId
// holds more than 11 lines, else the short one; the other hidden and erased.
void ShowLongOrShortFrame(uint32_t textId, uint32_t longId, uint32_t shortId);
// The first selected row of string list box id, -1 for none (or no list).
int32_t SelectedListRow(uint32_t id);
// Only that row selected (-1: none), and the list redrawn.
void SelectListRow(uint32_t id, int32_t row);

// text with its first and second "%s" replaced by a and b (null: ""); every
// other '%' stays as it is. Data texts are never used as formats.
std::string FormatWords(const char* text, const char* a, const char* b);

// Screens and dialogs other units build. Screens default to the main menu,
// dialogs to doing nothing (a tutorial step of 0: none running).
struct ScreenEntries {
  void (*showPlayfieldBlimble)();
  void (*showPlayfieldBuild)();
  void (*showPlayfieldHowTo)();
  void (*showPlayfield2Play)();
  void (*showPreferences)();
  void (*showBlimbleSelect)(int32_t arg);  // 0 from the playfields, 1 to load a machine
  void (*runProfIntro)();                  // the current series' introduction
  void (*runProfDialog)(int32_t id);       // the professor's help on a control
  void (*runSaveLoad)();                   // the build playfield's save-or-load choice
  void (*runLocking)();
  void (*runEnvironment)();
  void (*restartTutorial)();               // the tutorial script from its beginning
  void (*runTutorialStep)();
  int32_t (*currentTutorialStep)();
  // The file dialog for home-made machines (flags bit 1 open, else save): the
  // full path chosen, or null when cancelled.
  const char* (*openFileDialog)(const char* title, const char* folder, int32_t flags);
};
extern ScreenEntries gScreenEntries;
void ResetScreenEntries();

// The screen name GoToScreen last loaded ("MainMenu" for "MainMenu.gki"), ""
// before the first; for the tests' driver and the traces.
const char* CurrentScreenName();
