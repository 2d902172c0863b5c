/*
 * Collects drives, sub-folders and matching files as texts in a string table, takes one null-ended
 * pointer array over them and sorts that array on request. The array is remembered in gHeld, so
 * only one list can be out at a time: GKListDirectory refuses until GKFreeDirectoryList has
 * cleared the table and dropped the array.
 */
#include "engine/core/dirlist.h"

#include <string>
#include <vector>

#include "engine/core/keyedtable.h"
#include "engine/core/memory.h"
#include "engine/core/strings.h"
#include "pf/fs.h"

namespace {

const char** gHeld = nullptr;

bool IsDriveRoot(const std::string& folder) {
  const size_t n = folder.size();
  const unsigned char c = n ? static_cast<unsigned char>(folder[0]) : 0;
  const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  // Accepts "C:" and "C:\" but not "C:\x"; an empty folder fails on the zero character chosen
  // above.
  return letter && n >= 2 && folder[1] == ':' && (n == 2 || (n == 3 && folder[2] == '\\'));
}

std::string Join(const std::string& folder, const char* pattern) {
  if (folder.empty() || folder.back() == '\\') return folder + pattern;
  return folder + '\\' + pattern;
}

const char* Extension(const char* text) {
  const char* dot = GKStrRChr(text, '.');
  return dot ? dot : "";
}

// The exchange sort's test: whether the current item goes after the later one.
bool SortsAfter(const char* current, const char* later, uint32_t flags) {
  if (current[0] == '[' && later[0] != '[') return false;
  // A folder text gives way only to a drive text: "<a>" sorts after a later "[C:]" but stays ahead
  // of "b.txt".
  if (current[0] == '<' && later[0] != '<') return later[0] == '[';
  if (flags & GK_LIST_SORT_EXT) {
    const int byExtension = GKStrICmp(Extension(current), Extension(later));
    if (byExtension != 0) return byExtension > 0;
  }
  return GKStrICmp(current, later) > 0;
}

}  // namespace

uint32_t GKGetDriveFlags(int32_t) { return 0; }

const char** GKListDirectory(const char* folder, const char* pattern, uint32_t flags) {
  // Refused before the table is cleared, so the texts of the list still held stay intact.
  if (gHeld) return nullptr;
  GKStringTableClear(GK_TABLE_DIRECTORY);
  const std::string base = folder ? folder : "";

  if (flags & GK_LIST_DRIVES) {
    for (int32_t drive = 1; drive <= 26; ++drive)
      if (GKGetDriveFlags(drive)) {
        // Drive 3 gives 'A' + 2, so the text is "[C:]".
        const char text[5] = {'[', static_cast<char>('A' + drive - 1), ':', ']', '\0'};
        GKStringTableAdd(GK_TABLE_DIRECTORY, 0, text);
      }
  }
  std::vector<pf::fs::FindEntry> found;
  if (flags & GK_LIST_FOLDERS) {
    if (!IsDriveRoot(base)) GKStringTableAdd(GK_TABLE_DIRECTORY, 0, "<..>");
    if (pf::fs::Find(Join(base, "*.*"), found))
      for (const pf::fs::FindEntry& e : found)
        if (e.isFolder && !e.name.empty() && e.name[0] != '.')
          GKStringTableAdd(GK_TABLE_DIRECTORY, 0, ("<" + e.name + ">").c_str());
  }
  found.clear();
  // A second search, since the caller's pattern must pick files only; the folders above were
  // searched with "*.*".
  if (pf::fs::Find(Join(base, pattern && *pattern ? pattern : "*.*"), found))
    for (const pf::fs::FindEntry& e : found)
      if (!e.isFolder) GKStringTableAdd(GK_TABLE_DIRECTORY, 0, e.name.c_str());

  gHeld = GKStringTableGetAll(GK_TABLE_DIRECTORY);
  if (gHeld && (flags & (GK_LIST_SORT | GK_LIST_SORT_EXT))) {
    for (size_t i = 0; gHeld[i]; ++i)
      for (size_t j = i + 1; gHeld[j]; ++j)
        if (SortsAfter(gHeld[i], gHeld[j], flags)) std::swap(gHeld[i], gHeld[j]);
  }
  return gHeld;
}

void GKFreeDirectoryList() {
  GKStringTableClear(GK_TABLE_DIRECTORY);
  GKFree(gHeld);
  gHeld = nullptr;
}
