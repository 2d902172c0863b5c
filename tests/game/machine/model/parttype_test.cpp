/*
 * Checks the part type descriptors: which id maps to which descriptor, the values and function
 * slots they start with, and what loading or freeing a property file changes. Typically a test
 * builds a partfile::Properties, installs it for one id and reads the result back through
 * GetPartType or GetOutlineShape, while damaged files go in as raw bytes through LoadBytes. The
 * descriptors sit in the global PartTypeTable and several ids can name the same one, so a load for
 * one id can show under another. For that reason the fixture resets the machine before and after
 * each test.
 */
#include "game/machine/model/parttype.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/machine/model/part.h"
#include "game/machine/model/partlist.h"
#include "pf/headless.h"
#include "tests/support/files/files.h"
#include "tests/support/machine/machine_fixture.h"

namespace {

using machine_fixture::Box;
using machine_fixture::InstallPartType;
using machine_fixture::TypeWithOutline;

class PartTypeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::headless::Reset();
    machine_fixture::ResetMachine();
  }
  void TearDown() override { machine_fixture::ResetMachine(); }

  // Writes raw bytes as the type's property file and loads it.
  void LoadBytes(int32_t type, const std::vector<uint8_t>& bytes) {
    // The file has to be on the emulated C: drive before the load, under the name
    // partfile::FileName gives for this type.
    ASSERT_TRUE(files_fixture::WriteFile("C:\\" + partfile::FileName(type), bytes));
    // Frees first, so that an outline table from an earlier load cannot be mistaken for the result
    // of this one.
    FreePartType(type);
    LoadPartType(type);
  }
};

TEST_F(PartTypeTest, TableMapsEveryIdToItsDescriptor) {
  std::set<const PartType*> own;
  for (int32_t id = 0; id < kPartTypeCount; ++id) {
    ASSERT_NE(PartTypeTable[id], nullptr) << id;
    // Inside 149 to 279 the ids 203, 205 and 271 are left out because they share the descriptor of
    // 121, not that of 110.
    const bool shared110 = (id >= 111 && id <= 115) || (id >= 128 && id <= 135) || (id >= 140 && id <= 147) ||
                           (id >= 149 && id <= 279 && id != 203 && id != 205 && id != 271);
    const bool shared121 = id == 203 || id == 205 || id == 271 || id == 280;
    // An id in neither group must have a descriptor of its own: insert().second is false when an
    // earlier id already put the same pointer in the set.
    if (shared110)
      EXPECT_EQ(PartTypeTable[id], PartTypeTable[110]) << id;
    else if (shared121)
      EXPECT_EQ(PartTypeTable[id], PartTypeTable[121]) << id;
    else
      EXPECT_TRUE(own.insert(PartTypeTable[id]).second) << id << " shares a descriptor";
  }
  // Own ids 0-110, 116-127, 136-139, 148: each was given its layer.
  EXPECT_EQ(own.size(), 111u + 12u + 4u + 1u);
  // The last valid id is 280. An id past either end yields null instead of reading outside the
  // table.
  EXPECT_EQ(GetPartType(281), nullptr);
  EXPECT_EQ(GetPartType(-1), nullptr);
}

// Reads the descriptors straight after the reset, with no property file installed, so these are
// the built-in values.
TEST_F(PartTypeTest, FixedDescriptorValues) {
  struct Case {
    int32_t id;
    uint8_t layer, layer2;
    int32_t verts;
    uint32_t flags, ext, role;
    int32_t w, h;
  };
  // Each row follows the order of the fields in Case. Type 84, for example, has layer 4, no second
  // layer, 4 vertices per shape, flags 0x4000, extended flags 0x180, role 0x2000 and a default
  // size of 32 by 16. The row for 200 repeats that of 110 because both ids name one descriptor.
  const Case cases[] = {
      {0, 3, kNoDrawLayer, 0, 0x0, 0x0, 0x8008, 0, 0},     {84, 4, kNoDrawLayer, 4, 0x4000, 0x180, 0x2000, 32, 16},
      {101, 4, kNoDrawLayer, 0, 0x4600, 0x80, 0, 32, 32},  {7, 1, kNoDrawLayer, 0, 0x4000, 0x4, 0x8, 0, 0},
      {11, 5, 2, 0, 0x20, 0x4, 0x8008, 0, 0},              {37, 4, 0, 0, 0x4400, 0, 0x8008, 0, 0},
      {86, 4, kNoDrawLayer, 0, 0x4000, 0x1, 0, 16, 16},    {97, 1, kNoDrawLayer, 8, 0x4800, 0x180, 0, 48, 38},
      {110, 7, kNoDrawLayer, 0, 0x4600, 0, 0x1008, 0, 0},  {200, 7, kNoDrawLayer, 0, 0x4600, 0, 0x1008, 0, 0},
      {118, 4, kNoDrawLayer, 4, 0x4200, 0x180, 0x2000, 32, 32}, {122, 8, kNoDrawLayer, 0, 0x4000, 0x180, 0x1080, 96, 80},
      {280, 8, kNoDrawLayer, 0, 0x4000, 0x180, 0x1080, 64, 64}, {138, 3, kNoDrawLayer, 0, 0x20, 0, 0x800C, 0, 0},
      {148, 5, kNoDrawLayer, 0, 0x4000, 0, 0x8008, 0, 0},  {93, 3, kNoDrawLayer, 0, 0x4600, 0, 0x8009, 0, 0},
  };
  for (const Case& c : cases) {
    const PartType* t = GetPartType(c.id);
    EXPECT_EQ(t->drawLayer, c.layer) << c.id;
    EXPECT_EQ(t->drawLayer2, c.layer2) << c.id;
    EXPECT_EQ(t->vertsPerShape, c.verts) << c.id;
    EXPECT_EQ(t->initFlags, c.flags) << c.id;
    EXPECT_EQ(t->initExtFlags, c.ext) << c.id;
    EXPECT_EQ(t->initRoleFlags, c.role) << c.id;
    EXPECT_EQ(t->defaultWidth, c.w) << c.id;
    EXPECT_EQ(t->defaultHeight, c.h) << c.id;
    // Weight has no built-in value; it stays 0 until a property file is loaded.
    EXPECT_EQ(t->weight, 0);
  }
}

// Compares the slots by function address. Setup is the exception: it has no default function and
// stays null. Id 200 reaches the descriptor of 110 through the shared entry.
TEST_F(PartTypeTest, TypesWithoutBehavioursKeepTheDefaultSlots) {
  for (int32_t id : {52, 103, 106, 110, 200}) {
    const PartType* t = GetPartType(id);
    EXPECT_EQ(t->OnContact, DefaultOnContact) << id;
    EXPECT_EQ(t->Tick, DefaultTick) << id;
    EXPECT_EQ(t->SetShape, DefaultSetShape) << id;
    EXPECT_EQ(t->Flip, DefaultFlip) << id;
    EXPECT_EQ(t->OnResize, DefaultOnResize) << id;
    EXPECT_EQ(t->OnRopePull, DefaultOnRopePull) << id;
    EXPECT_EQ(t->Draw, DefaultDraw) << id;
    EXPECT_EQ(t->Setup, nullptr) << id;
  }
}

TEST_F(PartTypeTest, DefaultFlipCyclesTheFourOrientations) {
  Part* p = CreatePart(103);
  ASSERT_NE(p, nullptr);
  // The fifth entry shows the cycle closing: after none it starts again with the horizontal bit.
  const uint32_t expected[] = {PX_MIRROR_H, PX_MIRROR_H | PX_MIRROR_V, PX_MIRROR_V, 0, PX_MIRROR_H};
  for (uint32_t e : expected) {
    PartTypeTable[103]->Flip(p, 15);
    EXPECT_EQ(p->extFlags & (PX_MIRROR_H | PX_MIRROR_V), e);
  }
  // The loop ended with only the horizontal bit set. Value 2 adds the vertical bit to it, then
  // value 1 takes the horizontal one away, so each acts on one axis and leaves the other alone.
  PartTypeTable[103]->Flip(p, 2);
  EXPECT_EQ(p->extFlags & (PX_MIRROR_H | PX_MIRROR_V), PX_MIRROR_H | PX_MIRROR_V);
  PartTypeTable[103]->Flip(p, 1);
  EXPECT_EQ(p->extFlags & (PX_MIRROR_H | PX_MIRROR_V), PX_MIRROR_V);
  PartTypeTable[103]->Flip(p, 7);  // any other value changes nothing
  EXPECT_EQ(p->extFlags & (PX_MIRROR_H | PX_MIRROR_V), PX_MIRROR_V);
  EXPECT_EQ(p->redrawLevel, 2);
  EXPECT_EQ(DefaultOnContact(p), 1);
  EXPECT_EQ(DefaultOnRopePull(p, p, 0, 2, 100, 100), 0);
  FreePart(p);
}

TEST_F(PartTypeTest, PropertyFileFillsTheDescriptor) {
  // The third argument is the weight, given here as 0 to exercise the replacement by 1000 checked
  // below.
  partfile::Properties p = TypeWithOutline(103, 66, 0, 128, 32, 32, 16, Box(32, 16));
  p.terminalSpeed = 500;
  p.minWidth = 16;
  p.minHeight = 8;
  p.maxWidth = 640;
  p.maxHeight = 320;
  ASSERT_TRUE(InstallPartType(p));
  const PartType* t = GetPartType(103);
  EXPECT_EQ(t->density, 66);
  EXPECT_EQ(t->weight, 1000);  // 0 in the file
  EXPECT_EQ(t->elasticity, 128);
  EXPECT_EQ(t->friction, 32);
  EXPECT_EQ(t->minWidth, 16);
  EXPECT_EQ(t->minHeight, 8);
  EXPECT_EQ(t->maxWidth, 640);
  EXPECT_EQ(t->maxHeight, 320);
  EXPECT_EQ(t->spriteWidth, 32);
  EXPECT_EQ(t->spriteHeight, 16);
  EXPECT_EQ(t->vertsPerShape, 4);
  EXPECT_EQ(t->outlineSets, 1);
  const OutlineVertex* s = GetOutlineShape(103, 0, 0);
  ASSERT_NE(s, nullptr);
  // Outline coordinates are inclusive pixels, so a box 32 wide and 16 high has its far corner at
  // (31, 15).
  EXPECT_EQ(s[2].x, 31);
  EXPECT_EQ(s[2].y, 15);
  // The default SetShape takes shape 0 and computes the edge angles: the top
  // edge runs right (0), the right edge down (0xC000), the bottom edge left.
  Part* part = CreatePart(103);
  // The part points into the type's own table and holds no copy. The angles computed for it are
  // therefore visible through s, and the table has to stay alive while the part uses it.
  EXPECT_EQ(part->outline, s);
  EXPECT_EQ(part->vertexCount, 4);
  // Angles are compared in their low 16 bits, where 0x10000 is a full turn. Entry i belongs to the
  // edge from vertex i to the next one, so the left edge, running up, closes the box with 0x4000.
  EXPECT_EQ(s[0].angle & 0xFFFF, 0);
  EXPECT_EQ(s[1].angle & 0xFFFF, 0xC000);
  EXPECT_EQ(s[2].angle & 0xFFFF, 0x8000);
  EXPECT_EQ(s[3].angle & 0xFFFF, 0x4000);
  FreePart(part);
}

TEST_F(PartTypeTest, MirroredSetsInOrder) {
  partfile::Properties p = TypeWithOutline(104, 66, 100, 0, 0, 32, 32, {{0, 0}, {10, 0}, {10, 5}, {0, 5}});
  p.shapes.push_back({{1, 2}, {20, 2}, {20, 30}, {1, 30}});
  // These flags ask for both mirrorings, which gives four sets: as given, left-right, top-bottom
  // and both. With two shapes each, the table starts with 4 * 2 = 8 pointers.
  p.outlineFlags = 0x18;
  ASSERT_TRUE(InstallPartType(p));
  const PartType* t = GetPartType(104);
  ASSERT_EQ(t->outlineSets, 4);
  ASSERT_EQ(t->outlineShapes, 2);
  // The pointers come first, then the vertex arrays in set order.
  EXPECT_EQ(reinterpret_cast<const void*>(t->outlineTable[0]),
            reinterpret_cast<const void*>(reinterpret_cast<const char*>(t->outlineTable) + 8 * sizeof(void*)));
  const OutlineVertex* lr = GetOutlineShape(104, 1, 0);
  const OutlineVertex* tb = GetOutlineShape(104, 2, 0);
  const OutlineVertex* both = GetOutlineShape(104, 3, 0);
  // Left-right: (0, 0) becomes (31, 0), written backwards so the winding stays.
  EXPECT_EQ(lr[3].x, 31);
  // In a set mirrored once, vertex i of four lands at index 3 - i. So (0, 5) is found at index 0
  // as (31, 5), and (10, 0) at index 2 with x = 31 - 10 = 21.
  EXPECT_EQ(lr[3].y, 0);
  EXPECT_EQ(lr[0].x, 31);
  EXPECT_EQ(lr[0].y, 5);
  EXPECT_EQ(lr[2].x, 21);
  // Top-bottom: y' = 31 - y, backwards.
  EXPECT_EQ(tb[3].x, 0);
  EXPECT_EQ(tb[3].y, 31);
  // Both ways: forwards.
  EXPECT_EQ(both[0].x, 31);
  // Two mirrorings reverse the winding twice, which cancels out, so vertex i keeps its index: (10,
  // 0) stays at 1 and gets x = 21.
  EXPECT_EQ(both[0].y, 31);
  EXPECT_EQ(both[1].x, 21);
  const OutlineVertex* lr1 = GetOutlineShape(104, 1, 1);
  // The second shape is mirrored in the same 32-wide box, not in its own extent: (1, 2) becomes
  // (30, 2).
  EXPECT_EQ(lr1[3].x, 30);
  EXPECT_EQ(lr1[3].y, 2);
  // Sets run from 0 to 3 and shapes from 0 to 1; one past either limit gives null.
  EXPECT_EQ(GetOutlineShape(104, 4, 0), nullptr);
  EXPECT_EQ(GetOutlineShape(104, 0, 2), nullptr);
}

TEST_F(PartTypeTest, MirrorOutlinesDirectly) {
  partfile::Properties p = TypeWithOutline(105, 1, 1, 0, 0, 32, 32, Box(4, 4));
  // MirrorOutlines receives only the type id, so the type must be installed first to supply the 32
  // by 32 box and the vertex count.
  ASSERT_TRUE(InstallPartType(p));
  const OutlineVertex src[4] = {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}};
  OutlineVertex dst[4] = {};
  MirrorOutlines(105, src, dst, 2);
  EXPECT_EQ(dst[3].x, 31);
  EXPECT_EQ(dst[3].y, 0);
  OutlineVertex unchanged[4] = {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}, {7, 7, 7}};
  // Mode 0 and a null source both leave the destination untouched; mode 2 above is the left-right
  // mirroring.
  MirrorOutlines(105, src, unchanged, 0);
  MirrorOutlines(105, nullptr, unchanged, 2);
  EXPECT_EQ(unchanged[0].x, 7);
}

TEST_F(PartTypeTest, RefusedFilesLeaveTheDescriptorAlone) {
  const partfile::Properties good = TypeWithOutline(103, 66, 100, 10, 20, 16, 16, Box(16, 16));
  // Encodes the good file afresh for each case, so every case carries just its own damage.
  auto make = [&](auto change) {
    std::vector<uint8_t> b = partfile::Encode(good);
    change(b);
    return b;
  };
  // Writes a little-endian 16-bit value. Offsets count from the chunk's data, which begins 8 bytes
  // into the file with the PROP tag: offset 4, the version, is bytes 12 and 13.
  auto put16 = [](std::vector<uint8_t>& b, size_t dataOffset, uint16_t v) {
    b[8 + dataOffset] = static_cast<uint8_t>(v);
    b[8 + dataOffset + 1] = static_cast<uint8_t>(v >> 8);
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // The outline starts at data offset 36 with 6 bytes per vertex. The end bit is in the word 4
  // bytes into a vertex, so 36 + 4 + 3 * 6 = 58 reaches that of the fourth and last one.
  std::vector<Case> cases = {
      {"no PAR: chunk", make([](std::vector<uint8_t>& b) { b[2] = 'X'; })},
      {"tag not PROP", make([](std::vector<uint8_t>& b) { b[8] = 'Q'; })},
      {"version 0", make([&](std::vector<uint8_t>& b) { put16(b, 4, 0); })},
      {"version 330", make([&](std::vector<uint8_t>& b) { put16(b, 4, 330); })},
      {"wrong type id", make([&](std::vector<uint8_t>& b) { put16(b, 6, 104); })},
      {"shapes 0 with vertices", make([&](std::vector<uint8_t>& b) { put16(b, 32, 0); })},
      {"more vertices than counted", make([&](std::vector<uint8_t>& b) { put16(b, 34, 3); })},
      {"fewer vertices than counted", make([&](std::vector<uint8_t>& b) { put16(b, 34, 9); })},
      {"last vertex without its end bit", make([&](std::vector<uint8_t>& b) { put16(b, 36 + 4 + 3 * 6, 0); })},
      {"truncated in the outline", make([](std::vector<uint8_t>& b) { b.resize(b.size() - 5); })},
      {"truncated in the header", make([](std::vector<uint8_t>& b) { b.resize(8 + 20); })},
      {"empty file", {}},
  };
  for (const Case& c : cases) {
    // Starts from built-in values each time, so nothing left by the previous case can hide or fake
    // a change.
    machine_fixture::ResetMachine();
    LoadBytes(103, c.bytes);
    const PartType* t = GetPartType(103);
    EXPECT_EQ(t->outlineTable, nullptr) << c.what;
    EXPECT_EQ(t->vertsPerShape, 0) << c.what;
    // The good file carries weight 100 and density 66. Cases damaged only in the outline still
    // have a readable header, so zeros here show that a refused file leaves none of its values
    // behind.
    EXPECT_EQ(t->weight, 0) << c.what;
    EXPECT_EQ(t->density, 0) << c.what;
  }
  // A version of 329 is still read.
  LoadBytes(103, make([&](std::vector<uint8_t>& b) { put16(b, 4, 329); }));
  // The highest accepted version is 329, as 330 was refused above. A weight other than 0 is taken
  // as it stands.
  EXPECT_EQ(GetPartType(103)->weight, 100);
  EXPECT_NE(GetPartType(103)->outlineTable, nullptr);
}

TEST_F(PartTypeTest, UnevenShapesStayInsideTheTable) {
  // Shapes of 3 and 5 vertices: 4 per shape are read from each start, and the
  // second shape's four lie inside the eight.
  partfile::Properties p = TypeWithOutline(106, 1, 1, 0, 0, 16, 16, {{0, 0}, {5, 0}, {5, 5}});
  p.shapes.push_back({{0, 0}, {9, 0}, {9, 9}, {4, 12}, {0, 9}});
  ASSERT_TRUE(InstallPartType(p));
  // The count per shape is the average, 8 / 2 = 4. The second shape starts at index 3 and is read
  // up to index 6, within the eight vertices.
  EXPECT_EQ(GetPartType(106)->vertsPerShape, 4);
  // The other way round the second shape's four would run past the table.
  machine_fixture::ResetMachine();
  // Now the second shape starts at index 5, and its four vertices would end at index 8, one past
  // the last.
  std::swap(p.shapes[0], p.shapes[1]);
  ASSERT_TRUE(InstallPartType(p));
  // InstallPartType returns true here even though no table was kept, so its result alone does not
  // prove that the outline was accepted.
  EXPECT_EQ(GetPartType(106)->outlineTable, nullptr);
}

TEST_F(PartTypeTest, SharedDescriptorsAndBorrowedTables) {
  // Ids 203, 205, 271 and 280 behave exactly like 121.
  ASSERT_TRUE(InstallPartType(TypeWithOutline(121, 5, 7, 0, 0, 64, 64, {})));
  // The file was installed for 121, yet its weight is read through 280.
  EXPECT_EQ(GetPartType(280)->weight, 7);
  Part* a = CreatePart(203);
  Part* b = CreatePart(121);
  EXPECT_EQ(a->width, 64);
  EXPECT_EQ(a->flags, b->flags);
  EXPECT_EQ(a->roleFlags, b->roleFlags);
  FreePart(a);
  FreePart(b);
  // A shared descriptor is loaded for each id that names it: the last sharer
  // whose property file loads sets it.
  ASSERT_TRUE(InstallPartType(TypeWithOutline(205, 9, 11, 0, 0, 32, 32, {})));
  EXPECT_EQ(GetPartType(121)->weight, 11);
  // Tables borrowed from another type are not freed with the borrower.
  ASSERT_TRUE(InstallPartType(TypeWithOutline(91, 1, 1, 0, 0, 16, 16, Box(16, 16))));
  // Both types now hold the same pointer, but 91 remains the owner. Freeing 92 must change neither
  // pointer; freeing 91 releases the table and clears its vertex count.
  PartTypeTable[92]->outlineTable = PartTypeTable[91]->outlineTable;
  FreePartType(92);
  EXPECT_NE(PartTypeTable[91]->outlineTable, nullptr);
  EXPECT_NE(PartTypeTable[92]->outlineTable, nullptr);
  FreePartType(91);
  EXPECT_EQ(PartTypeTable[91]->outlineTable, nullptr);
  EXPECT_EQ(PartTypeTable[91]->vertsPerShape, 0);
  // Freeing 91 did not touch the copy in 92, which now points at released memory, so it is cleared
  // by hand before anything can use it.
  PartTypeTable[92]->outlineTable = nullptr;
  // Freeing a type without a table keeps its built-in vertex count.
  FreePartType(1);
  // This differs from 91, whose count dropped to 0 together with its table.
  EXPECT_EQ(PartTypeTable[1]->vertsPerShape, 4);
}

}  // namespace
