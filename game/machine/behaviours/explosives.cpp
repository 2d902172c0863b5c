/*
 * Runs the parts that explode, burn, fly or break through hooks that InstallExplosiveBehaviours
 * puts into the type table. Ticks generally read a nonzero mode as lit or running and step state
 * through animation frames. A detonation spawns an effect part of type 41, and that part's own
 * tick applies the blast to its neighbours, which may set off further charges. The orientation of
 * rockets and cannons is not stored: it is found by matching the placed frame against known rest
 * frames. Shape hooks set the fuse points at which the torch aims.
 */
#include "game/machine/behaviours/explosives.h"

#include "engine/core/soundroute.h"
#include "game/machine/behaviours/gears.h"
#include "game/machine/behaviours/ropes.h"
#include "game/machine/behaviours/shared.h"
#include "game/machine/behaviours/walls.h"
#include "engine/graphics/buffer.h"
#include "engine/graphics/ddbuffer.h"
#include "game/machine/draw/machinedraw.h"
#include "game/machine/draw/redraw.h"
#include "game/machine/model/fixed.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/part.h"
#include "game/machine/model/partanim.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/physics.h"
#include "game/machine/sim/simhooks.h"
#include "game/machine/sim/spatial.h"
#include "game/machine/sim/tension.h"

namespace {

int32_t S(int32_t type, int32_t id) { return GetPartSequenceStart(type, id); }

Part* Effect(int32_t x, int32_t y) { return SpawnPart(41, x, y); }

void Detonate(Part* p);

// ---- Explosion effect (41) ----------------------------------------------------------

bool Breakable(int32_t type) {
  return type == 1 || type == 48 || type == 60 || type == 83 || type == 85 || type == 125;
}

void Blast(Part* e) {
  const int32_t w = e->shapeWidth, h = e->shapeHeight;
  // The effect borrows a 72 by 66 box for the query and takes its own size back at once. BreakWall
  // later derives the blast's centre from that restored size.
  e->shapeWidth = 72;
  e->shapeHeight = 66;
  FindPartsNearPart(e, kMovingMask, -40, 20, -24, 8);
  e->shapeWidth = w;
  e->shapeHeight = h;
  // Each hit acts on its own; a detonation in between starts a query of its
  // own, so the chain is copied first.
  Part* hits[kPartPoolSize];
  int32_t n = 0;
  for (Part* q = e->queryNext; q && n < kPartPoolSize; q = q->queryNext) hits[n++] = q;
  for (int32_t i = 0; i < n; ++i) {
    Part* q = hits[i];
    switch (q->type) {
      case 4: q->mode = 1; break;
      case 19: Detonate(q); break;
      case 74: BreakFragilePart(q); break;
      case 79:
      case 109: q->mode = 2; break;
      default:
        SetVelocityByAngle(q, PartsAngle(e, q), SpeedByWeight(SPEED_LAUNCH_A, q->weight));
        ClampSpeed(q);
        StrikeWalker(q);
        break;
    }
  }
  e->shapeWidth = 72;
  e->shapeHeight = 66;
  // The second search waits until the first list is worked off, because it refills the same
  // queryNext chain.
  FindPartsNearPart(e, kStaticMask, -40, 20, -24, 8);
  e->shapeWidth = w;
  e->shapeHeight = h;
  n = 0;
  for (Part* q = e->queryNext; q && n < kPartPoolSize; q = q->queryNext) hits[n++] = q;
  for (int32_t i = 0; i < n; ++i) {
    Part* q = hits[i];
    if (Breakable(q->type))
      BreakWall(q, e);
    else if (q->type == 6)
      StartTimedMotor(q);
    else if (q->type == 15)
      PopPart(q);
    else if (q->type == 55)
      Detonate(q);
  }
  UpdateJointCaps(nullptr);
}

// Mode is held at 1 so that FlameIsBurning counts the effect while it plays. From state 0 with 8
// frames, ticks show frames 1 to 7, and the eighth steps state back to 7 and takes the part out.
// Without an animation it leaves on its first tick, before any blast.
void EffectTick(Part* e) {
  e->mode = 1;
  e->state = Add(e->state, 1);
  if (!HasPartAnim(41) || e->state >= FrameCount(41)) {
    e->state = Sub(e->state, 1);
    UpdateDrawPosition(e);
    LeavePlay(e);
    return;
  }
  StateChanged(e);
  if (e->state == 1) Blast(e);
}

// ---- Charges (19, 55) and the fragile part (74) ----------------------------------------

void Detonate(Part* p) {
  if (!p || (p->extFlags & PX_OUT_OF_PLAY)) return;
  // Out of play first: a blast that reaches the charge again leaves it be.
  LeavePlay(p);
  if (p->type == 55) {
    Effect(p->x, Add(p->y, 20));
    Effect(p->x, Sub(p->y, 10));
  } else {
    Effect(Sub(p->x, 15), Sub(p->y, 19));
  }
  // The last frame stays as the spent picture; with no frames the subtraction gives -1 and state
  // becomes 0.
  const int32_t last = Sub(FrameCount(p->type), 1);
  p->state = last > 0 ? last : 0;
  UpdateDrawPosition(p);
}

// The animation itself is the fuse: lit at state 0 with 10 frames, nine ticks show frames 1 to 9
// and the tenth detonates.
void ChargeTick(Part* p) {
  IgniteWhenHeated(p);
  if (!p->mode) return;
  p->state = Add(p->state, 1);
  if (p->state >= FrameCount(p->type))
    Detonate(p);
  else
    StateChanged(p);
}

// A projectile touching a charge sets it off in the same step.
int32_t ChargeContact(Part* mover) {
  // Either part may be the one that moved, so both pairings of projectile and charge are checked.
  if (!mover || !mover->contact) return 1;
  Part* other = mover->contact;
  if (mover->type == 20 && (other->type == 19 || other->type == 55)) Detonate(other);
  else if (other->type == 20 && (mover->type == 19 || mover->type == 55)) Detonate(mover);
  return 1;
}

// A movable type 74 breaks whenever something moves into it. If the mover is type 74 and hit
// something else, its speed decides: 300 + 212 = 512 holds, 300 + 213 breaks. The last branch
// matters for a type 74 with the static flag, since BreakFragilePart ignores other types.
int32_t FragileContact(Part* mover) {
  if (!mover || !mover->contact) return 1;
  if (mover->contact->type == 74 && !(mover->contact->flags & PF_STATIC_CLASS)) {
    BreakFragilePart(mover->contact);
  } else if (mover->type == 74) {
    // Its own contact partner breaks it only at speed.
    if (Add(Abs(mover->velX), Abs(mover->velY)) > 512) BreakFragilePart(mover);
  } else {
    BreakFragilePart(mover->contact);
  }
  return 1;
}

// Cycles the intact frames from 1 up to the broken frame, exclusive. When the broken frame is 1 or
// less there is nothing to cycle.
void FragileTick(Part* p) {
  if (!AnimationOptionSet()) return;
  const int32_t broken = S(74, 3);
  if (broken <= 1) return;
  p->state = Add(p->state, 1);
  if (p->state >= broken) p->state = 1;
  StateChanged(p);
}

// ---- Rockets (70, 36) --------------------------------------------------------------------

struct RocketFrames {
  int32_t rest, ignition, thrust, loop, end;  // 70: end is its burst frame B
};

// Each orientation owns five consecutive sequences: orientation 1 reads ids 5 to 9. A sequence
// that is not found leaves its frame 0, and an end of 0 makes Rocket70Tick retire a lit rocket at
// once.
RocketFrames Frames70(int32_t o) {
  RocketFrames f{};
  int32_t v[5] = {};
  if (HasPartAnim(70))
    for (int32_t i = 0; i < 5; ++i) {
      int32_t id = 0, start = 0;
      if (PartAnimTable[70]->GetSequenceInfo(Add(Mul(5, o), i), &id, &start)) v[i] = start;
    }
  f.rest = v[0];
  f.ignition = v[1];
  f.thrust = v[2];
  f.loop = v[3];
  f.end = v[4];
  return f;
}

// The ids follow no regular step, so a table gives them by orientation, and an orientation outside
// 0 to 2 uses row 0. The last row has no end id (-1); Rocket36Tick uses the frame count when the
// end is not positive.
RocketFrames Frames36(int32_t o) {
  static constexpr int32_t kIds[3][5] = {{2, 17, 9, 8, 12}, {12, 18, 14, 15, 25}, {25, 21, 23, 24, -1}};
  const int32_t* id = kIds[o < 0 || o > 2 ? 0 : o];
  return RocketFrames{S(36, id[0]), S(36, id[1]), S(36, id[2]), S(36, id[3]), S(36, id[4])};
}

// Matches rest frames only. Ticks therefore pass startState, which still holds the placed frame
// while state runs on; an unmatched frame counts as orientation 0.
int32_t Orientation(int32_t type, int32_t state) {
  for (int32_t o = 0; o < 3; ++o)
    if ((type == 70 ? Frames70(o) : Frames36(o)).rest == state) return o;
  return 0;
}

// Exhaust boxes by orientation, relative to the rocket: left, right, top, bottom. The fuse point
// that FusePointOf sets for the same orientation lies inside its box.
constexpr int32_t kRocketBox70[3][4] = {{39, 54, 71, 105}, {-12, 24, 40, 55}, {90, 125, 39, 54}};
constexpr int32_t kRocketBox36[3][4] = {{34, 49, 60, 96}, {-10, 23, 35, 50}, {60, 96, 34, 49}};

// Orientation 0 flies up, 1 towards greater x and 2 towards smaller x, gaining 1024 a step until
// ClampSpeed limits it. Contact is dropped only for upward flight, and Rocket70Tick tests contact
// before calling this.
void Thrust(Part* p, int32_t o) {
  if (o == 0) {
    p->contact = nullptr;
    p->velY = Sub(p->velY, 1024);
  } else {
    p->velX = o == 1 ? Add(p->velX, 1024) : Sub(p->velX, 1024);
  }
  ClampSpeed(p);
  const int32_t(*box)[4] = p->type == 70 ? kRocketBox70 : kRocketBox36;
  ActivatePartsInBox(p, box[o][0], box[o][1], box[o][2], box[o][3]);
}

// Leaves state at f.end, which both Rocket70Tick and Rocket70Contact take as already burst, so the
// effects are spawned once.
void ExplodeRocket(Part* p, int32_t o, const RocketFrames& f) {
  static constexpr int32_t kAt[3][4][2] = {{{-15, -10}, {15, -10}, {0, -30}, {0, 10}},
                                           {{60, -1}, {60, 39}, {80, 19}, {40, 19}},
                                           {{10, -1}, {10, 39}, {-10, 19}, {20, 19}}};
  for (const auto& a : kAt[o]) Effect(Add(p->x, a[0]), Add(p->y, a[1]));
  p->state = f.end;
  UpdateDrawPosition(p);
  LeavePlay(p);
}

// Mode is both the lit flag and an arming delay: above 1 it loses 1 per tick, and only at 1 can
// this tick's contact test burst the rocket. Lit with mode 5, it first tests contact on the fifth
// tick.
void Rocket70Tick(Part* p) {
  if (IgniteWhenHeated(p)) GKPlaySound(3019);
  if (!p->mode) return;
  const int32_t o = Orientation(70, p->startState);
  const RocketFrames f = Frames70(o);
  if (p->state >= f.end) {
    LeavePlay(p);
    return;
  }
  p->state = Add(p->state, 1);
  if (p->state >= f.end) p->state = f.loop;
  StateChanged(p);
  if (p->mode > 1) {
    p->mode = Sub(p->mode, 1);
  } else if (p->state >= f.loop && p->contact && !(p->flags & PF_RESTING)) {
    ExplodeRocket(p, o, f);
    return;
  }
  if (p->state >= f.thrust) {
    if (p->state == f.thrust) GKPlaySound(3070);
    Thrust(p, o);
  }
}

// A mover touching a flying rocket past its loop start sets it off.
int32_t Rocket70Contact(Part* mover) {
  Part* r = mover ? mover->contact : nullptr;
  if (!r || r->type != 70 || !r->mode || (r->extFlags & PX_OUT_OF_PLAY)) return 1;
  const int32_t o = Orientation(70, r->startState);
  const RocketFrames f = Frames70(o);
  if (r->state >= f.loop && r->state < f.end) ExplodeRocket(r, o, f);
  return 1;
}

// These idle countdowns are shared by a whole type, not kept per part: three unlit type 36 rockets
// take gIdle36 down by 3 per step, and the one that brings it below 1 moves.
int32_t gIdle36 = 120, gIdle45 = 120, gIdle37 = 120;

void Rocket36Tick(Part* p) {
  IgniteWhenHeated(p);
  const int32_t o = Orientation(36, p->startState);
  const RocketFrames f = Frames36(o);
  const int32_t end = f.end > 0 ? f.end : FrameCount(36);
  if (!p->mode) {
    if (!AnimationOptionSet()) return;
    if (p->state != f.rest) {
      p->state = Add(p->state, 1);
      if (p->state >= f.ignition) p->state = f.rest;
      StateChanged(p);
    }
    gIdle36 = Sub(gIdle36, 1);
    if (gIdle36 < 1) {
      p->state = Add(p->state, 1);
      StateChanged(p);
      gIdle36 = static_cast<int32_t>(NextRandom() % 200 + 40);
    }
    return;
  }
  if (p->state < f.ignition) {
    p->state = f.ignition;
  } else {
    p->state = Add(p->state, 1);
    // With the option the whole flight loop plays. Without it the last two frames alternate: with
    // end 20, 19 steps to 20 and becomes 18, then 19 again.
    if (p->state >= end) p->state = AnimationOptionSet() ? f.loop : Sub(p->state, 2);
  }
  StateChanged(p);
  if (p->state >= f.thrust) Thrust(p, o);
}

void FusePointOf(Part* p);
// Outline and fuse point both follow from the frame in state, so state must hold a rest frame
// here; otherwise orientation 0 is used.
void RocketShape(Part* p) {
  if (!p) return;
  SetOutlineIndex(p, Orientation(p->type, p->state));
  FusePointOf(p);
}

int32_t NextRocketRest(int32_t type, int32_t state) {
  const int32_t o = Orientation(type, state);
  return (type == 70 ? Frames70((o + 1) % 3) : Frames36((o + 1) % 3)).rest;
}
int32_t Next70(int32_t s) { return NextRocketRest(70, s); }
int32_t Next36(int32_t s) { return NextRocketRest(36, s); }
void Flip70(Part* p, int32_t how) { FlipOrientation(p, how, Next70); }
void Flip36(Part* p, int32_t how) { FlipOrientation(p, how, Next36); }

// ---- Fuse points ------------------------------------------------------------------------

void SetFusePoint(Part* p, int32_t x, int32_t y) {
  p->fusePoint[0] = static_cast<int8_t>(x);
  p->fusePoint[1] = static_cast<int8_t>(y);
}

// The points are offsets from the part's x and y. Types 19 and 45 depend on the mirror flag and
// rockets on their current frame, so this has to run again after either changes. Type 79 also gets
// its rope tie here.
void FusePointOf(Part* p) {
  const bool m = p->extFlags & PX_MIRROR_H;
  switch (p->type) {
    case 19: SetFusePoint(p, m ? 52 : 1, 5); break;
    case 45: SetFusePoint(p, m ? 4 : 48, 3); break;
    case 138: SetFusePoint(p, 12, 1); break;
    case 79:
      SetFusePoint(p, 17, 59);
      p->tiePoints[0][0] = 17;
      p->tiePoints[0][1] = 82;
      break;
    case 80: SetFusePoint(p, 13, 75); break;
    case 36: {
      static constexpr int8_t k[3][2] = {{42, 80}, {4, 42}, {80, 42}};
      const int32_t o = Orientation(36, p->state);
      SetFusePoint(p, k[o][0], k[o][1]);
      break;
    }
    case 70: {
      static constexpr int8_t k[3][2] = {{47, 92}, {2, 47}, {94, 47}};
      const int32_t o = Orientation(70, p->state);
      SetFusePoint(p, k[o][0], k[o][1]);
      break;
    }
    default: break;
  }
}

void FusableShape(Part* p) {
  if (!p) return;
  DefaultSetShape(p);
  FusePointOf(p);
}

// ---- Firework (80) ----------------------------------------------------------------------

struct FireworkFrames {
  int32_t loop, lift, end, last;
};

// The start frame tells the variant: below the start of sequence 12 it is the first, below that of
// 16 the second, otherwise the third.
FireworkFrames Frames80(int32_t state) {
  const int32_t b = state < S(80, 12) ? 0 : state < S(80, 16) ? 1 : 2;
  static constexpr int32_t kIds[3][4] = {{9, 10, 11, 12}, {12, 14, 15, 16}, {16, 17, 18, -1}};
  return FireworkFrames{S(80, kIds[b][0]), S(80, kIds[b][1]), S(80, kIds[b][2]), S(80, kIds[b][3])};
}

// Fuse, lift and burst follow one another through state. During lift, mode is a step counter:
// starting from 1, the twentieth lift step makes it 21, which jumps state to f.end, and the burst
// branch takes over on the next tick.
void FireworkTick(Part* p) {
  IgniteWhenHeated(p);
  if (!p->mode) return;
  const FireworkFrames f = Frames80(p->startState);
  if (p->state < f.end) {
    // The flight loops from Z back to A: it bursts by its count or at the top.
    p->state = Add(p->state, 1);
    if (p->state >= f.end) p->state = f.loop;
    if (p->state >= f.lift && p->state < f.end) {
      p->contact = nullptr;
      p->velY = Sub(p->velY, 2048);
      if (p->velY < -8192) p->velY = -8192;
      if (p->y < 40) {
        // At the top the part is pinned at 39 in both its whole and its fixed-point position (39 *
        // 512 = 19968), and the mode of 40 passes the limit of 20 below, forcing the burst.
        p->y = 39;
        p->subY = Shl(39, 9);
        p->mode = 40;
      }
      p->mode = Add(p->mode, 1);
      if (p->mode > 20) p->state = f.end;
      ActivatePartsInBox(p, 5, 21, 56, 94);
    }
    StateChanged(p);
    return;
  }
  // Bursting.
  p->velX = p->velY = 0;
  FindPartsNearPart(p, kStaticMask, -10, 10, -10, 10);
  for (Part* q = p->queryNext; q; q = q->queryNext)
    if (q->type == 6) StartTimedMotor(q);
  p->state = Add(p->state, 1);
  if (p->state >= f.last) {
    p->state = Sub(p->state, 1);
    UpdateDrawPosition(p);
    LeavePlay(p);
    return;
  }
  StateChanged(p);
}

// ---- Hot-air balloon (79) ----------------------------------------------------------------

// A burst balloon lets go of its rope as the release latch does: a free end
// takes its place at the rope's end point and the weight below falls. Without
// a free record the rope stays tied (the burst balloon no longer resists).
void HandRopeToFreeEnd(Part* p) {
  RopeRecord* r = p->ropes[0];
  if (!r) return;
  // Index 1 of tie belongs to endB and index 0 to the other end, so the free part appears where
  // the balloon was tied.
  const int32_t end = r->endB == p ? 1 : 0;
  Part* free = SpawnPart(49, r->tie[end].x, r->tie[end].y);
  if (!free) return;
  const PartType* t = GetPartType(49);
  if (t && t->Setup) t->Setup(free);
  HandOverRope(p, free);
}

// Mode 1 burns and rises, mode 2 has burst and falls, and a balloon still at mode 0 gets no push
// here.
void BalloonTick(Part* p) {
  IgniteWhenHeated(p);
  if (p->mode == 1) {
    StepLoop(p, 1, S(79, 4));
    // From rest the ticks give -512, -1024, -1536 and -2048; the last value fails the test, so the
    // push ends there.
    if (p->velY >= -2047) p->velY = Sub(p->velY, 512);
    ActivatePartsInBox(p, 13, 21, 49, 62);
  } else if (p->mode == 2) {
    p->velY = Add(p->velY, 1024);
    if (p->velY > 8192) p->velY = 8192;
    // The outline doubles as the mark of a balloon not yet burst. Clearing it makes the rope
    // handover run once, and later ticks loop the falling frames.
    if (p->outline) {
      p->outline = nullptr;
      p->state = S(79, 4);
      HandRopeToFreeEnd(p);
    } else {
      p->state = Add(p->state, 1);
      if (p->state >= FrameCount(79)) p->state = S(79, 3);
    }
    StateChanged(p);
    if (p->y > 400) LeavePlay(p);
  }
}

int32_t BalloonContact(Part* mover) {
  if (!mover || !mover->contact) return 1;
  if (mover->type == 20 && mover->contact->type == 79) mover->contact->mode = 2;
  else if (mover->type == 79 && mover->contact->type == 20) mover->mode = 2;
  return 1;
}

// ---- Cannon (18) ---------------------------------------------------------------------------

constexpr int32_t kCannonRest[6] = {1, 4, 7, 34, 41, 47};
// Same order as kCannonRest: entry i names the sequence whose first frame releases the ball, and
// kCannonEnd the one where the animation stops for good.
constexpr int32_t kCannonFire[6] = {29, 30, 31, 39, 44, 51};
constexpr int32_t kCannonEnd[6] = {3, 6, 9, 40, 46, 52};

int32_t CannonOrientation(int32_t start) {
  for (int32_t i = 0; i < 6; ++i)
    if (S(18, kCannonRest[i]) == start) return i;
  return 0;
}

void CannonTick(Part* p) {
  IgniteWhenHeated(p);
  if (!p->mode) return;
  const int32_t i = CannonOrientation(p->startState);
  if (p->state == S(18, kCannonEnd[i])) return;
  p->state = Add(p->state, 1);
  StateChanged(p);
  if (p->state != S(18, kCannonFire[i])) return;
  static constexpr int32_t kShot[6][6] = {{98, 8, 9216, 4096, 18, 8},     {114, 34, 12288, 1024, 24, 2},
                                          {81, -25, 3072, 8192, 6, 16},   {-18, 8, -9216, 4096, -18, 8},
                                          {-26, 34, -12288, 1024, -24, 2}, {6, -25, -3072, 8192, -6, 16}};
  // A row holds the ball's offset, its x speed, its upward speed and the way back to its previous
  // position. Row 0 puts the ball at x + 98, y + 8 with velocity (9216, -4096) and its previous
  // position at x + 80, y + 16. That is one step of flight back, as 9216 / 512 = 18 and 4096 / 512
  // = 8.
  const int32_t* s = kShot[i];
  Part* ball = SpawnPart(43, Add(p->x, s[0]), Add(p->y, s[1]), s[2], Neg(s[3]));
  if (!ball) return;
  ball->prevX = Add(p->x, Sub(s[0], s[4]));
  ball->prevY = Add(p->y, Add(s[1], s[5]));
}

void CannonShape(Part* p) {
  if (!p) return;
  const int32_t i = CannonOrientation(p->state);
  SetOutlineIndex(p, i);
  static constexpr int8_t k[6][2] = {{36, 18}, {43, 14}, {12, 47}, {64, 18}, {58, 14}, {83, 48}};
  p->fusePoint[0] = k[i][0];
  p->fusePoint[1] = k[i][1];
}

int32_t NextCannon(int32_t state) {
  // A successor table indexed by the present orientation: entry 4 holds 3, so orientation 4 turns
  // into 3.
  static constexpr int32_t kNext[6] = {1, 4, 0, 5, 3, 2};  // R0 R1 R4 R3 R5 R2
  return S(18, kCannonRest[kNext[CannonOrientation(state)]]);
}
void FlipCannon(Part* p, int32_t how) { FlipOrientation(p, how, NextCannon); }

// ---- Flames (45, 78, 138) and the striker (25) ----------------------------------------------

// A lit flame: with the animation option it loops from S(2) to its last
// frame, without it alternates two fixed frames a and b.
void BurnFrame(Part* p, int32_t s2, int32_t a, int32_t b) {
  if (AnimationOptionSet()) {
    if (p->state < s2) {
      p->state = s2;
      StateChanged(p);
    } else {
      StepLoop(p, s2, FrameCount(p->type));
    }
  } else {
    // Any frame other than a leads to a, so a flame lit at frame 0 with a = 4 and b = 6 shows 4,
    // 6, 4.
    p->state = p->state == a ? b : a;
    StateChanged(p);
  }
}

void Flame45Tick(Part* p) {
  IgniteWhenHeated(p);
  const int32_t s2 = S(45, 2);
  // Unlit, it rests at frame 0 and now and then plays frames 1 to s2 - 1. The shared countdown
  // runs only while a flame rests.
  if (!p->mode) {
    if (!AnimationOptionSet()) return;
    if (p->state != 0) {
      p->state = Add(p->state, 1);
      if (p->state >= s2) p->state = 0;
      StateChanged(p);
    } else if ((gIdle45 = Sub(gIdle45, 1)) <= 0) {
      p->state = 1;
      gIdle45 = static_cast<int32_t>(NextRandom() % 200 + 40);
      StateChanged(p);
    }
    return;
  }
  BurnFrame(p, s2, 4, 6);
  if (p->extFlags & PX_MIRROR_H)
    ActivatePartsInBox(p, -5, 10, -24, 5);
  else
    ActivatePartsInBox(p, 40, 55, -24, 5);
}

void Flame138Tick(Part* p) {
  IgniteWhenHeated(p);
  if (!p->mode) return;
  BurnFrame(p, S(138, 2), 3, 5);
  ActivatePartsInBox(p, 6, 17, -16, 4);
}

// Unlike the other two flames it has no heat check. Frames below s7 play through even without the
// animation option, after which two fixed frames alternate; other parts are activated only from s7
// on.
void Flame78Tick(Part* p) {
  if (!p->mode) return;
  p->extFlags |= PX_TICKED;
  const int32_t s7 = S(78, 7);
  // Read before state moves, since it marks the tick that leaves frame 0 and must switch to the
  // lit outline.
  const bool first = p->state == 0;
  if (p->state < s7 || AnimationOptionSet()) {
    p->state = Add(p->state, 1);
    if (p->state >= FrameCount(78)) p->state = s7;
  } else {
    p->state = p->state == 28 ? 30 : 28;
  }
  if (first) SetOutlineIndex(p, 1);
  StateChanged(p);
  if (p->state >= s7) ActivatePartsInBox(p, 16, 30, -12, 19);
}

void Flame78Shape(Part* p) {
  if (p) SetOutlineIndex(p, p->state != 0 ? 1 : 0);
}

int32_t Flame78Contact(Part* mover) {
  Part* f = mover ? mover->contact : nullptr;
  if (!f || f->type != 78) return 1;
  const int32_t e = TouchedEdge(f, mover);
  if (e == 0 || e == 3) f->mode = 1;
  return 1;
}

int32_t Striker25Contact(Part* mover) {
  Part* f = mover ? mover->contact : nullptr;
  if (f && f->type == 25 && TouchedEdge(f, mover) == 0) f->mode = 1;
  return 1;
}

void Striker25Tick(Part* p) {
  if (!p->mode || p->state >= 2) return;
  p->state = Add(p->state, 1);
  StateChanged(p);
}

// ---- Poppable part (15) --------------------------------------------------------------------

int32_t PopFrame(int32_t which) {
  // The first sequence start after frame 0 begins the burst, and the next one after that is the
  // frame where PopTick stops.
  const int32_t t1 = NextSequenceStart(15, 0);
  return which == 1 ? t1 : NextSequenceStart(15, t1);
}

int32_t PopContact(Part* mover) {
  Part* q = mover ? mover->contact : nullptr;
  // The mover that pops the part gets 0 back; a part already popped gives 1 like any other
  // contact.
  if (!q || q->type != 15 || q->state >= PopFrame(1)) return 1;
  PopPart(q);
  return 0;
}

void PopTick(Part* p) {
  const int32_t t1 = PopFrame(1);
  if (p->state < t1) {
    if (!AnimationOptionSet() || t1 <= 1) return;
    p->state = Add(p->state, 1);
    if (p->state >= t1) p->state = 0;
    StateChanged(p);
    return;
  }
  // Popped: one step's wait (counter), then on to T2.
  if (p->counter == 0) {
    p->counter = 1;
    return;
  }
  const int32_t t2 = PopFrame(2);
  if (p->state < t2) {
    p->state = Add(p->state, 1);
    StateChanged(p);
  }
}

// The trigger-zone test of type 15 pops it; other types keep the hook they had.
void (*gOtherTriggerTest)(Part*, int32_t, int32_t, int32_t, int32_t, int32_t) = nullptr;
void TriggerTest(Part* p, int32_t direction, int32_t l, int32_t r, int32_t t, int32_t b) {
  if (p && p->type == 15)
    PopPart(p);
  else if (gOtherTriggerTest)
    gOtherTriggerTest(p, direction, l, r, t, b);
}

// ---- Blowtorch (30) ---------------------------------------------------------------------

bool BurnsBehindTorch(const Part* torch, const Part* q) {
  if (q->state == 0) return false;
  const bool mirrored = torch->extFlags & PX_MIRROR_H;
  // For an unmirrored torch the flame must have a negative queryDX, for a mirrored one a positive.
  // Zero counts as neither behind nor ahead.
  if (mirrored ? q->queryDX <= 0 : q->queryDX >= 0) return false;
  switch (q->type) {
    case 25: return ((q->extFlags ^ torch->extFlags) & PX_MIRROR_H) == 0;
    case 29: case 34: case 45: case 138: return true;
    case 75: return q->state >= S(75, 2);
    case 78: return q->state >= S(78, 7);
    case 79: return q->mode == 1;
    default: return false;
  }
}

// The torch's nozzle is at its drawn right edge (shapeWidth: the same as
// its width for a frame-sized part, and set before it is first placed).
bool TargetEligible(const Part* torch, const Part* q) {
  if (q == torch || !(q->roleFlags & PR_FUSE_POINT) || q->mode != 0) return false;
  const bool mirrored = torch->extFlags & PX_MIRROR_H;
  if (mirrored ? q->queryDX >= 0 : q->queryDX <= 0) return false;
  // Distance from the nozzle to the fuse point along the facing. The fuse must lie in a 45 degree
  // cone: with ahead at 20 it may be up to 20 above or below the line at y + 11, and ahead must
  // stay under 48.
  const int32_t ahead = mirrored ? Sub(Sub(torch->x, q->x), q->fusePoint[0])
                                 : Sub(Sub(Add(q->x, q->fusePoint[0]), torch->x), torch->shapeWidth);
  const int32_t vertical = Abs(Sub(Sub(Add(torch->y, 11), q->y), q->fusePoint[1]));
  return ahead < 48 && vertical <= Abs(ahead);
}

// One pass looks for both a flame behind and a target ahead. The former target is kept while it
// still qualifies, even if another is nearer; otherwise the smallest distance in queryDX wins.
void TorchTick(Part* p) {
  FindPartsNearPart(p, kPlayfieldMask, -32, 32, 0, 0);
  bool lit = false;
  // Only compared with parts this query finds, so a former target that is no longer among them is
  // dropped without being read.
  Part* prev = p->links[4];
  Part* best = nullptr;
  bool keptPrev = false;
  for (Part* q = p->queryNext; q; q = q->queryNext) {
    if (!lit && BurnsBehindTorch(p, q)) lit = true;
    if (TargetEligible(p, q)) {
      if (q == prev) keptPrev = true;
      else if (!best || Abs(q->queryDX) < Abs(best->queryDX)) best = q;
    }
    if (lit && keptPrev) break;
  }
  Part* target = keptPrev ? prev : best;
  if (lit && target) {
    p->links[4] = target;
    target->counter = Add(target->counter, 1);
    InvalidatePart(p, 3);
  } else {
    p->links[4] = nullptr;
  }
}

void TorchShape(Part* p) {
  if (p) SetOutlineIndex(p, 0);
}

// While the machine runs, the flame from the nozzle (its edge rows 6 to 16)
// to the target's fuse point. The nozzle is the torch's front edge, as its
// target test measures it: x + width, mirrored x - 1.
void TorchDraw(Part* p, int32_t layer) {
  DrawPartDefault(p, layer);
  Part* t = p ? p->links[4] : nullptr;
  if (!t || RunState != RUN_RUNNING) return;
  GKBuffer* b = GKGetCurrentBuffer();
  if (!b) return;
  const int32_t nx = (p->extFlags & PX_MIRROR_H) ? Sub(p->x, 1) : Add(p->x, p->shapeWidth);
  const int32_t fx = Add(t->x, t->fusePoint[0]), fy = Add(t->y, t->fusePoint[1]);
  const int32_t y1 = Add(p->y, 6), y2 = Add(p->y, 16);
  const GKPoint pts[3] = {GKPoint(Sub(nx, PlayfieldScrollX), Sub(y1, PlayfieldScrollY)),
                          GKPoint(Sub(nx, PlayfieldScrollX), Sub(y2, PlayfieldScrollY)),
                          GKPoint(Sub(fx, PlayfieldScrollX), Sub(fy, PlayfieldScrollY))};
  const uint32_t old = b->SetColor(ResolveColorIndex(14));
  FillTriangle(pts, static_cast<uint16_t>(b->GetColor()));
  b->RestoreColor(old);
  // The box takes in both end pixels: a nozzle at 140 and a fuse at 160 give a width of 21. It
  // uses playfield coordinates, while the triangle's points have the scroll taken off.
  const int32_t left = nx < fx ? nx : fx, right = nx < fx ? fx : nx;
  const int32_t top = y1 < fy ? y1 : fy, bottom = y2 > fy ? y2 : fy;
  AddDirtyBox(left, top, Add(Sub(right, left), 1), Add(Sub(bottom, top), 1), 1);
}

}  // namespace

// Cuts a gap along the wall's longer side, from the blast centre less 64 to the centre plus 24
// (plus 8 for an upright wall), both snapped to 8 past a multiple of 16. For a lying wall from 0
// to 320 and a centre of 160, 96 becomes 104 and 184 stays 184, leaving pieces from 0 to 104 and
// from 184 to 320.
void BreakWall(Part* wall, Part* e) {
  if (!wall || !e) return;
  InvalidatePart(wall, 3);
  const bool lying = wall->shapeWidth > wall->shapeHeight;
  const int32_t c = lying ? Add(e->x, e->shapeWidth / 2) : Add(e->y, e->shapeHeight / 2);
  // Masking as unsigned rounds down for negative values too: -5 goes to -16 and gives -8.
  auto grid = [](int32_t v) { return Add(static_cast<int32_t>(static_cast<uint32_t>(v) & ~15u), 8); };
  const int32_t g0 = grid(Sub(c, 64));
  const int32_t g1 = grid(Add(c, lying ? 24 : 8));
  const int32_t L = lying ? wall->x : wall->y;
  const int32_t R = Add(L, lying ? wall->shapeWidth : wall->shapeHeight);
  auto setLength = [lying](Part* w, int32_t from, int32_t to) {
    // Only the first cut records the placed size; a later cut finds it filled in and keeps it.
    if (!w->placedWidth && !w->placedHeight) {
      w->placedWidth = w->width;
      w->placedHeight = w->height;
    }
    if (lying) {
      w->x = from;
      w->subX = Shl(from, 9);
      w->width = w->shapeWidth = Sub(to, from);
    } else {
      w->y = from;
      w->subY = Shl(from, 9);
      w->height = w->shapeHeight = Sub(to, from);
    }
    const PartType* t = GetPartType(w->type);
    if (t && t->SetShape) t->SetShape(w);
    UpdateDrawPosition(w);
  };
  if (g0 > L && g1 < R) {
    // The clone is taken while the wall still has its full length and becomes the far piece.
    // Without a clone the wall is still cut back to the near piece.
    Part* copy = ClonePart(wall);
    if (copy) {
      copy->flags |= PF_SPAWNED;
      InsertPartSorted(copy, &StaticPartList, 0);
      setLength(copy, g1, R);
    }
    setLength(wall, L, g0);
  } else if (g0 > L) {
    // A gap that starts beyond the far end leaves the wall as it was.
    if (g0 < R) setLength(wall, L, g0);
  } else if (g1 < R) {
    if (g1 > L) setLength(wall, g1, R);
  } else if (g1 > L) {
    LeavePlay(wall);
  }
}

void PopPart(Part* p) {
  // The state check keeps a second pop from restarting the burst and its wait in counter.
  if (!p || p->type != 15 || p->state >= PopFrame(1)) return;
  p->state = PopFrame(1);
  p->counter = 0;
  p->outline = nullptr;
  UpdateDrawPosition(p);
}

void BreakFragilePart(Part* p) {
  if (!p || p->type != 74 || (p->extFlags & PX_OUT_OF_PLAY)) return;
  Effect(Sub(p->x, 36), Sub(p->y, 14));
  LeavePlay(p);
  p->state = S(74, 3);
  UpdateDrawPosition(p);
}

int32_t RestOrientation(const Part* p) {
  if (!p) return 0;
  if (p->type == 18) return CannonOrientation(p->startState);
  return Orientation(p->type, p->startState);
}

// Mode alone is not enough for parts with a lead-in: rockets count from their thrust frame and the
// firework from lift, so a fuse still burning down does not count.
bool FlameIsBurning(const Part* q) {
  if (!q || q->mode == 0) return false;
  switch (q->type) {
    case 29: case 34: case 41: case 45: case 138: return true;
    case 36: return q->state >= Frames36(Orientation(36, q->startState)).thrust;
    case 70: return q->state >= Frames70(Orientation(70, q->startState)).thrust;
    case 75: return q->state >= S(75, 2);
    case 78: return q->state >= S(78, 7);
    case 79: return q->mode == 1;
    case 80: return q->state >= Frames80(q->startState).lift;
    case 109: return q->state > S(109, 5);
    default: return false;
  }
}

void ResetExplosiveCountdowns() { gIdle36 = gIdle45 = gIdle37 = 120; }

void InstallExplosiveBehaviours() {
  PartType* t = GetPartType(41);
  t->Tick = EffectTick;
  for (int32_t id : {19, 55}) {
    t = GetPartType(id);
    t->Tick = ChargeTick;
    t->OnContact = ChargeContact;
  }
  t = GetPartType(74);
  t->Tick = FragileTick;
  t->OnContact = FragileContact;
  t = GetPartType(70);
  t->Tick = Rocket70Tick;
  t->OnContact = Rocket70Contact;
  t->SetShape = RocketShape;
  t->Flip = Flip70;
  t = GetPartType(36);
  t->Tick = Rocket36Tick;
  t->SetShape = RocketShape;
  t->Flip = Flip36;
  GetPartType(80)->Tick = FireworkTick;
  for (int32_t id : {19, 45, 138, 79, 80}) GetPartType(id)->SetShape = FusableShape;
  t = GetPartType(79);
  t->Tick = BalloonTick;
  t->OnContact = BalloonContact;
  t = GetPartType(18);
  t->Tick = CannonTick;
  t->SetShape = CannonShape;
  t->Flip = FlipCannon;
  GetPartType(45)->Tick = Flame45Tick;
  GetPartType(138)->Tick = Flame138Tick;
  t = GetPartType(78);
  t->Tick = Flame78Tick;
  t->SetShape = Flame78Shape;
  t->OnContact = Flame78Contact;
  t = GetPartType(25);
  t->Tick = Striker25Tick;
  t->OnContact = Striker25Contact;
  t = GetPartType(15);
  t->Tick = PopTick;
  t->OnContact = PopContact;
  t = GetPartType(30);
  t->Tick = TorchTick;
  t->SetShape = TorchShape;
  t->Draw = TorchDraw;
  gSimHooks.breakFragilePart = BreakFragilePart;
  // A repeated install must not save TriggerTest as the earlier hook, or it would call itself
  // without end for types other than 15.
  if (gSimHooks.ownTriggerTest != TriggerTest) gOtherTriggerTest = gSimHooks.ownTriggerTest;
  gSimHooks.ownTriggerTest = TriggerTest;
}
