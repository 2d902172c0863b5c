/*
 * Sorts the machine's parts into linked layer lists and draws them from the highest layer down, so
 * that layer 0 ends on top. DrawMachine picks the parts; DrawLayers sends them to their type's
 * draw slot, whole or clipped to the areas erased this frame, and then empties the lists.
 * AddToDrawLayers pushes at the head, so within a layer a part added later is drawn earlier. Rope
 * and belt strokes look up their colours by LastResolvedColour, so a colour number has to be
 * resolved before a stroke is drawn.
 */
#include "game/machine/draw/machinedraw.h"

#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/input.h"
#include "engine/graphics/buffer.h"
#include "game/machine/draw/drawhooks.h"
#include "game/machine/draw/redraw.h"
#include "game/machine/edit/editorhooks.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/fixed.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/partanim.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/rope.h"
#include "game/machine/sim/tension.h"

int32_t PlayfieldScrollX = 0;
int32_t PlayfieldScrollY = 0;

namespace {

Part* gLayers[kDrawLayers];

// Both insertions skip a layer number of 9 or more, which would index past the end of gLayers.
bool ValidLayer(uint8_t layer) { return layer < kDrawLayers; }

// A part sits in at most two lists: link 0 serves the layer in layerMark.
Part* NextInLayer(const Part* p, int32_t layer) { return p->layerMark == layer ? p->layerNext[0] : p->layerNext[1]; }
// Has to choose the link by the same test as NextInLayer, so layerMark must be set before a part
// is linked or walked.
void SetNextInLayer(Part* p, int32_t layer, Part* next) {
  if (p->layerMark == layer)
    p->layerNext[0] = next;
  else
    p->layerNext[1] = next;
}

bool IsPulley(const Part* p) { return p && p->type == 7; }

GKBuffer* Target() { return GKGetCurrentBuffer(); }

// The walk of a rope's spans, bounded by the pool so that a damaged chain
// from a file ends (see redraw.cpp for the same walk).
template <typename Visit>
void ForEachRopeSpan(const RopeRecord* r, Visit visit) {
  if (!r || !r->endA) return;
  Part* q = r->endA;
  // The slot the rope is tied to on endA picks the link to follow. With no link there, the single
  // span runs straight to endB.
  Part* p = q->links[r->slotA == 1 ? 1 : 0];
  if (!p) p = r->endB;
  for (int32_t i = 0; p && i < kPartPoolSize; ++i) {
    visit(q, p);
    // Only a pulley passes the rope on. A rope over one pulley gives two spans, endA to the pulley
    // and the pulley to the part after it.
    if (!IsPulley(p)) return;
    q = p;
    p = p->links[0];
  }
}

void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { Target()->DrawLine(GKLine(x1, y1, x2, y2)); }

// The erased boxes of this frame (the drawn list's nodes of kind 0, in list
// order) side by side while DrawLayers runs, so that each part drawn only
// inside them reads a few small arrays; made for the list's head it was made
// from, and the list is walked when that has changed.
struct ErasedBoxes {
  std::vector<int32_t> x1, y1, x2, y2;
  const EraseRect* head = nullptr;
  bool ready = false;
};
ErasedBoxes gErased;

void CollectErasedBoxes() {
  ErasedBoxes& e = gErased;
  // Clearing keeps the vectors' storage, so later frames seldom need to allocate.
  for (auto* v : {&e.x1, &e.y1, &e.x2, &e.y2}) v->clear();
  for (const EraseRect* n = DrawnEraseRects; n; n = n->next) {
    if (n->kind != 0) continue;
    e.x1.push_back(n->x1);
    e.y1.push_back(n->y1);
    e.x2.push_back(n->x2);
    e.y2.push_back(n->y2);
  }
  e.head = DrawnEraseRects;
  e.ready = true;
}

// visit(i) in turn for the erased boxes that reach into the area from l, t to
// r, b (inclusive), until it returns true; four boxes at a time where the
// machine has the vector compares.
template <typename Visit>
void ForEachErasedIn(int32_t l, int32_t t, int32_t r, int32_t b, Visit visit) {
  const ErasedBoxes& e = gErased;
  const int32_t count = static_cast<int32_t>(e.x1.size());
  int32_t i = 0;
#if defined(__SSE2__)
  const __m128i vl = _mm_set1_epi32(l), vt = _mm_set1_epi32(t), vr = _mm_set1_epi32(r), vb = _mm_set1_epi32(b);
  auto load = [](const std::vector<int32_t>& v, int32_t k) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(v.data() + k));
  };
  for (; i + 4 <= count; i += 4) {
    // A lane is set when its box lies wholly beyond one side of the area. The compares are strict,
    // so a box that only shares an edge pixel still counts as meeting it.
    const __m128i beyond = _mm_or_si128(_mm_or_si128(_mm_cmpgt_epi32(load(e.x1, i), vr), _mm_cmpgt_epi32(vl, load(e.x2, i))),
                                        _mm_or_si128(_mm_cmpgt_epi32(load(e.y1, i), vb), _mm_cmpgt_epi32(vt, load(e.y2, i))));
    // Inverted, the set bits mark the boxes that meet the area. They are taken lowest first, which
    // keeps list order: binary 1010 visits i + 1 and then i + 3.
    for (uint32_t meet = ~static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(beyond))) & 0xFu; meet; meet &= meet - 1)
      if (visit(i + __builtin_ctz(meet))) return;
  }
#endif
  // Takes the up to three boxes left over from the groups of four, or all of them without SSE2.
  for (; i < count; ++i) {
    const size_t k = static_cast<size_t>(i);
    if (e.x1[k] > r || e.x2[k] < l || e.y1[k] > b || e.y2[k] < t) continue;
    if (visit(i)) return;
  }
}

}  // namespace

// ---- Layers -----------------------------------------------------------------------------

void AddToDrawLayers(Part* part) {
  if (!part || (part->extFlags & PX_OUT_OF_PLAY) || (part->roleFlags & PR_DELAYED)) return;
  const PartType* t = GetPartType(part->type);
  if (!t) return;
  // Tells DrawMachine that the selected part needs no separate insertion. It is set even when
  // neither layer number is valid.
  part->roleFlags |= PR_IN_DRAW_LISTS;
  part->layerMark = t->drawLayer;
  if (ValidLayer(t->drawLayer)) {
    part->layerNext[0] = gLayers[t->drawLayer];
    gLayers[t->drawLayer] = part;
  }
  // With two equal layers the part has a single entry, through link 0.
  if (ValidLayer(t->drawLayer2) && t->drawLayer2 != t->drawLayer) {
    part->layerNext[1] = gLayers[t->drawLayer2];
    gLayers[t->drawLayer2] = part;
  }
}

// Lists the selected part when the walks in DrawMachine did not. AddToDrawLayers pushes at the
// head, but here the place within the layer matters, because a later entry is drawn over an
// earlier one. The out-of-play and delayed flags are not tested.
void InsertSelectedInDrawLayers() {
  Part* sel = SelectedPart;
  if (!sel) return;
  const PartType* t = GetPartType(sel->type);
  if (!t) return;
  sel->roleFlags |= PR_IN_DRAW_LISTS;
  sel->layerMark = t->drawLayer;
  const uint8_t layers[2] = {t->drawLayer, t->drawLayer2};
  for (int32_t i = 0; i < 2; ++i) {
    const uint8_t layer = layers[i];
    if (!ValidLayer(layer) || (i == 1 && layer == layers[0])) continue;
    // After the scenery and after every part the selected one is drawn over.
    Part* before = nullptr;
    Part* e = gLayers[layer];
    // Stops at the first part that passes neither test; the selected part goes in just before it,
    // or at the end of the list.
    while (e && ((e->roleFlags & PR_SCENERY) || gEditingHooks.topmostPart(sel, e) == sel)) {
      before = e;
      e = NextInLayer(e, layer);
    }
    // Link i agrees with NextInLayer: layers[0] equals layerMark, and a second layer that gets
    // this far differs from it.
    sel->layerNext[i] = e;
    if (before)
      SetNextInLayer(before, layer, sel);
    else
      gLayers[layer] = sel;
  }
}

void DrawLayers() {
  CollectErasedBoxes();
  for (int32_t layer = kDrawLayers - 1; layer >= 0; --layer) {
    Part* walls = nullptr;
    for (Part* p = gLayers[layer]; p;) {
      Part* next = NextInLayer(p, layer);
      p->roleFlags &= ~PR_IN_DRAW_LISTS;
      // Bit 0x40 of the redraw level confines the part to the erased boxes.
      if (p->redrawLevel & 0x40)
        DrawPartInEraseRects(p, layer);
      else
        DrawPartInLayer(p, layer);
      // Wall pieces are chained and get their caps after the whole layer, so that no part of the
      // same layer covers a cap. The chain overwrites queryNext, so a query result held there is
      // lost.
      if (p->roleFlags & PR_WALL_PIECE) {
        p->queryNext = walls;
        walls = p;
      }
      p = next;
    }
    for (Part* w = walls; w;) {
      // Read before the call, because the neighbour search of the wall code chains through
      // queryNext too.
      Part* next = w->queryNext;
      gDrawHooks.drawJointCaps(w);
      w = next;
    }
  }
  // The collected boxes hold for this walk only; a later DrawPartInEraseRects walks the list
  // itself.
  gErased.ready = false;
  ClearDrawLayers();
}

// Resets only the heads. The links inside the parts keep their old values until the parts are
// inserted again.
void ClearDrawLayers() {
  for (Part*& head : gLayers) head = nullptr;
}

int32_t DrawLayerParts(int32_t layer, Part** out, int32_t max) {
  if (layer < 0 || layer >= kDrawLayers) return 0;
  int32_t n = 0;
  for (Part* p = gLayers[layer]; p && n < max; p = NextInLayer(p, layer)) out[n++] = p;
  return n;
}

void DrawMachine(bool all) {
  // Cleared first, so that after both walks the flag tells whether the selected part was listed in
  // this pass.
  if (SelectedPart) SelectedPart->roleFlags &= ~PR_IN_DRAW_LISTS;
  auto take = [all](Part* p) {
    if (!all && p->redrawLevel == 0) return;
    AddToDrawLayers(p);
    if (all) {
      // Zeroed before DrawLayers reads it, so a full pass draws the part whole and not by erased
      // boxes.
      p->redrawLevel = 0;
    } else {
      // The low six bits count down while bit 0x40 stays: 0x43 becomes 0x42, and 0x40 remains
      // 0x40, so such a part is taken again in the next partial pass.
      const uint8_t low = p->redrawLevel & 0x3F;
      p->redrawLevel = static_cast<uint8_t>((p->redrawLevel & 0x40) | (low ? low - 1 : 0));
    }
  };
  for (Part* p = MovingPartList.next; p; p = p->next) take(p);
  for (Part* p = StaticPartList.next; p; p = p->next) take(p);
  // Also catches a selected part that is in neither list or whose redraw level was 0.
  if (SelectedPart && !(SelectedPart->roleFlags & PR_IN_DRAW_LISTS)) InsertSelectedInDrawLayers();
  DrawLayers();
}

void DrawPartInLayer(Part* part, int32_t layer) {
  if (!part) return;
  const PartType* t = GetPartType(part->type);
  if (!t || !t->Draw) return;
  if ((part->roleFlags & PR_SCENERY) && !(gModelHooks.profileOptions() & 0x2)) return;
  t->Draw(part, layer);
}

void DrawPartInEraseRects(Part* part, int32_t layer) {
  if (!part) return;
  // Belts and ropes are drawn from the points in their records, so a box made from x, y and the
  // shape size would not describe them.
  if (part->type == 8 || IsRopeType(part->type)) {
    DrawPartInLayer(part, layer);
    return;
  }
  const int32_t x = Sub(part->x, PlayfieldScrollX), y = Sub(part->y, PlayfieldScrollY);
  const int32_t w = part->shapeWidth, h = part->shapeHeight;
  const int32_t xw = Add(x, w), yh = Add(y, h);
  GKBuffer* b = Target();
  // Whole inside the box: drawn once, clipped to the playfield; overlapping
  // it: drawn clipped to it. True ends the walk.
  auto visit = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // A part that ends exactly on the box's last column fails this test, as xw lies one past the
    // part; it is then drawn by the clipped path below.
    if (x >= x1 && xw <= x2 && y >= y1 && yh <= y2) {
      ClipToPlayfield();
      DrawPartInLayer(part, layer);
      return true;
    }
    // Box corners are inclusive. A part at x 10 with width 20 overlaps a box that starts at 29,
    // but not one that starts at 30.
    const bool overlap = x <= x2 && xw > x1 && y <= y2 && yh > y1;
    if (overlap && x2 >= x1 && y2 >= y1) {
      b->SetClipRectXYWH(x1, y1, x2 - x1 + 1, y2 - y1 + 1);
      DrawPartInLayer(part, layer);
    }
    return false;
  };
  // The arrays serve only while they match the current list head and the part's far edges do not
  // lie before its near ones. Other cases walk the list.
  if (gErased.ready && gErased.head == DrawnEraseRects && w >= 0 && h >= 0 && xw >= x && yh >= y) {
    // A box the part neither lies in nor overlaps is passed on its edges: both
    // need it to reach into the part's box.
    const ErasedBoxes& e = gErased;
    ForEachErasedIn(x, y, xw, yh, [&](int32_t i) {
      const size_t k = static_cast<size_t>(i);
      return visit(e.x1[k], e.y1[k], e.x2[k], e.y2[k]);
    });
  } else {
    for (const EraseRect* n = DrawnEraseRects; n; n = n->next)
      if (n->kind == 0 && visit(n->x1, n->y1, n->x2, n->y2)) break;
  }
  // The walk can leave the clip on the last box, which would cut whatever is drawn next.
  ClipToPlayfield();
}

// ---- Standard draw slots ----------------------------------------------------------------

bool IsTiledType(int32_t type) {
  switch (type) {
    case 1:
    case 46:
    case 48:
    case 56:
    case 60:
    case 82:
    case 83:
    case 84:
    case 85:
    case 97:
    case 118:
    case 125: return true;
    default: return false;
  }
}

void DrawStandardPart(Part* part, int32_t layer) {
  if (!part || part->type == 49) return;
  if (IsTiledType(part->type))
    DrawTiledPart(part, layer);
  else if (IsRopeType(part->type))
    DrawRopePart(part, layer);
  else if (part->type == 8)
    DrawBeltPart(part, layer);
  else
    DrawPartDefault(part, layer);
}

void DrawPartDefault(Part* part, int32_t layer) {
  if (!part) return;
  const PartType* t = GetPartType(part->type);
  PimAnim* anim = PartAnimOf(part->type);
  if (!t || !anim) return;
  // The selected part is exempt, so it is drawn in whichever layer is asked for.
  if (layer != t->drawLayer && layer != t->drawLayer2 && part != SelectedPart) return;
  GKRect f0;
  if (!anim->GetFrameRect(0, f0)) f0 = GKRect();
  int32_t x = Sub(part->x, PlayfieldScrollX), y = Sub(part->y, PlayfieldScrollY);
  uint32_t flags = 0;
  if (part->extFlags & PX_MIRROR_H) {
    // Moves a mirrored sprite by the room that frame 0 leaves in the sprite box: a sprite width of
    // 40 and a frame width of 30 shift it by 10.
    x = Add(x, Sub(part->spriteWidth, f0.w));
    flags |= GK_DRAW_MIRROR_X;
  }
  if (part->extFlags & PX_MIRROR_V) {
    y = Add(y, Sub(part->spriteHeight, f0.h));
    flags |= GK_DRAW_MIRROR_Y;
  }
  const bool cut = (part->type == 36 || part->type == 45 || part->type == 70) && (part->roleFlags & PR_RIDING);
  GKBuffer* b = cut ? Target() : nullptr;
  GKRect clip;
  if (cut) {
    // A rider of a lift is cut at the lift's floor row.
    b->GetClipRect(clip);
    // The added 1 keeps the floor row itself visible. A value of 200 with scroll 50 and clip top
    // 20 gives 131 rows, 20 to 150.
    int32_t h = Add(Sub(Sub(part->value, PlayfieldScrollY), clip.y), 1);
    if (clip.h < h) h = clip.h;
    if (h < 0) h = 1;
    b->SetClipRectXYWH(clip.x, clip.y, clip.w, h);
  }
  anim->DrawFrame(part->state, x, y, flags);
  // Puts back the clip read above, so that the cut ends with this part.
  if (cut) b->SetClipRect(clip);
}

namespace {

// Frames from the sequence starting at `start` up to the next sequence start
// (or the frame count).
int32_t SequenceFrames(const GKAnim* anim, int32_t start) {
  // Sequences may be listed in any order, since the smallest start above this one wins. With
  // starts 0, 5 and 9 and 12 frames, start 5 gives 4 frames and start 9 gives 3.
  int32_t next = anim->GetFrameCount();
  for (int32_t i = 0; i < anim->GetSequenceCount(); ++i) {
    int32_t id, s;
    if (anim->GetSequenceInfo(i, &id, &s) && s > start && s < next) next = s;
  }
  return next - start;
}

}  // namespace

// Lays tiles along the longer side of the shape: the sequence's first frame at the near end, its
// last at the far end and the middle frames in turn between them.
void DrawTiledPart(Part* part, int32_t) {
  if (!part) return;
  PimAnim* anim = PartAnimOf(part->type);
  if (!anim) return;
  const bool upright = part->shapeWidth < part->shapeHeight;
  uint32_t flags = 0;
  // Either mirror flag flips the tiles across the piece's thickness, not along its length, so the
  // order of the tiles stays the same.
  if (part->extFlags & (PX_MIRROR_H | PX_MIRROR_V)) flags = upright ? GK_DRAW_MIRROR_X : GK_DRAW_MIRROR_Y;
  int32_t first = 0;
  // Lying pieces use the frames from 0. Upright ones use the first listed sequence that starts
  // later, and are not drawn if there is none.
  if (upright) {
    first = -1;
    for (int32_t i = 0; i < anim->GetSequenceCount() && first < 0; ++i) {
      int32_t id, s;
      if (anim->GetSequenceInfo(i, &id, &s) && s >= 1) first = s;
    }
    if (first < 0) return;
  }
  const int32_t n = SequenceFrames(anim, first);
  GKRect f;
  if (n <= 0 || !anim->GetFrameRect(first, f)) return;
  // A missing or empty tile draws nothing rather than dividing by zero.
  const int32_t tile = upright ? f.h : f.w;
  if (tile <= 0) return;
  // Counts whole tiles only: a length of 70 with tiles of 16 gives 4, and the last 6 pixels stay
  // bare.
  const int32_t count = (upright ? part->shapeHeight : part->shapeWidth) / tile;
  int32_t x = Sub(part->x, PlayfieldScrollX), y = Sub(part->y, PlayfieldScrollY);
  if (upright && part->type == 118 && (part->extFlags & (PX_MIRROR_H | PX_MIRROR_V))) x = Add(x, f.w - 16);
  for (int32_t i = 0; i < count; ++i) {
    int32_t frame;
    // The first tile is tested before the last, so a piece one tile long shows the first frame.
    // Six tiles from four frames run 0, 1, 2, 1, 2, 3. Below three frames, n - 2 could not serve
    // as the divisor.
    if (i == 0)
      frame = first;
    else if (i == count - 1)
      frame = first + n - 1;
    else if (n < 3)
      frame = first;  // too few frames for middle tiles: the first one repeats
    else
      frame = first + ((i - 1) % (n - 2)) + 1;
    if (upright)
      anim->DrawFrame(frame, x, Add(y, Mul(i, tile)), flags);
    else
      anim->DrawFrame(frame, Add(x, Mul(i, tile)), y, flags);
  }
}

void DrawRopePart(Part* part, int32_t) {
  if (!part) return;
  const RopeRecord* r = part->ropes[0];
  if (!r || !r->endA) return;
  // The number chosen here also selects the three stroke colours in DrawRopeSegment.
  const int32_t colour = ResolveColorIndex(part->type == 10 ? 134 : 133);
  Target()->SetColor(colour);
  PimAnim* ring = PartAnimOf(part->type);
  const int32_t sx = PlayfieldScrollX, sy = PlayfieldScrollY;
  ForEachRopeSpan(r, [&](Part* q, Part* p) {
    // A span leaves a pulley at its tie[1] and reaches the next at its tie[0]; the rope's own ties
    // serve its two ends.
    const RopePoint a = IsPulley(q) && q->ropes[0] ? q->ropes[0]->tie[1] : r->tie[0];
    const RopePoint b = IsPulley(p) && p->ropes[0] ? p->ropes[0]->tie[0] : r->tie[1];
    const int32_t x1 = Sub(a.x, sx), y1 = Sub(a.y, sy), x2 = Sub(b.x, sx), y2 = Sub(b.y, sy);
    // Between two pulleys the rope is drawn straight; other spans hang by the rope's slack.
    if (IsPulley(q) && IsPulley(p))
      DrawRopeSegment(x1, y1, x2, y2);
    else
      DrawRopeSpan(x1, y1, x2, y2, RopeSlack(q, r, 0));
    if (ring) {
      // The ring goes on the parts the rope is tied to, not on pulleys or on type 49.
      if (q->type != 49 && !IsPulley(q)) ring->DrawFrame(0, x1 - 8, y1 - 7, 0);
      if (p->type != 49 && !IsPulley(p)) ring->DrawFrame(0, x2 - 8, y2 - 7, 0);
    }
  });
}

void DrawBeltPart(Part* part, int32_t) {
  if (!part || !part->belt) return;
  const BeltRecord* r = part->belt;
  if (!r->wheelA || !r->wheelB) return;
  Target()->SetColor(ResolveColorIndex(132));
  const int32_t sx = PlayfieldScrollX, sy = PlayfieldScrollY;
  // The run points form two separate lines, 0 to 1 and 2 to 3.
  for (int32_t i = 0; i < 4; i += 2)
    DrawRopeSegment(Sub(r->run[i].x, sx), Sub(r->run[i].y, sy), Sub(r->run[i + 1].x, sx), Sub(r->run[i + 1].y, sy));
}

// ---- Rope strokes ---------------------------------------------------------------------------

void DrawRopeSpan(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sag) {
  if (sag < 5) {
    DrawRopeSegment(x1, y1, x2, y2);
    return;
  }
  // The control point is the middle of the span lowered by sag, and the curve drops half as far.
  // From (0, 100) to (80, 100) with sag 20 it is (40, 120), and the curve's middle lies at y 110.
  DrawRopeCurve(-1, 4, x1, Asr(Add(x1, x2), 1), x2, y1, Add(sag, Asr(Add(y1, y2), 1)), y2);
}

void DrawRopeCurve(int32_t colour, int32_t k, int32_t x0, int32_t x1, int32_t x2, int32_t y0, int32_t y1, int32_t y2) {
  if (k < 0) k = 0;
  // Bounds the curve to 256 steps and the scale to 16 bits, which leaves coordinates 16 bits
  // including the sign.
  if (k > 8) k = 8;
  if (colour != -1) Target()->SetColor(ResolveColorIndex(colour));
  const int32_t shift = 2 * k;
  // X and Y hold the curve scaled by 2^(2k) and advance by adding differences, without division.
  // For k = 1 and heights 0, 10, 0, Y runs 0, 20, 0, which shifts down to 0, 5, 0.
  int32_t X = Shl(x0, shift), Y = Shl(y0, shift);
  const int32_t bx = Shl(Sub(x1, x0), k + 1), by = Shl(Sub(y1, y0), k + 1);
  const int32_t ax = Add(Sub(x0, Shl(x1, 1)), x2), ay = Add(Sub(y0, Shl(y1, 1)), y2);
  int32_t px = x0, py = y0;
  const int32_t steps = 1 << k;
  for (int32_t i = 0; i <= steps; ++i) {
    const int32_t qx = Asr(X, shift), qy = Asr(Y, shift);
    // Steps that land on the same pixel are merged, so no stroke has zero length.
    if (qx != px || qy != py) {
      DrawRopeSegment(px, py, qx, qy);
      px = qx;
      py = qy;
    }
    X = Add(X, Add(bx, Mul(ax, 2 * i + 1)));
    Y = Add(Y, Add(by, Mul(ay, 2 * i + 1)));
  }
}

void DrawRopeSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  struct Stroke {
    int32_t number, first, second, centre;
  };
  static constexpr Stroke kStrokes[] = {
      {132, 7, 5, 8}, {133, 8, 5, 7}, {134, 6, 13, 14}, {135, 4, 5, 12}, {136, 2, 5, 10},
  };
  // Kept because resolving the stroke colours below changes it. It is put back at the end, so the
  // next segment of the same rope finds its number again.
  const int32_t current = LastResolvedColour;
  const int32_t background = static_cast<int32_t>(Machine.background);
  // A number outside the table draws all three lines in the background colour.
  int32_t colours[3] = {background, background, background};
  for (const Stroke& s : kStrokes)
    if (s.number == current) {
      colours[0] = s.first;
      colours[1] = s.second;
      colours[2] = s.centre;
    }
  GKBuffer* b = Target();
  // The side lines lie across the main direction: left and right of a steep line, above and below
  // a flatter one or one at exactly 45 degrees.
  const bool steep = Abs(Sub(x1, x2)) < Abs(Sub(y1, y2));
  const int32_t ox = steep ? 1 : 0, oy = steep ? 0 : 1;
  b->SetColor(ResolveColorIndex(colours[0]));
  DrawLine(x1 - ox, y1 - oy, x2 - ox, y2 - oy);
  b->SetColor(ResolveColorIndex(colours[1]));
  DrawLine(x1 + ox, y1 + oy, x2 + ox, y2 + oy);
  b->SetColor(ResolveColorIndex(colours[2]));
  DrawLine(x1, y1, x2, y2);
  LastResolvedColour = current;
  b->SetColor(current);
}

// ---- The carried part -------------------------------------------------------------------------

void DrawCarriedPart() {
  Part* sel = SelectedPart;
  if (!sel) return;
  // Set before drawing, so that an icon near the edge does not spill out of the playfield.
  ClipToPlayfield();
  GKBitmap* icon = gDrawHooks.partIcon(sel->type);
  if (!icon) return;
  int32_t mx = 0, my = 0;
  GKGetMousePos(PlayfieldBuffer(), &mx, &my);
  const int32_t x = mx - icon->width / 2, y = my - icon->height / 2;
  Target()->Draw(icon, x, y, 0);
  AddDirtyRect(GKRect(x, y, icon->width, icon->height + 1), 2);
}
