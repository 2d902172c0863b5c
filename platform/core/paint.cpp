// Painting: update areas, WM_PAINT, BeginPaint / EndPaint, invalidation of what a
// window uncovers, visible regions.
#include "pf/window.h"
#include "platform/core/rects.h"
#include "platform/core/state.h"

namespace pf {
bool InvalidateRect(Wnd, const Rect*, bool) { return false; }
bool ValidateRect(Wnd, const Rect*) { return false; }
bool GetUpdateRect(Wnd, Rect*) { return false; }
bool UpdateWindow(Wnd) { return false; }
bool RedrawWindow(Wnd, const Rect*, uint32_t) { return false; }
Dc BeginPaint(Wnd, PaintInfo& info) {
  info = PaintInfo{};
  return 0;
}
void EndPaint(Wnd, const PaintInfo&) {}
}  // namespace pf
