// Helpers the bitmap-table readers and writers share (bitmaptable.cpp,
// bmpfile.cpp): little-endian fields, cell sizes, and the plausibility test
// that keeps a small hostile file from asking for huge blocks.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/graphics/bitmap.h"

class GKFile;
class GKPalette;

namespace gk_table {

inline uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
inline void PutU16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) {
  PutU16(p, v);
  PutU16(p + 2, v >> 16);
}

// Width x bytes per pixel rounded up to 4 (width <= 32767, so no overflow).
inline int32_t StrideOf(int32_t width, int32_t bytesPerPixel) { return (width * bytesPerPixel + 3) & ~3; }

// Sizes a GKBitmap can hold: 0..32767 each, the stride within 16 bits.
bool CellSizeFits(int32_t width, int32_t height, int32_t bytesPerPixel);

// True when bytes bytes (0 is fine) were read.
bool ReadExactly(GKFile& file, void* buffer, int32_t bytes);
// Bytes between the position and the end of the file (or entry).
int32_t BytesLeft(GKFile& file);

// A compressed block decodes to at most about 31 times its payload (a 2-byte
// match token and a flag bit give 66 bytes).
constexpr uint64_t kMaxBlockExpansion = 32;
constexpr uint64_t kBlockSlack = 64;
// Whether rawBytes of decoded data could come from what is left of the file.
bool CouldHold(GKFile& file, uint64_t rawBytes);

// Sends a progress report; false when the receiver asked to stop.
bool Report(int32_t total, int32_t current);

// Gives cell the pixels read for it, flags clear; an 8-bit cell remaps
// through the palette when there is one.
void SetCellPixels(GKBitmap& cell, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                   uint8_t* pixels, GKPalette* palette);

// A cell's height x stride bytes as 555 pixels: the cell's own bytes, or a
// narrowed copy in scratch for a 565 cell (the files carry no format).
const uint8_t* CellBytesAs555(const GKBitmap& cell, std::vector<uint8_t>& scratch);

}  // namespace gk_table
