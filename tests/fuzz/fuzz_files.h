// Shared by the file-reader fuzz targets: the input becomes a file on the
// headless drive, read back through the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pf/fs.h"
#include "pf/headless.h"
#include "tests/fuzz/fuzz_require.h"

namespace fuzz_files {

using fuzz::Require;

inline void Start() {
  pf::headless::Reset();
  pf::fs::SetCurrentFolder("C:\\");
}

// Writes the input to C:\<name>.
inline void Put(const char* name, const uint8_t* data, size_t size) {
  auto file = pf::fs::File::Open(std::string("C:\\") + name, "wb");
  Require(file != nullptr);
  if (size) Require(file->Write(data, size) == size);
  Require(file->Close() == 0);
}

}  // namespace fuzz_files
