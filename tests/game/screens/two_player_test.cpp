// A two-player match through the real program on the stock data set
// (headless): the two-player sign-in chain, the turn clock running on the
// virtual clock and holding while a question is open, the end-turn button
// passing the turn, each round won by the player on turn who places the ramp
// from the bin and runs the machine, and the final score with the new match
// offered at the end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/hotspot.h"
#include "engine/interface/button.h"
#include "game/framework/game_text.h"
#include "game/framework/message_dialog.h"
#include "game/framework/profile.h"
#include "game/framework/screens.h"
#include "game/machine/edit/edithandles.h"
#include "game/machine/edit/editing.h"
#include "game/machine/edit/partsbin.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/sim/twoplayer.h"
#include "game/screens/blimble_title.h"
#include "game/screens/loadingparts.h"
#include "game/screens/mainmenu.h"
#include "game/screens/playfield.h"
#include "game/screens/playfield_2play.h"
#include "game/screens/signin.h"
#include "pf/constants.h"
#include "tests/game/screens/road_steps.h"
#include "tests/game/screens/startup_fixture.h"
#include "tests/support/screens/screen_driver.h"

namespace {

constexpr uint32_t kGamesNext = 31004, kGamesCancel = 31001, kPlayerNext = 31105;
constexpr int kRegionX = 160, kRegionY = 40;

TwoPlayerGame& Game() { return TwoPlayerGame::Instance(); }

// Where the current puzzle's solution puts its part from the bin.
bool RampPlace(int* x, int* y) {
  const char* slash = std::strrchr(MachineFileName, '\\');
  for (const builder::PuzzlePart& p : road::PuzzleOf(slash ? slash + 1 : MachineFileName).parts)
    if (p.bin) {
      *x = p.x;
      *y = p.y;
      return true;
    }
  return false;
}

class TwoPlayerMatchTest : public StartupTest {
 protected:
  static bool Showing(int group, int item) {
    const char* shown = MessageDialogText();
    return shown && std::strcmp(shown, GameText::Get(group, item)) == 0;
  }
  // The puzzle's title closed when it shows (it also closes by itself), then
  // the message naming the player on turn answered.
  static ScreenDriver& NextTurn(ScreenDriver& d, int player) {
    return d
        .WaitUntil("the turn message",
                   [player] {
                     int x = 0, y = 0;
                     if (!MessageDialogText() && ScreenDriver::ControlCentre(TITLE_CLOSE_ID, &x, &y))
                       SetDialogResult(static_cast<int32_t>(TITLE_CLOSE_ID));
                     const char* shown = MessageDialogText();
                     return shown && std::strstr(shown, GameText::Get(3, 12 + player)) != nullptr &&
                            std::strstr(shown, "vous de jouer") != nullptr;
                   })
        .Click(MESSAGE_FIRST_ID)
        .WaitUntil("turn message answered", [] { return DialogDepth == 0; })
        .Do([player] {
          EXPECT_EQ(Game().playerOnTurn, player);
          EXPECT_EQ(GKGetButtonFrame(P2_LAMP_FIRST), player == 0 ? 1 : 0);
          EXPECT_EQ(GKGetButtonFrame(P2_LAMP_SECOND), player == 1 ? 1 : 0);
        });
  }
  // The ramp taken from the bin and put down where the solution has it,
  // then the run; the round's message answered with its second button.
  static ScreenDriver& WinRound(ScreenDriver& d, const char* words) {
    return d
        .ClickWhere("the ramp in the bin",
                    [](int* x, int* y) {
                      const PartsBin& b = PartsBin::Instance();
                      if (b.layout.empty() || DialogDepth != 0) return false;
                      const PartsBin::Entry& e = b.layout[0];
                      *x = b.rect.x + e.x + e.width / 2;
                      *y = b.rect.y + e.y - b.scrollPosition + e.height / 2;
                      return true;
                    })
        .WaitUntil("carrying", [] { return EditAction == EDIT_CARRY; })
        .ClickWhere("the solution's place",
                    [](int* x, int* y) {
                      if (!RampPlace(x, y)) return false;
                      *x += CarryOffset.x + kRegionX;
                      *y += CarryOffset.y + kRegionY;
                      return true;
                    })
        .WaitUntil("put down", [] { return EditAction != EDIT_CARRY; })
        .Frames(2)
        .Click(PLAYFIELD_RUN)
        .WaitUntil(std::string("the round's message: ") + words, [words] {
          const char* shown = MessageDialogText();
          return shown && std::strstr(shown, words) != nullptr;
        })
        .Click(MESSAGE_SECOND_ID);
  }
};

TEST_F(TwoPlayerMatchTest, AMatchIsPlayedThroughSignInTurnsTheClockAndTheFinalScore) {
  int32_t before = 0;
  ScreenDriver d;
  road::ToMenu(d)
      .Click(MAINMENU_TWO_PLAYERS)
      .WaitForScreen("SignIn")
      .WaitForControl(SIGNIN_NAME)
      .Click(SIGNIN_OK)
      .WaitForControl(kGamesNext)
      .Do([] { EXPECT_EQ(Game().rounds, 3); })
      .Click(kGamesNext)
      .WaitUntil("first player", [] { return SignIn2PlayPlayer == 0 && GKFindHotspot(kPlayerNext, 0); })
      .Click(kPlayerNext)
      .WaitUntil("second player", [] { return SignIn2PlayPlayer == 1 && GKFindHotspot(kPlayerNext, 0); })
      .Click(kPlayerNext)
      .WaitForScreen("Playfield2Play")
      .Do([] {
        // A new match: the first two-player puzzle, no wins, the first player.
        EXPECT_EQ(GameMode, 2);
        EXPECT_STREQ(std::strrchr(MachineFileName, '\\') ? std::strrchr(MachineFileName, '\\') + 1 : MachineFileName,
                     "Blmb0500.lev");
        EXPECT_EQ(Game().wins[0], 0);
        EXPECT_EQ(Game().wins[1], 0);
        EXPECT_EQ(LevelBeforeMatch, 0);
      });
  NextTurn(d, 0)
      .Do([&] {
        // The whole turn, counted from the end of the message.
        EXPECT_LE(ClockRemaining, Game().turnSeconds[0] * 1000);
        EXPECT_GT(ClockRemaining, Game().turnSeconds[0] * 1000 - 500);
        before = ClockRemaining;
      })
      .Frames(20)
      .Do([&] {
        // About a second of the virtual clock has gone from the turn.
        EXPECT_LT(ClockRemaining, before - 500);
        EXPECT_GT(ClockRemaining, before - 2000);
      })
      // The menu's question stays open for two seconds: the clock holds.
      .Click(P2_MENU)
      .WaitUntil("leave the match?", [] { return Showing(3, 17); })
      .Do([&] { before = ClockRemaining; })
      .Frames(40)
      .Click(MESSAGE_SECOND_ID)
      .WaitUntil("question answered", [] { return DialogDepth == 0; })
      .Frames(2)
      .Do([&] {
        EXPECT_EQ(ScreenDriver::Screen(), "Playfield2Play");
        EXPECT_GT(ClockRemaining, before - 400);
        EXPECT_LE(ClockRemaining, before);
      })
      // The first player ends the turn at once.
      .Click(P2_END_TURN);
  NextTurn(d, 1).Do([] {
    EXPECT_LE(ClockRemaining, Game().turnSeconds[1] * 1000);
    EXPECT_GT(ClockRemaining, Game().turnSeconds[1] * 1000 - 500);
  });
  // Round 1 to the second player: one win short of the match (the result
  // message names the other as the one to beat), then the next puzzle.
  WinRound(d, "remporte le match");
  NextTurn(d, 0).Do([] {
    EXPECT_EQ(Game().wins[0], 0);
    EXPECT_EQ(Game().wins[1], 1);
    EXPECT_EQ(GKGetButtonFrame(P2_WINS_SECOND), 0);  // drawn from the strip, its own frame stays
  });
  // Round 2 to the first player (one win each), round 3 to the second: the
  // match is over.
  WinRound(d, "Match nul");
  NextTurn(d, 1).Do([] {
    EXPECT_EQ(Game().wins[0], 1);
    EXPECT_EQ(Game().wins[1], 1);
  });
  WinRound(d, "gagne la partie")
      // Back to the menu, and a new match offered.
      .WaitForControl(kGamesCancel)
      .Do([] {
        EXPECT_EQ(Game().wins[0], 1);
        EXPECT_EQ(Game().wins[1], 2);
        EXPECT_EQ(Game().playerOnTurn, 1);
        EXPECT_EQ(GameModeAfterMenu, 7);
        EXPECT_EQ(CurrentLevel, 0);  // the level before the match
      })
      .Click(kGamesCancel)
      .WaitForScreen("MainMenu")
      .WaitUntil("no dialog", [] { return DialogDepth == 0; });
  road::Quit(d);
  EXPECT_EQ(Drive(d, 40000), 0);
}

TEST_F(TwoPlayerMatchTest, LeavingByTheMenuGoesBackToTheLevelBeforeTheMatch) {
  ScreenDriver d;
  road::ToMenu(d)
      .Do([] {
        ProfileSignedIn = true;
        UserProfile::SetCurrentLevel(3);
      })
      .Click(MAINMENU_TWO_PLAYERS)
      .WaitForControl(kGamesNext)
      .Click(kGamesNext)
      .WaitUntil("first player", [] { return SignIn2PlayPlayer == 0 && GKFindHotspot(kPlayerNext, 0); })
      .Click(kPlayerNext)
      .WaitUntil("second player", [] { return SignIn2PlayPlayer == 1 && GKFindHotspot(kPlayerNext, 0); })
      .Click(kPlayerNext)
      .WaitForScreen("Playfield2Play");
  NextTurn(d, 0)
      .Do([] {
        EXPECT_EQ(LevelBeforeMatch, 3);
        EXPECT_EQ(UserProfile::GetCurrentSeries(), kTwoPlayerSeries);
      })
      .Click(P2_MENU)
      .WaitUntil("leave the match?", [] { return Showing(3, 17); })
      .Click(MESSAGE_FIRST_ID)
      .WaitForScreen("MainMenu")
      .Do([] {
        EXPECT_EQ(CurrentLevel, 3);
        EXPECT_EQ(GameMode, 7);
      })
      .WaitUntil("no dialog", [] { return DialogDepth == 0; });
  road::Quit(d);
  EXPECT_EQ(Drive(d, 40000), 0);
}

}  // namespace
