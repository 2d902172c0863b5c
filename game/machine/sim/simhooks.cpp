/*
 * Holds the simulation's table of replaceable calls. Unlike a purely inert table, its defaults
 * lead to the working drive queue, spatial query and machinery functions; only the trigger test
 * and the fragile break do nothing until replaced.
 */
#include "game/machine/sim/simhooks.h"

#include "game/machine/behaviours/family2.h"
#include "game/machine/model/part.h"
#include "game/machine/sim/simstep.h"
#include "game/machine/sim/spatial.h"

SimHooks gSimHooks;

namespace {

void NothingFor(Part*) {}
void NoTriggerTest(Part*, int32_t, int32_t, int32_t, int32_t, int32_t) {}

// The defaults are in place before any code runs.
struct InstallDefaults {
  InstallDefaults() { ResetSimHooks(); }
} gInstallDefaults;

}  // namespace

void ResetSimHooks() {
  gSimHooks.queueDrive = QueueDriveRequest;
  gSimHooks.findPartsNearPart = FindPartsNearPartBox;
  gSimHooks.updateBeam = MachineryUpdateBeam;
  gSimHooks.usesCollisionBox = MachineryUsesCollisionBox;
  gSimHooks.ownTriggerTest = NoTriggerTest;
  gSimHooks.creatureWakeState = MachineryWakeState;
  gSimHooks.breakFragilePart = NothingFor;
}
