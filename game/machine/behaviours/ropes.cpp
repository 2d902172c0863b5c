/*
 * Fits ropes, pulleys, free ends and the parts that hang on or answer to a rope with their hooks,
 * which InstallRopeBehaviours writes into the part type table. The ticks count state up as the
 * animation frame, and the shape functions turn that state into an outline and the tie point where
 * the rope is fastened. The pulled triggers and the latch wait at mode 0 until a contact, a pull
 * or another part sets it. Parts 75 and 4 give their rope away through HandOverRope, to a spawned
 * part 72 or 49.
 */
#include "game/machine/behaviours/ropes.h"

#include "engine/core/memory.h"
#include "game/machine/behaviours/shared.h"
#include "game/machine/draw/machinedraw.h"
#include "game/machine/model/fixed.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/partanim.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/rope.h"
#include "game/machine/sim/spatial.h"

namespace {

int32_t Seq(int32_t type, int32_t id) { return GetPartSequenceStart(type, id); }
bool Mirrored(const Part* p) { return (p->extFlags & PX_MIRROR_H) != 0; }

// Tie points are held in 8 bits, so x and y must stay within -128 to 127.
void Tie(Part* p, int32_t slot, int32_t x, int32_t y) {
  p->tiePoints[slot][0] = static_cast<int8_t>(x);
  p->tiePoints[slot][1] = static_cast<int8_t>(y);
}

// The default drawing of one layer with another frame than the state.
void DrawFrame(Part* p, int32_t layer, int32_t frame) {
  const int32_t state = p->state;
  p->state = frame;
  DrawPartDefault(p, layer);
  p->state = state;
}

// ---- Set-up -----------------------------------------------------------------------------

int32_t RopeSetup(Part* p) {
  // Returns 0 only when the allocation fails; a null part counts as done. A record already there
  // is kept, so a second set-up neither leaks it nor loses its ends.
  if (!p) return 1;
  if (!p->ropes[0]) p->ropes[0] = static_cast<RopeRecord*>(GKAlloc(sizeof(RopeRecord), GK_ALLOC_ZERO));
  if (!p->ropes[0]) return 0;
  p->ropes[0]->owner = p;
  return 1;
}

int32_t PulleySetup(Part* p) {
  if (!p) return 1;
  Tie(p, 0, 0, 8);
  Tie(p, 1, 15, 8);
  return RopeSetup(p);
}

int32_t FreeEndSetup(Part* p) {
  if (p) Tie(p, 0, 0, 0);
  return 1;
}

void FreeEndDraw(Part*, int32_t) {}

// ---- Hanging parts (11, 17, 108) ------------------------------------------------------------

void BucketSetShape(Part* p) {
  if (!p) return;
  SetOutlineIndex(p, 0);
  Tie(p, 0, 31, 2);
}
// Layer 2 gets frame 0 and other layers frame 1, whatever the state; HookDraw has the two the
// other way round.
void BucketDraw(Part* p, int32_t layer) { DrawFrame(p, layer, layer == 2 ? 0 : 1); }

void HookSetShape(Part* p) {
  if (!p) return;
  SetOutlineIndex(p, 0);
  Tie(p, 0, 18, 1);
}
void HookDraw(Part* p, int32_t layer) { DrawFrame(p, layer, layer == 2 ? 1 : 0); }

// Sorts the remaining count into bands 0 to 5: 99 gives 1, 100 gives 2, and 500 or more gives 5.
// LiftTick adds the band to sequence number 4.
int32_t LiftClass(int32_t counter) {
  if (counter == 0) return 0;
  if (counter < 100) return 1;
  if (counter < 200) return 2;
  if (counter < 300) return 3;
  if (counter < 500) return 4;
  return 5;
}

void LiftSetShape(Part* p) {
  if (!p) return;
  SetOutlineIndex(p, 0);
  Tie(p, 0, 16, 1);
  if (p->state == 0) p->state = p->startState = 1;
  // The top count of each band in LiftClass, with 800 standing for the open last one, so a part
  // set to the start of sequence 4 + i begins in band i. Other states leave the counter alone.
  static const int32_t counters[6] = {0, 99, 199, 299, 499, 800};
  for (int32_t i = 0; i < 6; ++i)
    if (Seq(108, 4 + i) == p->state) p->counter = counters[i];
}

void LiftTick(Part* p) {
  if (p->state == Seq(108, 4)) return;
  // The band matters only when the next frame would start a sequence. A count that drops from 100
  // to 99 therefore lets the current sequence finish before band 1 takes over. Band 0 leads to the
  // first frame of sequence 4, where the check above halts the part.
  const int32_t c = LiftClass(p->counter);
  p->state = Add(p->state, 1);
  if (StartsSequence(108, p->state)) p->state = Seq(108, 4 + c);
  StateChanged(p);
  if (p->counter > 0) p->counter = Sub(p->counter, 1);
}

void LiftDraw(Part* p, int32_t layer) {
  if (layer == 2)
    DrawFrame(p, layer, 90);
  else
    DrawPartDefault(p, layer);
}

// ---- Pulled triggers (22, 29, 75, 72) ---------------------------------------------------------

void Trigger22SetShape(Part* p) {
  if (!p) return;
  SetOutlineIndex(p, p->state ? 1 : 0);
  static const int32_t y[5] = {5, 5, 7, 10, 14};
  // The clamp keeps later frames on the last entry: the tie point sinks from 5 to 14 by state 4
  // and stays there.
  Tie(p, 0, 18, y[p->state < 0 ? 0 : p->state > 4 ? 4 : p->state]);
}

int32_t Trigger22Contact(Part* mover) {
  Part* p = mover ? mover->contact : nullptr;
  // Only a waiting part starts, so a touch while it runs (mode 1) or after it has finished (mode
  // 2) changes nothing.
  if (p && mover->contactAngle == 0 && p->mode == 0) p->mode = 1;
  return 1;
}

void Trigger22Tick(Part* p) {
  if (p->mode != 1) return;
  p->state = Add(p->state, 1);
  if (p->state >= FrameCount(22)) {
    // Holds the last frame, or 0 if the type has no frames. Mode 2 ends the run, so the part on
    // link 1 is switched on once per run.
    p->state = FrameCount(22) - 1;
    if (p->state < 0) p->state = 0;
    p->mode = 2;
    if (p->links[1]) p->links[1]->mode = 1;
  }
  Trigger22SetShape(p);
  StateChanged(p);
}

void Trigger29SetShape(Part* p) {
  if (!p) return;
  SetOutlineIndex(p, 0);
  if (p->state > 0 && p->state < Seq(29, 3))
    Tie(p, 0, 20, 77);
  else
    Tie(p, 0, 21, 63);
}

void Trigger29Tick(Part* p) {
  if (!p->mode) return;
  p->state = Add(p->state, 1);
  // After the first pass the animation repeats from sequence 3, where the tie point is back at its
  // resting place.
  if (p->state >= FrameCount(29)) p->state = Seq(29, 3);
  Trigger29SetShape(p);
  StateChanged(p);
}

void Trigger75Ties(Part* p) {
  static const int32_t plain[5] = {34, 35, 37, 39, 41}, mirrored[5] = {2, 1, -1, -3, -5};
  // Each entry lasts two frames: state 5 gives index 2, so x is 37, or -1 when mirrored.
  int32_t i = p->state / 2;
  i = i < 0 ? 0 : i > 4 ? 4 : i;
  Tie(p, 0, Mirrored(p) ? mirrored[i] : plain[i], 7);
}

void Trigger75SetShape(Part* p) {
  if (p) Trigger75Ties(p);
}

// Returns 1 to resist the pull and 0 to give way. Bits 0x18 hold the direction: the front one is
// refused, and the back one starts the part but is refused while mode is set. Bit 0x8000 asks
// without starting anything.
int32_t Trigger75Pull(Part*, Part* pulled, int32_t, int32_t bits, int32_t, int32_t) {
  if (!pulled) return 0;
  if ((bits & 7) == 1) return CountRopePull(pulled, bits);
  const bool m = Mirrored(pulled);
  const int32_t front = m ? 16 : 8, back = m ? 8 : 16;
  const int32_t b = bits & 0x18;
  if (b == front) return 1;
  if (b == back && pulled->mode) return 1;
  if ((bits & 0x8018) == back && pulled->mode == 0) pulled->mode = 1;
  return 0;
}

void Trigger72Ties(Part* p) {
  static const int32_t plain[5][2] = {{13, 7}, {13, 6}, {13, 5}, {12, 5}, {11, 5}};
  static const int32_t mirrored[5][2] = {{2, 7}, {2, 6}, {2, 5}, {3, 5}, {4, 5}};
  const int32_t i = p->state < 0 ? 0 : p->state > 4 ? 4 : p->state;
  const int32_t(*t)[2] = Mirrored(p) ? mirrored : plain;
  Tie(p, 0, t[i][0], t[i][1]);
}

void Trigger72SetShape(Part* p) {
  if (p) Trigger72Ties(p);
}

void Trigger72Tick(Part* p) {
  const int32_t end = NextSequenceStart(72, 1) - 1;
  if (p->state < end) {
    p->state = Add(p->state, 1);
    StateChanged(p);
  }
  Trigger72Ties(p);
}

void Trigger75Tick(Part* p) {
  if (!p->mode) return;
  p->extFlags |= PX_TICKED;
  const int32_t s2 = Seq(75, 2), s3 = Seq(75, 3), count = FrameCount(75);
  // With animation off, the later frames shrink to 27 and 32 in turn.
  if (!AnimationOptionSet() && p->state >= s2)
    p->state = p->state == 27 ? 32 : 27;
  else
    p->state = Add(p->state, 1);
  if (p->state >= count) p->state = s2;
  if (p->state < s3) Trigger75Ties(p);
  StateChanged(p);
  // HandOverRope empties ropes[0], so a later tick on this frame spawns no second part 72.
  if (p->state == s3 && p->ropes[0]) {
    const bool m = Mirrored(p);
    Part* q = SpawnPart(72, m ? Sub(p->x, 6) : Add(p->x, 28), p->y);
    if (q) {
      // The order counts: Trigger72Ties picks its table by the mirror flag, and the handover
      // refreshes the rope points, so the tie point must be set before it.
      if (m) q->extFlags |= PX_MIRROR_H;
      Trigger72Ties(q);
      HandOverRope(p, q);
    }
  }
  if (p->state >= s2) {
    if (Mirrored(p))
      ActivatePartsInBox(p, 25, 40, -32, -2);
    else
      ActivatePartsInBox(p, -5, 10, -32, -2);
  }
}

// ---- Release latch (4) -----------------------------------------------------------------------------

int32_t LatchOrientation(const Part* p) {
  if (p->state == 0) return 0;
  if (p->state == Seq(4, 2)) return 1;
  if (p->state == Seq(4, 4)) return 2;
  // Any other nonzero state gives 3, so the result fits the four-row tie table.
  return 3;
}

void LatchSetShape(Part* p) {
  if (!p) return;
  static const int32_t ties[4][2] = {{16, 45}, {21, 46}, {22, 46}, {17, 35}};
  const int32_t o = LatchOrientation(p);
  SetOutlineIndex(p, o);
  Tie(p, 0, ties[o][0], ties[o][1]);
}

int32_t LatchContact(Part* mover) {
  Part* p = mover ? mover->contact : nullptr;
  if (p && mover->type == 20) p->mode = 1;
  return 1;
}

// Lets go of the rope: a free end takes the latch's place at the rope's
// recorded end point. Without a free record it tries again next step.
void LetGo(Part* p) {
  RopeRecord* r = p->ropes[0];
  const int32_t end = r->endB == p ? 1 : 0;
  Part* free = SpawnPart(49, r->tie[end].x, r->tie[end].y);
  if (!free) return;
  FreeEndSetup(free);
  HandOverRope(p, free);
}

void LatchTick(Part* p) {
  if (!p->mode) return;
  p->extFlags |= PX_TICKED;
  if (p->mode == 1 && p->ropes[0]) LetGo(p);
  p->state = Add(p->state, 1);
  // When the next frame would open another sequence, the latch steps back to the last frame of its
  // own and leaves play. The rope has been handed over before that.
  if (StartsSequence(4, p->state)) {
    p->state = Sub(p->state, 1);
    UpdateDrawPosition(p);
    LeavePlay(p);
    return;
  }
  StateChanged(p);
}

}  // namespace

bool HandOverRope(Part* from, Part* to) {
  if (!from || !to || !from->ropes[0]) return false;
  RopeRecord* r = from->ropes[0];
  Part* n = from->links[0];
  to->ropes[0] = r;
  to->links[0] = n;
  from->ropes[0] = nullptr;
  from->links[0] = nullptr;
  if (n) {
    const int32_t slot = LinkSlot(from, n);
    if (slot >= 0) n->links[slot] = to;
  }
  if (r->endA == from) {
    // The slot becomes 0 because the new holder keeps the rope in ropes[0], whatever slot the
    // record named before.
    r->endA = to;
    r->slotA = 0;
  } else if (r->endB == from) {
    r->endB = to;
    r->slotB = 0;
  }
  if (r->endA && r->endB) RefreshRopePoints(r);
  return true;
}

void InstallRopeBehaviours() {
  GetPartType(10)->Setup = RopeSetup;
  GetPartType(76)->Setup = RopeSetup;
  GetPartType(7)->Setup = PulleySetup;
  PartType* t = GetPartType(49);
  t->Setup = FreeEndSetup;
  t->Draw = FreeEndDraw;
  t = GetPartType(11);
  t->SetShape = BucketSetShape;
  t->Draw = BucketDraw;
  t = GetPartType(17);
  t->SetShape = HookSetShape;
  t->Draw = HookDraw;
  t = GetPartType(108);
  t->SetShape = LiftSetShape;
  t->Tick = LiftTick;
  t->Draw = LiftDraw;
  t = GetPartType(22);
  t->SetShape = Trigger22SetShape;
  t->OnContact = Trigger22Contact;
  t->Tick = Trigger22Tick;
  t = GetPartType(29);
  t->SetShape = Trigger29SetShape;
  t->Tick = Trigger29Tick;
  t = GetPartType(75);
  t->SetShape = Trigger75SetShape;
  t->Tick = Trigger75Tick;
  t->OnRopePull = Trigger75Pull;
  t = GetPartType(72);
  t->SetShape = Trigger72SetShape;
  t->Tick = Trigger72Tick;
  t = GetPartType(4);
  t->SetShape = LatchSetShape;
  t->OnContact = LatchContact;
  t->Tick = LatchTick;
}
