// The directory lister: a folder's sub-folders and matching files as texts in
// keyed string table 24514, held until GKFreeDirectoryList.
#pragma once

#include <cstdint>

constexpr uint32_t GK_LIST_FOLDERS = 0x01;    // "<..>" and "<name>" per sub-folder
constexpr uint32_t GK_LIST_SORT = 0x10;       // folders ahead, then by name
constexpr uint32_t GK_LIST_SORT_EXT = 0x20;   // as 0x10, by extension first
constexpr uint32_t GK_LIST_DRIVES = 0x80;     // "[?:]" per drive (none in this build)

// The texts ended by null, or null while a previous list is held (or when
// nothing was listed). Pattern null = "*.*"; names equal ignoring case are
// listed once; sub-folders whose name starts with '.' are left out.
const char** GKListDirectory(const char* folder, const char* pattern, uint32_t flags);
void GKFreeDirectoryList();
// Drive flags for drive 1 to 26: 0 in this build (no drives are listed).
uint32_t GKGetDriveFlags(int32_t drive);
