/*
 * Backs a drawing buffer with a DIB section selected into a memory DC, and copies rectangles of it
 * to a window. AllocateImage must have succeeded before there are pixels to show; Show then clips
 * the rectangle, brackets one stretchBlt with Prepare and Finish, and reads from the memory DC.
 * Prepare and Finish share a depth count and one window DC, which Paint temporarily replaces with
 * the caller's DC. Separately, GKRealizePalette maintains one host palette for the whole program,
 * which Prepare and Paint select into whichever DC they draw through.
 */
#include "engine/graphics/winbuffer.h"

#include <vector>

#include "engine/core/app.h"
#include "engine/core/format.h"
#include "engine/core/input.h"
#include "engine/core/memory.h"
#include "engine/graphics/palette.h"
#include "pf/window.h"

namespace {

pf::Dc CreateMemoryDC() { return pf::gdi::CreateCompatibleDC(0); }
bool CopyBits(pf::Dc dst, int32_t x, int32_t y, int32_t w, int32_t h, pf::Dc src, int32_t sx, int32_t sy) {
  return pf::gdi::BitBlt(dst, x, y, w, h, src, sx, sy, pf::gdi::Rop::SrcCopy);
}
bool StretchBits(pf::Dc dst, int32_t x, int32_t y, int32_t w, int32_t h, pf::Dc src, int32_t sx, int32_t sy,
                 int32_t sw, int32_t sh) {
  return pf::gdi::StretchBlt(dst, x, y, w, h, src, sx, sy, sw, sh, pf::gdi::Rop::SrcCopy);
}

// Multiplies in 64 bits before dividing, so large coordinates do not overflow on the way; a zero
// den gives 0. A 320 wide buffer in a 640 wide client area maps x 10 to 10 * 640 / 320 = 20.
int32_t Scale(int32_t v, int32_t num, int32_t den) {
  return den ? static_cast<int32_t>(static_cast<int64_t>(v) * num / den) : 0;
}

pf::gdi::RgbQuad Quad(uint8_t red, uint8_t green, uint8_t blue) {
  pf::gdi::RgbQuad q;
  q.red = red;
  q.green = green;
  q.blue = blue;
  return q;
}

// Exit clean-up of the window buffers the program left behind.
GKWinBufferManager g_manager;

// The windows of the program, bottom of the z-order first.
std::vector<pf::Wnd> BottomUp(pf::Wnd parent) {
  // The handles are gathered before the caller touches a window, so the repaints it triggers do
  // not disturb the walk. Siblings come top first, A, B, C, and are returned as C, B, A.
  std::vector<pf::Wnd> top;
  for (pf::Wnd w = pf::GetTopWindow(parent); w; w = pf::GetNextWindow(w)) top.push_back(w);
  return std::vector<pf::Wnd>(top.rbegin(), top.rend());
}

void ApplyPalette(pf::Wnd w, uint32_t flag) {
  // Redrawing needs no DC of ours, so it returns before one is taken; the other flags share the
  // GetDC and ReleaseDC pair below.
  if (flag == 4) {
    pf::RedrawWindow(w, nullptr, pf::RDW_FRAME | pf::RDW_ERASE | pf::RDW_INVALIDATE | pf::RDW_UPDATENOW);
    return;
  }
  const pf::Dc dc = pf::gdi::GetDC(w);
  if (!dc) return;
  if (flag == 1) {
    pf::Rect r;
    pf::GetClientRect(w, r);
    pf::gdi::PatBlt(dc, 0, 0, r.right, r.bottom, pf::gdi::Rop::Blackness);
  } else if (flag == 2) {
    pf::gdi::SelectPalette(dc, GKPaletteHandle, false);
    pf::gdi::RealizePalette(dc);
  } else if (flag == 8) {
    pf::gdi::UpdateColors(dc);
  }
  pf::gdi::ReleaseDC(w, dc);
}

void ApplyToDescendants(pf::Wnd parent, uint32_t flag) {
  for (pf::Wnd c : BottomUp(parent)) {
    ApplyPalette(c, flag);
    ApplyToDescendants(c, flag);
  }
}

// One walk: the top-level windows from the bottom up; the main window with its
// children from the bottom up; popups owned by the main window.
void WalkWindows(uint32_t flag) {
  for (pf::Wnd w : BottomUp(0)) {
    if (w == GKMainWindow) {
      ApplyPalette(w, flag);
      ApplyToDescendants(w, flag);
    } else if (GKMainWindow && (pf::GetParent(w) == GKMainWindow || pf::IsChild(GKMainWindow, w))) {
      ApplyPalette(w, flag);
    }
  }
}

}  // namespace

GKWinGTable GKWinG = {
    .createDC = CreateMemoryDC,
    .createBitmap = pf::gdi::CreateDIBSection,
    .setDIBColorTable = pf::gdi::SetDIBColorTable,
    .getDIBColorTable = pf::gdi::GetDIBColorTable,
    .bitBlt = CopyBits,
    .stretchBlt = StretchBits,
};

pf::Gdi GKPaletteHandle = 0;
GKPalette GKRealizedPalette;

// ---- GKWinBuffer ---------------------------------------------------------------------

GKWinBuffer::GKWinBuffer(int32_t width, int32_t height, int32_t bitsPerPixel, bool alloc)
    : GKBuffer(width, height, bitsPerPixel, false) {
  kind_ = GK_BUFFER_WINDOW;
  if (alloc) AllocateImage();
}

GKWinBuffer::GKWinBuffer(const GKBuffer* like, bool alloc) : GKBuffer(like, false) {
  kind_ = GK_BUFFER_WINDOW;
  if (alloc) AllocateImage();
}

// The base starts at size zero and the real size is filled in here. If the window is missing, has
// an empty client area or yields no depth, width and height stay 0 and AllocateImage returns
// false.
GKWinBuffer::GKWinBuffer(pf::Wnd window, int32_t bitsPerPixel, bool alloc) : GKBuffer(0, 0, 0, false) {
  kind_ = GK_BUFFER_WINDOW;
  int32_t bytes = bitsPerPixel / 8;
  if (bitsPerPixel == 0) {
    const pf::Dc dc = window ? pf::gdi::GetDC(window) : 0;
    if (!dc) {
      GKTrace("GKWinBuffer : Invalid window handle specified! - %p",
              reinterpret_cast<void*>(static_cast<uintptr_t>(window)));
    } else {
      bytes = pf::gdi::GetDeviceCaps(dc, pf::gdi::DeviceCap::BitsPixel) / 8;
      pf::gdi::ReleaseDC(window, dc);
    }
  }
  pf::Rect client;
  if (window && pf::GetClientRect(window, client) && bytes > 0) {
    // DIB rows are padded to 4 bytes: 101 pixels at 3 bytes are 303, rounded up to 304. The sum is
    // done in 64 bits so that an oversized row is rejected instead of wrapping.
    const int64_t stride = (static_cast<int64_t>(client.right) * bytes + 3) & ~int64_t{3};
    if (client.right > 0 && client.bottom > 0 && stride <= INT32_MAX) {
      width_ = client.right;
      height_ = client.bottom;
      stride_ = static_cast<int32_t>(stride);
    }
  }
  bytesPerPixel_ = bytes;
  clip_ = GKRect(0, 0, width_, height_);
  window_ = window;
  if (alloc) AllocateImage();
}

GKWinBuffer::~GKWinBuffer() {
  GKForgetInputBuffer(this);
  if (windowDC_ && ownWindowDC_) pf::gdi::ReleaseDC(window_, windowDC_);
  if (memoryDC_) {
    // A bitmap cannot be deleted while it is selected into a DC, so the DC's original bitmap goes
    // back first.
    if (previousBitmap_) pf::gdi::SelectObject(memoryDC_, previousBitmap_);
    pf::gdi::DeleteDC(memoryDC_);
  }
  if (bitmap_) pf::gdi::DeleteObject(bitmap_);
  pixels_ = nullptr;  // they were the bitmap's
}

// Calling it again once pixels exist changes nothing and returns true. A failure to create the
// bitmap, or an unsupported depth, deletes the memory DC and zeroes it, so a later call can start
// afresh.
bool GKWinBuffer::AllocateImage() {
  if (pixels_) return true;
  if (width_ == 0 || height_ == 0) return false;
  memoryDC_ = GKWinG.createDC();
  if (!memoryDC_) {
    GKTrace("GKWinBuffer::AllocateImage - Unable to allocate WinG device context");
    return false;
  }
  pf::gdi::PaletteEntry system[256];
  const uint32_t got = pf::gdi::GetSystemPaletteEntries(memoryDC_, 0, 256, system);
  // Fewer than 256 entries may come back, so the rest get default values before the colour tables
  // are filled from them.
  for (uint32_t i = got; i < 256; ++i) system[i] = pf::gdi::PaletteEntry{};

  pf::gdi::BitmapInfo info;
  info.width = width_;
  // A negative height makes the DIB top-down, so the first row in memory is the top row of the
  // picture.
  info.height = -height_;
  info.bits = static_cast<uint16_t>(bytesPerPixel_ * 8);
  if (bytesPerPixel_ == 1) {
    info.compression = pf::gdi::BiRgb;
    info.colorsUsed = 256;
    GKPaletteEntry entries[256];
    for (int i = 0; i < 256; ++i) {
      info.colors[i] = Quad(system[i].red, system[i].green, system[i].blue);
      entries[i].red = system[i].red;
      entries[i].green = system[i].green;
      entries[i].blue = system[i].blue;
    }
    // A palette the buffer already has is kept; only a buffer without one starts from the system's
    // colours.
    if (!palette_) {
      palette_ = new GKPalette(entries, 0, 256);
      palette_->SetSystemColors();
    }
  } else if (bytesPerPixel_ == 2) {
    info.compression = pf::gdi::BiBitfields;
    // Five bits each for red, green and blue, matching the GK_FORMAT_555 set at the end; white is
    // 0x7FFF.
    info.masks[0] = 0x7C00;
    info.masks[1] = 0x3E0;
    info.masks[2] = 0x1F;
  } else if (bytesPerPixel_ == 3) {
    info.compression = pf::gdi::BiRgb;
  } else {
    GKTrace("GKWinBuffer::AllocateImage : %d bit depth mode not support.", bytesPerPixel_ * 8);
    pf::gdi::DeleteDC(memoryDC_);
    memoryDC_ = 0;
    return false;
  }

  void* bits = nullptr;
  bitmap_ = GKWinG.createBitmap(memoryDC_, info, &bits);
  if (!bitmap_) {
    GKTrace("GKWinBuffer::AllocateImage - Unable to allocate WinG bitmap");
    pf::gdi::DeleteDC(memoryDC_);
    memoryDC_ = 0;
    return false;
  }
  previousBitmap_ = pf::gdi::SelectObject(memoryDC_, bitmap_);
  if (bytesPerPixel_ == 1) GKWinG.setDIBColorTable(memoryDC_, 0, 256, info.colors);
  pixels_ = static_cast<uint8_t*>(bits);
  if (!pixels_) {
    GKTrace("GKBuffer::AllocateImage : Unable to allocate image for buffer!");
    return false;
  }
  pixelFormat_ = GK_FORMAT_555;
  return true;
}

void GKWinBuffer::Show(const GKRect& rect) {
  if (!window_ || !pixels_) return GKBuffer::Show(rect);
  GKRect cut = rect;
  // Clipping comes before scaling, so the source rectangle never reaches outside the bitmap.
  cut.Intersect(GKRect(0, 0, width_, height_));
  if (cut.IsEmpty()) return;
  GKRect dst = cut;
  if (flags_ & GK_SCALE_TO_PARENT) {
    pf::Rect client;
    if (!pf::GetClientRect(window_, client)) return;
    dst = GKRect(Scale(cut.x, client.right, width_), Scale(cut.y, client.bottom, height_),
                 Scale(cut.w, client.right, width_), Scale(cut.h, client.bottom, height_));
    if (dst.IsEmpty()) return;
  }
  Prepare(1);
  if (windowDC_) {
    // The origin is subtracted from the destination only; the source stays in buffer coordinates.
    GKWinG.stretchBlt(windowDC_, GKWrapSub(dst.x, originX_), GKWrapSub(dst.y, originY_), dst.w, dst.h, memoryDC_,
                      cut.x, cut.y, cut.w, cut.h);
  }
  Finish(1);
}

void GKWinBuffer::Prepare(int32_t mode) {
  if (mode == 0) return;
  // The depth is counted even without a window, so each Finish still balances its Prepare. Only
  // the step from 0 to 1 takes a DC.
  if (prepareDepth_++ != 0 || !window_) return;
  windowDC_ = pf::gdi::GetDC(window_);
  ownWindowDC_ = windowDC_ != 0;
  previousPalette_ = (windowDC_ && GKPaletteHandle) ? pf::gdi::SelectPalette(windowDC_, GKPaletteHandle, false) : 0;
}

void GKWinBuffer::Finish(int32_t mode) {
  if (mode == 0 || prepareDepth_ == 0) return;
  if (--prepareDepth_ != 0 || !ownWindowDC_) return;
  // The old palette is selected back before the DC is released, since ReleaseDC gives up the
  // handle.
  if (previousPalette_) pf::gdi::SelectPalette(windowDC_, previousPalette_, false);
  pf::gdi::ReleaseDC(window_, windowDC_);
  windowDC_ = 0;
  previousPalette_ = 0;
  ownWindowDC_ = false;
}

void GKWinBuffer::RealizePalette(uint32_t flags) { GKRealizePalette(palette_, flags); }

void GKWinBuffer::SetPalette(const GKPalette* palette) {
  if (!palette_ || !palette || palette_->Equals(*palette)) return;
  palette_->CopyFrom(*palette);
  // The buffer's own palette is updated at every depth, but only an 8-bit DIB has a colour table
  // to refresh.
  if (bytesPerPixel_ != 1 || !memoryDC_) return;
  pf::gdi::LogPalette* log = palette_->CreateLogPalette();
  if (!log) return;
  pf::gdi::RgbQuad quads[256];
  for (int i = 0; i < 256; ++i) quads[i] = Quad(log->entries[i].red, log->entries[i].green, log->entries[i].blue);
  GKFree(log);
  GKWinG.setDIBColorTable(memoryDC_, 0, 256, quads);
}

void GKWinBuffer::Paint(pf::Wnd window, pf::Dc dc) {
  if (window != window_ || !dc) return;
  const pf::Dc savedDC = windowDC_;
  const bool savedOwn = ownWindowDC_;
  windowDC_ = dc;
  ownWindowDC_ = false;
  // Raising the depth makes a nested Prepare(1) return early and leave windowDC_ as the caller's
  // DC, and keeps the matching Finish from reaching 0 and releasing it.
  ++prepareDepth_;
  const pf::Gdi previous = GKPaletteHandle ? pf::gdi::SelectPalette(dc, GKPaletteHandle, false) : 0;
  ShowAll();
  if (previous) pf::gdi::SelectPalette(dc, previous, false);
  --prepareDepth_;
  windowDC_ = savedDC;
  ownWindowDC_ = savedOwn;
}

// Only the attachment changes; size and pixels stay as they were. Not to be called between Prepare
// and Finish, because Finish releases the DC against window_.
void GKWinBuffer::SetWindow(pf::Wnd window) {
  if (window == window_) return;
  GKForgetInputBuffer(this);
  window_ = window;
}

// ---- Program palette ------------------------------------------------------------------

int32_t GKRealizePalette(const GKPalette* palette, uint32_t flags) {
  if (!palette) return 0;
  // The handle and the remembered colours change together, and only once the new palette exists.
  // If creation fails both keep their old values, so the next call compares unequal and tries
  // again.
  if (!GKPaletteHandle || !palette->Equals(GKRealizedPalette)) {
    pf::gdi::LogPalette* log = palette->CreateLogPalette();
    if (log) {
      const pf::Gdi handle = pf::gdi::CreatePalette(*log);
      GKFree(log);
      if (handle) {
        if (GKPaletteHandle) pf::gdi::DeleteObject(GKPaletteHandle);
        GKPaletteHandle = handle;
        GKRealizedPalette.CopyFrom(*palette);
      }
    }
  } else if (flags == 0) {
    return 1;
  }
  if (flags == 0) flags = 7;
  if (pf::gdi::GetDeviceCaps(0, pf::gdi::DeviceCap::SizePalette) != 256) flags &= 2;
  // Each flag gets a complete walk of its own, in rising order: with 7, every window is blacked
  // out before the first is realised, and redrawing comes last.
  for (uint32_t flag = 1; flag <= 8; flag <<= 1)
    if (flags & flag) WalkWindows(flag);
  return 1;
}

GKWinBuffer* GKFindWindowBuffer(pf::Wnd window) {
  if (!window) return nullptr;
  GKBuffer* const start = GKGetCurrentBuffer();
  GKBuffer* b = start;
  do {
    // The kind is tested first because the cast to GKWinBuffer relies on it.
    if (b->GetKind() == GK_BUFFER_WINDOW && b->GetWindow() == window) return static_cast<GKWinBuffer*>(b);
    b = b->GetNext();
  } while (b && b != start);
  return nullptr;
}

int32_t GKWinBufferManager::CleanUp() {
  // Buffers are collected first and deleted afterwards, so the walk round the ring never steps on
  // from a deleted one.
  std::vector<GKBuffer*> left;
  GKBuffer* b = GKNullBuffer.GetNext();
  while (b && b != &GKNullBuffer) {
    if (b->GetKind() == GK_BUFFER_WINDOW) left.push_back(b);
    b = b->GetNext();
  }
  for (GKBuffer* w : left) {
    GKTrace("GKWinBufferManager : Cleaning up a window buffer (%p) at exit.", static_cast<void*>(w));
    delete w;
  }
  return static_cast<int32_t>(left.size());
}

void GKResetWindowBuffers() {
  GKPaletteHandle = 0;
  GKRealizedPalette.CopyFrom(GKPalette());
}
