/*
 * Records a solved puzzle in the profile, shows the solved dialog and turns its answer into the
 * next RunState. RunBlimbleSolved clears DialogResult and dialogShown, then RunModalDialog drives
 * the init callback, which sets dialogShown, and the logic callback, which stores the pressed
 * button's id. The switch after the dialog acts on that id, so both values must be cleared before
 * the dialog runs.
 */
#include "game/screens/blimble_solved.h"

#include "engine/core/hotspot.h"
#include "engine/core/random.h"
#include "engine/core/soundroute.h"
#include "engine/core/volume.h"
#include "game/framework/profile.h"
#include "game/framework/screens.h"
#include "game/machine/draw/playfieldregion.h"
#include "game/machine/edit/partsbin.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/sim/runcontrol.h"
#include "game/screens/prof_type_solved.h"
#include "game/screens/screen_pattern.h"

namespace {

bool volumeOpen = false;
// Set by the init callback: the dialog was shown.
bool dialogShown = false;
// RunState value that ends the run control's solved loop (the game is complete).
constexpr int32_t kRunGameComplete = 1;
constexpr int32_t kHomemadeSeries = 6, kTwoPlayerSeries = 5;

}  // namespace

WhewButton::WhewButton(GKInterface* owner) : GKIButton(owner, 0, nullptr) {
  flags = 0x201;
  id = SOLVED_WHEW_ID;
}

// The timer starts at construction. Setting the disabled flag after the sound keeps later calls
// from playing it again.
uint32_t WhewButton::Track(uint32_t) {
  if (!(flags & GK_HOT_DISABLED) && timer_.GetTime(0) == 0) {
    GKPlaySound(static_cast<int32_t>(GKDefaultRandom.Range(3900, 3906)), 0, 0, 0, -1);
    flags |= GK_HOT_DISABLED;
  }
  return flags;
}

void BlimbleSolvedInit(ProgInterface* screen, const char*) {
  // Set before the null check, so a dialog without a screen still counts as shown.
  dialogShown = true;
  if (!screen) return;
  auto* whew = new WhewButton(screen);
  whew->group = screen->GetGroup();
  whew->x = 0;
  whew->y = 0;
  whew->w = 0;
  whew->h = 0;
  // A button that was not added has no other owner, so it is deleted here.
  if (!GKAddHotspot(whew)) delete whew;
}

uint32_t BlimbleSolvedProcessLogic(uint32_t id, uint32_t flags) {
  // The four answer ids are consecutive, so a range test is enough; the WhewButton's 17999 falls
  // outside it.
  if (id >= SOLVED_NEXT_ID && id <= SOLVED_AGAIN_ID) SetDialogResult(static_cast<int32_t>(id));
  return flags;
}

void LoadNextPuzzle() {
  // With no next level the current machine stays loaded.
  if (const char* next = UserProfile::ChooseNextLevel(-1)) LoadMachine(next, 0);
}

int32_t RunBlimbleSolved() {
  const int32_t series = UserProfile::GetCurrentSeries();
  if (series != kHomemadeSeries) {
    // Asked before MarkLevelSolved, because afterwards a first solve could not be told from a
    // repeat.
    const bool solvedBefore = UserProfile::IsLevelSolved(CurrentLevel);
    const int32_t change = UserProfile::MarkLevelSolved();
    if (change && !solvedBefore && GameMode != 2 && series != kTwoPlayerSeries && RunProfTypeSolved()) {
      // The solved dialog is skipped on this path; the 1 returned still counts as handled.
      RunState = kRunGameComplete;
      GameMode = 7;
      return 1;
    }
  }
  PlayfieldRegion::SetSolvedIndicator(1);
  OpenScreenVolume(volumeOpen, "BlimbleSolved.gkv");
  DialogResult = DIALOG_NO_RESULT;
  dialogShown = false;
  RunModalDialog("BlimbleSolved.gki", BlimbleSolvedProcessLogic, BlimbleSolvedInit, nullptr);
  switch (DialogResult) {
    case SOLVED_NEXT_ID:
      PlayfieldRegion::SetSolvedIndicator(0);
      LoadNextPuzzle();
      RunState = RUN_STOPPED;
      break;
    case SOLVED_BACK_ID:
      RunState = RUN_STOPPED;
      break;
    case SOLVED_RESTART_ID:
      // No file is named here, unlike in LoadNextPuzzle; the parts bin is laid out again after the
      // load.
      LoadMachine(nullptr, 9);
      PartsBin::Instance().Layout(1);
      GameMode = 0;
      RunState = RUN_STOPPED;
      break;
    case SOLVED_AGAIN_ID:
      RunState = RUN_RUNNING;
      break;
    default:
      // No result (Escape without a cancel control): the dialog comes again.
      // A dialog that could not be shown ends the run control's loop.
      return dialogShown ? 1 : 0;
  }
  return 1;
}

void ResetBlimbleSolved() {
  volumeOpen = false;
  dialogShown = false;
}
