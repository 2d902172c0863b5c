// The selection frame of the part under edit (marching dashes, a cross while
// a carried part cannot be put down) and the edit handles around it, the
// hovered handle playing its animation. Drawn into the current drawing target
// (the playfield region's buffer) in buffer coordinates and clipped to the
// playfield region. Hint markers and the goal editor's zones use the frame and
// the handles too.
#pragma once

#include <cstdint>

#include "engine/graphics/geometry.h"
#include "game/machine/model/part.h"

class GKAnim;
class GKBitmapTable;

constexpr int32_t kHandleKinds = 13;
constexpr int32_t kNoHandle = 14;

// "handles.gka" and "handles.gkb", loaded at start-up (null: nothing drawn).
extern GKAnim* HandlesAnim;
extern GKBitmapTable* HandlesTable;
// Sequence id of each handle kind 0-12 in HandlesAnim.
extern const int32_t HandleSequenceTable[kHandleKinds];
// The handle kind whose animation plays (set by the editor), kNoHandle for none.
extern int32_t HoveredHandle;
// Where the fix or unfix handle was last drawn.
extern GKPoint FixHandlePosition;

// The part's frame (style 0 selected, 1 carried and free, 2 carried over
// another part), with its handles unless a part is carried or a handle
// dragged; the area drawn is queued for redraw.
void DrawPartSelection(Part* part, int32_t style, bool handles);
// Marching dashes round the rectangle (a negative width or height counts from
// the other side).
void DrawSelectionFrame(const GKRect& rect, int32_t style);
// The handles of the bits round the rectangle, which grows by 36 on each side
// where a handle stands.
void DrawEditHandles(uint32_t bits, GKRect& rect);

// The current frame of a handle kind's animation (-1 outside 0-12).
int32_t HandleFrame(int32_t kind);
// Tests: the handle animation state as at start-up (the art is kept).
void ResetSelectionFrame();
