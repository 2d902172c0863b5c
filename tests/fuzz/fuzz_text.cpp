// Text tables: any bytes loaded with and without escapes, then every id, section
// and section length read.
#include <cstring>

#include "engine/core/keyedtable.h"
#include "engine/core/resource.h"
#include "engine/core/text.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_files::Start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_files::Put("f.gkt", data, size);
  for (uint32_t flags : {0u, GK_TEXT_KEEP_BACKSLASHES}) {
    GKText* t = GKLoadText(100, "C:\\f.gkt", flags);
    fuzz_files::Require(t != nullptr);
    const int32_t count = t->GetCount();
    // A count above the number of input bytes would promise lines that no input stands behind.
    fuzz_files::Require(count >= 0 && static_cast<size_t>(count) <= size);
    // The ids run from one before the table to one past it: with three lines that is 99 to 103,
    // and just 100 to 102 may give a text.
    for (int32_t id = 99; id <= 100 + count; ++id) {
      const char* text = GKGetText(id);
      fuzz_files::Require((text != nullptr) == (id >= 100 && id < 100 + count));
      if (text) fuzz_files::Require(std::strlen(text) <= size);
      // The results are ignored, since these searches need only survive every id, those outside
      // the table included.
      GKFindTextSection(id, '#', 1);
      GKFindTextSection(id, '!', 3);
      const int32_t length = GKGetTextSectionLength(id);
      fuzz_files::Require(length >= 0 && length <= count);
    }
    // The second pass loads under the same id 100 with other flags, so the first table has to go.
    GKUnloadText(100);
  }
  GKStringTableFreeAll();
  return 0;
}
