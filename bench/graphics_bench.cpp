// Blits of GKBuffer beside SDL2's SDL_BlitSurface doing the same work on the
// same pixels, and beside memcpy of the same bytes; dirty-list adds beside a
// plain vector of rectangles. Every blit goes into an 800 x 600 buffer: the
// small ones over a grid of places, half of them at odd columns (unaligned
// for 32-bit words); colour keys on a sprite-like picture (opaque inside a
// transparent border, as the game's sprites), not on noise.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <random>
#include <vector>

#include "engine/graphics/buffer.h"
#include "engine/graphics/dirty.h"
#include "engine/graphics/palette.h"

namespace {

struct Size {
  int w, h;
};
constexpr Size kSizes[] = {{32, 32}, {128, 128}, {800, 600}};

enum class Work { Copy16, ColorKey16, Index8To16 };

constexpr int kDstW = 800, kDstH = 600;

// The pixels of one run: a source bitmap (16-bit 555 or 8-bit with a
// palette) and a 16-bit 800 x 600 destination buffer, with SDL surfaces over
// the very same memory, and the places the bitmap is drawn at.
struct Scene {
  Scene(Work work, int w, int h) : dst(kDstW, kDstH, 16, true) {
    std::mt19937 rng(7);
    const int bpp = work == Work::Index8To16 ? 1 : 2;
    const int stride = (w * bpp + 3) & ~3;
    src.resize(static_cast<size_t>(stride) * h);
    // Sprite-like: an opaque ellipse of varied colours (never the key 0) in a
    // transparent border.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.5;
        const bool inside = work != Work::ColorKey16 || dx * dx + dy * dy < 0.2;
        const uint32_t v = inside ? 1 + rng() % 0x7FFE : 0;
        if (bpp == 1) {
          src[static_cast<size_t>(y) * stride + x] = static_cast<uint8_t>(rng());
        } else {
          src[static_cast<size_t>(y) * stride + 2 * x] = static_cast<uint8_t>(v);
          src[static_cast<size_t>(y) * stride + 2 * x + 1] = static_cast<uint8_t>(v >> 8);
        }
      }
    GKPaletteEntry e[256];
    for (auto& x : e) x = {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), 0};
    palette = std::make_unique<GKPalette>(e, 0, 256);
    bitmap.width = static_cast<int16_t>(w);
    bitmap.height = static_cast<int16_t>(h);
    bitmap.bytesPerPixel = static_cast<int16_t>(bpp);
    bitmap.stride = static_cast<int16_t>(stride);
    bitmap.bits = src.data();
    bitmap.remap = bpp == 1 ? palette->GetRemapTable() : nullptr;
    dst.ClearFlags(GK_TRANSPARENT);
    if (work == Work::ColorKey16) dst.SetFlags(GK_TRANSPARENT);
    // A grid of places covering the buffer, every other one a column further
    // (odd: not on a 4-byte boundary).
    if (w == kDstW) {
      places.push_back({0, 0, w, h});
    } else {
      int i = 0;
      for (int y = 0; y + h <= kDstH; y += h)
        for (int x = 0; x + w + 1 <= kDstW; x += w + 1, ++i) places.push_back({x + (i % 2), y, w, h});
    }

    sdlDst = SDL_CreateRGBSurfaceWithFormatFrom(dst.GetPixels(), kDstW, kDstH, 16, dst.GetStride(),
                                                SDL_PIXELFORMAT_RGB555);
    sdlSrc = SDL_CreateRGBSurfaceWithFormatFrom(src.data(), w, h, bpp * 8, stride,
                                                bpp == 1 ? SDL_PIXELFORMAT_INDEX8 : SDL_PIXELFORMAT_RGB555);
    if (bpp == 1) {
      SDL_Color colors[256];
      for (int i = 0; i < 256; ++i) colors[i] = {e[i].red, e[i].green, e[i].blue, 255};
      SDL_SetPaletteColors(sdlSrc->format->palette, colors, 0, 256);
    }
    if (work == Work::ColorKey16) SDL_SetColorKey(sdlSrc, SDL_TRUE, 0);
  }
  ~Scene() {
    SDL_FreeSurface(sdlSrc);
    SDL_FreeSurface(sdlDst);
  }
  int64_t Pixels() const { return static_cast<int64_t>(places.size()) * bitmap.width * bitmap.height; }
  std::vector<uint8_t> src;
  std::unique_ptr<GKPalette> palette;
  GKBitmap bitmap;
  GKBuffer dst;
  std::vector<SDL_Rect> places;
  SDL_Surface* sdlSrc = nullptr;
  SDL_Surface* sdlDst = nullptr;
};

void SetCounters(benchmark::State& state, int w, int h, int64_t pixels) {
  state.SetItemsProcessed(state.iterations() * pixels);
  state.SetBytesProcessed(state.iterations() * pixels * 2);
  state.SetLabel(std::to_string(w) + "x" + std::to_string(h));
}

template <Work W>
void BM_Gearkit(benchmark::State& state) {
  const Size s = kSizes[state.range(0)];
  Scene scene(W, s.w, s.h);
  for (auto _ : state) {
    for (const SDL_Rect& at : scene.places) scene.dst.Draw(&scene.bitmap, at.x, at.y, 0);
    benchmark::ClobberMemory();
  }
  SetCounters(state, s.w, s.h, scene.Pixels());
}

template <Work W>
void BM_SDL(benchmark::State& state) {
  const Size s = kSizes[state.range(0)];
  Scene scene(W, s.w, s.h);
  for (auto _ : state) {
    for (SDL_Rect at : scene.places) SDL_BlitSurface(scene.sdlSrc, nullptr, scene.sdlDst, &at);
    benchmark::ClobberMemory();
  }
  SetCounters(state, s.w, s.h, scene.Pixels());
}

// memcpy of the same rows at the same places.
void BM_Memcpy(benchmark::State& state) {
  const Size s = kSizes[state.range(0)];
  Scene scene(Work::Copy16, s.w, s.h);
  const size_t row = static_cast<size_t>(s.w) * 2;
  uint8_t* dst = scene.dst.GetPixels();
  const intptr_t stride = scene.dst.GetStride();
  for (auto _ : state) {
    for (const SDL_Rect& at : scene.places)
      for (int y = 0; y < s.h; ++y)
        std::memcpy(dst + (at.y + y) * stride + at.x * 2, scene.src.data() + y * scene.bitmap.stride, row);
    benchmark::ClobberMemory();
  }
  SetCounters(state, s.w, s.h, scene.Pixels());
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int i = 0; i < 3; ++i) b->Arg(i);
}

BENCHMARK(BM_Memcpy)->Apply(Sizes);
BENCHMARK(BM_Gearkit<Work::Copy16>)->Name("BM_Copy16/Gearkit")->Apply(Sizes);
BENCHMARK(BM_SDL<Work::Copy16>)->Name("BM_Copy16/SDL")->Apply(Sizes);
BENCHMARK(BM_Gearkit<Work::ColorKey16>)->Name("BM_ColorKey16/Gearkit")->Apply(Sizes);
BENCHMARK(BM_SDL<Work::ColorKey16>)->Name("BM_ColorKey16/SDL")->Apply(Sizes);
BENCHMARK(BM_Gearkit<Work::Index8To16>)->Name("BM_Index8To16/Gearkit")->Apply(Sizes);
BENCHMARK(BM_SDL<Work::Index8To16>)->Name("BM_Index8To16/SDL")->Apply(Sizes);

// ---- Dirty lists -----------------------------------------------------------------

std::vector<GKRect> FrameRects(int n) {
  std::mt19937 rng(11);
  std::vector<GKRect> r;
  for (int i = 0; i < n; ++i)
    r.emplace_back(static_cast<int32_t>(rng() % 780), static_cast<int32_t>(rng() % 580),
                   static_cast<int32_t>(4 + rng() % 40), static_cast<int32_t>(4 + rng() % 40));
  return r;
}

void BM_DirtyAdd(benchmark::State& state, uint32_t flags) {
  const std::vector<GKRect> rects = FrameRects(static_cast<int>(state.range(0)));
  GKDirty list(flags);
  const GKRect clip(0, 0, 800, 600);
  for (auto _ : state) {
    for (const GKRect& r : rects) list.AddRect(r, &clip);
    benchmark::DoNotOptimize(list.GetArea());
    list.Clear();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_VectorOfRects(benchmark::State& state) {
  const std::vector<GKRect> rects = FrameRects(static_cast<int>(state.range(0)));
  std::vector<GKRect> list;
  for (auto _ : state) {
    for (const GKRect& r : rects) list.push_back(r);
    benchmark::DoNotOptimize(list.data());
    list.clear();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_VectorOfRects)->Arg(50)->Arg(200)->Arg(1000);
BENCHMARK_CAPTURE(BM_DirtyAdd, plain, GK_DIRTY_HEAD)->Arg(50)->Arg(200)->Arg(1000);
BENCHMARK_CAPTURE(BM_DirtyAdd, merge, GK_DIRTY_BUFFER_LIST)->Arg(50)->Arg(200)->Arg(1000);
BENCHMARK_CAPTURE(BM_DirtyAdd, trim_merge, GK_DIRTY_BUFFER_LIST | GK_DIRTY_TRIM)->Arg(50)->Arg(200)->Arg(1000);

}  // namespace
