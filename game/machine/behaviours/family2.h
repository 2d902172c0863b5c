// The second set of behaviour families: gears and belt machinery, rope
// connectors, light beams, creatures and walkers, pushers and blowers. One
// call installs all of them after the first set.
#pragma once

void InstallMachineryBehaviours();

struct Part;
#include <cstdint>
// The simulation step's hooks these families answer: the beam of an emitter
// each step, and whether a part's queries use its placed box (the timed
// motor while idle, the walkers).
void MachineryUpdateBeam(Part* emitter);
int32_t MachineryUsesCollisionBox(Part* part);
// The startle state of a walker that a box activation reaches.
int32_t MachineryWakeState(Part* part);
