// A desktop with no real window manager: top-level OS windows as records, focus
// granted when asked. Used by the headless back end (driven by scripted user
// actions) and the host back end. Events go to `emit` in the order they happen.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/backend/backend.h"

namespace pf::backend {

class FakeDesktop {
 public:
  struct Record {
    std::string titleUtf8;
    ShowState state = ShowState::Hidden;
    ShowState beforeMinimize = ShowState::Normal;
    OsWindowDesc desc;
    Rect rect{};  // client area in the normal state, screen coordinates
    bool fullscreen = false;
    bool resizable = false, borderless = false;
    Size minSize{}, maxSize{};
  };

  explicit FakeDesktop(std::function<void(RawEvent)> emit) : emit_(std::move(emit)) {}

  // Commands of the core.
  OsWindow Create(const OsWindowDesc& d);
  void Destroy(OsWindow w);
  void SetTitle(OsWindow w, const std::string& utf8);
  void SetShowState(OsWindow w, ShowState s, bool activate);
  void Raise(OsWindow w, bool focus);
  void SetGeometry(OsWindow w, const Rect& client);
  void SetLimits(OsWindow w, Size minClient, Size maxClient);
  void SetKind(OsWindow w, bool resizable, bool borderless);
  void SetFullscreen(OsWindow w, bool on);

  // What the user does.
  void UserActivate(bool on);
  void UserMinimize(OsWindow w);
  void UserMaximize(OsWindow w);
  void UserRestore(OsWindow w);
  void UserClose(OsWindow w);
  void UserMove(OsWindow w, int32_t x, int32_t y);
  void UserResize(OsWindow w, int32_t width, int32_t height);

  const Record* Find(OsWindow w) const;
  OsWindow Focused() const { return focused_; }

 private:
  void Focus(OsWindow w);  // moves the focus to w (0: away from the program)
  void Emit(EventKind k, OsWindow w, RawEvent e = {});

  std::function<void(RawEvent)> emit_;
  std::map<OsWindow, Record> windows_;
  std::vector<OsWindow> order_;  // z-order, top first
  OsWindow next_ = 1;
  OsWindow focused_ = 0;
};

}  // namespace pf::backend
