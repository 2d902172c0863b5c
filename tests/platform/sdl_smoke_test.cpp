// The SDL back end on SDL_VIDEODRIVER=offscreen (no display): a bare window is
// created hidden, shown, titled in UTF-8, focused (by the layer: the driver has no
// window manager), minimised and restored, pumped and destroyed.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "pf/process.h"
#include "pf/sdl.h"
#include "pf/time.h"
#include "pf/window.h"
#include "platform/core/state.h"

namespace {

std::vector<uint32_t> g_messages;
intptr_t Proc(pf::Wnd w, uint32_t m, uintptr_t wp, intptr_t lp) {
  g_messages.push_back(m);
  return pf::DefWindowProc(w, m, wp, lp);
}

void Pump() {
  pf::Msg m;
  while (pf::PeekMessage(m, 0, true)) pf::DispatchMessage(m);
}

bool Seen(uint32_t message) {
  for (uint32_t m : g_messages)
    if (m == message) return true;
  return false;
}

TEST(SdlSmoke, BareWindowOnTheOffscreenDriver) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(pf::sdl::Install());
  EXPECT_STREQ(pf::BackendName(), "sdl");
  EXPECT_NE(pf::TimeMs(), 0u);

  pf::WndClass c;
  c.proc = Proc;
  c.name = "Blimbles";
  ASSERT_TRUE(pf::RegisterClass(c));
  pf::Wnd w = pf::CreateWindowEx(0, "Blimbles", "Le Zuvezo - Ex\xE9" "cution",
                                 pf::WS_CAPTION | pf::WS_SYSMENU | pf::WS_THICKFRAME, 40, 30, 800, 600, 0, 0,
                                 nullptr);
  ASSERT_NE(w, 0u);
  SDL_Window* win = SDL_GetWindowFromID(pf::core::OsWindowOf(w));
  ASSERT_NE(win, nullptr);
  EXPECT_TRUE(SDL_GetWindowFlags(win) & SDL_WINDOW_HIDDEN);  // created hidden
  EXPECT_STREQ(SDL_GetWindowTitle(win), "Le Zuvezo - Ex\xC3\xA9" "cution");
  int ww = 0, wh = 0;
  SDL_GetWindowSize(win, &ww, &wh);
  EXPECT_EQ(ww, 800);
  EXPECT_EQ(wh, 600);

  pf::ShowWindow(w, pf::SW_SHOWNORMAL);
  EXPECT_TRUE(SDL_GetWindowFlags(win) & SDL_WINDOW_SHOWN);
  Pump();
  EXPECT_EQ(pf::GetActiveWindow(), w);
  EXPECT_TRUE(Seen(pf::WM_ACTIVATEAPP));

  pf::ShowWindow(w, pf::SW_MINIMIZE);  // the offscreen driver keeps the window as it is
  EXPECT_TRUE(pf::IsIconic(w));
  Pump();
  EXPECT_EQ(pf::GetActiveWindow(), 0u);
  pf::ShowWindow(w, pf::SW_RESTORE);
  Pump();
  EXPECT_FALSE(pf::IsIconic(w));
  EXPECT_EQ(pf::GetActiveWindow(), w);

  EXPECT_TRUE(pf::SetWindowText(w, "Pr\xE9" "f"));
  EXPECT_STREQ(SDL_GetWindowTitle(win), "Pr\xC3\xA9" "f");

  uint32_t deadline = pf::TimeMs() + 20;
  while (!pf::TimeReached(pf::TimeMs(), deadline)) {
    Pump();
    pf::IdleUntil(deadline);
  }
  EXPECT_LE(pf::TimeMs() - deadline, 100u);  // loose: a loaded CI machine

  g_messages.clear();
  EXPECT_TRUE(pf::DestroyWindow(w));
  EXPECT_TRUE(Seen(pf::WM_DESTROY));
  EXPECT_EQ(SDL_GetWindowFromID(pf::core::OsWindowOf(w)), nullptr);
  pf::InstallHostBackend();  // shuts SDL down
}

}  // namespace
