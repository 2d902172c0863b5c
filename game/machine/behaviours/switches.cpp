/*
 * Runs the signal hubs 21, 26, 38 and 120 and the contact trigger 53. A hub's Tick settles its
 * signal and SendSignal writes it as the mode of the parts in links 4 and 5, so they follow the
 * hub step by step. An idle hub's state carries the connection index in its low two bits, which
 * the shape routines rebuild. The trigger sends nothing; it sets the mode of the mover that
 * touches it. The frame bounds of 26 and 38 are cached on first use until ResetSwitchFrames clears
 * them.
 */
#include "game/machine/behaviours/switches.h"

#include "engine/core/soundroute.h"
#include "game/machine/behaviours/explosives.h"
#include "game/machine/behaviours/shared.h"
#include "game/machine/model/fixed.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/part.h"
#include "game/machine/model/partanim.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/rope.h"
#include "game/machine/sim/runcontrol.h"
#include "game/machine/sim/simhooks.h"

namespace {

// Every step the hub's signal reaches the parts in its two outputs.
void SendSignal(Part* hub, int32_t signal) {
  for (int32_t i = 4; i < 6; ++i)
    if (hub->links[i]) hub->links[i]->mode = signal;
}

// ---- Toggle switch (21) -----------------------------------------------------------------

int32_t ToggleContact(Part* mover) {
  Part* s = mover ? mover->contact : nullptr;
  if (!s || s->type != 21) return 1;
  // The 16-bit value c - 0x4000 has its top bit set: c in -0x4000 .. 0x3FFF.
  const bool forward = (static_cast<uint16_t>(mover->contactAngle - 0x4000) & 0x8000) != 0;
  // States 0 to 3 are one lever position and 4 to 7 the other, so adding 4 throws the lever and
  // keeps the connection index: 2 becomes 6.
  if (forward && s->state <= 3) {
    s->state = Add(s->state, 4);
    SetToggleSwitchShape(s);
    GKPlaySound(3021);
  } else if (!forward && s->state > 3) {
    s->state = Sub(s->state, 4);
    SetToggleSwitchShape(s);
    GKPlaySound(3021);
  }
  StateChanged(s);
  s->mode = s->state != s->startState ? 1 : 0;
  if (mover->type == 20) mover->velX = Sub(mover->velX, 1);
  return 0;
}

void HubTick(Part* p) {
  p->extFlags |= PX_TICKED;
  SendSignal(p, p->mode);
}

// Every how, 0 included, throws or pulls back the lever.
void ToggleFlip(Part* p, int32_t) {
  if (!p) return;
  p->state = p->state > 3 ? 0 : 4;
  p->startState = p->state;
  SetToggleSwitchShape(p);
  InvalidateConnectors(p, 3);
  InvalidatePart(p, 3);
  MarkPartDirty(p, 2);
}

// ---- Flame sensor (38) ---------------------------------------------------------------

FrameConstants<5> gSensor;  // T0..T3, T4 = the frame count

const int32_t* SensorFrames() {
  gSensor.Fill([](int32_t* v) {
    for (int32_t i = 0; i < 4; ++i) {
      int32_t id = 0, start = 0;
      // A failed lookup leaves 0. Entries k and k + 1 bound the loop for connection index k, the
      // end exclusive.
      if (HasPartAnim(38) && PartAnimTable[38]->GetSequenceInfo(i + 1, &id, &start)) v[i] = start;
    }
    v[4] = FrameCount(38);
  });
  return gSensor.v;
}

void SensorShape(Part* p) {
  SensorFrames();
  if (!p) return;
  SetOutlineIndex(p, 0);
  p->state = HubConnections(p);
}

// What lights the sensor: a burning part of these types.
bool LightsSensor(const Part* sensor, const Part* q) {
  if (q->mode == 0) return false;
  if (q->type == 25) {
    const bool m = q->extFlags & PX_MIRROR_H;
    return (q->queryDX < 0 && !m) || (q->queryDX >= 0 && m);
  }
  (void)sensor;
  return FlameIsBurning(q);
}

void SensorTick(Part* p) {
  p->extFlags |= PX_TICKED;
  // The search runs on one step in eight (4, 12, 20 and so on); in between mode keeps its value,
  // so the signal can outlast the flame by several steps.
  if (RunFrameCounter % 8 == 4) {
    p->mode = 0;
    FindPartsNearPart(p, kPlayfieldMask, -26, 26, -26, 26);
    for (Part* q = p->queryNext; q; q = q->queryNext)
      if (LightsSensor(p, q)) p->mode = 1;
  }
  if (p->mode) {
    const int32_t* t = SensorFrames();
    const int32_t k = HubConnections(p);
    p->state = Add(p->state, 1);
    if (p->state < t[k] || p->state >= t[k + 1]) p->state = t[k];
    StateChanged(p);
  } else {
    SensorShape(p);
    StateChanged(p);
  }
  SendSignal(p, p->mode);
}

// ---- Power source (120) ------------------------------------------------------------------

void PowerShape(Part* p) {
  if (!p) return;
  SetOutlineIndex(p, 0);
  p->state = Add(p->state & 4, HubConnections(p));
}

void PowerTick(Part* p) {
  p->extFlags |= PX_TICKED;
  SendSignal(p, 1);
}

// ---- Generator (26) ----------------------------------------------------------------------

FrameConstants<5> gGenerator;  // G0..G4

const int32_t* GeneratorFrames() {
  gGenerator.Fill([](int32_t* v) {
    // Frames 0 to 3 are the idle frames, so the search starts at 4. With 20 frames and starts at
    // 4, 8, 12 and 16 the entries are 4, 8, 12, 16 and 20, the last being the exclusive end for
    // index 3.
    int32_t f = 4;
    const int32_t count = FrameCount(26);
    for (int32_t i = 0; i < 5; ++i) {
      // Past the last frame every frame counts as a start.
      while (f < count && !StartsSequence(26, f)) ++f;
      v[i] = f++;
    }
  });
  return gGenerator.v;
}

void GeneratorShape(Part* p) {
  GeneratorFrames();
  if (!p) return;
  p->beltAnchorX = 74;
  p->beltAnchorY = 18;
  p->beltRadius = 7;
  SetOutlineIndex(p, 0);
  p->state = HubConnections(p);
}

void GeneratorTick(Part* p) {
  if (p->mode) {
    const Part* other = OtherBeltWheel(p);
    // The generator stops when a type 14 or 86 wheel on its belt has shown the same frame for two
    // steps; other wheels never clear mode here.
    if (other && (other->type == 14 || other->type == 86) && other->prevState == other->prevState2) p->mode = 0;
  }
  const int32_t* g = GeneratorFrames();
  const int32_t k = HubConnections(p);
  if (p->mode) {
    if (HasPartAnim(26)) PartAnimTable[26]->PlaySound(26, 0, 0, 0, -1, 0);
    if (p->state < 4) {
      p->state = g[k];
    } else if (p->mode > 0) {
      p->state = Add(p->state, 1);
      if (p->state >= g[k + 1]) p->state = g[k];
    } else {
      // Backwards, with g[k] 8 and g[k + 1] 12, the frames run 8, 11, 10, 9, 8.
      p->state = p->state <= g[k] ? Sub(g[k + 1], 1) : Sub(p->state, 1);
    }
    if (!AnimationOptionSet()) {
      // With the option off only two frames alternate: from 8 forwards comes 9, then 10 is put
      // back to 8; backwards 11 becomes 9, and 8 follows.
      if (p->state == Add(g[k], 2)) p->state = g[k];
      else if (p->state > Add(g[k], 2)) p->state = Add(g[k], 1);
    }
    UpdateDrawPosition(p);
  } else if (p->state >= 3) {
    p->state = k;
    UpdateDrawPosition(p);
  }
  SendSignal(p, p->mode);
}

// ---- Contact trigger (53) ----------------------------------------------------------------

int32_t TriggerOrientation(int32_t state) {
  if (state < GetPartSequenceStart(53, 8)) return 0;
  if (state < GetPartSequenceStart(53, 11)) return 1;
  if (state < GetPartSequenceStart(53, 13)) return 2;
  return 3;
}

void TriggerShape(Part* p) {
  if (p) SetOutlineIndex(p, TriggerOrientation(p->state));
}

int32_t TriggerContact(Part* mover) {
  if (!mover || !mover->contact || mover->contact->type != 53) return 1;
  if (mover->type != 4 && mover->type != 79 && mover->type != 109) return 1;
  static constexpr int32_t kA[4] = {0x4000, -0x4000, 0, -0x8000};
  const int32_t o = TriggerOrientation(mover->contact->state);
  // The offset turns the angle so that one test serves all orientations: for orientation 0 the
  // accepted angles are -0x4000 to 0x3FFF, for orientation 2 they are 0 to 0x7FFF.
  const uint16_t sum = static_cast<uint16_t>(mover->contactAngle + kA[o]);
  if ((mover->extFlags & PX_REVERSE_CONTACT) && mover->contactEdge == 2 && !(sum & 0x8000))
    mover->mode = mover->type == 79 ? 2 : 1;
  return 1;
}

int32_t NextTrigger(int32_t state) {
  static constexpr int32_t kTo[4] = {13, 11, 6, 8};  // o 0 -> 3, 1 -> 2, 2 -> 0, 3 -> 1
  return GetPartSequenceStart(53, kTo[TriggerOrientation(state)]);
}

void TriggerFlip(Part* p, int32_t how) { FlipOrientation(p, how, NextTrigger); }

}  // namespace

int32_t HubConnections(const Part* hub) {
  if (!hub) return 0;
  return (hub->links[4] ? 1 : 0) + (hub->links[5] ? 2 : 0);
}

void SetToggleSwitchShape(Part* p) {
  if (!p) return;
  // All four vertices must be in place while SetOutlineIndex computes the edge angles; the cut to
  // 1 comes after it and only if the outline was found.
  p->vertexCount = 4;
  if (SetOutlineIndex(p, p->state >= 4 ? 1 : 0)) p->vertexCount = 1;
  p->state = Add(p->state & 4, HubConnections(p));
}

void ResetSwitchFrames() {
  // A zero first entry makes the next use compute the frames again, so a new install does not keep
  // values of earlier animations.
  gSensor = {};
  gGenerator = {};
}

void InstallSwitchBehaviours() {
  ResetSwitchFrames();
  PartType* t = GetPartType(21);
  t->SetShape = SetToggleSwitchShape;
  t->OnContact = ToggleContact;
  t->Tick = HubTick;
  t->Flip = ToggleFlip;
  t = GetPartType(38);
  t->SetShape = SensorShape;
  t->Tick = SensorTick;
  t = GetPartType(120);
  t->SetShape = PowerShape;
  t->Tick = PowerTick;
  t = GetPartType(26);
  t->SetShape = GeneratorShape;
  t->Tick = GeneratorTick;
  t = GetPartType(53);
  t->SetShape = TriggerShape;
  t->OnContact = TriggerContact;
  t->Flip = TriggerFlip;
}
