// The Windows-path namespace: engine paths keep '\' and drive letters; the
// layer resolves them on the host, ignoring case.
#pragma once

#include <string>
#include <string_view>

namespace pf::fs {

// Lexical, Windows rules; never touches the disk. Empty on failure.
std::string FullPath(std::string_view winPath);
bool SetCurrentFolder(std::string_view winPath);
std::string CurrentFolder();                     // Windows form, no trailing '\' except at a root
bool DriveFolder(int drive, std::string& out);   // 0 = current drive, 1..26
std::string ModuleFileName();                    // "<exe folder>\Blimbles.exe"

}  // namespace pf::fs
