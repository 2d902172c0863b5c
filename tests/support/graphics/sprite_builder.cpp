/*
 * Builds run-list sprite records in two layers. EncodeRunListSprite cuts pixels into opaque and
 * alpha runs and passes them to MakeRunListSprite, which lays out header and lists without
 * checking the runs, so tests can also call it directly with runs of their own.
 */
#include "tests/support/graphics/sprite_builder.h"

#include "tests/support/graphics/bytes.h"

namespace fixture {

std::vector<uint8_t> ColorData(const std::vector<uint16_t>& colors555) {
  Bytes b;
  for (uint16_t c : colors555) b.U16(c);
  return b.Data();
}

std::vector<uint8_t> ColorAlphaData(const std::vector<uint16_t>& colors555, const std::vector<uint8_t>& alphas) {
  Bytes b;
  // Missing alphas become 0; surplus ones are ignored.
  for (size_t i = 0; i < colors555.size(); ++i) b.U16(colors555[i]).U8(i < alphas.size() ? alphas[i] : 0);
  return b.Data();
}

namespace {

void PutList(Bytes& b, const std::vector<SpriteRun>& runs) {
  b.U32(static_cast<uint32_t>(runs.size()));
  for (const SpriteRun& r : runs) b.U16(r.row).U16(r.first).U16(r.last).Raw(r.data);
}

}  // namespace

std::vector<uint8_t> MakeRunListSprite(int32_t width, int32_t height, int32_t kind,
                                       const std::vector<SpriteRun>& opaque, const std::vector<SpriteRun>& alpha) {
  Bytes body;
  PutList(body, opaque);
  // Offsets count from the record's start, past the header of nine 4-byte fields. An empty opaque
  // list is just its count, which puts the alpha list at 40.
  const size_t alphaAt = 36 + body.Size();
  PutList(body, alpha);
  Bytes b;
  b.U32(static_cast<uint32_t>(36 + body.Size())).U32(0).U32(0);
  b.U32(static_cast<uint32_t>(width)).U32(static_cast<uint32_t>(height)).U32(0);
  b.U32(static_cast<uint32_t>(kind)).U32(36).U32(static_cast<uint32_t>(alphaAt));
  b.Raw(body.Data());
  return b.Data();
}

std::vector<uint8_t> EncodeRunListSprite(int32_t width, int32_t height, int32_t kind,
                                         const std::vector<SpritePixel>& pixels) {
  std::vector<SpriteRun> opaque, alpha;
  const bool shadow = kind == 2;
  for (int32_t y = 0; y < height; ++y) {
    int32_t x = 0;
    while (x < width) {
      const SpritePixel& p = pixels[static_cast<size_t>(y) * width + x];
      if (p.alpha == 0) {
        ++x;
        continue;
      }
      const bool full = p.alpha == 255;
      SpriteRun run;
      run.row = static_cast<uint16_t>(y);
      run.first = static_cast<uint16_t>(x);
      Bytes data;
      while (x < width) {
        const SpritePixel& q = pixels[static_cast<size_t>(y) * width + x];
        // Alphas 255, 255, 128, 0 give an opaque run 0 to 1 and an alpha run 2 to 2. The first
        // pixel always passes this test, so x moves on and no run is empty.
        if (q.alpha == 0 || (q.alpha == 255) != full) break;
        // An opaque shadow run therefore stores no data, only its row and ends.
        if (!shadow) data.U16(q.color);
        if (!full) data.U8(q.alpha);
        ++x;
      }
      run.last = static_cast<uint16_t>(x - 1);
      run.data = data.Data();
      (full ? opaque : alpha).push_back(std::move(run));
    }
  }
  return MakeRunListSprite(width, height, kind, opaque, alpha);
}

}  // namespace fixture
