// Span lists: lines and ellipses become horizontal spans, one or two per row,
// which a filler then paints in the current colour.
#pragma once

#include <cstdint>

#include "engine/graphics/geometry.h"

// Span flags.
constexpr uint32_t GK_SPAN_HIDDEN = 0x04;     // not painted
constexpr uint32_t GK_SPAN_CUT_LEFT = 0x08;   // set by the span clipper
constexpr uint32_t GK_SPAN_CUT_RIGHT = 0x10;  // set by the span clipper
constexpr uint32_t GK_SPAN_NEW_ROW = 0x20;    // lies one row below the span before it

struct GKSpan {
  uint32_t flags;
  int32_t cutLeft;     // first visible column after a left cut
  int32_t cutRight;    // last visible column after a right cut
  int32_t column;      // first column, in buffer coordinates
  int32_t lastOffset;  // pixels minus one
  GKSpan* next;        // null after the last
};

// The builders write records from spans[0] on and set only flags, column,
// last offset and next. Each returns the number of records written; a shape
// that needs more than capacity records, or a degenerate ellipse box (no
// width, no height, or too flat for the 16.16 ratio), writes nothing and
// gives 0.

// One span per row between two inclusive end points; the list's first row is
// the smaller y.
int32_t GKBuildLineSpans(GKSpan* spans, int32_t capacity, const GKPoint& start, const GKPoint& end);

// The box travels as edges: x = left, y = top, w = right, h = bottom, all
// inclusive. The list's first row is top.
// One span per row.
int32_t GKBuildFilledEllipseSpans(GKSpan* spans, int32_t capacity, const GKRect& edges);
// Two spans per row, the left piece then the right piece (2 x rows records).
int32_t GKBuildEllipseOutlineSpans(GKSpan* spans, int32_t capacity, const GKRect& edges);

// Paint a span list: the row pointer starts at pixels + first row x stride and
// moves down one row at each span with GK_SPAN_NEW_ROW; visible spans get
// column .. column + last offset set to the low byte (8-bit) or the low 16 bits
// (16-bit) of colour. Draw-mode flags take no part.
void GKFillSpans8(uint8_t* pixels, int32_t stride, const GKSpan* spans, int32_t firstRow, uint32_t colour);
void GKFillSpans16(uint8_t* pixels, int32_t stride, const GKSpan* spans, int32_t firstRow, uint32_t colour);
