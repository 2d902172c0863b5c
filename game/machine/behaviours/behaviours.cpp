/*
 * Runs the installers of ten behaviour families in a fixed order and, once the last one is done,
 * resets the countdowns of the rolling, explosive, seesaw and scenery families. Calling it again
 * therefore starts these countdowns afresh as well as filling the slots.
 */
#include "game/machine/behaviours/behaviours.h"

#include "game/machine/behaviours/family2.h"
#include "game/machine/behaviours/explosives.h"
#include "game/machine/behaviours/pipes.h"
#include "game/machine/behaviours/programmable.h"
#include "game/machine/behaviours/seesaws.h"
#include "game/machine/behaviours/switches.h"
#include "game/machine/behaviours/rolling.h"
#include "game/machine/behaviours/scenery.h"
#include "game/machine/behaviours/shared.h"
#include "game/machine/behaviours/walls.h"

void InstallBehaviourSlots() {
  InstallSharedBehaviours();
  InstallRollingBehaviours();
  InstallPipeBehaviours();
  InstallWallBehaviours();
  InstallSceneryBehaviours();
  InstallMachineryBehaviours();
  InstallExplosiveBehaviours();
  InstallSwitchBehaviours();
  InstallProgrammableBehaviours();
  InstallSeesawBehaviours();
  ResetRollingCountdowns();
  ResetExplosiveCountdowns();
  ResetSeesawCountdowns();
  ResetSceneryCountdowns();
}
