// The SDL2 back end (library pf_sdl). The game's main:
//   int main(int argc, char** argv) {
//     if (!pf::sdl::Install()) return 1;
//     return pf::RunWinMain(argc, argv, WinMain);
//   }
// It works with SDL_VIDEODRIVER=offscreen (no display); there, with no window
// manager, the layer grants focus itself, minimise/maximise change only the
// layer's state, and windows draw with the software renderer.
//
// The layer's screen is the first display's usable area (what a maximised window
// covers), its top-left corner the layer's (0, 0).
#pragma once

namespace pf::sdl {

// SDL_Init (video, events, timer) with SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS = 0,
// SDL's own signal handlers off, x11 preferred over Wayland when both are present
// and SDL_VIDEODRIVER is not set. False (the previous back end stays) when SDL
// cannot start; the reason goes to stderr.
bool Install();

// How a top-level window's pixels fill its OS window when the sizes differ (the
// program kept a smaller placement than the window manager gave): scaled by the
// largest whole factor that fits, with bars around (the default), or by any
// factor. In full screen (the virtual display mode) the picture is scaled to the
// screen keeping its aspect ratio, with bars.
void SetIntegerScaling(bool on);

// Whether 16-bit blits may convert straight into the window surface the back
// end presents from (on by default; where SDL has no display and the picture is
// unscaled) instead of into the layer's store and then copied. Off gives the
// store-then-copy path, which the tests and benchmarks compare it with.
void SetDirectFrames(bool on);

}  // namespace pf::sdl
