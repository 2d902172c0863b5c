/*
 * Puts a drawing buffer on DirectDraw surfaces: drawing lands in a back surface, and the picture
 * reaches the window by a rectangle copy or, in full screen with back buffers, by a flip. The
 * display object, the full-screen flag and the back buffer count are shared program-wide, while
 * surfaces, masks and lock depths belong to each buffer. The primary surface is made first,
 * because its pixel format steers that of an off-screen back surface. Pixels are reachable only
 * between the outermost Prepare and Finish. A real change of display mode releases the surfaces,
 * so a surface pointer must not be held across one.
 */
#include "engine/graphics/ddbuffer.h"

#include "engine/core/app.h"
#include "engine/core/format.h"
#include "engine/core/input.h"
#include "engine/graphics/blit.h"
#include "engine/graphics/winbuffer.h"
#include "pf/gdi.h"
#include "pf/window.h"

namespace {

// The display, the full-screen flag and the flip back buffers are the
// program's, not a buffer's. Kept by pointer: nothing is released while the
// program's statics are torn down.
pf::dd::Display* g_display = nullptr;
// Set only while a full-screen mode is held; SetDisplayMode and RestoreDisplayMode return early on
// it.
bool g_exclusive = false;
// Read when CreateSurfaces builds the full-screen primary, so a new count has no effect on
// surfaces that already exist.
int32_t g_backCount = 0;

// The window whose cooperation the display takes: the main window.
pf::Wnd CoopWindow(pf::Wnd own) { return GKMainWindow ? GKMainWindow : own; }

// Only the red mask is looked at: 0x7C00 (bits 14-10) means 555, and whatever else comes in,
// 0xF800 included, counts as 565.
int32_t FormatOf(uint32_t redMask) { return redMask == 0x7C00 ? GK_FORMAT_555 : GK_FORMAT_565; }

}  // namespace

// Can be called repeatedly: once a display exists it is kept, and after a failure the next call
// tries again.
bool GKLoadDirectDraw() {
  if (g_display) return true;
  g_display = pf::dd::Display::Create().release();
  if (!g_display) {
    GKTrace("Failed to create the IDirectDraw object.");
    return false;
  }
  return true;
}

void GKUnloadDirectDraw() {
  delete g_display;
  g_display = nullptr;
}

bool GKDisplayIsExclusive() { return g_exclusive; }

void GKResetDirectDraw() {
  GKUnloadDirectDraw();
  g_exclusive = false;
  g_backCount = 0;
}

// The base is built 0 x 0 without pixels because the memory comes from a locked surface. The mode
// is set before the surfaces are made; at that point there are none, so SetDisplayMode does not
// build them itself and the create argument alone decides.
GKWinDDBuffer::GKWinDDBuffer(pf::Wnd window, bool exclusive, int32_t width, int32_t height, int32_t bits, bool create)
    : GKBuffer(0, 0, 0, false), window_(window) {
  kind_ = GK_BUFFER_SCREEN;
  if (GKLoadDirectDraw()) {
    if (width > 0 && height > 0) {
      width_ = width;
      height_ = height;
    }
    bytesPerPixel_ = bits / 8;
    if (exclusive) SetDisplayMode(width, height, bits);
    if (create) CreateSurfaces(exclusive);
  }
  clip_ = GKRect(0, 0, width_, height_);
}

// The surfaces go before the cooperation level and the display mode are put back, while the
// display that made them still exists.
GKWinDDBuffer::~GKWinDDBuffer() {
  GKForgetInputBuffer(this);
  ReleaseSurfaces();
  if (g_display) {
    g_display->SetCooperativeLevel(CoopWindow(window_), pf::dd::kCoopNormal);
    if (g_exclusive) g_display->RestoreDisplayMode();
    g_exclusive = false;
  }
  pixels_ = nullptr;  // the surface's
}

// A held lock is undone first, while back_ still points to a live surface. back_ is only cleared,
// never deleted: it points either into ownBack_ or to a surface attached to the primary. The lock
// depth is kept, so a Prepare still open can be matched by its Finish, which then finds nothing to
// unlock.
void GKWinDDBuffer::ReleaseSurfaces() {
  if (backLocked_ && back_) back_->Unlock();
  backLocked_ = false;
  pixels_ = nullptr;
  back_ = nullptr;
  ownBack_.reset();
  primary_.reset();
  clipper_.reset();
}

void GKWinDDBuffer::TakeMasks(const pf::dd::PixelFormat& format) {
  redMask_ = format.red;
  greenMask_ = format.green;
  blueMask_ = format.blue;
}

// What the surface really got is read back after creation, since size, pitch and depth may differ
// from the request. For a non-primary surface this overwrites the buffer's size, stride, format
// and clip, so a clip set earlier is lost.
std::unique_ptr<pf::dd::Surface> GKWinDDBuffer::CreateSurface(int32_t width, int32_t height, uint32_t backCount,
                                                              uint32_t caps) {
  if (!g_display) return nullptr;
  pf::dd::SurfaceDesc desc;
  desc.caps = caps;
  if (width > 0 && height > 0) {
    desc.width = width;
    desc.height = height;
  } else {
    pf::Rect client;
    if (GKMainWindow && pf::GetClientRect(GKMainWindow, client)) {
      desc.width = client.right;
      desc.height = client.bottom;
    }
  }
  if (backCount) {
    desc.backBufferCount = backCount;
    desc.caps |= pf::dd::kCapsFlip | pf::dd::kCapsComplex;
  }
  // Off-screen surfaces are requested with 16 bits and the current masks, so TakeMasks has to run
  // before this for them to match the display.
  if (caps & pf::dd::kCapsOffscreenPlain) {
    desc.caps |= pf::dd::kCapsSystemMemory;
    desc.format = pf::dd::PixelFormat{16, redMask_, greenMask_, blueMask_};
  }
  std::unique_ptr<pf::dd::Surface> surface;
  if (g_display->CreateSurface(desc, surface) != pf::dd::kOk || !surface) return nullptr;
  pf::dd::SurfaceDesc got;
  if (surface->GetSurfaceDesc(got) != pf::dd::kOk) return nullptr;
  // The primary's description is kept apart from the buffer's own fields; its size must not
  // replace that of the drawing surface.
  if (caps & pf::dd::kCapsPrimarySurface) {
    primaryBytesPerPixel_ = got.format.bits / 8;
    primaryPitch_ = got.pitch;
    primaryFormat_ = got.format;
  } else {
    width_ = got.width;
    height_ = got.height;
    stride_ = got.pitch;
    bytesPerPixel_ = got.format.bits / 8;
    pixelFormat_ = FormatOf(got.format.red);
    clip_ = GKRect(0, 0, width_, height_);
  }
  return surface;
}

// Stops at the first failing step and leaves what was already made in place; ReleaseSurfaces
// clears it later.
bool GKWinDDBuffer::CreateSurfaces(bool exclusive) {
  if (!g_display) return false;
  if (exclusive) {
    primary_ = CreateSurface(0, 0, static_cast<uint32_t>(g_backCount), pf::dd::kCapsPrimarySurface);
    if (!primary_) {
      GKTrace("Failed to create the primary surface!");
      return false;
    }
    TakeMasks(primaryFormat_);
    // With flip buffers the back surface is the one attached to the primary, which keeps
    // ownership, so ownBack_ stays empty. Its description is copied here because it did not come
    // through CreateSurface.
    if (g_backCount > 0) {
      pf::dd::Surface* attached = nullptr;
      pf::dd::SurfaceDesc desc;
      if (primary_->GetAttachedSurface(attached) != pf::dd::kOk || !attached ||
          attached->GetSurfaceDesc(desc) != pf::dd::kOk) {
        GKTrace("Unable to get attached surface!");
        return false;
      }
      back_ = attached;
      width_ = desc.width;
      height_ = desc.height;
      stride_ = desc.pitch;
      bytesPerPixel_ = desc.format.bits / 8;
      pixelFormat_ = FormatOf(desc.format.red);
      clip_ = GKRect(0, 0, width_, height_);
    } else {
      ownBack_ = CreateSurface(width_, height_, 0, pf::dd::kCapsOffscreenPlain);
      if (!ownBack_) {
        GKTrace("Failed to create back buffer surface.");
        return false;
      }
      back_ = ownBack_.get();
    }
    return true;
  }

  if (g_display->SetCooperativeLevel(CoopWindow(window_), pf::dd::kCoopNormal) != pf::dd::kOk) {
    GKTrace("Failed to set the cooperative level.");
    return false;
  }
  primary_ = CreateSurface(0, 0, 0, pf::dd::kCapsPrimarySurface);
  if (!primary_) {
    GKTrace("Failed to create the primary surface!");
    return false;
  }
  // On a desktop that is not 16-bit, the masks come from the first 16-bit mode listed; returning
  // false ends the enumeration. If there is none, the masks keep their earlier values.
  if (primaryFormat_.bits == 16) {
    TakeMasks(primaryFormat_);
  } else {
    g_display->EnumDisplayModes([this](int32_t, int32_t, const pf::dd::PixelFormat& format) {
      if (format.bits != 16) return true;
      TakeMasks(format);
      return false;
    });
  }
  ownBack_ = CreateSurface(width_, height_, 0, pf::dd::kCapsOffscreenPlain);
  if (!ownBack_) {
    GKTrace("Failed to create back buffer surface.");
    return false;
  }
  back_ = ownBack_.get();
  // The clipper is tied to the window and exists only in windowed mode; GetClipList relies on that
  // to tell the two cases apart.
  if (g_display->CreateClipper(clipper_) != pf::dd::kOk || !clipper_) {
    GKTrace("Failed to clipper object.");
    return false;
  }
  if (clipper_->SetWindow(window_) != pf::dd::kOk) {
    GKTrace("Failed to set hWnd for clipper object.");
    return false;
  }
  if (primary_->SetClipper(clipper_.get()) != pf::dd::kOk) {
    GKTrace("Failed to set clipper object.");
    return false;
  }
  return true;
}

// Example: a stride of 1280 and a height of 480 make a page of 614400 bytes; with 2000000 bytes
// free, a request for 5 is lowered to 3. The product is taken in 64 bits so that it cannot
// overflow, and an empty page skips the limit instead of dividing by zero.
int32_t GKWinDDBuffer::SetBackBufferCount(int32_t n) {
  pf::dd::Caps caps;
  if (!primary_ || !g_display || g_display->GetCaps(caps) != pf::dd::kOk || !caps.hardware || !caps.flipping || n < 0) {
    n = 0;
  } else {
    const int64_t page = static_cast<int64_t>(stride_) * height_;
    if (page > 0 && n > caps.freeVideoMemory / page) n = static_cast<int32_t>(caps.freeVideoMemory / page);
  }
  g_backCount = n;
  return n;
}

// When full screen is already on, this returns true without comparing the requested size or depth
// with the current mode.
bool GKWinDDBuffer::SetDisplayMode(int32_t width, int32_t height, int32_t bits) {
  if (!GKLoadDirectDraw()) return false;
  if (g_exclusive) return true;
  // Must be read before ReleaseSurfaces clears both pointers; it decides whether surfaces are
  // rebuilt afterwards.
  const bool hadSurfaces = primary_ || back_;
  ReleaseSurfaces();
  g_exclusive = true;
  const char* failure = nullptr;
  if (g_display->SetCooperativeLevel(CoopWindow(window_), pf::dd::kCoopExclusive | pf::dd::kCoopFullscreen |
                                                              pf::dd::kCoopAllowReboot) != pf::dd::kOk) {
    failure = "Failed to set the cooperative level.";
  } else if (g_display->SetDisplayMode(width, height, bits) != pf::dd::kOk) {
    failure = "Failed to set display mode.";
  }
  if (failure) {
    GKTrace("%s", failure);
    // Not in the full-screen mode after all: a later call must not take it
    // for granted.
    g_exclusive = false;
    g_display->SetCooperativeLevel(CoopWindow(window_), pf::dd::kCoopNormal);
    if (hadSurfaces) CreateSurfaces(false);
    return false;
  }
  if (hadSurfaces) CreateSurfaces(true);
  return true;
}

// A failing step is remembered but does not stop the way back: the flag is cleared and windowed
// surfaces are still attempted, and the result is true only if all of it worked. Outside full
// screen nothing changes, not even the size.
bool GKWinDDBuffer::RestoreDisplayMode(int32_t width, int32_t height, int32_t bits) {
  if (!g_exclusive || !g_display) return true;
  ReleaseSurfaces();
  bool ok = true;
  if (g_display->SetCooperativeLevel(CoopWindow(window_), pf::dd::kCoopNormal) != pf::dd::kOk) {
    GKTrace("Failed to set the cooperative level.");
    ok = false;
  }
  if (g_display->RestoreDisplayMode() != pf::dd::kOk) {
    GKTrace("Failed to restore the display mode.");
    ok = false;
  }
  g_exclusive = false;
  if (width > 0 && height > 0) {
    width_ = width;
    height_ = height;
  }
  bytesPerPixel_ = bits / 8;
  return CreateSurfaces(false) && ok;
}

// The depth is counted even when there is no back surface or the lock fails, so callers always
// pair Prepare with Finish. Two nested calls take it to 2, and only the first one locks.
void GKWinDDBuffer::Prepare(int32_t mode) {
  if (mode == 1) return;
  if (mode == 2) LockFront();
  if (backLockDepth_++ > 0 || !back_) return;
  void* bits = nullptr;
  int32_t pitch = 0;
  int result = back_->Lock(&bits, &pitch);
  // A lost surface is restored and locked once more; a second failure is treated like any other.
  if (result == pf::dd::kSurfaceLost) {
    back_->Restore();
    result = back_->Lock(&bits, &pitch);
  }
  if (result != pf::dd::kOk || !bits) {
    // No drawing until the surfaces are made again.
    back_ = nullptr;
    ownBack_.reset();
    GKTrace("GKDDBuffer::Prepare : pSurface->Lock failed!");
    return;
  }
  backLocked_ = true;
  // The address and pitch are taken anew at each outermost lock, as a surface need not return the
  // same ones.
  pixels_ = static_cast<uint8_t*>(bits);
  stride_ = pitch;
}

// Mirrors Prepare: from depth 2 the first call only counts down, the second drops the pixel
// pointer and unlocks. A call at depth 0 is ignored, which keeps the count from going negative.
void GKWinDDBuffer::Finish(int32_t mode) {
  if (mode == 1) return;
  if (mode == 2) UnlockFront();
  if (backLockDepth_ == 0 || --backLockDepth_ > 0) return;
  pixels_ = nullptr;
  if (backLocked_ && back_ && back_->Unlock() != pf::dd::kOk) GKTrace("Failed to unlock surface.\n");
  backLocked_ = false;
}

// Inside Paint the supplied device context is used and left to its owner; otherwise one is fetched
// for the window and released here.
void GKWinDDBuffer::Show(const GKRect& rect) {
  if (!back_) return;
  GKRect cut = rect;
  cut.Intersect(GKRect(0, 0, width_, height_));
  if (cut.IsEmpty()) return;
  const pf::Dc dst = paintDC_ ? paintDC_ : pf::gdi::GetDC(window_);
  if (!dst) return;
  pf::Dc src = 0;
  if (back_->GetDC(src) == pf::dd::kOk) {
    pf::gdi::BitBlt(dst, cut.x, cut.y, cut.w, cut.h, src, cut.x, cut.y, pf::gdi::Rop::SrcCopy);
    back_->ReleaseDC(src);
  }
  if (!paintDC_) pf::gdi::ReleaseDC(window_, dst);
}

// Lends dc to Show through paintDC_, then restores the former value, so a nested Paint leaves the
// outer one's context intact. The palette is selected before the copy and the old one put back
// after it.
void GKWinDDBuffer::Paint(pf::Wnd window, pf::Dc dc) {
  if (window != window_ || !dc) return;
  const pf::Dc saved = paintDC_;
  paintDC_ = dc;
  const pf::Gdi previous = GKPaletteHandle ? pf::gdi::SelectPalette(dc, GKPaletteHandle, false) : 0;
  ShowAll();
  if (previous) pf::gdi::SelectPalette(dc, previous, false);
  paintDC_ = saved;
}

// Looks up the kernel the base drawing would need and reports a missing one instead of drawing.
// Packed bitmaps, quarter turns and depth pairs not listed here go to the base unchecked.
void GKWinDDBuffer::Draw(GKBitmap* bitmap, int32_t x, int32_t y, uint32_t flags) {
  if (bitmap && bitmap->bits && !IsNull() && !bitmap->PackedKind() && !(flags & GK_DRAW_TURN_90)) {
    const uint32_t index = KernelIndex();
    bool kernel = true;
    if (bitmap->bytesPerPixel == 1 && bytesPerPixel_ == 1) {
      kernel = GKBlit8To8[index] != nullptr;
    } else if (bitmap->bytesPerPixel == 1 && bytesPerPixel_ == 2) {
      // A half turn flips both mirror bits and removes itself: 0x8 ^ 0xB gives 0x3, mirrored in x,
      // while 0x9 ^ 0xB gives 0x2, not mirrored in x.
      const bool mirrored = ((flags & GK_DRAW_TURN_180) ? flags ^ 0xB : flags) & GK_DRAW_MIRROR_X;
      kernel = (mirrored ? GKBlit8To16Mirrored : GKBlit8To16)[index] != nullptr;
    } else if (bitmap->bytesPerPixel == 2 && bytesPerPixel_ == 2) {
      kernel = GKBlit16To16[index] != nullptr;
    }
    if (!kernel) {
      const uint32_t f = flags_;
      const bool copy = !(f & (GK_TRANSPARENT | GK_REMAPPED | GK_ZBUFFERING | GK_TRANSLUCENT | GK_XORED));
      GKTrace(
          "GKBuffer::Draw(Bitmap)\nThe following draw mode is not supported when drawing a %d bit bitmap to a %d bit "
          "buffer.\n%s%s%s%s%s%s",
          bitmap->bytesPerPixel * 8, bytesPerPixel_ * 8, copy ? "*  Copy" : "",
          (f & GK_TRANSPARENT) ? "*  Transparent " : "", (f & GK_REMAPPED) ? "*  Remapped " : "",
          (f & GK_ZBUFFERING) ? "*  ZBuffering " : "", (f & GK_TRANSLUCENT) ? "*  Translucent " : "",
          (f & GK_XORED) ? "*  XOR'd " : "");
      return;
    }
  }
  GKBuffer::Draw(bitmap, x, y, flags);
}

// A failed flip falls through to the copy, as does windowed mode.
void GKWinDDBuffer::Flip() {
  if (g_exclusive && g_backCount > 0 && primary_ && primary_->Flip() == pf::dd::kOk) return;
  ShowAll();
}

// The depth rises even when the lock fails, so each call needs its UnlockFront. In windowed mode
// the primary spans the screen, hence the client area's screen position is recorded as origin; in
// full screen it is 0, 0.
bool GKWinDDBuffer::LockFront() {
  if (frontLockDepth_++ > 0) return true;
  if (!g_exclusive) {
    pf::Point origin{0, 0};
    pf::ClientToScreen(window_, origin);
    frontOriginX_ = origin.x;
    frontOriginY_ = origin.y;
  } else {
    frontOriginX_ = frontOriginY_ = 0;
  }
  void* bits = nullptr;
  int32_t pitch = 0;
  if (!primary_ || primary_->Lock(&bits, &pitch) != pf::dd::kOk) {
    frontLocked_ = false;
    return false;
  }
  frontLocked_ = true;
  frontPixels_ = static_cast<uint8_t*>(bits);
  primaryPitch_ = pitch;
  return true;
}

void GKWinDDBuffer::UnlockFront() {
  if (frontLockDepth_ == 0 || --frontLockDepth_ > 0) return;
  if (frontLocked_ && primary_ && primary_->Unlock() != pf::dd::kOk) GKTrace("Failed to unlock surface.\n");
  frontLocked_ = false;
  frontPixels_ = nullptr;
}

// Edges become sizes: left 10 and right 50 give a width of 40. On failure the list is left empty.
int32_t GKWinDDBuffer::GetClipList(std::vector<GKRect>& out) {
  out.clear();
  if (!clipper_) {
    out.push_back(GKRect(0, 0, width_, height_));
    return 1;
  }
  std::vector<pf::Rect> rects;
  if (clipper_->GetClipList(rects) != pf::dd::kOk) return -1;
  for (const pf::Rect& r : rects) out.push_back(GKRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
  return static_cast<int32_t>(out.size());
}

// The sums are 64-bit so that extreme coordinates cannot wrap into the buffer. The far edges are
// outside: a width of 640 accepts 0 to 639.
bool GKWinDDBuffer::ContainsPoint(pf::Wnd window, int32_t x, int32_t y) {
  if (window != window_ || !window_ || !pf::IsVisible(window_)) return false;
  const int64_t bx = static_cast<int64_t>(x) + originX_, by = static_cast<int64_t>(y) + originY_;
  return bx >= 0 && by >= 0 && bx < width_ && by < height_;
}

// Setting the same window again returns early and so keeps the input positions.
void GKWinDDBuffer::SetWindow(pf::Wnd window) {
  if (window == window_) return;
  GKForgetInputBuffer(this);
  window_ = window;
}
