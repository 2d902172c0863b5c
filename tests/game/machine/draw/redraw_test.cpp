// Erase rectangles: their pool, count-down kinds, clipping and merging, the
// areas of parts, belts and ropes, the redraw marks, the frame's erase and
// the controls redrawn over it; colour numbers and the playfield reset.
#include "game/machine/draw/redraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

#include "engine/core/hotspot.h"
#include "game/machine/machinehooks.h"
#include "game/machine/draw/drawhooks.h"
#include "game/machine/draw/machinedraw.h"
#include "game/machine/draw/playfieldregion.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/rope.h"
#include "pf/headless.h"
#include "tests/support/random_sequence.h"
#include "tests/support/machine/playfield_fixture.h"

namespace {

using namespace machine_fixture;

struct Box {
  int32_t x1, y1, x2, y2, kind;
  friend bool operator==(const Box&, const Box&) = default;
};

std::vector<Box> Nodes(const EraseRect* list) {
  std::vector<Box> out;
  for (const EraseRect* n = list; n && out.size() < 1000; n = n->next) out.push_back({n->x1, n->y1, n->x2, n->y2, n->kind});
  return out;
}

std::vector<Box> OfKind(const EraseRect* list, int32_t kind) {
  std::vector<Box> out;
  for (const Box& b : Nodes(list))
    if (b.kind == kind) out.push_back(b);
  return out;
}

bool Covered(const std::vector<Box>& boxes, int32_t x, int32_t y) {
  for (const Box& b : boxes)
    if (x >= b.x1 && x <= b.x2 && y >= b.y1 && y <= b.y2) return true;
  return false;
}

class RedrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    field = StartDrawingMachine();
  }
  void TearDown() override {
    field.reset();
    GKResetHotspots();
    ResetMachine();
  }
  GKBuffer& buffer() { return field->buffer(); }
  uint32_t Pixel(int32_t x, int32_t y) { return buffer().GetPixel(x, y); }
  uint32_t Background() {
    GKBuffer probe(1, 1, 16, true);
    probe.Clear(106);
    return probe.GetPixel(0, 0);
  }
  std::unique_ptr<Playfield> field;
};

TEST_F(RedrawTest, KindsCountDownToTheirErase) {
  buffer().Clear(160);
  const uint32_t bg = Background();
  AddDirtyRect(GKRect(10, 10, 20, 20), 1);
  AddDirtyRect(GKRect(100, 10, 20, 20), 2);
  AddDirtyRect(GKRect(200, 10, 20, 20), 65);
  EXPECT_EQ(Nodes(PendingEraseRects).size(), 5u);  // 1 and 2 come with their twins
  EraseExpiredRects();
  EXPECT_EQ(Pixel(10, 10) & 0xFFFF, bg & 0xFFFF);
  EXPECT_EQ(Pixel(29, 29), Pixel(10, 10));
  EXPECT_NE(Pixel(30, 30), Pixel(10, 10));
  EXPECT_NE(Pixel(100, 10), Pixel(10, 10));
  EXPECT_NE(Pixel(200, 10), Pixel(10, 10));
  // Expired: the erased one (kind 0) and the silent twins of 1 and 65 (64).
  EXPECT_EQ(OfKind(DrawnEraseRects, 0), (std::vector<Box>{{10, 10, 29, 29, 0}}));
  EXPECT_EQ(OfKind(DrawnEraseRects, 64).size(), 2u);
  ReleaseDrawnRects();
  EraseExpiredRects();
  EXPECT_EQ(Pixel(100, 10), Pixel(10, 10));
  EXPECT_NE(Pixel(200, 10), Pixel(10, 10));  // a twin never erases
  ReleaseDrawnRects();
  EXPECT_EQ(PendingEraseRects, nullptr);
}

TEST_F(RedrawTest, RectanglesAreNormalisedAndClippedToTheRegion) {
  struct Case {
    const char* name;
    GKRect region;
    GKRect rect;
    std::vector<Box> queued;
  };
  const Case cases[] = {
      {"negative width", {0, 0, 640, 400}, {50, 0, -10, 5}, {{40, 0, 49, 4, 3}}},
      {"negative height", {0, 0, 640, 400}, {0, 50, 5, -10}, {{0, 40, 4, 49, 3}}},
      {"outside the region", {0, 0, 640, 400}, {700, 10, 10, 10}, {}},
      {"cut to an offset region", {100, 50, 200, 100}, {90, 40, 20, 20}, {{100, 50, 109, 59, 3}}},
      {"empty", {0, 0, 640, 400}, {10, 10, 0, 5}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReleasePendingRects();
    SetPlayfieldTarget(&buffer(), c.region);
    AddDirtyRect(c.rect, 3);
    EXPECT_EQ(Nodes(PendingEraseRects), c.queued);
    EXPECT_EQ(EraseRectAdded, !c.queued.empty());
    EraseRectAdded = false;
  }
  // Nothing without a playfield, or for a kind of 0 or less.
  ReleasePendingRects();
  AddDirtyRect(GKRect(0, 0, 10, 10), 0);
  SetPlayfieldTarget(nullptr, GKRect());
  AddDirtyRect(GKRect(0, 0, 10, 10), 1);
  EXPECT_EQ(PendingEraseRects, nullptr);
}

TEST_F(RedrawTest, CheapUnionsMerge) {
  AddDirtyRect(GKRect(0, 0, 40, 40), 1);
  AddDirtyRect(GKRect(10, 10, 40, 40), 1);
  EXPECT_EQ(OfKind(PendingEraseRects, 1), (std::vector<Box>{{0, 0, 49, 49, 1}}));
  EXPECT_EQ(OfKind(PendingEraseRects, 65).size(), 1u);
  // Other kinds never merge; far rectangles neither.
  AddDirtyRect(GKRect(10, 10, 40, 40), 2);
  AddDirtyRect(GKRect(300, 300, 40, 40), 1);
  EXPECT_EQ(OfKind(PendingEraseRects, 1).size(), 2u);
  EXPECT_EQ(OfKind(PendingEraseRects, 2).size(), 1u);
  // A rectangle that joins two others merges with both.
  ReleasePendingRects();
  AddDirtyRect(GKRect(0, 0, 40, 8), 3);
  AddDirtyRect(GKRect(80, 0, 40, 8), 3);
  AddDirtyRect(GKRect(30, 0, 60, 8), 3);
  EXPECT_EQ(Nodes(PendingEraseRects), (std::vector<Box>{{0, 0, 119, 7, 3}}));
}

// The merge walk as it was first written: count the list, then go round it
// until a whole round merges nothing. The queue must keep its boxes and order.
void ReferenceMerge(std::vector<Box>& list, Box n) {
  auto measure = [](const Box& b) { return static_cast<uint32_t>((b.x2 - b.x1) / 8 * (b.y2 - b.y1)); };
  int32_t count = static_cast<int32_t>(list.size());
  size_t cur = 0;
  for (int32_t passed = 0; count > 0 && passed < count;) {
    if (cur == list.size()) cur = 0;
    const Box& c = list[cur];
    const Box u{std::min(n.x1, c.x1), std::min(n.y1, c.y1), std::max(n.x2, c.x2), std::max(n.y2, c.y2), n.kind};
    if (c.kind == n.kind && measure(c) + measure(n) + 20u >= measure(u)) {
      n = u;
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(cur));
      --count;
      passed = 0;
      continue;
    }
    ++passed;
    ++cur;
  }
  list.insert(list.begin(), n);
}

// The frame's erase and release, and the whole-list walk's queue after them:
// every kind counts down and the expired ones leave.
void ExpireAsTheWalk(std::vector<Box>& want) {
  EraseExpiredRects();
  ReleaseDrawnRects();
  std::vector<Box> kept;
  for (Box b : want)
    if (--b.kind != 0 && b.kind != 64) kept.push_back(b);
  want = kept;
}

TEST_F(RedrawTest, MergesAsTheWholeListWalkOnRandomRectangles) {
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int32_t>((seed >> 8) % n);
  };
  for (int32_t round = 0; round < 40; ++round) {
    ReleasePendingRects();
    std::vector<Box> want;
    const int32_t adds = 1 + next(120);
    for (int32_t i = 0; i < adds; ++i) {
      const int32_t w = 1 + next(round % 2 ? 40 : 120), h = 1 + next(40);
      const int32_t x = next(640 - w), y = next(400 - h), kind = 3 + next(3);
      AddDirtyRect(GKRect(x, y, w, h), kind);
      ReferenceMerge(want, Box{x, y, x + w - 1, y + h - 1, kind});
      ASSERT_EQ(Nodes(PendingEraseRects), want) << "round " << round << " add " << i;
    }
  }
}

// Frames of a run: rectangles of the count-down kinds (each with its twin)
// queued between the redraws that erase the expired ones, a rewind now and
// then; the queue holds the boxes of the whole-list walk in its order.
TEST_F(RedrawTest, QueueAcrossRedrawsAsTheWholeListWalk) {
  RandomSequence next{77};
  ReleasePendingRects();
  std::vector<Box> want;
  for (int32_t frame = 0; frame < 300; ++frame) {
    const int32_t adds = next(60);
    for (int32_t i = 0; i < adds; ++i) {
      const int32_t w = 1 + next(i % 3 ? 24 : 90), h = 1 + next(i % 4 ? 24 : 3);
      const int32_t x = next(660) - 10, y = next(420) - 10, kind = 1 + next(2);
      AddDirtyRect(GKRect(x, y, w, h), kind);
      Box b{std::max(x, 0), std::max(y, 0), std::min(x + w - 1, 639), std::min(y + h - 1, 399), kind + 64};
      if (b.x2 < b.x1 || b.y2 < b.y1) continue;
      ReferenceMerge(want, b);
      b.kind = kind;
      ReferenceMerge(want, b);
    }
    ASSERT_EQ(Nodes(PendingEraseRects), want) << "frame " << frame;
    if (next(40) == 0) {
      ReleasePendingRects();
      want.clear();
      continue;
    }
    ExpireAsTheWalk(want);
    ASSERT_EQ(Nodes(PendingEraseRects), want) << "frame " << frame << " after the redraw";
  }
}

// Two boxes of one kind at every small size and gap across and down: the
// queue merges them exactly where the whole-list walk does, right up to the
// farthest gap that still merges.
TEST_F(RedrawTest, BoxesNearTheMergeReachMergeAsTheWholeListWalk) {
  RandomSequence next{5};
  int32_t merged = 0;
  for (int32_t i = 0; i < 20000; ++i) {
    ReleasePendingRects();
    std::vector<Box> want;
    const int32_t w1 = 1 + next(48), h1 = 1 + next(i % 2 ? 4 : 40), w2 = 1 + next(48), h2 = 1 + next(40);
    const int32_t x1 = 200 + next(40), y1 = 150 + next(40);
    int32_t x2 = x1 + next(40) - 20, y2 = y1 + next(40) - 20;
    if (next(2)) x2 = x1 + w1 + next(200); else y2 = y1 + h1 + next(i % 3 ? 30 : 120);
    for (const auto& [x, y, w, h] : {std::array<int32_t, 4>{x1, y1, w1, h1}, std::array<int32_t, 4>{x2, y2, w2, h2}}) {
      AddDirtyRect(GKRect(x, y, w, h), 3);
      ReferenceMerge(want, Box{x, y, x + w - 1, y + h - 1, 3});
    }
    ASSERT_EQ(Nodes(PendingEraseRects), want) << i;
    merged += want.size() == 1;
  }
  EXPECT_GT(merged, 200);
}

// Frames of crowded small boxes: kinds 1 and 2 with their twins, and now and
// then a twin kind queued on its own, so that a kind's lane and its twin's
// part and meet again; the queue holds the boxes of the whole-list walk.
TEST_F(RedrawTest, KindsAndTheirTwinsMergeAsTheWholeListWalk) {
  RandomSequence next{2027};
  // A pool that never runs dry between a rectangle and its twin (the walk
  // below does not model the rectangle lost there).
  for (int32_t i = 0; i < 1000; ++i) AddDirtyRect(GKRect(i % 600, 0, 1, 1), 3 + i);
  ReleasePendingRects();
  std::vector<Box> want;
  for (int32_t frame = 0; frame < 200; ++frame) {
    const int32_t adds = next(frame % 5 ? 40 : 200);
    for (int32_t i = 0; i < adds; ++i) {
      const int32_t w = 4 + next(20), h = 4 + next(20);
      const int32_t x = 100 + next(200), y = 100 + next(120);
      const int32_t pick = next(12), kind = pick == 0 ? 65 : pick == 1 ? 66 : 1 + pick % 2;
      AddDirtyRect(GKRect(x, y, w, h), kind);
      Box b{x, y, x + w - 1, y + h - 1, kind};
      if (kind <= 2) {
        b.kind = kind + 64;
        ReferenceMerge(want, b);
        b.kind = kind;
      }
      ReferenceMerge(want, b);
      ASSERT_EQ(Nodes(PendingEraseRects), want) << "frame " << frame << " add " << i;
    }
    ExpireAsTheWalk(want);
    ASSERT_EQ(Nodes(PendingEraseRects), want) << "frame " << frame << " after the redraw";
  }
}

// The stand-in and the playfield region clip a queued rectangle to the meet
// of the buffer's clip and the region, worked out without pushing the clip:
// the same queue and the same clip after as through the push and pop, for
// clips and regions of every kind, also reaching out of the buffer.
TEST_F(RedrawTest, RectanglesAreClippedAsThePushedClipGives) {
  GKHotspot control;
  control.id = kPlayfieldControlId;
  control.buffer = &buffer();
  GKAddHotspot(&control);
  RandomSequence next{31};
  auto random = [&next](int32_t lo, int32_t span) { return lo + next(static_cast<uint32_t>(span)); };
  for (bool standIn : {true, false}) {
    // A few of each, so that they meet again in other pairs.
    std::vector<GKRect> regions, clips;
    for (int32_t i = 0; i < 40; ++i) {
      regions.emplace_back(random(-100, 800), random(-100, 560), random(-50, 800), random(-50, 500));
      const int32_t cx = random(0, 640), cy = random(0, 400);
      clips.emplace_back(cx, cy, random(0, 641 - cx), random(0, 401 - cy));
    }
    for (int32_t i = 0; i < 3000; ++i) {
      const GKRect region = regions[static_cast<size_t>(next(i % 2 ? 3 : 40))];
      const GKRect clip = clips[static_cast<size_t>(next(i % 3 ? 3 : 40))];
      const GKRect rect(random(-100, 800), random(-100, 600), random(-60, 300), random(-60, 300));
      std::vector<Box> queued[2];
      GKRect after[2];
      for (int32_t wrapped = 0; wrapped < 2; ++wrapped) {
        ResetDrawHooks();
        if (standIn) {
          SetPlayfieldTarget(&buffer(), region);
          if (wrapped) {
            gDrawHooks.pushPlayfieldClip = [](bool push) { StandInPushClip(push); };
            gDrawHooks.popPlayfieldClip = [] { StandInPopClip(); };
          }
        } else {
          static_cast<GKRect&>(control) = region;
          InitPlayfieldRegion(kPlayfieldControlId);
          if (wrapped) {
            gDrawHooks.pushPlayfieldClip = [](bool push) { PlayfieldRegion::PushClip(push); };
            gDrawHooks.popPlayfieldClip = [] { PlayfieldRegion::PopClip(); };
          }
        }
        GKRect set = clip;
        ASSERT_TRUE(buffer().SetClipRect(set));
        ReleasePendingRects();
        AddDirtyRect(rect, 3);
        queued[wrapped] = Nodes(PendingEraseRects);
        buffer().GetClipRect(after[wrapped]);
      }
      ASSERT_EQ(queued[0], queued[1]) << (standIn ? "stand-in " : "region ") << i;
      ASSERT_EQ(after[0], after[1]) << i;
      ASSERT_EQ(PlayfieldRegion::SavedClipCount(), 0);
    }
  }
  ResetDrawHooks();
  PlayfieldRegion::Reset();
  SetPlayfieldTarget(&buffer(), GKRect(0, 0, 640, 400));
}

TEST_F(RedrawTest, SegmentsAndCurvesAreQueuedAlongTheirLine) {
  AddDirtySegment(0, 0, 100, 100, 3);
  std::vector<Box> boxes = Nodes(PendingEraseRects);
  EXPECT_GT(boxes.size(), 1u);
  for (const Box& b : boxes) EXPECT_LT((b.x2 - b.x1 + 1) * (b.y2 - b.y1 + 1), 101 * 101 / 2);
  for (int32_t i = 0; i <= 100; ++i) EXPECT_TRUE(Covered(boxes, i, i)) << i;
  // A short or flat line is one box, widened across itself.
  ReleasePendingRects();
  AddDirtySegment(10, 5, 110, 5, 3);
  EXPECT_EQ(Nodes(PendingEraseRects), (std::vector<Box>{{10, 4, 110, 6, 3}}));
  // A sagging span follows its curve.
  ReleasePendingRects();
  AddDirtyCurve(100, 100, 300, 100, 3, 80);
  boxes = Nodes(PendingEraseRects);
  for (int32_t i = 0; i <= 16; ++i) {
    const double t = i / 16.0;
    const double x = (1 - t) * (1 - t) * 100 + 2 * t * (1 - t) * 200 + t * t * 300;
    const double y = (1 - t) * (1 - t) * 100 + 2 * t * (1 - t) * 180 + t * t * 100;
    EXPECT_TRUE(Covered(boxes, static_cast<int32_t>(x), static_cast<int32_t>(y))) << i;
  }
  EXPECT_FALSE(Covered(boxes, 200, 101));  // not the straight line
  // A small sag is a straight segment.
  ReleasePendingRects();
  AddDirtyCurve(100, 100, 120, 100, 3, 4);
  EXPECT_EQ(Nodes(PendingEraseRects), (std::vector<Box>{{100, 99, 120, 101, 3}}));
}

TEST_F(RedrawTest, ThePoolGrowsWhenItRunsOut) {
  InitEraseRects(180);
  // Kinds of their own, so that nothing merges.
  for (int32_t i = 0; i < 400; ++i) AddDirtyRect(GKRect(i, 10, 4, 4), 3 + i);
  EXPECT_EQ(Nodes(PendingEraseRects).size(), 400u);
  ReleasePendingRects();
  EXPECT_EQ(Nodes(FreeEraseRects).size(), 180u + 5 * 50u);
}

TEST_F(RedrawTest, AKindWithATwinIsQueuedWhenTheTwinTakesTheLastNode) {
  InitEraseRects(50);
  ASSERT_TRUE(FreeEraseRects);
  // Every free node but one set aside.
  EraseRect* rest = FreeEraseRects->next;
  FreeEraseRects->next = nullptr;
  AddDirtyRect(GKRect(10, 10, 8, 8), 1);
  EXPECT_EQ(OfKind(PendingEraseRects, 65), (std::vector<Box>{{10, 10, 17, 17, 65}}));
  EXPECT_EQ(OfKind(PendingEraseRects, 1), (std::vector<Box>{{10, 10, 17, 17, 1}}));
  EraseRect** end = &FreeEraseRects;
  while (*end) end = &(*end)->next;
  *end = rest;
}

TEST_F(RedrawTest, PartAreas) {
  Part* block = PlacePart(103, 100, 100);
  block->prevDrawX = 90;
  block->prevDrawY = 80;
  block->drawRect = PartRect{1, 2, 3, 4};
  struct Case {
    int32_t type;
    int32_t flags;
    std::vector<Box> queued;
  };
  const Case cases[] = {
      {103, 0, {{1, 2, 3, 5, 1}}},
      {103, 1, {{90, 80, 121, 111, 1}}},
      {103, 2, {{90, 80, 121, 111, 1}}},
      {103, 4, {{100, 100, 131, 131, 1}}},
      {54, 4, {{92, 98, 139, 133, 1}}},  // widened by 8 and 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    ReleasePendingRects();
    block->type = c.type;
    InvalidatePart(block, c.flags);
    EXPECT_EQ(OfKind(PendingEraseRects, 1), c.queued);
  }
  block->type = 103;
  // In playfield coordinates: the scroll offsets apply.
  ReleasePendingRects();
  PlayfieldScrollX = 50;
  PlayfieldScrollY = -10;
  InvalidatePart(block, 4);
  EXPECT_EQ(OfKind(PendingEraseRects, 1), (std::vector<Box>{{50, 110, 81, 141, 1}}));
  PlayfieldScrollX = PlayfieldScrollY = 0;
  // Trying orientations leaves no trace.
  ReleasePendingRects();
  TrialFlip = true;
  InvalidatePart(block, 4);
  InvalidateConnectors(block, 3);
  TrialFlip = false;
  EXPECT_EQ(PendingEraseRects, nullptr);
}

TEST_F(RedrawTest, RopesAndBeltsQueueTheirSpans) {
  const DemoMachine m = BuildDemoMachine();
  const RopeRecord* r = m.rope->ropes[0];
  ASSERT_NE(r, nullptr);
  // Stopped: every span and both tie points.
  ReleasePendingRects();
  InvalidateConnectors(m.bucket, 1);
  std::vector<Box> boxes = OfKind(PendingEraseRects, 1);
  EXPECT_TRUE(Covered(boxes, r->prevTie[0].x, r->prevTie[0].y));
  EXPECT_TRUE(Covered(boxes, r->prevTie[1].x, r->prevTie[1].y));
  EXPECT_TRUE(Covered(boxes, r->prevTie[0].x - 8, r->prevTie[0].y - 8));
  // A belt: its two previous runs.
  Part* belt = nullptr;
  for (Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kMovingMask))
    if (p->type == 8) belt = p;
  ASSERT_NE(belt, nullptr);
  ReleasePendingRects();
  InvalidatePart(belt, 3);
  boxes = OfKind(PendingEraseRects, 1);
  for (const RopePoint& pt : belt->belt->prevRun) EXPECT_TRUE(Covered(boxes, pt.x, pt.y));
  ReleasePendingRects();
  InvalidatePart(belt, 4);  // only where it was
  EXPECT_EQ(PendingEraseRects, nullptr);
}

TEST_F(RedrawTest, DamagedRopeChainsEndEveryWalk) {
  Part* anchor = PlacePart(23, 100, 100);
  Part* p1 = PlacePart(7, 200, 100);
  Part* p2 = PlacePart(7, 300, 100);
  Part* end = PlaceMovingPart(103, 400, 200);
  Part* rope = TieRope(anchor, 0, {p1, p2}, end, 0);
  ASSERT_NE(rope, nullptr);
  // The second pulley leads back to the first: the chain never reaches end B.
  p2->links[0] = p1;
  for (int32_t running : {RUN_STOPPED, RUN_RUNNING}) {
    RunState = running;
    InvalidatePart(rope, 3);
    MarkRopeUnderEraseRects(rope);
    RunState = RUN_STOPPED;
  }
  DrawRopePart(rope, 0);
  // A pulley without a way on ends the walk too.
  p2->links[0] = nullptr;
  InvalidatePart(rope, 3);
  DrawRopePart(rope, 0);
  SUCCEED();
}

TEST_F(RedrawTest, PartsUnderErasedAreasAreMarked) {
  Part* under = PlacePart(103, 100, 100);
  Part* away = PlacePart(103, 300, 100);
  Part* again = PlaceMovingPart(103, 100, 200);
  again->redrawLevel = 64;  // the rest of an earlier erase
  Part* busy = PlaceMovingPart(103, 140, 100);
  busy->redrawLevel = 1;
  Part* gone = PlaceMovingPart(103, 120, 120);
  gone->extFlags |= PX_OUT_OF_PLAY;
  AddDirtyRect(GKRect(120, 120, 40, 100), 1);
  MarkPartsUnderEraseRects();
  EXPECT_EQ(under->redrawLevel, 65);
  EXPECT_EQ(away->redrawLevel, 0);
  EXPECT_EQ(again->redrawLevel, 65);
  EXPECT_EQ(busy->redrawLevel, 1);
  EXPECT_EQ(gone->redrawLevel, 0);
  EXPECT_FALSE(EraseRectAdded);
  // Only kind 1 counts: the rectangle one frame ahead does not.
  ReleasePendingRects();
  under->redrawLevel = 0;
  AddDirtyRect(GKRect(120, 120, 40, 40), 2);
  MarkPartsUnderEraseRects();
  EXPECT_EQ(under->redrawLevel, 0);
  // A wall piece whose cap alone touches the area.
  ReleasePendingRects();
  Part* wall = PlacePart(1, 400, 300, 64, 16);
  wall->value = 3;  // a cap code
  AddDirtyRect(GKRect(470, 300, 10, 10), 1);
  gDrawHooks.jointCapsTouch = [](Part*, int32_t x1, int32_t, int32_t, int32_t) { return x1 == 470; };
  MarkPartsUnderEraseRects();
  EXPECT_EQ(wall->redrawLevel, 65);
}

// Parts of every size and place, some only touching a pending box on its
// edge: each is marked exactly when a pending box of kind 1 touches it, as a
// walk of the whole list finds.
TEST_F(RedrawTest, PartsAreMarkedAsAWalkOfTheWholeListFinds) {
  RandomSequence next{4711};
  std::vector<Part*> parts;
  for (int32_t i = 0; i < 60; ++i) parts.push_back(PlaceMovingPart(103, 0, 0));
  int32_t marked = 0;
  for (int32_t round = 0; round < 200; ++round) {
    ReleasePendingRects();
    const int32_t adds = next(round % 3 ? 30 : 150);
    for (int32_t i = 0; i < adds; ++i)
      AddDirtyRect(GKRect(next(660) - 10, next(420) - 10, 1 + next(40), 1 + next(40)), next(4) ? 1 : 2);
    const std::vector<Box> pending = OfKind(PendingEraseRects, 1);
    for (Part* p : parts) {
      p->redrawLevel = 0;
      if (next(3) == 0 && !pending.empty()) {
        // Just below or right of a pending box.
        const Box& b = pending[static_cast<size_t>(next(static_cast<uint32_t>(pending.size())))];
        p->drawX = next(2) ? b.x2 : b.x1 - 10;
        p->drawY = next(2) ? b.y2 : b.y1 - 10;
      } else {
        p->drawX = next(700) - 30;
        p->drawY = next(460) - 30;
      }
      p->shapeWidth = next(10) ? next(40) : -next(20);
      p->shapeHeight = next(10) ? next(40) : -next(20);
    }
    MarkPartsUnderEraseRects();
    for (size_t i = 0; i < parts.size(); ++i) {
      const Part* p = parts[i];
      const int32_t x1 = p->drawX, y1 = p->drawY, x2 = x1 + p->shapeWidth, y2 = y1 + p->shapeHeight;
      bool touched = false;
      for (const Box& b : pending) touched = touched || (x1 <= b.x2 && x2 >= b.x1 && y1 <= b.y2 && y2 >= b.y1);
      ASSERT_EQ(p->redrawLevel, touched ? 65 : 0) << "round " << round << " part " << i;
      marked += touched;
    }
  }
  EXPECT_GT(marked, 1000);
}

TEST_F(RedrawTest, ControlsOverErasedAreasAreRedrawnClippedToThem) {
  struct Probe : GKHotspot {};
  static std::vector<GKRect> clips;
  static GKBuffer* target = nullptr;
  clips.clear();
  target = &buffer();
  Probe over, elsewhere, otherBuffer;
  GKBuffer other(8, 8, 16, true);
  const GKRect rects[] = {{10, 10, 50, 50}, {400, 300, 20, 20}, {10, 10, 50, 50}};
  Probe* probes[] = {&over, &elsewhere, &otherBuffer};
  for (int32_t i = 0; i < 3; ++i) {
    static_cast<GKRect&>(*probes[i]) = rects[i];
    probes[i]->buffer = i == 2 ? &other : &buffer();
    probes[i]->id = 100 + i;
    probes[i]->drawCallback = [](GKHotspot*) {
      GKRect c;
      target->GetClipRect(c);
      clips.push_back(c);
    };
    GKAddHotspot(probes[i]);
  }
  AddDirtyRect(GKRect(40, 40, 30, 30), 1);
  EraseExpiredRects();
  RedrawHotspotsInErasedRects();
  EXPECT_EQ(clips, (std::vector<GKRect>{GKRect(40, 40, 30, 30)}));
  GKRect after;
  buffer().GetClipRect(after);
  EXPECT_EQ(after, GKRect(0, 0, 640, 400));
  ReleaseDrawnRects();
}

TEST_F(RedrawTest, ColourNumbers) {
  struct Case {
    int32_t n, colour, remembered;
  };
  LastResolvedColour = 99;
  const Case cases[] = {{5, 20, 20}, {-7, 7, 7}, {0, 20, 20}, {300, 300, 20}, {15, 30, 30},
                        {16, 16, 16}, {kLastResolvedColour, 16, 16}, {0x1000123, 0x1000123, 16}};
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveColorIndex(c.n), c.colour) << c.n;
    EXPECT_EQ(LastResolvedColour, c.remembered) << c.n;
  }
}

TEST_F(RedrawTest, ResetGivesAnEmptyMachine) {
  SetPlayfieldTarget(&buffer(), GKRect(20, 30, 400, 300));
  PlacePart(103, 100, 100);
  std::strcpy(Machine.title, "Old");
  Machine.background = 7;
  Machine.air = 5;
  RunState = RUN_SOLVED;
  gFileHooks.resetPlayfield();
  EXPECT_EQ(FirstPart(kPlayfieldMask), nullptr);
  EXPECT_EQ(FreePartCount(), kPartPoolSize);
  EXPECT_EQ(Machine.title[0], 0);
  EXPECT_EQ(static_cast<uint8_t>(Machine.title[1]), 0xFF);  // never set: the screen shows its placeholder
  EXPECT_EQ(static_cast<uint8_t>(Machine.description[1]), 0xFF);
  EXPECT_EQ(Machine.background, 106u);
  EXPECT_EQ(Machine.air, 67);
  EXPECT_EQ(RunState, RUN_STOPPED);
  EXPECT_EQ(PlayfieldScrollX, -20);
  EXPECT_EQ(PlayfieldScrollY, -30);
}

}  // namespace
