/*
 * Splits and joins path texts. The name, extension and folder functions work on the text alone and
 * share FileNamePart, so they agree on where a path divides. The full and relative forms first go
 * through pf::fs::FullPath and build their text in locals, replacing the static result only on
 * success.
 */
#include "engine/core/paths.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/format.h"
#include "engine/core/strings.h"
#include "pf/fs.h"

namespace {

// The working size of the absolute forms (300-character buffers).
constexpr size_t kWorkMax = 299;

const char* FileNamePart(const char* path) {
  const char* part = GKStrRChr(path, '\\');
  if (!part) part = GKStrRChr(path, ':');
  part = part ? part + 1 : path;
  return GKStrChr(part, '.') ? part : path + std::strlen(path);
}

// Gives 0 past the end, which is no boundary, so callers may look one place beyond the text.
unsigned char At(const std::string& s, size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0; }

bool IsBoundary(unsigned char c) { return c == '\\' || c == ':'; }

// FullPath, refused when it fails or is too long for the working buffers.
bool Absolute(const char* caller, const char* path, std::string& out) {
  out = pf::fs::FullPath(path);
  if (out.empty() || out.size() > kWorkMax) {
    GKTrace("%s()\nUnable to make the path \"%.300s\" absolute!", caller, path);
    return false;
  }
  return true;
}

}  // namespace

const char* GKGetFileName(const char* path) { return path ? FileNamePart(path) : nullptr; }
char* GKGetFileName(char* path) { return const_cast<char*>(GKGetFileName(static_cast<const char*>(path))); }

const char* GKGetExtension(const char* path) {
  if (!path) return nullptr;
  const char* part = FileNamePart(path);
  const char* dot = GKStrRChr(part, '.');
  return dot ? dot : part + std::strlen(part);
}
char* GKGetExtension(char* path) { return const_cast<char*>(GKGetExtension(static_cast<const char*>(path))); }

const char* GKGetFolder(const char* path) {
  static std::string folder;
  if (!path) return nullptr;
  const size_t length = static_cast<size_t>(FileNamePart(path) - path);
  if (length > GK_FOLDER_MAX) return nullptr;
  folder.assign(path, length);
  return folder.c_str();
}

bool GKGetDriveDirectory(int drive, char* out) {
  if (!out) return false;
  int number;
  // Letters become 1 to 26, so 'C' and 'c' both give 3; the character codes lie above 26 and
  // cannot be mistaken for drive numbers.
  if (drive >= 'A' && drive <= 'Z')
    number = drive - 'A' + 1;
  else if (drive >= 'a' && drive <= 'z')
    number = drive - 'a' + 1;
  else if (drive >= 0 && drive <= 26)
    number = drive;
  else
    return false;
  std::string folder;
  // A folder of 260 characters is refused, because out must also hold the terminator.
  if (!pf::fs::DriveFolder(number, folder) || folder.size() >= GK_MAX_PATH) return false;
  std::memcpy(out, folder.c_str(), folder.size() + 1);
  return true;
}

const char* GKMakeFullPath(const char* folder, const char* name) {
  static std::string result;
  if (folder && !*folder) folder = nullptr;
  if (name && !*name) name = nullptr;

  std::string joined;
  // name isn't empty here, so name[1] is at worst the terminator.
  if (name && (name[0] == '\\' || name[1] == ':')) {
    joined = name;
  } else {
    if (!Absolute("GKMakeFullPath", folder ? folder : ".", joined)) return nullptr;
    // A file argument stands for its folder.
    const size_t slash = joined.rfind('\\');
    const size_t last = slash == std::string::npos ? 0 : slash + 1;
    // Only the last part is searched: C:\data\x.dat becomes C:\data\, while C:\v1.2\data keeps its
    // dotted folder.
    if (joined.find('.', last) != std::string::npos) joined.erase(last);
    if (joined.empty() || joined.back() != '\\') joined += '\\';
    if (name) joined += name;
  }
  std::string full = pf::fs::FullPath(joined);
  if (full.empty() || full.size() > GK_FULL_PATH_MAX) {
    GKTrace("GKMakeFullPath()\nThe path \"%.300s\" is too long or invalid!", joined.c_str());
    return nullptr;
  }
  // Replaced after the last use of folder and name, so a caller may pass in an earlier result.
  result = std::move(full);
  return result.c_str();
}

// Finds the last separator both paths share, then climbs from the base and descends to the path.
// Base C:\game\data and path C:\game\art\x.bmp share the text up to index 7, the '\' after game;
// one '\' is left in the base, so the result is ..\art\x.bmp.
const char* GKMakeRelativePath(const char* base, const char* path) {
  static std::string result;
  if (!path) return nullptr;
  if (base && !*base) base = nullptr;

  std::string from, to;
  if (!Absolute("GKMakeRelativePath", base ? base : ".", from) ||
      !Absolute("GKMakeRelativePath", path, to)) return nullptr;

  // A file stands for its folder; the base ends with '\'.
  const size_t slash = from.rfind('\\');
  const size_t dot = from.rfind('.');
  if (dot != std::string::npos && slash != std::string::npos && slash < dot) from.erase(slash + 1);
  // from is never empty here: Absolute refuses an empty path, and the erase above keeps the '\'.
  if (from.back() != '\\') from += '\\';

  // The common start, ignoring case, moved back to a boundary in both texts.
  size_t end = 0;
  while (end < from.size() && end < to.size() &&
         GKUpperByte(At(from, end)) == GKUpperByte(At(to, end)))
    ++end;
  if (end > 0 && At(to, end) == '.' && At(to, end - 1) != '\\') --end;
  while (end > 0 && !(IsBoundary(At(from, end)) && IsBoundary(At(to, end)))) --end;
  // Two network paths that share just their leading "\\" stop at index 1; stepping back to 0
  // selects the absolute form below.
  if (end > 0 && At(from, end) == '\\' && At(from, end - 1) == '\\') --end;

  std::string relative;
  if (end > 0 && At(from, end) == '\\') {
    for (size_t i = end + 1; i < from.size(); ++i)
      if (from[i] == '\\') relative += "..\\";
    relative.append(to, std::min(end + 1, to.size()), std::string::npos);
  } else {
    relative = to;
  }
  if (relative.size() > GK_RELATIVE_PATH_MAX) {
    GKTrace("GKMakeRelativePath()\nThe path \"%.300s\" is too long!", relative.c_str());
    return nullptr;
  }
  result = std::move(relative);
  return result.c_str();
}
