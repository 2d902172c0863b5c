/*
 * Gives rolling, bouncing and self-moving parts their tick, contact and outline hooks, which
 * InstallRollingBehaviours enters in the part type table. Contact hooks change speeds or set mode,
 * state and counter, and the tick hooks play these out frame by frame. Rolling parts instead
 * derive their frame from the distance covered, which is summed up in value. The fidget countdown
 * and the trampoline's end frame are shared by all parts of their type, not kept in the part.
 */
#include "game/machine/behaviours/rolling.h"

#include "game/machine/behaviours/shared.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/fixed.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/part.h"
#include "game/machine/model/partanim.h"
#include "game/machine/sim/physics.h"
#include "game/machine/sim/spatial.h"
#include "game/machine/sim/tension.h"

namespace {

// Each resting part of the type takes 1 off per tick, so with three of them 120 lasts about 40
// ticks, and the part that brings it to 0 is the one that moves.
int32_t gFidget = 120;  // type 43, shared by every part of the type

bool RollsDouble(int32_t type) { return type == 28 || type == 44; }

void RollSetShape(Part* p) {
  if (!p) return;
  SetOutlineIndex(p, 0);
  p->value = 0;
  p->counter = 0;
}

// The counter is the turn per tick and value the total. A resting part turns by its real change of
// x, one in surface contact by its speed. In the air neither branch applies, so the counter stays
// and the part goes on spinning at its last rate.
void RollTick(Part* p) {
  int32_t d;
  if (p->flags & PF_RESTING) {
    d = Sub(p->x, p->prevX);
    p->counter = RollsDouble(p->type) ? Mul(2, d) : d;
  } else if (p->flags & PF_SURFACE_CONTACT) {
    // A position unit is 512 speed units, so a speed of 1024 gives 2. Types 28 and 44 turn by that
    // 2, the others by 1, the same two to one ratio as at rest.
    d = Asr(p->velX, 9);
    p->counter = RollsDouble(p->type) ? d : Div(d, 2);
  }
  d = p->counter;
  p->value = Add(p->value, d);
  p->state = RollFrame(p->value, p->type == 9 ? 16 : 8);
  StateChanged(p);
}

void FidgetTick(Part* p) {
  if (!AnimationOptionSet()) return;
  if (p->state != 0) {
    p->state = Add(p->state, 1);
    if (p->state >= FrameCount(p->type)) p->state = 0;
  } else {
    gFidget = Sub(gFidget, 1);
    if (gFidget <= 0) {
      p->state = 1;
      // The next wait is 40 to 239 counts.
      gFidget = static_cast<int32_t>(NextRandom() % 200 + 40);
    }
  }
  StateChanged(p);
}

// Each component 1/256 slower, then 8 closer to 0 without crossing it.
int32_t Drag(int32_t v) {
  // Example: 1000 loses 3 and then 8, leaving 989. Speeds of 8 or less end at 0, so the part
  // really comes to a halt.
  v = Sub(v, Asr(v, 8));
  if (v > 8) return v - 8;
  if (v < -8) return v + 8;
  return 0;
}

void DragTick(Part* p) {
  // Without gravity there is no drag either, and the part keeps its speed.
  if (Machine.gravity == 0) return;
  p->velX = Drag(p->velX);
  p->velY = Drag(p->velY);
}

// ---- Projectile (20) ---------------------------------------------------------------

constexpr int32_t kProjectileSpeed = 0x3000;

void ProjectileTick(Part* p) {
  if (p->state == 0) {
    // Flight is recognised by the exact speed. As soon as anything has changed it, the projectile
    // loses its outline vertices, stops, and goes on to its end frames.
    if (p->velX == kProjectileSpeed) {
      p->extFlags &= ~PX_MIRROR_H;
    } else if (p->velX == -kProjectileSpeed) {
      p->extFlags |= PX_MIRROR_H;
    } else {
      p->vertexCount = 0;
      p->velX = p->velY = 0;
      p->state = 1;
      StateChanged(p);
    }
    ActivatePartsInBox(p, 0, 24, 0, 12);
    return;
  }
  // The end frames run until the next sequence would begin. Stepping back one keeps the last of
  // them as the picture when the part leaves play.
  if (StartsSequence(p->type, p->state)) {
    p->state = Sub(p->state, 1);
    UpdateDrawPosition(p);
    LeavePlay(p);
    return;
  }
  p->state = Add(p->state, 1);
  StateChanged(p);
}

void ByMirrorSetShape(Part* p) {
  if (p) SetOutlineIndex(p, MirrorIndex(p));
}

// What a projectile switches on. Charges (19, 55) should explode at once;
// until their family is built they are switched on (mode 1) for their own
// behaviour to go off.
void SwitchOnByProjectile(Part* other) {
  switch (other->type) {
    case 4: other->mode = 1; break;
    case 79:
    case 109: other->mode = 2; break;
    case 19:
    case 55: other->mode = 1; break;
    default: break;
  }
}

// Acts on the part that touched, not on its contact. Should the mover be the projectile itself,
// its type matches no case and nothing is switched.
int32_t ProjectileContact(Part* mover) {
  if (mover) SwitchOnByProjectile(mover);
  return 1;
}

// ---- Holiday parts (32, 33, 34, 65) --------------------------------------------------

void Shape32(Part* p) {
  if (!p) return;
  // The outline exists only at state 0. Tick32 wraps to state 1 and not 0, so once switched on the
  // part stays without one.
  if (p->state == 0)
    SetOutlineIndex(p, 0);
  else
    p->outline = nullptr;
}

int32_t TouchSwitchesOn(Part* mover) {
  if (mover && mover->contact) mover->contact->mode = 1;
  return 1;
}

void Tick32(Part* p) {
  if (!p->mode) return;
  p->state = Add(p->state, 1);
  if (p->state >= FrameCount(p->type)) p->state = 1;
  StateChanged(p);
  p->value = Sub(p->value, 1);
  if (p->value <= 0) {
    // A new random drift is chosen every 20 to 219 ticks, with each speed component between -512
    // and 511.
    p->value = static_cast<int32_t>(NextRandom() % 200 + 20);
    p->velX = static_cast<int32_t>(NextRandom() & 1023) - 512;
    p->velY = static_cast<int32_t>(NextRandom() & 1023) - 512;
  }
  Shape32(p);
}

void Tick33(Part* p) {
  p->velX = (p->extFlags & PX_MIRROR_H) ? 512 : -512;
  p->state = Add(p->state, 1);
  if (p->state >= FrameCount(p->type)) p->state = 0;
  StateChanged(p);
}

// Handles both roles: type 33 as the part that moved, or as the part that was touched. The two
// branches bring the parts and the angle to a common form for the test at the end.
int32_t Contact33(Part* mover) {
  if (!mover) return 1;
  Part* self;
  Part* other;
  int32_t angle;
  if (mover->type == 33) {
    // Its own call: it turns round at every touch.
    self = mover;
    mover->extFlags ^= PX_MIRROR_H;
    ByMirrorSetShape(mover);
    other = mover->contact;
    // Turned by half a circle, so that the angle means the same as when the other part did the
    // touching.
    angle = Add(mover->contactAngle, 0x8000);
  } else {
    self = mover->contact;
    other = mover;
    angle = mover->contactAngle;
  }
  if (!self || !other) return 1;
  const bool top = (angle & 0x8000) != 0;
  const bool mirrored = (self->extFlags & PX_MIRROR_H) != 0;
  // The mirroring is read after the turn above, so in its own call the part is judged by its new
  // direction.
  if ((other->type == 4 || other->type == 79 || other->type == 109) && top != mirrored)
    other->mode = other->type == 79 ? 2 : 1;
  return 1;
}

void Tick34(Part* p) {
  if (p->mode) {
    p->state = Add(p->state, 1);
    if (p->state >= FrameCount(p->type)) p->state = 1;
  } else {
    p->state = 0;
  }
  StateChanged(p);
}

int32_t Contact65(Part* mover) {
  if (mover && mover->contact) {
    mover->contact->mode = 1;
    // Four full runs of the animation. A further touch refills the count without restarting the
    // current run.
    mover->contact->counter = 4;
  }
  return 1;
}

void Tick65(Part* p) {
  if (!p->mode) return;
  p->state = Add(p->state, 1);
  if (p->state >= FrameCount(p->type)) {
    p->state = 0;
    p->counter = Sub(p->counter, 1);
    if (p->counter <= 0) p->mode = 0;
  }
  StateChanged(p);
}

// ---- Trampoline (39), squashy part (59), bumper (64) ------------------------------------

FrameConstants<1> gTrampoline;  // S(4): end of the bounce

int32_t BounceEnd() {
  gTrampoline.Fill([](int32_t* v) { v[0] = GetPartSequenceStart(39, 4); });
  return gTrampoline.v[0];
}

void Shape39(Part* p) {
  BounceEnd();
  if (p) SetOutlineIndex(p, 0);
}

int32_t Contact39(Part* mover) {
  Part* t = mover ? mover->contact : nullptr;
  // Only a part meeting edge 0 from the normal side bounces; other touches leave the trampoline
  // alone.
  if (!t || mover->contactEdge != 0 || (mover->extFlags & PX_REVERSE_CONTACT)) return 1;
  t->mode = 1;
  t->state = 0;
  StateChanged(t);
  mover->contact = nullptr;
  mover->flags &= ~PF_RESTING;
  // Drops the fraction of the position, so the bounce starts from the whole y.
  mover->subY = Shl(mover->y, 9);
  // Always upward and 2048 faster than before: a fall at 3000 becomes -5048. Repeated bounces
  // therefore grow until ClampSpeed limits them.
  mover->velY = Sub(Neg(Abs(mover->velY)), 2048);
  ClampSpeed(mover);
  return 0;
}

void Tick39(Part* p) {
  if (!p->mode) return;
  const int32_t end = BounceEnd();
  if (p->state < end) {
    p->state = Add(p->state, 1);
    StateChanged(p);
  }
  // Tested after the step, so mode clears on the tick that reaches the last frame. That frame
  // stays until the next contact sets the state to 0.
  if (p->state >= end) p->mode = 0;
}

int32_t Contact59(Part* mover) {
  // Only the part's own movement squashes it. Angles other than the four exact quarter turns leave
  // the state as it was, and the next tick returns it to 0.
  if (!mover || mover->type != 59) return 1;
  const int32_t a = static_cast<uint16_t>(mover->contactAngle);
  if (a == 0 || a == 0x8000)
    mover->state = 2;
  else if (a == 0x4000 || a == 0xC000)
    mover->state = 1;
  StateChanged(mover);
  return 1;
}

void Tick59(Part* p) {
  if (p->state != 0) {
    p->state = 0;
    StateChanged(p);
  }
}

constexpr int32_t kBumperSpeed = 7168;

int32_t Contact64(Part* mover) {
  Part* b = mover ? mover->contact : nullptr;
  if (!b) return 1;
  // The speed is set to 7168 along the angle between the two parts, however fast the mover came
  // in.
  SetVelocityByAngle(mover, PartsAngle(b, mover), kBumperSpeed);
  StrikeWalker(mover);
  b->mode = 1;
  b->counter = 0;
  return 0;
}

// Frames 1, 2, 2, then back to rest.
void Tick64(Part* p) {
  if (p->mode) {
    static constexpr int32_t kFrames[3] = {1, 2, 2};
    // A counter outside 0 to 2 uses the last entry, so the table is not read out of bounds.
    p->state = kFrames[p->counter < 0 || p->counter > 2 ? 2 : p->counter];
    p->counter = Add(p->counter, 1);
    if (p->counter >= 3) p->mode = 0;
  } else {
    p->state = 0;
  }
  StateChanged(p);
}

}  // namespace

int32_t RollFrame(int32_t total, int32_t frames) {
  // Six units of total make one frame. The unsigned cast makes backward rolling wrap: -6 gives -1,
  // which modulo 8 is 7. This holds for the 8 and 16 used here because they divide 2^32; frames
  // must not be 0.
  const uint32_t q = static_cast<uint32_t>(Div(total, 6));
  return static_cast<int32_t>(q % static_cast<uint32_t>(frames));
}

void ResetRollingCountdowns() { gFidget = 120; }

void InstallRollingBehaviours() {
  for (int32_t id : {0, 9, 28, 44, 68}) {
    PartType* t = GetPartType(id);
    t->Tick = RollTick;
    t->SetShape = RollSetShape;
  }
  GetPartType(43)->Tick = FidgetTick;
  GetPartType(63)->Tick = DragTick;
  PartType* t = GetPartType(20);
  t->Tick = ProjectileTick;
  t->SetShape = ByMirrorSetShape;
  t->OnContact = ProjectileContact;
  t = GetPartType(32);
  t->SetShape = Shape32;
  t->OnContact = TouchSwitchesOn;
  t->Tick = Tick32;
  t = GetPartType(33);
  t->SetShape = ByMirrorSetShape;
  t->OnContact = Contact33;
  t->Tick = Tick33;
  GetPartType(34)->Tick = Tick34;
  t = GetPartType(65);
  t->OnContact = Contact65;
  t->Tick = Tick65;
  t = GetPartType(39);
  t->SetShape = Shape39;
  t->OnContact = Contact39;
  t->Tick = Tick39;
  t = GetPartType(59);
  t->OnContact = Contact59;
  t->Tick = Tick59;
  t = GetPartType(64);
  t->OnContact = Contact64;
  t->Tick = Tick64;
  // Emptied at each install, so that no end frame from an earlier one is carried over.
  gTrampoline = {};
}
