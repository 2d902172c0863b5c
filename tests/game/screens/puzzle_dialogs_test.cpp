// The puzzle's title, solved and series-complete dialogs in the real program
// on the stock data set (headless): a puzzle of series 0 loaded, the dialogs
// opened as the playfield and the run control open them, and answered with
// the mouse and keys.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/hotspot.h"
#include "engine/interface/button.h"
#include "engine/interface/editbox.h"
#include "game/framework/profile.h"
#include "game/framework/screens.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/part.h"
#include "game/machine/model/partanim.h"
#include "game/machine/model/parttype.h"
#include "game/machine/sim/runhooks.h"
#include "game/screens/blimble_solved.h"
#include "game/screens/blimble_title.h"
#include "game/screens/prof_type_solved.h"
#include "pf/constants.h"
#include "pf/headless.h"
#include "tests/game/screens/startup_fixture.h"

namespace {

namespace hl = pf::headless;

class PuzzleDialogsTest : public StartupTest {
 protected:
  void TearDown() override {
    // The parts first: they hold their types' records.
    ReleasePartPool();
    for (int32_t t = 0; t < kPartTypeCount; ++t) ReleasePartAnim(t);
    ResetPartTypeTable();
    StartupTest::TearDown();
  }
  // The first puzzle of series 0 made current, as the playfield does.
  // The part types loaded (the loading screen's work).
  static void FirstPuzzle() {
    ResetPartTypeTable();
    for (int32_t t = 0; t < kPartTypeCount; ++t) LoadPartType(t);
    // A fresh guest profile counts the shipped levels.
    UserProfile::Reset(nullptr, nullptr);
    UserProfile::SelectSeries(0);
    UserProfile::StartLevel(0);
    GameMode = 0;
    LoadMachine(UserProfile::GetLevelFileName(0, CurrentLevelInSeries + 1), 0);
  }
  static std::string TextOf(uint32_t id) {
    auto* box = dynamic_cast<GKIEditButton*>(GKFindButton(id));
    return box && box->GetText() ? box->GetText() : "";
  }
  void Click(uint32_t id) {
    GKHotspot* h = GKFindHotspot(id, 0);
    ASSERT_NE(h, nullptr) << id;
    ClickAt(Frame(), h->x + h->w / 2, h->y + h->h / 2);
  }
  // Runs the game; at frame 2 opens what `open` opens, answers each dialog
  // frame with `answer` (the frame's count within the dialog), then quits.
  void Play(const std::function<void()>& open, const std::function<void(int)>& answer) {
    int inDialog = 0;
    bool opened = false, done = false;
    probe = [&](int f) {
      if (f >= 2 && !opened) {
        opened = true;
        open();
        done = true;
        GKSetHotspotRedraw(1, 0, 0);
        hl::Close(Frame());
      } else if (opened && !done && DialogDepth >= 1) {
        answer(inDialog++);
      } else if (done && DialogDepth == 1) {
        hl::Type('O', "o");  // the quit question
      }
    };
    EXPECT_EQ(RunGame(), 0);
    EXPECT_TRUE(done);
  }
};

TEST_F(PuzzleDialogsTest, TheTitleShowsSeriesNumberAndTitleAndClosesByItsButton) {
  std::string title, series;
  Play(
      [&] {
        FirstPuzzle();
        RunBlimbleTitle();
      },
      [&](int n) {
        if (n == 1) {
          title = TextOf(TITLE_TEXT_ID);
          series = TextOf(TITLE_SERIES_ID);
          Click(TITLE_CLOSE_ID);
        }
      });
  EXPECT_EQ(title, Machine.title);
  EXPECT_FALSE(title.empty());
  EXPECT_EQ(series, std::string(UserProfile::GetSeriesName(0)) + " # 1");
}

struct SolvedCase {
  uint32_t button;
  int32_t runState;
  bool sameLevel;
};

class SolvedDialogTest : public PuzzleDialogsTest, public ::testing::WithParamInterface<SolvedCase> {};

TEST_P(SolvedDialogTest, EachButtonTellsTheRunWhatComesNextAndTheLevelIsSolved) {
  const SolvedCase c = GetParam();
  int32_t shown = -1, levelBefore = -1, levelAfter = -1;
  bool whew = false;
  Play(
      [&] {
        FirstPuzzle();
        levelBefore = CurrentLevel;
        RunState = RUN_SOLVED;
        shown = gRunHooks.runSolvedDialog();
        levelAfter = CurrentLevel;
      },
      [&](int n) {
        if (n == 1) {
          whew = GKFindHotspot(SOLVED_WHEW_ID, 0) != nullptr;
          Click(c.button);
        }
      });
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(whew);
  EXPECT_EQ(RunState, c.runState);
  EXPECT_TRUE(UserProfile::IsLevelSolved(levelBefore));
  EXPECT_EQ(levelAfter == levelBefore, c.sameLevel);
}

INSTANTIATE_TEST_SUITE_P(Buttons, SolvedDialogTest,
                         ::testing::Values(SolvedCase{SOLVED_NEXT_ID, RUN_STOPPED, false},
                                           SolvedCase{SOLVED_BACK_ID, RUN_STOPPED, true},
                                           SolvedCase{SOLVED_RESTART_ID, RUN_STOPPED, true},
                                           SolvedCase{SOLVED_AGAIN_ID, RUN_RUNNING, true}));

TEST_F(PuzzleDialogsTest, EscapeInTheSeriesCompleteDialogIsNotTheWholeGame) {
  bool complete = true;
  std::string text;
  bool longShown = true, shortShown = false;
  Play(
      [&] {
        FirstPuzzle();
        complete = RunProfTypeSolved();
      },
      [&](int n) {
        if (n == 1) {
          text = TextOf(TYPESOLVED_TEXT_ID);
          GKHotspot* l = GKFindHotspot(TYPESOLVED_LONG_FRAME_ID, 0);
          GKHotspot* s = GKFindHotspot(TYPESOLVED_SHORT_FRAME_ID, 0);
          longShown = l && !(l->flags & 4);
          shortShown = s && !(s->flags & 4);
          hl::Type(pf::VK_ESCAPE);
        }
      });
  EXPECT_FALSE(complete);
  EXPECT_EQ(TypeSolvedTopic(), 0);
  EXPECT_NE(text.find("tutoriel"), std::string::npos) << text;
  EXPECT_FALSE(longShown);
  EXPECT_TRUE(shortShown);
}

}  // namespace
