// Device contexts, DIB sections, blits and the per-window stores on the headless
// back end: format conversion, stretching, clipping to what covers a window,
// painting areas, presents, and the object rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "pf/gdi.h"
#include "pf/headless.h"
#include "pf/window.h"

namespace {

intptr_t Proc(pf::Wnd w, uint32_t m, uintptr_t wp, intptr_t lp) { return pf::DefWindowProc(w, m, wp, lp); }

class Gdi : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::headless::Reset();
    pf::WndClass c;
    c.proc = Proc;
    c.name = "Blimbles";
    ASSERT_TRUE(pf::RegisterClass(c));
    frame = pf::CreateWindowEx(0, "Blimbles", "Frame", pf::WS_VISIBLE | pf::WS_CLIPCHILDREN, 0, 0, 64, 48, 0, 0,
                               nullptr);
    Pump();
  }
  static void Pump() {
    pf::Msg m;
    while (pf::PeekMessage(m, 0, true)) pf::DispatchMessage(m);
  }
  // A memory DC holding a new DIB section.
  static pf::Dc MemoryDib(const pf::gdi::BitmapInfo& info, void** bits, pf::Gdi* bitmap = nullptr) {
    pf::Dc dc = pf::gdi::CreateCompatibleDC(0);
    pf::Gdi bm = pf::gdi::CreateDIBSection(dc, info, bits);
    EXPECT_NE(bm, 0u);
    EXPECT_NE(pf::gdi::SelectObject(dc, bm), 0u);
    if (bitmap) *bitmap = bm;
    return dc;
  }
  static pf::gdi::BitmapInfo Info(int w, int h, int bits, uint32_t compression = pf::gdi::BiRgb) {
    pf::gdi::BitmapInfo info;
    info.width = w;
    info.height = h;
    info.bits = static_cast<uint16_t>(bits);
    info.compression = compression;
    return info;
  }
  // Blits the DIB to the frame at (0, 0) and returns the frame's pixels.
  pf::headless::Image Show(pf::Dc src, int w, int h) {
    pf::Dc dc = pf::gdi::GetDC(frame);
    EXPECT_TRUE(pf::gdi::BitBlt(dc, 0, 0, w, h, src, 0, 0, pf::gdi::Rop::SrcCopy));
    pf::gdi::ReleaseDC(frame, dc);
    return pf::headless::Snapshot(frame);
  }
  pf::Wnd frame = 0;
};

TEST_F(Gdi, EightBitPixelsGoThroughTheColourTable) {
  pf::gdi::BitmapInfo info = Info(4, -2, 8);
  info.colorsUsed = 3;
  info.colors[1] = {0x30, 0x20, 0x10, 0};  // blue, green, red
  info.colors[2] = {0xFF, 0x00, 0x80, 0};
  void* bits = nullptr;
  pf::Dc dc = MemoryDib(info, &bits);
  auto* p = static_cast<uint8_t*>(bits);
  p[0] = 1, p[1] = 2, p[2] = 0, p[3] = 200;  // 200: past the table given, black
  p[4] = 2;                                   // stride 4
  pf::headless::Image img = Show(dc, 4, 2);
  EXPECT_EQ(img.At(0, 0), 0x102030u);
  EXPECT_EQ(img.At(1, 0), 0x8000FFu);
  EXPECT_EQ(img.At(3, 0), 0u);
  EXPECT_EQ(img.At(0, 1), 0x8000FFu);
  // The colour table can be changed afterwards and read back.
  pf::gdi::RgbQuad q{0x01, 0x02, 0x03, 0};
  EXPECT_EQ(pf::gdi::SetDIBColorTable(dc, 1, 1, &q), 1u);
  pf::gdi::RgbQuad back[2];
  EXPECT_EQ(pf::gdi::GetDIBColorTable(dc, 1, 2, back), 2u);
  EXPECT_EQ(back[0].red, 0x03);
  EXPECT_EQ(back[1].blue, 0xFF);
  EXPECT_EQ(Show(dc, 1, 1).At(0, 0), 0x030201u);
  pf::gdi::RgbQuad many[20] = {};
  EXPECT_EQ(pf::gdi::SetDIBColorTable(dc, 250, 20, many), 6u);  // cut at 256
}

TEST_F(Gdi, SixteenBitFormatsToThirtyTwoBits) {
  struct Case {
    const char* name;
    uint32_t masks[3];
    uint16_t pixel;
    uint32_t rgb;
  } cases[] = {
      {"555 white", {0x7C00, 0x3E0, 0x1F}, 0x7FFF, 0xFFFFFF},
      {"555 red", {0x7C00, 0x3E0, 0x1F}, 0x7C00, 0xFF0000},
      {"555 mid green", {0x7C00, 0x3E0, 0x1F}, 0x0200, 0x008400},  // 16 of 31 -> 132
      {"555 blue 1", {0x7C00, 0x3E0, 0x1F}, 0x0001, 0x000008},
      {"565 white", {0xF800, 0x7E0, 0x1F}, 0xFFFF, 0xFFFFFF},
      {"565 green 63", {0xF800, 0x7E0, 0x1F}, 0x07E0, 0x00FF00},
      {"565 green 1", {0xF800, 0x7E0, 0x1F}, 0x0020, 0x000400},
      {"565 red 16", {0xF800, 0x7E0, 0x1F}, 0x8000, 0x840000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pf::gdi::BitmapInfo info = Info(2, -1, 16, pf::gdi::BiBitfields);
    std::memcpy(info.masks, c.masks, sizeof c.masks);
    void* bits = nullptr;
    pf::Dc dc = MemoryDib(info, &bits);
    std::memcpy(bits, &c.pixel, 2);
    EXPECT_EQ(Show(dc, 1, 1).At(0, 0), c.rgb);
    pf::gdi::DeleteDC(dc);
  }
  // 16-bit BiRgb is 555.
  void* bits = nullptr;
  pf::Dc dc = MemoryDib(Info(1, 1, 16), &bits);
  uint16_t v = 0x7C00;
  std::memcpy(bits, &v, 2);
  EXPECT_EQ(Show(dc, 1, 1).At(0, 0), 0xFF0000u);
}

// A channel of `width` bits to 8 by repeating its bits, as the conversion was
// first written: the reference for the straight loops that replaced it.
uint32_t ReferenceExpand(uint32_t v, int width) {
  if (width >= 8) return v >> (width - 8);
  uint32_t out = 0;
  int have = 0;
  while (have < 8) out = (out << width) | v, have += width;
  return out >> (have - 8);
}
uint32_t ReferenceRgb(uint16_t v, const uint32_t masks[3]) {
  uint32_t rgb = 0;
  for (int i = 0; i < 3; ++i) {
    uint32_t m = masks[i];
    int shift = 0, width = 0;
    while (!(m & 1)) m >>= 1, ++shift;
    while (m & 1) m >>= 1, ++width;
    rgb = rgb << 8 | ReferenceExpand((v >> shift) & ((1u << width) - 1), width);
  }
  return rgb;
}

// Random pictures in the display's formats and in odd bit fields (channels of
// 2 to 10 bits), blitted in random pieces to random places.
TEST_F(Gdi, SixteenBitBlitsConvertAsTheBitRepetitionOnRandomPictures) {
  const uint32_t formats[][3] = {{0x7C00, 0x3E0, 0x1F}, {0xF800, 0x7E0, 0x1F}, {0xF00, 0xF0, 0xF},
                                 {0xFC00, 0x3E0, 0x1F}, {0xC000, 0x3000, 0xFFF}, {0xFFC0, 0x38, 0x7}};
  uint32_t seed = 3;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int32_t>((seed >> 8) % n);
  };
  for (const auto& masks : formats) {
    pf::gdi::BitmapInfo info = Info(37, -23, 16, pf::gdi::BiBitfields);
    std::memcpy(info.masks, masks, sizeof masks);
    void* bits = nullptr;
    pf::Dc src = MemoryDib(info, &bits);
    auto* px = static_cast<uint16_t*>(bits);  // stride 76 bytes: 38 pixels
    for (int i = 0; i < 38 * 23; ++i) px[i] = static_cast<uint16_t>(next(65536));
    pf::Dc dc = pf::gdi::GetDC(frame);
    for (int piece = 0; piece < 20; ++piece) {
      const int w = 1 + next(37), h = 1 + next(23), sx = next(38 - w), sy = next(24 - h);
      const int x = next(64 - w + 1), y = next(48 - h + 1);
      ASSERT_TRUE(pf::gdi::BitBlt(dc, x, y, w, h, src, sx, sy, pf::gdi::Rop::SrcCopy));
      const pf::headless::Image shot = pf::headless::Snapshot(frame);
      for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
          ASSERT_EQ(shot.At(x + i, y + j), ReferenceRgb(px[(sy + j) * 38 + sx + i], masks))
              << "masks " << masks[0] << " piece " << piece;
    }
    pf::gdi::ReleaseDC(frame, dc);
    pf::gdi::DeleteDC(src);
    // A picture as wide as the frame goes over in one run of all its rows.
    pf::gdi::BitmapInfo whole = Info(64, -48, 16, pf::gdi::BiBitfields);
    std::memcpy(whole.masks, masks, sizeof masks);
    pf::Dc all = MemoryDib(whole, &bits);
    px = static_cast<uint16_t*>(bits);
    for (int i = 0; i < 64 * 48; ++i) px[i] = static_cast<uint16_t>(next(65536));
    const pf::headless::Image shot = Show(all, 64, 48);
    for (int i = 0; i < 64 * 48; ++i)
      ASSERT_EQ(shot.At(i % 64, i / 64), ReferenceRgb(px[i], masks)) << "masks " << masks[0] << " pixel " << i;
    pf::gdi::DeleteDC(all);
  }
}

TEST_F(Gdi, RowOrderStrideAndTwentyFourBits) {
  // 3 x 2 at 24 bits: stride 12 (9 rounded to 4); a positive height stores the bottom row first.
  void* bits = nullptr;
  pf::Dc dc = MemoryDib(Info(3, 2, 24), &bits);
  auto* p = static_cast<uint8_t*>(bits);
  p[0] = 0x11, p[1] = 0x22, p[2] = 0x33;       // bottom row, first pixel (B, G, R)
  p[12] = 0xAA, p[13] = 0xBB, p[14] = 0xCC;    // top row
  pf::headless::Image img = Show(dc, 3, 2);
  EXPECT_EQ(img.At(0, 0), 0xCCBBAAu);
  EXPECT_EQ(img.At(0, 1), 0x332211u);
}

TEST_F(Gdi, StretchBltTakesTheNearestPixel) {
  pf::gdi::BitmapInfo info = Info(2, -2, 8);
  info.colors[1] = {0xFF, 0xFF, 0xFF, 0};
  void* bits = nullptr;
  pf::Dc src = MemoryDib(info, &bits);
  auto* p = static_cast<uint8_t*>(bits);
  p[0] = 1, p[1] = 0, p[4] = 0, p[5] = 1;  // a 2 x 2 checker
  pf::Dc dc = pf::gdi::GetDC(frame);
  ASSERT_TRUE(pf::gdi::StretchBlt(dc, 0, 0, 4, 4, src, 0, 0, 2, 2, pf::gdi::Rop::SrcCopy));
  ASSERT_TRUE(pf::gdi::StretchBlt(dc, 10, 0, 3, 3, src, 0, 0, 2, 2, pf::gdi::Rop::SrcCopy));
  ASSERT_TRUE(pf::gdi::StretchBlt(dc, 20, 0, 1, 1, src, 0, 0, 2, 2, pf::gdi::Rop::SrcCopy));  // down to one pixel
  pf::gdi::ReleaseDC(frame, dc);
  pf::headless::Image img = pf::headless::Snapshot(frame);
  const char* four[4] = {"WWBB", "WWBB", "BBWW", "BBWW"};
  const char* three[3] = {"WBB", "BWW", "BWW"};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(img.At(x, y), four[y][x] == 'W' ? 0xFFFFFFu : 0u) << x << "," << y;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(img.At(10 + x, y), three[y][x] == 'W' ? 0xFFFFFFu : 0u) << x << "," << y;
  EXPECT_EQ(img.At(20, 0), 0xFFFFFFu);  // the centre of a 2 x 2 falls on pixel (1, 1)
}

TEST_F(Gdi, BlackAndFillsAndBrushes) {
  pf::Dc dc = pf::gdi::GetDC(frame);
  pf::Gdi red = pf::gdi::CreateSolidBrush(pf::gdi::Rgb(255, 0, 0));
  pf::Rect r{2, 2, 6, 5};
  ASSERT_TRUE(pf::gdi::FillRect(dc, r, red));
  ASSERT_TRUE(pf::gdi::BitBlt(dc, 3, 3, 2, 1, 0, 0, 0, pf::gdi::Rop::Blackness));
  pf::gdi::SelectObject(dc, pf::gdi::GetStockObject(pf::gdi::Stock::GrayBrush));
  ASSERT_TRUE(pf::gdi::PatBlt(dc, 10, 10, 1, 1, pf::gdi::Rop::PatCopy));
  ASSERT_TRUE(pf::gdi::FillRect(dc, {0, 0, 64, 48}, pf::gdi::GetStockObject(pf::gdi::Stock::NullBrush)));
  pf::gdi::ReleaseDC(frame, dc);
  pf::headless::Image img = pf::headless::Snapshot(frame);
  EXPECT_EQ(img.At(2, 2), 0xFF0000u);
  EXPECT_EQ(img.At(5, 4), 0xFF0000u);
  EXPECT_EQ(img.At(6, 4), 0u);  // right edge excluded
  EXPECT_EQ(img.At(3, 3), 0u);
  EXPECT_EQ(img.At(10, 10), 0x808080u);
  EXPECT_TRUE(pf::gdi::DeleteObject(red));
}

// The tooltip over the view: a higher sibling keeps its pixels when the view
// shows a dirty rectangle under it; a parent with WS_CLIPCHILDREN leaves its
// children alone.
TEST_F(Gdi, WhatCoversAWindowKeepsItsPixels) {
  pf::Wnd view = pf::CreateWindowEx(0, "Blimbles", "", pf::WS_CHILD | pf::WS_VISIBLE | pf::WS_CLIPSIBLINGS, 0, 0, 64,
                                    48, frame, 0, nullptr);
  pf::Wnd tooltip = pf::CreateWindowEx(0, "Blimbles", "", pf::WS_CHILD | pf::WS_VISIBLE, 20, 10, 12, 8, frame, 0,
                                       nullptr);
  ASSERT_EQ(pf::GetTopWindow(frame), tooltip);
  Pump();
  pf::Dc tip = pf::gdi::GetDC(tooltip);
  pf::gdi::FillRect(tip, {0, 0, 12, 8}, pf::gdi::GetStockObject(pf::gdi::Stock::WhiteBrush));
  pf::gdi::ReleaseDC(tooltip, tip);
  // The view presents a dirty rectangle that lies under the tooltip.
  pf::Gdi blue = pf::gdi::CreateSolidBrush(pf::gdi::Rgb(0, 0, 255));
  pf::Dc v = pf::gdi::GetDC(view);
  pf::gdi::FillRect(v, {10, 5, 40, 30}, blue);
  pf::gdi::ReleaseDC(view, v);
  // The frame (WS_CLIPCHILDREN) draws over everything it holds: only its own uncovered pixels change.
  pf::Dc f = pf::gdi::GetDC(frame);
  pf::gdi::FillRect(f, {0, 0, 64, 48}, pf::gdi::GetStockObject(pf::gdi::Stock::GrayBrush));
  pf::gdi::ReleaseDC(frame, f);
  pf::headless::Image img = pf::headless::Snapshot(frame);
  EXPECT_EQ(img.At(10, 5), 0x0000FFu);   // the view's pixel
  EXPECT_EQ(img.At(25, 15), 0xFFFFFFu);  // the tooltip's pixels stay
  EXPECT_EQ(img.At(31, 17), 0xFFFFFFu);
  EXPECT_EQ(img.At(32, 17), 0x0000FFu);  // just right of the tooltip
  // Hiding the tooltip uncovers that area of the view, to be painted again.
  pf::ShowWindow(tooltip, pf::SW_HIDE);
  pf::Rect u;
  ASSERT_TRUE(pf::GetUpdateRect(view, &u));
  EXPECT_EQ(u.left, 20);
  EXPECT_EQ(u.bottom, 18);
  pf::gdi::DeleteObject(blue);
}

TEST_F(Gdi, BeginPaintClipsToTheUpdateArea) {
  pf::Wnd view = pf::CreateWindowEx(0, "Blimbles", "", pf::WS_CHILD | pf::WS_VISIBLE, 0, 0, 64, 48, frame, 0, nullptr);
  Pump();
  pf::Rect area{8, 8, 16, 12};
  pf::InvalidateRect(view, &area, false);
  pf::PaintInfo info;
  pf::Dc dc = pf::BeginPaint(view, info);
  pf::gdi::FillRect(dc, {0, 0, 64, 48}, pf::gdi::GetStockObject(pf::gdi::Stock::WhiteBrush));
  pf::EndPaint(view, info);
  pf::headless::Image img = pf::headless::Snapshot(frame);
  EXPECT_EQ(img.At(8, 8), 0xFFFFFFu);
  EXPECT_EQ(img.At(15, 11), 0xFFFFFFu);
  EXPECT_EQ(img.At(16, 11), 0u);
  EXPECT_EQ(img.At(7, 8), 0u);
}

TEST_F(Gdi, ChangesArePresentedOncePerWait) {
  pf::headless::Snapshot(frame);     // the store exists: its first present shows it all
  pf::IdleUntil(pf::TimeMs() + 50);
  pf::headless::PresentStats before = pf::headless::Presents(frame);
  pf::Dc dc = pf::gdi::GetDC(frame);
  pf::gdi::FillRect(dc, {1, 2, 3, 4}, pf::gdi::GetStockObject(pf::gdi::Stock::WhiteBrush));
  pf::gdi::FillRect(dc, {10, 20, 11, 21}, pf::gdi::GetStockObject(pf::gdi::Stock::WhiteBrush));
  pf::gdi::ReleaseDC(frame, dc);
  EXPECT_EQ(pf::headless::Presents(frame).count, before.count);  // nothing until the pump waits
  pf::IdleUntil(pf::TimeMs() + 50);
  pf::headless::PresentStats after = pf::headless::Presents(frame);
  EXPECT_EQ(after.count, before.count + 1);
  EXPECT_EQ(after.lastArea.left, 1);
  EXPECT_EQ(after.lastArea.top, 2);
  EXPECT_EQ(after.lastArea.right, 11);
  EXPECT_EQ(after.lastArea.bottom, 21);
  // Only the two changed rectangles go up, not the box around them.
  ASSERT_EQ(after.lastRects.size(), 2u);
  EXPECT_EQ(after.lastRects[0].left, 1);
  EXPECT_EQ(after.lastRects[0].bottom, 4);
  EXPECT_EQ(after.lastRects[1].left, 10);
  EXPECT_EQ(after.lastRects[1].bottom, 21);
  pf::IdleUntil(pf::TimeMs() + 50);  // nothing changed: nothing presented
  EXPECT_EQ(pf::headless::Presents(frame).count, after.count);
}

TEST_F(Gdi, ObjectRules) {
  void* bits = nullptr;
  pf::Gdi bm = 0;
  pf::Dc a = MemoryDib(Info(4, 4, 32), &bits, &bm);
  pf::Dc b = pf::gdi::CreateCompatibleDC(0);
  EXPECT_EQ(pf::gdi::SelectObject(b, bm), 0u);  // selected in another DC
  EXPECT_FALSE(pf::gdi::DeleteObject(bm));       // still selected: its pixels stay
  pf::Gdi stock = pf::gdi::SelectObject(a, pf::gdi::SelectObject(a, bm));
  EXPECT_EQ(stock, bm);
  pf::gdi::DeleteDC(a);
  EXPECT_TRUE(pf::gdi::DeleteObject(bm));
  EXPECT_FALSE(pf::gdi::DeleteObject(bm));
  EXPECT_TRUE(pf::gdi::DeleteObject(pf::gdi::GetStockObject(pf::gdi::Stock::GrayBrush)));  // stock: stays
  EXPECT_NE(pf::gdi::GetStockObject(pf::gdi::Stock::GrayBrush), 0u);
  EXPECT_FALSE(pf::gdi::BitBlt(b, 0, 0, 1, 1, pf::gdi::GetDC(frame), 0, 0, pf::gdi::Rop::SrcCopy));  // from a window DC
  // What CreateDIBSection refuses.
  struct Case {
    const char* name;
    pf::gdi::BitmapInfo info;
  } cases[] = {
      {"zero width", Info(0, 4, 8)},
      {"too tall", Info(4, -20000, 8)},
      {"4-bit", Info(4, 4, 4)},
      {"8-bit bit fields", Info(4, 4, 8, pf::gdi::BiBitfields)},
      {"24-bit bit fields", Info(4, 4, 24, pf::gdi::BiBitfields)},
  };
  for (const Case& c : cases) {
    void* px = reinterpret_cast<void*>(1);
    EXPECT_EQ(pf::gdi::CreateDIBSection(0, c.info, &px), 0u) << c.name;
    EXPECT_EQ(px, nullptr) << c.name;
  }
  uint32_t badMasks[][3] = {{0, 0x3E0, 0x1F}, {0x7C00, 0x7C00, 0x1F}, {0x7A00, 0x3E0, 0x1F}, {0x1F0000, 0x3E0, 0x1F}};
  for (auto& m : badMasks) {
    pf::gdi::BitmapInfo info = Info(4, 4, 16, pf::gdi::BiBitfields);
    std::memcpy(info.masks, m, sizeof m);
    EXPECT_EQ(pf::gdi::CreateDIBSection(0, info, nullptr), 0u) << std::hex << m[0];
  }
  EXPECT_EQ(pf::gdi::GetDIBColorTable(b, 0, 1, nullptr), 0u);
  // Palettes are kept, selecting one gives back the stock one.
  pf::gdi::LogPalette lp;
  lp.count = 2;
  lp.entries[1] = {1, 2, 3, pf::gdi::PcNoCollapse};
  pf::Gdi pal = pf::gdi::CreatePalette(lp);
  pf::gdi::PaletteEntry e[2];
  EXPECT_EQ(pf::gdi::GetPaletteEntries(pal, 0, 4, e), 2u);
  EXPECT_EQ(e[1].blue, 3);
  EXPECT_EQ(pf::gdi::SelectPalette(b, pal, false), pf::gdi::GetStockObject(pf::gdi::Stock::DefaultPalette));
  EXPECT_EQ(pf::gdi::RealizePalette(b), 0u);
  EXPECT_TRUE(pf::gdi::DeleteObject(pal));
}

TEST_F(Gdi, MemoryToMemoryCopiesAndConverts) {
  void* s16 = nullptr;
  void* d16 = nullptr;
  void* d32 = nullptr;
  pf::Dc src = MemoryDib(Info(2, -1, 16), &s16);
  pf::Dc same = MemoryDib(Info(2, -1, 16), &d16);
  pf::gdi::BitmapInfo i565 = Info(2, -1, 32);
  pf::Dc wide = MemoryDib(i565, &d32);
  uint16_t px[2] = {0x7C00, 0x001F};
  std::memcpy(s16, px, 4);
  ASSERT_TRUE(pf::gdi::BitBlt(same, 0, 0, 2, 1, src, 0, 0, pf::gdi::Rop::SrcCopy));
  EXPECT_EQ(std::memcmp(d16, px, 4), 0);
  ASSERT_TRUE(pf::gdi::BitBlt(wide, 0, 0, 2, 1, src, 0, 0, pf::gdi::Rop::SrcCopy));
  uint32_t out[2];
  std::memcpy(out, d32, 8);
  EXPECT_EQ(out[0] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(out[1] & 0xFFFFFF, 0x0000FFu);
  void* d8 = nullptr;
  pf::Dc eight = MemoryDib(Info(2, -1, 8), &d8);
  EXPECT_FALSE(pf::gdi::BitBlt(eight, 0, 0, 2, 1, src, 0, 0, pf::gdi::Rop::SrcCopy));
  // Onto itself, overlapping: the area moves whole.
  void* sb = nullptr;
  pf::Dc self = MemoryDib(Info(4, -4, 8), &sb);
  auto* p = static_cast<uint8_t*>(sb);
  for (int i = 0; i < 16; ++i) p[i] = static_cast<uint8_t>(i);
  ASSERT_TRUE(pf::gdi::BitBlt(self, 1, 1, 3, 3, self, 0, 0, pf::gdi::Rop::SrcCopy));
  const uint8_t want[16] = {0, 1, 2, 3, 4, 0, 1, 2, 8, 4, 5, 6, 12, 8, 9, 10};
  EXPECT_EQ(std::memcmp(p, want, 16), 0);
}

TEST_F(Gdi, DeviceCapsAndSavedPictures) {
  EXPECT_EQ(pf::gdi::GetDeviceCaps(0, pf::gdi::DeviceCap::BitsPixel), 32);
  EXPECT_EQ(pf::gdi::GetDeviceCaps(0, pf::gdi::DeviceCap::HorzRes), 1024);
  EXPECT_EQ(pf::gdi::GetDeviceCaps(0, pf::gdi::DeviceCap::SizePalette), 0);
  pf::headless::Image img = pf::headless::Snapshot(frame);
  std::string path = pf::headless::HostRoot() + "/frame.png";
  ASSERT_TRUE(pf::headless::SavePng(img, path.c_str()));
  std::ifstream in(path, std::ios::binary);
  char sig[8];
  in.read(sig, 8);
  EXPECT_EQ(std::memcmp(sig, "\x89PNG\r\n\x1A\n", 8), 0);
  EXPECT_FALSE(pf::headless::SavePng(pf::headless::Image{}, path.c_str()));
  pf::headless::Desktop d;
  d.bits = 16;
  d.paletteSize = 256;
  pf::headless::Reset(d);
  EXPECT_EQ(pf::gdi::GetDeviceCaps(0, pf::gdi::DeviceCap::BitsPixel), 16);
  EXPECT_EQ(pf::gdi::GetDeviceCaps(0, pf::gdi::DeviceCap::SizePalette), 256);
}

}  // namespace
