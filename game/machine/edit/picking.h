// Picking: which part lies under the pointer for the editor. Picking is
// sticky (the selected part keeps the selection while the pointer stays within
// 35 pixels of it, over its handles); among overlapping parts the one whose
// outline holds the pointer, then the one drawn on top, wins; hovering a
// wheel picks its belt, hovering a rope's tie point picks the rope.
#pragma once

#include <cstdint>

#include "engine/graphics/geometry.h"
#include "game/machine/model/part.h"

struct RopeRecord;

// The part the last PartUnderCursor found on top under the pointer (it can
// differ from the part returned, which prefers the selection); null for none.
extern Part* HoverTopPart;
// 0 any part; 1 only parts a rope can be tied to; 2 only belt wheels.
enum : int32_t { PICK_ANY = 0, PICK_TIE_POINTS = 1, PICK_BELT_WHEELS = 2 };
extern int32_t PickMode;
// The parts bin's scenery drawer: while it is 1 only scenery parts can be
// picked, otherwise only parts that are not scenery.
extern int32_t SceneryDrawerOpen;

// The frame's pointer in the playfield buffer's coordinates, and the same in
// playfield coordinates (plus the scroll).
void GetPointer(int32_t& x, int32_t& y);
void GetPlayfieldPointer(int32_t& x, int32_t& y);

// The part's rectangle in buffer coordinates: its drawn rectangle, a belt's
// wheel-B box, or the 16 x 14 box of a rope's tie at end B.
void GetPartScreenRect(const Part* part, GKRect& rect);
// Null, the part, its belt part or the owner of a rope tied to it.
Part* HitPart(Part* prev, Part* part);
// Squared distance from the pointer to the centre of the part's box.
int32_t PointerDistance(const Part* part);
Part* PartUnderCursor(Part* prev);
// The part a rope can be tied to under the pointer and its free tie slot, or
// null (PickMode 1 around the walk).
Part* RopeTieUnderCursor(int32_t& slot, Part* prev);
// The belt wheel under the pointer by the belt pick rule (PickMode 2), or null.
Part* BeltWheelUnderCursor();
// Turns a rope end for end: its pulleys' sides and the record's ends and slots
// exchanged, the hovered end becoming end B.
void ReverseRope(RopeRecord* record);
// The wait cursor at once (while loading).
void ShowWaitCursor();
// The hover state dropped (a run starts).
void ClearHoverState();
