// Input: mouse routing and double clicks, keys and characters, the key-state
// table, the pointer (position, confinement, capture) and cursors.
#include "pf/input.h"

#include <algorithm>
#include <cstdlib>

#include "pf/process.h"
#include "pf/window.h"
#include "platform/core/rects.h"
#include "platform/core/state.h"

namespace pf {
namespace core {
namespace {

using backend::EventKind;
using backend::RawEvent;

// lParam of key messages: the side-specific key in bits 16-23 (our scan code).
constexpr intptr_t kExtendedBit = intptr_t{1} << 24;
// KeyEvent sets this bit while Alt is held, and TranslateMessage reads it back from the message
// instead of asking a key table.
constexpr intptr_t kAltBit = intptr_t{1} << 29;
constexpr intptr_t kPreviousBit = intptr_t{1} << 30;
// Unsigned, since bit 31 would not fit a 32-bit signed type; KeyEvent goes through uintptr_t to
// set it.
constexpr uintptr_t kReleasedBit = uintptr_t{1} << 31;

// Maps either side's key to the shared code. KeyEvent posts that code as wParam, while bits 16-23
// of lParam still tell left from right.
int Neutral(int vk) {
  switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: return VK_MENU;
    default: return vk;
  }
}

// The side-neutral codes stand for the left key.
int Specific(int vk) {
  switch (vk) {
    case VK_SHIFT: return VK_LSHIFT;
    case VK_CONTROL: return VK_LCONTROL;
    case VK_MENU: return VK_LMENU;
    default: return vk;
  }
}

bool RightHand(int vk) {
  switch (vk) {
    case VK_RCONTROL: case VK_RMENU: case VK_INSERT: case VK_DELETE: case VK_HOME: case VK_END:
    case VK_PRIOR: case VK_NEXT: case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN: case VK_DIVIDE:
      return true;
    default: return false;
  }
}

bool Toggles(int vk) { return vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL; }

// Sets a key in a state table, with its side-neutral code following both sides.
void SetKey(uint8_t* table, int vk, bool down) {
  vk &= 0xFF;
  // A toggle flips only on the change from up to down, so auto-repeat leaves it alone. VK_CAPITAL
  // starting at 0x00 goes to 0x81 when pressed, stays 0x81 while repeating, drops to 0x01 on
  // release, and the next press gives 0x80.
  if (down && !(table[vk] & 0x80) && Toggles(vk)) table[vk] ^= 0x01;
  table[vk] = static_cast<uint8_t>(down ? (table[vk] | 0x80) : (table[vk] & ~0x80));
  int n = Neutral(vk);
  if (n != vk) {
    // The neutral code is worked out from both sides rather than copied from this one: with both
    // Shift keys held, releasing the left still leaves VK_SHIFT down because VK_RSHIFT has its
    // 0x80 bit.
    bool any = false;
    for (int side : {VK_LSHIFT, VK_RSHIFT, VK_LCONTROL, VK_RCONTROL, VK_LMENU, VK_RMENU})
      if (Neutral(side) == n && (table[side] & 0x80)) any = true;
    table[n] = static_cast<uint8_t>(any ? (table[n] | 0x80) : (table[n] & ~0x80));
  }
}

bool Down(const uint8_t* table, int vk) { return (table[vk & 0xFF] & 0x80) != 0; }

// The focus window if it still exists, otherwise the active one. A disabled window yields 0, and a
// disabled focus window does not fall back to the active one.
Wnd KeyTarget() {
  auto& s = S();
  Wnd w = s.focus && FindLocal(s.focus) ? s.focus : s.active;
  WindowRec* r = FindLocal(w);
  if (!r || (r->style & WS_DISABLED)) return 0;
  return w;
}

// One key transition of a side-specific key.
void KeyEvent(int vk, bool down, bool repeat, uint32_t time) {
  auto& s = S();
  // Both old states have to be read before SetKey overwrites the table: wasDown feeds the
  // previous-state bit, altBefore the release of Alt itself.
  const bool wasDown = Down(s.asyncKeys, vk);
  const bool altBefore = Down(s.asyncKeys, VK_MENU);
  SetKey(s.asyncKeys, vk, down);
  // When Alt is released the table already shows it up, so the earlier state is used and the
  // release still goes out as WM_SYSKEYUP with kAltBit. Ctrl together with Alt gives the plain
  // messages, which is what AltGr relies on.
  const bool alt = down ? Down(s.asyncKeys, VK_MENU) : altBefore;
  const bool ctrl = Down(s.asyncKeys, VK_CONTROL);
  const bool sys = (alt && !ctrl) || Neutral(vk) == VK_F10;
  uint32_t message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  // Repeat count 1 in the low word, the key in bits 16-23. Left Shift (0xA0) pressed gives
  // 0x00A00001; its release adds bits 30 and 31 and gives 0xC0A00001.
  intptr_t lp = 1 | (static_cast<intptr_t>(vk & 0xFF) << 16);
  if (RightHand(vk)) lp |= kExtendedBit;
  if (alt) lp |= kAltBit;
  if (down ? (wasDown || repeat) : true) lp |= kPreviousBit;
  if (!down) lp = static_cast<intptr_t>(static_cast<uintptr_t>(lp) | kReleasedBit);
  Wnd target = KeyTarget();
  if (!target) {
    // Normally OnMessageRetrieved updates this table when the program takes the message. With no
    // target there is none, and GetKeyState would keep reporting the old state.
    SetKey(s.keys, vk, down);  // no message will carry it
    return;
  }
  PostInput(target, message, static_cast<uintptr_t>(Neutral(vk)), lp, time);
  // OnText gives the characters that follow the window, lParam and system flag of this press, so
  // they are kept here. Releases leave them unchanged.
  if (down) {
    s.lastKeySys = message == WM_SYSKEYDOWN;
    s.lastKeyLParam = lp;
    s.lastKeyWnd = target;
  }
}

void OnKey(const RawEvent& e) {
  auto& s = S();
  const int vk = Specific(e.vk);
  if (vk <= 0 || vk > 0xFF) return;
  if (e.altGr && vk == VK_RMENU) {
    // AltGr holds Ctrl and right Alt, as on Windows.
    if (e.down && !e.repeat && !Down(s.asyncKeys, VK_LCONTROL)) {
      // Remembers that this Ctrl press was made here, so the release below lets go only of a Ctrl
      // it pressed itself. A left Ctrl that was already down stays down.
      s.altGrCtrl = true;
      KeyEvent(VK_LCONTROL, true, false, e.time);
    }
    // Right Alt is sent while Ctrl is held, on press and on release alike. In any other order
    // KeyEvent would see Alt alone and choose the WM_SYSKEY messages.
    KeyEvent(vk, e.down, e.repeat, e.time);
    if (!e.down && s.altGrCtrl) {
      s.altGrCtrl = false;
      KeyEvent(VK_LCONTROL, false, false, e.time);
    }
    return;
  }
  KeyEvent(vk, e.down, e.repeat, e.time);
}

void OnText(const RawEvent& e) {
  auto& s = S();
  // Characters follow the window that got the key press, even if the focus has moved since; the
  // current key target serves only when that window is gone or there was none.
  Wnd target = s.lastKeyWnd && FindLocal(s.lastKeyWnd) ? s.lastKeyWnd : KeyTarget();
  if (!target) return;
  const uint32_t message = s.lastKeySys ? WM_SYSCHAR : WM_CHAR;
  const intptr_t lp = s.lastKeyWnd ? s.lastKeyLParam : 1;
  // One message per byte. The unsigned type keeps bytes above 0x7F from turning negative and
  // failing the control-character test.
  for (unsigned char c : e.text) {
    if (c < 0x20 || c == 0x7F) continue;  // control characters come from TranslateMessage
    PostInput(target, message, c, lp, e.time);
  }
}

// Reads the state after the current event: OnMouse updates mouseDown first, so a button's press
// message carries its own flag and its release message does not.
uintptr_t MouseFlags() {
  auto& s = S();
  uintptr_t f = 0;
  if (s.mouseDown[0]) f |= MK_LBUTTON;
  if (s.mouseDown[1]) f |= MK_RBUTTON;
  if (s.mouseDown[2]) f |= MK_MBUTTON;
  if (Down(s.asyncKeys, VK_SHIFT)) f |= MK_SHIFT;
  if (Down(s.asyncKeys, VK_CONTROL)) f |= MK_CONTROL;
  return f;
}

Point ClampToClip(Point p) {
  auto& s = S();
  if (!s.clipOn) return p;
  // The right and bottom edges are exclusive: with a clip from 100 to 200, x = 250 becomes 199.
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow.
  p.x = std::clamp(p.x, s.clip.left, std::max(s.clip.left, s.clip.right - 1));
  p.y = std::clamp(p.y, s.clip.top, std::max(s.clip.top, s.clip.bottom - 1));
  return p;
}

intptr_t PointParam(Point p) { return MakeLParam(static_cast<uint32_t>(p.x), static_cast<uint32_t>(p.y)); }

// Posts a client mouse move, merged with a move still queued for the same window.
void PostMove(Wnd target, uintptr_t wp, intptr_t lp, uint32_t time) {
  auto& q = S().input;
  // Only the last queued entry may be merged, so a move never jumps ahead of a key or click queued
  // before it. An equal wParam is required too, or a change of buttons or modifiers would be lost.
  // Pending moves to x = 10, 12 and 15 end as one move to 15.
  if (!q.empty() && q.back().wnd == target && q.back().message == WM_MOUSEMOVE && q.back().wParam == wp) {
    q.back().lParam = lp;
    q.back().time = time;
    q.back().pt = S().cursorPos;
    return;
  }
  PostInput(target, WM_MOUSEMOVE, wp, lp, time);
}

void OnMouse(const RawEvent& e) {
  auto& s = S();
  Wnd topWnd = WindowOfOs(e.window);
  WindowRec* top = FindLocal(topWnd);
  if (!top) return;
  const Rect origin = ClientOnScreen(*top);
  // Event coordinates are relative to the top-level client area. Everything below works from the
  // clamped screen point, so hit tests and messages respect the clip as well.
  Point screen = ClampToClip({origin.left + e.x, origin.top + e.y});
  s.cursorPos = s.hostPos = screen;
  s.mouseOs = e.window;

  // Keeps the index inside mouseDown (0 left, 1 right, 2 middle); higher button numbers count as
  // the middle one.
  const int button = std::clamp(e.button, 0, 2);
  if (e.kind == EventKind::MouseButton) s.mouseDown[button] = e.down;

  if (e.kind == EventKind::MouseWheel) {
    Wnd target = KeyTarget();
    if (!target) return;
    // The wheel goes to the keyboard target, not to the window under the pointer. Its signed
    // amount sits in the high word: -120 becomes 0xFF88 there, and the cast to 16 bits stops the
    // sign from spreading further.
    uintptr_t wp = (MouseFlags() & 0xFFFF) | (static_cast<uintptr_t>(static_cast<uint16_t>(e.wheel)) << 16);
    PostInput(target, WM_MOUSEWHEEL, wp, PointParam(screen), e.time);
    return;
  }

  // The layer's move of a window by its caption.
  if (s.dragWnd) {
    if (!FindLocal(s.dragWnd)) {
      s.dragWnd = 0;
    } else {
      // dragGrab is the pointer's offset within the window, so subtracting it keeps the grabbed
      // spot under the pointer. Until the left button is released, moves and clicks end here and
      // no window receives them.
      if (e.kind == EventKind::MouseMove) DragTo(s.dragWnd, {screen.x - s.dragGrab.x, screen.y - s.dragGrab.y});
      if (e.kind == EventKind::MouseButton && button == 0 && !e.down) s.dragWnd = 0;
      return;
    }
  }

  // Which window, and the client or non-client message.
  Wnd target = 0;
  intptr_t hit = HTCLIENT;
  // Under capture hit stays HTCLIENT and no hit test is sent, so the capturing window gets client
  // messages even with the pointer outside it.
  if (s.capture && FindLocal(s.capture)) {
    target = s.capture;
  } else {
    if (top->style & WS_DISABLED) return;
    const Point inTop{screen.x - origin.left, screen.y - origin.top};
    target = WindowAtPoint(*top, inTop);
    // The window procedure runs here and may destroy the target, hence the lookup right after it.
    // The same holds for WM_SETCURSOR further down.
    hit = SendMessage(target, WM_NCHITTEST, 0, PointParam(screen));
    if (!FindLocal(target)) return;
  }
  const bool client = hit == HTCLIENT;
  uint32_t base = client ? WM_MOUSEMOVE : WM_NCMOUSEMOVE;
  uint32_t message = base;
  const bool delivered = hit != HTNOWHERE && hit != HTERROR;
  if (e.kind == EventKind::MouseButton) {
    // Each button owns three consecutive messages after the move: press, release, double click.
    // For the right client button that is 0x200 + 1 + 3 = 0x204, then 0x205 and 0x206; the
    // non-client set starts from 0xA0 in the same way.
    const uint32_t down = base + 1 + 3 * static_cast<uint32_t>(button);  // L 1, R 4, M 7
    message = e.down ? down : down + 1;
    if (e.down && delivered) {
      WindowRec* tr = FindLocal(target);
      // Client double clicks need CS_DBLCLKS in the window's class; non-client ones do not.
      const bool classOk = !client || (tr && (tr->classStyle & CS_DBLCLKS));
      const uint32_t maxTime = static_cast<uint32_t>(GetSystemMetric(Metric::DoubleClickTime));
      const int32_t maxX = GetSystemMetric(Metric::DoubleClickWidth), maxY = GetSystemMetric(Metric::DoubleClickHeight);
      // A press that was itself a double click cannot start another pair. Four quick presses in
      // one place therefore give single, double, single, double.
      const bool pair = s.clickWnd == target && s.clickButton == button && !s.clickWasDouble &&
                        e.time - s.clickTime <= maxTime && std::abs(screen.x - s.clickPt.x) <= maxX &&
                        std::abs(screen.y - s.clickPt.y) <= maxY;
      if (pair && classOk) {
        message = down + 2;
        s.clickWasDouble = true;
      } else {
        s.clickWasDouble = false;
      }
      s.clickWnd = target;
      s.clickButton = button;
      s.clickTime = e.time;
      s.clickPt = screen;
    }
  }
  if (!s.capture) {
    // Sent even for HTNOWHERE and HTERROR, so the window can still choose a cursor; the delivered
    // test after it then holds back the mouse message itself.
    SendMessage(target, WM_SETCURSOR, target, MakeLParam(static_cast<uint32_t>(hit), message));
    if (!FindLocal(target)) return;
  }
  if (!delivered) return;
  if (client) {
    Point p = screen;
    ScreenToClient(target, p);
    if (message == WM_MOUSEMOVE) PostMove(target, MouseFlags(), PointParam(p), e.time);
    else PostInput(target, message, MouseFlags(), PointParam(p), e.time);
  } else {
    // Non-client messages keep screen coordinates and carry the hit code in wParam, where client
    // messages have client coordinates and the button flags.
    PostInput(target, message, static_cast<uintptr_t>(hit), PointParam(screen), e.time);
  }
}

// ---- Cursors -------------------------------------------------------------------------------
void ApplyCursor() {
  auto& s = S();
  auto it = s.cursors.find(s.currentCursor);
  // Handle 0 is not in the map, so it hides the pointer just as a negative show count does.
  if (s.showCount < 0 || it == s.cursors.end()) {
    backend::Current().SetCursorShape(nullptr);
    return;
  }
  backend::CursorShape shape;
  shape.systemId = it->second.systemId;
  shape.image = it->second.systemId ? nullptr : &it->second.image;
  shape.key = it->first;
  backend::Current().SetCursorShape(&shape);
}

// Records the cursor twice: under its new handle for drawing, and under its load key so that
// LoadCursor returns the same handle next time.
Cursor AddCursor(CursorRec rec, uint32_t key) {
  auto& s = S();
  Cursor c = s.nextCursor++;
  s.cursors[c] = std::move(rec);
  s.loadedCursors[key] = c;
  return c;
}

// The top-level window whose client area holds a screen point (else the active one).
WindowRec* TopAt(Point p) {
  auto& s = S();
  for (Wnd t : s.topLevels) {
    WindowRec* r = FindLocal(t);
    if (r && IsVisible(t) && !IsIconic(t) && Contains(ClientOnScreen(*r), p)) return r;
  }
  return FindLocal(s.active);
}

}  // namespace

void InitInputState() {}

void OnInputEvent(const backend::RawEvent& e) {
  switch (e.kind) {
    case EventKind::Key: OnKey(e); break;
    case EventKind::Text: OnText(e); break;
    case EventKind::MouseMove:
    case EventKind::MouseButton:
    case EventKind::MouseWheel: OnMouse(e); break;
    default: break;
  }
}

// This table changes when a key message is taken from the queue, asyncKeys when the event arrives.
// GetKeyState thus matches the message being handled, even if the key has been released in the
// meantime.
void OnMessageRetrieved(const Msg& m) {
  if (m.message != WM_KEYDOWN && m.message != WM_KEYUP && m.message != WM_SYSKEYDOWN && m.message != WM_SYSKEYUP)
    return;
  int vk = static_cast<int>((static_cast<uintptr_t>(m.lParam) >> 16) & 0xFF);
  // A message without a key in bits 16-23 falls back to wParam, where VK_SHIFT counts as the left
  // Shift.
  if (!vk) vk = Specific(static_cast<int>(m.wParam & 0xFF));
  SetKey(S().keys, vk, m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN);
}

void ForgetInputWindow(Wnd w) {
  auto& s = S();
  auto gone = [w](Wnd x) { return x && (x == w || IsChild(w, x)); };
  // Goes through ReleaseCapture, not a plain reset, so that the back end lets go of the pointer
  // too.
  if (gone(s.capture)) ReleaseCapture();
  if (gone(s.dragWnd)) s.dragWnd = 0;
  if (gone(s.clickWnd)) s.clickWnd = 0;
  if (gone(s.lastKeyWnd)) s.lastKeyWnd = 0;
}

}  // namespace core

using core::S;

bool TranslateMessage(const Msg& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
  const int vk = static_cast<int>(msg.wParam & 0xFF);
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const bool alt = (msg.lParam & core::kAltBit) != 0;
  int c = 0;
  switch (vk) {
    case VK_BACK: c = 8; break;
    case VK_TAB: c = 9; break;
    case VK_RETURN: c = 13; break;
    case VK_ESCAPE: c = 27; break;
    default:
      // Letter key codes equal upper-case ASCII, so Ctrl+C gives 'C' - 'A' + 1 = 3. Alt rules this
      // out, which keeps AltGr combinations from producing control characters. Printable
      // characters come from OnText instead.
      if (ctrl && !alt && vk >= 'A' && vk <= 'Z') c = vk - 'A' + 1;
      break;
  }
  if (!c) return false;
  core::PostRaw(msg.wnd, msg.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, static_cast<uintptr_t>(c), msg.lParam,
                msg.time);
  return true;
}

// ---- Keys ------------------------------------------------------------------------------------
int16_t GetKeyState(int vk) {
  uint8_t v = S().keys[vk & 0xFF];
  // Bit 15 makes the 16-bit result negative while the key is down, which is why callers can test
  // for < 0; bit 0 is the toggle state.
  return static_cast<int16_t>(((v & 0x80) ? 0x8000 : 0) | (v & 0x01));
}

int16_t GetAsyncKeyState(int vk) {
  bool down = false;
  // Prefers the back end's live answer and falls back to the table built from events. The toggle
  // bit is not reported here.
  if (!backend::Current().AsyncKeyDown(vk & 0xFF, down)) down = (S().asyncKeys[vk & 0xFF] & 0x80) != 0;
  return static_cast<int16_t>(down ? 0x8000 : 0);
}

// ---- Pointer -----------------------------------------------------------------------------------
bool SetCursorPos(int32_t x, int32_t y) {
  auto& s = S();
  Point p = core::ClampToClip({x, y});
  s.cursorPos = p;
  if (core::WindowRec* top = core::TopAt(p); top && top->os) {
    Rect origin = core::ClientOnScreen(*top);
    // cursorPos changes in any case, hostPos only when the back end really moved the pointer, so
    // the two can differ after a refused warp.
    if (backend::Current().WarpPointer(top->os, {p.x - origin.left, p.y - origin.top})) s.hostPos = p;
  }
  return true;
}

bool GetCursorPos(Point& out) {
  out = S().cursorPos;
  return true;
}

bool ClipCursor(const Rect* screenRect) {
  auto& s = S();
  if (!screenRect || core::IsEmpty(*screenRect)) {
    s.clipOn = false;
    s.clip = {};
    for (Wnd t : s.topLevels)
      if (core::WindowRec* r = core::FindLocal(t); r && r->os) backend::Current().ConfinePointer(r->os, nullptr);
    return true;
  }
  s.clipOn = true;
  s.clip = *screenRect;
  s.cursorPos = core::ClampToClip(s.cursorPos);
  // The window under the centre of the rectangle is the one the back end confines the pointer to.
  // The rectangle is cut to its client area and made relative to it: with the client origin at x =
  // 100, a clip from 150 to 250 becomes 50 to 150.
  Point centre{(screenRect->left + screenRect->right) / 2, (screenRect->top + screenRect->bottom) / 2};
  if (core::WindowRec* top = core::TopAt(centre); top && top->os) {
    Rect origin = core::ClientOnScreen(*top);
    Rect inWindow = core::Intersect(*screenRect, origin);
    inWindow = core::Offset(inWindow, -origin.left, -origin.top);
    backend::Current().ConfinePointer(top->os, core::IsEmpty(inWindow) ? nullptr : &inWindow);
  }
  return true;
}

bool GetClipCursor(Rect& out) {
  if (!S().clipOn) return false;
  out = S().clip;
  return true;
}

Wnd SetCapture(Wnd wnd) {
  auto& s = S();
  core::WindowRec* r = core::FindLocal(wnd);
  Wnd prev = s.capture;
  if (!r) return prev;
  s.capture = wnd;
  // The back end is told only when capture begins; passing it from one window to another keeps the
  // pointer captured.
  if (!prev) backend::Current().CapturePointer(true);
  return prev;
}

bool ReleaseCapture() {
  auto& s = S();
  if (s.capture) {
    s.capture = 0;
    backend::Current().CapturePointer(false);
  }
  return true;
}

Wnd GetCapture() {
  auto& s = S();
  if (s.capture && !core::FindLocal(s.capture)) s.capture = 0;
  return s.capture;
}

// ---- Cursors -------------------------------------------------------------------------------------
Cursor LoadCursor(Module module, uint32_t id) {
  auto& s = S();
  uint32_t key = 0;
  core::CursorRec rec;
  if (module == 0) {
    if (id != IDC_ARROW && id != IDC_IBEAM && id != IDC_WAIT && id != IDC_SIZEWE) return 0;
    key = id;
    if (auto it = s.loadedCursors.find(key); it != s.loadedCursors.end()) return it->second;
    rec.systemId = id;
    return core::AddCursor(std::move(rec), key);
  }
  if (module != GetInstance() || id == 0 || id > 0xFFFF) return 0;
  // Module cursors get keys from 0x10001 to 0x1FFFF, clear of the system ids, which are used as
  // they are. SetModuleCursors relies on this split.
  key = 0x10000 + id;
  if (auto it = s.loadedCursors.find(key); it != s.loadedCursors.end()) return it->second;
  rec.number = id;
  bool ok = false;
  // Once SetModuleCursors has run, even with an empty map, the built-in cursors are no longer
  // consulted.
  if (s.customCursors) {
    auto f = s.cursorFiles.find(id);
    ok = f != s.cursorFiles.end() && DecodeCursorFile(f->second.data(), f->second.size(), rec.image);
  } else {
    ok = core::BuiltInCursor(id, rec.image);
  }
  if (!ok) {
    s.loadedCursors[key] = 0;  // does not load (asked again every frame: remember)
    return 0;
  }
  return core::AddCursor(std::move(rec), key);
}

Cursor SetCursor(Cursor cursor) {
  auto& s = S();
  Cursor prev = s.currentCursor;
  // An unknown handle leaves the cursor as it is; 0 is accepted and hides it.
  if (cursor && !s.cursors.count(cursor)) return prev;
  s.currentCursor = cursor;
  if (cursor != prev) core::ApplyCursor();
  return prev;
}

Cursor GetCursor() { return S().currentCursor; }

int ShowCursor(bool show) {
  auto& s = S();
  const bool before = s.showCount >= 0;
  s.showCount += show ? 1 : -1;
  // The shape is applied again only when the count crosses between -1 and 0; steps further out
  // just change the number.
  if (before != (s.showCount >= 0)) core::ApplyCursor();
  return s.showCount;
}

void SetModuleCursors(std::map<uint32_t, std::vector<uint8_t>> cursorFiles) {
  auto& s = S();
  s.customCursors = true;
  s.cursorFiles = std::move(cursorFiles);
  // Handles given out before keep their images; the next loads read the new files.
  for (auto it = s.loadedCursors.begin(); it != s.loadedCursors.end();)
    if (it->first >= 0x10000) it = s.loadedCursors.erase(it);
    else ++it;
}

}  // namespace pf
