// Chunked files: searches by the file's own tags, next-match loops and
// occurrences; every loop must end.
#include <cstring>
#include <vector>

#include "engine/core/chunkfile.h"
#include "tests/fuzz/fuzz_files.h"

namespace {

void Walk(const char* path) {
  GKBFile f("C:\\f.bin", "rb");
  fuzz_files::Require(f.IsOpen());
  int found = 0;
  while (f.FindChunk(path, 0)) {
    std::vector<uint8_t> data(static_cast<size_t>(f.GetChunkLength()) + 1);
    fuzz_files::Require(f.GetChunkLength() >= 0 && f.GetChunkLength() <= f.GetSize());
    f.Read(data.data(), f.GetChunkLength());
    fuzz_files::Require(++found < 100000);  // a loop that does not end
  }
  for (int n = 1; n <= 3; ++n) f.FindChunk(path, n);
  f.FindChunk(path, 2);
  f.FindChunk(path, 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_files::Start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_files::Put("f.bin", data, size);
  char top[5] = "AAA:", sub[9] = "AAA:BBB:";
  if (size >= 4) std::memcpy(top, data, 4);
  if (size >= 16) {
    std::memcpy(sub, data, 4);
    std::memcpy(sub + 4, data + 8, 4);
  }
  if (std::strlen(top) == 4) Walk(top);
  if (std::strlen(sub) == 8) Walk(sub);
  Walk("BTN:");
  return 0;
}
