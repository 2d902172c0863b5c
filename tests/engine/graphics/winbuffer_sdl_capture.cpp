// Draws the test scene into a window buffer twice: on the headless back end,
// taking the window store's pixels, then in a real SDL window, taking the
// window's pixels from the X server; exits 0 when they are the same.
//   winbuffer_sdl_capture          needs DISPLAY (run it under xvfb-run)
// Exit codes: 0 same, 1 different, 77 no X display or no SDL window.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/input.h"
#include "engine/core/window.h"
#include "engine/graphics/ddbuffer.h"
#include "engine/graphics/winbuffer.h"
#include "pf/headless.h"
#include "pf/sdl.h"
#include "pf/time.h"
#include "pf/window.h"
#include "tests/engine/graphics/window_scene.h"

// After the layer's headers: the X headers define names such as None.
#include <X11/Xutil.h>

#include "tests/support/platform/x11_readback.h"

namespace {

constexpr int kW = 320, kH = 240;

void Pump() {
  pf::Msg m;
  while (pf::PeekMessage(m, 0, true)) {
    pf::TranslateMessage(m);
    pf::DispatchMessage(m);
  }
}

// A main window whose whole client area is the view's window buffer.
struct Shown {
  pf::Wnd main = 0;
  std::unique_ptr<GKWinBuffer> view;

  bool Open() {
    GKShowCommand = pf::SW_SHOWNORMAL;
    main = GKWindow::CreateParent("Capture", nullptr, pf::WS_VISIBLE | pf::WS_CAPTION | pf::WS_SYSMENU, 0, 0, kW, kH);
    if (!main) return false;
    view = std::make_unique<GKWinBuffer>(main, 16, true);
    if (!view->GetPixels()) return false;
    scene::Draw(*view);
    view->ShowAll();
    return true;
  }
  void Close() {
    view.reset();
    GKResetWindowBuffers();
    GKResetWindowShell();
    GKResetInputState();
    GKResetAppFrame();
  }
};

}  // namespace

int main() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    std::fprintf(stderr, "no DISPLAY\n");
    return 77;
  }

  // The headless picture.
  pf::headless::Reset();
  Shown headless;
  if (!headless.Open()) {
    std::fprintf(stderr, "headless window buffer failed\n");
    return 1;
  }
  const pf::headless::Image expected = pf::headless::Snapshot(headless.main);
  headless.Close();

  // The same drawing in an SDL window on the X server.
  ::setenv("SDL_VIDEODRIVER", "x11", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (!pf::sdl::Install()) return 77;
  Shown real;
  if (!real.Open()) {
    std::fprintf(stderr, "SDL window buffer failed\n");
    return 1;
  }
  if (!x11_fixture::SdlXWindow()) {
    std::fprintf(stderr, "no X11 window\n");
    return 77;
  }
  Display* x = XOpenDisplay(display);
  if (!x) return 77;
  XSetErrorHandler(x11_fixture::IgnoreXErrors);

  // The window maps and presents within a few frames; compare until it shows.
  int mismatches = -1;
  for (int attempt = 0; attempt < 100 && mismatches != 0; ++attempt) {
    Pump();
    real.view->ShowAll();
    pf::IdleUntil(pf::TimeMs() + 20);  // presents what was drawn
    XSync(x, False);
    const ::Window xw = x11_fixture::SdlXWindow();
    XWindowAttributes attributes;
    if (!xw || !XGetWindowAttributes(x, xw, &attributes) || attributes.map_state != IsViewable ||
        attributes.width < kW || attributes.height < kH)
      continue;
    XImage* image = XGetImage(x, xw, 0, 0, kW, kH, AllPlanes, ZPixmap);
    if (!image) continue;
    mismatches = 0;
    for (int py = 0; py < kH; ++py) {
      for (int px = 0; px < kW; ++px) {
        const uint32_t got = static_cast<uint32_t>(XGetPixel(image, px, py)) & 0xFFFFFF;
        const uint32_t want = expected.At(px, py) & 0xFFFFFF;
        if (got != want) {
          if (attempt == 99 && mismatches < 5)
            std::fprintf(stderr, "at %d,%d: window %06x, headless %06x\n", px, py, got, want);
          ++mismatches;
        }
      }
    }
    XDestroyImage(image);
  }
  XCloseDisplay(x);
  real.Close();
  if (mismatches != 0) {
    std::fprintf(stderr, "%d pixels differ\n", mismatches);
    return 1;
  }
  std::printf("the SDL window shows the headless pixels (%d x %d)\n", kW, kH);
  return 0;
}
