// Placement tests: whether a part may stand where it is (it must not overlap
// another part), the outline tests behind it, and which of two parts is drawn
// on top.
#pragma once

#include "game/machine/model/part.h"

// A scenery part never overlaps. Otherwise true when the part's box overlaps
// another playfield part's (strictly) and their outlines cross or one holds
// the other's sprite centre; parts out of play, scenery, delayed parts and
// pairs of types that may overlap do not count.
bool OverlapsOtherPart(const Part* part);
// Whether an edge of a crosses an edge of b (a crossing at the very end of a's
// edge does not count). A part without outline has no edges.
bool OutlinesIntersect(const Part* a, const Part* b);
// Whether b's outline holds a's sprite-box centre, or with a null the pointer.
// For the pointer, a part without outline (or of type 21) counts by its sprite
// box and whether it is drawn on top of the hovered part.
bool PointInOutline(const Part* a, const Part* b);
// a or b, whichever is drawn on top; a null one gives the other.
Part* TopmostPart(Part* a, Part* b);
