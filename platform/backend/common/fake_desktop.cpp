/*
 * Keeps a pretend desktop: one record per top-level window in a map, a z-order list and a single
 * focused window. The core's commands change the records silently, apart from focus changes, which
 * are reported through the emit_ callback. The User* methods stand for a person at the desktop:
 * they check that the window's state allows the action, update the record and then emit, so a
 * callback that calls Find sees the new state. Calls for an unknown window do nothing.
 */
#include "platform/backend/common/fake_desktop.h"

#include <algorithm>

namespace pf::backend {

void FakeDesktop::Emit(EventKind k, OsWindow w, RawEvent e) {
  e.kind = k;
  e.window = w;
  if (emit_) emit_(std::move(e));
}

// The loss is reported before the gain, and focused_ still holds the old window while FocusLost
// goes out. With w = 0 just the loss is sent.
void FakeDesktop::Focus(OsWindow w) {
  if (focused_ == w) return;
  if (focused_) Emit(EventKind::FocusLost, focused_);
  focused_ = w;
  if (w) Emit(EventKind::FocusGained, w);
}

OsWindow FakeDesktop::Create(const OsWindowDesc& d) {
  // Ids start at 1, which keeps 0 free to mean "no window". The new window goes on top of the
  // z-order but stays hidden and without focus.
  OsWindow id = next_++;
  Record r;
  r.titleUtf8 = d.titleUtf8;
  r.desc = d;
  r.rect = {d.x, d.y, d.x + d.width, d.y + d.height};
  r.resizable = d.resizable;
  r.borderless = d.borderless;
  windows_[id] = r;
  order_.insert(order_.begin(), id);
  return id;
}

void FakeDesktop::Destroy(OsWindow w) {
  if (!windows_.erase(w)) return;
  order_.erase(std::remove(order_.begin(), order_.end(), w), order_.end());
  if (focused_ == w) focused_ = 0;  // no event for a window that is gone
}

void FakeDesktop::SetTitle(OsWindow w, const std::string& utf8) {
  auto it = windows_.find(w);
  if (it != windows_.end()) it->second.titleUtf8 = utf8;
}

void FakeDesktop::SetShowState(OsWindow w, ShowState s, bool activate) {
  auto it = windows_.find(w);
  if (it == windows_.end()) return;
  // A second minimize must not overwrite the remembered state. A hidden window is remembered as
  // Normal, so UserRestore never brings it back to Hidden.
  if (s == ShowState::Minimized && it->second.state != ShowState::Minimized)
    it->second.beforeMinimize = it->second.state == ShowState::Maximized ? ShowState::Maximized : ShowState::Normal;
  it->second.state = s;
  // Focus leaves the program here; it is not handed to the next window in the z-order.
  if ((s == ShowState::Hidden || s == ShowState::Minimized) && focused_ == w) Focus(0);
  if (activate && (s == ShowState::Normal || s == ShowState::Maximized)) Raise(w, true);
}

void FakeDesktop::Raise(OsWindow w, bool focus) {
  auto it = windows_.find(w);
  if (it == windows_.end()) return;
  order_.erase(std::remove(order_.begin(), order_.end(), w), order_.end());
  order_.insert(order_.begin(), w);
  ShowState s = it->second.state;
  // A hidden or minimized window still moves to the top of the z-order, but cannot take the focus.
  if (focus && (s == ShowState::Normal || s == ShowState::Maximized)) Focus(w);
}

void FakeDesktop::UserActivate(bool on) {
  if (!on) {
    Focus(0);
    return;
  }
  // The topmost window that is on screen gets the focus; with none, no event is sent.
  for (OsWindow w : order_) {
    ShowState s = windows_[w].state;
    if (s == ShowState::Normal || s == ShowState::Maximized) {
      Focus(w);
      return;
    }
  }
}

void FakeDesktop::UserMinimize(OsWindow w) {
  auto it = windows_.find(w);
  if (it == windows_.end() || it->second.state == ShowState::Hidden || it->second.state == ShowState::Minimized)
    return;
  it->second.beforeMinimize = it->second.state;
  it->second.state = ShowState::Minimized;
  // Minimized goes out before FocusLost.
  Emit(EventKind::Minimized, w);
  if (focused_ == w) Focus(0);
}

void FakeDesktop::UserMaximize(OsWindow w) {
  auto it = windows_.find(w);
  if (it == windows_.end() || it->second.state == ShowState::Hidden || it->second.state == ShowState::Maximized)
    return;
  it->second.state = ShowState::Maximized;
  Emit(EventKind::Maximized, w);
  Focus(w);
}

void FakeDesktop::UserRestore(OsWindow w) {
  auto it = windows_.find(w);
  if (it == windows_.end() || it->second.state == ShowState::Hidden || it->second.state == ShowState::Normal)
    return;
  // Maximized, then minimized, then restored gives Maximized again; a second restore gives Normal.
  // The event follows the state reached, so the first of these reports Maximized.
  ShowState to = it->second.state == ShowState::Minimized ? it->second.beforeMinimize : ShowState::Normal;
  it->second.state = to;
  Emit(to == ShowState::Maximized ? EventKind::Maximized : EventKind::Restored, w);
  Raise(w, true);
}

void FakeDesktop::UserClose(OsWindow w) {
  if (windows_.count(w)) Emit(EventKind::CloseRequested, w);
}

void FakeDesktop::SetGeometry(OsWindow w, const Rect& client) {
  auto it = windows_.find(w);
  if (it != windows_.end()) it->second.rect = client;
}

void FakeDesktop::SetLimits(OsWindow w, Size minClient, Size maxClient) {
  auto it = windows_.find(w);
  if (it == windows_.end()) return;
  it->second.minSize = minClient;
  it->second.maxSize = maxClient;
}

void FakeDesktop::SetKind(OsWindow w, bool resizable, bool borderless) {
  auto it = windows_.find(w);
  if (it == windows_.end()) return;
  it->second.resizable = resizable;
  it->second.borderless = borderless;
}

void FakeDesktop::SetFullscreen(OsWindow w, bool on) {
  auto it = windows_.find(w);
  if (it != windows_.end()) it->second.fullscreen = on;
}

void FakeDesktop::UserMove(OsWindow w, int32_t x, int32_t y) {
  auto it = windows_.find(w);
  if (it == windows_.end() || it->second.state != ShowState::Normal) return;
  Rect& r = it->second.rect;
  // The right side is worked out from the old rect before it is overwritten, so the size is kept:
  // {10, 10, 110, 60} moved to (30, 40) becomes {30, 40, 130, 90}.
  r = {x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
  RawEvent e;
  e.x = x, e.y = y;
  Emit(EventKind::Moved, w, e);
}

void FakeDesktop::UserResize(OsWindow w, int32_t width, int32_t height) {
  auto it = windows_.find(w);
  if (it == windows_.end() || it->second.state != ShowState::Normal || !it->second.resizable) return;
  Record& rec = it->second;
  if (rec.maxSize.cx > 0) width = std::clamp(width, rec.minSize.cx, rec.maxSize.cx);
  if (rec.maxSize.cy > 0) height = std::clamp(height, rec.minSize.cy, rec.maxSize.cy);
  rec.rect.right = rec.rect.left + width;
  rec.rect.bottom = rec.rect.top + height;
  RawEvent e;
  // The event carries the size after clamping: asking for 1000 with a maximum of 800 reports 800.
  e.width = width, e.height = height;
  Emit(EventKind::Resized, w, e);
}

// The pointer aims into the map, so it holds until that window is destroyed, even if others come
// and go.
const FakeDesktop::Record* FakeDesktop::Find(OsWindow w) const {
  auto it = windows_.find(w);
  return it == windows_.end() ? nullptr : &it->second;
}

}  // namespace pf::backend
