// Wall pieces (1, 46, 48, 56, 60, 82-85, 125 and the thick 118): their box
// outline, the resize that forces their thickness, and the joint caps drawn
// where a horizontal piece meets a vertical one at its end.
#pragma once

#include <cstdint>

struct Part;

bool IsPlainWallType(int32_t type);
// Chains (through queryNext, newest first) the wall pieces of the lists in
// mask, not the part itself, out of play or delayed, whose drawn box
// overlaps (strictly) the box drawX + x1 .. drawX + x2, drawY + y1 .. drawY + y2.
void FindWallNeighbours(Part* part, uint32_t mask, int32_t x1, int32_t x2, int32_t y1, int32_t y2);
// Recomputes the caps of one piece (codes 1-12 in value and counter, 0 none)
// or, with null, of every static piece: whether the piece has a cap.
bool UpdateJointCaps(Part* part);
// The frame a cap code is drawn with (-1: none) and where (playfield
// pixels, mirror flags for the drawing).
int32_t JointCapFrame(const Part* part, int32_t code);
bool JointCapPlace(const Part* part, int32_t code, bool drawing, int32_t& x, int32_t& y, uint32_t& flags);
// Each cap drawn clipped to the areas redrawn in this frame.
void DrawJointCaps(Part* part);
// Queues each cap's area as a redraw area of the kind.
void InvalidateJointCaps(Part* part, int32_t kind);
// Whether a cap's rectangle overlaps the area (buffer pixels, inclusive
// corners, either order).
bool HitTestJointCaps(Part* part, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

void InstallWallBehaviours();
