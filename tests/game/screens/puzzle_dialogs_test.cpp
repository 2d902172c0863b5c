// The puzzle's title, solved and series-complete dialogs in the real program
// on the stock data set (headless): a puzzle of series 0 loaded, the dialogs
// opened as the playfield and the run control open them, and answered with
// the mouse and keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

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
#include "game/machine/edit/editing.h"
#include "game/machine/edit/picking.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/runcontrol.h"
#include "game/machine/sim/runhooks.h"
#include "game/screens/blimble_solved.h"
#include "game/screens/blimble_title.h"
#include "game/screens/part_info.h"
#include "game/screens/playfield.h"
#include "game/screens/prof_dialog.h"
#include "game/screens/prof_type_solved.h"
#include "game/screens/screen_pattern.h"
#include "game/screens/signin.h"
#include "pf/constants.h"
#include "pf/headless.h"
#include "tests/game/screens/road_steps.h"
#include "tests/game/screens/startup_fixture.h"
#include "tests/support/screens/screen_driver.h"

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

// ---- The professor's introduction and help -------------------------------------------------

TEST(ProfPageTest, FieldsAreVoicesThenIconsThenText) {
  struct Case {
    const char* line;
    std::vector<int32_t> voices, icons;
    const char* text;
  } cases[] = {
      {"010101020000!014!025Bonjour", {101, 102}, {14, 25}, "Bonjour"},
      {"0101!014Bonjour", {101}, {14}, "Bonjour"},  // icons end the voices without a 0 field
      {"01010000!014!025Bonjour", {101}, {14, 25}, "Bonjour"},
      {"0000Sans voix", {}, {}, "Sans voix"},
      {"!013Une icone", {}, {13}, "Une icone"},
      {"Texte seul", {}, {}, "Texte seul"},
      {"012", {}, {}, "012"},          // a field cut short is text
      {"!01xTexte", {}, {}, "!01xTexte"},  // a label that is not three digits
      {"", {}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const ProfPage p = ParseProfPage(c.line);
    EXPECT_EQ(std::vector<int32_t>(p.voices, p.voices + p.voiceCount), c.voices);
    EXPECT_EQ(std::vector<int32_t>(p.icons, p.icons + p.iconCount), c.icons);
    EXPECT_EQ(p.text, c.text);
  }
  EXPECT_EQ(ParseProfPage(nullptr).text, "");
}

TEST_F(PuzzleDialogsTest, HelpTextsFallBackFromTheModeToTheControlToTheWorkshop) {
  struct Case {
    int32_t id, mode, voice;
  } cases[] = {
      {25002, 0, 5},   // the puzzles' own text of the hints button
      {25002, 1, 4},   // free building has none: the control's
      {25015, 1, 11},  // reset in free building clears the machine
      {25015, 0, 10},
      {24999, 0, 1},   // nothing of its own: the workshop's text
      {-5, 2, 1},
  };
  std::vector<int32_t> voices;
  std::string body;
  Play(
      [&] {
        for (const Case& c : cases) voices.push_back(ProfHelpVoice(ProfHelpText(c.id, c.mode)));
        body = ProfHelpBody(ProfHelpText(25036, 0));
      },
      [](int) {});
  ASSERT_EQ(voices.size(), std::size(cases));
  for (size_t i = 0; i < voices.size(); ++i) EXPECT_EQ(voices[i], cases[i].voice) << cases[i].id << " " << cases[i].mode;
  EXPECT_EQ(body.rfind("Lance la machine", 0), 0u) << body;
}

struct IntroCase {
  int32_t series;
  int32_t lastPage;
  bool closesFromLastPage;  // series 0: its next button closes the dialog on the last page
};

class ProfIntroTest : public PuzzleDialogsTest, public ::testing::WithParamInterface<IntroCase> {};

// Next through every page: previous appears from page 1, next stays (series 0,
// where it then closes) or hides on the last page; shown once per series.
TEST_P(ProfIntroTest, PagesThroughItsSectionOncePerSeries) {
  const IntroCase c = GetParam();
  std::vector<int32_t> pages;
  std::vector<bool> previousShown, nextShown;
  std::vector<std::string> texts;
  int32_t lastPage = -1, dialogsAfter = -1;
  uint32_t flagsAfter = 0;
  bool closedByNext = false;
  Play(
      [&] {
        UserProfile::Reset(nullptr, nullptr);
        UserProfile::SelectSeries(c.series);
        Profile.shownHelpFlags = 0;
        RunProfIntro();
        flagsAfter = Profile.shownHelpFlags;
        const int32_t before = frame;
        RunProfIntro();  // its bit is set now: nothing runs
        dialogsAfter = frame - before;
      },
      [&](int n) {
        if (n % 30 != 1) return;  // the button's press plays out between clicks
        lastPage = ProfIntroLastPage();
        pages.push_back(ProfIntroPage());
        previousShown.push_back(!IsControlHidden(PROFINTRO_PREVIOUS_ID));
        nextShown.push_back(!IsControlHidden(PROFINTRO_NEXT_ID));
        texts.push_back(TextOf(PROFINTRO_TEXT_ID));
        if (ProfIntroPage() < ProfIntroLastPage() || (c.closesFromLastPage && !closedByNext)) {
          closedByNext = ProfIntroPage() == ProfIntroLastPage();
          Click(PROFINTRO_NEXT_ID);
        } else {
          Click(PROFINTRO_CLOSE_ID);
        }
      });
  EXPECT_EQ(lastPage, c.lastPage);
  std::vector<int32_t> want;
  for (int32_t p = 0; p <= c.lastPage; ++p) want.push_back(p);
  EXPECT_EQ(pages, want);
  ASSERT_EQ(previousShown.size(), want.size());
  for (size_t p = 0; p < want.size(); ++p) {
    EXPECT_EQ(previousShown[p], p > 0) << p;
    EXPECT_EQ(nextShown[p], c.closesFromLastPage || static_cast<int32_t>(p) < c.lastPage) << p;
    EXPECT_FALSE(texts[p].empty()) << p;
    if (p > 0) {
      EXPECT_NE(texts[p], texts[p - 1]) << p;
    }
  }
  EXPECT_EQ(closedByNext, c.closesFromLastPage);
  EXPECT_EQ(flagsAfter, 1u << c.series);
  EXPECT_EQ(dialogsAfter, 0);
}

INSTANTIATE_TEST_SUITE_P(Series, ProfIntroTest,
                         ::testing::Values(IntroCase{0, 2, true}, IntroCase{1, 1, false}, IntroCase{3, 2, false}));

// "Montre-moi" closes the help and keeps the mouse; a click on a control
// of the screen then opens the help on that control (with no text of its
// own: the workshop's), and that dialog starts with the help cursor off.
TEST_F(PuzzleDialogsTest, TheHelpCursorExplainsTheControlClicked) {
  std::vector<std::string> texts;
  bool cursorAfterFirst = false, cursorInSecond = true;
  uint32_t pointed = 0;
  int stage = 0, dialogFrames = 0;
  probe = [&](int f) {
    if (f > 600 && stage < 3) {
      ADD_FAILURE() << "stuck at stage " << stage;
      stage = 3;
      hl::Close(Frame());
      return;
    }
    if (stage == 0 && f >= 2) {
      stage = 1;
      RunProfDialog(22200);
      cursorAfterFirst = ProfHelpCursorOn();
      for (GKHotspot* h = GKFirstHotspot(); h; h = h->next)
        if (h->id != PROFHELP_CURSOR_HOTSPOT_ID && !(h->flags & (GK_HOT_HIDDEN | GK_HOT_DISABLED)) && h->w > 0 &&
            h->h > 0) {
          pointed = h->id;
          ClickAt(Frame(), h->x + h->w / 2, h->y + h->h / 2);
          break;
        }
      dialogFrames = 0;
      stage = 2;
    } else if ((stage == 1 || stage == 2) && DialogDepth >= 1) {
      if (++dialogFrames != 2) return;
      texts.push_back(TextOf(PROFHELP_TEXT_ID));
      if (stage == 1) {
        Click(PROFHELP_CURSOR_ID);
      } else {
        cursorInSecond = ProfHelpCursorOn();
        Click(PROFHELP_CLOSE_ID);
      }
    } else if (stage == 2 && DialogDepth == 0 && texts.size() == 2) {
      stage = 3;
      hl::Close(Frame());
    } else if (stage == 3 && DialogDepth == 1) {
      hl::Type('O', "o");  // the quit question
    }
  };
  EXPECT_EQ(RunGame(), 0);
  EXPECT_TRUE(cursorAfterFirst);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].rfind("Je suis l", 0), 0u) << texts[0];
  EXPECT_EQ(texts[1].rfind("Voici ton atelier", 0), 0u) << pointed << ": " << texts[1];
  EXPECT_FALSE(cursorInSecond);
  EXPECT_FALSE(ProfHelpCursorOn());
}

// On the puzzle playfield: the help, "Montre-moi", then a click on the
// puzzle's own ball (a locked part) shows the ball's information (its type's
// name and text) with the ball selected while it shows, and the cursor ends
// with it, as it does for a control; the cursor picked again, a click on the
// run control explains that control instead of starting the machine.
TEST_F(PuzzleDialogsTest, TheHelpCursorOnThePlayfieldShowsAPartsInformationAndAControlsHelp) {
  Part* ball = nullptr;
  Part* selectedInDialog = nullptr;
  std::string name, text, runHelp;
  int32_t type = -1, cursorOverBall = 0, cursorOverRun = 0;
  bool cursorAfterInfo = false;
  auto cursorShape = [] {
    GKHotspot* h = GKFindHotspot(PROFHELP_CURSOR_HOTSPOT_ID, 0);
    return h ? h->cursorId : -1;
  };
  auto ballCentre = [&](int* x, int* y) {
    ball = nullptr;
    for (Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kMovingMask))
      if (p->type == 0) ball = p;
    if (!ball) return false;
    GKRect r;
    GetPartScreenRect(ball, r);
    *x = r.x + r.w / 2;
    *y = r.y + r.h / 2;
    return true;
  };
  ScreenDriver d;
  road::PuzzlePlayfield(road::SignInNewPlayerForPuzzles(road::ToMenu(d), "Ann"))
      .Click(PLAYFIELD_HELP)
      .WaitForControl(PROFHELP_CURSOR_ID)
      .Frames(2)
      .Click(PROFHELP_CURSOR_ID)
      .WaitUntil("the help cursor", [] { return DialogDepth == 0 && ProfHelpCursorOn(); })
      .MoveTo([&](int* x, int* y) { ballCentre(x, y); })
      .Frames(2)
      .Do([&] { cursorOverBall = cursorShape(); })
      .ClickWhere("the ball", ballCentre)
      .WaitForControl(INFO_CLOSE_ID)
      .Frames(2)
      .Do([&] {
        name = TextOf(INFO_NAME_ID);
        text = TextOf(INFO_DESCRIPTION_ID);
        type = InfoPartType();
        selectedInDialog = SelectedPart;
      })
      .Click(INFO_CLOSE_ID)
      .WaitUntil("the information closed", [] { return DialogDepth == 0; })
      .Frames(2)
      .Do([&] { cursorAfterInfo = ProfHelpCursorOn(); })
      .Click(PLAYFIELD_HELP)
      .WaitForControl(PROFHELP_CURSOR_ID)
      .Frames(2)
      .Click(PROFHELP_CURSOR_ID)
      .WaitUntil("the help cursor again", [] { return DialogDepth == 0 && ProfHelpCursorOn(); })
      .Hover(PLAYFIELD_RUN)
      .Frames(2)
      .Do([&] { cursorOverRun = cursorShape(); })
      .Click(PLAYFIELD_RUN)
      .WaitForControl(PROFHELP_CLOSE_ID)
      .Frames(2)
      .Do([&] {
        runHelp = TextOf(PROFHELP_TEXT_ID);
        EXPECT_EQ(RunState & RUN_RUNNING, 0) << "the machine did not start";
        EXPECT_FALSE(ProfHelpCursorOn());
      })
      .Click(PROFHELP_CLOSE_ID)
      .WaitUntil("the help closed", [] { return DialogDepth == 0; })
      .Frames(2);
  road::Quit(road::BackToMenu(d));
  EXPECT_EQ(Drive(d), 0);
  EXPECT_EQ(cursorOverBall, 10);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(name, "Balle");
  EXPECT_EQ(text.rfind("Une balle de caoutchouc", 0), 0u) << text;
  EXPECT_EQ(selectedInDialog, ball);
  EXPECT_NE(SelectedPart, ball);
  EXPECT_FALSE(cursorAfterInfo);
  EXPECT_EQ(cursorOverRun, 10);
  const char* entry = ProfHelpText(static_cast<int32_t>(PLAYFIELD_RUN), 0);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(runHelp, ProfHelpBody(entry));
}

// The puzzle's title over the sign-in screen: the title's text box repaints
// what lies behind it, the sign-in list's bar among it, whose drawing asks for
// the sign-in button again; that redraw waits until the dialog has closed
// instead of painting the button over the dialog's frame.
TEST_F(PuzzleDialogsTest, TheScreenBeneathADialogDoesNotDrawOverIt) {
  hl::Image before, during, after;
  GKRect overlap;
  ScreenDriver d;
  road::ToMenu(d)
      .Do([] { ShowSignIn(4); })
      .WaitForScreen("SignIn")
      .Frames(5)
      .Do([&] { before = hl::Snapshot(Frame()); })
      .Open([] {
        FirstPuzzle();
        RunBlimbleTitle();
      })
      .WaitUntil("the title", [] { return DialogDepth > 0 && GKFindHotspot(TITLE_CLOSE_ID, 0); })
      .Frames(10)
      .Do([&] {
        during = hl::Snapshot(Frame());
        GKHotspot* dialog = GKFindHotspot(DIALOG_BACKGROUND_ID, 0);
        GKHotspot* button = GKFindHotspot(SIGNIN_OK, 0);
        ASSERT_TRUE(dialog && button);
        overlap = GKRect(dialog->x, dialog->y, dialog->w, dialog->h);
        overlap.Intersect(GKRect(button->x, button->y, button->w, button->h));
        SetDialogResult(TITLE_CLOSE_ID);
      })
      .WaitUntil("the title closed", [] { return DialogDepth == 0; })
      .Frames(3)
      .Do([&] { after = hl::Snapshot(Frame()); })
      .Click(SIGNIN_BACK)
      .WaitForScreen("MainMenu");
  road::Quit(d);
  EXPECT_EQ(Drive(d), 0);
  ASSERT_GT(overlap.w * overlap.h, 0) << "the button lies partly under the dialog";
  // Where the dialog covers the button, the dialog shows; the button is whole again after it.
  int covered = 0, back = 0, all = 0;
  for (int32_t y = overlap.y; y < overlap.y + overlap.h; ++y)
    for (int32_t x = overlap.x; x < overlap.x + overlap.w; ++x, ++all) {
      covered += during.At(x, y) != before.At(x, y);
      back += after.At(x, y) == before.At(x, y);
    }
  EXPECT_GT(covered, all / 2) << covered << " of " << all;
  EXPECT_EQ(back, all);
}
