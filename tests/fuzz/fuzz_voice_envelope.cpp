// The professor's voice clips: any file read as a clip gives an envelope of
// at most an hour, or none.
#include "game/framework/voice_clips.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_files::Start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_files::Put("Goal0001.wav", data, size);
  const bool built = BuildVoiceEnvelope("C:\\Goal0001.wav");
  int32_t length = -1;
  const uint8_t* e = GetVoiceEnvelope(&length);
  fuzz_files::Require(built == (e != nullptr) && length >= 0 && length <= 3600 * 1000);
  volatile uint8_t sum = 0;
  for (int32_t i = 0; i < length; ++i) sum = sum + e[i];
  ResetVoice();
  return 0;
}
