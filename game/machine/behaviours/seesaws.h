// See-saws, strikers, the winch and rope cutters: parts that work through
// ropes.
#pragma once

#include <cstdint>

#include "game/machine/model/fixed.h"

struct Part;

constexpr int32_t kSeesawBlocked = 0x200;  // extFlags, this step: a rope resisted
constexpr int32_t kSeesawPulled = 0x400;   // extFlags, this step: a pull moved it

// Pulls the parts at the far ends of the see-saw's ropes: non-zero when one
// resists. A see-saw already being driven further up the same chain (ropes
// tied in a ring) resists and is blocked, so a ring ends.
int32_t DriveSeesawRopes(Part* puller, Part* seesaw, int32_t flags, int32_t weight, int32_t speed);
// The static parts in the box through their trigger-zone tests.
void TriggerStaticPartsInBox(Part* part, int32_t direction, int32_t x1, int32_t x2, int32_t y1, int32_t y2);
// Cuts the first rope the cutter may cut that crosses the blade (relative to
// the cutter) into two ropes with free ends; false when none is cut. Walks
// stop at a missing part and after a pool's worth of pulleys.
bool CutRopeAtBlade(Part* cutter, const Segment& blade);
void ResetSeesawCountdowns();
void InstallSeesawBehaviours();
