// The INI store.
#include "pf/ini.h"

namespace pf::ini {

uint32_t GetString(const char*, const char*, const char*, char* out, uint32_t size, const char*) {
  if (out && size) out[0] = '\0';
  return 0;
}
bool WriteString(const char*, const char*, const char*, const char*) { return false; }

}  // namespace pf::ini
