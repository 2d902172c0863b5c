// GKBuffer, the engine's drawing surface: 8-bit indexed or 16-bit pixels with a
// clip rectangle, a current colour, draw-mode flags, a translucency, a font and
// an optional dirty-rectangle list. All buffers form one ring; one of them is
// the current drawing target. GKNullBuffer (1 x 1, no pixels) swallows every
// drawing and is the target whenever no other is.
//
// Every access to the pixels is bracketed by Prepare (mode) and Finish (mode):
// mode 0 before drawing, 1 before showing. Calls nest; derived buffers lock
// only in the outermost pair.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/graphics/bitmap.h"
#include "engine/graphics/color.h"
#include "engine/graphics/geometry.h"
#include "pf/base.h"

class GKPalette;
class GKDirty;
class GKFont;
class GKBitmapTable;
class GKAnim;
struct GKSpan;
struct GKSpanList;

// Draw-mode flags. Transparent, Remapped, ZBuffering, Translucent and XOR'd
// pick the kernel; Additive and Lighten are blend modes of run-list sprites.
constexpr uint32_t GK_TRANSPARENT = 0x1;
constexpr uint32_t GK_TRANSLUCENT = 0x4;
constexpr uint32_t GK_FILLED = 0x8;
constexpr uint32_t GK_DIRTY_TRACKING = 0x10;
constexpr uint32_t GK_SCALE_TO_PARENT = 0x40;
constexpr uint32_t GK_ZBUFFERING = 0x80;
constexpr uint32_t GK_REMAPPED = 0x100;
constexpr uint32_t GK_XORED = 0x200;
constexpr uint32_t GK_ADDITIVE = 0x1000;
constexpr uint32_t GK_LIGHTEN = 0x2000;

// Draw flags of the bitmap operations.
constexpr uint32_t GK_DRAW_MIRROR_X = 0x1;
constexpr uint32_t GK_DRAW_MIRROR_Y = 0x2;
constexpr uint32_t GK_DRAW_TURN_90 = 0x4;   // clockwise; 8-bit bitmaps on 8-bit buffers only
constexpr uint32_t GK_DRAW_TURN_180 = 0x8;  // toggles both mirrors

// Buffer kinds.
constexpr int32_t GK_BUFFER_PLAIN = 1;
constexpr int32_t GK_BUFFER_WINDOW = 2;
constexpr int32_t GK_BUFFER_SCREEN = 3;

// DrawFramedPanel fill values besides a colour value.
constexpr int32_t GK_PANEL_TILE_CENTRE = 0x7FFFFE;
constexpr int32_t GK_PANEL_NO_CENTRE = 0x7FFFFF;
constexpr int32_t GK_PANEL_WHOLE_RECT = 0x800000;

struct GKSpriteColor {
  int32_t red = 0;
  int32_t green = 0;
  int32_t blue = 0;
};

class GKBuffer {
 public:
  // bitsPerPixel 8 or 16 (24 for 24-bit window buffers); alloc makes the
  // pixels now. Joins the ring after the current target.
  GKBuffer(int32_t width, int32_t height, int32_t bitsPerPixel, bool alloc);
  // Size, depth, stride, colour, flags, font and format of like, which becomes
  // the parent. A null model gives a buffer without pixels (0 x 0).
  GKBuffer(const GKBuffer* like, bool alloc);
  // Only GKNullBuffer is built so.
  struct NullTag {};
  explicit GKBuffer(NullTag);
  GKBuffer(const GKBuffer&) = delete;
  GKBuffer& operator=(const GKBuffer&) = delete;
  virtual ~GKBuffer();

  // ---- Virtual slots --------------------------------------------------------
  // Copies a rectangle to the parent (scaled with GK_SCALE_TO_PARENT).
  virtual void Show(const GKRect& rect);
  virtual void Prepare(int32_t mode);
  virtual void Finish(int32_t mode);
  virtual void RealizePalette(uint32_t flags);
  // Copies the entries into the buffer's own palette when it has one.
  virtual void SetPalette(const GKPalette* palette);
  virtual void Draw(GKBitmap* bitmap, int32_t x, int32_t y, uint32_t flags);
  virtual void DrawRect(const GKRect& rect);
  virtual pf::Dc GetDC();
  virtual void ReleaseDC(pf::Dc dc);
  virtual pf::Wnd GetWindow();
  virtual void Paint(pf::Wnd window, pf::Dc dc);
  virtual int32_t GetPixelFormat() const;
  virtual void SetPixelFormat(int32_t format);
  // Draws the whole of this buffer into dst so that srcRect lands on dstRect
  // (scaled when the sizes differ), clipped to dstRect; dst's flags and clip
  // are as before afterwards.
  virtual void BlitTo(const GKRect& srcRect, GKBuffer* dst, const GKRect& dstRect);
  // clip non-zero: the dirty list cuts to the buffer's clip.
  virtual void AddDirtyLine(const GKLine& line, int32_t clip);
  virtual void AddDirtyRect(const GKRect& rect, int32_t clip);
  virtual void AddDirtyRectXYWH(int32_t x, int32_t y, int32_t w, int32_t h, int32_t clip);
  virtual void FlushDirty(int32_t clear);
  virtual void ClearDirty();

  // ---- State ----------------------------------------------------------------
  // Height x stride bytes when there are none yet (8-bit buffers also get
  // their own palette). False when out of memory.
  bool AllocateImage();
  void SetParent(GKBuffer* parent) { parent_ = parent; }
  GKBuffer* GetParent() const { return parent_; }
  GKBuffer* GetNext() const { return next_; }
  int32_t GetKind() const { return kind_; }
  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  int32_t GetStride() const { return stride_; }
  int32_t GetBytesPerPixel() const { return bytesPerPixel_; }
  uint8_t* GetPixels() const { return pixels_; }
  uint8_t* PixelAddress(int32_t x, int32_t y) const {
    return pixels_ + static_cast<intptr_t>(y) * stride_ + static_cast<intptr_t>(x) * bytesPerPixel_;
  }
  GKPalette* GetOwnPalette() const { return palette_; }
  GKDirty* GetDirtyList() const { return dirty_; }
  bool IsNull() const;

  // Converts a colour value to the pixel value (8-bit index or 16-bit pixel)
  // and makes it current; returns the previous pixel value.
  uint32_t SetColor(GKColor value);
  // Makes current again the colour whose pixel value SetColor returned; on
  // 16-bit buffers as a tagged 15-bit value, which is written unchanged.
  void RestoreColor(uint32_t previous);
  uint32_t GetColor() const { return color_; }
  // Clamped to 0..1; returns the previous factor.
  float SetTranslucency(float f);
  float GetTranslucency() const { return translucency_; }
  // Returns the bits of the argument that were already set; with 0x10 the
  // dirty list is made. An argument above 0xFFFF changes nothing and returns
  // the whole flags.
  uint32_t SetFlags(uint32_t bits);
  // Returns those of the bits that were set.
  uint32_t ClearFlags(uint32_t bits);
  uint32_t GetFlags() const { return flags_; }
  GKFont* SetFont(GKFont* font);
  GKFont* GetFont() const { return font_; }
  void SetOrigin(int32_t x, int32_t y);
  void GetOrigin(int32_t* x, int32_t* y) const;
  // Sprite colour of solid runs (0..255 each); returns the previous one.
  GKSpriteColor SetSpriteColor(int32_t red, int32_t green, int32_t blue);
  GKSpriteColor GetSpriteColor() const { return spriteColor_; }

  // Clip rectangle (always inside the buffer).
  GKRect& GetClipRect(GKRect& rect) const;
  // As left, top, right, bottom (exclusive).
  GKRect& GetClipEdges(GKRect& edges) const;
  const GKRect& ClipRect() const { return clip_; }
  // x, y, w, h; the caller's rectangle is corrected in place. False: refused,
  // the clip is unchanged.
  bool SetClipRect(GKRect& rect);
  bool SetClipRectXYWH(int32_t x, int32_t y, int32_t w, int32_t h);
  // From edges (left, top, right, bottom exclusive).
  bool SetClipRectLTRB(const GKRect& edges);

  // This buffer's pixels as a bitmap, in one shared record that the next call
  // overwrites.
  GKBitmap* GetBitmap();

  // Copy helpers.
  void CopyFrom(GKBuffer* src) { BlitFrom(src, GKRect(0, 0, width_, height_), GKRect(0, 0, width_, height_)); }
  void CopyRectFrom(GKBuffer* src, const GKRect& rect) { BlitFrom(src, rect, rect); }
  void BlitFrom(GKBuffer* src, const GKRect& srcRect, const GKRect& dstRect) {
    if (src) src->BlitTo(srcRect, this, dstRect);
  }
  void CopyRectTo(GKBuffer* dst, const GKRect& rect) { BlitTo(rect, dst, rect); }
  void CopyAllTo(GKBuffer* dst) { BlitTo(GKRect(0, 0, width_, height_), dst, GKRect(0, 0, width_, height_)); }
  void ShowAll() { Show(GKRect(0, 0, width_, height_)); }

  // ---- Drawing operations (clipped; dirty area added with tracking) ---------
  void DrawTurned(GKBitmap* bitmap, int32_t x, int32_t y, uint32_t flags);
  void DrawScaled(GKBitmap* bitmap, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags);
  void DrawScaledTurned(GKBitmap* bitmap, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags);
  // A packed bitmap (run-list sprite), 16-bit buffers only (sprite.cpp).
  void DrawRunListSprite(GKBitmap* bitmap, int32_t x, int32_t y, float translucency, uint32_t flags);
  void DrawLine(const GKLine& line);
  // x, y centre; w, h radii.
  void DrawEllipse(const GKRect& rect);
  // Closed outline of count points.
  void DrawPolyline(const GKPoint* points, int32_t count);
  void SetPixel(const GKPoint& point);
  // 0 outside the buffer; the index on 8-bit buffers; 0x10000 + the pixel on
  // 16-bit ones.
  uint32_t GetPixel(int32_t x, int32_t y) const;
  void DrawText(const char* text, int32_t x, int32_t y);
  // Fills the clip with a colour value; flag Filled and the colour as before.
  void Clear(GKColor color);
  // Fills rect with a colour value; flag Filled and the colour as before.
  void FillRect(const GKRect& rect, GKColor color);
  void TileBitmap(GKBitmap* bitmap);
  // Nine cells from first: corners 0, 2, 5, 7, edges 1, 3, 4, 6, centre 8.
  void DrawFramedPanel(GKBitmapTable* table, int32_t first, const GKRect& rect, int32_t fill);
  void DrawFromTable(GKBitmapTable* table, int32_t cell, int32_t x, int32_t y, uint32_t flags);
  void DrawAnimFrame(GKAnim* anim, int32_t frame, int32_t x, int32_t y, uint32_t flags);

 protected:
  // Kernel index (0..31) from the draw-mode flags.
  uint32_t KernelIndex() const;
  // The spans in the current colour, between Prepare and Finish.
  void FillSpans(const GKSpanList& list);
  bool Tracking() const { return (flags_ & GK_DIRTY_TRACKING) && dirty_; }
  // DrawLine without the dirty add: whether anything was drawn.
  bool StrokeLine(const GKLine& line);
  // StrokeLine's level or upright line, already clipped, without the spans.
  bool StrokeStraight(const GKLine& clipped);
  GKDirty* DirtyList();  // made on demand (list flags 9)

  int32_t kind_ = GK_BUFFER_PLAIN;
  GKBuffer* next_ = nullptr;
  uint8_t* pixels_ = nullptr;
  GKPalette* palette_ = nullptr;
  GKBuffer* parent_ = nullptr;
  GKDirty* dirty_ = nullptr;
  GKRect clip_;
  int32_t stride_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t bytesPerPixel_ = 0;
  int32_t originX_ = 0;
  int32_t originY_ = 0;
  uint32_t color_ = 0;
  uint32_t flags_ = GK_TRANSPARENT;
  float translucency_ = 1.0f;
  int32_t pixelFormat_ = GK_FORMAT_555;
  GKSpriteColor spriteColor_;
  GKFont* font_ = nullptr;

 private:
  void JoinRing();
  void LeaveRing();
};

// 1 x 1, no pixels: every drawing, colour, flag, font and origin operation on
// it does nothing and returns 0 (or null).
extern GKBuffer GKNullBuffer;

// Makes buffer (null: GKNullBuffer) the current drawing target; returns the
// previous one. Callers that switch it restore it.
GKBuffer* GKSetCurrentBuffer(GKBuffer* buffer);
GKBuffer* GKGetCurrentBuffer();

// Convert a 16-bit bitmap's pixels in place to 555 or 565 (flag bit 2 follows).
void GKConvertBitmapFormat(GKBitmap* bitmap, int32_t format);

// The span block shared by line and ellipse drawing and the span builders and
// fillers: 128 KB, zero-filled at start-up.
constexpr size_t GK_SPAN_BUFFER_BYTES = 0x20000;
constexpr int32_t GK_SPAN_BUFFER_ROWS = 2048;
struct GKSpanList {
  int32_t firstRow = 0;
  int32_t rowCount = 0;
  int32_t capacity = GK_SPAN_BUFFER_ROWS;  // rows
  int32_t freeRows = GK_SPAN_BUFFER_ROWS;
  GKSpan* spans = nullptr;                 // records inside the block
};
extern GKSpanList GKSpanBuffer;
// The block itself, GK_SPAN_BUFFER_BYTES long (records are laid out from its start).
void* GKSpanBlock();

// Tests: the current target back to GKNullBuffer (buffers still alive stay in
// the ring).
void GKResetCurrentBuffer();
