/*
 * Holds the part model's own hook table and the shared run and edit state. ResetModelHooks assigns
 * every entry, using the machine's redraw and drawing functions where they exist and small local
 * defaults elsewhere; a static object calls it at start-up.
 */
#include "game/machine/model/modelhooks.h"

#include <cstdlib>

#include "engine/core/format.h"
#include "game/machine/draw/machinedraw.h"
#include "game/machine/draw/redraw.h"

ModelHooks gModelHooks;
int32_t RunState = RUN_STOPPED;
int32_t GameMode = 0;
int32_t EditAction = 0;
bool TrialFlip = false;
int32_t SelectionStyle = -1;
int32_t ConnectLineColour = -1;
int32_t ConnectLineStart[2];
int32_t ConnectLineEnd[2];

namespace {

// The result is the winning type itself: 7 and 3 give 3.
int32_t LowerIdFirst(int32_t a, int32_t b) { return a <= b ? a : b; }
void AbortOutOfMemory() {
  GKTrace("Machine\nOut of memory.");
  std::abort();
}
int32_t AnimationOption() { return 1; }

// The defaults are in place before any code runs.
struct InstallDefaults {
  InstallDefaults() { ResetModelHooks(); }
} gInstallDefaults;

}  // namespace

// The state variables above are not touched here; ResetMachineHooks restores them.
void ResetModelHooks() {
  gModelHooks.invalidatePart = InvalidatePartAreas;
  gModelHooks.invalidateConnectors = InvalidateConnectorAreas;
  gModelHooks.invalidateRope = InvalidateRopeRecord;
  gModelHooks.drawPart = DrawStandardPart;
  gModelHooks.compareBinOrder = LowerIdFirst;
  gModelHooks.fatalOutOfMemory = AbortOutOfMemory;
  gModelHooks.profileOptions = AnimationOption;
}
