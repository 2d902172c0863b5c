/*
 * Gives wall pieces their outlines and draws the caps that cover the joints between them.
 * UpdateJointCaps searches the box just beyond each end of a piece and stores one code per end, 0
 * to 12, in value (left or top) and counter (right or bottom). Drawing, invalidating and hit
 * testing all work from the stored codes through JointCapFrame and JointCapPlace, so the codes
 * have to be updated after pieces change. Neighbour queries chain their finds through queryNext,
 * so each query replaces the searching part's last result.
 */
#include "game/machine/behaviours/walls.h"

#include <utility>

#include "engine/graphics/buffer.h"
#include "game/machine/behaviours/shared.h"
#include "game/machine/draw/machinedraw.h"
#include "game/machine/draw/redraw.h"
#include "game/machine/edit/edithandles.h"
#include "game/machine/model/fixed.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/part.h"
#include "game/machine/model/partanim.h"
#include "game/machine/model/partlist.h"

namespace {

bool IsWallType(int32_t type) { return type == 118 || IsPlainWallType(type); }

bool Unmirrored(const Part* p) { return !(p->extFlags & (PX_MIRROR_H | PX_MIRROR_V)); }
bool MirroredV(const Part* p) { return (p->extFlags & PX_MIRROR_V) != 0; }

// Plain pieces: their box. Type 118: one long side inset by 4 (3 and 1 when
// mirrored top-bottom).
void WallShape(Part* p) {
  if (!p) return;
  p->vertexCount = 4;
  OutlineVertex* v = EnsureOwnOutline(p);
  if (!v) return;
  const int32_t w = p->shapeWidth, h = p->shapeHeight;
  // The box includes both ends, so width 64 spans 0 to 63. A lying type 118 piece 32 high spans 0
  // to 28 unmirrored and 3 to 31 mirrored.
  int32_t x0 = 0, y0 = 0, x1 = w - 1, y1 = h - 1;
  if (p->type == 118) {
    const int32_t a = MirroredV(p) ? 3 : 0, b = MirroredV(p) ? 1 : 4;
    if (w >= h) {
      y0 = a;
      y1 = h - b;
    } else {
      x0 = a;
      x1 = w - b;
    }
  }
  v[0] = OutlineVertex{x0, y0, 0};
  v[1] = OutlineVertex{x1, y0, 0};
  v[2] = OutlineVertex{x1, y1, 0};
  v[3] = OutlineVertex{x0, y1, 0};
  ComputeEdgeAngles(p);
}

void WallResize(Part* p) {
  if (!p) return;
  const int32_t thick = p->type == 118 ? 32 : 16;
  const int32_t handle = EditAction & ~EDIT_DRAGGING;
  // Dragging an end fixes the thickness across it: top and bottom make a standing piece, left and
  // right a lying one. Without a drag the width and height are taken as they are.
  if (EditAction & EDIT_DRAGGING) {
    if (handle == EDIT_RESIZE_TOP || handle == EDIT_RESIZE_BOTTOM)
      p->width = thick;
    else if (handle == EDIT_RESIZE_LEFT || handle == EDIT_RESIZE_RIGHT)
      p->height = thick;
  }
  p->shapeWidth = p->width;
  p->shapeHeight = p->height;
  WallShape(p);
}

// The chain of a neighbour query, walked at most once round the pool.
template <typename F>
void ForChain(Part* head, F f) {
  int32_t guard = kPartPoolSize;
  for (Part* q = head->queryNext; q && guard-- > 0; q = q->queryNext)
    if (f(q)) return;
}

// The first plain piece across one end (lying ones when `lying`): code
// `level` when its near edge lines up with the part's, `far` when the far
// edges do, else `tee`.
int32_t PlainCap(Part* p, int32_t x1, int32_t x2, int32_t y1, int32_t y2, bool lying, int32_t level, int32_t far,
                 int32_t tee) {
  int32_t code = 0;
  FindWallNeighbours(p, kStaticMask, x1, x2, y1, y2);
  ForChain(p, [&](Part* q) {
    if (!IsPlainWallType(q->type) || (q->shapeHeight == 16) != lying) return false;
    const int32_t qa = lying ? q->x : q->y, pa = lying ? p->x : p->y;
    const int32_t qb = lying ? Add(q->x, q->shapeWidth) : Add(q->y, q->shapeHeight);
    const int32_t pb = lying ? Add(p->x, p->shapeWidth) : Add(p->y, p->shapeHeight);
    // Only the first fitting piece counts. For the left end of a lying piece at y 100, a standing
    // neighbour starting at y 100 gives 1, one ending at 116 gives 5, any other 3.
    code = qa == pa ? level : qb == pb ? far : tee;
    return true;
  });
  return code;
}

void PlainCodes(Part* p, int32_t& first, int32_t& second) {
  const int32_t w = p->shapeWidth, h = p->shapeHeight;
  // A plain piece 16 high counts as lying and looks left and right; the rest look up and down.
  // Left uses codes 1, 3 and 5, right 2, 4 and 6, top 7 to 9 and bottom 10 to 12.
  if (h == 16) {
    first = PlainCap(p, -16, 0, 0, 16, false, 1, 5, 3);
    second = PlainCap(p, w, Add(w, 16), 0, 16, false, 2, 6, 4);
  } else {
    first = PlainCap(p, 0, 16, -16, 0, true, 7, 9, 8);
    second = PlainCap(p, 0, 16, h, Add(h, 16), true, 10, 12, 11);
  }
}

// Type 118 makes corners only, only with other 118 pieces 32 thick.
void ThickCodes(Part* p, int32_t& first, int32_t& second) {
  // Cleared first because a piece with neither side 32 skips both branches; one with both sides 32
  // is treated as standing.
  first = second = 0;
  const int32_t w = p->shapeWidth, h = p->shapeHeight;
  const bool mine = Unmirrored(p);
  auto look = [&](int32_t x1, int32_t x2, int32_t y1, int32_t y2, auto match) {
    int32_t code = 0;
    FindWallNeighbours(p, kStaticMask, x1, x2, y1, y2);
    ForChain(p, [&](Part* q) {
      if (q->type != 118) return false;
      code = match(q);
      // Unlike the plain caps, a neighbour that makes no corner does not end the search.
      return code != 0;
    });
    return code;
  };
  if (w == 32) {
    first = look(0, 16, -16, 0, [&](Part* q) -> int32_t {
      // The neighbour must lie directly above and be unmirrored. At x 100, y 200, a neighbour at y
      // 168 with x 100 gives 7 to an unmirrored piece; to a mirrored one it gives 9 if its right
      // edge is at 132.
      if (q->shapeHeight != 32 || p->y != Add(q->y, 32)) return 0;
      if (mine && Unmirrored(q) && q->x == p->x) return 7;
      if (!mine && Unmirrored(q) && Add(q->x, q->shapeWidth) == Add(p->x, w)) return 9;
      return 0;
    });
    second = look(0, 16, h, Add(h, 16), [&](Part* q) -> int32_t {
      // Below, the neighbour has to be mirrored instead; the left and right ends repeat both rules
      // with the axes exchanged.
      if (q->shapeHeight != 32 || q->y != Add(p->y, h)) return 0;
      if (mine && !Unmirrored(q) && q->x == p->x) return 10;
      if (!mine && !Unmirrored(q) && Add(q->x, q->shapeWidth) == Add(p->x, w)) return 12;
      return 0;
    });
  } else if (h == 32) {
    first = look(-16, 0, 0, 16, [&](Part* q) -> int32_t {
      if (q->shapeWidth != 32 || p->x != Add(q->x, 32)) return 0;
      if (mine && Unmirrored(q) && q->y == p->y) return 1;
      if (!mine && Unmirrored(q) && Add(q->y, q->shapeHeight) == Add(p->y, h)) return 5;
      return 0;
    });
    second = look(w, Add(w, 16), 0, 16, [&](Part* q) -> int32_t {
      if (q->shapeWidth != 32 || q->x != Add(p->x, w)) return 0;
      if (mine && !Unmirrored(q) && q->y == p->y) return 2;
      if (!mine && !Unmirrored(q) && Add(q->y, q->shapeHeight) == Add(p->y, h)) return 6;
      return 0;
    });
  }
}

bool UpdateOne(Part* p) {
  if (!p || !(p->roleFlags & PR_WALL_PIECE)) return false;
  int32_t a, b;
  if (p->type == 118)
    ThickCodes(p, a, b);
  else
    PlainCodes(p, a, b);
  if (a != p->value || b != p->counter) {
    // CapRect works from the stored codes, so the old caps' areas have to be marked before the
    // codes are replaced, and the new ones after.
    InvalidateJointCaps(p, 1);
    InvalidateJointCaps(p, 2);
    p->value = a;
    p->counter = b;
    InvalidateJointCaps(p, 1);
    InvalidateJointCaps(p, 2);
  }
  return p->value != 0 || p->counter != 0;
}

// The third sequence start of each plain type's animation (the first cap
// frame), worked out on first use; 0: not yet.
int32_t gCapBase[kPartTypeCount];

int32_t CapBase(int32_t type) {
  if (gCapBase[type] == 0) {
    // Frame 0 is not counted, so the second start found is the third in all: starts at 0, 4 and 8
    // give 8. When none is found the entry stays 0 and the next call searches again.
    int32_t found = 0;
    const int32_t count = FrameCount(type);
    for (int32_t f = 1; f < count; ++f)
      if (StartsSequence(type, f) && ++found == 2) {
        gCapBase[type] = f;
        break;
      }
  }
  return gCapBase[type];
}

bool CapRect(const Part* p, int32_t code, GKRect& r) {
  const int32_t frame = JointCapFrame(p, code);
  int32_t x, y;
  uint32_t flags;
  PartRect f{};
  // Asking for the place without drawing gives the covered area, free of the shift and mirror
  // flags that DrawFrame needs.
  if (frame < 0 || !JointCapPlace(p, code, false, x, y, flags) || !GetPartFrameRect(p->type, frame, f)) return false;
  r = GKRect(Sub(x, PlayfieldScrollX), Sub(y, PlayfieldScrollY), f.w, f.h);
  return f.w > 0 && f.h > 0;
}

void DrawCap(Part* p, int32_t code) {
  GKRect r;
  if (!CapRect(p, code, r)) return;
  int32_t x, y;
  uint32_t flags;
  JointCapPlace(p, code, true, x, y, flags);
  PimAnim* anim = PartAnimTable[p->type];
  const int32_t frame = JointCapFrame(p, code);
  x = Sub(x, PlayfieldScrollX);
  y = Sub(y, PlayfieldScrollY);
  GKBuffer* b = GKGetCurrentBuffer();
  if (!b) return;
  bool any = false;
  for (const EraseRect* n = DrawnEraseRects; n; n = n->next) {
    if (n->kind != 0 || n->x2 < n->x1 || n->y2 < n->y1) continue;
    // Set for any usable area, touched or not, so a cap outside all of them is not drawn below.
    any = true;
    if (r.x >= n->x1 && Add(r.x, r.w) <= n->x2 && r.y >= n->y1 && Add(r.y, r.h) <= n->y2) {
      ClipToPlayfield();
      anim->DrawFrame(frame, x, y, flags);
      ClipToPlayfield();
      return;
    }
    if (r.x <= n->x2 && Add(r.x, r.w) > n->x1 && r.y <= n->y2 && Add(r.y, r.h) > n->y1) {
      // Areas are inclusive, hence the + 1. The cap is drawn once per touched area, each time
      // clipped to it, and the playfield clip is put back after the loop.
      b->SetClipRectXYWH(n->x1, n->y1, n->x2 - n->x1 + 1, n->y2 - n->y1 + 1);
      anim->DrawFrame(frame, x, y, flags);
    }
  }
  // A full redraw has no areas: the cap is drawn with the playfield clip.
  ClipToPlayfield();
  if (!any) anim->DrawFrame(frame, x, y, flags);
}

}  // namespace

bool IsPlainWallType(int32_t type) {
  switch (type) {
    case 1: case 46: case 48: case 56: case 60: case 82: case 83: case 84: case 85: case 125:
      return true;
    default:
      return false;
  }
}

void FindWallNeighbours(Part* part, uint32_t mask, int32_t x1, int32_t x2, int32_t y1, int32_t y2) {
  if (!part) return;
  part->queryNext = nullptr;
  const int32_t bx1 = Add(part->drawX, x1), bx2 = Add(part->drawX, x2);
  const int32_t by1 = Add(part->drawY, y1), by2 = Add(part->drawY, y2);
  int32_t guard = kPartPoolSize;
  for (Part* q = FirstPart(mask); q && guard-- > 0; q = NextPart(q, mask)) {
    if (q == part || (q->extFlags & PX_OUT_OF_PLAY) || (q->roleFlags & PR_DELAYED) || !(q->roleFlags & PR_WALL_PIECE))
      continue;
    // Touching is not overlap: for a part at 100 and the box -16 to 0, a piece spanning 84 to 100
    // is found, one ending at 84 is not.
    if (q->drawX < bx2 && Add(q->drawX, q->shapeWidth) > bx1 && q->drawY < by2 && Add(q->drawY, q->shapeHeight) > by1) {
      // Each find goes to the front, so the chain runs in reverse list order.
      q->queryNext = part->queryNext;
      part->queryNext = q;
    }
  }
}

bool UpdateJointCaps(Part* part) {
  if (part) return UpdateOne(part);
  int32_t guard = kPartPoolSize;
  for (Part* p = StaticPartList.next; p && guard-- > 0; p = p->next)
    if (p->roleFlags & PR_WALL_PIECE) UpdateOne(p);
  return false;
}

int32_t JointCapFrame(const Part* p, int32_t code) {
  if (!p || code < 1 || code > 12 || !HasPartAnim(p->type)) return -1;
  if (p->type == 118) {
    // All corners of 118 share one frame; JointCapPlace mirrors it as needed.
    const int32_t s3 = GetPartSequenceStart(118, 3);
    return s3 > 0 ? s3 : -1;
  }
  if (!IsPlainWallType(p->type)) return -1;
  const int32_t base = CapBase(p->type);
  if (base <= 0) return -1;
  // With base 8, code 5 shows frame 12.
  const int32_t frame = base + code - 1;
  return frame < FrameCount(p->type) ? frame : -1;
}

bool JointCapPlace(const Part* p, int32_t code, bool drawing, int32_t& x, int32_t& y, uint32_t& flags) {
  flags = 0;
  if (!p || code < 1 || code > 12) return false;
  const int32_t w = p->shapeWidth, h = p->shapeHeight;
  if (p->type != 118) {
    switch (code) {
      case 1: case 3: case 5: x = Sub(p->x, 16); y = p->y; return true;
      case 7: case 8: case 9: x = p->x; y = Sub(p->y, 16); return true;
      case 2: case 4: case 6: x = Add(p->x, w); y = p->y; return true;
      default: x = p->x; y = Add(p->y, h); return true;
    }
  }
  switch (code) {
    case 1: case 5:
      x = Sub(p->x, 32);
      y = p->y;
      if (drawing && code == 5) flags = GK_DRAW_MIRROR_Y;
      return true;
    case 7: case 9:
      x = p->x;
      y = Sub(p->y, 32);
      if (drawing && code == 9) {
        x = Add(x, 16);
        flags = GK_DRAW_MIRROR_X;
      }
      return true;
    case 2: case 6:
      x = Add(p->x, w);
      y = p->y;
      // A cap mirrored left-right is drawn 16 further right: at x 100 with width 64 its area
      // starts at 164 and it is drawn at 180.
      if (drawing) {
        x = Add(x, 16);
        flags = code == 2 ? GK_DRAW_MIRROR_X : (GK_DRAW_MIRROR_X | GK_DRAW_MIRROR_Y);
      }
      return true;
    case 10: case 12:
      x = p->x;
      y = Add(p->y, h);
      if (drawing) {
        if (code == 12) {
          x = Add(x, 16);
          flags = GK_DRAW_MIRROR_X | GK_DRAW_MIRROR_Y;
        } else {
          flags = GK_DRAW_MIRROR_Y;
        }
      }
      return true;
    default: return false;  // 118 makes corners only
  }
}

void DrawJointCaps(Part* part) {
  if (!part || !(part->roleFlags & PR_WALL_PIECE) || !HasPartAnim(part->type)) return;
  if (part->value) DrawCap(part, part->value);
  if (part->counter) DrawCap(part, part->counter);
}

void InvalidateJointCaps(Part* part, int32_t kind) {
  if (!part) return;
  for (int32_t code : {part->value, part->counter}) {
    GKRect r;
    if (code && CapRect(part, code, r)) AddDirtyRect(r, kind);
  }
}

bool HitTestJointCaps(Part* part, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!part) return false;
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  for (int32_t code : {part->value, part->counter}) {
    GKRect r;
    if (!code || !CapRect(part, code, r)) continue;
    // The bounds are inclusive: a cap at 100 that is 16 wide covers 100 to 115.
    if (r.x <= x2 && Add(r.x, r.w - 1) >= x1 && r.y <= y2 && Add(r.y, r.h - 1) >= y1) return true;
  }
  return false;
}

void InstallWallBehaviours() {
  // Cleared so that the cap frames are looked up again after a new install.
  for (int32_t& b : gCapBase) b = 0;
  for (int32_t id = 0; id < kPartTypeCount; ++id) {
    if (!IsWallType(id)) continue;
    PartType* t = GetPartType(id);
    t->SetShape = WallShape;
    t->OnResize = WallResize;
  }
}
