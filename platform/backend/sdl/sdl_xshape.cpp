/*
 * Turns client rectangles into X rectangles and sets them as the window's bounding shape,
 * replacing the former one. An empty list takes the None mask instead, because a shape set from
 * zero rectangles would leave nothing of the window visible.
 */
#include "platform/backend/sdl/sdl_xshape.h"

#ifdef PF_HAVE_XSHAPE
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#endif

namespace pf::sdl {

void ShapeX11Window(SDL_Window* window, const std::vector<Rect>& rects) {
#ifdef PF_HAVE_XSHAPE
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  std::vector<XRectangle> xr;
  // X wants a width and height, not far edges: left 10 and right 50 become x 10, width 40.
  for (const Rect& q : rects)
    xr.push_back(XRectangle{static_cast<short>(q.left), static_cast<short>(q.top),
                            static_cast<unsigned short>(q.right - q.left), static_cast<unsigned short>(q.bottom - q.top)});
  if (xr.empty())
    XShapeCombineMask(info.info.x11.display, info.info.x11.window, ShapeBounding, 0, 0, None, ShapeSet);
  else
    XShapeCombineRectangles(info.info.x11.display, info.info.x11.window, ShapeBounding, 0, 0, xr.data(),
                            static_cast<int>(xr.size()), ShapeSet, Unsorted);
  XFlush(info.info.x11.display);
#else
  (void)window;
  (void)rects;
#endif
}

}  // namespace pf::sdl
