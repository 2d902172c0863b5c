// Keyed string-table files, at the file's start and inside a chunk.
#include <cstring>

#include "engine/core/chunkfile.h"
#include "engine/core/keyedtable.h"
#include "engine/core/memory.h"
#include "tests/fuzz/fuzz_files.h"

// Loads the same bytes into two tables, ignoring whether either load succeeds, then holds both to
// the same checks and frees them before the next input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_files::Start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_files::Put("f.tbl", data, size);
  {
    GKFile f("C:\\f.tbl", "rb");
    GKStringTableLoad(24513, &f, nullptr);
  }
  {
    GKBFile f("C:\\f.tbl", "rb");
    GKStringTableLoad(24514, &f, "STR:");
  }
  for (uint32_t table : {24513u, 24514u}) {
    const char** all = GKStringTableGetAll(table);
    int32_t n = 0;
    for (const char** t = all; t && *t; ++t, ++n) fuzz_files::Require(std::strlen(*t) < 512);
    // The count is one above the strings listed, unless there are none: three strings need a count
    // of 4.
    fuzz_files::Require(n == 0 ? GKStringTableCount(table) == 0 : GKStringTableCount(table) == n + 1);
    GKFree(all);
  }
  GKStringTableFreeAll();
  return 0;
}
