// The tutorial: its script's choice of words for every step, seen or not and
// met or not (the ids worked out by hand from the tutorial's rules), and the
// whole tutorial played through the real program on the stock data set
// (headless): parts taken from the bin with the mouse, the preferences, the
// description and title typed, a goal, a hint marker, fix-all, the save and
// the way back to the menu, with the quit question and a save that fails.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/hotspot.h"
#include "engine/core/text.h"
#include "engine/core/volume.h"
#include "engine/interface/editbox.h"
#include "engine/interface/scrollbar.h"
#include "game/framework/game_text.h"
#include "game/framework/message_dialog.h"
#include "game/framework/screens.h"
#include "game/framework/voice_clips.h"
#include "game/framework/win_control.h"
#include "game/machine/draw/playfieldregion.h"
#include "game/machine/edit/editing.h"
#include "game/machine/edit/hintmarkers.h"
#include "game/machine/edit/partsbin.h"
#include "game/machine/edit/picking.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/goals.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/partlist.h"
#include "game/screens/hints.h"
#include "game/screens/mainmenu.h"
#include "game/screens/playfield.h"
#include "game/screens/preferences.h"
#include "game/screens/screen_pattern.h"
#include "game/screens/signin.h"
#include "game/screens/solution_dialog.h"
#include "game/screens/tutorial.h"
#include "pf/constants.h"
#include "pf/fs.h"
#include "pf/headless.h"
#include "tests/game/screens/road_steps.h"
#include "tests/game/screens/startup_fixture.h"
#include "tests/support/platform/save_faults.h"
#include "tests/support/screens/screen_driver.h"

namespace {

namespace hl = pf::headless;

// ---- The script's choice of words ----------------------------------------------------------------

struct PrepareCase {
  uint32_t step;
  bool seen;
  bool met;
  int32_t textId;
  bool showMe;
};

// By hand from the rules: a base of 10000, 10001 (met or seen, not both) or
// 10003 (both), plus each step's offset.
const PrepareCase kPrepareCases[] = {
    {2, false, false, 10002, false},   {2, true, false, 10004, false},   {2, false, true, 10003, true},
    {2, true, true, 10005, true},      {4, false, false, 10006, false},  {4, true, false, 10007, false},
    {4, false, true, 10007, true},     {4, true, true, 10008, true},     {8, false, false, 10009, false},
    {8, true, false, 10011, false},    {8, false, true, 10010, true},    {8, true, true, 10012, true},
    {16, false, false, 10013, false},  {16, true, false, 10015, false},  {16, false, true, 10014, true},
    {16, true, true, 10016, true},     {32, false, false, 10021, false}, {32, true, false, 10023, true},
    {32, false, true, 10022, true},    {32, true, true, 10024, true},    {64, false, false, 10017, false},
    {64, true, false, 10019, true},    {64, false, true, 10018, true},   {64, true, true, 10020, true},
    {128, false, false, 10025, false}, {128, true, false, 10026, false}, {128, false, true, 10026, true},
    {128, true, true, 10028, true},    {256, false, false, 10027, false}, {256, true, false, 10028, true},
    {256, false, true, 10028, true},   {256, true, true, 10030, true},
    // Never seen nor met.
    {512, false, false, 10029, false}, {1024, false, false, 10032, false},
};

class PrepareTest : public ::testing::TestWithParam<PrepareCase> {
 protected:
  void SetUp() override { ResetTutorial(); }
  void TearDown() override { ResetTutorial(); }
};

// The machine's facts say met for the steps that follow the machine; the
// others are met by their bit. Steps below are complete.
TEST_P(PrepareTest, TheStepsWordsAndShowMeFollowSeenAndMet) {
  const PrepareCase c = GetParam();
  TutorialFacts facts;
  Tutorial.stepBits = c.step - 1;
  Tutorial.seenBits = (c.step - 1) | (c.seen ? c.step : 0);
  // After the introduction step 2 counts as seen.
  Tutorial.introductionShown = c.step != 2 || c.seen;
  if (c.met) {
    switch (c.step) {
      case 2: facts.partCount = 5; break;
      case 8: facts.description = true; break;
      case 16: facts.title = true; break;
      case 32: facts.goals = true; break;
      case 64: facts.markers = true; break;
      default: Tutorial.conditionBits |= c.step; break;
    }
  }
  PrepareTutorialStep(facts);
  EXPECT_EQ(TutorialTextId(), c.textId);
  EXPECT_EQ(Tutorial.voiceNumber, c.textId - 9999);
  EXPECT_EQ(Tutorial.actionHidden, c.showMe ? 0 : TUTORIAL_ACTION_HIDDEN);
  EXPECT_EQ(CurrentTutorialStep(), static_cast<int32_t>(c.step));
  EXPECT_EQ(Tutorial.stepBits, c.step - 1);
  // The steps up to 16 are seen once their words are shown; the later ones
  // only by a press of next.
  EXPECT_EQ((Tutorial.seenBits & c.step) != 0, c.seen || c.step <= 16);
}

INSTANTIATE_TEST_SUITE_P(EveryStep, PrepareTest, ::testing::ValuesIn(kPrepareCases));

TEST(TutorialScriptTest, TheIntroductionComesOnceThenStepOneIsCompleteWithStepTwosWords) {
  ResetTutorial();
  PrepareTutorialStep(TutorialFacts{});
  EXPECT_EQ(TutorialTextId(), 10000);
  EXPECT_EQ(Tutorial.actionHidden, TUTORIAL_ACTION_HIDDEN);
  EXPECT_TRUE(Tutorial.introductionShown);
  EXPECT_EQ(Tutorial.stepBits, 0u);
  EXPECT_EQ(CurrentTutorialStep(), 1);

  PrepareTutorialStep(TutorialFacts{});
  EXPECT_EQ(TutorialTextId(), 10002);
  EXPECT_EQ(Tutorial.actionHidden, TUTORIAL_ACTION_HIDDEN);
  EXPECT_EQ(Tutorial.stepBits, 1u);
  EXPECT_EQ(Tutorial.seenBits, 3u);
  EXPECT_EQ(Tutorial.conditionBits & 1u, 1u);
  EXPECT_EQ(CurrentTutorialStep(), 2);
  ResetTutorial();
}

// Bits 2, 8 and 16 follow the machine both ways; 32 and 64 are only ever set.
TEST(TutorialScriptTest, ConditionsFollowTheMachineExceptGoalsAndMarkersWhichStay) {
  ResetTutorial();
  Tutorial.introductionShown = true;
  Tutorial.stepBits = 1;
  TutorialFacts all;
  all.partCount = 5;
  all.title = all.description = all.goals = all.markers = true;
  PrepareTutorialStep(all);
  EXPECT_EQ(Tutorial.conditionBits, 2u | 8u | 16u | 32u | 64u);
  TutorialFacts four;
  four.partCount = 4;
  PrepareTutorialStep(four);
  EXPECT_EQ(Tutorial.conditionBits, 32u | 64u);
  EXPECT_EQ(TutorialTextId(), 10004);
  ResetTutorial();
}

TEST(TutorialScriptTest, TheCurrentStepIsTheLowestNotCompletedAndTheLastIsNeverCompleted) {
  ResetTutorial();
  EXPECT_EQ(CurrentTutorialStep(), 1);
  Tutorial.stepBits = 1 | 2 | 8;
  EXPECT_EQ(CurrentTutorialStep(), 4);
  Tutorial.stepBits = 0xFFFFFFFFu;
  EXPECT_EQ(CurrentTutorialStep(), 1024);
  EndTutorial();
  EXPECT_EQ(Tutorial.stepBits, 0u);
  EXPECT_EQ(CurrentTutorialStep(), 1);
  ResetTutorial();
}

// ---- Through the real program ----------------------------------------------------------------------

int32_t Parts() {
  int32_t n = 0;
  for (Part* p = StaticPartList.next; p; p = p->next) ++n;
  for (Part* p = MovingPartList.next; p; p = p->next) ++n;
  return n;
}

bool Shown(uint32_t id) {
  int x = 0, y = 0;
  return ScreenDriver::ControlCentre(id, &x, &y);
}

std::string BoxText(uint32_t id) {
  const char* t = GKGetEditText(id);
  return t ? t : "";
}

// A point of the playfield in the main buffer.
void PlayfieldPoint(int px, int py, int* x, int* y) {
  const GKRect& r = PlayfieldRegion::Rect();
  *x = r.x + px;
  *y = r.y + py;
}

Part* FirstPlaced() { return FirstPart(kPlayfieldMask); }

void OverPart(int* x, int* y) {
  GKRect r;
  GetPartScreenRect(FirstPlaced(), r);
  *x = r.x + r.w / 2;
  *y = r.y + r.h / 2;
}

bool OnGoalHandle(int* x, int* y) {
  GKRect r;
  GetPartScreenRect(FirstPlaced(), r);
  *x = r.x + r.w / 2;
  *y = r.y - 9;
  return true;
}

// The parts of the machine built, in a row near the top of the playfield;
// clicks that end an edit land far below them.
constexpr int kRowY = 60, kFirstX = 60, kStepX = 80;
constexpr int kEmptyX = 300, kEmptyY = 330;

// What the test saw of each step dialog.
struct Seen {
  int32_t textId;
  int32_t step;
  bool showMe;
  bool textMatches;  // the box holds line textId of "PROFESSOR.GKT"
  int32_t dialogDepth;
  int32_t stepDepth;
  bool fitsMatchesBar;  // the ruler shows exactly while the bar is collapsed
};

class TutorialTest : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    seen.clear();
    handled = 0;
  }
  // From the menu's tutorial control, as the guest.
  static ScreenDriver& ToTutorial(ScreenDriver& d) {
    return road::ToMenu(d)
        .Click(MAINMENU_TUTORIAL)
        .WaitForScreen("SignIn")
        .WaitForControl(SIGNIN_NAME)
        .Click(SIGNIN_OK)
        .WaitForScreen("PlayfieldHowTo");
  }
  // The next step dialog: what it shows is kept.
  static ScreenDriver& Dialog(ScreenDriver& d) {
    return d
        .WaitUntil("a tutorial dialog",
                   [] { return TutorialDialogsShown() > handled && Shown(PROFHOWTO_NEXT_ID); })
        .Frames(2)
        .Do([] {
          handled = TutorialDialogsShown();
          const GKText* table = GKFindText(TutorialTextId());
          const char* line = table ? table->GetString(TutorialTextId()) : nullptr;
          const GKIScrollBar* bar = FindScrollBar(PROFHOWTO_SCROLL_ID);
          seen.push_back(Seen{TutorialTextId(), CurrentTutorialStep(), Shown(PROFHOWTO_SHOW_ME_ID),
                              line && *line && BoxText(PROFHOWTO_TEXT_ID) == line, DialogDepth,
                              TutorialStepDepth(),
                              bar && bar->IsCollapsed() == !IsControlHidden(PROFHOWTO_FITS_ID)});
        });
  }
  // The dialog answered with control id.
  static ScreenDriver& Answer(ScreenDriver& d, uint32_t id) { return Dialog(d).Click(id); }
  static ScreenDriver& Next(ScreenDriver& d) { return Answer(d, PROFHOWTO_NEXT_ID); }
  // Back on the playfield with no dialog.
  static ScreenDriver& Playfield(ScreenDriver& d) {
    return d.WaitUntil("the playfield", [] { return DialogDepth == 0 && ScreenDriver::Screen() == "PlayfieldHowTo"; })
        .Frames(2);
  }
  // The hints control calls the professor back.
  static ScreenDriver& CallBack(ScreenDriver& d) { return Playfield(d).Click(PLAYFIELD_HINTS); }
  // The bin's first icon carried onto the playfield at (px, py).
  static ScreenDriver& PlaceFromBin(ScreenDriver& d, int px, int py) {
    return d
        .ClickWhere("the bin's first icon",
                    [](int* x, int* y) {
                      const PartsBin& b = PartsBin::Instance();
                      if (b.layout.empty() || EditAction == EDIT_CARRY) return false;
                      const PartsBin::Entry& e = b.layout[0];
                      *x = b.rect.x + e.x + e.width / 2;
                      *y = b.rect.y + e.y - b.scrollPosition + e.height / 2;
                      return true;
                    })
        .WaitUntil("carrying", [] { return EditAction == EDIT_CARRY; })
        .Frames(2)
        .ClickWhere("its place", [px, py](int* x, int* y) {
          PlayfieldPoint(px, py, x, y);
          return true;
        })
        .WaitUntil("put down", [] { return EditAction == EDIT_NONE; })
        .Frames(2);
  }
  // Through the introduction to the playfield, one part put down.
  static ScreenDriver& ToStepTwoWithAPart(ScreenDriver& d) {
    ToTutorial(d);
    Next(d);
    Next(d);
    return PlaceFromBin(Playfield(d), kFirstX, kRowY);
  }
  static std::vector<int32_t> Ids() {
    std::vector<int32_t> ids;
    for (const Seen& s : seen) ids.push_back(s.textId);
    return ids;
  }

  static std::vector<Seen> seen;
  static int32_t handled;
};

std::vector<Seen> TutorialTest::seen;
int32_t TutorialTest::handled = 0;

TEST_F(TutorialTest, TheIntroductionsNextShowsStepTwoAtOnce) {
  ScreenDriver d;
  ToTutorial(d);
  Next(d);
  Dialog(d).Do([] {
    EXPECT_EQ(CurrentTutorialStep(), 2);
    EXPECT_EQ(Tutorial.stepBits, 1u);
  });
  d.Click(PROFHOWTO_NEXT_ID);
  Playfield(d).Do([] {
    EXPECT_EQ(GameMode, 6);
    EXPECT_EQ(CurrentTutorialStep(), 2);
    // Every id the script can pick has its words and its spoken clip.
    ASSERT_NE(Tutorial.textTable, nullptr);
    EXPECT_EQ(Tutorial.textTable->GetCount(), 33);
    for (int32_t id = TUTORIAL_FIRST_TEXT; id <= TUTORIAL_FIRST_TEXT + 32; ++id) {
      const char* line = Tutorial.textTable->GetString(id);
      EXPECT_TRUE(line && *line) << id;
      EXPECT_TRUE(GKFileExists(VoiceClipFileName(TUTORIAL_VOICE_CLIP, id - 9999), false)) << id;
    }
  });
  road::Quit(road::BackToMenu(d));
  EXPECT_EQ(Drive(d), 0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].textId, 10000);
  EXPECT_EQ(seen[1].textId, 10002);
  for (const Seen& s : seen) {
    EXPECT_TRUE(s.textMatches) << s.textId;
    EXPECT_FALSE(s.showMe) << s.textId;
  }
}



ScreenDriver& EndEdit(ScreenDriver& d) {
  return d.Frames(2).ClickWhere("an empty place", [](int* x, int* y) {
    PlayfieldPoint(kEmptyX, kEmptyY, x, y);
    return true;
  });
}

// The goal editor of the first part, opened by its goal handle; kind chosen
// and kept.
ScreenDriver& SetGoal(ScreenDriver& d, uint32_t kind) {
  return d.MoveTo(OverPart)
      .Frames(3)
      .ClickWhere("the goal handle", OnGoalHandle)
      .WaitForControl(SD_OK_ID)
      .Click(kind)
      .Frames(3)
      .Click(SD_OK_ID)
      .WaitUntil("goal editor closed", [] { return DialogDepth == 0; })
      .Frames(2);
}

TEST_F(TutorialTest, TheWholeTutorialStepByStepToTheMenu) {
  uint32_t bitsBefore[3] = {};
  std::string saved;
  int32_t fixedParts = -1, partsWhenFixed = 0;
  ScreenDriver d(3000);
  auto keepBits = [&bitsBefore] {
    bitsBefore[0] = Tutorial.seenBits;
    bitsBefore[1] = Tutorial.conditionBits;
    bitsBefore[2] = Tutorial.stepBits;
  };
  auto sameBits = [&bitsBefore] {
    EXPECT_EQ(Tutorial.seenBits, bitsBefore[0]);
    EXPECT_EQ(Tutorial.conditionBits, bitsBefore[1]);
    EXPECT_EQ(Tutorial.stepBits, bitsBefore[2]);
  };
  ToTutorial(d);
  Next(d);  // the introduction
  Next(d);  // step 2: nothing to do but build
  Playfield(d).Do([] {
    EXPECT_EQ(HintMarkerTable::count, 0);
    EXPECT_FALSE(HasGoals());
  });
  for (int i = 0; i < 5; ++i) PlaceFromBin(d, kFirstX + kStepX * i, kRowY);
  d.Do([] { EXPECT_EQ(Parts(), 5); });
  // Quit with a changed machine: asked; "Rester" keeps the tutorial at its step.
  CallBack(d);
  Answer(d, PROFHOWTO_QUIT_ID)
      .WaitForControl(MESSAGE_SECOND_ID)
      .Do([] { EXPECT_STREQ(MessageDialogText(), GameText::Get(4, 2)); })
      .Click(MESSAGE_SECOND_ID);
  Playfield(d).Do([] {
    EXPECT_EQ(GameMode, 6);
    EXPECT_EQ(CurrentTutorialStep(), 2);
    EXPECT_NE(Tutorial.textTable, nullptr);
  });
  // One part taken away: four are not enough any more.
  d.MoveTo(OverPart).Frames(3).Key(pf::VK_DELETE).WaitUntil("a part gone", [] { return Parts() == 4; });
  CallBack(d);
  Next(d);
  Playfield(d).Do([] { EXPECT_EQ(CurrentTutorialStep(), 2); });
  PlaceFromBin(d, kFirstX + kStepX * 5, kRowY);
  CallBack(d);
  Next(d);  // step 2 done
  Next(d);  // step 4: to the music page of the preferences
  d.WaitForScreen("Preferences").WaitForControl(PREF_OK).Do([] { EXPECT_EQ(PrefPage, 2); }).Click(PREF_OK);
  d.WaitForScreen("PlayfieldHowTo");
  Next(d);  // back: step 4 done
  Next(d);  // step 8: the description box takes the mouse
  Playfield(d).Do([] { EXPECT_EQ(GKCapturedHotspot ? GKCapturedHotspot->id : 0, PLAYFIELD_DESCRIPTION); }).Type("Des billes qui roulent");
  EndEdit(d);
  Next(d);  // step 8 done
  Next(d);  // step 16: the title box
  Playfield(d).Do([] { EXPECT_EQ(GKCapturedHotspot ? GKCapturedHotspot->id : 0, PLAYFIELD_TITLE); }).Type("Ma machine");
  EndEdit(d);
  Next(d);  // step 16 done
  Next(d);  // step 32: the first press only marks it seen
  Playfield(d).Do([] {
    EXPECT_EQ(CurrentTutorialStep(), 32);
    EXPECT_NE(Tutorial.seenBits & 32u, 0u);
    EXPECT_STREQ(Machine.description, "Des billes qui roulent");
    EXPECT_STREQ(Machine.title, "Ma machine");
  });
  // A goal given: met; show me closes without a change.
  SetGoal(d, SD_OFF_BOTTOM_ID).Do([] { EXPECT_TRUE(HasGoals()); });
  CallBack(d);
  Dialog(d).Do(keepBits).Click(PROFHOWTO_SHOW_ME_ID);
  Playfield(d).Do(sameBits);
  // The goal taken back: the step stays met.
  SetGoal(d, SD_NO_GOAL_ID).Do([] { EXPECT_FALSE(HasGoals()); });
  CallBack(d);
  Next(d);  // step 32 done
  Next(d);  // step 64: the marker editor
  d.WaitForControl(HINTMAKE_TEXT_ID)
      .Click(HINTMAKE_TEXT_ID)
      .Frames(2)
      .Type("Regarde ici")
      .Frames(2)
      .Click(HINTMAKE_PLACE_ID)
      .Do([] {
        int x = 0, y = 0;
        PlayfieldPoint(420, 200, &x, &y);
        road::QueueDrag(x, y, x, y);
      })
      .WaitUntil("placed", [] { return HintMarkerTable::count == 1 && HintMarkerTable::dragging == 0; })
      .WaitForControl(HINTMAKE_OK_ID)
      .Click(HINTMAKE_OK_ID);
  Next(d);  // step 64 done
  Next(d);  // step 128: every part fixed, and on to step 256
  Dialog(d).Do([&] {
    fixedParts = 0;
    partsWhenFixed = Parts();
    for (Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kPlayfieldMask))
      if (p->roleFlags & PR_FIXED) ++fixedParts;
  });
  d.Click(PROFHOWTO_NEXT_ID);  // step 256: the first press only marks it seen
  CallBack(d);
  Dialog(d).Do(keepBits).Click(PROFHOWTO_SHOW_ME_ID);
  Playfield(d).Do(sameBits);
  CallBack(d);
  Next(d);  // step 256 done
  Next(d);  // step 512: saved
  Dialog(d).Do([&] {
    EXPECT_EQ(MachineModified, 0);
    saved = HomeMachineFile;
  });
  d.Click(PROFHOWTO_NEXT_ID);  // step 1024: the end
  d.WaitForScreen("MainMenu").Frames(2).Do([] {
    EXPECT_EQ(GameMode, 7);
    EXPECT_EQ(Tutorial.stepBits, 0u);
    EXPECT_EQ(Tutorial.textTable, nullptr);
  });
  road::Quit(d);
  EXPECT_EQ(Drive(d, 20000), 0);
  const std::vector<int32_t> want = {10000, 10002, 10005, 10004, 10005, 10006, 10008, 10009, 10012, 10013, 10016,
                                     10021, 10024, 10024, 10017, 10020, 10025, 10027, 10028, 10028, 10029, 10032};
  EXPECT_EQ(Ids(), want);
  for (const Seen& s : seen) {
    EXPECT_TRUE(s.textMatches) << s.textId;
    EXPECT_TRUE(s.fitsMatchesBar) << s.textId;
    EXPECT_EQ(s.dialogDepth, 1) << s.textId;
    EXPECT_EQ(s.stepDepth, 1) << s.textId;
  }
  EXPECT_EQ(saved, "Home0001.pim");
  EXPECT_TRUE(pf::fs::Exists(HomeMachineFolder + "\\" + saved));
  EXPECT_GT(partsWhenFixed, 4);
  EXPECT_EQ(fixedParts, partsWhenFixed);
  EXPECT_EQ(TutorialStepDepthMost(), 1);
}

// The script taken straight to a step (the steps before it complete), as if
// the player had come that far.
void JumpTo(uint32_t step) {
  Tutorial.stepBits = step - 1;
  Tutorial.seenBits = step - 1;
  Tutorial.conditionBits = (step - 1) & ~(2u | 8u | 16u);
}

// A save that fails leaves the machine changed: step 512 stays, and each
// press of next saves again from the same loop, the dialog never nested.
TEST_F(TutorialTest, AFailedSaveKeepsStepFiveHundredTwelveAndPressesDoNotDeepenTheStack) {
  std::optional<host_fixture::SaveFaultScope> readOnly;
  int32_t failures = 0;
  ScreenDriver d(3000);
  ToStepTwoWithAPart(d);
  d.Do([&] {
    JumpTo(512);
    ASSERT_TRUE(pf::fs::CreateFolder(HomeMachineFolder));
    readOnly.emplace(host_fixture::SaveFault::kReadOnlyFolder, hl::HostPath(HomeMachineFolder + "\\Home0001.pim"),
                     0);
  });
  CallBack(d);
  for (int press = 0; press < 4; ++press) {
    Next(d)
        .WaitForControl(MESSAGE_FIRST_ID)
        .Do([&] {
          EXPECT_STREQ(MessageDialogText(), GameText::Get(2, 5));
          // The step's dialog has closed: the message is the only one.
          EXPECT_EQ(DialogDepth, 1);
          EXPECT_EQ(TutorialStepDepth(), 1);
          ++failures;
        })
        .Click(MESSAGE_FIRST_ID);
  }
  Dialog(d).Do([&] {
    EXPECT_EQ(CurrentTutorialStep(), 512);
    EXPECT_NE(MachineModified, 0);
    readOnly.reset();
  });
  d.Click(PROFHOWTO_NEXT_ID);
  // Saved at last: the end; Escape there quits (nothing left unsaved).
  Dialog(d).Do([] {
    EXPECT_EQ(CurrentTutorialStep(), 1024);
    EXPECT_EQ(MachineModified, 0);
  });
  d.Key(pf::VK_ESCAPE).WaitForScreen("MainMenu").Do([] {
    EXPECT_EQ(GameMode, 7);
    EXPECT_EQ(Tutorial.textTable, nullptr);
  });
  road::Quit(d);
  EXPECT_EQ(Drive(d, 20000), 0);
  EXPECT_EQ(failures, 4);
  const std::vector<int32_t> want = {10000, 10002, 10029, 10029, 10029, 10029, 10029, 10032};
  EXPECT_EQ(Ids(), want);
  for (const Seen& s : seen) {
    EXPECT_EQ(s.dialogDepth, 1) << s.textId;
    EXPECT_EQ(s.stepDepth, 1) << s.textId;
  }
  EXPECT_EQ(TutorialStepDepthMost(), 1);
}

// With a goal already there, step 32's first press of next completes it; quit
// with the part unsaved asks, and its first answer leaves.
TEST_F(TutorialTest, GoalsAlreadyThereCompleteStepThirtyTwoAtTheFirstPress) {
  uint32_t stepsAt64 = 0;
  ScreenDriver d(3000);
  ToStepTwoWithAPart(d);
  SetGoal(d, SD_OFF_BOTTOM_ID).Do([] {
    JumpTo(32);
    EXPECT_TRUE(HasGoals());
  });
  CallBack(d);
  Next(d);  // met, not seen: done at once
  Dialog(d).Do([&] {
    EXPECT_EQ(CurrentTutorialStep(), 64);
    stepsAt64 = Tutorial.stepBits;
  });
  d.Click(PROFHOWTO_QUIT_ID);
  d.WaitForControl(MESSAGE_FIRST_ID).Do([] { EXPECT_STREQ(MessageDialogText(), GameText::Get(4, 2)); }).Click(
      MESSAGE_FIRST_ID);
  d.WaitForScreen("MainMenu").Do([] { EXPECT_EQ(GameMode, 7); });
  road::Quit(d);
  EXPECT_EQ(Drive(d, 20000), 0);
  const std::vector<int32_t> want = {10000, 10002, 10022, 10017};
  EXPECT_EQ(Ids(), want);
  EXPECT_EQ(stepsAt64, 63u);
}

// Words too long for the box: the scroll bar shows and the ruler stays
// hidden; short ones collapse the bar and the ruler takes its place. The
// show-me control follows the script.
TEST_F(TutorialTest, TheRulerStandsInForTheBarOnlyWhileTheWordsFit) {
  struct Look {
    bool collapsed, ruler, showMe;
  };
  std::vector<Look> looks;
  ScreenDriver d;
  road::ToMenu(d);
  for (const bool longText : {true, false}) {
    d.Open([longText] {
      Tutorial.text = longText ? std::string(40, 'x') + std::string(60, '\n') : "Court.";
      Tutorial.actionHidden = longText ? TUTORIAL_ACTION_HIDDEN : 0;
      GKAddVolume("ProfDialog.gkv", 1);
      RunModalDialog("ProfHowTo.gki", ProfHowToProcessLogic, ProfHowToInit, nullptr);
    });
    d.WaitForControl(PROFHOWTO_NEXT_ID)
        .Frames(3)
        .Do([&looks] {
          const GKIScrollBar* bar = FindScrollBar(PROFHOWTO_SCROLL_ID);
          ASSERT_NE(bar, nullptr);
          looks.push_back(Look{bar->IsCollapsed(), !IsControlHidden(PROFHOWTO_FITS_ID), Shown(PROFHOWTO_SHOW_ME_ID)});
        })
        .Click(PROFHOWTO_NEXT_ID)
        .WaitUntil("dialog closed", [] { return DialogDepth == 0; })
        .Do([] { EXPECT_EQ(DialogResult, 1); });
  }
  road::Quit(d);
  EXPECT_EQ(Drive(d), 0);
  ASSERT_EQ(looks.size(), 2u);
  EXPECT_FALSE(looks[0].collapsed);
  EXPECT_FALSE(looks[0].ruler);
  EXPECT_FALSE(looks[0].showMe);
  EXPECT_TRUE(looks[1].collapsed);
  EXPECT_TRUE(looks[1].ruler);
  EXPECT_TRUE(looks[1].showMe);
}

}  // namespace
