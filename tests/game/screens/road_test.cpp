// The main road through the real program on the stock data set (headless):
// the intro skipped by a key, the main menu, signing in as a new player, the
// first puzzle solved with the mouse and run, the next puzzle, back to the
// menu and quitting; a second start signs the same player in. The screen
// change from inside a control's own callback.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/dirlist.h"
#include "engine/core/hotspot.h"
#include "engine/core/volume.h"
#include "engine/interface/button.h"
#include "engine/interface/editbox.h"
#include "engine/interface/stringlistbox.h"
#include "game/framework/game_text.h"
#include "game/framework/message_dialog.h"
#include "game/framework/profile.h"
#include "game/framework/screens.h"
#include "game/screens/credits.h"
#include "game/screens/intro.h"
#include "game/screens/loadingparts.h"
#include "game/screens/mainmenu.h"
#include "game/screens/screen_pattern.h"
#include "game/screens/signin.h"
#include "pf/constants.h"
#include "pf/fs.h"
#include "pf/headless.h"
#include "tests/game/screens/startup_fixture.h"
#include "tests/game/screens/road_steps.h"
#include "tests/support/screens/screen_driver.h"

namespace {

namespace hl = pf::headless;

class RoadTest : public StartupTest {
 protected:
  static ScreenDriver& ToMenu(ScreenDriver& d) { return road::ToMenu(d); }
  static ScreenDriver& AnswerYes(ScreenDriver& d) { return road::AnswerYes(d); }
  static ScreenDriver& Quit(ScreenDriver& d) { return road::Quit(d); }
};

TEST_F(RoadTest, NewPlayerSolvesTheFirstPuzzleAndIsSignedInAgainOnTheNextStart) {
  std::string userFolder;
  int32_t firstLevel = -1;
  ScreenDriver first;
  ToMenu(first).Do([&] { userFolder = UserFolder; });
  road::SignInNewPlayerForPuzzles(first, "Zo\xE9")
      .Do([] {
        EXPECT_EQ(SignInCode, 4);
        EXPECT_TRUE(ProfileSignedIn);
        EXPECT_STREQ(Profile.userName, "Zo\xE9");
        EXPECT_EQ(ProfileFileName, "Blimbles01.sav");
      });
  road::PuzzlePlayfield(first).Do([&] {
    EXPECT_EQ(GameMode, 0);
    EXPECT_EQ(UserProfile::GetCurrentSeries(), 0);
    EXPECT_EQ(UserProfile::GetLevelNumberInSeries(), 0);
    firstLevel = CurrentLevel;
  });
  road::PlaceSolution(first, "Blmb0000.lev");
  road::RunToSolvedThenNextPuzzle(first).Do([&] {
    EXPECT_EQ(ScreenDriver::Screen(), "PlayfieldBlimble");
    EXPECT_EQ(UserProfile::GetLevelNumberInSeries(), 1);
    EXPECT_TRUE(UserProfile::IsLevelSolved(firstLevel));
    EXPECT_EQ(RunState, RUN_STOPPED);
  });
  road::ChooseFirstPuzzleAgain(first);
  road::BackToMenu(first);
  Quit(first);
  EXPECT_EQ(Drive(first), 0);
  ASSERT_FALSE(userFolder.empty());
  EXPECT_TRUE(GKFileExists((userFolder + "Blimbles01.sav").c_str(), true));
  EXPECT_STREQ(UserProfile::PeekUserName("Blimbles01.sav"), "Zo\xE9");
  // The profile on disk says the first puzzle is solved.
  UserProfile::Load("Blimbles01.sav");
  EXPECT_EQ(UserProfile::GetLevelState(firstLevel), LEVEL_SOLVED);
  EXPECT_FALSE(UserProfile::IsLevelSolved(UserProfile::GetLevelIndex(0, 1)));

  // The player's files outlive the process (the fixture's new process keeps
  // only the settings file).
  int files = 0;
  if (const char** n = GKListDirectory(userFolder.c_str(), "*.*", 0))
    for (; *n; ++n) ++files;
  GKFreeDirectoryList();
  ASSERT_EQ(files, 2);
  NewProcessKeeping(userFolder);
  ScreenDriver second;
  ToMenu(second)
      .Do([] {
        EXPECT_FALSE(ProfileSignedIn);
        EXPECT_EQ(ProfileFileName, "Blimbles01.sav");
        EXPECT_STREQ(Profile.userName, "Zo\xE9");
      })
      .Click(MAINMENU_SIGN_IN)
      .WaitForScreen("SignIn")
      .Frames(2)
      .Do([] {
        GKIStringListBox* list = GKFindStringListBox(SIGNIN_LIST);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->Items().GetSize(), 2);
        // The last player is the row chosen.
        int32_t selected = -1;
        for (int32_t i = 0; i < 2; ++i)
          if (list->IsSelected(i)) selected = i;
        ASSERT_GE(selected, 0);
        EXPECT_STREQ(list->GetItemText(selected), "Zo\xE9");
      })
      .Click(SIGNIN_OK)
      .WaitForScreen("MainMenu")
      .Do([] {
        EXPECT_TRUE(ProfileSignedIn);
        EXPECT_EQ(ProfileFileName, "Blimbles01.sav");
        EXPECT_STREQ(Profile.userName, "Zo\xE9");
      });
  Quit(second);
  EXPECT_EQ(Drive(second), 0);
  // No second file for the same player.
  EXPECT_FALSE(GKFileExists((userFolder + "Blimbles02.sav").c_str(), true));
}

// A screen whose control changes the screen from inside its own track and then
// goes on using itself: the replaced screen lives until the frame is over.
GKHotspot* selfChanger = nullptr;
uint32_t seenIdAfterChange = 0;
uint32_t ChangeFromTrack(GKHotspot* h, uint32_t state) {
  // Only the press (the pass also lets go of it with Track (0)).
  if (!(state & GK_TRACK_OVER)) return 0;
  const uint32_t group = h->group;
  ShowSignIn(2);
  // Still a live object (ASan would stop here otherwise), out of the list.
  seenIdAfterChange = h->id;
  EXPECT_FALSE(h->IsRegistered());
  EXPECT_EQ(CurrentScreen->GetGroup(), group);  // the group number went to the new screen
  // Waiting for the end of the frame it was replaced in.
  EXPECT_EQ(RetiredScreenCount(), 1);
  EXPECT_EQ(GKFindHotspot(MAINMENU_QUIT, 0), nullptr);
  return 0;
}

TEST_F(RoadTest, AScreenReplacedFromItsOwnControlIsDeletedBetweenFrames) {
  ScreenDriver d;
  ToMenu(d)
      .Do([] {
        selfChanger = GKFindHotspot(MAINMENU_GREETING, 0);
        ASSERT_NE(selfChanger, nullptr);
        selfChanger->trackCallback = ChangeFromTrack;
      })
      .Click(MAINMENU_GREETING)
      .Do([] {
        EXPECT_EQ(ScreenDriver::Screen(), "SignIn");
        EXPECT_EQ(seenIdAfterChange, MAINMENU_GREETING);
        // Deleted once that frame was over.
        EXPECT_EQ(RetiredScreenCount(), 0);
      })
      .Click(SIGNIN_BACK)
      .WaitForScreen("MainMenu");
  Quit(d);
  EXPECT_EQ(Drive(d), 0);
}

}  // namespace

namespace {

TEST_F(RoadTest, WebControlOpensOnlyItsAddressAndSaysWhenItCannot) {
  WriteSettings("WebAddress=https://blimbles.example.org/aide\r\n");
  ScreenDriver d;
  ToMenu(d)
      .Click(MAINMENU_WEB)
      .WaitUntil("the address handed on", [] { return !hl::Log(hl::Channel::Shell).empty(); })
      .Do([] {
        const auto& opened = hl::Log(hl::Channel::Shell);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], "open|https://blimbles.example.org/aide");
        hl::SetOpenUrlResult(false);
      })
      .Click(MAINMENU_WEB)
      // The failure is told with (5, 5).
      .WaitForControl(MESSAGE_FIRST_ID)
      .Do([] { EXPECT_EQ(hl::Log(hl::Channel::Shell).size(), 2u); })
      .Key(pf::VK_RETURN)
      .WaitUntil("message gone", [] { return DialogDepth == 0; });
  Quit(d);
  EXPECT_EQ(Drive(d), 0);
}

TEST_F(RoadTest, AnAddressThatIsNoWebAddressIsNeverHandedOn) {
  WriteSettings("WebAddress=file:///etc/passwd\r\n");
  ScreenDriver d;
  ToMenu(d)
      .Click(MAINMENU_WEB)
      .WaitForControl(MESSAGE_FIRST_ID)
      .Do([] { EXPECT_TRUE(hl::Log(hl::Channel::Shell).empty()); })
      .Key(pf::VK_RETURN)
      .WaitUntil("message gone", [] { return DialogDepth == 0; });
  Quit(d);
  EXPECT_EQ(Drive(d), 0);
}

}  // namespace

namespace {

int32_t SelectedRowOf(GKIStringListBox* list) {
  for (int32_t i = 0; list && i < list->Items().GetSize(); ++i)
    if (list->IsSelected(i)) return i;
  return -1;
}

TEST_F(RoadTest, DeleteRemovesTheRowsOwnFileAndNeverTheGuest) {
  std::string folder;
  ScreenDriver d;
  ToMenu(d)
      .Do([&] { folder = UserFolder; })
      .Click(MAINMENU_SIGN_IN)
      .WaitForScreen("SignIn")
      .Type("Ann")
      .Frames(2)
      .Click(SIGNIN_OK);
  AnswerYes(d)
      .WaitForScreen("MainMenu")
      .Click(MAINMENU_SIGN_IN)
      .WaitForScreen("SignIn")
      .Frames(2)
      .Do([] {
        GKIStringListBox* list = GKFindStringListBox(SIGNIN_LIST);
        ASSERT_EQ(list->Items().GetSize(), 2);
        // The signed-in player is the row chosen; its file is the one listed.
        const int32_t row = SelectedRowOf(list);
        ASSERT_GE(row, 0);
        EXPECT_STREQ(list->GetItemText(row), "Ann");
        EXPECT_EQ(SignInRowFile(row), "Blimbles01.sav");
      })
      .Click(SIGNIN_DELETE)
      // "Non" first, "Oui" second: the second deletes.
      .WaitForControl(MESSAGE_FIRST_ID)
      .Key('O', "o")
      .WaitUntil("question gone", [] { return DialogDepth == 0; })
      .Frames(1)
      .Do([&] {
        EXPECT_FALSE(GKFileExists((folder + "Blimbles01.sav").c_str(), true));
        EXPECT_TRUE(GKFileExists((folder + "Blimbles.sav").c_str(), true));
        GKIStringListBox* list = GKFindStringListBox(SIGNIN_LIST);
        ASSERT_EQ(list->Items().GetSize(), 1);
        EXPECT_EQ(SignInRowFile(0), "Blimbles.sav");
        // The deleted player was signed in: the name falls back to the guest's.
        EXPECT_STREQ(Profile.userName, DefaultUserName);
        list->SelectItem(0, 1);
      })
      .Click(SIGNIN_DELETE)
      // The guest: told it cannot go, and it stays.
      .WaitForControl(MESSAGE_FIRST_ID)
      .Key(pf::VK_RETURN)
      .WaitUntil("message gone", [] { return DialogDepth == 0; })
      .Do([&] { EXPECT_TRUE(GKFileExists((folder + "Blimbles.sav").c_str(), true)); })
      .Click(SIGNIN_BACK)
      .WaitForScreen("MainMenu");
  Quit(d);
  EXPECT_EQ(Drive(d), 0);
}

}  // namespace

namespace {

TEST_F(RoadTest, CreditsScrollOverTheListAndAKeyBringsTheListBack) {
  ScreenDriver d;
  ToMenu(d)
      .Click(MAINMENU_SIGN_IN)
      .WaitForScreen("SignIn")
      .Frames(2)
      .Do([] {
        EXPECT_TRUE(IsControlHidden(SIGNIN_CREDITS_HOST));
        EXPECT_FALSE(IsControlHidden(SIGNIN_LIST));
        EXPECT_GT(CreditsTotalHeight(), 0);
      })
      .Click(SIGNIN_CREDITS)
      .WaitUntil("credits shown", [] { return !IsControlHidden(SIGNIN_CREDITS_HOST); })
      .Do([] {
        EXPECT_TRUE(IsControlHidden(SIGNIN_LIST));
        EXPECT_TRUE(IsControlHidden(SIGNIN_NAME));
      })
      // 28 pixels a second.
      .WaitUntil("scrolled", [] { return CreditsOffset() >= 20; })
      .Key(pf::VK_SPACE, " ")
      .WaitUntil("credits ended", [] { return IsControlHidden(SIGNIN_CREDITS_HOST); })
      .Frames(1)
      .Do([] {
        EXPECT_FALSE(IsControlHidden(SIGNIN_LIST));
        EXPECT_FALSE(IsControlHidden(SIGNIN_NAME));
        EXPECT_STREQ(GKGetEditText(SIGNIN_HEADING), GameText::Get(1, 4));
      })
      .Click(SIGNIN_BACK)
      .WaitForScreen("MainMenu");
  Quit(d);
  EXPECT_EQ(Drive(d), 0);
}

}  // namespace
