// Run-list sprite records over arbitrary bytes: a record the check accepts is
// drawn in every blend mode, both formats and all mirrors, inside, across and
// outside the clip, and must stay inside its buffer and its record (the record
// is copied to a block of exactly its size).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/graphics/buffer.h"
#include "engine/graphics/sprite.h"
#include "pf/headless.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pf::headless::Reset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!GKCheckRunListSprite(data, size)) return 0;
  std::vector<uint8_t> record(data, data + size);
  GKRunListSprite h;
  GKRunListSprite::ReadHeader(record.data(), record.size(), h);
  GKBitmap bitmap;
  bitmap.width = static_cast<int16_t>(h.width);
  bitmap.height = static_cast<int16_t>(h.height);
  bitmap.bytesPerPixel = 2;
  bitmap.bits = record.data();
  bitmap.flags = static_cast<uint16_t>(h.kind);
  const int32_t w = h.width > 64 ? 64 : h.width, hh = h.height > 64 ? 64 : h.height;
  GKBuffer b(w + 8, hh + 8, 16, true);
  b.SetSpriteColor(200, 100, 50);
  const uint32_t modes[] = {0, GK_ADDITIVE, GK_LIGHTEN};
  for (int32_t format : {GK_FORMAT_555, GK_FORMAT_565}) {
    b.SetPixelFormat(format);
    for (uint32_t mode : modes) {
      b.ClearFlags(GK_ADDITIVE | GK_LIGHTEN);
      b.SetFlags(mode);
      for (uint32_t flags = 0; flags < 4; ++flags) {
        b.DrawRunListSprite(&bitmap, 4, 4, 1.0f, flags);
        b.DrawRunListSprite(&bitmap, -h.width / 2, -h.height / 2, 0.5f, flags);
        b.DrawRunListSprite(&bitmap, w + 8 - 1, hh + 8 - 1, 0.25f, flags);
        b.DrawRunListSprite(&bitmap, -h.width, 0, 1.0f, flags);
      }
    }
  }
  GKResetCurrentBuffer();
  return 0;
}
