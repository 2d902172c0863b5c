// The window shell: the one main window, child and popup windows, their default
// behaviour (painting the window buffers, input to the input state, pausing
// sound and video when the program loses the focus, palettes, scrolling a
// buffer larger than the client area, the engine's private messages), message
// boxes, and the engine's modal dialog boxes built around a window buffer.
#pragma once

#include <cstdint>

#include "engine/graphics/geometry.h"
#include "pf/base.h"
#include "pf/dialog.h"
#include "pf/window.h"

class GKWinBuffer;

// Sentinel of positions: centre.
constexpr int32_t GK_CENTRE = -7777;

// GKScrollWindow modes.
constexpr uint32_t GK_SCROLL_X_RELATIVE = 1;
constexpr uint32_t GK_SCROLL_Y_RELATIVE = 2;
constexpr uint32_t GK_SCROLL_X_ABSOLUTE = 4;
constexpr uint32_t GK_SCROLL_Y_ABSOLUTE = 8;
constexpr uint32_t GK_SCROLL_KEEP_RANGES = 0x10;
// A position past every end.
constexpr int32_t GK_SCROLL_END = 777777;

// The class brush of the next windows (0 by default: no erase).
extern pf::Gdi GKClassBrush;
// The engine dialog box running now, or 0.
extern pf::Wnd GKOpenDialogBox;

// What an engine dialog box shows: a window buffer, and the group of the
// hotspots its idle pass serves (0: the most recently loaded interface's).
class GKDialogHolder {
 public:
  virtual ~GKDialogHolder() = default;
  virtual GKWinBuffer* GetDialogBuffer() = 0;
  virtual uint32_t GetDialogGroup() { return 0; }
};

class GKWindow {
 public:
  // The main window: proc null takes GKDefaultWindowProc; style 0 a sizable
  // captioned window with scroll bars; x, y place the client area (-7777
  // centres the window on the screen); width or height 0: the screen's.
  // Null when a main window exists or it cannot be made.
  static pf::Wnd CreateParent(const char* title, pf::WndProc proc, uint32_t style, int32_t x, int32_t y,
                              int32_t width, int32_t height);
  // A child (or, for a WS_POPUP style, a popup) of the main window: proc null
  // takes GKDefaultChildWindowProc; style 0 a captioned window; x, y place the
  // client area in the main window's client area (-7777 centres in it).
  static pf::Wnd CreateChild(const char* title, pf::WndProc proc, uint32_t style, int32_t x, int32_t y,
                             int32_t width, int32_t height);
};

// Destroys the window, then detaches every window buffer bound to it; returns 0.
pf::Wnd GKDestroyWindow(pf::Wnd window);

intptr_t GKDefaultWindowProc(pf::Wnd window, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t GKDefaultChildWindowProc(pf::Wnd window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Scrolls the view of the window buffer shown in the window (GK_SCROLL_* modes).
void GKScrollWindow(pf::Wnd window, uint32_t mode, int32_t x, int32_t y);
// x, y: minus the client origin in the parent's client coordinates (0, 0 for a
// top-level window); w, h: the client size.
bool GKGetClientRectInParent(pf::Wnd window, GKRect& out);
// The first child of the window (then its siblings) whose class and text match,
// ignoring case; null matches anything.
pf::Wnd GKFindChildWindow(pf::Wnd window, const char* className, const char* text);

// A message box owned by the main window; the MessageBox result.
int GKMessageBoxPrintf(uint32_t type, const char* caption, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The engine dialog boxes (nothing in the game opens them). From a template
// among the program's resources: it ships none, so -1.
intptr_t GKDialogBox(const char* templateName, pf::DialogProc proc);
// A dialog around
// the holder's buffer, at x, y (-7777 centres on the screen); proc null takes
// GKDefaultDialogProc. Returns the dialog's result (-1 when it cannot be made).
intptr_t GKBufferDialogBox(GKDialogHolder* holder, pf::DialogProc proc, uint32_t style, int32_t x, int32_t y);
intptr_t GKDefaultDialogProc(pf::Wnd dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Tests: the shell's state as at program start.
void GKResetWindowShell();
