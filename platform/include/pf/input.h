// Input: the key-state table, the pointer (position, confinement, capture) and
// cursors. Mouse and key events of the host reach the program as messages
// (pf/window.h); this is the rest of what the engine asks of them.
//
// Mouse messages. Without capture a mouse event goes to the deepest visible,
// enabled window under the pointer: WM_NCHITTEST (lParam the screen point) and
// WM_SETCURSOR (wParam the window, lParam MakeLParam(hit code, message)) are sent,
// then HTCLIENT posts the client message (lParam MakeLParam(client x, y), signed),
// HTNOWHERE and HTERROR post nothing, other codes the non-client message (wParam
// the code, lParam the screen point). With capture every mouse event posts the
// client message to the capture window in its client coordinates, which may be
// negative or beyond its size; nothing is asked first. wParam of client messages:
// MK_* of the buttons and keys down after the event (never 0x8000). A second press
// of the same button on the same window within GetSystemMetric(DoubleClickTime)
// (500 ms, inclusive) and at most DoubleClickWidth / Height (4 px) away on each
// axis arrives as WM_xBUTTONDBLCLK when the window's class has CS_DBLCLKS; the
// press after a double click starts again. The wheel posts WM_MOUSEWHEEL to the
// focus window (else the active one): signed high word of wParam notches x 120,
// low word MK_*, lParam the screen point. Moves are merged with a move still
// queued for the same window.
//
// Keys. Key messages go to the focus window, else the active window: WM_KEYDOWN /
// WM_KEYUP, or WM_SYSKEYDOWN / WM_SYSKEYUP while Alt is down without Ctrl, and for
// F10; wParam the virtual key (side-neutral for Shift, Ctrl and Alt), lParam
// repeat count 1, bit 24 for right-hand keys, bit 29 Alt down, bit 30 already
// down (repeat), bit 31 released. Letters by the key's letter on the user's layout,
// the number row as '0'-'9' on every layout (by position), the keypad without Num
// Lock as the navigation keys. Typed text arrives as WM_CHAR (WM_SYSCHAR while
// the last key message was a system one) right after the key-down, one message
// per character converted to code page 1252 (a character without a 1252 byte is
// dropped; control characters come from TranslateMessage instead); dead keys are
// composed by the host and never arrive on their own.
//
// AltGr. As on Windows, AltGr (on layouts that have it, such as French) holds Ctrl
// and right Alt: it sends WM_KEYDOWN VK_CONTROL then VK_MENU (right-hand), and
// while it is down GetKeyState reports VK_CONTROL, VK_LCONTROL, VK_MENU and
// VK_RMENU down. A character typed with it (say '@') comes with those modifiers.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "pf/base.h"
#include "pf/constants.h"

namespace pf {

// ---- Keys --------------------------------------------------------------------------------
// The state the key messages taken from the queue so far give: bit 15 (negative)
// down, bit 0 toggled (Caps Lock, Num Lock). Answers the side-neutral and the side
// keys.
int16_t GetKeyState(int vk);
// The key's state now: bit 15 down. SDL: the host's keyboard state (which may run
// ahead of the queue). Headless: the state of the scripted events delivered so far.
int16_t GetAsyncKeyState(int vk);

// ---- Pointer -----------------------------------------------------------------------------
// The layer's pointer in screen coordinates. SetCursorPos always moves it and
// returns true, even where the host refuses to warp the real pointer (Wayland, an
// offscreen display): the next real motion brings it back to the real pointer. The
// point is kept inside ClipCursor's rectangle. No message is made for the move itself.
bool SetCursorPos(int32_t x, int32_t y);
bool GetCursorPos(Point& out);
// Confines the pointer to a screen rectangle; null releases it. The host's pointer
// is confined to the part of it within the window under it (SDL 2.0.18+).
bool ClipCursor(const Rect* screenRect);
bool GetClipCursor(Rect& out);  // false when not confined

// Capture: every mouse message goes to the window (see above); the host keeps
// reporting while the pointer is outside the window. Destroying or hiding the
// window releases it. SetCapture returns the previous capture window.
Wnd SetCapture(Wnd wnd);
bool ReleaseCapture();
Wnd GetCapture();

// ---- Cursors -----------------------------------------------------------------------------
// LoadCursor(0, IDC_ARROW / IDC_WAIT / IDC_IBEAM / IDC_SIZEWE): the system cursors.
// LoadCursor(GetInstance(), n): the program's cursor n (1 to 10), from the images
// given to SetModuleCursors, else the layer's built-in set. 0 when it does not
// load. The same handle for the same cursor during a run; nothing to release.
Cursor LoadCursor(Module module, uint32_t id);
// Shows that cursor over the program's windows; 0 shows none (hidden). Returns the
// previous one.
Cursor SetCursor(Cursor cursor);
Cursor GetCursor();
// The display count: shown while it is >= 0 (it starts at 0). Returns the new count.
int ShowCursor(bool show);

// The program's cursor images, by cursor number: the bytes of a cursor file each
// (the ".cur" form: a directory of images with their hot spots; the first image is
// used; uncompressed 32-bit with alpha, 24-bit, or 1-, 4- or 8-bit with a colour
// table, each with its 1-bit transparency mask). A number whose file is
// malformed does not load. Replaces the built-in set (the numbers missing from
// the table do not load). Installing a back end brings back the built-in set.
void SetModuleCursors(std::map<uint32_t, std::vector<uint8_t>> cursorFiles);

// A decoded cursor image: 32-bit 0xAARRGGBB pixels, rows top first.
struct CursorImage {
  int32_t width = 0, height = 0;
  int32_t hotX = 0, hotY = 0;
  std::vector<uint32_t> pixels;
};
// Decodes a cursor file (the form above). False for anything malformed, truncated
// or larger than 256 x 256.
bool DecodeCursorFile(const uint8_t* data, size_t size, CursorImage& out);

}  // namespace pf
