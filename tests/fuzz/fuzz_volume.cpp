// The volume index: registration, lookups and entry reads over any bytes.
#include <string>
#include <vector>

#include "engine/core/file.h"
#include "engine/core/volume.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_files::Start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_files::Put("f.gkv", data, size);
  if (GKVolume::Add("C:\\f.gkv", 0)) {
    static const char* names[] = {"a.txt", "b.txt", "Beta.dat", "Alpha.txt", "Empty.bin", "x", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"};
    for (const char* name : names) {
      GKFile f;
      if (f.Open(name, "rb")) {
        fuzz_files::Require(f.IsEntry());
        // The spare byte keeps the buffer from being empty when the entry has size 0.
        std::vector<uint8_t> buffer(static_cast<size_t>(f.GetSize()) + 1);
        fuzz_files::Require(f.Read(buffer.data(), f.GetSize()) == f.GetSize());
        // Neither result is checked; the calls must merely stay in bounds whatever the entry's
        // size.
        f.Seek(-1, 2);
        f.ReadByte();
      }
      std::string path;
      int32_t offset = 0, bytes = 0;
      // The sum is taken in 64 bits, because an offset of 2147483647 plus one byte would overflow
      // int32_t and could slip past the comparison.
      if (GKLocateFile(name, path, offset, bytes)) fuzz_files::Require(offset >= 0 && offset + static_cast<int64_t>(bytes) <= static_cast<int64_t>(size));
      // This opens the same name through an explicit "volume|entry" path, where a failure is as
      // acceptable as a success.
      GKFile one;
      one.Open((std::string("C:\\f.gkv|") + name).c_str(), "rb");
    }
  }
  // Volumes stay registered until removed, and one left here would answer the next input's
  // lookups.
  GKRemoveAllVolumes();
  return 0;
}
