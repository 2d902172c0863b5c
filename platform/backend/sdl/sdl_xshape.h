// The shape of an SDL window on X11, through the X shape extension (apart,
// so that X11's names stay out of the back end). Other drivers, or a build
// without the extension: the window stays a rectangle.
#pragma once

#include <SDL.h>

#include <vector>

#include "pf/base.h"

namespace pf::sdl {

// rects in client coordinates; empty: the plain rectangle again.
void ShapeX11Window(SDL_Window* window, const std::vector<Rect>& rects);

}  // namespace pf::sdl
