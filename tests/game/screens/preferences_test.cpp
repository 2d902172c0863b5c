// The preferences screen through the real program on the stock data set
// (headless): the sign-in first, the pages sliding, the sound and music
// heard in the capture as they change, OK and cancel, the way back to the
// screen of each game mode, and the choices kept across a restart.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/hotspot.h"
#include "engine/core/soundroute.h"
#include "engine/interface/button.h"
#include "engine/interface/listbox.h"
#include "engine/interface/scrollbar.h"
#include "engine/interface/stringlistbox.h"
#include "game/framework/game_text.h"
#include "game/framework/profile.h"
#include "game/framework/screens.h"
#include "game/framework/sound_manager.h"
#include "game/framework/win_control.h"
#include "game/machine/edit/editing.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/modelhooks.h"
#include "game/screens/preferences.h"
#include "game/screens/screen_pattern.h"
#include "pf/fs.h"
#include "pf/headless.h"
#include "tests/game/screens/road_steps.h"
#include "tests/game/screens/startup_fixture.h"
#include "tests/support/screens/screen_driver.h"

namespace {

bool Hidden(uint32_t id) { return IsControlHidden(id); }
bool Listed(uint32_t id) { return GKFindHotspot(id, 0) != nullptr; }
int32_t TopOf(uint32_t id) {
  GKHotspot* h = GKFindHotspot(id, 0);
  return h ? h->y : -1;
}
uint32_t GroupOf(uint32_t id) {
  GKHotspot* h = GKFindHotspot(id, 0);
  return h ? h->group : 0;
}
float SliderPosition(uint32_t id) {
  GKIScrollBar* bar = FindScrollBar(id);
  return bar ? bar->GetPosition() : -1;
}

// RMS of the left side over the last ms of the capture.
double Rms(uint32_t ms) {
  const uint64_t now = pf::headless::AudioFrame();
  const uint64_t span = static_cast<uint64_t>(ms) * 44100 / 1000;
  return pf::headless::MeasureAudio(now > span ? now - span : 0, now).rmsL;
}

class PreferencesTest : public StartupTest {
 protected:
  // From the menu's control: not signed in, the sign-in comes first and
  // goes on to the preferences.
  static ScreenDriver& ToPreferences(ScreenDriver& d) {
    return Opened(SignIn(road::ToMenu(d), MAINMENU_PREFERENCES));
  }
  static ScreenDriver& Opened(ScreenDriver& d) {
    return d.WaitForScreen("Preferences").WaitUntil("a page shown", [] { return Listed(PREF_FRAME); }).Frames(2);
  }
  static ScreenDriver& ToPage(ScreenDriver& d, int32_t page) {
    return d.Click(PREF_TAB_SOUND + static_cast<uint32_t>(page - 1)).WaitUntil("page " + std::to_string(page), [page] {
      return PrefPage == page && PrefSlideElapsed() < 0;
    });
  }
  // One page (25) down a slider's track, by a click near its bottom.
  static ScreenDriver& SliderDown(ScreenDriver& d, uint32_t id) {
    return d.ClickWhere("the track of " + std::to_string(id), [id](int* x, int* y) {
       GKHotspot* h = GKFindHotspot(id, 0);
       if (!h) return false;
       *x = h->x + h->w / 2;
       *y = h->y + h->h - 30;
       return true;
     }).Frames(2);
  }
  // Three pages from the top: the bottom.
  static ScreenDriver& SliderToBottom(ScreenDriver& d, uint32_t id) {
    for (int i = 0; i < 4; ++i) SliderDown(d, id);
    return d.Do([id] { EXPECT_FLOAT_EQ(SliderPosition(id), 75.0f); });
  }
  // Signed in through the control: a new player, or one that exists.
  static ScreenDriver& SignIn(ScreenDriver& d, uint32_t control, bool newPlayer = true) {
    d.Click(control).WaitForScreen("SignIn").WaitForControl(SIGNIN_NAME).Type("Ann").Frames(2).Click(SIGNIN_OK);
    return newPlayer ? road::AnswerYes(d) : d;
  }
  static ScreenDriver& Quit(ScreenDriver& d) { return road::Quit(d.Frames(2)); }
};

TEST_F(PreferencesTest, TheSignInComesFirstAndTheMusicPageIsShownAlone) {
  ScreenDriver d;
  ToPreferences(d).Do([] {
    EXPECT_TRUE(ProfileSignedIn);
    EXPECT_EQ(PrefPage, 2);
    // The page shown is in the list in its group, the others are out of it.
    EXPECT_EQ(GroupOf(PREF_FRAME), PREF_GROUP_FRAME);
    EXPECT_EQ(GroupOf(PREF_MUSIC_PAGE), PREF_GROUP_SHOWN);
    EXPECT_EQ(TopOf(PREF_MUSIC_PAGE), 11);
    EXPECT_FALSE(Listed(PREF_SOUND_PAGE));
    EXPECT_FALSE(Listed(PREF_GRAPHICS_PAGE));
    EXPECT_FALSE(Listed(PREF_SOUND_VOLUME));
    // The digital music's mode button, and the stock tracks listed.
    EXPECT_FALSE(Hidden(PREF_MUSIC_MODE + GK_MUSIC_DIGITAL));
    EXPECT_TRUE(Hidden(PREF_MUSIC_MODE));
    GKIStringListBox* list = GKFindStringListBox(PREF_MUSIC_LIST);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Items().GetSize(), GameSound.CountTracks());
  });
  // The keys reach the frame's controls: Escape is cancel.
  d.Key(pf::VK_ESCAPE).WaitForScreen("MainMenu");
  Quit(d);
  EXPECT_EQ(Drive(d), 0);
}

TEST_F(PreferencesTest, ATabSlidesThePagesOverItsTimeAndMovesTheirGroups) {
  ScreenDriver d;
  int32_t seenMidway = 0;
  ToPreferences(d)
      .Click(PREF_TAB_SOUND)
      .WaitUntil("the slide begins", [] { return PrefSlideElapsed() >= 0; })
      .Do([] {
        // Both pages in the list: the outgoing shown, the incoming sliding in.
        EXPECT_EQ(GroupOf(PREF_MUSIC_PAGE), PREF_GROUP_SHOWN);
        EXPECT_EQ(GroupOf(PREF_SOUND_PAGE), PREF_GROUP_INCOMING);
        EXPECT_EQ(GKCapturedHotspot, GKFindHotspot(PREF_SLIDE_DRIVER, 0));
        // Half-way through: the middle of the area, not its start.
        PrefSetSlideTime(162);
        GKTrackHotspot(PREF_SLIDE_DRIVER, GK_TRACK_OUT);
        EXPECT_EQ(TopOf(PREF_MUSIC_PAGE), 11 + 184);
        EXPECT_EQ(TopOf(PREF_SOUND_PAGE), 381 - 184);
      })
      .WaitUntil("the slide ends", [&] {
        const int32_t t = PrefSlideElapsed();
        if (t < 0) return true;
        // Every frame on the way: the pages as far as the time says.
        const int32_t dy = PrefSlideOffset(static_cast<uint32_t>(t));
        EXPECT_EQ(TopOf(PREF_MUSIC_PAGE), 11 + dy);
        EXPECT_EQ(TopOf(PREF_SOUND_PAGE), 381 - dy);
        seenMidway += dy > 0 && dy < 370;
        return false;
      })
      .Do([&] {
        EXPECT_GT(seenMidway, 0);
        EXPECT_EQ(PrefPage, 1);
        EXPECT_EQ(PrefTargetPage, 1);
        EXPECT_EQ(GroupOf(PREF_SOUND_PAGE), PREF_GROUP_SHOWN);
        EXPECT_EQ(TopOf(PREF_SOUND_PAGE), 11);
        EXPECT_EQ(TopOf(PREF_SOUND_VOLUME), 86);
        EXPECT_FALSE(Listed(PREF_MUSIC_PAGE));
        EXPECT_FALSE(Listed(PREF_MUSIC_VOLUME));
        EXPECT_EQ(GKCapturedHotspot, nullptr);
      });
  // The graphics page after it, then back: each page comes back to its place.
  ToPage(d, 3).Do([] {
    EXPECT_EQ(TopOf(PREF_GRAPHICS_PAGE), 11);
    EXPECT_FALSE(Listed(PREF_SOUND_PAGE));
  });
  ToPage(d, 2).Do([] { EXPECT_EQ(TopOf(PREF_MUSIC_VOLUME), 86); });
  // The screen opens again on the page last shown.
  ToPage(d, 1).Click(PREF_OK).WaitForScreen("MainMenu").Click(MAINMENU_PREFERENCES);
  Opened(d).Do([] {
    EXPECT_EQ(PrefPage, 1);
    EXPECT_EQ(TopOf(PREF_SOUND_PAGE), 11);
  });
  d.Click(PREF_CANCEL).WaitForScreen("MainMenu");
  Quit(d);
  EXPECT_EQ(Drive(d), 0);
}

// The sound page's fanfare (the list's first row) through the play control;
// the capture's level over its middle.
ScreenDriver& PlayFanfare(ScreenDriver& d, double* level) {
  d.ClickWhere("the first sound", [](int* x, int* y) {
     GKHotspot* h = GKFindHotspot(PREF_SOUND_LIST, 0);
     if (!h) return false;
     *x = h->x + 60;
     *y = h->y + 12;
     return true;
   })
      .Frames(2)
      .Click(PREF_SOUND_PLAY)
      .Frames(4)
      .Do([level] { *level = Rms(300); })
      .Frames(16);
  return d;
}

TEST_F(PreferencesTest, SoundAndMusicAreHeardAtOnceAndCancelPutsThemBack) {
  ScreenDriver d;
  double music = 0, musicSofter = 0, loud = 0, softer = 0, off = 0;
  ToPreferences(d).Do([] {
    EXPECT_EQ(Profile.musicVolume, 75);
    EXPECT_EQ(Profile.soundVolume, 75);
    EXPECT_NE(GameSound.GetCurrentTrack(), 0);
  });
  // The effects off, so the music is heard alone.
  ToPage(d, 1).Click(PREF_SOUND_TURN_OFF).WaitUntil("sound off", [] { return Hidden(PREF_SOUND_TURN_OFF); }).Do([] {
    EXPECT_FALSE(Hidden(PREF_SOUND_TURN_ON));
  });
  ToPage(d, 2).Frames(12).Do([&] { music = Rms(300); });
  SliderDown(d, PREF_MUSIC_VOLUME).Frames(10).Do([&] {
    EXPECT_EQ(Profile.musicVolume, 50);
    EXPECT_EQ(GameSound.GetMusicVolume(), 50);
    musicSofter = Rms(300);
  });
  SliderToBottom(d, PREF_MUSIC_VOLUME).Frames(10).Do([] {
    EXPECT_EQ(Profile.musicVolume, 0);
    EXPECT_EQ(GameSound.GetMusicVolume(), 0);
    EXPECT_LT(Rms(300), 10.0);
  });
  // The effects on again, at 75 then 50, then off.
  ToPage(d, 1).Click(PREF_SOUND_TURN_ON).WaitUntil("sound on", [] { return Hidden(PREF_SOUND_TURN_ON); });
  PlayFanfare(d, &loud);
  SliderDown(d, PREF_SOUND_VOLUME).Do([] { EXPECT_FLOAT_EQ(SliderPosition(PREF_SOUND_VOLUME), 50.0f); });
  PlayFanfare(d, &softer);
  d.Click(PREF_SOUND_TURN_OFF).WaitUntil("sound off", [] { return Hidden(PREF_SOUND_TURN_OFF); });
  PlayFanfare(d, &off);
  // Cancel: what the screen found.
  d.Click(PREF_CANCEL).WaitForScreen("MainMenu").Do([] {
    EXPECT_EQ(Profile.musicVolume, 75);
    EXPECT_EQ(GameSound.GetMusicVolume(), 75);
    EXPECT_EQ(Profile.soundVolume, 75);
    EXPECT_EQ(Profile.soundOn, 1);
  });
  Quit(d);
  EXPECT_EQ(Drive(d), 0);
  EXPECT_GT(music, 100.0);
  EXPECT_LT(musicSofter, music * 0.8);
  EXPECT_GT(musicSofter, 1.0);
  EXPECT_GT(loud, 100.0);
  EXPECT_LT(softer, loud * 0.8);
  EXPECT_GT(softer, 1.0);
  EXPECT_LT(off, 10.0);
}

// Clicks a control of a pair and waits until the other one shows.
ScreenDriver& Choose(ScreenDriver& d, uint32_t id) {
  return d.Click(id).WaitUntil("after " + std::to_string(id), [id] { return Hidden(id); });
}

TEST_F(PreferencesTest, OkKeepsTheChoicesInTheProfileAndTheSettingsAcrossARestart) {
  ScreenDriver d;
  std::string userFolder;
  ToPreferences(d).Do([&] { userFolder = UserFolder; });
  SliderDown(d, PREF_MUSIC_VOLUME);
  ToPage(d, 1);
  Choose(d, PREF_SOUND_TURN_OFF);
  SliderToBottom(d, PREF_SOUND_VOLUME);
  ToPage(d, 3);
  for (uint32_t id : {PREF_FULL_SCREEN, PREF_SCENERY_OFF, PREF_TOOLTIPS_OFF, PREF_HANDLE_OFF}) Choose(d, id);
  d.Do([] {
     // Nothing taken before OK.
     EXPECT_FALSE(WinControl::Instance().IsAppFullScreen());
     EXPECT_NE(Profile.optionFlags & PREF_OPTION_SCENERY, 0);
   })
      .Click(PREF_OK)
      .WaitForScreen("MainMenu")
      .Do([this] {
        // The bottom of the slider is stored as silence, not 25.
        EXPECT_EQ(Profile.soundVolume, 0);
        EXPECT_EQ(Profile.soundOn, 0);
        EXPECT_EQ(Profile.musicVolume, 50);
        EXPECT_EQ(Profile.optionFlags & (PREF_OPTION_SCENERY | PREF_OPTION_TOOLTIPS | PREF_OPTION_NO_HANDLE),
                  PREF_OPTION_NO_HANDLE);
        EXPECT_EQ(ProfileOptions & (PREF_OPTION_SCENERY | PREF_OPTION_TOOLTIPS | PREF_OPTION_NO_HANDLE),
                  PREF_OPTION_NO_HANDLE);
        EXPECT_TRUE(WinControl::Instance().IsAppFullScreen());
        EXPECT_TRUE(pf::headless::OsWindow(Frame()).fullscreen);
      });
  Quit(d);
  EXPECT_EQ(Drive(d), 0);
  EXPECT_NE(Settings().find("AppFullscreen=1"), std::string::npos);

  // The next run starts with them, and leaves full screen from the page.
  NewProcessKeeping(userFolder);
  ScreenDriver again;
  road::ToMenu(again).Do([this] {
    EXPECT_STREQ(Profile.userName, "Ann");
    // A volume under 5 reads back as 5 (the profile's floor).
    EXPECT_LE(Profile.soundVolume, 5);
    EXPECT_EQ(Profile.soundOn, 0);
    EXPECT_EQ(Profile.musicVolume, 50);
    EXPECT_EQ(GameSound.GetMusicVolume(), 50);
    EXPECT_EQ(Profile.optionFlags & (PREF_OPTION_SCENERY | PREF_OPTION_TOOLTIPS | PREF_OPTION_NO_HANDLE),
              PREF_OPTION_NO_HANDLE);
    EXPECT_TRUE(pf::headless::OsWindow(Frame()).fullscreen);
  });
  Opened(SignIn(again, MAINMENU_PREFERENCES, false)).Do([] {
    // The music page shows the volume kept; the sound page is off.
    EXPECT_FLOAT_EQ(SliderPosition(PREF_MUSIC_VOLUME), 50.0f);
  });
  ToPage(again, 1).Do([] {
    EXPECT_TRUE(Hidden(PREF_SOUND_TURN_OFF));
    EXPECT_FALSE(Hidden(PREF_SOUND_TURN_ON));
  });
  ToPage(again, 3).Do([] {
    EXPECT_TRUE(Hidden(PREF_FULL_SCREEN));
    EXPECT_TRUE(Hidden(PREF_SCENERY_OFF));
    EXPECT_TRUE(Hidden(PREF_TOOLTIPS_OFF));
    EXPECT_TRUE(Hidden(PREF_HANDLE_OFF));
  });
  Choose(again, PREF_WINDOWED).Click(PREF_OK).WaitForScreen("MainMenu").Do([this] {
    EXPECT_FALSE(WinControl::Instance().IsAppFullScreen());
    EXPECT_FALSE(pf::headless::OsWindow(Frame()).fullscreen);
  });
  Quit(again);
  EXPECT_EQ(Drive(again), 0);
  EXPECT_NE(Settings().find("AppFullscreen=0"), std::string::npos);
}

TEST_F(PreferencesTest, TheModeButtonSkipsModesWithoutTracks) {
  ScreenDriver d;
  road::ToMenu(d).Do([] {
    // No MIDI tracks (nor CD ones): the button only has "none" and digital.
    const_cast<GKArray<MusicTrack>&>(GameSound.Tracks(GK_MUSIC_MIDI)).Reset();
    ASSERT_EQ(GameSound.Tracks(GK_MUSIC_REDBOOK).GetSize(), 0);
  });
  Opened(SignIn(d, MAINMENU_PREFERENCES));
  auto mode = [](int32_t m) {
    return [m] {
      return GameSound.GetMusicMode() == m && !Hidden(PREF_MUSIC_MODE + static_cast<uint32_t>(m));
    };
  };
  d.Click(PREF_MUSIC_MODE + 2).WaitUntil("no music", mode(0)).Do([] {
    EXPECT_TRUE(Hidden(PREF_MUSIC_MODE + 2));
    EXPECT_EQ(GKFindStringListBox(PREF_MUSIC_LIST)->Items().GetSize(), 0);
    EXPECT_FALSE(GKIsSoundPlaying(GameSound.GetCurrentTrack()));
  });
  d.Click(PREF_MUSIC_MODE).WaitUntil("digital music", mode(2)).Do([] {
    EXPECT_TRUE(Hidden(PREF_MUSIC_MODE));
    EXPECT_EQ(GKFindStringListBox(PREF_MUSIC_LIST)->Items().GetSize(), GameSound.CountTracks());
    EXPECT_NE(GameSound.GetCurrentTrack(), 0);
  });
  // Cancel puts the profile's mode back; OK keeps the one chosen.
  d.Click(PREF_MUSIC_MODE + 2).WaitUntil("no music", mode(0)).Click(PREF_CANCEL).WaitForScreen("MainMenu").Do([] {
    EXPECT_EQ(GameSound.GetMusicMode(), 2);
    EXPECT_EQ(Profile.musicMode, 2);
  });
  d.Click(MAINMENU_PREFERENCES);
  Opened(d).Click(PREF_MUSIC_MODE + 2).WaitUntil("no music", mode(0)).Click(PREF_OK).WaitForScreen("MainMenu").Do([] {
    EXPECT_EQ(GameSound.GetMusicMode(), 0);
    EXPECT_EQ(Profile.musicMode, 0);
  });
  Quit(d);
  EXPECT_EQ(Drive(d), 0);
}

int32_t SelectedTrack() {
  GKIStringListBox* list = GKFindStringListBox(PREF_MUSIC_LIST);
  if (!list) return -1;
  for (int32_t i = 0; i < list->Items().GetSize(); ++i)
    if (list->IsSelected(i)) return list->GetItemData(i);
  return -1;
}

// The list holds the real tracks only; a track played through an alias is the
// row of the track it names. A row chosen plays at once; OK makes it the
// machine's track, cancel plays the machine's own again.
TEST_F(PreferencesTest, TheTrackListShowsRealTracksAndAChosenRowPlays) {
  ScreenDriver d;
  road::ToMenu(d).Do([] {
    Machine.music = 1013;  // "Petite mécanique (reprise)", an alias of 1012
    GameSound.PlayMusic(Machine.music);
  });
  Opened(SignIn(d, MAINMENU_PREFERENCES)).Do([] {
    GKIStringListBox* list = GKFindStringListBox(PREF_MUSIC_LIST);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Items().GetSize(), 4);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(std::string(list->GetItemText(i)).find("reprise"), std::string::npos);
    EXPECT_EQ(SelectedTrack(), 1012);
    EXPECT_EQ(GKGetListTopItem(PREF_MUSIC_LIST), 0);
  });
  auto chooseRow = [&d](int32_t row, int32_t track) {
    d.ClickWhere("row " + std::to_string(row), [row](int* x, int* y) {
       GKHotspot* h = GKFindHotspot(PREF_MUSIC_LIST, 0);
       if (!h) return false;
       *x = h->x + 60;
       *y = h->y + 22 * row + 11;
       return true;
     }).WaitUntil("track " + std::to_string(track), [track] {
      return GameSound.GetCurrentTrack() == track && GKIsSoundPlaying(track);
    });
  };
  chooseRow(1, 1010);
  // (The menu then plays its own music.)
  d.Click(PREF_CANCEL).WaitForScreen("MainMenu").Do([] { EXPECT_EQ(Machine.music, 1013); });
  d.Click(MAINMENU_PREFERENCES);
  Opened(d);
  chooseRow(2, 1011);
  d.Click(PREF_OK).WaitForScreen("MainMenu").Do([] { EXPECT_EQ(Machine.music, 1011); });
  Quit(d);
  EXPECT_EQ(Drive(d), 0);
}

// Entered from the screen of each game mode, OK and cancel both go back to it.
struct ModeCase {
  int32_t mode;
  const char* screen;  // the screen before and after
};
class PreferencesReturnTest : public PreferencesTest,
                              public ::testing::WithParamInterface<std::tuple<ModeCase, uint32_t>> {};

bool twoPlayerShown = false;

TEST_P(PreferencesReturnTest, TheScreenOfTheGameModeComesBack) {
  const ModeCase c = std::get<0>(GetParam());
  const uint32_t leave = std::get<1>(GetParam());
  ScreenDriver d;
  auto signIn = [&d](uint32_t control) { SignIn(d, control); };
  auto fromPlayfield = [&d] {
    d.Frames(2)
        .Click(PLAYFIELD_OPEN_PANEL)
        .WaitUntil("panel open", [] { return !Hidden(PLAYFIELD_CLOSE_PANEL); })
        .Do([] { MachineModified = 1; })
        .Click(PLAYFIELD_PREFERENCES);
  };
  road::ToMenu(d);
  switch (c.mode) {
    case 7:
      signIn(MAINMENU_PREFERENCES);
      break;
    case 2:
      // The two-player playfield is another unit's: its entry is watched.
      signIn(MAINMENU_PREFERENCES);
      Opened(d).Click(PREF_CANCEL).WaitForScreen("MainMenu").Do([] {
        twoPlayerShown = false;
        gScreenEntries.showPlayfield2Play = [] {
          twoPlayerShown = true;
          ShowMainMenu();
        };
        GameMode = 2;
      });
      d.Click(MAINMENU_PREFERENCES);
      break;
    case 1:
      signIn(MAINMENU_BUILD);
      fromPlayfield();
      break;
    case 8:
      signIn(MAINMENU_BUILD);
      d.WaitForScreen("PlayfieldBuild")
          .Frames(2)
          .Click(PLAYFIELD_OPEN_PANEL)
          .WaitUntil("panel open", [] { return !Hidden(PLAYFIELD_CLOSE_PANEL); })
          .Click(PLAYFIELD_BUILD_TEST);
      road::CloseMessage(d).WaitUntil("testing", [] { return GameMode == 8; }).Do([] { MachineModified = 1; });
      d.Click(PLAYFIELD_PREFERENCES);
      break;
    case 0:
      road::PuzzlePlayfield(road::SignInNewPlayerForPuzzles(d, "Ann"));
      fromPlayfield();
      break;
    case 6:
      signIn(MAINMENU_TUTORIAL);
      road::PastTutorialIntroduction(d.WaitForScreen("PlayfieldHowTo"));
      fromPlayfield();
      break;
    default:
      FAIL() << c.mode;
  }
  const int32_t mode = c.mode;
  Opened(d).Do([mode] { EXPECT_EQ(GameMode, mode); }).Click(leave).WaitForScreen(c.screen).Frames(2).Do([mode] {
    EXPECT_EQ(DialogDepth, 0);
    if (mode == 2) {
      EXPECT_TRUE(twoPlayerShown);
      return;
    }
    EXPECT_EQ(GameMode, mode);
    // The build playfield keeps the machine's modified flag.
    if (mode == 1 || mode == 8) {
      EXPECT_EQ(MachineModified, 1);
    }
  });
  if (mode == 1 || mode == 8 || mode == 0 || mode == 6)
    d.Do([] { MachineModified = 0; }).Click(PLAYFIELD_MENU).WaitForScreen("MainMenu");
  d.Do([] { GameMode = 7; });
  Quit(d);
  EXPECT_EQ(Drive(d), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, PreferencesReturnTest,
                         ::testing::Combine(::testing::Values(ModeCase{7, "MainMenu"}, ModeCase{2, "MainMenu"},
                                                              ModeCase{1, "PlayfieldBuild"},
                                                              ModeCase{8, "PlayfieldBuild"},
                                                              ModeCase{0, "PlayfieldBlimble"},
                                                              ModeCase{6, "PlayfieldHowTo"}),
                                            ::testing::Values(PREF_OK, PREF_CANCEL)),
                         [](const auto& info) {
                           return "Mode" + std::to_string(std::get<0>(info.param).mode) +
                                  (std::get<1>(info.param) == PREF_OK ? "Ok" : "Cancel");
                         });

std::vector<std::string> traces;
void KeepTrace(const char* text) { traces.emplace_back(text ? text : ""); }
bool Traced(const std::string& what) {
  for (const std::string& t : traces)
    if (t.find(what) != std::string::npos) return true;
  return false;
}

// A data set without the preferences' volume: the screen goes back where it
// came from instead of drawing into an interface that is not there.
TEST_F(PreferencesTest, AMissingInterfaceGoesBackToTheScreenItCameFrom) {
  namespace fs = std::filesystem;
  const fs::path set = fs::path(::testing::TempDir()) / "no_preferences";
  fs::remove_all(set);
  fs::create_directories(set);
  for (const fs::directory_entry& e : fs::directory_iterator(BLIMBLES_DATASET_DIR))
    if (e.path().filename() != "Preferences.gkv") fs::create_symlink(e.path(), set / e.path().filename());
  ASSERT_TRUE(pf::fs::MapDrive('D', set.string()));
  traces.clear();
  GKTraceHook previous = GKSetTraceHook(KeepTrace);
  ScreenDriver d;
  SignIn(road::ToMenu(d), MAINMENU_PREFERENCES).WaitForScreen("MainMenu").Frames(4).Do([] {
    EXPECT_TRUE(Traced("Unable to find Preference interface!"));
    EXPECT_EQ(GameMode, 7);
    EXPECT_EQ(GKFindHotspot(PREF_FRAME, 0), nullptr);
    traces.clear();
  });
  // From the build playfield, the playfield again.
  d.Click(MAINMENU_BUILD)
      .WaitForScreen("PlayfieldBuild")
      .Frames(2)
      .Click(PLAYFIELD_OPEN_PANEL)
      .WaitUntil("panel open", [] { return !Hidden(PLAYFIELD_CLOSE_PANEL); })
      .Click(PLAYFIELD_PREFERENCES)
      .WaitUntil("the trace", [] { return Traced("Unable to find Preference interface!"); })
      .WaitForScreen("PlayfieldBuild")
      .Frames(2)
      .Do([] {
        EXPECT_EQ(GameMode, 1);
        EXPECT_FALSE(Hidden(PLAYFIELD_MENU));
      })
      .Click(PLAYFIELD_MENU)
      .WaitForScreen("MainMenu");
  Quit(d);
  EXPECT_EQ(Drive(d), 0);
  GKSetTraceHook(previous);
  fs::remove_all(set);
}

TEST(PreferencesSlide, TheOffsetGrowsWithTheTime) {
  EXPECT_EQ(PrefSlideOffset(0), 0);
  EXPECT_EQ(PrefSlideOffset(162), 184);
  EXPECT_EQ(PrefSlideOffset(324), 368);
  EXPECT_EQ(PrefSlideOffset(325), 370);
  EXPECT_EQ(PrefSlideOffset(100000), 370);
}

}  // namespace
