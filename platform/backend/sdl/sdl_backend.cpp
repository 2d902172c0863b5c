// The SDL2 back end (this phase): clock, waiting, OS events, one bare SDL window
// per top-level layer window, the instance registry.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <thread>

#include "pf/constants.h"
#include "pf/sdl.h"
#include "platform/backend/backend.h"
#include "platform/backend/posix/host_info.h"
#include "platform/backend/posix/registry.h"

namespace pf::sdl {
namespace {

using backend::EventKind;
using backend::OsWindow;
using backend::RawEvent;
using backend::ShowState;

class SdlBackend final : public backend::Backend {
 public:
  SdlBackend()
      : start_(std::chrono::steady_clock::now()),
        wakeType_(SDL_RegisterEvents(1)),
        registry_([this] {
          SDL_Event e;
          std::memset(&e, 0, sizeof e);
          e.type = wakeType_;
          SDL_PushEvent(&e);
        }) {
    const char* driver = SDL_GetCurrentVideoDriver();
    std::string d = driver ? driver : "";
    // Drivers without a window manager: the layer grants focus itself.
    noWindowManager_ = d == "offscreen" || d == "dummy" || d == "evdev";
  }
  ~SdlBackend() override { Shutdown(); }

  const char* Name() const override { return "sdl"; }
  backend::FsConfig FileSystem() override { return posix::HostFileSystem(); }
  Size DesktopSize() override {
    SDL_DisplayMode m;
    if (!down_ && SDL_GetDesktopDisplayMode(0, &m) == 0) return {m.w, m.h};
    return {1024, 768};
  }

  // ---- Clock ----------------------------------------------------------------------------
  uint32_t NowMs() override {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
    return static_cast<uint32_t>(1000000u + static_cast<uint64_t>(ms.count()));
  }
  void SleepMs(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  void WaitUntil(uint32_t deadline) override {
    for (;;) {
      if (Pending()) return;
      int32_t left = static_cast<int32_t>(deadline - NowMs());
      if (left <= 0) return;
      if (left > 2) {
        if (SDL_WaitEventTimeout(nullptr, left - 2)) return;
      } else {
        // The last 2 ms: sleep to the deadline's millisecond boundary. (A yield
        // spin here costs 4 % of a core at 20 frames per second, and on a busy
        // machine a yield can lose the processor for several ms.)
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
        std::this_thread::sleep_until(start_ + elapsed + std::chrono::milliseconds(left));
      }
    }
  }
  void WaitForEvent() override {
    while (!Pending()) SDL_WaitEventTimeout(nullptr, 1000);
  }
  LocalTime GetLocalTime() override { return posix::HostLocalTime(); }
  void TimePeriod(bool, uint32_t) override {}

  // ---- Events ---------------------------------------------------------------------------
  void PollEvents(std::vector<RawEvent>& out) override {
    while (!events_.empty()) {
      out.push_back(std::move(events_.front()));
      events_.pop_front();
    }
    if (down_) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type != SDL_WINDOWEVENT) continue;  // input comes in a later phase
      OsWindow w = e.window.windowID;
      auto it = windows_.find(w);
      if (it == windows_.end()) continue;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          if (!noWindowManager_) Emit(out, EventKind::FocusGained, w);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          if (!noWindowManager_) Emit(out, EventKind::FocusLost, w);
          break;
        case SDL_WINDOWEVENT_MINIMIZED: OsState(out, it->second, w, ShowState::Minimized); break;
        case SDL_WINDOWEVENT_MAXIMIZED: OsState(out, it->second, w, ShowState::Maximized); break;
        case SDL_WINDOWEVENT_RESTORED: OsState(out, it->second, w, ShowState::Normal); break;
        case SDL_WINDOWEVENT_CLOSE: Emit(out, EventKind::CloseRequested, w); break;
        default: break;
      }
    }
    registry_.Take(out, NowMs());
  }

  // ---- OS windows -----------------------------------------------------------------------
  OsWindow CreateWindow(const backend::OsWindowDesc& d) override {
    if (down_) return 0;
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (d.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (d.borderless) flags |= SDL_WINDOW_BORDERLESS;
    SDL_Window* win = SDL_CreateWindow(d.titleUtf8.c_str(), d.x, d.y, std::max(d.width, 1),
                                       std::max(d.height, 1), flags);
    if (!win) {
      std::fprintf(stderr, "pf::sdl: SDL_CreateWindow failed: %s\n", SDL_GetError());
      return 0;
    }
    OsWindow id = SDL_GetWindowID(win);
    windows_[id] = Window{win, ShowState::Hidden, {}};
    return id;
  }
  void DestroyWindow(OsWindow w) override {
    auto it = windows_.find(w);
    if (it == windows_.end()) return;
    SDL_DestroyWindow(it->second.win);
    windows_.erase(it);
    if (focused_ == w) focused_ = 0;
  }
  void SetTitle(OsWindow w, const std::string& utf8) override {
    if (Window* r = Find(w)) SDL_SetWindowTitle(r->win, utf8.c_str());
  }
  void SetShowState(OsWindow w, ShowState s, bool activate) override {
    Window* r = Find(w);
    if (!r) return;
    ShowState was = r->state;
    if (s != was) {
      bool echoes = s == ShowState::Minimized || s == ShowState::Maximized ||
                    (s == ShowState::Normal && (was == ShowState::Minimized || was == ShowState::Maximized));
      if (echoes) r->expected.push_back({s, NowMs()});
      switch (s) {
        case ShowState::Hidden: SDL_HideWindow(r->win); break;
        case ShowState::Normal:
          if (was == ShowState::Hidden) SDL_ShowWindow(r->win);
          if (was == ShowState::Minimized || was == ShowState::Maximized) SDL_RestoreWindow(r->win);
          break;
        case ShowState::Minimized:
          if (was == ShowState::Hidden) SDL_ShowWindow(r->win);
          SDL_MinimizeWindow(r->win);
          break;
        case ShowState::Maximized:
          if (was == ShowState::Hidden) SDL_ShowWindow(r->win);
          SDL_MaximizeWindow(r->win);
          break;
      }
      r->state = s;
      if (noWindowManager_ && (s == ShowState::Hidden || s == ShowState::Minimized) && focused_ == w) {
        focused_ = 0;
        Queue(EventKind::FocusLost, w);
      }
    }
    if (activate && (s == ShowState::Normal || s == ShowState::Maximized)) Raise(w, true);
  }
  void Raise(OsWindow w, bool focus) override {
    Window* r = Find(w);
    if (!r) return;
    if (r->state == ShowState::Hidden) return;
    SDL_RaiseWindow(r->win);
    if (noWindowManager_ && focus && r->state != ShowState::Minimized && focused_ != w) {
      if (focused_) Queue(EventKind::FocusLost, focused_);
      focused_ = w;
      Queue(EventKind::FocusGained, w);
    }
  }

  // ---- Instances, process ---------------------------------------------------------------
  void RegisterClass(const std::string& c) override { registry_.Register(c); }
  void PublishWindows(const std::vector<backend::PublishedWindow>& w) override { registry_.Publish(w); }
  bool FindOther(const std::string& c, const std::string* t) override { return registry_.Find(c, t); }
  bool SendToOther(const std::string& c, const std::string& v) override { return registry_.Send(c, v); }
  bool LockNamed(const std::string& n, uint32_t ms) override { return registry_.Lock(n, ms); }
  void UnlockNamed(const std::string& n) override { registry_.Unlock(n); }
  backend::HostMemory Memory() override { return posix::ReadHostMemory(); }
  int StartupShowCommand() override { return SW_SHOWNORMAL; }
  void DebugOutput(const char* text) override { posix::HostDebugOutput(text); }
  void Shutdown() override {
    if (down_) return;
    registry_.Shutdown();
    for (auto& [id, w] : windows_) SDL_DestroyWindow(w.win);
    windows_.clear();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);  // counted: a newer back end may hold SDL
    down_ = true;
  }

 private:
  struct Expected {
    ShowState state;
    uint32_t at;
  };
  struct Window {
    SDL_Window* win = nullptr;
    ShowState state = ShowState::Hidden;  // what the OS window is (or was told to be)
    std::vector<Expected> expected;       // state events our own commands will echo
  };

  Window* Find(OsWindow w) {
    auto it = windows_.find(w);
    return it == windows_.end() || down_ ? nullptr : &it->second;
  }
  bool Pending() {
    if (!events_.empty() || registry_.HasPending()) return true;
    if (down_) return false;
    SDL_PumpEvents();
    return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
  }
  void Queue(EventKind k, OsWindow w) {
    RawEvent e;
    e.kind = k;
    e.window = w;
    e.time = NowMs();
    events_.push_back(std::move(e));
  }
  void Emit(std::vector<RawEvent>& out, EventKind k, OsWindow w) {
    RawEvent e;
    e.kind = k;
    e.window = w;
    e.time = NowMs();
    out.push_back(std::move(e));
  }
  // A state event: an echo of our own command is swallowed; anything else is the user's.
  void OsState(std::vector<RawEvent>& out, Window& r, OsWindow w, ShowState s) {
    uint32_t now = NowMs();
    auto& ex = r.expected;
    ex.erase(std::remove_if(ex.begin(), ex.end(), [now](const Expected& e) { return now - e.at > 2000; }),
             ex.end());
    auto hit = std::find_if(ex.begin(), ex.end(), [s](const Expected& e) { return e.state == s; });
    r.state = s;
    if (hit != ex.end()) {
      ex.erase(ex.begin(), hit + 1);
      return;
    }
    Emit(out, s == ShowState::Minimized   ? EventKind::Minimized
              : s == ShowState::Maximized ? EventKind::Maximized
                                          : EventKind::Restored,
         w);
  }

  std::chrono::steady_clock::time_point start_;
  Uint32 wakeType_;
  posix::InstanceRegistry registry_;
  std::map<OsWindow, Window> windows_;
  std::deque<RawEvent> events_;
  OsWindow focused_ = 0;
  bool noWindowManager_ = false;
  bool down_ = false;
};

}  // namespace

void SetIntegerScaling(bool) {}

bool Install() {
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  const char* wanted = std::getenv("SDL_VIDEODRIVER");
  if ((!wanted || !*wanted) && std::getenv("WAYLAND_DISPLAY") && std::getenv("DISPLAY"))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");  // Wayland gives no window positions and refuses warping
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    std::fprintf(stderr, "pf::sdl: SDL_Init failed: %s\n", SDL_GetError());
    return false;
  }
  backend::Install(std::make_unique<SdlBackend>());
  return true;
}

}  // namespace pf::sdl
