// Path helpers over arbitrary bytes: the input is split at its first NUL (or
// in the middle) into a folder or base and a name or path.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/core/paths.h"
#include "pf/headless.h"
#include "tests/fuzz/fuzz_require.h"

namespace {

using fuzz::Require;

// The pointer must lie inside the text's own buffer, its closing NUL included, so an empty result
// at the very end passes. The end is measured with strlen because the string can hold further NULs
// that a C string reader stops at.
void CheckWithin(const char* part, const std::string& text) {
  Require(part >= text.c_str() && part <= text.c_str() + std::strlen(text.c_str()));
}

// A null result counts as a refusal and passes; the limit leaves out the closing NUL.
void CheckLength(const char* result, size_t limit) {
  if (result) Require(std::strlen(result) <= limit);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pf::headless::Reset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const void* nul = std::memchr(data, 0, size);
  // The bytes "ab", NUL, "cd" split at 2 into "ab" and "cd", with the NUL dropped; five bytes
  // without a NUL also split at 2, giving two and three bytes.
  const size_t split = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : size / 2;
  const std::string first(bytes, split);
  const std::string second = nul ? std::string(bytes + split + 1, size - split - 1) : std::string(bytes + split, size - split);

  CheckLength(GKMakeFullPath(first.c_str(), second.c_str()), GK_FULL_PATH_MAX);
  CheckLength(GKMakeFullPath(nullptr, second.c_str()), GK_FULL_PATH_MAX);
  CheckLength(GKMakeFullPath(first.c_str(), nullptr), GK_FULL_PATH_MAX);
  CheckLength(GKMakeRelativePath(first.c_str(), second.c_str()), GK_RELATIVE_PATH_MAX);
  CheckLength(GKMakeRelativePath(nullptr, second.c_str()), GK_RELATIVE_PATH_MAX);

  const char* folder = GKGetFolder(second.c_str());
  // The folder is compared by content, as a prefix of the path, where the two checks below compare
  // addresses.
  if (folder) Require(std::strncmp(folder, second.c_str(), std::strlen(folder)) == 0);
  CheckWithin(GKGetFileName(second.c_str()), second);
  CheckWithin(GKGetExtension(second.c_str()), second);
  return 0;
}
