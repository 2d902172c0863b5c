// Looks at an X11 window for the installed-game tests. Usage:
//   xprobe pixel <id> <x> <y>   prints the pixel as RRGGBB (hex)
//   xprobe shape <id>           prints the bounding shape's rectangle count and
//                               the box round them ("n x0 y0 x1 y1"; 0 when
//                               the window is not shaped)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: xprobe pixel <id> <x> <y> | shape <id>\n", stderr);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  const Window window = std::strtoul(argv[2], nullptr, 0);
  int result = 1;
  if (std::strcmp(argv[1], "pixel") == 0 && argc == 5) {
    const int x = std::atoi(argv[3]), y = std::atoi(argv[4]);
    if (XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap)) {
      const unsigned long p = XGetPixel(image, 0, 0);
      std::printf("%06lx\n", p & 0xFFFFFF);
      XDestroyImage(image);
      result = 0;
    }
  } else if (std::strcmp(argv[1], "shape") == 0) {
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(display, window, ShapeBounding, &count, &ordering);
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -(1 << 30), y1 = -(1 << 30);
    for (int i = 0; i < count; ++i) {
      if (rects[i].x < x0) x0 = rects[i].x;
      if (rects[i].y < y0) y0 = rects[i].y;
      if (rects[i].x + rects[i].width > x1) x1 = rects[i].x + rects[i].width;
      if (rects[i].y + rects[i].height > y1) y1 = rects[i].y + rects[i].height;
    }
    std::printf("%d %d %d %d %d\n", count, x0, y0, x1, y1);
    if (rects) XFree(rects);
    result = 0;
  }
  XCloseDisplay(display);
  return result;
}
