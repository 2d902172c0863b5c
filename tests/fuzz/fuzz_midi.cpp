// The MIDI open path: the input is a song opened by the MIDI device, played for
// a second of virtual time through the synthesizer, serviced and stopped.
#include "engine/core/mididevice.h"
#include "pf/mci.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_files::Start();
  fuzz::Require(GKSoundDeviceMidi::Create(GK_MUSIC_BASE, 999));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_files::Put("sx_1005.mid", data, size);
  const int32_t played = GKPlaySound(1005, 0, GK_SOUND_LOOP, 0, -1, 0);
  fuzz::Require(played == 0 || pf::mci::IsMidiFile(data, size));
  for (int i = 0; i < 4; ++i) {
    pf::headless::Advance(250);
    GKServiceSounds();
  }
  GKStopSound(999);
  fuzz::Require(GKSoundDeviceMidi::CurrentSong() == 0);
  return 0;
}
