// The window manager and message queue (classes, bare top-level
// windows, show state, activation, titles, the queue and the pump), and the
// single-instance calls of the single-instance rule (FindWindow and the calls made on a found window).
//
// Windows are the layer's own records; a top-level window (no parent) also has
// one OS window on the SDL back end, created hidden and shown by ShowWindow.
// Child windows are records only; their geometry, hit testing and painting come
// in later phases. Every call is for the game thread.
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
  const char* icon = nullptr;
  Cursor cursor = 0;
  Gdi brush = 0;
  const char* menu = nullptr;
  const char* name = nullptr;
};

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

// Sends WM_CREATE (-1 destroys the window and returns 0), then WM_SIZE with the
// show state; WS_VISIBLE shows it (activating a top-level window), WS_MINIMIZE /
// WS_MAXIMIZE choose the state it is shown in. Top-level: x, y in desktop
// coordinates, w, h the outer size (the layer's metrics are 0: outer = client);
// CW_USEDEFAULT picks (0, 0) and 640 x 480. A child (WS_CHILD) needs a parent.
// 0 on failure (no such class, bad parent, the OS window refused).
Wnd CreateWindowEx(uint32_t exStyle, const char* className, const char* title, uint32_t style,
                   int32_t x, int32_t y, int32_t w, int32_t h, Wnd parent, uintptr_t idOrMenu,
                   void* param);
// Deactivates it when active, sends WM_DESTROY to it and then to its children;
// messages still queued for them are dropped. False for a handle that is not a
// window of this process (or is being destroyed).
bool DestroyWindow(Wnd wnd);
bool IsWindow(Wnd wnd);  // also true for a remote handle from FindWindow

// Returns whether the window was visible before. See SW_* in pf/constants.h.
// A change of show state sends WM_SIZE (SIZE_RESTORED / MINIMIZED / MAXIMIZED with
// the client size; 0 x 0 when minimised); the OS window follows. Activation is
// asked of the OS window manager and arrives as WM_ACTIVATEAPP / WM_ACTIVATE at
// the next PeekMessage or GetMessage. On a remote handle, a command that shows
// the window sends "raise".
bool ShowWindow(Wnd wnd, int showCmd);
bool IsVisible(Wnd wnd);  // IsWindowVisible: it and every ancestor have WS_VISIBLE
bool IsIconic(Wnd wnd);
bool IsZoomed(Wnd wnd);
bool GetWindowRect(Wnd wnd, Rect& out);  // desktop coordinates for a top-level window
bool GetClientRect(Wnd wnd, Rect& out);  // (0, 0, w, h)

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
Wnd GetParent(Wnd wnd);
// Top-level windows in z-order, top first: first = GetTopWindow(0), then GetNextWindow.
Wnd GetTopWindow(Wnd parent);
Wnd GetNextWindow(Wnd wnd);

uint32_t GetStyle(Wnd wnd);
void SetStyle(Wnd wnd, uint32_t style);  // stored as given (interpretation comes later)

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
intptr_t CallWindowProc(WndProc proc, Wnd wnd, uint32_t message, uintptr_t wParam, intptr_t lParam);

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
//   and made foreground.
// Each of those events also posts WM_NULL to the window concerned, so a blocked
// GetMessage wakes up (Windows delivers the repaint or input that follows).
//
// Order: posted messages (in posting order, the filter passing a window and its
// descendants; 0 = any, including thread messages), then WM_QUIT once
// PostQuitMessage was called (whatever the filter).
bool PeekMessage(Msg& msg, Wnd filter, bool remove);
// 1, 0 for WM_QUIT, -1 for a filter that is not a window. With an empty queue it
// blocks through the back end's wait. Headless: the virtual clock moves to the next
// scripted event; with none, the process stops with a message on stderr instead of
// hanging (abort).
int GetMessage(Msg& msg, Wnd filter);
// Character translation comes with key input (later phase): false for now.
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

// Default handling so far: WM_SYSCOMMAND SC_CLOSE -> sends WM_CLOSE; SC_MINIMIZE,
// SC_MAXIMIZE, SC_RESTORE -> ShowWindow; WM_CLOSE -> DestroyWindow; WM_SETTEXT,
// WM_GETTEXT, WM_GETTEXTLENGTH; WM_ACTIVATE (active, not minimised) -> SetFocus;
// WM_NCACTIVATE -> 1; WM_NCHITTEST -> HTCLIENT; everything else 0.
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
