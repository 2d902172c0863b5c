// The selection frame and the edit handles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/anim.h"
#include "engine/graphics/bitmaptable.h"
#include "pf/fs.h"
#include "tests/game/machine/edit/editor_fixture.h"
#include "tests/support/graphics/gka_writer.h"

namespace {

using namespace machine_fixture;
using editor_fixture::EditorTest;

// Handle frames: kind k's sequence starts at frame 3k and has three frames;
// frame n draws one rectangle whose height is n + 1, so the log tells the
// frame and the place.
class RecordingAnim : public GKAnim {
 public:
  void DrawRect(const GKRect& rect) override { log.push_back({rect.h - 1, rect.x, rect.y}); }
  struct Draw {
    int32_t frame, x, y;
    bool operator==(const Draw&) const = default;
  };
  std::vector<Draw> log;
};

// A buffer that records the tiles drawn into it and the clip they met.
class RecordingBuffer : public GKBuffer {
 public:
  RecordingBuffer() : GKBuffer(800, 600, 16, true) {}
  void Draw(GKBitmap* bitmap, int32_t x, int32_t y, uint32_t flags) override {
    tiles.push_back({bitmap->width, x, y, ClipRect()});
    GKBuffer::Draw(bitmap, x, y, flags);
  }
  struct Tile {
    int32_t width, x, y;
    GKRect clip;
  };
  std::vector<Tile> tiles;
};

class SelectionFrameTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    auto recording = std::make_unique<RecordingBuffer>();
    tiles = recording.get();
    buffer = std::move(recording);
    UseRegion(GKRect(0, 0, kRegionW, kRegionH));
    GKSetCurrentBuffer(buffer.get());

    fixture::GkaAnim a;
    a.width = a.height = 36;
    for (int32_t n = 0; n < 3 * kHandleKinds; ++n) {
      fixture::GkaFrame f;
      f.w = f.h = 36;
      f.ops = fixture::gka::Rect(0, 0, 36, n + 1, 1, 2);
      a.frames.push_back(f);
    }
    for (int32_t k = 0; k < kHandleKinds; ++k)
      a.sequences.push_back(fixture::GkaSequence{static_cast<uint16_t>(3 * k), static_cast<uint16_t>(HandleSequenceTable[k])});
    const std::string host = pf::headless::HostPath(pf::fs::CurrentFolder() + "\\handles.gka");
    ASSERT_TRUE(fixture::SaveGka(a, host));
    anim = new RecordingAnim;
    ASSERT_EQ(GKAnim::Load("handles.gka", anim), anim);
    HandlesAnim = anim;

    // Dashes: cells 0-2 lie across (8 x 2), cells 3-5 stand (2 x 8).
    table.Create(6, 2, false);
    std::vector<uint16_t> pixels(16, 0x7FFF);
    for (int32_t c = 0; c < 3; ++c) table.SetCell(c, 8, 2, pixels.data(), pixels.size() * 2);
    for (int32_t c = 3; c < 6; ++c) table.SetCell(c, 2, 8, pixels.data(), pixels.size() * 2);
    HandlesTable = &table;
  }
  void TearDown() override {
    HandlesAnim = nullptr;
    HandlesTable = nullptr;
    if (anim) anim->Remove();
    EditorTest::TearDown();
  }
  // The kinds drawn, as (kind, x, y), from the frames logged.
  std::vector<RecordingAnim::Draw> Kinds() const {
    std::vector<RecordingAnim::Draw> out;
    for (const RecordingAnim::Draw& d : anim->log) out.push_back({d.frame / 3, d.x, d.y});
    return out;
  }
  RecordingAnim* anim = nullptr;
  RecordingBuffer* tiles = nullptr;
  GKBitmapTable table;
};

TEST_F(SelectionFrameTest, HandlePositionsAndTheGrownRectangle) {
  using D = RecordingAnim::Draw;
  struct Case {
    uint32_t bits;
    std::vector<D> kinds;
    GKRect grown;
  };
  // Round (100, 100, 50, 20): mx 107, my 92.
  const Case cases[] = {
      {0x1, {{0, 64, 92}, {1, 150, 92}}, GKRect(64, 100, 122, 20)},
      {0x2, {{2, 107, 64}, {3, 107, 120}}, GKRect(100, 64, 50, 92)},
      {0x40, {{7, 64, 64}}, GKRect(64, 64, 86, 56)},
      {0x3000, {{11, 150, 64}, {12, 150, 120}}, GKRect(100, 64, 86, 92)},
      {0x4, {{4, 64, 120}}, GKRect(64, 100, 86, 56)},
      {0xC, {{4, 64, 120}}, GKRect(64, 100, 86, 56)},
      {0x20, {{9, 150, 120}}, GKRect(100, 100, 86, 56)},
      {0x200, {{10, 107, 64}}, GKRect(100, 64, 50, 56)},
      {0x80, {{8, 150, 92}}, GKRect(100, 100, 86, 20)},
      {0x800, {{8, 80, 112}}, GKRect(64, 100, 86, 56)},
      {0x10, {{5, 150, 64}}, GKRect(100, 64, 86, 56)},
      {0x410, {{6, 150, 64}}, GKRect(100, 64, 86, 56)},
      {0x100, {}, GKRect(100, 100, 50, 20)},
      {0x170, {{7, 64, 64}, {9, 150, 120}, {5, 150, 64}}, GKRect(64, 64, 122, 92)},
  };
  for (const Case& c : cases) {
    anim->log.clear();
    GKRect r(100, 100, 50, 20);
    DrawEditHandles(c.bits, r);
    EXPECT_EQ(Kinds(), c.kinds) << std::hex << c.bits;
    EXPECT_EQ(r, c.grown) << std::hex << c.bits;
  }
}

TEST_F(SelectionFrameTest, TheUnfixHandleStaysOnThePlayfield) {
  struct Case {
    GKRect rect;
    GKRect region;
    int32_t x, y;
  };
  const Case cases[] = {
      {GKRect(100, 100, 30, 20), GKRect(0, 0, 640, 400), 130, 64},
      {GKRect(592, 100, 30, 20), GKRect(0, 0, 640, 400), 574, 64},   // 622 is too close to the right
      {GKRect(591, 100, 30, 20), GKRect(0, 0, 640, 400), 621, 64},
      {GKRect(100, 18, 30, 20), GKRect(0, 0, 640, 400), 130, -18},
      {GKRect(100, 17, 30, 20), GKRect(0, 0, 640, 400), 82, 19},     // too close to the top
      {GKRect(672, 100, 30, 20), GKRect(80, 40, 640, 400), 654, 64},  // the same in a scrolled region
      {GKRect(180, 57, 30, 20), GKRect(80, 40, 640, 400), 162, 59},
  };
  for (const Case& c : cases) {
    UseRegion(c.region);
    GKRect r = c.rect;
    DrawEditHandles(0x400, r);
    EXPECT_EQ(FixHandlePosition, GKPoint(c.x, c.y)) << c.rect.x << "," << c.rect.y;
    int32_t x, y;
    FixHandlePlace(0x400, c.rect, x, y);
    EXPECT_EQ(GKPoint(x, y), GKPoint(c.x, c.y));
  }
}

TEST_F(SelectionFrameTest, TheHoveredHandleLoopsAndALeftOneStartsAgain) {
  auto frameOf = [&](int32_t kind) { return HandleFrame(kind); };
  GKRect r(100, 100, 50, 20);
  HoveredHandle = 0;
  std::vector<int32_t> frames;
  for (int32_t i = 0; i < 5; ++i) {
    GKRect g = r;
    DrawEditHandles(0x1, g);
    frames.push_back(frameOf(0));
  }
  EXPECT_EQ(frames, (std::vector<int32_t>{1, 2, 0, 1, 2}));
  EXPECT_EQ(frameOf(1), 3);  // not hovered: its first frame
  // Another handle: the one left goes back to its start.
  HoveredHandle = 1;
  GKRect g = r;
  DrawEditHandles(0x1, g);
  EXPECT_EQ(frameOf(0), 0);
  EXPECT_EQ(frameOf(1), 4);
  // None hovered: nothing advances, nothing outside the kinds is touched.
  HoveredHandle = kNoHandle;
  for (int32_t i = 0; i < 3; ++i) {
    g = r;
    DrawEditHandles(0x1, g);
  }
  EXPECT_EQ(frameOf(1), 3);
  EXPECT_EQ(frameOf(14), -1);
  // The last kind's sequence runs to the end of the animation and loops too.
  HoveredHandle = 12;
  for (int32_t i = 0; i < 3; ++i) {
    g = r;
    DrawEditHandles(0x3000, g);
  }
  EXPECT_EQ(frameOf(12), 36);
}

TEST_F(SelectionFrameTest, MarchingDashesInsideTheRegion) {
  PlayfieldFrameCounter = 1;
  DrawSelectionFrame(GKRect(100, 100, 20, 12), 0);
  // Left edge: standing tiles at x 100 from y 97 by 8 while above 111; right
  // edge at x 118 from 99; top edge: lying tiles at y 100 from x 99 by 8
  // while left of 119; bottom edge at y 110 from x 97.
  std::vector<std::string> got;
  for (const RecordingBuffer::Tile& t : tiles->tiles) {
    got.push_back(std::to_string(t.width) + "@" + std::to_string(t.x) + "," + std::to_string(t.y));
    EXPECT_EQ(t.clip, GKRect(100, 100, 20, 12));
  }
  const std::vector<std::string> expected = {"2@100,97", "2@100,105", "2@118,99", "2@118,107", "8@99,100",
                                             "8@107,100", "8@115,100", "8@97,110",  "8@105,110", "8@113,110"};
  EXPECT_EQ(got, expected);
  EXPECT_EQ(buffer->ClipRect(), GKRect(0, 0, 640, 400));
  // A rectangle given from its other corner draws the same.
  const auto first = tiles->tiles;
  tiles->tiles.clear();
  DrawSelectionFrame(GKRect(120, 112, -20, -12), 0);
  ASSERT_EQ(tiles->tiles.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(tiles->tiles[i].x, first[i].x);
    EXPECT_EQ(tiles->tiles[i].y, first[i].y);
  }
}

TEST_F(SelectionFrameTest, AFrameOutsideTheRegionDrawsNothing) {
  UseRegion(GKRect(80, 40, 640, 400));
  buffer->SetClipRectXYWH(0, 0, 10, 10);
  DrawSelectionFrame(GKRect(730, 100, 20, 20), 1);
  EXPECT_TRUE(tiles->tiles.empty());
  EXPECT_EQ(buffer->ClipRect(), GKRect(80, 40, 640, 400));
  // Half inside: clipped to the region's part of it.
  DrawSelectionFrame(GKRect(700, 100, 40, 20), 1);
  ASSERT_FALSE(tiles->tiles.empty());
  for (const RecordingBuffer::Tile& t : tiles->tiles) EXPECT_EQ(t.clip, GKRect(700, 100, 20, 20));
}

TEST_F(SelectionFrameTest, MissingOrEmptyDashTilesDrawNothing) {
  GKBitmapTable empty;
  empty.Create(6, 2, false);  // every cell 0 x 0
  HandlesTable = &empty;
  DrawSelectionFrame(GKRect(100, 100, 20, 12), 2);
  EXPECT_TRUE(tiles->tiles.empty());
  HandlesTable = nullptr;
  DrawSelectionFrame(GKRect(100, 100, 20, 12), 0);
  EXPECT_TRUE(tiles->tiles.empty());
  // Without the animation the handles draw nothing but still take their room.
  HandlesAnim = nullptr;
  GKRect r(100, 100, 50, 20);
  DrawEditHandles(0x1, r);
  EXPECT_EQ(r, GKRect(64, 100, 122, 20));
  EXPECT_TRUE(anim->log.empty());
}

TEST_F(SelectionFrameTest, APartSelectionQueuesItsAreaAndDropsHandlesWhileCarrying) {
  GameMode = 1;
  Part* block = PlacePart(103, 100, 100);
  ASSERT_TRUE(InitEraseRects(10));
  DrawPartSelection(block, 0, true);
  EXPECT_EQ(Kinds().size(), 3u);  // fix, information, bin
  bool queued = false;
  for (const EraseRect* n = PendingEraseRects; n; n = n->next)
    queued |= n->kind == 2 && n->x1 == 64 && n->y1 == 64 && n->x2 == 167 && n->y2 == 167;
  EXPECT_TRUE(queued);
  // Carried or dragged: only the frame.
  for (const int32_t action : {int32_t{EDIT_CARRY}, EDIT_RESIZE_LEFT | EDIT_DRAGGING}) {
    anim->log.clear();
    tiles->tiles.clear();
    EditAction = action;
    DrawPartSelection(block, 1, true);
    EXPECT_TRUE(anim->log.empty());
    EXPECT_FALSE(tiles->tiles.empty());
  }
  // Wall pieces let their joint caps redraw.
  static int32_t caps;
  caps = 0;
  gDrawHooks.drawJointCaps = [](Part*) { ++caps; };
  Part* wall = PlacePart(1, 300, 100, 64, 16);
  DrawPartSelection(wall, 2, false);
  EXPECT_EQ(caps, 1);
}

}  // namespace
