// What the framework's tests and fuzz targets share: the writable data folder
// "C:\Data\" that start-up would give the game texts (so the user folder lies
// below it), and the game's folder "C:\Game" made current.
#pragma once

#include <string>

#include "pf/fs.h"

namespace framework_fixture {

inline const char* DataFolder(const char* name) {
  static std::string path;
  path = std::string("C:\\Data\\") + name;
  return path.c_str();
}

inline bool EnterGameFolder() { return pf::fs::CreateFolder("C:\\Game") && pf::fs::SetCurrentFolder("C:\\Game"); }

}  // namespace framework_fixture
