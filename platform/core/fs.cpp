// The Windows-path namespace (paths and the current folder).
#include "pf/fs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/core/host_files.h"
#include "platform/core/state.h"

namespace pf::fs {
namespace {

// Translates between drive-letter paths and host paths with the drive map and current folders held
// in core::S(). FullPath works on text alone and never looks at the disk; ToHost starts from its
// result and walks the host tree one component at a time, and FromHost goes back through the
// longest mapped root that contains the path. Relative input depends on the folders recorded by
// SetCurrentFolder, which needs its drive mapped first. Drive letters are raised to upper case
// before they serve as keys.
bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// A drive with no recorded folder stands at its root.
std::string DriveCurrent(char drive) {
  auto& s = core::S();
  auto it = s.driveFolders.find(drive);
  if (it != s.driveFolders.end()) return it->second;
  return std::string(1, drive) + ":\\";
}

std::vector<std::string> SplitComponents(std::string_view p) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < p.size()) {
    size_t j = p.find('\\', i);
    if (j == std::string_view::npos) j = p.size();
    // Empty pieces are dropped, so doubled, leading and trailing backslashes vanish; callers may
    // join with an extra one.
    if (j > i) out.emplace_back(p.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

bool IsFolder(const std::string& host) {
  struct stat st {};
  return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& host) {
  struct stat st {};
  // lstat does not follow links, so a link with a missing target still counts as present.
  return ::lstat(host.c_str(), &st) == 0;
}

std::string JoinHost(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Strips trailing slashes but keeps a lone "/", so roots compare equal however they were written.
std::string NormaliseHostFolder(std::string_view host) {
  std::string h(host);
  while (h.size() > 1 && h.back() == '/') h.pop_back();
  return h;
}

}  // namespace

std::string FullPath(std::string_view winPath) {
  if (winPath.empty()) return {};
  std::string p(winPath);
  for (char& c : p)
    if (c == '/') c = '\\';

  char drive;
  std::string combined;  // "X:" followed by a rooted path
  if (p.size() >= 2 && IsDriveLetter(p[0]) && p[1] == ':') {
    drive = Upper(p[0]);
    // "C:" alone is that drive's current folder, "C:\x" is rooted, and "C:x" starts from the
    // drive's own folder: with "C:\w" it becomes "C:\w\x".
    std::string rest = p.substr(2);
    if (rest.empty()) return DriveCurrent(drive);
    if (rest[0] == '\\')
      combined = std::string(1, drive) + ":" + rest;
    else
      combined = DriveCurrent(drive) + "\\" + rest;
  } else if (p[0] == '\\') {
    drive = core::S().currentDrive;
    combined = std::string(1, drive) + ":" + p;
  } else {
    std::string cur = CurrentFolder();
    drive = cur[0];
    combined = cur + "\\" + p;
  }

  const bool trailing = p.back() == '\\';
  std::vector<std::string> out;
  for (std::string& c : SplitComponents(std::string_view(combined).substr(2))) {
    if (c == ".") continue;
    if (c == "..") {
      // At the root ".." has no effect: "C:\..\a" gives "C:\a".
      if (!out.empty()) out.pop_back();
      continue;
    }
    out.push_back(std::move(c));
  }
  if (!trailing && !out.empty()) {
    // Windows drops trailing dots and blanks of the last component ("file." is "file").
    std::string& last = out.back();
    size_t end = last.find_last_not_of(". ");
    // A name made only of dots and blanks, such as "...", is left alone; cutting it would leave an
    // empty component.
    if (end != std::string::npos) last.resize(end + 1);
  }
  std::string result = std::string(1, drive) + ":\\";
  for (size_t i = 0; i < out.size(); ++i) {
    if (i) result += '\\';
    result += out[i];
  }
  if (trailing && !out.empty()) result += '\\';
  return result;
}

// Each component must exist, except that forWriting lets the last one be missing if its parent is
// a folder. That one then keeps the caller's spelling.
std::optional<std::string> ToHost(std::string_view winPath, bool forWriting) {
  std::string full = FullPath(winPath);
  if (full.size() < 3) return std::nullopt;
  auto& s = core::S();
  auto it = s.drives.find(full[0]);
  if (it == s.drives.end()) return std::nullopt;
  std::string host = it->second;
  std::vector<std::string> comps = SplitComponents(std::string_view(full).substr(3));
  for (size_t i = 0; i < comps.size(); ++i) {
    const bool last = i + 1 == comps.size();
    std::string exact = JoinHost(host, ToUtf8(comps[i]));
    // The exact spelling goes first, so it wins over another entry that MatchInFolder might
    // return.
    if (Exists(exact)) {
      host = std::move(exact);
      continue;
    }
    std::string match = core::MatchInFolder(host, comps[i]);
    if (!match.empty()) {
      host = JoinHost(host, match);
      continue;
    }
    if (last && forWriting && IsFolder(host)) {
      host = std::move(exact);
      continue;
    }
    return std::nullopt;
  }
  return host;
}

std::optional<std::string> FromHost(std::string_view hostPath) {
  if (hostPath.empty() || hostPath[0] != '/') return std::nullopt;
  std::string h = NormaliseHostFolder(hostPath);
  auto& s = core::S();
  char best = 0;
  size_t bestLen = 0;
  for (auto& [letter, root] : s.drives) {
    // The character after the root must be a slash: "/home/u" contains "/home/u/x" but not
    // "/home/user".
    bool inside = root == "/" || h == root ||
                  (h.size() > root.size() && h.compare(0, root.size(), root) == 0 && h[root.size()] == '/');
    // The longest root wins: with "/" and "/home/u" both mapped, "/home/u/x" belongs to the
    // second.
    if (inside && (best == 0 || root.size() > bestLen)) best = letter, bestLen = root.size();
  }
  if (!best) return std::nullopt;
  const std::string& root = s.drives[best];
  // When the path is the root itself, root.size() + 1 lies past its end and substr would throw;
  // the min makes the rest empty and the result "X:\".
  std::string rest = root == "/" ? h.substr(1) : h.substr(std::min(h.size(), root.size() + 1));
  std::string out = std::string(1, best) + ":\\";
  std::string win = FromUtf8(rest);
  for (char& c : win)
    if (c == '/') c = '\\';
  return out + win;
}

bool MapDrive(char letter, std::string_view hostFolder) {
  if (!IsDriveLetter(letter)) return false;
  auto& s = core::S();
  char d = Upper(letter);
  // An empty host folder removes the mapping and succeeds even if there was none.
  if (hostFolder.empty()) {
    s.drives.erase(d);
    s.driveFolders.erase(d);
    return true;
  }
  if (hostFolder[0] != '/') return false;
  s.drives[d] = NormaliseHostFolder(hostFolder);
  // The recorded folder belonged to the previous root, so the drive starts again at its top.
  s.driveFolders.erase(d);
  // The mapping is stored either way; false tells the caller that the folder is not there now.
  return IsFolder(s.drives[d]);
}

bool SetCurrentFolder(std::string_view winPath) {
  std::string full = FullPath(winPath);
  if (full.empty()) return false;
  std::optional<std::string> host = ToHost(full, false);
  if (!host || !IsFolder(*host)) return false;
  auto& s = core::S();
  // The host folder changes before the state does, so a failed chdir leaves the old current folder
  // in force.
  if (s.changeHostFolder && ::chdir(host->c_str()) != 0) return false;
  // "C:\w\" is stored as "C:\w", but the root "C:\" has length 3 and keeps its backslash.
  if (full.size() > 3 && full.back() == '\\') full.pop_back();
  s.currentDrive = full[0];
  s.driveFolders[full[0]] = full;
  return true;
}

std::string CurrentFolder() {
  auto& s = core::S();
  return DriveCurrent(s.currentDrive);
}

// 0 means the current drive and 1 to 26 mean A to Z, so 3 is C. An unmapped drive fails and leaves
// out untouched.
bool DriveFolder(int drive, std::string& out) {
  auto& s = core::S();
  char d;
  if (drive == 0)
    d = s.currentDrive;
  else if (drive >= 1 && drive <= 26)
    d = static_cast<char>('A' + drive - 1);
  else
    return false;
  if (!s.drives.count(d)) return false;
  out = DriveCurrent(d);
  return true;
}

std::string ModuleFileName() {
  std::string f = core::S().moduleFolder;
  if (f.empty() || f.back() != '\\') f += '\\';
  return f + kModuleName;
}

std::string TempFolder() { return core::S().tempFolder; }

std::string WindowsFolder() {
  auto& s = core::S();
  // The folders are made on the first call only; clearing the path marks that as done.
  if (!s.windowsFolderToCreate.empty()) {
    core::MakeHostFolders(s.windowsFolderToCreate);  // below the user's config folder
    s.windowsFolderToCreate.clear();
  }
  return s.windowsFolder;
}

}  // namespace pf::fs
