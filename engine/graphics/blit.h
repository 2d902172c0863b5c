// The pixel kernels behind bitmap drawing and rectangle filling, reached only
// through tables of 32 entries indexed by five draw-mode flags of the
// destination (bit 0 Transparent, 1 Remapped, 2 ZBuffering, 3 Translucent,
// 4 XOR'd). An empty entry (null) is a combination that is not supported: the
// drawing operation then draws nothing. Kernels are never called with a width
// or row count of 0 or less. Pointers are byte addresses and need no
// alignment; skips and steps are in bytes and may be negative.
#pragma once

#include <cstddef>
#include <cstdint>

// Kernel index bits.
constexpr uint32_t GK_KERNEL_T = 0x1;   // Transparent
constexpr uint32_t GK_KERNEL_R = 0x2;   // Remapped
constexpr uint32_t GK_KERNEL_Z = 0x4;   // ZBuffering (behind)
constexpr uint32_t GK_KERNEL_L = 0x8;   // Translucent (checker)
constexpr uint32_t GK_KERNEL_X = 0x10;  // XOR'd

// Plain form (16-to-16, 8-to-16 forward and mirrored, 8-to-8): width pixels a
// row, rows rows; after each row srcSkip and dstSkip are added.
struct GKPlainBlit {
  uint8_t* dst = nullptr;
  const uint8_t* src = nullptr;
  int32_t width = 0;
  int32_t rows = 0;
  intptr_t srcSkip = 0;
  intptr_t dstSkip = 0;
  uint32_t mirror = 0;              // 16-to-16 and 8-to-8: bit 0 reads the source right to left
  const uint16_t* remap = nullptr;  // 8-to-16: the bitmap's remap table (entries 0-255)
  uint32_t parity = 0;              // (X + Y) & 1 of the first destination pixel
};

// Turned form (8-to-8 turned): the source moves by srcStepPixel per pixel and
// by srcStepRow at the end of a row; the destination always moves right.
struct GKTurnedBlit {
  uint8_t* dst = nullptr;
  const uint8_t* src = nullptr;
  int32_t width = 0;
  int32_t rows = 0;
  intptr_t srcStepPixel = 0;
  intptr_t srcStepRow = 0;
  intptr_t dstSkip = 0;
  uint32_t parity = 0;
};

// Scaled form (16-to-16, 8-to-16 forward and mirrored, 8-to-8 scaled). The
// full source and destination sizes fix the scale; the remaining sizes are
// accepted and not used.
struct GKScaledBlit {
  const uint8_t* src = nullptr;  // first source pixel sampled
  intptr_t srcRowStep = 0;       // the bitmap stride, negative when mirrored vertically
  int32_t remainingWidth = 0;
  int32_t remainingHeight = 0;
  int32_t srcWidth = 0;
  int32_t srcHeight = 0;
  uint8_t* dst = nullptr;
  intptr_t dstSkip = 0;
  int32_t visibleWidth = 0;
  int32_t visibleRows = 0;
  int32_t dstWidth = 0;
  int32_t dstHeight = 0;
  int32_t cutLeft = 0;
  int32_t cutTop = 0;
  uint32_t mirror = 0;              // 16-to-16 and 8-to-8: bit 0 moves the destination left
  const uint16_t* remap = nullptr;  // 8-to-16
  uint32_t parity = 0;
};

// Scaled turned form (8-to-8): the drawn area is drawnWidth wide and
// drawnHeight tall; a destination row reads down a source column.
struct GKScaledTurnedBlit {
  const uint8_t* src = nullptr;
  intptr_t stride = 0;
  int32_t remainingWidth = 0;
  int32_t remainingHeight = 0;
  int32_t srcWidth = 0;
  int32_t srcHeight = 0;
  uint8_t* dst = nullptr;
  intptr_t dstStep = 0;
  int32_t visibleRows = 0;
  int32_t visibleWidth = 0;
  int32_t drawnHeight = 0;
  int32_t drawnWidth = 0;
  int32_t cutTop = 0;
  int32_t cutLeft = 0;
  uint32_t mirror = 0;  // bit 0 moves the destination left
  uint32_t parity = 0;
};

// Fill form: colour is a 16-bit pixel or an 8-bit index.
struct GKFillBlit {
  uint8_t* dst = nullptr;
  intptr_t dstSkip = 0;
  int32_t width = 0;
  int32_t rows = 0;
  uint32_t color = 0;
  uint32_t parity = 0;
};

template <typename Args>
struct BlitKernelTable {
  using Kernel = void (*)(const Args&);
  Kernel entries[32];
  Kernel operator[](uint32_t index) const { return entries[index & 31]; }
};

extern const BlitKernelTable<GKPlainBlit> GKBlit16To16;
extern const BlitKernelTable<GKScaledBlit> GKBlit16To16Scaled;
extern const BlitKernelTable<GKPlainBlit> GKBlit8To16;
extern const BlitKernelTable<GKPlainBlit> GKBlit8To16Mirrored;
extern const BlitKernelTable<GKScaledBlit> GKBlit8To16Scaled;
extern const BlitKernelTable<GKScaledBlit> GKBlit8To16ScaledMirrored;
extern const BlitKernelTable<GKPlainBlit> GKBlit8To8;
extern const BlitKernelTable<GKScaledBlit> GKBlit8To8Scaled;
extern const BlitKernelTable<GKTurnedBlit> GKBlit8To8Turned;
extern const BlitKernelTable<GKScaledTurnedBlit> GKBlit8To8ScaledTurned;
extern const BlitKernelTable<GKFillBlit> GKFill16;
extern const BlitKernelTable<GKFillBlit> GKFill8;

// Every kernel with Remapped on 1-byte indices (and the 8-bit fill colour)
// passes the index through it first; the identity at start.
extern uint8_t GKIndexRemapTable[256];
// Tests: the identity again.
void GKResetIndexRemapTable();
