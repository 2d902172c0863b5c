// Level and machine headers from outside (a home-made folder holds whatever the
// player put there): any bytes give a title within its 35 characters, without
// control characters, or a refusal.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game/screens/blimble_select.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_files::Start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_files::Put("Home0001.pim", data, size);
  for (int32_t max : {35, 300}) {
    char title[PUZZLE_TITLE_SIZE];
    std::memset(title, 'z', sizeof title);
    const bool read = ReadPuzzleHeader("C:\\Home0001.pim", max, title);
    const size_t length = strnlen(title, sizeof title);
    fuzz::Require(length < sizeof title);
    if (!read) fuzz::Require(length == 0);
    for (size_t i = 0; i < length; ++i) fuzz::Require(static_cast<unsigned char>(title[i]) >= 0x20);
  }
  return 0;
}
