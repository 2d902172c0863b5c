/*
 * Gathers window messages into a live input state and hands it to the program one frame at a time.
 * GKInputMessage updates the live half of GKInput as messages arrive; GKLatchInput copies it to
 * the frame fields and clears what must not repeat, so readers see the same values until the next
 * latch. Mouse points are relative to the GKBuffer under them, or to the main window's client area
 * when there is none, so GKForgetInputBuffer has to run while a departing buffer is still alive.
 * Cursor requests compete by priority until a GKSetCursor call with GK_CURSOR_APPLY puts the
 * winner up.
 */
#include "engine/core/input.h"

#include "engine/core/app.h"
#include "engine/core/format.h"
#include "engine/core/window.h"
#include "engine/graphics/buffer.h"
#include "pf/constants.h"
#include "pf/input.h"
#include "pf/window.h"

GKInputState GKInput;

namespace {

bool IsClientMouse(uint32_t message) { return message >= pf::WM_MOUSEFIRST && message <= pf::WM_MOUSELAST; }
bool IsNonClientMouse(uint32_t message) {
  return message >= pf::WM_NCMOUSEMOVE && message <= pf::WM_NCMBUTTONDBLCLK;
}

// The halves are signed because a captured mouse can be left of or above the window: a low word of
// 0xFFFF means x = -1.
pf::Point PointOf(intptr_t lParam) {
  return pf::Point{pf::SignedLoWord(static_cast<uintptr_t>(lParam)), pf::SignedHiWord(static_cast<uintptr_t>(lParam))};
}

// A client point of one window in client coordinates of another; unchanged
// when either is not a window.
pf::Point Convert(pf::Point p, pf::Wnd from, pf::Wnd to) {
  if (from == to) return p;
  pf::Point q = p;
  // Goes through screen coordinates. On failure p is returned, not q, which may already be half
  // converted.
  if (!pf::ClientToScreen(from, q) || !pf::ScreenToClient(to, q)) return p;
  return q;
}

int32_t OriginX(const GKBuffer* b) {
  int32_t x = 0;
  b->GetOrigin(&x, nullptr);
  return x;
}
int32_t OriginY(const GKBuffer* b) {
  int32_t y = 0;
  b->GetOrigin(nullptr, &y);
  return y;
}

// The buffer shown in the window under the point, walking the ring of
// buffers from its head; the first that holds the point wins.
GKBuffer* BufferUnder(pf::Wnd target, pf::Point p, int32_t& x, int32_t& y) {
  if (!target || !pf::IsVisible(target)) return nullptr;
  GKBuffer* b = &GKNullBuffer;
  do {
    if (b->GetWindow() == target) {
      // Adding the origin turns a client point into a buffer point: client x 10 with origin 30 is
      // buffer x 40. The 64-bit sum cannot overflow, and x and y are written only on a hit.
      const int64_t bx = static_cast<int64_t>(p.x) + OriginX(b);
      const int64_t by = static_cast<int64_t>(p.y) + OriginY(b);
      if (bx >= 0 && by >= 0 && bx < b->GetWidth() && by < b->GetHeight()) {
        x = static_cast<int32_t>(bx);
        y = static_cast<int32_t>(by);
        return b;
      }
    }
    b = b->GetNext();
  } while (b && b != &GKNullBuffer);
  return nullptr;
}

void RecomputeModifiers() {
  // The repeat bit comes from the key message, not from the keyboard state, so it must survive the
  // rebuild.
  int32_t m = GKInput.liveModifiers & GK_MOD_REPEAT;
  if (GKIsKeyDown(pf::VK_SHIFT)) m |= GK_MOD_SHIFT;
  if (GKIsKeyDown(pf::VK_CONTROL)) m |= GK_MOD_CTRL;
  if (GKIsKeyDown(pf::VK_MENU)) m |= GK_MOD_ALT;
  if (GKIsKeyDown(pf::VK_RMENU)) m |= GK_MOD_RALT;
  GKInput.liveModifiers = m;
}

void SetRepeat(intptr_t lParam) {
  if (lParam & pf::KF_REPEAT_BIT) GKInput.liveModifiers |= GK_MOD_REPEAT;
  else GKInput.liveModifiers &= ~GK_MOD_REPEAT;
}

// Stored against the buffer: back to main-window client coordinates.
void Forget(GKMousePoint& p, GKBuffer* buffer) {
  if (p.buffer != buffer) return;
  // Reverses BufferUnder (buffer x 40 less origin 30 is client x 10), then moves from the buffer's
  // window to the main one.
  pf::Point q{GKWrapSub(p.x, OriginX(buffer)), GKWrapSub(p.y, OriginY(buffer))};
  if (const pf::Wnd w = buffer->GetWindow()) q = Convert(q, w, GKMainWindow);
  p.x = q.x;
  p.y = q.y;
  p.buffer = nullptr;
}

void ForgetFrame(GKBuffer* buffer) {
  // The latched point lives in separate fields, so it goes through a temporary. The time is not
  // copied back because Forget leaves it alone.
  GKMousePoint p{GKInput.mouseX, GKInput.mouseY, GKInput.buffer, GKInput.mouseTime};
  Forget(p, buffer);
  GKInput.mouseX = p.x;
  GKInput.mouseY = p.y;
  GKInput.buffer = p.buffer;
}

}  // namespace

void GKResetInputState() { GKInput = GKInputState{}; }

// Returns 1 only when it has answered WM_SETCURSOR itself; messages it merely records return 0.
intptr_t GKInputMessage(pf::Wnd window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  GKInputState& in = GKInput;
  pf::Wnd target = window;
  pf::Point point = PointOf(lParam);

  // The engine holds the capture while it shows its own cursor, so mouse
  // messages arrive at the main window: send them back to the window under
  // the mouse.
  if ((wParam == GK_MOUSE_MOVED_BY_ENGINE || (GKMainWindow && pf::GetCapture() == GKMainWindow)) &&
      window == GKMainWindow && window != 0 && IsClientMouse(message) && point.x >= 0 && point.y >= 0) {
    pf::Wnd found = pf::ChildWindowFromPointEx(GKMainWindow, point, pf::CWP_SKIPINVISIBLE);
    if (wParam == GK_MOUSE_MOVED_BY_ENGINE) {
      // After an engine move, an active window other than the main one takes precedence over the
      // child found under the point.
      const pf::Wnd active = pf::GetActiveWindow();
      if (active && active != GKMainWindow) found = active;
    }
    if (found && found != GKMainWindow) {
      point = Convert(point, GKMainWindow, found);
      target = found;
    }
  }

  if (message == pf::WM_SETCURSOR) {
    if (!in.cursorInUse) return 0;
    pf::SetCursor(in.cursorInUse);
    return 1;
  }

  if (IsNonClientMouse(message) || IsClientMouse(message)) {
    GKMousePoint at;
    if (IsNonClientMouse(message)) {
      // Over the frame: no buffer.
      if (window != GKMainWindow) {
        // Non-client messages carry screen coordinates, so one conversion is enough here.
        pf::Point q = point;
        if (pf::ScreenToClient(GKMainWindow, q)) at.x = q.x, at.y = q.y;
        else at.x = point.x, at.y = point.y;
      }
    } else {
      int32_t x = 0, y = 0;
      if (GKBuffer* b = BufferUnder(target, point, x, y)) {
        at.x = x;
        at.y = y;
        at.buffer = b;
      } else {
        const pf::Point q = target == GKMainWindow ? point : Convert(point, target, GKMainWindow);
        at.x = q.x;
        at.y = q.y;
      }
    }
    at.time = pf::GetMessageTime();
    // Releases count as well as presses.
    if (IsClientMouse(message) && message != pf::WM_MOUSEMOVE) {
      in.lastButton = at;
      in.liveClicked = 1;
    }
    in.live = at;
  }

  int32_t* const buttons = in.liveButtons;
  switch (message) {
    case pf::WM_LBUTTONDOWN: buttons[0] = GK_BUTTON_DOWN | GK_BUTTON_PRESSED; break;
    case pf::WM_LBUTTONDBLCLK: buttons[0] = GK_BUTTON_DOWN | GK_BUTTON_DOUBLE; break;
    // Clears only the down and held bits, so a press and release between two latches still reaches
    // the frame as a press.
    case pf::WM_LBUTTONUP:
    case pf::WM_NCLBUTTONUP: buttons[0] &= ~(GK_BUTTON_DOWN | GK_BUTTON_HELD); break;
    case pf::WM_RBUTTONDOWN: buttons[1] = GK_BUTTON_DOWN | GK_BUTTON_PRESSED; break;
    case pf::WM_RBUTTONDBLCLK: buttons[1] = GK_BUTTON_DOWN | GK_BUTTON_DOUBLE; break;
    case pf::WM_RBUTTONUP:
    case pf::WM_NCRBUTTONUP: buttons[1] &= ~(GK_BUTTON_DOWN | GK_BUTTON_HELD); break;
    case pf::WM_MBUTTONDOWN: buttons[2] = GK_BUTTON_DOWN | GK_BUTTON_PRESSED; break;
    case pf::WM_MBUTTONDBLCLK: buttons[2] = GK_BUTTON_DOWN | GK_BUTTON_DOUBLE; break;
    case pf::WM_MBUTTONUP:
    case pf::WM_NCMBUTTONUP: buttons[2] &= ~(GK_BUTTON_DOWN | GK_BUTTON_HELD); break;
    case pf::WM_MOUSEWHEEL:
      // Counts wheel notches until the next latch; with a WHEEL_DELTA of 120, a high word of -240
      // adds -2.
      in.liveWheel = GKWrapAdd(in.liveWheel, pf::SignedHiWord(wParam) / pf::WHEEL_DELTA);
      break;
    case pf::WM_KEYDOWN:
    case pf::WM_SYSKEYDOWN:
      if (wParam == static_cast<uintptr_t>(pf::VK_CANCEL)) GKTrace("User break key has been pressed.");
      SetRepeat(lParam);
      // The virtual key sits above the low byte, which WM_CHAR fills in later: key 0x41 gives
      // 0x4100, then character 0x61 makes it 0x4161. A new key press drops the earlier character.
      in.keyWord = static_cast<uint32_t>(wParam & 0xFFFFFF) << 8;
      RecomputeModifiers();
      break;
    case pf::WM_KEYUP:
    case pf::WM_SYSKEYUP:
      RecomputeModifiers();
      break;
    case pf::WM_CHAR:
    case pf::WM_SYSCHAR:
      SetRepeat(lParam);
      in.keyWord = (in.keyWord & ~0xFFu) | static_cast<uint32_t>(wParam & 0xFF);
      break;
    default:
      break;
  }
  return 0;
}

void GKLatchInput() {
  GKInputState& in = GKInput;
  in.mouseX = in.live.x;
  in.mouseY = in.live.y;
  in.buffer = in.live.buffer;
  in.mouseTime = in.live.time;
  // The position carries over but the time does not, so a frame without a new mouse message has
  // mouseTime 0.
  in.live.time = 0;
  in.clicked = in.liveClicked;
  in.liveClicked = 0;
  in.wheel = in.liveWheel;
  in.liveWheel = 0;
  for (int i = 0; i < 3; ++i) {
    in.buttons[i] = in.liveButtons[i];
    // Press and double-click bits last one frame. A button kept down reads down and pressed in the
    // first frame, down and held in the following ones, and 0 after its release.
    in.liveButtons[i] &= GK_BUTTON_DOWN | GK_BUTTON_HELD;
    if (in.liveButtons[i]) in.liveButtons[i] |= GK_BUTTON_HELD;
  }
  in.character = static_cast<int32_t>(in.keyWord & 0xFF);
  in.virtualKey = static_cast<int32_t>(in.keyWord >> 8);
  in.keyWord = 0;
  in.modifiers = in.liveModifiers;
  in.liveModifiers &= ~GK_MOD_REPEAT;
}

// Drops pending keys, modifiers and buttons only. The mouse point, the wheel and the already
// latched frame stay as they are.
void GKFlushInput() {
  GKInput.keyWord = 0;
  GKInput.liveModifiers = 0;
  for (int32_t& b : GKInput.liveButtons) b = 0;
}

// Gives the latched point in coordinates of the buffer, or of the main window's client area for
// null. It removes the old origin, converts between the windows and adds the new origin; without
// both windows the middle step is skipped. The result may lie outside the buffer.
void GKGetMousePos(GKBuffer* buffer, int32_t* x, int32_t* y) {
  const GKInputState& in = GKInput;
  int32_t px = in.mouseX, py = in.mouseY;
  if (in.buffer != buffer) {
    if (in.buffer) {
      px = GKWrapSub(px, OriginX(in.buffer));
      py = GKWrapSub(py, OriginY(in.buffer));
    }
    const pf::Wnd from = in.buffer ? in.buffer->GetWindow() : GKMainWindow;
    const pf::Wnd to = buffer ? buffer->GetWindow() : GKMainWindow;
    if (from && to) {
      const pf::Point q = Convert(pf::Point{px, py}, from, to);
      px = q.x;
      py = q.y;
    }
    if (buffer) {
      px = GKWrapAdd(px, OriginX(buffer));
      py = GKWrapAdd(py, OriginY(buffer));
    }
  }
  if (x) *x = px;
  if (y) *y = py;
}

// Reads the unlatched point, which can be newer than the one GKGetMousePos uses. The coordinates
// belong to the returned buffer, or to the main window when it is null.
GKBuffer* GKGetLiveMousePos(int32_t* x, int32_t* y) {
  if (x) *x = GKInput.live.x;
  if (y) *y = GKInput.live.y;
  return GKInput.live.buffer;
}

bool GKSetMousePos(int32_t x, int32_t y) {
  if (!pf::SetCursorPos(x, y)) return false;
  pf::Point p{x, y};
  if (GKMainWindow) pf::ScreenToClient(GKMainWindow, p);
  // Feeds the move in directly, so the live point is current on return instead of waiting for the
  // queued message. The marker in wParam enables the search for the window under the point even
  // without the capture.
  GKInputMessage(GKMainWindow, pf::WM_MOUSEMOVE, GK_MOUSE_MOVED_BY_ENGINE,
                 pf::MakeLParam(static_cast<uint32_t>(p.x), static_cast<uint32_t>(p.y)));
  return true;
}

void GKForgetInputBuffer(GKBuffer* buffer) {
  if (!buffer) return;
  ForgetFrame(buffer);
  Forget(GKInput.live, buffer);
  Forget(GKInput.lastButton, buffer);
}

// Without GK_CURSOR_APPLY this only places a bid and returns 2 if id is now the pending cursor, 1
// if it was outbid. An apply returns 2, or 0 when the cursor could not be loaded.
int32_t GKSetCursor(int32_t id, int32_t priority) {
  GKInputState& in = GKInput;
  if (id == GK_CURSOR_QUERY) return in.appliedCursor != 0 ? in.appliedCursor : GK_CURSOR_QUERY;
  if (id == GK_CURSOR_PENDING) id = in.pendingCursor;
  const uint32_t bid = static_cast<uint32_t>(priority);
  // A tie goes to the later bid: cursor 5 and then cursor 7, both at priority 10, leaves 7
  // pending. The comparison is unsigned, so a negative priority outranks every non-negative one.
  if (bid >= in.pendingPriority) {
    in.pendingCursor = id;
    in.pendingPriority = bid;
  }
  if (priority != GK_CURSOR_APPLY) return id == in.pendingCursor ? 2 : 1;

  // All custom icons share one id, so a change of icon shows only in the handle.
  if (id != in.appliedCursor || (id == GK_CURSOR_CUSTOM && in.requestedIcon != in.cursorInUse)) {
    if (id == GK_CURSOR_NONE) {
      in.appliedCursor = id;
      // With no engine cursor the capture is given up, and mouse messages go straight to the
      // windows under the mouse again.
      if (GKMainWindow && pf::GetCapture() == GKMainWindow) pf::ReleaseCapture();
      in.cursorInUse = 0;
    } else {
      pf::Cursor handle = 0;
      if (id == GK_CURSOR_CUSTOM) {
        handle = in.requestedIcon;
      } else if (id == GK_CURSOR_WAIT) {
        handle = pf::LoadCursor(0, pf::IDC_WAIT);
      } else if (id == GK_CURSOR_ARROW) {
        handle = pf::LoadCursor(0, pf::IDC_ARROW);
      } else if (id > 0) {
        handle = pf::LoadCursor(GKInstance, static_cast<uint32_t>(id));
      }
      // A cursor that cannot be put up leaves the applied one as it is, so
      // the next frame's apply tries again.
      if (!handle && id != GK_CURSOR_HIDDEN) {
        in.pendingPriority = 0;
        return 0;
      }
      in.appliedCursor = id;
      in.cursorInUse = handle;
      // With a dialog box open the capture is left alone, since taking it would draw mouse
      // messages away from the dialog.
      if (!GKOpenDialogBox && GKMainWindow) pf::SetCapture(GKMainWindow);
      pf::SetCursor(handle);
    }
  }
  // Opens the next round to bids of any priority. The pending cursor itself stays, so a round
  // without bids applies the same one again.
  in.pendingPriority = 0;
  return 2;
}

int32_t GKSetCursorIcon(pf::Cursor handle, int32_t priority) {
  // Same test as in GKSetCursor, so the icon changes only together with a winning bid. It must be
  // stored before the call, because an apply reads it there.
  if (static_cast<uint32_t>(priority) >= GKInput.pendingPriority) {
    GKInput.requestedIcon = handle;
    GKSetCursor(GK_CURSOR_CUSTOM, priority);
  }
  if (!handle) return 0;
  return handle == GKInput.requestedIcon ? 2 : 1;
}

int32_t GKGetCursor() { return GKInput.appliedCursor; }

int32_t GKIsKeyDown(int32_t virtualKey) {
  // The asynchronous state follows the key itself, the other the messages this thread has taken
  // from its queue; down in either counts.
  return ((pf::GetAsyncKeyState(virtualKey) & 0x8000) || (pf::GetKeyState(virtualKey) & 0x8000)) ? 1 : 0;
}
