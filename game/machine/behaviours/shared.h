// What every part behaviour shares: the option bits, random draws, the
// mirrored contact edge, frame stepping and idle countdowns, type-wide frame
// constants, fuse heat, leaving play, spawning, the speed-by-weight tables of
// pushers, the flip classes and the rope-pull rules.
#pragma once

#include <cstdint>

#include "game/machine/model/part.h"

// ---- Options and randomness ------------------------------------------------------
// Bits of the profile's option flags the behaviours read. The scenery option
// is 0x02 (the drawing and the parts bin use the same bit).
constexpr int32_t kOptionAnimation = 0x01;
constexpr int32_t kOptionScenery = 0x02;
bool AnimationOptionSet();
bool SceneryOptionSet();
// The next value (0 to 65535) of the program-wide generator.
uint32_t NextRandom();

// ---- Contact edges ----------------------------------------------------------------
// An edge of an outline of n vertices brought back to the unmirrored outline:
// n - edge - 2, plus n when negative.
int32_t UnmirroredEdge(int32_t edge, int32_t n);
// The edge of `part` (the part of the handler's type) that the mover touched,
// read from the mover's contactEdge and unmirrored when part is mirrored
// left-right. n: the part's vertex count.
int32_t TouchedEdge(const Part* part, const Part* mover);

// ---- Frames ------------------------------------------------------------------------
// One step of a loop from first to end (exclusive): +1, and at end back to
// first with the animation option, else back by 2 so that the last two
// frames alternate. UpdateDrawPosition follows a change.
void StepLoop(Part* part, int32_t first, int32_t end);
// The frame after `state` that starts a sequence (or the frame count when
// none does), for the animation of `type`.
int32_t NextSequenceStart(int32_t type, int32_t state);
// Frame count of the type's animation (0 without one).
int32_t FrameCount(int32_t type);
// Whether `frame` is the first frame of a sequence of the type's animation,
// or lies past its last frame (a loop ends there too).
bool StartsSequence(int32_t type, int32_t frame);
// The state changed: the draw position follows unless it equals prevState.
void StateChanged(Part* part);

// Type-wide frame constants: worked out on first use from the type's
// animation; "first use" is the first constant still being 0, so a type
// whose first constant really is 0 works them out again on each call (with
// the same result).
template <int N>
struct FrameConstants {
  int32_t v[N] = {};
  template <typename F>
  void Fill(F f) {
    if (v[0] == 0) f(v);
  }
};

// ---- Shapes -------------------------------------------------------------------------------
// Outline `index` of the type's flat outline table (set x shapes + shape) with
// its edge angles. False when there is no such shape: without a table the
// outline is kept, with a table too short for the index it becomes null (no
// collisions).
bool SetOutlineIndex(Part* part, int32_t index);
// 1 when mirrored left-right, else 0.
inline int32_t MirrorIndex(const Part* part) { return (part->extFlags & PX_MIRROR_H) ? 1 : 0; }

// ---- Activation, leaving play, spawning ------------------------------------------------
// Fusable parts switch on when idle and heated past 20 steps (the 21st).
bool IgniteWhenHeated(Part* part);
// A used-up part: redrawn where it was, then out of play until the rewind.
void LeavePlay(Part* part);
// A run-time part of `type` at (x, y), Spawned, in the static list (effect 41)
// or the moving list, with the given velocity clamped; null when the pool is
// empty (the spawner goes on).
Part* SpawnPart(int32_t type, int32_t x, int32_t y, int32_t velX = 0, int32_t velY = 0);

// ---- Pushing ----------------------------------------------------------------------------
enum SpeedTable : int32_t {
  SPEED_LAUNCH_A,  // types 13, 137, effect 41
  SPEED_LAUNCH_B,  // see-saws 3, 139
  SPEED_LAUNCH_C,  // type 35
  SPEED_SUCTION,   // type 51
  SPEED_LIFT,      // type 81
  SPEED_BLOWER,    // type 62
  SPEED_TABLES,
};
// Speed in SubPixel per step for a part of that weight.
int32_t SpeedByWeight(SpeedTable table, int32_t weight);

// A push or throw that reaches a walker (type 54) raises it to its struck
// frame S(8) when it shows an earlier one.
void StrikeWalker(Part* part);

// ---- Flips --------------------------------------------------------------------------------
enum FlipClass : int32_t {
  FLIP_DEFAULT,      // the default slot
  FLIP_MIRROR_H,     // MirrorH
  FLIP_MIRROR_H_D,   // MirrorH, then UpdateDrawPosition
  FLIP_MIRROR_H_C,   // MirrorH, then InvalidateConnectors
  FLIP_MIRROR_H_DC,  // both
  FLIP_MIRROR_V_C,   // MirrorV, then InvalidateConnectors
  FLIP_ORIENT_D,     // next orientation (how 15), UpdateDrawPosition
  FLIP_ORIENT,       // next orientation (how 15)
  FLIP_OWN,          // the type's own rule
};
FlipClass FlipClassOf(int32_t type);
// The flip of the mirror classes: toggles the class's mirror bit for any
// non-zero how, runs SetShape, the class's D and C calls, then
// InvalidatePart (3) and MarkPartDirty (2).
void FlipMirrorClass(Part* part, int32_t how);
// The orientation flip: with how 15 state becomes next(state); startState
// follows for any how; SetShape, D when the class says so, InvalidatePart (3),
// MarkPartDirty (2).
void FlipOrientation(Part* part, int32_t how, int32_t (*next)(int32_t state));
// The four-orientation cycle 0 -> 2 -> 3 -> 1 -> 0 (types 47, 57).
int32_t NextQuarterTurn(int32_t state);

// ---- Rope pulls -----------------------------------------------------------------------------
constexpr int32_t kPullAskOnly = 0x8000;
// The rope-pull rule of the types that share one (4, 11, 17, 72, 108, 79, 22,
// 29, 90): 1 when the pulled part resists.
int32_t SharedRopePull(Part* puller, Part* pulled, int32_t slot, int32_t bits, int32_t weight, int32_t speed);
// "Counts": one more on the pull counter of the part's first tie's rope
// (nothing without one), and no resistance.
int32_t CountRopePull(Part* pulled, int32_t bits);

// ---- Installation ---------------------------------------------------------------------------
// The flip classes and shared rope-pull rules into the descriptors; each
// family unit installs its own slots after them.
void InstallSharedBehaviours();
