// Collision detection: after a moving part's move, the first outline edge of
// another part the move crossed; the part is pushed back one pixel outside it
// and the contact recorded in the part.
#pragma once

#include <cstdint>

#include "game/machine/model/fixed.h"
#include "game/machine/model/part.h"

// 1 when a contact was found and recorded.
int32_t DetectCollisions(Part* part);
// Drops the parts' order that detection keeps from call to call (it is made
// again from the lists on the next call): for tests.
void ForgetCollisionOrder();
// Whether the corner tests pass an edge, or a whole outline, that every
// corner's sweep lies beside (on by default); off, every edge is tested corner
// by corner: for tests.
void PassEdgesBesideSweeps(bool on);
// Pairs of types that may overlap (12, 42, 52 among themselves; 54 with 54, 58).
bool AllowedOverlapPair(int32_t a, int32_t b);
// Only lifts (types 17 and 108) have riders: whether part is in the lift's
// query chain.
bool IsRider(const Part* lift, const Part* part);
// False only where SegmentsIntersect is sure to be false: the point it finds
// must lie in both segments' (16-bit, wrapping) ranges, and these miss. A
// cheap test before the divisions.
bool SegmentRangesMeet(const Segment& s1, const Segment& s2);
