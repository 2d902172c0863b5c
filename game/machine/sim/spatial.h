// Spatial queries of the behaviours: the parts in a box, near a part, across
// a segment or with a fuse point in a box, chained through the parts' own
// queryNext (headed by the asking part's, newest hit first; a query empties
// the chain first and allocates nothing); the activation of the parts in a
// box; the per-type trigger zones.
#pragma once

#include <cstdint>

#include "game/machine/model/fixed.h"
#include "game/machine/model/part.h"

struct QueryBox {
  int32_t x, y, w, h;
};
// A hit must reach ml past the box's left edge, mt past its top, and lie no
// further than mr right of its right edge and mb below its bottom.
struct QueryMargins {
  int32_t ml, mt, mr, mb;
};

// The parts of the lists in mask (not the asking part, nor out-of-play,
// scenery or delayed ones) whose box meets the box within the margins; each
// hit's queryDX and queryDY tell on which side it overlaps.
void FindPartsInBox(Part* part, uint32_t mask, const QueryBox& box, const QueryMargins& margins);
// The box (x + x1, y + y1, x2 - x1, y2 - y1) with strict margins: a hit
// overlaps it by at least one pixel.
void FindPartsInRect(Part* part, uint32_t mask, int32_t x1, int32_t x2, int32_t y1, int32_t y2);
// Around the part's own box (margins left, right, top, bottom); the real call
// behind FindPartsNearPart.
void FindPartsNearPartBox(Part* part, uint32_t mask, int32_t ml, int32_t mr, int32_t mt, int32_t mb);
// Whether the part's queries use its placed box rather than its drawn box.
int32_t UsesCollisionBox(Part* part);
// Parts one of whose outline edges crosses the segment, given relative to the
// asking part (which heads the chain and so is never in it).
void FindPartsCrossingSegment(Part* part, uint32_t mask, const Segment& segment);
// Playfield parts with a fuse point inside [x + x1, x + x2] x [y + y1, y + y2].
void FindFusePoints(Part* part, int32_t x1, int32_t x2, int32_t y1, int32_t y2);
// Lights the fuse points in the box, then switches on the moving parts in it.
void ActivatePartsInBox(Part* part, int32_t x1, int32_t x2, int32_t y1, int32_t y2);

// The trigger box: absolute left, right, top and bottom.
struct TriggerBox {
  int32_t left, right, top, bottom;
};
extern TriggerBox CurrentTriggerBox;
void SetTriggerBox(Part* part, int32_t x1, int32_t x2, int32_t y1, int32_t y2);
// Sets the box, then the trigger test of every part of the asking part's chain.
void TestTriggerZones(Part* part, int32_t direction, int32_t x1, int32_t x2, int32_t y1, int32_t y2);
// The trigger test of one part against the current box.
void TestTriggerZone(Part* part, int32_t direction);
