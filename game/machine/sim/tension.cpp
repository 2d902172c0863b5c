/*
 * Keeps tied parts within the length of their rope. A rope has two sides, each running from an end
 * part to its next point, and the rest length of each is kept in the rope's owner: value for side
 * A, counter for side B. After a part moves, ApplyRopeTension compares the measured length with
 * that rest length, first uses slack from the other side, then pulls a lighter far end. What is
 * left either drags the part back and passes the pull on, or slides rope over a pulley.
 */
#include "game/machine/sim/tension.h"

#include "game/machine/model/fixed.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/collision.h"
#include "game/machine/sim/physics.h"
#include "game/machine/sim/simhooks.h"

namespace {

bool IsPulley(const Part* p) { return p && p->type == 7; }
// Anything but 1 becomes 0, a failed lookup included, so the result can index the two-element
// arrays.
int32_t SafeSlot(int32_t s) { return s == 1 ? 1 : 0; }

// Which side of the record the part is at: 0 end A, 1 end B, -1 neither.
int32_t SideOf(const Part* part, const RopeRecord* r) {
  if (!r || !part) return -1;
  if (r->endA == part) return 0;
  if (r->endB == part) return 1;
  return -1;
}

int32_t SlotOfSide(const RopeRecord* r, int32_t side) { return SafeSlot(side == 0 ? r->slotA : r->slotB); }

// The next point along the rope from an end part tied at slot s.
bool NextPointFrom(const Part* end, int32_t s, RopePoint& out) {
  const Part* n = end->links[s];
  if (!n) return false;
  const int32_t ls = LinkSlot(end, n);
  if (IsPulley(n)) {
    if (!n->ropes[0]) return false;
    // The pulley's points are crossed: an end held by the pulley's link 0 meets the rope at point
    // 1, any other at point 0. RopeLength makes the same choice.
    out = n->ropes[0]->tie[ls == 0 ? 1 : 0];
    return true;
  }
  const int32_t ts = SafeSlot(ls);
  out.x = Add(n->x, n->tiePoints[ts][0]);
  out.y = Add(n->y, n->tiePoints[ts][1]);
  return true;
}

// Returns a reference, so ApplyRopeTension's changes to a rest length land in the owner at once.
int32_t& RestOf(Part* owner, int32_t side) { return side == 0 ? owner->value : owner->counter; }

}  // namespace

// Approximates the distance without a square root: 30 and 40 give 40 + 3 + 7 = 50, while 100 and
// 100 give 137 against a true 141.
int32_t OctagonalLength(int32_t dx, int32_t dy) {
  const int32_t a = Abs(dx), b = Abs(dy);
  if (a < b) return Add(Add(b, Asr(a, 3)), Asr(a, 2));
  return Add(Add(a, Asr(b, 3)), Asr(b, 2));
}

int32_t MeasureRopeSide(const RopeRecord* r, const Part* end, int32_t* vx, int32_t* vy) {
  if (vx) *vx = 0;
  if (vy) *vy = 0;
  const int32_t side = SideOf(end, r);
  if (side < 0) return 0;
  const int32_t s = SlotOfSide(r, side);
  RopePoint next;
  if (!NextPointFrom(end, s, next)) return 0;
  // Uses the end part's live position, not the record's tie point, so a move made just before is
  // already counted.
  const int32_t dx = Sub(Add(end->x, end->tiePoints[s][0]), next.x);
  const int32_t dy = Sub(Add(end->y, end->tiePoints[s][1]), next.y);
  if (vx) *vx = dx;
  if (vy) *vy = dy;
  return OctagonalLength(dx, dy);
}

int32_t RopeLength(const RopeRecord* r, int32_t which, int32_t side) {
  if (!r) return 0;
  const bool previous = which == 1 || which == 2;
  side = side == 1 ? 1 : 0;
  const Part* end = side == 0 ? r->endA : r->endB;
  if (!end) return 0;
  const int32_t s = SlotOfSide(r, side);
  const Part* n = end->links[s];
  if (!n) return 0;
  const RopePoint& own = previous ? r->prevTie[side] : r->tie[side];
  RopePoint other;
  if (IsPulley(n)) {
    const RopeRecord* pr = n->ropes[0];
    if (!pr) return 0;
    const int32_t idx = LinkSlot(end, n) == 0 ? 1 : 0;
    other = previous ? pr->prevTie[idx] : pr->tie[idx];
  } else {
    // With no pulley the rope runs straight to the other end, so both sides measure the same.
    other = previous ? r->prevTie[1 - side] : r->tie[1 - side];
  }
  return OctagonalLength(Sub(own.x, other.x), Sub(own.y, other.y));
}

int32_t RopeSlack(const Part* part, const RopeRecord* r, int32_t which) {
  if (!r || !r->owner) return 0;
  const Part* p = part;
  // A pulley answers for the end its link 0 leads to.
  if (IsPulley(p) && SideOf(p, r) < 0) p = p->links[0];
  const int32_t side = SideOf(p, r);
  if (side < 0) return 0;
  const bool previous = which == 1 || which == 2;
  const Part* o = r->owner;
  const int32_t rest = side == 0 ? (previous ? o->prevValue : o->value) : (previous ? o->prevCounter : o->counter);
  // Positive means loose, negative stretched: rest 50 and length 46 give 4. The excess in
  // ApplyRopeTension has the opposite sign.
  return Sub(rest, RopeLength(r, which, side));
}

// Returns 1, or 8 or 16 for the horizontal side plus 2 or 4 for the vertical one. For a plain rope
// with down 0, this tie at (50, 100) and the other at (80, 140), the first test fails, 50 < 80
// gives 8, and the result is 10.
int32_t PullDirection(const RopeRecord* r, int32_t side, int32_t down) {
  if (!r) return 0;
  side = side == 1 ? 1 : 0;
  const int32_t o = 1 - side;
  const Part* p = side == 0 ? r->endA : r->endB;
  const Part* q = side == 0 ? r->endB : r->endA;
  const RopeRecord* x = r;
  const RopeRecord* y = r;
  if (p && q) {
    const Part* pn = p->links[SlotOfSide(r, side)];
    const Part* qn = q->links[SlotOfSide(r, o)];
    if (pn != q && pn && qn && pn->ropes[0] && qn->ropes[0]) {
      x = pn->ropes[0];
      y = qn->ropes[0];
    }
  }
  const int32_t b = y->tie[side].x < r->tie[o].x ? 8 : 16;
  if (!down) {
    if (x->tie[o].y < r->tie[side].y) return 1;
    if (r->tie[o].y < y->tie[side].y) return b + 4;
    return b + 2;
  }
  if (r->tie[side].y < x->tie[o].y) return 1;
  if (y->tie[side].y < r->tie[o].y) return b + 2;
  return b + 4;
}

void SetVelocityByAngle(Part* part, int32_t angle, int32_t speed) {
  // The sine has 14 fraction bits: speed 512 with a sine of 8192 gives 256. Angle 0 puts the whole
  // speed on the y axis.
  part->velX = Asr(Mul(speed, SinQ14(angle)), 14);
  part->velY = Asr(Mul(speed, CosQ14(angle)), 14);
}

void VelocityFromMotion(Part* part, int32_t sx, int32_t sy, int32_t which) {
  // Positions are whole pixels and velocities have 9 fraction bits: 3 pixels become 1536, or 768
  // when sx is 1.
  if (which & 1) part->velX = Shl(Sub(part->x, part->prevX), 9 - sx);
  if (which & 2) part->velY = Shl(Sub(part->y, part->prevY), 9 - sy);
  ClampSpeed(part);
}

int32_t ApplyRopeTension(Part* s) { return s ? ApplyRopeTension(s, s->ropes[0]) : 0; }

int32_t ApplyRopeTension(Part* s, RopeRecord* r) {
  if (!s || !r || !r->owner) return 0;
  const int32_t sideS = SideOf(s, r);
  if (sideS < 0) return 0;
  const int32_t sideF = 1 - sideS;
  Part* o = r->owner;
  Part* f = sideS == 0 ? r->endB : r->endA;
  if (!f) return 0;
  const int32_t slotS = SlotOfSide(r, sideS), slotF = SlotOfSide(r, sideF);
  const int32_t dirY = s->y < s->prevY ? 0 : (s->y > s->prevY ? 1 : -1);
  const bool overPulley = IsPulley(s->links[slotS]);
  int32_t& restS = RestOf(o, sideS);
  int32_t& restF = RestOf(o, sideF);
  const int32_t lenF = MeasureRopeSide(r, f);
  int32_t vx = 0, vy = 0;
  const int32_t lenS = MeasureRopeSide(r, s, &vx, &vy);
  int32_t excess = Sub(lenS, restS);

  // Take up the other side's slack first.
  if (s->type != 49) {
    int32_t slackF = Sub(lenF, restF);
    // Moves rest length between the sides with their sum unchanged. Lengths 60 and 30 with rests
    // 50 and 34 give excess 10 and slack -4, so the rests become 54 and 30 and an excess of 6
    // remains.
    if (excess > 0 && slackF < 0) {
      const int32_t e = Add(excess, slackF);
      if (e < 1) {
        slackF = e;
        excess = 0;
      } else {
        slackF = 0;
        excess = e;
      }
      restS = Sub(lenS, excess);
      restF = Sub(lenF, slackF);
    }
  }

  // Pay rope out by pulling a lighter free end.
  if (excess > 0 && (f->flags & PF_IN_MOVING) && s->type != 49 && f->type != 49 && f->weight < s->weight &&
      s->weight > 0) {
    // The share paid grows with the weight difference: excess 8 and weights 20 and 5 give (8 * 15
    // + 20) / 20 = 7.
    int32_t pay = Div(Add(Mul(excess, Sub(s->weight, f->weight)), s->weight), s->weight);
    if (pay < 1) pay = 1;
    if (pay >= Abs(restF)) pay = Abs(restF);
    if (pay != 0) {
      // Shortening the far side first makes the nested call see f as overstretched and pull it in.
      // There the weights are swapped, so this branch is not entered again.
      restF = Sub(restF, pay);
      // The record is passed on: the far end may hold it in either tie slot.
      ApplyRopeTension(f, r);
      f->flags &= ~PF_CONTACT_BITS;
      DetectCollisions(f);
      // A collision may have stopped f short. What it did not cover goes back to its side, and
      // this side gains only the rest.
      const int32_t d = Sub(MeasureRopeSide(r, f), restF);
      if (d != 0) {
        restF = Add(restF, d);
        pay = Sub(pay, d);
      }
      if (pay != 0) {
        restS = Add(restS, pay);
        excess = Sub(lenS, restS);
      }
    }
  }

  if (excess <= 0) return 0;

  if (f->type != 49 || s->type == 49) {
    // Hold the part on the rope's length.
    if (lenS != 0) {
      // Shrinks the vector to the next point to the rest length: vx 40, rest 45 and length 50 give
      // 36 - 40, a move of -4.
      s->x = Add(s->x, Sub(Div(Mul(vx, restS), lenS), vx));
      s->y = Add(s->y, Sub(Div(Mul(vy, restS), lenS), vy));
    }
    s->subX = Shl(s->x, 9);
    s->subY = Shl(s->y, 9);
    UpdateDrawPosition(s);
    VelocityFromMotion(s, 0, 0, 1);
    if (s->x == s->prevX) s->velY = 0;
    if (s->type != 49 && dirY != -1) {
      const int32_t bits = PullDirection(r, sideS, dirY == 1 ? 1 : 0);
      if (f->type == 3 || f->type == 139) {
        int32_t m = 0;
        // Bit 4 and the slot choose the way f tips; m stays 0 when its state is already at the
        // limit on that side, 0 or 2.
        if (bits & 4) {
          if (slotF != 0) {
            if (f->state < 2) m = 1;
          } else if (f->state > 0) {
            m = -1;
          }
        } else {
          if (slotF != 0) {
            if (f->state > 0) m = -1;
          } else if (f->state < 2) {
            m = 1;
          }
        }
        if (QueueDrive(s, f)) {
          f->mode = m;
          f->momentum = s->momentum;
        }
      } else {
        const PartType* t = GetPartType(f->type);
        if (t && t->OnRopePull) t->OnRopePull(s, f, 0, bits, s->weight, s->momentum);
      }
    }
    return 1;
  }

  // The rope slides over the pulley next to a free rope end.
  if (overPulley) {
    restF = Sub(restF, excess);
    // The free side has run out: rest 6 less excess 10 is -4, so only 6 passes over. The rope
    // leaves the pulley, whose two neighbours are linked to each other instead.
    if (restF < 0) {
      excess = Add(excess, restF);
      Part* pulley = f->links[slotF];
      if (IsPulley(pulley)) {
        InvalidateRope(r, 1);
        Part* other = pulley->links[0] == f ? pulley->links[1] : pulley->links[0];
        f->links[slotF] = other;
        if (other) {
          const int32_t ls = LinkSlot(pulley, other);
          if (ls >= 0) other->links[ls] = f;
        }
        pulley->links[0] = nullptr;
        pulley->links[1] = nullptr;
        RefreshRopePoints(r);
      }
      // Measured from the record's points, so it has to follow RefreshRopePoints.
      restF = RopeLength(r, 0, sideF);
    }
    restS = Add(restS, excess);
  }
  return 0;
}
