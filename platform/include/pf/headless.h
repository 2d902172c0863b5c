// Test API of the headless back end.
//
// Reset installs a fresh headless back end with fresh layer state: no windows,
// no classes but "STATIC", an empty queue, the program without focus, the virtual
// clock at Desktop::startMs, no module strings, an empty registry store, unlimited
// disk space.
//
// Files: each Reset makes a new empty temporary folder on the host
// ($TMPDIR/pf-headless-XXXXXX) and maps drive C: to it, so a test reads and writes
// real files without touching the machine and without seeing another test's
// files. It holds "C:\Blimbles\" (the program folder: ModuleFileName is
// "C:\Blimbles\Blimbles.exe"; an empty file of that name lies there), "C:\Temp\"
// (TempFolder) and "C:\Windows" (WindowsFolder). The current folder starts at
// "C:\". A test makes its fixtures through the host path of a Windows path
// (HostPath) or the layer's own file calls. Other host folders (the build
// folder's data set, say) can be reached read-write through another drive letter
// with pf::fs::MapDrive. The folder is removed at the next Reset, when the
// process ends, and before pf::AbortProcess or a stalled GetMessage abort (set
// PF_HEADLESS_KEEP=1 to keep it for a look).
//
// Time moves only in IdleUntil, SleepMs, GetMessage's wait, a timed-out NamedMutex
// wait, and Advance. User actions are scripted at "now + at" and reach the program
// when it next polls (PeekMessage / GetMessage) at or after that time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pf/base.h"
#include "pf/process.h"
#include "pf/time.h"

namespace pf::headless {

struct Desktop {
  int width = 1024, height = 768, bits = 32, paletteSize = 0;
  uint32_t startMs = 100000;               // a test may start just below 2^32
  std::string programFolder = "C:\\Blimbles";  // folder of ModuleFileName, created
};

// Fresh layer state with the headless back end installed; every test starts here.
void Reset(const Desktop& desktop = {});
// Virtual time passes. Scripted events that fall due are delivered at the next poll.
void Advance(uint32_t ms);
// Work cost per frame: each wait (IdleUntil, SleepMs, GetMessage's) that follows a
// wait which ran to its deadline first moves the clock by ms, as if the work
// between two pumps took that long. 0 (default) = work is free.
void SetFrameCost(uint32_t ms);

// ---- User actions, at now + at ----------------------------------------------------
// The user brings the program to the front (on: the topmost visible, not
// minimised top-level window takes the focus) or switches to another program.
void Activate(bool on, uint32_t at = 0);
void Minimize(Wnd topLevel, uint32_t at = 0);  // also takes the focus away from it
void Maximize(Wnd topLevel, uint32_t at = 0);
void Restore(Wnd topLevel, uint32_t at = 0);   // back to the state before; focuses it
void Close(Wnd topLevel, uint32_t at = 0);     // the close box
// A quit from outside (another process's "quit", SIGTERM): WM_QUITREQUEST posted to
// the main window.
void QuitRequest(uint32_t at = 0);
// Another starting copy asks this one: verb "raise" or "quit", for a class name.
void InstanceRequest(const char* className, const char* verb, uint32_t at = 0);
// Time of the next scripted event, if any.
bool NextEventTime(uint32_t& out);

// ---- Environment ----------------------------------------------------------------------
void SetMemoryStatus(const MemoryStatus& status);
// Host-style figures in bytes, mapped as on Linux (saturating, page file =
// available memory + free swap).
void SetHostMemory(uint64_t memTotal, uint64_t memAvailable, uint64_t swapTotal, uint64_t swapFree);
void SetLocalTime(const LocalTime& time);
void SetStartupShowCommand(int showCmd);
// Fakes another running instance whose main window has this class: FindWindow
// finds it; what it is asked ("find", "raise", "quit") is logged in
// Log(Channel::Instance) as "<verb> <class>". With holdsMutex it also holds the
// named mutex of that name (a starting copy that has not finished its test).
void AddOtherInstance(const char* className, bool holdsMutex = false);

// ---- Files ----------------------------------------------------------------------------
std::string HostRoot();  // the host folder behind C:
// The host path for a Windows path, as for writing (parents must exist); empty
// when it cannot be mapped.
std::string HostPath(std::string_view winPath);
// Free space of the disk behind every drive, in bytes: a write through the layer's
// files beyond it fails as on a full disk (what was written counts against it, a
// removed or replaced file gives nothing back). Negative: unlimited (the default).
void SetDiskFree(int64_t bytes);

// ---- Registry store (in memory) ---------------------------------------------------------
// Replaces the store with a text in the host back end's file form: a section per
// key, "[HKEY_CURRENT_USER\Software\Kestrix\Blimbles]", then "name=value" lines
// ("@=" for the unnamed value). Code page 1252.
void SeedRegistry(std::string_view text);
// The store in that form.
std::string RegistryText();

// ---- Inspection -----------------------------------------------------------------------
enum class Channel { Debug, TimePeriod, Instance, MessageBox, Shell, Help, Mci, FileDialog };
// Valid until the next Reset.
const std::vector<std::string>& Log(Channel channel);
void ClearLog(Channel channel);

// The OS window (fake desktop record) behind a top-level window.
enum class OsState { None, Hidden, Normal, Minimized, Maximized };
struct OsWindowInfo {
  OsState state = OsState::None;  // None: no OS window
  bool focused = false;
  std::string titleUtf8;
};
OsWindowInfo OsWindow(Wnd topLevel);

}  // namespace pf::headless
