// Geometry records of the engine: rectangles (x, y, w, h), points and segments,
// and the wrapping integer helpers that pixel arithmetic goes through.
#pragma once

#include <cstdint>

// Two's-complement arithmetic without signed overflow: coordinates come from
// files and callers, so sums and products wrap instead of being undefined.
constexpr int32_t GKWrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t GKWrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t GKWrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
// Left shift of a signed value (as the unsigned bits).
constexpr int32_t GKShiftLeft(int32_t a, unsigned n) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) << (n & 31));
}

struct GKPoint {
  int32_t x = 0;
  int32_t y = 0;
  constexpr GKPoint() = default;
  constexpr GKPoint(int32_t px, int32_t py) : x(px), y(py) {}
  friend constexpr bool operator==(const GKPoint&, const GKPoint&) = default;
};

// Both end points are drawn.
struct GKLine {
  int32_t x1 = 0;
  int32_t y1 = 0;
  int32_t x2 = 0;
  int32_t y2 = 0;
  constexpr GKLine() = default;
  constexpr GKLine(int32_t ax, int32_t ay, int32_t bx, int32_t by) : x1(ax), y1(ay), x2(bx), y2(by) {}
  friend constexpr bool operator==(const GKLine&, const GKLine&) = default;
};

// x, y, width, height. Width and height may be zero or negative after an
// intersection; callers test w > 0 and h > 0. Operations that take or give
// edges (left, top, right, bottom, right and bottom exclusive) use the same
// four fields and say so.
struct GKRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t w = 0;
  int32_t h = 0;

  constexpr GKRect() = default;
  constexpr GKRect(int32_t rx, int32_t ry, int32_t rw, int32_t rh) : x(rx), y(ry), w(rw), h(rh) {}

  constexpr int32_t Right() const { return GKWrapAdd(x, w); }
  constexpr int32_t Bottom() const { return GKWrapAdd(y, h); }
  constexpr bool IsEmpty() const { return w <= 0 || h <= 0; }
  // The point lies inside (right and bottom exclusive); the far edges are
  // summed wide, so a rectangle at the end of the range does not wrap.
  constexpr bool Holds(int32_t px, int32_t py) const {
    return px >= x && py >= y && static_cast<int64_t>(px) < static_cast<int64_t>(x) + w &&
           static_cast<int64_t>(py) < static_cast<int64_t>(y) + h;
  }

  // Bounding box of both. No special case for empty rectangles: a zero-sized
  // rectangle at 0, 0 still pulls the union to the origin.
  void Union(const GKRect& other);
  // Cut to other; no overlap leaves w or h at zero or below. Edges are worked
  // out in 64 bits so that rectangles near the ends of the range neither
  // overflow nor wrap into a wrong answer.
  constexpr void Intersect(const GKRect& other) {
    const int64_t left = x > other.x ? x : other.x, top = y > other.y ? y : other.y;
    const int64_t right = static_cast<int64_t>(x) + w, oRight = static_cast<int64_t>(other.x) + other.w;
    const int64_t bottom = static_cast<int64_t>(y) + h, oBottom = static_cast<int64_t>(other.y) + other.h;
    x = static_cast<int32_t>(left);
    y = static_cast<int32_t>(top);
    w = Narrow((right < oRight ? right : oRight) - left);
    h = Narrow((bottom < oBottom ? bottom : oBottom) - top);
  }

  friend constexpr bool operator==(const GKRect&, const GKRect&) = default;

 private:
  static constexpr int32_t Narrow(int64_t v) {
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
  }
};
