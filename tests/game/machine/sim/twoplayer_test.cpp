// Two-player turns: a match played headless in the editing loop with the
// turn timer on the virtual clock, the scores and result messages, and the
// next puzzle.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/random.h"
#include "game/framework/profile.h"
#include "game/framework/screens.h"
#include "game/machine/files/machinefile.h"
#include "tests/game/machine/edit/bin_fixture.h"

namespace {

using namespace bin_fixture;

class TwoPlayerTest : public BinTest {
 protected:
  void SetUp() override {
    BinTest::SetUp();
    InstallTwoPlayerHooks();
    gEditorHooks.messageText = [](const char* text, const char* first, const char* second) {
      Messages().push_back(std::string(text) + " [" + (first ? first : "") + "|" + (second ? second : "") + "]");
      if (Answers().empty()) return -1;
      const int32_t a = Answers().front();
      Answers().erase(Answers().begin());
      return a;
    };
    gRunHooks.showTurnClock = [](int32_t ms) { Messages().push_back("clock " + std::to_string(ms)); };
    Messages().clear();
    Answers().clear();
    // Seven two-player puzzles (levels 5 to 11), the first current.
    UserProfile::ResetState();
    Profile.levelCount = 12;
    const int32_t starts[7] = {0, 1, 2, 3, 4, 5, 12};
    std::memcpy(SeriesStartTable, starts, sizeof(starts));
    UserProfile::SetCurrentLevel(5);
    GKResetDefaultRandom();
    GameMode = 2;
    TwoPlayerGame& g = Game();
    std::strcpy(g.names[0], "Ana");
    std::strcpy(g.names[1], "Bob");
    g.turnSeconds[0] = 10;
    g.turnSeconds[1] = 20;
    g.rounds = 3;
    g.lastLevel = CurrentLevel;
    g.playerOnTurn = 1;  // the match starts with player 0 on turn
    g.turnDeadline = pf::TimeMs();
    RunFrameLimit = 5;
  }
  void TearDown() override {
    RunFrameLimit = kNoFrameLimit;
    UserProfile::ResetState();
    DialogDepth = 0;
    BinTest::TearDown();
  }
  static TwoPlayerGame& Game() { return TwoPlayerGame::Instance(); }
  static std::vector<std::string>& Messages() {
    static std::vector<std::string> log;
    return log;
  }
  static std::vector<int32_t>& Answers() {
    static std::vector<int32_t> a;
    return a;
  }
  // Frames of the editing loop for ms of virtual time.
  static void For(uint32_t ms) {
    const uint32_t end = pf::TimeMs() + ms;
    while (!pf::TimeReached(pf::TimeMs(), end)) Frame();
  }
};

TEST_F(TwoPlayerTest, TurnsPassAtTheDeadlineOnTheVirtualClock) {
  Frame();
  EXPECT_EQ(Game().playerOnTurn, 0);
  EXPECT_EQ(Game().turnActive, 1);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"clock 10000", "t3/4 Ana [t0/0|]"}));
  EXPECT_EQ(Machine.background, kTurnBackground[0]);
  EXPECT_EQ(sounds.log.front(), "play 3064 0");
  const uint32_t start = pf::TimeMs();
  // Ana takes a part and puts it down; a second part is refused.
  for (int32_t i = 0; i < 2; ++i) InBin(11);
  ASSERT_TRUE(InitPartsBin(kBinId, kBarId));
  Frame();
  ClickIcon(11);
  ASSERT_NE(SelectedPart, nullptr);
  Part* placed = SelectedPart;
  MoveTo(200, 150);
  ClickAt(200, 150);
  EXPECT_EQ(Game().placedPart, placed);
  EXPECT_FALSE(Game().MayPick());
  ClickIcon(11);
  EXPECT_EQ(SelectedPart, nullptr);
  EXPECT_EQ(editor_fixture::Dialogs().back(), "message 3/8 button 0/0");

  // The turn passes only once its ten seconds are up.
  Messages().clear();
  For(10000 - (pf::TimeMs() - start) - 60);
  EXPECT_EQ(Game().playerOnTurn, 0);
  For(120);
  EXPECT_EQ(Game().playerOnTurn, 1);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"clock 20000", "t3/4 Bob [t0/0|]"}));
  EXPECT_EQ(Machine.background, kTurnBackground[1]);
  // A new turn forgets the parts of the last one: Bob may take one.
  EXPECT_EQ(Game().placedPart, nullptr);
  EXPECT_TRUE(Game().MayPick());
  ClickIcon(11);
  EXPECT_NE(SelectedPart, nullptr);
}

TEST_F(TwoPlayerTest, TheTurnNeverPassesWhileADialogIsOpenOrTheMachineRuns) {
  Frame();
  ASSERT_EQ(Game().playerOnTurn, 0);
  Game().turnDeadline = pf::TimeMs() - 1000;
  DialogDepth = 1;
  Game().UpdateTurn();
  EXPECT_EQ(Game().playerOnTurn, 0);
  DialogDepth = 0;
  RunState = RUN_RUNNING;
  Game().UpdateTurn();
  EXPECT_EQ(Game().playerOnTurn, 0);
  RunState = RUN_STOPPED;
  Game().UpdateTurn();
  EXPECT_EQ(Game().playerOnTurn, 1);
  // A new puzzle starts a turn at once.
  UserProfile::SetCurrentLevel(6);
  Game().UpdateTurn();
  EXPECT_EQ(Game().playerOnTurn, 1);  // switched twice: the puzzle's and the turn's
  EXPECT_EQ(Game().lastLevel, 6);
  // Outside two-player mode nothing happens.
  GameMode = 0;
  Game().turnDeadline = pf::TimeMs() - 1000;
  Game().UpdateTurn();
  EXPECT_EQ(Game().playerOnTurn, 1);
}

TEST_F(TwoPlayerTest, ScoresOfThreeAndFourRounds) {
  struct Case {
    int32_t rounds;
    std::vector<int32_t> winners;  // the player on turn at each solved run
    std::vector<std::string> lastMessages;
    bool over;
  };
  const Case cases[] = {
      // h = 1: a first win of Ana shows the result naming Bob first, a second ends the match.
      {3, {0}, {"t3/5 Bob Anat3/6 [t0/8|t0/11]"}, false},
      {3, {0, 0}, {"t3/11 Ana [t0/8|t0/12]"}, true},
      {3, {1, 0}, {"t3/7 [t0/8|t0/11]"}, false},
      {5, {1}, {"t3/10 Bob [t0/8|t0/11]"}, false},
      // Two wins each of four: over, and the final message names player 0.
      {4, {0, 1, 0, 1}, {"t3/11 Ana [t0/8|t0/12]"}, true},
  };
  for (const Case& c : cases) {
    ResetTwoPlayerGame();
    GameMode = 2;
    std::strcpy(Game().names[0], "Ana");
    std::strcpy(Game().names[1], "Bob");
    Game().rounds = c.rounds;
    Messages().clear();
    for (int32_t w : c.winners) {
      Messages().clear();
      Game().playerOnTurn = w;
      RunState = RUN_SOLVED;
      Game().ScoreSolvedRun();
      EXPECT_EQ(RunState, RUN_STOPPED);
    }
    EXPECT_EQ(Messages(), c.lastMessages) << c.rounds << " rounds, " << c.winners.size() << " runs";
    EXPECT_EQ(GameMode == 7, c.over);
    EXPECT_EQ(GameModeAfterMenu == 2, c.over);
    if (!c.over) {
      EXPECT_EQ(Game().turnActive, 1);
      EXPECT_EQ(Game().playerOnTurn, c.winners.back() ^ 1);
    }
  }
}

TEST_F(TwoPlayerTest, TheFirstButtonReplaysTheMachineAndTheMatchGoesOnWithAnotherPuzzle) {
  const int32_t before = CurrentLevel;
  Answers() = {1, 1, 0};
  Game().playerOnTurn = 1;
  RunState = RUN_SOLVED;
  Game().ScoreSolvedRun();
  EXPECT_EQ(Messages().size(), 3u);  // shown again after each replay
  EXPECT_EQ(Game().wins[1], 1);
  EXPECT_TRUE(UserProfile::IsLevelSolved(before));
  EXPECT_NE(CurrentLevel, before);
  EXPECT_GE(CurrentLevel, 5);
  EXPECT_LT(CurrentLevel, 12);
  EXPECT_EQ(GameMode, 2);
  EXPECT_EQ(RunState, RUN_STOPPED);
}

TEST_F(TwoPlayerTest, ASeriesOfOnePuzzleKeepsItInsteadOfDrawingForEver) {
  const int32_t starts[7] = {0, 1, 2, 3, 4, 5, 6};
  std::memcpy(SeriesStartTable, starts, sizeof(starts));
  Profile.levelCount = 6;
  UserProfile::SetCurrentLevel(5);
  RunState = RUN_SOLVED;
  Game().ScoreSolvedRun();
  EXPECT_EQ(CurrentLevel, 5);
  EXPECT_EQ(RunState, RUN_STOPPED);
}

TEST(TwoPlayerTexts, NamesFillOnlyTheirPlaces) {
  char out[32];
  FillNames(out, sizeof(out), "%s et %s %d%n %%", "Ana", "Bob");
  EXPECT_STREQ(out, "Ana et Bob %d%n %");
  FillNames(out, sizeof(out), "%s%s%s%s", "a", nullptr, "c");
  EXPECT_STREQ(out, "ac");
  FillNames(out, 8, "0123456789%s", "x");
  EXPECT_STREQ(out, "0123456");
  FillNames(out, sizeof(out), nullptr, "x");
  EXPECT_STREQ(out, "");
}

}  // namespace
