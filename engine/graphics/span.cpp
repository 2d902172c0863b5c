#include "engine/graphics/span.h"

#include <cstring>
#include <initializer_list>
#include <utility>

namespace {

// Columns leave the builders as 32-bit values; the narrowing wraps (defined
// since C++20) rather than trapping on a far-off box.
inline int32_t Narrow(int64_t v) { return static_cast<int32_t>(static_cast<uint64_t>(v)); }

inline int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }

inline void SetSpan(GKSpan& span, uint32_t flags, int64_t column, int64_t lastOffset) {
  span.flags = flags;
  span.column = Narrow(column);
  span.lastOffset = Narrow(lastOffset);
}

// The ellipse walk's constants, from the box. The walk runs in 64 bits: for
// every box whose values fit 32 bits this is the same as wrapping 32-bit
// arithmetic, and larger boxes keep their shape instead of wrapping.
struct EllipseSetup {
  int64_t W, H, cx, odd, ry, A, B;
};

bool PrepareEllipse(const GKRect& edges, int64_t recordsPerRow, int32_t capacity, EllipseSetup& e) {
  const int64_t left = edges.x, top = edges.y, right = edges.w, bottom = edges.h;
  e.W = right - left + 1;
  e.H = bottom - top + 1;
  if (e.W <= 0 || e.H <= 0) return false;
  if (capacity < 0 || e.H * recordsPerRow > capacity) return false;
  e.cx = left + e.W / 2 + e.W % 2;
  const int64_t ratio = e.H * 65536 / e.W;  // H <= capacity, so no overflow
  const int64_t k = (ratio * ratio) >> 16;
  if (k == 0) return false;  // wider than 256 times the height: no ratio to walk with
  e.odd = e.H % 2;
  e.ry = e.H / 2;
  e.B = e.ry * e.ry;
  e.A = (e.B * 65536) / k;
  return true;
}

}  // namespace

int32_t GKBuildLineSpans(GKSpan* spans, int32_t capacity, const GKPoint& start, const GKPoint& end) {
  if (!spans) return 0;
  int64_t x0 = start.x, y0 = start.y, x1 = end.x, y1 = end.y;
  if (y0 > y1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const int64_t n = y1 - y0 + 1;
  if (n > capacity) return 0;
  const int64_t s = x1 >= x0 ? 1 : -1;
  const int64_t t = x1 - x0 + s;
  const int64_t q = t / n;  // truncates toward zero
  const int64_t r = t - q * n;

  auto advance = [&](bool carry) -> int64_t {
    if (q != 0) return carry && r != 0 ? q + s : q;
    return carry ? s : 0;
  };
  auto length = [&](bool carry) -> int64_t {
    if (q != 0) return carry && r != 0 ? Abs64(q) + 1 : Abs64(q);
    return 1;
  };

  const uint64_t two32 = uint64_t{1} << 32;
  const uint32_t f = static_cast<uint32_t>((static_cast<uint64_t>(Abs64(r)) * two32) / static_cast<uint64_t>(n));
  const uint32_t step = f + 1u;
  bool carry;
  uint32_t acc;
  if (q != 0) {
    acc = static_cast<uint32_t>((static_cast<uint64_t>(n >> 1) * two32) / static_cast<uint64_t>(n)) + step;
    carry = f >= 0x80000000u;
  } else {
    const int64_t w = Abs64(x1 - x0) + 1;
    acc = static_cast<uint32_t>((static_cast<uint64_t>(w >> 1) * two32) / static_cast<uint64_t>(n)) + step;
    carry = n <= w + (w >> 1);
  }
  int64_t len = length(f >= 0x80000000u);

  // Adds the step and reports the carry out of 32 bits.
  auto stepAcc = [&]() {
    const uint32_t before = acc;
    acc += step;
    return acc < before;
  };

  int64_t x;
  if (s > 0) {
    x = x0;
    for (int64_t row = 0; row < n; ++row) {
      SetSpan(spans[row], row ? GK_SPAN_NEW_ROW : 0, x, len - 1);
      x += advance(carry);
      carry = stepAcc();
      len = length(carry);
    }
  } else {
    if (q != 0) {
      x = x0 + advance(carry) + 1;
    } else {
      x = x0;
      acc -= step;
    }
    for (int64_t row = 0; row < n; ++row) {
      SetSpan(spans[row], row ? GK_SPAN_NEW_ROW : 0, x, len - 1);
      carry = stepAcc();
      x += advance(carry);
      len = length(carry);
    }
  }
  for (int64_t row = 0; row + 1 < n; ++row) spans[row].next = &spans[row + 1];
  spans[n - 1].next = nullptr;
  return static_cast<int32_t>(n);
}

int32_t GKBuildFilledEllipseSpans(GKSpan* spans, int32_t capacity, const GKRect& edges) {
  EllipseSetup e;
  if (!spans || !PrepareEllipse(edges, 1, capacity, e)) return 0;
  const int64_t A = e.A, B = e.B, H = e.H;
  int64_t ry = e.ry, cx = e.cx;
  int64_t topRow = 0, bottomRow = H - 1;
  // Each emit writes the next row from the top and the next from the bottom;
  // where they meet the later write wins.
  auto emit = [&](int64_t L) {
    if (topRow < H) SetSpan(spans[topRow++], 0, cx, L);
    if (bottomRow >= 0) SetSpan(spans[bottomRow--], 0, cx, L);
  };

  // Region 1.
  int64_t d = 2 * B * (1 - A) + A + 2 * A * ry * (ry - 1);
  int64_t eTerm = ry * A, g = 0, x = 0, L = e.odd - 1;
  while (eTerm > g) {
    if (d >= 0) {
      emit(L);
      ry -= 1;
      eTerm -= A;
      d -= 4 * eTerm;
    }
    cx -= 1;
    L += 2;
    x += 1;
    d += 6 * B + 4 * g;
    g += B;
  }
  // Region 2.
  d = 2 * B * x * (x + 1) + 2 * A * (ry * (ry - 2) + 1) + B * (1 - 2 * A);
  int64_t h = 4 * A * ry, v = 4 * B * x;
  while (true) {
    emit(L);
    if (d <= 0) {
      x += 1;
      L += 2;
      cx -= 1;
      v += 4 * B;
      d += v;
    }
    d += 6 * A - h;
    h -= 4 * A;
    ry -= 1;
    if (ry < 0) break;
  }

  for (int64_t row = 0; row < H; ++row) {
    spans[row].flags = row ? GK_SPAN_NEW_ROW : 0;
    spans[row].next = row + 1 < H ? &spans[row + 1] : nullptr;
  }
  return static_cast<int32_t>(H);
}

int32_t GKBuildEllipseOutlineSpans(GKSpan* spans, int32_t capacity, const GKRect& edges) {
  EllipseSetup e;
  if (!spans || !PrepareEllipse(edges, 2, capacity, e)) return 0;
  const int64_t A = e.A, B = e.B, H = e.H, cx = e.cx, odd = e.odd;
  GKSpan* left = spans;
  GKSpan* right = spans + H;
  int64_t ry = e.ry;
  int64_t topRow = 0, bottomRow = H - 1;
  int64_t x = 0;

  auto inRows = [&](int64_t row) { return row >= 0 && row < H; };
  // Writes the current top and bottom rows' pieces.
  auto emit = [&](int64_t L) {
    for (int64_t row : {topRow, bottomRow}) {
      if (!inRows(row)) continue;
      left[row].column = Narrow(cx - x);
      left[row].lastOffset = Narrow(L);
      right[row].lastOffset = Narrow(L);
    }
  };
  // Moves to the next rows from the top and from the bottom and starts their
  // right pieces.
  auto open = [&](int64_t rightColumn) {
    ++topRow;
    --bottomRow;
    for (int64_t row : {topRow, bottomRow}) {
      if (!inRows(row)) continue;
      right[row].column = Narrow(rightColumn);
      right[row].flags = 0;
      left[row].flags = GK_SPAN_NEW_ROW;
    }
  };

  // Opening rows.
  right[topRow].column = Narrow(cx);
  right[bottomRow].column = Narrow(cx);
  left[topRow].flags = 0;
  left[bottomRow].flags = GK_SPAN_NEW_ROW;
  right[topRow].flags = 0;
  right[bottomRow].flags = 0;

  // Region 1.
  int64_t d = 2 * B * (1 - A) + A + 2 * A * ry * (ry - 1);
  int64_t eTerm = ry * A, g = 0, L = odd - 1;
  while (eTerm > g) {
    if (d >= 0) {
      emit(L);
      open(cx + x + odd);
      ry -= 1;
      eTerm -= A;
      d -= 4 * eTerm;
      L = -1;
    }
    L += 1;
    x += 1;
    d += 6 * B + 4 * g;
    g += B;
  }
  // Region 2.
  d = 2 * B * x * (x + 1) + 2 * A * (ry * (ry - 2) + 1) + B * (1 - 2 * A);
  int64_t h = 4 * A * ry, v = 4 * B * x;
  ry += odd;
  while (true) {
    emit(L);
    L = 0;
    ry -= 1;
    if (ry <= 0) break;
    if (d <= 0) {
      x += 1;
      v += 4 * B;
      d += v;
    }
    open(cx + x - 1 + odd);
    d += 6 * A - h;
    h -= 4 * A;
  }

  for (int64_t row = 0; row < H; ++row) {
    left[row].next = &right[row];
    right[row].next = row + 1 < H ? &left[row + 1] : nullptr;
  }
  return static_cast<int32_t>(2 * H);
}

void GKFillSpans8(uint8_t* pixels, int32_t stride, const GKSpan* spans, int32_t firstRow, uint32_t colour) {
  if (!pixels) return;
  uint8_t* row = pixels + static_cast<intptr_t>(firstRow) * stride;
  const uint8_t value = static_cast<uint8_t>(colour);
  for (const GKSpan* span = spans; span; span = span->next) {
    if (span->flags & GK_SPAN_NEW_ROW) row += stride;
    if (span->flags & GK_SPAN_HIDDEN) continue;
    if (span->lastOffset < 0) continue;
    std::memset(row + span->column, value, static_cast<size_t>(span->lastOffset) + 1);
  }
}

void GKFillSpans16(uint8_t* pixels, int32_t stride, const GKSpan* spans, int32_t firstRow, uint32_t colour) {
  if (!pixels) return;
  uint8_t* row = pixels + static_cast<intptr_t>(firstRow) * stride;
  const uint16_t value = static_cast<uint16_t>(colour);
  for (const GKSpan* span = spans; span; span = span->next) {
    if (span->flags & GK_SPAN_NEW_ROW) row += stride;
    if (span->flags & GK_SPAN_HIDDEN) continue;
    // The length in a local: the stores may alias the span, which would
    // otherwise be read again after every pixel and keep the row from vectorising.
    uint8_t* p = row + static_cast<intptr_t>(span->column) * 2;
    const int32_t last = span->lastOffset;
    for (int32_t i = 0; i <= last; ++i, p += 2) std::memcpy(p, &value, 2);
  }
}
