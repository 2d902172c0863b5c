// GKWinBuffer: a drawing surface whose pixels live in a device-independent
// bitmap selected into a memory DC, shown by copying rectangles into a
// window's DC. The buffer of the engine's child windows and dialogs and of the
// launcher (the game's view uses GKWinDDBuffer).
//
// The six bitmap calls go through GKWinG, which holds the layer's GDI calls:
// the alternative bitmap library of the oldest systems is never needed here.
// GKRealizePalette keeps one program-wide host palette in step with an 8-bit
// palette and realises it in the program's windows.
#pragma once

#include <cstdint>

#include "engine/graphics/buffer.h"
#include "pf/gdi.h"

class GKPalette;

class GKWinBuffer : public GKBuffer {
 public:
  // As the GKBuffer constructors; the pixels are a DIB section.
  GKWinBuffer(int32_t width, int32_t height, int32_t bitsPerPixel, bool alloc);
  GKWinBuffer(const GKBuffer* like, bool alloc);
  // The size of the window's client area, attached to it; bpp 0 takes the
  // display's depth.
  GKWinBuffer(pf::Wnd window, int32_t bitsPerPixel, bool alloc);
  ~GKWinBuffer() override;

  // The memory DC and the DIB section (8, 16 (555) or 24 bits). False when it
  // cannot be made (reported).
  bool AllocateImage();

  void Show(const GKRect& rect) override;
  // Mode non-zero (showing) nests: the outermost takes the window's DC with the
  // program palette selected, the matching Finish releases it.
  void Prepare(int32_t mode) override;
  void Finish(int32_t mode) override;
  void RealizePalette(uint32_t flags) override;
  // 8-bit buffers also take the colours into the DIB's colour table.
  void SetPalette(const GKPalette* palette) override;
  pf::Dc GetDC() override { return memoryDC_; }
  void ReleaseDC(pf::Dc) override {}
  pf::Wnd GetWindow() override { return window_; }
  // Shows the whole buffer through dc when window is its own.
  void Paint(pf::Wnd window, pf::Dc dc) override;

  // Positions of the input state kept against this buffer are let go first.
  void SetWindow(pf::Wnd window);

 private:
  pf::Wnd window_ = 0;
  pf::Dc memoryDC_ = 0;
  pf::Gdi bitmap_ = 0;
  pf::Gdi previousBitmap_ = 0;
  pf::Dc windowDC_ = 0;
  pf::Gdi previousPalette_ = 0;
  int32_t prepareDepth_ = 0;
  bool ownWindowDC_ = false;  // taken with GetDC (else Paint's)
};

// The bitmap calls of window buffers.
struct GKWinGTable {
  pf::Dc (*createDC)();
  pf::Gdi (*createBitmap)(pf::Dc dc, const pf::gdi::BitmapInfo& info, void** bits);
  uint32_t (*setDIBColorTable)(pf::Dc dc, uint32_t first, uint32_t count, const pf::gdi::RgbQuad* colors);
  uint32_t (*getDIBColorTable)(pf::Dc dc, uint32_t first, uint32_t count, pf::gdi::RgbQuad* colors);
  bool (*bitBlt)(pf::Dc dst, int32_t x, int32_t y, int32_t w, int32_t h, pf::Dc src, int32_t sx, int32_t sy);
  bool (*stretchBlt)(pf::Dc dst, int32_t x, int32_t y, int32_t w, int32_t h, pf::Dc src, int32_t sx, int32_t sy,
                     int32_t sw, int32_t sh);
};
extern GKWinGTable GKWinG;

// The program-wide host palette (0 until the first realise) and the colours it
// was made from.
extern pf::Gdi GKPaletteHandle;
extern GKPalette GKRealizedPalette;

// Palette flags: 1 black out, 2 realise, 4 redraw, 8 update colours; 0 means 7.
// On a display without a 256-entry palette only 2 applies. An unchanged
// palette with flags 0 does nothing. 0 for a null palette, else 1.
int32_t GKRealizePalette(const GKPalette* palette, uint32_t flags);

// The window buffer attached to the window, searched round the ring from the
// current buffer; null when none.
GKWinBuffer* GKFindWindowBuffer(pf::Wnd window);

// Deletes, at exit, the window buffers still alive (each reported).
class GKWinBufferManager {
 public:
  ~GKWinBufferManager() { CleanUp(); }
  // Returns how many were deleted.
  static int32_t CleanUp();
};

// Tests: the program palette forgotten.
void GKResetWindowBuffers();
