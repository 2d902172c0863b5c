// The description of a block of pixels that the drawing operations take. A
// GKBitmap does not own its pixels: the bitmap table, buffer or sprite file
// that filled it does.
#pragma once

#include <cstdint>

// flags
constexpr uint16_t GK_BITMAP_PACKED = 0x3;  // non-zero: a run-list sprite; the value is its kind
constexpr uint16_t GK_BITMAP_565 = 0x4;     // 16-bit pixels are 565, else 555

// Remap table of 1-byte bitmaps drawn on 16-bit buffers: entry i is the 16-bit
// pixel for index i, entry GK_REMAP_FORMAT the format of the 256 entries.
constexpr int32_t GK_REMAP_FORMAT = 256;
constexpr int32_t GK_REMAP_SIZE = 257;

struct GKBitmap {
  int16_t width = 0;
  int16_t height = 0;
  int16_t bytesPerPixel = 0;  // 1 indices, 2 16-bit pixels, 3 bytes red, green, blue
  int16_t stride = 0;         // bytes from one row to the next; rows run top to bottom
  uint8_t* bits = nullptr;    // top row; for a packed bitmap the run-list sprite record
  uint16_t* remap = nullptr;  // u16[257] or null
  uint16_t flags = 0;

  uint16_t PackedKind() const { return flags & GK_BITMAP_PACKED; }
  int32_t Format() const { return (flags & GK_BITMAP_565) ? 565 : 555; }
  uint8_t* PixelAddress(int32_t x, int32_t y) const {
    return bits + static_cast<intptr_t>(x) * bytesPerPixel + static_cast<intptr_t>(y) * stride;
  }
};
