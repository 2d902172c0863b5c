/*
 * Creates the engine's windows, answers their messages and runs its modal dialog boxes.
 * CreateParent must succeed before CreateChild, and both fall back on the default procedures here.
 * Those hand input to GKInputMessage, let the ring of buffers paint, and turn size and scroll bar
 * messages into calls of GKScrollWindow, which keeps origin, scroll bars and child windows in
 * step. GKBufferDialogBox publishes its holder in a global before the box opens; the box's
 * initialisation binds the holder's buffer to it, and its idle messages then run and draw the
 * hotspots until the box ends.
 */
#include "engine/core/window.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/format.h"
#include "engine/core/hooks.h"
#include "engine/core/hotspot.h"
#include "engine/core/input.h"
#include "engine/graphics/buffer.h"
#include "engine/graphics/ddbuffer.h"
#include "engine/graphics/winbuffer.h"
#include "pf/constants.h"
#include "pf/gdi.h"
#include "pf/input.h"
#include "pf/time.h"

// Read when a class is registered, so a change affects only classes registered afterwards.
pf::Gdi GKClassBrush = 0;
// The innermost open engine dialog box, or 0. While it is set, cursor messages reaching
// GKDefaultWindowProc are answered by that box.
pf::Wnd GKOpenDialogBox = 0;

namespace {

bool g_registeredOnce = false;   // the very first class registration worked
int g_sizeDepth = 0;             // WM_SIZE handled inside WM_SIZE
// The original shell also kept the last client size its size handler saw;
// nothing ever read it, so it is not kept here.
GKDialogHolder* g_holder = nullptr;  // of the open engine dialog box

// The procedure's address is part of the name, so windows with the same procedure share one class
// and different procedures get different ones.
std::string ClassName(pf::WndProc proc) {
  char name[64];
  std::snprintf(name, sizeof name, "Vantor%p", reinterpret_cast<void*>(proc));
  return name;
}

bool Register(const std::string& name, pf::WndProc proc, const char* icon) {
  pf::WndClass cls;
  cls.style = pf::CS_BYTEALIGNCLIENT | pf::CS_DBLCLKS;
  cls.proc = proc;
  cls.icon = icon;
  // The engine's cursor when one is in use, else the plain arrow. The class keeps the choice made
  // at this moment.
  cls.cursor = GKInput.cursorInUse ? GKInput.cursorInUse : pf::LoadCursor(0, pf::IDC_ARROW);
  cls.brush = GKClassBrush;
  cls.menu = "ProgramMenu";
  cls.name = name.c_str();
  return pf::RegisterClass(cls);
}

pf::Rect ClientRect(pf::Wnd w) {
  pf::Rect r;
  pf::GetClientRect(w, r);
  return r;
}

// The window buffer shown in a window that does not scale to it (those scroll).
GKWinBuffer* ScrollingBuffer(pf::Wnd w) {
  GKWinBuffer* b = GKFindWindowBuffer(w);
  return (b && !(b->GetFlags() & GK_SCALE_TO_PARENT)) ? b : nullptr;
}

// Unbinds every window or screen buffer shown in w. The buffers form a ring through GKNullBuffer;
// they are collected first, so that SetWindow cannot disturb the walk.
void DetachBuffers(pf::Wnd w) {
  std::vector<GKBuffer*> bound;
  GKBuffer* b = &GKNullBuffer;
  do {
    if (b->GetWindow() == w) bound.push_back(b);
    b = b->GetNext();
  } while (b && b != &GKNullBuffer);
  for (GKBuffer* x : bound) {
    if (x->GetKind() == GK_BUFFER_WINDOW) static_cast<GKWinBuffer*>(x)->SetWindow(0);
    else if (x->GetKind() == GK_BUFFER_SCREEN) static_cast<GKWinDDBuffer*>(x)->SetWindow(0);
  }
}

void RealizeBufferPalette(pf::Wnd w) {
  if (GKWinBuffer* b = GKFindWindowBuffer(w)) b->RealizePalette(0);
}

// Sends the message to all descendants, each child before its own children. The handles are copied
// first because a handler may destroy or reorder windows, and IsWindow then skips a child that has
// gone.
void ForChildren(pf::Wnd parent, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  std::vector<pf::Wnd> children;
  for (pf::Wnd c = pf::GetTopWindow(parent); c; c = pf::GetNextWindow(c)) children.push_back(c);
  for (pf::Wnd c : children) {
    if (!pf::IsWindow(c)) continue;
    pf::SendMessage(c, message, wParam, lParam);
    ForChildren(c, message, wParam, lParam);
  }
}

// Double clicks count as presses, in the client area as well as on the frame, so either kind
// raises the window.
bool IsButtonDown(uint32_t m) {
  return m == pf::WM_LBUTTONDOWN || m == pf::WM_RBUTTONDOWN || m == pf::WM_MBUTTONDOWN ||
         m == pf::WM_LBUTTONDBLCLK || m == pf::WM_RBUTTONDBLCLK || m == pf::WM_MBUTTONDBLCLK ||
         m == pf::WM_NCLBUTTONDOWN || m == pf::WM_NCRBUTTONDOWN || m == pf::WM_NCMBUTTONDOWN ||
         m == pf::WM_NCLBUTTONDBLCLK || m == pf::WM_NCRBUTTONDBLCLK || m == pf::WM_NCMBUTTONDBLCLK;
}
bool IsNonClientMouse(uint32_t m) { return m >= pf::WM_NCMOUSEMOVE && m <= pf::WM_NCMBUTTONDBLCLK; }
bool IsInput(uint32_t m) {
  return (m >= pf::WM_MOUSEFIRST && m <= pf::WM_MOUSEWHEEL) || IsNonClientMouse(m) || m == pf::WM_KEYDOWN ||
         m == pf::WM_KEYUP || m == pf::WM_CHAR || m == pf::WM_SYSKEYDOWN || m == pf::WM_SYSKEYUP ||
         m == pf::WM_SYSCHAR;
}

void HandleSize(pf::Wnd w, uintptr_t kind) {
  GKWinBuffer* b = ScrollingBuffer(w);
  if (!b) return;
  // The ranges are the buffer size less the client size. A side whose scroll
  // bar would vanish counts at full size: the layer's scroll bars are stored,
  // never drawn, and take no room from the client area, so the client size is
  // that full size already.
  const pf::Rect client = ClientRect(w);
  int32_t ox = 0, oy = 0;
  b->GetOrigin(&ox, &oy);
  // An 800 pixel wide buffer in a 640 pixel wide client gets the range 0 to 160; a client at least
  // as large as the buffer gets 0 to 0.
  pf::SetScrollRange(w, pf::SB_HORZ, 0, std::max(0, b->GetWidth() - client.right), false);
  pf::SetScrollRange(w, pf::SB_VERT, 0, std::max(0, b->GetHeight() - client.bottom), false);
  // Setting the present origin again looks idle but clamps it to the new ranges: with a range of
  // 160, an origin of 200 becomes 160. It also repaints the window.
  GKScrollWindow(w, GK_SCROLL_X_ABSOLUTE | GK_SCROLL_Y_ABSOLUTE | GK_SCROLL_KEEP_RANGES, ox, oy);
  // Kept for WM_GETMINMAXINFO, which takes a child's maximized position from this rectangle.
  if (kind == pf::SIZE_MAXIMIZED && GKMainWindow && pf::GetParent(w) == GKMainWindow) {
    pf::Rect r;
    if (pf::GetWindowRect(w, r)) pf::SetRestoreRect(w, r);
  }
}

// Translates a scroll bar code into one GKScrollWindow call. No limits are checked here, since
// GKScrollWindow clamps: a page down near the end simply stops at the end.
void HandleScrollBar(pf::Wnd w, uint32_t message, uintptr_t wParam) {
  const bool horizontal = message == pf::WM_HSCROLL;
  const pf::Rect client = ClientRect(w);
  const int32_t page = horizontal ? client.right : client.bottom;
  const int32_t thumb = static_cast<int32_t>(pf::HiWord(wParam));
  int32_t delta = 0, to = 0;
  bool absolute = false;
  switch (pf::LoWord(wParam)) {
    case pf::SB_LINEUP: delta = -16; break;
    case pf::SB_LINEDOWN: delta = 16; break;
    case pf::SB_PAGEUP: delta = -page; break;
    case pf::SB_PAGEDOWN: delta = page; break;
    case pf::SB_THUMBPOSITION:
    case pf::SB_THUMBTRACK: absolute = true, to = thumb; break;
    case pf::SB_TOP: absolute = true, to = 0; break;
    // Relies on the clamp in GKScrollWindow to become the end of the range.
    case pf::SB_BOTTOM: absolute = true, to = GK_SCROLL_END; break;
    default: return;
  }
  const uint32_t mode = horizontal ? (absolute ? GK_SCROLL_X_ABSOLUTE : GK_SCROLL_X_RELATIVE)
                                   : (absolute ? GK_SCROLL_Y_ABSOLUTE : GK_SCROLL_Y_RELATIVE);
  const int32_t v = absolute ? to : delta;
  // The other axis gets 0 but no mode bit, so its origin stays where it is.
  GKScrollWindow(w, mode, horizontal ? v : 0, horizontal ? 0 : v);
}

}  // namespace

// ---- Creation -------------------------------------------------------------------------

pf::Wnd GKWindow::CreateParent(const char* title, pf::WndProc proc, uint32_t style, int32_t x, int32_t y,
                               int32_t width, int32_t height) {
  // The one-window rule rests on GKMainWindow, which WM_DESTROY clears, so a new parent can be
  // created after the old one is gone.
  if (GKMainWindow) {
    GKTrace("GKWindow::CreateParent: Only one parent window can be created!");
    return 0;
  }
  if (!proc) proc = GKDefaultWindowProc;
  const uint32_t extra = pf::WS_CLIPSIBLINGS | pf::WS_CLIPCHILDREN | 0x1000;
  // The forced bits are taken out before the test for 0, so a style made of nothing else still
  // gets the default. They are put back at CreateWindowEx.
  style &= ~extra;
  if (style == 0) style = 0x10FF0000;
  // A maximized or minimized style overrides the show command; with both set, minimized wins
  // because it is tested last.
  if (style & pf::WS_MAXIMIZE) GKShowCommand = pf::SW_SHOWMAXIMIZED;
  if (style & pf::WS_MINIMIZE) GKShowCommand = pf::SW_MINIMIZE;

  const int32_t screenW = pf::GetSystemMetric(pf::Metric::ScreenWidth);
  const int32_t screenH = pf::GetSystemMetric(pf::Metric::ScreenHeight);
  if (width == 0) width = screenW;
  if (height == 0) height = screenH;
  int32_t frameX, frameY;
  // The frame thickness depends on the border style. The thick frame is tested first and so
  // decides when both bits are set.
  if (style & pf::WS_THICKFRAME) {
    frameX = pf::GetSystemMetric(pf::Metric::FrameWidth);
    frameY = pf::GetSystemMetric(pf::Metric::FrameHeight);
  } else if (style & pf::WS_DLGFRAME) {
    frameX = pf::GetSystemMetric(pf::Metric::DlgFrameWidth);
    frameY = pf::GetSystemMetric(pf::Metric::DlgFrameHeight);
  } else {
    frameX = pf::GetSystemMetric(pf::Metric::BorderWidth);
    frameY = pf::GetSystemMetric(pf::Metric::BorderHeight);
  }
  // The program ships no menu: "ProgramMenu" loads as nothing, so no menu height.
  const int32_t caption = (style & pf::WS_CAPTION) == pf::WS_CAPTION ? pf::GetSystemMetric(pf::Metric::CaptionHeight) : 0;
  // Width and height are those of the client area. 640 x 480 with a frame of 4 and a caption of 20
  // gives an outer size of 648 x 508.
  const int32_t outerW = width + 2 * frameX;
  const int32_t outerH = height + 2 * frameY + caption;
  // A given position is that of the client area too: x = 100 with a frame of 4 puts the outer edge
  // at 96. Centring uses the outer size, so a 648 wide window on a 1024 wide screen starts at 188.
  x = x == GK_CENTRE ? (screenW - outerW) / 2 : x - frameX;
  y = y == GK_CENTRE ? (screenH - outerH) / 2 : y - frameY - caption;

  std::string name;
  if (const char* remembered = GKMainWindowClassName()) {
    // Copied into the string before the remembered name is forgotten. It serves for one creation
    // only.
    name = remembered;
    GKForgetMainWindowClassName();
  } else {
    name = ClassName(proc);
  }
  // A failure counts only until one registration has worked. After that the class is taken to
  // exist already and creation goes on.
  if (Register(name, proc, "ApplicationIcon")) {
    g_registeredOnce = true;
  } else if (!g_registeredOnce) {
    GKTrace("GKWindow::CreateParent: Unable to register the window class!");
    return 0;
  }
  const pf::Wnd w = pf::CreateWindowEx(0, name.c_str(), title ? title : "", style | extra, x, y, outerW, outerH, 0, 0,
                                       nullptr);
  if (!w) {
    GKTrace("GKWindow::CreateParent: Unable to create the window!");
    return 0;
  }
  // Set only now, so messages handled during creation still see it as 0. Showing the window comes
  // last, when the handle and the scroll ranges are in place.
  GKMainWindow = w;
  GKAccelerators = 0;  // no accelerator table is shipped
  pf::SetScrollRange(w, pf::SB_HORZ, 0, 0, false);
  pf::SetScrollRange(w, pf::SB_VERT, 0, 0, false);
  pf::ShowWindow(w, GKShowCommand);
  return w;
}

pf::Wnd GKWindow::CreateChild(const char* title, pf::WndProc proc, uint32_t style, int32_t x, int32_t y,
                              int32_t width, int32_t height) {
  if (!GKMainWindow) {
    GKTrace("GKWindow::CreateChild:  A parent window must be created first!");
    return 0;
  }
  if (!proc) proc = GKDefaultChildWindowProc;
  // Must be read before the mask, which removes the popup bit along with the bits that are added
  // again below.
  const bool popup = (style & pf::WS_POPUP) != 0;
  style &= 0x39FFEFFF;
  if (style == 0) style = 0x10C80000;
  style |= (popup ? pf::WS_POPUP : pf::WS_CHILD) | pf::WS_CLIPSIBLINGS | pf::WS_CLIPCHILDREN | 0x1000;

  const pf::Rect mainClient = ClientRect(GKMainWindow);
  // Positions are relative to the main window's client area: a 300 wide child in an 800 wide
  // client is centred at 250. A popup is placed on the screen, hence the conversion.
  if (x == GK_CENTRE) x = (mainClient.right - width) / 2;
  if (y == GK_CENTRE) y = (mainClient.bottom - height) / 2;
  pf::Point at{x, y};
  if (popup) pf::ClientToScreen(GKMainWindow, at);
  pf::Rect r{at.x, at.y, at.x + width, at.y + height};
  // Grows the rectangle by frame and caption, so that width and height remain the client size.
  pf::AdjustWindowRect(r, style, false);

  const std::string name = ClassName(proc);
  Register(name, proc, "ChildIcon");  // an existing class serves as well
  // Created hidden whatever the style says; it is shown at the end, once its ranges and its place
  // in the order are set.
  const pf::Wnd w = pf::CreateWindowEx(0, name.c_str(), title ? title : "", style & ~pf::WS_VISIBLE, r.left, r.top,
                                       r.right - r.left, r.bottom - r.top, GKMainWindow, 0, nullptr);
  if (!w) {
    GKTrace("GKWindow::CreateChild: Unable to create the window!");
    return 0;
  }
  pf::SetScrollRange(w, pf::SB_HORZ, 0, 0, false);
  pf::SetScrollRange(w, pf::SB_VERT, 0, 0, false);
  pf::SendMessage(w, pf::WM_NCACTIVATE, 1, 0);
  pf::BringWindowToTop(w);
  if (style & pf::WS_VISIBLE) pf::ShowWindow(w, pf::SW_SHOWNORMAL);
  return w;
}

// The result is 0 on every path, so a caller can clear its handle with it. Detaching after the
// destruction also covers windows whose own procedure did not do it.
pf::Wnd GKDestroyWindow(pf::Wnd window) {
  if (!window) return 0;
  pf::DestroyWindow(window);
  DetachBuffers(window);
  return 0;
}

// ---- Default procedures -----------------------------------------------------------------

intptr_t GKDefaultWindowProc(pf::Wnd window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // These messages bypass the engine entirely and must be sorted out before the input test.
  if ((message >= pf::WM_DEFAULTONLY_FIRST && message <= pf::WM_DEFAULTONLY_LAST) ||
      message == pf::WM_DEFAULTONLY_EXTRA)
    return pf::DefWindowProc(window, message, wParam, lParam);

  if (IsInput(message)) {
    // The window is raised before the engine sees the press, so the handler already finds it on
    // top.
    if (IsButtonDown(message)) {
      pf::BringWindowToTop(window);
      RealizeBufferPalette(window);
    }
    GKInputMessage(window, message, wParam, lParam);
    // Non-client messages also drive the layer's caption drag and close box.
    return IsNonClientMouse(message) ? pf::DefWindowProc(window, message, wParam, lParam) : 0;
  }

  switch (message) {
    case pf::WM_DESTROY: {
      DetachBuffers(window);
      // Losing the main window ends the program's message loop. For other windows the next sibling
      // is raised and its palette realized.
      if (window == GKMainWindow) {
        pf::PostQuitMessage(0);
        GKMainWindow = 0;
        return 0;
      }
      if (window == GKModelessDialog) GKModelessDialog = 0;
      if (const pf::Wnd next = pf::GetNextWindow(window)) {
        pf::BringWindowToTop(next);
        RealizeBufferPalette(next);
      }
      break;
    }
    case pf::WM_SIZE:
      if (wParam == pf::SIZE_RESTORED || wParam == pf::SIZE_MAXIMIZED) {
        if (ScrollingBuffer(window)) {
          // Work inside HandleSize can cause another WM_SIZE. The nested one is swallowed, so the
          // ranges are computed once per outer change.
          if (g_sizeDepth == 0) {
            ++g_sizeDepth;
            HandleSize(window, wParam);
            --g_sizeDepth;
          }
          return 0;
        }
        if (GKWinBuffer* b = GKFindWindowBuffer(window)) b->ShowAll();
      }
      break;
    case pf::WM_PAINT: {
      pf::PaintInfo info;
      const pf::Dc dc = pf::BeginPaint(window, info);
      // Every buffer in the ring is offered the paint with the window and its device context,
      // starting with GKNullBuffer itself, which is why the loop tests at the end.
      GKBuffer* b = &GKNullBuffer;
      do {
        b->Paint(window, dc);
        b = b->GetNext();
      } while (b && b != &GKNullBuffer);
      pf::EndPaint(window, info);
      return 0;
    }
    case pf::WM_ACTIVATEAPP:
      // Children do not get WM_ACTIVATEAPP themselves; they receive WM_ACTIVATE with the same
      // wParam. On leaving, films and sounds are stopped first and sound is then paused, which the
      // return undoes.
      ForChildren(window, pf::WM_ACTIVATE, wParam, lParam);
      if (wParam) {
        GKHooks.pauseSound(-1, 0);
      } else {
        GKHooks.stopAllAvi();
        GKHooks.stopSound(-1);
        GKHooks.pauseSound(-1, 1);
      }
      break;
    case pf::WM_SETCURSOR:
      // An open dialog box answers for the cursor even over other windows. A result of 1 keeps the
      // default handling from setting the class cursor.
      if (GKOpenDialogBox) {
        if (GKDefaultDialogProc(GKOpenDialogBox, message, wParam, lParam)) return 1;
      } else if (GKInputMessage(window, message, wParam, lParam)) {
        return 1;  // the engine's cursor stays up
      }
      break;
    case pf::WM_GETMINMAXINFO:
      if (GKWinBuffer* b = ScrollingBuffer(window)) {
        auto* info = reinterpret_cast<pf::MinMaxInfo*>(lParam);
        const uint32_t style = pf::GetStyle(window);
        // The largest outer size is the buffer plus the frame, so the window cannot be dragged
        // beyond its picture: an 800 wide buffer with a frame of 4 allows 808.
        int32_t w = b->GetWidth() + 2 * pf::GetSystemMetric(pf::Metric::FrameWidth);
        int32_t h = b->GetHeight() + 2 * pf::GetSystemMetric(pf::Metric::FrameHeight);
        if ((style & pf::WS_CAPTION) == pf::WS_CAPTION) h += pf::GetSystemMetric(pf::Metric::CaptionHeight);
        // The menu height and border of a top-level window with a menu do not
        // apply: the layer shows no menus.
        info->maxTrackSize = pf::Point{w, h};
        pf::Rect restore;
        if (GKMainWindow && pf::GetParent(window) == GKMainWindow && pf::GetRestoreRect(window, restore))
          info->maxPosition = pf::Point{restore.left, restore.top};
        return 0;
      }
      break;
    case pf::WM_NCHITTEST: {
      const intptr_t hit = pf::DefWindowProc(window, message, wParam, lParam);
      // Without a system menu the close box must not react, so a hit on it is reported as nowhere.
      return (hit == pf::HTCLOSE && !(pf::GetStyle(window) & pf::WS_SYSMENU)) ? 0 : hit;
    }
    case pf::WM_COMMAND:
      GKHooks.editParentMessage(window, message, wParam, lParam);
      GKHooks.windowCommand(wParam);
      break;
    case pf::WM_CTLCOLOREDIT:
      if (const intptr_t brush = GKHooks.editParentMessage(window, message, wParam, lParam)) return brush;
      break;
    case pf::WM_SYSCOMMAND:
      // The low four bits of wParam belong to the system and are masked off before comparing.
      // Maximizing is refused when the client already shows the whole buffer.
      if ((wParam & pf::SC_MASK) == pf::SC_MAXIMIZE) {
        if (GKWinBuffer* b = ScrollingBuffer(window)) {
          const pf::Rect client = ClientRect(window);
          if (client.right >= b->GetWidth() && client.bottom >= b->GetHeight()) return 0;
        }
      }
      break;
    case pf::WM_HSCROLL:
    case pf::WM_VSCROLL:
      HandleScrollBar(window, message, wParam);
      return 0;
    case pf::WM_ENTERIDLE:
      // Here lParam is the dialog that waits. The message is posted on to it with its own handle,
      // which GKDefaultDialogProc checks for. Posting rather than sending lets the dialog's loop
      // pick it up in turn.
      if (wParam == 0 && static_cast<pf::Wnd>(lParam) != window && lParam != 0)
        pf::PostMessage(static_cast<pf::Wnd>(lParam), pf::WM_ENTERIDLE, 0, lParam);
      return 0;
    case pf::WM_PALETTECHANGED:
      // The window's own palette change is ignored; answering it would realize the palette again
      // and could go round without end.
      if (static_cast<pf::Wnd>(wParam) == window) break;
      [[fallthrough]];
    case pf::WM_QUERYNEWPALETTE: {
      const pf::Dc dc = pf::gdi::GetDC(window);
      uint32_t changed = 0;
      if (dc) {
        if (GKPaletteHandle) pf::gdi::SelectPalette(dc, GKPaletteHandle, false);
        changed = pf::gdi::RealizePalette(dc);
        pf::gdi::ReleaseDC(window, dc);
      }
      // Colours were remapped, so the window and its direct children are redrawn.
      if (changed) {
        pf::InvalidateRect(window, nullptr, true);
        for (pf::Wnd c = pf::GetTopWindow(window); c; c = pf::GetNextWindow(c)) pf::InvalidateRect(c, nullptr, true);
      }
      return 1;
    }
    case pf::GKWM_NOTIFY:
      return lParam;
    case pf::GKWM_SCROLL:
      // The mode travels in wParam, x in the low word of lParam and y in the high word.
      GKScrollWindow(window, static_cast<uint32_t>(wParam), static_cast<int32_t>(pf::LoWord(lParam)),
                     static_cast<int32_t>(pf::HiWord(lParam)));
      return 0;
    case pf::GKWM_PROGRESS:
      return GKModelessDialog ? pf::SendMessage(GKModelessDialog, message, wParam, lParam) : 0;
    default:
      break;
  }
  return pf::DefWindowProc(window, message, wParam, lParam);
}

// Lets a child's caption follow activation. The wParam may come from WM_ACTIVATEAPP by way of
// ForChildren, where 1 on entering equals WA_ACTIVE. Everything else goes to GKDefaultWindowProc.
intptr_t GKDefaultChildWindowProc(pf::Wnd window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == pf::WM_ACTIVATE) {
    pf::SendMessage(window, pf::WM_NCACTIVATE, pf::LoWord(wParam) == pf::WA_ACTIVE ? 1 : 0, 0);
    return pf::DefWindowProc(window, message, wParam, lParam);
  }
  return GKDefaultWindowProc(window, message, wParam, lParam);
}

// ---- Scrolling and queries ----------------------------------------------------------------

void GKScrollWindow(pf::Wnd window, uint32_t mode, int32_t x, int32_t y) {
  // The one place where a buffer's origin follows scrolling: it settles the ranges, clamps the new
  // origin, sets the bars, moves the children and repaints. A window without a window buffer is
  // left alone.
  GKWinBuffer* b = GKFindWindowBuffer(window);
  if (!b) return;
  const pf::Rect client = ClientRect(window);
  int32_t rangeX = std::max(0, b->GetWidth() - client.right);
  int32_t rangeY = std::max(0, b->GetHeight() - client.bottom);
  // Either the stored ranges are trusted, as HandleSize has just set them, or they are computed
  // from the present sizes and stored.
  if (mode & GK_SCROLL_KEEP_RANGES) {
    int lo = 0, hi = 0;
    if (pf::GetScrollRange(window, pf::SB_HORZ, lo, hi)) rangeX = std::max(0, hi);
    if (pf::GetScrollRange(window, pf::SB_VERT, lo, hi)) rangeY = std::max(0, hi);
  } else {
    pf::SetScrollRange(window, pf::SB_HORZ, 0, rangeX, false);
    pf::SetScrollRange(window, pf::SB_VERT, 0, rangeY, false);
  }
  int32_t ox = 0, oy = 0;
  b->GetOrigin(&ox, &oy);
  // In 64 bits, so origin plus offset cannot overflow before the clamp: 100 moved by -160 gives
  // -60 and ends at 0. With both bits of an axis set, the absolute one wins.
  int64_t nx = ox, ny = oy;
  if (mode & GK_SCROLL_X_RELATIVE) nx = static_cast<int64_t>(ox) + x;
  if (mode & GK_SCROLL_X_ABSOLUTE) nx = x;
  if (mode & GK_SCROLL_Y_RELATIVE) ny = static_cast<int64_t>(oy) + y;
  if (mode & GK_SCROLL_Y_ABSOLUTE) ny = y;
  const int32_t newX = static_cast<int32_t>(std::clamp<int64_t>(nx, 0, rangeX));
  const int32_t newY = static_cast<int32_t>(std::clamp<int64_t>(ny, 0, rangeY));
  pf::SetScrollPos(window, pf::SB_HORZ, newX, newX != ox);
  pf::SetScrollPos(window, pf::SB_VERT, newY, newY != oy);
  const int32_t dx = newX - ox, dy = newY - oy;
  b->SetOrigin(newX, newY);
  // Children move against the origin to keep their place on the picture: scrolling from 0 to 50
  // moves them 50 to the left. The list is copied before any window moves.
  if (dx || dy) {
    std::vector<pf::Wnd> children;
    for (pf::Wnd c = pf::GetTopWindow(window); c; c = pf::GetNextWindow(c)) children.push_back(c);
    for (pf::Wnd c : children) {
      pf::Rect r;
      if (pf::GetWindowRect(c, r)) pf::MoveWindow(c, r.left - dx, r.top - dy, r.right - r.left, r.bottom - r.top, true);
    }
  }
  // Done even when the origin has not changed, since a resize also comes through here.
  // UpdateWindow paints at once instead of waiting for the queue.
  pf::InvalidateRect(window, nullptr, false);
  pf::UpdateWindow(window);
}

// Gives the client size, and for a child the parent's client origin as seen from the window: a
// child whose client area starts at (30, 20) gets x = -30, y = -20. On failure out is untouched.
bool GKGetClientRectInParent(pf::Wnd window, GKRect& out) {
  pf::Rect client;
  if (!pf::GetClientRect(window, client)) return false;
  out = GKRect(0, 0, client.right, client.bottom);
  const pf::Wnd parent = pf::GetParent(window);
  if (parent && (pf::GetStyle(window) & pf::WS_CHILD)) {
    pf::Point p{0, 0};
    pf::ClientToScreen(window, p);
    pf::ScreenToClient(parent, p);
    out.x = -p.x;
    out.y = -p.y;
  }
  return true;
}

// Searches direct children only, from the top down, and returns the first that passes both tests,
// or 0. A null class name or text skips its test; case is ignored.
pf::Wnd GKFindChildWindow(pf::Wnd window, const char* className, const char* text) {
  char buffer[256];
  for (pf::Wnd c = pf::GetTopWindow(window); c; c = pf::GetNextWindow(c)) {
    if (className) {
      pf::GetClassName(c, buffer, sizeof buffer);
      if (!pf::EqualNoCase1252(buffer, className)) continue;
    }
    if (text) {
      pf::GetWindowText(c, buffer, sizeof buffer);
      if (!pf::EqualNoCase1252(buffer, text)) continue;
    }
    return c;
  }
  return 0;
}

int GKMessageBoxPrintf(uint32_t type, const char* caption, const char* format, ...) {
  // Formatted whole, however long the texts put into it are.
  std::string text;
  if (format) {
    va_list args;
    va_start(args, format);
    // The measuring call uses up args, so the second pass needs its own copy, made beforehand.
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0) {
      // One byte more for the terminator that vsnprintf writes, cut off again afterwards: "abc" is
      // 3, then 4, then 3. A null format or a failed measurement leaves the text empty.
      text.resize(static_cast<size_t>(n) + 1);
      std::vsnprintf(text.data(), text.size(), format, again);
      text.resize(static_cast<size_t>(n));
    }
    va_end(again);
  }
  return pf::MessageBox(GKMainWindow, text.c_str(), caption ? caption : "", type);
}

// ---- Engine dialog boxes --------------------------------------------------------------------

namespace {

uint32_t g_lastIdle = 0;  // when the open dialog box last ran its hotspots

bool IsKey(uint32_t m) {
  return m == pf::WM_KEYDOWN || m == pf::WM_KEYUP || m == pf::WM_CHAR || m == pf::WM_SYSKEYDOWN ||
         m == pf::WM_SYSKEYUP || m == pf::WM_SYSCHAR;
}

// Stands in front of the dialog's previous procedure, which InitDialog saved as a window property.
// Keys end here; most other messages go on to that procedure.
intptr_t GKDialogSubclassProc(pf::Wnd dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  const auto old = reinterpret_cast<pf::WndProc>(pf::GetProp(dialog, "GearkitDefaultDialogProc"));
  switch (message) {
    case pf::WM_ACTIVATE:
      // A box without controls has a stub child to hold the focus, so the keyboard still reaches
      // it.
      if (const pf::Wnd stub = static_cast<pf::Wnd>(pf::GetProp(dialog, "StubWnd"))) pf::SetFocus(stub);
      break;
    case pf::WM_SETFOCUS:
      if (wParam == 0) return 0;
      break;
    case pf::WM_ACTIVATEAPP:
      GKDefaultWindowProc(dialog, message, wParam, lParam);
      break;
    case pf::WM_GETDLGCODE:
      return pf::DLGC_WANTALLKEYS | pf::DLGC_WANTCHARS;
    case pf::WM_DESTROY:
      // The box may already have left its loop, and its procedure with it.
      DetachBuffers(dialog);
      if (GKModelessDialog == dialog) GKModelessDialog = 0;
      break;
    default:
      if (IsKey(message)) {
        GKInputMessage(dialog, message, wParam, lParam);
        // Bit 29 of lParam is set while Alt is held, so Alt+Enter does not close the box. Return
        // and Escape become GKWM_NOTIFY, which GKDefaultDialogProc turns into the results 1 and 2.
        if ((message == pf::WM_KEYDOWN || message == pf::WM_SYSKEYDOWN) && !(lParam & (intptr_t{1} << 29))) {
          if (wParam == static_cast<uintptr_t>(pf::VK_RETURN)) pf::SendMessage(dialog, pf::GKWM_NOTIFY, 1, 0);
          if (wParam == static_cast<uintptr_t>(pf::VK_ESCAPE)) pf::SendMessage(dialog, pf::GKWM_NOTIFY, 2, 0);
        }
        return 0;
      }
      break;
  }
  return old ? pf::CallWindowProc(old, dialog, message, wParam, lParam) : pf::DefWindowProc(dialog, message, wParam, lParam);
}

// The keyboard stub gives its keys to the dialog.
intptr_t StubProc(pf::Wnd stub, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // WM_GETDLGCODE goes along with the keys, so the stub claims all keys just as the dialog does;
  // otherwise dialog handling would take some of them for navigation.
  if (IsKey(message) || message == pf::WM_GETDLGCODE) return GKDialogSubclassProc(pf::GetParent(stub), message, wParam, lParam);
  const auto old = reinterpret_cast<pf::WndProc>(pf::GetProp(stub, "GearkitDefaultDialogProc"));
  return old ? pf::CallWindowProc(old, stub, message, wParam, lParam) : pf::DefWindowProc(stub, message, wParam, lParam);
}

void InitDialog(pf::Wnd dialog) {
  pf::SetFocus(dialog);
  // SetWindowProc hands back the procedure it replaces. It must be kept, since the subclass
  // procedure passes unhandled messages to it.
  pf::SetProp(dialog, "GearkitDefaultDialogProc", reinterpret_cast<intptr_t>(pf::SetWindowProc(dialog, GKDialogSubclassProc)));
  if (!pf::GetTopWindow(dialog)) {
    // One pixel in size and not visible; it exists only to take the focus.
    const pf::Wnd stub = pf::CreateWindowEx(0, "STATIC", "", pf::WS_CHILD, 0, 0, 1, 1, dialog, 0, nullptr);
    if (stub) {
      pf::SetProp(stub, "GearkitDefaultDialogProc", reinterpret_cast<intptr_t>(pf::SetWindowProc(stub, StubProc)));
      pf::SetProp(dialog, "StubWnd", static_cast<intptr_t>(stub));
    }
  }
  if (g_holder) {
    if (GKWinBuffer* b = g_holder->GetDialogBuffer()) {
      b->SetWindow(dialog);
      // Dirty tracking pairs with the FlushDirty in DialogIdle, which brings the changed areas to
      // the screen on each idle step.
      b->SetFlags(GK_DIRTY_TRACKING);
      b->Clear(0);
      // Around the buffer, keeping the dialog's centre.
      pf::Rect r, client;
      pf::GetWindowRect(dialog, r);
      pf::GetClientRect(dialog, client);
      // Frame size is window less client, to which the buffer is added. A 210 wide window with a
      // 200 wide client and a 320 wide buffer becomes 330 wide; at 100 to 310 it moves to 40, and
      // its centre stays at 205.
      const int32_t w = r.right - r.left + b->GetWidth() - client.right;
      const int32_t h = r.bottom - r.top + b->GetHeight() - client.bottom;
      pf::MoveWindow(dialog, (r.left + r.right - w) / 2, (r.top + r.bottom - h) / 2, w, h, true);
    }
  }
  GKOpenDialogBox = dialog;
}

// One step of the open box: hotspots run first, then are drawn, then the changes are flushed. A
// hotspot may close the box, so it is checked again before any drawing.
void DialogIdle(pf::Wnd dialog) {
  uint32_t min = g_holder ? g_holder->GetDialogGroup() : 0;
  GKProcessHotspots(min);
  if (!pf::IsWindow(dialog) || !pf::IsVisible(dialog)) return;
  GKDrawHotspots(0, 0);
  if (g_holder)
    if (GKWinBuffer* b = g_holder->GetDialogBuffer()) b->FlushDirty(1);
}

}  // namespace

// Works as a dialog procedure: a result other than 0 says the message was handled. Custom
// procedures given to GKBufferDialogBox replace it and must do its work or pass messages on to it.
intptr_t GKDefaultDialogProc(pf::Wnd dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == pf::WM_COMMAND || message == pf::WM_CTLCOLOREDIT) {
    if (const intptr_t brush = GKHooks.editParentMessage(dialog, message, wParam, lParam)) return brush;
  }
  switch (message) {
    case pf::WM_INITDIALOG:
      InitDialog(dialog);
      return 1;
    case pf::WM_ACTIVATE:
      GKModelessDialog = dialog;
      return 0;
    case pf::WM_PAINT:
      return GKDefaultWindowProc(dialog, message, wParam, lParam), 1;
    case pf::WM_ERASEBKGND:
      // With a holder the buffer fills the client area, so claiming the erase avoids a flash of
      // background.
      return g_holder ? 1 : 0;
    case pf::WM_CLOSE:
      // Without a system menu the close request is swallowed and the box stays open.
      if (pf::GetStyle(dialog) & pf::WS_SYSMENU) pf::EndDialog(dialog, static_cast<intptr_t>(wParam));
      return 1;
    case pf::WM_GETDLGCODE:
      return pf::DLGC_WANTALLKEYS;
    case pf::WM_SETCURSOR: {
      // The cursor message carries the mouse message that follows it.
      GKInputMessage(dialog, message, wParam, lParam);
      const uint32_t mouse = pf::HiWord(static_cast<uintptr_t>(lParam));
      pf::Point p;
      // The position is asked for afresh, because lParam holds the hit code and message number
      // here, not coordinates.
      if (mouse >= pf::WM_MOUSEFIRST && mouse <= pf::WM_MOUSELAST && pf::GetCursorPos(p) && pf::ScreenToClient(dialog, p))
        GKInputMessage(dialog, mouse, 0, pf::MakeLParam(static_cast<uint32_t>(p.x), static_cast<uint32_t>(p.y)));
      return GKInput.cursorInUse ? 1 : 0;
    }
    case pf::GKWM_NOTIFY:
      pf::EndDialog(dialog, static_cast<intptr_t>(wParam));
      // The result must not be 0, which would mean unhandled, so an lParam of 0 becomes 1.
      return lParam ? lParam : 1;
    case pf::WM_ENTERIDLE:
      if (static_cast<pf::Wnd>(lParam) == dialog) {
        // At most every 50 ms: the wait is where time passes while the box is open.
        const uint32_t now = pf::TimeMs();
        // Last run at 1000 and now 1020 waits until 1050. The unsigned difference survives the
        // clock's wrap; 0 marks a box that has not idled yet and does not wait.
        if (g_lastIdle != 0 && now - g_lastIdle < 50) pf::IdleUntil(g_lastIdle + 50);
        g_lastIdle = pf::TimeMs();
        // Input is latched before the idle step, so the hotspots work on its current state. The
        // step is sent as a message, which lets a custom procedure answer it in its own way.
        GKLatchInput();
        pf::SendMessage(dialog, pf::GKWM_IDLE, 0, 0);
      }
      return 1;
    case pf::GKWM_IDLE:
      DialogIdle(dialog);
      return 1;
    case pf::WM_DESTROY: {
      DetachBuffers(dialog);
      if (GKModelessDialog == dialog) GKModelessDialog = 0;
      if (const pf::Wnd parent = pf::GetParent(dialog)) {
        if (const pf::Wnd top = pf::GetTopWindow(parent)) pf::BringWindowToTop(top);
        RealizeBufferPalette(parent);
      }
      return 0;
    }
    case pf::WM_QUERYNEWPALETTE:
    case pf::WM_PALETTECHANGED:
      GKDefaultWindowProc(dialog, message, wParam, lParam);
      // The main window realizes its palette as well, since the box in front receives the message.
      if (GKMainWindow) GKDefaultWindowProc(GKMainWindow, message, wParam, lParam);
      return 1;
    default:
      if (IsInput(message)) {
        GKInputMessage(dialog, message, wParam, lParam);
        return 1;
      }
      return 0;
  }
}

intptr_t GKDialogBox(const char* templateName, pf::DialogProc proc) {
  // The program ships no dialog templates among its resources.
  (void)proc;
  GKTrace("GKDialogBox: no dialog template \"%s\"", templateName ? templateName : "");
  return -1;
}

// Runs a modal box the size of the holder's buffer and returns what EndDialog was given, or -1
// without a holder or buffer. The call returns only when the box has ended.
intptr_t GKBufferDialogBox(GKDialogHolder* holder, pf::DialogProc proc, uint32_t style, int32_t x, int32_t y) {
  GKWinBuffer* b = holder ? holder->GetDialogBuffer() : nullptr;
  if (!b) return -1;
  pf::DialogDesc desc;
  desc.style = style | pf::WS_POPUP | pf::WS_VISIBLE | pf::WS_CLIPCHILDREN;
  desc.w = b->GetWidth();
  desc.h = b->GetHeight();
  desc.x = x == GK_CENTRE ? (pf::GetSystemMetric(pf::Metric::ScreenWidth) - desc.w) / 2 : x;
  desc.y = y == GK_CENTRE ? (pf::GetSystemMetric(pf::Metric::ScreenHeight) - desc.h) / 2 : y;
  GKSetCursor(GK_CURSOR_NONE, GK_CURSOR_APPLY);
  // Saved because boxes can nest: a hotspot in one box may open another, and the outer box needs
  // its holder and handle back afterwards.
  GKDialogHolder* const previousHolder = g_holder;
  const pf::Wnd previousBox = GKOpenDialogBox;
  // Must be set before DialogBoxIndirect, as InitDialog runs inside that call and takes the buffer
  // from the holder.
  g_holder = holder;
  g_lastIdle = 0;
  // A nested box belongs to the box already open, otherwise to the main window.
  const intptr_t result = pf::DialogBoxIndirect(GKOpenDialogBox ? GKOpenDialogBox : GKMainWindow, desc,
                                                proc ? proc : GKDefaultDialogProc, 0);
  g_holder = previousHolder;
  GKOpenDialogBox = previousBox;
  return result;
}

// Puts this shell's globals back to their starting values. It destroys no windows and leaves
// GKMainWindow as it is.
void GKResetWindowShell() {
  GKClassBrush = 0;
  GKOpenDialogBox = 0;
  g_registeredOnce = false;
  g_sizeDepth = 0;
  g_holder = nullptr;
  g_lastIdle = 0;
}
