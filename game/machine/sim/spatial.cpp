/*
 * Finds parts by where they are and hands the hits back as a list threaded through the parts
 * themselves, so a caller runs a query and walks part->queryNext straight after it. A part has a
 * single queryNext, so a later query that hits the same parts relinks them, and an earlier list
 * must be used up first. The trigger tests share CurrentTriggerBox instead: SetTriggerBox fills
 * it, XAt and YAt read it, and TestTriggerZone judges one part by its type and the offsets of its
 * sensitive spots.
 */
#include "game/machine/sim/spatial.h"

#include "engine/core/soundroute.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/simhooks.h"

TriggerBox CurrentTriggerBox;

namespace {

// Pushes hit in right behind the asker. A part may go in once per query: with A already first,
// chaining A again would point A->queryNext at A and the walk would not end.
void Chain(Part* asker, Part* hit) {
  hit->queryNext = asker->queryNext;
  asker->queryNext = hit;
}

// The segment query does not use this test, so scenery and delayed parts with an outline can be
// hit there.
bool OutOfQueries(const Part* p) {
  return (p->extFlags & PX_OUT_OF_PLAY) || (p->roleFlags & (PR_SCENERY | PR_DELAYED));
}

}  // namespace

int32_t UsesCollisionBox(Part* part) {
  if (!part) return 0;
  if (part->type == 6 || part->type == 12 || part->type == 42) return gSimHooks.usesCollisionBox(part);
  return 0;
}

void FindPartsInBox(Part* part, uint32_t mask, const QueryBox& box, const QueryMargins& m) {
  if (!part) return;
  part->queryNext = nullptr;
  // These margins ask for a true overlap, and then a hit is measured by its placed box whatever
  // its type.
  const bool strict = m.ml == 1 && m.mt == 1 && m.mr == -1 && m.mb == -1;
  for (Part* p = FirstPart(mask); p; p = NextPart(p, mask & kMovingMask)) {
    if (p == part || OutOfQueries(p)) continue;
    int32_t left, top, w, h;
    if (strict || UsesCollisionBox(p)) {
      left = p->x;
      top = p->y;
      w = p->width;
      h = p->height;
    } else {
      left = p->drawX;
      top = p->drawY;
      w = p->shapeWidth;
      h = p->shapeHeight;
    }
    const int32_t right = Add(left, w), bottom = Add(top, h);
    // dr and db tell how far the part reaches past the box's left and top, dl and dt how far it
    // starts beyond the right and bottom. With a box at x 100, width 20, and a part from 110 to
    // 140, dr is 40 and dl is -10, which strict margins accept.
    const int32_t dr = Sub(right, box.x), dl = Sub(left, Add(box.x, box.w));
    const int32_t db = Sub(bottom, box.y), dt = Sub(top, Add(box.y, box.h));
    if (dr < m.ml || dl > m.mr || db < m.mt || dt > m.mb) continue;
    // The nearer side wins, negative for left and positive for right, never 0. dr 40 and dl -10
    // give 1; a part from 125 to 155, let in by a wider margin, gives its gap of 5.
    p->queryDX = Abs(dl) >= Abs(dr) ? (dr < 0 ? dr : -1) : (dl <= 0 ? 1 : dl);
    p->queryDY = Abs(dt) >= Abs(db) ? (db < 0 ? db : -1) : (dt <= 0 ? 1 : dt);
    Chain(part, p);
  }
}

void FindPartsInRect(Part* part, uint32_t mask, int32_t x1, int32_t x2, int32_t y1, int32_t y2) {
  if (!part) return;
  const QueryBox box{Add(part->x, x1), Add(part->y, y1), Sub(x2, x1), Sub(y2, y1)};
  FindPartsInBox(part, mask, box, QueryMargins{1, 1, -1, -1});
}

void FindPartsNearPartBox(Part* part, uint32_t mask, int32_t ml, int32_t mr, int32_t mt, int32_t mb) {
  if (!part) return;
  QueryBox box;
  if (UsesCollisionBox(part))
    box = QueryBox{part->x, part->y, part->width, part->height};
  else
    box = QueryBox{part->drawX, part->drawY, part->shapeWidth, part->shapeHeight};
  // The order changes here: the parameters run left, right, top, bottom, the struct left, top,
  // right, bottom.
  FindPartsInBox(part, mask, box, QueryMargins{ml, mt, mr, mb});
}

void FindPartsCrossingSegment(Part* part, uint32_t mask, const Segment& s) {
  if (!part) return;
  part->queryNext = nullptr;
  const Segment seg{Add(part->x, s.x1), Add(part->y, s.y1), Add(part->x, s.x2), Add(part->y, s.y2)};
  for (Part* p = FirstPart(mask); p; p = NextPart(p, mask & kMovingMask)) {
    // The asking part heads the chain: chained into it, it would make the
    // chain a loop that no walk leaves.
    if (p == part || (p->extFlags & PX_OUT_OF_PLAY) || !p->outline || p->vertexCount <= 0) continue;
    const int32_t n = p->vertexCount;
    for (int32_t i = 0; i < n; ++i) {
      const OutlineVertex& a = p->outline[i];
      // The outline is closed: the last vertex joins back to vertex 0.
      const OutlineVertex& b = p->outline[i + 1 < n ? i + 1 : 0];
      const Segment edge{Add(p->x, a.x), Add(p->y, a.y), Add(p->x, b.x), Add(p->y, b.y)};
      Point at;
      if (SegmentsIntersect(seg, edge, at)) {
        Chain(part, p);
        // One crossed edge is enough; going on could chain the same part twice.
        break;
      }
    }
  }
}

void FindFusePoints(Part* part, int32_t x1, int32_t x2, int32_t y1, int32_t y2) {
  if (!part) return;
  part->queryNext = nullptr;
  const int32_t left = Add(part->x, x1), right = Add(part->x, x2);
  const int32_t top = Add(part->y, y1), bottom = Add(part->y, y2);
  for (Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kMovingMask)) {
    if (p == part || !(p->roleFlags & PR_FUSE_POINT)) continue;
    if ((p->extFlags & PX_OUT_OF_PLAY) || (p->roleFlags & PR_DELAYED)) continue;
    const int32_t fx = Add(p->x, p->fusePoint[0]), fy = Add(p->y, p->fusePoint[1]);
    if (fx >= left && fx <= right && fy >= top && fy <= bottom) Chain(part, p);
  }
}

void ActivatePartsInBox(Part* part, int32_t x1, int32_t x2, int32_t y1, int32_t y2) {
  if (!part) return;
  FindFusePoints(part, x1, x2, y1, y2);
  // This walk must finish before the next query, which empties the chain. A fuse point in any mode
  // but 0 keeps that mode.
  for (Part* p = part->queryNext; p; p = p->queryNext)
    if (p->mode == 0) p->mode = 1;
  FindPartsInRect(part, kMovingMask, x1, x2, y1, y2);
  for (Part* p = part->queryNext; p; p = p->queryNext) {
    switch (p->type) {
      case 4:
      case 62: p->mode = 1; break;
      case 12: {
        const int32_t wake = gSimHooks.creatureWakeState(p);
        // The state is raised, not lowered: a part already past the wake state keeps its own.
        if (p->state < wake) p->state = wake;
        p->value = 0;
        UpdateDrawPosition(p);
        break;
      }
      case 74: gSimHooks.breakFragilePart(p); break;
      case 109: p->mode = 2; break;
      default: break;
    }
  }
}

void SetTriggerBox(Part* part, int32_t x1, int32_t x2, int32_t y1, int32_t y2) {
  if (!part) return;
  CurrentTriggerBox = TriggerBox{Add(part->x, x1), Add(part->x, x2), Add(part->y, y1), Add(part->y, y2)};
}

void TestTriggerZones(Part* part, int32_t direction, int32_t x1, int32_t x2, int32_t y1, int32_t y2) {
  if (!part) return;
  SetTriggerBox(part, x1, x2, y1, y2);
  // Caps the walk at the pool's size, so that even a looping chain ends. The chain itself must
  // come from an earlier query.
  int32_t guard = kPartPoolSize;
  for (Part* p = part->queryNext; p && guard-- > 0; p = p->queryNext) TestTriggerZone(p, direction);
}

namespace {

// x at a or b, y at a or b: an offset of the part's position inside the box.
bool XAt(const Part* p, int32_t a, int32_t b) {
  const TriggerBox& t = CurrentTriggerBox;
  // Two points are tested, not the span between them: with the part at 100, offsets 52 and 79 test
  // 152 and 179, and a box from 155 to 175 misses both.
  return Between(Add(p->x, a), t.left, t.right) || Between(Add(p->x, b), t.left, t.right);
}
bool YAt(const Part* p, int32_t a, int32_t b) {
  const TriggerBox& t = CurrentTriggerBox;
  return Between(Add(p->y, a), t.top, t.bottom) || Between(Add(p->y, b), t.top, t.bottom);
}

void TriggerSeesaw(Part* p, int32_t direction) {
  if (direction == 1) {
    if (p->state == 0) {
      if (XAt(p, 52, 79) && YAt(p, 0, 14)) p->mode = 1;
    } else if (p->state == 1) {
      // Only the middle state can tip either way. If both ends are hit, the left end is tested
      // last and decides.
      if (YAt(p, 16, 23)) {
        if (XAt(p, 52, 79)) p->mode = 1;
        if (XAt(p, 0, 22)) p->mode = -1;
      }
    } else if (p->state == 2) {
      if (XAt(p, 0, 22) && YAt(p, 0, 14)) p->mode = -1;
    }
    return;
  }
  if (p->state == 0) {
    if (XAt(p, 0, 22) && YAt(p, 27, 38)) p->mode = 1;
  } else if (p->state == 1) {
    if (YAt(p, 16, 23)) {
      if (XAt(p, 52, 79)) p->mode = -1;
      if (XAt(p, 0, 22)) p->mode = 1;
    }
  } else if (p->state == 2) {
    if (XAt(p, 52, 79) && YAt(p, 27, 38)) p->mode = -1;
  }
}

void TriggerToggle(Part* p, int32_t direction) {
  if (!XAt(p, 4, 12)) return;
  const bool low = p->state <= 3;
  if (!((low && direction == 1 && YAt(p, 7, 7)) || (!low && direction == 0 && YAt(p, 25, 25)))) return;
  // Moves between the two halves of the states, keeping the place within the half: 2 becomes 6 and
  // 6 becomes 2.
  p->state = p->state < 4 ? Add(p->state, 4) : Sub(p->state, 4);
  const PartType* t = GetPartType(p->type);
  if (t && t->SetShape) t->SetShape(p);
  GKPlaySound(3021);
  // Back at its starting state the part counts as idle again.
  p->mode = p->state == p->startState ? 0 : 1;
}

}  // namespace

void TestTriggerZone(Part* p, int32_t direction) {
  if (!p) return;
  const bool mirrored = p->extFlags & PX_MIRROR_H;
  const TriggerBox& t = CurrentTriggerBox;
  switch (p->type) {
    case 3:
    case 139: TriggerSeesaw(p, direction); break;
    case 6:
    case 15: gSimHooks.ownTriggerTest(p, direction, t.left, t.right, t.top, t.bottom); break;
    // A mirrored part's offsets are reflected about its width: 0 and 20 become 25 and 45, since 45
    // - 20 is 25 and 45 - 0 is 45. The mode test keeps a part already set off from being triggered
    // again.
    case 16:
      if (p->mode == 0 && (mirrored ? XAt(p, 25, 45) : XAt(p, 0, 20))) p->mode = 1;
      break;
    case 21: TriggerToggle(p, direction); break;
    case 22:
      if (p->mode == 0 && direction == 1 && XAt(p, 11, 27)) p->mode = 1;
      break;
    case 25:
      if (p->mode == 0 && direction == 1 && (mirrored ? XAt(p, 25, 35) : XAt(p, 10, 20))) p->mode = 1;
      break;
    case 37:
    case 77:
      if (p->mode == 0 && (mirrored ? XAt(p, 32, 54) : XAt(p, 0, 22))) p->mode = 1;
      break;
    case 78:
      if (p->mode == 0 && YAt(p, 8, 24) && (XAt(p, 0, 10) || XAt(p, 32, 46))) p->mode = 1;
      break;
    case 137:
      if (p->mode == 0 && YAt(p, 0, 10) && (mirrored ? XAt(p, 26, 37) : XAt(p, 11, 22))) p->mode = 1;
      break;
    default: break;
  }
}
