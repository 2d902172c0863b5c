#include "tests/support/graphics/png_snapshot.h"

#include <png.h>

#include <cstdio>
#include <cstring>

#include "engine/graphics/buffer.h"
#include "engine/graphics/palette.h"

namespace fixture {

std::vector<uint8_t> BufferToRgb(const GKBuffer& buffer, const GKPalette* palette) {
  std::vector<uint8_t> rgb;
  const uint8_t* pixels = buffer.GetPixels();
  if (!pixels) return rgb;
  if (!palette) palette = buffer.GetOwnPalette();
  const int32_t w = buffer.GetWidth(), h = buffer.GetHeight(), bpp = buffer.GetBytesPerPixel();
  rgb.reserve(static_cast<size_t>(w) * h * 3);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = pixels + static_cast<size_t>(y) * buffer.GetStride();
    for (int32_t x = 0; x < w; ++x) {
      GKRgb c;
      if (bpp == 1) {
        if (palette) {
          const GKPaletteEntry* e = palette->GetEntry(row[x]);
          c = {e->red, e->green, e->blue};
        } else {
          c = {row[x], row[x], row[x]};
        }
      } else if (bpp == 2) {
        uint16_t p;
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
  if (rgb.empty()) return false;
  std::FILE* f = std::fopen(hostPath.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  const auto w = static_cast<png_uint_32>(buffer.GetWidth()), h = static_cast<png_uint_32>(buffer.GetHeight());
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (png_uint_32 y = 0; y < h; ++y) png_write_row(png, rgb.data() + static_cast<size_t>(y) * w * 3);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

}  // namespace fixture
