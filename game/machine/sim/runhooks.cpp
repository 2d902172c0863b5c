#include "game/machine/sim/runhooks.h"

RunHooks gRunHooks;

namespace {

void Nothing() {}
void NothingInt(int32_t) {}
bool No() { return false; }
int32_t Zero() { return 0; }

// The defaults are in place before any code runs.
struct InstallDefaults {
  InstallDefaults() { ResetRunHooks(); }
} gInstallDefaults;

}  // namespace

void ResetRunHooks() {
  gRunHooks.setSolvedIndicator = NothingInt;
  gRunHooks.partsBinDrawerKeys = Nothing;
  gRunHooks.hintMarkersShown = No;
  gRunHooks.showHintMarkers = NothingInt;
  gRunHooks.hintMarkerSelected = No;
  gRunHooks.updateTwoPlayerTurn = Nothing;
  gRunHooks.scoreTwoPlayerRun = Nothing;
  gRunHooks.showTurnClock = NothingInt;
  gRunHooks.updateTwoPlayerClock = Nothing;
  gRunHooks.updateTwoPlayerTurnButton = [](int32_t, int32_t) {};
  gRunHooks.playfieldClick = NothingInt;
  // Zero reports that no dialog was shown, which makes PlayMachine stop instead of looping on a
  // solved run.
  gRunHooks.runSolvedDialog = Zero;
  gRunHooks.showBuildSolvedMessage = Nothing;
  gRunHooks.showPuzzleTitle = Nothing;
  gRunHooks.currentLevel = Zero;
  gRunHooks.markPlayfieldChanged = Nothing;
  gRunHooks.redrawAllHotspots = Nothing;
}
