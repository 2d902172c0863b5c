/*
 * Checks the in-place byte swapping of 16, 32 and 64-bit values and of three header layouts. The
 * count given to a swap is in whole values, pairs or headers, not bytes. One test compares against
 * written-out results, while the other builds its expected bytes from a list of field widths.
 */
#include "engine/core/byteswap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(ByteSwap, Values) {
  uint16_t u16[] = {0x1234, 0xABCD};
  int16_t s16[] = {0x0180};
  uint32_t u32[] = {0x11223344, 0xAABBCCDD};
  int32_t s32[] = {0x01020380};
  uint64_t u64[] = {0x0102030405060708ull};
  uint32_t pairs[2][2] = {{0x01020304, 0x05060708}, {0x0A0B0C0D, 0x11121314}};
  GKSwap16(u16, 2);
  GKSwap16(s16, 1);
  GKSwap32(u32, 1);  // only the first
  GKSwap32(s32, 1);
  GKSwap64(u64, 1);
  // Two pairs, so four values: each is swapped where it stands and the pair keeps its order.
  GKSwap32Pairs(pairs, 2);
  EXPECT_EQ(u16[0], 0x3412);
  EXPECT_EQ(u16[1], 0xCDAB);
  EXPECT_EQ(s16[0], static_cast<int16_t>(0x8001));
  EXPECT_EQ(u32[0], 0x44332211u);
  EXPECT_EQ(u32[1], 0xAABBCCDDu);
  EXPECT_EQ(s32[0], static_cast<int32_t>(0x80030201));
  EXPECT_EQ(u64[0], 0x0807060504030201ull);
  EXPECT_EQ(pairs[0][1], 0x08070605u);
  EXPECT_EQ(pairs[1][0], 0x0D0C0B0Au);
  EXPECT_EQ(pairs[1][1], 0x14131211u);

  float f = 1.0f;  // 0x3F800000
  GKSwap32(&f, 1);
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  EXPECT_EQ(bits, 0x0000803Fu);

  // A null pointer must be ignored even with a count of 4.
  GKSwap32(static_cast<uint32_t*>(nullptr), 4);
  GKSwap16(u16, 0);
  EXPECT_EQ(u16[0], 0x3412);
}

// Each header: the field widths, swapped in place on an unaligned copy.
TEST(ByteSwap, HeaderLayouts) {
  struct Case {
    void (*swap)(void*, size_t);
    std::vector<int> widths;
  };
  const Case cases[] = {
      {GKSwapBitmapFileHeader, {2, 4, 2, 2, 4}},
      {GKSwapBitmapInfoHeader, {4, 4, 4, 2, 2, 4, 4, 4, 4, 4, 4}},
      {GKSwapWaveHeader, {4, 4, 4, 4, 4, 2, 2, 4, 4, 2, 2, 4, 4}},
  };
  for (const Case& c : cases) {
    size_t size = 0;
    for (int w : c.widths) size += static_cast<size_t>(w);
    // The extra leading byte puts the first header at an odd offset and must itself stay
    // unchanged.
    std::vector<unsigned char> bytes(1 + 2 * size), expected(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i);
    expected = bytes;
    for (size_t h = 0; h < 2; ++h) {
      size_t at = 1 + h * size;
      for (int w : c.widths) {
        // Mirrors one field: with widths 2 and 4 from offset 1, bytes 1 2 become 2 1 and bytes 3 4
        // 5 6 become 6 5 4 3.
        for (int b = 0; b < w; ++b) expected[at + static_cast<size_t>(b)] = bytes[at + static_cast<size_t>(w - 1 - b)];
        at += static_cast<size_t>(w);
      }
    }
    c.swap(bytes.data() + 1, 2);
    EXPECT_EQ(bytes, expected) << size;
  }
}

}  // namespace
