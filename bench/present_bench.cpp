// Presenting a frame on the SDL back end (offscreen driver, software renderer):
// rectangles of a 16-bit 800 x 600 buffer blitted to a window DC, then the
// pump's wait presents the changed area (one texture upload of its bounding
// box, one render, one present). 1, 20 and 200 scattered 32 x 32 rectangles,
// beside the full frame through the layer and a raw SDL full-frame upload.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "pf/gdi.h"
#include "pf/sdl.h"
#include "pf/time.h"
#include "pf/window.h"

namespace {

constexpr int kW = 800, kH = 600;

intptr_t Proc(pf::Wnd w, uint32_t m, uintptr_t wp, intptr_t lp) { return pf::DefWindowProc(w, m, wp, lp); }

struct Scene {
  pf::Wnd window = 0;
  pf::Dc windowDc = 0, bufferDc = 0;
  bool ok = false;
  Scene() {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (!pf::sdl::Install()) return;
    pf::WndClass c;
    c.proc = Proc;
    c.name = "Bench";
    pf::RegisterClass(c);
    window = pf::CreateWindowEx(0, "Bench", "Present", pf::WS_VISIBLE, 0, 0, kW, kH, 0, 0, nullptr);
    pf::Msg m;
    while (pf::PeekMessage(m, 0, true)) pf::DispatchMessage(m);
    pf::gdi::BitmapInfo info;
    info.width = kW, info.height = -kH, info.bits = 16;
    void* bits = nullptr;
    bufferDc = pf::gdi::CreateCompatibleDC(0);
    pf::Gdi bm = pf::gdi::CreateDIBSection(bufferDc, info, &bits);
    if (!bm) return;
    pf::gdi::SelectObject(bufferDc, bm);
    auto* px = static_cast<uint16_t*>(bits);
    for (int i = 0; i < kW * kH; ++i) px[i] = static_cast<uint16_t>(i * 2654435761u >> 17);
    windowDc = pf::gdi::GetDC(window);
    pf::gdi::BitBlt(windowDc, 0, 0, kW, kH, bufferDc, 0, 0, pf::gdi::Rop::SrcCopy);
    pf::IdleUntil(pf::TimeMs());  // the first present makes the texture
    ok = window && windowDc;
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

std::vector<pf::Rect> Scattered(int n) {
  std::vector<pf::Rect> out;
  uint32_t seed = 12345;
  for (int i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    int x = static_cast<int>((seed >> 8) % (kW - 32));
    seed = seed * 1103515245u + 12345u;
    int y = static_cast<int>((seed >> 8) % (kH - 32));
    out.push_back({x, y, x + 32, y + 32});
  }
  return out;
}

void BM_PresentDirtyRects(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) {
    state.SkipWithError("no SDL offscreen display");
    return;
  }
  const std::vector<pf::Rect> rects = Scattered(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (const pf::Rect& r : rects)
      pf::gdi::BitBlt(s.windowDc, r.left, r.top, 32, 32, s.bufferDc, r.left, r.top, pf::gdi::Rop::SrcCopy);
    pf::IdleUntil(pf::TimeMs());  // the wait presents
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rects.size()));
}
BENCHMARK(BM_PresentDirtyRects)->Arg(1)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_PresentFullFrame(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) {
    state.SkipWithError("no SDL offscreen display");
    return;
  }
  for (auto _ : state) {
    pf::gdi::BitBlt(s.windowDc, 0, 0, kW, kH, s.bufferDc, 0, 0, pf::gdi::Rop::SrcCopy);
    pf::IdleUntil(pf::TimeMs());
  }
}
BENCHMARK(BM_PresentFullFrame)->Unit(benchmark::kMicrosecond);

// Baseline: SDL alone uploading and presenting a whole 32-bit frame.
void BM_SdlFullFrameUpload(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) {
    state.SkipWithError("no SDL offscreen display");
    return;
  }
  SDL_Window* win = SDL_CreateWindow("raw", 0, 0, kW, kH, SDL_WINDOW_HIDDEN);
  SDL_Renderer* r = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
  SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, kW, kH);
  std::vector<uint32_t> frame(kW * kH);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint32_t>(i * 2654435761u);
  for (auto _ : state) {
    SDL_UpdateTexture(t, nullptr, frame.data(), kW * 4);
    SDL_RenderClear(r);
    SDL_RenderCopy(r, t, nullptr, nullptr);
    SDL_RenderPresent(r);
  }
  SDL_DestroyTexture(t);
  SDL_DestroyRenderer(r);
  SDL_DestroyWindow(win);
}
BENCHMARK(BM_SdlFullFrameUpload)->Unit(benchmark::kMicrosecond);

}  // namespace
