// The goal editor and the hint dialogs in the real program on the stock data
// set (headless), opened as the designer opens them on the free-building
// playfield: the first tutorial puzzle loaded for building, the part's goal
// handle, a marker and the hints control clicked, the zone drawn and the
// marker placed with the mouse, the machine run and tested from the
// playfield's own controls.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/hotspot.h"
#include "engine/core/input.h"
#include "engine/interface/editbox.h"
#include "engine/interface/pushbutton.h"
#include "game/framework/game_text.h"
#include "game/framework/message_dialog.h"
#include "game/framework/profile.h"
#include "game/framework/program_loop.h"
#include "game/framework/screens.h"
#include "game/framework/startup.h"
#include "game/framework/win_control.h"
#include "game/machine/draw/machinedraw.h"
#include "game/machine/draw/playfieldregion.h"
#include "game/machine/edit/editing.h"
#include "game/machine/edit/editorhooks.h"
#include "game/machine/edit/hintmarkers.h"
#include "game/machine/edit/picking.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/goals.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/partanim.h"
#include "game/machine/model/partlist.h"
#include "game/machine/model/parttype.h"
#include "game/machine/sim/runcontrol.h"
#include "game/screens/hints.h"
#include "game/screens/mainmenu.h"
#include "game/screens/playfield.h"
#include "game/screens/signin.h"
#include "game/screens/screen_pattern.h"
#include "game/screens/solution_dialog.h"
#include "pf/constants.h"
#include "pf/headless.h"
#include "tests/game/screens/road_steps.h"
#include "tests/game/screens/startup_fixture.h"
#include "tests/support/screens/screen_driver.h"

namespace {

namespace hl = pf::headless;

constexpr const char* kLevel = "Blmb0000.lev";

// A playfield point in the view.
int ViewX(int x) { return x - PlayfieldScrollX; }
int ViewY(int y) { return y - PlayfieldScrollY; }

// The messages the editor asked, in order (each still shown for real).
std::vector<std::string> asked;
int32_t (*realMessage)(const char*, const char*, const char*) = nullptr;
int32_t RecordMessage(const char* text, const char* first, const char* second) {
  asked.push_back(text ? text : "");
  return realMessage(text, first, second);
}

pf::Wnd FrameWindow() { return WinControl::Instance().GetFrameWindow(); }

Part* Ball() {
  for (Part* p = MovingPartList.next; p; p = p->next)
    if (p->type == 0) return p;
  return nullptr;
}

// Over the ball's body, on its fix handle (above its right edge) and on its
// goal handle (centred above it).
void OverBall(int* x, int* y) {
  GKRect r;
  GetPartScreenRect(Ball(), r);
  *x = r.x + r.w / 2;
  *y = r.y + r.h / 2;
}
bool OnFixHandle(int* x, int* y) {
  GKRect r;
  GetPartScreenRect(Ball(), r);
  *x = r.x + r.w + 18;
  *y = r.y - 18;
  return true;
}
bool OnGoalHandle(int* x, int* y) {
  GKRect r;
  GetPartScreenRect(Ball(), r);
  *x = r.x + r.w / 2;
  *y = r.y - 9;
  return true;
}

using road::QueueDrag;

int tutorialStepsRun = 0;

// The centre of marker i in the view.
std::function<bool(int*, int*)> OnMarker(int32_t i) {
  return [i](int* x, int* y) {
    const GKHotspot& h = HintMarkerTable::markers[i].hotspot;
    *x = h.x + h.w / 2;
    *y = h.y + h.h / 2;
    return true;
  };
}


std::string TextOf(uint32_t id) {
  const char* t = GKGetEditText(id);
  return t ? t : "";
}

class EditorDialogsTest : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    // Closing the window quits at once.
    WriteSettings("QuickExit=1\r\n");
    asked.clear();
  }
  void TearDown() override {
    // The parts first: they hold their types' records.
    ReleasePartPool();
    for (int32_t t = 0; t < kPartTypeCount; ++t) ReleasePartAnim(t);
    ResetPartTypeTable();
    StartupTest::TearDown();
  }

  // The free-building playfield, signed in as a new player, with the first
  // tutorial puzzle loaded as the player gets it (the ramp in the bin) and
  // then made free to edit.
  static ScreenDriver& ToBuilding(ScreenDriver& d) {
    road::ToMenu(d).Do([] {
      realMessage = gEditorHooks.messageText;
      gEditorHooks.messageText = RecordMessage;
    });
    d.Click(MAINMENU_BUILD).WaitForScreen("SignIn").WaitForControl(SIGNIN_NAME).Type("Ann").Frames(2).Click(
        SIGNIN_OK);
    return road::AnswerYes(d).WaitForScreen("PlayfieldBuild").Frames(2).Do(LoadLevel).Frames(3);
  }
  static void LoadLevel() {
    LoadMachine(kLevel, 0);
    GameMode = 1;
    UnlockAllParts();
    ASSERT_NE(Ball(), nullptr);
  }
  // The markers (hidden in a home-made machine) shown with the hint menu.
  static ScreenDriver& ShowMarkers(ScreenDriver& d) {
    return d.Click(PLAYFIELD_HINTS)
        .WaitForControl(HINTPROMPT_SHOW_ID)
        .Do([] {
          int x = 0, y = 0;
          EXPECT_EQ(TextOf(HINTPROMPT_STATUS_ID), GameText::Get(4, 16));
          EXPECT_FALSE(ScreenDriver::ControlCentre(HINTPROMPT_HIDE_ID, &x, &y));
        })
        .Click(HINTPROMPT_SHOW_ID)
        .WaitUntil("markers shown", [] { return DialogDepth == 0 && HintMarkerTable::IsShown(); })
        .Frames(2);
  }
  // The puzzle's ball is fixed: the designer frees it with its fix handle,
  // then opens its goal editor with the goal handle.
  static ScreenDriver& OpenBallGoal(ScreenDriver& d) {
    return d.MoveTo(OverBall)
        .Frames(3)
        .ClickWhere("the fix handle", OnFixHandle)
        .Frames(3)
        .Do([] { ASSERT_FALSE(Ball()->roleFlags & PR_FIXED); })
        .MoveTo(OverBall)
        .Frames(3)
        .ClickWhere("the goal handle", OnGoalHandle)
        .WaitForControl(SD_OK_ID);
  }
  // The editor of the ball again, once it is free.
  static ScreenDriver& ReopenBallGoal(ScreenDriver& d) {
    return d.WaitUntil("editor closed", [] { return DialogDepth == 0; })
        .MoveTo(OverBall)
        .Frames(3)
        .ClickWhere("the goal handle", OnGoalHandle)
        .WaitForControl(SD_OK_ID);
  }
  static ScreenDriver& Close(ScreenDriver& d) {
    return d.WaitUntil("no dialog", [] { return DialogDepth == 0; }).Do([] { hl::Close(FrameWindow()); });
  }
};

TEST_F(EditorDialogsTest, AZoneDrawnForTheBallBecomesItsGoalAndARunMeetsIt) {
  bool metBefore = true;
  int32_t solvedShown = 0;
  std::string solvedText;
  GoalSlot slot{};
  ScreenDriver d;
  ToBuilding(d).Do([&] {
    solvedText = GameText::Get(4, 9);
    // The puzzle's own goal (the pit) is not met by the ball alone.
    RunFrameLimit = 400;
    RunMachineUnpaced();
    metBefore = RunState == RUN_SOLVED;
    RewindMachine();
    RunState = RUN_STOPPED;
    RunFrameLimit = kNoFrameLimit;
  });
  OpenBallGoal(d)
      .Do([] {
        // The ball's goal from the file is a zone; the moving layout.
        EXPECT_EQ(GKGetButtonState(SD_ZONE_ID), 1);
        EXPECT_EQ(GKGetButtonState(SD_NO_GOAL_ID), 0);
        EXPECT_FALSE(TextOf(SD_PART_NAME_ID).empty());
      })
      .Click(SD_ZONE_ID)
      .WaitForControl(MESSAGE_FIRST_ID)
      .Do([] { EXPECT_EQ(asked.back(), GameText::Get(4, 13)); })
      .Click(MESSAGE_FIRST_ID)
      // Round where the ball comes to rest on the floor.
      .Do([] { QueueDrag(ViewX(150), ViewY(250), ViewX(240), ViewY(311)); })
      .WaitForControl(SD_OK_ID)
      .Do([] { EXPECT_EQ(GKGetButtonState(SD_ZONE_ID), 1); })
      .Click(SD_OK_ID)
      .WaitUntil("editor closed", [] { return DialogDepth == 0; })
      .Do([&] {
        const int32_t gi = GoalIndexOfPart(Ball());
        ASSERT_NE(gi, 0);
        slot = Goals.slots[gi - 1];
      })
      // The playfield's run: the machine meets its goals and says so.
      .Click(PLAYFIELD_RUN)
      .WaitUntil("the goals met", [&] { return DialogDepth > 0 && !asked.empty() && asked.back() == solvedText; })
      .Do([&] { solvedShown = PlayfieldRegion::SolvedState(); });
  road::CloseMessage(d);
  Close(d);
  EXPECT_EQ(Drive(d), 0);
  EXPECT_FALSE(metBefore);
  EXPECT_EQ(solvedShown, 1);
  EXPECT_EQ(slot.areaX, 150);
  EXPECT_EQ(slot.areaY, 250);
  EXPECT_EQ(slot.areaW, 90);
  EXPECT_EQ(slot.areaH, 61);
  EXPECT_EQ(slot.minState, 0);
  EXPECT_EQ(slot.maxState, 0);
  EXPECT_EQ(GoalKindOf(&slot), SD_ZONE_ID);
}

// A zone, or any other goal, for a part without one while all eight are
// taken: refused with the game's message, the goals as they were.
class NoFreeSlotTest : public EditorDialogsTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(NoFreeSlotTest, AGoalWithoutAFreeSlotIsRefusedAndTheGoalsStayAsTheyWere) {
  const uint32_t kind = GetParam();
  GoalSlot before[kGoalSlots] = {};
  bool noGoalShown = false, kept = false;
  size_t questions = 0;
  ScreenDriver d;
  ToBuilding(d)
      .Do([&] {
        // Eight goals on the fixed parts (the table only needs its slots
        // taken), none on the ball.
        ClearGoals();
        std::vector<Part*> fixed;
        for (Part* p = StaticPartList.next; p; p = p->next) fixed.push_back(p);
        ASSERT_FALSE(fixed.empty());
        for (int32_t i = 0; i < kGoalSlots; ++i) {
          ASSERT_NE(AddGoalPart(fixed[static_cast<size_t>(i) % fixed.size()]), 0);
          Goals.slots[i].areaX = 10 * i, Goals.slots[i].areaY = 20, Goals.slots[i].areaW = 30,
          Goals.slots[i].areaH = 40;
        }
        std::memcpy(before, Goals.slots, sizeof(before));
        asked.clear();
      })
      .Frames(3);
  OpenBallGoal(d)
      .Click(kind)
      .WaitForControl(MESSAGE_FIRST_ID)
      .Do([] { EXPECT_EQ(asked.back(), GameText::Get(4, 14)); })
      .Click(MESSAGE_FIRST_ID)
      .WaitForControl(SD_OK_ID)
      .Frames(5)
      .Do([&] { noGoalShown = GKGetButtonState(SD_NO_GOAL_ID) == 1 && GKGetButtonState(kind) == 0; })
      .Click(SD_OK_ID)
      .WaitUntil("editor closed", [] { return DialogDepth == 0; })
      .Do([&] {
        kept = std::memcmp(before, Goals.slots, sizeof(before)) == 0;
        questions = asked.size();
      });
  Close(d);
  EXPECT_EQ(Drive(d), 0);
  EXPECT_TRUE(noGoalShown);
  // Only the refusal was asked: no zone was drawn.
  EXPECT_EQ(questions, 1u);
  EXPECT_TRUE(kept);
}

INSTANTIATE_TEST_SUITE_P(Kinds, NoFreeSlotTest, ::testing::Values(SD_ZONE_ID, SD_OFF_TOP_ID));

struct KindCase {
  uint32_t kind;
  bool hasGoal;
  GoalSlot zone;  // the states and zone written (part and count not compared)
};

class GoalKindTest : public EditorDialogsTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(GoalKindTest, AKindChosenWritesItsGoalAndIsShownAgain) {
  const KindCase c = GetParam();
  bool hasGoal = !c.hasGoal;
  GoalSlot slot{};
  uint32_t shownAgain = 0;
  ScreenDriver d;
  ToBuilding(d);
  // The radio's press animates a few frames before the next control takes a click.
  OpenBallGoal(d).Click(c.kind).Frames(5).Click(SD_OK_ID).Do([&] {
    const int32_t gi = GoalIndexOfPart(Ball());
    hasGoal = gi != 0;
    if (gi) slot = Goals.slots[gi - 1];
  });
  ReopenBallGoal(d)
      .Do([&] {
        for (uint32_t k = SD_NO_GOAL_ID; k <= SD_ZONE_ID; ++k)
          if (GKGetButtonState(k) == 1) shownAgain = k;
      })
      .Click(SD_OK_ID);
  Close(d);
  EXPECT_EQ(Drive(d), 0);
  EXPECT_EQ(hasGoal, c.hasGoal);
  EXPECT_EQ(shownAgain, c.kind);
  if (!c.hasGoal) return;
  EXPECT_EQ(slot.minState, c.zone.minState);
  EXPECT_EQ(slot.maxState, c.zone.maxState);
  EXPECT_EQ(slot.areaX, c.zone.areaX);
  EXPECT_EQ(slot.areaY, c.zone.areaY);
  EXPECT_EQ(slot.areaW, c.zone.areaW);
  EXPECT_EQ(slot.areaH, c.zone.areaH);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, GoalKindTest,
    ::testing::Values(KindCase{SD_OFF_TOP_ID, true, {nullptr, 0, 0, 0, -500, -2000, 1640, 2000}},
                      KindCase{SD_OFF_BOTTOM_ID, true, {nullptr, 0, 0, 0, -500, 400, 1640, 3000}},
                      KindCase{SD_OFF_SCREEN_ID, true, {nullptr, 0, 0, 0, -1, -1, -1, -1}},
                      KindCase{SD_NO_GOAL_ID, false, {}}));

struct ZoneCase {
  const char* what;
  int dx0, dy0, dx1, dy1;  // the drag, in the playfield
  int32_t scrollY;         // added to the playfield's scroll while drawing
  GoalSlot zone;
  uint32_t first = 0;      // a kind chosen before the zone (0: the file's goal)
  uint32_t kind = SD_ZONE_ID;
};

class GoalZoneTest : public EditorDialogsTest, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(GoalZoneTest, ADrawnZoneReplacesTheOldOneUnlessTooSmall) {
  const ZoneCase c = GetParam();
  GoalSlot slot{};
  ScreenDriver d;
  ToBuilding(d);
  OpenBallGoal(d);
  if (c.first) d.Click(c.first).Frames(5);
  d.Do([&] { PlayfieldScrollY += c.scrollY; })
      .Click(SD_ZONE_ID)
      .WaitForControl(MESSAGE_FIRST_ID)
      .Click(MESSAGE_FIRST_ID)
      .Do([&] { QueueDrag(ViewX(c.dx0), ViewY(c.dy0) + c.scrollY, ViewX(c.dx1), ViewY(c.dy1) + c.scrollY); })
      .WaitForControl(SD_OK_ID)
      .Do([&] {
        PlayfieldScrollY -= c.scrollY;
        const int32_t gi = GoalIndexOfPart(Ball());
        ASSERT_NE(gi, 0);
        slot = Goals.slots[gi - 1];
      })
      .Click(SD_OK_ID);
  Close(d);
  EXPECT_EQ(Drive(d), 0);
  EXPECT_EQ(slot.areaX, c.zone.areaX) << c.what;
  EXPECT_EQ(slot.areaY, c.zone.areaY) << c.what;
  EXPECT_EQ(slot.areaW, c.zone.areaW) << c.what;
  EXPECT_EQ(slot.areaH, c.zone.areaH) << c.what;
  EXPECT_EQ(GoalKindOf(&slot), c.kind) << c.what;
}

// The puzzle's own zone for the ball is (392, 322, 80, 54).
INSTANTIATE_TEST_SUITE_P(
    Zones, GoalZoneTest,
    ::testing::Values(ZoneCase{"3 x 3 keeps the old zone", 100, 100, 103, 103, 0, {nullptr, 0, 0, 0, 392, 322, 80, 54}},
                      ZoneCase{"2 wide and 100 high counts", 100, 100, 102, 200, 0, {nullptr, 0, 0, 0, 100, 100, 2, 100}},
                      ZoneCase{"dragged up and left is turned round", 300, 200, 200, 150, 0,
                               {nullptr, 0, 0, 0, 200, 150, 100, 50}},
                      ZoneCase{"a top on the off-bottom mark moves down a pixel", 100, 100, 200, 150, 300,
                               {nullptr, 0, 0, 0, 100, 401, 100, 50}},
                      ZoneCase{"3 x 3 keeps a goal that was no zone", 100, 100, 103, 103, 0,
                               {nullptr, 0, 0, 0, -500, -2000, 1640, 2000}, SD_OFF_TOP_ID, SD_OFF_TOP_ID}));

struct BoxCase {
  const char* what;
  bool goalsLeft;  // other parts keep a goal
  uint32_t click;
  int32_t item;  // the game text (4, item) shown
};

class GoalBoxTest : public EditorDialogsTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(GoalBoxTest, CountAndMinimumNeedAGoal) {
  const BoxCase c = GetParam();
  std::string expected;
  bool pressedAfter = true;
  ScreenDriver d;
  ToBuilding(d).Do([&] {
    expected = GameText::Get(4, c.item);
    ClearGoals();
    if (c.goalsLeft) {
      AddGoalPart(StaticPartList.next);
      Goals.slots[0].areaX = Goals.slots[0].areaY = Goals.slots[0].areaW = Goals.slots[0].areaH = -1;
    }
  });
  OpenBallGoal(d)
      .Click(SD_ADVANCED_ID)
      .WaitForControl(c.click)
      .Click(c.click)
      .WaitForControl(MESSAGE_FIRST_ID)
      .Do([&] { EXPECT_EQ(asked.back(), expected) << c.what; })
      .Click(MESSAGE_FIRST_ID)
      .WaitForControl(SD_OK_ID)
      .Do([&] { pressedAfter = GKGetButtonState(c.click) == 1; })
      .Click(SD_OK_ID);
  Close(d);
  EXPECT_EQ(Drive(d), 0);
  EXPECT_FALSE(pressedAfter) << c.what;
  EXPECT_EQ(GoalIndexOfPart(Ball()), 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Boxes, GoalBoxTest,
                         ::testing::Values(BoxCase{"a count on a part without a goal", true, SD_COUNT_CHECK_ID, 12},
                                           BoxCase{"a minimum without any goal", false, SD_MIN_FRAMES_CHECK_ID, 11}));

TEST_F(EditorDialogsTest, NumbersTypedPressTheirBoxesAndOkKeepsThem) {
  bool countPressed = false, minimumPressed = false;
  int32_t count = -1, minimum = -1;
  ScreenDriver d;
  ToBuilding(d);
  OpenBallGoal(d).Click(SD_ADVANCED_ID).WaitForControl(SD_COUNT_ID);
  for (uint32_t box : {SD_COUNT_ID, SD_MIN_FRAMES_ID}) {
    d.Click(box).Frames(2).Key(pf::VK_END);
    for (int i = 0; i < 4; ++i) d.Key(pf::VK_BACK);
    d.Type(box == SD_COUNT_ID ? "2" : "45").Frames(2);
  }
  d.Do([&] {
     countPressed = GKGetButtonState(SD_COUNT_CHECK_ID) == 1;
     minimumPressed = GKGetButtonState(SD_MIN_FRAMES_CHECK_ID) == 1;
   })
      .Click(SD_OK_ID)
      .WaitUntil("editor closed", [] { return DialogDepth == 0; })
      .Do([&] {
        const int32_t gi = GoalIndexOfPart(Ball());
        ASSERT_NE(gi, 0);
        count = Goals.slots[gi - 1].count;
        minimum = Goals.minimumFrames;
      });
  Close(d);
  EXPECT_EQ(Drive(d), 0);
  EXPECT_TRUE(countPressed);
  EXPECT_TRUE(minimumPressed);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(minimum, 45);
}

TEST_F(EditorDialogsTest, TheMinimumFramesAreMeasuredByARunAndEscapeReopensTheEditor) {
  uint32_t measured = 0;
  std::string shown;
  int32_t kept = -1;
  bool reopened = false;
  ScreenDriver d;
  ToBuilding(d).Do([&] {
    // A goal the ball meets where it comes to rest; the run it takes.
    GoalSlot& g = Goals.slots[0];
    ASSERT_EQ(g.part, Ball());
    g.areaX = 150, g.areaY = 250, g.areaW = 90, g.areaH = 61;
    RunFrameLimit = 400;
    RunMachineUnpaced();
    ASSERT_EQ(RunState, RUN_SOLVED);
    measured = RunFrameCounter;
    RewindMachine();
    RunState = RUN_STOPPED;
    RunFrameLimit = kNoFrameLimit;
  });
  OpenBallGoal(d)
      .Click(SD_ADVANCED_ID)
      .WaitForControl(SD_MIN_FRAMES_CHECK_ID)
      .Click(SD_MIN_FRAMES_CHECK_ID)
      .WaitForControl(MESSAGE_FIRST_ID)
      .Do([] { EXPECT_EQ(asked.back(), GameText::Get(4, 10)); })
      .Click(MESSAGE_FIRST_ID)
      .WaitForControl(SD_OK_ID)
      .Do([&] {
        shown = TextOf(SD_MIN_FRAMES_ID);
        EXPECT_EQ(GKGetButtonState(SD_MIN_FRAMES_CHECK_ID), 1);
      })
      // No cancel control: Escape only opens the editor again.
      .Key(pf::VK_ESCAPE)
      .Frames(3)
      .WaitForControl(SD_OK_ID)
      .Do([&] { reopened = DialogDepth == 1; })
      .Click(SD_OK_ID)
      .WaitUntil("editor closed", [] { return DialogDepth == 0; })
      .Do([&] { kept = Goals.minimumFrames; });
  Close(d);
  EXPECT_EQ(Drive(d), 0);
  EXPECT_EQ(shown, std::to_string(measured));
  EXPECT_EQ(kept, static_cast<int32_t>(measured));
  EXPECT_TRUE(reopened);
}

TEST_F(EditorDialogsTest, AHintMadeIsSavedWithTheMachineAndShownAgainAfterLoading) {
  const std::string hint = "Visez le trou";
  const int px = 320, py = 160;  // where the new marker is put down, in the playfield
  int32_t madeCount = 0, loadedCount = 0, madeX = 0, madeY = 0;
  std::string madeText, loadedText, shownText;
  bool newHeading = false, placeholderShown = false;
  ScreenDriver d;
  ToBuilding(d)
      .Do([] { ASSERT_EQ(HintMarkerTable::count, 1); })
      .Click(PLAYFIELD_HINTS)
      .WaitForControl(HINTPROMPT_EDIT_ID)
      .Click(HINTPROMPT_EDIT_ID)
      .WaitForControl(HINTMAKE_TEXT_ID)
      .Do([&] {
        // A new marker: its heading, the placeholder, no delete control.
        newHeading = TextOf(HINTMAKE_HEADING_ID) == GameText::Get(4, 17);
        placeholderShown = TextOf(HINTMAKE_TEXT_ID) == GameText::Get(4, 19);
        int x = 0, y = 0;
        EXPECT_FALSE(ScreenDriver::ControlCentre(HINTMAKE_DELETE_ID, &x, &y));
      })
      .Click(HINTMAKE_TEXT_ID)
      .Frames(2)
      .Do([] { EXPECT_EQ(TextOf(HINTMAKE_TEXT_ID), ""); })
      .Type(hint)
      .Frames(2)
      .Click(HINTMAKE_PLACE_ID)
      .Do([&] { QueueDrag(ViewX(px), ViewY(py), ViewX(px), ViewY(py)); })
      .WaitUntil("editor and prompt closed", [] { return DialogDepth == 0 && HintMarkerTable::dragging == 0; })
      .Do([&] {
        madeCount = HintMarkerTable::count;
        madeText = HintMarkerTable::markers[1].text;
        madeX = HintMarkerTable::markers[1].x;
        madeY = HintMarkerTable::markers[1].y;
      })
      // Test: the machine is written to the test file and read back from it.
      .Click(PLAYFIELD_OPEN_PANEL)
      .WaitUntil("panel open", [] { return !IsControlHidden(PLAYFIELD_CLOSE_PANEL); })
      .Click(PLAYFIELD_BUILD_TEST);
  road::CloseMessage(d)
      .WaitUntil("testing", [] { return GameMode == 8; })
      .Do([&] {
        loadedCount = HintMarkerTable::count;
        loadedText = HintMarkerTable::markers[1].text;
      })
      // A home-made machine's markers come hidden; the hints control shows them.
      .Click(PLAYFIELD_HINTS)
      .WaitUntil("markers shown", [] { return HintMarkerTable::IsShown(); })
      .MoveTo(OnMarker(1))
      .Frames(3)
      .ClickWhere("the new marker", OnMarker(1))
      .WaitForControl(HINTS_TEXT_ID)
      .Do([&] { shownText = TextOf(HINTS_TEXT_ID); })
      .Click(HINTS_CLOSE_ID);
  Close(d);
  EXPECT_EQ(Drive(d), 0);
  EXPECT_TRUE(newHeading);
  EXPECT_TRUE(placeholderShown);
  EXPECT_EQ(madeCount, 2);
  EXPECT_EQ(madeText, hint);
  EXPECT_EQ(madeX, px - 22);
  EXPECT_EQ(madeY, py - 21);
  EXPECT_EQ(loadedCount, 2);
  EXPECT_EQ(loadedText, hint);
  EXPECT_EQ(shownText, hint);
}

}  // namespace

namespace {

// The editor of the puzzle's own marker, opened by a press on it.
ScreenDriver& OpenMarker(ScreenDriver& d) {
  return d.MoveTo(OnMarker(0)).Frames(3).ClickWhere("the marker", OnMarker(0)).WaitForControl(HINTMAKE_OK_ID);
}

struct DeleteCase {
  uint32_t answer;
  int32_t countAfter;
  bool editorReopened;
};

class HintDeleteTest : public EditorDialogsTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(HintDeleteTest, DeletingAMarkerAsksFirst) {
  const DeleteCase c = GetParam();
  bool existingLayout = false, reopened = false;
  int32_t countAfter = -1;
  std::string question;
  ScreenDriver d;
  ToBuilding(d).Do([&] { question = GameText::Get(4, 0); }).Frames(3);
  ShowMarkers(d);
  OpenMarker(d)
      .Do([&] {
        int x = 0, y = 0;
        existingLayout = TextOf(HINTMAKE_HEADING_ID) == GameText::Get(4, 18) &&
                         ScreenDriver::ControlCentre(HINTMAKE_DELETE_ID, &x, &y) &&
                         !ScreenDriver::ControlCentre(HINTMAKE_NEW_ID, &x, &y);
      })
      .Click(HINTMAKE_DELETE_ID)
      .WaitForControl(MESSAGE_FIRST_ID)
      .Do([&] { EXPECT_EQ(asked.back(), question); })
      .Click(c.answer)
      .Frames(8)
      .Do([&] { reopened = DialogDepth == 1; });
  if (c.editorReopened) d.WaitForControl(HINTMAKE_OK_ID).Click(HINTMAKE_OK_ID);
  d.WaitUntil("editor closed", [] { return DialogDepth == 0; }).Do([&] { countAfter = HintMarkerTable::count; });
  Close(d);
  EXPECT_EQ(Drive(d), 0);
  EXPECT_TRUE(existingLayout);
  EXPECT_EQ(reopened, c.editorReopened);
  EXPECT_EQ(countAfter, c.countAfter);
}

INSTANTIATE_TEST_SUITE_P(Answers, HintDeleteTest,
                         ::testing::Values(DeleteCase{MESSAGE_FIRST_ID, 0, false},
                                           DeleteCase{MESSAGE_SECOND_ID, 1, true}));

TEST_F(EditorDialogsTest, WithEightMarkersANewOneIsRefusedAndAnOldOneStillEdits) {
  std::string refusal;
  std::string edited;
  ScreenDriver d;
  ToBuilding(d)
      .Do([&] {
        refusal = GameText::Get(4, 1);
        for (int32_t i = 1; i < kHintMarkers; ++i) ASSERT_GE(HintMarkerTable::Add(100 + 50 * i, 60, "Encore"), 0);
        ASSERT_EQ(HintMarkerTable::count, kHintMarkers);
      })
      .Frames(3)
      .Click(PLAYFIELD_HINTS)
      .WaitForControl(HINTPROMPT_EDIT_ID)
      .Click(HINTPROMPT_EDIT_ID)
      .WaitForControl(MESSAGE_FIRST_ID)
      .Do([&] { EXPECT_EQ(asked.back(), refusal); })
      .Click(MESSAGE_FIRST_ID)
      // The refused editor did not end with OK: the prompt is not shown again.
      .WaitUntil("prompt closed", [] { return DialogDepth == 0; })
      .Frames(3);
  ShowMarkers(d);
  OpenMarker(d).Click(HINTMAKE_TEXT_ID).Frames(2).Key(pf::VK_END).Type(" !").Frames(2).Click(HINTMAKE_OK_ID);
  d.WaitUntil("editor closed", [] { return DialogDepth == 0; }).Do([&] { edited = HintMarkerTable::markers[0].text; });
  Close(d);
  EXPECT_EQ(Drive(d), 0);
  EXPECT_EQ(edited, "La rampe se pose sous la balle, la pente vers la droite. !");
}

TEST_F(EditorDialogsTest, AnEmptiedHintKeepsASpaceAndReopensWithThePlaceholder) {
  std::string stored;
  bool placeholderAgain = false, promptAgain = false;
  std::string placeholder;
  ScreenDriver d;
  ToBuilding(d).Do([&] { placeholder = GameText::Get(4, 19); }).Frames(3);
  ShowMarkers(d);
  OpenMarker(d).Click(HINTMAKE_TEXT_ID).Frames(2).Key(pf::VK_END);
  for (int i = 0; i < 70; ++i) d.Key(pf::VK_BACK);
  d.Click(HINTMAKE_OK_ID)
      .WaitUntil("editor closed", [] { return DialogDepth == 0; })
      .Do([&] { stored = HintMarkerTable::markers[0].text; })
      .Frames(3);
  OpenMarker(d).Do([&] { placeholderAgain = TextOf(HINTMAKE_TEXT_ID) == placeholder; }).Click(HINTMAKE_OK_ID);
  // From the prompt: an editor ended with OK brings the prompt back.
  d.WaitUntil("editor closed", [] { return DialogDepth == 0; })
      .Frames(3)
      .Click(PLAYFIELD_HINTS)
      .WaitForControl(HINTPROMPT_EDIT_ID)
      .Click(HINTPROMPT_EDIT_ID)
      .WaitForControl(HINTMAKE_OK_ID)
      .Click(HINTMAKE_OK_ID)
      .WaitForControl(HINTPROMPT_HIDE_ID)
      .Do([&] { promptAgain = TextOf(HINTPROMPT_STATUS_ID) == GameText::Get(4, 15); })
      // Hiding the markers ends the chain too.
      .Click(HINTPROMPT_HIDE_ID)
      .WaitUntil("markers hidden", [] { return DialogDepth == 0 && !HintMarkerTable::IsShown(); });
  Close(d);
  EXPECT_EQ(Drive(d), 0);
  EXPECT_EQ(stored, " ");
  EXPECT_TRUE(placeholderAgain);
  EXPECT_TRUE(promptAgain);
}

TEST_F(EditorDialogsTest, InTheTutorialPlacingAMarkerReopensTheEditorOnIt) {
  int tutorialSteps = 0;
  bool reopenedOnIt = false;
  std::string text;
  ScreenDriver d;
  ToBuilding(d)
      .Do([&] {
        GameMode = 6;
        gScreenEntries.runTutorialStep = [] { ++tutorialStepsRun; };
        tutorialStepsRun = 0;
      })
      .Frames(3)
      .Click(PLAYFIELD_HINTS)
      .WaitForControl(HINTPROMPT_EDIT_ID)
      .Click(HINTPROMPT_EDIT_ID)
      .WaitForControl(HINTMAKE_PLACE_ID)
      .Click(HINTMAKE_PLACE_ID)
      .Do([] { QueueDrag(ViewX(420), ViewY(80), ViewX(420), ViewY(80)); })
      .WaitUntil("placed", [] { return HintMarkerTable::count == 2 && HintMarkerTable::dragging == 0; })
      .WaitForControl(HINTMAKE_OK_ID)
      .Do([&] {
        int x = 0, y = 0;
        reopenedOnIt = HintMarkerTable::count == 2 && HintMarkerTable::selected == &HintMarkerTable::markers[1].hotspot &&
                       ScreenDriver::ControlCentre(HINTMAKE_DELETE_ID, &x, &y);
      })
      .Click(HINTMAKE_TEXT_ID)
      .Frames(2)
      .Type("Ici")
      .Frames(2)
      .Click(HINTMAKE_OK_ID)
      // Ended with OK: the prompt it came from shows again.
      .WaitForControl(HINTPROMPT_CLOSE_ID)
      .Click(HINTPROMPT_CLOSE_ID)
      .WaitUntil("prompt closed", [] { return DialogDepth == 0; })
      .Do([&] {
        text = HintMarkerTable::markers[1].text;
        tutorialSteps = tutorialStepsRun;
        GameMode = 1;
      });
  Close(d);
  EXPECT_EQ(Drive(d), 0);
  EXPECT_TRUE(reopenedOnIt);
  EXPECT_EQ(text, "Ici");
  EXPECT_EQ(tutorialSteps, 1);
}

}  // namespace
