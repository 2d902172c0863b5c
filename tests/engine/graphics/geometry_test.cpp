/*
 * Pins down the integer results of rectangle union and intersection and of the 555, 565 and 24-bit
 * colour conversions. The cases are mostly tables of inputs with exact expected values, and
 * nothing here draws or needs the graphics fixture. Rectangles are changed in place, while the
 * colour helpers return their results.
 */
#include "engine/graphics/geometry.h"

#include <gtest/gtest.h>

#include "engine/graphics/color.h"

namespace {

// An intersection is not normalised: its width is the lesser right edge minus the greater left
// edge. For 0..10 and 30..35 that is 10 - 30 = -20, so callers must test for emptiness rather than
// for zero.
TEST(RectTest, UnionAndIntersect) {
  struct Case {
    GKRect a, b, united, intersected;
  };
  const Case cases[] = {
      // An empty rectangle at the origin still pulls the union there.
      {{10, 10, 5, 5}, {0, 0, 0, 0}, {0, 0, 15, 15}, {10, 10, -10, -10}},
      {{0, 0, 10, 10}, {5, 5, 10, 10}, {0, 0, 15, 15}, {5, 5, 5, 5}},
      {{5, 5, 10, 10}, {0, 0, 10, 10}, {0, 0, 15, 15}, {5, 5, 5, 5}},
      // Touching at an edge: zero width.
      {{0, 0, 10, 10}, {10, 0, 10, 10}, {0, 0, 20, 10}, {10, 0, 0, 10}},
      // Apart: negative width.
      {{0, 0, 10, 10}, {30, 2, 5, 5}, {0, 0, 35, 10}, {30, 2, -20, 5}},
      {{2, 2, 3, 3}, {0, 0, 10, 10}, {0, 0, 10, 10}, {2, 2, 3, 3}},
  };
  for (const Case& c : cases) {
    GKRect u = c.a, i = c.a;
    u.Union(c.b);
    i.Intersect(c.b);
    EXPECT_EQ(u, c.united) << c.a.x << "," << c.a.y << " with " << c.b.x << "," << c.b.y;
    EXPECT_EQ(i, c.intersected) << c.a.x << "," << c.a.y << " with " << c.b.x << "," << c.b.y;
  }
}

TEST(RectTest, ExtremeValuesWrapWithoutOverflow) {
  // x + w is 2147483656 here, 9 more than an int32_t holds.
  GKRect r(INT32_MAX - 1, 0, 10, 10);
  r.Intersect(GKRect(0, 0, 100, 100));
  EXPECT_TRUE(r.IsEmpty());
}

TEST(ColorTest, Conversions) {
  // 255 and 128 lose three bits to give 31 and 16, 7 gives 0: 0x7C00 + 0x200, plus the 0x10000
  // tag.
  EXPECT_EQ((GKPaletteEntry{255, 128, 7, 0}.ToColor()), 0x17E00);
  EXPECT_EQ(GK555To565(0x7FFF), 0xFFDF);
  EXPECT_EQ(GK565To555(0xFFFF), 0x7FFF);
  struct Case {
    uint16_t p555, p565;  // the same colour in both formats (green's low bit 0)
  };
  const Case cases[] = {{0x0000, 0x0000}, {0x7C00, 0xF800}, {0x03E0, 0x07C0}, {0x001F, 0x001F}, {0x4210, 0x8410}};
  for (const Case& c : cases) {
    EXPECT_EQ(GK555To565(c.p555), c.p565);
    EXPECT_EQ(GK565To555(c.p565), c.p555);
    EXPECT_EQ(GKUnpack555(c.p555), GKUnpack565(c.p565));
  }
  // Components to pixels and back: low bits are dropped.
  EXPECT_EQ(GKPack555(255, 255, 255), 0x7FFF);
  EXPECT_EQ(GKPack565(255, 255, 255), 0xFFFF);
  EXPECT_EQ(GKPack555(0x87, 0x43, 0x21), (0x10 << 10) | (0x08 << 5) | 0x04);
  EXPECT_EQ(GKPack565(0x87, 0x43, 0x21), (0x10 << 11) | (0x10 << 5) | 0x04);
  // Unpacking shifts left and leaves the low bits 0: 31 becomes 248, and 565's six-bit green 63
  // becomes 252, not 255.
  EXPECT_EQ(GKUnpack555(0x7FFF), (GKRgb{248, 248, 248}));
  EXPECT_EQ(GKUnpack565(0xFFFF), (GKRgb{248, 252, 248}));
  // Any format but 565 packs as 555.
  EXPECT_EQ(GKPackPixel(255, 0, 0, 0), 0x7C00);
  // Tagged colours.
  EXPECT_EQ(GKColor15ToRgb(0x17E00), (GKRgb{248, 128, 0}));
  // Red sits in the lowest byte and blue in the third; the bit above them is no part of the
  // colour.
  EXPECT_EQ(GKColor24ToRgb(0x1123456), (GKRgb{0x56, 0x34, 0x12}));
  EXPECT_EQ(GKColor24ToPixel(GKMakeColor24(255, 0, 255), GK_FORMAT_555), 0x17C1Fu);
  EXPECT_EQ(GKColor24ToPixel(GKMakeColor24(0, 255, 0), GK_FORMAT_565), 0x107E0u);
}

}  // namespace
