// An SDL window on an X server without a window manager (a bare Xvfb, a
// kiosk): nobody honours SDL's full-screen request there, so the X window
// keeps its old size while SDL draws for the screen's, and the picture shows
// cut and shifted with the pointer off its controls. Apart, so that X11's
// names stay out of the back end. Other drivers, or a build without X11:
// nothing to do.
#pragma once

#include <SDL.h>

namespace pf::sdl {

// Gives the X window the geometry SDL holds for it (screen coordinates) when
// no window manager runs; false when a window manager runs, the driver is not
// X11 or the size is already right.
bool FitBareX11Window(SDL_Window* window, int x, int y, int width, int height);

}  // namespace pf::sdl
