#include "game/machine/behaviours/behaviours.h"

#include "game/machine/behaviours/family2.h"
#include "game/machine/behaviours/pipes.h"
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
  ResetRollingCountdowns();
  ResetSceneryCountdowns();
}
