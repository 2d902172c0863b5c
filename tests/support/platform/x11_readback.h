// The X window behind the program's SDL window, for the tools that read a
// real window's pixels back from the X server. Include after the layer's
// headers: the X headers define names such as None.
#pragma once

#include <unistd.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "pf/headless.h"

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

// The pixels of the program's SDL window as the X server holds them
// (0x00RRGGBB, rows top first), once what SDL sent before is there; false
// while the window is not shown.
inline bool ReadSdlWindow(Display* x, pf::headless::Image& p) {
  usleep(150000);
  XSync(x, False);
  const ::Window w = SdlXWindow();
  XWindowAttributes a;
  if (!w || !XGetWindowAttributes(x, w, &a) || a.map_state != IsViewable) return false;
  XImage* image = XGetImage(x, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
  if (!image) return false;
  p.width = a.width;
  p.height = a.height;
  p.pixels.resize(static_cast<size_t>(p.width) * p.height);
  for (int yy = 0; yy < p.height; ++yy)
    for (int xx = 0; xx < p.width; ++xx)
      p.pixels[static_cast<size_t>(yy) * p.width + xx] = static_cast<uint32_t>(XGetPixel(image, xx, yy)) & 0xFFFFFF;
  XDestroyImage(image);
  return true;
}

// A window that went away between two requests is only a failed attempt.
inline int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace x11_fixture
