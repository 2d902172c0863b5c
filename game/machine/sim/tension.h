// Rope lengths and the tension a rope exerts on the parts tied to it.
#pragma once

#include <cstdint>

#include "game/machine/model/part.h"
#include "game/machine/sim/rope.h"

// b + (a >> 3) + (a >> 2) for a < b, else a + (b >> 3) + (b >> 2); a = |dx|, b = |dy|.
int32_t OctagonalLength(int32_t dx, int32_t dy);
// Vector from the next point along the rope to the end's tie point, and its
// length (0 and a zero vector when end is at neither end of the record).
int32_t MeasureRopeSide(const RopeRecord* record, const Part* end, int32_t* vx = nullptr, int32_t* vy = nullptr);
// Length of side 0 (end A) or 1 (end B) from the record's points; which 1 or 2
// uses the previous frame's points.
int32_t RopeLength(const RopeRecord* record, int32_t which, int32_t side);
int32_t RopeSlack(const Part* part, const RopeRecord* record, int32_t which);
int32_t PullDirection(const RopeRecord* record, int32_t side, int32_t down);
// Right after a tied part's move: 1 when the rope pulled it back.
int32_t ApplyRopeTension(Part* part);
int32_t ApplyRopeTension(Part* part, RopeRecord* record);
void SetVelocityByAngle(Part* part, int32_t angle, int32_t speed);
void VelocityFromMotion(Part* part, int32_t sx, int32_t sy, int32_t which);
