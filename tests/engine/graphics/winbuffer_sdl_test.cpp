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

TEST(WinBufferSdl, OffscreenDriverPresentsTheBuffer) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  // The software renderer: no GL library is loaded (and leaked) for a test.
  ::setenv("SDL_RENDER_DRIVER", "software", 1);
  SDL_LIBRARIES_KEEP_THEIR_MEMORY;
  ASSERT_TRUE(pf::sdl::Install());
  GKShowCommand = pf::SW_SHOWNORMAL;
  const pf::Wnd main = GKWindow::CreateParent("Smoke", nullptr, pf::WS_VISIBLE | pf::WS_CAPTION, 0, 0, 160, 120);
  ASSERT_NE(main, 0u);
  auto view = std::make_unique<GKWinBuffer>(main, 16, true);
  ASSERT_NE(view->GetPixels(), nullptr);
  scene::Draw(*view);
  view->ShowAll();
  Pump();
  pf::IdleUntil(pf::TimeMs() + 5);  // presents
  SDL_Window* os = FindOsWindow();
  ASSERT_NE(os, nullptr);
  int w = 0, h = 0;
  SDL_GetWindowSize(os, &w, &h);
  EXPECT_EQ(w, 160);
  EXPECT_EQ(h, 120);
  // What the window shows, read back.
  {
    std::vector<uint32_t> pixels;
    if (sdl_fixture::ReadShownPixels(os, 160, 120, pixels)) {
      view->Prepare(0);
      int bad = 0;
      for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
          if ((pixels[y * 160 + x] & 0xFFFFFF) != scene::ToRgb(view->GetPixel(x, y) & 0xFFFF, GK_FORMAT_555)) ++bad;
      view->Finish(0);
      EXPECT_EQ(bad, 0);
    }
  }
  view.reset();
  GKDestroyWindow(main);
  GKResetWindowBuffers();
  GKResetWindowShell();
  GKResetInputState();
  GKResetAppFrame();
}

// Frames after the first: the buffer's changed rectangles go straight into the
// window surface (direct frames); each present shows what the buffer holds.
TEST(WinBufferSdl, ChangedRectanglesShowWhatTheBufferHolds) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  ::setenv("SDL_RENDER_DRIVER", "software", 1);
  SDL_LIBRARIES_KEEP_THEIR_MEMORY;
  ASSERT_TRUE(pf::sdl::Install());
  GKShowCommand = pf::SW_SHOWNORMAL;
  constexpr int kW = 161, kH = 97;  // odd: rows of the 16-bit buffer are padded
  const pf::Wnd main = GKWindow::CreateParent("Frames", nullptr, pf::WS_VISIBLE | pf::WS_CAPTION, 0, 0, kW, kH);
  ASSERT_NE(main, 0u);
  auto view = std::make_unique<GKWinBuffer>(main, 16, true);
  ASSERT_NE(view->GetPixels(), nullptr);
  scene::Draw(*view);
  view->ShowAll();
  Pump();
  pf::IdleUntil(pf::TimeMs() + 5);
  SDL_Window* os = FindOsWindow();
  ASSERT_NE(os, nullptr);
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
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(sdl_fixture::ReadShownPixels(os, kW, kH, pixels));
    view->Prepare(0);
    int bad = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if ((pixels[y * kW + x] & 0xFFFFFF) != scene::ToRgb(view->GetPixel(x, y) & 0xFFFF, GK_FORMAT_555)) ++bad;
    view->Finish(0);
    EXPECT_EQ(bad, 0) << "frame " << frame;
  }
  view.reset();
  GKDestroyWindow(main);
  GKResetWindowBuffers();
  GKResetWindowShell();
  GKResetInputState();
  GKResetAppFrame();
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
