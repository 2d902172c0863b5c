// Window buffers on the SDL back end: a smoke test on SDL's offscreen driver
// (no display needed), and a real X server (Xvfb through xvfb-run), where the
// window's pixels must equal the headless store's for the same drawing.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/input.h"
#include "engine/core/window.h"
#include "engine/graphics/winbuffer.h"
#include "pf/sdl.h"
#include "pf/time.h"
#include "pf/window.h"
#include "tests/engine/graphics/window_scene.h"
#include "tests/support/platform/sdl_readback.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// What SDL and the host's graphics libraries keep for the rest of the process
// (some of them unloaded again before the leak check) is theirs, not ours.
#define SDL_LIBRARIES_KEEP_THEIR_MEMORY __lsan::ScopedDisabler keep
#else
#define SDL_LIBRARIES_KEEP_THEIR_MEMORY
#endif

namespace {

void Pump() {
  pf::Msg m;
  while (pf::PeekMessage(m, 0, true)) {
    pf::TranslateMessage(m);
    pf::DispatchMessage(m);
  }
}

SDL_Window* FindOsWindow() {
  for (Uint32 id = 1; id < 256; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
  return nullptr;
}

void UseOffscreenDriver() {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  // The software renderer: no GL library is loaded (and leaked) for a test.
  ::setenv("SDL_RENDER_DRIVER", "software", 1);
  GKShowCommand = pf::SW_SHOWNORMAL;
}

// Pixels the window shows that differ from the buffer's (-1: none read).
int Differing(GKWinBuffer& view, SDL_Window* os, int w, int h) {
  std::vector<uint32_t> pixels;
  if (!sdl_fixture::ReadShownPixels(os, w, h, pixels)) return -1;
  view.Prepare(0);
  int bad = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((pixels[y * w + x] & 0xFFFFFF) != scene::ToRgb(view.GetPixel(x, y) & 0xFFFF, GK_FORMAT_555)) ++bad;
  view.Finish(0);
  return bad;
}

// A main window whose client area is a 16-bit window buffer holding the test
// scene, shown and presented once.
struct Shown {
  pf::Wnd main = 0;
  std::unique_ptr<GKWinBuffer> view;
  SDL_Window* os = nullptr;
  bool Open(const char* title, int w, int h) {
    main = GKWindow::CreateParent(title, nullptr, pf::WS_VISIBLE | pf::WS_CAPTION, 0, 0, w, h);
    if (!main) return false;
    view = std::make_unique<GKWinBuffer>(main, 16, true);
    if (!view->GetPixels()) return false;
    scene::Draw(*view);
    view->ShowAll();
    Pump();
    pf::IdleUntil(pf::TimeMs() + 5);  // presents
    os = FindOsWindow();
    return os != nullptr;
  }
  ~Shown() {
    view.reset();
    if (main) GKDestroyWindow(main);
    GKResetWindowBuffers();
    GKResetWindowShell();
    GKResetInputState();
    GKResetAppFrame();
  }
};

TEST(WinBufferSdl, OffscreenDriverPresentsTheBuffer) {
  UseOffscreenDriver();
  SDL_LIBRARIES_KEEP_THEIR_MEMORY;
  ASSERT_TRUE(pf::sdl::Install());
  Shown shown;
  ASSERT_TRUE(shown.Open("Smoke", 160, 120));
  int w = 0, h = 0;
  SDL_GetWindowSize(shown.os, &w, &h);
  EXPECT_EQ(w, 160);
  EXPECT_EQ(h, 120);
  // What the window shows, read back.
  if (const int bad = Differing(*shown.view, shown.os, 160, 120); bad >= 0) {
    EXPECT_EQ(bad, 0);
  }
}

// Frames after the first: the buffer's changed rectangles go straight into the
// window surface (direct frames); each present shows what the buffer holds.
TEST(WinBufferSdl, ChangedRectanglesShowWhatTheBufferHolds) {
  UseOffscreenDriver();
  SDL_LIBRARIES_KEEP_THEIR_MEMORY;
  ASSERT_TRUE(pf::sdl::Install());
  constexpr int kW = 161, kH = 97;  // odd: rows of the 16-bit buffer are padded
  Shown shown;
  ASSERT_TRUE(shown.Open("Frames", kW, kH));
  GKWinBuffer* view = shown.view.get();
  uint32_t seed = 7;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int32_t>((seed >> 8) % n);
  };
  for (int frame = 0; frame < 6; ++frame) {
    std::vector<GKRect> changed;
    for (int i = 0; i < (frame == 2 ? 1 : 25); ++i) {
      GKRect r = frame == 2 ? GKRect(0, 0, kW, kH) : GKRect(next(kW), next(kH), 1 + next(30), 1 + next(20));
      view->FillRect(r, scene::Rgb555(next(32), next(32), next(32)));
      changed.push_back(r);
    }
    for (const GKRect& r : changed) view->Show(r);
    pf::IdleUntil(pf::TimeMs() + 5);
    EXPECT_EQ(Differing(*view, shown.os, kW, kH), 0) << "frame " << frame;
  }
}

#ifdef WINBUFFER_SDL_CAPTURE
TEST(WinBufferSdl, RealWindowOnXvfbShowsTheHeadlessPixels) {
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  // The X and GL libraries keep memory for the life of the tool: no leak check there.
  const std::string command =
      std::string("ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 1024x768x24' ") + WINBUFFER_SDL_CAPTURE;
  const int status = std::system(command.c_str());
  ASSERT_NE(status, -1);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no X display or SDL window under Xvfb";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the SDL window's pixels differ from the headless ones";
}
#endif

}  // namespace
