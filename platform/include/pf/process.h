// Process: the entry, the command line, the instance handle and
// show state, exit, memory status, the named mutex of the single-instance rule,
// the executable's string table, and the choice of back end. FindWindow and the calls made on a found window
// live in pf/window.h.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pf/base.h"

namespace pf {

// ---- Back ends ----------------------------------------------------------------
// The layer runs on one back end at a time. pf::headless::Reset installs the
// headless one (tests), pf::sdl::Install the SDL one (the game's main). Until one
// is installed, the first layer call installs the host back end: real clock and
// files, the instance registry, no OS windows (windows are records, focus is
// granted at once) - what tools and fuzz targets get. Installing a back end
// shuts the previous one down and gives fresh layer state.
void InstallHostBackend();
const char* BackendName();  // "headless", "sdl", "host"

// ---- Entry ----------------------------------------------------------------------
using WinMainFn = int (*)(Instance instance, Instance previous, const char* cmdLine, int show);
// main() calls this: rebuilds the Windows command line from argv[1..] (MakeCommandLine),
// converted to code page 1252, and calls fn(GetInstance(), 0, cmdLine,
// StartupShowCommand()); after fn returns, shuts the back end down and returns
// its result.
int RunWinMain(int argc, char** argv, WinMainFn fn);
// The arguments joined by one blank; an argument that is empty or holds a blank
// or tab is put in double quotes, so GKSplitCommandLine gives the arguments back
// (an argument holding a double quote cannot round-trip).
std::string MakeCommandLine(const std::vector<std::string>& args);
// The command line RunWinMain passed on ("" before).
const char* CommandLine();

Instance GetInstance();    // non-zero
int StartupShowCommand();  // STARTUPINFO.wShowWindow: SW_SHOWNORMAL (headless: settable)

// ShellExecute "open" of a web address, made safe: only "http://" or "https://"
// (any case) followed by at least one character, none a blank, a control
// character or a quote; it goes to the host's opener as one argument (SDL:
// SDL_OpenURL), never through a shell. False when refused or not opened.
bool IsOpenableUrl(const char* url);
bool OpenUrl(const char* url);

// ShellExecute "open" of a document, made safe: an existing regular file
// (Windows path) goes to the host's document opener (xdg-open) as its one
// argument, never through a shell. False when refused or not started.
bool OpenDocument(const char* winPath);
// ShellExecute of a program, made safe: only an existing regular file that the
// host may execute is started, with exactly these arguments (no shell, no
// command line to split), in folder (Windows path; null or "": the current
// one). It runs on its own; false when refused or not started.
bool StartProgram(const char* winPath, const std::vector<std::string>& args, const char* folder);

// Back-end shutdown (OS windows, sockets, locks), then std::exit.
[[noreturn]] void ExitProcess(int code);
// C abort: no clean-up.
[[noreturn]] void AbortProcess();

// ---- Memory (GlobalMemoryStatus) --------------------------------------------------
// Byte counts, each saturated at 0xFFFFFFFF. SDL and host, from /proc/meminfo:
// total physical = MemTotal, available physical = MemAvailable, total page file
// = MemTotal + SwapTotal, available page file = MemAvailable + SwapFree.
// Headless: settable (pf::headless::SetMemoryStatus); default 512 MiB / 256 MiB /
// 1 GiB / 768 MiB.
struct MemoryStatus {
  uint32_t totalPhys = 0, availPhys = 0, totalPageFile = 0, availPageFile = 0;
};
MemoryStatus GetMemoryStatus();

// ---- The executable's string table (LoadLibrary / LoadString / FreeLibrary) ----------
// The table belongs to the program: it registers it at start (after installing its
// back end: installing one gives fresh layer state), tests set their own. Texts are
// code page 1252. Installing a back end empties it.
void SetModuleStrings(std::map<uint32_t, std::string> table);
// Only the executable loads: a path that names ModuleFileName (after FullPath,
// ignoring case), or its bare file name "Blimbles.exe" (LoadLibrary looks in the
// program's folder first). Returns GetInstance(); 0 for anything else.
Module LoadModule(const char* winPath);
// Nothing to release: the executable stays loaded.
void FreeModule(Module module);
// LoadString: copies at most size - 1 bytes of the text and a NUL; returns the
// bytes copied without the NUL. 0 (and out[0] = NUL when size > 0) for a missing
// or empty id, a module other than GetInstance(), a null buffer or size < 1.
int LoadModuleString(Module module, uint32_t id, char* out, int size);

// ---- Named mutex (single-instance rule) -------------------------------------------
// Create or open the mutex of that name (code page 1252; names are compared
// exactly). Like a Windows mutex it is owned by the thread that waited for it and
// re-entrant for that thread: another NamedMutex object of the same name in this
// process waits at once. Other processes: an flock on
// $XDG_RUNTIME_DIR/gearkit-<name>.lock, else in a private folder
// $TMPDIR/gearkit-<uid>/. For the game thread only. Headless: in-process; a name
// held by a fake other instance (AddOtherInstance(..., true)) times out after
// moving the virtual clock by the wait.
class NamedMutex {
 public:
  explicit NamedMutex(const char* name);
  ~NamedMutex();  // releases what this object still holds
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;
  bool Wait(uint32_t ms);  // false: timed out
  void Release();          // one Wait's worth; nothing when not held

 private:
  std::string name_;
  uint32_t held_ = 0;
};

}  // namespace pf
