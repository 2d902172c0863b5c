// The stream reader: the input is a music file played through a streaming voice,
// looping and not, for a few seconds of virtual time (the first fill, refills on
// the sound timer, the loop restart), then stopped.
#include "engine/core/directsound.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_files::Start();
  fuzz::Require(GKSoundDeviceDirectStream::Create(GK_MUSIC_BASE, 999));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_files::Put("sx_1005.wav", data, size);
  for (uint32_t flags : {0u, static_cast<uint32_t>(GK_SOUND_LOOP)}) {
    const int32_t h = GKPlaySound(1005, 0, flags, 0, -1, 0);
    if (h) {
      const GKSoundDeviceDirect::Voice& v = GKSoundDeviceDirect::GetVoice(h & 15);
      fuzz::Require(v.writePos < GK_STREAM_RING && v.writePos % 4 == 0);
    }
    for (int i = 0; i < 8; ++i) {
      pf::headless::Advance(250);
      GKServiceSounds();
    }
    GKStopSound(1005);
    fuzz::Require(GKIsSoundPlaying(1005) == 0);
  }
  return 0;
}
