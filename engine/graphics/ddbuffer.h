// GKWinDDBuffer: the game's main buffer, whose pixels are a display surface,
// shown by copying rectangles to its window (or by a flip in full screen with
// back buffers). The full-screen display mode is the layer's virtual mode: the
// program sees the mode it asked for and the picture is scaled to the screen.
//
// Also the convex polygon fill of 16-bit buffers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/graphics/buffer.h"
#include "pf/display.h"

class GKWinDDBuffer : public GKBuffer {
 public:
  // For the window; with exclusive the display mode is set first; with create
  // the surfaces are made. Without a display the buffer stays empty.
  GKWinDDBuffer(pf::Wnd window, bool exclusive, int32_t width, int32_t height, int32_t bits, bool create);
  ~GKWinDDBuffer() override;

  // Copies the rectangle from the back surface to the window (no origin, no
  // scaling).
  void Show(const GKRect& rect) override;
  // Modes 0 and 2 nest a lock of the back surface (2 also of the front);
  // mode 1 does nothing.
  void Prepare(int32_t mode) override;
  void Finish(int32_t mode) override;
  // As GKBuffer::Draw; a mode without a kernel is reported.
  void Draw(GKBitmap* bitmap, int32_t x, int32_t y, uint32_t flags) override;
  pf::Wnd GetWindow() override { return window_; }
  void Paint(pf::Wnd window, pf::Dc dc) override;

  // False when a surface cannot be made (reported).
  bool CreateSurfaces(bool exclusive);
  // A surface of the caps (width 0: the main window's client size), with back
  // buffers when asked; its description taken into the buffer (or, for the
  // primary, the primary's format). Null on failure.
  std::unique_ptr<pf::dd::Surface> CreateSurface(int32_t width, int32_t height, uint32_t backCount, uint32_t caps);
  // The flip back buffers the next CreateSurfaces makes: 0 without a primary,
  // hardware or flipping, else n lowered to what video memory holds.
  int32_t SetBackBufferCount(int32_t n);
  bool SetDisplayMode(int32_t width, int32_t height, int32_t bits);
  bool RestoreDisplayMode(int32_t width, int32_t height, int32_t bits);
  // With back buffers in full screen the back page goes to the screen; else ShowAll.
  void Flip();
  bool LockFront();
  void UnlockFront();
  // The visible rectangles of the window (one, the whole buffer, without a
  // clipper); -1 on failure.
  int32_t GetClipList(std::vector<GKRect>& out);
  // Its window, visible, and the point (plus the origin) inside the buffer.
  bool ContainsPoint(pf::Wnd window, int32_t x, int32_t y);
  // Positions of the input state kept against this buffer are let go first.
  void SetWindow(pf::Wnd window);

  pf::dd::Surface* GetBackSurface() const { return back_; }
  uint32_t RedMask() const { return redMask_; }

 private:
  void ReleaseSurfaces();
  void TakeMasks(const pf::dd::PixelFormat& format);

  pf::Wnd window_ = 0;
  int32_t backLockDepth_ = 0;
  std::unique_ptr<pf::dd::Clipper> clipper_;
  std::unique_ptr<pf::dd::Surface> primary_;
  std::unique_ptr<pf::dd::Surface> ownBack_;  // off-screen back surface
  pf::dd::Surface* back_ = nullptr;           // ownBack_ or the primary's back buffer
  int32_t primaryBytesPerPixel_ = 0;
  int32_t primaryPitch_ = 0;
  pf::dd::PixelFormat primaryFormat_{};
  uint8_t* frontPixels_ = nullptr;  // while the front is locked
  int32_t frontLockDepth_ = 0;
  bool frontLocked_ = false;
  uint32_t redMask_ = 0x7C00, greenMask_ = 0x3E0, blueMask_ = 0x1F;
  int32_t frontOriginX_ = 0, frontOriginY_ = 0;
  pf::Dc paintDC_ = 0;
  bool backLocked_ = false;
};

// The display (loaded with the first buffer). False when there is none.
bool GKLoadDirectDraw();
void GKUnloadDirectDraw();
// Whether the display runs in the full-screen mode.
bool GKDisplayIsExclusive();

// 3 to 6 vertices.
struct GKPolygon {
  int32_t count = 0;
  const GKPoint* vertices[6] = {};
};
// Fills a convex polygon with a 16-bit value in the current buffer (prepared
// by the caller), within its clip. Triangles may run either way round; larger
// polygons must run clockwise on the screen (else nothing is drawn). Nothing
// unless the current buffer has 16-bit pixels.
void FillPolygon(const GKPolygon& polygon, uint16_t value);
// Prepares the current buffer, fills the triangle, finishes. No dirty area.
void FillTriangle(const GKPoint points[3], uint16_t value);

// Tests: the display unloaded, windowed mode, no back buffers.
void GKResetDirectDraw();
