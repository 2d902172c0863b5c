// The programmable parts' choice table: any text read as the table gives
// lines that are skipped or give three numbers of at most 65535.
#include "engine/core/text.h"
#include "game/screens/progpart_dialog.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_files::Start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_files::Put("ProgrammableParts.gkt", data, size);
  if (GKLoadText(PROG_CHOICE_TEXT, "ProgrammableParts.gkt", 0)) {
    const int32_t lines = GKGetTextCount(PROG_CHOICE_TEXT);
    for (int32_t id = PROG_CHOICE_TEXT + 1; id < PROG_CHOICE_TEXT + lines; ++id) {
      int32_t type = -1, look = -1, state = -1;
      if (ReadProgChoiceLine(GKGetText(id), &type, &look, &state))
        fuzz_files::Require(type >= 0 && type <= 65535 && look >= 0 && look <= 65535 && state >= 0 && state <= 65535);
    }
    GKUnloadText(PROG_CHOICE_TEXT);
  }
  GKUnloadAllTexts();
  return 0;
}
