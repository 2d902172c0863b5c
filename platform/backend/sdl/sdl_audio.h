// The SDL back end's audio device (internal to platform/backend/sdl).
#pragma once

#include <cstdint>

namespace pf::sdl {

using AudioPull = void (*)(int16_t* out, int frames);
// Opens the one audio device (stereo 16-bit, any rate SDL offers near wantRate)
// with a callback that runs pull; true while it is open (a second call answers
// with the open device's rate). False: no audio device (SDL_AUDIODRIVER names none,
// or the driver has no output).
bool OpenAudio(uint32_t wantRate, uint32_t& gotRate, AudioPull pull);
// Closes it; the callback is not running once this returns.
void CloseAudio();

}  // namespace pf::sdl
