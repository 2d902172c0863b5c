// The playfield screens through the real program on the stock data set
// (headless): free building and its test copy through "TEMP.LEV", the control
// panel and its profile bit, the title and description boxes, reset, the menu
// question, and the puzzle screen's run and hint markers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/hotspot.h"
#include "engine/interface/button.h"
#include "engine/interface/editbox.h"
#include "engine/interface/pushbutton.h"
#include "game/framework/game_text.h"
#include "game/framework/profile.h"
#include "game/framework/screens.h"
#include "game/framework/startup.h"
#include "game/machine/edit/editing.h"
#include "game/machine/edit/editorhooks.h"
#include "game/machine/edit/hintmarkers.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/runcontrol.h"
#include "game/screens/playfield.h"
#include "game/screens/prof_type_solved.h"
#include "game/screens/screen_pattern.h"
#include "pf/fs.h"
#include "pf/headless.h"
#include "tests/game/screens/road_steps.h"
#include "tests/game/screens/startup_fixture.h"
#include "tests/support/platform/save_faults.h"
#include "tests/support/screens/screen_driver.h"

namespace {

using host_fixture::SaveFault;
using host_fixture::SaveFaultScope;

// Walks the playfield screens as a player would, by queueing clicks, keys, waits and checks on a
// ScreenDriver. The queue runs in Drive(d), at the end of each test, so locals caught by reference
// are filled then and not while the steps are being listed. The fixture's helpers lead from the
// main menu to free building or to a puzzle and back out again. Messages are collected in one
// shared list, which the way in empties, and screens outside the test are replaced through
// gScreenEntries with small recorders.
bool Hidden(uint32_t id) { return IsControlHidden(id); }

// A missing box and a null text both come back as "", so a check against "" does not prove that
// the box exists.
std::string BoxText(uint32_t id) {
  GKIEditButton* box = GKFindEditButton(id);
  return box && box->GetText() ? box->GetText() : "";
}

// The texts the playfield asked or told, in order (the real dialog still runs).
std::vector<std::string> told;
// Passes the dialog's own result back, so the caller goes on with the answer really given. A null
// text is kept as an empty entry.
int32_t TellSpy(const char* text, const char* first, const char* second) {
  told.emplace_back(text ? text : "");
  return MessageDialog(text, first, second);
}
// Counts whole-string matches, so a text that was filled in or joined to another before being told
// would not be counted.
int Told(int32_t group, int32_t item) {
  int n = 0;
  for (const std::string& t : told) n += t == GameText::Get(group, item);
  return n;
}
// Looks at the whole list since it was last cleared, not at the dialog now open. It suits waiting
// for a message's first showing; after that, any open dialog would satisfy it.
bool MessageShows(int32_t group, int32_t item) { return DialogDepth > 0 && Told(group, item) > 0; }

class PlayfieldTest : public StartupTest {
 protected:
  // Signed in as a new player through the menu's build control.
  static ScreenDriver& ToBuilding(ScreenDriver& d) {
    // Done as a step at the menu, so texts told during startup do not count and the spy is in
    // place before the playfield opens.
    road::ToMenu(d).Do([] {
      told.clear();
      gEditorHooks.messageText = TellSpy;
    });
    // "Ann" has no profile yet, so OK brings a question about the new player, which the next
    // statement answers with yes.
    d.Click(MAINMENU_BUILD).WaitForScreen("SignIn").WaitForControl(SIGNIN_NAME).Type("Ann").Frames(2).Click(
        SIGNIN_OK);
    return road::AnswerYes(d).WaitForScreen("PlayfieldBuild").Frames(2);
  }
  static ScreenDriver& ToPuzzle(ScreenDriver& d) {
    road::ToMenu(d).Do([] {
      told.clear();
      gEditorHooks.messageText = TellSpy;
    });
    return road::PuzzlePlayfield(road::SignInNewPlayerForPuzzles(d, "Ann")).Frames(2);
  }
  static ScreenDriver& OpenPanel(ScreenDriver& d) {
    // The close control shows when the panel is open, so its appearance marks the end of the
    // opening.
    return d.Click(PLAYFIELD_OPEN_PANEL).WaitUntil("panel open", [] { return !Hidden(PLAYFIELD_CLOSE_PANEL); });
  }
  // Build or test pressed, its first message answered when it comes.
  static ScreenDriver& Toggle(ScreenDriver& d, int32_t mode) {
    // Waits for both the mode (1 building, 8 testing) and no open dialog. Nothing here closes a
    // message, so a press that brings one up needs road::CloseMessage before this wait can end.
    return d.Click(PLAYFIELD_BUILD_TEST).WaitUntil("mode " + std::to_string(mode), [mode] {
      return GameMode == mode && DialogDepth == 0;
    });
  }
  static ScreenDriver& Finish(ScreenDriver& d) { return road::Quit(road::BackToMenu(d.Frames(4))); }
};

TEST_F(PlayfieldTest, BuildAndTestGoThroughTheTestFileAndTellOnlyTheFirstTime) {
  ScreenDriver d;
  ToBuilding(d).Do([] {
    EXPECT_EQ(GameMode, 1);
    EXPECT_EQ(UserProfile::GetCurrentSeries(), 6);
    // No test copy may be there yet; otherwise finding the file after the press would not show
    // that the press wrote it.
    EXPECT_FALSE(pf::fs::Exists(TempMachinePath));
  });
  OpenPanel(d);
  // The first test: the message, answered with Enter.
  d.Click(PLAYFIELD_BUILD_TEST).WaitUntil("the test message", [] { return MessageShows(4, 7); });
  road::CloseMessage(d).WaitUntil("testing", [] { return GameMode == 8; }).Do([] {
    EXPECT_TRUE(pf::fs::Exists(TempMachinePath));
    // Testing has no drawers.
    EXPECT_TRUE(Hidden(PLAYFIELD_FIRST_DRAWER));
    EXPECT_TRUE(Hidden(PLAYFIELD_DRAWER_PANEL));
  });
  Toggle(d, 1).Do([] { EXPECT_FALSE(Hidden(PLAYFIELD_FIRST_DRAWER)); });
  // Later tests say nothing.
  Toggle(d, 8);
  // Two tests have been started by now, the first and the one through Toggle, yet the message was
  // told once.
  Toggle(d, 1).Do([] { EXPECT_EQ(Told(4, 7), 1); });
  Finish(d);
  EXPECT_EQ(Drive(d), 0);
}

// In the test copy, each editing command goes back to building first.
class BackToBuildingTest : public PlayfieldTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(BackToBuildingTest, TheCommandActsInBuilding) {
  const uint32_t id = GetParam();
  // Static so that the recorders below can write to it without capturing anything. It outlives one
  // parameter's run, hence the reset to -1 on the next line.
  static int32_t modeSeen;
  modeSeen = -1;
  ScreenDriver d;
  ToBuilding(d).Do([] {
    // Stands in for the real save screen and notes the mode at the moment of the call, which tells
    // whether building came back before the command ran or after it.
    gScreenEntries.runSaveLoad = [] { modeSeen = GameMode; };
    gScreenEntries.runLocking = [] { modeSeen = GameMode; };
  });
  OpenPanel(d);
  d.Click(PLAYFIELD_BUILD_TEST);
  road::CloseMessage(d).WaitUntil("testing", [] { return GameMode == 8; }).Click(id).WaitUntil("building", [] {
    return GameMode == 1;
  });
  // A value of -1 would mean the command was dropped on the way back to building, and 8 that it
  // ran while still testing.
  if (id == PLAYFIELD_SAVE || id == PLAYFIELD_LOCK) d.Frames(2).Do([] { EXPECT_EQ(modeSeen, 1); });
  // The title box holding the capture shows that the click also began the editing, besides
  // changing the mode.
  if (id == PLAYFIELD_TITLE) d.Frames(2).Do([] { EXPECT_EQ(GKCapturedHotspot, GKFindHotspot(PLAYFIELD_TITLE, 0)); });
  d.Frames(2).Click(PLAYFIELD_CLOSE_PANEL);
  Finish(d);
  EXPECT_EQ(Drive(d), 0);
}

INSTANTIATE_TEST_SUITE_P(Commands, BackToBuildingTest,
                         ::testing::Values(PLAYFIELD_RESET, PLAYFIELD_SAVE, PLAYFIELD_LOCK, PLAYFIELD_TITLE));

TEST_F(PlayfieldTest, AFolderThatRefusesTheTestFileKeepsBuilding) {
  ScreenDriver d;
  // Held outside the steps because the fault must last from the step that sets it up to the one
  // that lifts it.
  std::unique_ptr<SaveFaultScope> fault;
  ToBuilding(d).Do([&] {
    const auto host = pf::fs::ToHost(TempMachinePath, true);
    // A failing ASSERT leaves this lambda alone, not the test; the steps queued after it are
    // separate functions.
    ASSERT_TRUE(host);
    fault = std::make_unique<SaveFaultScope>(SaveFault::kReadOnlyFolder, *host, 0);
  });
  OpenPanel(d).Click(PLAYFIELD_BUILD_TEST).WaitUntil("the failure message", [] { return MessageShows(4, 6); });
  road::CloseMessage(d).Frames(2).Do([&] {
    EXPECT_EQ(GameMode, 1);
    // The failed attempt must not use up the one-time test message, since no test has begun.
    EXPECT_FALSE(PlayfieldTestMessageShown());
    fault.reset();
  });
  d.Click(PLAYFIELD_CLOSE_PANEL);
  Finish(d);
  EXPECT_EQ(Drive(d), 0);
}

TEST_F(PlayfieldTest, ThePanelOpensAndClosesAndItsStateLivesInTheProfile) {
  // The two sets of controls are opposites: with the panel open the first is visible and the
  // second hidden, and closed is the reverse. The profile bit has to agree in both states.
  auto panelShown = [](bool open) {
    for (uint32_t id : PlayfieldPanelControls) EXPECT_EQ(Hidden(id), !open) << id;
    for (uint32_t id : PlayfieldClosedControls) EXPECT_EQ(Hidden(id), open) << id;
    EXPECT_EQ((Profile.optionFlags & PLAYFIELD_PANEL_OPTION) != 0, open);
  };
  ScreenDriver d;
  ToBuilding(d).Do([&] { panelShown(false); });
  OpenPanel(d)
      .Do([&] {
        panelShown(true);
        // The parts bin moves to another hotspot with the panel: the wide one while open, the
        // narrow one once closed.
        EXPECT_EQ(PartsBin::Instance().hotspotId, PLAYFIELD_WIDE_BIN);
        // The first drawer's button is down; another drawer's button changes it.
        EXPECT_EQ(GKGetButtonState(PLAYFIELD_FIRST_DRAWER), 1);
      })
      .Click(PLAYFIELD_FIRST_DRAWER + 4)
      .Frames(4)
      .Do([] {
        // A drawer's number is its button's distance from the first, so the button at
        // PLAYFIELD_FIRST_DRAWER + 4 selects drawer 4.
        EXPECT_EQ(PartsBin::Instance().drawer, 4);
        EXPECT_EQ(GKGetButtonState(PLAYFIELD_FIRST_DRAWER + 4), 1);
        EXPECT_EQ(GKGetButtonState(PLAYFIELD_FIRST_DRAWER), 0);
      })
      // Back on the screen from the menu, the panel is open again.
      .Click(PLAYFIELD_MENU)
      .WaitForScreen("MainMenu")
      .Click(MAINMENU_BUILD)
      .WaitForScreen("PlayfieldBuild")
      .Frames(4)
      .Do([&] { panelShown(true); })
      .Click(PLAYFIELD_CLOSE_PANEL)
      .Frames(4)
      .Do([&] {
        panelShown(false);
        EXPECT_EQ(PartsBin::Instance().hotspotId, PLAYFIELD_NARROW_BIN);
        // Closing also goes back to drawer 0, although drawer 4 was chosen earlier.
        EXPECT_EQ(PartsBin::Instance().drawer, 0);
      });
  Finish(d);
  EXPECT_EQ(Drive(d), 0);
  // Reads the player's file back over the profile in memory, so the next check is on what was
  // saved.
  UserProfile::Load("Blimbles01.sav");
  EXPECT_EQ(Profile.optionFlags & PLAYFIELD_PANEL_OPTION, 0);
}

TEST_F(PlayfieldTest, EmptyTitleAndDescriptionShowTheirPlaceholdersNeverAnEmptyBox) {
  ScreenDriver d;
  ToBuilding(d)
      .Do([] {
        EXPECT_EQ(BoxText(PLAYFIELD_TITLE), GameText::Get(4, 20));
        EXPECT_EQ(BoxText(PLAYFIELD_DESCRIPTION), GameText::Get(4, 21));
      })
      // Editing starts from the stored text, not the placeholder.
      .Click(PLAYFIELD_TITLE)
      .Frames(2)
      .Do([] { EXPECT_EQ(BoxText(PLAYFIELD_TITLE), ""); })
      .Type("Pont")
      .Key(pf::VK_RETURN)
      .Frames(2)
      .Do([] { EXPECT_STREQ(Machine.title, "Pont"); })
      .ClickAt(400, 200)
      .Frames(2)
      .Do([] { EXPECT_EQ(BoxText(PLAYFIELD_TITLE), "Pont"); })
      .Click(PLAYFIELD_TITLE)
      .Frames(2)
      .Key(pf::VK_BACK)
      .Key(pf::VK_BACK)
      .Key(pf::VK_BACK)
      .Key(pf::VK_BACK)
      .Frames(2)
      .ClickAt(400, 200)
      .Frames(2)
      .Do([] {
        // Four backspaces removed the four letters of "Pont". The stored title is empty while the
        // box shows the placeholder, so the placeholder never gets into the machine.
        EXPECT_STREQ(Machine.title, "");
        EXPECT_EQ(BoxText(PLAYFIELD_TITLE), GameText::Get(4, 20));
      })
      .Click(PLAYFIELD_DESCRIPTION)
      .Frames(2)
      .Type("a\\b")
      .ClickAt(400, 200)
      .Frames(2)
      .Do([] {
        // The literal is three characters: a, one backslash and b. The backslash must come through
        // as plain text in both the machine and the box.
        EXPECT_STREQ(Machine.description, "a\\b");
        EXPECT_EQ(BoxText(PLAYFIELD_DESCRIPTION), "a\\b");
      });
  Finish(d);
  EXPECT_EQ(Drive(d), 0);
}

// The menu asks only when a changed machine has parts on the playfield.
struct MenuCase {
  // True carries a part from the bin to the playfield; false just sets the modified flag.
  bool placePart;
  bool asks;
};

class MenuQuestionTest : public PlayfieldTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MenuQuestionTest, AsksOnlyForChangedPartsAndNoKeepsTheScreen) {
  const MenuCase c = GetParam();
  ScreenDriver d;
  ToBuilding(d);
  if (c.placePart) {
    // The point is worked out when the step runs, as the layout may still be empty before. Icon
    // positions are relative to the bin: a bin at x 500 with an icon at 10, 40 wide, gives 500 +
    // 10 + 20 = 530, the icon's middle.
    d.ClickWhere("the bin's first icon", [](int* x, int* y) {
       const PartsBin& b = PartsBin::Instance();
       if (b.layout.empty()) return false;
       *x = b.rect.x + b.layout[0].x + b.layout[0].width / 2;
       *y = b.rect.y + b.layout[0].y + b.layout[0].height / 2;
       return true;
     })
        .WaitUntil("carrying", [] { return EditAction == EDIT_CARRY; })
        .Frames(2)
        .ClickAt(480, 240)
        .WaitUntil("put down", [] { return EditAction == EDIT_NONE; });
  } else {
    // Changed, with nothing on the playfield (a part put down and deleted, say).
    d.Do([] { MachineModified = 1; });
  }
  d.Frames(2).Do([c] {
    EXPECT_EQ(MachineModified, 1);
    // The flag is 1 in both cases, so the parts alone tell them apart. Each list starts at a head
    // entry, so a null next means empty, and a placed part may be in either list.
    EXPECT_EQ(StaticPartList.next != nullptr || MovingPartList.next != nullptr, c.placePart);
  });
  d.Click(PLAYFIELD_MENU);
  // Without a question the click must lead straight to the menu: no step here would answer a
  // dialog, and the wait for the menu would not be met.
  if (c.asks) {
    // "Non" keeps the screen; "Oui" leaves it.
    d.WaitForControl(MESSAGE_SECOND_ID).Key('N', "n").WaitUntil("question gone", [] { return DialogDepth == 0; }).Frames(2).Do(
        [] { EXPECT_EQ(ScreenDriver::Screen(), "PlayfieldBuild"); });
    d.Click(PLAYFIELD_MENU);
    road::AnswerYes(d);
  }
  d.WaitForScreen("MainMenu").Do([] { EXPECT_EQ(GameMode, 7); });
  road::Quit(d);
  EXPECT_EQ(Drive(d), 0);
}

INSTANTIATE_TEST_SUITE_P(Machines, MenuQuestionTest,
                         ::testing::Values(MenuCase{false, false}, MenuCase{true, true}));

TEST_F(PlayfieldTest, ResetInAPuzzleKeepsTheHintMarkersAsTheyWere) {
  ScreenDriver d;
  ToPuzzle(d).Do([] {
    // The easy series shows its markers; the hints button says so.
    ASSERT_TRUE(HintMarkerTable::HasMarkers());
    EXPECT_TRUE(HintMarkerTable::IsShown());
    // The button's sequence follows the markers: 15 while they show, 5 while they are hidden.
    EXPECT_EQ(GKGetButtonSequence(PLAYFIELD_HINTS), 15);
  });
  OpenPanel(d)
      .Click(PLAYFIELD_HINTS)
      .Frames(4)
      .Do([] {
        EXPECT_FALSE(HintMarkerTable::IsShown());
        EXPECT_EQ(GKGetButtonSequence(PLAYFIELD_HINTS), 5);
      })
      .Click(PLAYFIELD_RESET)
      .Frames(4)
      .Do([] {
        EXPECT_FALSE(HintMarkerTable::IsShown());
        // Hidden is not the same as removed: the table still has its markers after the reset, so
        // the next click can show them again.
        EXPECT_TRUE(HintMarkerTable::HasMarkers());
        EXPECT_EQ(MachineModified, 0);
      })
      .Click(PLAYFIELD_HINTS)
      .Frames(4)
      .Click(PLAYFIELD_RESET)
      .Frames(4)
      .Do([] { EXPECT_TRUE(HintMarkerTable::IsShown()); })
      .Click(PLAYFIELD_CLOSE_PANEL);
  Finish(d);
  EXPECT_EQ(Drive(d), 0);
}

TEST_F(PlayfieldTest, BackFromTheSolvedDialogKeepsThePuzzleWithItsPartsPlaced) {
  int32_t level = -1;
  ScreenDriver d;
  ToPuzzle(d).Do([&] { level = CurrentLevel; });
  road::PlaceSolution(d, "Blmb0000.lev")
      .Click(PLAYFIELD_RUN)
      .WaitForControl(SOLVED_BACK_ID)
      .Do([] {
        EXPECT_EQ(RunState, RUN_SOLVED);
        // The run indicator went round while the machine ran.
        EXPECT_GT(RunFrameCounter, 0u);
      })
      .Click(SOLVED_BACK_ID)
      .WaitUntil("editing", [] { return DialogDepth == 0 && RunState == RUN_STOPPED; })
      .Frames(2)
      .Do([&] {
        // Back stays on the puzzle just solved and does not move on to another.
        EXPECT_EQ(CurrentLevel, level);
        EXPECT_EQ(PlayfieldRegion::SolvedState(), 1);
        // An empty bin shows that the solution's part stayed on the playfield and was not handed
        // back.
        EXPECT_EQ(BinPartList.next, nullptr);
        // The placed part is still a change of the player's.
        EXPECT_EQ(MachineModified, 1);
      })
      .Click(PLAYFIELD_MENU);
  // The change still stands with parts placed, so leaving for the menu asks first.
  road::AnswerYes(d).WaitForScreen("MainMenu");
  road::Quit(d);
  EXPECT_EQ(Drive(d), 0);
}

TEST_F(PlayfieldTest, TheRunThatCompletesTheGameGoesToTheMenuWithTheMarkersCleared) {
  ScreenDriver d;
  ToPuzzle(d).Do([] {
    // Every other puzzle of series 0 to 4 solved already.
    for (int32_t i = SeriesStartTable[0]; i < SeriesStartTable[5]; ++i)
      if (i != CurrentLevel) Profile.levelStates[i] = LEVEL_SOLVED;
    // The current puzzle was skipped in the loop, whose end, the start of series 5, is not
    // included. The game is therefore one puzzle short, and the coming run is what completes it.
    EXPECT_FALSE(UserProfile::IsGameCompletionDue());
  });
  road::PlaceSolution(d, "Blmb0000.lev")
      .Do([] { EXPECT_EQ(MachineModified, 1); })
      .Click(PLAYFIELD_RUN)
      .WaitForControl(TYPESOLVED_CLOSE_ID)
      .Click(TYPESOLVED_CLOSE_ID)
      .WaitForScreen("MainMenu")
      .Frames(2)
      .Do([] {
        EXPECT_EQ(GameMode, 7);
        EXPECT_EQ(RunState, RUN_STOPPED);
        EXPECT_FALSE(HintMarkerTable::HasMarkers());
        // Still marked as changed, yet the way to the menu had no question to answer, unlike
        // leaving by the menu control.
        EXPECT_EQ(MachineModified, 1);
        EXPECT_NE(Profile.shownHelpFlags & 0x20, 0u);
        EXPECT_FALSE(UserProfile::IsGameCompletionDue());
      });
  road::Quit(d);
  EXPECT_EQ(Drive(d), 0);
}

struct EntryCalls {
  // The chooser starts at -1 because 0 is the argument a real call is expected to pass.
  int restarts = 0, steps = 0, chooser = -1;
};
// At file level so that the recorders need no captures. Tests share it, so each one that uses it
// clears it first.
EntryCalls calls;

TEST_F(PlayfieldTest, TheTutorialStartsItsScriptAndItsHintsButtonRunsTheStep) {
  calls = {};
  ScreenDriver d;
  road::ToMenu(d).Do([] {
    // Replaced while still at the menu, because entering the tutorial screen already calls these
    // entries.
    gScreenEntries.restartTutorial = [] { ++calls.restarts; };
    gScreenEntries.runTutorialStep = [] { ++calls.steps; };
    gScreenEntries.currentTutorialStep = [] { return int32_t{1}; };
  });
  d.Click(MAINMENU_TUTORIAL).WaitForScreen("SignIn").WaitForControl(SIGNIN_NAME).Type("Ann").Frames(2).Click(SIGNIN_OK);
  road::AnswerYes(d)
      .WaitForScreen("PlayfieldHowTo")
      .Frames(4)
      .Do([] {
        EXPECT_EQ(GameMode, 6);
        EXPECT_EQ(calls.restarts, 1);
        // Step 1 runs its dialog at the start.
        EXPECT_EQ(calls.steps, 1);
        EXPECT_EQ(UserProfile::GetCurrentSeries(), 6);
        EXPECT_TRUE(Hidden(PLAYFIELD_PUZZLE_TITLE));
        GKIEditButton* title = GKFindEditButton(PLAYFIELD_TITLE);
        ASSERT_NE(title, nullptr);
        // The tutorial's title can be edited, as in free building; the puzzle screen's cannot.
        EXPECT_EQ(title->GetEditStyle() & GK_EDIT_READ_ONLY, 0u);
        EXPECT_EQ(title->colours[0], static_cast<GKColor>(0x1325000));
      })
      .Click(PLAYFIELD_HINTS)
      .Frames(4)
      .Do([] { EXPECT_EQ(calls.steps, 2); });
  Finish(d);
  EXPECT_EQ(Drive(d), 0);
}

TEST_F(PlayfieldTest, ThePuzzleScreensTitleIsReadOnlyItsRunIndicatorStepsAndItsFileControlOpensTheChooser) {
  calls = {};
  ScreenDriver d;
  ToPuzzle(d).Do([] {
    gScreenEntries.showBlimbleSelect = [](int32_t arg) { calls.chooser = arg; };
    GKIEditButton* title = GKFindEditButton(PLAYFIELD_TITLE);
    ASSERT_NE(title, nullptr);
    EXPECT_NE(title->GetEditStyle() & GK_EDIT_READ_ONLY, 0u);
    // The box shows a composed text, with the series name and the puzzle's number counted from 1
    // before the machine's own title.
    EXPECT_EQ(BoxText(PLAYFIELD_TITLE), std::string(UserProfile::GetSeriesName(0)) + " # 1 : " + Machine.title);
    EXPECT_FALSE(Hidden(PLAYFIELD_PUZZLE_TITLE));
  });
  // The run indicator steps once per 100 ms of the run's calls, round its sequence.
  d.Do([] {
    GKIButton* indicator = GKFindButton(PLAYFIELD_RUN_INDICATOR);
    ASSERT_NE(indicator, nullptr);
    // With a single frame, every k % frameCount would be 0 and the loop below would prove nothing.
    ASSERT_GT(indicator->frameCount, 1);
    GKSetButtonFrame(PLAYFIELD_RUN_INDICATOR, 0);
    // The first call comes before any time has passed. At 50 ms the frame must still be 0, at 150
    // ms it is 1, and each further 100 ms adds one. With 4 frames the loop would see 1, 2, 3 and
    // then 0 again.
    PlayfieldCommand(static_cast<uint32_t>(-1), 0);
    pf::headless::Advance(50);
    PlayfieldCommand(static_cast<uint32_t>(-1), 0);
    EXPECT_EQ(GKGetButtonFrame(PLAYFIELD_RUN_INDICATOR), 0);
    for (int32_t k = 1; k <= indicator->frameCount; ++k) {
      pf::headless::Advance(100);
      PlayfieldCommand(static_cast<uint32_t>(-1), 0);
      EXPECT_EQ(GKGetButtonFrame(PLAYFIELD_RUN_INDICATOR), k % indicator->frameCount);
    }
  });
  // On the puzzle screen the save control calls the chooser, with argument 0.
  OpenPanel(d).Click(PLAYFIELD_SAVE).Frames(4).Do([] { EXPECT_EQ(calls.chooser, 0); }).Click(PLAYFIELD_CLOSE_PANEL);
  Finish(d);
  EXPECT_EQ(Drive(d), 0);
}

TEST_F(PlayfieldTest, AMachineBuiltToItsGoalsIsToldSoAfterItsRun) {
  ScreenDriver d;
  ToBuilding(d).Do([] {
    // A puzzle's level file in free building: its parts stand where they solve it.
    LoadMachine("Blmb0000.lev", 1);
    EXPECT_EQ(GameMode, 1);
    EXPECT_EQ(BinPartList.next, nullptr);
    // Cleared after loading, so that a 0 at the end shows the run left the flag alone.
    MachineModified = 0;
  });
  d.Frames(2).Click(PLAYFIELD_RUN).WaitUntil("the success message", [] { return MessageShows(4, 9); });
  // Closing the message is not enough: the machine must also have stopped before the solved state
  // and the flag are read.
  road::CloseMessage(d).WaitUntil("editing", [] { return RunState == RUN_STOPPED && DialogDepth == 0; }).Do([] {
    EXPECT_EQ(GameMode, 1);
    EXPECT_EQ(PlayfieldRegion::SolvedState(), 1);
    // The run itself is no change of the machine.
    EXPECT_EQ(MachineModified, 0);
  });
  Finish(d);
  EXPECT_EQ(Drive(d), 0);
}

}  // namespace
