/*
 * Reverses byte order in place, both for plain arrays and for packed file headers. The array
 * functions share one routine that reverses fixed-width fields, while the header functions walk a
 * table of field widths, because one header mixes 2-byte and 4-byte fields. Applying the same swap
 * twice restores the data.
 */
#include "engine/core/byteswap.h"

#include <algorithm>

namespace {

// Reverses each width-byte field of count items in place.
void SwapFields(void* data, size_t width, size_t count) {
  if (!data) return;
  auto* bytes = static_cast<unsigned char*>(data);
  for (size_t i = 0; i < count; ++i, bytes += width) std::reverse(bytes, bytes + width);
}

// One header is a run of fields of the given widths.
void SwapLayout(void* headers, size_t count, const unsigned char* widths, size_t fields, size_t size) {
  if (!headers) return;
  auto* bytes = static_cast<unsigned char*>(headers);
  for (size_t i = 0; i < count; ++i, bytes += size) {
    unsigned char* field = bytes;
    for (size_t f = 0; f < fields; ++f) {
      std::reverse(field, field + widths[f]);
      field += widths[f];
    }
  }
}

// Each table lists field widths in file order, and their sum must equal the header size used as
// the stride: 2 + 4 + 2 + 2 + 4 = 14 here. Otherwise the second header of an array would be
// swapped from the wrong byte.
constexpr unsigned char kFileHeader[] = {2, 4, 2, 2, 4};
constexpr unsigned char kInfoHeader[] = {4, 4, 4, 2, 2, 4, 4, 4, 4, 4, 4};
constexpr unsigned char kWaveHeader[] = {4, 4, 4, 4, 4, 2, 2, 4, 4, 2, 2, 4, 4};

}  // namespace

void GKSwap16(uint16_t* values, size_t count) { SwapFields(values, 2, count); }
void GKSwap16(int16_t* values, size_t count) { SwapFields(values, 2, count); }
void GKSwap32(uint32_t* values, size_t count) { SwapFields(values, 4, count); }
void GKSwap32(int32_t* values, size_t count) { SwapFields(values, 4, count); }
void GKSwap32(float* values, size_t count) { SwapFields(values, 4, count); }
void GKSwap64(uint64_t* values, size_t count) { SwapFields(values, 8, count); }
// Three pairs are swapped as six separate values, so the two halves of a pair keep their places.
void GKSwap32Pairs(uint32_t (*pairs)[2], size_t count) { SwapFields(pairs, 4, count * 2); }

void GKSwapBitmapFileHeader(void* headers, size_t count) {
  SwapLayout(headers, count, kFileHeader, sizeof kFileHeader, GK_BITMAP_FILE_HEADER_SIZE);
}
void GKSwapBitmapInfoHeader(void* headers, size_t count) {
  SwapLayout(headers, count, kInfoHeader, sizeof kInfoHeader, GK_BITMAP_INFO_HEADER_SIZE);
}
void GKSwapWaveHeader(void* headers, size_t count) {
  SwapLayout(headers, count, kWaveHeader, sizeof kWaveHeader, GK_WAVE_HEADER_SIZE);
}
