// The window manager and message queue: classes, windows and child windows,
// geometry and metrics, show/move/size and their message protocol, z-order, hit
// testing and mouse routing, activation and focus, painting, scroll information,
// the queue and the pump, and FindWindow with the calls made on a found window.
//
// Windows are the layer's own records; a top-level window (no parent) also has
// one OS window on the SDL back end, created hidden and shown by ShowWindow, and
// one 32-bit pixel store that every child draws into (pf/gdi.h). Every call is
// for the game thread.
//
// Coordinates: "screen" is the layer's desktop (the real desktop, or the virtual
// display mode of pf/display.h). A top-level window's rectangle is in screen
// coordinates, a child's in its parent's client coordinates. The non-client area
// (caption, frame, menu) comes from GetSystemMetric, which is 0 everywhere on the
// SDL back end (the host window manager draws the decorations outside the
// client area): there the window rectangle equals the client rectangle.
#pragma once

#include <cstdint>

#include "pf/base.h"
#include "pf/constants.h"

namespace pf {

using WndProc = intptr_t (*)(Wnd, uint32_t message, uintptr_t wParam, intptr_t lParam);

struct Msg {
  Wnd wnd = 0;
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
  uint32_t time = 0;  // TimeMs when posted (or when the OS event happened)
  Point pt{};
};

struct WndClass {
  uint32_t style = 0;  // CS_*
  WndProc proc = nullptr;
  const char* icon = nullptr;  // kept; no icon is shown
  Cursor cursor = 0;           // set by DefWindowProc's WM_SETCURSOR over the client area
  Gdi brush = 0;               // fills WM_ERASEBKGND by default; 0: no erase
  const char* menu = nullptr;  // kept; no menu is shown
  const char* name = nullptr;
};

// lParam of WM_WINDOWPOSCHANGING (the procedure may change x, y, cx, cy,
// insertAfter and flags) and WM_WINDOWPOSCHANGED. x, y, cx, cy are the window
// rectangle (parent client coordinates; screen for a top-level window), also
// filled in when SWP_NOMOVE / SWP_NOSIZE is set.
struct WindowPos {
  Wnd wnd = 0;
  Wnd insertAfter = 0;  // a sibling, HWND_TOP or HWND_BOTTOM
  int32_t x = 0, y = 0, cx = 0, cy = 0;
  uint32_t flags = 0;   // SWP_*
};

// lParam of WM_GETMINMAXINFO, filled with the defaults before it is sent: the
// maximised size and position cover the screen (a child: its parent's client
// area) with the frame outside it; tracking sizes from 1 x 1 to the screen plus
// the frame. The result bounds user sizing and gives the OS window its limits.
struct MinMaxInfo {
  Point reserved;
  Point maxSize;
  Point maxPosition;
  Point minTrackSize;
  Point maxTrackSize;
};

// BeginPaint's answer.
struct PaintInfo {
  Dc dc = 0;
  bool erase = false;  // WM_ERASEBKGND returned 0 (nothing was erased)
  Rect paint{};        // the update area's bounding box, client coordinates
};

// GetSystemMetric. Frames and caption: what AdjustWindowRect adds for a style.
// SDL and host: 0 for every frame, border, caption and menu size. Headless: the
// Desktop's Metrics (default also 0). Screen: the layer's desktop, which is the
// virtual display mode while one is set.
enum class Metric : uint8_t {
  ScreenWidth, ScreenHeight,
  FrameWidth, FrameHeight,        // sizing frame (WS_THICKFRAME)
  DlgFrameWidth, DlgFrameHeight,  // dialog frame (WS_DLGFRAME, a caption without sizing frame)
  BorderWidth, BorderHeight,      // WS_BORDER alone
  CaptionHeight, MenuHeight,
  DoubleClickWidth, DoubleClickHeight,  // 4: the second press lies at most 4 px away on each axis
  DoubleClickTime,                      // 500 ms: at most that long after the first
};

// GetWindow.
enum class WindowRel : uint8_t { First, Last, Next, Previous, Child };

// What WM_CREATE's lParam points to.
struct CreateStruct {
  void* createParams;
  Instance instance;
  uintptr_t idOrMenu;
  Wnd parent;
  int32_t cy, cx, y, x;
  uint32_t style;
  const char* name;
  const char* className;
  uint32_t exStyle;
};

// ---- Classes and windows ------------------------------------------------------------
// False when the name exists (names ignore case) or the class has no procedure.
// On the SDL and host back ends each class registered also becomes reachable by
// other instances of the program (an abstract Unix socket named after it).
// The layer registers "STATIC" (an empty class) itself.
bool RegisterClass(const WndClass& cls);
bool UnregisterClass(const char* name);

// Sends WM_GETMINMAXINFO, WM_CREATE (-1 destroys the window and returns 0), then
// WM_SIZE with the show state and WM_MOVE; WS_VISIBLE shows it (activating a
// top-level window), WS_MINIMIZE / WS_MAXIMIZE choose the state it is shown in.
// x, y, w, h: the window rectangle, honoured as given (screen coordinates for a
// top-level window, parent client coordinates for a child); CW_USEDEFAULT picks
// (0, 0) and 640 x 480. A child (WS_CHILD) needs a parent; a WS_POPUP with a
// parent is a top-level window owned by it. A new window is on top of its
// siblings. "STATIC" is an empty class; "Edit" exists once RegisterEditClass
// (pf/edit.h) has run.
// 0 on failure (no such class, bad parent, the OS window refused).
Wnd CreateWindowEx(uint32_t exStyle, const char* className, const char* title, uint32_t style,
                   int32_t x, int32_t y, int32_t w, int32_t h, Wnd parent, uintptr_t idOrMenu,
                   void* param);
// Deactivates it when active, sends WM_DESTROY to it and then to its children;
// messages still queued for them are dropped; the capture and the focus go; what
// it covered is invalidated. Owned popups are destroyed first. False for a handle
// that is not a window of this process (or is being destroyed).
bool DestroyWindow(Wnd wnd);
bool IsWindow(Wnd wnd);  // also true for a remote handle from FindWindow

// Returns whether the window was visible before. See SW_* in pf/constants.h.
// A change of show state goes through the move protocol: WM_GETMINMAXINFO (when
// maximising), WM_WINDOWPOSCHANGING with the new rectangle (IsIconic / IsZoomed
// already tell the new state; the procedure may change the rectangle),
// WM_WINDOWPOSCHANGED, then WM_SIZE (SIZE_RESTORED / MINIMIZED / MAXIMIZED with
// the client size; 0 x 0 when minimised) and WM_MOVE; the OS window follows.
// Showing invalidates the window and its children; hiding invalidates what it
// covered. Activation is asked of the OS window manager and arrives as
// WM_ACTIVATEAPP / WM_ACTIVATE at the next PeekMessage or GetMessage. On a
// remote handle, a command that shows the window sends "raise".
bool ShowWindow(Wnd wnd, int showCmd);
bool IsVisible(Wnd wnd);  // IsWindowVisible: it and every ancestor have WS_VISIBLE
bool IsIconic(Wnd wnd);
bool IsZoomed(Wnd wnd);
bool IsChild(Wnd parent, Wnd wnd);  // wnd is a descendant of parent
// A disabled window gets no mouse or key input (its parent gets the mouse).
bool EnableWindow(Wnd wnd, bool enable);  // returns whether it was disabled before
bool IsWindowEnabled(Wnd wnd);

// ---- Geometry -----------------------------------------------------------------------
// The window rectangle: screen coordinates for a top-level window, parent client
// coordinates for a child. A minimised window keeps its restore rectangle here
// (its client area is 0 x 0).
bool GetWindowRect(Wnd wnd, Rect& out);
bool GetClientRect(Wnd wnd, Rect& out);  // (0, 0, w, h)
// Client coordinates of wnd <-> screen coordinates; signed, may lie outside.
bool ClientToScreen(Wnd wnd, Point& pt);
bool ScreenToClient(Wnd wnd, Point& pt);
// Grows a client rectangle into the window rectangle of a window of that style:
// caption (WS_CAPTION), frame (sizing frame, else dialog frame for WS_DLGFRAME or
// a caption, else border for WS_BORDER), menu. The identity with zero metrics.
bool AdjustWindowRect(Rect& rect, uint32_t style, bool menu);
int GetSystemMetric(Metric metric);

// SetWindowPos: WM_WINDOWPOSCHANGING (the procedure may rewrite the rectangle,
// the insert-after window and the flags), then the change, then
// WM_WINDOWPOSCHANGED, whose default handling sends WM_MOVE and WM_SIZE when they
// changed. The rectangle is honoured as given (no minimum or maximum applies to
// the program's own moves). insertAfter: a sibling (placed just below it), HWND_TOP
// or HWND_BOTTOM. Without SWP_NOACTIVATE a top-level window is activated, a child
// gets WM_CHILDACTIVATE. Unless SWP_NOREDRAW, the window is invalidated when it
// moved or changed size, and what it uncovered is invalidated in the windows
// below. SWP_SHOWWINDOW / SWP_HIDEWINDOW show or hide it without activation. For a
// top-level window the OS window follows (its position and size; the host window
// manager may refuse a position).
bool SetWindowPos(Wnd wnd, Wnd insertAfter, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags);
// SetWindowPos(wnd, 0, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE, plus SWP_NOREDRAW
// without repaint).
bool MoveWindow(Wnd wnd, int32_t x, int32_t y, int32_t w, int32_t h, bool repaint);
// The restore rectangle (window placement): the window rectangle in the normal
// state, which a maximised or minimised window returns to. For a normal window
// setting it moves the window (as SetWindowPos without activation).
bool GetRestoreRect(Wnd wnd, Rect& out);
bool SetRestoreRect(Wnd wnd, const Rect& rect);

// The active top-level window of the program; 0 while the program has no focus.
Wnd GetActiveWindow();
Wnd GetForegroundWindow();  // the same: foreign windows are never seen
Wnd GetFocus();
Wnd SetFocus(Wnd wnd);  // WM_KILLFOCUS / WM_SETFOCUS; returns the previous focus
// Asks the OS to raise and focus the window (activation follows as above).
// Remote handle: sends "raise".
bool SetForegroundWindow(Wnd wnd);
// Top of its sibling order; a top-level window is raised and activated as
// SetForegroundWindow. Remote handle: sends "raise".
bool BringWindowToTop(Wnd wnd);
// The window's most recently active owned popup, else the window itself (also
// for a remote handle).
Wnd GetLastActivePopup(Wnd wnd);
// The parent of a child, the owner of an owned popup, else 0.
Wnd GetParent(Wnd wnd);
// Z-order, top first: the children of parent (0: top-level windows) from
// GetTopWindow(parent), then GetNextWindow. A new window goes on top of its
// siblings; BringWindowToTop and activation move it there.
Wnd GetTopWindow(Wnd parent);
Wnd GetNextWindow(Wnd wnd);
// First / Last / Next / Previous among wnd's siblings (Next goes down the
// z-order), Child = GetTopWindow(wnd).
Wnd GetWindow(Wnd wnd, WindowRel rel);
// The immediate child of parent whose window rectangle holds the point (parent
// client coordinates), topmost first, skipping what `skip` says (CWP_*); the
// parent itself when the point lies in its client area but in no such child; 0
// when it lies outside.
Wnd ChildWindowFromPointEx(Wnd parent, Point client, uint32_t skip);

// The style is stored as given and read back verbatim; the layer interprets
// WS_VISIBLE (use ShowWindow to change it), WS_CHILD, WS_POPUP, WS_DISABLED,
// WS_CLIPCHILDREN, WS_CAPTION, WS_DLGFRAME, WS_BORDER, WS_THICKFRAME, WS_SYSMENU,
// WS_MINIMIZE and WS_MAXIMIZE. A new style applies at once to the frame sizes
// (hence the client rectangle), hit testing and painting; a top-level window's OS
// window becomes resizable or borderless to match, and is asked WM_GETMINMAXINFO.
uint32_t GetStyle(Wnd wnd);
void SetStyle(Wnd wnd, uint32_t style);
uintptr_t GetWindowId(Wnd wnd);  // the idOrMenu given at creation
// The class name: at most size - 1 bytes and a NUL; returns the count copied.
int GetClassName(Wnd wnd, char* out, int size);

// SetWindowText sends WM_SETTEXT; DefWindowProc stores the text (1252) and gives it
// to the OS window as UTF-8. GetWindowText sends WM_GETTEXT: at most size - 1 bytes
// and a NUL; returns the count copied.
bool SetWindowText(Wnd wnd, const char* text);
int GetWindowText(Wnd wnd, char* out, int size);

// Window properties: pointer-sized values by name (names ignore case).
bool SetProp(Wnd wnd, const char* name, intptr_t value);
intptr_t GetProp(Wnd wnd, const char* name);
intptr_t RemoveProp(Wnd wnd, const char* name);

// Subclassing: returns the previous procedure.
WndProc SetWindowProc(Wnd wnd, WndProc proc);
WndProc GetWindowProc(Wnd wnd);
intptr_t CallWindowProc(WndProc proc, Wnd wnd, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Global atoms: the same number for the same name (ignoring case), never 0.
uint16_t AddAtom(const char* name);
uint16_t FindAtom(const char* name);  // 0 when unknown
// The name of an atom (empty for an unknown one); valid for the run.
const char* GetAtomName(uint16_t atom);

// ---- Painting -------------------------------------------------------------------------
// Each window has an update area (kept as its bounding rectangle, client
// coordinates) and an erase flag. WM_PAINT is made when the queue holds no
// posted message and no WM_QUIT, for a visible window with an update area: parent
// before children, top-level windows in z-order. A procedure that neither calls
// BeginPaint nor ValidateRect keeps getting WM_PAINT (DefWindowProc validates).
// null rect: the whole client area. A window without WS_CLIPCHILDREN also
// invalidates its children under the area.
bool InvalidateRect(Wnd wnd, const Rect* rect, bool erase);
bool ValidateRect(Wnd wnd, const Rect* rect);  // null: all; a rectangle takes off what it covers wholly
// Whether the window has an update area, and its bounding box (out may be null).
bool GetUpdateRect(Wnd wnd, Rect* out);
// Sends WM_PAINT at once when the window has an update area.
bool UpdateWindow(Wnd wnd);
// RDW_INVALIDATE / RDW_VALIDATE the area (null: the client area), RDW_ERASE /
// RDW_NOERASE its erase flag, RDW_ALLCHILDREN / RDW_NOCHILDREN the children under
// it (default: children only without WS_CLIPCHILDREN), RDW_UPDATENOW /
// RDW_ERASENOW paint the window (and with RDW_ALLCHILDREN its children) at once.
bool RedrawWindow(Wnd wnd, const Rect* rect, uint32_t flags);
// Sends WM_ERASEBKGND (wParam the DC) when the erase flag is set, empties the
// update area and returns a window DC clipped to what was to be painted (and to
// what of the window is visible). EndPaint releases the DC.
Dc BeginPaint(Wnd wnd, PaintInfo& info);
void EndPaint(Wnd wnd, const PaintInfo& info);

// ---- Scroll information (stored; no scroll bars are drawn) ------------------------------
// bar SB_HORZ / SB_VERT. Positions are clamped to the range. SetScrollRange
// returns true; SetScrollPos returns the previous position.
bool SetScrollRange(Wnd wnd, int bar, int min, int max, bool redraw);
bool GetScrollRange(Wnd wnd, int bar, int& min, int& max);
int SetScrollPos(Wnd wnd, int bar, int pos, bool redraw);
int GetScrollPos(Wnd wnd, int bar);

// ---- Queue and pump -------------------------------------------------------------------
// Before looking at the queue, PeekMessage and GetMessage take the back end's OS
// events and turn them into messages, sent at once (as Windows sends them inside
// these calls):
// - focus gained: WM_ACTIVATEAPP (1) to every top-level window, then WM_NCACTIVATE
//   (1) and WM_ACTIVATE (WA_ACTIVE) to the window; focus lost: WM_NCACTIVATE (0),
//   WM_ACTIVATE (WA_INACTIVE), then WM_ACTIVATEAPP (0) to every top-level window;
//   focus moving between two windows of the program: WM_NCACTIVATE / WM_ACTIVATE
//   only;
// - minimised, maximised, restored by the user: WM_SYSCOMMAND (SC_MINIMIZE,
//   SC_MAXIMIZE, SC_RESTORE); its default handling calls ShowWindow, which sends
//   WM_SIZE; a procedure that refuses the command leaves the layer's state as it
//   was and the OS window is put back;
// - close box: WM_SYSCOMMAND (SC_CLOSE) (default: WM_CLOSE, default: DestroyWindow);
// - a "quit" request from another process, SIGTERM (SDL and host) or
//   pf::headless::QuitRequest: WM_QUITREQUEST (0x47C) posted to the main window
//   (the oldest live top-level window); a "raise" request: the first top-level
//   window of the requested class is restored when minimised, brought to the top
//   and made foreground;
// - user moves and sizes of a top-level window: WM_GETMINMAXINFO (a size is kept
//   within the tracking sizes), WM_WINDOWPOSCHANGING with the new rectangle, the
//   change, WM_WINDOWPOSCHANGED; when the procedure rewrote the rectangle the OS
//   window is put back to it;
// - mouse input (pf/input.h): WM_SETCURSOR and WM_NCHITTEST are sent, the mouse
//   message posted; key input: the key message posted to the focus window (else
//   the active window), typed characters as WM_CHAR after it.
// Each of those events also posts WM_NULL to the window concerned, so a blocked
// GetMessage wakes up (Windows delivers the repaint or input that follows).
//
// Order: posted messages (in posting order, the filter passing a window and its
// descendants; 0 = any, including thread messages), then WM_QUIT once
// PostQuitMessage was called (whatever the filter), then WM_PAINT (see Painting).
// Before blocking, GetMessage and IdleUntil present what was drawn to the
// top-level windows since the last wait (pf/gdi.h).
bool PeekMessage(Msg& msg, Wnd filter, bool remove);
// 1, 0 for WM_QUIT, -1 for a filter that is not a window. With an empty queue it
// blocks through the back end's wait. Headless: the virtual clock moves to the next
// scripted event; with none, the process stops with a message on stderr instead of
// hanging (abort).
int GetMessage(Msg& msg, Wnd filter);
// For WM_KEYDOWN / WM_SYSKEYDOWN of the keys that make control characters, posts
// WM_CHAR (WM_SYSCHAR after a WM_SYSKEYDOWN) with the key's lParam: Backspace 8,
// Tab 9, Enter 13, Escape 27, Ctrl+A..Z 1..26 (Ctrl without Alt). Printable
// characters come from the host's text input instead (pf/input.h). True when it
// posted one.
bool TranslateMessage(const Msg& msg);
// The message's window procedure (thread messages and WM_QUIT: 0).
intptr_t DispatchMessage(const Msg& msg);
// No native dialog controls: never consumes the message (false).
bool IsDialogMessage(Wnd dialog, Msg& msg);
// wnd 0 posts a thread message. A remote handle (FindWindow) accepts only
// WM_QUITREQUEST, sent to its process as "quit". False for a bad handle.
bool PostMessage(Wnd wnd, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Calls the procedure at once and returns its answer; nests freely (procedures
// may send and pump). 0 for a bad or remote handle.
intptr_t SendMessage(Wnd wnd, uint32_t message, uintptr_t wParam, intptr_t lParam);
void PostQuitMessage(int code);
uint32_t GetMessageTime();  // time of the last message PeekMessage/GetMessage returned

// Default handling:
// - WM_SYSCOMMAND: SC_CLOSE sends WM_CLOSE; SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE
//   call ShowWindow; SC_MOVE moves the window with the mouse until the left button
//   goes up (the layer's drag; no other message than the moves); SC_SIZE nothing;
// - WM_CLOSE: DestroyWindow;
// - WM_SETTEXT, WM_GETTEXT, WM_GETTEXTLENGTH: the window text;
// - WM_ACTIVATE (active, not minimised): SetFocus to the window; WM_NCACTIVATE: 1;
// - WM_NCHITTEST (lParam the screen point): HTCLIENT in the client area, HTCAPTION
//   in the caption (HTCLOSE on its rightmost caption-high square with WS_SYSMENU),
//   the sizing frame's HTLEFT..HTBOTTOMRIGHT, HTBORDER on a dialog frame or
//   border, HTNOWHERE outside;
// - WM_NCLBUTTONDOWN on HTCAPTION: WM_SYSCOMMAND (SC_MOVE); WM_NCLBUTTONUP on
//   HTCLOSE: WM_SYSCOMMAND (SC_CLOSE);
// - WM_SETCURSOR: a child asks its parent first (a non-zero answer ends it); over
//   the client area the class cursor is set (when the class has one) and 1 returned;
// - WM_MOUSEWHEEL: passed to the parent;
// - WM_ERASEBKGND: fills the DC's clip area with the class brush; 1 when it had one;
// - WM_PAINT: BeginPaint / EndPaint (the update area is validated);
// - WM_WINDOWPOSCHANGED: WM_MOVE (lParam the client origin in parent client
//   coordinates) and WM_SIZE (the show state and the client size) when they changed;
// - everything else 0.
// Messages that no window handles at all: WM_GETMINMAXINFO keeps its defaults.
intptr_t DefWindowProc(Wnd wnd, uint32_t message, uintptr_t wParam, intptr_t lParam);

// ---- Single instance ---------------------------------------------------------------
// Own windows first (top-level windows, hidden ones too; class and title ignore
// case; a null argument matches any). Then, when a class name is given, other
// instances of the program: one that registered the class and has a top-level
// window of it answers, and a remote handle comes back (the same handle for the
// same class during a run). No other program's windows are ever found.
// Headless: fake instances added with pf::headless::AddOtherInstance.
Wnd FindWindow(const char* className, const char* title);

}  // namespace pf
