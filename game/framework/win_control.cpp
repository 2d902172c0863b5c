/*
 * Owns the game's two nested windows, a frame and a view inside it, with the view's drawing buffer
 * and the wallpaper behind it. Create measures the display, makes both windows from saved or
 * preset values and builds the buffer; later changes of mode, size or caption go through
 * PlaceWindow, which derives the rectangles from shared fields. mode_ selects a free (0),
 * fixed-size (1) or whole-screen (2) view. Window messages reach the object through two thunks: a
 * resized view rebuilds the buffer, a destroyed frame saves its settings. Setters used before
 * Create only store values.
 */
#include "game/framework/win_control.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>

#include "engine/core/app.h"
#include "engine/core/format.h"
#include "engine/core/strings.h"
#include "engine/core/hooks.h"
#include "engine/core/hotspot.h"
#include "engine/core/input.h"
#include "engine/core/memory.h"
#include "engine/core/settings.h"
#include "engine/core/soundroute.h"
#include "engine/core/text.h"
#include "engine/core/timer.h"
#include "engine/core/window.h"
#include "engine/graphics/bitmaptable.h"
#include "engine/graphics/ddbuffer.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/winbuffer.h"
#include "game/framework/game_text.h"
#include "pf/file_dialog.h"
#include "pf/gdi.h"
#include "pf/input.h"
#include "pf/process.h"
#include "pf/time.h"
#include "pf/window.h"

namespace {

// The window property under which Create stores the object's address and the thunks look it up.
constexpr const char* kProperty = "WinControlClass";
constexpr const char* kSection = "WinInfo";
// The style bits a caller may choose: WS_VISIBLE and those of WS_OVERLAPPEDWINDOW. Anything else
// in a requested style is dropped.
constexpr uint32_t kStyleMask = 0x10CF0000;
constexpr uint32_t kFrameStyle = 0xCF0000;

int32_t NoDialog(const char*, const char*, const char*) { return -1; }
void NoPlayfield(int32_t) {}
void RefuseStart(int code) {
  GKFreeSoundDevices();
  pf::ExitProcess(code);
}
constexpr WinControlHooks kDefaultHooks = {NoDialog, NoPlayfield, RefuseStart};

int Metric(pf::Metric m) { return pf::GetSystemMetric(m); }

// The control with the playfield's title box along the top edge.
constexpr uint32_t kTitleBoxId = 25037;

}  // namespace

WinControlHooks gWinControlHooks = kDefaultHooks;
void ResetWinControlHooks() { gWinControlHooks = kDefaultHooks; }

WinControl& WinControl::Instance() {
  static WinControl control;
  return control;
}

void WinControl::Reset() { *this = WinControl(); }

// The placement rules and the full-screen checks work from these stored values, so they must be
// read again after a change of display mode.
void WinControl::MeasureDisplay() {
  pf::Dc dc = pf::gdi::GetDC(0);
  displayBits_ = pf::gdi::GetDeviceCaps(dc, pf::gdi::DeviceCap::BitsPixel);
  pf::gdi::ReleaseDC(0, dc);
  screenW_ = Metric(pf::Metric::ScreenWidth);
  screenH_ = Metric(pf::Metric::ScreenHeight);
}

void WinControl::SetTitle(const char* title) {
  GKStrCopyN(title_, title ? title : "", sizeof title_ - 1);
  if (frame_) pf::SetWindowText(frame_, title_);
  if (view_) pf::SetWindowText(view_, title_);
}

int32_t WinControl::SetFlags(int32_t flags) {
  const int32_t old = flags_;
  if (flags != flags_) {
    flags_ = flags;
    const int32_t mode = mode_;
    // SetMode returns at once when the mode is unchanged. The impossible mode -1 forces it
    // through, so the windows are placed again under the new flags.
    mode_ = -1;
    SetMode(mode);
  }
  return old;
}

// The returned old style leaves out WS_VISIBLE: after 0x10CD0000 was set, the next call returns
// 0xCD0000.
uint32_t WinControl::SetFreeChildStyle(uint32_t style) {
  const uint32_t old = freeStyle_ & 0xCF0000;
  freeStyle_ = style & kStyleMask;
  if (view_ && mode_ == 0) ApplyStyle();
  return old;
}

uint32_t WinControl::SetFixedChildStyle(uint32_t style) {
  const uint32_t old = fixedStyle_ & 0xCF0000;
  fixedStyle_ = style & kStyleMask;
  if (view_ && mode_ == 1) ApplyStyle();
  return old;
}

void WinControl::ApplyStyle() {
  if (!view_) return;
  const uint32_t wanted = mode_ == 0 ? freeStyle_ : mode_ == 1 ? fixedStyle_ : 0;
  // The caller's bits replace the window's own within the mask, except WS_VISIBLE, which is taken
  // from the window as it is now. A style change therefore neither shows nor hides the view. In
  // mode 2 nothing is wanted, which leaves a bare child without border or caption.
  const uint32_t style = (pf::GetStyle(view_) & ~kStyleMask) | (wanted & ~pf::WS_VISIBLE) | pf::WS_CHILD;
  pf::SetStyle(view_, style | (pf::GetStyle(view_) & pf::WS_VISIBLE));
}

// Before Create both handles are null and only the fields change. A shown caption is dropped
// first, so that both windows are placed without its shift.
void WinControl::SetMode(int32_t mode) {
  if (mode == mode_) return;
  mode_ = mode;
  caption_ = 0;
  ApplyStyle();
  if (view_) PlaceWindow(view_, nullptr);
  if (frame_) PlaceWindow(frame_, nullptr);
  if (frame_) pf::InvalidateRect(frame_, nullptr, true);
}

void WinControl::SetChildSize(int32_t width, int32_t height) {
  fixedW_ = width;
  fixedH_ = height;
  // Only the view moves here; the frame takes the new size at its next placement.
  if (mode_ == 1 && view_) PlaceWindow(view_, nullptr);
}

// Works out the rectangle for the frame or the view and moves the window there, or with out just
// reports it. Any other window gets its present rectangle.
void WinControl::PlaceWindow(pf::Wnd window, GKRect* out) {
  const int32_t fw = Metric(pf::Metric::FrameWidth), fh = Metric(pf::Metric::FrameHeight);
  const int32_t ch = Metric(pf::Metric::CaptionHeight);
  // This is a reference: even a call that only asks for a rectangle sets the remembered size to
  // 800 by 600 and corrects the remembered position.
  GKRect& v = viewRect_;
  v.w = 800;
  v.h = 600;
  // Keeps a strip of the view on the screen. With a screen 1024 wide and a frame width of 4, x
  // stays within -792 to 1016, so 8 pixels remain visible. The min and max keep the bounds in
  // order on a small screen, as std::clamp requires.
  v.x = std::clamp(v.x, std::min(2 * fw - 800, screenW_ - 2 * fw), std::max(2 * fw - 800, screenW_ - 2 * fw));
  v.y = std::clamp(v.y, std::min(fh - ch, screenH_ - 2 * fh), std::max(fh - ch, screenH_ - 2 * fh));
  v.x -= v.x % 4;  // toward 0

  GKRect r;
  if (window == frame_ && frame_) {
    r = v;
    if (mainFullScreen_ || mode_ == 2) {
      r = GKRect(0, 0, screenW_, screenH_);
    } else if (mode_ == 1) {
      r.w = fixedW_;
      r.h = fixedH_;
      if (fixedW_ >= screenW_) r.x = r.y = 0;
    }
    r.w = std::max(r.w, defaultW_);
    r.h = std::max(r.h, defaultH_);
    r.x -= r.x % 4;
    // While the caption shows, the frame moves down by its height and the view moves up by the
    // same amount inside it, so the picture keeps its place on the screen.
    if (caption_ == 1) r.y += ch;
  } else if (window == view_ && view_) {
    r = GKRect(0, 0, v.w, v.h);
    if (mode_ == 1) {
      r.w = fixedW_;
      r.h = fixedH_;
      // A view as wide as the screen starts at the corner; a smaller one is centred in a maximised
      // frame. For a client width of 1366 and a view of 800, x is 283, which the rounding below
      // makes 280.
      if (appFullscreen_ || fixedW_ >= screenW_) {
        r.x = r.y = 0;
      } else if (mainFullScreen_) {
        pf::Rect client{};
        pf::GetClientRect(frame_, client);
        r.x = (client.right - fixedW_) / 2;
        r.y = (client.bottom - fixedH_) / 2;
      }
    } else if (mode_ == 0 && mainFullScreen_) {
      pf::Rect client{};
      pf::GetClientRect(frame_, client);
      r.w = client.right;
      r.h = client.bottom;
    }
    // Comes after the mode rules because it overrides them all.
    if (childFullscreen_ || mode_ == 2) r = GKRect(0, 0, screenW_, screenH_);
    r.w = std::max(r.w, defaultW_);
    r.h = std::max(r.h, defaultH_);
    r.x -= r.x % 4;
    if (caption_ == 1) r.y -= ch;
  } else {
    pf::Rect wr{};
    pf::GetWindowRect(window, wr);
    r = GKRect(wr.left, wr.top, wr.right - wr.left, wr.bottom - wr.top);
  }
  if (out) {
    *out = r;
    return;
  }
  if (!window) return;
  // MoveWindow sends WM_WINDOWPOSCHANGING before it returns. The count tells ParentWindowProc that
  // the move is our own; otherwise it would take the position as the player's and place the frame
  // again. A count also holds for nested moves.
  ++placing_;
  pf::MoveWindow(window, r.x, r.y, r.w, r.h, caption_ != 1);
  --placing_;
}

bool WinControl::SetBufferDepth(int32_t bits) {
  // Nothing to do when depth and size both match. WM_SIZE stores a new bufferW_ and bufferH_ and
  // then passes 0, so a new size alone gets past this test.
  if (buffer_ && (bits == 0 || bits == depth_) && bufferW_ == buffer_->GetWidth() && bufferH_ == buffer_->GetHeight())
    return true;
  if (bits == 0) bits = depth_;
  if (bits != 8 && bits != 16) return false;
  if (!view_) {
    depth_ = bits;
    return true;
  }
  // The old buffer stays in use until the new one has its surfaces, so a failed change returns
  // false and leaves a buffer to draw on. Only when there was none is the failure fatal.
  GKWinDDBuffer* old = buffer_;
  auto* made = new (std::nothrow) GKWinDDBuffer(view_, appFullscreen_ != 0, bufferW_, bufferH_, bits, true);
  if (!made || !made->GetBackSurface()) {
    if (made && !old) {
      // No windowed surfaces: full screen instead.
      delete made;
      made = nullptr;
      appFullscreen_ = 1;
      mainFullScreen_ = 0;
      made = new (std::nothrow) GKWinDDBuffer(view_, true, bufferW_, bufferH_, bits, true);
    }
  }
  if (!made || !made->GetBackSurface()) {
    delete made;
    if (old) return false;
    GKTrace("Unable to create the main buffer.");
    GKHooks.fatalExit();
    return false;
  }
  made->SetBackBufferCount(0);
  if (old) {
    // Format and palette are set before the picture is copied. The hotspots are moved to the new
    // buffer before the old one is deleted, or they would point at freed memory.
    made->SetPixelFormat(old->GetPixelFormat());
    if (old->GetOwnPalette() && bits == 8) made->SetPalette(old->GetOwnPalette());
    old->CopyAllTo(made);
    GKRetargetHotspots(old, made);
    buffer_ = made;
    delete old;
  } else {
    buffer_ = made;
    made->Clear(0);
  }
  GKSetCurrentBuffer(made);
  made->ShowAll();
  made->SetFlags(GK_DIRTY_TRACKING);
  depth_ = bits;
  // Read back from the buffer, so that the next comparison uses the size it really has.
  bufferW_ = made->GetWidth();
  bufferH_ = made->GetHeight();
  // Searches from the last hotspot backwards and asks for a redraw of the group of the first one
  // found on this buffer, then stops.
  for (GKHotspot* h = GKLastHotspot(); h; h = h->prev) {
    if (h->buffer == made) {
      GKSetHotspotRedraw(1, 0, h->group);
      break;
    }
  }
  return true;
}

// Takes 1, 0 or -1 to toggle. Leaving full screen is refused with a message when the display has
// fewer than 16 bits or is too small. Without a buffer only the flag changes.
void WinControl::SetAppFullScreen(int32_t on) {
  if (on == -1) on = appFullscreen_ ? 0 : 1;
  if (!on && appFullscreen_) {
    if (displayBits_ < 16) {
      gWinControlHooks.messageDialog(GameText::Get(5, 0), GameText::GetGeneral(0), nullptr);
      return;
    }
    if (ScreenTooSmall()) {
      gWinControlHooks.messageDialog(GameText::Get(5, 1), GameText::GetGeneral(0), nullptr);
      return;
    }
  }
  // Both sides are reduced to yes or no, so two different non-zero values count as the same state.
  if ((on != 0) == (appFullscreen_ != 0)) return;
  if (!buffer_) {
    appFullscreen_ = on;
    return;
  }
  // The picture is kept in a memory buffer across the change of display mode and copied back once
  // the windows are placed.
  GKBuffer keep(buffer_->GetWidth(), buffer_->GetHeight(), buffer_->GetBytesPerPixel() * 8, true);
  keep.SetPixelFormat(buffer_->GetPixelFormat());
  buffer_->CopyAllTo(&keep);
  caption_ = 0;
  // Makes ParentWindowProc ignore the position and display messages the switch causes. They could
  // otherwise overwrite the remembered place or start another switch.
  switching_ = 1;
  bool failed = false;
  if (!on) {
    appFullscreen_ = 0;
    // If the desktop mode cannot be restored, the flag and the game's display mode are put back
    // together, so that they still agree. The message waits until the picture is back.
    if (!buffer_->RestoreDisplayMode(bufferW_, bufferH_, depth_)) {
      failed = true;
      appFullscreen_ = 1;
      buffer_->SetDisplayMode(bufferW_, bufferH_, depth_);
    }
  } else {
    appFullscreen_ = 1;
    buffer_->SetDisplayMode(bufferW_, bufferH_, depth_);
    if (!buffer_->GetBackSurface()) buffer_->CreateSurfaces(true);
  }
  // Must come before the placements, which clamp and centre by the new screen size.
  MeasureDisplay();
  if (frame_) {
    pf::ShowWindow(frame_, mainFullScreen_ && !appFullscreen_ ? pf::SW_SHOWMAXIMIZED : pf::SW_SHOWNORMAL);
    PlaceWindow(frame_, nullptr);
  }
  if (view_) PlaceWindow(view_, nullptr);
  if (frame_) pf::RedrawWindow(frame_, nullptr, pf::RDW_INVALIDATE | pf::RDW_ALLCHILDREN | pf::RDW_UPDATENOW);
  keep.CopyAllTo(buffer_);
  buffer_->ShowAll();
  switching_ = 0;
  if (failed)
    gWinControlHooks.messageDialog(GameText::Get(5, 2), GameText::GetGeneral(0), nullptr);
  else
    gWinControlHooks.invalidatePlayfield(1);
}

// Shows the frame's caption after the mouse has rested at the top edge and hides it when the mouse
// leaves. caption_ is 1 when shown, 0 when hidden and -1 when the rule does not apply. A non-zero
// hide acts as if the mouse were far below.
void WinControl::UpdateCaption(int32_t hide) {
  if (!frame_ || pf::IsIconic(frame_)) return;
  const int32_t ch = Metric(pf::Metric::CaptionHeight);
  pf::Point cursor{};
  pf::GetCursorPos(cursor);
  if (hide) cursor.y = 100000;
  // While the playfield's title box holds the mouse at full width, the cursor counts as far away,
  // so that using the box does not bring up the caption over it.
  if (GKCapturedHotspot && GKCapturedHotspot->id == kTitleBoxId && fixedW_ >= screenW_) cursor.y = 100000;
  const bool applies = hide || (flags_ & 4) || (!mainFullScreen_ && (mode_ != 0 || fixedW_ < screenW_));
  const int32_t before = caption_;
  if (!applies) {
    caption_ = -1;
  } else if (caption_ != 1) {
    caption_ = 0;
    const bool wide = mainFullScreen_ || (mode_ != 0 && fixedW_ >= screenW_);
    if (ch > 0 && cursor.y < ch && wide) {
      const uint32_t now = pf::TimeMs();
      // 0 means the wait has not begun. Entering the strip at 10000 ms sets 10500, and leaving it
      // clears the timer, so the half second must be unbroken.
      if (captionTimer_ == 0) {
        captionTimer_ = now + 500;
      } else if (pf::TimeReached(now, captionTimer_)) {
        caption_ = 1;
        captionTimer_ = 0;
      }
    } else {
      captionTimer_ = 0;
    }
  } else if (cursor.y > ch + 2) {
    // Hiding needs two pixels more than showing: with a caption of 20 it opens above y 20 and
    // closes only below 22, which stops flicker at the edge.
    caption_ = 0;
  }
  // The windows move only between hidden and shown; a change from or to -1 moves nothing.
  if (caption_ != before && before != -1 && caption_ != -1) {
    PlaceWindow(view_, nullptr);
    PlaceWindow(frame_, nullptr);
    pf::InvalidateRect(frame_, nullptr, true);
  }
}

bool WinControl::SetWallpaper(const char* file, int32_t cell) {
  if (!file) {
    delete wallpaper_;
    wallpaper_ = nullptr;
    return true;
  }
  // The old wallpaper stays until the new one is complete, so a missing file or cell changes
  // nothing. The cell is copied into a buffer of our own, which is why the table can be released
  // at the end.
  GKBitmapTable* table = GKBitmapTable::Load(file, GKBitmapTable::GetDefaultFlags());
  if (!table) return false;
  GKBitmap* bitmap = (*table)[cell];
  bool ok = false;
  if (bitmap && bitmap->width > 0 && bitmap->height > 0) {
    auto* paper = new (std::nothrow) GKWinBuffer(bitmap->width, bitmap->height, bitmap->bytesPerPixel * 8, true);
    if (paper && paper->GetPixels()) {
      if (table->GetPalette()) paper->SetPalette(table->GetPalette());
      paper->Draw(bitmap, 0, 0, 0);
      delete wallpaper_;
      wallpaper_ = paper;
      ok = true;
    } else {
      delete paper;
    }
  }
  table->Remove();
  return ok;
}

void WinControl::PresentBuffers() {
  GKBuffer* start = buffer_ ? static_cast<GKBuffer*>(buffer_) : GKGetCurrentBuffer();
  if (!start) return;
  GKBuffer* b = start;
  // The test at the end stops both on a ring, when the walk is back at its start, and on a plain
  // list, at null. Buffers without a dirty list or a window are passed over.
  do {
    if (b->GetDirtyList() && b->GetWindow()) b->FlushDirty(1);
    b = b->GetNext();
  } while (b && b != start);
}

// Writes the keys that Create reads at the next start; the names in both must match.
void WinControl::WriteWinInfo() const {
  GKSetSettingInt(kSection, "ChildX", viewRect_.x);
  GKSetSettingInt(kSection, "ChildY", viewRect_.y);
  GKSetSettingInt(kSection, "ChildW", viewRect_.w);
  GKSetSettingInt(kSection, "ChildH", viewRect_.h);
  GKSetSettingInt(kSection, "MainFullScreen", mainFullScreen_);
  GKSetSettingInt(kSection, "ChildFullscreen", childFullscreen_);
  GKSetSettingInt(kSection, "AppFullscreen", appFullscreen_);
}

int WinControl::Create(int32_t depth) {
  int result = GKPumpMessages(0, false);
  // A second call makes nothing new and only handles the waiting messages.
  if (frame_ || view_) return result;
  MeasureDisplay();
  if (displayBits_ < 8) {
    pf::Module self = pf::GetInstance();
    char caption[256], text[512];
    pf::LoadModuleString(self, 60000, caption, sizeof caption);
    pf::LoadModuleString(self, 60001, text, sizeof text);
    pf::MessageBox(0, text, caption, pf::MB_ICONERROR);
    gWinControlHooks.refuseStart(1);
    return 0;
  }
  const int32_t childW = GKGetSettingInt(kSection, "ChildW", fixedW_);
  const int32_t childH = GKGetSettingInt(kSection, "ChildH", fixedH_);
  // Without a saved place the view is centred: 800 by 600 on 1024 by 768 starts at 112, 84.
  const int32_t childX = GKGetSettingInt(kSection, "ChildX", (screenW_ - childW) / 2);
  const int32_t childY = GKGetSettingInt(kSection, "ChildY", (screenH_ - childH) / 2);
  const int32_t mainFull = GKGetSettingInt(kSection, "MainFullScreen", 1);
  const int32_t childFull = GKGetSettingInt(kSection, "ChildFullscreen", fixedW_ >= screenW_ ? 1 : 0);
  const int32_t appFull = GKGetSettingInt(kSection, "AppFullscreen", 1);

  // The grey brush is set just for the frame's class and cleared again, so the view's class does
  // not get it.
  GKClassBrush = pf::gdi::GetStockObject(pf::gdi::Stock::GrayBrush);
  frame_ = GKWindow::CreateParent(title_, ParentWindowProcThunk, kFrameStyle, childX, childY, childW, childH);
  GKClassBrush = 0;
  if (!frame_) return 0;
  // Messages sent during the creation itself arrive before this property exists, and the thunk
  // passes them to the default handling.
  pf::SetProp(frame_, kProperty, reinterpret_cast<intptr_t>(this));
  const uint32_t style = pf::WS_CHILD | pf::WS_VISIBLE | (mode_ == 0 ? freeStyle_ : mode_ == 1 ? fixedStyle_ : 0);
  view_ = GKWindow::CreateChild(title_, ChildWindowProcThunk, style & ~0u, 0, 0, childW, childH);
  if (!view_) return 0;
  pf::SetProp(view_, kProperty, reinterpret_cast<intptr_t>(this));
  viewRect_ = GKRect(childX, childY, childW, childH);

  mainFullScreen_ = 0;  // the frame is placed as a normal window first
  PlaceWindow(frame_, nullptr);
  mainFullScreen_ = mainFull;
  childFullscreen_ = childFull;
  PlaceWindow(view_, nullptr);

  // The placements above have set the remembered size to 800 by 600, so the buffer starts with
  // that size whatever was saved.
  bufferW_ = viewRect_.w;
  bufferH_ = viewRect_.h;
  SetBufferDepth(depth ? depth : depth_);

  bool full = false;
  // A display with fewer than 16 bits or too small a screen forces full screen, even when the
  // saved setting says otherwise.
  if (appFull || displayBits_ < 16 || ScreenTooSmall()) {
    SetAppFullScreen(1);
    full = true;
  }
  GKShowCommand = mainFull && !full ? pf::SW_SHOWMAXIMIZED : pf::SW_SHOWNORMAL;
  pf::ShowWindow(frame_, GKShowCommand);
  // Showing the frame maximised can change the client area in which the view is centred or
  // stretched, so it is placed once more.
  PlaceWindow(view_, nullptr);
  return GKPumpMessages(0, false);
}

// ---- Window procedures ------------------------------------------------------------------------

intptr_t ParentWindowProcThunk(pf::Wnd window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (auto* c = reinterpret_cast<WinControl*>(pf::GetProp(window, kProperty)))
    return c->ParentWindowProc(window, message, wParam, lParam);
  return GKDefaultWindowProc(window, message, wParam, lParam);
}

intptr_t ChildWindowProcThunk(pf::Wnd window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (auto* c = reinterpret_cast<WinControl*>(pf::GetProp(window, kProperty)))
    return c->ChildWindowProc(window, message, wParam, lParam);
  return GKDefaultChildWindowProc(window, message, wParam, lParam);
}

intptr_t WinControl::ParentWindowProc(pf::Wnd window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case pf::WM_WINDOWPOSCHANGING: {
      if (closing_ || placing_) break;
      auto* pos = reinterpret_cast<pf::WindowPos*>(lParam);
      if (switching_ || appFullscreen_) break;
      if (pf::IsIconic(window)) {
        // Remembered so that the first position change after the return refreshes caption and
        // full-screen state even if the zoom looks unchanged.
        minimised_ = true;
        break;
      }
      const int32_t zoomed = pf::IsZoomed(window) ? 1 : 0;
      if (zoomed != mainFullScreen_ || minimised_) {
        caption_ = 0;
        if (zoomed && !mainFullScreen_) childFullscreen_ = 0;
        mainFullScreen_ = zoomed;
        minimised_ = false;
      }
      // With the caption shown the frame stands lower by its height; storing that position would
      // move the view down a little each time.
      if (!zoomed && caption_ != 1 && pos && !(pos->flags & pf::SWP_NOMOVE)) {
        // The frame's client origin is the view's remembered place.
        if (mode_ == 0 || fixedW_ < screenW_) {
          // pos gives the outer corner. With borders of 4 and a caption of 19, a frame at 100, 80
          // puts the view at 104, 103.
          viewRect_.x = pos->x + Metric(pf::Metric::FrameWidth);
          viewRect_.y = pos->y + Metric(pf::Metric::FrameHeight) + Metric(pf::Metric::CaptionHeight);
        }
      }
      if (!zoomed && pos) {
        // The frame keeps its placement (the place rounded, the fixed size).
        GKRect r;
        // Asks for the corrected rectangle without moving, then writes the outer one into pos,
        // which Windows goes on to use. The same view of 800 by 600 gives 100, 80 again, with a
        // size of 808 by 627.
        PlaceWindow(frame_, &r);
        pos->x = r.x - Metric(pf::Metric::FrameWidth);
        pos->y = r.y - Metric(pf::Metric::FrameHeight) - Metric(pf::Metric::CaptionHeight);
        pos->cx = r.w + 2 * Metric(pf::Metric::FrameWidth);
        pos->cy = r.h + 2 * Metric(pf::Metric::FrameHeight) + Metric(pf::Metric::CaptionHeight);
      }
      break;
    }
    case pf::WM_DESTROY:
      delete wallpaper_;
      wallpaper_ = nullptr;
      WriteWinInfo();
      frame_ = 0;
      break;
    case pf::WM_CLOSE:
      // Returning 0 without the default handling keeps Windows from destroying the frame, so the
      // program decides what a close leads to.
      pf::PostQuitMessage(0);
      return 0;
    case pf::WM_ERASEBKGND:
      // The wallpaper is tiled only in a maximised frame that the view does not cover. Returning 1
      // tells Windows that the background is done.
      if (wallpaper_ && mainFullScreen_ && !(childFullscreen_ && mode_ != 1)) {
        pf::Rect client{};
        pf::GetClientRect(window, client);
        const auto dc = static_cast<pf::Dc>(wParam);
        const int32_t top = caption_ == 1 ? Metric(pf::Metric::CaptionHeight) : 0;
        for (int32_t y = top; y < client.bottom; y += wallpaper_->GetHeight())
          for (int32_t x = 0; x < client.right; x += wallpaper_->GetWidth())
            pf::gdi::BitBlt(dc, x, y, wallpaper_->GetWidth(), wallpaper_->GetHeight(), wallpaper_->GetDC(), 0, 0,
                            pf::gdi::Rop::SrcCopy);
        return 1;
      }
      break;
    case pf::WM_ACTIVATEAPP: {
      if (closing_) break;
      if (wParam) {
        if (view_ && GKPauseSound(GK_EFFECTS_BASE, -1) > 0) {
          if (pf::IsIconic(window)) pf::ShowWindow(window, mainFullScreen_ ? pf::SW_SHOWMAXIMIZED : pf::SW_RESTORE);
          // The devices resume (the default handling) under the wait cursor.
          const int32_t applied = GKSetCursor(-3, -1);
          GKSetCursor(GK_CURSOR_WAIT, GK_CURSOR_APPLY);
          const intptr_t r = GKDefaultWindowProc(window, message, wParam, lParam);
          // A wait cursor that was up before stays; otherwise cursor 0 is set.
          GKSetCursor(applied == GK_CURSOR_WAIT ? GK_CURSOR_WAIT : 0, GK_CURSOR_APPLY);
          return r;
        }
      } else if (pf::IsZoomed(window)) {
        // A maximised frame would go on covering the program the player switched to; minimising it
        // this way leaves the focus there.
        pf::ShowWindow(window, pf::SW_SHOWMINNOACTIVE);
      }
      // The default handling stops video and every sound and pauses every
      // device on deactivation, and resumes them on activation.
      break;
    }
    case pf::WM_SYSCOMMAND: {
      if (closing_) break;
      // Windows uses the low four bits of this value itself, so they are masked off before
      // comparing.
      const uint32_t cmd = static_cast<uint32_t>(wParam) & pf::SC_MASK;
      // A fixed view that fills the screen cannot be restored or maximised, but a minimised frame
      // still has to be able to come back.
      if ((cmd == pf::SC_RESTORE || cmd == pf::SC_MAXIMIZE) && fixedW_ >= screenW_ && !pf::IsIconic(window) &&
          mode_ != 0)
        return 0;
      if (cmd == pf::SC_SIZE && mode_ != 0) return 0;
      if (cmd == pf::SC_RESTORE) caption_ = 0;
      break;
    }
    case pf::WM_DISPLAYCHANGE:
      if (closing_) break;
      // In full screen the display has the game's own mode, so it is not measured then unless the
      // frame is minimised.
      if (!switching_ && (!appFullscreen_ || pf::IsIconic(window))) MeasureDisplay();
      if (!pf::IsIconic(window) && !switching_ && (displayBits_ < 16 || ScreenTooSmall()) && !appFullscreen_)
        SetAppFullScreen(1);
      break;
    case pf::WM_QUITREQUEST:
      // The first request posts one quit message and answers 0; quitTaken_ makes later requests
      // answer 1 without posting another.
      if (wParam == 0 && !quitTaken_) {
        quitTaken_ = true;
        pf::PostQuitMessage(0);
        return 0;
      }
      return quitTaken_ ? 1 : 0;
    default:
      break;
  }
  return GKDefaultWindowProc(window, message, wParam, lParam);
}

intptr_t WinControl::ChildWindowProc(pf::Wnd window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case pf::WM_SYSCOMMAND:
      if ((static_cast<uint32_t>(wParam) & pf::SC_MASK) == pf::SC_MAXIMIZE) {
        // Maximising a free view inside a maximised frame means its own full screen. In any case 0
        // is returned, so the default handling never maximises the view.
        if (!closing_ && mainFullScreen_ && mode_ == 0) {
          childFullscreen_ = 1;
          PlaceWindow(view_, nullptr);
        }
        return 0;
      }
      break;
    case pf::WM_SIZE:
      // A minimised view reports no useful size, so the buffer keeps the one it has.
      if (wParam != pf::SIZE_MINIMIZED && buffer_ && !closing_) {
        int32_t w = bufferW_, h = bufferH_;
        if (mode_ == 1) {
          w = fixedW_;
          h = fixedH_;
        } else if (mode_ == 2) {
          w = screenW_;
          h = screenH_;
        } else {
          pf::Rect client{};
          pf::GetClientRect(window, client);
          w = client.right;
          h = client.bottom;
        }
        if (w > 0 && h > 0 && (w != bufferW_ || h != bufferH_)) {
          bufferW_ = w;
          bufferH_ = h;
          SetBufferDepth(0);
        }
      }
      break;
    case pf::WM_DESTROY: {
      GKWinDDBuffer* b = buffer_;
      // The fields and the current-buffer pointer are cleared before the delete, so nothing
      // reached from it can use the dying buffer.
      buffer_ = nullptr;
      view_ = 0;
      if (GKGetCurrentBuffer() == b) GKSetCurrentBuffer(nullptr);
      delete b;
      break;
    }
    default:
      break;
  }
  return GKDefaultChildWindowProc(window, message, wParam, lParam);
}

const char* OpenFileDialog(const char* title, const char* folder, int32_t flags) {
  static std::string chosen;
  constexpr uint32_t kFileChars = 300;
  char file[kFileChars] = {};
  // copy adds no terminator; the zeroed array and the limit of 299 characters supply it.
  HomeMachineFile.copy(file, kFileChars - 1);
  pf::dlg::FileDialog d;
  d.owner = WinControl::Instance().GetFrameWindow();
  d.filterName = "Blimbles";
  d.filterPattern = "*.pim";
  d.title = title;
  d.initialFolder = folder;
  d.file = file;
  d.fileSize = kFileChars;
  // kNoChangeDir is needed because the game looks for files relative to the current directory,
  // which the dialog could otherwise change.
  d.flags = pf::dlg::kHideReadOnly | pf::dlg::kNoChangeDir | pf::dlg::kPathMustExist;
  const bool open = (flags & FILE_DIALOG_OPEN) != 0;
  if (open) d.flags |= pf::dlg::kFileMustExist;
  if (!(open ? pf::dlg::GetOpenFileName(d) : pf::dlg::GetSaveFileName(d))) return nullptr;
  chosen = file;
  // Only a confirmed choice changes the remembered names: C:\Machines\a.pim gives the file a.pim
  // and the folder C:\Machines. The returned text lasts until the next confirmed choice.
  const size_t slash = chosen.rfind('\\');
  HomeMachineFile = chosen.substr(slash + 1);
  HomeMachineFolder = chosen.substr(0, slash == 2 ? 3 : slash);  // a root keeps its '\\'
  return chosen.c_str();
}
