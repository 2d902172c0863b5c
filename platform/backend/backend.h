// The narrow back-end service. The core talks to the host only through it; the
// SDL, headless and host back ends implement it. Not a public header: the engine
// never includes it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pf/base.h"
#include "pf/display.h"
#include "pf/input.h"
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
  Moved,            // the user moved the OS window: x, y (screen position of the client area)
  Resized,          // the user sized it: width, height (client size)
  Exposed,          // its pixels must be shown again
  MouseMove,        // x, y in the window's client (store) coordinates
  MouseButton,      // button 0 left, 1 right, 2 middle; down; x, y
  MouseWheel,       // wheel: notches x 120, positive away from the user; x, y
  Key,              // vk (side-specific for the modifiers); down; repeat; altGr
  Text,             // text (code page 1252), typed after the key-down
  DisplayChanged,   // the desktop changed size or depth
};

struct RawEvent {
  EventKind kind = EventKind::FocusGained;
  OsWindow window = 0;
  uint32_t time = 0;      // NowMs when it happened
  std::string className;  // InstanceRequest (code page 1252)
  std::string verb;
  int32_t x = 0, y = 0;
  int32_t width = 0, height = 0;
  int32_t button = 0;
  int32_t wheel = 0;
  int32_t vk = 0;
  bool down = false;
  bool repeat = false;
  bool altGr = false;  // the key is the AltGr of a layout that has one
  std::string text;    // Text (code page 1252)
};

struct OsWindowDesc {
  std::string titleUtf8;
  int32_t x = 0, y = 0, width = 0, height = 0;  // client area, screen coordinates
  bool resizable = false;
  bool borderless = false;
};

// Non-client sizes (GetSystemMetric).
struct NonClientMetrics {
  int frameX = 0, frameY = 0, dlgFrameX = 0, dlgFrameY = 0, borderX = 0, borderY = 0, caption = 0, menu = 0;
};

// A top-level window's 32-bit pixel store (0x00RRGGBB, rows top first).
struct StoreView {
  const uint32_t* pixels = nullptr;
  int32_t width = 0, height = 0;  // stride = width
  // The changed rectangles inside the changed area, when the layer kept them
  // (null: the whole area).
  const Rect* rects = nullptr;
  int32_t rectCount = 0;
  // Rectangles the layer wrote straight into the window's direct frame since the
  // last present: shown again, not copied (the store does not hold them).
  const Rect* shown = nullptr;
  int32_t shownCount = 0;
};

// The pixels a back end shows a window from and keeps between presents, lent to
// the layer to write its window's pixels into without going through the store
// (0x00RRGGBB rows top first, `pitch` pixels apart). `key` changes whenever the
// back end replaces those pixels: what the layer wrote under an older key is gone.
struct DirectFrame {
  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  uint64_t key = 0;
};

// What the pointer should look like: a system cursor (IDC_*), an image, or nothing.
struct CursorShape {
  uint32_t systemId = 0;              // IDC_* when image is null
  const CursorImage* image = nullptr;
  uint32_t key = 0;                   // the layer's handle: the same key, the same shape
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

// A host file dialog: texts UTF-8, the folder as a host path (empty: none
// given); the Windows forms ride along for the logs.
struct FileDialogRequest {
  bool save = false;
  bool overwritePrompt = false;
  std::string titleUtf8, filterNameUtf8, filterPattern;
  std::string folderHost, fileUtf8;  // fileUtf8: the initial name, no folder
  std::string folderWin, fileWin;
};
// What the user chose: a host path (UTF-8), or a Windows path (code page 1252)
// when windowsForm (headless answers).
struct FileDialogAnswer {
  bool chosen = false;
  bool windowsForm = false;
  std::string path;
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

  // Periodic timers; the default runs each on a thread of its own
  // (core/periodic_timer.cpp).
  virtual TimerId StartTimer(uint32_t periodMs, TimerProc proc, void* user);
  virtual void KillTimer(TimerId id);

  // The audio device: stereo 16-bit at about wantRate; pull(out, frames) fills
  // interleaved frames and may be called from another thread from the moment this
  // returns true. Opened once; closed by Shutdown. False: no audio device.
  using AudioPull = void (*)(int16_t* out, int frames);
  virtual bool OpenAudio(uint32_t wantRate, uint32_t& gotRate, AudioPull pull) { return false; }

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

  // Program-driven geometry of the OS window: client area in screen coordinates.
  virtual void SetGeometry(OsWindow, const Rect& client) {}
  virtual void SetLimits(OsWindow, Size minClient, Size maxClient) {}
  virtual void SetKind(OsWindow, bool resizable, bool borderless) {}
  virtual void SetFullscreen(OsWindow, bool on) {}
  // The window's shape (client coordinates; empty: a plain rectangle again).
  virtual void SetShape(OsWindow, const std::vector<Rect>& rects) {}
  // Shows the store in the OS window; `area` (store coordinates) changed since the
  // last present (empty: nothing changed, show again).
  virtual void Present(OsWindow, const StoreView& store, const Rect& area) {}
  // The window's direct frame for a store of `size`, when it presents from one it
  // keeps (false: none; the layer draws into its store and presents that). Valid
  // until the next call into the back end for the window other than Present,
  // Direct and ReadBack.
  virtual bool Direct(OsWindow, Size size, DirectFrame& out) { return false; }
  // Copies `rect` of the direct frame handed out under `key` into `out` (`stride`
  // pixels apart); false when that frame is gone.
  virtual bool ReadBack(OsWindow, uint64_t key, const Rect& rect, uint32_t* out, int32_t stride) { return false; }

  // Desktop and display.
  virtual NonClientMetrics Metrics() { return {}; }
  virtual int DesktopBits() { return 32; }
  virtual int DesktopPaletteSize() { return 0; }
  virtual bool DisplayAvailable() { return true; }
  virtual dd::Caps DisplayCaps() { return {}; }

  // Pointer and cursor. Warp: false when the host refused.
  virtual bool WarpPointer(OsWindow, Point client) { return false; }
  virtual void ConfinePointer(OsWindow, const Rect* client) {}
  virtual void CapturePointer(bool on) {}
  virtual void SetCursorShape(const CursorShape* shape) {}  // null: no cursor
  // The host keyboard's state of a virtual key; false when the back end has none.
  virtual bool AsyncKeyDown(int vk, bool& down) { return false; }

  // A blocking message box (texts in UTF-8): IDOK, IDYES, IDNO.
  // Hands an address to the host's browser (never through a shell); false when
  // it could not.
  virtual bool OpenUrl(const std::string& urlUtf8) { return false; }
  // A modal file dialog; not chosen when cancelled, failed or unavailable.
  virtual FileDialogAnswer FileDialog(OsWindow owner, const FileDialogRequest& request) { return {}; }
  // An existing file to the host's opener as one argument; a program started
  // with an argument list in a folder (host paths, UTF-8). Never a shell.
  virtual bool OpenDocument(const std::string& hostPath) { return false; }
  virtual bool StartProgram(const std::string& hostPath, const std::vector<std::string>& argsUtf8,
                            const std::string& hostFolder) {
    return false;
  }
  virtual int MessageBox(OsWindow owner, const std::string& textUtf8, const std::string& captionUtf8,
                         uint32_t type) {
    return (type & 0xF) == 4 ? 7 : 1;
  }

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
  // At process exit: Shutdown and what must not outlive the process. The back end
  // object stays alive afterwards (static destructors may still call the layer).
  virtual void AtExit() { Shutdown(); }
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
