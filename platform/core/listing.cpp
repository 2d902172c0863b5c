// Folder listing (FindFirstFile / FindNextFile), existence, and the wildcard rules.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "pf/fs.h"
#include "platform/core/state.h"

namespace pf::fs {
namespace {

unsigned char Up(char c) { return ToUpper1252(static_cast<unsigned char>(c)); }

// '*' and '?' ignoring case; iterative, backtracking to the last '*' only, so the
// cost stays at most pattern length times name length.
bool Glob(std::string_view p, std::string_view n) {
  // starP is the last '*' seen and starN the place in the name where the text it swallows ends.
  size_t pi = 0, ni = 0, starP = std::string_view::npos, starN = 0;
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == '*') {
      starP = pi++;
      starN = ni;
    } else if (pi < p.size() && (p[pi] == '?' || Up(p[pi]) == Up(n[ni]))) {
      ++pi;
      ++ni;
    } else if (starP != std::string_view::npos) {
      // On a mismatch the last '*' takes one more character and matching resumes behind it. With
      // "*ab" against "aab", 'b' fails on the second 'a'; the star then swallows the first 'a' and
      // "ab" fits the rest.
      pi = starP + 1;
      ni = ++starN;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

bool HasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// "X:\dir\pattern" -> "X:\dir" (or "X:\") and "pattern".
void SplitPattern(const std::string& full, std::string& folder, std::string& name) {
  size_t slash = full.rfind('\\');
  // A backslash at index 2 is the drive root's and must stay: "C:\x.txt" gives "C:\", while
  // "C:\a\x.txt" gives "C:\a".
  folder = full.substr(0, slash == 2 ? 3 : slash);
  name = full.substr(slash + 1);
}

}  // namespace

bool MatchPattern(std::string_view pattern, std::string_view name) {
  if (Glob(pattern, name)) return true;
  // A trailing ".*" also matches an empty extension: "*.*" is every name.
  return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
         Glob(pattern.substr(0, pattern.size() - 2), name);
}

bool Find(std::string_view winPattern, std::vector<FindEntry>& out) {
  out.clear();
  std::string full = FullPath(winPattern);
  // A bare root or a path ending in a backslash has no pattern to match.
  if (full.size() < 4 || full.back() == '\\') return false;
  std::string folder, pattern;
  SplitPattern(full, folder, pattern);
  std::optional<std::string> host = ToHost(folder, false);
  if (!host) return false;
  DIR* d = ::opendir(host->c_str());
  if (!d) return false;
  const int dfd = ::dirfd(d);
  std::string name;
  while (dirent* e = ::readdir(d)) {
    std::string_view n(e->d_name);
    if (n == "." || n == "..") continue;
    if (!FromUtf8Strict(n, name) || !MatchPattern(pattern, name)) continue;
    struct stat st {};
    // Follows a symbolic link first, so a link to a folder lists as a folder; if that fails, the
    // link itself is examined, and a dangling one is still listed.
    if (::fstatat(dfd, e->d_name, &st, 0) != 0 && ::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
      continue;  // gone meanwhile
    FindEntry entry;
    entry.name = name;
    entry.isFolder = S_ISDIR(st.st_mode);
    entry.size = entry.isFolder ? 0 : static_cast<uint64_t>(st.st_size);
    out.push_back(std::move(entry));
  }
  ::closedir(d);
  // By name ignoring case (bytes compared unsigned), the exact spelling breaking ties.
  std::vector<std::pair<std::string, FindEntry>> keyed;
  keyed.reserve(out.size());
  // Folds each name once instead of on every comparison. std::move is only a cast here: the entry
  // is moved inside emplace_back, after Fold has read its name.
  for (FindEntry& e : out) keyed.emplace_back(core::Fold(e.name), std::move(e));
  auto less = [](const std::string& x, const std::string& y) {
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char l, char r) {
      return static_cast<unsigned char>(l) < static_cast<unsigned char>(r);
    });
  };
  std::sort(keyed.begin(), keyed.end(), [&](const auto& x, const auto& y) {
    if (x.first != y.first) return less(x.first, y.first);
    return less(x.second.name, y.second.name);
  });
  out.clear();
  for (auto& k : keyed) out.push_back(std::move(k.second));
  // Added after sorting so they stay in front; the read loop skipped the host's own entries, so
  // they cannot appear twice.
  if (folder.size() > 3) {  // a drive's root has no "." and ".."
    std::vector<FindEntry> dots;
    for (const char* dot : {".", ".."})
      if (MatchPattern(pattern, dot)) dots.push_back(FindEntry{dot, true, 0});
    out.insert(out.begin(), dots.begin(), dots.end());
  }
  return !out.empty();
}

bool Exists(std::string_view winPathOrPattern) {
  std::string full = FullPath(winPathOrPattern);
  if (full.empty()) return false;
  std::string folder, name;
  SplitPattern(full, folder, name);
  // Only the last component is searched for wildcards. Such a pattern exists when Find returns at
  // least one entry, which may be "." or "..".
  if (HasWildcard(name)) {
    std::vector<FindEntry> found;
    return Find(full, found);
  }
  std::optional<std::string> host = ToHost(full, false);
  struct stat st {};
  return host && ::stat(host->c_str(), &st) == 0;
}

}  // namespace pf::fs
