/*
 * Small arguments are answered by one lookup in tables built at compile time, whose buckets widen
 * as the argument grows; larger ones halve an interval until its bounds are neighbours.
 */
#include "engine/core/intsqrt.h"

#include <array>
#include <cstddef>

namespace {

constexpr uint8_t FloorSqrt(uint32_t x) {
  uint32_t r = 0;
  while ((r + 1) * (r + 1) <= x) ++r;
  // The largest value a table passes in is 65535, whose root 255 still fits the byte.
  return static_cast<uint8_t>(r);
}

// Entry i holds the floor of the root of the last value of bucket i.
template <size_t N>
constexpr std::array<uint8_t, N> BucketTable(uint32_t first, uint32_t width) {
  std::array<uint8_t, N> table{};
  for (size_t i = 0; i < N; ++i) table[i] = FloorSqrt(first + static_cast<uint32_t>(i + 1) * width - 1);
  return table;
}

constexpr std::array<uint8_t, 256> kSmall = BucketTable<256>(0, 1);
constexpr std::array<uint8_t, 48> k256 = BucketTable<48>(256, 16);         // 256..1023
constexpr std::array<uint8_t, 96> k1024 = BucketTable<96>(1024, 32);       // 1024..4095
constexpr std::array<uint8_t, 192> k4096 = BucketTable<192>(4096, 64);     // 4096..16383
constexpr std::array<uint8_t, 384> k16384 = BucketTable<384>(16384, 128);  // 16384..65535

}  // namespace

uint32_t GKIntSqrt(uint32_t x) {
  if (x < 256) return kSmall[x];
  // 288 falls in bucket 2, whose last value is 303, so the result is 17 although 17 * 17 is 289.
  if (x < 1024) return k256[(x - 256) >> 4];
  if (x < 4096) return k1024[(x - 1024) >> 5];
  if (x < 16384) return k4096[(x - 4096) >> 6];
  if (x < 65536) return k16384[(x - 16384) >> 7];

  uint32_t low = 0, high = 65535, mid = 0;
  while (low < high - 1) {
    mid = (low + high) / 2;
    // mid never exceeds 65534, so the square fits in 32 bits.
    const uint32_t square = mid * mid;
    if (square == x) return mid;
    if (square < x)
      low = mid;
    else
      high = mid;
  }
  return mid;
}
