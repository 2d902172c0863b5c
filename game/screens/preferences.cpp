/*
 * Lets the player change sound, music and display settings on three pages that slide inside a
 * common frame. ShowPreferences loads the frame and all pages, fills them from the profile and the
 * sound manager, and keeps the pages not shown out of the hotspot list. A tab click just sets
 * PrefTargetPage; the track callback of the slide driver notices the difference and moves the
 * pages. Sound and music changes are heard at once, while the display choices wait in file
 * variables. OK runs Keep and then Leave, cancel runs Leave alone, which applies whatever the
 * profile then holds.
 */
#include "game/screens/preferences.h"

#include <cstring>
#include <memory>

#include "engine/core/format.h"
#include "engine/core/hotspot.h"
#include "engine/core/input.h"
#include "engine/core/soundroute.h"
#include "engine/core/strings.h"
#include "engine/core/text.h"
#include "engine/core/timer.h"
#include "engine/graphics/buffer.h"
#include "engine/interface/button.h"
#include "engine/interface/focus.h"
#include "engine/interface/keyhandler.h"
#include "engine/interface/listbox.h"
#include "engine/interface/scrollbar.h"
#include "engine/interface/stringlistbox.h"
#include "game/framework/profile.h"
#include "game/framework/screens.h"
#include "game/framework/sound_manager.h"
#include "game/framework/startup.h"
#include "game/framework/win_control.h"
#include "game/machine/edit/editing.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/modelhooks.h"
#include "game/screens/mainmenu.h"
#include "game/screens/screen_pattern.h"
#include "game/screens/signin.h"

// Pages are numbered 1 sound, 2 music, 3 graphics. PrefPage is the one shown and PrefTargetPage
// the one asked for; a slide starts when they differ.
int32_t PrefPage = 2;
int32_t PrefTargetPage = 2;

namespace {

constexpr int32_t kEffects = 3000;
constexpr int32_t kSoundsFirstText = 14000;
constexpr int32_t kSlideSound = 3930;
constexpr uint32_t kSlideMs = 325;
// As long as the page area is high, so a page moved by it starts at 381, just below the area.
constexpr int32_t kSlideDistance = 370;
constexpr int32_t kAreaTop = 11;
constexpr int32_t kHiddenTop = kAreaTop + kSlideDistance;
const GKRect kPageArea(170, 11, 479, 370);
constexpr uint32_t kNavigateFlags = 0x7D00;
// Rows taken to be visible at once; used to keep the last page of the list full.
constexpr int32_t kMusicRows = 11;
constexpr int32_t kFirstTrack = 999, kLastTrack = 1098;

// One page of the screen. Its controls are either in the hotspot list or hanging on kept, and must
// be put back before the interface is released.
struct Page {
  const char* file;
  uint32_t background;
  ScreenClickCallback click;
  ProgInterface* screen = nullptr;
  GKHotspot* kept = nullptr;  // its controls while out of the hotspot list
};
Page pages[3] = {
    {"PrefSound.gki", PREF_SOUND_PAGE, PrefSoundProcessLogic},
    {"PrefMusic.gki", PREF_MUSIC_PAGE, PrefMusicProcessLogic},
    {"PrefGraphics.gki", PREF_GRAPHICS_PAGE, PrefGraphicsProcessLogic},
};

bool volumeOpen = false;

// The edited values.
int32_t soundOn = 1;
int32_t soundVolume = 75;
int32_t musicVolumeAtStart = 75;
int32_t musicMode = GK_MUSIC_DIGITAL;
int32_t musicTrack = 0;
int32_t fullScreen = 0;
int32_t scenery = 0, tooltips = 0, handleOnAll = 0;

// The slide: the pages moving, and its clock.
std::unique_ptr<GKTimer> slideTimer;
bool sliding = false;
int32_t outgoing = 0, incoming = 0;

// A number outside 1 to 3 falls back to the music page, so the index stays within the array.
Page& PageOf(int32_t page) { return pages[(page < 1 || page > 3 ? 2 : page) - 1]; }
uint32_t HiddenGroup(int32_t page) { return PREF_GROUP_HIDDEN_SOUND + static_cast<uint32_t>(page - 1); }

// Out of the hotspot list, kept aside.
void TakeOut(int32_t page) {
  Page& p = PageOf(page);
  // A second call must not overwrite kept, or the chain already set aside would be lost.
  if (!p.screen || p.kept) return;
  // Removal goes by the group the page has now, so a new group id has to be set before this call.
  p.kept = GKRemoveHotspot(0, p.screen->GetGroup());
}

void PutBack(int32_t page) {
  Page& p = PageOf(page);
  if (!p.kept) return;
  GKHotspot* chain = p.kept;
  p.kept = nullptr;
  GKAddHotspot(chain);
}

// The page moved so that its background's top is y (while in the list).
void MovePageTo(int32_t page, int32_t y) {
  Page& p = PageOf(page);
  GKHotspot* bg = GKFindHotspot(p.background, 0);
  // A page taken out of the list is not found here and does not move; PutBack has to come first.
  if (!p.screen || !bg) return;
  // Moves by the distance still missing, so repeated calls reach the exact place without adding up
  // errors.
  p.screen->MoveBy(0, y - bg->y);
}

// Draw callback of the page controls: a page halfway through its slide must not paint over the
// frame around the page area.
void DrawClipped(GKHotspot* h) {
  GKBuffer* b = h->buffer;
  if (!b) return h->Draw();
  // Within the clip the pass gave (one of its rectangles), never beyond it.
  const GKRect old = b->ClipRect();
  GKRect area = kPageArea;
  area.Intersect(old);
  if (area.w <= 0 || area.h <= 0 || !b->SetClipRect(area)) return;
  h->Draw();
  GKRect back = old;
  b->SetClipRect(back);
}

// The list's bar, or the picture in its place while the list needs none.
void DrawMusicBar(GKHotspot* h) {
  GKIScrollBar* bar = dynamic_cast<GKIScrollBar*>(h);
  GKIButton* picture = GKFindButton(PREF_MUSIC_PICTURE);
  // In the red book mode the picture is itself the mode button, so it does not stand in for the
  // bar.
  if (bar && bar->IsCollapsed() && picture && musicMode != GK_MUSIC_REDBOOK) {
    const uint32_t hidden = picture->flags & GK_HOT_HIDDEN;
    // Shown for this one draw; the hidden bit comes back afterwards, so the control stays hidden
    // for everything else.
    picture->flags &= ~GK_HOT_HIDDEN;
    DrawClipped(picture);
    picture->flags |= hidden;
    return;
  }
  DrawClipped(h);
}

// Keys move the focus and the pointer over every group of the screen; Enter
// and Escape then press the control reached.
int32_t NavigateKey(GKHotspot*, int32_t) {
  const int32_t target = static_cast<int32_t>(
      GKNavigateHotspots(GKInput.virtualKey, static_cast<uint32_t>(GKInput.modifiers) | kNavigateFlags));
  if (target > 0) GKActivateByKey(static_cast<uint32_t>(target));
  return target;
}

// Has to match the handlers added at the end of ShowPreferences; called when the screen closes.
void RemoveKeyHandlers() {
  GKRemoveKeyHandler(NavigateKey, 0, PREF_GROUP_FRAME, 0, 0, 0);
  GKRemoveKeyHandler(NavigateKey, 0, PREF_GROUP_SHOWN, 0, 0, 0);
}

int32_t SliderVolume(uint32_t id) {
  GKIScrollBar* bar = FindScrollBar(id);
  if (!bar) return -1;
  // The bar runs from 0 at the loudest to 75, so the volume is 100 less the rounded position: 39.6
  // rounds to 40 and gives 60. The lowest value, 25, then counts as 0.
  const int32_t volume = 100 - static_cast<int32_t>(bar->GetPosition() + 0.5f);
  // The bottom of the slider is silence.
  return volume <= 25 ? 0 : volume;
}

void SetupSlider(uint32_t id, int32_t volume, int32_t travelStart, int32_t travel) {
  GKIScrollBar* bar = FindScrollBar(id);
  if (!bar) return;
  bar->SetRange(0, 75);
  bar->SetPageSize(25);
  bar->SetTrackRange(travelStart, travel);
  // The reverse of SliderVolume: a volume of 75 puts the bar at 25.
  bar->SetPosition(static_cast<float>(100 - volume));
  GKSetHotspotRedraw(1, id, 0);
}

void SetupListBar(uint32_t id, int32_t travelStart, int32_t travel) {
  if (GKIScrollBar* bar = FindScrollBar(id)) bar->SetTrackRange(travelStart, travel);
  GKSetHotspotRedraw(1, id, 0);
}

int32_t SelectedRow(uint32_t list) {
  GKIStringListBox* box = GKFindStringListBox(list);
  if (!box) return -1;
  for (int32_t i = 0; i < box->Items().GetSize(); ++i)
    if (box->IsSelected(i)) return i;
  return -1;
}

void ShowOneOfPair(uint32_t setsOff, uint32_t setsOn, bool on) {
  // The control shown is the one whose click sets the other value.
  if (on) {
    ShowControl(setsOff);
    HideControl(setsOn);
  } else {
    HideControl(setsOff);
    ShowControl(setsOn);
  }
}

void ShowModeButton() {
  for (uint32_t id = PREF_MUSIC_MODE; id <= PREF_MUSIC_PICTURE; ++id) HideControl(id);
  ShowControl(PREF_MUSIC_MODE + static_cast<uint32_t>(musicMode & 3));
  // The bar's callback depends on the mode, so it is drawn again too.
  GKSetHotspotRedraw(1, PREF_MUSIC_BAR, 0);
}

// The track an id stands for: aliases followed until a real track (0 for a
// loop or an id not in the list).
int32_t RealTrack(int32_t mode, int32_t id) {
  const GKArray<MusicTrack>& tracks = GameSound.Tracks(mode);
  // Following more links than there are tracks means the aliases form a loop. The inner search has
  // no break, so the last entry with an id counts.
  for (int32_t steps = 0; steps <= tracks.GetSize(); ++steps) {
    const MusicTrack* found = nullptr;
    for (int32_t i = 0; i < tracks.GetSize(); ++i)
      if (tracks[i].id == id) found = &tracks[i];
    if (!found) return 0;
    if (found->alias == 0) return id;
    id = found->alias;
  }
  return 0;
}

void NextMusicMode() {
  int32_t mode = GameSound.GetMusicMode();
  for (int32_t tries = 0; tries < 4; ++tries) {
    // Steps down and wraps from 0 to 3.
    mode = mode == 0 ? 3 : mode - 1;
    GameSound.SetMusicMode(mode);
    // Read back, because the mode in force afterwards decides whether there are tracks and where
    // the next try starts.
    mode = GameSound.GetMusicMode();
    // Stops at the mode without music or at the first one that has tracks, after four tries at
    // most.
    if (mode == GK_MUSIC_NONE || GameSound.CountTracks() > 0) break;
  }
  musicMode = mode;
  ShowModeButton();
  // Must precede the playing below, since filling the list may replace musicTrack by the real
  // track of an alias.
  FillMusicList();
  GameSound.PlayMusic(0);
  GameSound.PlayMusic(musicTrack);
}

void ReturnToGameScreen() {
  switch (GameMode) {
    case 0:
      gScreenEntries.showPlayfieldBlimble();
      break;
    case 1:
    case 8: {
      // Kept across the reopening, so that a visit to the preferences does not change whether the
      // machine counts as modified.
      const int32_t modified = MachineModified;
      gScreenEntries.showPlayfieldBuild();
      MachineModified = modified;
      break;
    }
    case 2:
      gScreenEntries.showPlayfield2Play();
      break;
    case 6:
      gScreenEntries.showPlayfieldHowTo();
      break;
    default:
      ShowMainMenu();
      break;
  }
}

void FreePages() {
  sliding = false;
  // A slide cut short would otherwise leave its driver holding the capture.
  if (GKCapturedHotspot && GKCapturedHotspot->id == PREF_SLIDE_DRIVER) GKCapturedHotspot = nullptr;
  for (int32_t page = 1; page <= 3; ++page) {
    // The controls return to the list before their interface is retired.
    PutBack(page);
    RetireProgInterface(PageOf(page).screen);
    PageOf(page).screen = nullptr;
  }
}

// What cancel does, and the end of OK.
void Leave() {
  // The volume slider writes straight into the profile, so cancelling needs the old value put
  // back. After OK, Keep has already made the new volume the starting one.
  Profile.musicVolume = static_cast<uint8_t>(musicVolumeAtStart);
  GKEnableSound(kEffects, Profile.soundOn);
  GKSetSoundVolume(kEffects, Profile.soundVolume);
  GameSound.SetMusicVolume(Profile.musicVolume);
  GameSound.SetMusicMode(Profile.musicMode);
  // Plays the machine's own track: the old one after cancel, the chosen one after Keep stored it.
  GameSound.PlayMusic(Machine.music);
  FreePages();
  UserProfile::Save(nullptr);
  ReturnToGameScreen();
}

void Keep() {
  Profile.soundOn = static_cast<uint8_t>(soundOn);
  Profile.soundVolume = static_cast<uint8_t>(soundVolume);
  Profile.musicMode = musicMode;
  // Without this, Leave would undo the new music volume.
  musicVolumeAtStart = Profile.musicVolume;
  Machine.music = musicTrack;
  constexpr uint16_t kBits = PREF_OPTION_SCENERY | PREF_OPTION_NO_HANDLE | PREF_OPTION_TOOLTIPS;
  // Just these three bits are rewritten; others, such as the open control panel, stay as they are.
  uint16_t options = static_cast<uint16_t>(Profile.optionFlags & ~kBits);
  if (scenery) options |= PREF_OPTION_SCENERY;
  // The profile stores the opposite: the bit is set when handles are not shown on all.
  if (!handleOnAll) options |= PREF_OPTION_NO_HANDLE;
  if (tooltips) options |= PREF_OPTION_TOOLTIPS;
  Profile.optionFlags = options;
  ProfileOptions = (ProfileOptions & ~kBits) | (options & kBits);
  // The window is switched here and not at the click, and left alone when it already has the
  // chosen state.
  if ((fullScreen != 0) != WinControl::Instance().IsAppFullScreen()) WinControl::Instance().SetAppFullScreen(fullScreen);
}

void PreferencesInit(ProgInterface* screen, const char*) { screen->SetGroupId(PREF_GROUP_FRAME); }

// The pages in their groups, all but the page shown 370 px down and out of
// the hotspot list.
void ArrangePages() {
  for (int32_t page = 1; page <= 3; ++page) {
    PageOf(page).screen->SetGroupId(HiddenGroup(page));
    if (page != PrefPage) PageOf(page).screen->MoveBy(0, kSlideDistance);
  }
  // Taken out after grouping and moving, since removal goes by group. The page shown is then put
  // back and given the shown group.
  for (int32_t page = 1; page <= 3; ++page) TakeOut(page);
  PutBack(PrefPage);
  PageOf(PrefPage).screen->SetGroupId(PREF_GROUP_SHOWN);
  GKDrawHotspots(0, PREF_GROUP_FRAME);
  GKDrawHotspots(0, PREF_GROUP_SHOWN);
}

}  // namespace

void ShowPreferencesTab(int32_t page) {
  // Any other number opens the page shown last.
  if (page >= 1 && page <= 3) PrefPage = PrefTargetPage = page;
  ShowPreferences();
}

void ShowPreferences() {
  if (!ProfileSignedIn) {
    ShowSignIn(3);
    return;
  }
  OpenScreenVolume(volumeOpen, "Preferences.gkv");
  if (PrefPage < 1 || PrefPage > 3) PrefPage = 2;
  PrefTargetPage = PrefPage;
  sliding = false;
  GoToScreen("Preferences.gki", PreferencesProcessLogic, PreferencesInit, nullptr);
  GKInterface* frame = GKFindInterface(PREF_FRAME, 0);
  if (GKCheck(!frame, "Unable to find Preference interface!")) {
    ReturnToGameScreen();
    return;
  }
  // The pages are loaded while the frame's buffer is current; the previous buffer returns even if
  // a page fails.
  GKBuffer* previous = GKSetCurrentBuffer(frame->GetBuffer());
  bool loaded = true;
  for (Page& p : pages) {
    p.kept = nullptr;
    p.screen = LoadProgInterface(p.file, 0, p.click);
    loaded = loaded && p.screen;
  }
  GKSetCurrentBuffer(previous);
  // One missing page gives up the whole screen and releases those already loaded.
  if (!loaded) {
    GKTrace("ShowPreferences()\nA page of the preferences could not be loaded.");
    FreePages();
    ReturnToGameScreen();
    return;
  }
  PrefSoundInit();
  PrefMusicInit();
  PrefGraphicsInit();
  // Gives the clipped drawing to controls without a draw callback, so it must follow the page
  // setup, where the music bar gets its own. The walk ends at the first control of another group
  // and so relies on a page's controls standing together in the list.
  for (Page& p : pages)
    for (GKHotspot* h = GKFindHotspot(0, p.screen->GetGroup()); h && h->group == p.screen->GetGroup(); h = h->next)
      if (!h->drawCallback) h->drawCallback = DrawClipped;
  ArrangePages();
  GKSetTrackCallback(PREF_SLIDE_DRIVER, PrefPageSlideTrack);
  GKAddKeyHandler(NavigateKey, 0, PREF_GROUP_FRAME, 0, 0, 0);
  GKAddKeyHandler(NavigateKey, 0, PREF_GROUP_SHOWN, 0, 0, 0);
}

void PrefSoundInit() {
  if (GKIStringListBox* list = GKFindStringListBox(PREF_SOUND_LIST)) {
    list->Reset();
    if (GKLoadText(kSoundsFirstText, "Sounds.gkt", 0)) {
      const int32_t count = GKGetTextCount(kSoundsFirstText);
      for (int32_t i = 0; i < count; ++i) {
        const char* line = GKGetText(kSoundsFirstText + i);
        // A line starting with '#' ends the list.
        if (!line || line[0] == '#') break;
        // A line starts with the sound's number in a field of five characters. "3930 Slide" would
        // give the row "Slide" with 3930 as its data; a shorter line gives an empty text.
        const size_t length = std::strlen(line);
        list->AddItem(line + (length >= 5 ? 5 : length), GKAtoi(line));
      }
      GKUnloadText(kSoundsFirstText);
    }
    GKSetHotspotRedraw(1, PREF_SOUND_LIST, 0);
  }
  soundOn = Profile.soundOn != 0;
  soundVolume = Profile.soundVolume;
  SetupListBar(PREF_SOUND_BAR, 24, 222);
  SetupSlider(PREF_SOUND_VOLUME, soundVolume, 24, 222);
  ShowOneOfPair(PREF_SOUND_TURN_OFF, PREF_SOUND_TURN_ON, soundOn != 0);
}

void PrefMusicInit() {
  musicVolumeAtStart = Profile.musicVolume;
  musicMode = GameSound.GetMusicMode();
  // Read before FillMusicList, which uses it to find the row to select.
  musicTrack = GameSound.GetCurrentTrack();
  FillMusicList();
  SetupSlider(PREF_MUSIC_VOLUME, Profile.musicVolume, 24, 178);
  SetupListBar(PREF_MUSIC_BAR, 26, 178);
  ShowModeButton();
  // Set before ShowPreferences hands out DrawClipped, which skips controls that have a callback.
  GKSetDrawCallback(PREF_MUSIC_BAR, DrawMusicBar);
}

void FillMusicList() {
  GKIStringListBox* list = GKFindStringListBox(PREF_MUSIC_LIST);
  if (!list) return;
  list->Reset();
  const int32_t mode = GameSound.GetMusicMode();
  const int32_t real = RealTrack(mode, musicTrack);
  // An alias is replaced by the track it leads to, because aliases get no row. With no real track
  // found, the value stays and no row is selected.
  if (real != 0) musicTrack = real;
  const GKArray<MusicTrack>& tracks = GameSound.Tracks(mode);
  int32_t selected = -1;
  // Going through the ids in order sorts the rows by id, with one row for an id even if it occurs
  // twice.
  for (int32_t id = kFirstTrack; id <= kLastTrack; ++id)
    for (int32_t i = 0; i < tracks.GetSize(); ++i) {
      if (tracks[i].id != id || tracks[i].alias != 0) continue;
      const int32_t row = list->AddItem(tracks[i].text, id);
      if (id == musicTrack) selected = row >= 0 ? row : list->Items().GetSize() - 1;
      break;
    }
  if (selected >= 0) list->SelectItem(selected, 1);
  int32_t top = selected < 0 ? 0 : selected;
  // Puts the selected row on top unless that leaves empty space: with 30 rows and row 25 selected,
  // the top is 30 - 11 = 19. Lists shorter than 11 rows start at 0.
  if (top > list->Items().GetSize() - kMusicRows) top = list->Items().GetSize() - kMusicRows;
  GKSetListTopItem(PREF_MUSIC_LIST, top < 0 ? 0 : top);
  GKSetHotspotRedraw(1, PREF_MUSIC_LIST, 0);
  GKSetHotspotRedraw(1, PREF_MUSIC_BAR, 0);
}

void PrefGraphicsInit() {
  // Taken from the window itself, not from the profile.
  fullScreen = WinControl::Instance().IsAppFullScreen() ? 1 : 0;
  scenery = (Profile.optionFlags & PREF_OPTION_SCENERY) != 0;
  tooltips = (Profile.optionFlags & PREF_OPTION_TOOLTIPS) != 0;
  handleOnAll = (Profile.optionFlags & PREF_OPTION_NO_HANDLE) == 0;
  ShowOneOfPair(PREF_WINDOWED, PREF_FULL_SCREEN, fullScreen != 0);
  ShowOneOfPair(PREF_SCENERY_OFF, PREF_SCENERY_ON, scenery != 0);
  ShowOneOfPair(PREF_TOOLTIPS_OFF, PREF_TOOLTIPS_ON, tooltips != 0);
  ShowOneOfPair(PREF_HANDLE_OFF, PREF_HANDLE_ON, handleOnAll != 0);
}

uint32_t PreferencesProcessLogic(uint32_t id, uint32_t flags) {
  switch (id) {
    case PREF_OK:
      Keep();
      Leave();
      break;
    case PREF_CANCEL:
      Leave();
      break;
    case PREF_TAB_SOUND:
    case PREF_TAB_MUSIC:
    case PREF_TAB_GRAPHICS:
      // Relies on the tab ids being consecutive in page order: the sound tab gives 1. The slide
      // itself starts at the next tracking of the driver.
      PrefTargetPage = static_cast<int32_t>(id - PREF_TAB_SOUND) + 1;
      break;
    case PREF_HELP:
      ShowHelp(11);
      break;
    case static_cast<uint32_t>(-1):
      RemoveKeyHandlers();
      break;
    default:
      break;
  }
  return flags;
}

uint32_t PrefSoundProcessLogic(uint32_t id, uint32_t flags) {
  // The data of a row is the number of its sound; without a selection nothing is played.
  auto playSelected = [] {
    const int32_t row = SelectedRow(PREF_SOUND_LIST);
    if (GKIStringListBox* list = GKFindStringListBox(PREF_SOUND_LIST); list && row >= 0)
      GKPlaySound(list->GetItemData(row), 0, 0, 0, -1);
  };
  switch (id) {
    case PREF_SOUND_TURN_OFF:
    case PREF_SOUND_TURN_ON:
      soundOn = id == PREF_SOUND_TURN_ON;
      ShowOneOfPair(PREF_SOUND_TURN_OFF, PREF_SOUND_TURN_ON, soundOn != 0);
      // Heard at once, but the profile is untouched until Keep, so Leave can restore the old
      // state.
      GKEnableSound(kEffects, soundOn);
      break;
    case PREF_SOUND_PLAY:
      playSelected();
      break;
    case PREF_SOUND_VOLUME:
      if (const int32_t v = SliderVolume(id); v >= 0 && v != soundVolume) {
        soundVolume = v;
        GKSetSoundVolume(kEffects, soundVolume);
      }
      break;
    case PREF_SOUND_LIST:
      // A single click just selects the row; a double click also plays it.
      if (GKInput.buttons[0] & GK_BUTTON_DOUBLE) playSelected();
      break;
    default:
      break;
  }
  return flags;
}

uint32_t PrefMusicProcessLogic(uint32_t id, uint32_t flags) {
  switch (id) {
    case PREF_MUSIC_VOLUME:
      // Works on the profile directly; the value at the start is held in musicVolumeAtStart for
      // cancel.
      if (const int32_t v = SliderVolume(id); v >= 0 && v != Profile.musicVolume) {
        Profile.musicVolume = static_cast<uint8_t>(v);
        GameSound.SetMusicVolume(v);
      }
      break;
    case PREF_MUSIC_LIST: {
      const int32_t row = SelectedRow(PREF_MUSIC_LIST);
      GKIStringListBox* list = GKFindStringListBox(PREF_MUSIC_LIST);
      // A click on the track already chosen does not start it over.
      if (!list || row < 0 || list->GetItemData(row) == musicTrack) break;
      GameSound.PlayMusic(0);
      musicTrack = list->GetItemData(row);
      GameSound.PlayMusic(musicTrack);
      break;
    }
    case PREF_MUSIC_MODE:
    case PREF_MUSIC_MODE + 1:
    case PREF_MUSIC_MODE + 2:
      NextMusicMode();
      break;
    case PREF_MUSIC_PICTURE:
      // Outside the red book mode this control is just a picture and a click on it does nothing.
      if (musicMode == GK_MUSIC_REDBOOK) NextMusicMode();
      break;
    default:
      break;
  }
  return flags;
}

uint32_t PrefGraphicsProcessLogic(uint32_t id, uint32_t flags) {
  switch (id) {
    case PREF_WINDOWED:
    case PREF_FULL_SCREEN:
      // These choices change the variables and the buttons; Keep carries them out.
      fullScreen = id == PREF_FULL_SCREEN;
      ShowOneOfPair(PREF_WINDOWED, PREF_FULL_SCREEN, fullScreen != 0);
      break;
    case PREF_SCENERY_OFF:
    case PREF_SCENERY_ON:
      scenery = id == PREF_SCENERY_ON;
      ShowOneOfPair(PREF_SCENERY_OFF, PREF_SCENERY_ON, scenery != 0);
      break;
    case PREF_TOOLTIPS_OFF:
    case PREF_TOOLTIPS_ON:
      tooltips = id == PREF_TOOLTIPS_ON;
      ShowOneOfPair(PREF_TOOLTIPS_OFF, PREF_TOOLTIPS_ON, tooltips != 0);
      break;
    case PREF_HANDLE_OFF:
    case PREF_HANDLE_ON:
      handleOnAll = id == PREF_HANDLE_ON;
      ShowOneOfPair(PREF_HANDLE_OFF, PREF_HANDLE_ON, handleOnAll != 0);
      break;
    default:
      break;
  }
  return flags;
}

int32_t PrefSlideOffset(uint32_t ms) {
  if (ms >= kSlideMs) return kSlideDistance;
  // Linear and rounded down: 100 ms give 100 * 370 / 325 = 113 pixels.
  return static_cast<int32_t>(static_cast<int64_t>(ms) * kSlideDistance / kSlideMs);
}

uint32_t PrefPageSlideTrack(GKHotspot* driver, uint32_t) {
  if (PrefPage == PrefTargetPage && !sliding) return 0;
  if (!PageOf(PrefPage).screen || !PageOf(PrefTargetPage).screen) return 0;
  if (!sliding) {
    sliding = true;
    // The driver holds the capture for the length of the slide, so the pointer does not work the
    // moving controls.
    GKCapturedHotspot = driver;
    if (!slideTimer) slideTimer = std::make_unique<GKTimer>(kSlideMs, 0);
    slideTimer->Restart();
    // Both pages are fixed for this slide; a tab clicked meanwhile does not redirect it.
    outgoing = PrefPage;
    incoming = PrefTargetPage;
    // Back in the list first, or MovePageTo could not find its background.
    PutBack(incoming);
    PageOf(outgoing).screen->SetGroupId(PREF_GROUP_SHOWN);
    PageOf(incoming).screen->SetGroupId(PREF_GROUP_INCOMING);
    GKPlaySound(kSlideSound);
  }
  const uint32_t t = slideTimer->GetTime(0);
  if (t < kSlideMs) {
    // The pages pass each other: at 100 ms the outgoing one has its top at 11 + 113 = 124 and the
    // incoming one at 381 - 113 = 268.
    const int32_t d = PrefSlideOffset(t);
    MovePageTo(outgoing, kAreaTop + d);
    MovePageTo(incoming, kHiddenTop - d);
  } else {
    // Set to the exact end places, however late the last frame comes.
    MovePageTo(outgoing, kHiddenTop);
    MovePageTo(incoming, kAreaTop);
    // Grouped as hidden before it is taken out, since the removal goes by group.
    PageOf(outgoing).screen->SetGroupId(HiddenGroup(outgoing));
    TakeOut(outgoing);
    // The target is reset as well, so a request made during the slide is dropped and no second
    // slide follows.
    PrefPage = PrefTargetPage = incoming;
    sliding = false;
    if (GKCapturedHotspot == driver) GKCapturedHotspot = nullptr;
    PageOf(incoming).screen->SetGroupId(PREF_GROUP_SHOWN);
  }
  // The incoming group is drawn last and covers the outgoing page where they overlap.
  for (uint32_t g = PREF_GROUP_FRAME; g <= PREF_GROUP_INCOMING; ++g) GKDrawHotspots(0, g);
  return GK_TRACK_CONSUMED;
}

// Gives -1 while no slide is under way.
int32_t PrefSlideElapsed() { return sliding && slideTimer ? static_cast<int32_t>(slideTimer->GetTime(0)) : -1; }

void PrefSetSlideTime(uint32_t ms) {
  // The timer is made by the first slide; before that the call has no effect.
  if (slideTimer) slideTimer->SetTime(ms);
}

void ResetPreferences() {
  PrefPage = PrefTargetPage = 2;
  volumeOpen = false;
  // Pages left open (a test that ended on the screen) go with their controls.
  for (int32_t page = 1; page <= 3; ++page) {
    // Controls set aside go back first, then the page is deleted directly instead of being retired
    // as in FreePages.
    PutBack(page);
    delete PageOf(page).screen;
    PageOf(page).screen = nullptr;
  }
  slideTimer.reset();
  sliding = false;
  outgoing = incoming = 0;
  soundOn = 1;
  soundVolume = musicVolumeAtStart = 75;
  musicMode = GK_MUSIC_DIGITAL;
  musicTrack = 0;
  fullScreen = scenery = tooltips = handleOnAll = 0;
}
