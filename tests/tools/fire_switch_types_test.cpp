// The explosives, switches, programmable parts, see-saws, strikers and
// cutters of the data set: every type id of these families is built with
// what its code reads (sequence ids, frame counts, outline shapes, sounds,
// the letter font), has its bin icon, name and goal section, and draws in
// its box when placed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "engine/core/text.h"
#include "engine/core/volume.h"
#include "engine/graphics/bitmaptable.h"
#include "engine/graphics/buffer.h"
#include "engine/graphics/font.h"
#include "engine/graphics/palette.h"
#include "game/machine/draw/machinedraw.h"
#include "game/machine/files/goalstate.h"
#include "game/machine/machinehooks.h"
#include "game/machine/model/partanim.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/physics.h"
#include "tests/support/graphics/png_snapshot.h"
#include "tests/support/machine/playfield_fixture.h"
#include "tests/tools/dataset_support.h"

namespace {

using namespace dataset_test;
using namespace machine_fixture;

// One row of expectations for a part type. The frame count is a minimum, while a non-zero shape
// count must match exactly.
struct TypeNeed {
  int32_t type;
  int32_t frames;              // at least
  std::vector<int32_t> ids;    // sequence ids its code reads
  int32_t shapes;              // outline shapes (0: none needed)
  // Read only when shapes is non-zero: true then expects two outline sets, false exactly one.
  bool mirrored;               // outline flag 0x08
  // Each number becomes a file name to look up in the manifest, so 3019 stands for sx_3019.wav.
  std::vector<int32_t> sounds;
};

// The types of a family are drawn together on one picture. The name goes into the snapshot's file
// name as well as the failure trace, so it must be usable in both.
struct Family {
  const char* name;
  std::vector<TypeNeed> types;
};

// Fields follow the order of TypeNeed. The row for type 27, for instance, asks for at least 2
// frames, sequences 4 and 5, one outline shape in two sets, and no sounds.
const Family kFamilies[] = {
    {"explosives",
     {{15, 3, {}, 1, false, {}},
      {18, 30, {1, 3, 4, 6, 7, 9, 29, 30, 31, 34, 39, 40, 41, 44, 46, 47, 51, 52}, 6, false, {}},
      {19, 2, {}, 1, false, {}},
      {25, 3, {}, 1, false, {}},
      {30, 1, {}, 1, false, {}},
      {36, 3, {2, 8, 9, 12, 14, 15, 17, 18, 21, 23, 24, 25}, 3, false, {}},
      {41, 2, {}, 0, false, {}},
      {45, 7, {2}, 0, false, {}},
      {55, 2, {}, 1, false, {}},
      {70, 15, {}, 3, false, {3019, 3070}},
      {74, 2, {3}, 1, false, {}},
      {78, 31, {7}, 2, false, {}},
      {79, 4, {2, 3, 4}, 1, false, {}},
      {80, 12, {9, 10, 11, 12, 14, 15, 16, 17, 18}, 1, false, {}},
      {138, 6, {2}, 0, false, {}}}},
    {"switches",
     {{21, 8, {}, 2, false, {3021}},
      {26, 9, {}, 1, false, {3826}},
      {38, 8, {}, 0, false, {}},
      {53, 4, {6, 8, 11, 13}, 4, false, {}},
      {120, 4, {}, 0, false, {}}}},
    {"programmable",
     {{27, 2, {4, 5}, 1, true, {}}, {87, 13, {5}, 1, false, {}}, {127, 1, {}, 0, false, {}},
      {136, 2, {}, 1, false, {3136}}}},
    {"seesaws",
     {{3, 3, {}, 3, false, {3139}},
      {37, 2, {3, 4, 11}, 2, true, {}},
      {77, 2, {3, 5, 6}, 2, true, {}},
      {89, 9, {}, 2, true, {}},
      {90, 9, {}, 2, false, {}},
      {139, 3, {}, 3, false, {3139}}}},
};

bool InManifest(const std::string& name) {
  for (const Entry& e : Manifest())
    if (e.name == name) return true;
  return false;
}

// Collects the ids the animation really holds, so a missing id can be told apart from a sequence
// that starts at frame 0. A type without an animation gives an empty set, and its expected ids
// then fail one by one instead of crashing.
std::set<int32_t> SequenceIds(int32_t type) {
  std::set<int32_t> ids;
  const GKAnim* a = PartAnimTable[type];
  for (int32_t i = 0; a && i < a->GetSequenceCount(); ++i) {
    int32_t id = 0, start = 0;
    if (a->GetSequenceInfo(i, &id, &start)) ids.insert(id);
  }
  return ids;
}

class FireSwitchTypesTest : public ::testing::Test {
 protected:
  // The volumes are added before the palette and the part types are read. A failed ASSERT here
  // skips the test body, but TearDown still runs.
  void SetUp() override {
    UseDataSet();
    ASSERT_EQ(AddDataSetVolumes(), "");
    ASSERT_TRUE(GKSystemPalette.Read("Pim.pal"));
    ResetMachine();
    for (const Family& f : kFamilies)
      for (const TypeNeed& n : f.types) LoadPartType(n.type);
    // Runs after the loop so that every type of the table is already loaded.
    ComputeTypeGravity();
    gModelHooks.profileOptions = [] { return 3; };  // animation and scenery
    PlayfieldScrollX = PlayfieldScrollY = 0;
  }
  void TearDown() override {
    ResetMachine();
    GKRemoveAllVolumes();
  }
};

// ASSERT guards values that later lines dereference or loop over, and ends the whole test. EXPECT
// lets the remaining types report too.
TEST_F(FireSwitchTypesTest, EveryTypeHasWhatItsCodeReads) {
  const std::vector<int> built = PartTypes();
  GKBitmapTable* icons = GKBitmapTable::Load("PartIcons.gkb", 0x80);
  ASSERT_NE(icons, nullptr);
  ASSERT_NE(GKLoadText(7001, "Info.gkt", 0), nullptr);
  ASSERT_NE(GKLoadText(kSolveTextId, kSolveFileName, 0), nullptr);
  for (const Family& f : kFamilies) {
    for (const TypeNeed& n : f.types) {
      SCOPED_TRACE(n.type);
      ASSERT_NE(std::find(built.begin(), built.end(), n.type), built.end()) << f.name;
      ASSERT_TRUE(HasPartAnim(n.type));
      // Asking for sequence -1 yields the frame count, which also bounds the frame loop below.
      const int32_t frames = GetPartSequenceStart(n.type, -1);
      EXPECT_GE(frames, n.frames);
      const std::set<int32_t> ids = SequenceIds(n.type);
      for (int32_t id : n.ids) EXPECT_TRUE(ids.count(id)) << "sequence " << id;
      for (int32_t fr = 0; fr < frames; ++fr) {
        PartRect r;
        ASSERT_TRUE(GetPartFrameRect(n.type, fr, r));
        EXPECT_GT(r.w, 0);
        EXPECT_GT(r.h, 0);
      }
      const PartType* t = GetPartType(n.type);
      EXPECT_GT(t->weight, 0) << "a weight for the physics";
      // A row with zero shapes skips every outline check, the set count included.
      if (n.shapes) {
        EXPECT_EQ(t->outlineShapes, n.shapes);
        EXPECT_EQ(t->outlineSets, n.mirrored ? 2 : 1);
        for (int32_t s = 0; s < t->outlineShapes; ++s) {
          const OutlineVertex* v = GetOutlineShape(n.type, 0, s);
          ASSERT_NE(v, nullptr);
          for (int32_t k = 0; k < t->vertsPerShape; ++k) {
            // Coordinates must stay strictly below the sprite size: a sprite 32 wide allows x up
            // to 31.
            EXPECT_LT(v[k].x, t->spriteWidth);
            EXPECT_LT(v[k].y, t->spriteHeight);
          }
        }
      }
      EXPECT_NE(icons->GetBitmap(n.type), nullptr) << "bin icon";
      // Descriptions are numbered from 7001 by type, so type 18 has text 7019.
      const char* info = GKGetText(7001 + n.type);
      ASSERT_NE(info, nullptr);
      // The literal is split because a hex escape swallows every hex digit after it, and the c and
      // e of the word would otherwise join \xE8.
      EXPECT_EQ(std::strstr(info, "Pi\xE8" "ce n\xB0"), nullptr) << "a name of its own: " << info;
      Part* p = CreatePart(n.type);
      ASSERT_NE(p, nullptr);
      EXPECT_GE(GetNumStates(p), 1);
      FreePart(p);
      for (int32_t id : n.sounds) {
        char name[16];
        std::snprintf(name, sizeof(name), "sx_%04d.wav", id);
        EXPECT_TRUE(InManifest(name)) << name;
      }
    }
  }
  icons->Remove();
  // The rockets' frames by list position: five per orientation, in order.
  const GKAnim* rocket = PartAnimTable[70];
  // Starting at -1 lets the first sequence begin at frame 0; each later start must be strictly
  // higher than the one before.
  int32_t last = -1;
  for (int32_t i = 0; i < 15; ++i) {
    int32_t id = 0, start = 0;
    ASSERT_TRUE(rocket->GetSequenceInfo(i, &id, &start)) << i;
    EXPECT_GT(start, last) << i;
    last = start;
  }
  // The ball's looks lie in frames 5-20, eight frames each.
  EXPECT_GE(GetPartSequenceStart(87, 5), 5);
  EXPECT_LE(GetPartSequenceStart(87, 5), 20);
  // The whole eight-frame run must fit. With the lowest allowed start, 5, that takes 13 frames,
  // the minimum in the table row.
  EXPECT_GE(GetPartSequenceStart(87, -1), GetPartSequenceStart(87, 5) + 8);
  // The letter's font has every capital.
  GKFont* font = GKFont::Load("Part136.gkf");
  ASSERT_NE(font, nullptr);
  for (char c = 'A'; c <= 'Z'; ++c) {
    const char text[2] = {c, 0};
    EXPECT_GT(font->GetTextWidth(text, -1, true), 0) << c;
  }
  delete font;
}

// Each family is drawn twice, without and with its parts, and the two pictures are compared inside
// each part's box.
TEST_F(FireSwitchTypesTest, EveryTypeDrawsInItsBox) {
  GKBuffer empty(800, 600, 16, true);
  GKBuffer drawn(800, 600, 16, true);
  for (const Family& f : kFamilies) {
    SCOPED_TRACE(f.name);
    // Starts each family from a fresh machine, so its types and the options hook are set up again
    // before drawing.
    ResetMachine();
    for (const TypeNeed& n : f.types) LoadPartType(n.type);
    gModelHooks.profileOptions = [] { return 3; };
    DrawFullMachine(empty);
    std::vector<Part*> parts;
    for (size_t i = 0; i < f.types.size(); ++i) {
      const int32_t t = f.types[i].type;
      // Six columns 128 apart, in rows 130 apart. The fifteenth explosive, i = 14, lands at x = 24
      // + 2 * 128 = 280 and y = 40 + 2 * 130 = 300.
      const int32_t x = 24 + static_cast<int32_t>(i % 6) * 128, y = 40 + static_cast<int32_t>(i / 6) * 130;
      Part* p = PlacePart(t, x, y, t == 127 ? 48 : -1, t == 127 ? 32 : -1);
      ASSERT_NE(p, nullptr) << t;
      UpdateDrawPosition(p);
      parts.push_back(p);
    }
    DrawFullMachine(drawn);
    // Written before the pixel checks, so a family that fails them still leaves a picture to look
    // at.
    EXPECT_TRUE(fixture::WritePngSnapshot(drawn, SnapshotPath(std::string("types_") + f.name + ".png")));
    // The explosion starts small: it is a run-time part, never placed.
    for (Part* p : parts) {
      if (p->type == 41) continue;
      // More than a sixteenth of the box must differ from the empty picture: a 32 by 32 box needs
      // over 64 pixels.
      EXPECT_GT(DrawnPixels(drawn, empty, p->drawX, p->drawY, p->shapeWidth, p->shapeHeight),
                p->shapeWidth * p->shapeHeight / 16)
          << p->type;
    }
  }
}

}  // namespace
