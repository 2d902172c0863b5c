/*
 * Works out which part the pointer is on. PartUnderCursor walks the playfield parts and asks
 * HitPart about each; HitPart may answer with the belt or rope attached to a part instead of the
 * part itself. PickMode narrows the walk for RopeTieUnderCursor and BeltWheelUnderCursor, which
 * set it just around their call and put PICK_ANY back. Picking also changes the model: the hovered
 * wheel or rope end becomes B, and GetPartScreenRect places a belt's or rope's rectangle by its B
 * side.
 */
#include "game/machine/edit/picking.h"

#include <utility>

#include "engine/core/input.h"
#include "game/machine/model/fixed.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/draw/machinedraw.h"
#include "game/machine/model/partlist.h"
#include "game/machine/edit/placement.h"
#include "game/machine/draw/redraw.h"
#include "game/machine/sim/rope.h"

// A second result of PartUnderCursor, which can differ from its return value, for example when the
// selected part is kept although another lies over it.
Part* HoverTopPart = nullptr;
int32_t PickMode = PICK_ANY;
int32_t SceneryDrawerOpen = 0;

namespace {

// Extra pixels around what was hovered last, so that a small pointer movement does not lose it.
constexpr int32_t kStickyMargin = 35;
// Steps of a walk along a rope's pulleys: never more than there are records.
constexpr int32_t kWalkLimit = kPartPoolSize * 2;

bool HasOutline(const Part* p) { return p->outline && p->vertexCount > 0; }
bool IsConnector(const Part* p) { return p && (p->type == 8 || IsRopeType(p->type)); }

// Whether prev keeps the part's rectangle widened: the part itself, its belt,
// or a rope tied to it.
bool KeepsSticky(const Part* prev, const Part* part) {
  if (!prev) return false;
  if (prev == part) return true;
  if (part->belt && part->belt->beltPart == prev) return true;
  for (const RopeRecord* r : part->ropes)
    if (r && r->owner == prev) return true;
  return false;
}

}  // namespace

void GetPointer(int32_t& x, int32_t& y) { GKGetMousePos(PlayfieldBuffer(), &x, &y); }

void GetPlayfieldPointer(int32_t& x, int32_t& y) {
  GetPointer(x, y);
  x = Add(x, PlayfieldScrollX);
  y = Add(y, PlayfieldScrollY);
}

void GetPartScreenRect(const Part* part, GKRect& rect) {
  rect = GKRect();
  if (!part) return;
  rect = GKRect(part->drawRect.x, part->drawRect.y, part->drawRect.w, part->drawRect.h);
  if (part->type == 8 && part->belt && part->belt->wheelB) {
    const Part* b = part->belt->wheelB;
    const int32_t r = b->beltRadius;
    // A square around the centre of wheel B: a radius of 10 gives 21 pixels a side.
    rect = GKRect(b->x + b->beltAnchorX - r, b->y + b->beltAnchorY - r, 2 * r + 1, 2 * r + 1);
  } else if (IsRopeType(part->type) && part->ropes[0] && part->ropes[0]->endB) {
    const RopeRecord* rec = part->ropes[0];
    const Part* b = rec->endB;
    const int32_t s = rec->slotB == 1 ? 1 : 0;
    // A 16 by 14 box centred on the tie point at end B.
    rect = GKRect(b->drawX + b->tiePoints[s][0] - 8, b->drawY + b->tiePoints[s][1] - 7, 16, 14);
  }
  rect.x = Sub(rect.x, PlayfieldScrollX);
  rect.y = Sub(rect.y, PlayfieldScrollY);
}

// Gives null for a miss. Filters come first, then the rectangle, then the belt and rope areas
// inside it, so a connector can be hit only where the part's own rectangle, widened or not, is hit
// too.
Part* HitPart(Part* prev, Part* part) {
  if (!part) return nullptr;
  const bool scenery = part->roleFlags & PR_SCENERY;
  // Scenery can be hit only with its drawer open, and other parts only with it closed.
  if (scenery != (SceneryDrawerOpen == 1)) return nullptr;
  if (SceneryDrawerOpen == 1 && (part->roleFlags & PR_HIDDEN_SCENERY) && !(gModelHooks.profileOptions() & 0x04))
    return nullptr;
  if (PickMode == PICK_TIE_POINTS && !(part->extFlags & PX_NO_REST_PRESS)) return nullptr;
  if (PickMode == PICK_BELT_WHEELS && !(part->extFlags & PX_BELT_WHEEL)) return nullptr;

  GKRect r;
  GetPartScreenRect(part, r);
  int32_t px, py;
  GetPointer(px, py);
  int32_t x1 = r.x, y1 = r.y, x2 = r.x + r.w, y2 = r.y + r.h;
  if (KeepsSticky(prev, part)) {
    x1 -= kStickyMargin;
    y1 -= kStickyMargin;
    x2 += kStickyMargin;
    y2 += kStickyMargin;
  }
  if (px < x1 || px >= x2 || py < y1 || py >= y2) return nullptr;

  const bool carrying = EditAction == 9;
  BeltRecord* belt = part->belt;
  if (belt && belt->beltPart && !carrying) {
    const int32_t rad = part->beltRadius;
    const int32_t bx = r.x + part->beltAnchorX - rad, by = r.y + part->beltAnchorY - rad;
    const int32_t g = prev == belt->beltPart ? kStickyMargin : 0;
    if (bx - g <= px && px < bx + 2 * rad + g && by - g <= py && py < by + 2 * rad) {
      // The hovered wheel becomes wheel B.
      if (belt->wheelA == part && belt->wheelB) std::swap(belt->wheelA, belt->wheelB);
      return belt->beltPart;
    }
  }
  if (!carrying && part->type != 7) {
    for (int32_t i = 0; i < 2; ++i) {
      RopeRecord* rec = part->ropes[i];
      if (!rec || !rec->owner) continue;
      const int32_t cx = r.x + part->tiePoints[i][0] - 8, cy = r.y + part->tiePoints[i][1] - 4;
      // The tie area is 16 by 8. Once its rope is hovered it grows by 35 to the left, right and
      // top, so the right limit of 51 is 16 plus 35.
      const bool inside = prev == rec->owner ? (cx - 35 <= px && px < cx + 51 && cy - 35 <= py && py < cy + 8)
                                             : (cx <= px && px < cx + 16 && cy <= py && py < cy + 8);
      if (!inside) continue;
      // The hovered end becomes end B.
      if (rec->endA == part && rec->endB) ReverseRope(rec);
      return rec->owner;
    }
  }
  return part;
}

// The squared distance from the pointer to the part's centre, which is enough for comparing:
// offsets of 3 and 4 give 25.
int32_t PointerDistance(const Part* part) {
  if (!part) return 0;
  int32_t px, py;
  GetPointer(px, py);
  const int32_t dx = Sub(Add(part->width / 2, Sub(part->x, PlayfieldScrollX)), px);
  const int32_t dy = Sub(Add(part->height / 2, Sub(part->y, PlayfieldScrollY)), py);
  return Add(Mul(dx, dx), Mul(dy, dy));
}

Part* PartUnderCursor(Part* prev) {
  Part* const s = SelectedPart;
  HoverTopPart = nullptr;
  Part* r = nullptr;
  for (Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kMovingMask)) {
    Part* h = HitPart(prev, p);
    // While something else was hovered before, a locked part is passed over, except in game mode
    // 3.
    if (h && (h->flags & PF_LOCKED) && GameMode != 3 && prev && prev != h) h = nullptr;
    if (!h) continue;
    // Without outlines on either side the nearer centre wins, but the selected part is kept as the
    // result whatever the distances, and a nearer rival is noted only in HoverTopPart.
    if (r && !HasOutline(h) && !HasOutline(r)) {
      const bool nearer = PointerDistance(h) < PointerDistance(r);
      if (h != s && r != s) {
        if (nearer) {
          r = h;
          HoverTopPart = h;
        }
      } else {
        r = s;
        if (nearer) HoverTopPart = h;
      }
      continue;
    }
    const bool locked = h->flags & PF_LOCKED;
    if (s && r == s) {
      if (PointInOutline(nullptr, h)) HoverTopPart = TopmostPart(HoverTopPart, h);
    } else if (s && h == s) {
      const bool overPrevious = PointInOutline(nullptr, r);
      r = h;
      if (!overPrevious) HoverTopPart = h;
    } else if (!r || locked) {
      HoverTopPart = h;
      Part* top = TopmostPart(r, h);
      // A locked part that comes out topmost becomes the result only in game mode 3 or while a
      // belt or rope is selected; otherwise r stays as it was and only HoverTopPart names it.
      if (top != h || !locked || GameMode == 3 || IsConnector(s)) r = top;
    } else if (!HasOutline(h) || PointInOutline(nullptr, h)) {
      HoverTopPart = h;
      r = h;
    } else if (HasOutline(r) && !PointInOutline(nullptr, r)) {
      r = TopmostPart(r, h);
      HoverTopPart = r;
    }
  }
  return r;
}

Part* RopeTieUnderCursor(int32_t& slot, Part* prev) {
  PickMode = PICK_TIE_POINTS;
  Part* t = PartUnderCursor(prev);
  PickMode = PICK_ANY;
  slot = 0;
  if (!t || !(t->extFlags & PX_NO_REST_PRESS)) return nullptr;
  if (t->extFlags & PX_TWO_TIES) {
    int32_t px, py;
    GetPointer(px, py);
    const int32_t bx = Sub(t->x, PlayfieldScrollX), by = Sub(t->y, PlayfieldScrollY);
    const int32_t d0 = Abs(px - bx - t->tiePoints[0][0]) + Abs(py - by - t->tiePoints[0][1]);
    const int32_t d1 = Abs(px - bx - t->tiePoints[1][0]) + Abs(py - by - t->tiePoints[1][1]);
    // The sums of horizontal and vertical distance are compared, and a draw such as 12 against 12
    // goes to slot 1.
    if (d0 >= d1) slot = 1;
  }
  // A tie already in use gives null, and slot may then still be 1, so callers must test the result
  // first. Type 7 is judged by its first link, other types by the rope in the chosen slot.
  if (t->type == 7 ? t->links[0] != nullptr : t->ropes[slot] != nullptr) return nullptr;
  return t;
}

Part* BeltWheelUnderCursor() {
  PickMode = PICK_BELT_WHEELS;
  Part* w = PartUnderCursor(nullptr);
  PickMode = PICK_ANY;
  return w;
}

// Turns a rope round in place, including the type 7 parts along it. The walk has to come before
// the ends are swapped, as it starts from the old end A and its slot.
void ReverseRope(RopeRecord* rec) {
  if (!rec) return;
  if (rec->endA) {
    Part* n = rec->endA->links[rec->slotA == 1 ? 1 : 0];
    for (int32_t guard = 0; n && n->type == 7 && n != rec->endB && guard < kWalkLimit; ++guard) {
      // Read before the swap, which turns links[0] to the way back. On a rope A, P, Q, B, part P
      // held Q in links[0] and afterwards holds it in links[1].
      Part* next = n->links[0];
      std::swap(n->links[0], n->links[1]);
      n->links[2] = n->links[0];
      n->links[3] = n->links[1];
      for (int32_t k = 0; k < 2; ++k) std::swap(n->tiePoints[0][k], n->tiePoints[1][k]);
      if (RopeRecord* own = n->ropes[0]) {
        std::swap(own->tie[0], own->tie[1]);
        std::swap(own->prevTie[0], own->prevTie[1]);
      }
      n = next;
    }
  }
  std::swap(rec->endA, rec->endB);
  // The start fields follow the swap, so both sets describe the same direction.
  rec->startEndA = rec->endA;
  rec->startEndB = rec->endB;
  std::swap(rec->slotA, rec->slotB);
  rec->startSlotA = rec->slotA;
  rec->startSlotB = rec->slotB;
  InvalidatePart(rec->owner, 3);
}

void ShowWaitCursor() { GKSetCursor(GK_CURSOR_WAIT, GK_CURSOR_APPLY); }

// Forgets the topmost hit until PartUnderCursor works it out afresh.
void ClearHoverState() { HoverTopPart = nullptr; }
