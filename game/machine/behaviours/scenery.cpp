/*
 * Turns a part's size, orientation or animation step into the outline and frame that are shown.
 * InstallSceneryBehaviours hangs these functions on their types; from then on set-up and resize
 * choose the state, the shape functions read it, and the ticks move it for animated parts. Two
 * values are shared by whole types: gAnchorIdle, counted down by the resting anchors together, and
 * g67, the frame limits for type 67. DrawBackdrop stands apart, filling a part's area with
 * repeated tiles.
 */
#include "game/machine/behaviours/scenery.h"

#include "engine/graphics/buffer.h"
#include "game/machine/behaviours/shared.h"
#include "game/machine/draw/machinedraw.h"
#include "game/machine/model/fixed.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/part.h"
#include "game/machine/model/partanim.h"
#include "game/machine/model/partlist.h"

namespace {

bool IsWidthSized(int32_t type) { return type == 2 || (type >= 99 && type <= 102) || type == 126; }

// ---- Width-sized parts ----------------------------------------------------------------

// Types 99-102 and 126 share type 2's outline table: their own property
// files carry none. Done on each part's set-up, since type 2 may be loaded
// after them.
void BorrowRampOutlines(PartType* t) {
  const PartType* two = GetPartType(2);
  // While type 2 has no table the copy leaves outlineTable null, so the next set-up tries again.
  // The pointers are shared, so type 2's table must outlive its borrowers.
  if (t == two || t->outlineTable) return;
  t->outlineTable = two->outlineTable;
  t->outlineShapes = two->outlineShapes;
  t->outlineSets = two->outlineSets;
  t->vertsPerShape = two->vertsPerShape;
}

int32_t WidthSizedSetup(Part* p) {
  if (!p) return 1;
  BorrowRampOutlines(GetPartType(p->type));
  // Must follow the borrowing, which may have only just filled vertsPerShape.
  p->vertexCount = GetPartType(p->type)->vertsPerShape;
  p->state = p->startState = 1;
  return 1;
}

void WidthSizedShape(Part* p) {
  if (!p) return;
  // Eight shapes: four read and four mirrored (flag 0x08), or eight read.
  const int32_t mirrored = (p->extFlags & PX_MIRROR_H) ? 4 : 0;
  // State 3 mirrored gives shape 7, the last of the eight.
  SetOutlineIndex(p, Add(p->state, mirrored));
}

void WidthSizedResize(Part* p) {
  if (!p) return;
  p->shapeWidth = p->width;
  p->shapeHeight = p->height;
  // One state per 16 pixels of width: 48 gives 3 - 1 = 2. The limits 0 and 3 keep the mirrored
  // index, 4 higher, inside the table.
  int32_t s = Sub(Div(p->width, 16), 1);
  // The editor keeps widths within 16..64; a file may not.
  if (s < 0) s = 0;
  if (s > 3) s = 3;
  p->state = p->startState = s;
  WidthSizedShape(p);
}

// ---- Four orientations (47) -------------------------------------------------------------

void OrientedShape(Part* p) {
  if (p) SetOutlineIndex(p, p->state);
}

void OrientedFlip(Part* p, int32_t how) { FlipOrientation(p, how, NextQuarterTurn); }

// ---- Overlay part (71) ----------------------------------------------------------------------

void OverlayDraw(Part* p, int32_t layer) {
  if (!p) return;
  if (layer == 0) {
    DrawPartDefault(p, layer);
    return;
  }
  const int32_t state = p->state;
  // The other layers use a second set of frames five further on: state 2 shows frame 7. The state
  // is put back because OrientedShape reads it as the outline index.
  p->state = Add(state, 5);
  DrawPartDefault(p, layer);
  p->state = state;
}

// ---- Rope anchor (23) ----------------------------------------------------------------------

int32_t gAnchorIdle = 120;

void AnchorShape(Part* p) {
  if (!p) return;
  p->tiePoints[0][0] = 14;
  p->tiePoints[0][1] = (p->extFlags & PX_MIRROR_V) ? 8 : 7;
}

void AnchorTick(Part* p) {
  if (!AnimationOptionSet()) return;
  if (p->state == 0) {
    gAnchorIdle = Sub(gAnchorIdle, 1);
    if (gAnchorIdle < 0) {
      // A random number of 250 gives a new wait of 50 + 20 = 70.
      gAnchorIdle = static_cast<int32_t>(NextRandom() % 100 + 20);
      p->state = 1;
    }
  } else {
    p->state = Add(p->state, 1);
    if (p->state >= FrameCount(p->type)) p->state = 0;
  }
  StateChanged(p);
}

// ---- Switched decorations (107, 67) -----------------------------------------------------------

void Tick107(Part* p) {
  if (p->mode) StepLoop(p, 0, FrameCount(p->type));
}

FrameConstants<2> g67;  // S(2), the last frame

void Tick67(Part* p) {
  g67.Fill([](int32_t* v) {
    v[0] = GetPartSequenceStart(67, 2);
    v[1] = Sub(GetPartSequenceStart(67, -1), 1);
  });
  // Clearing mode stops the part only before sequence 2. From there on it plays to the last frame
  // and stays there.
  if (p->mode == 0 && p->state < g67.v[0]) return;
  if (p->state < g67.v[1]) {
    p->state = Add(p->state, 1);
    StateChanged(p);
  }
}

void ShapeZero(Part* p) {
  if (p) SetOutlineIndex(p, 0);
}

void Resize121(Part* p) { UpdateDrawPosition(p); }

}  // namespace

void DrawBackdrop(Part* p, int32_t) {
  if (!p || !SceneryOptionSet() || !HasPartAnim(p->type)) return;
  PimAnim* anim = PartAnimTable[p->type];
  GKRect tile;
  // An empty tile must end here: the grid below divides by its size and steps by it.
  if (!anim->GetFrameRect(0, tile) || tile.w <= 0 || tile.h <= 0) return;
  GKBuffer* b = GKGetCurrentBuffer();
  if (!b) return;
  GKRect old;
  b->GetClipRect(old);
  GKRect area(Sub(p->x, PlayfieldScrollX), Sub(p->y, PlayfieldScrollY), p->shapeWidth, p->shapeHeight);
  // Intersecting with the old clip keeps the backdrop from painting outside what the caller
  // allowed; the old clip is put back at the end.
  area.Intersect(old);
  if (area.w <= 0 || area.h <= 0) return;
  b->SetClipRect(area);
  const int32_t right = Add(area.x, area.w), bottom = Add(area.y, area.h);
  // Floor division, so that the grid holds left of and above the origin too.
  auto floorTo = [](int32_t v, int32_t step) { return (v >= 0 ? v / step : -((-v + step - 1) / step)) * step; };
  // Starts at the grid line at or before the edge: with tiles 32 high, 40 starts at 32 and -5 at
  // -32, and the clip trims the excess. Subtracting tile.x and tile.y cancels the frame's own
  // offset, so its corner lands on the grid.
  for (int32_t y = floorTo(area.y, tile.h); y < bottom; y = Add(y, tile.h))
    for (int32_t x = floorTo(area.x, tile.w); x < right; x = Add(x, tile.w))
      anim->DrawFrame(0, Sub(x, tile.x), Sub(y, tile.y), 0);
  b->SetClipRect(old);
}

void ResetSceneryCountdowns() { gAnchorIdle = 120; }

void InstallSceneryBehaviours() {
  // Emptied so that no frame numbers from before this install reach Tick67.
  g67 = {};
  for (int32_t id = 0; id < kPartTypeCount; ++id) {
    if (!IsWidthSized(id)) continue;
    PartType* t = GetPartType(id);
    t->SetShape = WidthSizedShape;
    t->OnResize = WidthSizedResize;
    t->Setup = WidthSizedSetup;
  }
  PartType* t = GetPartType(47);
  t->SetShape = OrientedShape;
  t->Flip = OrientedFlip;
  for (int32_t id : {121, 122, 123, 124}) GetPartType(id)->Draw = DrawBackdrop;
  GetPartType(121)->OnResize = Resize121;
  t = GetPartType(71);
  t->SetShape = OrientedShape;
  t->Draw = OverlayDraw;
  t = GetPartType(23);
  t->SetShape = AnchorShape;
  t->Tick = AnchorTick;
  GetPartType(107)->Tick = Tick107;
  t = GetPartType(67);
  t->Tick = Tick67;
  t->SetShape = ShapeZero;
}
