/*
 * Builds and serves the table of part type descriptors. ResetPartTypeTable clears the storage,
 * copies in the built-in rows, sets the default slots and pointers, and lets the behaviours
 * install their own slots last. Several ids can point to one descriptor, so a change made through
 * one id shows through the others. The default slots at the end tie a part to its type: a flip
 * changes the mirror bits, calls the type's SetShape and then marks the part and its connectors
 * for redrawing.
 */
#include "game/machine/model/parttype.h"

#include <cstring>

#include "engine/core/memory.h"
#include "game/machine/behaviours/behaviours.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/part.h"
#include "game/machine/model/partanim.h"
#include "game/machine/model/partlist.h"

// Entries are null until ResetPartTypeTable has run, and GetPartType then returns null for valid
// ids too.
PartType* PartTypeTable[kPartTypeCount];

namespace {

// Storage of the descriptors, indexed by the owning id; shared ids use the
// entry of their owner.
PartType gDescriptors[kPartTypeCount];

// One row serves all ids in its list, and each id gets its own copy of the values. A row for an id
// that OwnerId sends elsewhere would fill an entry that lookups through PartTypeTable do not
// reach.
struct FixedRow {
  const char* ids;  // "0,9,28" or ranges "82-85"
  uint8_t layer, layer2;
  int32_t vertsPerShape;
  uint32_t initFlags, initExtFlags, initRoleFlags;
  int32_t width, height;
};

constexpr uint8_t N = kNoDrawLayer;

// The built-in part of each descriptor.
const FixedRow kFixedRows[] = {
    {"0,9,28,43,44,59,65,68,74", 3, N, 0, 0x0, 0x0, 0x8008, 0, 0},
    {"1,46,48,56,60,82-85,125", 4, N, 4, 0x4000, 0x180, 0x2000, 32, 16},
    {"2,99-102,126", 4, N, 0, 0x4600, 0x80, 0x0, 32, 32},
    {"3,139", 4, N, 0, 0x4400, 0xC, 0x0, 0, 0},
    {"4", 3, N, 0, 0x20, 0x4, 0x8408, 0, 0},
    {"5", 4, N, 0, 0x4000, 0x81, 0x0, 48, 16},
    {"6", 4, N, 0, 0x4400, 0x801, 0x8000, 0, 0},
    {"7", 1, N, 0, 0x4000, 0x4, 0x8, 0, 0},
    {"8,10,76", 0, N, 0, 0x4000, 0x0, 0x0, 0, 0},
    {"11", 5, 2, 0, 0x20, 0x4, 0x8008, 0, 0},
    {"12,42", 3, N, 0, 0x400, 0x8000, 0x8008, 0, 0},
    {"13", 3, N, 0, 0x4400, 0x1, 0x8000, 0, 0},
    {"14", 4, N, 0, 0x4000, 0x1, 0x0, 32, 32},
    {"15,55", 4, N, 0, 0x4000, 0x0, 0x8008, 0, 0},
    {"16", 4, N, 0, 0x4400, 0x0, 0x8008, 0, 0},
    {"17", 6, 2, 0, 0x20, 0x4, 0x8008, 0, 0},
    {"18", 4, N, 0, 0x4600, 0x0, 0x800C, 0, 0},
    {"19,45", 3, N, 0, 0x420, 0x0, 0x800C, 0, 0},
    {"20,32", 3, N, 0, 0x0, 0x0, 0x8, 0, 0},
    {"21", 5, N, 0, 0x4200, 0x0, 0x2, 0, 0},
    {"22", 4, N, 0, 0x4000, 0x4, 0x8008, 0, 0},
    {"23", 1, N, 0, 0x4200, 0x4, 0x8, 0, 0},
    {"24,51", 4, N, 0, 0x4400, 0x0, 0x8009, 0, 0},
    {"25,35", 3, N, 0, 0x4400, 0x0, 0x8008, 0, 0},
    {"26", 5, N, 0, 0x4000, 0x1, 0xA, 0, 0},
    {"27", 4, N, 0, 0x4400, 0x4, 0x8408, 0, 0},
    {"29", 2, N, 0, 0x4000, 0x4, 0x8008, 0, 0},
    {"30", 3, N, 0, 0x4400, 0x0, 0x8, 0, 0},
    {"31", 4, N, 0, 0x4400, 0x805, 0x8008, 0, 0},
    {"33", 3, N, 0, 0x400, 0x0, 0x8, 0, 0},
    {"34,67,107", 4, N, 0, 0x4000, 0x0, 0x8009, 0, 0},
    {"36,70", 3, N, 0, 0x600, 0x0, 0x800C, 0, 0},
    {"37,77", 4, 0, 0, 0x4400, 0x0, 0x8008, 0, 0},
    {"38,120", 5, N, 0, 0x4000, 0x0, 0xA, 0, 0},
    {"39", 5, N, 0, 0x4000, 0x0, 0x8, 0, 0},
    {"40", 2, N, 0, 0x4400, 0x801, 0x8008, 0, 0},
    {"41,72", 0, N, 0, 0x0, 0x0, 0x8, 0, 0},
    {"47", 4, N, 0, 0x4600, 0x0, 0x0, 0, 0},
    {"49", 4, N, 0, 0x0, 0x4, 0x8, 0, 0},
    {"50", 4, N, 0, 0x4400, 0x801, 0x8009, 0, 0},
    {"52", 4, N, 0, 0x0, 0x0, 0x8008, 0, 0},
    {"53", 4, N, 0, 0x4600, 0x0, 0x8, 0, 0},
    {"54", 3, N, 0, 0x420, 0x8000, 0x8408, 0, 0},
    {"57,88", 1, N, 0, 0x4E00, 0x0, 0x0, 0, 0},
    {"58", 5, N, 0, 0x4000, 0x0, 0x8408, 0, 0},
    {"61,73", 4, N, 0, 0x4400, 0x0, 0x8000, 0, 0},
    {"62", 3, N, 0, 0x420, 0x0, 0x8008, 0, 0},
    {"63,87", 3, N, 0, 0x0, 0x0, 0x8408, 0, 0},
    {"64", 4, N, 0, 0x4000, 0x0, 0x8, 0, 0},
    {"66,148", 5, N, 0, 0x4000, 0x0, 0x8008, 0, 0},
    {"69", 4, N, 0, 0x4000, 0x0, 0x8000, 0, 0},
    {"71", 4, 0, 0, 0x4000, 0x0, 0x400, 0, 0},
    {"75", 1, N, 0, 0x4400, 0x4, 0x8008, 0, 0},
    {"78", 3, N, 0, 0x4000, 0x0, 0x8008, 0, 0},
    {"79", 2, N, 0, 0x20, 0x4, 0x800C, 0, 0},
    {"80", 3, N, 0, 0x0, 0x0, 0x840C, 0, 0},
    {"81", 4, N, 0, 0x4400, 0x0, 0x8409, 0, 0},
    {"86", 4, N, 0, 0x4000, 0x1, 0x0, 16, 16},
    {"89", 3, N, 0, 0x4600, 0x805, 0x8, 0, 0},
    {"90", 3, N, 0, 0x4200, 0x5, 0x8, 0, 0},
    {"91-93", 3, N, 0, 0x4600, 0x0, 0x8009, 0, 0},
    {"94", 5, N, 0, 0x4600, 0x0, 0x8, 0, 0},
    {"95", 3, N, 0, 0x4600, 0x0, 0x8, 0, 0},
    {"96", 5, N, 0, 0x4000, 0x0, 0x40A, 0, 0},
    {"97", 1, N, 8, 0x4800, 0x180, 0x0, 48, 38},
    {"98", 1, N, 0, 0x4800, 0x0, 0x0, 80, 80},
    {"103-106", 4, N, 0, 0x4000, 0x0, 0x0, 0, 0},
    {"108", 6, 2, 0, 0x20, 0x4, 0x8408, 0, 0},
    {"109", 3, N, 0, 0x400, 0x0, 0x8008, 0, 0},
    {"110", 7, N, 0, 0x4600, 0x0, 0x1008, 0, 0},
    {"116", 4, N, 0, 0x4400, 0x0, 0x8, 0, 0},
    {"117", 3, N, 0, 0x4600, 0x0, 0x8008, 0, 0},
    {"118", 4, N, 4, 0x4200, 0x180, 0x2000, 32, 32},
    {"119", 4, N, 0, 0x4600, 0x0, 0x8000, 0, 0},
    {"121,123", 8, N, 0, 0x4000, 0x180, 0x1080, 64, 64},
    {"122", 8, N, 0, 0x4000, 0x180, 0x1080, 96, 80},
    {"124", 8, N, 0, 0x4000, 0x180, 0x1080, 80, 48},
    {"127", 8, N, 0, 0x4000, 0x180, 0x1480, 48, 48},
    {"136", 6, N, 0, 0x4000, 0x0, 0x8408, 0, 0},
    {"137", 6, N, 0, 0x4400, 0x0, 0x8408, 0, 0},
    {"138", 3, N, 0, 0x20, 0x0, 0x800C, 0, 0},
};

// Calls f(id) for every id of a row's list.
template <typename F>
void ForEachId(const char* ids, F f) {
  const char* s = ids;
  // "82-85,125" reads a = 82 and b = 85, calls f for 82 to 85, steps over the comma and then calls
  // f(125) with a = b. The list may hold only digits, '-' and ',': another character is not
  // stepped over and the loop would not end.
  while (*s) {
    int32_t a = 0;
    while (*s >= '0' && *s <= '9') a = a * 10 + (*s++ - '0');
    int32_t b = a;
    if (*s == '-') {
      ++s;
      b = 0;
      while (*s >= '0' && *s <= '9') b = b * 10 + (*s++ - '0');
    }
    for (int32_t id = a; id <= b; ++id) f(id);
    if (*s == ',') ++s;
  }
}

// The id whose descriptor an id uses.
int32_t OwnerId(int32_t id) {
  // This test must come first, since 203, 205 and 271 also lie in the range 149 to 279 below. The
  // results 110 and 121 map to themselves, so one lookup is enough.
  if (id == 203 || id == 205 || id == 271 || id == 280) return 121;
  if ((id >= 110 && id <= 115) || (id >= 128 && id <= 135) || (id >= 140 && id <= 147) ||
      (id >= 149 && id <= 279))
    return 110;
  return id;
}

// Types whose outline table belongs to another type (shared by a type-wide
// set-up); freeing them leaves the table alone.
bool BorrowsOutline(int32_t type) {
  switch (type) {
    case 92: case 93: case 99: case 100: case 101: case 102: case 126:
      return true;
    default:
      return false;
  }
}

// Parts shaped by DefaultSetShape point straight into this table, so they must be gone or given
// another outline before it is freed.
void FreeOutlineTable(PartType* t) {
  if (!t->outlineTable) return;
  // Only a table that is the descriptor's own block is freed; for a borrowed one just the pointer
  // is dropped. Pointers and vertices share one block, so a single free releases both.
  if (t->outlineTable == t->ownedOutlineBlock) {
    GKFree(t->ownedOutlineBlock);
    t->ownedOutlineBlock = nullptr;
  }
  t->outlineTable = nullptr;
  t->outlineShapes = 0;
  t->outlineSets = 0;
  t->vertsPerShape = 0;
}

}  // namespace


void ResetPartTypeTable() {
  for (int32_t id = 0; id < kPartTypeCount; ++id) {
    PartType& t = gDescriptors[id];
    // Must come before the descriptor is overwritten, which would lose the block's address.
    // Borrowed pointers to freed blocks do not outlast the loop, as every descriptor is cleared in
    // it.
    if (OwnerId(id) == id) GKFree(t.ownedOutlineBlock);
    t = PartType{};
  }
  for (const FixedRow& row : kFixedRows) {
    ForEachId(row.ids, [&](int32_t id) {
      PartType& t = gDescriptors[id];
      t.drawLayer = row.layer;
      t.drawLayer2 = row.layer2;
      t.vertsPerShape = row.vertsPerShape;
      t.initFlags = row.initFlags;
      t.initExtFlags = row.initExtFlags;
      t.initRoleFlags = row.initRoleFlags;
      t.defaultWidth = row.width;
      t.defaultHeight = row.height;
    });
  }
  for (int32_t id = 0; id < kPartTypeCount; ++id) {
    PartType& t = gDescriptors[id];
    // Each entry gets the full set of defaults, so a type's behaviour code needs to install only
    // the slots that differ. Setup alone starts as null, and callers have to test it.
    t.OnContact = DefaultOnContact;
    t.Tick = DefaultTick;
    t.SetShape = DefaultSetShape;
    t.Flip = DefaultFlip;
    t.OnResize = DefaultOnResize;
    t.OnRopePull = DefaultOnRopePull;
    t.Draw = DefaultDraw;
    t.Setup = nullptr;
    // Shared ids get their owner's address: entry 111 points to descriptor 110, entry 203 to
    // descriptor 121.
    PartTypeTable[id] = &gDescriptors[OwnerId(id)];
  }
  // Has to run last, because the loop above would put the defaults back over the installed slots.
  InstallBehaviourSlots();
}

OutlineVertex* GetOutlineShape(int32_t type, int32_t set, int32_t shape) {
  const PartType* t = GetPartType(type);
  if (!t || !t->outlineTable || set < 0 || set >= t->outlineSets || shape < 0 || shape >= t->outlineShapes)
    return nullptr;
  // Sets lie one after another: with 3 shapes per set, shape 1 of set 2 is entry 2 * 3 + 1 = 7.
  return t->outlineTable[set * t->outlineShapes + shape];
}

// Here how is a bit mask in which 2 mirrors x, unlike the codes of DefaultFlip, where 1 toggles
// PX_MIRROR_H. The sprite size must be set beforehand, as the mirroring is done inside that box.
void MirrorOutlines(int32_t type, const OutlineVertex* source, OutlineVertex* destination, int32_t how) {
  const PartType* t = GetPartType(type);
  if (!t || !source || !destination || how == 0 || t->vertsPerShape == 0) return;
  const int32_t n = t->vertsPerShape;
  // One mirror reverses the winding, so the vertices are written backwards: with n = 4, source 0
  // lands in 3. Two mirrors make a half turn, which keeps the winding and the order. With a single
  // mirror the destination must not be the source, or vertices would be overwritten before they
  // are read.
  const bool single = (how == 1 || how == 2);
  for (int32_t i = 0; i < n; ++i) {
    OutlineVertex v = source[i];
    // In a sprite 32 wide, x = 0 becomes 31 and x = 31 becomes 0; the - 1 keeps the result inside
    // the box.
    if (how & 2) v.x = t->spriteWidth - v.x - 1;
    if (how & 1) v.y = t->spriteHeight - v.y - 1;
    // The source angle does not fit the mirrored edge, so it is cleared and has to be computed
    // again before use.
    v.angle = 0;
    destination[single ? n - 1 - i : i] = v;
  }
}

// The outline belongs to the descriptor but the animation to the id. Freeing id 111 therefore
// drops the table that id 110 and its other sharers use, yet releases only the animation entry of
// 111.
void FreePartType(int32_t type) {
  PartType* t = GetPartType(type);
  if (!t) return;
  if (!BorrowsOutline(type)) FreeOutlineTable(t);
  ReleasePartAnim(type);
}

// ---- Default slots --------------------------------------------------------------------

int32_t DefaultOnContact(Part*) { return 1; }

void DefaultTick(Part*) {}

// Takes the first shape of the unmirrored set, whatever the part's state or mirror bits; types
// that need another shape install their own slot. Without a table the part keeps the outline it
// had.
void DefaultSetShape(Part* part) {
  if (!part) return;
  OutlineVertex* shape = GetOutlineShape(part->type, 0, 0);
  if (!shape) return;
  // This is a pointer into the type's table, not a copy, so parts with the same shape share its
  // vertices.
  part->outline = shape;
  ComputeEdgeAngles(part);
}

// Codes 1 and 2 toggle, so the same call twice restores the bits. Code 0 leaves them alone but
// still does the reshaping and redraw below.
void DefaultFlip(Part* part, int32_t how) {
  if (!part) return;
  if (how == 1) {
    part->extFlags ^= PX_MIRROR_H;
  } else if (how == 2) {
    part->extFlags ^= PX_MIRROR_V;
  } else if (how == 15) {
    const bool h = part->extFlags & PX_MIRROR_H, v = part->extFlags & PX_MIRROR_V;
    // none -> H -> H+V -> V -> none
    if (h == v)
      part->extFlags ^= PX_MIRROR_H;
    else
      part->extFlags ^= PX_MIRROR_V;
  }
  // Goes through the type's slot rather than DefaultSetShape, so a type with its own shapes can
  // choose one for the new mirror bits. This comes after the bits change and before the draw
  // position is worked out.
  const PartType* t = GetPartType(part->type);
  if (t && t->SetShape) t->SetShape(part);
  UpdateDrawPosition(part);
  InvalidateConnectors(part, 3);
  InvalidatePart(part, 3);
  MarkPartDirty(part, 2);
}

void DefaultOnResize(Part*) {}

int32_t DefaultOnRopePull(Part*, Part*, int32_t, int32_t, int32_t, int32_t) { return 0; }

// Drawing is reached through a hook, which is called without a test and so must be set before a
// part is drawn.
void DefaultDraw(Part* part, int32_t layer) { gModelHooks.drawPart(part, layer); }
