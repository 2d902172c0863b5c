// ".pal" reading over arbitrary bytes: a refused file leaves the palette as it
// was; an accepted one writes back and reads again to the same entries.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/graphics/palette.h"
#include "tests/fuzz/fuzz_require.h"

using fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GKPalette p;
  const bool ok = p.ReadFromMemory(data, size, "fuzz.pal");
  if (!ok) {
    Require(p.Equals(GKPalette()));
    return 0;
  }
  uint8_t out[GK_PALETTE_FILE_SIZE];
  p.WriteToMemory(out);
  GKPalette q;
  Require(q.ReadFromMemory(out, sizeof out, "again.pal"));
  Require(q.Equals(p));
  Require(std::memcmp(q.Entries(), p.Entries(), 256 * sizeof(GKPaletteEntry)) == 0);
  return 0;
}
