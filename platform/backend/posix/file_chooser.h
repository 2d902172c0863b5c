// The host's file chooser tools (zenity, else kdialog), shared by the SDL back end
// and its tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/backend/backend.h"

namespace pf::posix {

// The argument lists of each tool for a request, in the order they are tried.
std::vector<std::vector<std::string>> FileChooserCommands(const backend::FileDialogRequest& request);
// Runs the first tool that starts (posix_spawnp with the argument list, never a
// shell; stdin from /dev/null), calling idle about every 40 ms until it ends.
// Chosen when it exits 0 with a path on stdout (its last newline dropped); a
// cancel, a failure or no tool at all: not chosen.
backend::FileDialogAnswer RunFileChooser(const backend::FileDialogRequest& request, const std::function<void()>& idle);

}  // namespace pf::posix
