// Compressed blocks: the decoder on any stream, blocks read from any file, and
// the coder's round trip.
#include <cstring>
#include <vector>

#include "engine/core/file.h"
#include "engine/core/lzblock.h"
#include "engine/core/memory.h"
#include "tests/fuzz/fuzz_files.h"

// Puts each input to three uses: as a compressed stream, as plain data to encode and decode, and
// as a block file. Only the round trip must give exact bytes; the others must keep to their
// limits.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_files::Start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exact-size copies, so any read past the stream is seen.
  std::vector<uint8_t> stream(data, data + size);
  for (size_t limit : {0u, 1u, 100u, 70000u}) {
    std::vector<uint8_t> out(limit);
    fuzz_files::Require(GKLzDecode(stream.data(), stream.size(), out.data(), out.size()) <= limit);
  }

  std::vector<uint8_t> packed(GKLzMaxEncodedSize(size));
  packed.resize(GKLzEncode(packed.data(), data, size));
  std::vector<uint8_t> back(size);
  // Starts true, so the check below passes only if the decoder clears it.
  bool corrupt = true;
  fuzz_files::Require(GKLzDecode(packed.data(), packed.size(), back.data(), back.size(), &corrupt) == size);
  fuzz_files::Require(!corrupt && (size == 0 || std::memcmp(back.data(), data, size) == 0));

  fuzz_files::Put("f.blk", data, size);
  GKFile f("C:\\f.blk", "rb");
  for (bool old : {false, true})
    for (int32_t limit : {0, 64}) {
      f.Seek(0, 0);
      // Null asks ReadBlock to supply the buffer, which is freed here; the second read hands it a
      // 64-byte array instead.
      void* buffer = nullptr;
      const int32_t got = f.ReadBlock(&buffer, limit, old);
      fuzz_files::Require(got == 0 ? buffer == nullptr : buffer != nullptr);
      if (got) {
        // Volatile keeps the byte reads from being optimised away.
        volatile uint8_t sum = 0;
        for (int32_t i = 0; i < got; ++i) sum = sum + static_cast<uint8_t*>(buffer)[i];
      }
      GKFree(buffer);
      uint8_t mine[64];
      void* given = mine;
      f.Seek(0, 0);
      fuzz_files::Require(f.ReadBlock(&given, 64, old) <= 64);
    }
  return 0;
}
