// The registry store.
#include "pf/registry.h"

namespace pf::reg {

const char* RootName(Root) { return nullptr; }
long OpenKey(Root, const char*, HKey& out) {
  out = 0;
  return kNotFound;
}
long CreateKey(Root, const char*, HKey& out) {
  out = 0;
  return kAccessDenied;
}
long QueryString(HKey, const char*, char*, uint32_t&) { return kInvalidHandle; }
long SetString(HKey, const char*, const char*) { return kInvalidHandle; }
long EnumValueName(HKey, uint32_t, char*, uint32_t&) { return kInvalidHandle; }
void CloseKey(HKey) {}

}  // namespace pf::reg
