/*
 * Runs the see-saw, the striker, the winch and the rope cutters, which move or cut ropes and push
 * other parts. Contacts and rope pulls mostly just set mode; the tick then advances state,
 * refreshes tie points and acts on neighbours. Pulls travel from part to part through PullPart and
 * each type's OnRopePull, where a nonzero answer means resistance. See-saws first ask their ropes
 * and move only if nothing resists, with gDriving catching rings. The cutters search the static
 * list for a rope crossing their blade and split it into two ropes with free ends.
 */
#include "game/machine/behaviours/seesaws.h"

#include "engine/core/memory.h"
#include "engine/core/soundroute.h"
#include "game/machine/behaviours/explosives.h"
#include "game/machine/behaviours/gears.h"
#include "game/machine/behaviours/shared.h"
#include "game/machine/draw/machinedraw.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/part.h"
#include "game/machine/model/partanim.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/collision.h"
#include "game/machine/sim/physics.h"
#include "game/machine/sim/rope.h"
#include "game/machine/sim/simhooks.h"
#include "game/machine/sim/spatial.h"
#include "game/machine/sim/tension.h"

namespace {

int32_t S(int32_t type, int32_t id) { return GetPartSequenceStart(type, id); }

bool IsSeesaw(const Part* p) { return p && (p->type == 3 || p->type == 139); }

// The part must be one of the two ends; one that is not end A is taken to be end B.
int32_t SlotIn(const RopeRecord* r, const Part* p) { return r->endA == p ? r->slotA : r->slotB; }

// The far part's own rope-pull slot.
int32_t PullPart(Part* puller, Part* q, int32_t slot, int32_t bits, int32_t weight, int32_t speed) {
  // A missing part, or a type without the hook, gives 0 and so never resists.
  const PartType* t = q ? GetPartType(q->type) : nullptr;
  return t && t->OnRopePull ? t->OnRopePull(puller, q, slot, bits, weight, speed) : 0;
}

// ---- See-saw (3, 139) -------------------------------------------------------------------

constexpr int8_t kSeesawTies[3][2][2] = {{{5, 26}, {72, 2}}, {{6, 14}, {76, 14}}, {{10, 2}, {78, 26}}};
// The plank line for each state, with y growing downward: 0 has the left end low, 1 is level and 2
// has the right end low. A tilt of 1 therefore lowers the right end.
constexpr Segment kPlank[3] = {{0, 32, 79, 3}, {0, 17, 79, 17}, {0, 3, 79, 32}};

int32_t SeesawState(const Part* p) { return p->state < 0 ? 0 : p->state > 2 ? 2 : p->state; }

void SeesawShape(Part* p) {
  if (!p) return;
  const int32_t s = SeesawState(p);
  SetOutlineIndex(p, s);
  for (int32_t i = 0; i < 2; ++i) {
    p->tiePoints[i][0] = kSeesawTies[s][i][0];
    p->tiePoints[i][1] = kSeesawTies[s][i][1];
  }
}

// Returns 0 only when the push is taken over as a drive, and 1 when the see-saw does not respond.
// The contact merely stores tilt and momentum; SeesawTick does the moving.
int32_t SeesawContact(Part* mover) {
  Part* s = mover ? mover->contact : nullptr;
  if (!IsSeesaw(s)) return 1;
  if (s->extFlags & kSeesawBlocked) return 1;
  // Distance of the mover's centre from the see-saw's left side. A mover at 100, 20 wide, on a
  // see-saw at 60 gives 50 and tilts it right; 37 to 43 is the dead zone around the pivot.
  const int32_t c = Sub(Add(mover->x, mover->shapeWidth / 2), s->x);
  int32_t tilt;
  switch (mover->contactEdge) {
    case 0:
      if (c >= 44) tilt = 1;
      else if (c > 36) return 1;
      else tilt = -1;
      break;
    case 2: tilt = -1; break;
    case 6: tilt = 1; break;
    default: return 1;
  }
  // Already down on that side, so there is nothing left to tilt.
  if ((tilt < 0 && s->state == 0) || (tilt > 0 && s->state == 2)) return 1;
  if (!QueueDrive(mover, s)) return 1;
  s->mode = tilt;
  s->momentum = mover->momentum;
  mover->contact = nullptr;
  return 0;
}

// Two contact passes for a thrown part: from 16 above and below (the order
// by its direction), the second with the see-saw hidden.
void SettleThrown(Part* q, Part* s) {
  const bool up = q->velY < 0;
  const int32_t first = up ? -16 : 16;
  q->prevY = Add(q->y, first);
  DetectCollisions(q);
  q->prevY = Sub(q->y, first);
  // Remembers whether the see-saw was already out of play, so that hiding it for the second pass
  // does not bring it back afterwards.
  const uint32_t hidden = s->extFlags & PX_OUT_OF_PLAY;
  s->extFlags |= PX_OUT_OF_PLAY;
  DetectCollisions(q);
  s->extFlags = (s->extFlags & ~PX_OUT_OF_PLAY) | hidden;
  q->prevY = q->y;
  // Positions are in 1/512 pixel. At y 10 a rising part gets 5120 and a falling one 5631, the edge
  // of the pixel on the side it is heading for, so the smallest movement takes it into the next
  // pixel.
  q->subY = up ? Shl(q->y, 9) : Add(Shl(q->y, 9), 511);
}

void ThrowFromPlank(Part* s, int32_t tilt) {
  FindPartsCrossingSegment(s, kMovingMask, kPlank[SeesawState(s)]);
  // The hits are copied first, so that the loop does not depend on the queryNext chain while
  // collisions are worked out for each part.
  Part* hits[kPartPoolSize];
  int32_t n = 0;
  for (Part* q = s->queryNext; q && n < kPartPoolSize; q = q->queryNext) hits[n++] = q;
  const int32_t centre = Add(s->x, s->shapeWidth / 2);
  for (int32_t i = 0; i < n; ++i) {
    Part* q = hits[i];
    const int32_t l = SpeedByWeight(SPEED_LAUNCH_B, q->weight);
    const bool right = Add(q->x, q->shapeWidth / 2) >= centre;
    // Parts fly outward at a quarter of their vertical speed. With l at 2000 and tilt -1, a part
    // on the right gets 500 across and -2000, upward; one on the left gets -500 and is pressed
    // down.
    q->velX = right ? l / 4 : -(l / 4);
    const bool rises = tilt < 0 ? right : !right;
    q->velY = rises ? -l : l;
    InvalidatePart(q, 3);
    SettleThrown(q, s);
    StrikeWalker(q);
  }
}

void SeesawTriggers(Part* s) {
  const int32_t from = s->prevState, to = s->state;
  struct Box {
    int32_t dir, x1, x2, y1, y2;
  };
  Box l, r;
  // Each single step has one box for either end; direction 0 goes with the end that rises and 1
  // with the end that falls. A jump between states 0 and 2 matches no row and triggers nothing.
  if (from == 0 && to == 1) l = {0, 0, 32, 16, 31}, r = {1, 52, 79, 12, 24};
  else if (from == 1 && to == 2) l = {0, 0, 32, 0, 16}, r = {1, 52, 79, 24, 38};
  else if (from == 2 && to == 1) l = {1, 0, 22, 10, 16}, r = {0, 52, 79, 16, 32};
  else if (from == 1 && to == 0) l = {1, 0, 22, 21, 38}, r = {0, 52, 79, 0, 16};
  else return;
  TriggerStaticPartsInBox(s, l.dir, l.x1, l.x2, l.y1, l.y2);
  TriggerStaticPartsInBox(s, r.dir, r.x1, r.x2, r.y1, r.y2);
}

void SeesawTick(Part* s) {
  const int32_t tilt = s->mode;
  if (tilt) {
    s->extFlags |= PX_TICKED;
    // When a rope pull caused the tilt, SeesawPull has already driven the other rope, so driving
    // again here would pull it twice.
    if (s->extFlags & kSeesawPulled) {
      s->state = Add(s->state, tilt);
    } else if (DriveSeesawRopes(nullptr, s, kPullAskOnly, 1000, s->momentum)) {
      s->extFlags |= kSeesawBlocked;
    } else {
      DriveSeesawRopes(nullptr, s, 0, 1000, s->momentum);
      s->state = Add(s->state, tilt);
    }
    s->state = SeesawState(s);
  }
  if (s->state != s->prevState) {
    SeesawShape(s);
    // Sounds only when the plank leaves an end position, so a full swing from 0 to 2 is heard
    // once.
    if (s->prevState == 0 || s->prevState == 2) GKPlaySound(3139);
    UpdateDrawPosition(s);
    // Needs the new state, since the plank line that finds the parts to throw is chosen by it.
    if (tilt) ThrowFromPlank(s, tilt);
    SeesawTriggers(s);
  }
  s->mode = 0;
  s->momentum = 0;
}

// The see-saws being driven, innermost last: a ring of ropes comes back to one.
Part* gDriving[kPartPoolSize];
int32_t gDrivingCount = 0;

// The low bits of d give the kind: 1 records a count on the rope, 2 pulls this end up and 4 pulls
// it down. Returns 1 if the see-saw is blocked and 0 if it gives way.
int32_t SeesawPull(Part* puller, Part* s, int32_t slot, int32_t d, int32_t weight, int32_t speed) {
  if (!s) return 0;
  const int32_t k = d & 7;
  RopeRecord* r = s->ropes[slot == 1 ? 1 : 0];
  // Counts recorded earlier act as slack: each real pull uses one up and the see-saw stays still,
  // while a mere question leaves the count alone.
  if (k != 1 && r && r->pullCounter != 0) {
    if (!(d & kPullAskOnly)) r->pullCounter = Sub(r->pullCounter, 1);
    return 0;
  }
  if (k == 2 || k == 4) {
    const bool downPull = k == 4;
    // Right end down or left end up gives 1; the other two cases give -1.
    const int32_t tilt = (slot == 1) == downPull ? 1 : -1;
    const bool refused = (tilt > 0 && s->state == 2) || (tilt < 0 && s->state == 0);
    if (refused) {
      s->extFlags |= kSeesawBlocked;
    } else {
      const int32_t old = s->mode;
      // DriveSeesawRopes reads the direction from mode, so the tilt has to be in place even for a
      // question, after which the old mode returns.
      s->mode = tilt;
      const int32_t resisted = DriveSeesawRopes(puller, s, d & kPullAskOnly, weight, speed);
      if (d & kPullAskOnly) s->mode = old;
      if (resisted)
        s->extFlags |= kSeesawBlocked;
      else if (!(d & kPullAskOnly))
        s->extFlags |= kSeesawPulled;
    }
  }
  if (s->extFlags & kSeesawBlocked) return 1;
  if ((d & 0x8007) == 1 && r) r->pullCounter = Add(r->pullCounter, 1);
  return 0;
}

void SeesawFlip(Part* s, int32_t how) {
  if (!s) return;
  // State 0 becomes 2, and both 1 and 2 become 0. With how at zero only the shape and drawing are
  // refreshed.
  if (how) s->state = s->state == 0 ? 2 : 0;
  s->startState = s->state;
  SeesawShape(s);
  UpdateDrawPosition(s);
  InvalidateConnectors(s, 3);
  InvalidatePart(s, 3);
  MarkPartDirty(s, 2);
}

// ---- Striker (89) ---------------------------------------------------------------------

void StrikerShape(Part* p) {
  if (!p) return;
  static constexpr int8_t kX[9] = {80, 80, 84, 88, 92, 96, 92, 88, 84};
  // Each mirrored x is 82 minus the plain one, for example 82 - 96 = -14.
  static constexpr int8_t kXM[9] = {2, 2, -2, -6, -10, -14, -10, -6, -2};
  const bool m = p->extFlags & PX_MIRROR_H;
  const int32_t s = p->state < 0 ? 0 : p->state > 8 ? 8 : p->state;
  p->tiePoints[0][0] = m ? kXM[s] : kX[s];
  p->tiePoints[0][1] = 12;
  p->beltAnchorX = static_cast<int8_t>(m ? 35 : 46);
  p->beltAnchorY = 30;
  p->beltRadius = 6;
  // Two outlines for each mirror index, the second from state 4 on.
  SetOutlineIndex(p, Add(Mul(2, MirrorIndex(p)), p->state > 3 ? 1 : 0));
}

int32_t StrikerContact(Part* mover) {
  Part* s = mover ? mover->contact : nullptr;
  // Starts only from rest, so a touch during the stroke does not restart it.
  if (s && s->type == 89 && s->state == 0 && TouchedEdge(s, mover) == 0) s->mode = 1;
  return 1;
}

int32_t StrikerPull(Part*, Part* p, int32_t, int32_t d, int32_t, int32_t) {
  if (!p) return 0;
  if ((d & 7) == 1) return CountRopePull(p, d);
  // Only the pull toward the striking side starts it: 16 in the plain position, 8 when mirrored.
  // Apart from count requests the answer is 0, so the striker itself never holds a rope back.
  if (!(d & kPullAskOnly) && (d & 0x18) == ((p->extFlags & PX_MIRROR_H) ? 8 : 16)) p->mode = 1;
  return 0;
}

void StrikerTick(Part* p) {
  if (!p->mode && !p->state) return;
  p->state = Add(p->state, 1);
  const bool m = p->extFlags & PX_MIRROR_H;
  // The blow falls on steps 7 to 9, with the box growing outward by 4 each time. A moving part
  // that stays inside is pushed three times, and ClampSpeed limits the sum.
  if (p->state >= 7 && p->state <= 9) {
    static constexpr int32_t kS[3] = {8, 4, 0}, kSM[3] = {75, 79, 83};
    const int32_t i = p->state - 7;
    if (m)
      FindPartsInRect(p, kPlayfieldMask, 64, kSM[i], 7, 18);
    else
      FindPartsInRect(p, kPlayfieldMask, kS[i], 20, 7, 18);
    for (Part* q = p->queryNext; q; q = q->queryNext) {
      if (q->flags & PF_IN_MOVING) {
        q->velX = m ? Add(q->velX, 4096) : Sub(q->velX, 4096);
        ClampSpeed(q);
        if (q->type == 54) q->value = 1;
      } else if (q->type == 6) {
        StartTimedMotor(q);
      } else if (q->type == 15) {
        PopPart(q);
      } else if (q->type == 78) {
        q->mode = 1;
      }
    }
  }
  // Step 9 still strikes, then the part returns to rest with mode cleared, so it needs a new
  // trigger.
  if (p->state > 8) {
    p->value = p->mode = p->state = 0;
    StrikerShape(p);
    UpdateDrawPosition(p);
    return;
  }
  StrikerShape(p);
  UpdateDrawPosition(p);
  if (Part* w = OtherBeltWheel(p)) {
    // The wheel on the belt turns during steps 2 to 7 and is stopped on 1 and 8, in the direction
    // set by the mirroring.
    if (p->state < 2 || p->state == 8) w->mode = 0;
    else if (!(w->extFlags & PX_TICK_FIRST)) w->mode = m ? -2 : 2;
  }
  if (RopeRecord* r = p->ropes[0]) {
    Part* q = OtherRopeEnd(p, r);
    if (q && q != p)
      PullPart(p, q, SlotIn(r, q), PullDirection(r, r->endB == p ? 1 : 0, 1), 0, Abs(p->momentum));
  }
}

// ---- Winch (90) ------------------------------------------------------------------------

constexpr int8_t kWinchY[9] = {3, 3, 6, 10, 11, 10, 6, 3, -1};
constexpr int8_t kWinchYM[9] = {66, 66, 63, 56, 55, 56, 60, 63, 67};

int32_t WinchY(const Part* p, int32_t s) {
  // Clamped to the nine entries of both tables, since the state comes straight from the part.
  s = s < 0 ? 0 : s > 8 ? 8 : s;
  return (p->extFlags & PX_MIRROR_V) ? kWinchYM[s] : kWinchY[s];
}

void WinchShape(Part* p) {
  if (!p) return;
  const bool mv = p->extFlags & PX_MIRROR_V;
  p->tiePoints[0][0] = 11;
  p->tiePoints[0][1] = static_cast<int8_t>(WinchY(p, p->state));
  p->beltAnchorX = 10;
  p->beltAnchorY = static_cast<int8_t>(mv ? 12 : 57);
  p->beltRadius = 7;
  SetOutlineIndex(p, mv ? 1 : 0);
}

void WinchTick(Part* p) {
  if (!p->mode) return;
  int32_t step = p->mode > 0 ? 1 : -1;
  if (p->extFlags & PX_MIRROR_V) step = -step;
  const int32_t old = p->state;
  int32_t s = Add(p->state, step);
  // One turn runs through the eight states and ends at rest: forward 1 to 8, then 9 resets;
  // backward -1 wraps to 8 and counts down to 1, then 0 resets.
  if (s == 9 || s == 0) {
    p->mode = 0;
    p->state = 0;
    WinchShape(p);
    StateChanged(p);
    return;
  }
  if (s < 0) s = 8;
  p->state = s;
  // Read from the tie heights, not the turning direction: plain states 2 to 3 go from 6 to 10, so
  // down is 1. Equal heights count as not down.
  const int32_t down = WinchY(p, s) > WinchY(p, old) ? 1 : 0;
  if (RopeRecord* r = p->ropes[0]) {
    Part* q = OtherRopeEnd(p, r);
    if (q && q != p) PullPart(p, q, SlotIn(r, q), PullDirection(r, r->endB == p ? 1 : 0, down), 0, 143360000);
  }
  WinchShape(p);
  StateChanged(p);
}

// ---- Rope cutters (37, 77) ----------------------------------------------------------------

struct CutterFrames {
  int32_t cut, end, extra;
};

CutterFrames FramesOf(int32_t type) {
  if (type == 37) return {S(37, 3), S(37, 4), S(37, 11)};
  return {S(77, 6), S(77, 3), S(77, 5)};
}

bool ReadyToCut(const Part* p) {
  // Idle frames of type 37 lie below extra, so a cutter caught in its idle movement can still be
  // set off.
  if (p->type == 37) return p->state == 0 || p->state < FramesOf(37).extra;
  return p->state == 0;
}

void CutterShape(Part* p) {
  if (!p) return;
  const int32_t on = p->type == 37 ? (p->state > FramesOf(37).extra ? 1 : 0) : (p->state != 0 ? 1 : 0);
  SetOutlineIndex(p, Add(Mul(2, MirrorIndex(p)), on));
}

int32_t CutterContact(Part* mover) {
  Part* c = mover ? mover->contact : nullptr;
  if (!c || (c->type != 37 && c->type != 77) || !ReadyToCut(c)) return 1;
  const int32_t e = TouchedEdge(c, mover);
  // These edges set off the cutter. Edge 3 instead switches the part that touched it, without
  // starting the cut; for part 4 mode 1 is what makes its tick release the rope.
  if (e == 0 || e == 1 || e == 5 || e == 6) {
    c->mode = 1;
  } else if (e == 3) {
    if (mover->type == 4 || mover->type == 109) mover->mode = 1;
    else if (mover->type == 79) mover->mode = 2;
  }
  return 1;
}

Segment BladeOf(const Part* p) {
  const bool m = p->extFlags & PX_MIRROR_H;
  // Offsets from the cutter's position. The mirrored blade is 55 minus the plain one, so 32 to 57
  // becomes -2 to 23.
  if (p->type == 37) return m ? Segment{-2, 17, 23, 17} : Segment{32, 17, 57, 17};
  return m ? Segment{-2, 15, 6, 15} : Segment{49, 15, 57, 15};
}

int32_t gIdle37 = 120;

void CutterTick(Part* p) {
  const CutterFrames f = FramesOf(p->type);
  if (p->mode) {
    // True only on the first tick after the trigger, because the state then jumps to cut. The
    // blade thus searches for a rope once, and the animation goes on whether or not it found one.
    if (p->state < f.cut) {
      CutRopeAtBlade(p, BladeOf(p));
      p->state = f.cut;
      CutterShape(p);
    } else if (p->state < f.end) {
      p->state = Add(p->state, 1);
      // If another sequence begins before the end frame, skips straight to the end.
      if (p->state < f.end && StartsSequence(p->type, p->state)) p->state = f.end;
    }
    UpdateDrawPosition(p);
    return;
  }
  if (p->type != 37 || !AnimationOptionSet()) return;
  if (p->state != 0) {
    p->state = Add(p->state, 1);
    if (p->state >= f.extra) p->state = 0;
    // The countdown is shared by the whole type, so the cutter that brings it to zero is the one
    // that moves. A random number of 450 then gives 50 + 40 = 90.
    StateChanged(p);
  } else if ((gIdle37 = Sub(gIdle37, 1)) <= 0) {
    p->state = 1;
    gIdle37 = static_cast<int32_t>(NextRandom() % 200 + 40);
    StateChanged(p);
  }
}

void CutterDraw(Part* p, int32_t layer) {
  if (!p) return;
  if (layer != 0) {
    DrawPartDefault(p, layer);
    return;
  }
  const CutterFrames f = FramesOf(p->type);
  // Layer 0 is drawn only until the cutter goes off, always with the extra frame. The real state
  // is restored afterwards.
  const bool show = p->type == 37 ? p->state < f.extra : p->state == 0;
  if (!show) return;
  const int32_t keep = p->state;
  p->state = f.extra;
  DrawPartDefault(p, layer);
  p->state = keep;
}

bool CutsType(const Part* cutter, int32_t ropeType) {
  // Rope type 10 yields to both cutters, type 76 only to type 77.
  return ropeType == 10 || (cutter->type == 77 && ropeType == 76);
}

// A tie point in playfield pixels: the draw position plus the offset.
Point TieAt(const Part* p, int32_t slot) {
  slot = slot == 1 ? 1 : 0;
  return Point{Add(p->drawX, p->tiePoints[slot][0]), Add(p->drawY, p->tiePoints[slot][1])};
}

RopeRecord* NewRecord(Part* owner) {
  if (!owner->ropes[0]) owner->ropes[0] = static_cast<RopeRecord*>(GKAlloc(sizeof(RopeRecord), GK_ALLOC_ZERO));
  if (owner->ropes[0]) owner->ropes[0]->owner = owner;
  return owner->ropes[0];
}

// Cuts r's span from `before` (its slot toward the cut: a pulley's link 0,
// else the end's slot) to `after` at X.
bool CutSpan(Part* rope, RopeRecord* r, Part* before, Part* after, const Point& at) {
  // Gathers the two free ends, the new rope and its record before touching the old rope, so that
  // running out leaves it whole.
  Part* endOld = ObtainPart(49);
  Part* endNew = endOld ? ObtainPart(49) : nullptr;
  Part* newRope = endNew ? CreatePart(rope->type) : nullptr;
  RopeRecord* nr = newRope ? NewRecord(newRope) : nullptr;
  if (!nr) {
    // Nothing cut: the records taken go back.
    if (newRope) FreePart(newRope);
    if (endNew) FreePart(endNew);
    if (endOld) FreePart(endOld);
    return false;
  }
  // There is no return between here and the restore at the end; an added one would have to put
  // RunState back too.
  const int32_t saved = RunState;
  RunState = 0;
  InvalidateRope(r, 3);
  for (Part* e : {endOld, endNew}) {
    e->flags |= PF_SPAWNED;
    InsertPartSorted(e, &MovingPartList, 0);
    // Previous and current positions are equal, so the new ends start without apparent movement.
    // At x 10 the fine position is 5120.
    e->x = e->prevX = at.x;
    e->y = e->prevY = at.y;
    e->subX = Shl(at.x, 9);
    e->subY = Shl(at.y, 9);
    UpdateDrawPosition(e);
  }
  newRope->flags |= PF_SPAWNED;
  InsertPartSorted(newRope, &StaticPartList, 0);
  // Saved before the old record's end B is overwritten, as the new rope needs both.
  Part* oldB = r->endB;
  const int32_t oldSlotB = r->slotB;
  // The old rope ends at the first free end.
  r->endB = endOld;
  r->slotB = 0;
  endOld->links[0] = before;
  endOld->ropes[0] = r;
  if (before == r->endA) before->links[r->slotA == 1 ? 1 : 0] = endOld;
  else before->links[0] = endOld;
  // The new rope runs from the second free end to the old end B.
  nr->endA = endNew;
  nr->slotA = 0;
  nr->endB = oldB;
  nr->slotB = static_cast<int8_t>(oldSlotB);
  endNew->links[0] = after;
  endNew->ropes[0] = nr;
  // End B is linked through its own slot. A pulley looks back along the rope through link 1 and
  // onward through link 0, so only its back side changes.
  if (after == oldB) {
    oldB->links[oldSlotB == 1 ? 1 : 0] = endNew;
    oldB->ropes[oldSlotB == 1 ? 1 : 0] = nr;
  } else {
    after->links[1] = endNew;
    after->ropes[1] = nr;
    // The pulleys further on carry the new rope.
    Part* n = after;
    for (int32_t guard = 0; n && n != oldB && n->type == 7 && guard < kPartPoolSize; ++guard) {
      n->ropes[1] = nr;
      n = n->links[0];
    }
  }
  UpdateRopePoints(r);
  UpdateRopePoints(nr);
  for (RopeRecord* x : {r, nr}) {
    // The previous points are made equal to the current ones, so the cut does not look like a
    // sudden movement of the rope.
    x->prevTie[0] = x->tie[0];
    x->prevTie[1] = x->tie[1];
  }
  RunState = saved;
  return true;
}

}  // namespace

int32_t DriveSeesawRopes(Part* puller, Part* s, int32_t flags, int32_t weight, int32_t speed) {
  if (!s) return 0;
  if (s->extFlags & kSeesawBlocked) return 1;
  // Meeting a see-saw that is already being driven means the ropes form a ring; it is marked
  // blocked, which ends the recursion and resists the pull.
  for (int32_t i = 0; i < gDrivingCount; ++i)
    if (gDriving[i] == s) {
      s->extFlags |= kSeesawBlocked;
      return 1;
    }
  if (gDrivingCount >= kPartPoolSize) return 1;
  gDriving[gDrivingCount++] = s;
  int32_t result = 0;
  // Stops at the first rope that resists. The part that pulled is skipped, so the pull does not
  // run back to where it came from.
  for (int32_t i = 0; i < 2 && !result; ++i) {
    RopeRecord* r = s->ropes[i];
    if (!r) continue;
    Part* q = OtherRopeEnd(s, r);
    if (!q || q == puller || q == s) continue;
    const int32_t si = SlotIn(r, s), t = SlotIn(r, q);
    // With mode 1 the left end (slot 0) goes up and the right end goes down; with -1 it is the
    // reverse.
    const bool down = si == 0 ? s->mode <= 0 : s->mode > 0;
    result = PullPart(s, q, t, flags | PullDirection(r, r->endB == s ? 1 : 0, down ? 1 : 0), weight, speed);
  }
  // Each entry is removed by the call that added it, so gDriving holds just the current chain.
  --gDrivingCount;
  return result;
}

void TriggerStaticPartsInBox(Part* p, int32_t direction, int32_t x1, int32_t x2, int32_t y1, int32_t y2) {
  if (!p) return;
  FindPartsInRect(p, kStaticMask, x1, x2, y1, y2);
  TestTriggerZones(p, direction, x1, x2, y1, y2);
}

// Walks each rope from end A through its pulleys and tests every straight span against the blade.
// At most one rope is cut per call; false means no crossing was found or the cut lacked free
// parts.
bool CutRopeAtBlade(Part* cutter, const Segment& blade) {
  if (!cutter) return false;
  const Segment b{Add(cutter->x, blade.x1), Add(cutter->y, blade.y1), Add(cutter->x, blade.x2),
                  Add(cutter->y, blade.y2)};
  int32_t guardList = kPartPoolSize;
  for (Part* rope = StaticPartList.next; rope && guardList-- > 0; rope = rope->next) {
    if (!CutsType(cutter, rope->type) || (rope->extFlags & PX_OUT_OF_PLAY)) continue;
    RopeRecord* r = rope->ropes[0];
    if (!r || !r->endA || !r->endB) continue;
    Part* from = r->endA;
    Point a = TieAt(from, r->slotA);
    Part* next = from->links[r->slotA == 1 ? 1 : 0];
    // A walk stops at a missing part and after a pool's worth of pulleys.
    for (int32_t steps = 0; next && steps <= kPartPoolSize; ++steps) {
      const bool last = next == r->endB;
      if (!last && next->type != 7) break;
      // The rope enters a pulley at tie point 0 and leaves at tie point 1, so the next span starts
      // from the other side of the wheel.
      const Point z = last ? TieAt(next, r->slotB) : TieAt(next, 0);
      Point x;
      // Returns at once, since CutSpan changes the links and the static list that these loops
      // walk.
      if (SegmentsIntersect(Segment{a.x, a.y, z.x, z.y}, b, x)) return CutSpan(rope, r, from, next, x);
      if (last) break;
      from = next;
      a = TieAt(next, 1);
      next = next->links[0];
    }
  }
  return false;
}

void ResetSeesawCountdowns() {
  gIdle37 = 120;
  // gDriving itself needs no wiping, as only its first gDrivingCount entries are read.
  gDrivingCount = 0;
}

void InstallSeesawBehaviours() {
  for (int32_t id : {3, 139}) {
    PartType* t = GetPartType(id);
    t->SetShape = SeesawShape;
    t->OnContact = SeesawContact;
    t->Tick = SeesawTick;
    t->OnRopePull = SeesawPull;
    t->Flip = SeesawFlip;
  }
  PartType* t = GetPartType(89);
  t->SetShape = StrikerShape;
  t->OnContact = StrikerContact;
  t->OnRopePull = StrikerPull;
  t->Tick = StrikerTick;
  t = GetPartType(90);
  t->SetShape = WinchShape;
  t->Tick = WinchTick;
  // Both cutters share their hooks; FramesOf, BladeOf and CutsType tell them apart by type.
  for (int32_t id : {37, 77}) {
    t = GetPartType(id);
    t->SetShape = CutterShape;
    t->OnContact = CutterContact;
    t->Tick = CutterTick;
    t->Draw = CutterDraw;
  }
}
