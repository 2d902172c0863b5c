/*
 * Drives creatures and the parts that catch them as state machines whose state is an animation
 * frame. A Tick handler advances the frame, and the frame's place between sequence starts decides
 * whether the part rests, walks, falls or recovers. Contact handlers mostly leave a new state or a
 * mode request on the part, which its next Tick plays out. Walker, small creature and eater own
 * two sets of frames, so their handlers first find the set in use. Idle countdowns are shared by a
 * whole type, and InstallCreatureBehaviours connects it all to the type table.
 */
#include "game/machine/behaviours/creatures.h"

#include "engine/core/soundroute.h"
#include "game/machine/behaviours/pipes.h"
#include "game/machine/behaviours/shared.h"
#include "game/machine/edit/placement.h"
#include "game/machine/model/fixed.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/partanim.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/physics.h"
#include "game/machine/sim/simhooks.h"
#include "game/machine/sim/spatial.h"

namespace {

// Each resting walker takes one off per tick while the animation option is set, so two resting
// walkers use it up twice as fast.
int32_t gWalkerIdle = 120;  // type 12, shared by every part of the type
int32_t gCreatureIdle = 140;  // type 42
bool gBigSoundsLoaded = false;  // type 54's sounds, loaded once

int32_t Seq(int32_t type, int32_t id) { return GetPartSequenceStart(type, id); }
bool Mirrored(const Part* p) { return (p->extFlags & PX_MIRROR_H) != 0; }

// Keeps the fine position (512 to a unit) in step with x: x 10 gives subX 5120. Any fraction held
// in subX is dropped.
void SetX(Part* p, int32_t x) {
  p->x = x;
  p->subX = Shl(x, 9);
  UpdateDrawPosition(p);
}

// Moves by dx; false (and back) when it then overlaps another part.
bool TryMove(Part* p, int32_t dx) {
  const int32_t x = p->x;
  SetX(p, Add(x, dx));
  if (!OverlapsOtherPart(p)) return true;
  SetX(p, x);
  return false;
}

void ByMirrorShape(Part* p) {
  if (p) SetOutlineIndex(p, MirrorIndex(p));
}

// ---- Walker (12) -------------------------------------------------------------------------------

struct WalkerFrames {
  // a is the rest frame; f up to e - 1 is the startle loop, e up to g - 1 the step; b, c and d
  // start idle movements.
  int32_t a, f, e, d, c, b, g;
};
WalkerFrames Frames12(int32_t h) {
  if (h == 0) return {Seq(12, 1), Seq(12, 4), Seq(12, 5), Seq(12, 6), Seq(12, 7), Seq(12, 8), Seq(12, 9)};
  return {Seq(12, 9), Seq(12, 14), Seq(12, 10), Seq(12, 13), Seq(12, 12), Seq(12, 11), FrameCount(12)};
}
int32_t Half12(const Part* p) { return p->state >= Seq(12, 9) ? 1 : 0; }

// A walker in the first set moves to the same place in the second: if the sets began at 1 and 41,
// frame 6 would become 46. One already in the second set keeps its frame.
void CatchPrey(Part* w, Part* prey) {
  prey->extFlags |= PX_OUT_OF_PLAY;
  InvalidatePart(prey, 3);
  if (Half12(w) == 0) {
    const WalkerFrames h0 = Frames12(0), h1 = Frames12(1);
    w->state = Add(w->state, Sub(h1.a, h0.a));
    if (w->state >= h1.g) w->state = h1.a;
    StateChanged(w);
  }
}

// Both ends are exclusive. Before frame g - 1, an unmirrored walker reaches prey whose x is 19 to
// 37 greater than its own and a mirrored one -19 to 37; the prey must also lie 11 to 39 lower.
bool InReach(const Part* w, const Part* prey, const WalkerFrames& f) {
  const int32_t d = Add(Sub(prey->x, w->x), 16), e = Sub(prey->y, w->y);
  if (!(e > 10 && e < 40)) return false;
  const bool late = w->state >= f.g - 1;
  const int32_t lo = Mirrored(w) ? (late ? -30 : -4) : 34, hi = Mirrored(w) ? 54 : (late ? 86 : 54);
  return d > lo && d < hi;
}

// The whole 44 units are covered at once, before the step frames play; WalkerTick then changes
// frames without moving x. A blocked walker goes to frame 0 instead.
void WalkerStep(Part* w, const WalkerFrames& f) {
  w->value = 0;
  if (TryMove(w, Mirrored(w) ? -44 : 44))
    w->state = f.e;
  else
    w->state = 0;
  StateChanged(w);
}

// Searches only the side the walker faces. The first part in query order that is of interest
// decides, not the nearest, and a catch ends the search without a step.
void WalkerLook(Part* w, const WalkerFrames& f, bool finishedStep) {
  if (w->state >= f.f) return;
  if (Mirrored(w))
    FindPartsNearPart(w, kPlayfieldMask, -400, 0, 0, 0);
  else
    FindPartsNearPart(w, kPlayfieldMask, 0, 400, 0, 0);
  for (Part* q = w->queryNext; q; q = q->queryNext) {
    const int32_t d = Abs(q->queryDX);
    bool interest = false;
    if (q->type == 15) {
      interest = d <= (q->state ? 292 : 96);
    } else if (q->type == 42) {
      if (InReach(w, q, f)) {
        CatchPrey(w, q);
        return;
      }
      // Having just finished a step, the walker follows prey up to 400 away instead of 340, so a
      // chase is not dropped too early.
      interest = Sub(q->y, w->y) >= 11 && d <= (finishedStep ? 400 : 340);
    } else if (q->type == 67) {
      interest = q->state == FrameCount(67) - 1 && d <= 224;
    }
    if (interest) {
      WalkerStep(w, f);
      return;
    }
  }
}

void WalkerTick(Part* w) {
  const int32_t h = Half12(w);
  const WalkerFrames f = Frames12(h);
  bool finishedStep = false;
  // For this type PX_MIRROR_V does not flip anything here: it marks the walker as falling until a
  // surface contact clears it.
  if (w->extFlags & PX_MIRROR_V) {
    // Falling.
    if (w->flags & PF_SURFACE_CONTACT) {
      w->extFlags &= ~PX_MIRROR_V;
      w->state = 0;
    } else if (w->state == f.f) {
      w->state = f.f + 1;
    }
    StateChanged(w);
    return;
  }
  // Five ticks with a vertical move of more than 1 start the fall. A still tick in between does
  // not clear the count, which shares value with the startle loop below.
  if (Abs(Sub(w->y, w->prevY)) > 1 && w->state < f.e) {
    w->value = Add(w->value, 1);
    if (w->value >= 5) {
      w->extFlags |= PX_MIRROR_V;
      w->state = f.f;
      w->value = 0;
      StateChanged(w);
      return;
    }
  }
  // The loop returns to f + 1, so its first frame is shown once. Counting from 0, value passes 12
  // on the 13th tick and the walker hops: forward if there is room, otherwise backward with a
  // turn, otherwise it calms down at frame 0.
  if (w->state >= f.f && w->state < f.e) {
    w->state = Add(w->state, 1);
    if (w->state >= f.e) w->state = f.f + 1;
    w->value = Add(w->value, 1);
    if (w->value > 12) {
      w->value = 0;
      const int32_t step = Mirrored(w) ? -44 : 44;
      if (TryMove(w, step)) {
        w->state = f.e;
      } else if (TryMove(w, Neg(step))) {
        w->extFlags ^= PX_MIRROR_H;
        ByMirrorShape(w);
        w->state = f.e;
      } else {
        w->state = 0;
      }
    }
    StateChanged(w);
    return;
  }
  if (w->state >= f.e) {
    w->state = Add(w->state, 1);
    if (w->state >= f.g) {
      w->state = f.a;
      finishedStep = true;
    }
  } else if (w->state == f.a) {
    // The new wait is 80 to 219 ticks, followed by one of three idle movements picked at random.
    if (AnimationOptionSet()) {
      gWalkerIdle = Sub(gWalkerIdle, 1);
      if (gWalkerIdle <= 0) {
        gWalkerIdle = static_cast<int32_t>(NextRandom() % 140 + 80);
        const uint32_t pick = NextRandom() % 3;
        w->state = pick == 0 ? f.b : pick == 1 ? f.c : f.d;
      }
    }
  } else {
    // Other frames play on until the next sequence begins, which would belong to another movement,
    // and then return to rest.
    w->state = Add(w->state, 1);
    if (StartsSequence(12, w->state)) w->state = f.a;
  }
  StateChanged(w);
  if (w->flags & PF_RESTING) WalkerLook(w, f, finishedStep);
}

// A startle begins only below frame f, so repeated touches neither restart the loop nor cut a step
// short. Parts of type 11 and parts outside the moving list do not startle it.
int32_t WalkerContact(Part* mover) {
  Part* w = mover ? mover->contact : nullptr;
  if (!w || mover->type == 11 || !(mover->flags & PF_IN_MOVING)) return 1;
  if (w->type != 12) return 1;
  const WalkerFrames f = Frames12(Half12(w));
  if (w->state < f.f) {
    w->state = f.f;
    w->value = 0;
    StateChanged(w);
  }
  return 1;
}

// ---- Small creature (42) ---------------------------------------------------------------------------

struct CreatureFrames {
  // a is the rest frame and w up to e - 1 the walk; r enters the walk when another walk has just
  // ended, and i starts the idle movement.
  int32_t a, w, r, e, i;
};
CreatureFrames Frames42(int32_t h) {
  if (h == 0) return {Seq(42, 1), Seq(42, 7), Seq(42, 8), Seq(42, 10), Seq(42, 9)};
  return {Seq(42, 11), Seq(42, 12), Seq(42, 13), FrameCount(42), Seq(42, 14)};
}
int32_t Half42(const Part* p) { return p->state >= Seq(42, 10) ? 1 : 0; }

// Runs away from a walker (or toward the bait) standing on `side` (-1
// left, 1 right); nothing when the turn overlaps.
void RunFrom(Part* c, int32_t side, bool afterStep, const CreatureFrames& f) {
  const uint32_t before = c->extFlags;
  if (side > 0)
    c->extFlags |= PX_MIRROR_H;
  else
    c->extFlags &= ~PX_MIRROR_H;
  ByMirrorShape(c);
  if (OverlapsOtherPart(c)) {
    c->extFlags = before;
    ByMirrorShape(c);
    return;
  }
  c->state = afterStep ? f.r : f.w;
  StateChanged(c);
}

void SmallCreatureTick(Part* c) {
  const int32_t h = Half42(c);
  const CreatureFrames f = Frames42(h);
  bool afterStep = false;
  const bool walking = c->state >= f.w && c->state < f.e;
  // At rest in either set the frame stays put and the creature goes straight on to look around.
  if (c->state != Frames42(0).a && c->state != Frames42(1).a) {
    if (walking) {
      // Distance for each walk frame, made to match uneven strides; eight frames add up to 80
      // units, with two small slips back of 4.
      static const int32_t steps[8] = {0, 5, 26, 17, -4, 26, 14, -4};
      const int32_t i = c->state - f.w;
      const int32_t dx = steps[i & 7];
      SetX(c, Add(c->x, Mirrored(c) ? Neg(dx) : dx));
      c->state = Add(c->state, 1);
      if (c->state >= f.e) {
        c->state = f.a;
        afterStep = true;
      }
    } else {
      c->state = Add(c->state, 1);
      if (StartsSequence(42, c->state)) c->state = f.a;
    }
    StateChanged(c);
    // A finished walk falls through to the search in the same tick, so the next one can follow
    // without a pause.
    if (!afterStep) return;
  }
  if (!(c->flags & PF_RESTING)) return;
  FindPartsNearPart(c, kMovingMask, -256, 256, -8, 8);
  Part* walker = nullptr;
  Part* bait = nullptr;
  // A resting creature lets a walker come within 64, but one already running goes on until it is
  // more than 160 away.
  const int32_t reach = afterStep ? 160 : 64;
  const bool seeksBait = c->state < Seq(42, 10) || c->state >= Frames42(1).a;
  int32_t best = 0x7FFFFFFF, bestBait = 0x7FFFFFFF;
  for (Part* q = c->queryNext; q; q = q->queryNext) {
    const int32_t d = Abs(q->queryDX);
    if (q->type == 12 && d <= reach && d < best) {
      walker = q;
      best = d;
    }
    if (q->type == 52 && seeksBait && d < bestBait) {
      bait = q;
      bestBait = d;
    }
  }
  // Flight comes before food: with a walker in reach, the bait is not considered.
  if (walker) {
    RunFrom(c, walker->x < c->x ? -1 : 1, afterStep, f);
    return;
  }
  if (bait) {
    // With bait at x 100 and 20 wide, the creature is at it from x 84 to 122. In the second set it
    // walks on even there, so the bait sequence is not started over.
    const bool atBait = Add(c->x, 16) >= bait->x && Add(Add(bait->x, bait->shapeWidth), 2) >= c->x;
    if (!atBait || h == 1) {
      // Toward the bait: as if a walker stood on its other side.
      RunFrom(c, bait->x < c->x ? 1 : -1, afterStep, f);
    } else {
      // Faces the bait before starting sequence 10, which also takes the creature into the second
      // set. If the turned outline overlaps, flag and frame stay as they were.
      const int32_t side = Add(bait->x, 8) < c->x ? 2 : 1;
      const uint32_t before = c->extFlags;
      if (side == 1)
        c->extFlags &= ~PX_MIRROR_H;
      else
        c->extFlags |= PX_MIRROR_H;
      ByMirrorShape(c);
      if (OverlapsOtherPart(c)) {
        c->extFlags = before;
        ByMirrorShape(c);
      } else {
        c->state = Seq(42, 10);
        StateChanged(c);
      }
    }
    return;
  }
  if (AnimationOptionSet()) {
    gCreatureIdle = Sub(gCreatureIdle, 1);
    if (gCreatureIdle < 1) {
      c->state = f.i;
      gCreatureIdle = 120;
      StateChanged(c);
    }
  }
}

// ---- Large creature (54) ------------------------------------------------------------------------------

void BigSetShape(Part* p) {
  if (!p) return;
  if (!gBigSoundsLoaded) {
    gBigSoundsLoaded = true;
    for (int32_t k = 0; k < 10; ++k) GKLoadSound(3054 + 100 * k);
  }
  // value decides between standing (0) and walking, so a creature placed on a nonzero frame walks
  // from the start.
  p->value = p->state;
  p->mode = 0;
  SetOutlineIndex(p, p->state >= FrameCount(54) ? 1 : 0);
}

// Enters the falling frames with a quarter of the sideways speed; 1000 becomes 250.
void Struck(Part* p) {
  p->state = Seq(54, 8);
  p->velX = Div(p->velX, 4);
  p->mode = 0;
}

void BigTick(Part* p) {
  const int32_t s3 = Seq(54, 3), s8 = Seq(54, 8), s9 = Seq(54, 9), s11 = Seq(54, 11), s15 = Seq(54, 15),
                s16 = Seq(54, 16), s20 = Seq(54, 20), s25 = Seq(54, 25), s51 = Seq(54, 51), count = FrameCount(54);
  // mode counts the ticks towards a fall. Reversed gravity strikes the creature on the second
  // tick, a fast drop without contact on the fourth in a row; any other tick clears the count.
  if (p->state < s8) {
    if (p->roleFlags & PR_GRAVITY_REVERSED) {
      if (p->mode == 0)
        p->mode = 1;
      else
        Struck(p);
    } else if (Abs(p->velY) > 1536 && !p->contact) {
      p->mode = Add(p->mode, 1);
      if (p->mode > 3) Struck(p);
    } else {
      p->mode = 0;
    }
    if (p->state < s8 && (p->state == s15 || p->state == s25)) {
      // Tries the spot 4 units lower and goes back at once: if nothing overlaps there, no ground
      // is near and the creature falls. Draw position and subY are not touched by this trial.
      p->y = Add(p->y, 4);
      const bool ground = OverlapsOtherPart(p);
      p->y = Sub(p->y, 4);
      if (!ground) Struck(p);
    }
  }
  if (p->state < s8) {
    if (p->value == 0) {
      if (AnimationOptionSet()) {
        p->state = Add(p->state, 1);
        if (p->state == s20 && (NextRandom() & 1)) p->state = 0;
        if (p->state >= s25) p->state = (NextRandom() & 1) ? s20 : 0;
      }
    } else {
      // Walking runs in two loops: frames from s3 return to s3 on reaching s15, frames from s16
      // return to s16 on reaching s8. Standing frames jump ahead to s25 + 1.
      p->state = Add(p->state, 1);
      if (p->state < s25 + 1 && p->state < s3) p->state = s25 + 1;
      if (p->state >= s15 && p->state < s16) p->state = s3;
      if (p->state >= s8) p->state = s16;
      // On a part of type 5 whose mode is set, the frames go on but the creature adds no movement
      // of its own.
      const bool onConveyor = p->contact && p->contact->type == 5 && p->contact->mode;
      if (!onConveyor) {
        int32_t dx = 0;
        if (p->state >= s3 && p->state < s15) {
          dx = 2;
        } else if (p->state >= s16 && p->state < s8) {
          // Uneven strides of the second loop, 42 units over eleven frames including one slip back
          // of 20. Frames beyond the table do not move.
          static const int32_t table[11] = {5, 2, 11, 5, 4, 4, 8, 10, 3, -20, 10};
          const int32_t i = p->state - s16;
          dx = i >= 0 && i < 11 ? table[i] : 0;
        }
        const bool m = Mirrored(p);
        SetX(p, Add(p->x, m ? Neg(dx) : dx));
        // Going downhill, y drops by as much as x advances, so a stride of 11 also lowers the
        // creature by 11 and keeps it near the slope.
        const bool downhill = m ? p->contactAngle > 0 : p->contactAngle < 0;
        if (downhill && !(p->roleFlags & PR_GRAVITY_REVERSED) && (p->flags & PF_SURFACE_CONTACT)) {
          p->y = Add(p->y, dx);
          p->subY = Shl(p->y, 9);
        }
        p->velX = 0;
      }
    }
  } else if (p->state < s9) {
    // Whoever has fallen walks after recovering, even if it stood before.
    p->value = 1;
    p->state = Add(p->state, 1);
    if (p->state >= s9) p->state = s8 + 1;
  } else {
    p->state = Add(p->state, 1);
    // At s11 the creature gets up, unless BigContact set counter for a very hard landing; then the
    // frames run to the end and repeat from s51 without recovery.
    if (p->state == s11 && p->counter == 0)
      p->state = p->startState ? p->startState + 1 : p->value ? s25 : 0;
    else if (p->state >= count)
      p->state = s51;
  }
  StateChanged(p);
}

int32_t BigContact(Part* mover) {
  if (!mover) return 1;
  Part* self = mover->type == 54 ? mover : mover->contact;
  if (!self || self->type != 54) return 1;
  if (self != mover) self->value = 1;
  const int32_t s8 = Seq(54, 8), s9 = Seq(54, 9);
  if (self->state >= FrameCount(54)) return 1;
  // When the creature is the part touched, the angle is turned by half a circle to its own view
  // and wrapped to signed 16 bits: 0x1000 becomes 0x9000, that is -0x7000.
  const int32_t angle = self == mover ? mover->contactAngle : AsS16(Add(mover->contactAngle, 0x8000));
  if (self->state < s8) {
    const bool m = Mirrored(self);
    // A surface more than an eighth of a circle (0x2000) against the walking direction turns it
    // round.
    if ((!m && angle > 0x2000) || (m && angle < -0x2000)) {
      self->extFlags ^= PX_MIRROR_H;
      SetOutlineIndex(self, 0);
    }
  } else if (self->state < s9 && self == mover && (mover->flags & PF_SURFACE_CONTACT)) {
    const Part* floor = mover->contact;
    if (Abs(angle) < 0x4000 && !(floor && floor->type == 39)) {
      // A soft landing resumes at once; a harder one goes through the recovery frames, and velY of
      // 7169 or more sets counter, which rules out getting up.
      if (self->velY < 4096 && Abs(self->velX) < 3072) {
        self->state = self->startState ? self->startState + 1 : 0;
      } else {
        self->state = s9;
        if (self->velY >= 7169) self->counter = 1;
      }
      if (angle == 0) {
        self->velY = 0;
        if (!(floor && floor->type == 5 && floor->mode)) self->velX = 0;
      }
      StateChanged(self);
    }
  }
  return 1;
}

// ---- Turning walker (109) ------------------------------------------------------------------------------

void TurnerTick(Part* p) {
  const int32_t s2 = Seq(109, 2), s3 = Seq(109, 3), s4 = Seq(109, 4), s5 = Seq(109, 5), s6 = Seq(109, 6),
                count = FrameCount(109);
  // mode is a request left by contact. Turns (3 and 4) are cleared once taken; 1 and 2 stay set,
  // but the frames from s2 on keep them from being handled twice.
  if (p->state < s2 && p->mode) {
    switch (p->mode) {
      case 1:
        p->state = s2;
        p->outline = nullptr;
        break;
      case 2:
        // The effect part is optional: if none is created, the walker still goes on to its s5
        // frames.
        if (Part* fx = CreatePart(41)) {
          fx->flags |= PF_SPAWNED;
          InsertPartSorted(fx, &StaticPartList, 0);
          fx->x = fx->prevX = Sub(p->x, 10);
          fx->y = fx->prevY = Sub(p->y, 12);
          fx->subX = Shl(fx->x, 9);
          fx->subY = Shl(fx->y, 9);
          UpdateDrawPosition(fx);
        }
        p->state = s5;
        p->outline = nullptr;
        break;
      case 3:
        if (p->state < s3) {
          p->state = s4;
          if (p->velX > 0) p->velX = 0;
        }
        break;
      case 4:
        if (p->state < s3) {
          p->state = s3;
          if (p->velX < 0) p->velX = 0;
        }
        break;
      default: break;
    }
    if (p->mode >= 3) p->mode = 0;
    StateChanged(p);
    if (p->state >= s2) return;
  }
  const bool m = Mirrored(p);
  if (p->state < s3) {
    p->state = Add(p->state, 1);
    if (p->state >= s3) p->state = 0;
    // Speed changes by 64 a tick up to 512, so full speed from rest takes eight ticks.
    p->velX = m ? (p->velX + 64 > 512 ? 512 : p->velX + 64) : (p->velX - 64 < -512 ? -512 : p->velX - 64);
  } else if (p->state < s2) {
    if (m ? p->velX > 0 : p->velX < 0) p->velX = 0;
    p->state = Add(p->state, 1);
    // Each of the two turns ends where the next sequence begins, and only then is the facing
    // changed.
    if (p->state == s4 || p->state == s2) {
      p->state = 0;
      p->extFlags ^= PX_MIRROR_H;
      ByMirrorShape(p);
    }
  } else {
    // From here the walker falls by its own rule, gaining 512 a tick up to 4096. Frames before s5
    // hold on the last one, those from s6 repeat and activate parts in its box, and below y 400 it
    // leaves play.
    p->velY = p->velY + 512 > 4096 ? 4096 : p->velY + 512;
    p->state = Add(p->state, 1);
    if (p->state == s5) p->state = s5 - 1;
    if (p->state >= count) p->state = s6;
    if (p->state >= s6) ActivatePartsInBox(p, 0, p->shapeWidth, 0, p->shapeHeight);
    if (p->y > 400) LeavePlay(p);
  }
  StateChanged(p);
}

int32_t TurnerContact(Part* mover) {
  if (!mover) return 1;
  Part* other = mover->contact;
  if (mover->type == 109) {
    // Its own touch: it turns at whatever it meets.
    if (mover->mode == 0) mover->mode = Mirrored(mover) ? 3 : 4;
    return 1;
  }
  // Type 20 overrides a waiting turn; other parts can ask for a turn only when no request is
  // pending.
  if (other && other->type == 109) {
    if (mover->type == 20)
      other->mode = 2;
    else if (other->mode == 0)
      other->mode = Mirrored(other) ? 3 : 4;
  }
  return 1;
}

// ---- Catchers (61, 58, 66, 119) ----------------------------------------------------------------------------

struct EaterFrames {
  // p is the rest frame, q and h lead back to it, r starts the swallowing and u the throw.
  int32_t p, q, r, u, h;
};
EaterFrames Frames61(int32_t half) {
  if (half == 0) return {Seq(61, 1), Seq(61, 8), Seq(61, 4), Seq(61, 12), Seq(61, 5)};
  return {Seq(61, 6), Seq(61, 10), Seq(61, 11), Seq(61, 13), FrameCount(61)};
}
int32_t Half61(const Part* p) { return p->state >= Seq(61, 5) ? 1 : 0; }

// Types 42 and 54 are swallowed at edges 0 and 4. Other parts on edge 0 are thrown up and to the
// facing side, and a part rising fast into edge 3 sets off the throw frames but keeps its own
// speed.
int32_t EaterContact(Part* mover) {
  Part* p = mover ? mover->contact : nullptr;
  if (!p) return 1;
  const EaterFrames f = Frames61(Half61(p));
  const int32_t e = TouchedEdge(p, mover);
  if ((e == 0 || e == 4) && (mover->type == 42 || mover->type == 54)) {
    p->state = f.r;
    StateChanged(p);
    LeavePlay(mover);
    return 0;
  }
  if (e == 0 && !(mover->extFlags & PX_REVERSE_CONTACT)) {
    p->state = f.u;
    StateChanged(p);
    mover->velX = Add(mover->velX, Mirrored(p) ? -1536 : 1536);
    mover->velY = -5632;
    ClampSpeed(mover);
    return 0;
  }
  if (e == 3 && p->state >= f.p && mover->velY < -1024 && p->state < f.r) {
    p->state = f.u;
    StateChanged(p);
  }
  return 1;
}

void EaterTick(Part* p) {
  const EaterFrames f = Frames61(Half61(p));
  const int32_t before = p->state;
  if (p->state != f.p || AnimationOptionSet()) p->state = Add(p->state, 1);
  if (p->state == f.q || p->state == f.h) p->state = f.p;
  // Counting up to u means that another sequence has run out, while a throw is set to u directly
  // by EaterContact; only the former moves on to sequence 5.
  if (p->state == f.u && before != f.u) p->state = Seq(61, 5);
  StateChanged(p);
  // On the tick after a catch or throw, the trigger zones of static parts in a 16 wide strip above
  // the eater's facing end are tested.
  if (before == f.r || before == f.u) {
    const int32_t x1 = Mirrored(p) ? 64 : 0;
    FindPartsInRect(p, kStaticMask, x1, x1 + 16, -17, 0);
    TestTriggerZones(p, 0, x1, x1 + 16, -17, 0);
  }
}

// Catches type 54 only while it stands or walks, not when falling. Normally this works on the
// starting frame alone, but a hole placed on s4 goes on catching. mode 1 starts the frames, mode 2
// runs them until they repeat from s13.
void HoleTick(Part* p) {
  const int32_t s4 = Seq(58, 4), s8 = Seq(58, 8), s13 = Seq(58, 13), s14 = Seq(58, 14), count = FrameCount(58);
  if (p->state == p->startState || p->startState == s4) {
    FindPartsInRect(p, kMovingMask, 18, 20, 40, 50);
    for (Part* q = p->queryNext; q; q = q->queryNext) {
      if (q->type != 54 || q->state >= Seq(54, 8)) continue;
      LeavePlay(q);
      p->mode = 1;
      if (p->state > s4 && p->state < s14) p->state = s14;
    }
  }
  if (p->mode == 1) {
    p->mode = 2;
    p->state = (p->state > s4 && p->state < s14) ? s14 : Add(p->state, 1);
  } else if (p->mode == 2) {
    p->state = Add(p->state, 1);
    if (p->state == s4) p->state = s8;
    if (p->state == s14 || p->state >= count) p->state = s13;
  }
  StateChanged(p);
}

void TrapSetShape(Part* p) {
  if (!p) return;
  SetOutlineIndex(p, 0);
  p->mode = 0;
}

// A catch restarts the frames from 0; they stop on the last one, where mode returns to 0.
void TrapTick(Part* p) {
  FindPartsInRect(p, kMovingMask, 7, 10, 6, 11);
  for (Part* q = p->queryNext; q; q = q->queryNext) {
    if (q->type != 42 || Abs(Sub(q->x, p->x)) >= 14) continue;
    LeavePlay(q);
    p->mode = 1;
    p->state = 0;
  }
  if (p->mode) {
    if (p->state < FrameCount(66) - 1)
      p->state = Add(p->state, 1);
    else
      p->mode = 0;
  }
  StateChanged(p);
}

void ContainerSetShape(Part* p) {
  // Empty (0 to 7) and filled (8 to 15) states share outlines: 11 gives 3, and -1 gives 7.
  if (p) SetOutlineIndex(p, ((p->state % 8) + 8) % 8);
}

int32_t ContainerContact(Part* mover) {
  Part* p = mover ? mover->contact : nullptr;
  if (!p || mover->contactEdge != 0) return 1;
  LeavePlay(mover);
  // Adding 8 marks the container as filled and keeps its orientation. A filled one still takes
  // parts but does not change again.
  if (p->state < 8) {
    p->state = Add(p->state, 8);
    StateChanged(p);
  }
  return 0;
}

void ContainerFlip(Part* p, int32_t how) {
  FlipOrientation(p, how, [](int32_t s) { return s >= 7 || s < 0 ? 0 : s + 1; });
}

}  // namespace

bool WalkerUsesBodyBox(const Part* p) {
  if (!p || p->type != 12) return false;
  const WalkerFrames f = Frames12(Half12(p));
  return p->state == f.a || (p->state >= f.b && p->state < f.e);
}

bool Type42UsesBodyBox(const Part* p) { return p && p->type == 42 && p->state >= Frames42(Half42(p)).i; }

int32_t WalkerStartleState(Part* p) { return p ? Frames12(Half12(p)).f : 0; }

void CreatureLeavesPipe(Part* p, int32_t d) {
  if (!p) return;
  const bool horizontal = d == PIPE_RIGHT || d == PIPE_LEFT;
  if (p->type == 54) {
    const int32_t s8 = Seq(54, 8), s15 = Seq(54, 15), s25 = Seq(54, 25);
    if (p->state == Seq(54, 9)) p->state = p->prevState;
    if (horizontal) {
      // Restarts whichever of the two walks was under way from its opening frame.
      if (p->state >= s25 && p->state < s8) {
        p->state = p->state < s15 ? s25 : s15;
        if (d == PIPE_LEFT)
          p->extFlags |= PX_MIRROR_H;
        else
          p->extFlags &= ~PX_MIRROR_H;
      }
    } else if (p->state < Seq(54, 11)) {
      // Leaving vertically puts it in the falling loop; frames from sequence 11 on are kept.
      p->state = Add(s8, 1);
    }
    SetOutlineIndex(p, p->state >= FrameCount(54) ? 1 : 0);
  } else if (p->type == 109) {
    if (p->state == Seq(109, 3) || p->state == Seq(109, 4)) p->state = p->prevState;
    // Mirrored walks right.
    if (d == PIPE_RIGHT) p->extFlags |= PX_MIRROR_H;
    if (d == PIPE_LEFT) p->extFlags &= ~PX_MIRROR_H;
    ByMirrorShape(p);
  } else {
    return;
  }
  UpdateDrawPosition(p);
  // The previous draw position is matched to the new one, so the exit from the pipe does not count
  // as a move.
  p->prevDrawX = p->drawX;
  p->prevDrawY = p->drawY;
}

void ResetCreatureCountdowns() {
  // These variables outlive the parts, so without a reset the idle timing would depend on what ran
  // before.
  gWalkerIdle = 120;
  gCreatureIdle = 140;
  gBigSoundsLoaded = false;
}

void InstallCreatureBehaviours() {
  PartType* t = GetPartType(12);
  t->SetShape = ByMirrorShape;
  t->Tick = WalkerTick;
  t->OnContact = WalkerContact;
  t = GetPartType(42);
  t->SetShape = ByMirrorShape;
  t->Tick = SmallCreatureTick;
  t->OnContact = [](Part*) -> int32_t { return 1; };
  t = GetPartType(54);
  t->SetShape = BigSetShape;
  t->Tick = BigTick;
  t->OnContact = BigContact;
  t = GetPartType(109);
  t->SetShape = ByMirrorShape;
  t->Tick = TurnerTick;
  t->OnContact = TurnerContact;
  t = GetPartType(61);
  t->SetShape = ByMirrorShape;
  t->Tick = EaterTick;
  t->OnContact = EaterContact;
  GetPartType(58)->Tick = HoleTick;
  t = GetPartType(66);
  t->SetShape = TrapSetShape;
  t->Tick = TrapTick;
  t = GetPartType(119);
  t->SetShape = ContainerSetShape;
  t->OnContact = ContainerContact;
  t->Flip = ContainerFlip;
}
