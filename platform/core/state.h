// The layer's state behind the public calls (internal to platform/).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend/backend.h"
#include "pf/gdi.h"
#include "pf/input.h"
#include "pf/window.h"

namespace pf::core {

struct IniCache;       // core/ini.cpp
struct RegistryStore;  // core/registry_store.cpp

struct ClassRec {
  std::string name;  // as registered
  uint32_t style = 0;
  WndProc proc = nullptr;
  Cursor cursor = 0;
  Gdi brush = 0;
};

// A top-level window's pixels (client area) and what changed since the last present.
struct PixelStore {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB
  Rect dirty{};                  // bounding box; empty when nothing changed
  std::vector<Rect> rects;       // the changed rectangles, unless too many (then only `dirty`)
  bool rectsOverflow = false;
  bool exposed = false;          // show again even without changes
  uint32_t presents = 0;
  Rect lastPresent{};
  std::vector<Rect> lastRects;
  // Rectangles whose newest pixels went straight into the back end's direct
  // frame (`directKey` of OS window `directOs`) and not into `pixels`; read back
  // before the store is read. `shown`: those written since the last present.
  std::vector<Rect> held;
  std::vector<Rect> shown;
  backend::OsWindow directOs = 0;
  uint64_t directKey = 0;
};

struct WindowRec {
  Wnd id = 0;
  bool remote = false;  // a window of another instance (FindWindow)
  std::string className;
  uint32_t classStyle = 0;
  Cursor classCursor = 0;
  Gdi classBrush = 0;
  uint32_t exStyle = 0;
  uint32_t style = 0;
  std::string title;
  WndProc proc = nullptr;
  Wnd parent = 0;  // children only (WS_CHILD)
  Wnd owner = 0;   // a top-level popup's owner
  uintptr_t idOrMenu = 0;
  Rect rect{};        // window rectangle now (parent client / screen)
  Rect normalRect{};  // restore rectangle (the normal state's)
  backend::ShowState state = backend::ShowState::Normal;  // Normal / Minimized / Maximized
  bool restoreToMaximized = false;
  std::vector<Wnd> children;  // z-order, top first
  std::vector<std::pair<std::string, intptr_t>> props;
  backend::OsWindow os = 0;
  Wnd lastActivePopup = 0;
  bool destroying = false;
  // Painting.
  bool hasUpdate = false;
  bool erase = false;
  bool internalPaint = false;
  bool paintTaken = false;  // its WM_PAINT left the queue since the last invalidation or wait
  Rect update{};  // client coordinates
  // Sizes last reported by WM_SIZE / WM_MOVE.
  Size sentSize{-1, -1};
  Point sentPos{INT32_MIN, INT32_MIN};
  uintptr_t sentKind = ~uintptr_t{0};
  // Scroll information: [SB_HORZ], [SB_VERT].
  int scrollMin[2] = {0, 0}, scrollMax[2] = {0, 0}, scrollPos[2] = {0, 0};
  std::unique_ptr<PixelStore> store;  // top-level windows
  Gdi region = 0;  // SetWindowRgn: the window's shape (owned), 0 none
};

// GDI objects.
enum class GdiKind : uint8_t { Bitmap, Brush, Palette, Region };
struct GdiObj {
  GdiKind kind = GdiKind::Bitmap;
  bool stock = false;
  // Bitmap.
  int32_t width = 0, height = 0;
  int bits = 0;
  uint32_t masks[3] = {0, 0, 0};
  bool topDown = true;
  int32_t stride = 0;
  std::vector<uint8_t> owned;
  uint8_t* pixels = nullptr;  // owned.data() or a surface's memory
  uint32_t colors[256] = {};  // 8-bit: 0x00RRGGBB
  Dc selectedIn = 0;
  // Brush.
  uint32_t color = 0;  // 0x00RRGGBB
  bool nullBrush = false;
  // Palette.
  std::vector<gdi::PaletteEntry> entries;
  // Region: its rows as spans (one rectangle of height 1 or more each), top down.
  std::vector<Rect> spans;
};

struct DcRec {
  Dc id = 0;
  bool memory = false;
  Wnd wnd = 0;              // window DCs
  bool screen = false;      // GetDC(0)
  bool paint = false;       // from BeginPaint: clipped to `paintArea`
  Rect paintArea{};         // client coordinates
  Gdi bitmap = 0;           // memory DCs
  Gdi brush = 0;
  Gdi palette = 0;
};

struct CursorRec {
  uint32_t systemId = 0;  // IDC_* of a system cursor
  uint32_t number = 0;    // the program's cursor number
  CursorImage image;
};

struct DialogRec {
  bool ended = false;
  intptr_t result = 0;
  intptr_t (*proc)(Wnd, uint32_t, uintptr_t, intptr_t) = nullptr;
};

struct State {
  // Windows-path namespace.
  std::map<char, std::string> drives;
  std::map<char, std::string> driveFolders;  // per-drive current folder
  char currentDrive = 'C';
  std::string moduleFolder;
  std::string tempFolder;
  std::string windowsFolder;
  bool changeHostFolder = false;
  std::string windowsFolderToCreate;  // host folder WindowsFolder() creates once

  // Windows.
  std::vector<ClassRec> classes;
  std::map<Wnd, std::unique_ptr<WindowRec>> windows;
  std::vector<Wnd> topLevels;                // z-order, top first
  std::map<std::string, Wnd> remoteByClass;  // folded class name -> remote handle
  uint32_t nextWnd = 0x00010001;
  Wnd active = 0;
  Wnd focus = 0;

  std::vector<std::string> atoms;  // atom 0xC000 + i

  // Queue.
  std::deque<Msg> posted;
  std::deque<Msg> input;  // mouse and key messages: after the posted ones, as on Windows
  bool quitPending = false;
  int quitCode = 0;
  uint32_t messageTime = 0;

  // Input.
  uint8_t keys[256] = {};       // GetKeyState: 0x80 down, 0x01 toggled
  uint8_t asyncKeys[256] = {};  // as delivered by the back end
  Wnd capture = 0;
  Point cursorPos{};   // the layer's pointer, screen
  Point hostPos{};     // where the host's pointer is
  bool clipOn = false;
  Rect clip{};
  bool mouseDown[3] = {false, false, false};
  backend::OsWindow mouseOs = 0;  // the OS window the pointer was last reported over
  // Double clicks: the last press.
  Wnd clickWnd = 0;
  int clickButton = -1;
  uint32_t clickTime = 0;
  Point clickPt{};
  bool clickWasDouble = false;
  bool altGrCtrl = false;  // the AltGr key holds a Ctrl it made
  // The last key message (for the characters that follow it).
  bool lastKeySys = false;
  intptr_t lastKeyLParam = 0;
  Wnd lastKeyWnd = 0;
  // The layer's move of a window (SC_MOVE).
  Wnd dragWnd = 0;
  Point dragGrab{};  // pointer minus the window's position, screen

  // Cursors.
  bool customCursors = false;
  std::map<uint32_t, std::vector<uint8_t>> cursorFiles;
  std::map<Cursor, CursorRec> cursors;
  std::map<uint32_t, Cursor> loadedCursors;  // system id or 0x10000 + number -> handle (0: does not load)
  Cursor nextCursor = 0x00030001;
  Cursor currentCursor = 0;
  int showCount = 0;

  // GDI.
  std::map<Gdi, std::unique_ptr<GdiObj>> objects;
  std::map<Dc, DcRec> dcs;
  Gdi nextGdi = 0x00040001;
  Gdi stockBrushes[6] = {};
  Gdi stockBitmap = 0;
  Dc nextDc = 0x00050001;

  // Display (virtual display mode).
  bool modeOn = false;
  int32_t modeWidth = 0, modeHeight = 0, modeBits = 0;
  Wnd coopWnd = 0;
  bool coopExclusive = false;
  bool use565 = false;
  std::vector<void*> surfaces;  // live pf::dd::Surface data, for LoseSurfaces

  // Dialog boxes.
  std::map<Wnd, DialogRec> dialogs;

  // Process.
  std::string commandLine;
  std::map<uint32_t, std::string> moduleStrings;  // the executable's string table

  // Settings stores (made on first use; shared_ptr so the types stay private).
  std::shared_ptr<IniCache> ini;
  std::shared_ptr<RegistryStore> registry;
  std::string registryFile;  // host path of the registry store; empty: in memory
  std::map<std::string, uint32_t> mutexCounts;  // in-process NamedMutex ownership
};

State& S();
// Fresh state for the installed back end (called by backend::Install).
void ResetState(backend::Backend& b);

// Window lookups for the back ends' test APIs.
WindowRec* FindLocal(Wnd wnd);
backend::OsWindow OsWindowOf(Wnd wnd);
Wnd WindowOfOs(backend::OsWindow os);
// Called by ResetState.
void InitWindowState();
void ResetClipboard();
// Called by backend::Install around the old back end's Shutdown: thread timers stop
// before it, the mixer and the sequencer are reset after it (its audio device closed).
void StopThreadTimers();
void ResetAudio();

// The registry store in its text form (the headless test API).
void SeedRegistryText(std::string_view text);
std::string RegistryText();

// Folded (upper-case 1252) copy, for case-insensitive keys.
std::string Fold(std::string_view s);

// ---- Window internals shared by the core's units --------------------------------------
// The top-level window holding w (w itself for a top-level window).
WindowRec* TopOf(WindowRec* r);
// Client area of r in screen coordinates, and in its top-level window's client
// (store) coordinates.
Rect ClientOnScreen(const WindowRec& r);
Rect ClientInParent(const WindowRec& r);
Rect ClientInTop(const WindowRec& r);
Size ClientSizeOf(const WindowRec& r);
// Rectangles of a visible region, in top-level client coordinates: the client
// area of r minus what covers it (higher siblings of r and its ancestors; its
// visible children with WS_CLIPCHILDREN).
std::vector<Rect> VisibleRegion(const WindowRec& r);
// The same into a list the caller keeps (no allocation once it is big enough).
void VisibleRegionInto(const WindowRec& r, std::vector<Rect>& out);
// Invalidates, in every visible window of the top-level window `top`, what lies
// under `area` (top-level client coordinates), except the subtree of `skip`.
void ExposeArea(WindowRec& top, const Rect& area, Wnd skip);
// Top-level store of the window (made or resized to its client size).
PixelStore* StoreOf(WindowRec& top);
// Presents every top-level store that changed (the pump's waits).
void PresentAll();
// Brings back into the store what was written straight into the back end's
// direct frame: before the store is read, or the OS window resized.
void SyncStore(PixelStore& st);
// The top-level store with every pixel in it (its readers: snapshots, tests).
PixelStore* ReadableStore(WindowRec& top);
// A window DC clipped to `area` (client coordinates) as well: BeginPaint's.
Dc MakePaintDC(Wnd wnd, const Rect& area);
// A bitmap over memory the caller keeps (a display surface's pixels); dropped
// with DropBitmap, whatever DC it is selected into.
Gdi MakeBitmapOver(uint8_t* pixels, int32_t width, int32_t height, int bits, const uint32_t masks[3], int32_t stride);
void DropBitmap(Gdi bitmap);
// Copies a 16-bit picture into a top-level store, unclipped (a display flip).
void CopyToStore(WindowRec& top, const uint8_t* pixels, int32_t width, int32_t height, int32_t stride,
                 const uint32_t masks[3]);
// The next window needing WM_PAINT within `filter` (0: any). A WM_PAINT taken from
// the queue is not made again for the same window until it is invalidated anew or
// the pump waits (so a loop that empties the queue without dispatching ends).
Wnd NextToPaint(Wnd filter);
void PaintTaken(Wnd w);
void OfferPaintsAgain();
// Back-end input events (core/input.cpp); the pump hands them over in order.
void OnInputEvent(const backend::RawEvent& e);
// A window is going away or hidden: capture, drags and clicks forget it.
void ForgetInputWindow(Wnd w);
// The window is gone: its DCs and its store.
void ForgetGdiWindow(Wnd w);
void InitInputState();
// A message leaves the queue (PeekMessage with remove): the key-state table follows
// the key messages.
void OnMessageRetrieved(const Msg& m);
// Every live display surface becomes lost (the headless test API).
void LoseAllSurfaces();
// The built-in image of a program cursor (1 to 10).
bool BuiltInCursor(uint32_t number, CursorImage& out);
// Posts a message stamped with `time`.
void PostRaw(Wnd w, uint32_t message, uintptr_t wp, intptr_t lp, uint32_t time);
// Queues an input message (mouse, keys, typed text): PeekMessage takes them after
// the posted messages, so a character TranslateMessage posts comes before the key
// messages that follow its key.
void PostInput(Wnd w, uint32_t message, uintptr_t wp, intptr_t lp, uint32_t time);
// Adds to the window's update area (null: its client area), with the children
// under it: -1 none, 0 those of a window without WS_CLIPCHILDREN, 1 all.
void InvalidateWindow(WindowRec& r, const Rect* client, bool erase, int children);
// Window rectangle of r in its top-level window's client coordinates.
Rect WindowInTop(const WindowRec& r);
// The deepest visible, enabled window of the top-level window under a point of its
// client area (the top-level window itself when no child holds it).
Wnd WindowAtPoint(WindowRec& top, Point topClient);
// Moves the window to `screen` keeping its size (the layer's caption drag).
void DragTo(Wnd w, Point screenTopLeft);
// The screen's size: the display mode's while one is set.
Size ScreenSize();
// The desktop changed (a display mode or the host): WM_DISPLAYCHANGE to every
// top-level window, and maximised top-level windows take the new screen.
void BroadcastDisplayChange();

}  // namespace pf::core
