// Run-list sprites and their alpha spans beside a plain per-pixel loop doing
// the same blend (d + ((alpha * a * (s - d)) >> 16) per channel) on the same
// run data, in pixels per second; and beside the spans as first written, one
// pixel at a time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "engine/graphics/buffer.h"
#include "engine/graphics/sprite.h"

namespace {

constexpr int32_t kRow = 4096;

struct Pixels {
  std::vector<uint8_t> colourAlpha;  // {u16 555, u8 alpha} per pixel, as in an alpha run
  std::vector<uint16_t> colours;
  std::vector<uint8_t> alphas;
  std::vector<uint16_t> dst;
  Pixels() : colourAlpha(3 * kRow), colours(kRow), alphas(kRow), dst(kRow) {
    std::mt19937 rng(5);
    for (int32_t i = 0; i < kRow; ++i) {
      colours[i] = static_cast<uint16_t>(rng() & 0x7FFF);
      alphas[i] = static_cast<uint8_t>(1 + rng() % 254);
      colourAlpha[3 * i] = static_cast<uint8_t>(colours[i]);
      colourAlpha[3 * i + 1] = static_cast<uint8_t>(colours[i] >> 8);
      colourAlpha[3 * i + 2] = alphas[i];
      dst[i] = static_cast<uint16_t>(rng() & 0x7FFF);
    }
  }
};

// The baseline: the normal-mode colour-and-alpha blend of a 555 run, written
// as one plain loop over its 3-byte records.
void PlainBlend555(const uint8_t* run, uint16_t* dst, int32_t n, int32_t a) {
  for (int32_t i = 0; i < n; ++i) {
    const int32_t s = run[3 * i] | run[3 * i + 1] << 8, aa = run[3 * i + 2] * a, d = dst[i];
    const int32_t dr = (d >> 10) & 31, dg = (d >> 5) & 31, db = d & 31;
    const int32_t r = dr + ((aa * (((s >> 10) & 31) - dr)) >> 16);
    const int32_t g = dg + ((aa * (((s >> 5) & 31) - dg)) >> 16);
    const int32_t b = db + ((aa * ((s & 31) - db)) >> 16);
    dst[i] = static_cast<uint16_t>((r & 31) << 10 | (g & 31) << 5 | (b & 31));
  }
}

void BM_PlainPerPixelBlend(benchmark::State& state) {
  Pixels p;
  for (auto _ : state) {
    PlainBlend555(p.colourAlpha.data(), p.dst.data(), kRow, 257);
    benchmark::DoNotOptimize(p.dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRow);
}
BENCHMARK(BM_PlainPerPixelBlend);

// The span as first written, one pixel at a time.
void BM_ColourAlphaSpanPixelByPixel(benchmark::State& state) {
  Pixels p;
  const GKBlendSpanSet set = GKGetPixelBlendSpanSet(0, GK_FORMAT_555);
  for (auto _ : state) {
    set.colorAlphaRun(p.colourAlpha.data(), p.dst.data(), kRow, 1.0f, 0);
    benchmark::DoNotOptimize(p.dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRow);
}
BENCHMARK(BM_ColourAlphaSpanPixelByPixel);

// One alpha run of kRow pixels: mode (0 normal, Additive, Lighten), format.
void BM_ColourAlphaSpan(benchmark::State& state) {
  Pixels p;
  const GKBlendSpanSet set = GKGetBlendSpanSet(static_cast<uint32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
  for (auto _ : state) {
    set.colorAlphaRun(p.colourAlpha.data(), p.dst.data(), kRow, 1.0f, 0);
    benchmark::DoNotOptimize(p.dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRow);
}
BENCHMARK(BM_ColourAlphaSpan)
    ->Args({0, GK_FORMAT_555})
    ->Args({0, GK_FORMAT_565})
    ->Args({GK_ADDITIVE, GK_FORMAT_555})
    ->Args({GK_LIGHTEN, GK_FORMAT_555});

void BM_ShadowAlphaSpan(benchmark::State& state) {
  Pixels p;
  const GKBlendSpanSet set = GKGetBlendSpanSet(0, GK_FORMAT_555);
  for (auto _ : state) {
    set.solidAlphaRun(p.alphas.data(), p.dst.data(), 0, 0, 0, kRow, 1.0f, 0);
    benchmark::DoNotOptimize(p.dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRow);
}
BENCHMARK(BM_ShadowAlphaSpan);

void BM_ColourSpanHalfTranslucent(benchmark::State& state) {
  Pixels p;
  const GKBlendSpanSet set = GKGetBlendSpanSet(0, GK_FORMAT_555);
  std::vector<uint8_t> colours(2 * kRow);
  std::memcpy(colours.data(), p.colours.data(), colours.size());
  for (auto _ : state) {
    set.colorRun(colours.data(), p.dst.data(), kRow, 0.5f, 0);
    benchmark::DoNotOptimize(p.dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRow);
}
BENCHMARK(BM_ColourSpanHalfTranslucent);

// A 64 x 64 sprite: a disc of opaque pixels with a soft edge about a fifth of
// the pixels wide, transparent corners.
std::vector<uint8_t> DiscSprite(int32_t size) {
  std::vector<uint8_t> opaque, alpha;
  auto put16 = [](std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
  };
  auto put32 = [&](std::vector<uint8_t>& v, uint32_t x) {
    put16(v, x);
    put16(v, x >> 16);
  };
  uint32_t opaqueRuns = 0, alphaRuns = 0;
  std::vector<uint8_t> opaqueBody, alphaBody;
  const float c = (size - 1) / 2.0f, inner = size * 0.38f, outer = size * 0.5f;
  for (int32_t y = 0; y < size; ++y) {
    int32_t x = 0;
    while (x < size) {
      auto coverage = [&](int32_t px) {
        const float dx = px - c, dy = y - c;
        const float d = dx * dx + dy * dy;
        if (d <= inner * inner) return 255;
        if (d >= outer * outer) return 0;
        return 128;
      };
      const int32_t k = coverage(x);
      if (k == 0) {
        ++x;
        continue;
      }
      const int32_t first = x;
      while (x < size && coverage(x) == k) ++x;
      std::vector<uint8_t>& body = k == 255 ? opaqueBody : alphaBody;
      (k == 255 ? opaqueRuns : alphaRuns)++;
      put16(body, static_cast<uint32_t>(y));
      put16(body, static_cast<uint32_t>(first));
      put16(body, static_cast<uint32_t>(x - 1));
      for (int32_t i = first; i < x; ++i) {
        put16(body, static_cast<uint32_t>((i * 33 + y * 7) & 0x7FFF));
        if (k != 255) body.push_back(static_cast<uint8_t>(40 + (i * 13) % 200));
      }
    }
  }
  put32(opaque, opaqueRuns);
  opaque.insert(opaque.end(), opaqueBody.begin(), opaqueBody.end());
  put32(alpha, alphaRuns);
  alpha.insert(alpha.end(), alphaBody.begin(), alphaBody.end());
  std::vector<uint8_t> r;
  const uint32_t alphaAt = 36 + static_cast<uint32_t>(opaque.size());
  put32(r, 36 + static_cast<uint32_t>(opaque.size() + alpha.size()));
  put32(r, 0);
  put32(r, 0);
  put32(r, static_cast<uint32_t>(size));
  put32(r, static_cast<uint32_t>(size));
  put32(r, 0);
  put32(r, GK_SPRITE_KIND_COLOR);
  put32(r, 36);
  put32(r, alphaAt);
  r.insert(r.end(), opaque.begin(), opaque.end());
  r.insert(r.end(), alpha.begin(), alpha.end());
  return r;
}

// Whole sprite draws: range(0) 0 inside the clip, 1 across its corner.
void BM_DrawRunListSprite64(benchmark::State& state) {
  std::vector<uint8_t> record = DiscSprite(64);
  GKBitmap bitmap;
  bitmap.width = bitmap.height = 64;
  bitmap.bytesPerPixel = 2;
  bitmap.bits = record.data();
  bitmap.flags = GK_SPRITE_KIND_COLOR;
  GKBuffer buffer(256, 256, 16, true);
  const int32_t at = state.range(0) ? 220 : 96;
  for (auto _ : state) {
    buffer.DrawRunListSprite(&bitmap, at, at, 1.0f, 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 64 * 64);
}
BENCHMARK(BM_DrawRunListSprite64)->Arg(0)->Arg(1);

// The baseline for a whole sprite: the same 64 x 64 pixels blended by the
// plain loop, 64 pixels a row.
void BM_PlainPerPixelBlend64x64(benchmark::State& state) {
  Pixels p;
  std::vector<uint16_t> dst(256 * 64);
  for (auto _ : state) {
    for (int32_t y = 0; y < 64; ++y) PlainBlend555(p.colourAlpha.data() + 3 * y * 64, dst.data() + y * 256, 64, 257);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 64 * 64);
}
BENCHMARK(BM_PlainPerPixelBlend64x64);

}  // namespace
