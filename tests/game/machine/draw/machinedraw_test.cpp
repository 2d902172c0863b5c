// Drawing of the machine: the nine layers and their order, the selected
// part's place among them, the standard draw slots (tiled pieces, the
// default sprite with its riding cut, ropes and belts), rope strokes and
// curves, drawing inside erased areas only, and the carried part.
#include "game/machine/draw/machinedraw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/input.h"
#include "game/machine/machinehooks.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/partlist.h"
#include "game/machine/draw/redraw.h"
#include "pf/headless.h"
#include "tests/support/random_sequence.h"
#include "tests/support/machine/playfield_fixture.h"

namespace {

using namespace machine_fixture;

struct Drawn {
  Part* part;
  int32_t layer;
  GKRect clip;
  friend bool operator==(const Drawn& a, const Drawn& b) {
    return a.part == b.part && a.layer == b.layer && a.clip == b.clip;
  }
};

class MachineDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    field = StartDrawingMachine();
    previous = GKSetCurrentBuffer(&field->buffer());
    drawn().clear();
  }
  void TearDown() override {
    GKSetCurrentBuffer(previous);
    field.reset();
    GKResetInputState();
    ResetMachine();
  }
  GKBuffer& buffer() { return field->buffer(); }

  static std::vector<Drawn>& drawn() {
    static std::vector<Drawn> list;
    return list;
  }
  static void Record(Part* p, int32_t layer) {
    GKRect c;
    GKGetCurrentBuffer()->GetClipRect(c);
    drawn().push_back({p, layer, c});
  }
  static void RecordDraws(std::initializer_list<int32_t> types) {
    for (int32_t t : types) PartTypeTable[t]->Draw = Record;
  }
  // The colour a palette index gets on the buffer.
  uint32_t Colour(int32_t index) {
    GKBuffer probe(1, 1, 16, true);
    probe.Clear(index);
    return probe.GetPixel(0, 0);
  }
  uint32_t Pixel(int32_t x, int32_t y) { return buffer().GetPixel(x, y); }

  std::unique_ptr<Playfield> field;
  GKBuffer* previous = nullptr;
};

TEST_F(MachineDrawTest, LayersDrawBottomUpStaticUnderMoving) {
  RecordDraws({0, 1, 7, 11, 103});
  Part* wall = PlacePart(1, 0, 300, 64, 16);          // layer 4, static
  Part* block = PlacePart(103, 200, 200);             // layer 4, static
  Part* box = PlaceMovingPart(103, 300, 100);         // layer 4, moving
  Part* ball = PlacePart(0, 100, 100);                // layer 3
  Part* bucket = PlacePart(11, 400, 100);             // layers 5 and 2
  Part* pulley = PlacePart(7, 500, 50);               // layer 1
  DrawMachine(true);
  // Within a layer the walk's later parts come first: the static list
  // (block, then wall: by weight) is pushed last.
  const std::vector<Drawn> expected = {
      {bucket, 5, {0, 0, 640, 400}}, {block, 4, {0, 0, 640, 400}}, {wall, 4, {0, 0, 640, 400}},
      {box, 4, {0, 0, 640, 400}},    {ball, 3, {0, 0, 640, 400}},  {bucket, 2, {0, 0, 640, 400}},
      {pulley, 1, {0, 0, 640, 400}},
  };
  ASSERT_EQ(StaticPartList.next, wall);
  EXPECT_EQ(drawn(), expected);
  for (Part* p : {wall, block, box, ball, bucket, pulley}) EXPECT_FALSE(p->roleFlags & PR_IN_DRAW_LISTS);
  // A second layer of 0xFF: drawn once; out-of-play and delayed parts not at all.
  drawn().clear();
  box->extFlags |= PX_OUT_OF_PLAY;
  ball->roleFlags |= PR_DELAYED;
  PartTypeTable[11]->drawLayer2 = kNoDrawLayer;
  DrawMachine(true);
  EXPECT_EQ(drawn().size(), 4u);
  EXPECT_EQ(drawn()[0].part, bucket);
}

TEST_F(MachineDrawTest, OnlyPartsWithARedrawLevelAreDrawnAndTheirLevelCountsDown) {
  RecordDraws({103});
  Part* a = PlacePart(103, 100, 100);
  Part* b = PlacePart(103, 200, 100);
  Part* c = PlacePart(103, 300, 100);
  a->redrawLevel = 2;
  b->redrawLevel = 65;
  DrawMachine(false);
  // b is drawn only inside this frame's erased areas, of which there are none.
  ASSERT_EQ(drawn().size(), 1u);
  EXPECT_EQ(a->redrawLevel, 1);
  EXPECT_EQ(b->redrawLevel, 64);
  EXPECT_EQ(c->redrawLevel, 0);
  drawn().clear();
  DrawMachine(true);
  EXPECT_EQ(drawn().size(), 3u);
  EXPECT_EQ(a->redrawLevel, 0);
  EXPECT_EQ(b->redrawLevel, 0);
}

TEST_F(MachineDrawTest, TheSelectedPartGoesAfterTheSceneryAndUnderWhatCoversIt) {
  RecordDraws({103});
  static Part* over = nullptr;
  Part* scenery = PlacePart(103, 300, 100);
  scenery->roleFlags |= PR_SCENERY;
  Part* under = PlacePart(103, 100, 100);
  over = PlacePart(103, 200, 100);
  ReinsertPart(scenery);  // scenery goes after the other parts
  Part* carried = CreatePart(103);
  SelectedPart = carried;
  gEditingHooks.topmostPart = [](Part* a, Part* b) { return b == over ? b : a; };
  gModelHooks.profileOptions = []() -> int32_t { return 3; };  // scenery shown
  DrawMachine(true);
  std::vector<Part*> order;
  for (const Drawn& d : drawn()) order.push_back(d.part);
  EXPECT_EQ(order, (std::vector<Part*>{scenery, under, carried, over}));
  // Without the scenery option the scenery part is not drawn.
  drawn().clear();
  gModelHooks.profileOptions = []() -> int32_t { return 1; };
  DrawMachine(true);
  EXPECT_EQ(drawn().size(), 3u);
  SelectedPart = nullptr;
  FreePart(carried);
}

TEST_F(MachineDrawTest, TiledPieces) {
  // Seven frames: lying tiles 0 to 3, upright tiles 4 to 6, each its colour.
  ASSERT_TRUE(InstallColouredAnim(1, std::vector<PartRect>(7, PartRect{0, 0, 16, 16}),
                                  {170, 171, 172, 173, 174, 175, 176}, {{0, 1}, {4, 2}}));
  struct Case {
    const char* name;
    int32_t w, h;
    bool mirrored;
    std::vector<int32_t> tiles;  // the colour of each tile
  };
  const Case cases[] = {
      {"lying, 100 pixels", 100, 16, false, {170, 171, 172, 171, 172, 173}},
      {"lying, two tiles", 32, 16, false, {170, 173}},
      {"lying, one tile", 20, 16, false, {170}},
      {"upright, 64 pixels", 16, 64, false, {174, 175, 175, 176}},
      {"upright mirrored", 16, 48, true, {174, 175, 176}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    buffer().Clear(106);
    Part* wall = PlacePart(1, 100, 100, c.w, c.h);
    if (c.mirrored) wall->extFlags |= PX_MIRROR_H;
    DrawTiledPart(wall, 4);
    const bool upright = c.w < c.h;
    for (size_t i = 0; i < c.tiles.size(); ++i) {
      const int32_t x = upright ? 108 : 108 + 16 * static_cast<int32_t>(i);
      const int32_t y = upright ? 108 + 16 * static_cast<int32_t>(i) : 108;
      EXPECT_EQ(Pixel(x, y), Colour(c.tiles[i])) << i;
    }
    // Nothing past the last whole tile.
    const int32_t nx = upright ? 108 : 108 + 16 * static_cast<int32_t>(c.tiles.size());
    const int32_t ny = upright ? 108 + 16 * static_cast<int32_t>(c.tiles.size()) : 108;
    EXPECT_EQ(Pixel(nx, ny), Colour(106));
    UnlinkPart(wall);
    FreePart(wall);
  }
}

TEST_F(MachineDrawTest, TiledPiecesWithTooFewOrEmptyTilesDoNotFail) {
  struct Case {
    const char* name;
    std::vector<PartRect> frames;
    std::vector<int32_t> tiles;
  };
  const Case cases[] = {
      // Two frames: first and last, the first again in the middle.
      {"two frames", {PartRect{0, 0, 16, 16}, PartRect{0, 0, 16, 16}}, {170, 170, 170, 171}},
      {"one frame", {PartRect{0, 0, 16, 16}}, {170, 170, 170, 170}},
      {"empty tile", {PartRect{0, 0, 0, 16}}, {106, 106, 106, 106}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(InstallColouredAnim(1, c.frames, {170, 171}, {{0, 1}}));
    buffer().Clear(106);
    Part* wall = PlacePart(1, 100, 100, 64, 16);
    DrawTiledPart(wall, 4);
    for (size_t i = 0; i < c.tiles.size(); ++i)
      EXPECT_EQ(Pixel(108 + 16 * static_cast<int32_t>(i), 108), Colour(c.tiles[i])) << i;
    UnlinkPart(wall);
    FreePart(wall);
  }
  // An upright piece without an upright sequence draws nothing.
  buffer().Clear(106);
  Part* pillar = PlacePart(1, 100, 100, 16, 64);
  DrawTiledPart(pillar, 4);
  EXPECT_EQ(Pixel(108, 108), Colour(106));
}

TEST_F(MachineDrawTest, RidersOfLiftsAreCutAtTheFloorRow) {
  ASSERT_TRUE(InstallColouredAnim(45, {PartRect{0, 0, 32, 32}}, {165}));
  struct Case {
    int32_t value;
    int32_t lastRow;  // the last row drawn; -1 none
  };
  const Case cases[] = {{110, 110}, {90, 90}, {-5, -1}, {500, 121}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    buffer().Clear(106);
    Part* p = PlacePart(45, 100, 90);
    p->roleFlags |= PR_RIDING;
    p->value = c.value;
    DrawPartDefault(p, PartTypeTable[45]->drawLayer);
    for (int32_t y = 90; y < 122; ++y) {
      const bool drawn = Pixel(110, y) != Colour(106);
      EXPECT_EQ(drawn, y <= c.lastRow) << y;
    }
    GKRect clip;
    buffer().GetClipRect(clip);
    EXPECT_EQ(clip, GKRect(0, 0, 640, 400));
    UnlinkPart(p);
    FreePart(p);
  }
}

TEST_F(MachineDrawTest, RopeStrokes) {
  struct Case {
    int32_t number;
    int32_t first, second, centre;
  };
  const int32_t bg = static_cast<int32_t>(Machine.background);
  const Case cases[] = {{132, 22, 20, 23}, {133, 23, 20, 22}, {134, 21, 28, 29},
                        {135, 19, 20, 27}, {136, 17, 20, 25}, {20, bg, bg, bg}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    buffer().Clear(160);
    ResolveColorIndex(c.number);
    DrawRopeSegment(10, 10, 50, 10);  // flat: edges above and below
    EXPECT_EQ(Pixel(30, 9), Colour(c.first));
    EXPECT_EQ(Pixel(30, 11), Colour(c.second));
    EXPECT_EQ(Pixel(30, 10), Colour(c.centre));
    DrawRopeSegment(100, 10, 100, 60);  // steep: edges left and right
    EXPECT_EQ(Pixel(99, 30), Colour(c.first));
    EXPECT_EQ(Pixel(101, 30), Colour(c.second));
    EXPECT_EQ(Pixel(100, 30), Colour(c.centre));
    EXPECT_EQ(LastResolvedColour, c.number);  // the colour number is kept
  }
}

TEST_F(MachineDrawTest, RopeCurvesFollowTheirBezierCurve) {
  buffer().Clear(160);
  const uint32_t paper = Pixel(0, 0);
  DrawRopeCurve(134, 4, 20, 120, 220, 20, 300, 20);
  EXPECT_EQ(LastResolvedColour, 134);
  auto inked = [&](int32_t x, int32_t y) {
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx)
        if (Pixel(x + dx, y + dy) != paper) return true;
    return false;
  };
  for (int32_t i = 0; i <= 16; ++i) {
    const double t = i / 16.0;
    const double x = (1 - t) * (1 - t) * 20 + 2 * t * (1 - t) * 120 + t * t * 220;
    const double y = (1 - t) * (1 - t) * 20 + 2 * t * (1 - t) * 300 + t * t * 20;
    EXPECT_TRUE(inked(static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y)))) << i;
  }
  EXPECT_FALSE(inked(120, 20));  // not the chord
  // A span whose sag is 4 is straight; 30 sags half as deep at the middle.
  buffer().Clear(160);
  ResolveColorIndex(134);
  DrawRopeSpan(10, 50, 110, 50, 4);
  EXPECT_EQ(Pixel(60, 50), Colour(29));
  buffer().Clear(160);
  DrawRopeSpan(10, 50, 110, 50, 30);
  EXPECT_EQ(Pixel(60, 50), paper);
  EXPECT_TRUE(inked(60, 65));
}

TEST_F(MachineDrawTest, PartsMarkedForErasedAreasAreDrawnInsideThemOnly) {
  RecordDraws({103});
  Part* p = PlacePart(103, 100, 100);
  struct Case {
    const char* name;
    std::vector<GKRect> areas;
    std::vector<GKRect> clips;
  };
  const Case cases[] = {
      {"inside one", {{90, 90, 60, 60}}, {{0, 0, 640, 400}}},
      {"across two", {{80, 80, 30, 30}, {120, 120, 30, 30}}, {{80, 80, 30, 30}, {120, 120, 30, 30}}},
      {"beside it", {{200, 200, 10, 10}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drawn().clear();
    for (const GKRect& a : c.areas) AddDirtyRect(a, 3);
    // Expire them as the frame's erase does (kind 3 takes three rounds).
    for (int32_t i = 0; i < 3; ++i) EraseExpiredRects();
    DrawPartInEraseRects(p, 4);
    std::vector<GKRect> clips;
    for (const Drawn& d : drawn()) clips.push_back(d.clip);
    EXPECT_EQ(clips, c.clips);
    GKRect after;
    buffer().GetClipRect(after);
    EXPECT_EQ(after, GKRect(0, 0, 640, 400));
    ReleaseDrawnRects();
  }
}

// While the frame's layers are drawn the erased boxes are read side by side:
// the same draws with the same clips as the walk of the drawn list, for
// parts of every size and place, negative sizes too.
TEST_F(MachineDrawTest, DrawsInErasedAreasAsTheWalkOfTheDrawnList) {
  RecordDraws({103});
  Part* p = PlacePart(103, 100, 100);
  const int32_t layer = PartTypeTable[103]->drawLayer;
  RandomSequence next{903};
  int32_t drawnInside = 0;
  for (int32_t round = 0; round < 300; ++round) {
    const int32_t areas = next(round % 4 ? 40 : 150);
    for (int32_t i = 0; i < areas; ++i)
      AddDirtyRect(GKRect(next(660) - 20, next(420) - 20, 1 + next(60), 1 + next(60)), 1 + next(2));
    EraseExpiredRects();
    for (int32_t i = 0; i < 20; ++i) {
      p->x = next(720) - 40;
      p->y = next(480) - 40;
      p->shapeWidth = next(8) ? next(80) : -next(30);
      p->shapeHeight = next(8) ? next(80) : -next(30);
      drawn().clear();
      p->redrawLevel = 65;
      DrawMachine(false);
      const std::vector<Drawn> inLayers = drawn();
      drawn().clear();
      DrawPartInEraseRects(p, layer);
      ASSERT_EQ(inLayers, drawn()) << "round " << round << " part " << i;
      drawnInside += !inLayers.empty();
    }
    ReleaseDrawnRects();
    ReleasePendingRects();
  }
  EXPECT_GT(drawnInside, 500);
}

TEST_F(MachineDrawTest, TheCarriedPartFollowsThePointer) {
  GKBuffer icon(10, 6, 16, true);
  icon.Clear(165);
  static GKBuffer* iconBuffer = nullptr;
  iconBuffer = &icon;
  gDrawHooks.partIcon = [](int32_t) -> GKBitmap* { return iconBuffer->GetBitmap(); };
  Part* carried = CreatePart(103);
  SelectedPart = carried;
  GKInput.buffer = &buffer();
  GKInput.mouseX = 100;
  GKInput.mouseY = 50;
  DrawCarriedPart();
  EXPECT_EQ(Pixel(95, 47), Colour(165));
  EXPECT_EQ(Pixel(104, 52), Colour(165));
  EXPECT_EQ(Pixel(105, 52), Colour(106));
  const EraseRect* n = PendingEraseRects;
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->kind, 2);
  EXPECT_EQ(n->x1, 95);
  EXPECT_EQ(n->y1, 47);
  EXPECT_EQ(n->x2, 104);
  EXPECT_EQ(n->y2, 53);
  // Without an icon nothing is drawn.
  ReleasePendingRects();
  gDrawHooks.partIcon = [](int32_t) -> GKBitmap* { return nullptr; };
  DrawCarriedPart();
  EXPECT_EQ(PendingEraseRects, nullptr);
  SelectedPart = nullptr;
  FreePart(carried);
}

}  // namespace
