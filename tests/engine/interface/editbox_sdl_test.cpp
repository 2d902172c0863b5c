// French text typed through the SDL back end (on SDL_VIDEODRIVER=offscreen,
// text events pushed into SDL's queue) reaches an edit box as the game's code
// page.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/core/app.h"
#include "engine/core/window.h"
#include "engine/graphics/winbuffer.h"
#include "pf/sdl.h"
#include "tests/engine/interface/controls_env.h"

namespace {

SDL_Window* OsWindowOf(const char* title) {
  for (Uint32 id = 1; id < 256; ++id) {
    SDL_Window* w = SDL_GetWindowFromID(id);
    if (w && std::strcmp(SDL_GetWindowTitle(w), title) == 0) return w;
  }
  return nullptr;
}

void Frame() {
  GKPumpMessages(0, false);
  GKLatchInput();
  GKProcessHotspots(0);
  GKDrawHotspots(0, 0);
}

TEST(EditBoxSdl, FrenchTextArrivesInTheGamesCodePage) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  ResetInterfaceState();
  GKResetWindowShell();
  GKResetAppFrame();
  if (!pf::sdl::Install()) GTEST_SKIP() << "SDL cannot start here";
  GKShowCommand = pf::SW_SHOWNORMAL;
  GKInstance = pf::GetInstance();
  const pf::Wnd main = GKWindow::CreateParent("French", nullptr, 0, 0, 0, 320, 200);
  ASSERT_NE(main, 0u);
  {
    auto screen = std::make_unique<GKWinBuffer>(main, 16, true);
    GKSetCurrentBuffer(screen.get());
    SDL_Window* os = OsWindowOf("French");
    ASSERT_NE(os, nullptr);

    CellText cells;
    GKInterface itf;
    auto* box = dynamic_cast<GKIEditButton*>(itf.CreateButton(GK_BUTTON_EDIT, nullptr));
    ASSERT_NE(box, nullptr);
    box->id = 40;
    static_cast<GKRect&>(*box) = GKRect(10, 10, 300, 30);
    box->buffer = screen.get();
    box->flags |= GK_HOT_FOCUSABLE;
    box->SetFont(&cells, nullptr);
    ASSERT_EQ(GKAddHotspot(box), 1);
    Frame();
    GKSetFocusHotspot(40, true);
    ASSERT_EQ(GKCapturedHotspot, box);

    // One character a frame, as a player types them; the last one has no
    // form in the code page and is dropped.
    for (const char* utf8 : {"\xC3\xA9", "t\xC3\xA9", "\xC3\xA0", "\xC3\xA7", "\xC5\x93", "\xE2\x82\xAC", "\xC3\x89",
                             "\xE6\x97\xA5"}) {
      for (const char* p = utf8; *p;) {
        // A UTF-8 character at a time.
        int n = 1;
        while ((static_cast<uint8_t>(p[n]) & 0xC0) == 0x80) ++n;
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SDL_GetWindowID(os);
        std::memcpy(e.text.text, p, static_cast<size_t>(n));
        SDL_PushEvent(&e);
        Frame();
        p += n;
      }
    }
    EXPECT_STREQ(box->GetText(), "\xE9t\xE9\xE0\xE7\x9C\x80\xC9");
    GKRemoveHotspot(40, 0);
    delete box;
    GKSetCurrentBuffer(nullptr);
  }
  GKDestroyWindow(main);
  GKResetWindowShell();
  GKResetAppFrame();
  ResetInterfaceState();
}

}  // namespace
