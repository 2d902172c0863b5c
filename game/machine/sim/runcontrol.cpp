/*
 * Runs a machine from start to verdict and supplies the per-frame steps of the editing and running
 * loops. PlayMachine starts RunMachine, which turns the program loop until RunState leaves
 * RUN_RUNNING; the running loop's end-of-frame step changes it for met goals, a mouse press or the
 * frame limit. PlayMachine then reads RunState to choose scoring, a message or the solved dialog,
 * and rewinds the parts except after a scored run. The steps are reached through ProgramLoopHooks,
 * so InstallPlayfieldLoops must come before the loops are used.
 */
#include "game/machine/sim/runcontrol.h"

#include "engine/core/input.h"
#include "engine/core/settings.h"
#include "engine/graphics/buffer.h"
#include "game/framework/loop_hooks.h"
#include "game/framework/program_loop.h"
#include "game/machine/draw/drawhooks.h"
#include "game/machine/draw/machinedraw.h"
#include "game/machine/draw/redraw.h"
#include "game/machine/edit/editorhooks.h"
#include "game/machine/model/goals.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/partanim.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/runhooks.h"
#include "game/machine/sim/simstep.h"

uint32_t RunFrameCounter = 0;
uint32_t RunFrameLimit = kNoFrameLimit;

namespace {

constexpr int32_t kRunFps = 30;
constexpr int32_t kCarrying = 9;
constexpr int32_t kDraggingHandle = 0x8000;

// Written by RunAt before it hides the markers and read by RewindMachine, so a rewind brings back
// only markers the run itself hid.
bool gHintsShownAtStart = false;
// The selection was dropped because the pointer left the playfield.
bool gMouseLeft = false;

void QueueWholePlayfield() {
  GKBuffer* b = PlayfieldBuffer();
  if (b) AddDirtyRect(GKRect(0, 0, b->GetWidth(), b->GetHeight()), 1);
}

// Draws with the playfield's buffer as the target and puts the old one back.
class DrawIntoPlayfield {
 public:
  // With no playfield buffer previous_ stays null, and the destructor then leaves the current
  // target alone.
  DrawIntoPlayfield() : previous_(PlayfieldBuffer() ? GKSetCurrentBuffer(PlayfieldBuffer()) : nullptr) {}
  ~DrawIntoPlayfield() {
    if (previous_) GKSetCurrentBuffer(previous_);
  }
  DrawIntoPlayfield(const DrawIntoPlayfield&) = delete;
  DrawIntoPlayfield& operator=(const DrawIntoPlayfield&) = delete;

 private:
  GKBuffer* previous_;
};

// Leaves the final RunState for the caller to judge; only the program loop is put back here. The
// loop pointer is read anew each frame, so a change of CurrentProgramLoop takes effect on the next
// one.
void RunAt(int32_t fps) {
  PrepareRun();
  ResetGoalTestCounter();
  // Must be read before the next call hides the markers, or the rewind would find nothing to
  // restore.
  gHintsShownAtStart = gRunHooks.hintMarkersShown();
  gRunHooks.showHintMarkers(0);
  const int32_t previousType = SelectProgramLoop(2);
  RunState = RUN_RUNNING;
  while (RunState == RUN_RUNNING) {
    ProgramLoop* loop = CurrentProgramLoop;
    loop->BeginFrame(fps);
    loop->Update();
    loop->Draw();
    loop->EndFrame();
  }
  SelectProgramLoop(previousType);
}

bool IsWallPiece(const Part* p) { return p && (p->roleFlags & PR_WALL_PIECE); }

bool SelectedType(int32_t& type) {
  if (!SelectedPart) return false;
  type = SelectedPart->type;
  return true;
}

}  // namespace

void PrepareRun() {
  ResetPartsToStart();
  gDrawHooks.updateJointCaps(nullptr);
  gEditingHooks.clearHover();
  SelectedPart = nullptr;
  RunFrameCounter = 0;
  Goals.afterGoalCounter = 0;
}

void RunMachine() { RunAt(kRunFps); }

void RunMachineUnpaced() { RunAt(0); }

void RewindMachine() {
  if (gHintsShownAtStart) gRunHooks.showHintMarkers(2);
  // Queued requests point at parts and would otherwise be ticked in the first step of the next
  // run.
  RecycleDriveQueue();
  ResetPartsToStart();
  gDrawHooks.updateJointCaps(nullptr);
  SavePreviousState();
  SavePreviousState();
  QueueWholePlayfield();
  RedrawPlayfield();
  ReleasePendingRects();
}

void PlayMachine() {
  const int32_t level = gRunHooks.currentLevel();
  RunMachine();
  // Only a solved run in mode 2 counts as scored. It skips the rewind below and leaves RunState as
  // scoring left it.
  const bool scored = GameMode == 2 && RunState == RUN_SOLVED;
  bool dialogRan = false;
  if (scored) {
    gRunHooks.scoreTwoPlayerRun();
  } else if (GameMode == 1 || GameMode == 6 || GameMode == 8) {
    if (RunState == RUN_SOLVED) {
      gRunHooks.setSolvedIndicator(1);
      gRunHooks.showBuildSolvedMessage();
    }
  } else {
    while (RunState == RUN_SOLVED) {
      ClipToPlayfield();
      QueueWholePlayfield();
      RedrawPlayfield();
      dialogRan = true;
      // A dialog that cannot be shown would leave the run solved for ever.
      if (!gRunHooks.runSolvedDialog()) {
        RunState = RUN_STOPPED;
        break;
      }
      // The dialog asks for a replay by setting RUN_RUNNING. The replay may end stopped, so
      // RUN_SOLVED is forced afterwards and the dialog comes up again.
      if (RunState == RUN_RUNNING) {
        RewindMachine();
        RunMachine();
        RunState = RUN_SOLVED;
      }
    }
  }
  if (!scored) {
    RewindMachine();
    gRunHooks.markPlayfieldChanged();
    RunState = RUN_STOPPED;
  }
  // The level number was taken before the run, so a difference means the dialog moved to another
  // puzzle and the bin, hotspots and title need refreshing.
  if (dialogRan && gRunHooks.currentLevel() != level) {
    gEditingHooks.layoutPartsBin(1);
    gRunHooks.redrawAllHotspots();
    InvalidatePlayfield(1);
    gRunHooks.showPuzzleTitle();
  }
}

// ---- The running loop ----------------------------------------------------------------------

void RunLoopUpdate(ProgramLoop&) {
  LoopHooks& h = ProgramLoopHooks;
  h.updateGameSound();
  h.serviceSounds();
  PimAnim::UpdateLoopingSounds();
  gRunHooks.playfieldClick(-1);
  // The step moves the parts first; the redraw marking after it works from the new positions.
  SimulationStep();
  MarkMoversOverFrontParts();
  MarkPartsUnderEraseRects();
  EraseExpiredRects();
  h.setCursor(5, 1);
}

void RunLoopDraw(ProgramLoop& loop) {
  LoopHooks& h = ProgramLoopHooks;
  h.prepareMainBuffer(0);
  {
    // The inner block ends the playfield target before the base Draw below, which therefore draws
    // to the previous buffer.
    DrawIntoPlayfield target;
    gDrawHooks.pushPlayfieldClip(true);
    DrawMachine(false);
    gDrawHooks.popPlayfieldClip();
  }
  // Naming the base class bypasses virtual dispatch, so an override that calls this step is not
  // entered again.
  loop.ProgramLoop::Draw();
  ReleaseDrawnRects();
  gRunHooks.updateTwoPlayerTurn();
  h.finishMainBuffer(0);
}

void RunLoopEndFrame(ProgramLoop& loop) {
  PuzzleLoopEndFrame(loop);
  const int32_t g = TestGoals();
  // A result of 2 starts the countdown; after that any non-zero result keeps it going, while zero
  // leaves the counter as it is. With 2 on every frame the counter reaches 60 on the 60th frame
  // and the 61st sets RUN_SOLVED.
  if (g != 0 && (g == 2 || Goals.afterGoalCounter > 0)) {
    if (Goals.afterGoalCounter < kSolvedCountdown)
      ++Goals.afterGoalCounter;
    else
      RunState = RUN_SOLVED;
  }
  if (GKInput.virtualKey == 'V' && (GKInput.modifiers & GK_MOD_CTRL) &&
      GKGetSettingInt(nullptr, "Victory", 0) != 0)
    RunState = RUN_SOLVED;
  // Tested after the goals, so a press on the very frame that solves the machine still ends the
  // run as stopped. The frame limit below overrides a solved result in the same way.
  if (GKInput.buttons[0] & GK_BUTTON_PRESSED) RunState = RUN_STOPPED;
  ++RunFrameCounter;
  // With a limit of 1350 the run stops at the end of frame 1351. The default is the largest
  // uint32_t, which no counter value can exceed.
  if (RunFrameCounter > RunFrameLimit) RunState = RUN_STOPPED;
}

// ---- The editing loop -----------------------------------------------------------------------

void PuzzleLoopUpdate(ProgramLoop& loop) {
  if (CurrentProgramLoop != &loop) return;
  loop.ProgramLoop::Update();
  ProgramLoopHooks.keepEditAction();
  SelectionStyle = -1;
  ConnectLineColour = -1;
  // Sampled before handleEditPress, which may change EditAction; the drop test further down reads
  // the live value instead.
  const bool carrying = EditAction == kCarrying;
  const bool dragging = (EditAction & kDraggingHandle) != 0;
  Part* selectedAtStart = SelectedPart;
  if (!carrying && !dragging) gRunHooks.partsBinDrawerKeys();
  const bool markerSelected = gRunHooks.hintMarkerSelected();
  if (gDrawHooks.playfieldContainsMouse() && !markerSelected) {
    gEditingHooks.handleEditPress();
    gMouseLeft = false;
  } else if (!markerSelected) {
    if (carrying || dragging) gEditingHooks.handleEditPress();
    // gMouseLeft limits this to once per exit from the playfield. A carried part or a dragged
    // handle keeps its selection, though the flag is set for it too.
    if (SelectedPart && !gMouseLeft) {
      InvalidatePart(SelectedPart, 3);
      InvalidateConnectors(SelectedPart, 3);
      if (EditAction != kCarrying && !(EditAction & kDraggingHandle)) SelectedPart = nullptr;
      gMouseLeft = true;
    }
  }
  // Checks the selection from before and after the edit, so the joint caps are also refreshed when
  // a wall piece has just been deselected.
  if (IsWallPiece(selectedAtStart) || IsWallPiece(SelectedPart)) {
    gDrawHooks.updateJointCaps(nullptr);
    gDrawHooks.updateJointCaps(SelectedPart);
  }
  InvalidatePart(SelectedPart, 0);
  gEditingHooks.endTurnEdit();
  gRunHooks.updateTwoPlayerTurn();
  // Zero means no request: setCursor is then not called and the cursor stays as the earlier steps
  // left it.
  int32_t cursor = 0;
  if (EditAction == kCarrying && SelectedPart) {
    if (!gDrawHooks.playfieldContainsMouse())
      cursor = 1;
    else
      switch (SelectedPart->type) {
        case 10: cursor = 2; break;
        case 76: cursor = 3; break;
        case 8: cursor = 4; break;
        default: cursor = 5; break;
      }
  } else if (EditAction == 0x8003 || EditAction == 0x8004) {
    cursor = 8;
  } else if (EditAction == 0x8005 || EditAction == 0x8006) {
    cursor = 7;
  }
  if (cursor) ProgramLoopHooks.setCursor(cursor, 1);
}

void PuzzleLoopDraw(ProgramLoop& loop) {
  LoopHooks& h = ProgramLoopHooks;
  h.prepareMainBuffer(0);
  loop.ProgramLoop::Draw();
  RedrawPlayfield();
  h.finishMainBuffer(0);
}

void PuzzleLoopEndFrame(ProgramLoop& loop) {
  loop.ProgramLoop::EndFrame();
  // Taken after the base EndFrame, so the next frame compares against the state this one ended
  // with. The running loop gets the same snapshot by calling this step.
  SavePreviousState();
}

void InstallPlayfieldLoops() {
  LoopHooks& h = ProgramLoopHooks;
  h.puzzleUpdate = PuzzleLoopUpdate;
  h.puzzleDraw = PuzzleLoopDraw;
  h.puzzleEndFrame = PuzzleLoopEndFrame;
  h.runUpdate = RunLoopUpdate;
  h.runDraw = RunLoopDraw;
  h.runEndFrame = RunLoopEndFrame;
  h.updateLoopingSounds = PimAnim::UpdateLoopingSounds;
  h.invalidatePlayfield = InvalidatePlayfield;
  h.selectedPartType = SelectedType;
}

void ResetRunControl() {
  RunFrameCounter = 0;
  RunFrameLimit = kNoFrameLimit;
  gHintsShownAtStart = false;
  gMouseLeft = false;
  RecycleDriveQueue();
}
