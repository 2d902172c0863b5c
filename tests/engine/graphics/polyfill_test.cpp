// The convex polygon fill: pixel sets of small triangles and quads, both
// orientations of a triangle, clipping at every edge, and buffers that must
// take nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/ddbuffer.h"
#include "engine/graphics/dirty.h"
#include "tests/engine/graphics/graphics_fixture.h"

namespace {

class PolyFillTest : public GraphicsTest {
 protected:
  // Rows of '#' (filled) and '.' of a w x h 16-bit buffer after filling.
  static std::vector<std::string> Fill(std::vector<GKPoint> points, int w = 8, int h = 8,
                                       GKRect clip = GKRect(0, 0, 0, 0)) {
    // The polygon stores pointers to the points, so the by-value vector has to live until the fill
    // is done.
    GKBuffer b(w, h, 16, true);
    // An empty clip stands for the buffer's default one.
    if (!clip.IsEmpty()) b.SetClipRectXYWH(clip.x, clip.y, clip.w, clip.h);
    // The fill draws into the current buffer. The former one must be put back before returning,
    // since b is destroyed here.
    GKBuffer* previous = GKSetCurrentBuffer(&b);
    GKPolygon polygon;
    polygon.count = static_cast<int32_t>(points.size());
    // Only six pointers are set even when count is larger, so the seven-vertex case relies on
    // FillPolygon checking count before it follows them.
    for (size_t i = 0; i < points.size() && i < 6; ++i) polygon.vertices[i] = &points[i];
    FillPolygon(polygon, 0x7FFF);
    GKSetCurrentBuffer(previous);
    std::vector<std::string> rows;
    for (int y = 0; y < h; ++y) {
      std::string row;
      // Pixels read from a 16-bit buffer carry the 0x10000 tag.
      for (int x = 0; x < w; ++x) row += b.GetPixel(x, y) == 0x10000u + 0x7FFF ? '#' : '.';
      rows.push_back(row);
    }
    return rows;
  }
  static std::vector<std::string> Empty(int w = 8, int h = 8) { return std::vector<std::string>(h, std::string(w, '.')); }
};

TEST_F(PolyFillTest, SmallShapes) {
  struct Case {
    const char* name;
    std::vector<GKPoint> points;
    std::vector<std::string> rows;
  };
  // The bottom vertex's row is left out and fractional edges round up on both sides. In the
  // slanted case the right edge at y = 2 is 1 + 5/3 = 2.67, so x 1..3 are filled; at y = 3 it is
  // 4.33, so x 1..5 are.
  const Case cases[] = {
      {"right triangle: rows down to the bottom vertex, both edges inclusive",
       {{0, 0}, {4, 0}, {0, 4}},
       {"#####...", "####....", "###.....", "##......", "........", "........", "........", "........"}},
      {"slanted edges round up",
       {{1, 1}, {6, 4}, {1, 4}},
       {"........", ".#......", ".###....", ".#####..", "........", "........", "........", "........"}},
      {"a pointed top",
       {{4, 0}, {7, 6}, {1, 6}},
       {"....#...", "....##..", "...###..", "...####.", "..#####.", "..######", "........", "........"}},
      {"a square given clockwise",
       {{1, 1}, {5, 1}, {5, 5}, {1, 5}},
       {"........", ".#####..", ".#####..", ".#####..", ".#####..", "........", "........", "........"}},
      {"a hexagon",
       {{3, 0}, {5, 2}, {5, 4}, {3, 6}, {1, 4}, {1, 2}},
       {"...#....", "..###...", ".#####..", ".#####..", ".#####..", "..###...", "........", "........"}},
      {"one row tall", {{0, 2}, {6, 2}, {3, 3}}, {"........", "........", "#######.", "........", "........",
                                                  "........", "........", "........"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Fill(c.points), c.rows) << c.name;
}

TEST_F(PolyFillTest, TrianglesFillTheSamePixelsEitherWayRound) {
  const std::vector<std::vector<GKPoint>> triangles = {
      {{0, 0}, {7, 3}, {2, 7}}, {{1, 1}, {6, 1}, {3, 6}}, {{0, 5}, {7, 0}, {5, 7}}, {{2, 0}, {2, 7}, {7, 7}},
      {{-3, -2}, {9, 4}, {1, 10}},
  };
  for (const auto& t : triangles) {
    const auto forward = Fill(t);
    // This order and the next each swap two vertices and so reverse the orientation. Larger
    // polygons get no such freedom: a square given the other way round draws nothing.
    EXPECT_EQ(Fill({t[2], t[1], t[0]}), forward);
    EXPECT_EQ(Fill({t[1], t[0], t[2]}), forward);
    // Without this, fills that all drew nothing would count as equal.
    EXPECT_NE(forward, Empty());
  }
}

TEST_F(PolyFillTest, WhatDrawsNothing) {
  struct Case {
    const char* name;
    std::vector<GKPoint> points;
  };
  // The seven-vertex shape has area and lies inside the buffer, so only its count can be the
  // reason for refusal; six is the most that is filled.
  const Case cases[] = {
      {"two vertices", {{0, 0}, {5, 5}}},
      {"seven vertices", {{3, 0}, {5, 1}, {6, 3}, {5, 5}, {3, 6}, {1, 5}, {0, 3}}},
      {"no height", {{0, 3}, {7, 3}, {4, 3}}},
      {"no width", {{3, 0}, {3, 7}, {3, 4}}},
      {"above the buffer", {{0, -9}, {7, -9}, {3, -2}}},
      {"right of the buffer", {{9, 0}, {12, 0}, {9, 5}}},
      {"a square given the other way round", {{1, 1}, {1, 5}, {5, 5}, {5, 1}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Fill(c.points), Empty()) << c.name;
}

TEST_F(PolyFillTest, ClippedAtEveryEdge) {
  // A triangle wider than the clip on every side equals the unclipped fill
  // on a larger buffer, cut to the clip.
  const std::vector<GKPoint> big = {{-4, -3}, {14, 2}, {3, 13}};
  // The triangle reaches past this buffer too, so both fills are cut; the second is cut further.
  const auto whole = Fill(big, 12, 12);
  const GKRect clip(2, 3, 6, 5);
  const auto clipped = Fill(big, 12, 12, clip);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) {
      const bool inside = x >= clip.x && x < clip.Right() && y >= clip.y && y < clip.Bottom();
      // Skipped rows and columns must still advance the edges. If the fill began at the clip's top
      // with the x values of the first vertex, the rows inside would be shifted against the whole
      // picture.
      EXPECT_EQ(clipped[y][x], inside ? whole[y][x] : '.') << x << "," << y;
    }
  }
  EXPECT_NE(clipped, Empty(12, 12));
}

TEST_F(PolyFillTest, OnlySixteenBitPixelsTakeTheValue) {
  const GKPoint t[3] = {{0, 0}, {6, 0}, {0, 6}};
  // An 8-bit buffer: two-byte writes would run past its rows.
  GKBuffer eight(8, 8, 8, true);
  // FillTriangle also works on the current buffer, so each part of the test installs its own.
  GKSetCurrentBuffer(&eight);
  FillTriangle(t, 0xFFFF);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(eight.GetPixel(x, y), 0u);
  // No pixels at all, and the null buffer.
  GKBuffer none(8, 8, 16, false);
  GKSetCurrentBuffer(&none);
  FillTriangle(t, 0xFFFF);
  GKSetCurrentBuffer(nullptr);
  FillTriangle(t, 0xFFFF);
  // FillTriangle on a 16-bit buffer adds no dirty area.
  GKBuffer sixteen(8, 8, 16, true);
  // Tracking is switched on first; otherwise an empty dirty list would prove nothing. Callers that
  // need the area redrawn have to add it themselves.
  sixteen.SetFlags(GK_DIRTY_TRACKING);
  GKSetCurrentBuffer(&sixteen);
  FillTriangle(t, 0x1234);
  EXPECT_EQ(sixteen.GetPixel(1, 1), 0x10000u + 0x1234);
  EXPECT_TRUE(sixteen.GetDirtyList()->IsEmpty());
  // The buffers are locals and are gone before TearDown runs, so the current-buffer pointer must
  // not still refer to one.
  GKSetCurrentBuffer(nullptr);
}

}  // namespace
