// The Windows-path namespace (paths and the current folder; streams and
// listing come in a later phase). Engine paths keep '\' and drive letters; the
// layer maps them to host paths, resolving every name ignoring case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pf::fs {

// The executable's name to the engine, whatever the host file is called.
inline constexpr const char* kModuleName = "Blimbles.exe";

// GetFullPathName, lexically (never touches the disk). '/' is read as '\';
// "C:\x" is absolute, "\x" is on the current drive, "C:x" and "C:" are against
// drive C's current folder, anything else against the current folder; "." and
// ".." are resolved ("..\" at a root stays at the root); doubled separators are
// collapsed; a trailing '\' is kept; trailing dots and blanks of the last
// component are dropped ("file." -> "file"). The drive letter is upper-cased.
// "\\server\share" names are not supported (read as "\server\share" on the current
// drive). Empty for an empty input.
std::string FullPath(std::string_view winPath);

// SetCurrentDirectory: FullPath first (so "dir\file.exe\.." names "dir" even
// though the host refuses it), then the folder must exist on the host (found
// ignoring case); the current folder keeps the spelling given. SDL and host back
// ends also change the process's folder. False when the folder does not exist.
bool SetCurrentFolder(std::string_view winPath);
// Windows form, no trailing '\' except at a root ("C:\").
std::string CurrentFolder();
// _getdcwd: 0 = current drive, 1..26 = A..Z. False for a drive that is not mapped.
bool DriveFolder(int drive, std::string& out);

// "<executable's folder>\Blimbles.exe". SDL and host: the folder of
// /proc/self/exe. Headless: Desktop::programFolder (default "C:\Blimbles").
std::string ModuleFileName();
// GetTempPath: ends with '\'. SDL and host: $TMPDIR, else /tmp.
std::string TempFolder();
// The Windows folder (VANTOR.INI, IsUninst.exe), no trailing '\'. SDL and host:
// $BLIMBLES_WINDOWS_FOLDER, else $XDG_CONFIG_HOME/blimbles/Windows (default
// ~/.config/blimbles/Windows), created when first asked for.
std::string WindowsFolder();

// Windows path -> host path. After FullPath, the drive's host folder is taken and
// each component is resolved on the host: the exact name first, else the one
// name that matches ignoring case (1252 case rules; two such names and no exact
// one: no match). Reading: every component must exist. Writing: every component
// but the last must exist; a missing last component takes the spelling given
// (so writing "Blimbles.sav" rewrites an existing "BLIMBLES.SAV"). Empty when the
// drive is not mapped or a component is missing. Host names are UTF-8.
std::optional<std::string> ToHost(std::string_view winPath, bool forWriting);
// Absolute host path -> Windows form on the mapped drive holding it (longest
// root wins). Empty for a relative path or one outside every mapped drive.
std::optional<std::string> FromHost(std::string_view hostPath);

// Maps a drive letter to a host folder (an absolute path); an empty folder
// unmaps it. False for a bad letter or a relative path, and when the folder does
// not exist (it is mapped all the same); the drive's current folder becomes its root. SDL and host: C: is "/". Headless: C: is the test's temporary root.
bool MapDrive(char letter, std::string_view hostFolder);

}  // namespace pf::fs
