#include "engine/graphics/dirty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "engine/graphics/buffer.h"
#include "tests/engine/graphics/graphics_fixture.h"
#include "tests/support/random_sequence.h"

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

// Rectangles across the whole coordinate range: a union's area beyond 64 bits
// signed is still compared exactly.
TEST_F(DirtyTest, RectanglesAcrossTheWholeRangeMergeOnlyWhereCheap) {
  for (uint32_t flags : {9u, 0x19u}) {
    GKDirty corners(flags);
    corners.Add(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, nullptr);
    corners.Add(0, 0, INT32_MAX, INT32_MAX, nullptr);
    EXPECT_EQ(corners.Count(), 2) << flags;
    GKDirty halves(flags);
    halves.Add(INT32_MIN, 0, INT32_MAX, 10, nullptr);
    halves.Add(-1, 0, INT32_MAX, 10, nullptr);
    ASSERT_EQ(halves.Count(), 1) << flags;
    EXPECT_EQ(halves.First()->left, INT32_MIN);
    EXPECT_EQ(halves.First()->right, INT32_MAX - 1);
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

// ---- The indexed walk against the whole-list walk --------------------------------------------

// The add as first written: every add walks the whole list. A list of plain
// edges, newest first; the indexed list must hold the same rectangles in the
// same order after every add.
struct ReferenceList {
  struct R {
    int64_t l, t, r, b;
  };
  uint32_t flags;
  std::vector<R> list;  // front = newest

  static int64_t Area(int64_t l, int64_t t, int64_t r, int64_t b) { return (r - l) * (b - t); }
  void Add(int32_t x, int32_t y, int32_t w, int32_t h, const GKRect* clip) {
    GKRect c(x, y, w, h);
    if (clip) c.Intersect(*clip);
    if (c.IsEmpty()) return;
    R n{c.x, c.y, c.Right(), c.Bottom()};
    if (flags & (GK_DIRTY_TRIM | GK_DIRTY_MERGE)) {
      size_t remaining = list.size(), sinceMerge = 0, i = 0;
      bool merged = false;
      for (;;) {
        if (merged && sinceMerge >= remaining) break;
        if (i == list.size()) {
          if (!merged || list.empty()) break;
          i = 0;
        }
        const R& e = list[i];
        if (flags & GK_DIRTY_TRIM) {
          if (e.t <= n.t && n.b <= e.b) {
            if (e.l <= n.l && n.l < e.r && e.r < n.r) n.l = e.r;
            else if (n.l < e.l && e.l < n.r && n.r <= e.r) n.r = e.l;
          }
          if (e.l <= n.l && n.r <= e.r) {
            if (e.t <= n.t && n.t < e.b && e.b < n.b) n.t = e.b;
            else if (n.t < e.t && e.t < n.b && n.b <= e.b) n.b = e.t;
          }
          if (n.r <= n.l || n.b <= n.t) return;
        }
        if (flags & GK_DIRTY_MERGE) {
          const R u{std::min(n.l, e.l), std::min(n.t, e.t), std::max(n.r, e.r), std::max(n.b, e.b)};
          if (Area(n.l, n.t, n.r, n.b) + Area(e.l, e.t, e.r, e.b) + 20 >= Area(u.l, u.t, u.r, u.b)) {
            n = u;
            list.erase(list.begin() + static_cast<ptrdiff_t>(i));
            --remaining;
            merged = true;
            sinceMerge = 0;
            continue;
          }
        }
        ++sinceMerge;
        ++i;
      }
    }
    list.insert(list.begin(), n);
  }
  std::vector<GKRect> Rects() const {
    std::vector<GKRect> v;
    for (const R& r : list)
      v.emplace_back(static_cast<int32_t>(r.l), static_cast<int32_t>(r.t), static_cast<int32_t>(r.r - r.l),
                     static_cast<int32_t>(r.b - r.t));
    return v;
  }
};

// Scattered and clustered boxes, thin lines, screen-sized areas, boxes far
// outside the screen and at both ends of the coordinate range, for each list
// kind, through hundreds of rectangles (the index takes over past a few).
TEST_F(DirtyTest, IndexedAddsGiveTheListOfTheWholeWalk) {
  uint32_t seed = 5;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int32_t>((seed >> 8) % n);
  };
  const GKRect clip(0, 0, 800, 600);
  for (uint32_t flags : {0x9u, 0x11u, 0x19u, 0x1u}) {
    for (int round = 0; round < 40; ++round) {
      GKDirty list(flags);
      ReferenceList want{flags | GK_DIRTY_HEAD, {}};
      const int adds = 50 + next(600);
      const int32_t cx = next(800), cy = next(600);
      for (int a = 0; a < adds; ++a) {
        int32_t x, y, w, h;
        switch (next(8)) {
          case 0: x = next(800), y = next(600), w = 1 + next(64), h = 1 + next(64); break;     // scattered
          case 1: x = cx + next(80) - 40, y = cy + next(80) - 40, w = 1 + next(24), h = 1 + next(24); break;
          case 2: x = next(800), y = next(600), w = 1 + next(300), h = 1 + next(3); break;    // lines
          case 3: x = next(800), y = next(600), w = 1 + next(3), h = 1 + next(300); break;
          case 4: x = next(100), y = next(100), w = 400 + next(500), h = 300 + next(400); break;
          case 5: x = cx + next(300), y = cy + next(8), w = 1 + next(2), h = 1; break;  // specks, gaps to 20
          case 6:  // near one corner of the coordinate range, clustered so that they merge
            w = 1 + next(40), h = 1 + next(40);
            x = (round & 1) ? INT32_MIN + next(200) : INT32_MAX - 300 + next(200);
            y = (round & 2) ? INT32_MIN + next(200) : INT32_MAX - 300 + next(200);
            break;
          default: x = next(40000) - 20000, y = next(40000) - 20000, w = 1 + next(5000), h = 1 + next(40); break;
        }
        const GKRect* c = next(3) == 0 ? &clip : nullptr;
        list.Add(x, y, w, h, c);
        want.Add(x, y, w, h, c);
        if (a % 37 == 0 || a == adds - 1) {
          ASSERT_EQ(Rects(list), want.Rects()) << "flags " << flags << " round " << round << " add " << a;
          uint64_t area = 0;
          for (const GKRect& r : want.Rects()) area += static_cast<uint64_t>(r.w) * static_cast<uint64_t>(r.h);
          ASSERT_EQ(list.GetArea(), static_cast<uint32_t>(area));
        }
        if (next(200) == 0) {  // copies and moves keep the order and the index
          GKDirty* copy = list.Clone();
          copy->SetFlags(flags);
          list.Clear();
          copy->MoveTo(&list);
          delete copy;
        }
      }
    }
  }
}

// The sides of outlined boxes over busy lists of every kind: one AddLines
// call leaves the list, its area and its bounds as the four AddLine calls in
// turn do; so do lines that split and sides left out as a clipped box has.
TEST_F(DirtyTest, LinesAtOnceGiveTheListOfOneAddAfterAnother) {
  RandomSequence next{11};
  const GKRect clip(0, 0, 640, 400);
  int32_t grown = 0;
  for (uint32_t flags : {0x9u, 0x9u, 0x19u, 0x11u, 0x1u}) {
    for (int round = 0; round < 30; ++round) {
      GKDirty together(flags), apart(flags);
      const int32_t cx = next(640), cy = next(400);
      for (int a = 0, adds = 1 + next(300); a < adds; ++a) {
        const int32_t x = cx + next(200) - 100, y = cy + next(200) - 100;
        const int32_t w = 1 + next(next(4) == 0 ? 120 : 24), h = 1 + next(next(4) == 0 ? 120 : 24);
        const GKRect* c = next(2) ? &clip : nullptr;
        if (next(3) == 0) {  // a filled box first, as an outlined one in a sprite has
          together.Add(x, y, w, h, c);
          apart.Add(x, y, w, h, c);
        }
        const int32_t r = x + w - 1, b = y + h - 1;
        GKLine lines[5] = {GKLine(x, y, r, y), GKLine(r, y, r, b), GKLine(x, b, r, b), GKLine(x, y, x, b),
                           GKLine(x, y, x + next(80), y + next(80))};
        GKLine used[5];
        int32_t n = 0;
        for (int32_t i = 0; i < 5; ++i)
          if (next(i == 4 ? 6 : 8) != 0 && (i < 4 || next(4) == 0)) used[n++] = lines[i];
        const uint32_t before = together.GetArea();
        together.AddLines(used, n, c);
        for (int32_t i = 0; i < n; ++i) apart.AddLine(used[i], c);
        ASSERT_EQ(Rects(together), Rects(apart)) << "flags " << flags << " round " << round << " add " << a;
        ASSERT_EQ(together.GetArea(), apart.GetArea());
        ASSERT_EQ(together.GetBounds(), apart.GetBounds());
        if (together.Count() > 0 && together.GetArea() != before) ++grown;
      }
    }
  }
  EXPECT_GT(grown, 1000);
}

// Two boxes of one size side by side, a gap apart, in an indexed list: they
// merge when the gap costs at most 20 pixels. At the limit of every side the
// index and its shortcuts leave out only rectangles the whole walk passes by.
TEST_F(DirtyTest, GapsAtTheMergeLimitGiveTheListOfTheWholeWalk) {
  for (uint32_t flags : {0x9u, 0x19u}) {
    for (int32_t side = 1; side <= 23; ++side) {
      for (int32_t gap = 1; gap <= 22; ++gap) {
        for (int dir = 0; dir < 4; ++dir) {
          GKDirty list(flags);
          ReferenceList want{flags | GK_DIRTY_HEAD, {}};
          auto add = [&](int32_t x, int32_t y, int32_t w, int32_t h) {
            list.Add(x, y, w, h, nullptr);
            want.Add(x, y, w, h, nullptr);
          };
          for (int32_t i = 0; i < 20; ++i) add(i * 100, 900, 5, 5);  // far off: the list is indexed
          const int32_t len = 3 + side % 4;
          const bool across = dir < 2;  // the gap runs across (left or right) or down
          const int32_t w = across ? len : side, h = across ? side : len;
          add(300, 300, w, h);
          const int32_t step = (across ? w : h) + gap;
          const int32_t sign = (dir & 1) ? -1 : 1;
          add(across ? 300 + sign * step : 300, across ? 300 : 300 + sign * step, w, h);
          ASSERT_EQ(Rects(list), want.Rects()) << "flags " << flags << " side " << side << " gap " << gap << " dir " << dir;
          ASSERT_EQ(list.Count(), gap * side <= 20 ? 21 : 22) << "side " << side << " gap " << gap;
        }
      }
    }
  }
}
