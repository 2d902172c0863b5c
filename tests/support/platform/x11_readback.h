// The X window behind the program's SDL window, for the tools that read a
// real window's pixels back from the X server. Include after the layer's
// headers: the X headers define names such as None.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace x11_fixture {

// The X window of the program's (only) SDL window, 0 when there is none yet.
inline ::Window SdlXWindow() {
  for (Uint32 id = 1; id < 256; ++id) {
    SDL_Window* w = SDL_GetWindowFromID(id);
    if (!w) continue;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(w, &info) && info.subsystem == SDL_SYSWM_X11) return info.info.x11.window;
  }
  return 0;
}

// A window that went away between two requests is only a failed attempt.
inline int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace x11_fixture
