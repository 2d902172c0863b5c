/*
 * Makes uniquely named folders and removes them recursively; the runtime variant restores the
 * environment in its destructor body, before its folder member is deleted.
 */
#include "tests/support/platform/temp_folder.h"

#include <stdlib.h>

#include <cstdlib>

namespace host_fixture {

TempFolder::TempFolder(const std::string& prefix) {
  const char* tmp = std::getenv("TMPDIR");
  // An unset, empty or relative TMPDIR falls back to /tmp; mkdtemp replaces the X's in place.
  std::string name = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
  if (mkdtemp(name.data())) path_ = name;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // The error code keeps a failed removal from throwing out of the destructor.
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

ScopedRuntimeFolder::ScopedRuntimeFolder() {
  if (const char* old = std::getenv("XDG_RUNTIME_DIR")) old_ = old;
  if (!Path().empty()) setenv("XDG_RUNTIME_DIR", Path().c_str(), 1);
}

ScopedRuntimeFolder::~ScopedRuntimeFolder() {
  // An unset variable is unset again, not left empty.
  if (old_)
    setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace host_fixture
