/*
 * Moves and resizes the X window behind an SDL window directly through Xlib. It first looks on the
 * root window for a window manager's check window and steps back if there is one. Otherwise it
 * compares the window's present geometry with the wanted one and sends a request only when they
 * differ.
 */
#include "platform/backend/sdl/sdl_xbare.h"

#ifdef PF_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace pf::sdl {

bool FitBareX11Window(SDL_Window* window, int x, int y, int width, int height) {
#ifdef PF_HAVE_X11
  SDL_SysWMinfo info;
  // SDL reads this version to know which layout of info to fill, so it is set before the call.
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* d = info.info.x11.display;
  // A window manager that follows the desktop conventions names its check
  // window on the root window.
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
  if (check != None) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int got = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                                       &after, &data);
    if (data) XFree(data);
    if (got == Success && type == XA_WINDOW && count == 1) return false;
  }
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, info.info.x11.window, &a)) return false;
  if (a.width == width && a.height == height && a.x == x && a.y == y) return false;
  XMoveResizeWindow(d, info.info.x11.window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
  // Xlib queues requests on the client side; the flush sends this one now.
  XFlush(d);
  return true;
#else
  (void)window;
  (void)x;
  (void)y;
  (void)width;
  (void)height;
  return false;
#endif
}

}  // namespace pf::sdl
