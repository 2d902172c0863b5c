#include "game/machine/model/fixed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

// Two's complement 32-bit wrap of a 64-bit value.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// A small deterministic generator for property checks.
struct Lcg {
  uint64_t s = 0x2545F4914F6CDD1Dull;
  int32_t Next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int32_t>(s >> 32);
  }
};

TEST(FixedTables, CosineEntriesAreFlooredQ14) {
  EXPECT_EQ(CosTable[0], 16384);
  EXPECT_EQ(CosTable[1024], 0);
  EXPECT_EQ(CosTable[2048], -16384);
  const long double pi = 3.141592653589793238462643383279502884L;
  for (int32_t i = 0; i < kCosTableSize; ++i) {
    if (i == 1024) continue;  // cos is exactly 0 there; long double gives a tiny residue
    const long double v = std::cos(2 * pi * i / 4096) * 16384;
    EXPECT_EQ(CosTable[i], static_cast<int32_t>(std::floor(v))) << i;
    if (i > 0) {
      EXPECT_LE(CosTable[i], CosTable[i - 1]) << i;
    }
  }
}

TEST(FixedTables, ArctangentEntries) {
  EXPECT_EQ(AtanTable[0], 0);
  EXPECT_EQ(AtanTable[511], 511);
  const long double pi = 3.141592653589793238462643383279502884L;
  for (int32_t i = 0; i < kAtanTableSize; ++i) {
    const long double v = std::atan(static_cast<long double>(i) / 512) * 4096 / (2 * pi);
    EXPECT_EQ(AtanTable[i], static_cast<int32_t>(std::floor(v))) << i;
  }
  EXPECT_EQ(AtanLookup(512), 0);
  EXPECT_EQ(AtanLookup(-3), 0);
}

TEST(FixedAngles, SineAndCosine) {
  struct Case {
    int32_t angle, cos, sin;
  };
  const Case cases[] = {
      {0, 16384, 0},          {0x4000, 0, 16384},  {0x8000, -16384, 0}, {0xC000, 0, -16384},
      {0x10000, 16384, 0},    {-0x4000, 0, -16384}, {0x2000, 11585, 11585},
      {0x8010, CosTable[2047], CosTable[1025]},  // the mirrored half of the table
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CosQ14(c.angle), c.cos) << std::hex << c.angle;
    EXPECT_EQ(SinQ14(c.angle), c.sin) << std::hex << c.angle;
  }
}

TEST(FixedAngles, Atan2Convention) {
  struct Case {
    int32_t dx, dy, angle;
  };
  const Case cases[] = {
      {0, 1, 0},        // down
      {-1, 0, 16384},   // left
      {0, -1, 32768},   // up
      {1, 0, -16384},   // right (0xC000 in 16 bits)
      {0, 0, 0},        // ax = 0 gives c = 1024
      {5, 5, -8192},    {-7, 7, 8192}, {3, -3, 40960},
      {1, 2, (1024 - AtanTable[256] - 1024) * 16},
      {100, 1, (AtanTable[5] - 1024) * 16},
  };
  for (const Case& c : cases) EXPECT_EQ(Atan2Angle(c.dx, c.dy), c.angle) << c.dx << "," << c.dy;
  // A product that wraps negative reads the table as 0 instead of outside it.
  EXPECT_EQ(Atan2Angle(0x7FFFFFFF, 0x7FFFFFF0), -16384);
  EXPECT_EQ(Atan2Angle(INT32_MIN, 1), 0);
}

TEST(FixedAngles, RotateVector) {
  int32_t x = 1234, y = -567;
  RotateVector(x, y, 0);
  EXPECT_EQ(x, 1234);
  EXPECT_EQ(y, -567);
  RotateVector(x, y, 0x8000);
  EXPECT_EQ(x, -1234);
  EXPECT_EQ(y, 567);
  x = 1000;
  y = 0;
  RotateVector(x, y, 0x4000);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 1000);
  // Every product and sum wraps as 32-bit two's complement, with arithmetic
  // shifts, for any input (checked against 64-bit arithmetic cut to 32 bits).
  Lcg g;
  for (int i = 0; i < 20000; ++i) {
    const int32_t vx = g.Next(), vy = (i & 1) ? g.Next() : g.Next() >> 12, a = g.Next();
    const int32_t c = CosQ14(a), s = SinQ14(a);
    const int32_t ex = Wrap(static_cast<int64_t>(Wrap(int64_t{vx} * c)) - Wrap(int64_t{vy} * s)) >> 14;
    const int32_t ey = Wrap(static_cast<int64_t>(Wrap(int64_t{vx} * s)) + Wrap(int64_t{vy} * c)) >> 14;
    int32_t rx = vx, ry = vy;
    RotateVector(rx, ry, a);
    ASSERT_EQ(rx, ex) << vx << "," << vy << " by " << a;
    ASSERT_EQ(ry, ey) << vx << "," << vy << " by " << a;
  }
}

TEST(FixedAngles, EdgeQuadrantAndPush) {
  struct Case {
    int32_t angle, q;
  };
  const Case cases[] = {{0, 0},      {0x4000, 1}, {0x8000, 2}, {0xC000, 3}, {0x2000, 0},
                        {0x6000, 2}, {0xA000, 2}, {0xE000, 0}, {0x1FFF, 0}, {0x2001, 1},
                        {0x9FFF, 2}, {0xA001, 3}, {-0x4000, 3}, {0x12000, 0}};
  for (const Case& c : cases) EXPECT_EQ(EdgeQuadrant(c.angle), c.q) << std::hex << c.angle;
  const int32_t push[4][2] = {{0, -1}, {-1, 0}, {0, 1}, {1, 0}};
  for (int32_t q = 0; q < 4; ++q) {
    int32_t dx, dy;
    EdgePush(q, dx, dy);
    EXPECT_EQ(dx, push[q][0]);
    EXPECT_EQ(dy, push[q][1]);
  }
}

TEST(FixedAngles, BetweenWrapsAt16Bits) {
  struct Case {
    int32_t v, a, b;
    bool in;
  };
  const Case cases[] = {
      {5, 0, 10, true},         {10, 0, 10, true},      {11, 0, 10, false},   {5, 10, 0, true},
      {-1, 0, 10, false},       {0x8000, 0x7FF0, 0x8010, true}, {0, -0x10, 0x10, true},
      {0x20, -0x10, 0x10, false}, {3, 3, 3, true},      {0x10005, 0, 10, true},  // only 16 bits count
      {0x20, 0xFFE0, 0x10, true},  // b < a: the range runs up from b to a
  };
  for (const Case& c : cases) EXPECT_EQ(Between(c.v, c.a, c.b), c.in) << c.v << " " << c.a << " " << c.b;
}

TEST(FixedSegments, Intersections) {
  struct Case {
    Segment s1, s2;
    bool hit;
    Point p;
  };
  const Case cases[] = {
      {{0, 0, 10, 10}, {0, 10, 10, 0}, true, {5, 5}},      // crossing diagonals
      {{0, 0, 10, 0}, {10, 0, 10, 10}, true, {10, 0}},     // touching at an end point
      {{0, 0, 10, 0}, {11, -5, 11, 5}, false, {11, 0}},    // lines cross beyond the first segment
      {{0, 0, 10, 0}, {0, 5, 10, 5}, false, {10, 0}},      // parallel, a2 x1 + b2 y1 = 0: s1's end
      {{0, 1, 10, 1}, {0, 5, 10, 5}, false, {0, 0}},       // parallel otherwise: p = (0, 0)
      {{0, 0, 10, 0}, {20, 0, 30, 0}, false, {10, 0}},     // collinear: p = s1's end, outside s2
      {{0, 0, 10, 0}, {5, 0, 30, 0}, true, {10, 0}},       // collinear and overlapping
      {{0, 0, 7, 3}, {0, 3, 7, 0}, true, {3, 1}},          // truncation toward zero
  };
  for (const Case& c : cases) {
    Point p{-99, -99};
    EXPECT_EQ(SegmentsIntersect(c.s1, c.s2, p), c.hit) << c.s1.x2 << "," << c.s2.x1;
    EXPECT_EQ(p.x, c.p.x);
    EXPECT_EQ(p.y, c.p.y);
  }
}

TEST(FixedSegments, LongSegmentsWrapLikeThe32BitProducts) {
  // A beam across the field in sub-pixel units overflows c2 x b1: the result
  // must be the wrapped one, never undefined.
  Lcg g;
  for (int i = 0; i < 20000; ++i) {
    const Segment s1{g.Next() >> 8, g.Next() >> 8, g.Next() >> 8, g.Next() >> 8};
    const Segment s2{g.Next() >> 4, g.Next() >> 4, g.Next() >> 4, g.Next() >> 4};
    const int32_t a1 = Wrap(int64_t{s1.y1} - s1.y2), b1 = Wrap(int64_t{s1.x1} - s1.x2);
    const int32_t c1 = Wrap(static_cast<int64_t>(Wrap(int64_t{a1} * s1.x2)) - Wrap(int64_t{b1} * s1.y2));
    const int32_t a2 = Wrap(int64_t{s2.y2} - s2.y1), b2 = Wrap(int64_t{s2.x2} - s2.x1);
    const int32_t c2 = Wrap(static_cast<int64_t>(Wrap(int64_t{a2} * s2.x1)) - Wrap(int64_t{b2} * s2.y1));
    const int32_t d = Wrap(static_cast<int64_t>(Wrap(int64_t{a2} * b1)) - Wrap(int64_t{a1} * b2));
    Point p;
    SegmentsIntersect(s1, s2, p);
    if (d == 0 || d == -1) continue;
    const int32_t nx = Wrap(static_cast<int64_t>(Wrap(int64_t{c2} * b1)) - Wrap(int64_t{c1} * b2));
    const int32_t ny = Wrap(static_cast<int64_t>(Wrap(int64_t{a1} * c2)) - Wrap(int64_t{a2} * c1));
    ASSERT_EQ(p.x, nx / d);
    ASSERT_EQ(p.y, ny / d);
  }
}

TEST(FixedSegments, ExtendSegment) {
  struct Case {
    Segment in, out;
  };
  const Case cases[] = {{{0, 0, 5, 3}, {0, 0, 6, 4}},
                        {{0, 0, -5, 3}, {0, 0, -6, 4}},
                        {{2, 2, 2, -3}, {2, 2, 2, -4}},
                        {{1, 1, 1, 1}, {1, 1, 1, 1}}};
  for (const Case& c : cases) {
    Segment s = c.in;
    ExtendSegment(s);
    EXPECT_EQ(s.x2, c.out.x2);
    EXPECT_EQ(s.y2, c.out.y2);
  }
}

TEST(FixedWrap, HelpersNeverOverflow) {
  EXPECT_EQ(Mul(0x10000, 0x10000), 0);
  EXPECT_EQ(Mul(INT32_MAX, 2), -2);
  EXPECT_EQ(Add(INT32_MAX, 1), INT32_MIN);
  EXPECT_EQ(Sub(INT32_MIN, 1), INT32_MAX);
  EXPECT_EQ(Neg(INT32_MIN), INT32_MIN);
  EXPECT_EQ(Abs(INT32_MIN), INT32_MIN);
  EXPECT_EQ(Shl(-1, 9), -512);
  EXPECT_EQ(Shl(0x00400000, 9), INT32_MIN);
  EXPECT_EQ(Asr(-1025, 9), -3);
  EXPECT_EQ(Div(INT32_MIN, -1), INT32_MIN);
  EXPECT_EQ(Div(7, 0), 0);
  EXPECT_EQ(Div(-7, 2), -3);
}

}  // namespace
