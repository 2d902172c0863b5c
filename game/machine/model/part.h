// Part records: the record of one part of a machine, the fixed pool the
// records come from, creation, cloning and freeing, sizes and draw position.
#pragma once

#include <cstdint>

#include "game/machine/model/parttype.h"

struct BeltRecord;
struct RopeRecord;
struct Part;

// Bits of Part::flags.
enum : uint32_t {
  PF_RESTING = 0x1,
  PF_SURFACE_CONTACT = 0x2,
  PF_PART_CONTACT = 0x4,
  PF_CONTACT_DONE = 0x8,
  PF_CONTACT_BITS = 0xF,
  PF_SPAWNED = 0x10,
  PF_GRIP = 0x20,
  PF_MOVED = 0x40,
  PF_MAY_FLIP_V = 0x200,
  PF_MAY_FLIP_H = 0x400,
  PF_IN_BIN = 0x800,
  PF_IN_MOVING = 0x1000,
  PF_IN_STATIC = 0x2000,
  PF_LIST_BITS = 0x3800,
  PF_STATIC_CLASS = 0x4000,
  PF_LOCKED = 0x8000,
};

// Bits of Part::extFlags.
enum : uint32_t {
  PX_BELT_WHEEL = 0x1,
  PX_BELT_ON = 0x2,
  PX_NO_REST_PRESS = 0x4,  // also: a rope can be tied to the part
  PX_TWO_TIES = 0x8,
  PX_MIRROR_H = 0x10,
  PX_MIRROR_V = 0x20,
  PX_TICKED = 0x40,
  PX_SIZE_X = 0x80,
  PX_SIZE_Y = 0x100,
  PX_STEP_BIT1 = 0x200,
  PX_STEP_BIT2 = 0x400,
  PX_TICK_FIRST = 0x800,
  PX_REVERSE_CONTACT = 0x1000,
  PX_OUT_OF_PLAY = 0x2000,
  PX_SOLID = 0x8000,
};

// Bits of Part::roleFlags.
enum : uint32_t {
  PR_ATTACHABLE = 0x1,
  PR_HUB = 0x2,
  PR_FUSE_POINT = 0x4,
  PR_FREE_PLACE = 0x8,
  PR_RIDING = 0x10,
  PR_IN_DRAW_LISTS = 0x20,
  PR_FIXED = 0x40,
  PR_HIDDEN_SCENERY = 0x80,
  PR_KEPT_0x100 = 0x100,
  PR_PROGRAMMABLE = 0x400,
  PR_GRAVITY_REVERSED = 0x800,
  PR_SCENERY = 0x1000,
  PR_WALL_PIECE = 0x2000,
  PR_DELAYED = 0x4000,
  PR_GOAL_PART = 0x8000,
};

// A list head: a node whose only field is next. A list's first part has the
// head as its prev.
struct PartNode {
  Part* next = nullptr;
};

struct PartRect {
  int32_t x, y, w, h;
};

// Extra record of a type-87 ball (links 0 and 2 in the original layout).
struct BallProperties {
  int32_t density, elasticity, friction, gravity;
};
// Extra record of the beam emitters 91, 92, 93 and 95: a path of at most 16
// segments, so 17 points (a buffer of 16 would be written past its end).
struct BeamPoints {
  int32_t points[17][2];
};

struct Part : PartNode {
  PartNode* prev;
  // The box first, beside the links: collision's scan over every part reads
  // these and next, and rejects most parts on them alone, so for most
  // records it touches one cache line.
  int32_t x, y;  // subX >> 9, subY >> 9
  int32_t width, height;
  int32_t type;
  uint32_t flags;
  uint32_t extFlags;
  uint32_t roleFlags;
  int32_t state, prevState, prevState2;
  int32_t mode;
  uint8_t redrawLevel;  // low 6 bits: the level
  int32_t subX, subY;  // SubPixel (1/512 pixel); x, y above
  int32_t prevX, prevY;
  int32_t drawX, drawY;
  int32_t prevDrawX, prevDrawY;
  int32_t velX, velY;  // SubPixel per step, +y down
  int32_t weight;
  int32_t momentum;
  int32_t spriteWidth, spriteHeight;
  int32_t shapeWidth, shapeHeight;
  int32_t prevShapeWidth, prevShapeHeight;
  PartRect drawRect;
  BeltRecord* belt;
  int8_t beltAnchorX, beltAnchorY;
  int32_t beltRadius;
  // Links 0 and 1: neighbours now; 2 and 3: the same at the start of a run;
  // 4 and 5: further links (hub slots, switch outputs).
  Part* links[6];
  // Links 6 and 7: the rope records of tie slots 0 and 1 (a pulley: 6 its own
  // record, 7 the rope that runs over it).
  RopeRecord* ropes[2];
  // The extra record of types 87 (BallProperties) and 91, 92, 93, 95
  // (BeamPoints); the original layout keeps it in links 0 and 2.
  void* extra;
  int8_t tiePoints[2][2];  // per slot (x, y) relative to (x, y)
  int8_t fusePoint[2];
  Part* layerNext[2];
  Part* queryNext;
  int32_t queryDX, queryDY;
  uint8_t signalInput;  // hub slot: 0 link 4, 1 link 5
  uint8_t layerMark;
  int32_t vertexCount;
  OutlineVertex* outline;
  Part* contact;
  uint8_t contactEndA, contactEndB;
  int16_t contactAngle;
  int32_t contactEdge;
  int32_t startX, startY;
  int32_t startState, startMode;
  uint32_t startExtFlags;
  // The placed size of a wall an explosion has cut during the run, which the
  // rewind puts back (0 x 0: not cut).
  int32_t placedWidth, placedHeight;
  int32_t value, prevValue;
  int32_t counter, prevCounter;
};

constexpr int32_t kPartPoolSize = 175;  // what start-up asks for

// ---- Pool --------------------------------------------------------------------------
// Allocates count zero-filled records in front of the free list: 1, or 0 for
// count <= 0 or no memory.
int32_t InitPartPool(int32_t count);
// Frees every list and the pool (exit, tests). The lists are empty afterwards.
void ReleasePartPool();
// Free records left.
int32_t FreePartCount();
// Whether p is a record of the pool (file indices and tests use it).
bool IsPoolRecord(const Part* p);
// Pops a zero-filled record, or null when the pool is empty.
Part* TakePartRecord();
// Frees the part's own records and returns it to the pool. Null is ignored;
// the caller unlinks it first.
void FreePart(Part* part);
// Frees every part from first along next.
void FreePartChain(Part* first);

// ---- Creation ------------------------------------------------------------------------
int32_t InitPart(Part* part, int32_t type);
Part* CreatePart(int32_t type);
// Reuses a spent spare of the moving list (OutOfPlay and Spawned) or creates a
// part; the result is Spawned and in no list.
Part* ObtainPart(int32_t type);
Part* ClonePart(const Part* part);
void RestoreTypeSize(Part* part);
// The extra record of types 87, 91, 92, 93 and 95, allocated zero-filled when
// missing: false when out of memory (other types: true, nothing done).
bool EnsureExtraRecord(Part* part);
// The part's own outline array of vertexCount zero-filled vertices, made on
// first use for types without an outline table; null when out of memory or
// the type has a table.
OutlineVertex* EnsureOwnOutline(Part* part);

// ---- Sizes and outlines --------------------------------------------------------------
void ComputePartSize(Part* part);
void UpdateDrawPosition(Part* part);
void ComputeEdgeAngles(Part* part);
// Frame size of a type-54 state (the index is clamped to 0..275).
void Type54FrameSize(int32_t state, int32_t& w, int32_t& h);

// The part's elasticity, friction and gravity (type 87: from its own record).
int32_t PartElasticity(const Part* part);
int32_t PartFriction(const Part* part);
int32_t PartGravity(const Part* part);

// The part being edited or carried, or null.
extern Part* SelectedPart;
