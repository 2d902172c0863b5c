/*
 * Hands out part records from pooled blocks through a free list and takes them back, and derives a
 * record's sizes, draw rectangle, edge angles and physical values from its type descriptor and
 * animation frame. A new part passes from TakePartRecord to InitPart, which fills in the type's
 * defaults, runs the Setup and SetShape hooks and ends in UpdateDrawPosition. A freed part first
 * drops the records it owns, then is zeroed and pushed back. What a part owns depends on its type
 * and flags, so these must still be intact when it is freed.
 */
#include "game/machine/model/part.h"

#include <cstring>

#include "engine/core/memory.h"
#include "game/machine/model/fixed.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/partanim.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/rope.h"

Part* SelectedPart = nullptr;

namespace {

constexpr int32_t kMaxPoolBlocks = 16;

// One allocation of the pool. The base pointer is kept because records are given back to the
// allocator a block at a time, never singly.
struct PoolBlock {
  Part* records;
  int32_t count;
};

PoolBlock gBlocks[kMaxPoolBlocks];
int32_t gBlockCount = 0;
// The free list is threaded through Part::next, the same field the part lists use, so a record
// must be out of its list before it is pushed here.
Part* gFreeList = nullptr;
int32_t gFreeCount = 0;

// Decides both whether extra is allocated and whether it is freed. A type added here also needs
// its size in ExtraRecordSize, which gives anything but 87 the BeamPoints size.
bool HasExtraRecord(int32_t type) { return type == 87 || type == 91 || type == 92 || type == 93 || type == 95; }

size_t ExtraRecordSize(int32_t type) { return type == 87 ? sizeof(BallProperties) : sizeof(BeamPoints); }

// Frees what the record owns (its outline array, belt, rope and extra records).
void FreeOwnedRecords(Part* part) {
  const PartType* t = GetPartType(part->type);
  // Types with an outline table only borrow their outline from it, so freeing is limited to types
  // without one.
  if (t && !t->outlineTable && part->outline) GKFree(part->outline);
  part->outline = nullptr;
  // A part marked PX_BELT_WHEEL refers to a belt record that it does not own; freeing it here
  // would leave the belt's owner with a dangling pointer.
  if (part->belt && !(part->extFlags & PX_BELT_WHEEL)) GKFree(part->belt);
  part->belt = nullptr;
  // Slot 0 alone can be an owned rope record; a rope in slot 1 belongs to another part and is left
  // untouched.
  if (OwnsRopeRecord(part->type)) {
    GKFree(part->ropes[0]);
    part->ropes[0] = nullptr;
  }
  if (HasExtraRecord(part->type)) GKFree(part->extra);
  part->extra = nullptr;
}

void PushFree(Part* part) {
  NotePartLinksChanged();
  *part = Part{};
  // The link is set after the zero-fill, which would otherwise wipe it and cut off the rest of the
  // free list.
  part->next = gFreeList;
  gFreeList = part;
  ++gFreeCount;
}

// The type-54 frame sizes by state: (last state of the run, width, height).
struct SizeRun {
  int16_t last, w, h;
};
// Runs must stay in ascending order of last, since the lookup takes the first one that reaches the
// state. State 24 is past 23 and within 46, so it is 17 x 27.
const SizeRun kType54Sizes[] = {
    {0, 24, 26},    {23, 16, 28},   {46, 17, 27},   {94, 16, 28},   {108, 16, 29},  {111, 17, 28},
    {117, 19, 29},  {127, 17, 28},  {133, 16, 29},  {134, 24, 26},  {136, 24, 27},  {138, 32, 26},
    {144, 24, 27},  {146, 32, 26},  {150, 24, 27},  {152, 24, 26},  {153, 32, 24},  {155, 24, 26},
    {156, 32, 26},  {157, 32, 23},  {159, 24, 26},  {160, 24, 30},  {161, 16, 34},  {163, 24, 32},
    {164, 16, 34},  {165, 24, 34},  {167, 24, 32},  {168, 48, 24},  {169, 56, 13},  {170, 24, 33},
    {171, 16, 42},  {172, 24, 33},  {175, 24, 27},  {177, 24, 26},  {179, 32, 27},  {181, 24, 26},
    {183, 24, 27},  {185, 24, 26},  {187, 32, 27},  {189, 24, 26},  {191, 24, 27},  {193, 24, 26},
    {195, 32, 27},  {197, 24, 26},  {210, 16, 29},  {212, 32, 26},  {215, 32, 21},  {228, 24, 25},
    {231, 32, 23},  {232, 40, 20},  {233, 40, 15},  {234, 40, 11},  {238, 40, 20},  {241, 40, 30},
    {253, 40, 43},  {275, 40, 11},
};

enum class SizeRule { Placed, PlacedOffset, Frame, None, Union71, PlacedScenery, Default, DefaultNoOffset };

// Sorts types by where their size comes from: the Placed rules take width and height as input and
// copy them outwards, while Frame, Union71 and the Default rules overwrite them. The offset
// variants also move the draw rectangle to the frame's position inside the sprite box.
SizeRule RuleOf(int32_t type) {
  switch (type) {
    case 1: case 46: case 48: case 56: case 60: case 82: case 83: case 84: case 85: case 118: case 125:
      return SizeRule::Placed;
    case 2: case 5: case 99: case 100: case 101: case 102: case 126:
      return SizeRule::PlacedOffset;
    case 4: case 7: case 57: case 58: case 88:
      return SizeRule::Frame;
    case 8: case 10: case 76:
      return SizeRule::None;
    case 71:
      return SizeRule::Union71;
    case 97: case 121: case 122: case 123: case 124: case 127: case 203: case 205: case 271: case 280:
      return SizeRule::PlacedScenery;
    case 18: case 36: case 53: case 70: case 91: case 92: case 93: case 117: case 119:
      return SizeRule::DefaultNoOffset;
    default:
      return SizeRule::Default;
  }
}

// Union of two rectangles; an empty one adds nothing.
PartRect UnionRect(const PartRect& a, const PartRect& b) {
  if (a.w <= 0 || a.h <= 0) return b;
  if (b.w <= 0 || b.h <= 0) return a;
  const int32_t x1 = a.x < b.x ? a.x : b.x, y1 = a.y < b.y ? a.y : b.y;
  // The far edges are compared, not the sizes: (0, 0, 10, 10) and (5, 5, 10, 10) give x2 = y2 = 15
  // and so a 15 x 15 result.
  const int32_t x2 = a.x + a.w > b.x + b.w ? a.x + a.w : b.x + b.w;
  const int32_t y2 = a.y + a.h > b.y + b.h ? a.y + a.h : b.y + b.h;
  return PartRect{x1, y1, x2 - x1, y2 - y1};
}

}  // namespace

// ---- Pool ----------------------------------------------------------------------------

int32_t InitPartPool(int32_t count) {
  if (count <= 0 || gBlockCount >= kMaxPoolBlocks) return 0;
  Part* records = static_cast<Part*>(GKAlloc(sizeof(Part) * static_cast<size_t>(count), GK_ALLOC_ZERO));
  if (!records) return 0;
  gBlocks[gBlockCount++] = PoolBlock{records, count};
  // Pushed from last to first, so records[0] ends up at the head and records are handed out in
  // ascending address order.
  for (int32_t i = count - 1; i >= 0; --i) PushFree(&records[i]);
  return 1;
}

void ReleasePartPool() {
  // Must run before the blocks go: parts still in lists lie inside them, and their owned records
  // are reachable only through them.
  FreeAllParts();
  for (int32_t i = 0; i < gBlockCount; ++i) GKFree(gBlocks[i].records);
  NotePartLinksChanged();
  gBlockCount = 0;
  gFreeList = nullptr;
  gFreeCount = 0;
}

int32_t FreePartCount() { return gFreeCount; }

// True for free records as well as for those in use; it tests only that the address lies within a
// block.
bool IsPoolRecord(const Part* p) {
  for (int32_t i = 0; i < gBlockCount; ++i) {
    const Part* first = gBlocks[i].records;
    if (p >= first && p < first + gBlocks[i].count) return true;
  }
  return false;
}

Part* TakePartRecord() {
  Part* p = gFreeList;
  if (!p) return nullptr;
  // The next link is read before the record is zeroed, which would lose the rest of the free list.
  gFreeList = p->next;
  --gFreeCount;
  NotePartLinksChanged();
  *p = Part{};
  return p;
}

void FreePart(Part* part) {
  if (!part) return;
  // Clears the selection so that it cannot point at a record that is about to be reused for
  // another part.
  if (part == SelectedPart) SelectedPart = nullptr;
  FreeOwnedRecords(part);
  PushFree(part);
}

void FreePartChain(Part* first) {
  // Bounded by the pool's size: a damaged chain cannot loop forever.
  int32_t guard = 0;
  for (int32_t i = 0; i < gBlockCount; ++i) guard += gBlocks[i].count;
  while (first && guard-- >= 0) {
    // Read before FreePart, which makes next point into the free list; following it afterwards
    // would walk through free records.
    Part* next = first->next;
    FreePart(first);
    first = next;
  }
}

// ---- Creation ----------------------------------------------------------------------------

int32_t InitPart(Part* part, int32_t type) {
  if (!part) return 0;
  const PartType* t = GetPartType(type);
  if (!t) return 0;
  part->type = type;
  part->flags = t->initFlags;
  part->extFlags = t->initExtFlags;
  part->roleFlags = t->initRoleFlags;
  // Starting values only: UpdateDrawPosition at the end recomputes the sizes by the type's rule
  // and may replace them.
  part->width = part->shapeWidth = t->defaultWidth;
  part->height = part->shapeHeight = t->defaultHeight;
  part->vertexCount = t->vertsPerShape;
  part->weight = t->weight;
  part->startX = -1;
  part->startY = -1;
  // A failing Setup leaves the record half filled but does not free it; the caller still holds it
  // and must dispose of it, as CreatePart does.
  if (t->Setup && !t->Setup(part)) return 0;
  if (t->SetShape) t->SetShape(part);
  // Taken after the hooks, so that changes they make to extFlags count as part of the starting
  // state.
  part->startExtFlags = part->extFlags;
  UpdateDrawPosition(part);
  return 1;
}

Part* CreatePart(int32_t type) {
  Part* p = TakePartRecord();
  if (!p) return nullptr;
  if (!InitPart(p, type)) {
    FreePart(p);
    return nullptr;
  }
  return p;
}

// Searches the moving list for a spare of the same type before drawing on the pool, which keeps
// repeated spawning from using up records.
Part* ObtainPart(int32_t type) {
  Part* found = nullptr;
  for (Part* p = MovingPartList.next; p; p = p->next) {
    if (p->type == type && (p->extFlags & PX_OUT_OF_PLAY) && (p->flags & PF_SPAWNED)) {
      found = p;
      break;
    }
  }
  if (found) {
    // Unlinked while its links are still valid; the zero-fill below would erase them and leave its
    // neighbours pointing at a record outside the list.
    UnlinkPart(found);
    // What the spare owned goes first, or zero-filling would leak it.
    FreeOwnedRecords(found);
    NotePartLinksChanged();
    *found = Part{};
    if (!InitPart(found, type)) {
      // The zero-fill cleared both marks, so they are set again before the record returns to the
      // moving list; otherwise it would pass for a part in play.
      found->extFlags |= PX_OUT_OF_PLAY;
      found->flags |= PF_SPAWNED;
      InsertPartSorted(found, &MovingPartList, 0);
      found = nullptr;
    }
  }
  if (!found) found = CreatePart(type);
  if (found) found->flags |= PF_SPAWNED;
  return found;
}

bool EnsureExtraRecord(Part* part) {
  if (!part || !HasExtraRecord(part->type)) return true;
  // An existing record is kept with its contents, so repeated calls are harmless. The part owns
  // the result and FreeOwnedRecords releases it.
  if (!part->extra) part->extra = GKAlloc(ExtraRecordSize(part->type), GK_ALLOC_ZERO);
  return part->extra != nullptr;
}

OutlineVertex* EnsureOwnOutline(Part* part) {
  if (!part) return nullptr;
  const PartType* t = GetPartType(part->type);
  // vertexCount must be set before the first call, because it fixes the array's length. Later
  // calls return the same array even if the count has changed since.
  if (!t || t->outlineTable || part->vertexCount <= 0) return nullptr;
  if (!part->outline)
    part->outline = static_cast<OutlineVertex*>(
        GKAlloc(sizeof(OutlineVertex) * static_cast<size_t>(part->vertexCount), GK_ALLOC_ZERO));
  return part->outline;
}

// Copies the type, flags, state, sizes and tie data, but not the position, list links, neighbours
// or velocity. Owned records are allocated afresh, so that freeing either part leaves the other
// intact.
Part* ClonePart(const Part* part) {
  if (!part) return nullptr;
  const PartType* t = GetPartType(part->type);
  if (!t) return nullptr;
  Part* c = TakePartRecord();
  if (!c) return nullptr;
  c->type = part->type;
  c->flags = part->flags;
  c->extFlags = part->extFlags;
  c->roleFlags = part->roleFlags;
  c->state = part->state;
  c->prevState = part->prevState;
  c->prevState2 = part->prevState2;
  c->mode = part->mode;
  c->spriteWidth = part->spriteWidth;
  c->spriteHeight = part->spriteHeight;
  c->shapeWidth = part->shapeWidth;
  c->shapeHeight = part->shapeHeight;
  c->width = part->width;
  c->height = part->height;
  c->beltAnchorX = part->beltAnchorX;
  c->beltAnchorY = part->beltAnchorY;
  c->beltRadius = part->beltRadius;
  std::memcpy(c->tiePoints, part->tiePoints, sizeof(c->tiePoints));
  c->startState = part->startState;
  c->startMode = part->startMode;
  c->startExtFlags = part->startExtFlags;
  // Taken from the descriptor, not from the source part, so the two counts can differ; the outline
  // copy below allows for that.
  c->vertexCount = t->vertsPerShape;
  bool ok = true;
  if (c->type == 8) {
    c->belt = static_cast<BeltRecord*>(GKAlloc(sizeof(BeltRecord), GK_ALLOC_ZERO));
    if (c->belt) c->belt->beltPart = c;
    ok = ok && c->belt;
  }
  if (OwnsRopeRecord(c->type)) {
    c->ropes[0] = static_cast<RopeRecord*>(GKAlloc(sizeof(RopeRecord), GK_ALLOC_ZERO));
    if (c->ropes[0]) c->ropes[0]->owner = c;
    ok = ok && c->ropes[0];
  }
  if (HasExtraRecord(c->type)) {
    ok = ok && EnsureExtraRecord(c);
    // Only a ball's properties are carried over; a beam type's path starts out zeroed.
    if (ok && c->type == 87 && part->extra) std::memcpy(c->extra, part->extra, sizeof(BallProperties));
  }
  if (!t->outlineTable) {
    if (part->outline && part->vertexCount > 0 && c->vertexCount > 0) {
      // The smaller count keeps the copy inside both arrays. With 4 source vertices and 6 in the
      // clone, 4 are copied and the last 2 stay zero.
      const int32_t n = part->vertexCount < c->vertexCount ? part->vertexCount : c->vertexCount;
      if (EnsureOwnOutline(c))
        std::memcpy(c->outline, part->outline, sizeof(OutlineVertex) * static_cast<size_t>(n));
      else
        ok = false;
    }
  } else {
    // The outline lies in the type's table, so sharing the pointer is right: FreeOwnedRecords does
    // not free it for such types.
    c->outline = part->outline;
  }
  if (!ok) {
    // FreePart releases whichever of the belt, rope, extra and outline records were obtained, as
    // the clone already has its type and flags.
    FreePart(c);
    return nullptr;
  }
  if (t->SetShape) t->SetShape(c);
  return c;
}

// Resets the box only; the sprite and shape sizes and the draw rectangle stay as they are until
// the next size computation.
void RestoreTypeSize(Part* part) {
  if (!part) return;
  const PartType* t = GetPartType(part->type);
  if (!t) return;
  part->width = t->defaultWidth;
  part->height = t->defaultHeight;
}

// ---- Sizes -----------------------------------------------------------------------------

void Type54FrameSize(int32_t state, int32_t& w, int32_t& h) {
  if (state < 0) state = 0;
  if (state > 275) state = 275;
  for (const SizeRun& r : kType54Sizes) {
    if (state <= r.last) {
      w = r.w;
      h = r.h;
      return;
    }
  }
  w = 40;
  h = 11;
}

namespace {

// The sizes and the draw rectangle. state is the frame rectangle of the
// part's state (found: the animation has that frame), looked up once by the
// caller for every use here and in the draw position.
void ComputeSizeWith(Part* p, const PartType* t, bool anim, const PartRect& state, bool found) {
  bool offset = false;
  const SizeRule rule = RuleOf(p->type);
  switch (rule) {
    case SizeRule::Placed:
    // Here width and height are the source, since such a part's size is set per part and not by
    // its frame.
    case SizeRule::PlacedScenery:
      p->shapeWidth = p->spriteWidth = p->width;
      p->shapeHeight = p->spriteHeight = p->height;
      break;
    case SizeRule::PlacedOffset:
      p->shapeWidth = p->spriteWidth = p->width;
      p->shapeHeight = p->spriteHeight = p->height;
      offset = true;
      break;
    case SizeRule::Frame:
      p->shapeWidth = state.w;
      p->shapeHeight = state.h;
      if (anim) {
        p->spriteWidth = state.w;
        p->spriteHeight = state.h;
      }
      p->width = state.w;
      p->height = state.h;
      // The sprite box is the frame itself here, so a mirrored part's offset comes to w - w - x: a
      // frame at x = 3 shifts the rectangle by -3.
      offset = true;
      break;
    case SizeRule::None:
      p->shapeWidth = p->shapeHeight = p->spriteWidth = p->spriteHeight = 0;
      break;
    case SizeRule::Union71: {
      // Type 71 is drawn from two frames, its state and the one 5 further on, and its size covers
      // both.
      PartRect a{};
      GetPartFrameRect(71, p->state + 5, a);
      const PartRect u = UnionRect(a, state);
      p->shapeWidth = p->spriteWidth = p->width = u.w;
      p->shapeHeight = p->spriteHeight = p->height = u.h;
      break;
    }
    case SizeRule::Default:
    case SizeRule::DefaultNoOffset:
      if (anim) {
        p->shapeWidth = state.w;
        p->shapeHeight = state.h;
        // Scenery takes its sprite size from the current frame; other parts keep the descriptor's
        // fixed box, within which frames are placed by their own offsets.
        if (p->roleFlags & PR_SCENERY) {
          p->spriteWidth = state.w;
          p->spriteHeight = state.h;
        } else {
          p->spriteWidth = t->spriteWidth;
          p->spriteHeight = t->spriteHeight;
        }
      } else {
        p->shapeWidth = p->shapeHeight = p->spriteWidth = p->spriteHeight = 0;
      }
      // One non-zero default dimension is enough to use both. With neither, the box follows the
      // sprite size just set, so this must come after it.
      if (t->defaultWidth || t->defaultHeight) {
        p->width = t->defaultWidth;
        p->height = t->defaultHeight;
      } else {
        p->width = p->spriteWidth;
        p->height = p->spriteHeight;
      }
      offset = rule == SizeRule::Default;
      // Type 54 replaces what was computed above: its shape comes from the size table by state,
      // while its box is the descriptor's sprite size and does not change with the state.
      if (p->type == 54) {
        Type54FrameSize(p->state, p->shapeWidth, p->shapeHeight);
        p->spriteWidth = t->spriteWidth;
        p->spriteHeight = t->spriteHeight;
        p->width = p->spriteWidth;
        p->height = p->spriteHeight;
      }
      break;
  }
  p->drawRect = PartRect{p->x, p->y, p->spriteWidth, p->spriteHeight};
  if (offset && found) {
    // Mirroring measures the frame's gap from the far side of the sprite box. In a box 40 wide, a
    // frame 20 wide at x = 6 sits at offset 6, or at 40 - 20 - 6 = 14 when mirrored.
    p->drawRect.x += (p->extFlags & PX_MIRROR_H) ? p->spriteWidth - state.w - state.x : state.x;
    p->drawRect.y += (p->extFlags & PX_MIRROR_V) ? p->spriteHeight - state.h - state.y : state.y;
    p->drawRect.w = state.w;
    p->drawRect.h = state.h;
  }
}

}  // namespace

void ComputePartSize(Part* p) {
  if (!p) return;
  const PartType* t = GetPartType(p->type);
  if (!t) return;
  PartRect state{};
  const bool found = GetPartFrameRect(p->type, p->state, state);
  ComputeSizeWith(p, t, HasPartAnim(p->type), state, found);
}

void UpdateDrawPosition(Part* p) {
  if (!p) return;
  p->drawX = p->x;
  p->drawY = p->y;
  const bool anim = HasPartAnim(p->type);
  // One look at the state's frame serves the sizes and the offset below.
  PartRect state{};
  const bool found = anim && GetPartFrameRect(p->type, p->state, state);
  // Must precede the offset below, because mirroring there uses the sprite size that this call
  // sets.
  if (const PartType* t = GetPartType(p->type)) ComputeSizeWith(p, t, anim, state, found);
  if (anim) {
    PartRect f = state;
    // Type 71 is positioned by its second frame, although its size covers both. If that frame is
    // missing, f becomes empty and its offset is zero.
    if (p->type == 71) GetPartFrameRect(71, p->state + 5, f);
    p->drawX += (p->extFlags & PX_MIRROR_H) ? p->spriteWidth - f.x - f.w : f.x;
    p->drawY += (p->extFlags & PX_MIRROR_V) ? p->spriteHeight - f.y - f.h : f.y;
  }
}

// Stores in each vertex the angle of the edge that leaves it. For a type with an outline table the
// vertices are shared, so the result is seen by other parts using the same outline.
void ComputeEdgeAngles(Part* p) {
  if (!p || !p->outline) return;
  const int32_t n = p->vertexCount;
  for (int32_t i = 0; i < n; ++i) {
    const OutlineVertex& a = p->outline[i];
    // The last vertex pairs with vertex 0, closing the outline: with 4 vertices, edge 3 runs from
    // vertex 3 to vertex 0.
    const OutlineVertex& b = p->outline[i + 1 < n ? i + 1 : 0];
    Segment s{a.x, a.y, b.x, b.y};
    ExtendSegment(s);
    p->outline[i].angle = AsS16(Sub(0xC000, Atan2Angle(Sub(s.x2, s.x1), Sub(s.y2, s.y1))));
  }
}

// ---- Physical properties -------------------------------------------------------------

int32_t PartElasticity(const Part* part) {
  // A ball's own record takes precedence over its type, so balls can differ from one another;
  // without that record the type's value is used. The part must not be null. Friction and gravity
  // follow the same pattern.
  if (part->type == 87 && part->extra) return static_cast<const BallProperties*>(part->extra)->elasticity;
  const PartType* t = GetPartType(part->type);
  return t ? t->elasticity : 0;
}

int32_t PartFriction(const Part* part) {
  if (part->type == 87 && part->extra) return static_cast<const BallProperties*>(part->extra)->friction;
  const PartType* t = GetPartType(part->type);
  return t ? t->friction : 0;
}

int32_t PartGravity(const Part* part) {
  if (part->type == 87 && part->extra) return static_cast<const BallProperties*>(part->extra)->gravity;
  const PartType* t = GetPartType(part->type);
  return t ? t->gravity : 0;
}
