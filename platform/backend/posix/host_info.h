// Host facts shared by the SDL and host back ends, and the clock and event
// queue they keep alike.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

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

// Starts file with argv (argv[0] first) in folder ("" : the current one),
// without a shell and without waiting; searchPath looks file up on $PATH.
// Children that ended are reaped at the next call. False when not started.
bool Spawn(const std::string& file, const std::vector<std::string>& argv, const std::string& folder,
           bool searchPath);

// The back end's clock: milliseconds since start, counted from 1000000.
uint32_t HostNowMs(std::chrono::steady_clock::time_point start);
void HostSleepMs(uint32_t ms);
// Moves the events the back end queued itself to out, oldest first.
void TakeQueued(std::deque<backend::RawEvent>& queue, std::vector<backend::RawEvent>& out);

}  // namespace pf::posix
