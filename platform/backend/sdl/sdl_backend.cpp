// The SDL2 back end: clock, waiting, OS events and input, one SDL window with a
// renderer and a streaming texture per top-level layer window, cursors, pointer
// warping, confinement and capture, message boxes, the instance registry.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <thread>

#include "pf/clipboard.h"
#include "pf/constants.h"
#include "pf/sdl.h"
#include "platform/backend/backend.h"
#include "platform/backend/sdl/sdl_audio.h"
#include "platform/backend/sdl/sdl_keys.h"
#include "platform/backend/sdl/sdl_xbare.h"
#include "platform/backend/posix/file_chooser.h"
#include "platform/backend/sdl/sdl_xshape.h"
#include "platform/backend/posix/host_info.h"
#include "platform/backend/posix/registry.h"

namespace pf::sdl {
namespace {

using backend::EventKind;
using backend::OsWindow;
using backend::RawEvent;
using backend::ShowState;

bool g_integerScaling = true;
bool g_directFrames = true;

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
    warpWorks_ = d != "wayland" && d != "dummy";
    // No display: the window's pixels stay in memory, without a GL stack behind them.
    if (noWindowManager_) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The layer's screen is the display's usable area (what a maximised window
    // covers); its origin is the layer's (0, 0).
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
      origin_ = {usable.x, usable.y};
      screen_ = {usable.w, usable.h};
    } else {
      SDL_DisplayMode m;
      if (SDL_GetDesktopDisplayMode(0, &m) == 0) screen_ = {m.w, m.h};
    }
    SDL_StartTextInput();
  }
  ~SdlBackend() override { Shutdown(); }

  const char* Name() const override { return "sdl"; }
  backend::FsConfig FileSystem() override { return posix::HostFileSystem(); }
  Size DesktopSize() override { return screen_; }
  int DesktopBits() override {
    SDL_DisplayMode m;
    if (!down_ && SDL_GetDesktopDisplayMode(0, &m) == 0 && SDL_BITSPERPIXEL(m.format) == 16) return 16;
    return 32;
  }

  // ---- Clock ----------------------------------------------------------------------------
  uint32_t NowMs() override { return posix::HostNowMs(start_); }
  void SleepMs(uint32_t ms) override { posix::HostSleepMs(ms); }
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
    posix::TakeQueued(events_, out);
    if (down_) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) Translate(e, out);
    registry_.Take(out, NowMs());
  }

  // ---- OS windows -----------------------------------------------------------------------
  OsWindow CreateWindow(const backend::OsWindowDesc& d) override {
    if (down_) return 0;
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (d.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (d.borderless) flags |= SDL_WINDOW_BORDERLESS;
    SDL_Window* win = SDL_CreateWindow(d.titleUtf8.c_str(), d.x + origin_.x, d.y + origin_.y, std::max(d.width, 1),
                                       std::max(d.height, 1), flags);
    if (!win) {
      std::fprintf(stderr, "pf::sdl: SDL_CreateWindow failed: %s\n", SDL_GetError());
      return 0;
    }
    OsWindow id = SDL_GetWindowID(win);
    Window rec;
    rec.win = win;
    rec.size = {std::max(d.width, 1), std::max(d.height, 1)};
    windows_[id] = std::move(rec);
    return id;
  }
  void DestroyWindow(OsWindow w) override {
    auto it = windows_.find(w);
    if (it == windows_.end()) return;
    Release(it->second);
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
      if (was == ShowState::Hidden && r->fullscreen) FitWithoutWindowManager(*r);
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

  void SetGeometry(OsWindow w, const Rect& client) override {
    Window* r = Find(w);
    if (!r || r->fullscreen) return;
    const int x = client.left + origin_.x, y = client.top + origin_.y;
    const int cw = std::max(client.right - client.left, 1), ch = std::max(client.bottom - client.top, 1);
    int ox = 0, oy = 0, ow = 0, oh = 0;
    SDL_GetWindowPosition(r->win, &ox, &oy);
    SDL_GetWindowSize(r->win, &ow, &oh);
    const uint32_t now = NowMs();
    if (ox != x || oy != y) {
      r->expectMove = {{x, y}, now, true};
      SDL_SetWindowPosition(r->win, x, y);
    }
    if (ow != cw || oh != ch) {
      r->expectSize = {{cw, ch}, now, true};
      SDL_SetWindowSize(r->win, cw, ch);
    }
  }
  void SetLimits(OsWindow w, Size mn, Size mx) override {
    Window* r = Find(w);
    if (!r) return;
    SDL_SetWindowMinimumSize(r->win, std::max(mn.cx, 1), std::max(mn.cy, 1));
    SDL_SetWindowMaximumSize(r->win, std::max(mx.cx, 1), std::max(mx.cy, 1));
  }
  void SetKind(OsWindow w, bool resizable, bool borderless) override {
    Window* r = Find(w);
    if (!r) return;
    SDL_SetWindowResizable(r->win, resizable ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowBordered(r->win, borderless ? SDL_FALSE : SDL_TRUE);
  }
  void SetFullscreen(OsWindow w, bool on) override {
    Window* r = Find(w);
    if (!r || r->fullscreen == on) return;
    if (on) {
      SDL_GetWindowPosition(r->win, &r->windowed.x, &r->windowed.y);
      SDL_GetWindowSize(r->win, &r->windowed.w, &r->windowed.h);
    }
    r->fullscreen = on;
    SDL_SetWindowFullscreen(r->win, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    FitWithoutWindowManager(*r);
  }

  // Without a display SDL draws with its software renderer, whose every
  // present copies the whole texture into the window's surface (and encodes
  // and decodes it again when it changed); measured, writing the changed
  // rectangles into the window surface and updating only those costs a small
  // part of that. Taken when the picture is shown unscaled; with a display the
  // streaming texture was cheaper.
  //
  // The window surface is kept between presents, so it is also the direct frame
  // the layer's 16-bit blits convert into (backend.h): then only the rectangles
  // the store holds newer pixels for are copied here.
  template <typename W>  // Window, declared below
  SDL_Surface* SurfaceToPresent(W& r, Size size) {
    if (!noWindowManager_ || r.renderer || r.fullscreen) return nullptr;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(r.win, &ww, &wh);
    if (ww != size.cx || wh != size.cy) return nullptr;
    SDL_Surface* sf = SDL_GetWindowSurface(r.win);
    if (!sf || sf->format->BytesPerPixel != 4 || sf->format->Rmask != 0xFF0000 || sf->format->Gmask != 0xFF00 ||
        sf->format->Bmask != 0xFF || sf->w != ww || sf->h != wh)
      return nullptr;
    return sf;
  }
  bool Direct(OsWindow w, Size size, backend::DirectFrame& out) override {
    Window* r = Find(w);
    // Only a surface already shown whole; never one SDL may have dropped since
    // (a resize invalidates it, and the next SDL_GetWindowSurface frees it). The
    // layer reads its rectangles back before every resize or full-screen change
    // it asks for, and without a window manager no one else resizes.
    if (!r || !g_directFrames || !r->surface || r->surface->w != size.cx || r->surface->h != size.cy) return false;
    SDL_Surface* sf = SurfaceToPresent(*r, size);
    if (sf != r->surface || SDL_MUSTLOCK(sf) || sf->pitch % 4) return false;
    out.pixels = static_cast<uint32_t*>(sf->pixels);
    out.pitch = sf->pitch / 4;
    out.key = r->frameKey;
    return true;
  }
  bool ReadBack(OsWindow w, uint64_t key, const Rect& rect, uint32_t* out, int32_t stride) override {
    Window* r = Find(w);
    if (!r || !r->surface || r->renderer || r->frameKey != key || rect.left < 0 || rect.top < 0 || rect.right > r->surface->w ||
        rect.bottom > r->surface->h || rect.right <= rect.left)
      return false;
    for (int32_t y = rect.top; y < rect.bottom; ++y)
      std::memcpy(out + static_cast<size_t>(y - rect.top) * stride,
                  static_cast<const uint8_t*>(r->surface->pixels) + static_cast<size_t>(y) * r->surface->pitch +
                      static_cast<size_t>(rect.left) * 4,
                  static_cast<size_t>(rect.right - rect.left) * 4);
    return true;
  }
  template <typename W>  // Window, declared below
  bool PresentOnSurface(W& r, const backend::StoreView& store, const Rect& area) {
    SDL_Surface* sf = SurfaceToPresent(r, {store.width, store.height});
    if (!sf) return false;
    const bool all = sf != r.surface;  // a new surface (first present, or resized) holds nothing yet
    if (all) r.frameKey = ++frameKeys_;  // what the layer wrote into the old one is gone
    r.surface = sf;
    SDL_Rect rects[64];
    int count = 0;
    auto put = [&](Rect up) {
      up.left = std::max(up.left, 0), up.top = std::max(up.top, 0);
      up.right = std::min(up.right, store.width), up.bottom = std::min(up.bottom, store.height);
      if (up.right <= up.left || up.bottom <= up.top) return;
      const size_t bytes = static_cast<size_t>(up.right - up.left) * 4;
      if (bytes == static_cast<size_t>(sf->pitch) && bytes == static_cast<size_t>(store.width) * 4)
        // Whole rows in one move: row by row the two pictures' rows can sit a
        // few bytes apart modulo 4 KiB, which stalls every load on the stores.
        std::memcpy(static_cast<uint8_t*>(sf->pixels) + static_cast<size_t>(up.top) * sf->pitch,
                    store.pixels + static_cast<size_t>(up.top) * store.width, bytes * (up.bottom - up.top));
      else
        for (int32_t y = up.top; y < up.bottom; ++y)
          std::memcpy(static_cast<uint8_t*>(sf->pixels) + static_cast<size_t>(y) * sf->pitch + up.left * 4,
                      store.pixels + static_cast<size_t>(y) * store.width + up.left, bytes);
      if (count == 64) {
        SDL_UpdateWindowSurfaceRects(r.win, rects, count);
        count = 0;
      }
      rects[count++] = SDL_Rect{up.left, up.top, up.right - up.left, up.bottom - up.top};
    };
    if (SDL_MUSTLOCK(sf)) SDL_LockSurface(sf);
    if (all || !store.rects)
      put(all ? Rect{0, 0, store.width, store.height} : area);
    else
      for (int32_t i = 0; i < store.rectCount; ++i) put(store.rects[i]);
    if (SDL_MUSTLOCK(sf)) SDL_UnlockSurface(sf);
    if (!all && store.rects)
      for (int32_t i = 0; i < store.shownCount; ++i) {
        const Rect& up = store.shown[i];
        if (count == 64) {
          SDL_UpdateWindowSurfaceRects(r.win, rects, count);
          count = 0;
        }
        rects[count++] = SDL_Rect{up.left, up.top, up.right - up.left, up.bottom - up.top};
      }
    if (count) SDL_UpdateWindowSurfaceRects(r.win, rects, count);
    else SDL_UpdateWindowSurface(r.win);  // nothing changed: shown again
    return true;
  }

  // One upload of the changed rectangles, one present.
  void Present(OsWindow w, const backend::StoreView& store, const Rect& area) override {
    Window* r = Find(w);
    if (!r || !store.pixels || store.width <= 0 || store.height <= 0) return;
    if (PresentOnSurface(*r, store, area)) return;
    if (!r->renderer) {
      // Without a display (the offscreen driver) the software renderer: no GL stack.
      if (!noWindowManager_) r->renderer = SDL_CreateRenderer(r->win, -1, SDL_RENDERER_ACCELERATED);
      if (!r->renderer) r->renderer = SDL_CreateRenderer(r->win, -1, SDL_RENDERER_SOFTWARE);
      if (!r->renderer) {
        std::fprintf(stderr, "pf::sdl: SDL_CreateRenderer failed: %s\n", SDL_GetError());
        return;
      }
      // Making a renderer may make the OS window anew: its shape goes again.
      if (!r->shape.empty()) ShapeX11Window(r->win, r->shape);
    }
    bool all = false;
    if (!r->texture || r->texW != store.width || r->texH != store.height) {
      if (r->texture) SDL_DestroyTexture(r->texture);
      r->texture = SDL_CreateTexture(r->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, store.width,
                                     store.height);
      if (!r->texture) return;
      r->texW = store.width, r->texH = store.height;
      SDL_RenderSetLogicalSize(r->renderer, store.width, store.height);
      all = true;
    }
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(r->renderer, &ow, &oh);
    // Whole factors in a window when the picture fits; full screen fills the screen's height or width.
    const bool whole = g_integerScaling && !r->fullscreen && ow >= store.width && oh >= store.height;
    SDL_RenderSetIntegerScale(r->renderer, whole ? SDL_TRUE : SDL_FALSE);
    // Only the changed rectangles go up (all of it after the texture was made).
    auto upload = [&](Rect up) {
      up.left = std::max(up.left, 0), up.top = std::max(up.top, 0);
      up.right = std::min(up.right, store.width), up.bottom = std::min(up.bottom, store.height);
      if (up.right <= up.left || up.bottom <= up.top) return;
      SDL_Rect rect{up.left, up.top, up.right - up.left, up.bottom - up.top};
      SDL_UpdateTexture(r->texture, &rect, store.pixels + static_cast<size_t>(up.top) * store.width + up.left,
                        store.width * 4);
    };
    if (all || !store.rects)
      upload(all ? Rect{0, 0, store.width, store.height} : area);
    else
      for (int32_t i = 0; i < store.rectCount; ++i) upload(store.rects[i]);
    // The picture is drawn whole each present (a renderer's frame is not kept);
    // the bars around a scaled picture are cleared only when there are bars.
    const bool fills = int64_t{ow} * store.height == int64_t{oh} * store.width && (!whole || ow % store.width == 0);
    if (!fills) {
      SDL_SetRenderDrawColor(r->renderer, 0, 0, 0, 255);
      SDL_RenderClear(r->renderer);
    }
    SDL_RenderCopy(r->renderer, r->texture, nullptr, nullptr);
    SDL_RenderPresent(r->renderer);
  }

  // ---- Pointer, cursors, keys, message boxes ---------------------------------------------------
  bool WarpPointer(OsWindow w, Point client) override {
    Window* r = Find(w);
    if (!r) return false;
    Point p = ToWindow(*r, client);
    SDL_WarpMouseInWindow(r->win, p.x, p.y);
    return warpWorks_;
  }
  void ConfinePointer(OsWindow w, const Rect* client) override {
    Window* r = Find(w);
    if (!r) return;
    if (!client) {
      SDL_SetWindowMouseRect(r->win, nullptr);
      return;
    }
    Point a = ToWindow(*r, {client->left, client->top}), b = ToWindow(*r, {client->right, client->bottom});
    SDL_Rect rect{a.x, a.y, std::max(b.x - a.x, 1), std::max(b.y - a.y, 1)};
    SDL_SetWindowMouseRect(r->win, &rect);
  }
  void CapturePointer(bool on) override {
    if (!down_) SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
  }
  void SetCursorShape(const backend::CursorShape* shape) override {
    if (down_) return;
    if (!shape) {
      SDL_ShowCursor(SDL_DISABLE);
      return;
    }
    SDL_Cursor*& c = cursors_[shape->key];
    if (!c) {
      if (shape->image && !shape->image->pixels.empty()) {
        const CursorImage& img = *shape->image;
        SDL_Surface* sf = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(img.pixels.data()), img.width,
                                                             img.height, 32, img.width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (sf) {
          c = SDL_CreateColorCursor(sf, img.hotX, img.hotY);
          SDL_FreeSurface(sf);
        }
      } else {
        SDL_SystemCursor id = shape->systemId == IDC_WAIT     ? SDL_SYSTEM_CURSOR_WAIT
                              : shape->systemId == IDC_IBEAM  ? SDL_SYSTEM_CURSOR_IBEAM
                              : shape->systemId == IDC_SIZEWE ? SDL_SYSTEM_CURSOR_SIZEWE
                                                              : SDL_SYSTEM_CURSOR_ARROW;
        c = SDL_CreateSystemCursor(id);
      }
    }
    if (c) SDL_SetCursor(c);
    SDL_ShowCursor(SDL_ENABLE);
  }
  bool AsyncKeyDown(int vk, bool& down) override {
    if (down_) return false;
    down = HostKeyDown(vk);
    return true;
  }
  bool OpenUrl(const std::string& url) override { return SDL_OpenURL(url.c_str()) == 0; }
  // The host's chooser runs as a tool; meanwhile the game gets no input (as under
  // a modal dialog) and its windows show their last frame again.
  backend::FileDialogAnswer FileDialog(OsWindow, const backend::FileDialogRequest& request) override {
    if (down_) return {};
    uint32_t last = 0;
    return posix::RunFileChooser(request, [&] {
      SDL_PumpEvents();
      SDL_FlushEvents(SDL_KEYDOWN, SDL_MULTIGESTURE);
      const uint32_t now = SDL_GetTicks();
      if (now - last < 40) return;
      last = now;
      for (auto& [id, r] : windows_) {
        if (r.renderer && r.texture) {
          SDL_SetRenderDrawColor(r.renderer, 0, 0, 0, 255);
          SDL_RenderClear(r.renderer);
          SDL_RenderCopy(r.renderer, r.texture, nullptr, nullptr);
          SDL_RenderPresent(r.renderer);
        } else if (r.surface && r.surface == SDL_GetWindowSurface(r.win)) {
          SDL_UpdateWindowSurface(r.win);
        }
      }
    });
  }
  void SetShape(OsWindow w, const std::vector<Rect>& rects) override {
    if (Window* r = Find(w)) {
      r->shape = rects;
      ShapeX11Window(r->win, rects);
    }
  }
  bool OpenDocument(const std::string& path) override {
    return posix::Spawn("xdg-open", {"xdg-open", path}, "", true);
  }
  bool StartProgram(const std::string& path, const std::vector<std::string>& args,
                    const std::string& folder) override {
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), args.begin(), args.end());
    return posix::Spawn(path, argv, folder, false);
  }
  int MessageBox(OsWindow owner, const std::string& text, const std::string& caption, uint32_t type) override {
    const bool yesNo = (type & MB_TYPEMASK) == MB_YESNO;
    const int fallback = yesNo ? IDNO : IDOK;
    SDL_MessageBoxButtonData yesNoButtons[2] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Oui"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "Non"},
    };
    SDL_MessageBoxButtonData okButton[1] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK, "OK"},
    };
    SDL_MessageBoxData data{};
    const uint32_t icon = type & MB_ICONMASK;
    data.flags = icon == MB_ICONERROR     ? SDL_MESSAGEBOX_ERROR
                 : icon == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                          : SDL_MESSAGEBOX_INFORMATION;
    Window* r = Find(owner);
    data.window = r ? r->win : nullptr;
    data.title = caption.c_str();
    data.message = text.c_str();
    data.numbuttons = yesNo ? 2 : 1;
    data.buttons = yesNo ? yesNoButtons : okButton;
    int id = -1;
    if (down_ || SDL_ShowMessageBox(&data, &id) != 0) {
      std::fprintf(stderr, "pf::sdl: message box \"%s\": %s\n", caption.c_str(), text.c_str());
      return fallback;
    }
    return id < 0 ? fallback : id;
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
  bool OpenAudio(uint32_t want, uint32_t& got, AudioPull pull) override { return sdl::OpenAudio(want, got, pull); }
  void Shutdown() override {
    if (down_) return;
    sdl::CloseAudio();
    registry_.Shutdown();
    for (auto& [id, w] : windows_) Release(w);
    windows_.clear();
    for (auto& [key, c] : cursors_)
      if (c) SDL_FreeCursor(c);
    cursors_.clear();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);  // counted: a newer back end may hold SDL
    down_ = true;
  }

 private:
  struct Expected {
    ShowState state;
    uint32_t at;
  };
  struct Echo {
    Size value{};
    uint32_t at = 0;
    bool armed = false;
  };
  struct Window {
    SDL_Window* win = nullptr;
    ShowState state = ShowState::Hidden;  // what the OS window is (or was told to be)
    std::vector<Expected> expected;       // state events our own commands will echo
    Echo expectMove, expectSize;          // the same for positions and sizes
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int texW = 0, texH = 0;
    SDL_Surface* surface = nullptr;  // the window surface when presenting through it
    uint64_t frameKey = 0;           // of that surface as a direct frame
    bool fullscreen = false;
    SDL_Rect windowed{};  // the OS window's place when it went full screen
    Size size{};
    Point lastMouse{};
    std::vector<Rect> shape;  // SetShape's rectangles (empty: none)
  };

  // Without a window manager the X window keeps its size unless we give it
  // the one SDL draws for: the screen, or the window's place before it. (A
  // hidden window takes its full screen when it is shown.)
  void FitWithoutWindowManager(Window& r) {
    if (r.state == ShowState::Hidden) return;
    SDL_Rect place = r.windowed;
    if (r.fullscreen && SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(r.win), 0), &place) != 0) return;
    if (place.w <= 0 || place.h <= 0) return;
    const int x = place.x, y = place.y, cw = place.w, ch = place.h;
    const uint32_t now = NowMs();
    if (FitBareX11Window(r.win, x, y, cw, ch) && !r.fullscreen) {
      // Its echo is no move or resize of the user's.
      r.expectMove = {{x, y}, now, true};
      r.expectSize = {{cw, ch}, now, true};
    }
  }

  static void Release(Window& w) {
    if (w.texture) SDL_DestroyTexture(w.texture);
    if (w.renderer) SDL_DestroyRenderer(w.renderer);
    SDL_DestroyWindow(w.win);
    w = Window{};
  }

  // Store coordinates to the window's pixels (the picture may be scaled).
  static Point ToWindow(const Window& r, Point p) {
    if (!r.renderer || !r.texture) return p;
    int x = 0, y = 0;
    SDL_RenderLogicalToWindow(r.renderer, static_cast<float>(p.x), static_cast<float>(p.y), &x, &y);
    return {x, y};
  }

  // An echo of our own move or resize is swallowed.
  bool IsEcho(Echo& e, Size v) {
    if (!e.armed) return false;
    if (NowMs() - e.at > 2000) {
      e.armed = false;
      return false;
    }
    if (e.value.cx == v.cx && e.value.cy == v.cy) {
      e.armed = false;
      return true;
    }
    return false;
  }

  void Translate(const SDL_Event& e, std::vector<RawEvent>& out) {
    switch (e.type) {
      case SDL_WINDOWEVENT: {
        OsWindow w = e.window.windowID;
        auto it = windows_.find(w);
        if (it == windows_.end()) return;
        Window& r = it->second;
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (!noWindowManager_) Emit(out, EventKind::FocusGained, w);
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            if (!noWindowManager_) Emit(out, EventKind::FocusLost, w);
            break;
          case SDL_WINDOWEVENT_MINIMIZED: OsState(out, r, w, ShowState::Minimized); break;
          case SDL_WINDOWEVENT_MAXIMIZED: OsState(out, r, w, ShowState::Maximized); break;
          case SDL_WINDOWEVENT_RESTORED: OsState(out, r, w, ShowState::Normal); break;
          case SDL_WINDOWEVENT_CLOSE: Emit(out, EventKind::CloseRequested, w); break;
          case SDL_WINDOWEVENT_EXPOSED:
            // SDL makes the X window anew for its first renderer, at the windowed size.
            if (r.fullscreen) FitWithoutWindowManager(r);
            Emit(out, EventKind::Exposed, w);
            break;
          case SDL_WINDOWEVENT_MOVED: {
            if (r.fullscreen || IsEcho(r.expectMove, {e.window.data1, e.window.data2})) break;
            RawEvent m = Event(EventKind::Moved, w);
            m.x = e.window.data1 - origin_.x, m.y = e.window.data2 - origin_.y;
            out.push_back(std::move(m));
            break;
          }
          case SDL_WINDOWEVENT_SIZE_CHANGED: {
            if (r.fullscreen) break;
            r.size = {e.window.data1, e.window.data2};
            if (IsEcho(r.expectSize, r.size)) break;
            RawEvent m = Event(EventKind::Resized, w);
            m.width = e.window.data1, m.height = e.window.data2;
            out.push_back(std::move(m));
            break;
          }
          default: break;
        }
        break;
      }
      case SDL_MOUSEMOTION: {
        auto it = windows_.find(e.motion.windowID);
        if (it == windows_.end()) return;
        it->second.lastMouse = {e.motion.x, e.motion.y};
        RawEvent m = Event(EventKind::MouseMove, e.motion.windowID);
        m.x = e.motion.x, m.y = e.motion.y;
        out.push_back(std::move(m));
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        auto it = windows_.find(e.button.windowID);
        if (it == windows_.end()) return;
        int button = e.button.button == SDL_BUTTON_LEFT    ? 0
                     : e.button.button == SDL_BUTTON_RIGHT  ? 1
                     : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                            : -1;
        if (button < 0) return;
        it->second.lastMouse = {e.button.x, e.button.y};
        RawEvent m = Event(EventKind::MouseButton, e.button.windowID);
        m.button = button;
        m.down = e.type == SDL_MOUSEBUTTONDOWN;
        m.x = e.button.x, m.y = e.button.y;
        out.push_back(std::move(m));
        break;
      }
      case SDL_MOUSEWHEEL: {
        auto it = windows_.find(e.wheel.windowID);
        if (it == windows_.end() || e.wheel.y == 0) return;
        RawEvent m = Event(EventKind::MouseWheel, e.wheel.windowID);
        int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        m.wheel = notches * WHEEL_DELTA;
        m.x = it->second.lastMouse.x, m.y = it->second.lastMouse.y;
        out.push_back(std::move(m));
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        bool altGr = false;
        int vk = VirtualKey(e.key.keysym, altGr);
        if (!vk) return;
        RawEvent m = Event(EventKind::Key, e.key.windowID);
        m.vk = vk;
        m.down = e.type == SDL_KEYDOWN;
        m.repeat = e.key.repeat != 0;
        m.altGr = altGr;
        out.push_back(std::move(m));
        break;
      }
      case SDL_TEXTINPUT: {
        RawEvent m = Event(EventKind::Text, e.text.windowID);
        m.text = FromUtf8(e.text.text, '\0');
        if (!m.text.empty()) out.push_back(std::move(m));
        break;
      }
      default: break;
    }
  }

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
  RawEvent Event(EventKind k, OsWindow w) {
    RawEvent e;
    e.kind = k;
    e.window = w;
    e.time = NowMs();
    return e;
  }
  void Emit(std::vector<RawEvent>& out, EventKind k, OsWindow w) { out.push_back(Event(k, w)); }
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
  bool warpWorks_ = true;
  Point origin_{};
  Size screen_{1024, 768};
  std::map<uint32_t, SDL_Cursor*> cursors_;
  bool down_ = false;
  uint64_t frameKeys_ = 0;
};

}  // namespace

void SetIntegerScaling(bool on) { g_integerScaling = on; }
void SetDirectFrames(bool on) { g_directFrames = on; }

namespace {

// The host's text clipboard; the layer converts to and from code page 1252.
bool SetClipboard(const std::string& utf8) { return SDL_SetClipboardText(utf8.c_str()) == 0; }

bool GetClipboard(std::string& utf8) {
  if (!SDL_HasClipboardText()) return false;
  char* text = SDL_GetClipboardText();
  if (!text) return false;
  utf8 = text;
  SDL_free(text);
  return true;
}

const clip::HostText kHostClipboard{SetClipboard, GetClipboard};

}  // namespace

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
  clip::SetHostText(&kHostClipboard);
  return true;
}

}  // namespace pf::sdl
