// The executable's string table: LoadLibrary of the executable, LoadString.
#include <cstring>

#include "pf/fs.h"
#include "pf/process.h"
#include "platform/core/state.h"

namespace pf {

void SetModuleStrings(std::map<uint32_t, std::string> table) { core::S().moduleStrings = std::move(table); }

Module LoadModule(const char* winPath) {
  if (!winPath || !*winPath) return 0;
  std::string_view path(winPath);
  const bool bare = path.find_first_of("\\/:") == std::string_view::npos;
  // A bare name is compared with the module's name alone; anything with a separator or colon is
  // expanded first and must be the full module path.
  if (bare ? EqualNoCase1252(path, fs::kModuleName) : EqualNoCase1252(fs::FullPath(path), fs::ModuleFileName()))
    return GetInstance();
  return 0;
}

void FreeModule(Module) {}

int LoadModuleString(Module module, uint32_t id, char* out, int size) {
  if (!out || size < 1) return 0;
  // Emptied before the lookups, so a wrong module or unknown id leaves an empty string.
  out[0] = '\0';
  if (module != GetInstance()) return 0;
  const auto& table = core::S().moduleStrings;
  auto it = table.find(id);
  if (it == table.end()) return 0;
  // Leaves room for the terminator: "Hello" with size 4 gives "Hel" and returns 3.
  size_t n = std::min(it->second.size(), static_cast<size_t>(size - 1));
  std::memcpy(out, it->second.data(), n);
  out[n] = '\0';
  return static_cast<int>(n);
}

}  // namespace pf
