#include "game/machine/behaviours/family2.h"

#include "game/machine/behaviours/gears.h"

void InstallMachineryBehaviours() {
  InstallGearBehaviours();
}
