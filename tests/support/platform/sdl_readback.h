// What an SDL window shows, read back for the tests of the SDL back end.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace sdl_fixture {

// The window's w x h pixels as 0x00RRGGBB rows: from its renderer, or from its
// window surface when the back end presents through that (no renderer).
inline bool ReadShownPixels(SDL_Window* win, int w, int h, std::vector<uint32_t>& out) {
  out.assign(static_cast<size_t>(w) * h, 0);
  if (SDL_Renderer* r = SDL_GetRenderer(win))
    return SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGB888, out.data(), w * 4) == 0;
  SDL_Surface* sf = SDL_GetWindowSurface(win);
  if (!sf || sf->w < w || sf->h < h) return false;
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(sf, SDL_PIXELFORMAT_RGB888, 0);
  if (!rgb) return false;
  for (int y = 0; y < h; ++y)
    std::memcpy(out.data() + static_cast<size_t>(y) * w, static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch,
                static_cast<size_t>(w) * 4);
  SDL_FreeSurface(rgb);
  return true;
}

}  // namespace sdl_fixture
