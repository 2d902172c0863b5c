// Text of coverage glyphs: on 8-bit buffers through the colour cache beside
// the palette search per blended pixel that the cache saves; on 16-bit
// buffers beside 1-bit text of the same glyphs. 200 glyphs a run, as in a
// busy frame.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "engine/graphics/buffer.h"
#include "engine/graphics/font.h"
#include "engine/graphics/palette.h"
#include "pf/headless.h"

namespace {

struct Scene {
  explicit Scene(int32_t mode, int32_t bits) : buffer(400, 100, bits, true) {
    pf::headless::Reset();
    font = GKFont::Create(mode, "Fixed", 26, 400, false, false, 0);
    std::mt19937 rng(3);
    GKPaletteEntry e[256];
    for (auto& x : e) x = {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), 0};
    palette.CopyFrom(GKPalette(e, 0, 256));
    buffer.SetPalette(&palette);
    buffer.SetColor(bits == 8 ? 40 : (GK_COLOR_TAG15 | 0x7FFF));
    buffer.SetTranslucency(0.6f);
    for (int i = 0; i < 40; ++i) line += static_cast<char>('A' + i % 26);
  }
  ~Scene() {
    if (font) font->Remove();
    GKFont::SetColorCache(false, false);
  }
  void Draw() {
    for (int row = 0; row < 5; ++row) font->DrawText(&buffer, line.c_str(), 0, row * 20 - 6, -1);
  }
  GKBuffer buffer;
  GKPalette palette;
  GKFont* font = nullptr;
  std::string line;
};

void BM_CoverageText8Cached(benchmark::State& state) {
  Scene s(GK_FONT_MODE_GREY, 8);
  for (auto _ : state) s.Draw();
  state.SetItemsProcessed(state.iterations() * 200);
}

// What the cache saves: one nearest-colour search for every pixel that a
// glyph covers, as text without the cache would do.
void BM_CoverageText8SearchEveryPixel(benchmark::State& state) {
  Scene s(GK_FONT_MODE_GREY, 8);
  uint64_t covered = 0;
  for (int c = 0; c < 26; ++c) {
    const GKFontGlyph& g = s.font->GetGlyph(static_cast<uint8_t>('A' + c));
    for (uint32_t i = 0; i < uint32_t{g.width} * g.height; ++i) covered += s.font->GetBytes()[g.bitsOffset + i] != 0;
  }
  covered = covered * 200 / 26;
  for (auto _ : state) {
    int32_t sum = 0;
    for (uint64_t i = 0; i < covered; ++i)
      sum += s.palette.FindNearestColor({static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 3), 77, 0}, 10, 236);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 200);
}

void BM_CoverageText16(benchmark::State& state) {
  Scene s(GK_FONT_MODE_GREY, 16);
  for (auto _ : state) s.Draw();
  state.SetItemsProcessed(state.iterations() * 200);
}

void BM_OneBitText16(benchmark::State& state) {
  Scene s(GK_FONT_MODE_1BIT, 16);
  for (auto _ : state) s.Draw();
  state.SetItemsProcessed(state.iterations() * 200);
}

BENCHMARK(BM_CoverageText8Cached);
BENCHMARK(BM_CoverageText8SearchEveryPixel);
BENCHMARK(BM_CoverageText16);
BENCHMARK(BM_OneBitText16);

}  // namespace
