#include "engine/graphics/dirty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/graphics/buffer.h"
#include "tests/engine/graphics/graphics_fixture.h"

namespace {

class DirtyTest : public GraphicsTest {
 protected:
  void TearDown() override {
    EXPECT_EQ(GKDirty::PoolFree(), GKDirty::PoolSize()) << "nodes still in use";
    GraphicsTest::TearDown();
  }
};

std::vector<GKRect> Rects(const GKDirty& d) {
  std::vector<GKRect> v;
  for (const GKDirtyRect* r = d.First(); r; r = r->next) v.push_back(r->ToRect());
  return v;
}

std::vector<GKRect> Sorted(std::vector<GKRect> v) {
  std::sort(v.begin(), v.end(), [](const GKRect& a, const GKRect& b) {
    return std::tie(a.x, a.y, a.w, a.h) < std::tie(b.x, b.y, b.w, b.h);
  });
  return v;
}

TEST_F(DirtyTest, AddSequences) {
  struct Case {
    const char* what;
    uint32_t flags;
    std::vector<GKRect> adds;
    std::vector<GKRect> expected;
  };
  const Case cases[] = {
      {"plain list keeps everything", 1, {{0, 0, 10, 10}, {5, 5, 10, 10}}, {{0, 0, 10, 10}, {5, 5, 10, 10}}},
      {"side by side merge", 9, {{0, 0, 10, 10}, {10, 0, 10, 10}}, {{0, 0, 20, 10}}},
      {"far apart stay two", 9, {{0, 0, 10, 10}, {30, 30, 10, 10}}, {{0, 0, 10, 10}, {30, 30, 10, 10}}},
      // Union 11 x 3 = 33 against 5 + 5 + 20 = 30 → no; 10 x 3 = 30 → yes.
      {"threshold just missed", 9, {{0, 0, 5, 1}, {6, 2, 5, 1}}, {{0, 0, 5, 1}, {6, 2, 5, 1}}},
      {"threshold met", 9, {{0, 0, 5, 1}, {5, 2, 5, 1}}, {{0, 0, 10, 3}}},
      // A merge lets the grown rectangle take in one it passed before.
      // The first rectangle walked only fits once a later one has merged.
      {"merging goes round again", 9, {{10, 0, 10, 4}, {0, 4, 20, 4}, {0, 0, 10, 4}}, {{0, 0, 20, 8}}},
      {"trim to the right", 0x11, {{0, 0, 20, 10}, {10, 0, 20, 10}}, {{0, 0, 20, 10}, {20, 0, 10, 10}}},
      {"trim to the left", 0x11, {{10, 0, 20, 10}, {0, 0, 20, 10}}, {{0, 0, 10, 10}, {10, 0, 20, 10}}},
      {"trim below", 0x11, {{0, 0, 10, 10}, {0, 5, 10, 10}}, {{0, 0, 10, 10}, {0, 10, 10, 5}}},
      {"trim above", 0x11, {{0, 5, 10, 10}, {0, 0, 10, 10}}, {{0, 0, 10, 5}, {0, 5, 10, 10}}},
      {"inside is kept", 0x11, {{0, 0, 20, 10}, {2, 2, 5, 5}}, {{0, 0, 20, 10}, {2, 2, 5, 5}}},
      // Sticking out on both sides is not one side only: nothing is lost.
      {"around is kept", 0x11, {{5, 0, 5, 10}, {0, 0, 20, 10}}, {{0, 0, 20, 10}, {5, 0, 5, 10}}},
      {"trim and merge merges", 0x19, {{0, 0, 20, 10}, {10, 0, 20, 10}}, {{0, 0, 30, 10}}},
      {"empty adds are ignored", 9, {{0, 0, 0, 5}, {0, 0, 5, -1}}, {}},
  };
  for (const Case& c : cases) {
    GKDirty d(c.flags);
    for (const GKRect& r : c.adds) d.AddRect(r, nullptr);
    EXPECT_EQ(Sorted(Rects(d)), Sorted(c.expected)) << c.what;
    EXPECT_EQ(d.Count(), static_cast<int32_t>(c.expected.size())) << c.what;
    GKRect bounds = c.expected.empty() ? GKRect() : c.expected[0];
    uint32_t area = 0;
    for (const GKRect& r : c.expected) {
      bounds.Union(r);
      area += static_cast<uint32_t>(r.w * r.h);
    }
    EXPECT_EQ(d.GetBounds(), bounds) << c.what;
    EXPECT_EQ(d.GetArea(), area) << c.what;
  }
}

TEST_F(DirtyTest, ClipAndOff) {
  GKDirty d(9);
  const GKRect clip(0, 0, 12, 12);
  d.Add(10, 10, 5, 5, &clip);
  EXPECT_EQ(Rects(d), (std::vector<GKRect>{{10, 10, 2, 2}}));
  d.Add(20, 20, 5, 5, &clip);
  EXPECT_EQ(d.Count(), 1);
  GKDirty off(GK_DIRTY_OFF | 1);
  off.Add(0, 0, 5, 5, nullptr);
  off.AddLine(GKLine(0, 0, 50, 50), nullptr);
  off.AddList(d, nullptr);
  EXPECT_TRUE(off.IsEmpty());
}

TEST_F(DirtyTest, LinesAddTheirBoxes) {
  struct Case {
    GKLine line;
    std::vector<GKRect> boxes;
  };
  const Case cases[] = {
      {{0, 5, 100, 5}, {{0, 4, 101, 3}}},
      {{5, 0, 5, 100}, {{4, 0, 3, 101}}},           // steep: widened left and right
      {{3, 3, 3, 3}, {{3, 2, 1, 3}}},
      {{0, 0, 10, 20}, {{-1, 0, 13, 21}}},          // only one side above 16: one box
  };
  for (const Case& c : cases) {
    GKDirty d(1);
    d.AddLine(c.line, nullptr);
    EXPECT_EQ(Rects(d), c.boxes) << c.line.x2 << "," << c.line.y2;
  }
  // A long slanted line splits to two levels: halves and a middle piece each time.
  GKDirty d(1);
  d.AddLine(GKLine(0, 0, 100, 100), nullptr);
  EXPECT_EQ(d.Count(), 9);
  std::vector<GKRect> boxes = Sorted(Rects(d));
  // The first quarter (0,0)-(25,25) and the middle piece across (50,50).
  EXPECT_NE(std::find(boxes.begin(), boxes.end(), GKRect(0, -1, 26, 28)), boxes.end());
  EXPECT_NE(std::find(boxes.begin(), boxes.end(), GKRect(47, 46, 7, 9)), boxes.end());
  // Both ends lie in boxes; the boxes hold far less than the line's full box.
  uint64_t area = 0;
  for (const GKRect& r : boxes) area += static_cast<uint64_t>(r.w) * r.h;
  EXPECT_LT(area, 101u * 103u / 2);
}

TEST_F(DirtyTest, ListsCopyMoveAndClear) {
  GKDirty a(9), b(9);
  a.Add(0, 0, 10, 10, nullptr);
  a.Add(50, 50, 10, 10, nullptr);
  b.AddList(a, nullptr);  // empty: taken over as they are
  EXPECT_EQ(Rects(b), Rects(a));
  EXPECT_EQ(b.GetArea(), 200u);
  EXPECT_EQ(b.GetBounds(), GKRect(0, 0, 60, 60));
  GKDirty* c = a.Clone();
  EXPECT_EQ(c->GetFlags(), 9u);
  EXPECT_EQ(Rects(*c), Rects(a));
  // Moving into a list that has rectangles merges them.
  GKDirty d(9);
  d.Add(10, 0, 10, 10, nullptr);
  c->MoveTo(&d);
  EXPECT_TRUE(c->IsEmpty());
  EXPECT_EQ(Sorted(Rects(d)), Sorted({{0, 0, 20, 10}, {50, 50, 10, 10}}));
  // Moving into an empty list hands the nodes over.
  GKDirty e(9);
  const int32_t freeBefore = GKDirty::PoolFree();
  d.MoveTo(&e);
  EXPECT_EQ(GKDirty::PoolFree(), freeBefore);
  EXPECT_EQ(e.Count(), 2);
  delete c;
  e.Clear();
  EXPECT_EQ(e.GetArea(), 0u);
  EXPECT_EQ(e.GetBounds(), GKRect());
}

TEST_F(DirtyTest, PoolGrowsInBlocksAndResetsOnlyWhenFree) {
  {
    GKDirty d(1);
    d.Add(0, 0, 1, 1, nullptr);
    EXPECT_GE(GKDirty::PoolSize(), GK_DIRTY_GROW_ADD);
    const int32_t size = GKDirty::PoolSize();
    EXPECT_EQ(GKDirty::PoolFree(), size - 1);
    trace.Clear();
    EXPECT_FALSE(GKDirty::Reset());
    EXPECT_TRUE(Traced("GKDirty::Reset()\nUnable to free the unused dirty rectangles.  There are still 1 rectangles in use."));
    EXPECT_EQ(GKDirty::PoolSize(), size);
    EXPECT_EQ(GKDirty::Init(10), size + 10);
    EXPECT_EQ(GKDirty::Init(0), size + 10);
    EXPECT_EQ(GKDirty::Init(-1), 0);
  }
  EXPECT_TRUE(GKDirty::Reset());
  EXPECT_EQ(GKDirty::PoolSize(), 0);
}

// Records Show, DrawRect and Prepare/Finish calls in order.
class ShowRecorder : public GKBuffer {
 public:
  using GKBuffer::GKBuffer;
  std::vector<std::string> calls;
  void Show(const GKRect& r) override { calls.push_back("show " + Text(r)); }
  void DrawRect(const GKRect& r) override {
    calls.push_back("rect " + Text(r) + ((GetFlags() & GK_FILLED) ? " filled" : ""));
    GKBuffer::DrawRect(r);
  }
  void Prepare(int32_t mode) override { calls.push_back("prepare " + std::to_string(mode)); }
  void Finish(int32_t mode) override { calls.push_back("finish " + std::to_string(mode)); }
  static std::string Text(const GKRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," + std::to_string(r.h);
  }
};

TEST_F(DirtyTest, FlushShowsEveryRectangleInListOrder) {
  ShowRecorder b(40, 40, 16, true);
  b.SetFlags(GK_DIRTY_TRACKING);
  b.AddDirtyRectXYWH(1, 1, 2, 2, 0);
  b.AddDirtyRectXYWH(20, 20, 3, 3, 0);
  b.FlushDirty(0);
  EXPECT_EQ(b.calls, (std::vector<std::string>{"prepare 1", "show 20,20,3,3", "show 1,1,2,2", "finish 1"}));
  EXPECT_EQ(b.GetDirtyList()->Count(), 2);  // kept
  b.FlushDirty(1);
  EXPECT_TRUE(b.GetDirtyList()->IsEmpty());

  // Outlining: in the current colour, not filled, over the whole buffer,
  // without feeding the buffer's own list.
  b.calls.clear();
  b.SetFlags(GK_FILLED);
  b.SetClipRectXYWH(5, 5, 5, 5);
  b.SetColor(0x17FFF);
  GKDirty outlined(GK_DIRTY_OUTLINE | 1);
  outlined.Add(1, 1, 3, 3, nullptr);
  outlined.Flush(&b);
  std::vector<std::string> outer;
  for (const std::string& c : b.calls)
    if (c != "prepare 0" && c != "finish 0") outer.push_back(c);
  EXPECT_EQ(outer, (std::vector<std::string>{"prepare 1", "rect 1,1,3,3", "show 1,1,3,3", "finish 1"}));
  EXPECT_TRUE(b.GetDirtyList()->IsEmpty());
  EXPECT_EQ(b.GetDirtyList()->GetFlags(), 9u);
  EXPECT_EQ(b.GetFlags() & GK_FILLED, GK_FILLED);
  EXPECT_EQ(b.ClipRect(), GKRect(5, 5, 5, 5));
  EXPECT_EQ(b.GetPixel(1, 1), 0x17FFFu);
  EXPECT_EQ(b.GetPixel(2, 2), 0x10000u);
  b.ClearDirty();
  // An empty list shows nothing.
  b.calls.clear();
  GKDirty empty(1);
  empty.Flush(&b);
  EXPECT_TRUE(b.calls.empty());
}

}  // namespace
