// The preferences screen: the signed-in player's sound, music and display
// options on three pages (sound, music, graphics) loaded into the frame's
// buffer, which slide over each other inside one page area. Sound and music
// changes are heard at once; OK keeps them in the profile, cancel puts back
// what was there. Both save the profile and go back to the screen of the game
// mode.
//
// Where this differs from the plain reading of the preferences rules (kept
// here so callers see it):
// - A frame or page interface that cannot be loaded is traced and the screen
//   goes straight back to the screen of the game mode (nothing is drawn into a
//   missing interface).
// - "Sounds.gkt" ends at its first line beginning with '#' or at the end of the
//   table; a row's name is the text after the four-digit id and its blank.
// - The slide's offset is t x 370 / 325 (multiplied first), so the pages are
//   part way while they move.
// - The first visible row of a list is kept within 0 .. row count - 11.
// - Mode 3 (CD audio) shows control 13007, which then also acts as the mode
//   button; this system has no CD list, so the button never stops there.
// - Game modes without a screen of their own (3, 9, ...) go back to the menu.
// - The screen closing removes the key handlers of groups 40000 and 40001.
// - The key handler presses the control Enter or Escape reaches
//   (GKActivateByKey after GKNavigateHotspots with 0x7D00), as the program's
//   own key step does: navigation alone only moves the focus.
// - The volume sliders page by 25 when their track is clicked.
#pragma once

#include <cstdint>

class GKHotspot;
class ProgInterface;

// Frame.
constexpr uint32_t PREF_FRAME = 11000;
constexpr uint32_t PREF_CANCEL = 11001;
constexpr uint32_t PREF_TAB_SOUND = 11002;
constexpr uint32_t PREF_TAB_MUSIC = 11003;
constexpr uint32_t PREF_TAB_GRAPHICS = 11004;
constexpr uint32_t PREF_OK = 11005;
constexpr uint32_t PREF_SLIDE_DRIVER = 11006;
constexpr uint32_t PREF_HELP = 11007;
// Sound page.
constexpr uint32_t PREF_SOUND_PAGE = 14000;
constexpr uint32_t PREF_SOUND_TURN_OFF = 14001;  // shown while sound is on
constexpr uint32_t PREF_SOUND_PLAY = 14002;
constexpr uint32_t PREF_SOUND_TURN_ON = 14003;   // shown while sound is off
constexpr uint32_t PREF_SOUND_VOLUME = 14004;
constexpr uint32_t PREF_SOUND_LIST = 14005;
constexpr uint32_t PREF_SOUND_BAR = 14006;
// Music page.
constexpr uint32_t PREF_MUSIC_PAGE = 13000;
constexpr uint32_t PREF_MUSIC_VOLUME = 13001;
constexpr uint32_t PREF_MUSIC_LIST = 13002;
constexpr uint32_t PREF_MUSIC_BAR = 13003;
constexpr uint32_t PREF_MUSIC_MODE = 13004;  // + mode (0 .. 2)
constexpr uint32_t PREF_MUSIC_PICTURE = 13007;
// Graphics page: each pair shows the one whose click sets the other value.
constexpr uint32_t PREF_GRAPHICS_PAGE = 12000;
constexpr uint32_t PREF_WINDOWED = 12001;
constexpr uint32_t PREF_FULL_SCREEN = 12002;
constexpr uint32_t PREF_SCENERY_OFF = 12004;
constexpr uint32_t PREF_SCENERY_ON = 12005;
constexpr uint32_t PREF_TOOLTIPS_OFF = 12007;
constexpr uint32_t PREF_TOOLTIPS_ON = 12008;
constexpr uint32_t PREF_HANDLE_OFF = 12010;  // sets option bit 0x10
constexpr uint32_t PREF_HANDLE_ON = 12011;   // clears it

// Groups: the frame, the page shown, a page sliding in, the hidden pages.
constexpr uint32_t PREF_GROUP_FRAME = 40000;
constexpr uint32_t PREF_GROUP_SHOWN = 40001;
constexpr uint32_t PREF_GROUP_INCOMING = 40002;
constexpr uint32_t PREF_GROUP_HIDDEN_SOUND = 39997;  // + page - 1

// The profile's option bits the graphics page sets.
constexpr uint16_t PREF_OPTION_SCENERY = 0x02;
constexpr uint16_t PREF_OPTION_NO_HANDLE = 0x10;
constexpr uint16_t PREF_OPTION_TOOLTIPS = 0x40;

// The page shown (1 sound, 2 music, 3 graphics) and the one a tab asked for.
extern int32_t PrefPage;
extern int32_t PrefTargetPage;

void ShowPreferences();
// Page 0 keeps the last one.
void ShowPreferencesTab(int32_t page);

void PrefSoundInit();
void PrefMusicInit();
void PrefGraphicsInit();
uint32_t PreferencesProcessLogic(uint32_t id, uint32_t flags);
uint32_t PrefSoundProcessLogic(uint32_t id, uint32_t flags);
uint32_t PrefMusicProcessLogic(uint32_t id, uint32_t flags);
uint32_t PrefGraphicsProcessLogic(uint32_t id, uint32_t flags);
void FillMusicList();
uint32_t PrefPageSlideTrack(GKHotspot* driver, uint32_t state);

// The pages' move after ms of the slide (0 .. 370).
int32_t PrefSlideOffset(uint32_t ms);
// ms since the running slide began, -1 when none runs.
int32_t PrefSlideElapsed();
// The slide's timer made to read ms now (tests).
void PrefSetSlideTime(uint32_t ms);

// Tests: statics as at program start.
void ResetPreferences();
