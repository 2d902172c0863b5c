#include "platform/backend/common/fake_desktop.h"

#include <algorithm>

namespace pf::backend {

void FakeDesktop::Emit(EventKind k, OsWindow w) {
  RawEvent e;
  e.kind = k;
  e.window = w;
  if (emit_) emit_(std::move(e));
}

void FakeDesktop::Focus(OsWindow w) {
  if (focused_ == w) return;
  if (focused_) Emit(EventKind::FocusLost, focused_);
  focused_ = w;
  if (w) Emit(EventKind::FocusGained, w);
}

OsWindow FakeDesktop::Create(const OsWindowDesc& d) {
  OsWindow id = next_++;
  Record r;
  r.titleUtf8 = d.titleUtf8;
  r.desc = d;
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
  if (s == ShowState::Minimized && it->second.state != ShowState::Minimized)
    it->second.beforeMinimize = it->second.state == ShowState::Maximized ? ShowState::Maximized : ShowState::Normal;
  it->second.state = s;
  if ((s == ShowState::Hidden || s == ShowState::Minimized) && focused_ == w) Focus(0);
  if (activate && (s == ShowState::Normal || s == ShowState::Maximized)) Raise(w, true);
}

void FakeDesktop::Raise(OsWindow w, bool focus) {
  auto it = windows_.find(w);
  if (it == windows_.end()) return;
  order_.erase(std::remove(order_.begin(), order_.end(), w), order_.end());
  order_.insert(order_.begin(), w);
  ShowState s = it->second.state;
  if (focus && (s == ShowState::Normal || s == ShowState::Maximized)) Focus(w);
}

void FakeDesktop::UserActivate(bool on) {
  if (!on) {
    Focus(0);
    return;
  }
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
  ShowState to = it->second.state == ShowState::Minimized ? it->second.beforeMinimize : ShowState::Normal;
  it->second.state = to;
  Emit(to == ShowState::Maximized ? EventKind::Maximized : EventKind::Restored, w);
  Raise(w, true);
}

void FakeDesktop::UserClose(OsWindow w) {
  if (windows_.count(w)) Emit(EventKind::CloseRequested, w);
}

const FakeDesktop::Record* FakeDesktop::Find(OsWindow w) const {
  auto it = windows_.find(w);
  return it == windows_.end() ? nullptr : &it->second;
}

}  // namespace pf::backend
