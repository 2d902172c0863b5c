/*
 * Moves parts in units of 1/512 pixel and answers their contacts. ComputeTypeGravity first turns
 * the machine's air and gravity into per-type values that the other functions read. ApplyGravity
 * changes the velocity, then IntegrateMotion adds it to subX and subY and derives the whole pixels
 * x and y; the order matters because IntegrateMotion clears the reversed-gravity flag that both
 * read. The three responses take the touched part from contact, write new velocities, clamp them
 * and put the sub-pixel position back on a pixel edge.
 */
#include "game/machine/sim/physics.h"

#include "engine/core/soundroute.h"
#include "game/machine/model/fixed.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/files/machinefile.h"

namespace {

int32_t Larger(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t Smaller(int32_t a, int32_t b) { return a < b ? a : b; }

// Takes d off v towards zero without changing its sign.
int32_t TowardsZero(int32_t v, int32_t d) {
  if (v < 0) {
    v = Add(v, d);
    return v >= 0 ? 0 : v;
  }
  v = Sub(v, d);
  return v <= 0 ? 0 : v;
}

// Sub-pixel position on the pixel edge facing the motion.
void SnapToPixel(Part* p) {
  // Going right, the last unit inside the pixel is used, so x itself stays put: x = 10 gives 5631
  // going right and 5120 going left, and both shift back to 10. Y follows the sign of gravity, not
  // of the velocity.
  p->subX = p->velX < 0 ? Shl(p->x, 9) : Sub(Shl(Add(p->x, 1), 9), 1);
  p->subY = PartGravity(p) < 0 ? Shl(p->y, 9) : Sub(Shl(Add(p->y, 1), 9), 1);
}

int32_t TerminalSpeed(const Part* p) {
  const PartType* t = GetPartType(p->type);
  return t ? t->terminalSpeed : 0;
}

int32_t Clamp(int32_t v, int32_t limit) {
  if (v > limit) return limit;
  if (v < -limit) return -limit;
  return v;
}

}  // namespace

void ComputeAirAndGravity(int32_t air, int32_t gravity, int32_t& airStep, int32_t& gravityStep) {
  int32_t g = gravity;
  if (g < 140)
    g = Add(Asr(g, 2), 1);
  else if (g > 278)
    g = Shl(g, 1);
  int32_t a = air;
  // The scale jumps at 70: air 69 gives 34, air 70 gives 1120.
  a = a < 70 ? Asr(a, 1) : Shl(a, 4);
  airStep = a;
  gravityStep = g;
}

int32_t BuoyantGravity(int32_t density, int32_t airStep, int32_t gravityStep) {
  // Returning here also keeps 0 against 0 away from the divisions. Positive results sink and
  // negative ones rise: density 66 in air 33 with gravity 272 gives 272 - 136 = 136, density 0
  // gives -272.
  if (density == airStep) return 0;
  if (airStep < density) return Sub(gravityStep, Div(Mul(airStep, gravityStep), density));
  return Sub(Div(Mul(density, gravityStep), airStep), gravityStep);
}

void ComputeTypeGravity() {
  int32_t a, g;
  ComputeAirAndGravity(Machine.air, Machine.gravity, a, g);
  // Shared descriptors are set once per id that names them, with the same result.
  for (int32_t id = 0; id < kPartTypeCount; ++id) {
    PartType* t = PartTypeTable[id];
    t->gravity = BuoyantGravity(t->density, a, g);
    if (id == 20 || id == 43) {
      t->terminalSpeed = 0x3000;
      if (id == 20) t->gravity = 0;
    } else {
      // 9728 is 19 pixels a step; thicker air lowers it.
      t->terminalSpeed = Sub(9728, a);
    }
    if (id == 32 || id == 33 || id == 63 || id == 79 || id == 109) t->gravity = 0;
  }
}

void ClampSpeed(Part* p) {
  const int32_t limit = TerminalSpeed(p);
  // A negative limit leaves the speed alone, while a type without a descriptor has limit 0 and is
  // stopped. The axes are clamped separately, so a diagonal can exceed the limit.
  if (limit < 0) return;
  p->velY = Clamp(p->velY, limit);
  p->velX = Clamp(p->velX, limit);
}

void ApplyGravity(Part* p) {
  const int32_t g = PartGravity(p);
  p->velY = (p->roleFlags & PR_GRAVITY_REVERSED) ? Sub(p->velY, g) : Add(p->velY, g);
  ClampSpeed(p);
  p->momentum = Mul(Add(Abs(p->velX), Abs(p->velY)), p->weight);
}

void IntegrateMotion(Part* p) {
  p->subX = Add(p->subX, p->velX);
  p->subY = Add(p->subY, p->velY);
  if ((p->flags & PF_RESTING) && !(p->extFlags & PX_NO_REST_PRESS)) {
    int32_t g = PartGravity(p);
    if (p->roleFlags & PR_GRAVITY_REVERSED) g = Neg(g);
    // A resting part is pressed two pixels further along gravity, towards what it lies on. Zero
    // gravity counts as upward here.
    p->subY = g < 1 ? Sub(p->subY, 1024) : Add(p->subY, 1024);
  }
  p->roleFlags &= ~PR_GRAVITY_REVERSED;
  p->x = Asr(p->subX, 9);
  p->y = Asr(p->subY, 9);
  if (p->x < kWorldMin || p->x > kWorldMax || p->y < kWorldMin || p->y > kWorldMax) p->extFlags |= PX_OUT_OF_PLAY;
  UpdateDrawPosition(p);
}

void GetSurfaceProps(const Part* p, int32_t& elasticity, int32_t& friction) {
  elasticity = PartElasticity(p);
  friction = PartFriction(p);
}

int32_t SurfaceAngle(const Part* p, bool slide) {
  int32_t a = p->contactAngle;
  if (a == 0 && p->contact && p->contact->type == 136) a = -0x1000;
  // Only a level surface, facing either way, tips, and by 0x1000, a sixteenth of a turn. End A is
  // tested first, so it decides when both ends are 0.
  if ((a == 0 || a == -0x8000) && (!slide || Abs(p->velX) < 1024)) {
    if (p->contactEndA == 0)
      a += 0x1000;
    else if (p->contactEndB == 0)
      a -= 0x1000;
  }
  return a;
}

void SlideOnSurface(Part* p) {
  const Part* q = p->contact;
  if (!q) return;
  const int32_t g = PartGravity(p);
  const int32_t a = SurfaceAngle(p, true);
  const int32_t vs = p->velX;
  int32_t f;
  if (q->type == 5 && q->mode != 0)
    f = 256;
  else if (p->type == 87)
    f = PartFriction(p);
  else
    f = Larger(PartFriction(p), PartFriction(q));
  const int32_t c = CosQ14(Neg(a)), s = SinQ14(Neg(a));
  const int32_t G = Abs(g);
  const int32_t n = Asr(Mul(c, G), 14);
  const int16_t as = AsS16(a);
  // Speed adds to the load on the surface only when velocity and angle have the same sign.
  const int32_t t = ((vs > 0 && as > 0) || (vs < 0 && as < 0)) ? Asr(Mul(s, vs), 14) : 0;
  const int32_t force = Asr(Mul(Add(Abs(n), Abs(t)), f), 8);
  int32_t d = Asr(Mul(c, force), 14);
  // Any friction at all takes off at least 2 units, so slow parts do come to rest. On a level
  // surface with G = 136, f = 128 and no grip, force is 68 and d is 70: a speed of 1000 becomes
  // 930.
  if (f != 0) d = Add(Abs(d), (p->flags & PF_GRIP) ? 32 : 2);
  const int32_t along = Asr(Mul(Abs(c), Asr(Mul(s, G), 14)), 14);
  int32_t v = TowardsZero(Add(vs, along), d);
  p->velX = v;
  // Past a quarter turn the surface faces the other way, so the sign flips to keep velY following
  // the slope.
  const int32_t vv = (Add(a, 0x4000) & 0x8000) ? Neg(v) : v;
  p->velY = Asr(Mul(SinQ14(Neg(a)), vv), 14);
  ClampSpeed(p);
  if (Shl(p->x, 9) != p->subX) p->subX = v < 0 ? Shl(p->x, 9) : Sub(Shl(Add(p->x, 1), 9), 1);
  p->subY = g < 0 ? Shl(p->y, 9) : Sub(Shl(Add(p->y, 1), 9), 1);
}

void BounceOffSurface(Part* p) {
  const Part* q = p->contact;
  if (!q) return;
  const int32_t a = SurfaceAngle(p, false);
  int32_t vx = p->velX, vy = p->velY;
  // In the turned frame vy is the part of the velocity square to the surface; only that is
  // reversed before turning back.
  RotateVector(vx, vy, a);
  int32_t e = Smaller(PartElasticity(p), PartElasticity(q));
  if (p->type == 59 && e >= 128) e = PartElasticity(p);
  if (PartFriction(p) == 0)
    vy = Neg(vy);
  else
    vy = TowardsZero(Neg(Asr(Mul(vy, e), 8)), 64);
  RotateVector(vx, vy, Neg(a));
  p->velX = vx;
  p->velY = vy;
  ClampSpeed(p);
  SnapToPixel(p);
}

int32_t PartsAngle(const Part* a, const Part* b) {
  auto cy = [](const Part* p) {
    if (p->type == 79) return p->y + 19;
    if (p->type == 11) return p->y + 16;
    return p->y + p->height / 2;
  };
  const int32_t cxa = a->x + a->width / 2, cxb = b->x + b->width / 2;
  return Atan2Angle(Sub(cxa, cxb), Sub(cy(b), cy(a)));
}

void CollideParts(Part* pa) {
  Part* pb = pa->contact;
  if (!pb) return;
  if (pa->type == 63 && pb->type == 63) GKPlaySound(3063);
  auto isCarrier = [](const Part* p) { return p->type == 17 || p->type == 108 || p->type == 11; };
  Part* carrier = nullptr;
  Part* other = nullptr;
  if (isCarrier(pa)) {
    carrier = pa;
    other = pb;
  } else if (isCarrier(pb)) {
    carrier = pb;
    other = pa;
  }
  bool onTop = false;
  if (carrier) {
    if (carrier->type == 11)
      onTop = other->y + other->height < carrier->y + 30;
    else
      onTop = carrier->y + carrier->height - 14 < other->y;
  }
  const int32_t angle = Sub(PartsAngle(pa, pb), 0x4000);
  int32_t u1 = pa->velX, w1 = pa->velY, u2 = pb->velX, w2 = pb->velY;
  RotateVector(u1, w1, angle);
  RotateVector(u2, w2, angle);
  const bool away = u1 <= 0;
  // A part that is not approaching is treated as if it were, so the other still gets a push; its
  // own velocity is then kept unless a carrier is involved.
  if (away) u1 = Neg(u1);
  const int32_t m1 = pa->weight, m2 = pb->weight, m = Add(m1, m2);
  // Weights from files can be 0 or negative; then nothing is exchanged.
  if (m > 0) {
    const int32_t m1e = Asr(Mul(m1, 192), 8), m2e = Asr(Mul(m2, 192), 8);
    // Momentum is shared along the line of centres with 3/4 of the closing speed given back.
    // Weights of 100 with u1 = 400 and u2 = 0 give n1 = 50 and n2 = 350; the sideways parts w1 and
    // w2 are unchanged.
    const int32_t n1 = Div(Sub(Add(Add(Mul(m1, u1), Mul(m2, u2)), Mul(m2e, u2)), Mul(m2e, u1)), m);
    const int32_t n2 = Div(Sub(Add(Add(Mul(m1, u1), Mul(m1e, u1)), Mul(m2, u2)), Mul(m1e, u2)), m);
    int32_t a1 = n1, b1 = w1, a2 = n2, b2 = w2;
    RotateVector(a1, b1, Neg(angle));
    RotateVector(a2, b2, Neg(angle));
    if (!away || carrier) {
      pa->velX = a1;
      pa->velY = b1;
    }
    pb->velX = a2;
    pb->velY = b2;
  }
  if (carrier) {
    const int32_t l = carrier->x, centre = l + carrier->width / 2, rightIn = l + carrier->width - 6;
    const int32_t oc = other->x + other->width / 2;
    if (!onTop) {
      // Inside the rims the other part is sent towards the centre and the carrier stops; outside
      // them the two are driven apart. With l = 100 and width 40, oc = 110 goes right, 125 left,
      // and 136 goes right while the carrier goes left.
      if (l + 5 < oc && (oc < centre || oc >= rightIn)) {
        other->velX = Abs(other->velX);
        carrier->velX = oc < rightIn ? 0 : Neg(Abs(carrier->velX));
      } else {
        other->velX = Neg(Abs(other->velX));
        carrier->velX = l + 5 < oc ? 0 : Abs(carrier->velX);
      }
    } else {
      other->velX = oc < centre ? Neg(Abs(other->velX)) : Abs(other->velX);
    }
  }
  ClampSpeed(pa);
  ClampSpeed(pb);
  SnapToPixel(pa);
  SnapToPixel(pb);
}
