// The puzzle chooser: the level headers it reads (hostile ones too), and the
// screen through the real program on the stock data set (headless): the rows
// and their marks, the slide to the series list and back on the virtual
// clock, a series change, play and its refusal in free building, the
// home-made folder and its file dialog.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/hotspot.h"
#include "engine/interface/button.h"
#include "engine/interface/editbox.h"
#include "engine/interface/scrollbar.h"
#include "engine/interface/stringlistbox.h"
#include "game/framework/game_text.h"
#include "game/framework/message_dialog.h"
#include "game/framework/profile.h"
#include "game/framework/screens.h"
#include "game/machine/model/modelhooks.h"
#include "game/screens/blimble_select.h"
#include "game/screens/loadingparts.h"
#include "game/screens/mainmenu.h"
#include "game/screens/playfield.h"
#include "game/screens/screen_pattern.h"
#include "pf/constants.h"
#include "pf/fs.h"
#include "pf/headless.h"
#include "pf/time.h"
#include "tests/game/screens/startup_fixture.h"
#include "tests/support/game/game_state.h"
#include "tests/support/screens/screen_driver.h"

namespace {

namespace hl = pf::headless;

// A level or machine file's header: magic, version, the bytes the version
// carries after it, then the title and what follows.
std::string Header(uint16_t magic, uint16_t version, const std::string& extra, const std::string& title) {
  std::string s;
  s += static_cast<char>(magic & 0xFF);
  s += static_cast<char>(magic >> 8);
  s += static_cast<char>(version & 0xFF);
  s += static_cast<char>(version >> 8);
  return s + extra + title + std::string(1, '\0') + "rest of the machine";
}

std::string Level(uint16_t version, const std::string& title) {
  const std::string extra = version > 276 ? std::string("\x01" "ABCD") : version > 274 ? std::string("\x01" "A") : "";
  return Header(PUZZLE_MAGIC, version, extra, title);
}

// ---- Headers ------------------------------------------------------------------------------------

class PuzzleHeaders : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGameState();
    hl::Reset();
    ASSERT_TRUE(pf::fs::CreateFolder("C:\\Game"));
    ASSERT_TRUE(pf::fs::SetCurrentFolder("C:\\Game"));
  }
  void TearDown() override { ResetGameState(); }
  static void Put(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(pf::fs::ReplaceFileContents("C:\\Game\\" + name, bytes));
  }
  static std::vector<std::string> Titles() {
    std::vector<std::string> out;
    for (const PuzzleListEntry& e : PuzzleEntries) out.push_back(std::to_string(e.number) + " " + e.title);
    return out;
  }
};

TEST_F(PuzzleHeaders, EveryVersionReadsItsTitleAndBadFilesAreMisses) {
  const std::string longTitle(50, 'x');
  Put("Blmb0000.lev", Level(256, "Premier"));
  Put("Blmb0001.lev", Level(274, "Deux"));
  Put("Blmb0002.lev", Level(275, "Trois"));
  Put("Blmb0003.lev", Level(277, "Quatre"));               // four colour bytes skipped
  Put("Blmb0004.lev", Header(0x1234, 256, "", "Magie"));     // another magic
  Put("Blmb0005.lev", Level(256, "Fini"));                   // state 32
  Put("Blmb0006.lev", Level(256, longTitle));
  Put("Blmb0007.lev", Level(278, "Futur"));                  // a version to come
  Put("Blmb0008.lev", std::string("\xEF\xAC", 2));           // cut short
  Put("Blmb0009.lev", Level(256, "Un\tdeux\ntrois"));        // controls in the title
  Put("Blmb0010.lev", Level(277, "").substr(0, 6));          // cut inside the colour
  UserProfile::Reset(nullptr, nullptr);
  ASSERT_EQ(UserProfile::GetSeriesLevelCount(0), 11);
  Profile.levelStates[UserProfile::GetLevelIndex(0, 5)] = LEVEL_DONE;
  Profile.levelStates[UserProfile::GetLevelIndex(0, 1)] = LEVEL_SOLVED;
  ReadPuzzleHeaders(0);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"0 Premier", "1 Deux", "2 Trois", "3 Quatre",
                                                 "6 " + std::string(35, 'x'), "9 Un deux trois"}));
  ASSERT_EQ(PuzzleEntries.size(), 6u);
  EXPECT_EQ(PuzzleEntries[0].status, 0);
  EXPECT_EQ(PuzzleEntries[1].status, 1);
}

TEST_F(PuzzleHeaders, TenMissesEndASeriesButALevelDoneIsNoMiss) {
  Put("Blmb0100.lev", Level(256, "A"));
  for (int n = 1; n <= 11; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "Blmb01%02d.lev", n);
    Put(name, n == 11 ? Level(256, "B") : Header(0, 256, "", "bad"));
  }
  UserProfile::Reset(nullptr, nullptr);
  ReadPuzzleHeaders(1);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"0 A"}));
  // One of the bad ones done: only nine misses before the last.
  Profile.levelStates[UserProfile::GetLevelIndex(1, 4)] = LEVEL_DONE;
  ReadPuzzleHeaders(1);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"0 A", "11 B"}));
}

TEST_F(PuzzleHeaders, HomeMadeMachinesAreListedByNameIgnoringCaseAndForeignFilesLeftOut) {
  ASSERT_TRUE(pf::fs::CreateFolder("C:\\Game\\Machines"));
  Put("Machines\\Home0012.pim", Level(277, "Grue"));
  Put("Machines\\home0003.PIM", Level(256, "Pont"));
  Put("Machines\\Autre.pim", "not a machine");
  Put("Machines\\Note.txt", Level(256, "Texte"));
  Put("Machines\\Z.pim", Level(256, std::string(40, 'y')));  // 35 bytes of title at most
  UserProfile::Reset(nullptr, nullptr);
  HomeMachineFolder = "Machines";  // after the texts' load
  ReadPuzzleHeaders(CHOOSER_HOME_SERIES);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"3 home0003: Pont", "12 Home0012: Grue",
                                                 "0 Z: " + std::string(32, 'y')}));
  for (const PuzzleListEntry& e : PuzzleEntries) EXPECT_EQ(e.status, 1);
  EXPECT_EQ(PuzzleEntries[0].file, "home0003.PIM");
  // A folder without machines: no rows.
  HomeMachineFolder = "Nowhere";
  ReadPuzzleHeaders(CHOOSER_HOME_SERIES);
  EXPECT_TRUE(PuzzleEntries.empty());
}

// ---- The screen ----------------------------------------------------------------------------------

class ChooserTest : public StartupTest {
 protected:
  // The menu, a fresh guest profile at level 3 of series 0, the mode, then the
  // chooser entered with arg.
  static ScreenDriver& ToChooser(ScreenDriver& d, int32_t arg, int32_t mode = 0) {
    return d.WaitForScreen("Intro")
        .Frames(3)
        .Key(pf::VK_SPACE, " ")
        .WaitForScreen("MainMenu")
        .WaitUntil("parts loaded", [] { return LoadingStep() == LOADING_STEPS && DialogDepth == 0; })
        .Do([arg, mode] {
          UserProfile::Reset(nullptr, nullptr);
          UserProfile::SelectSeries(0);
          UserProfile::StartLevel(3);
          GameMode = mode;
          gScreenEntries.showBlimbleSelect(arg);
        })
        .WaitForScreen("BlimbleSelect")
        .Frames(2);
  }
  // From the playfield the chooser went to: its dialogs (the puzzle's title)
  // closed by Escape, then its menu control, a question about changes answered.
  static ScreenDriver& MenuFrom(ScreenDriver& d, const std::string& playfield) {
    return d.WaitForScreen(playfield)
        .WaitUntil("its dialogs closed",
                   [quiet = 0, waited = 0]() mutable {
                     if (DialogDepth == 0) return ++quiet > 5;
                     quiet = 0;
                     if (++waited % 10 == 0) hl::Type(pf::VK_ESCAPE);
                     return false;
                   })
        .Click(PLAYFIELD_MENU)
        .WaitUntil("the menu or its question",
                   [] { return ScreenDriver::Screen() == "MainMenu" || Shown(MESSAGE_FIRST_ID); })
        .Do([] {
          if (Shown(MESSAGE_FIRST_ID)) hl::Type('O', "o");
        })
        .WaitForScreen("MainMenu");
  }
  static ScreenDriver& Quit(ScreenDriver& d) {
    return d.WaitUntil("left the chooser", [] { return ScreenDriver::Screen() != "BlimbleSelect"; })
        .Do([] { ShowMainMenu(); })
        .WaitForScreen("MainMenu")
        .Click(MAINMENU_QUIT)
        .WaitForControl(MESSAGE_FIRST_ID)
        .Key('O', "o");
  }
  static std::vector<std::string> Rows(uint32_t id) {
    std::vector<std::string> out;
    if (GKIStringListBox* list = GKFindStringListBox(id))
      for (int32_t i = 0; i < list->GetItemCount(); ++i) out.push_back(list->GetItemText(i));
    return out;
  }
  static int32_t Selected(uint32_t id) {
    GKIListBox* list = GKFindListBox(id);
    return list ? list->GetSelectedItem() : -2;
  }
  static bool Shown(uint32_t id) { return GKFindHotspot(id, 0) && !IsControlHidden(id); }
  // Home-made machines in C:\Home.
  static void HomeFolder(int count) {
    ASSERT_TRUE(pf::fs::CreateFolder("C:\\Home"));
    for (int n = 1; n <= count; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "C:\\Home\\Home%04d.pim", n);
      ASSERT_TRUE(pf::fs::ReplaceFileContents(name, Level(277, "Machine " + std::to_string(n))));
    }
  }
};

constexpr int kRowH = 29;

TEST_F(ChooserTest, ListsTheSeriesWithMarksAndSlidesToTheSeriesListInOneSecond) {
  std::vector<std::string> rows;
  uint32_t slideStart = 0, slideEnd = 0;
  int listX = 0, listY = 0;
  ScreenDriver d;
  ToChooser(d, 0)
      .Do([&] {
        rows = Rows(CHOOSER_LIST);
        // The current level's row is selected; with five rows the first shown
        // is row 0, not 3 - 10.
        EXPECT_EQ(Selected(CHOOSER_LIST), 3);
        EXPECT_EQ(GKGetListTopItem(CHOOSER_LIST), 0);
        // Ten rows or fewer: no bar, wheel or its stand-in.
        for (uint32_t id : {CHOOSER_SCROLL, CHOOSER_WHEEL, CHOOSER_COLLAPSED}) EXPECT_FALSE(Shown(id)) << id;
        EXPECT_TRUE(Shown(CHOOSER_SERIES_STOCK));
        EXPECT_FALSE(Shown(CHOOSER_SERIES_HOME));
        EXPECT_FALSE(Shown(CHOOSER_FOLDER));
        EXPECT_FALSE(Shown(CHOOSER_SERIES_LIST));
        GKHotspot* l = GKFindHotspot(CHOOSER_LIST, 0);
        listX = l->x + l->w / 2, listY = l->y;
      })
      .Click(CHOOSER_SERIES_STOCK)
      .WaitUntil("the slide starts", [&] { return ChooserPreviousMode == 0; })
      .Do([&] { slideStart = pf::TimeMs(); })
      .WaitUntil("half way", [&] { return pf::TimeMs() - slideStart >= 600; })
      .Do([] {
        // The series list is being uncovered; the lever holds the mouse.
        EXPECT_TRUE(Shown(CHOOSER_SERIES_LIST));
        EXPECT_FALSE(Shown(CHOOSER_LIST));
        EXPECT_FALSE(Shown(CHOOSER_PLAY));
        ASSERT_NE(GKCapturedHotspot, nullptr);
        EXPECT_EQ(GKCapturedHotspot->id, CHOOSER_SLIDE);
      })
      .WaitUntil("the slide ends", [] { return GKCapturedHotspot == nullptr; })
      .Do([&] {
        slideEnd = pf::TimeMs();
        EXPECT_EQ(GKGetButtonFrame(CHOOSER_SLIDE), GKFindButton(CHOOSER_SLIDE)->frameCount - 1);
        EXPECT_EQ(Selected(CHOOSER_SERIES_LIST), 0);
        EXPECT_EQ(Rows(CHOOSER_SERIES_LIST).size(), 7u);
      })
      // Series 1 chosen: its puzzles listed, and the slide runs back.
      .Do([&] { ClickAt(Frame(), listX, listY + kRowH + kRowH / 2); })
      .WaitUntil("series 1", [] { return UserProfile::GetCurrentSeries() == 1; })
      .WaitUntil("back to the puzzles", [] { return ChooserListMode == 1 && GKCapturedHotspot == nullptr && Shown(CHOOSER_PLAY); })
      .Do([] {
        EXPECT_EQ(GKGetButtonFrame(CHOOSER_SLIDE), 0);
        EXPECT_TRUE(Shown(CHOOSER_LIST));
        EXPECT_FALSE(Shown(CHOOSER_SERIES_LIST));
        const auto series1 = Rows(CHOOSER_LIST);
        ASSERT_FALSE(series1.empty());
        EXPECT_EQ(series1[0].rfind("?\t1. \t", 0), 0u) << series1[0];
      })
      .Click(CHOOSER_BACK)
      .WaitForScreen("PlayfieldBlimble")
      // The level of the entry is current again, in its series.
      .Do([] {
        EXPECT_EQ(UserProfile::GetCurrentSeries(), 0);
        EXPECT_EQ(CurrentLevelInSeries, 3);
      });
  MenuFrom(d, "PlayfieldBlimble");
  Quit(d);
  EXPECT_EQ(Drive(d), 0);
  ASSERT_EQ(rows.size(), 5u);
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].rfind("?\t" + std::to_string(i + 1) + ". \t", 0), 0u) << rows[i];
  EXPECT_GE(slideEnd - slideStart, 1000u);
  EXPECT_LE(slideEnd - slideStart, 1200u);
}

TEST_F(ChooserTest, PlayStartsThePuzzleAndFreeBuildingRefusesAnUnsolvedOne) {
  const char* refusal = nullptr;
  ScreenDriver d;
  ToChooser(d, 0, 1)
      .Click(CHOOSER_PLAY)
      .WaitForControl(MESSAGE_FIRST_ID)
      .Do([&] { refusal = ShownMessageText(); })
      .Key(pf::VK_RETURN)
      .WaitUntil("message gone", [] { return DialogDepth == 0; })
      .Frames(2)
      .Do([] {
        EXPECT_EQ(ScreenDriver::Screen(), "BlimbleSelect");
        // Solved, it opens: the build playfield.
        Profile.levelStates[UserProfile::GetLevelIndex(0, 1)] = LEVEL_SOLVED;
        GKIListBox* list = GKFindListBox(CHOOSER_LIST);
        list->SelectItem(3, 0);
        list->SelectItem(1, 1);
        HomeMachineFile = "Home0001.pim";
      })
      .Click(CHOOSER_PLAY)
      .WaitForScreen("PlayfieldBuild")
      .Do([] {
        EXPECT_EQ(CurrentLevelInSeries, 1);
        EXPECT_TRUE(HomeMachineFile.empty());
      });
  MenuFrom(d, "PlayfieldBuild");
  Quit(d);
  EXPECT_EQ(Drive(d), 0);
  ASSERT_NE(refusal, nullptr);
  EXPECT_STREQ(refusal, GameText::Get(2, 0));
}

TEST_F(ChooserTest, HomeMadeFolderFromTheFileDialogRefillsTheList) {
  const char* refusal = nullptr;
  HomeFolder(12);
  ASSERT_TRUE(pf::fs::CreateFolder("C:\\Empty"));
  ScreenDriver d;
  ToChooser(d, 1)
      .Do([] {
        HomeMachineFolder = "C:\\Empty";
        FillPuzzleList();
        UpdateChooserControls();
      })
      .Frames(2)
      .Do([] {
        EXPECT_EQ(UserProfile::GetCurrentSeries(), CHOOSER_HOME_SERIES);
        EXPECT_TRUE(Rows(CHOOSER_LIST).empty());
        EXPECT_TRUE(Shown(CHOOSER_FOLDER));
        EXPECT_TRUE(Shown(CHOOSER_SERIES_HOME));
        EXPECT_FALSE(Shown(CHOOSER_SERIES_STOCK));
      })
      // Nothing to play: the chooser stays.
      .Click(CHOOSER_PLAY)
      .Frames(3)
      .Do([] {
        EXPECT_EQ(ScreenDriver::Screen(), "BlimbleSelect");
        hl::QueueFileDialogAnswer(std::string("C:\\Home\\Home0011.pim"));
      })
      .Click(CHOOSER_FOLDER)
      .WaitUntil("refilled", [] { return !Rows(CHOOSER_LIST).empty(); })
      .Frames(2)
      .Do([] {
        const auto rows = Rows(CHOOSER_LIST);
        ASSERT_EQ(rows.size(), 12u);
        EXPECT_EQ(rows[0], "Home0001: Machine 1");
        EXPECT_EQ(HomeMachineFolder, "C:\\Home");
        // The chosen machine selected, and shown as low as ten rows allow.
        EXPECT_EQ(Selected(CHOOSER_LIST), 10);
        EXPECT_EQ(GKGetListTopItem(CHOOSER_LIST), 2);
        EXPECT_TRUE(Shown(CHOOSER_SCROLL));
        EXPECT_TRUE(Shown(CHOOSER_WHEEL));
        const auto& log = hl::Log(hl::Channel::FileDialog);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].rfind("open|Charger un montage|C:\\Empty|", 0), 0u) << log[0];
        EXPECT_EQ(GKGetButtonFrame(CHOOSER_WHEEL), 0);
        // Half way down the list the wheel has turned: 12 rows x 1 / 2 is its
        // frame 2 of 4.
        FindScrollBar(CHOOSER_SCROLL)->SetPosition(1.0f);
      })
      .Frames(3)
      .Do([] {
        EXPECT_EQ(GKGetListTopItem(CHOOSER_LIST), 1);
        EXPECT_EQ(GKGetButtonFrame(CHOOSER_WHEEL), 2);
      })
      // The machines here are headers alone: played, the file reads as
      // nothing, which is said, and the chooser stays.
      .Click(CHOOSER_PLAY)
      .WaitForControl(MESSAGE_FIRST_ID)
      .Do([&] { refusal = ShownMessageText(); })
      .Key(pf::VK_RETURN)
      .WaitUntil("message gone", [] { return DialogDepth == 0; })
      .Frames(2)
      .Do([] {
        EXPECT_EQ(ScreenDriver::Screen(), "BlimbleSelect");
        EXPECT_EQ(HomeMachineFile, "Home0011.pim");
      })
      .Click(CHOOSER_BACK);
  MenuFrom(d, "PlayfieldBlimble");
  Quit(d);
  EXPECT_EQ(Drive(d), 0);
  ASSERT_NE(refusal, nullptr);
  EXPECT_STREQ(refusal, GameText::Get(2, 8));
}

}  // namespace
