// Presenting a frame on the SDL back end (SDL_VIDEODRIVER=offscreen with the
// software renderer by default; run under Xvfb with SDL_VIDEODRIVER=x11 for a
// desktop's renderer): 1, 20 and 200 scattered 32 x 32 rectangles and the full
// frame of a 16-bit 800 x 600 buffer blitted to a window DC, then presented as
// the pump's wait presents. The second argument: 1 with direct frames (the
// blits convert straight into the window surface where SDL has no display), 0
// through the store and a copy. Each reports, from the same run, SDL's own part
// of the present (updating the window surface's rectangles, or RenderCopy +
// RenderPresent of a texture of the same size, on a window of its own), the
// layer's share (blits plus its upload) and a memcpy of one 32-bit 800 x 600
// frame, and the share as a ratio of that memcpy. The upload through the window
// surface is the present less SDL's part; through a texture (where SDL's part
// is milliseconds of GL and too noisy to subtract from) it is timed apart: the
// same rectangles updated from a 32-bit store as the back end does.
//
// BM_SdlPath compares the ways SDL can show the changed rectangles, all with
// the same rectangles of the same frame: a streaming 32-bit texture (RGB888,
// or ARGB8888 drawn without blending) updated per rectangle, a streaming
// 16-bit (555) texture updated per rectangle from the 16-bit frame, and the
// window surface with its rectangles updated.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pf/gdi.h"
#include "pf/sdl.h"
#include "pf/time.h"
#include "pf/window.h"
#include "platform/core/state.h"

namespace {

constexpr int kW = 800, kH = 600;
using Clock = std::chrono::steady_clock;

intptr_t Proc(pf::Wnd w, uint32_t m, uintptr_t wp, intptr_t lp) { return pf::DefWindowProc(w, m, wp, lp); }

void UseDriver() { ::setenv("SDL_VIDEODRIVER", "offscreen", 0); }

struct Scene {
  pf::Wnd window = 0;
  pf::Dc windowDc = 0, bufferDc = 0;
  uint16_t* frame = nullptr;  // the 16-bit buffer's pixels
  bool ok = false;
  Scene() {
    UseDriver();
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
    frame = static_cast<uint16_t*>(bits);
    for (int i = 0; i < kW * kH; ++i) frame[i] = static_cast<uint16_t>(i * 2654435761u >> 17);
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

std::vector<SDL_Rect> Scattered(int n) {
  std::vector<SDL_Rect> out;
  uint32_t seed = 12345;
  for (int i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    int x = static_cast<int>((seed >> 8) % (kW - 32));
    seed = seed * 1103515245u + 12345u;
    int y = static_cast<int>((seed >> 8) % (kH - 32));
    out.push_back({x, y, 32, 32});
  }
  return out;
}

// Microseconds per call of f, over enough calls to take about 0.2 s.
template <typename F>
double MicrosPerCall(F f) {
  f();
  int n = 0;
  const auto start = Clock::now();
  while (Clock::now() - start < std::chrono::milliseconds(200)) f(), ++n;
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / n;
}

double MemcpyFrameMicros() {
  static std::vector<uint32_t> a(kW * kH, 1), b(kW * kH);
  return MicrosPerCall([&] {
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::ClobberMemory();
  });
}

// A window presented the way the back end presents, to time SDL's own part of
// a present of the same rectangles: without a display, SDL updating those
// rectangles of the window surface; with one, rendering and presenting a
// streaming texture.
struct RawWindow {
  SDL_Window* win = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  SDL_Surface* surface = nullptr;
  std::vector<uint32_t> store = std::vector<uint32_t>(kW * kH, 0x123456);
  RawWindow() {
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool display = driver && std::strcmp(driver, "offscreen") && std::strcmp(driver, "dummy");
    win = SDL_CreateWindow("raw", 0, 0, kW, kH, SDL_WINDOW_HIDDEN);
    if (!display) {
      surface = SDL_GetWindowSurface(win);
      return;
    }
    renderer = SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer) renderer = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, kW, kH);
    SDL_RenderSetLogicalSize(renderer, kW, kH);
  }
  void Upload(const std::vector<SDL_Rect>& rects) {
    for (const SDL_Rect& r : rects)
      SDL_UpdateTexture(texture, &r, store.data() + static_cast<size_t>(r.y) * kW + r.x, kW * 4);
  }
  void Show(const std::vector<SDL_Rect>& rects) {
    if (surface) {
      SDL_UpdateWindowSurfaceRects(win, rects.data(), static_cast<int>(rects.size()));
      return;
    }
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
  }
};

RawWindow& Raw() {
  static RawWindow raw;
  return raw;
}

// Presents of the scene's rectangles: before each (untimed) the rectangles are
// drawn into the 16-bit buffer, as the engine does, so the blits read pixels
// just drawn. Counters: the layer's blits (16 to 32 bits into the store or the
// window surface), the present the pump's wait makes (the layer's copy of what
// the store holds newer, and SDL's part), SDL's own part alone, the layer's
// share (blits + present - SDL's part), and a frame memcpy with the share as
// its ratio.
void Present(benchmark::State& state, const std::vector<SDL_Rect>& rects, bool direct) {
  Scene& s = TheScene();
  if (!s.ok) {
    state.SkipWithError("no SDL display");
    return;
  }
  pf::sdl::SetDirectFrames(direct);
  uint16_t* px = s.frame;
  double blitUs = 0, presentUs = 0;
  uint16_t ink = 1;
  for (auto _ : state) {
    state.PauseTiming();
    ++ink;
    for (const SDL_Rect& r : rects)
      for (int y = r.y; y < r.y + r.h; ++y) std::fill_n(px + static_cast<size_t>(y) * kW + r.x, r.w, ink);
    state.ResumeTiming();
    const auto t0 = Clock::now();
    for (const SDL_Rect& r : rects)
      pf::gdi::BitBlt(s.windowDc, r.x, r.y, r.w, r.h, s.bufferDc, r.x, r.y, pf::gdi::Rop::SrcCopy);
    const auto t1 = Clock::now();
    pf::core::PresentAll();  // what the pump's wait does first
    presentUs += std::chrono::duration<double, std::micro>(Clock::now() - t1).count();
    blitUs += std::chrono::duration<double, std::micro>(t1 - t0).count();
  }
  pf::sdl::SetDirectFrames(true);
  RawWindow& raw = Raw();
  const double sdlUs = MicrosPerCall([&] { raw.Show(rects); });
  const double n = static_cast<double>(state.iterations());
  const double uploadUs = raw.texture ? MicrosPerCall([&] { raw.Upload(rects); }) : presentUs / n - sdlUs;
  static const double memcpyUs = MemcpyFrameMicros();
  const double layerUs = blitUs / n + uploadUs;
  state.counters["blit_us"] = blitUs / n;
  state.counters["upload_us"] = uploadUs;
  state.counters["present_us"] = presentUs / n;
  state.counters["sdl_render_present_us"] = sdlUs;
  state.counters["layer_us"] = layerUs;
  state.counters["memcpy_frame_us"] = memcpyUs;
  state.counters["layer_per_memcpy"] = layerUs / memcpyUs;
  state.counters["sdl_per_memcpy"] = sdlUs / memcpyUs;
}

// range(0): rectangles; range(1): direct frames.
void BM_PresentDirtyRects(benchmark::State& state) {
  Present(state, Scattered(static_cast<int>(state.range(0))), state.range(1) != 0);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Each count both ways one after the other, so both meet the same machine.
BENCHMARK(BM_PresentDirtyRects)
    ->Args({1, 1})->Args({1, 0})->Args({20, 1})->Args({20, 0})->Args({200, 1})->Args({200, 0})
    ->Unit(benchmark::kMicrosecond);

// range(0): direct frames.
void BM_PresentFullFrame(benchmark::State& state) { Present(state, {{0, 0, kW, kH}}, state.range(0) != 0); }
BENCHMARK(BM_PresentFullFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// ---- The ways SDL can show changed rectangles -----------------------------------------------

enum Path { kTexture32, kTexture555, kWindowSurface, kTextureArgbNoBlend };

// range(0): the path; range(1): 20 rectangles, or 0 for the full frame.
void BM_SdlPath(benchmark::State& state) {
  if (!TheScene().ok) {
    state.SkipWithError("no SDL display");
    return;
  }
  const Path path = static_cast<Path>(state.range(0));
  std::vector<SDL_Rect> rects = state.range(1) ? Scattered(static_cast<int>(state.range(1))) : std::vector<SDL_Rect>{{0, 0, kW, kH}};
  std::vector<uint32_t> frame32(kW * kH);
  std::vector<uint16_t> frame16(kW * kH);
  for (size_t i = 0; i < frame32.size(); ++i) {
    frame16[i] = static_cast<uint16_t>(i * 2654435761u >> 17);
    frame32[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool display = driver && std::strcmp(driver, "offscreen") && std::strcmp(driver, "dummy");
  SDL_Window* win = SDL_CreateWindow("path", 0, 0, kW, kH, SDL_WINDOW_HIDDEN);
  state.SetLabel(driver ? driver : "?");
  if (path == kWindowSurface) {
    SDL_Surface* surface = SDL_GetWindowSurface(win);
    if (!surface || surface->format->BytesPerPixel != 4) {
      state.SkipWithError("no 32-bit window surface");
      SDL_DestroyWindow(win);
      return;
    }
    for (auto _ : state) {
      for (const SDL_Rect& r : rects)
        for (int y = r.y; y < r.y + r.h; ++y)
          std::memcpy(static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch + r.x * 4,
                      frame32.data() + static_cast<size_t>(y) * kW + r.x, static_cast<size_t>(r.w) * 4);
      SDL_UpdateWindowSurfaceRects(win, rects.data(), static_cast<int>(rects.size()));
    }
  } else {
    SDL_Renderer* r = display ? SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!r) r = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
    SDL_RendererInfo info;
    SDL_GetRendererInfo(r, &info);
    state.SetLabel(std::string(driver ? driver : "?") + "/" + info.name);
    const bool wide = path != kTexture555;
    SDL_Texture* t = SDL_CreateTexture(r,
                                       path == kTexture32            ? SDL_PIXELFORMAT_RGB888
                                       : path == kTextureArgbNoBlend ? SDL_PIXELFORMAT_ARGB8888
                                                                     : SDL_PIXELFORMAT_RGB555,
                                       SDL_TEXTUREACCESS_STREAMING, kW, kH);
    if (path == kTextureArgbNoBlend) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    SDL_RenderSetLogicalSize(r, kW, kH);
    for (auto _ : state) {
      for (const SDL_Rect& rect : rects) {
        const size_t at = static_cast<size_t>(rect.y) * kW + rect.x;
        if (wide)
          SDL_UpdateTexture(t, &rect, frame32.data() + at, kW * 4);
        else
          SDL_UpdateTexture(t, &rect, frame16.data() + at, kW * 2);
      }
      SDL_RenderCopy(r, t, nullptr, nullptr);
      SDL_RenderPresent(r);
    }
    SDL_DestroyTexture(t);
    SDL_DestroyRenderer(r);
  }
  SDL_DestroyWindow(win);
}
BENCHMARK(BM_SdlPath)->ArgsProduct({{kTexture32, kTextureArgbNoBlend, kTexture555, kWindowSurface}, {20, 0}})->Unit(benchmark::kMicrosecond);

}  // namespace
