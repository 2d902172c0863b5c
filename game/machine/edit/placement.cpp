/*
 * Decides whether a part may stand where it is and which of two parts is in front.
 * OverlapsOtherPart discards parts by role, type and box before it runs the costlier outline
 * tests, which add each part's position to its outline's vertices. The point test also serves the
 * pointer, when its first argument is null, and then relies on the hover state kept by picking.
 */
#include "game/machine/edit/placement.h"

#include "game/machine/sim/collision.h"
#include "game/machine/model/fixed.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/draw/machinedraw.h"
#include "game/machine/model/partlist.h"
#include "game/machine/edit/picking.h"

namespace {

bool HasOutline(const Part* p) { return p && p->outline && p->vertexCount > 0; }

// Parts drawn in front of every moving part.
bool IsFrontType(int32_t type) { return type == 57 || type == 88 || type == 97 || type == 98; }

int32_t TypeWeight(int32_t type) {
  const PartType* t = GetPartType(type);
  return t ? t->weight : 0;
}

int32_t DrawLayer(int32_t type) {
  const PartType* t = GetPartType(type);
  return t ? t->drawLayer : 0;
}

// The ends may come in either order and both count, so a point level with a shared vertex lies
// within both edges that meet there.
bool Within(int32_t v, int32_t a, int32_t b) { return a <= b ? (a <= v && v <= b) : (b <= v && v <= a); }

}  // namespace

bool OutlinesIntersect(const Part* a, const Part* b) {
  if (!HasOutline(a) || !HasOutline(b)) return false;
  const int32_t na = a->vertexCount, nb = b->vertexCount;
  for (int32_t i = 0; i < na; ++i) {
    const OutlineVertex& v0 = a->outline[i];
    const OutlineVertex& v1 = a->outline[i + 1 < na ? i + 1 : 0];
    // Everything relative to the start of a's edge.
    const int32_t ox = Add(a->x, v0.x), oy = Add(a->y, v0.y);
    const Segment ea{0, 0, Sub(Add(a->x, v1.x), ox), Sub(Add(a->y, v1.y), oy)};
    for (int32_t k = 0; k < nb; ++k) {
      const OutlineVertex& w0 = b->outline[k];
      const OutlineVertex& w1 = b->outline[k + 1 < nb ? k + 1 : 0];
      const Segment eb{Sub(Add(b->x, w0.x), ox), Sub(Add(b->y, w0.y), oy), Sub(Add(b->x, w1.x), ox),
                       Sub(Add(b->y, w1.y), oy)};
      Point p;
      // The end of a's edge is also the start of its next edge, so a touch there is left to that
      // edge's turn.
      if (SegmentsIntersect(ea, eb, p) && !(p.x == ea.x2 && p.y == ea.y2)) return true;
    }
  }
  return false;
}

bool PointInOutline(const Part* a, const Part* b) {
  if (!b) return false;
  if (!a && (!HasOutline(b) || b->type == 21)) {
    int32_t px, py;
    GetPointer(px, py);
    const int32_t bx = Sub(b->x, PlayfieldScrollX), by = Sub(b->y, PlayfieldScrollY);
    if (bx <= px && px < Add(bx, b->spriteWidth) && by <= py && py < Add(by, b->spriteHeight))
      return TopmostPart(const_cast<Part*>(b), HoverTopPart) == b;
  }
  if (a && !HasOutline(a)) return false;
  if (!HasOutline(b)) return false;
  int32_t X, Y;
  if (a) {
    X = Add(a->x, a->spriteWidth / 2);
    Y = Add(a->y, a->spriteHeight / 2);
  } else {
    GetPlayfieldPointer(X, Y);
  }
  // No crossings are counted: the point is held once edges have been found on all four sides of
  // it, and the loop stops there.
  bool left = false, right = false, above = false, below = false;
  const int32_t n = b->vertexCount;
  for (int32_t i = 0; i < n; ++i) {
    // The first edge runs from the last vertex to vertex 0.
    const OutlineVertex& v0 = b->outline[i == 0 ? n - 1 : i - 1];
    const OutlineVertex& v1 = b->outline[i];
    const int32_t f = Add(b->x, v0.x), g = Add(b->y, v0.y);
    const int32_t l = Add(b->x, v1.x), h = Add(b->y, v1.y);
    const bool xin = Within(X, f, l), yin = Within(Y, g, h);
    if (yin && !xin) {
      if (X >= f)
        left = true;
      else
        right = true;
    } else if (xin && !yin) {
      if (Y < g)
        below = true;
      else
        above = true;
    } else if (xin && yin) {
      if (l != f) {
        // Height of the edge's line at X. For an edge from (0, 0) to (10, 20) and the point (5,
        // 15) it is 10, so the edge lies above; xe further down is 7, so it also lies to the
        // right. Upright edges skip this division and level ones the next, as the divisor would be
        // zero.
        const int32_t ye = Sub(Add(g, Div(Mul(Sub(g, h), X), Sub(f, l))), Div(Mul(Sub(g, h), f), Sub(f, l)));
        if (ye < Y)
          above = true;
        else
          below = true;
      }
      if (h != g) {
        const int32_t xe = Sub(Add(f, Div(Mul(Sub(f, l), Y), Sub(g, h))), Div(Mul(Sub(f, l), g), Sub(g, h)));
        if (xe < X)
          left = true;
        else
          right = true;
      }
    }
    if (left && right && above && below) return true;
  }
  return false;
}

bool OverlapsOtherPart(const Part* part) {
  if (!part || (part->roleFlags & PR_SCENERY)) return false;
  for (const Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kMovingMask)) {
    if (p == part || (p->extFlags & PX_OUT_OF_PLAY) || (p->roleFlags & (PR_SCENERY | PR_DELAYED))) continue;
    if (AllowedOverlapPair(p->type, part->type)) continue;
    // Strict comparisons let parts stand flush: with one ending at x 16 and the next starting
    // there, 16 < 16 fails.
    if (!(p->x < Add(part->x, part->width) && part->x < Add(p->x, p->width) && p->y < Add(part->y, part->height) &&
          part->y < Add(p->y, p->height)))
      continue;
    // The centre tests go both ways because a part wholly inside another's outline crosses none of
    // its edges.
    if (OutlinesIntersect(part, p) || PointInOutline(part, p) || PointInOutline(p, part)) return true;
  }
  return false;
}

Part* TopmostPart(Part* a, Part* b) {
  if (!a) return b;
  if (!b) return a;
  const bool aStatic = a->flags & PF_STATIC_CLASS, bStatic = b->flags & PF_STATIC_CLASS;
  if (aStatic != bStatic) {
    if (IsFrontType(b->type)) return b;
    if (IsFrontType(a->type)) return a;
    return aStatic ? b : a;
  }
  const int32_t la = DrawLayer(a->type), lb = DrawLayer(b->type);
  if (la != lb) return la < lb ? a : b;
  const int32_t wa = TypeWeight(a->type), wb = TypeWeight(b->type);
  if (wa != wb) return wa < wb ? a : b;
  bool aOnTop;
  // Of two parts still equal, the one lower on the screen is in front, but for type 11 the higher
  // one: at y 80 and 100, the part at 80. At equal y the greater x wins, and at the same spot b.
  if (a->type == 11 && b->type == 11)
    aOnTop = a->y < b->y || (a->y == b->y && b->x < a->x);
  else
    aOnTop = b->y < a->y || (a->y == b->y && b->x < a->x);
  return aOnTop ? a : b;
}
