// Clipping helpers of the drawing operations.
#pragma once

#include "engine/graphics/buffer.h"
#include "engine/graphics/geometry.h"

// Parametric clipping in 16.16 fixed point against inclusive edges (x = left,
// y = top, w = right, h = bottom, all inclusive). False: the segment lies
// outside and the points stay as they were; true: the points are cut to the
// edges.
bool GKClipLine(GKLine& line, const GKRect& edges);

// Cuts a span list to the clip rectangle: rows above are skipped (the list
// start and first row move down), spans wholly beside it are hidden, crossing
// ones are cut, the list ends at the first row below; the header's first row
// and row count follow. False: nothing is visible.
bool GKClipSpans(GKSpanList& list, const GKRect& clip);

// Whether level and upright lines are written straight rather than through
// spans (on by default; the same pixels either way): off, every line takes
// the spans, for tests.
void GKDrawStraightLinesDirect(bool on);
