// Rectangle arithmetic of the core (edge form: right and bottom excluded).
#pragma once

#include <algorithm>
#include <vector>

#include "pf/base.h"

namespace pf::core {

inline bool IsEmpty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }
inline Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return IsEmpty(r) ? Rect{} : r;
}
inline Rect Union(const Rect& a, const Rect& b) {
  if (IsEmpty(a)) return b;
  if (IsEmpty(b)) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}
inline Rect Offset(const Rect& r, int32_t dx, int32_t dy) {
  return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}
inline bool Contains(const Rect& r, Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
inline bool Covers(const Rect& outer, const Rect& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}
inline bool SameRect(const Rect& a, const Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The work list of Subtract and IntersectAll, swapped with the caller's: both
// keep their memory, so neither allocates once they are big enough.
inline std::vector<Rect>& RectScratch() {
  thread_local std::vector<Rect> scratch;
  return scratch;
}

// Takes `cut` out of every rectangle of the list (the pieces stay disjoint).
inline void Subtract(std::vector<Rect>& list, const Rect& cut) {
  if (IsEmpty(cut)) return;
  std::vector<Rect>& out = RectScratch();
  out.clear();
  for (const Rect& r : list) {
    Rect i = Intersect(r, cut);
    if (IsEmpty(i)) {
      out.push_back(r);
      continue;
    }
    if (r.top < i.top) out.push_back({r.left, r.top, r.right, i.top});
    if (i.bottom < r.bottom) out.push_back({r.left, i.bottom, r.right, r.bottom});
    if (r.left < i.left) out.push_back({r.left, i.top, i.left, i.bottom});
    if (i.right < r.right) out.push_back({i.right, i.top, r.right, i.bottom});
  }
  list.swap(out);
}

// Keeps only what lies inside `clip`.
inline void IntersectAll(std::vector<Rect>& list, const Rect& clip) {
  std::vector<Rect>& out = RectScratch();
  out.clear();
  for (const Rect& r : list)
    if (Rect i = Intersect(r, clip); !IsEmpty(i)) out.push_back(i);
  list.swap(out);
}

}  // namespace pf::core
