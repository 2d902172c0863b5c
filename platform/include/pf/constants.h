// Message, style, show-command, system-command and hit-test values of the layer.
//
// Where the engine's callers give or imply a number it is used
// (client mouse 0x200-0x209 and the wheel 0x20A, non-client mouse 0xA0-0xA9,
// "0x20B to 0x30E and 0x310: default handling only", WM_USER 0x400, the quit
// request 0x47C, the engine's private 0x2400-0x2403, HTCLOSE 20, HTERROR -1,
// WM_SIZE kinds 0/1/2, the style words 0x10FF0000, 0x10C80000, 0x10CD0000,
// 0x10400000, 0xCF0000, 0x90020000, 0x50010000 and the mask 0x39FFEFFF); every
// other value is the layer's own choice, grouped so that those ranges keep their
// meaning: no message the engine handles lies in 0x20B-0x30E or is 0x310, and
// the layer's internal messages lie above 0x8000.
#pragma once

#include <cstdint>

namespace pf {

// ---- Messages -------------------------------------------------------------
constexpr uint32_t WM_NULL = 0x0000;  // does nothing; also wakes a blocked GetMessage

// Window life cycle, show state and geometry (our numbering).
constexpr uint32_t WM_CREATE = 0x0010;  // lParam: const CreateStruct*; -1 refuses
constexpr uint32_t WM_DESTROY = 0x0011;
constexpr uint32_t WM_CLOSE = 0x0012;
constexpr uint32_t WM_QUIT = 0x0013;  // wParam: exit code
constexpr uint32_t WM_SHOWWINDOW = 0x0014;
constexpr uint32_t WM_SIZE = 0x0015;  // wParam SIZE_*, lParam MakeLParam(client w, client h)
constexpr uint32_t WM_MOVE = 0x0016;
constexpr uint32_t WM_WINDOWPOSCHANGING = 0x0017;
constexpr uint32_t WM_WINDOWPOSCHANGED = 0x0018;
constexpr uint32_t WM_GETMINMAXINFO = 0x0019;
constexpr uint32_t WM_DISPLAYCHANGE = 0x001A;

// Activation and focus (our numbering).
constexpr uint32_t WM_ACTIVATEAPP = 0x0020;  // wParam 1 active / 0 inactive
constexpr uint32_t WM_ACTIVATE = 0x0021;     // wParam MakeLParam(WA_*, minimised), lParam other window
constexpr uint32_t WM_NCACTIVATE = 0x0022;   // wParam 1 active / 0 inactive
constexpr uint32_t WM_CHILDACTIVATE = 0x0023;
constexpr uint32_t WM_SETFOCUS = 0x0024;   // wParam: window losing the focus
constexpr uint32_t WM_KILLFOCUS = 0x0025;  // wParam: window receiving the focus
constexpr uint32_t WM_ENABLE = 0x0026;
constexpr uint32_t WM_CANCELMODE = 0x0027;

// Text and fonts (our numbering).
constexpr uint32_t WM_SETTEXT = 0x0030;        // lParam const char* (1252)
constexpr uint32_t WM_GETTEXT = 0x0031;        // wParam buffer size, lParam char*
constexpr uint32_t WM_GETTEXTLENGTH = 0x0032;
constexpr uint32_t WM_SETFONT = 0x0033;

// Painting, hit testing, cursor, dialogs (our numbering).
constexpr uint32_t WM_PAINT = 0x0040;
constexpr uint32_t WM_ERASEBKGND = 0x0041;
constexpr uint32_t WM_NCHITTEST = 0x0050;
constexpr uint32_t WM_SETCURSOR = 0x0051;
constexpr uint32_t WM_GETDLGCODE = 0x0052;

// Non-client mouse, 0xA0-0xA9, in the order of the client range.
constexpr uint32_t WM_NCMOUSEMOVE = 0x00A0;
constexpr uint32_t WM_NCLBUTTONDOWN = 0x00A1;
constexpr uint32_t WM_NCLBUTTONUP = 0x00A2;
constexpr uint32_t WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr uint32_t WM_NCRBUTTONDOWN = 0x00A4;
constexpr uint32_t WM_NCRBUTTONUP = 0x00A5;
constexpr uint32_t WM_NCRBUTTONDBLCLK = 0x00A6;
constexpr uint32_t WM_NCMBUTTONDOWN = 0x00A7;
constexpr uint32_t WM_NCMBUTTONUP = 0x00A8;
constexpr uint32_t WM_NCMBUTTONDBLCLK = 0x00A9;

// Keys and characters (our numbering). lParam bit 30: the key was already down.
constexpr uint32_t WM_KEYDOWN = 0x0180;
constexpr uint32_t WM_KEYUP = 0x0181;
constexpr uint32_t WM_CHAR = 0x0182;
constexpr uint32_t WM_SYSKEYDOWN = 0x0184;
constexpr uint32_t WM_SYSKEYUP = 0x0185;
constexpr uint32_t WM_SYSCHAR = 0x0186;

// Commands, dialogs and scrolling (our numbering).
constexpr uint32_t WM_INITDIALOG = 0x0190;
constexpr uint32_t WM_COMMAND = 0x0191;
constexpr uint32_t WM_SYSCOMMAND = 0x0192;  // wParam SC_* (compare wParam & SC_MASK)
constexpr uint32_t WM_HSCROLL = 0x0193;
constexpr uint32_t WM_VSCROLL = 0x0194;
constexpr uint32_t WM_ENTERIDLE = 0x0195;
constexpr uint32_t WM_CTLCOLOREDIT = 0x0196;

// Client mouse, 0x200-0x209, and the wheel 0x20A.
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;  // signed high word of wParam: 120 per notch
constexpr uint32_t WM_MOUSEFIRST = WM_MOUSEMOVE;
constexpr uint32_t WM_MOUSELAST = WM_MBUTTONDBLCLK;

// The window shell hands 0x20B-0x30E and 0x310 to default handling only.
constexpr uint32_t WM_DEFAULTONLY_FIRST = 0x020B;
constexpr uint32_t WM_DEFAULTONLY_LAST = 0x030E;
constexpr uint32_t WM_DEFAULTONLY_EXTRA = 0x0310;
// The palette messages sit on either side of 0x310, as that range test implies.
constexpr uint32_t WM_QUERYNEWPALETTE = 0x030F;
constexpr uint32_t WM_PALETTECHANGED = 0x0311;  // wParam: window that caused it

constexpr uint32_t WM_USER = 0x0400;
// "A quit request from outside": another process's "quit", SIGTERM.
constexpr uint32_t WM_QUITREQUEST = WM_USER + 124;  // 0x47C

// The engine's private messages.
constexpr uint32_t GKWM_NOTIFY = 0x2400;
constexpr uint32_t GKWM_SCROLL = 0x2401;
constexpr uint32_t GKWM_PROGRESS = 0x2402;
constexpr uint32_t GKWM_IDLE = 0x2403;

// Messages the layer uses internally lie at or above this value.
constexpr uint32_t WM_LAYER_FIRST = 0x8000;

// ---- Parameters -------------------------------------------------------------
// WM_SIZE wParam (restored 0, minimised 1, maximised 2).
constexpr uintptr_t SIZE_RESTORED = 0;
constexpr uintptr_t SIZE_MINIMIZED = 1;
constexpr uintptr_t SIZE_MAXIMIZED = 2;

// WM_ACTIVATE low word.
constexpr uint32_t WA_INACTIVE = 0;
constexpr uint32_t WA_ACTIVE = 1;
constexpr uint32_t WA_CLICKACTIVE = 2;

// WM_SYSCOMMAND wParam (our numbering; the low four bits are free: compare
// wParam & SC_MASK).
constexpr uintptr_t SC_MASK = 0xFFF0;
constexpr uintptr_t SC_SIZE = 0x1000;
constexpr uintptr_t SC_MOVE = 0x1010;
constexpr uintptr_t SC_MINIMIZE = 0x1020;
constexpr uintptr_t SC_MAXIMIZE = 0x1030;
constexpr uintptr_t SC_RESTORE = 0x1040;
constexpr uintptr_t SC_CLOSE = 0x1050;

// WM_NCHITTEST results (HTCLOSE 20 and HTERROR -1 are fixed by the callers; the sizing
// borders HTLEFT..HTBOTTOMRIGHT form one range).
constexpr intptr_t HTERROR = -1;
constexpr intptr_t HTNOWHERE = 0;
constexpr intptr_t HTCLIENT = 1;
constexpr intptr_t HTCAPTION = 2;
constexpr intptr_t HTSYSMENU = 3;
constexpr intptr_t HTSIZE = 4;
constexpr intptr_t HTMINBUTTON = 5;
constexpr intptr_t HTMAXBUTTON = 6;
constexpr intptr_t HTLEFT = 10;
constexpr intptr_t HTRIGHT = 11;
constexpr intptr_t HTTOP = 12;
constexpr intptr_t HTTOPLEFT = 13;
constexpr intptr_t HTTOPRIGHT = 14;
constexpr intptr_t HTBOTTOM = 15;
constexpr intptr_t HTBOTTOMLEFT = 16;
constexpr intptr_t HTBOTTOMRIGHT = 17;
constexpr intptr_t HTBORDER = 18;
constexpr intptr_t HTCLOSE = 20;

// WM_GETDLGCODE, WM_COMMAND, message box results.
constexpr intptr_t DLGC_WANTALLKEYS = 4;
constexpr intptr_t DLGC_WANTCHARS = 0x80;  // with DLGC_WANTALLKEYS: 0x84, all keys and characters
constexpr uint32_t EN_SETFOCUS = 0x100;
constexpr uint32_t EN_KILLFOCUS = 0x200;
constexpr uint32_t EN_CHANGE = 0x300;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// ---- Window styles -------------------------------------------------------------
// Derived from the style words the engine uses: 0x10400000 is WS_VISIBLE | WS_DLGFRAME,
// 0x10C80000 visible, caption, system menu; 0x10CD0000 adds sizing frame and
// maximise box; 0xCF0000 caption, system menu, sizing frame, minimise and maximise
// boxes; 0x10FF0000 adds both scroll bars; 0x90020000 is WS_POPUP | WS_VISIBLE |
// WS_MINIMIZEBOX; 0x50010000 child, visible, tab stop; the child mask 0x39FFEFFF
// keeps minimise, visible, disabled, maximise and drops popup, child and the two
// clipping bits. Which bit of a pair stays open is our choice.
constexpr uint32_t WS_OVERLAPPED = 0x00000000;
constexpr uint32_t WS_POPUP = 0x80000000;
constexpr uint32_t WS_CHILD = 0x40000000;
constexpr uint32_t WS_MINIMIZE = 0x20000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_DISABLED = 0x08000000;
constexpr uint32_t WS_CLIPSIBLINGS = 0x04000000;
constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
constexpr uint32_t WS_MAXIMIZE = 0x01000000;
constexpr uint32_t WS_BORDER = 0x00800000;
constexpr uint32_t WS_DLGFRAME = 0x00400000;
constexpr uint32_t WS_CAPTION = WS_BORDER | WS_DLGFRAME;  // 0x00C00000
constexpr uint32_t WS_VSCROLL = 0x00200000;
constexpr uint32_t WS_HSCROLL = 0x00100000;
constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_THICKFRAME = 0x00040000;
constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;
constexpr uint32_t WS_TABSTOP = 0x00010000;

// Class styles (our numbering).
constexpr uint32_t CS_DBLCLKS = 0x0001;
constexpr uint32_t CS_BYTEALIGNCLIENT = 0x0002;

// CreateWindowEx position or size: let the layer choose.
constexpr int32_t CW_USEDEFAULT = INT32_MIN;

// ---- Show commands (our numbering) ------------------------------------------------
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;       // show, restore to normal, activate
constexpr int SW_SHOW = 2;             // show in the current state, activate
constexpr int SW_SHOWNOACTIVATE = 3;   // show normal, no activation
constexpr int SW_SHOWNA = 4;           // show in the current state, no activation
constexpr int SW_SHOWMINIMIZED = 5;    // minimise (an OS window cannot take focus minimised)
constexpr int SW_MINIMIZE = 6;         // minimise
constexpr int SW_SHOWMINNOACTIVE = 7;  // minimise, no activation
constexpr int SW_SHOWMAXIMIZED = 8;    // maximise, activate
constexpr int SW_RESTORE = 9;          // minimised -> its state before; maximised -> normal

// ---- SetWindowPos, WM_WINDOWPOSCHANGING / CHANGED (our numbering) ----------------------
constexpr uint32_t SWP_NOSIZE = 0x0001;
constexpr uint32_t SWP_NOMOVE = 0x0002;
constexpr uint32_t SWP_NOZORDER = 0x0004;
constexpr uint32_t SWP_NOREDRAW = 0x0008;
constexpr uint32_t SWP_NOACTIVATE = 0x0010;
constexpr uint32_t SWP_FRAMECHANGED = 0x0020;
constexpr uint32_t SWP_SHOWWINDOW = 0x0040;
constexpr uint32_t SWP_HIDEWINDOW = 0x0080;
constexpr uint32_t SWP_NOCOPYBITS = 0x0100;
constexpr uint32_t SWP_NOSENDCHANGING = 0x0400;
// Insert-after values of SetWindowPos (window ids start far above them).
constexpr uint32_t HWND_TOP = 0;
constexpr uint32_t HWND_BOTTOM = 1;

// ---- RedrawWindow (our numbering) -------------------------------------------------------
constexpr uint32_t RDW_INVALIDATE = 0x0001;
constexpr uint32_t RDW_INTERNALPAINT = 0x0002;  // a WM_PAINT even with an empty update area
constexpr uint32_t RDW_ERASE = 0x0004;
constexpr uint32_t RDW_VALIDATE = 0x0008;
constexpr uint32_t RDW_NOERASE = 0x0020;
constexpr uint32_t RDW_NOCHILDREN = 0x0040;
constexpr uint32_t RDW_ALLCHILDREN = 0x0080;
constexpr uint32_t RDW_UPDATENOW = 0x0100;
constexpr uint32_t RDW_ERASENOW = 0x0200;
constexpr uint32_t RDW_FRAME = 0x0400;  // no non-client area is drawn: accepted, no effect

// ---- Scroll bars (stored, never drawn; our numbering) ----------------------------------
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
// WM_HSCROLL / WM_VSCROLL request in the low word of wParam, position in the high word.
constexpr uint32_t SB_LINEUP = 0;
constexpr uint32_t SB_LINEDOWN = 1;
constexpr uint32_t SB_PAGEUP = 2;
constexpr uint32_t SB_PAGEDOWN = 3;
constexpr uint32_t SB_THUMBPOSITION = 4;
constexpr uint32_t SB_THUMBTRACK = 5;
constexpr uint32_t SB_TOP = 6;
constexpr uint32_t SB_BOTTOM = 7;
constexpr uint32_t SB_ENDSCROLL = 8;

// ---- ChildWindowFromPointEx (our numbering) ------------------------------------------------
constexpr uint32_t CWP_ALL = 0;
constexpr uint32_t CWP_SKIPINVISIBLE = 1;
constexpr uint32_t CWP_SKIPDISABLED = 2;

// ---- Mouse message wParam (the values the window shell expects; never 0x8000) -----------
constexpr uintptr_t MK_LBUTTON = 0x0001;
constexpr uintptr_t MK_RBUTTON = 0x0002;
constexpr uintptr_t MK_SHIFT = 0x0004;
constexpr uintptr_t MK_CONTROL = 0x0008;
constexpr uintptr_t MK_MBUTTON = 0x0010;
constexpr int WHEEL_DELTA = 120;  // one notch, in the signed high word of WM_MOUSEWHEEL's wParam

// ---- Virtual keys --------------------------------------------------------------------------
// The callers give 8, 9, 13, 17 (Ctrl), 27, 33-40, 46, the letters as their upper-case
// codes and the digits as theirs; the rest is our choice. Key messages carry the
// side-neutral VK_SHIFT / VK_CONTROL / VK_MENU; GetKeyState also answers the sides.
constexpr int VK_CANCEL = 0x03;  // Pause/Break
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_CLEAR = 0x0C;  // keypad 5 without Num Lock
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;  // Alt
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;  // Page Up
constexpr int VK_NEXT = 0x22;   // Page Down
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_SNAPSHOT = 0x2C;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
// '0'-'9' are 0x30-0x39, 'A'-'Z' 0x41-0x5A.
constexpr int VK_LWIN = 0x5B;
constexpr int VK_RWIN = 0x5C;
constexpr int VK_APPS = 0x5D;
constexpr int VK_NUMPAD0 = 0x60;  // .. VK_NUMPAD0 + 9
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_F1 = 0x70;  // .. VK_F1 + 11 = F12
constexpr int VK_F10 = VK_F1 + 9;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;
constexpr int VK_LSHIFT = 0xA0;
constexpr int VK_RSHIFT = 0xA1;
constexpr int VK_LCONTROL = 0xA2;
constexpr int VK_RCONTROL = 0xA3;
constexpr int VK_LMENU = 0xA4;
constexpr int VK_RMENU = 0xA5;  // right Alt (AltGr)
// Punctuation keys by their place on a US board (the character comes from WM_CHAR).
constexpr int VK_OEM_1 = 0xBA;       // ; :
constexpr int VK_OEM_PLUS = 0xBB;    // = +
constexpr int VK_OEM_COMMA = 0xBC;   // , <
constexpr int VK_OEM_MINUS = 0xBD;   // - _
constexpr int VK_OEM_PERIOD = 0xBE;  // . >
constexpr int VK_OEM_2 = 0xBF;       // / ?
constexpr int VK_OEM_3 = 0xC0;       // ` ~
constexpr int VK_OEM_4 = 0xDB;       // [ {
constexpr int VK_OEM_5 = 0xDC;       // \ |
constexpr int VK_OEM_6 = 0xDD;       // ] }
constexpr int VK_OEM_7 = 0xDE;       // ' "
constexpr int VK_OEM_102 = 0xE2;     // the extra key left of Z on European boards

// Key message lParam: bit 30 the key was already down (repeat), bit 31 released,
// bit 29 Alt was down, bit 24 a right-hand (extended) key; repeat count 1 in bits 0-15.
constexpr intptr_t KF_REPEAT_BIT = intptr_t{1} << 30;

// ---- Message boxes (our numbering) ----------------------------------------------------------
constexpr uint32_t MB_OK = 0x0000;
constexpr uint32_t MB_YESNO = 0x0004;
constexpr uint32_t MB_TYPEMASK = 0x000F;
constexpr uint32_t MB_ICONERROR = 0x0010;
constexpr uint32_t MB_ICONQUESTION = 0x0020;
constexpr uint32_t MB_ICONWARNING = 0x0030;
constexpr uint32_t MB_ICONINFORMATION = 0x0040;
constexpr uint32_t MB_ICONMASK = 0x00F0;

// ---- System cursors for LoadCursor (module 0; our numbering, away from the program's 1-10) --
constexpr uint32_t IDC_ARROW = 0x7F00;
constexpr uint32_t IDC_IBEAM = 0x7F01;
constexpr uint32_t IDC_WAIT = 0x7F02;
constexpr uint32_t IDC_SIZEWE = 0x7F03;

// ---- Word helpers -----------------------------------------------------------------
constexpr intptr_t MakeLParam(uint32_t low, uint32_t high) {
  return static_cast<intptr_t>(static_cast<int32_t>((low & 0xFFFFu) | ((high & 0xFFFFu) << 16)));
}
constexpr uint32_t LoWord(uintptr_t v) { return static_cast<uint32_t>(v & 0xFFFFu); }
constexpr uint32_t HiWord(uintptr_t v) { return static_cast<uint32_t>((v >> 16) & 0xFFFFu); }
// Signed 16-bit halves (mouse positions in lParam, the wheel delta in wParam's high word).
constexpr int32_t SignedLoWord(uintptr_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFFu)); }
constexpr int32_t SignedHiWord(uintptr_t v) {
  return static_cast<int16_t>(static_cast<uint16_t>((v >> 16) & 0xFFFFu));
}

namespace detail {
constexpr bool InDefaultOnlyRange(uint32_t m) {
  return (m >= WM_DEFAULTONLY_FIRST && m <= WM_DEFAULTONLY_LAST) || m == WM_DEFAULTONLY_EXTRA;
}
}  // namespace detail
static_assert(!detail::InDefaultOnlyRange(WM_QUERYNEWPALETTE) &&
              !detail::InDefaultOnlyRange(WM_PALETTECHANGED) &&
              !detail::InDefaultOnlyRange(WM_KEYDOWN) && !detail::InDefaultOnlyRange(WM_COMMAND) &&
              !detail::InDefaultOnlyRange(WM_SYSCOMMAND) && !detail::InDefaultOnlyRange(WM_MOUSEWHEEL),
              "a message the engine handles lies in the default-only range");
static_assert(GKWM_IDLE < WM_LAYER_FIRST, "internal messages collide with the engine's");
static_assert((0x10FF0000u) == (WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_HSCROLL | WS_VSCROLL |
                                WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), "0x10FF0000");
static_assert((0x10CD0000u) == (WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX),
              "0x10CD0000");
static_assert((0x90020000u) == (WS_POPUP | WS_VISIBLE | WS_MINIMIZEBOX), "0x90020000");
static_assert((0x39FFEFFFu & (WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CHILD | WS_POPUP)) == 0 &&
              (0x39FFEFFFu & (WS_MINIMIZE | WS_MAXIMIZE | WS_DISABLED | WS_VISIBLE)) ==
                  (WS_MINIMIZE | WS_MAXIMIZE | WS_DISABLED | WS_VISIBLE), "child style mask");

}  // namespace pf
