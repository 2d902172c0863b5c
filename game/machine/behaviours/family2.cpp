/*
 * Fans calls out to the machinery families: one function installs their hooks and then resets the
 * creature countdowns, and the others forward the simulation's questions to the family that owns
 * the part type.
 */
#include "game/machine/behaviours/family2.h"

#include "game/machine/behaviours/beams.h"
#include "game/machine/behaviours/creatures.h"
#include "game/machine/behaviours/gears.h"
#include "game/machine/behaviours/pushers.h"
#include "game/machine/behaviours/ropes.h"

void InstallMachineryBehaviours() {
  InstallGearBehaviours();
  InstallBeamBehaviours();
  InstallPusherBehaviours();
  InstallRopeBehaviours();
  InstallCreatureBehaviours();
  ResetCreatureCountdowns();
}

void MachineryUpdateBeam(Part* emitter) { UpdateBeam(emitter); }

int32_t MachineryWakeState(Part* part) { return WalkerStartleState(part); }

// Null and types not listed give 0.
int32_t MachineryUsesCollisionBox(Part* part) {
  if (!part) return 0;
  switch (part->type) {
    case 6: return Type6UsesBodyBox(part) ? 1 : 0;
    case 12: return WalkerUsesBodyBox(part) ? 1 : 0;
    case 42: return Type42UsesBodyBox(part) ? 1 : 0;
    default: return 0;
  }
}
