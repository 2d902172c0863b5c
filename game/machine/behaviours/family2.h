// The second set of behaviour families: gears and belt machinery, rope
// connectors, light beams, creatures and walkers, pushers and blowers. One
// call installs all of them after the first set.
#pragma once

void InstallMachineryBehaviours();
