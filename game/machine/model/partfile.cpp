// The property file "Part%d.par" of a part type and its outline table.
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/core/chunkfile.h"
#include "engine/core/memory.h"
#include "game/machine/files/fieldio.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/partanim.h"
#include "game/machine/model/parttype.h"

namespace {

struct ReadVertex {
  int32_t x, y;
};

// What a property file holds, read whole before anything is stored.
struct PropertyData {
  // Fields are kept at the 16-bit width of the file, so none can be negative once widened to the
  // descriptor's values.
  uint16_t density, weight, elasticity, friction, terminalSpeed;
  uint16_t minW, minH, maxW, maxH, spriteW, spriteH;
  uint16_t outlineFlags, shapeCount, vertexCount;
  // Needed because shapes are not required to have equal lengths in the file; a start cannot be
  // worked out from the shape's index.
  std::vector<int32_t> shapeStart;  // first vertex of each shape
  std::vector<ReadVertex> vertices;
};

bool ReadProperties(int32_t type, PropertyData& d) {
  char name[32];
  std::snprintf(name, sizeof(name), "Part%d.par", static_cast<int>(type));
  GKBFile file;
  if (!file.Open(name, "rb")) return false;
  if (!file.FindChunk("PAR:", 0)) return false;
  FieldReader in(file, file.GetChunkLength());
  char tag[4] = {};
  in.Bytes(tag, 4);
  if (!in.Ok() || std::memcmp(tag, "PROP", 4) != 0) return false;
  const uint16_t version = in.U16();
  if (!in.Ok() || version == 0 || version > 329) return false;
  // The file repeats its type id, and a mismatch rejects it, so a misnamed file cannot fill
  // another type's descriptor.
  if (in.U16() != type || !in.Ok()) return false;
  d.density = in.U16();
  d.weight = in.U16();
  d.elasticity = in.U16();
  d.friction = in.U16();
  d.terminalSpeed = in.U16();
  d.minW = in.U16();
  d.minH = in.U16();
  d.maxW = in.U16();
  d.maxH = in.U16();
  d.spriteW = in.U16();
  d.spriteH = in.U16();
  d.outlineFlags = in.U16();
  d.shapeCount = in.U16();
  d.vertexCount = in.U16();
  if (!in.Ok()) return false;
  // A type without an outline is valid: its properties still count, and no table is built.
  if (d.vertexCount == 0) return true;
  // Every vertex array is read inside the table sized from the header.
  if (d.shapeCount == 0) return false;
  // Rounded down, and later used as the length of every shape. With 12 vertices in 3 shapes it is
  // 4, so a shape starting at vertex 9 is refused, as 9 + 4 exceeds 12.
  const int32_t perShape = d.vertexCount / d.shapeCount;
  d.vertices.reserve(d.vertexCount);
  for (int32_t s = 0; s < d.shapeCount; ++s) {
    d.shapeStart.push_back(static_cast<int32_t>(d.vertices.size()));
    in.U16();
    in.U16();
    for (;;) {
      // Checked before each read, so a shape whose end mark is missing cannot run past the count
      // in the header.
      if (static_cast<int32_t>(d.vertices.size()) >= d.vertexCount) return false;
      const uint16_t flags = in.U16();
      const uint16_t x = in.U16(), y = in.U16();
      if (!in.Ok()) return false;
      d.vertices.push_back(ReadVertex{x, y});
      // The bit marks a shape's last vertex, which has already been stored at this point.
      if (flags & 0x4000) break;
    }
    // The shape's vertsPerShape vertices must lie inside the table.
    if (d.shapeStart.back() + perShape > d.vertexCount) return false;
  }
  return static_cast<int32_t>(d.vertices.size()) == d.vertexCount;
}

// Counts the sets beyond the original: one for a single mirror bit, but three for both, because
// the combined mirroring needs its own set.
int32_t MirroredSets(uint16_t flags) {
  switch (flags & 0x18) {
    case 0: return 0;
    case 0x18: return 3;
    default: return 1;
  }
}

bool MirrorsInFrameBox(int32_t type) {
  return type == 2 || type == 99 || type == 100 || type == 101 || type == 102 || type == 126;
}

}  // namespace

void LoadPartType(int32_t type) {
  PartType* t = GetPartType(type);
  if (!t) return;
  // Comes before the outlines, since mirroring may look up frame rectangles in this animation. It
  // has already been replaced even if the property file then turns out unreadable and the
  // descriptor keeps its old values.
  LoadPartAnim(type);
  PropertyData d{};
  if (!ReadProperties(type, d)) return;
  t->density = d.density;
  // A zero weight in the file stands for the default of 1000.
  t->weight = d.weight ? d.weight : 1000;
  t->elasticity = d.elasticity;
  t->friction = d.friction;
  t->terminalSpeed = d.terminalSpeed;
  t->minWidth = d.minW;
  t->minHeight = d.minH;
  t->maxWidth = d.maxW;
  t->maxHeight = d.maxH;
  t->spriteWidth = d.spriteW;
  t->spriteHeight = d.spriteH;
  if (d.vertexCount == 0) return;

  const int32_t sets = MirroredSets(d.outlineFlags) + 1, shapes = d.shapeCount;
  // Pointers and vertices share one block, pointers first, so a single free releases both. With 4
  // sets of 2 shapes and 8 vertices per set, it holds 8 pointers and then 32 vertices.
  const size_t pointerBytes = sizeof(OutlineVertex*) * static_cast<size_t>(sets * shapes);
  const size_t bytes = pointerBytes + sizeof(OutlineVertex) * static_cast<size_t>(sets) * d.vertexCount;
  void* block = GKAlloc(bytes, GK_ALLOC_ZERO);
  if (!block) {
    gModelHooks.fatalOutOfMemory();
    return;
  }
  // A table this descriptor loaded before (a type whose table is normally
  // borrowed) is replaced, not leaked.
  if (t->ownedOutlineBlock) {
    if (t->outlineTable == t->ownedOutlineBlock) t->outlineTable = nullptr;
    GKFree(t->ownedOutlineBlock);
  }
  OutlineVertex** pointers = static_cast<OutlineVertex**>(block);
  OutlineVertex* vertices = reinterpret_cast<OutlineVertex*>(static_cast<char*>(block) + pointerBytes);
  t->outlineTable = t->ownedOutlineBlock = pointers;
  t->outlineShapes = shapes;
  t->outlineSets = sets;
  // Must be set before the mirrored sets are built, as it is their step from one shape to the
  // next.
  t->vertsPerShape = d.vertexCount / shapes;
  for (int32_t i = 0; i < d.vertexCount; ++i) vertices[i] = OutlineVertex{d.vertices[i].x, d.vertices[i].y, 0};
  for (int32_t s = 0; s < shapes; ++s) pointers[s] = vertices + d.shapeStart[s];

  // Mirrored sets follow set 0, vertsPerShape vertices per shape.
  OutlineVertex* next = vertices + d.vertexCount;
  int32_t set = 1;
  auto build = [&](int32_t how, bool frameBox) {
    for (int32_t s = 0; s < shapes; ++s) {
      // For these types the sprite size is set to the shape's own frame before mirroring. The last
      // size found stays in the descriptor, and the later sets do not change it.
      if (frameBox && MirrorsInFrameBox(type)) {
        PartRect r{};
        if (GetPartFrameRect(type, s, r)) {
          t->spriteWidth = r.w;
          t->spriteHeight = r.h;
        }
      }
      // Sets follow one another in the pointer table: with 3 shapes, shape 1 of set 2 is entry 2 *
      // 3 + 1 = 7.
      pointers[set * shapes + s] = next;
      MirrorOutlines(type, pointers[s], next, how);
      next += t->vertsPerShape;
    }
    ++set;
  };
  // The order fixes the set numbers: with both bits, mode 2 is set 1, mode 1 is set 2 and mode 3
  // is set 3. With 0x10 alone, mode 1 becomes set 1.
  if (d.outlineFlags & 0x08) build(2, true);
  if (d.outlineFlags & 0x10) build(1, false);
  if ((d.outlineFlags & 0x18) == 0x18) build(3, false);
}
