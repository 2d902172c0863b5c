// The executable's string table.
#include "pf/process.h"

namespace pf {

void SetModuleStrings(std::map<uint32_t, std::string>) {}
Module LoadModule(const char*) { return 0; }
void FreeModule(Module) {}
int LoadModuleString(Module, uint32_t, char* out, int size) {
  if (out && size > 0) out[0] = '\0';
  return 0;
}

}  // namespace pf
