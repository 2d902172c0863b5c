// Bitmap-table reading over arbitrary bytes (corpus: bmp files); see
// fuzz_bitmaptable.h.
#include "tests/fuzz/fuzz_bitmaptable.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_table::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_table::Run(data, size); }
