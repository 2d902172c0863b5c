/*
 * Helpers the part behaviours call to step frames, pick outlines, spawn and retire parts, look up
 * push speeds, flip parts and answer rope pulls. Frame helpers write state first and then go
 * through StateChanged, so the draw position moves only when state differs from prevState. Both
 * flip routines change the mirror bit or the state and then hand over to FinishFlip, which
 * rebuilds the shape before it asks for redrawing. InstallSharedBehaviours has to run before the
 * installs of types that want their own handler in the same slot.
 */
#include "game/machine/behaviours/shared.h"

#include "engine/core/random.h"
#include "game/machine/model/fixed.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/partanim.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/physics.h"
#include "game/machine/sim/rope.h"

bool AnimationOptionSet() { return (gModelHooks.profileOptions() & kOptionAnimation) != 0; }
bool SceneryOptionSet() { return (gModelHooks.profileOptions() & kOptionScenery) != 0; }
uint32_t NextRandom() { return GKDefaultRandom.Next() & 0xFFFF; }

// Mirroring reverses the order of the edges, the closing one excepted: with n = 4, edges 0, 1 and
// 2 become 2, 1 and 0, while 3 gives -1 and wraps back to 3.
int32_t UnmirroredEdge(int32_t edge, int32_t n) {
  int32_t e = Sub(Sub(n, edge), 2);
  if (e < 0) e = Add(e, n);
  return e;
}

int32_t TouchedEdge(const Part* part, const Part* mover) {
  if (!part || !mover) return -1;
  const int32_t edge = mover->contactEdge;
  if (!(part->extFlags & PX_MIRROR_H) || part->vertexCount <= 0) return edge;
  return UnmirroredEdge(edge, part->vertexCount);
}

void StateChanged(Part* part) {
  if (part && part->state != part->prevState) UpdateDrawPosition(part);
}

void StepLoop(Part* part, int32_t first, int32_t end) {
  if (!part) return;
  part->state = Add(part->state, 1);
  if (part->state >= end) {
    // With first 4 and end 8 and the option off, 7 steps to 8 and falls back to 6, so 6 and 7
    // alternate.
    if (AnimationOptionSet())
      part->state = first;
    else
      part->state = Sub(part->state, 2);
    // A one-frame loop needs this: first 4 and end 5 would fall back to 3, outside the loop.
    if (part->state < first) part->state = first;
  }
  StateChanged(part);
}

int32_t FrameCount(int32_t type) { return HasPartAnim(type) ? PartAnimTable[type]->GetFrameCount() : 0; }

// Past the last frame the animation answers -1, which ends a loop as a
// sequence start would; without an animation every frame ends it.
bool StartsSequence(int32_t type, int32_t frame) {
  return !HasPartAnim(type) || PartAnimTable[type]->GetSequenceAtFrame(frame) != 0;
}

int32_t NextSequenceStart(int32_t type, int32_t state) {
  const int32_t count = FrameCount(type);
  for (int32_t f = state + 1; f < count; ++f)
    if (StartsSequence(type, f)) return f;
  return count;
}

bool SetOutlineIndex(Part* part, int32_t index) {
  if (!part) return false;
  const PartType* t = GetPartType(part->type);
  if (!t || !t->outlineTable) return false;
  // A property file with fewer shapes than the type has states: no
  // collisions rather than another state's shape.
  OutlineVertex* shape = index >= 0 && index < t->outlineSets * t->outlineShapes ? t->outlineTable[index] : nullptr;
  if (!shape) {
    part->outline = nullptr;
    return false;
  }
  part->outline = shape;
  ComputeEdgeAngles(part);
  return true;
}

void StrikeWalker(Part* part) {
  if (!part || part->type != 54) return;
  const int32_t struck = GetPartSequenceStart(54, 8);
  // A walker already at or past the struck frame is left alone, so a repeated push does not
  // restart it.
  if (part->state < struck) {
    part->state = struck;
    StateChanged(part);
  }
}

bool IgniteWhenHeated(Part* part) {
  if (!part || !(part->roleFlags & PR_FUSE_POINT) || part->mode != 0 || part->counter <= 20) return false;
  // Leaving mode 0 makes later calls return false, so ignition is reported once.
  part->mode = 1;
  return true;
}

void LeavePlay(Part* part) {
  if (!part) return;
  InvalidatePart(part, 3);
  part->extFlags |= PX_OUT_OF_PLAY;
}

Part* SpawnPart(int32_t type, int32_t x, int32_t y, int32_t velX, int32_t velY) {
  Part* p = ObtainPart(type);
  if (!p) return nullptr;
  p->flags |= PF_SPAWNED;
  InsertPartSorted(p, type == 41 ? &StaticPartList : &MovingPartList, 0);
  // The previous position is set too, so the new part shows no movement from wherever it was
  // before; subX and subY hold the same place in 1/512 pixel, so x 10 becomes 5120.
  p->x = p->prevX = x;
  p->y = p->prevY = y;
  p->subX = Shl(x, 9);
  p->subY = Shl(y, 9);
  p->velX = velX;
  p->velY = velY;
  ClampSpeed(p);
  UpdateDrawPosition(p);
  return p;
}

// ---- Pushing ------------------------------------------------------------------------

namespace {

// Columns: weight < 2, < 6, < 10, <= 20, <= 120, <= 150, <= 200, <= 1800, larger.
constexpr int32_t kSpeeds[SPEED_TABLES][9] = {
    {6144, 5632, 5120, 4608, 4096, 3584, 3072, 2560, 2048},
    {7168, 6656, 6144, 5632, 5120, 4608, 4096, 4096, 4096},
    {6656, 6656, 6144, 5632, 5120, 4608, 4096, 3584, 3072},
    {3072, 2560, 2048, 1536, 1024, 512, 256, 128, 128},
    {5120, 4608, 4096, 3584, 3072, 2560, 2048, 1536, 1536},
    {1536, 1536, 1536, 1536, 1536, 1536, 1024, 1024, 1024},
};

// The bounds change from exclusive to inclusive at 10: weights 10 and 20 both use column 3, 21
// uses column 4. Negative weights use column 0.
int32_t WeightColumn(int32_t w) {
  if (w < 2) return 0;
  if (w < 6) return 1;
  if (w < 10) return 2;
  if (w <= 20) return 3;
  if (w <= 120) return 4;
  if (w <= 150) return 5;
  if (w <= 200) return 6;
  if (w <= 1800) return 7;
  return 8;
}

}  // namespace

int32_t SpeedByWeight(SpeedTable table, int32_t weight) {
  if (table < 0 || table >= SPEED_TABLES) return 0;
  return kSpeeds[table][WeightColumn(weight)];
}

// ---- Flips ------------------------------------------------------------------------------

FlipClass FlipClassOf(int32_t type) {
  switch (type) {
    case 2: case 19: case 24: case 37: case 51: case 54: case 61: case 77: case 99: case 100: case 101:
    case 102: case 126:
      return FLIP_MIRROR_H;
    case 12: case 16: case 30: case 35: case 42: case 62: case 73: case 81: case 116:
      return FLIP_MIRROR_H_D;
    case 6: case 13: case 40: case 50: case 89:
      return FLIP_MIRROR_H_C;
    case 25: case 27: case 31: case 75:
      return FLIP_MIRROR_H_DC;
    case 23: case 90:
      return FLIP_MIRROR_V_C;
    case 18: case 36: case 57: case 70: case 88: case 91: case 92: case 93: case 95: case 117: case 119:
      return FLIP_ORIENT_D;
    case 47: case 53: case 94:
      return FLIP_ORIENT;
    case 3: case 139: case 21:
      return FLIP_OWN;
    default:
      return FLIP_DEFAULT;
  }
}

namespace {

void FinishFlip(Part* part, bool drawPosition, bool connectors) {
  const PartType* t = GetPartType(part->type);
  // The shape comes first because it may depend on the mirror bit or state the caller has just
  // changed.
  if (t && t->SetShape) t->SetShape(part);
  if (drawPosition) UpdateDrawPosition(part);
  if (connectors) InvalidateConnectors(part, 3);
  InvalidatePart(part, 3);
  MarkPartDirty(part, 2);
}

}  // namespace

void FlipMirrorClass(Part* part, int32_t how) {
  if (!part) return;
  const FlipClass c = FlipClassOf(part->type);
  // A how of 0 leaves the bits alone but still refreshes shape and drawing.
  if (how != 0) part->extFlags ^= (c == FLIP_MIRROR_V_C) ? PX_MIRROR_V : PX_MIRROR_H;
  FinishFlip(part, c == FLIP_MIRROR_H_D || c == FLIP_MIRROR_H_DC, c == FLIP_MIRROR_H_C || c == FLIP_MIRROR_H_DC || c == FLIP_MIRROR_V_C);
}

void FlipOrientation(Part* part, int32_t how, int32_t (*next)(int32_t state)) {
  if (!part) return;
  if (how == 15 && next) part->state = next(part->state);
  part->startState = part->state;
  FinishFlip(part, FlipClassOf(part->type) == FLIP_ORIENT_D, false);
}

int32_t NextQuarterTurn(int32_t state) {
  switch (state) {
    case 0: return 2;
    case 2: return 3;
    case 3: return 1;
    default: return 0;
  }
}

// ---- Rope pulls ----------------------------------------------------------------------------

int32_t CountRopePull(Part* pulled, int32_t bits) {
  // A question only: nothing counted. A part tied only at its second slot
  // has no first record to count on.
  if (!(bits & kPullAskOnly) && pulled && pulled->ropes[0])
    pulled->ropes[0]->pullCounter = Add(pulled->ropes[0]->pullCounter, 1);
  return 0;
}

// The tests run from special to general: a count request first, then the types with their own
// answer, and last the comparison of speed with momentum that decides for the rest.
int32_t SharedRopePull(Part* puller, Part* pulled, int32_t, int32_t bits, int32_t, int32_t speed) {
  if (!pulled) return 0;
  if ((bits & 7) == 1) return CountRopePull(pulled, bits);
  switch (pulled->type) {
    case 90: return 0;
    case 22:
    case 29: {
      const bool on = pulled->type == 22 ? pulled->state != 0 : pulled->mode != 0;
      if ((bits & 6) == 2) return 1;
      if ((bits & 6) == 4 && on) return 1;
      // With kPullAskOnly set the masked value is 0x8004, not 4, so a question gets its answer
      // without switching the part on.
      if ((bits & 0x8006) == 4 && pulled->mode == 0) pulled->mode = 1;
      return 0;
    }
    case 79:
      if (pulled->mode != 0) return 1;
      break;
    default: break;
  }
  const bool seesaw = puller && (puller->type == 3 || puller->type == 139);
  // For momentum 1000 a see-saw succeeds from speed 1000 on, any other puller, null included, from
  // 2000 on.
  const int32_t needed = seesaw ? pulled->momentum : Mul(2, pulled->momentum);
  if (speed < needed) return 1;
  // bits must be exactly 2, so a question (0x8002) does not move the part; a real pull lifts it 20
  // pixels and mode counts the lifts.
  if (pulled->type == 11 && bits == 2) {
    pulled->y = Sub(pulled->y, 20);
    pulled->subY = Shl(pulled->y, 9);
    UpdateDrawPosition(pulled);
    pulled->mode = Add(pulled->mode, 1);
  }
  return 0;
}

// The mirror classes apply to every type of the table. Orientation flips
// need each type's own cycle and stay with the families (47, 57 and 88 are
// built; 18, 36, 53, 70, 91-95, 117 and 119 keep the default slot until
// theirs are), as do the own rules of 3, 139 and 21 and the rope pulls of
// 27, 31, 75, 89, 3 and 139.
void InstallSharedBehaviours() {
  for (int32_t id = 0; id < kPartTypeCount; ++id) {
    PartType* t = GetPartType(id);
    if (!t) continue;
    const FlipClass c = FlipClassOf(id);
    // The range test relies on the mirror classes being consecutive in FlipClass; a class added
    // between them would get this handler too.
    if (c >= FLIP_MIRROR_H && c <= FLIP_MIRROR_V_C) t->Flip = FlipMirrorClass;
  }
  for (int32_t id : {4, 11, 17, 72, 108, 79, 22, 29, 90}) GetPartType(id)->OnRopePull = SharedRopePull;
}
