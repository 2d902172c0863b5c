// Byte-order swaps in place over arrays of count items. A null array or a
// count of 0 does nothing.
#pragma once

#include <cstddef>
#include <cstdint>

void GKSwap16(uint16_t* values, size_t count);
void GKSwap16(int16_t* values, size_t count);
void GKSwap32(uint32_t* values, size_t count);
void GKSwap32(int32_t* values, size_t count);
void GKSwap32(float* values, size_t count);
void GKSwap64(uint64_t* values, size_t count);
// Pairs of 32-bit values (both halves of each pair swapped).
void GKSwap32Pairs(uint32_t (*pairs)[2], size_t count);

// Header layouts, field by field; the headers need not be aligned.
constexpr size_t GK_BITMAP_FILE_HEADER_SIZE = 14;  // u16, u32, u16, u16, u32
constexpr size_t GK_BITMAP_INFO_HEADER_SIZE = 40;  // three u32, two u16, six u32
constexpr size_t GK_WAVE_HEADER_SIZE = 44;         // five u32, two u16, two u32, two u16, two u32
void GKSwapBitmapFileHeader(void* headers, size_t count);
void GKSwapBitmapInfoHeader(void* headers, size_t count);
void GKSwapWaveHeader(void* headers, size_t count);
