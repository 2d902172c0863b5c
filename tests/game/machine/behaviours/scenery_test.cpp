// Scenery: width-sized parts by their width, the four-orientation part,
// backdrops tiled on the buffer grid and hidden with the scenery option, the
// overlay part's second frame, the rope anchor's flip and idle animation, and
// the switched decorations.
#include "game/machine/behaviours/scenery.h"

#include <gtest/gtest.h>

#include "engine/graphics/buffer.h"
#include "game/machine/draw/machinedraw.h"
#include "game/machine/machinehooks.h"
#include "pf/headless.h"
#include "tests/game/machine/behaviours/behaviour_fixture.h"
#include "tests/support/machine/playfield_fixture.h"

namespace {

using namespace machine_fixture;
using namespace behaviour_test;

class SceneryTest : public MachineTest {};

TEST_F(SceneryTest, WidthSizedPartsTakeTheShapeOfTheirWidth) {
  // Four ramps of widths 16 to 64 and their mirrored set.
  InstallType(2, 4, 64, 32, {{0, 1}},
              {{{0, 0}, {15, 31}, {0, 31}}, {{0, 0}, {31, 31}, {0, 31}}, {{0, 0}, {47, 31}, {0, 31}},
               {{0, 0}, {63, 31}, {0, 31}}},
              0, 0x08);
  const PartType* two = GetPartType(2);
  for (int32_t type : {2, 99, 126}) {
    Part* p = CreatePart(type);
    ASSERT_NE(p, nullptr) << type;
    EXPECT_EQ(p->state, 1) << type;
    const struct {
      int32_t width, state;
    } widths[] = {{16, 0}, {32, 1}, {48, 2}, {64, 3}, {40, 1}};
    for (const auto& w : widths) {
      p->width = w.width;
      GetPartType(type)->OnResize(p);
      EXPECT_EQ(p->state, w.state) << type << " width " << w.width;
      EXPECT_EQ(p->startState, w.state) << type;
      EXPECT_EQ(p->shapeWidth, w.width) << type;
      EXPECT_EQ(p->outline, two->outlineTable[w.state]) << type << " width " << w.width;
    }
    GetPartType(type)->Flip(p, 1);
    EXPECT_TRUE(p->extFlags & PX_MIRROR_H);
    EXPECT_EQ(p->outline, two->outlineTable[1 + 4]) << type;  // width 40: state 1, mirrored set
    FreePart(p);
  }
  // Widths the editor never gives stay within the four shapes.
  Part* p = CreatePart(2);
  p->width = 0;
  GetPartType(2)->OnResize(p);
  EXPECT_EQ(p->state, 0);
  p->width = 200;
  GetPartType(2)->OnResize(p);
  EXPECT_EQ(p->state, 3);
  FreePart(p);
}

TEST_F(SceneryTest, FourOrientationsAndTheOverlay) {
  InstallType(47, 4, 32, 32, {{0, 1}}, {Box(32, 32), Box(32, 32), Box(32, 32), Box(32, 32)});
  Part* p = CreatePart(47);
  const PartType* t = GetPartType(47);
  for (int32_t s : {2, 3, 1, 0}) {
    t->Flip(p, 15);
    EXPECT_EQ(p->state, s);
    EXPECT_EQ(p->outline, t->outlineTable[s]);
  }
  t->Flip(p, 1);  // mirror requests do not turn it
  EXPECT_EQ(p->state, 0);
  FreePart(p);
}

TEST_F(SceneryTest, TheAnchorFlipsTopToBottomAndFidgets) {
  InstallType(23, 5, 28, 16, {{0, 1}}, {});
  Part* a = PlacePart(23, 100, 100);
  EXPECT_EQ(a->tiePoints[0][0], 14);
  EXPECT_EQ(a->tiePoints[0][1], 7);
  static int32_t connectors;
  connectors = 0;
  gModelHooks.invalidateConnectors = [](Part*, int32_t) { ++connectors; };
  GetPartType(23)->Flip(a, 1);
  EXPECT_TRUE(a->extFlags & PX_MIRROR_V);
  EXPECT_FALSE(a->extFlags & PX_MIRROR_H);
  EXPECT_EQ(a->tiePoints[0][1], 8);
  EXPECT_EQ(connectors, 1);
  // Idle: the countdown from 120 goes below 0 on the 121st step.
  ResetSceneryCountdowns();
  for (int32_t i = 0; i < 120; ++i) GetPartType(23)->Tick(a);
  EXPECT_EQ(a->state, 0);
  GetPartType(23)->Tick(a);
  EXPECT_EQ(a->state, 1);
  for (int32_t i = 0; i < 4; ++i) GetPartType(23)->Tick(a);
  EXPECT_EQ(a->state, 0);
}

TEST_F(SceneryTest, SwitchedDecorations) {
  // 67: nothing until on; once past S(2) = 2 it plays to its last frame 5.
  InstallType(67, 6, 16, 16, {{0, 1}, {2, 2}}, {Box(16, 16)});
  Part p{};
  p.type = 67;
  GetPartType(67)->Tick(&p);
  EXPECT_EQ(p.state, 0);
  p.mode = 1;
  GetPartType(67)->Tick(&p);
  GetPartType(67)->Tick(&p);
  EXPECT_EQ(p.state, 2);
  p.mode = 0;  // switched off past S(2): it finishes
  for (int32_t i = 0; i < 10; ++i) GetPartType(67)->Tick(&p);
  EXPECT_EQ(p.state, 5);
  // 107 loops while on: wraps with the animation option, else alternates.
  InstallType(107, 3, 16, 16, {{0, 1}}, {});
  Part q{};
  q.type = 107;
  q.mode = 1;
  std::vector<int32_t> seen;
  for (int32_t i = 0; i < 4; ++i) {
    GetPartType(107)->Tick(&q);
    seen.push_back(q.state);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 0, 1}));
}

class BackdropTest : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    // A 16 x 12 tile: a filled box with a dark outline.
    InstallColouredAnim(121, {PartRect{0, 0, 16, 12}}, {40});
    InstallColouredAnim(203, {PartRect{0, 0, 16, 12}}, {40});  // its own animation, 121's descriptor
  }
};

TEST_F(BackdropTest, PanelsSideBySideContinueOnePattern) {
  // Neither panel starts on the tile grid.
  Part* a = PlacePart(121, 101, 50, 40, 30);
  Part* b = PlacePart(203, 141, 50, 40, 30);
  GKBuffer& buf = field->buffer();
  buf.Clear(0);
  const uint32_t empty = buf.GetPixel(120, 60);
  gModelHooks.profileOptions = [] { return 1; };  // scenery hidden
  DrawBackdrop(a, 8);
  DrawBackdrop(b, 8);
  for (int32_t x = 90; x < 190; ++x) ASSERT_EQ(buf.GetPixel(x, 60), empty) << x;
  gModelHooks.profileOptions = [] { return 3; };
  DrawBackdrop(a, 8);
  DrawBackdrop(b, 8);
  // Inside both panels the picture repeats every tile, across the join.
  for (int32_t y = 50; y < 80; ++y)
    for (int32_t x = 101 + 16; x < 181; ++x) ASSERT_EQ(buf.GetPixel(x, y), buf.GetPixel(x - 16, y)) << x << "," << y;
  for (int32_t y = 62; y < 80; ++y)
    for (int32_t x = 101; x < 181; ++x) ASSERT_EQ(buf.GetPixel(x, y), buf.GetPixel(x, y - 12)) << x << "," << y;
  // The grid is the buffer's: a tile edge at x 112 (7 x 16), nothing drawn
  // outside the panels.
  EXPECT_NE(buf.GetPixel(112, 65), buf.GetPixel(113, 65));
  EXPECT_EQ(buf.GetPixel(100, 60), empty);
  EXPECT_EQ(buf.GetPixel(181, 60), empty);
  EXPECT_EQ(buf.GetPixel(120, 49), empty);
  EXPECT_EQ(buf.GetPixel(120, 80), empty);
}

TEST_F(BackdropTest, TheOverlayPartDrawsItsBackFrameInItsOtherLayer) {
  // Frames 0-4 in colours 40-44, their back frames 5-9 in 50-54.
  InstallColouredAnim(71, std::vector<PartRect>(10, PartRect{0, 0, 20, 20}), {40, 41, 42, 43, 44, 50, 51, 52, 53, 54});
  Part* p = PlacePart(71, 100, 100, -1, -1, 2);
  GKBuffer& buf = field->buffer();
  GKBuffer probe(1, 1, 16, true);
  auto colour = [&](int32_t index) {
    probe.Clear(index);
    return probe.GetPixel(0, 0);
  };
  buf.Clear(0);
  GetPartType(71)->Draw(p, 0);
  EXPECT_EQ(buf.GetPixel(110, 110), colour(42));
  buf.Clear(0);
  GetPartType(71)->Draw(p, 4);
  EXPECT_EQ(buf.GetPixel(110, 110), colour(52));
  EXPECT_EQ(p->state, 2);
}

TEST_F(BackdropTest, AnEmptyTileDrawsNothing) {
  InstallColouredAnim(122, {PartRect{0, 0, 0, 12}}, {40});
  Part* p = PlacePart(122, 100, 50, 96, 80);
  GKBuffer& buf = field->buffer();
  buf.Clear(0);
  const uint32_t empty = buf.GetPixel(120, 90);
  gModelHooks.profileOptions = [] { return 3; };
  DrawBackdrop(p, 8);
  for (int32_t x = 100; x < 196; x += 7) EXPECT_EQ(buf.GetPixel(x, 90), empty);
}

}  // namespace
