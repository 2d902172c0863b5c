// Drawing of the machine into the current drawing target (the playfield's
// buffer while the playfield draws): the parts sorted into nine draw layers
// and drawn from layer 8 (bottom) to layer 0 (top) through each type's draw
// slot; the standard draw slots (the default sprite, tiled pieces, ropes and
// belts); rope spans as three-line strokes; the part carried by the pointer.
#pragma once

#include <cstdint>

#include "game/machine/model/part.h"

constexpr int32_t kDrawLayers = 9;

// Buffer x = part x - PlayfieldScrollX, likewise y (minus the region's
// position: the reset of the playfield sets them).
extern int32_t PlayfieldScrollX;
extern int32_t PlayfieldScrollY;

// all: every part; else only parts with a redraw level (decremented).
void DrawMachine(bool all);
void AddToDrawLayers(Part* part);
void InsertSelectedInDrawLayers();
void DrawLayers();
void ClearDrawLayers();
// The layer list's parts in drawing order (tests).
int32_t DrawLayerParts(int32_t layer, Part** out, int32_t max);

// The type's draw slot, scenery only with the show-scenery option.
void DrawPartInLayer(Part* part, int32_t layer);
// Drawn only inside the erased areas of this frame.
void DrawPartInEraseRects(Part* part, int32_t layer);

// The standard slots. DrawStandardPart is what a type without a draw slot of
// its own gets: the tiled, rope or belt slot by type, nothing for type 49,
// else the default sprite.
void DrawStandardPart(Part* part, int32_t layer);
void DrawPartDefault(Part* part, int32_t layer);
void DrawTiledPart(Part* part, int32_t layer);
void DrawRopePart(Part* part, int32_t layer);
void DrawBeltPart(Part* part, int32_t layer);
bool IsTiledType(int32_t type);

// Rope strokes in buffer pixels: a span with sag (straight below 5), a
// quadratic curve through a control point in 2^k steps (colour -1: keep the
// current one), and a three-line stroke in the colours of the current
// colour number.
void DrawRopeSpan(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sag);
void DrawRopeCurve(int32_t colour, int32_t k, int32_t x0, int32_t x1, int32_t x2, int32_t y0, int32_t y1, int32_t y2);
void DrawRopeSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// The carried part's bin icon centred on the pointer.
void DrawCarriedPart();
