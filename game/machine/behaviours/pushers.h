// Pushers, blowers and launchers: bellows, fan, mobile blower, suction
// device, anti-gravity field, springboard, punches, timed catapult,
// trapdoor and swinging bat.
#pragma once

#include <cstdint>

#include "game/machine/model/part.h"

// The push of a blower on a part of that weight: ((force x (256 -
// |distance|)) >> shift) / weight, a weight of 0 or less (a type without
// its property file, a damaged machine file) taken as 1.
int32_t BlowPush(int32_t force, int32_t distance, int32_t shift, int32_t weight);
// The springboard's launch of a part: velocities set, a walker struck.
void LaunchFromSpringboard(const Part* board, Part* part);
void InstallPusherBehaviours();
