/*
 * Gives the parts that move others by air, suction, lift or impact their behaviour, hooked into
 * the part type table by InstallPusherBehaviours. A contact hook mostly just arms its part through
 * mode or state. The tick hook then steps the animation and, on the frames that act, runs a
 * spatial query and walks the result along queryNext, changing the speed of moving parts and
 * switching some static ones on. The suction device and the springboard also act directly in their
 * contact hooks. Since a query leaves its result on the querying part, each loop has to follow the
 * query it belongs to.
 */
#include "game/machine/behaviours/pushers.h"

#include "game/machine/behaviours/gears.h"
#include "game/machine/behaviours/partsounds.h"
#include "game/machine/behaviours/shared.h"
#include "game/machine/model/fixed.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/partanim.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/physics.h"
#include "game/machine/sim/simhooks.h"
#include "game/machine/sim/spatial.h"
#include "game/machine/sim/tension.h"
#include "engine/core/soundroute.h"

namespace {

int32_t Seq(int32_t type, int32_t id) { return GetPartSequenceStart(type, id); }
bool Mirrored(const Part* p) { return (p->extFlags & PX_MIRROR_H) != 0; }
bool Moving(const Part* p) { return (p->flags & PF_IN_MOVING) != 0; }

// Flames and their kin blown out.
void BlowOut(Part* q) {
  if (q->type == 45 || q->type == 78 || q->type == 138) q->counter = q->mode = q->state = 0;
}

// The same counter is written on each blow, so a windmill that stays in the air stream is held at
// 20 rather than adding up.
void TurnWindmill(Part* q) {
  q->mode = 1;
  q->counter = 20;
}

// What a punch does to the static parts it reaches.
void PunchStatic(Part* q) {
  switch (q->type) {
    case 6: StartTimedMotor(q); break;
    case 15:
    case 78: q->mode = 1; break;
    default: break;
  }
}

void ByMirrorShape(Part* p) {
  if (p) SetOutlineIndex(p, MirrorIndex(p));
}

// ---- Bellows (16) -------------------------------------------------------------------------

void BellowsSetShape(Part* p) {
  // Three outlines per direction: states 0 to 2 use 0 to 2, mirrored 3 to 5. The clamp keeps a
  // state outside that range from selecting an outline of the other direction or none at all.
  if (!p) return;
  const int32_t s = p->state < 0 ? 0 : p->state > 2 ? 2 : p->state;
  SetOutlineIndex(p, s + (Mirrored(p) ? 3 : 0));
}

// In the contact hooks here the argument is the part that touched, and its contact field is the
// part the hook acts for. This one only arms the bellows; the air comes from BellowsTick.
int32_t BellowsContact(Part* mover) {
  Part* p = mover ? mover->contact : nullptr;
  if (!p) return 1;
  const int32_t e = TouchedEdge(p, mover);
  if (e == 0 || e == 2) p->mode = 1;
  return 1;
}

void BellowsTick(Part* p) {
  p->extFlags |= PX_TICKED;
  // One touch gives two puffs, on the steps to state 1 and state 2. At state 2 the bellows stays
  // put, and further touches have no effect while it is there.
  if (p->mode != 1 || p->state >= 2) return;
  p->state = Add(p->state, 1);
  BellowsSetShape(p);
  StateChanged(p);
  const bool m = Mirrored(p);
  // The air covers 128 units beside the bellows: to the right of its shape normally, to the left
  // when mirrored. The sign of the force below has to follow the same choice.
  const int32_t x1 = m ? -128 : p->shapeWidth, x2 = m ? 0 : Add(p->shapeWidth, 128);
  const int32_t half = p->shapeHeight / 2;
  FindPartsInRect(p, kPlayfieldMask, x1, x2, half - 6, half + 10);
  for (Part* q = p->queryNext; q; q = q->queryNext) {
    if (Moving(q)) {
      q->velX = Add(q->velX, BlowPush(m ? -5120 : 5120, q->queryDX, 7, q->weight));
      ClampSpeed(q);
      BlowOut(q);
    } else if (q->type == 40) {
      TurnWindmill(q);
    }
  }
}

// ---- Fan (24) --------------------------------------------------------------------------------

void FanTick(Part* p) {
  // The fan runs only while mode is set; without it the state returns to 0 and no query is made.
  if (!p->mode) {
    p->state = 0;
    StateChanged(p);
    return;
  }
  if (AnimationOptionSet()) {
    // State 0 is the fan at rest, so the running animation enters at 2 and wraps to 1 when the
    // next state would start another sequence. With the animation option off, states 1 and 2
    // simply alternate.
    const int32_t next = p->state == 0 ? 2 : Add(p->state, 1);
    p->state = StartsSequence(24, next) ? 1 : next;
  } else {
    p->state = p->state == 1 ? 2 : 1;
  }
  StateChanged(p);
  const bool m = Mirrored(p);
  // The fan blows left unless mirrored, the reverse of the bellows, so the two cannot share this
  // choice.
  const int32_t x1 = m ? p->shapeWidth : -256, x2 = m ? Add(p->shapeWidth, 256) : 0;
  FindPartsInRect(p, kPlayfieldMask, x1, x2, 0, p->shapeHeight);
  for (Part* q = p->queryNext; q; q = q->queryNext) {
    if (!(q->flags & PF_IN_STATIC)) {
      q->velX = Add(q->velX, BlowPush(m ? 4096 : -4096, q->queryDX, 8, q->weight));
      ClampSpeed(q);
      BlowOut(q);
    } else if (q->type == 40 && Abs(q->queryDX) < 200) {
      // A windmill has to be nearer than 200, although the query itself reaches 256.
      TurnWindmill(q);
    }
  }
}

// ---- Mobile blower (62) -----------------------------------------------------------------------

void BlowerTick(Part* p) {
  // Mode is used up on each tick, so the blower winds down unless it is set again before the next
  // one. The counter is the charge: 2 more per powered tick up to 40, 1 less per unpowered tick.
  // From 0 it takes 20 powered ticks to fill, and after a full charge the blowing goes on for 39
  // unpowered ticks. States from s3 to s4 - 1 are the winding loop; from s4 on air is blown.
  const int32_t s3 = Seq(62, 3), s4 = Seq(62, 4), count = FrameCount(62);
  auto run = [&] {
    p->state = Add(p->state, 1);
    // Past the last frame the blowing loops back to s4, or with the animation option off steps
    // back two, so that it alternates between the last two frames.
    if (p->state >= count) p->state = AnimationOptionSet() ? s4 : Sub(p->state, 2);
  };
  if (p->mode) {
    if (p->counter < 40 && p->state < s4) {
      p->counter = Add(p->counter, 2);
      p->state = Add(p->state, 1);
      if (p->state >= s4) p->state = s3;
    } else {
      // Reached with a full charge, or when power returns while the blower is still blowing; in
      // the second case the charge jumps straight back to 40. A state still in the winding loop is
      // put on s4 - 1 so that run() enters the blowing frames at s4.
      p->counter = 40;
      if (p->state < s4) p->state = s4 - 1;
    }
    if (p->counter >= 40) run();
    p->mode = 0;
  } else {
    if (p->counter > 0) p->counter = Sub(p->counter, 1);
    if (p->counter == 0) {
      p->state = 0;
    } else if (p->state >= s4) {
      run();
    } else if (p->state >= s3) {
      p->state = Add(p->state, 1);
      if (p->state >= s4) p->state = s3;
    }
  }
  StateChanged(p);
  // Air comes only from the blowing frames. An s4 of 0 or less must stop here too, as otherwise
  // the resting state 0 would count as blowing.
  if (p->state < s4 || s4 <= 0) return;
  const bool m = Mirrored(p);
  // The blower drives itself away from its own air: unmirrored it blows left and speeds up to the
  // right by 32 a tick until it reaches 256.
  if (!m && p->velX < 256) p->velX = Add(p->velX, 32);
  if (m && p->velX >= -255) p->velX = Sub(p->velX, 32);
  FindPartsInRect(p, kPlayfieldMask, m ? 30 : -45, m ? 75 : 0, -35, 0);
  for (Part* q = p->queryNext; q; q = q->queryNext) {
    if (Moving(q)) {
      const int32_t a = SpeedByWeight(SPEED_BLOWER, q->weight);
      // The limits are tested before the push, so a part already at 1536 is pushed no further,
      // while one just below may pass it by one step.
      if (m && q->velX < 1536) q->velX = Add(q->velX, a);
      if (!m && q->velX >= -1535) q->velX = Sub(q->velX, a);
      if (q->velY >= -1535) q->velY = Sub(q->velY, a);
      ClampSpeed(q);
      BlowOut(q);
    } else if (q->type == 40) {
      TurnWindmill(q);
    } else if (q->type == 6) {
      StartTimedMotor(q);
    }
  }
}

// ---- Suction device (51) ------------------------------------------------------------------------

void SuckIn(Part* q) {
  // Type 4 is switched on where it is; other parts leave play and are marked dirty first.
  if (q->type == 4) {
    q->mode = 1;
    return;
  }
  MarkPartDirty(q, 2);
  LeavePlay(q);
}

// Works through the moving parts near the device in three steps: swallow those at the mouth, pull
// the rest up, then steer them sideways towards the mouth. Without mode the device rests and pulls
// nothing.
void SuctionTick(Part* p) {
  if (!p->mode) {
    p->state = 0;
    StateChanged(p);
    return;
  }
  if (AnimationOptionSet())
    StepLoop(p, 1, FrameCount(51));
  else
    p->state = p->state == 1 ? 2 : 1;
  StateChanged(p);
  const int32_t mouth = Add(p->x, Mirrored(p) ? 44 : 16);
  FindPartsNearPart(p, kMovingMask, 0, 0, 0, 64);
  for (Part* q = p->queryNext; q; q = q->queryNext) {
    if (q->extFlags & PX_OUT_OF_PLAY) continue;
    if (q->type == 45) q->counter = q->mode = q->state = 0;
    // Parts must lie below the device. Together with the test for less than 33 further down, this
    // means a part is swallowed here at exactly 32 below the device's y, with its centre within 16
    // of the mouth.
    if (q->y <= Add(p->y, 31)) continue;
    // A part lying still must lose its resting flag, as it is about to be lifted.
    q->flags &= ~PF_RESTING;
    const int32_t centre = Add(q->x, q->shapeWidth / 2);
    if (centre >= mouth - 16 && centre <= mouth + 16 && q->y < Add(p->y, 33)) {
      SuckIn(q);
      continue;
    }
    // The pull weakens with vertical distance: with a table speed of 200 it is 200 x 64 >> 6 = 200
    // at distance 16, but 200 x 32 >> 6 = 100 at distance 48. The upward speed it builds up stops
    // at 1024.
    const int32_t b = Asr(Mul(SpeedByWeight(SPEED_SUCTION, q->weight), Sub(80, Abs(q->queryDY))), 6);
    if (q->velY > -1024) {
      q->velY = Sub(q->velY, b);
      ClampSpeed(q);
      if (q->velY < -1024) q->velY = -1024;
    }
    // No sideways pull for a part whose y has not changed, so one held in place is not dragged
    // along.
    if (q->y == q->prevY) continue;
    if (q->type == 54 && q->state < 6) {
      q->state = 6;
      StateChanged(q);
    }
    // Sideways the pull is half the lift, limited to 512. Within 4 of the mouth's centre it
    // becomes a brake that stops at 0, so the part does not swing from side to side across the
    // mouth.
    const int32_t half = b / 2;
    if (centre < mouth - 4) {
      q->velX = Add(q->velX, half);
      if (q->velX > 512) q->velX = 512;
    } else if (centre > mouth + 4) {
      q->velX = Sub(q->velX, half);
      if (q->velX < -512) q->velX = -512;
    } else if (q->velX > 0) {
      q->velX = q->velX > half ? Sub(q->velX, half) : 0;
    } else if (q->velX < 0) {
      q->velX = q->velX < Neg(half) ? Add(q->velX, half) : 0;
    }
  }
}

// Takes a part as soon as it touches the mouth while the device runs, without waiting for the
// tick; 0 is returned only in that case.
int32_t SuctionContact(Part* mover) {
  Part* p = mover ? mover->contact : nullptr;
  if (!p || !p->mode) return 1;
  if (TouchedEdge(p, mover) == 5 || static_cast<uint16_t>(mover->contactAngle) == 0x8000) {
    SuckIn(mover);
    return 0;
  }
  return 1;
}

// ---- Anti-gravity field (69) ---------------------------------------------------------------------

void FieldTick(Part* p) {
  FindPartsInRect(p, kMovingMask, 0, 31, -400, 1);
  bool lifted = false;
  const int32_t centre = Add(p->x, p->width / 2);
  for (Part* q = p->queryNext; q; q = q->queryNext) {
    // A part is in the field when the two centres are no further apart than half the wider part.
    // With widths 32 and 20 that is 16, so a narrow part must have its centre above the field,
    // while a wide one counts as soon as it covers the field's centre.
    const int32_t reach = p->width / 2 > q->width / 2 ? p->width / 2 : q->width / 2;
    if (Abs(Sub(Sub(centre, q->x), q->width / 2)) > reach) continue;
    // The field changes no speed itself; it only sets this flag on the part.
    q->roleFlags |= PR_GRAVITY_REVERSED;
    lifted = true;
  }
  if (lifted) {
    PlayPartSound(p, 69);
    StepLoop(p, 1, FrameCount(69));
  } else {
    p->state = 0;
  }
  StateChanged(p);
}

// ---- Springboard (116) -----------------------------------------------------------------------------

int32_t SpringboardContact(Part* mover) {
  // Only a touch on edge 0 fires the board. The touching part is launched first, then the other
  // moving parts in the box beside it, while static parts and the mover itself go to the trigger
  // test.
  Part* p = mover ? mover->contact : nullptr;
  if (!p || TouchedEdge(p, mover) != 0) return 1;
  p->mode = 1;
  LaunchFromSpringboard(p, mover);
  const bool m = Mirrored(p);
  const int32_t b = m ? 11 : 0;
  FindPartsInRect(p, kPlayfieldMask, b, b + 33, 0, 33);
  SetTriggerBox(p, b, b + 33, 0, 33);
  for (Part* q = p->queryNext; q; q = q->queryNext) {
    // Cuts the 33 by 33 box along its diagonal. Unmirrored, a part level with the board's x has c
    // = 33 and passes with d up to 32; one 20 to the right has c = 13 and passes only up to 12.
    // Parts above the board's top always pass.
    const int32_t c = m ? Sub(Sub(q->x, p->x), 11) : Add(Sub(p->x, q->x), 33);
    const int32_t d = Sub(q->y, p->y);
    if (!(d <= 0 || (c >= 0 && d < c))) continue;
    if (Moving(q) && q != mover)
      LaunchFromSpringboard(p, q);
    else
      TestTriggerZone(q, 0);
  }
  return 0;
}

void SpringboardTick(Part* p) {
  // Mode counts the frames after a launch: states 1, 2, 2, then 0 at rest.
  if (p->mode) {
    p->state = p->mode == 1 ? 1 : 2;
    p->mode = p->mode >= 3 ? 0 : Add(p->mode, 1);
  } else {
    p->state = 0;
  }
  StateChanged(p);
}

// ---- Punch (35) ---------------------------------------------------------------------------------------

int32_t PunchFrame() { return NextSequenceStart(35, 2); }

// Two outlines per direction, the second for the final, extended frame.
void PunchSetShape(Part* p) {
  if (p) SetOutlineIndex(p, 2 * MirrorIndex(p) + (p->state == PunchFrame() ? 1 : 0));
}

int32_t PunchContact(Part* mover) {
  Part* p = mover ? mover->contact : nullptr;
  if (!p) return 1;
  // The punch is set off by a touch from one side only, and that side changes with the mirroring.
  if (static_cast<uint16_t>(mover->contactAngle) == (Mirrored(p) ? 0x4000u : 0xC000u)) p->mode = 1;
  return 1;
}

// Sets the horizontal speed outright instead of adding to it, so a part flying towards the punch
// is turned round at full table speed. Sign gives the direction and has to agree with the side of
// the box passed in.
void PunchInto(Part* p, int32_t x1, int32_t x2, int32_t y1, int32_t y2, SpeedTable table, int32_t sign) {
  FindPartsInRect(p, kPlayfieldMask, x1, x2, y1, y2);
  for (Part* q = p->queryNext; q; q = q->queryNext) {
    if (Moving(q)) {
      q->velX = Mul(sign, SpeedByWeight(table, q->weight));
      ClampSpeed(q);
      StrikeWalker(q);
    } else {
      PunchStatic(q);
    }
  }
}

void PunchTick(Part* p) {
  const int32_t f = PunchFrame();
  // Once at its final frame the punch stays there, so it strikes once.
  if (!p->mode || p->state == f) return;
  p->state = Add(p->state, 1);
  PunchSetShape(p);
  StateChanged(p);
  if (p->state != 4 && p->state != 5) return;
  const bool m = Mirrored(p);
  // The blow lands over two ticks, reaching 32 and then 82, to the left unless mirrored. Both
  // boxes start at the punch, so a near part can be struck twice; as the speed is set and not
  // added, that does not double it.
  const int32_t reach = p->state == 4 ? 32 : 82;
  if (m)
    PunchInto(p, 48, 48 + reach, 0, 31, SPEED_LAUNCH_C, 1);
  else
    PunchInto(p, -reach, 0, 0, 31, SPEED_LAUNCH_C, -1);
}

// ---- Wind-up punch (137) --------------------------------------------------------------------------------

void WindUpSetShape(Part* p) {
  if (p) SetOutlineIndex(p, 2 * MirrorIndex(p) + (p->mode ? 1 : 0));
}

int32_t WindUpContact(Part* mover) {
  Part* p = mover ? mover->contact : nullptr;
  // Touches are ignored while mode is set, so a wind-up under way cannot be restarted.
  if (!p || p->mode) return 1;
  const int32_t e = TouchedEdge(p, mover);
  if (e == 0 || (e == 8 && mover->contactAngle == 0)) {
    p->mode = 1;
    WindUpSetShape(p);
    GKPlaySound(3237);
  }
  return 1;
}

void WindUpTick(Part* p) {
  if (!p->mode) return;
  // The first two ticks only press the part down, one frame each, and load the countdown of 20 for
  // the first winding step.
  if (p->mode <= 2) {
    p->state = Add(p->state, 1);
    p->mode = Add(p->mode, 1);
    p->value = 20;
    StateChanged(p);
    return;
  }
  const int32_t s19 = Seq(137, 19), s20 = Seq(137, 20), s35 = Seq(137, 35);
  // While winding, the state moves on by 3 every 20 ticks. From s35 on it advances each tick until
  // s20, and the strike falls in that run.
  if (p->state < s35) {
    p->value = Sub(p->value, 1);
    if (p->value <= 0) {
      p->value = 20;
      p->state = Add(p->state, 3);
      GKPlaySound(3137);
    }
  } else if (p->state < s20) {
    p->state = Add(p->state, 1);
  }
  StateChanged(p);
  const int32_t k = p->state - (s19 + 1);
  if (p->state < s35 || k < 0 || k > 2) return;
  // The fist's reach on the three striking frames, s19 + 1 to s19 + 3. Unmirrored this punch
  // strikes to the right, the opposite of type 35.
  static const int32_t w[3] = {13, 34, 55};
  if (Mirrored(p))
    PunchInto(p, -w[k], 0, 16, 36, SPEED_LAUNCH_A, -1);
  else
    PunchInto(p, 48, 48 + w[k], 16, 36, SPEED_LAUNCH_A, 1);
}

// ---- Timed catapult (81) ----------------------------------------------------------------------------------

struct CatapultVariant {
  int32_t rest, end, fire;
};
// The state alone tells the three variants apart; they differ in their frames and in the delay of
// 20, 40 or 60 ticks before they fire.
CatapultVariant VariantOf(const Part* p) {
  const int32_t s1 = Seq(81, 1), s6 = Seq(81, 6), s7 = Seq(81, 7), count = FrameCount(81);
  if (p->state < s6 - 1) return {s1, s6 - 1, 20};
  if (p->state < s7 - 1) return {s6, s7 - 1, 40};
  return {s7, count - 1, 60};
}

int32_t CatapultContact(Part* mover) {
  Part* p = mover ? mover->contact : nullptr;
  if (!p) return 1;
  // Only a catapult in its rest state can be set; the touch moves it to rest + 1, where
  // CatapultTick starts counting.
  if (TouchedEdge(p, mover) == 2 && p->state == VariantOf(p).rest) {
    p->state = Add(p->state, 1);
    StateChanged(p);
  }
  return 1;
}

void CatapultTick(Part* p) {
  p->extFlags |= PX_TICKED;
  const CatapultVariant v = VariantOf(p);
  // The delay counts only while mode is set. With value at 0 and fire at 20, the 20th tick moves
  // on to rest + 2 and the 22nd reaches rest + 4, the first lifting frame.
  if (p->state == v.rest + 1 && p->mode) {
    p->value = Add(p->value, 1);
    if (p->value >= v.fire) p->state = Add(p->state, 1);
  } else if (p->state > v.rest + 1 && p->state != v.end) {
    p->state = Add(p->state, 1);
  }
  StateChanged(p);
  const int32_t k = p->state - (v.rest + 4);
  if (k < 0 || k > 2) return;
  static const int32_t top[3] = {-32, -50, -74};
  FindPartsInRect(p, kPlayfieldMask, 8, 38, top[k], 0);
  TestTriggerZones(p, 0, 8, 38, top[k], 0);
  // The first query takes in the whole playfield for the trigger zones; this one narrows the list
  // to moving parts, the only ones to be lifted.
  FindPartsInRect(p, kMovingMask, 8, 38, top[k], 0);
  for (Part* q = p->queryNext; q; q = q->queryNext) {
    q->velY = Neg(SpeedByWeight(SPEED_LIFT, q->weight));
    ClampSpeed(q);
    StrikeWalker(q);
  }
  p->value = Add(p->value, 1);
}

// ---- Trapdoor (73) ----------------------------------------------------------------------------------------

void TrapdoorSetShape(Part* p) {
  if (p) SetOutlineIndex(p, 2 * MirrorIndex(p) + (p->state ? 1 : 0));
}

int32_t TrapdoorContact(Part* mover) {
  Part* p = mover ? mover->contact : nullptr;
  // Weight must be above 100; a part of exactly 100 does not open the trapdoor.
  if (p && mover->weight > 100 && TouchedEdge(p, mover) == 0 && p->state == 0) p->mode = 1;
  return 1;
}

void TrapdoorTick(Part* p) {
  p->extFlags |= PX_TICKED;
  if (!p->mode || p->state == Seq(73, 4)) return;
  const int32_t before = p->state;
  p->state = Add(p->state, 1);
  TrapdoorSetShape(p);
  StateChanged(p);
  // The outline has already changed on the step to state 1. One tick later, on the step from 1 to
  // 2, the moving parts nearby get a single downward push of 2048.
  if (before != 1) return;
  FindPartsNearPart(p, kMovingMask, 0, 0, 0, 48);
  for (Part* q = p->queryNext; q; q = q->queryNext) {
    q->velY = Add(q->velY, 2048);
    if (q->type == 54) q->value = 1;
  }
}

// ---- Swinging bat (117) --------------------------------------------------------------------------------------

int32_t BatOrientation(const Part* p) {
  // From files: eight orientations of seven frames.
  const int32_t k = p->state / 7;
  // Clamped because the result indexes the eight-entry tables in BatContact and BatStrike.
  return k < 0 ? 0 : k > 7 ? 7 : k;
}

void BatSetShape(Part* p) {
  if (p) SetOutlineIndex(p, BatOrientation(p));
}

void BatFlip(Part* p, int32_t how) {
  FlipOrientation(p, how, [](int32_t s) { return s + 7 >= 49 || s < 0 ? 0 : s + 7; });
}

int32_t BatContact(Part* mover) {
  Part* p = mover ? mover->contact : nullptr;
  if (!p) return 1;
  static const int32_t o[8] = {0, 0x2000, 0x4000, 0x6000, -0x8000, -0x6000, -0x4000, -0x2000};
  // Adding 7 before the second remainder keeps the frame within 0 to 6 even for a negative state.
  const int32_t f = ((p->state % 7) + 7) % 7;
  // The bat can be set off at rest or after a finished swing, but not during one. The contact
  // angle is turned by the orientation and must fall in the half turn from 0 to 0x7FFF: for
  // orientation 2, 0x2000 gives 0x6000 and starts the swing, 0x5000 gives 0x9000 and does not.
  if ((f == 0 || f == 6) && AsS16(Add(mover->contactAngle, o[BatOrientation(p)])) >= 0) {
    p->mode = 1;
    p->state = Add(p->startState, 1);
    StateChanged(p);
  }
  return 1;
}

// Tests a line from p0 to p1, chosen by orientation, against the outline of each moving part in
// play, and throws each part it meets. All three tables are indexed by orientation and must stay
// in step.
void BatStrike(Part* p, int32_t k) {
  static const int32_t p0[8][2] = {{69, 38}, {60, 58}, {39, 60}, {19, 58}, {10, 38}, {19, 18}, {39, 10}, {60, 18}};
  static const int32_t p1[8][2] = {{97, 38}, {81, 79}, {39, 96}, {-2, 79}, {-20, 38}, {-2, -3}, {39, -20}, {81, -3}};
  static const int32_t a[8] = {-0x4000, -0x2000, 0, 0x2000, 0x4000, 0x6000, -0x8000, -0x6000};
  const Point start{Add(p->x, p0[k][0]), Add(p->y, p0[k][1])};
  for (Part* q = FirstPart(kMovingMask); q; q = NextPart(q, kMovingMask)) {
    if ((q->extFlags & PX_OUT_OF_PLAY) || !q->outline || q->vertexCount <= 0) continue;
    Point end{Add(p->x, p1[k][0]), Add(p->y, p1[k][1])};
    bool hit = false;
    for (int32_t i = 0; i < q->vertexCount; ++i) {
      // Keeps the edges that face the bat by less than a quarter turn either way; the added 0x4000
      // moves that range to 1 to 0x7FFF, so one bit test and the test for 0 suffice.
      const uint16_t facing = static_cast<uint16_t>(Add(Add(q->outline[i].angle, a[k]), 0x4000));
      if (facing == 0 || (facing & 0x8000)) continue;
      const OutlineVertex& u = q->outline[i];
      const OutlineVertex& w = q->outline[i + 1 < q->vertexCount ? i + 1 : 0];
      Point c{};
      if (!SegmentsIntersect(Segment{start.x, start.y, end.x, end.y},
                             Segment{Add(q->x, u.x), Add(q->y, u.y), Add(q->x, w.x), Add(q->y, w.y)}, c))
        continue;
      if ((c.x == start.x && c.y == start.y) || (c.x == end.x && c.y == end.y)) continue;
      // The line is shortened to the hit, so later edges count only if they are met nearer to its
      // start. When the loop ends, end is the nearest hit. It is declared per part, so one part's
      // hit does not shield the next.
      end = c;
      hit = true;
    }
    if (!hit) continue;
    int32_t cx = Add(q->x, q->shapeWidth / 2), cy = Add(q->y, q->shapeHeight / 2);
    if (q->type == 63) {
      cx = Add(cx, 1);
      cy = Sub(cy, 1);
    }
    // The direction comes from where the hit lies relative to the part's centre; the speed of 7168
    // replaces whatever the part had.
    SetVelocityByAngle(q, Atan2Angle(Sub(end.x, cx), Sub(cy, end.y)), 7168);
    StrikeWalker(q);
  }
}

void BatTick(Part* p) {
  if (!p->mode) return;
  const int32_t f = ((p->state % 7) + 7) % 7;
  if (f == 6) {
    p->mode = 0;
    return;
  }
  p->state = Add(p->state, 1);
  StateChanged(p);
  // The blow falls once, on frame 3. From frame 1 that is the second tick; the bat then runs on to
  // frame 6, and the tick after that clears mode.
  if (f + 1 == 3) BatStrike(p, BatOrientation(p));
}

}  // namespace

int32_t BlowPush(int32_t force, int32_t distance, int32_t shift, int32_t weight) {
  // The full force applies at distance 0 and fades to nothing at 256; beyond that the sign would
  // turn. For the fan, 4096 with shift 8 on a weight of 16 gives 256 at distance 0 and 128 at
  // distance 128.
  const int32_t push = Asr(Mul(force, Sub(256, Abs(distance))), shift);
  return Div(push, weight > 0 ? weight : 1);
}

void LaunchFromSpringboard(const Part* board, Part* part) {
  if (!board || !part) return;
  // The offset between the centres chooses one of 16 launches. Unmirrored, a part centred 6 left
  // of the board's centre gives 6 / 2 - 3 = 0, so k = 4096, velY = -10240 and velX = -4096. Either
  // side of that the rise is weaker, down to -6144 at k = 8192, where the sideways speed is
  // greatest.
  const int32_t a = Add(board->x, board->shapeWidth / 2), b = Add(part->x, part->shapeWidth / 2);
  const bool m = Mirrored(board);
  int32_t c = Asr(m ? Sub(b, a) : Sub(a, b), 1);
  c = Sub(c, 3);
  c = c < -7 ? -7 : c > 8 ? 8 : c;
  const int32_t k = (c + 8) * 512;
  part->velY = Abs(k - 4096) - 10240;
  part->velX = m ? k : -k;
  StrikeWalker(part);
}

// The hooks are written straight into the type table, so it must already hold these types when
// this is called.
void InstallPusherBehaviours() {
  PartType* t = GetPartType(16);
  t->SetShape = BellowsSetShape;
  t->OnContact = BellowsContact;
  t->Tick = BellowsTick;
  t = GetPartType(24);
  t->SetShape = ByMirrorShape;
  t->Tick = FanTick;
  t = GetPartType(62);
  t->SetShape = ByMirrorShape;
  t->Tick = BlowerTick;
  t = GetPartType(51);
  t->SetShape = ByMirrorShape;
  t->Tick = SuctionTick;
  t->OnContact = SuctionContact;
  GetPartType(69)->Tick = FieldTick;
  t = GetPartType(116);
  t->SetShape = ByMirrorShape;
  t->OnContact = SpringboardContact;
  t->Tick = SpringboardTick;
  t = GetPartType(35);
  t->SetShape = PunchSetShape;
  t->OnContact = PunchContact;
  t->Tick = PunchTick;
  t = GetPartType(137);
  t->SetShape = WindUpSetShape;
  t->OnContact = WindUpContact;
  t->Tick = WindUpTick;
  t = GetPartType(81);
  t->SetShape = ByMirrorShape;
  t->OnContact = CatapultContact;
  t->Tick = CatapultTick;
  t = GetPartType(73);
  t->SetShape = TrapdoorSetShape;
  t->OnContact = TrapdoorContact;
  t->Tick = TrapdoorTick;
  t = GetPartType(117);
  t->SetShape = BatSetShape;
  t->Flip = BatFlip;
  t->OnContact = BatContact;
  t->Tick = BatTick;
}
