// Integer maths of the simulation: 16-bit angles (65536 units per turn), Q14
// sine and cosine from a built-in table, vector angles from a built-in
// arctangent table, rotations and segment tests. Results are bit-exact: every
// product, sum and shift that can leave 32 bits wraps as two's complement, so no
// signed overflow is left undefined.
#pragma once

#include <cstdint>

// ---- Wrapping 32-bit arithmetic --------------------------------------------------
inline int32_t Mul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int32_t Add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t Sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t Neg(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }
// abs that wraps at INT32_MIN instead of overflowing.
inline int32_t Abs(int32_t a) { return a < 0 ? Neg(a) : a; }
// Left shift of any value (negative values shift as their bit pattern).
inline int32_t Shl(int32_t a, int n) { return static_cast<int32_t>(static_cast<uint32_t>(a) << n); }
// Arithmetic right shift.
inline int32_t Asr(int32_t a, int n) { return a >> n; }
// Division truncating toward zero; INT32_MIN / -1 wraps, and a zero divisor
// gives 0 (callers test for it where it can happen).
inline int32_t Div(int32_t a, int32_t b) {
  if (b == 0) return 0;
  if (b == -1) return Neg(a);
  return a / b;
}
// The low 16 bits as a signed angle.
inline int16_t AsS16(int32_t a) { return static_cast<int16_t>(static_cast<uint16_t>(a)); }

// ---- Tables ----------------------------------------------------------------------
constexpr int32_t kCosTableSize = 2049;  // floor(cos(2 pi i / 4096) x 16384)
constexpr int32_t kAtanTableSize = 512;  // floor(atan(i / 512) x 4096 / (2 pi))
extern const int16_t CosTable[kCosTableSize];
extern const int16_t AtanTable[kAtanTableSize];

// ---- Angles ----------------------------------------------------------------------
int32_t CosQ14(int32_t angle);
int32_t SinQ14(int32_t angle);
// (x, y) rotated by angle: x' = (x c - y s) >> 14, y' = (x s + y c) >> 14.
void RotateVector(int32_t& x, int32_t& y, int32_t angle);
// Direction of (dx, dy) in 65536 units per turn: down 0, left 0x4000, up 0x8000,
// right 0xC000 (taken modulo 65536; the raw value is returned).
int32_t Atan2Angle(int32_t dx, int32_t dy);
// Table entry i for 0 <= i <= 511, else 0.
int32_t AtanLookup(int32_t i);
// Whether v lies between a and b, with 16-bit wrap.
bool Between(int32_t v, int32_t a, int32_t b);
// Quadrant 0..3 of an edge angle; see EdgePush for the push it gives.
int32_t EdgeQuadrant(int32_t angle);
// The one-pixel push of quadrant q: (0,-1), (-1,0), (0,1), (1,0).
void EdgePush(int32_t q, int32_t& dx, int32_t& dy);

// ---- Segments --------------------------------------------------------------------
struct Segment {
  int32_t x1, y1, x2, y2;
};
struct Point {
  int32_t x, y;
};
// Intersection of the lines through s1 and s2, written to p in every case; true
// when it lies on both segments (end points count).
bool SegmentsIntersect(const Segment& s1, const Segment& s2, Point& p);
// Moves the end point one unit further along each axis the segment moves in.
inline void ExtendSegment(Segment& s) {
  const int32_t dx = Sub(s.x2, s.x1), dy = Sub(s.y2, s.y1);
  if (dx > 0)
    s.x2 = Add(s.x2, 1);
  else if (dx < 0)
    s.x2 = Sub(s.x2, 1);
  if (dy > 0)
    s.y2 = Add(s.y2, 1);
  else if (dy < 0)
    s.y2 = Sub(s.y2, 1);
}
