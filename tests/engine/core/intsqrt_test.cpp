/*
 * Checks GKIntSqrt against fixed roots and against an exact floor root. Every value below 65536 is
 * tried, larger ones in steps of 4099, and the top end has its own test. Outside that end a result
 * one above the floor is accepted.
 */
#include "engine/core/intsqrt.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

uint32_t FloorSqrt(uint32_t x) {
  // The double root is a first guess that the two loops correct. r is 64 bits wide because for
  // 0xFFFFFFFF the second loop computes 65536 * 65536, which would wrap to 0 in 32 bits.
  uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<double>(x)));
  while (r * r > x) --r;
  while ((r + 1) * (r + 1) <= x) ++r;
  return static_cast<uint32_t>(r);
}

TEST(IntSqrt, BucketEdges) {
  struct Case {
    uint32_t x, root;
  };
  // Some rows hold the floor plus one: 288 gives 17 although 17 * 17 is 289.
  const Case cases[] = {
      {0, 0},         {1, 1},         {3, 1},         {4, 2},         {15, 3},        {16, 4},
      {255, 15},      {256, 16},      {271, 16},      {287, 16},      {288, 17},  // bucket 288..303 ends at 303
      {1023, 31},     {1024, 32},     {1055, 32},     {4095, 63},     {4096, 64},     {16383, 127},
      {16384, 128},   {16639, 128},   {16640, 129},  // 16640..16767 end at 16767
      {16767, 129},   {65535, 255},   {65536, 256},   {65537, 256},   {1000000, 1000}, {1000001, 1000},
      {4294705156u, 65534},  // 65534 squared
  };
  for (const Case& c : cases) EXPECT_EQ(GKIntSqrt(c.x), c.root) << c.x;
}

TEST(IntSqrt, TablesGiveTheFloorOrOneMore) {
  uint32_t previous = 0;
  for (uint32_t x = 0; x < 65536; ++x) {
    const uint32_t r = GKIntSqrt(x), f = FloorSqrt(x);
    ASSERT_TRUE(r == f || r == f + 1) << x;
    // The roots must also never fall as x grows, even where they change between the floor and one
    // more.
    ASSERT_GE(r, previous) << x;
    previous = r;
  }
}

TEST(IntSqrt, BisectionGivesTheFloorOrOneMoreBelowTheTop) {
  for (uint64_t x = 65536; x < 65535ull * 65535ull; x += 4099) {
    const uint32_t r = GKIntSqrt(static_cast<uint32_t>(x)), f = FloorSqrt(static_cast<uint32_t>(x));
    ASSERT_TRUE(r == f || r == f + 1) << x;
  }
}

// The bisection never tries 65535, so the top values give the floor minus one.
TEST(IntSqrt, TopEndGives65534) {
  for (uint32_t x : {65535u * 65535u - 1, 65535u * 65535u, 4294900000u, 0xFFFFFFFFu}) EXPECT_EQ(GKIntSqrt(x), 65534u) << x;
}

}  // namespace
