// The SDL back end's audio device: opened once, a pull callback that runs the
// layer's mixer.
#include "platform/backend/sdl/sdl_audio.h"

#include <SDL.h>

#include <cstdio>

namespace pf::sdl {
namespace {

SDL_AudioDeviceID g_device = 0;
uint32_t g_rate = 0;
AudioPull g_pull = nullptr;

void Callback(void*, Uint8* stream, int len) {
  // A frame is two 16-bit samples, 4 bytes, so 4096 bytes ask for 1024 frames.
  g_pull(reinterpret_cast<int16_t*>(stream), len / 4);
}

}  // namespace

bool OpenAudio(uint32_t wantRate, uint32_t& gotRate, AudioPull pull) {
  if (g_device) {
    // The open device keeps its rate and its pull function; the new arguments are not used.
    gotRate = g_rate;
    return true;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "pf::sdl: no audio: %s\n", SDL_GetError());
    return false;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = static_cast<int>(wantRate);
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = Callback;
  // Set before the device starts, since Callback calls it without a check.
  g_pull = pull;
  // Only the rate may differ from the request; SDL converts format and channels, so the 4 bytes
  // per frame hold.
  g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (!g_device) {
    std::fprintf(stderr, "pf::sdl: no audio device: %s\n", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  g_rate = static_cast<uint32_t>(have.freq);
  gotRate = g_rate;
  // SDL opens devices paused; the callback starts here.
  SDL_PauseAudioDevice(g_device, 0);
  return true;
}

void CloseAudio() {
  if (!g_device) return;
  SDL_CloseAudioDevice(g_device);  // waits for the callback
  g_device = 0;
  g_rate = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace pf::sdl
