// The run of a machine through the real program loops on the headless back
// end: a window and its 16-bit buffer as the playfield, frames paced by the
// pump on the virtual clock, input from scripted mouse and key events. A
// machine runs until solved or stopped and is rewound; the same run twice is
// the same frame by frame; the frame-by-frame redraw equals a full redraw.
#include "game/machine/sim/runcontrol.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/hooks.h"
#include "engine/core/hotspot.h"
#include "engine/core/input.h"
#include "engine/core/random.h"
#include "engine/core/settings.h"
#include "engine/core/window.h"
#include "engine/graphics/dirty.h"
#include "engine/graphics/winbuffer.h"
#include "game/framework/loop_hooks.h"
#include "game/framework/program_loop.h"
#include "game/machine/model/fixed.h"
#include "game/machine/model/goals.h"
#include "game/machine/machinehooks.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/partlist.h"
#include "game/machine/draw/redraw.h"
#include "pf/constants.h"
#include "pf/headless.h"
#include "pf/time.h"
#include "pf/window.h"
#include "tests/engine/core/shell_fixture.h"
#include "tests/support/files/files.h"
#include "tests/support/graphics/png_snapshot.h"
#include "tests/support/machine/machine_bytes.h"
#include "tests/support/machine/playfield_fixture.h"

namespace {

using namespace machine_fixture;
using pf::headless::Button;

// Every field of every part, less the mark of a part moved in the last step
// (the next step clears it first).
std::string Rewound() {
  for (Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kMovingMask)) p->flags &= ~PF_MOVED;
  return DescribeMachine();
}

class RunControlTest : public ::testing::Test, protected ShellWindows {
 protected:
  static constexpr int kViewX = 20, kViewY = 30, kW = 640, kH = 400;
  static constexpr uint32_t kGuardFrames = 3000;

  void SetUp() override { Start(); }
  void TearDown() override {
    Stop();
    ResetMachine();
  }

  void Start() {
    Stop();
    ASSERT_NO_FATAL_FAILURE(Open({}, 700, 480, GKRect(kViewX, kViewY, kW, kH)));
    view->SetFlags(GK_DIRTY_TRACKING);
    ResetMachine();
    InstallDrawingTypes();
    ResetLoopHooks();
    ResetProgramLoops();
    InstallPlayfieldLoops();
    ProgramLoopHooks.presentBuffers = [] {
      if (onPresent()) onPresent()();
    };
    SetPlayfieldTarget(view.get(), GKRect(0, 0, kW, kH));
    SelectProgramLoop(1);
    // No run here may go on for ever.
    RunFrameLimit = kGuardFrames;
    GKResetDefaultRandom();
    GKSetCurrentBuffer(view.get());
  }
  void Stop() {
    onPresent() = nullptr;
    SetPlayfieldTarget(nullptr, GKRect());
    view.reset();
    ShellTest::Clean();
    ResetLoopHooks();
    ResetProgramLoops();
  }

  // What each frame's present does (the frame is drawn, not yet saved).
  static std::function<void()>& onPresent() {
    static std::function<void()> f;
    return f;
  }

  // The demo puzzle with its goal zone where the ball comes to rest, right of
  // the ramp.
  static machine_bytes::Machine Puzzle() {
    machine_bytes::Machine m = machine_bytes::DemoPuzzle();
    m.goals[0].x = 200;
    m.goals[0].y = 330;
    m.goals[0].w = 100;
    m.goals[0].h = 60;
    return m;
  }
  // A puzzle from a file, kept in place (free build), drawn whole.
  void LoadDemoPuzzle(const machine_bytes::Machine& m = Puzzle()) {
    ASSERT_TRUE(files_fixture::WriteFile("C:\\Blmb0101.lev", machine_bytes::Encode(m)));
    LoadMachine("C:\\Blmb0101.lev", 1);
    ASSERT_NE(FirstPart(kPlayfieldMask), nullptr);
    // Wall pieces take the outline of their size (their own behaviour's part).
    for (Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kMovingMask))
      if (p->type == 1) SetBoxOutline(p);
    InvalidatePlayfield(1);
    RedrawPlayfield();
  }

  // Scripted at `at` ms from now, over the playfield.
  void PressAt(uint32_t at) {
    pf::headless::MouseMove(main, kViewX + 100, kViewY + 100);
    pf::headless::MouseButton(Button::Left, true, at);
    pf::headless::MouseButton(Button::Left, false, at + 20);
  }

};

TEST_F(RunControlTest, ALoadedMachineRunsUntilSolvedAndIsRewound) {
  LoadDemoPuzzle();
  const std::string before = DescribeMachine();
  // Hint markers shown before the run are hidden during it and come back.
  static std::vector<int32_t> hints;
  hints.clear();
  gRunHooks.hintMarkersShown = [] { return true; };
  gRunHooks.showHintMarkers = [](int32_t state) { hints.push_back(state); };
  std::vector<int32_t> counters;
  onPresent() = [&] { counters.push_back(Goals.afterGoalCounter); };
  const uint32_t started = pf::TimeMs();
  RunMachine();
  const uint32_t frames = RunFrameCounter;
  EXPECT_EQ(RunState, RUN_SOLVED);
  ASSERT_EQ(counters.size(), frames);
  // Nothing counted until the goals were met, then one a frame up to 60; the
  // frame after that ends the run.
  size_t met = 0;
  while (met < counters.size() && counters[met] == 0) ++met;
  ASSERT_GT(met, 10u);
  ASSERT_EQ(counters.size() - met, static_cast<size_t>(kSolvedCountdown));
  for (size_t i = met; i < counters.size(); ++i) EXPECT_EQ(counters[i], static_cast<int32_t>(i - met + 1)) << i;
  // Paced at 30 frames a second on the virtual clock.
  const uint32_t elapsed = pf::TimeMs() - started;
  EXPECT_GE(elapsed, (frames - 1) * 33u);
  EXPECT_LE(elapsed, frames * 34u);
  EXPECT_NE(DescribeMachine(), before);
  // The loop before the run is current again.
  EXPECT_EQ(GetProgramLoopType(), 1);
  EXPECT_EQ(CurrentProgramLoop, &PuzzleProgramLoop);
  // The rewind puts every field of every part back and redraws the playfield.
  EXPECT_EQ(hints, std::vector<int32_t>{0});
  RewindMachine();
  EXPECT_EQ(hints, (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(Rewound(), before);
  GKBuffer full(kW, kH, 16, true);
  DrawFullMachine(full);
  EXPECT_EQ(DifferingPixels(*view, full), 0);
  EXPECT_EQ(PendingEraseRects, nullptr);
}

TEST_F(RunControlTest, AMousePressStopsTheRunAndSpawnedPartsGoAtTheRewind) {
  LoadDemoPuzzle();
  const std::string before = DescribeMachine();
  const int32_t free = FreePartCount();
  // A ball spawns a part on its first tick, as effects do.
  PartTypeTable[0]->Tick = [](Part* p) {
    if (RunFrameCounter != 0) return;
    Part* spawned = ObtainPart(103);
    if (!spawned) return;
    spawned->x = spawned->startX = p->x + 40;
    spawned->y = spawned->startY = p->y;
    ReinsertPart(spawned);
  };
  static int32_t changed = 0;
  changed = 0;
  gRunHooks.markPlayfieldChanged = [] { ++changed; };
  GameMode = 1;
  PressAt(330);  // in the eleventh frame
  PlayMachine();
  EXPECT_EQ(RunState, RUN_STOPPED);
  EXPECT_GE(RunFrameCounter, 10u);
  EXPECT_LE(RunFrameCounter, 12u);
  EXPECT_EQ(Rewound(), before);
  EXPECT_EQ(FreePartCount(), free);
  EXPECT_EQ(changed, 1);
}

TEST_F(RunControlTest, HowARunEnds) {
  struct Case {
    const char* name;
    bool goals;
    uint32_t limit;
    bool pressAtSolved;
    bool victory;
    int32_t state;
    uint32_t frames;
  };
  // A static part meets its goal state from frame 10 to frame 19 only.
  const Case cases[] = {
      {"goals met at frame 10 and lost at 20: solved 60 frames later", true, kNoFrameLimit, false, false, RUN_SOLVED, 71},
      {"a press in the frame that would be solved wins", true, kNoFrameLimit, true, false, RUN_STOPPED, 71},
      {"no goals: up to the frame limit", false, 1350, false, false, RUN_STOPPED, 1351},
      {"the Victory key", false, kNoFrameLimit, false, true, RUN_SOLVED, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    Part* flag = PlacePart(103, 300, 300);
    PartTypeTable[103]->Tick = [](Part* p) {
      p->state = RunFrameCounter >= 10 && RunFrameCounter < 20 ? 1 : 0;
    };
    PlacePart(0, 100, 100);
    if (c.goals) {
      ASSERT_EQ(AddGoalPart(flag), 1);
      Goals.slots[0].minState = Goals.slots[0].maxState = 1;
    }
    RunFrameLimit = c.limit == kNoFrameLimit ? kGuardFrames : c.limit;
    if (c.pressAtSolved) {
      // The press lands in frame 70.
      pf::headless::MouseMove(main, kViewX + 100, kViewY + 100);
      onPresent() = [this] {
        if (RunFrameCounter == 69) {
          pf::headless::MouseButton(Button::Left, true, 1);
          pf::headless::MouseButton(Button::Left, false, 20);
        }
      };
    }
    if (c.victory) {
      GKSetSettingInt(nullptr, "Victory", 1);
      onPresent() = [] {
        if (RunFrameCounter == 2) {
          pf::headless::Key(pf::VK_LCONTROL, true, false, 1);
          pf::headless::Key('V', true, false, 2);
        }
      };
    }
    if (c.limit == kNoFrameLimit)
      RunMachine();
    else
      RunMachineUnpaced();
    EXPECT_EQ(RunState, c.state);
    EXPECT_EQ(RunFrameCounter, c.frames);
  }
}

TEST_F(RunControlTest, AnUnpacedRunTakesNoTime) {
  LoadDemoPuzzle();
  RunFrameLimit = 99;
  const uint32_t started = pf::TimeMs();
  RunMachineUnpaced();
  EXPECT_EQ(RunFrameCounter, 100u);
  EXPECT_EQ(RunState, RUN_STOPPED);
  EXPECT_EQ(pf::TimeMs(), started);
}

TEST_F(RunControlTest, TheSameRunTwiceIsTheSameFrameByFrame) {
  // The balls take random kicks, so the generator's state counts too.
  auto run = [this](uint32_t skip) {
    Start();
    GKDefaultRandom.Skip(skip);
    LoadDemoPuzzle();
    ClearGoals();  // runs its 150 frames
    PlacePart(0, 300, 60);
    PlacePart(0, 330, 40);
    PartTypeTable[0]->Tick = [](Part* p) {
      if (RunFrameCounter % 15 == 3) p->velX = Add(p->velX, static_cast<int32_t>(GKDefaultRandom.Value(1200)) - 600);
    };
    std::vector<size_t> hashes;
    onPresent() = [&] { hashes.push_back(std::hash<std::string>{}(DescribeMachine())); };
    RunFrameLimit = 149;
    RunMachine();
    EXPECT_EQ(hashes.size(), 150u);
    return hashes;
  };
  const std::vector<size_t> first = run(0);
  const std::vector<size_t> second = run(0);
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], second[i]) << "frame " << i;
  // Another state of the generator gives another run.
  EXPECT_NE(run(1), first);
}

TEST_F(RunControlTest, TheFrameRedrawEqualsAFullRedraw) {
  BuildDemoMachine();
  // Two balls get a push as the run starts.
  PartTypeTable[0]->Tick = [](Part* p) {
    if (RunFrameCounter == 0 && p->x > 150) p->velX = 900;
    if (RunFrameCounter == 0 && p->x < 80) p->velX = 1400;
  };
  InvalidatePlayfield(1);
  RedrawPlayfield();
  ASSERT_TRUE(fixture::WritePngSnapshot(*view, SnapshotPath("demo_machine_start.png")));
  view->ClearDirty();
  GKBuffer full(kW, kH, 16, true);
  std::vector<uint32_t> areas;
  int32_t worst = 0, worstFrame = -1, wx = 0, wy = 0;
  onPresent() = [&] {
    DrawFullMachine(full);
    int32_t x = 0, y = 0;
    const int32_t differing = DifferingPixels(*view, full, &x, &y);
    if (differing > worst) {
      worst = differing;
      worstFrame = static_cast<int32_t>(RunFrameCounter);
      wx = x;
      wy = y;
    }
    areas.push_back(view->GetDirtyList() ? view->GetDirtyList()->GetArea() : 0);
    view->ClearDirty();
    if (RunFrameCounter == 45) fixture::WritePngSnapshot(*view, SnapshotPath("demo_machine_frame45.png"));
  };
  RunFrameLimit = 119;
  RunMachine();
  fixture::WritePngSnapshot(*view, SnapshotPath("demo_machine_frame120.png"));
  fixture::WritePngSnapshot(full, SnapshotPath("demo_machine_frame120_full.png"));
  EXPECT_EQ(worst, 0) << "frame " << worstFrame << " at " << wx << ", " << wy;
  // Only what changed is drawn: a small share of the playfield each frame.
  ASSERT_EQ(areas.size(), 120u);
  uint32_t most = 0;
  for (uint32_t a : areas) most = a > most ? a : most;
  EXPECT_LT(most, static_cast<uint32_t>(kW * kH / 4));
  EXPECT_GT(most, 0u);
}

TEST_F(RunControlTest, PlayingAPuzzleShowsTheSolvedDialogUntilItIsLeft) {
  struct Case {
    const char* name;
    int32_t mode;
    std::vector<int32_t> answers;  // RunState each dialog call leaves; 0: the dialog cannot be shown
    int32_t dialogs, runs;
    bool levelChanges;
  };
  const Case cases[] = {
      {"back to editing", 0, {RUN_STOPPED}, 1, 1, false},
      {"run again, then back", 0, {RUN_RUNNING, RUN_STOPPED}, 2, 2, false},
      {"no result shows it again", 0, {RUN_SOLVED, RUN_STOPPED}, 2, 1, false},
      {"the next puzzle", 0, {RUN_STOPPED}, 1, 1, true},
      {"a series finished", 0, {1}, 1, 1, false},
      {"a dialog that cannot be shown", 0, {0}, 1, 1, false},
      {"free build: the success message", 1, {}, 0, 1, false},
      {"two-player: the scoring", 2, {}, 0, 1, false},
  };
  static const Case* current = nullptr;
  static size_t asked = 0;
  static int32_t level = 0, titles = 0, messages = 0, indicator = 0, scored = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    LoadDemoPuzzle();
    const std::string before = DescribeMachine();
    GameMode = c.mode;
    current = &c;
    asked = 0;
    level = 101;
    titles = messages = indicator = scored = 0;
    gRunHooks.runSolvedDialog = []() -> int32_t {
      const int32_t answer = current->answers[asked++];
      if (answer == 0) return 0;
      if (current->levelChanges) level = 102;
      RunState = answer;
      return 1;
    };
    gRunHooks.currentLevel = []() -> int32_t { return level; };
    gRunHooks.showPuzzleTitle = [] { ++titles; };
    gRunHooks.showBuildSolvedMessage = [] { ++messages; };
    gRunHooks.setSolvedIndicator = [](int32_t s) { indicator = s; };
    gRunHooks.scoreTwoPlayerRun = [] { ++scored; };
    int32_t runs = 0;
    onPresent() = [&] {
      if (RunFrameCounter == 0) ++runs;
    };
    PlayMachine();
    EXPECT_EQ(static_cast<int32_t>(asked), c.dialogs);
    EXPECT_EQ(runs, c.runs);
    EXPECT_EQ(titles, c.levelChanges ? 1 : 0);
    if (c.mode == 2) {
      // The scoring rewinds and runs again as it needs.
      EXPECT_EQ(scored, 1);
      EXPECT_EQ(RunState, RUN_SOLVED);
    } else {
      EXPECT_EQ(RunState, RUN_STOPPED);
      EXPECT_EQ(Rewound(), before);
    }
    EXPECT_EQ(messages, c.mode == 1 ? 1 : 0);
    EXPECT_EQ(indicator, c.mode == 1 ? 1 : 0);
  }
}

TEST_F(RunControlTest, WaitingForInputToBeReleased) {
  pf::headless::MouseMove(main, kViewX + 100, kViewY + 100);
  pf::headless::MouseButton(Button::Left, true);
  CurrentProgramLoop->RunFrame(20);
  ASSERT_NE(GKInput.buttons[0], 0);
  pf::headless::MouseButton(Button::Left, false, 200);
  const uint32_t started = pf::TimeMs();
  WaitForInputRelease();
  EXPECT_EQ(GKInput.buttons[0], 0);
  EXPECT_GE(pf::TimeMs() - started, 200u);
  EXPECT_LE(pf::TimeMs() - started, 300u);
}

TEST_F(RunControlTest, TheEditingLoopEditsOnlyUnderThePointer) {
  LoadDemoPuzzle();
  static int32_t presses = 0;
  presses = 0;
  gEditingHooks.handleEditPress = [] { ++presses; };
  Part* ball = nullptr;
  for (Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kMovingMask))
    if (p->type == 0) ball = p;
  ASSERT_NE(ball, nullptr);
  // Over the playfield: the editing step runs.
  pf::headless::MouseMove(main, kViewX + 100, kViewY + 100);
  CurrentProgramLoop->RunFrame(20);
  EXPECT_EQ(presses, 1);
  // Off it: the selection is dropped once, its area queued.
  SelectedPart = ball;
  pf::headless::MouseMove(main, kViewX + kW + 10, kViewY + 10);
  ASSERT_EQ(ball->redrawLevel, 0);
  CurrentProgramLoop->RunFrame(20);
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(SelectedPart, nullptr);
  EXPECT_EQ(ball->redrawLevel, 64);  // its area was erased and it was drawn in it
  // While carrying, the step still runs off the playfield and the part stays.
  SelectedPart = ball;
  EditAction = 9;
  CurrentProgramLoop->RunFrame(20);
  EXPECT_EQ(presses, 2);
  EXPECT_EQ(SelectedPart, ball);
  EditAction = 0;
  SelectedPart = nullptr;
}

}  // namespace
