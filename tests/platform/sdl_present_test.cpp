// Presenting on SDL's offscreen driver: 16-bit blits that convert straight into
// the window surface (direct frames) must show, and leave in the layer's store,
// exactly what converting into the store and copying it shows. Two windows get
// the same random drawing each frame, one each way, and their pixels are
// compared after every present, the stores with what they show, and again after
// a resize (the store is read and the surface replaced).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <random>
#include <vector>

#include "pf/gdi.h"
#include "pf/process.h"
#include "pf/sdl.h"
#include "pf/time.h"
#include "pf/window.h"
#include "platform/core/state.h"
#include "tests/support/platform/sdl_readback.h"

namespace {

constexpr int kW = 202, kH = 151;  // 16-bit rows of 404 bytes: whole-frame blits are one run

intptr_t Proc(pf::Wnd w, uint32_t m, uintptr_t wp, intptr_t lp) { return pf::DefWindowProc(w, m, wp, lp); }

void Pump() {
  pf::Msg m;
  while (pf::PeekMessage(m, 0, true)) pf::DispatchMessage(m);
}

enum class Shape { FullFrame, ManySmall, OddColumns, Mixed };

struct Case {
  const char* name;
  Shape shape;
  bool is565;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// A 16-bit DIB selected into a memory DC.
struct Dib {
  pf::Dc dc = 0;
  pf::Gdi bitmap = 0;
  uint8_t* bits = nullptr;
  int width = 0, height = 0, stride = 0, depth = 16;
  void Make(int w, int h, int bitsPerPixel, bool is565) {
    pf::gdi::BitmapInfo info;
    info.width = w, info.height = -h, info.bits = static_cast<uint16_t>(bitsPerPixel);
    if (bitsPerPixel == 16 && is565) {
      info.compression = pf::gdi::BiBitfields;
      info.masks[0] = 0xF800, info.masks[1] = 0x7E0, info.masks[2] = 0x1F;
    }
    if (bitsPerPixel == 8)
      for (int i = 0; i < 256; ++i)
        info.colors[i] = {static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i * 13), static_cast<uint8_t>(i * 29), 0};
    void* p = nullptr;
    dc = pf::gdi::CreateCompatibleDC(0);
    bitmap = pf::gdi::CreateDIBSection(dc, info, &p);
    pf::gdi::SelectObject(dc, bitmap);
    bits = static_cast<uint8_t*>(p);
    width = w, height = h, depth = bitsPerPixel;
    stride = ((w * bitsPerPixel + 31) / 32) * 4;
  }
  void Randomize(std::mt19937& rng) {
    for (int i = 0; i < stride * height; ++i) bits[i] = static_cast<uint8_t>(rng());
  }
  void Drop() {
    pf::gdi::DeleteDC(dc);
    pf::gdi::DeleteObject(bitmap);
  }
};

pf::Rect RandomRect(std::mt19937& rng, int maxSide, bool odd) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  int w = 1 + pick(maxSide), h = 1 + pick(maxSide);
  int x = pick(kW + 10) - 5, y = pick(kH + 10) - 5;  // a few cut at the edges
  if (odd) x |= 1, w |= 1;
  return {x, y, x + w, y + h};
}

struct Shown {
  pf::Wnd window = 0;
  SDL_Window* os = nullptr;
  std::vector<uint32_t> pixels;
  bool Read() {
    os = SDL_GetWindowFromID(pf::core::OsWindowOf(window));
    pf::Rect r;
    pf::GetClientRect(window, r);
    return os && sdl_fixture::ReadShownPixels(os, r.right, r.bottom, pixels);
  }
  std::vector<uint32_t> Store() {
    pf::core::PixelStore* st = pf::core::ReadableStore(*pf::core::FindLocal(window));
    return st ? st->pixels : std::vector<uint32_t>{};
  }
  const pf::core::PixelStore& Raw() { return *pf::core::FindLocal(window)->store; }
};

int Differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
  return n;
}

class DirectFrames : public testing::TestWithParam<Case> {};

TEST_P(DirectFrames, ShowAndKeepWhatTheStorePathShowsAndKeeps) {
  const Case c = GetParam();
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(pf::sdl::Install());
  pf::WndClass wc;
  wc.proc = Proc;
  wc.name = "Blimbles";
  ASSERT_TRUE(pf::RegisterClass(wc));
  // [0] through the store, [1] straight into the surface; a child over each
  // makes the blits' clip lists more than one rectangle.
  Shown win[2];
  for (Shown& s : win) {
    s.window = pf::CreateWindowEx(0, "Blimbles", "Present", pf::WS_VISIBLE | pf::WS_CLIPCHILDREN, 0, 0, kW, kH, 0, 0,
                                  nullptr);
    ASSERT_NE(s.window, 0u);
    if (c.shape == Shape::Mixed)
      pf::CreateWindowEx(0, "Blimbles", "", pf::WS_CHILD | pf::WS_VISIBLE, 61, 40, 33, 27, s.window, 0, nullptr);
  }
  Pump();
  pf::Gdi brush = pf::gdi::CreateSolidBrush(pf::gdi::Rgb(12, 200, 77));
  for (Shown& s : win) {  // the first present takes the window surface
    pf::Dc dc = pf::gdi::GetDC(s.window);
    pf::gdi::FillRect(dc, {0, 0, kW, kH}, brush);
    pf::gdi::ReleaseDC(s.window, dc);
  }
  pf::IdleUntil(pf::TimeMs());

  std::mt19937 rng(c.is565 ? 565 : 555);
  Dib frame, offset, indexed;
  frame.Make(kW, kH, 16, c.is565);
  offset.Make(97, 83, 16, c.is565);
  indexed.Make(40, 30, 8, false);
  frame.Randomize(rng);
  offset.Randomize(rng);
  indexed.Randomize(rng);
  pf::Dc dcs[2] = {pf::gdi::GetDC(win[0].window), pf::gdi::GetDC(win[1].window)};

  constexpr int kFrames = 8;
  for (int f = 0; f < kFrames; ++f) {
    // The frame's drawing, the same for both windows.
    struct Op {
      int kind;  // 0 blit from the frame, 1 blit from the offset DIB, 2 fill, 3 8-bit blit, 4 stretch
      pf::Rect r;
      int sx, sy;
    };
    std::vector<Op> ops;
    switch (c.shape) {
      case Shape::FullFrame: ops.push_back({0, {0, 0, kW, kH}, 0, 0}); break;
      case Shape::ManySmall:
        for (int i = 0; i < 150; ++i) ops.push_back({0, RandomRect(rng, 40, false), 0, 0});
        break;
      case Shape::OddColumns:
        for (int i = 0; i < 40; ++i) {
          pf::Rect r = RandomRect(rng, 9, true);
          if (i % 5 == 0) r.top = 0, r.bottom = kH;  // whole-height columns
          ops.push_back({0, r, 0, 0});
        }
        break;
      case Shape::Mixed:
        for (int i = 0; i < 60; ++i) {
          const int kind = static_cast<int>(rng() % 5);
          ops.push_back({kind, RandomRect(rng, 70, false), static_cast<int>(rng() % 60) - 7,
                         static_cast<int>(rng() % 50) - 5});
        }
        if (f == 3) ops.push_back({0, {0, 0, kW, kH}, 0, 0});
        break;
    }
    // The engine draws the next frame into its buffer between presents.
    for (int i = 0; i < 300; ++i) frame.bits[rng() % static_cast<uint32_t>(frame.stride * kH)] = static_cast<uint8_t>(rng());
    for (int k = 0; k < 2; ++k) {
      pf::sdl::SetDirectFrames(k == 1);
      for (const Op& op : ops) {
        const pf::Rect& r = op.r;
        const int w = r.right - r.left, h = r.bottom - r.top;
        switch (op.kind) {
          case 0: pf::gdi::BitBlt(dcs[k], r.left, r.top, w, h, frame.dc, r.left, r.top, pf::gdi::Rop::SrcCopy); break;
          case 1: pf::gdi::BitBlt(dcs[k], r.left, r.top, w, h, offset.dc, op.sx, op.sy, pf::gdi::Rop::SrcCopy); break;
          case 2: pf::gdi::FillRect(dcs[k], r, brush); break;
          case 3: pf::gdi::BitBlt(dcs[k], r.left, r.top, w, h, indexed.dc, op.sx, op.sy, pf::gdi::Rop::SrcCopy); break;
          case 4:
            pf::gdi::StretchBlt(dcs[k], r.left, r.top, w, h, offset.dc, op.sx, op.sy, w / 2 + 1, h + 3,
                                pf::gdi::Rop::SrcCopy);
            break;
        }
      }
    }
    if (c.shape != Shape::Mixed) {
      EXPECT_TRUE(win[0].Raw().shown.empty());
      EXPECT_FALSE(win[1].Raw().shown.empty()) << "frame " << f << ": the direct path was not taken";
    }
    // One frame the back end refuses the direct frame at the present: all of it goes up from the store.
    pf::sdl::SetDirectFrames(f != 5);
    pf::IdleUntil(pf::TimeMs());
    ASSERT_TRUE(win[0].Read() && win[1].Read()) << SDL_GetError();
    EXPECT_EQ(Differences(win[0].pixels, win[1].pixels), 0) << "frame " << f;
    if (f % 3 == 2 || f == kFrames - 1) {  // reading the store takes what the surface holds back
      for (Shown& s : win) EXPECT_EQ(Differences(s.Store(), s.pixels), 0) << "frame " << f;
    }
  }

  // Resized (the OS window drops its surface), part of it drawn again: the store
  // keeps its pixels at the top left and the new surface shows them.
  for (int k = 0; k < 2; ++k) {
    pf::MoveWindow(win[k].window, 0, 0, kW + 31, kH + 17, false);
    pf::gdi::BitBlt(dcs[k], 5, 7, 10, 10, frame.dc, 5, 7, pf::gdi::Rop::SrcCopy);
  }
  Pump();
  pf::IdleUntil(pf::TimeMs());
  ASSERT_TRUE(win[0].Read() && win[1].Read()) << SDL_GetError();
  EXPECT_EQ(Differences(win[0].pixels, win[1].pixels), 0);
  for (Shown& s : win) EXPECT_EQ(Differences(s.Store(), s.pixels), 0);

  pf::sdl::SetDirectFrames(true);
  for (int k = 0; k < 2; ++k) pf::gdi::ReleaseDC(win[k].window, dcs[k]);
  frame.Drop();
  offset.Drop();
  indexed.Drop();
  pf::gdi::DeleteObject(brush);
  pf::InstallHostBackend();
}

INSTANTIATE_TEST_SUITE_P(Present, DirectFrames,
                         testing::Values(Case{"FullFrame555", Shape::FullFrame, false},
                                         Case{"FullFrame565", Shape::FullFrame, true},
                                         Case{"ManySmall555", Shape::ManySmall, false},
                                         Case{"ManySmall565", Shape::ManySmall, true},
                                         Case{"OddColumns555", Shape::OddColumns, false},
                                         Case{"OddColumns565", Shape::OddColumns, true},
                                         Case{"Mixed555", Shape::Mixed, false},
                                         Case{"Mixed565", Shape::Mixed, true}),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
