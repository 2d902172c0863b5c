// The machinery, rope, light, creature and pusher types of the built data
// set: every one of them is there with what its behaviour code reads from
// its animation and outline (sequences, fixed frames, frame counts and
// shapes), its bin icon, its description and its goal-state section; the
// large creature's steps play its sounds.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/text.h"
#include "engine/core/volume.h"
#include "engine/graphics/bitmaptable.h"
#include "engine/graphics/buffer.h"
#include "game/machine/behaviours/shared.h"
#include "game/machine/machinehooks.h"
#include "game/machine/model/partanim.h"
#include "game/machine/model/partlist.h"
#include "game/machine/model/parttype.h"
#include "game/machine/sim/physics.h"
#include "tests/support/machine/machine_driver.h"
#include "tests/support/machine/machine_fixture.h"
#include "tests/tools/dataset_support.h"

namespace {

using namespace dataset_test;

struct Needs {
  int32_t type;
  std::vector<int32_t> sequences;  // ids that must start a sequence after frame 0
  int32_t frames;                  // frames at least
  int32_t shapes;                  // outline shapes per set (-1: any, 0: none of its own)
  bool mirrored;                   // a mirrored set as well
};

// By family, as the behaviour code reads them.
const Needs kNeeds[] = {
    // Gears and belt-driven machinery.
    {5, {2, 3, 4, 5, 6, 7, 8, 9, 10}, 10, 5, false},
    {6, {6}, 5, 1, false},
    {8, {}, 1, -1, false},
    {13, {4, 5, 13}, 14, 1, false},
    {14, {}, 4, 1, false},
    {31, {3, 4, 5, 7, 8, 9}, 20, 1, true},
    {40, {}, 3, 1, false},
    {50, {2}, 5, 1, true},
    {86, {}, 4, 1, false},
    // Ropes and rope-pulled parts.
    {4, {2, 4, 5}, 8, 4, false},
    {7, {}, 4, -1, false},
    {10, {}, 1, -1, false},
    {11, {}, 2, 1, false},
    {17, {}, 2, 1, false},
    {22, {}, 5, 2, false},
    {29, {3}, 5, 1, false},
    {49, {}, 1, 1, false},
    {72, {2}, 3, -1, false},
    {75, {2, 3}, 33, 0, false},
    {76, {}, 1, -1, false},
    {108, {4, 5, 6, 7, 8, 9}, 91, 1, false},
    // Light beams.
    {91, {9, 4, 3, 2}, 28, 4, false},
    {92, {9, 4, 3, 2}, 28, 0, false},
    {93, {9, 4, 3, 2}, 28, 0, false},
    {94, {}, 4, 4, false},
    {95, {}, 128, 4, false},
    {96, {}, 28, 1, false},
    {148, {3, 4, 5}, 6, 1, false},
    // Creatures and walkers.
    {12, {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, 40, 1, true},
    {42, {7, 8, 9, 10, 11, 12, 13, 14}, 20, 1, true},
    {54, {3, 8, 9, 11, 15, 16, 20, 25, 51}, 40, 2, false},
    {58, {4, 5, 8, 13, 14}, 16, -1, false},
    {61, {4, 5, 6, 8, 10, 11, 12, 13}, 20, 1, true},
    {66, {}, 2, 1, false},
    {109, {2, 3, 4, 5, 6}, 20, 1, true},
    {119, {}, 16, 8, false},
    // Pushers, blowers and launchers.
    {16, {}, 3, 3, true},
    {24, {}, 3, 1, true},
    {35, {2}, 7, 2, true},
    {51, {}, 3, 1, true},
    {62, {3, 4}, 6, 1, true},
    {69, {}, 3, 1, false},
    {73, {4}, 5, 2, true},
    {81, {6, 7}, 21, 1, true},
    {116, {}, 3, 1, true},
    {117, {}, 56, 8, false},
    {137, {19, 20, 35}, 20, 2, true},
};

class MachineryDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseDataSet();
    for (const char* v : {"System.gkv", "Parts.gkv", "PartIcons.gkv"}) ASSERT_TRUE(GKAddVolume(v, 0)) << v;
    machine_fixture::ResetMachine();
  }
  void TearDown() override {
    machine_fixture::ResetMachine();
    GKRemoveAllVolumes();
  }
};

TEST_F(MachineryDataTest, EveryTypeHasWhatItsCodeReads) {
  GKBitmapTable* icons = GKBitmapTable::Load("PartIcons.gkb", 0x80);
  ASSERT_NE(icons, nullptr);
  for (const Needs& n : kNeeds) {
    SCOPED_TRACE(n.type);
    LoadPartType(n.type);
    ASSERT_TRUE(HasPartAnim(n.type));
    const PartType* t = GetPartType(n.type);
    ASSERT_NE(t, nullptr);
    EXPECT_GT(t->weight, 0);  // pushes divide by it
    EXPECT_GE(FrameCount(n.type), n.frames);
    // A missing id would give frame 0 and fold the behaviour onto it.
    for (int32_t id : n.sequences) EXPECT_GT(GetPartSequenceStart(n.type, id), 0) << "sequence " << id;
    for (int32_t f = 0; f < FrameCount(n.type); ++f) {
      PartRect r;
      ASSERT_TRUE(GetPartFrameRect(n.type, f, r)) << f;
      EXPECT_GT(r.w, 0) << f;
      EXPECT_GT(r.h, 0) << f;
    }
    if (n.shapes == 0) {
      EXPECT_EQ(t->outlineTable, nullptr);
    } else if (n.shapes > 0) {
      ASSERT_NE(t->outlineTable, nullptr);
      EXPECT_EQ(t->outlineShapes, n.shapes);
      EXPECT_EQ(t->outlineSets, n.mirrored ? 2 : 1);
    }
    const GKBitmap* icon = icons->GetBitmap(n.type);
    ASSERT_NE(icon, nullptr);
    EXPECT_GT(icon->width, 0);
  }
  icons->Remove();
}

// Each type run through the simulation step with its real data, at rest and
// switched on, on a floor beside a ball: its frame stays inside its
// animation (a sequence the code looks for and the data lacks would send it
// out).
TEST_F(MachineryDataTest, EveryTypeRunsInsideItsAnimation) {
  for (const Needs& n : kNeeds) {
    for (int32_t on : {0, 1}) {
      SCOPED_TRACE(std::to_string(n.type) + (on ? " on" : " at rest"));
      machine_fixture::ResetMachine();
      for (int32_t t : {0, 1, n.type}) LoadPartType(t);
      ComputeTypeGravity();
      gModelHooks.profileOptions = [] { return 3; };  // animation and scenery
      machine_fixture::PlacePart(1, 0, 300, 640, 16);
      Part* p = machine_fixture::PlacePart(n.type, 200, 200);
      ASSERT_NE(p, nullptr);
      machine_fixture::PlacePart(0, 190, 150);
      p->mode = on;
      for (int32_t step = 0; step < 150; ++step) {
        machine_fixture::StepMachine();
        if (p->extFlags & PX_OUT_OF_PLAY) break;
        ASSERT_GE(p->state, 0) << step;
        ASSERT_LT(p->state, FrameCount(n.type)) << step;
      }
    }
  }
}

// The three launch frames of each catapult kind, the fixed frames of the
// match box, the conveyor's frames as wide as its lengths, the bat's and
// basket's turns.
TEST_F(MachineryDataTest, FixedFramesAndSizesLieWhereTheCodeLooks) {
  for (int32_t t : {5, 75, 81, 117, 119, 54}) LoadPartType(t);
  for (int32_t i = 0; i < 5; ++i) {
    // R(i) and W(i): the frames of length i are 32 + 16 i wide.
    int32_t r = 0;
    for (int32_t k = 0; k < 2 * i; ++k) r = NextSequenceStart(5, r);
    PartRect rect;
    ASSERT_TRUE(GetPartFrameRect(5, r, rect));
    EXPECT_EQ(rect.w, 32 + 16 * i) << i;
  }
  const int32_t s2 = GetPartSequenceStart(75, 2);
  EXPECT_LE(s2, 27);
  EXPECT_GT(FrameCount(75), 32);
  for (int32_t id : {1, 6, 7}) {
    const int32_t rest = GetPartSequenceStart(81, id);
    EXPECT_GE(NextSequenceStart(81, rest), rest + 7) << id;
  }
  EXPECT_EQ(FrameCount(117), 56);
  EXPECT_EQ(FrameCount(119), 16);
  EXPECT_EQ(GetPartSequenceStart(54, 8) - GetPartSequenceStart(54, 16), 11);
  EXPECT_LE(FrameCount(54), 276);
}

// Each type has its own name and description (the others get a numbered
// placeholder).
TEST_F(MachineryDataTest, EveryTypeHasItsNameAndDescription) {
  GKText* info = GKLoadText(7001, "Info.gkt", 0);
  ASSERT_NE(info, nullptr);
  for (const Needs& n : kNeeds) {
    const char* line = GKGetText(7001 + n.type);
    ASSERT_NE(line, nullptr) << n.type;
    const std::string s(line);
    EXPECT_EQ(s.rfind(std::to_string(n.type) + "\t", 0), 0u) << s;
    EXPECT_EQ(s.find("Pi\xE8" "ce n\xB0"), std::string::npos) << s;
    EXPECT_GT(s.size() - s.rfind('\t'), 10u) << s;
  }
  info->Remove();
}

TEST_F(MachineryDataTest, ThePigsStepsPlayItsSounds) {
  machine_fixture::RecordingEffects effects;
  LoadPartType(54);
  std::set<int32_t> played;
  GKBuffer b(64, 64, 16, true);
  GKBuffer* old = GKSetCurrentBuffer(&b);
  for (int32_t f = 0; f < FrameCount(54); ++f) {
    effects.log.clear();
    PartAnimTable[54]->DrawFrame(f, 0, 0, 0);
    for (const std::string& e : effects.log) played.insert(std::stoi(e.substr(5)));
  }
  GKSetCurrentBuffer(old);
  EXPECT_EQ(played, (std::set<int32_t>{3054, 3154, 3254, 3354, 3454, 3554, 3654, 3754, 3854, 3954}));
}

}  // namespace
