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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pf/base.h"
#include "pf/display.h"
#include "pf/process.h"
#include "pf/time.h"

namespace pf::headless {

// Non-client sizes in pixels (GetSystemMetric); all 0 by default, as on SDL.
struct Metrics {
  int frameX = 0, frameY = 0;        // sizing frame
  int dlgFrameX = 0, dlgFrameY = 0;  // dialog frame
  int borderX = 0, borderY = 0;
  int caption = 0, menu = 0;
};

struct Desktop {
  int width = 1024, height = 768, bits = 32, paletteSize = 0;
  uint32_t startMs = 100000;               // a test may start just below 2^32
  std::string programFolder = "C:\\Blimbles";  // folder of ModuleFileName, created
  Metrics metrics{};
  bool warpAllowed = true;  // false: warping the host pointer fails (as on Wayland)
  bool audio = true;        // false: no audio device (pf::audio::Device::Create fails)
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
// The user moves or sizes the OS window (screen position / client size).
void UserMove(Wnd topLevel, int x, int y, uint32_t at = 0);
void UserResize(Wnd topLevel, int width, int height, uint32_t at = 0);

// Mouse and keys. Positions are client coordinates of the top-level window the
// pointer is over (negative or beyond its size while the mouse is captured);
// buttons and the wheel act at the last position moved to.
enum class Button : uint8_t { Left, Right, Middle };
void MouseMove(Wnd topLevel, int x, int y, uint32_t at = 0);
void MouseButton(Button button, bool down, uint32_t at = 0);
// A press and a release at the last position.
void Click(Button button = Button::Left, uint32_t at = 0);
void Wheel(int notches, uint32_t at = 0);  // positive: away from the user
// vk as the host reports the key: VK_LSHIFT / VK_RSHIFT, VK_LCONTROL / VK_RCONTROL,
// VK_LMENU / VK_RMENU for the modifiers (the side-neutral codes count as left);
// repeat: an auto-repeat of a key already down.
void Key(int vk, bool down, bool repeat = false, uint32_t at = 0);
// The AltGr key of a layout that has one (French).
void AltGr(bool down, uint32_t at = 0);
// Text the host's input method typed (code page 1252), after the key-down.
void Text(const char* cp1252, uint32_t at = 0);
// Key down, its text (may be null), key up.
void Type(int vk, const char* cp1252 = nullptr, uint32_t at = 0);

// Time of the next scripted event, if any.
bool NextEventTime(uint32_t& out);

// ---- Environment ----------------------------------------------------------------------
void SetMemoryStatus(const MemoryStatus& status);
// Host-style figures in bytes, mapped as on Linux (saturating, page file =
// available memory + free swap).
void SetHostMemory(uint64_t memTotal, uint64_t memAvailable, uint64_t swapTotal, uint64_t swapFree);
void SetLocalTime(const LocalTime& time);
void SetStartupShowCommand(int showCmd);
// Whether warping the host pointer works (SetCursorPos succeeds either way).
void SetWarpAllowed(bool allowed);
// Answers for the next message boxes, in order (IDOK, IDYES, IDNO, ...).
void QueueMessageBoxAnswer(int id);
// What OpenUrl, OpenDocument and StartProgram answer (true at reset); each
// request is logged on Channel::Shell as "open|<address>", "document|<path>" or
// "start|<path>|<argument>...[|in <folder>]" (Windows paths).
void SetOpenUrlResult(bool opened);
// Answers for the next file dialogs, in order: a Windows path (cp1252), or none
// for a cancel. With the queue empty a dialog is cancelled. Each dialog is logged
// on Channel::FileDialog as
// "<open|save>|<title>|<folder>|<file>|<filter name>|<pattern>|<answer or (cancel)>".
void QueueFileDialogAnswer(std::optional<std::string> winPath);
// Display: pf::dd::Display::Create fails while unavailable; the capabilities it
// reports; every live surface becomes lost (Lock and GetDC fail until Restore).
void SetDisplayAvailable(bool available);
void SetDisplayCaps(const dd::Caps& caps);
void LoseSurfaces();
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

// ---- Audio ------------------------------------------------------------------------------
// The device opens at 44 100 Hz stereo when the program first asks for sound; from
// then on every millisecond the virtual clock moves mixes exactly its samples
// (frames counted from the opening instant) into the capture. Periodic timers fire
// at their instants in between, so a stream refilled by the sound timer plays as it
// would in real time. The newest two minutes are kept once three have piled up.
struct AudioCapture {
  uint32_t rate = 0;         // 0: no device opened yet
  uint64_t firstFrame = 0;   // frame number of samples[0]
  std::vector<int16_t> samples;  // interleaved left, right
};
const AudioCapture& Audio();
// Frames mixed since the device opened (the next frame's number).
uint64_t AudioFrame();
// Whether an audio device is there for the next opening (Desktop::audio).
void SetAudioAvailable(bool available);
// Peak and RMS of each side over the captured frames [fromFrame, toFrame).
struct AudioLevel {
  double peakL = 0, peakR = 0, rmsL = 0, rmsR = 0;
};
AudioLevel MeasureAudio(uint64_t fromFrame, uint64_t toFrame);

// ---- Inspection -----------------------------------------------------------------------
// MessageBox: one line per box, "<caption>|<text>|0x<type hex>|<answer>" (1252).
enum class Channel { Debug, TimePeriod, Instance, MessageBox, Shell, Help, Mci, FileDialog };
// Valid until the next Reset.
const std::vector<std::string>& Log(Channel channel);
void ClearLog(Channel channel);

// The OS window (fake desktop record) behind a top-level window.
enum class OsState { None, Hidden, Normal, Minimized, Maximized };
struct OsWindowInfo {
  OsState state = OsState::None;  // None: no OS window
  bool focused = false;
  bool fullscreen = false;  // full screen on the desktop (the virtual display mode)
  bool resizable = false, borderless = false;
  std::string titleUtf8;
  Rect rect{};  // screen position and client size of the normal state
  Size minSize{}, maxSize{};  // from WM_GETMINMAXINFO
};
OsWindowInfo OsWindow(Wnd topLevel);

// A top-level window's pixels: 0x00RRGGBB, rows top first.
struct Image {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
// Its pixel store as drawn so far (presented or not); empty for a bad window.
Image Snapshot(Wnd topLevel);
// A PNG file of the image (for a person to look at). False when it cannot be written.
bool SavePng(const Image& image, const char* hostPath);
// How often the store was presented, and the area of the last present (store
// coordinates; a present takes the bounding box of what changed since the last).
struct PresentStats {
  uint32_t count = 0;
  Rect lastArea{};
  std::vector<Rect> lastRects;  // what the last present uploaded (empty: all of lastArea)
};
PresentStats Presents(Wnd topLevel);

// The pointer as the layer and the host see it.
struct CursorState {
  Cursor cursor = 0;       // SetCursor's handle (0: none)
  uint32_t id = 0;         // IDC_* or the program's cursor number; 0 for none
  bool visible = false;    // a cursor is set and the display count is >= 0
  int showCount = 0;
  Point pos{};             // the layer's pointer, screen coordinates
  Point hostPos{};         // where the host's pointer is (warps that failed leave it)
  bool confined = false;
  Rect clip{};             // screen rectangle while confined
  bool hostCaptured = false;  // the host keeps reporting outside the window
};
CursorState CursorInfo();
Wnd Capture();  // GetCapture
Wnd Focus();    // GetFocus

}  // namespace pf::headless
