// The narrow back-end service (platform.md 3.1, this phase's subset). The core
// talks to the host only through it; the SDL, headless and host back ends
// implement it. Not a public header: the engine never includes it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pf/base.h"
#include "pf/time.h"

namespace pf::backend {

using OsWindow = uint32_t;  // the back end's id of a top-level OS window; 0 none

enum class ShowState : uint8_t { Hidden, Normal, Minimized, Maximized };

enum class EventKind : uint8_t {
  FocusGained,      // window took the keyboard focus
  FocusLost,        // window lost it
  Minimized,        // the OS window is now minimised / maximised / normal
  Maximized,
  Restored,
  CloseRequested,   // close box
  QuitRequest,      // SIGTERM or a scripted quit: WM_QUITREQUEST to the main window
  InstanceRequest,  // from another copy: className, verb "raise" or "quit"
};

struct RawEvent {
  EventKind kind = EventKind::FocusGained;
  OsWindow window = 0;
  uint32_t time = 0;      // NowMs when it happened
  std::string className;  // InstanceRequest (code page 1252)
  std::string verb;
};

struct OsWindowDesc {
  std::string titleUtf8;
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool resizable = false;
  bool borderless = false;
};

struct HostMemory {
  uint64_t memTotal = 0, memAvailable = 0, swapTotal = 0, swapFree = 0;
};

// The Windows-path namespace the back end starts the layer with.
struct FsConfig {
  std::map<char, std::string> drives;  // upper-case letter -> absolute host folder
  std::string moduleFolder;            // Windows form, no trailing '\' except at a root
  std::string currentFolder;           // Windows form
  std::string tempFolder;              // Windows form, ends with '\'
  std::string windowsFolder;           // Windows form, no trailing '\'
  bool changeHostFolder = false;       // SetCurrentFolder also chdir()s
  std::string windowsFolderToCreate;   // host folder WindowsFolder() creates (empty: none)
  std::string registryFile;            // host path of the registry store (empty: in memory)
};

// A live top-level window as other instances may ask about it.
struct PublishedWindow {
  std::string className;  // code page 1252
  std::string title;      // code page 1252
};

// An exact MemoryStatus a back end may report instead of host figures (headless).
struct MemoryStatusOverride {
  uint32_t totalPhys = 0, availPhys = 0, totalPageFile = 0, availPageFile = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;
  virtual FsConfig FileSystem() = 0;
  virtual Size DesktopSize() = 0;

  // Clock and waiting.
  virtual uint32_t NowMs() = 0;  // thread-safe
  virtual void SleepMs(uint32_t ms) = 0;
  // Returns at the deadline or as soon as an event is pending.
  virtual void WaitUntil(uint32_t deadline) = 0;
  // GetMessage's block: returns once an event is pending.
  virtual void WaitForEvent() = 0;
  virtual LocalTime GetLocalTime() = 0;
  virtual void TimePeriod(bool begin, uint32_t ms) = 0;

  // Events, appended in the order they happened.
  virtual void PollEvents(std::vector<RawEvent>& out) = 0;

  // Top-level OS windows: created hidden.
  virtual OsWindow CreateWindow(const OsWindowDesc& desc) = 0;
  virtual void DestroyWindow(OsWindow w) = 0;
  virtual void SetTitle(OsWindow w, const std::string& utf8) = 0;
  // activate: the window should also take the focus (the window manager decides;
  // it is reported as FocusGained).
  virtual void SetShowState(OsWindow w, ShowState state, bool activate) = 0;
  virtual void Raise(OsWindow w, bool focus) = 0;

  // Instance registry (single instance, raise and quit requests).
  virtual void RegisterClass(const std::string& className) = 0;
  virtual void PublishWindows(const std::vector<PublishedWindow>& windows) = 0;
  virtual bool FindOther(const std::string& className, const std::string* title) = 0;
  virtual bool SendToOther(const std::string& className, const std::string& verb) = 0;
  // Cross-process part of NamedMutex (the core keeps the in-process re-entrancy).
  virtual bool LockNamed(const std::string& name, uint32_t timeoutMs) = 0;
  virtual void UnlockNamed(const std::string& name) = 0;

  // Process.
  virtual HostMemory Memory() = 0;
  virtual bool MemoryOverride(MemoryStatusOverride&) { return false; }
  virtual int StartupShowCommand() = 0;
  virtual void DebugOutput(const char* text) = 0;
  // Before the back end is replaced or the process exits: OS windows, sockets, locks.
  virtual void Shutdown() = 0;
  // Just before abort(): only what must not outlive the process (headless: its
  // temporary root). No other clean-up.
  virtual void BeforeAbort() {}
};

// Replaces the back end (shutting the previous one down) and resets the layer state.
void Install(std::unique_ptr<Backend> backend);
// The installed back end; installs the host back end when there is none.
Backend& Current();
// The installed back end or null, without installing one.
Backend* Installed();

// The host back end (platform/backend/posix/host_backend.cpp).
std::unique_ptr<Backend> MakeHostBackend();

}  // namespace pf::backend
