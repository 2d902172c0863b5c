// Switches, sensors and signal links: the hubs that copy their signal into
// the parts attached to them (toggle switch, flame sensor, power source,
// generator) and the contact trigger.
#pragma once

#include <cstdint>

struct Part;

// Connection index of a hub: 1 with a part in link 4, plus 2 with one in 5.
int32_t HubConnections(const Part* hub);
// Type 21: outline by lever, only the lever tip collides, idle frame.
void SetToggleSwitchShape(Part* part);
void ResetSwitchFrames();
void InstallSwitchBehaviours();
