// Run-list sprite records made in code: from explicit runs (tests that need a
// particular or a broken record) or encoded from pixels with alpha (tests and
// the data-set builder).
#pragma once

#include <cstdint>
#include <vector>

namespace fixture {

struct SpriteRun {
  uint16_t row = 0;
  uint16_t first = 0;
  uint16_t last = 0;
  std::vector<uint8_t> data;  // the run's pixel data as stored
};

// Pixel data of a run, as stored for each run kind.
std::vector<uint8_t> ColorData(const std::vector<uint16_t>& colors555);
std::vector<uint8_t> ColorAlphaData(const std::vector<uint16_t>& colors555, const std::vector<uint8_t>& alphas);

// Header, opaque list, alpha list, in this order; the size field holds the
// record's length.
std::vector<uint8_t> MakeRunListSprite(int32_t width, int32_t height, int32_t kind,
                                       const std::vector<SpriteRun>& opaque, const std::vector<SpriteRun>& alpha);

struct SpritePixel {
  uint16_t color = 0;  // 555
  uint8_t alpha = 0;   // 0 transparent, 255 opaque
};

// Opaque runs from pixels of alpha 255, alpha runs from pixels of alpha
// 1..254, nothing for alpha 0; runs are maximal horizontal stretches, rows top
// first. A shadow sprite (kind 2) keeps only the alphas.
std::vector<uint8_t> EncodeRunListSprite(int32_t width, int32_t height, int32_t kind,
                                         const std::vector<SpritePixel>& pixels);

}  // namespace fixture
