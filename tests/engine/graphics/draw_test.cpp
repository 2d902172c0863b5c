#include "engine/graphics/draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "engine/graphics/dirty.h"
#include "engine/graphics/palette.h"
#include "tests/engine/graphics/graphics_fixture.h"
#include "tests/support/random_sequence.h"

namespace {

class DrawTest : public GraphicsTest {
 protected:
  std::mt19937 rng{99};
};

// A bitmap with its own pixels; exactly as big as it says, so that a read
// beside it is caught.
struct OwnedBitmap {
  std::vector<uint8_t> pixels;
  std::vector<uint16_t> remap;
  GKBitmap bitmap;
  OwnedBitmap(int32_t w, int32_t h, int32_t bpp, std::mt19937& rng, int32_t format = 555) {
    const int32_t stride = (w * bpp + 3) & ~3;
    pixels.resize(static_cast<size_t>(stride) * h);
    for (uint8_t& b : pixels) b = (rng() % 4 == 0) ? 0 : static_cast<uint8_t>(rng());
    if (bpp == 2 && format == 555)
      for (size_t i = 1; i < pixels.size(); i += 2) pixels[i] &= 0x7F;
    bitmap.width = static_cast<int16_t>(w);
    bitmap.height = static_cast<int16_t>(h);
    bitmap.bytesPerPixel = static_cast<int16_t>(bpp);
    bitmap.stride = static_cast<int16_t>(stride);
    bitmap.bits = pixels.data();
    bitmap.flags = format == 565 ? GK_BITMAP_565 : 0;
    if (bpp == 1) {
      remap.resize(GK_REMAP_SIZE);
      for (int i = 0; i < 256; ++i) remap[i] = static_cast<uint16_t>(rng() & (format == 565 ? 0xFFFF : 0x7FFF));
      remap[GK_REMAP_FORMAT] = static_cast<uint16_t>(format);
      bitmap.remap = remap.data();
    }
  }
  uint32_t Pixel(int32_t x, int32_t y) const {
    const uint8_t* p = bitmap.PixelAddress(x, y);
    return bitmap.bytesPerPixel == 1 ? *p : static_cast<uint32_t>(p[0] | (p[1] << 8));
  }
};

std::vector<uint8_t> Snapshot(const GKBuffer& b) {
  return std::vector<uint8_t>(b.GetPixels(), b.GetPixels() + static_cast<size_t>(b.GetStride()) * b.GetHeight());
}

// Offset of the first byte in which two buffers differ, -1 when none.
int64_t FirstDifference(const GKBuffer& a, const GKBuffer& b) {
  const std::vector<uint8_t> x = Snapshot(a), y = Snapshot(b);
  for (size_t i = 0; i < x.size(); ++i)
    if (x[i] != y[i]) return static_cast<int64_t>(i);
  return -1;
}

uint32_t BufferPixel(const GKBuffer& b, int32_t x, int32_t y) { return b.GetPixel(x, y) & 0xFFFF; }

void FillRandom(GKBuffer& b, std::mt19937& rng) {
  for (int32_t i = 0; i < b.GetStride() * b.GetHeight(); ++i)
    b.GetPixels()[i] = (rng() % 3 == 0) ? 0 : static_cast<uint8_t>(rng());
  if (b.GetBytesPerPixel() == 2 && b.GetPixelFormat() == 555)
    for (int32_t i = 1; i < b.GetStride() * b.GetHeight(); i += 2) b.GetPixels()[i] &= 0x7F;
}

// The value a source pixel gives on the buffer, converted to its format.
uint32_t Converted(const OwnedBitmap& bm, uint32_t p, const GKBuffer& b, int32_t bitmapFormat) {
  if (bm.bitmap.bytesPerPixel == 1) {
    if (b.GetBytesPerPixel() == 1) return p;
    const uint16_t c = bm.remap[p];
    if (bitmapFormat == b.GetPixelFormat()) return c;
    return b.GetPixelFormat() == 565 ? GK555To565(c) : GK565To555(c);
  }
  if (bitmapFormat == b.GetPixelFormat()) return p;
  return b.GetPixelFormat() == 565 ? GK555To565(static_cast<uint16_t>(p)) : GK565To555(static_cast<uint16_t>(p));
}

// Plain, transparent and checker draws against a per-pixel picture of what
// must land where, for every mirror, cut and format.
TEST_F(DrawTest, DrawMatchesThePicture) {
  const GKRect clips[] = {{0, 0, 24, 20}, {3, 2, 15, 11}, {7, 7, 1, 1}};
  for (int32_t bufferBits : {8, 16})
    for (int32_t bpp : {1, 2})
      for (int32_t bufferFormat : {555, 565})
        for (int32_t bitmapFormat : {555, 565}) {
          if (bufferBits == 8 && (bpp == 2 || bufferFormat == 565 || bitmapFormat == 565)) continue;
          for (uint32_t mode : {0u, GK_TRANSPARENT, GK_TRANSLUCENT})
            for (uint32_t flags : {0u, 1u, 2u, 3u, 8u})
              for (const GKRect& clip : clips)
                for (int32_t w : {1, 3, 6, 17})
                  for (int32_t x = -18; x <= 24; x += 3)
                    for (int32_t y : {-5, 0, 4, 15}) {
                      GKBuffer b(24, 20, bufferBits, true);
                      b.SetPixelFormat(bufferFormat);
                      b.ClearFlags(GK_TRANSPARENT);
                      b.SetFlags(mode);
                      b.SetClipRectXYWH(clip.x, clip.y, clip.w, clip.h);
                      FillRandom(b, rng);
                      OwnedBitmap bm(w, 5, bpp, rng, bitmapFormat);
                      const std::vector<uint8_t> before = Snapshot(b);
                      GKBuffer expected(24, 20, bufferBits, true);
                      std::memcpy(expected.GetPixels(), before.data(), before.size());
                      const uint32_t f = flags == 8 ? 3 : flags;
                      for (int32_t v = 0; v < 5; ++v)
                        for (int32_t u = 0; u < w; ++u) {
                          const int32_t dx = x + u, dy = y + v;
                          if (dx < clip.x || dy < clip.y || dx >= clip.Right() || dy >= clip.Bottom()) continue;
                          const uint32_t p = bm.Pixel((f & 1) ? w - 1 - u : u, (f & 2) ? 4 - v : v);
                          const uint32_t value = Converted(bm, p, b, bitmapFormat);
                          if (mode == GK_TRANSLUCENT) {
                            // Plain 8-to-16 writes where X + Y is even, the others where it is odd.
                            const bool even = ((dx + dy) & 1) == 0;
                            if (even != (bpp == 1 && bufferBits == 16)) continue;
                          }
                          // Transparent alone: 8-to-16 tests the index, the others the value.
                          if (mode == GK_TRANSPARENT && (bpp == 1 ? p : value) == 0) continue;
                          uint8_t* d = expected.PixelAddress(dx, dy);
                          d[0] = static_cast<uint8_t>(value);
                          if (bufferBits == 16) d[1] = static_cast<uint8_t>(value >> 8);
                        }
                      b.Draw(&bm.bitmap, x, y, flags);
                      ASSERT_EQ(FirstDifference(b, expected), -1)
                          << "buffer " << bufferBits << " bpp " << bpp << " formats " << bufferFormat << "/"
                          << bitmapFormat << " mode " << mode << " flags " << flags << " clip " << clip.x << " w "
                          << w << " at " << x << "," << y;
                    }
        }
}

TEST_F(DrawTest, TurnedDrawsAQuarterTurnClockwise) {
  for (uint32_t flags : {0u, 1u, 2u, 3u})
    for (int32_t x = -8; x <= 14; x += 2)
      for (int32_t y = -10; y <= 14; y += 3) {
        GKBuffer b(16, 16, 8, true);
        b.ClearFlags(GK_TRANSPARENT);
        b.SetClipRectXYWH(1, 2, 13, 12);
        FillRandom(b, rng);
        OwnedBitmap bm(7, 4, 1, rng);
        GKBuffer expected(16, 16, 8, true);
        std::memcpy(expected.GetPixels(), b.GetPixels(), 16 * 16);
        // Drawn area: 4 wide, 7 tall; column i, row j shows source column j,
        // row 3 - i; mirrors reverse the source columns or rows.
        for (int32_t j = 0; j < 7; ++j)
          for (int32_t i = 0; i < 4; ++i) {
            const int32_t dx = x + i, dy = y + j;
            if (dx < 1 || dy < 2 || dx >= 14 || dy >= 14) continue;
            const int32_t col = (flags & 1) ? 6 - j : j, row = (flags & 2) ? i : 3 - i;
            *expected.PixelAddress(dx, dy) = static_cast<uint8_t>(bm.Pixel(col, row));
          }
        b.Draw(&bm.bitmap, x, y, flags | GK_DRAW_TURN_90);
        ASSERT_EQ(FirstDifference(b, expected), -1) << "flags " << flags << " at " << x << "," << y;
      }
}

// At 1:1 the scaled draws give the pixels of the plain ones.
TEST_F(DrawTest, ScaledAtOneToOneIsThePlainDraw) {
  for (int32_t bits : {8, 16})
    for (int32_t bpp : {1, 2})
      for (uint32_t flags : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u})
        for (int32_t x : {-4, 0, 5, 9})
          for (int32_t y : {-3, 2, 8}) {
            if (bits == 8 && bpp == 2) continue;
            if ((flags & GK_DRAW_TURN_90) && (bits != 8 || bpp != 1)) continue;
            OwnedBitmap bm(6, 5, bpp, rng);
            GKBuffer a(12, 10, bits, true), s(12, 10, bits, true);
            // (Transparent tests the index in plain 8-to-16 draws, the colour in scaled ones.)
            a.ClearFlags(GK_TRANSPARENT);
            s.ClearFlags(GK_TRANSPARENT);
            a.SetClipRectXYWH(1, 1, 10, 8);
            s.SetClipRectXYWH(1, 1, 10, 8);
            a.Draw(&bm.bitmap, x, y, flags);
            s.DrawScaled(&bm.bitmap, x, y, 6, 5, flags);
            ASSERT_EQ(FirstDifference(a, s), -1) << bits << " " << bpp << " flags " << flags << " at " << x << "," << y;
          }
}

// Scaled draws read only inside their bitmap, whatever the scale, cut and
// mirror (the bitmaps are exactly their size).
TEST_F(DrawTest, ScaledDrawsStayInsideTheirBitmap) {
  for (int32_t bw : {1, 2, 3, 7})
    for (int32_t bh : {1, 3, 4})
      for (int32_t w : {1, 2, 3, 5, 9, 16})
        for (int32_t h : {1, 4, 7})
          for (uint32_t flags : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u})
            for (int32_t x = -10; x <= 6; ++x)
              for (int32_t y : {-6, -1, 0, 2}) {
                OwnedBitmap bm(bw, bh, 1, rng);
                // A bitmap whose stride has no slack, so a column beyond the
                // last one of the last row is outside the block.
                bm.bitmap.stride = static_cast<int16_t>(bw);
                bm.pixels.resize(static_cast<size_t>(bw) * bh);
                bm.pixels.shrink_to_fit();
                bm.bitmap.bits = bm.pixels.data();
                GKBuffer b(8, 6, 8, true);
                b.ClearFlags(GK_TRANSPARENT);
                b.SetClipRectXYWH(1, 1, 6, 4);
                b.DrawScaled(&bm.bitmap, x, y, w, h, flags);
                // Nor do they write outside the clip.
                for (int32_t py = 0; py < 6; ++py)
                  for (int32_t px = 0; px < 8; ++px)
                    if (px < 1 || py < 1 || px >= 7 || py >= 5) {
                      ASSERT_EQ(b.GetPixel(px, py), 0u) << bw << "x" << bh << " to " << w << "x" << h;
                    }
              }
}

TEST_F(DrawTest, ScaledSamplesByTheStepper) {
  // 3 source columns into 10: columns 0,0,0,0,1,1,1,2,2,2; with three cut at
  // the left the walk starts at source column 0 with the accumulator at 3 x fx.
  uint8_t row[4] = {10, 11, 12, 0};
  GKBitmap bm;
  bm.width = 3;
  bm.height = 1;
  bm.bytesPerPixel = 1;
  bm.stride = 4;
  bm.bits = row;
  GKBuffer b(12, 1, 8, true);
  b.ClearFlags(GK_TRANSPARENT);
  b.DrawScaled(&bm, 0, 0, 10, 1, 0);
  EXPECT_EQ(std::vector<uint8_t>(b.GetPixels(), b.GetPixels() + 10),
            (std::vector<uint8_t>{10, 10, 10, 10, 11, 11, 11, 12, 12, 12}));
  GKBuffer c(12, 1, 8, true);
  c.ClearFlags(GK_TRANSPARENT);
  c.DrawScaled(&bm, -3, 0, 10, 1, 0);
  EXPECT_EQ(std::vector<uint8_t>(c.GetPixels(), c.GetPixels() + 7), (std::vector<uint8_t>{10, 11, 11, 11, 12, 12, 12}));
}

TEST_F(DrawTest, FormatAgreement) {
  // A 565 bitmap on a 555 buffer is converted once and stays converted.
  OwnedBitmap bm(2, 1, 2, rng, 565);
  const uint16_t p565 = 0xFFFF;
  std::memcpy(bm.pixels.data(), &p565, 2);
  GKBuffer b(4, 1, 16, true);
  b.ClearFlags(GK_TRANSPARENT);
  b.Draw(&bm.bitmap, 0, 0, 0);
  EXPECT_EQ(BufferPixel(b, 0, 0), 0x7FFFu);
  EXPECT_EQ(bm.bitmap.flags & GK_BITMAP_565, 0);
  b.Draw(&bm.bitmap, 0, 0, 0);
  EXPECT_EQ(BufferPixel(b, 0, 0), 0x7FFFu);
  // A remap table built in 555 drawn on a 565 buffer.
  OwnedBitmap ix(1, 1, 1, rng, 555);
  ix.pixels[0] = 3;
  ix.remap[3] = 0x7FFF;
  GKBuffer c(2, 1, 16, true);
  c.SetPixelFormat(565);
  c.Draw(&ix.bitmap, 0, 0, 0);
  EXPECT_EQ(BufferPixel(c, 0, 0), 0xFFDFu);
  EXPECT_EQ(ix.remap[GK_REMAP_FORMAT], 565);
  c.Draw(&ix.bitmap, 1, 0, 0);
  EXPECT_EQ(BufferPixel(c, 1, 0), 0xFFDFu);
  // Without a remap table nothing is drawn, with the message.
  ix.bitmap.remap = nullptr;
  trace.Clear();
  c.Clear(0);
  c.Draw(&ix.bitmap, 0, 0, 0);
  EXPECT_EQ(BufferPixel(c, 0, 0), 0u);
  EXPECT_TRUE(Traced("GKBuffer::Draw(Bitmap) : Drawing to 16 bit buffer with a 8 bit bitmap that has no remap table."));
  // 24-bit pixels become the buffer's format; mirrors are honoured.
  uint8_t rgb[8] = {255, 0, 0, 0, 255, 0, 0, 0};
  GKBitmap t;
  t.width = 2;
  t.height = 1;
  t.bytesPerPixel = 3;
  t.stride = 8;
  t.bits = rgb;
  c.Draw(&t, 0, 0, 0);
  EXPECT_EQ(BufferPixel(c, 0, 0), 0xF800u);
  EXPECT_EQ(BufferPixel(c, 1, 0), 0x07E0u);
  b.Draw(&t, 0, 0, GK_DRAW_MIRROR_X);
  EXPECT_EQ(BufferPixel(b, 0, 0), 0x03E0u);
  EXPECT_EQ(BufferPixel(b, 1, 0), 0x7C00u);
}

TEST_F(DrawTest, DirtyAreasOfBitmapDraws) {
  OwnedBitmap bm(4, 4, 2, rng);
  GKBuffer b(10, 10, 16, true);
  b.SetFlags(GK_DIRTY_TRACKING);
  b.Draw(&bm.bitmap, -2, 8, 0);
  EXPECT_EQ(b.GetDirtyList()->GetBounds(), GKRect(0, 8, 2, 2));
  b.ClearDirty();
  // Scaled with Remapped on a 16-bit bitmap: empty entry, nothing and no area.
  b.SetFlags(GK_REMAPPED);
  const std::vector<uint8_t> before = Snapshot(b);
  b.DrawScaled(&bm.bitmap, 0, 0, 8, 8, 0);
  EXPECT_TRUE(b.GetDirtyList()->IsEmpty());
  EXPECT_EQ(Snapshot(b), before);
  // Plain draw with Remapped on a 16-bit bitmap: as if not set.
  b.ClearFlags(GK_TRANSPARENT);
  b.Draw(&bm.bitmap, 0, 0, 0);
  EXPECT_EQ(BufferPixel(b, 1, 1), bm.Pixel(1, 1));
  // A turned draw of a pair it cannot turn still adds its area.
  b.ClearDirty();
  b.Draw(&bm.bitmap, 1, 1, GK_DRAW_TURN_90);
  EXPECT_EQ(b.GetDirtyList()->GetBounds(), GKRect(1, 1, 4, 4));
}

TEST_F(DrawTest, RectanglesFillsAndClear) {
  GKBuffer b(10, 8, 16, true);
  b.SetFlags(GK_XORED);
  b.SetColor(0x10005);
  // A filled rectangle one pixel tall is a line: painted opaque, not XOR'd.
  b.Clear(0x10003);
  EXPECT_EQ(b.GetFlags() & GK_FILLED, 0u);  // as before the call
  EXPECT_EQ(b.GetColor(), 0x10005u);
  EXPECT_EQ(BufferPixel(b, 4, 4), 3u);      // Clear XORs 3 into 0
  b.SetFlags(GK_FILLED);
  b.DrawRect(GKRect(1, 1, 5, 1));
  EXPECT_EQ(BufferPixel(b, 3, 1), 5u);
  b.DrawRect(GKRect(1, 3, 3, 2));  // a real fill XORs
  EXPECT_EQ(BufferPixel(b, 2, 4), 6u);
  b.Clear(0x10003);
  EXPECT_EQ(b.GetFlags() & GK_FILLED, GK_FILLED);
  // Outlines: four lines, corners included.
  GKBuffer o(8, 8, 8, true);
  o.SetColor(9);
  o.DrawRect(GKRect(1, 1, 4, 3));
  const char* expected[] = {"........", ".9999...", ".9..9...", ".9999...", "........"};
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 8; ++x)
      EXPECT_EQ(o.GetPixel(x, y), expected[y][x] == '9' ? 9u : 0u) << x << "," << y;
  o.DrawRect(GKRect(6, 1, 1, 3));  // width 1: its column
  EXPECT_EQ(o.GetPixel(6, 2), 9u);
  // Empty rectangles draw nothing.
  const std::vector<uint8_t> before = Snapshot(o);
  o.DrawRect(GKRect(0, 0, 0, 5));
  o.SetFlags(GK_FILLED);
  o.DrawRect(GKRect(20, 20, 5, 5));
  EXPECT_EQ(Snapshot(o), before);
}

TEST_F(DrawTest, PolylineIsClosed) {
  GKBuffer b(8, 8, 8, true);
  b.SetColor(4);
  b.SetFlags(GK_FILLED);
  const GKPoint pts[3] = {{1, 1}, {5, 1}, {5, 5}};
  b.DrawPolyline(pts, 3);
  EXPECT_TRUE(Traced("The Gearkit does not currently support polygon drawing."));
  EXPECT_EQ(b.GetPixel(3, 1), 4u);
  EXPECT_EQ(b.GetPixel(5, 3), 4u);
  EXPECT_EQ(b.GetPixel(3, 3), 4u);  // the closing segment from the third point to the first
  EXPECT_EQ(b.GetPixel(1, 3), 0u);
}

TEST_F(DrawTest, ClipLine) {
  const GKRect edges(0, 0, 99, 49);  // inclusive
  struct Case {
    GKLine in;
    bool accepted;
    GKLine out;
  };
  const Case cases[] = {
      {{10, 10, 20, 20}, true, {10, 10, 20, 20}},
      {{-10, 10, 110, 10}, true, {0, 10, 99, 10}},
      {{-50, -50, 150, 150}, true, {0, 0, 49, 49}},
      {{-10, -10, -1, 40}, false, {-10, -10, -1, 40}},
      {{200, 0, 300, 0}, false, {200, 0, 300, 0}},
      {{50, -5, 50, -1}, false, {50, -5, 50, -1}},  // vertical, above
  };
  for (const Case& c : cases) {
    GKLine l = c.in;
    EXPECT_EQ(GKClipLine(l, edges), c.accepted) << c.in.x1 << "," << c.in.y1;
    EXPECT_EQ(l, c.out) << c.in.x1 << "," << c.in.y1 << " -> " << l.x1 << "," << l.y1 << " " << l.x2 << "," << l.y2;
  }
  // Far beyond 16 bits: no overflow, and the cut ends lie on the edges' side
  // of the clip (16.16 steps are coarse for such lines, so within a pixel or so).
  const GKLine longOnes[] = {{-100000, 20, 100000, 20},
                             {-70000, 0, 70000, 49},
                             {-2000000000, -2000000000, 2000000000, 2000000000},
                             {2000000000, 10, -2000000000, 30}};
  for (const GKLine& in : longOnes) {
    GKLine l = in;
    if (!GKClipLine(l, edges)) continue;
    for (const GKPoint& p : {GKPoint(l.x1, l.y1), GKPoint(l.x2, l.y2)})
      EXPECT_TRUE(p.x >= 0 && p.x <= 99 && p.y >= 0 && p.y <= 49) << in.x1 << " -> " << p.x << "," << p.y;
  }
  GKLine h(-100000, 20, 100000, 20);
  ASSERT_TRUE(GKClipLine(h, edges));
  EXPECT_EQ(h.y1, 20);
  EXPECT_LE(h.x1, 1);
  EXPECT_GE(h.x2, 97);
}

// Lines, rectangles and ellipses far outside or across the clip write only
// inside it.
TEST_F(DrawTest, ShapesNeverWriteOutsideTheClip) {
  for (int32_t bits : {8, 16}) {
    GKBuffer b(64, 48, bits, true);
    b.SetClipRectXYWH(5, 6, 40, 30);
    b.SetColor(bits == 8 ? 7 : 0x17FFF);
    const std::vector<uint8_t> zero = Snapshot(b);
    std::mt19937 r(5);
    auto coord = [&](int32_t span) { return static_cast<int32_t>(r() % (4 * span)) - 2 * span; };
    for (int i = 0; i < 400; ++i) {
      b.DrawLine(GKLine(coord(64), coord(48), coord(64), coord(48)));
      b.DrawLine(GKLine(coord(1 << 20), coord(1 << 20), coord(1 << 20), coord(1 << 20)));
      b.DrawRect(GKRect(coord(64), coord(48), coord(64), coord(48)));
      b.ClearFlags(GK_FILLED);
      b.DrawEllipse(GKRect(coord(64), coord(48), static_cast<int32_t>(r() % 80), static_cast<int32_t>(r() % 60)));
      b.SetFlags(GK_FILLED);
      b.DrawEllipse(GKRect(coord(64), coord(48), static_cast<int32_t>(r() % 80), static_cast<int32_t>(r() % 60)));
      b.DrawRect(GKRect(coord(64), coord(48), coord(64), coord(48)));
      b.SetPixel(GKPoint(coord(64), coord(48)));
    }
    // Very tall and very flat ellipses.
    b.DrawEllipse(GKRect(20, 20, 5, 3000));
    b.DrawEllipse(GKRect(20, 20, 3000, 2));
    b.DrawEllipse(GKRect(20, 20, 0, 5));
    b.DrawEllipse(GKRect(20, 20, 5, -1));
    const std::vector<uint8_t> after = Snapshot(b);
    const int32_t bpp = bits / 8;
    bool drewInside = false;
    for (int32_t y = 0; y < 48; ++y)
      for (int32_t x = 0; x < 64; ++x) {
        const bool inside = x >= 5 && x < 45 && y >= 6 && y < 36;
        const size_t at = static_cast<size_t>(y) * b.GetStride() + static_cast<size_t>(x) * bpp;
        const bool changed = std::memcmp(&after[at], &zero[at], bpp) != 0;
        if (!inside) {
          ASSERT_FALSE(changed) << bits << "-bit " << x << "," << y;
        }
        drewInside |= changed;
      }
    EXPECT_TRUE(drewInside);
  }
}

TEST_F(DrawTest, EllipseOfTheWorkedBox) {
  // Centre (5, 3), radii (5, 3): the box (0, 0)-(9, 5).
  const char* filled[] = {"...####...", ".########.", "##########", "##########", ".########.", "...####..."};
  const char* outline[] = {"...####...", ".##....##.", "#........#", "#........#", ".##....##.", "...####..."};
  for (bool fill : {true, false}) {
    GKBuffer b(12, 8, 8, true);
    b.SetColor(1);
    if (fill) b.SetFlags(GK_FILLED);
    b.SetFlags(GK_DIRTY_TRACKING);
    b.DrawEllipse(GKRect(5, 3, 5, 3));
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 12; ++x) {
        const bool on = y < 6 && x < 10 && (fill ? filled : outline)[y][x] == '#';
        EXPECT_EQ(b.GetPixel(x, y), on ? 1u : 0u) << (fill ? "filled " : "outline ") << x << "," << y;
      }
    EXPECT_EQ(b.GetDirtyList()->GetBounds(), GKRect(0, 0, 10, 6));
  }
  // Cut by the clip on every side.
  GKBuffer c(12, 8, 8, true);
  c.SetColor(1);
  c.SetFlags(GK_FILLED);
  c.SetClipRectXYWH(1, 1, 7, 4);
  c.DrawEllipse(GKRect(5, 3, 5, 3));
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 12; ++x) {
      const bool on = y >= 1 && y < 5 && x >= 1 && x < 8 && filled[y][x] == '#';
      EXPECT_EQ(c.GetPixel(x, y), on ? 1u : 0u) << x << "," << y;
    }
}

TEST_F(DrawTest, LinesIgnoreTheDrawMode) {
  GKBuffer b(8, 4, 16, true);
  b.SetFlags(GK_XORED | GK_TRANSLUCENT | GK_DIRTY_TRACKING);
  b.SetColor(0x10055);
  b.DrawLine(GKLine(-3, 1, 10, 1));
  for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(BufferPixel(b, x, 1), 0x55u);
  // The dirty list gets the unclipped line's box, cut to the clip.
  EXPECT_EQ(b.GetDirtyList()->GetBounds(), GKRect(0, 0, 8, 3));
}

TEST_F(DrawTest, PixelsInAndOutOfTheClip) {
  GKBuffer b(4, 4, 16, true);
  b.SetClipRectXYWH(1, 1, 2, 2);
  b.SetColor(0x11234);
  b.SetFlags(GK_DIRTY_TRACKING);
  b.SetPixel(GKPoint(0, 0));
  b.SetPixel(GKPoint(2, 2));
  EXPECT_EQ(b.GetPixel(0, 0), 0x10000u);
  EXPECT_EQ(b.GetPixel(2, 2), 0x11234u);
  EXPECT_EQ(b.GetPixel(-1, 0), 0u);
  EXPECT_EQ(b.GetPixel(4, 0), 0u);
  EXPECT_EQ(b.GetDirtyList()->GetBounds(), GKRect(2, 2, 1, 1));
  GKBuffer c(4, 4, 8, true);
  c.SetColor(200);
  c.SetPixel(GKPoint(3, 3));
  EXPECT_EQ(c.GetPixel(3, 3), 200u);
}

TEST_F(DrawTest, TileBitmap) {
  uint8_t cell[4] = {1, 2, 3, 4};
  GKBitmap bm;
  bm.width = 2;
  bm.height = 2;
  bm.bytesPerPixel = 1;
  bm.stride = 2;
  bm.bits = cell;
  cell[0] = 0;  // drawn although Transparent is set: tiling clears it
  GKBuffer b(5, 3, 8, true);
  GKBuffer* other = new GKBuffer(1, 1, 8, true);
  GKSetCurrentBuffer(other);
  b.TileBitmap(&bm);
  EXPECT_EQ(GKGetCurrentBuffer(), other);
  EXPECT_EQ(b.GetFlags() & GK_TRANSPARENT, GK_TRANSPARENT);
  // Tiles start half a tile up and left.
  const uint32_t expected[3][5] = {{4, 3, 4, 3, 4}, {2, 0, 2, 0, 2}, {4, 3, 4, 3, 4}};
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(b.GetPixel(x, y), expected[y][x]) << x << "," << y;
  // A zero-sized cell tiles nothing (and does not loop for ever).
  bm.width = 0;
  b.TileBitmap(&bm);
  delete other;
}

}  // namespace

// Level and upright lines, and the sides of outlined boxes, are written
// straight, not through spans: the same pixels and dirty lists as the spans
// give, across random clips, lines and boxes far outside, inside or across
// the clip, single points and a column taller than the span block.
TEST_F(DrawTest, StraightLinesMatchTheSpans) {
  RandomSequence r{17};
  struct Restore {
    ~Restore() { GKDrawStraightLinesDirect(true); }
  } restore;
  for (int32_t bits : {8, 16}) {
    GKBuffer fast(70, 50, bits, true), spans(70, 50, bits, true);
    for (GKBuffer* b : {&fast, &spans}) {
      b->SetColor(bits == 8 ? 9 : 0x12A5D);
      b->SetFlags(GK_DIRTY_TRACKING);
    }
    for (int i = 0; i < 3000; ++i) {
      if (i % 50 == 0) {
        const int32_t x = r(30) - 5, y = r(25) - 5, w = r(60), h = r(45);
        fast.SetClipRectXYWH(x, y, w, h);
        spans.SetClipRectXYWH(x, y, w, h);
      }
      auto coord = [&](int32_t span) { return r(2) ? r(static_cast<uint32_t>(span) + 20) - 10 : r(1u << 20) - (1 << 19); };
      const int32_t x = coord(70), y = coord(50);
      const int32_t kind = r(5);
      const GKLine line = kind == 0   ? GKLine(x, y, coord(70), y)
                          : kind == 1 ? GKLine(x, y, x, coord(50))
                          : kind == 2 ? GKLine(x, y, x, y)
                                      : GKLine(x, y, coord(70), coord(50));
      const GKRect box(r(80) - 5, r(60) - 5, r(40), r(30));
      GKDrawStraightLinesDirect(true);
      kind == 4 ? fast.DrawRect(box) : fast.DrawLine(line);
      GKDrawStraightLinesDirect(false);
      kind == 4 ? spans.DrawRect(box) : spans.DrawLine(line);
      ASSERT_EQ(Snapshot(fast), Snapshot(spans)) << bits << "-bit line " << i;
      const GKDirty* a = fast.GetDirtyList();
      const GKDirty* b = spans.GetDirtyList();
      ASSERT_EQ(a == nullptr, b == nullptr);
      if (a) {
        ASSERT_EQ(a->GetBounds(), b->GetBounds()) << bits << "-bit line " << i;
        ASSERT_EQ(a->Count(), b->Count()) << bits << "-bit line " << i;
        ASSERT_EQ(a->GetArea(), b->GetArea()) << bits << "-bit line " << i;
      }
    }
  }
  // More rows than the span block holds: refused either way.
  GKDrawStraightLinesDirect(true);
  GKBuffer tall(4, 4200, 8, true);
  tall.SetColor(3);
  tall.DrawLine(GKLine(1, 0, 1, 4199));
  EXPECT_EQ(tall.GetPixel(1, 100), 0u);
  tall.DrawLine(GKLine(2, 0, 2, 4000));
  EXPECT_EQ(tall.GetPixel(2, 4000), 3u);
  // A box inside the clip with sides that tall: only its level sides.
  tall.DrawRect(GKRect(0, 0, 4, 4200));
  EXPECT_EQ(tall.GetPixel(0, 100), 0u);
  EXPECT_EQ(tall.GetPixel(3, 4199), 3u);
}
