// Helpers on Windows paths ('\' separators, drive letters), the form every
// engine path keeps; the layer maps them to host paths. Results either point
// into the argument or live in a buffer of the function that its next call
// overwrites. A result that would be longer than the function's limit gives
// null (or false): never a cut or an earlier result.
#pragma once

#include <cstddef>

// Buffer size for GKGetDriveDirectory's output (at most 259 characters).
constexpr size_t GK_MAX_PATH = 260;
// Longest results of the functions below.
constexpr size_t GK_FOLDER_MAX = 303;
constexpr size_t GK_FULL_PATH_MAX = 255;
constexpr size_t GK_RELATIVE_PATH_MAX = 299;

// The file-name part: after the last '\', else after the last ':', else the
// whole path. A part without a '.' counts as a folder: the result is then the
// path's end (the empty text). Null gives null.
const char* GKGetFileName(const char* path);
char* GKGetFileName(char* path);
// The last '.' of the file-name part, or the path's end. Null gives null.
const char* GKGetExtension(const char* path);
char* GKGetExtension(char* path);
// The path without its file-name part (C:\a\b.txt gives C:\a\, C:\a\b stays).
const char* GKGetFolder(const char* path);

// The current folder of a drive given as a letter (either case) or 1 to 26,
// 0 for the current drive, copied to out (GK_MAX_PATH bytes). False when out is
// null or the drive has none.
bool GKGetDriveDirectory(int drive, char* out);

// The absolute path of name in folder. Empty texts count as null; a null folder
// is the current folder, a folder whose last part holds a '.' stands for its
// own folder; a null or relative name is appended, an absolute one ("\x", "C:x")
// replaces the folder.
const char* GKMakeFullPath(const char* folder, const char* name);
// path relative to the folder base (a file stands for its folder; null is the
// current folder): "..\" per level up, then the rest of path. Without a shared
// folder (another drive) the absolute path. Null path gives null.
const char* GKMakeRelativePath(const char* base, const char* path);
