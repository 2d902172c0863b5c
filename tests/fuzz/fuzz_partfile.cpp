// Part property files ("Part%d.par" may come from override volumes): any bytes
// leave the descriptor alone or give an outline table whose every shape lies
// inside it; parts of the type take their outline and edge angles.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/machine/machinehooks.h"
#include "game/machine/model/part.h"
#include "game/machine/model/parttype.h"
#include "pf/fs.h"
#include "pf/headless.h"
#include "tests/fuzz/fuzz_require.h"

using fuzz::Require;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pf::headless::Reset();
  ResetMachineHooks();
  ResetPartTypeTable();
  InitPartPool(kPartPoolSize);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // Type 2 mirrors in its frames' boxes, 103 in its sprite box.
  for (int32_t type : {2, 103}) {
    const std::string name = "C:\\Part" + std::to_string(type) + ".par";
    if (!pf::fs::ReplaceFileContents(name, bytes)) return 0;
    FreePartType(type);
    LoadPartType(type);
    const PartType* t = GetPartType(type);
    if (t->outlineTable) {
      Require(t->outlineSets >= 1 && t->outlineSets <= 4 && t->outlineShapes >= 1 && t->vertsPerShape >= 1);
      // Every vertex of every shape is read: one outside the table is an
      // address-sanitizer report.
      int64_t sum = 0;
      for (int32_t set = 0; set < t->outlineSets; ++set)
        for (int32_t s = 0; s < t->outlineShapes; ++s) {
          const OutlineVertex* shape = GetOutlineShape(type, set, s);
          Require(shape != nullptr);
          for (int32_t i = 0; i < t->vertsPerShape; ++i) sum += shape[i].x + shape[i].y + shape[i].angle;
        }
      Require(sum != INT64_MIN);
    }
    Part* p = CreatePart(type);
    Require(p != nullptr);
    t->Flip(p, 15);
    FreePart(p);
    FreePartType(type);
  }
  return 0;
}
