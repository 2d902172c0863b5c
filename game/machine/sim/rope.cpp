/*
 * Keeps ropes, pulleys, belts and hub attachments consistent as parts are joined, moved, taken off
 * and deleted. A rope is a chain that starts at the record's end A and follows links[0] from
 * pulley to pulley until end B; a pulley's links[1] leads back. Slots 2 and 3 of links are cleared
 * or rewritten together with 0 and 1, and slots 4 and 5 hold hub attachments. Both sides of a
 * connection point at each other, so every change here has to update both. RethreadRope and
 * RelinkBelt rebuild the back pointers from the records, then refresh geometry.
 */
#include "game/machine/sim/rope.h"

#include <initializer_list>

#include "game/machine/edit/editorhooks.h"
#include "game/machine/model/fixed.h"
#include "game/machine/model/goals.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/simhooks.h"
#include "game/machine/sim/tension.h"

namespace {

bool IsPulley(const Part* p) { return p && p->type == 7; }

// Clamps a slot byte from a record to 0 or 1.
int32_t SafeSlot(int32_t s) { return s == 1 ? 1 : 0; }

// Steps of any walk along a rope: never more than there are records.
constexpr int32_t kWalkLimit = kPartPoolSize * 2;

struct PulleyTie {
  int8_t t0[2], t1[2];
};
// Tie points by quadrant, for d < 0x8000 and d >= 0x8000.
const PulleyTie kPulleyTies[4][2] = {
    {{{0, 4}, {17, 4}}, {{17, 4}, {0, 4}}},
    {{{16, 2}, {16, 19}}, {{16, 19}, {16, 2}}},
    {{{17, 17}, {0, 17}}, {{0, 17}, {17, 17}}},
    {{{4, 19}, {4, 2}}, {{4, 2}, {4, 19}}},
};

void SetTiePoint(RopePoint& out, const Part* p, int32_t slot) {
  out.x = Add(p->x, p->tiePoints[SafeSlot(slot)][0]);
  out.y = Add(p->y, p->tiePoints[SafeSlot(slot)][1]);
}

}  // namespace

// Finds which slot of other points back at part, not the reverse, so the argument order matters.
// Slot 0 wins if both do.
int32_t LinkSlot(const Part* part, const Part* other) {
  if (!other || !part) return -1;
  if (other->links[0] == part) return 0;
  if (other->links[1] == part) return 1;
  return -1;
}

// Membership is not checked: a part that is neither end gets end A.
Part* OtherRopeEnd(const Part* part, const RopeRecord* record) {
  if (!record) return nullptr;
  return record->endA == part ? record->endB : record->endA;
}

Part* OtherBeltWheel(const Part* part) {
  if (!part || !part->belt) return nullptr;
  const BeltRecord* b = part->belt;
  return b->wheelA == part ? b->wheelB : b->wheelA;
}

int32_t DirectionTo(const Part* part, const Part* other) {
  int32_t tx, ty;
  if (!other) {
    // A missing neighbour stands for the end still being dragged, so the direction goes to the
    // mouse.
    gEditingHooks.mousePosition(tx, ty);
  } else if (IsPulley(other)) {
    // A pulley's tie points depend on its own orientation, so its plain position is used;
    // otherwise two neighbouring pulleys would depend on each other's last result.
    tx = other->x;
    ty = other->y;
  } else {
    const int32_t s = SafeSlot(LinkSlot(part, other));
    tx = Add(other->x, other->tiePoints[s][0]);
    ty = Add(other->y, other->tiePoints[s][1]);
  }
  return Atan2Angle(Sub(part->x, tx), Sub(part->y, ty));
}

void OrientPulley(Part* pulley) {
  if (!pulley || !pulley->links[1]) return;
  const int32_t a1 = DirectionTo(pulley, pulley->links[1]) & 0xFFFF;
  const int32_t a2 = DirectionTo(pulley, pulley->links[0]) & 0xFFFF;
  const int32_t d = (a2 - a1) & 0xFFFF;
  // Takes the direction halfway between the two neighbours, measured through the smaller angle,
  // and adds an eighth of a turn so that the top two bits round to the nearest quadrant. With a1 =
  // 0x1000 and a2 = 0x5000, d is 0x4000, m is 0x5000 and q is 1.
  const int32_t m = d < 0x8000 ? (a1 + 0x2000 + d / 2) & 0xFFFF : (a2 + 0x2000 + (0x10000 - d) / 2) & 0xFFFF;
  const int32_t q = m >> 14;
  pulley->state = pulley->startState = q;
  // Swapping the two neighbours gives the same quadrant but the other column, where the same two
  // points are exchanged, so the rope does not cross itself on the wheel.
  const PulleyTie& t = kPulleyTies[q][d < 0x8000 ? 0 : 1];
  pulley->tiePoints[0][0] = t.t0[0];
  pulley->tiePoints[0][1] = t.t0[1];
  pulley->tiePoints[1][0] = t.t1[0];
  pulley->tiePoints[1][1] = t.t1[1];
}

// Call after a part moves: its own angle and those of linked pulleys depend on its position. Only
// the neighbours are invalidated and marked here, not the part itself.
void OrientPulleysAround(Part* part) {
  if (!part) return;
  if (IsPulley(part)) OrientPulley(part);
  for (int32_t i = 0; i < 2; ++i) {
    Part* n = part->links[i];
    if (IsPulley(n) && n != part) {
      OrientPulley(n);
      InvalidatePart(n, 3);
      MarkPartDirty(n, 2);
    }
  }
}

void ComputeBeltGeometry(BeltRecord* r) {
  if (!r || !r->wheelA) return;
  const Part* a = r->wheelA;
  // With one wheel attached the belt is computed from that wheel to itself, so each strand has
  // both ends at one point.
  const Part* b = r->wheelB ? r->wheelB : a;
  const int32_t ax = a->x + a->beltAnchorX - a->beltRadius, ay = a->y + a->beltAnchorY - a->beltRadius;
  const int32_t bx = b->x + b->beltAnchorX - b->beltRadius, by = b->y + b->beltAnchorY - b->beltRadius;
  const int32_t ra = a->beltRadius, rb = b->beltRadius;
  // Strands run along the left and right of the wheels when these lie more above each other than
  // beside, else along top and bottom, one pixel outside. With ax = 10 and radius 8 the left
  // strand is at x = 9 and the right one at 27.
  if (Abs(ax - bx) < Abs(ay - by)) {
    r->run[0] = {ax - 1, ay + ra};
    r->run[1] = {bx - 1, by + rb};
    r->run[2] = {ax + 2 * ra + 1, ay + ra};
    r->run[3] = {bx + 2 * rb + 1, by + rb};
  } else {
    r->run[0] = {ax + ra, ay - 1};
    r->run[1] = {bx + rb, by - 1};
    r->run[2] = {ax + ra, ay + 2 * ra + 1};
    r->run[3] = {bx + rb, by + 2 * rb + 1};
  }
}

void RefreshRopePoints(RopeRecord* r) {
  if (!r) return;
  if (r->endA) SetTiePoint(r->tie[0], r->endA, r->slotA);
  if (r->endB) SetTiePoint(r->tie[1], r->endB, r->slotB);
  if (r->endA) {
    Part* n = r->endA->links[SafeSlot(r->slotA)];
    // Each pulley's own record, ropes[0], holds the two points where the rope meets it. The guard
    // ends the walk if damaged links form a ring.
    for (int32_t guard = 0; IsPulley(n) && guard < kWalkLimit; ++guard) {
      if (RopeRecord* own = n->ropes[0]) {
        SetTiePoint(own->tie[0], n, 0);
        SetTiePoint(own->tie[1], n, 1);
      }
      n = n->links[0];
    }
  }
}

void UpdateRopePoints(RopeRecord* r) {
  if (!r) return;
  RefreshRopePoints(r);
  // Both lengths are stored on the owner only while the machine is not running; during a run the
  // points are refreshed and the stored lengths left alone.
  if (RunState != RUN_RUNNING && r->owner) {
    r->owner->value = RopeLength(r, 0, 0);
    r->owner->counter = RopeLength(r, 0, 1);
  }
}

bool WithinBeltReach(const Part* a, const Part* b) {
  if (!a || !b) return false;
  const int32_t dx = (a->x + a->beltAnchorX) - (b->x + b->beltAnchorX);
  const int32_t dy = (a->y + a->beltAnchorY) - (b->y + b->beltAnchorY);
  // Compares squares, so no root is needed; a distance exactly at the limit is out of reach.
  return Add(Mul(dx, dx), Mul(dy, dy)) < kBeltReachSquared;
}

// With both wheels attached only their distance counts. A wheel still to be chosen is the one
// under the mouse, and it must be able to take a belt and not have one already.
bool BeltIsValid(const BeltRecord* r) {
  if (!r) return false;
  auto free = [](const Part* p) { return p && (p->extFlags & PX_BELT_WHEEL) && !(p->extFlags & PX_BELT_ON); };
  if (r->wheelA) {
    const Part* b = r->wheelB;
    if (!b) {
      b = gEditingHooks.beltWheelUnderMouse();
      if (!free(b)) return false;
    }
    return WithinBeltReach(r->wheelA, b);
  }
  return free(gEditingHooks.beltWheelUnderMouse());
}

void AttachToHub() {
  Part* sel = SelectedPart;
  if (!sel) return;
  Part* oldHub = sel->links[4];
  const int32_t oldSide = sel->signalInput ? 1 : 0;
  sel->links[4] = nullptr;
  FindPartsNearPart(sel, kStaticMask, -8, 8, -8, 8);
  Part* hub = nullptr;
  int32_t side = 0;
  for (Part* p = sel->queryNext; p; p = p->queryNext) {
    // The hub held before wins if it is still near, on the same side, so a small move does not
    // make the part jump to another hub or input.
    if (p == oldHub) {
      hub = p;
      side = oldSide;
      break;
    }
  }
  if (!hub) {
    for (Part* p = sel->queryNext; p; p = p->queryNext) {
      if (!(p->roleFlags & PR_HUB)) continue;
      // Side 0 is filled before side 1, and a hub with both sides taken is passed over.
      if (!p->links[4]) {
        hub = p;
        side = 0;
        break;
      }
      if (!p->links[5]) {
        hub = p;
        side = 1;
        break;
      }
    }
  }
  auto refresh = [](Part* h) {
    const PartType* t = GetPartType(h->type);
    if (t && t->SetShape) t->SetShape(h);
    h->startState = h->state;
    InvalidatePart(h, 3);
  };
  if (oldHub && oldHub != hub) {
    // The old hub's slot is cleared only if it still names this part, then its shape and start
    // state are brought up to date.
    if (oldHub->links[4 + oldSide] == sel) oldHub->links[4 + oldSide] = nullptr;
    refresh(oldHub);
  }
  if (hub) {
    hub->links[4 + side] = sel;
    sel->links[4] = hub;
    // The side must be remembered here, since the part's own pointer is in links[4] whichever side
    // it uses; detaching finds the hub's slot from it.
    sel->signalInput = static_cast<uint8_t>(side);
    refresh(hub);
  }
}

void DetachFromHub(Part* part) {
  if (!part) return;
  auto shape = [](Part* p) {
    const PartType* t = GetPartType(p->type);
    if (t && t->SetShape) t->SetShape(p);
  };
  if (!(part->roleFlags & PR_HUB)) {
    Part* hub = part->links[4];
    if (!hub) return;
    const int32_t side = part->signalInput ? 1 : 0;
    if (hub->links[4 + side] == part) hub->links[4 + side] = nullptr;
    part->links[4] = nullptr;
    shape(part);
    shape(hub);
    hub->startState = hub->state;
    InvalidatePart(hub, 3);
    return;
  }
  // A hub going away releases the parts on both sides; each forgets the hub only if its links[4]
  // still names it.
  for (int32_t s = 4; s <= 5; ++s) {
    Part* a = part->links[s];
    if (!a) continue;
    part->links[s] = nullptr;
    if (a->links[4] == part) a->links[4] = nullptr;
    shape(a);
  }
  shape(part);
  part->startState = part->state;
}

void UnhookBelt(Part* beltPart) {
  if (!beltPart || !beltPart->belt) return;
  BeltRecord* r = beltPart->belt;
  for (Part* w : {r->wheelA, r->wheelB}) {
    if (!w) continue;
    // Cleared in the start flags as well, so that the wheel does not count as belted again when
    // its start state is taken up.
    w->extFlags &= ~PX_BELT_ON;
    w->startExtFlags &= ~PX_BELT_ON;
    if (w->belt == r) w->belt = nullptr;
  }
  r->wheelA = r->wheelB = nullptr;
  if (!(beltPart->flags & PF_IN_BIN)) MovePartToBin(beltPart);
}

// Without full only end B comes loose, and end A and the pulleys stay threaded. With full the
// whole chain is taken apart. The start ends are cleared too, so RethreadRope cannot tie the rope
// back.
void DetachRope(Part* owner, int32_t full) {
  if (!owner) return;
  for (int32_t k = 0; k < 2; ++k) {
    RopeRecord* r = owner->ropes[k];
    if (!r || r->owner != owner) continue;
    if (full && r->endA) {
      Part* a = r->endA;
      const int32_t s = SafeSlot(r->slotA);
      // The first neighbour must be read before the links are cleared, as it is the only way into
      // the chain.
      Part* n = a->links[s];
      if (a->ropes[s] == r) a->ropes[s] = nullptr;
      a->links[s + 2] = nullptr;
      a->links[s] = nullptr;
      r->endA = r->startEndA = nullptr;
      // Only the pulleys along the rope lose their links; a direct neighbour is
      // end B, which keeps the links of any other rope it holds.
      for (int32_t guard = 0; IsPulley(n) && guard < kWalkLimit; ++guard) {
        Part* next = n->links[0];
        for (int32_t l = 0; l < 4; ++l) n->links[l] = nullptr;
        n->ropes[1] = nullptr;
        n = next;
      }
    }
    if (r->endB) {
      Part* b = r->endB;
      const int32_t s = SafeSlot(r->slotB);
      Part* neighbour = b->links[s];
      if (b->ropes[s] == r) b->ropes[s] = nullptr;
      r->endB = r->startEndB = nullptr;
      b->links[s + 2] = nullptr;
      b->links[s] = nullptr;
      if (!full && neighbour) {
        // The neighbour, a pulley or end A, still points at b. Its slot is found from its own
        // links, so clearing b's links above does no harm.
        const int32_t ls = LinkSlot(b, neighbour);
        if (ls >= 0) {
          neighbour->links[ls] = nullptr;
          neighbour->links[ls + 2] = nullptr;
        }
      }
    }
  }
  if (!(owner->flags & PF_IN_BIN)) MovePartToBin(owner);
}

void DeletePart(Part* part) {
  if (!part) return;
  // Outside modes 1 and 6 this does nothing, except for type 55.
  if (GameMode != 1 && GameMode != 6 && part->type != 55) return;
  // A goal must not name a freed record.
  DropGoalsOfPart(part);
  // The part leaves its list and the selection before its record is freed, so neither is left
  // naming it.
  UnlinkPart(part);
  if (SelectedPart == part) SelectedPart = nullptr;
  FreePart(part);
}

void DeleteSelectedPart() {
  Part* sel = SelectedPart;
  if (!sel || !(sel->flags & PF_IN_BIN)) return;
  if (sel->roleFlags & (PR_HUB | PR_ATTACHABLE)) DetachFromHub(sel);
  if (sel->type != 8 && sel->belt && sel->belt->beltPart) {
    // The belt part is read first, because UnhookBelt clears sel->belt.
    Part* beltPart = sel->belt->beltPart;
    UnhookBelt(beltPart);
    DeletePart(beltPart);
  }
  if (IsPulley(sel) && sel->links[0]) {
    Part* n0 = sel->links[0];
    Part* n1 = sel->links[1];
    const int32_t s0 = LinkSlot(sel, n0), s1 = LinkSlot(sel, n1);
    // Joins the two neighbours past the removed pulley. In a chain A, P, Q, B, deleting P makes A
    // point at Q and Q's links[1] point at A. Both slots were looked up beforehand, since these
    // writes destroy what LinkSlot searches for.
    if (n0 && s0 >= 0) n0->links[s0] = n0->links[s0 + 2] = n1;
    if (n1 && s1 >= 0) n1->links[s1] = n1->links[s1 + 2] = n0;
    for (Part* n : {n0, n1}) {
      if (IsPulley(n)) {
        OrientPulley(n);
        InvalidatePart(n, 3);
      }
    }
    if (sel->ropes[1] && sel->ropes[1]->owner) MarkPartDirty(sel->ropes[1]->owner, 2);
    for (int32_t l = 0; l < 4; ++l) sel->links[l] = nullptr;
    sel->ropes[1] = nullptr;
  }
  if (!IsRopeType(sel->type) && !IsPulley(sel)) {
    for (int32_t s = 0; s < 2; ++s) {
      RopeRecord* r = sel->ropes[s];
      if (!r || !r->owner || r->owner == sel) continue;
      Part* owner = r->owner;
      // A rope cannot outlive a part it is tied to. It is detached in full first, so the far end
      // and the pulleys drop their pointers before the rope's record goes.
      DetachRope(owner, 1);
      DeletePart(owner);
    }
  }
  DeletePart(sel);
}

void RelinkBelt(Part* beltPart) {
  BeltRecord* r = beltPart ? beltPart->belt : nullptr;
  if (!r) return;
  r->beltPart = beltPart;
  if (r->wheelA) r->wheelA->belt = r;
  if (r->wheelB) r->wheelB->belt = r;
  ComputeBeltGeometry(r);
}

// Restores the ends from the start fields and the ropes pointers of ends and pulleys. The links
// between parts are not rebuilt, so they must already be right when this is called.
void RethreadRope(Part* rope) {
  RopeRecord* r = rope ? rope->ropes[0] : nullptr;
  if (!r) return;
  r->endA = r->startEndA;
  r->endB = r->startEndB;
  r->slotA = static_cast<int8_t>(SafeSlot(r->startSlotA));
  r->slotB = static_cast<int8_t>(SafeSlot(r->startSlotB));
  if (r->endA) r->endA->ropes[r->slotA] = r;
  if (r->endB) r->endB->ropes[r->slotB] = r;
  if (r->endA) {
    Part* n = r->endA->links[r->slotA];
    for (int32_t guard = 0; IsPulley(n) && n != r->endB && guard < kWalkLimit; ++guard) {
      n->ropes[1] = r;
      n = n->links[0];
    }
  }
  UpdateRopePoints(r);
  // Current and previous values are set alike, so the first step sees no change in length.
  rope->value = rope->prevValue = RopeLength(r, 0, 0);
  rope->counter = rope->prevCounter = RopeLength(r, 0, 1);
  r->pullCounter = r->prevPullCounter = 0;
}

// A rope lacking an end counts as sound. Otherwise the walk must reach end B through pulleys only;
// a gap, another kind of part or a ring gives false.
bool RopeChainIsSound(const RopeRecord* r) {
  if (!r || !r->endA || !r->endB) return true;
  const Part* n = r->endA->links[SafeSlot(r->slotA)];
  for (int32_t steps = 0; steps <= kPartPoolSize; ++steps) {
    if (n == r->endB) return true;
    if (!IsPulley(n)) return false;
    n = n->links[0];
  }
  return false;
}
