// Cursor files over arbitrary bytes: a decoded image is within its limits, its
// hot spot inside it, and decoding is a function of the bytes.
#include <cstddef>
#include <cstdint>

#include "pf/input.h"
#include "tests/fuzz/fuzz_require.h"

using fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pf::CursorImage img;
  if (!pf::DecodeCursorFile(data, size, img)) {
    Require(img.pixels.empty());
    return 0;
  }
  Require(img.width > 0 && img.width <= 256 && img.height > 0 && img.height <= 256);
  Require(img.pixels.size() == static_cast<size_t>(img.width) * static_cast<size_t>(img.height));
  Require(img.hotX >= 0 && img.hotX < img.width && img.hotY >= 0 && img.hotY < img.height);
  pf::CursorImage again;
  Require(pf::DecodeCursorFile(data, size, again) && again.pixels == img.pixels);
  return 0;
}
