// The mixer behind pf::audio and the sequencer (internal to platform/).
#pragma once

#include <cstdint>
#include <mutex>

namespace pf::core::mixer {

// Something mixed after the buffers (the MIDI synth). Mix adds `frames` stereo
// frames, scaled to 16-bit full scale, into acc (interleaved left, right). Called
// with the mixer lock held, on the audio thread.
class Source {
 public:
  virtual ~Source() = default;
  virtual void Mix(float* acc, int frames) = 0;
};

// Guards the buffers' play state and the source list. Held for short operations.
std::mutex& Lock();
// Opens the back end's audio device the first time (44 100 Hz stereo); false when
// there is none. Game thread.
bool EnsureOpen();
// The device rate, 0 while none is open.
uint32_t Rate();
void AddSource(Source* source);
void RemoveSource(Source* source);
// The pull: mixes `frames` stereo frames into out.
void Render(int16_t* out, int frames);
// Layer reset: every buffer stops, no device is open.
void Reset();

}  // namespace pf::core::mixer

namespace pf::core {
// Layer reset of the sequencer (core/sequencer.cpp): no song, aux volume full.
void ResetSequencer();
}  // namespace pf::core
