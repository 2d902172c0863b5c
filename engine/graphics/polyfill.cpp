// Convex polygon fill of 16-bit buffers: two edge walkers go down from the top
// vertex, one through the lower vertex numbers and one through the higher,
// and every row between them is filled.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "engine/graphics/ddbuffer.h"

namespace {

// One side of the polygon, walked row by row with an integer DDA: after k rows
// of an edge x is the upper vertex's x + ceil(k * dx / dy).
class EdgeWalker {
 public:
  EdgeWalker(const GKPoint* v, int32_t n, int32_t top, int32_t bottom, int32_t dir)
      : v_(v), n_(n), cur_(top), end_(bottom), dir_(dir) {
    NextEdge();
  }

  int64_t x() const { return x_; }
  bool done() const { return done_; }

  void Step() {
    if (done_) return;
    x_ += step_;
    err_ += rem_;
    if (err_ > 0) {
      x_ += right_ ? 1 : -1;
      err_ -= dy_;
    }
    if (--rows_ == 0) {
      cur_ = Following(cur_);
      NextEdge();
    }
  }

 private:
  int32_t Following(int32_t i) const { return (i + dir_ + n_) % n_; }

  // Sets up the edge from cur_, skipping horizontal ones; done at the bottom
  // vertex (or on an edge going up, which a convex polygon has not).
  void NextEdge() {
    for (;;) {
      if (cur_ == end_) {
        done_ = true;
        return;
      }
      const int32_t next = Following(cur_);
      const int64_t dy = static_cast<int64_t>(v_[next].y) - v_[cur_].y;
      if (dy < 0) {
        done_ = true;
        return;
      }
      if (dy == 0) {
        cur_ = next;
        continue;
      }
      const int64_t dx = static_cast<int64_t>(v_[next].x) - v_[cur_].x;
      x_ = v_[cur_].x;
      dy_ = dy;
      rows_ = dy;
      step_ = dx / dy;
      rem_ = std::llabs(dx) % dy;
      right_ = dx >= 0;
      err_ = right_ ? 0 : 1 - dy;
      return;
    }
  }

  const GKPoint* v_;
  int32_t n_, cur_, end_, dir_;
  int64_t x_ = 0, dy_ = 1, rows_ = 0, step_ = 0, rem_ = 0, err_ = 0;
  bool right_ = true;
  bool done_ = false;
};

}  // namespace

void FillPolygon(const GKPolygon& polygon, uint16_t value) {
  GKBuffer* buffer = GKGetCurrentBuffer();
  // Only 16-bit pixels take the value; a buffer without pixels (the null
  // buffer, a surface that could not be locked) takes nothing.
  if (!buffer || buffer->IsNull() || !buffer->GetPixels() || buffer->GetBytesPerPixel() != 2) return;
  const int32_t n = polygon.count;
  if (n < 3 || n > 6) return;
  GKPoint v[6];
  for (int32_t i = 0; i < n; ++i) {
    if (!polygon.vertices[i]) return;
    v[i] = *polygon.vertices[i];
  }
  if (n == 3 && static_cast<int64_t>(v[2].x - int64_t{v[0].x}) * (v[1].y - int64_t{v[0].y}) >=
                    static_cast<int64_t>(v[2].y - int64_t{v[0].y}) * (v[1].x - int64_t{v[0].x}))
    std::swap(v[0], v[2]);

  int32_t top = 0, bottom = 0;
  int32_t left = v[0].x, right = v[0].x;
  for (int32_t i = 1; i < n; ++i) {
    if (v[i].y < v[top].y) top = i;
    if (v[i].y > v[bottom].y) bottom = i;
    left = std::min(left, v[i].x);
    right = std::max(right, v[i].x);
  }
  const GKRect& clip = buffer->ClipRect();
  const int64_t clipRight = static_cast<int64_t>(clip.x) + clip.w;
  const int64_t clipBottom = static_cast<int64_t>(clip.y) + clip.h;
  if (v[top].y == v[bottom].y || left == right) return;
  if (right < clip.x || left >= clipRight || v[bottom].y < clip.y || v[top].y >= clipBottom) return;

  EdgeWalker first(v, n, top, bottom, -1);
  EdgeWalker second(v, n, top, bottom, 1);
  uint8_t* const pixels = buffer->GetPixels();
  const int64_t stride = buffer->GetStride();
  for (int64_t row = v[top].y; !first.done() && !second.done(); ++row) {
    if (row >= clipBottom || second.x() < first.x()) break;
    if (row >= clip.y) {
      const int64_t from = std::max<int64_t>(first.x(), clip.x);
      const int64_t to = std::min<int64_t>(second.x(), clipRight - 1);
      auto* p = reinterpret_cast<uint16_t*>(pixels + row * stride);
      for (int64_t x = from; x <= to; ++x) p[x] = value;
    }
    first.Step();
    second.Step();
  }
}

void FillTriangle(const GKPoint points[3], uint16_t value) {
  GKBuffer* buffer = GKGetCurrentBuffer();
  GKPolygon polygon;
  polygon.count = 3;
  for (int i = 0; i < 3; ++i) polygon.vertices[i] = &points[i];
  buffer->Prepare(0);
  FillPolygon(polygon, value);
  buffer->Finish(0);
}
