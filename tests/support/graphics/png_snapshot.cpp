/*
 * Turns a buffer of 1, 2 or 3 bytes per pixel into plain RGB triples and hands them to the PNG
 * writer. BufferToRgb does the conversion, and its empty result is how WritePngSnapshot learns
 * that there is nothing to write.
 */
#include "tests/support/graphics/png_snapshot.h"

#include <cstring>

#include "engine/graphics/buffer.h"
#include "engine/graphics/palette.h"
#include "pf/png.h"

namespace fixture {

std::vector<uint8_t> BufferToRgb(const GKBuffer& buffer, const GKPalette* palette) {
  std::vector<uint8_t> rgb;
  const uint8_t* pixels = buffer.GetPixels();
  if (!pixels) return rgb;
  if (!palette) palette = buffer.GetOwnPalette();
  const int32_t w = buffer.GetWidth(), h = buffer.GetHeight(), bpp = buffer.GetBytesPerPixel();
  rgb.reserve(static_cast<size_t>(w) * h * 3);
  for (int32_t y = 0; y < h; ++y) {
    // Rows are found by the stride, which need not equal width times bytes per pixel.
    const uint8_t* row = pixels + static_cast<size_t>(y) * buffer.GetStride();
    for (int32_t x = 0; x < w; ++x) {
      GKRgb c;
      if (bpp == 1) {
        if (palette) {
          const GKPaletteEntry* e = palette->GetEntry(row[x]);
          c = {e->red, e->green, e->blue};
        } else {
          // Without any palette the index itself is shown as a grey level.
          c = {row[x], row[x], row[x]};
        }
      } else if (bpp == 2) {
        uint16_t p;
        // Copied rather than read through a uint16_t pointer, which would need an aligned address.
        std::memcpy(&p, row + 2 * x, 2);
        c = GKUnpackPixel(p, buffer.GetPixelFormat());
      } else if (bpp == 3) {
        c = {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
      }
      rgb.push_back(c.red);
      rgb.push_back(c.green);
      rgb.push_back(c.blue);
    }
  }
  return rgb;
}

bool WritePngSnapshot(const GKBuffer& buffer, const std::string& hostPath, const GKPalette* palette) {
  const std::vector<uint8_t> rgb = BufferToRgb(buffer, palette);
  return !rgb.empty() && pf::png::WriteRgb(hostPath, buffer.GetWidth(), buffer.GetHeight(), rgb.data());
}

}  // namespace fixture
