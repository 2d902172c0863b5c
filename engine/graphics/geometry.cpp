#include "engine/graphics/geometry.h"

// Edges are worked out in 64 bits so that rectangles near the ends of the
// range neither overflow nor wrap into a wrong answer.
void GKRect::Union(const GKRect& other) {
  int64_t left = x, right = static_cast<int64_t>(x) + w, top = y, bottom = static_cast<int64_t>(y) + h;
  const int64_t oRight = static_cast<int64_t>(other.x) + other.w, oBottom = static_cast<int64_t>(other.y) + other.h;
  if (oRight > right) right = oRight;
  if (other.x < left) left = other.x;
  if (oBottom > bottom) bottom = oBottom;
  if (other.y < top) top = other.y;
  x = static_cast<int32_t>(left);
  y = static_cast<int32_t>(top);
  w = Narrow(right - left);
  h = Narrow(bottom - top);
}
