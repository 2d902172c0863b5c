/*
 * Runs gears, motors and the machines that belts drive. A motor writes a signed drive into the
 * mode of the wheel at the other end of its belt: the sign is the direction, the size the speed. A
 * driven gear first spreads this through meshed neighbours and belts with PropagateDrive, which
 * also detects jams, and then turns the reached gears and spends their drive in AdvanceGearFrames.
 * The conveyor and the launcher act on the mode they were given. PX_TICKED keeps the spread from
 * entering a gear twice.
 */
#include "game/machine/behaviours/gears.h"

#include "engine/core/memory.h"
#include "game/machine/behaviours/partsounds.h"
#include "game/machine/behaviours/shared.h"
#include "game/machine/model/fixed.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/partanim.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/rope.h"
#include "game/machine/sim/simhooks.h"
#include "game/machine/sim/spatial.h"

namespace {

int32_t Seq(int32_t type, int32_t id) { return GetPartSequenceStart(type, id); }

// Equal remembered frames mean that the gear stood still. An undriven gear returns early from its
// tick and writes nothing to its belt partner, unlike the motors, so the conveyor and the launcher
// need this test to stop.
bool DidNotTurn(const Part* q) { return IsGear(q) && q->prevState == q->prevState2; }

// The drive a driver puts on its belt partner this step.
void DrivePartner(Part* p, int32_t drive) {
  Part* q = OtherBeltWheel(p);
  if (q && !(q->extFlags & PX_TICK_FIRST)) q->mode = drive;
}

void SetAnchor(Part* p, int32_t xPlain, int32_t xMirrored, int32_t y, int32_t r) {
  p->beltAnchorX = static_cast<int8_t>((p->extFlags & PX_MIRROR_H) ? xMirrored : xPlain);
  p->beltAnchorY = static_cast<int8_t>(y);
  p->beltRadius = r;
}

// Idle animation over frames 1 to end - 1, started when the countdown
// (kept in `counter`) goes below 0.
void IdleTick(Part* p, int32_t end) {
  if (p->state != 0) {
    p->state = Add(p->state, 1);
    if (p->state >= end) p->state = 0;
  } else {
    p->counter = Sub(p->counter, 1);
    if (p->counter < 0 && end > 1) {
      p->state = 1;
      p->counter = static_cast<int32_t>(NextRandom() % 200 + 40);
    }
  }
  StateChanged(p);
}

// ---- Gears (14, 86) ------------------------------------------------------------------

// Offsets (R, L, C) of the meshing table by own and other size.
struct MeshOffsets {
  int32_t r, l, c;
};
// Offsets are the own position minus the other's, and c lines up the centres of unequal gears. For
// a 14 beside an 86, r = -32 and c = -8 mean that the small gear lies 32 to the right and 8 lower.
MeshOffsets Mesh(int32_t own, int32_t other) {
  if (own == 14) return other == 14 ? MeshOffsets{-32, 32, 0} : MeshOffsets{-32, 16, -8};
  return other == 86 ? MeshOffsets{-16, 16, 0} : MeshOffsets{-16, 32, 8};
}

void GearSetShape(Part* p) {
  if (!p) return;
  if (p->type == 14)
    SetAnchor(p, 15, 15, 16, 3);
  else
    SetAnchor(p, 6, 6, 7, 1);
  SetOutlineIndex(p, 0);
  // Links 0 to 3 are the neighbours to the left, right, above and below. Only this gear's side is
  // rebuilt; a neighbour's links change when its own shape is set. Positions must match exactly,
  // so a gear one unit off does not mesh.
  for (int32_t i = 0; i < 4; ++i) p->links[i] = nullptr;
  for (Part* q = FirstPart(kStaticMask); q; q = NextPart(q, 0)) {
    if (q == p || !IsGear(q)) continue;
    const MeshOffsets m = Mesh(p->type, q->type);
    const int32_t dx = Sub(p->startX, q->startX), dy = Sub(p->startY, q->startY);
    if (dx == m.r && dy == m.c) p->links[1] = q;
    if (dx == m.l && dy == m.c) p->links[0] = q;
    if (dx == m.c && dy == m.l) p->links[2] = q;
    if (dx == m.c && dy == m.r) p->links[3] = q;
  }
}

void AdvanceGearFrames(Part* p, int32_t jam, int32_t depth) {
  if (p->mode > 0) {
    if (!AnimationOptionSet())
      p->state = p->state == 2 ? 1 : 2;
    else
      p->state = p->state == 1 ? 2 : p->state == 2 ? 3 : p->state == 3 ? 1 : 2;
  } else if (p->mode < 0) {
    if (!AnimationOptionSet())
      p->state = p->state == 2 ? 1 : 2;
    else
      p->state = p->state == 3 ? 2 : p->state == 2 ? 1 : 3;
  }
  StateChanged(p);
  // The spent drive moves to counter, where GearContact reads the direction of turning. Clearing
  // mode is what ends the walk, as parts with mode 0 are skipped.
  p->counter = p->mode;
  p->mode = 0;
  // Each gear is reached once (its drive is spent), and a train holds at
  // most the pool's parts.
  if (depth > kPartPoolSize) return;
  Part* next[5] = {p->links[0], p->links[1], p->links[2], p->links[3], OtherBeltWheel(p)};
  for (Part* q : next) {
    if (!q || q->mode == 0 || (q->extFlags & PX_TICK_FIRST)) continue;
    // In a jam the drive is dropped before the neighbour is advanced, so its frame holds and its
    // counter becomes 0, which also stops it pushing parts.
    if (jam) q->mode = 0;
    if (IsGear(q)) AdvanceGearFrames(q, jam, depth + 1);
  }
}

void GearTick(Part* p) {
  if (p->mode == 0) return;
  p->extFlags |= PX_TICKED;
  int32_t jam = 0;
  // This pass must finish before any frame turns, since a jam can show up at the last link.
  for (int32_t i = 0; i < 4; ++i)
    if (p->links[i]) jam = PropagateDrive(p, p->links[i], 2, jam);
  if (jam) p->mode = 0;
  AdvanceGearFrames(p, jam, 0);
}

int32_t GearContact(Part* mover) {
  Part* g = mover ? mover->contact : nullptr;
  if (!g || g->counter == 0) return 1;
  switch (mover->type) {
    case 4:
    case 109: mover->mode = 1; return 1;
    case 79: mover->mode = 2; return 1;
    default: break;
  }
  int32_t d = mover->contactEdge & 7;
  // The table holds the push for positive turning by contact edge, and the other direction takes
  // the opposite entry. Edge 0 pushes x by 4096; with a negative counter entry 4 pushes it by
  // -4096.
  if (g->counter <= 0) d = (d + 4) & 7;
  constexpr int32_t p = 4096, h = 2048;
  static const int32_t push[8][2] = {{p, 0}, {h, h}, {0, p}, {-h, h}, {-p, 0}, {-h, -h}, {0, -p}, {h, -h}};
  if (push[d][0]) CappedPush(mover->velX, push[d][0]);
  if (push[d][1]) CappedPush(mover->velY, push[d][1]);
  return 1;
}

// ---- Belt (8) ------------------------------------------------------------------------------

int32_t BeltSetup(Part* p) {
  if (!p) return 1;
  // Setup may run again on the same part: an existing record is kept.
  if (!p->belt) p->belt = static_cast<BeltRecord*>(GKAlloc(sizeof(BeltRecord), GK_ALLOC_ZERO));
  if (!p->belt) return 0;
  p->belt->beltPart = p;
  return 1;
}

// ---- Timed motor (6) -------------------------------------------------------------------

void MotorSetShape(Part* p) {
  if (!p) return;
  SetAnchor(p, 37, 11, 11, 6);
  SetOutlineIndex(p, 0);
}

int32_t MotorContact(Part* mover) {
  if (mover && mover->contact) StartTimedMotor(mover->contact);
  return 1;
}

// While running it drives its belt partner at 2 or -2 and takes 1 from value each tick, so the 100
// from StartTimedMotor gives 100 driving ticks. The last of them clears mode, and the next tick
// writes 0 to the partner.
void MotorTick(Part* p) {
  const int32_t run = Seq(6, 6);
  if (p->mode) {
    DrivePartner(p, Mul(2, p->mode));
    if (p->state < run)
      p->state = run;
    else
      StepLoop(p, run, FrameCount(6));
    StateChanged(p);
    p->value = Sub(p->value, 1);
    if (p->value <= 0) {
      p->mode = 0;
      p->state = 0;
      StateChanged(p);
    }
    return;
  }
  DrivePartner(p, 0);
  // A walker passing close by switches it on.
  FindPartsNearPart(p, kMovingMask, -16, 16, 0, 0);
  for (Part* q = p->queryNext; q; q = q->queryNext)
    if (q->type == 12 && (q->velX || q->velY)) {
      StartTimedMotor(p);
      return;
    }
  if (AnimationOptionSet()) IdleTick(p, run);
}

// ---- Windmill (40) and switched motor (50) ------------------------------------------------

void WindmillSetShape(Part* p) {
  if (!p) return;
  SetAnchor(p, 23, 26, 29, 3);
  SetOutlineIndex(p, 0);
}

void WindmillTick(Part* p) {
  // The count has to be renewed to keep it turning: from 3 it drives for two ticks, and on the
  // third, entered with 1, it stops the partner.
  const int32_t before = p->counter;
  if (before > 0) p->counter = Sub(before, 1);
  if (before > 1) {
    DrivePartner(p, (p->extFlags & PX_MIRROR_H) ? -2 : 2);
    if (AnimationOptionSet()) StepLoop(p, 1, FrameCount(40));
  } else {
    DrivePartner(p, 0);
  }
}

void SwitchedMotorSetShape(Part* p) {
  if (!p) return;
  SetAnchor(p, 9, 56, 29, 7);
  SetOutlineIndex(p, 0);
}

void SwitchedMotorTick(Part* p) {
  if (!p->mode) {
    DrivePartner(p, 0);
    if (p->state != p->startState) {
      p->state = p->startState;
      StateChanged(p);
    }
    return;
  }
  DrivePartner(p, (p->extFlags & PX_MIRROR_H) ? -2 : 2);
  PlayPartSound(p, 50);
  const int32_t loop = NextSequenceStart(50, 2);
  if (p->state < loop) {
    p->state = loop;
    StateChanged(p);
  } else {
    StepLoop(p, loop, FrameCount(50));
  }
}

// ---- Creature motor (31) -------------------------------------------------------------------

struct CreatureFrames {
  // As the tick uses them, frames below s4 are idle, s4 starts the motor up, s5 to s7 is the
  // running loop, s7 to s8 shows it struck while active and s8 to count struck while idle.
  int32_t s3, s4, s5, s7, s8, s9, count;
};
CreatureFrames Frames31() {
  return {Seq(31, 3), Seq(31, 4), Seq(31, 5), Seq(31, 7), Seq(31, 8), Seq(31, 9), FrameCount(31)};
}

void CreatureMotorTies(Part* p) {
  const CreatureFrames f = Frames31();
  const bool m = (p->extFlags & PX_MIRROR_H) != 0;
  // The rope's end sits differently in the two poses, so the tie follows the frame and is
  // refreshed on each tick.
  if (p->state < f.s4 || p->state == f.s8) {
    p->tiePoints[0][0] = static_cast<int8_t>(m ? 3 : 98);
    p->tiePoints[0][1] = 66;
  } else {
    p->tiePoints[0][0] = static_cast<int8_t>(m ? 9 : 92);
    p->tiePoints[0][1] = 71;
  }
}

void CreatureMotorSetShape(Part* p) {
  if (!p) return;
  SetAnchor(p, 41, 60, 66, 7);
  SetOutlineIndex(p, MirrorIndex(p));
  CreatureMotorTies(p);
}

bool Running31(const Part* p, const CreatureFrames& f) { return p->state >= f.s9 && p->state < f.s7; }

int32_t CreatureMotorContact(Part* mover) {
  Part* p = mover ? mover->contact : nullptr;
  if (!p || p->value != 0) return 1;
  const CreatureFrames f = Frames31();
  const int32_t edge = TouchedEdge(p, mover);
  // Edges 0 to 4 stun it for 48 ticks, during which further contact is ignored. The frame range
  // chosen here is how CreatureMotorTick knows afterwards whether to run again (below s8) or go
  // back to idle.
  if (edge >= 0 && edge <= 4) {
    p->value = 48;
    p->mode = 0;
    p->state = p->state < f.s4 ? f.s8 : f.s7;
    StateChanged(p);
  } else if (edge == 5 && Running31(p, f)) {
    mover->value = Add(mover->value, (p->extFlags & PX_MIRROR_H) ? 2048 : -2048);
  }
  return 1;
}

void CreatureMotorTick(Part* p) {
  const CreatureFrames f = Frames31();
  if (p->value != 0) {
    const int32_t before = p->value;
    p->value = Sub(before, 1);
    if (before > 1) {
      p->state = Add(p->state, 1);
      if (p->state == f.s8) p->state = f.s7;
      if (p->state >= f.count) p->state = f.s8;
    }
    if (p->value == 0) {
      if (p->state < f.s8) {
        p->mode = (p->extFlags & PX_MIRROR_H) ? 1 : -1;
        p->state = f.s5;
      } else {
        p->state = 0;
      }
    }
  } else if (p->mode) {
    // One short, because the next line adds 1 and the run has to begin at s4.
    if (p->state < f.s4) p->state = f.s4 - 1;
    p->state = Add(p->state, 1);
    if (p->state >= f.s7) p->state = f.s5;
  } else if (AnimationOptionSet()) {
    IdleTick(p, f.s4);
  }
  StateChanged(p);
  DrivePartner(p, Running31(p, f) ? Mul(2, p->mode) : 0);
  CreatureMotorTies(p);
}

int32_t CreatureMotorPull(Part*, Part* pulled, int32_t, int32_t bits, int32_t, int32_t) {
  if (!pulled) return 1;
  if ((bits & 7) == 1) return CountRopePull(pulled, bits);
  if ((bits & 6) == 2) return 1;
  const CreatureFrames f = Frames31();
  // Only this kind of pull can start the motor, from idle or from frame s8. Moving s8 to s7 turns
  // a blow taken while idle into one that ends in running, since the tick resumes below s8. With
  // bit 0x8000 set the answer is still 0, but mode is left alone.
  if ((bits & 6) == 4) {
    if (pulled->state == f.s8) {
      if (!(bits & kPullAskOnly)) pulled->state = f.s7;
    } else if (pulled->mode || pulled->state >= f.s4) {
      return 1;
    }
  }
  if ((bits & 0x8006) == 4 && pulled->mode == 0) {
    pulled->mode = (pulled->extFlags & PX_MIRROR_H) ? 1 : -1;
    return 0;
  }
  return (bits & 6) == 4 ? 0 : 1;
}

// ---- Conveyor (5) ---------------------------------------------------------------------------

struct ConveyorFrames {
  int32_t r[6], w[5];
};
ConveyorFrames Frames5() {
  ConveyorFrames f{};
  // Rest and moving sequences alternate, so each start is found from the one before, beginning at
  // r[0] = 0. The extra r[5] serves as the end of the largest size.
  for (int32_t i = 0; i < 5; ++i) {
    f.w[i] = NextSequenceStart(5, f.r[i]);
    f.r[i + 1] = NextSequenceStart(5, f.w[i]);
  }
  return f;
}

void ConveyorSetShape(Part* p) {
  if (!p) return;
  const int32_t i = ConveyorSizeIndex(p->shapeWidth);
  const ConveyorFrames f = Frames5();
  p->state = p->startState = f.r[i];
  p->mode = p->startMode = 0;
  SetOutlineIndex(p, i);
  static const int32_t anchor[5][3] = {{16, 8, 7}, {23, 9, 6}, {32, 9, 6}, {41, 8, 7}, {47, 9, 6}};
  SetAnchor(p, anchor[i][0], anchor[i][0], anchor[i][1], anchor[i][2]);
  UpdateDrawPosition(p);
}

void ConveyorResize(Part* p) {
  if (!p) return;
  // The size index is worked out from shapeWidth, so the new size has to be copied before the
  // shape is set.
  p->shapeWidth = p->width;
  p->shapeHeight = p->height;
  ConveyorSetShape(p);
}

void ConveyorTick(Part* p) {
  if (p->mode && DidNotTurn(OtherBeltWheel(p))) p->mode = 0;
  if (!p->mode) return;
  const int32_t i = ConveyorSizeIndex(p->shapeWidth);
  const ConveyorFrames f = Frames5();
  const bool option = AnimationOptionSet();
  if (p->mode > 0) {
    p->state = Add(p->state, 1);
    if (p->state >= f.r[i + 1]) p->state = option ? f.w[i] : Sub(p->state, 2);
  } else if (p->state == f.w[i] || p->state == f.r[i]) {
    p->state = option ? f.r[i + 1] - 1 : f.r[i] + 2;
  } else {
    p->state = Sub(p->state, 1);
  }
  StateChanged(p);
}

int32_t ConveyorContact(Part* mover) {
  Part* p = mover ? mover->contact : nullptr;
  if (!p || !p->mode) return 1;
  // A drive of 2 gives a belt speed of 4096. Edge 2 is pushed the opposite way, and a contact
  // angle within 0x800 of zero counts like edge 0 even with PX_REVERSE_CONTACT set.
  const int32_t c = Mul(Abs(p->mode), 2048);
  const int32_t s = p->mode > 0 ? c : Neg(c);
  const bool reverse = (mover->extFlags & PX_REVERSE_CONTACT) != 0;
  if ((mover->contactEdge == 0 && !reverse) || (mover->contactAngle >= -0x800 && mover->contactAngle <= 0x800))
    CappedPush(mover->velX, s);
  else if (mover->contactEdge == 2 && !reverse)
    CappedPush(mover->velX, Neg(s));
  return 1;
}

// ---- Wind-up launcher (13) -------------------------------------------------------------------

void LauncherSetShape(Part* p) {
  if (!p) return;
  SetAnchor(p, 16, 15, 20, 7);
  SetOutlineIndex(p, 0);
}

void LauncherTick(Part* p) {
  const int32_t s4 = Seq(13, 4), s5 = Seq(13, 5), s13 = Seq(13, 13);
  if (p->state < s5) {
    if (p->mode && DidNotTurn(OtherBeltWheel(p))) p->mode = 0;
    if (!p->mode) return;
    const bool forward = (p->mode > 0) != ((p->extFlags & PX_MIRROR_H) != 0);
    p->state = Add(p->state, forward ? 1 : -1);
    if (p->state >= s5) {
      p->state = s4;
      p->value = Add(p->value, 1);
    } else if (p->state <= 0) {
      p->state = s5 - 1;
      p->value = Add(p->value, 1);
    }
    const int32_t speed = Abs(p->mode) >> 1;
    // A faster drive needs fewer turns: 2 gives 8 >> 1 = 4 turns, 4 gives 2, and 6 or more gives
    // 1. Setting s5 here lets the code below launch in this same tick.
    if (p->value >= (8 >> (speed > 3 ? 3 : speed))) p->state = s5;
    StateChanged(p);
  } else if (p->state < s13) {
    p->state = Add(p->state, 1);
    StateChanged(p);
  }
  const int32_t k = p->state - s5;
  if (k < 0 || k > 2) return;
  static const int32_t top[3] = {-21, -34, -59};
  // The reach grows over the first three frames from s5: 21, 34, then 59. The later query replaces
  // the chain of this one, so the loop throws only moving parts.
  FindPartsInRect(p, kPlayfieldMask, 0, 31, top[k], 0);
  TestTriggerZones(p, 0, 0, 31, top[k], 0);
  FindPartsInRect(p, kMovingMask, 0, 31, top[k], 0);
  for (Part* q = p->queryNext; q; q = q->queryNext) {
    const int32_t v = SpeedByWeight(SPEED_LAUNCH_A, q->weight);
    // The direction comes from the thrown part's mirror flag, not the launcher's.
    q->velX = (q->extFlags & PX_MIRROR_H) ? v : Neg(v);
    q->velY = Neg(v);
    StrikeWalker(q);
  }
}

}  // namespace

// A belt (kind 1) passes the drive unchanged. Meshing (kind 2) reverses it, doubles it from 14 to
// 86 unless it is already 4 and halves it from 86 to 14 unless it is already 1: a 14 at 2 gives an
// 86 -4, which gives the next 14 2. A gear already driven at another value sets jam, but the
// spread goes on.
int32_t PropagateDrive(Part* from, Part* to, int32_t kind, int32_t jam) {
  if (!from || !to) return jam;
  int32_t b = kind == 1 ? from->mode : Neg(from->mode);
  if (kind == 2 && from->type == 14 && to->type == 86 && Abs(b) != 4) b = Mul(b, 2);
  if (kind == 2 && from->type == 86 && to->type == 14 && Abs(b) != 1) b = Asr(b, 1);
  if (to->mode == 0)
    to->mode = b;
  else if (IsGear(to) && b != to->mode)
    jam = 1;
  if (!IsGear(to) || (to->extFlags & PX_TICKED)) return jam;
  // Marked before the recursion, so a closed loop of gears cannot recurse without end.
  to->extFlags |= PX_TICKED;
  for (int32_t i = 0; i < 4; ++i) {
    Part* q = to->links[i];
    if (q && !(q->extFlags & (PX_TICKED | PX_TICK_FIRST))) jam = PropagateDrive(to, q, 2, jam);
  }
  Part* q = OtherBeltWheel(to);
  if (q && !(q->extFlags & (PX_TICKED | PX_TICK_FIRST))) jam = PropagateDrive(to, q, 1, jam);
  return jam;
}

void StartTimedMotor(Part* part) {
  if (!part) return;
  // Calling it during a run starts the 100 ticks over.
  part->mode = (part->extFlags & PX_MIRROR_H) ? -1 : 1;
  part->value = 100;
}

bool Type6UsesBodyBox(const Part* part) {
  return part && part->type == 6 && part->state != 0 && part->state < Seq(6, 6);
}

// Widths step by 16 from 32: 64 gives 2, while 112 gives 5 and is held at 4.
int32_t ConveyorSizeIndex(int32_t shapeWidth) {
  // The width comes from files: the index keeps to the five sizes.
  int32_t i = Div(Sub(shapeWidth, 32), 16);
  return i < 0 ? 0 : i > 4 ? 4 : i;
}

// Brings a velocity towards the surface speed s but not past it: with s = 4096, 3000 becomes 4096
// and -6000 becomes -1904. A part already faster the same way is slowed to s, and an s of 0
// changes nothing.
void CappedPush(int32_t& velocity, int32_t s) {
  velocity = Add(velocity, s);
  if (s > 0 && velocity > s) velocity = s;
  if (s < 0 && velocity < s) velocity = s;
}

void InstallGearBehaviours() {
  for (int32_t type : {14, 86}) {
    PartType* t = GetPartType(type);
    t->SetShape = GearSetShape;
    t->Tick = GearTick;
    t->OnContact = GearContact;
  }
  GetPartType(8)->Setup = BeltSetup;
  PartType* t = GetPartType(6);
  t->SetShape = MotorSetShape;
  t->Tick = MotorTick;
  t->OnContact = MotorContact;
  t = GetPartType(40);
  t->SetShape = WindmillSetShape;
  t->Tick = WindmillTick;
  t = GetPartType(50);
  t->SetShape = SwitchedMotorSetShape;
  t->Tick = SwitchedMotorTick;
  t = GetPartType(31);
  t->SetShape = CreatureMotorSetShape;
  t->Tick = CreatureMotorTick;
  t->OnContact = CreatureMotorContact;
  t->OnRopePull = CreatureMotorPull;
  t = GetPartType(5);
  t->SetShape = ConveyorSetShape;
  t->OnResize = ConveyorResize;
  t->Tick = ConveyorTick;
  t->OnContact = ConveyorContact;
  t = GetPartType(13);
  t->SetShape = LauncherSetShape;
  t->Tick = LauncherTick;
}
