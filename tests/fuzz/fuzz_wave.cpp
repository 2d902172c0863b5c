// Wave files, plain and "GKW1": whole and header-only reads; every sample of an
// image that comes back is touched.
#include "engine/core/memory.h"
#include "engine/core/wave.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_files::Start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_files::Put("f.wav", data, size);
  for (bool headerOnly : {false, true}) {
    uint8_t* image = GKSound::ReadWave("C:\\f.wav", headerOnly);
    if (!image) continue;
    const GKWaveFormat f = GKReadWaveFormat(image);
    fuzz_files::Require(GKIsPlayableFormat(f));
    if (!headerOnly) {
      volatile uint8_t sum = 0;
      for (uint32_t i = 0; i < GK_WAVE_HEADER + f.dataSize; ++i) sum = sum + image[i];
    }
    GKFree(image);
  }
  return 0;
}
