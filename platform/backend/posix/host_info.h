// Host facts shared by the SDL and host back ends.
#pragma once

#include <string>

#include "platform/backend/backend.h"

namespace pf::posix {

// C: = "/", module folder from /proc/self/exe, current folder from getcwd,
// $TMPDIR or /tmp, the Windows folder and the registry store under
// $XDG_CONFIG_HOME/blimbles.
backend::FsConfig HostFileSystem();
backend::HostMemory ReadHostMemory();
LocalTime HostLocalTime();
void HostDebugOutput(const char* text);  // stderr when GEARKIT_DEBUG is set
// A private folder for the layer's runtime files ($XDG_RUNTIME_DIR, else
// $TMPDIR/gearkit-<uid>, made 0700 and checked to be ours). Empty when none.
std::string RuntimeFolder();

}  // namespace pf::posix
