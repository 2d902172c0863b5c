// The SDL2 back end (library pf_sdl). The game's main:
//   int main(int argc, char** argv) {
//     if (!pf::sdl::Install()) return 1;
//     return pf::RunWinMain(argc, argv, WinMain);
//   }
// It works with SDL_VIDEODRIVER=offscreen (no display); there, with no window
// manager, the layer grants focus itself and minimise/maximise change only the
// layer's state.
#pragma once

namespace pf::sdl {

// SDL_Init (video, events, timer) with SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS = 0,
// SDL's own signal handlers off, x11 preferred over Wayland when both are present
// and SDL_VIDEODRIVER is not set. False (the previous back end stays) when SDL
// cannot start; the reason goes to stderr.
bool Install();

// How a top-level window's pixels fill its OS window when the sizes differ (the
// program kept a smaller placement, full screen): scaled by the largest whole
// factor that fits, with bars around (the default), or by any factor. Bars also
// keep the aspect ratio when the picture is larger than the window.
void SetIntegerScaling(bool on);

}  // namespace pf::sdl
