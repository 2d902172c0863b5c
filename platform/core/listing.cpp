// Folder listing (FindFirstFile / FindNextFile), existence, and the wildcard rules.
#include "pf/fs.h"

namespace pf::fs {

bool Find(std::string_view, std::vector<FindEntry>& out) {
  out.clear();
  return false;
}
bool Exists(std::string_view) { return false; }
bool MatchPattern(std::string_view, std::string_view) { return false; }

}  // namespace pf::fs
