/*
 * Implements an off-screen drawing surface with its own size, format, clip, flags and colour, and
 * keeps the current drawing target. Show maps part of a surface onto its parent and passes it to
 * BlitTo, which describes the source as a GKBitmap and lets the target's Draw or DrawScaled move
 * the pixels under a temporary clip. Buffers are linked in a ring that starts at GKNullBuffer, an
 * inert target that gets no image. New buffers join behind the current one, so the null buffer has
 * to exist before them.
 */
#include "engine/graphics/buffer.h"

#include <algorithm>
#include <cstring>

#include "engine/core/format.h"
#include "engine/core/input.h"
#include "engine/core/memory.h"
#include "engine/graphics/dirty.h"
#include "engine/graphics/palette.h"

namespace {

// Never null: GKSetCurrentBuffer turns null into the null buffer, and the destructor puts the null
// buffer back when the current one dies. JoinRing relies on this and dereferences it unchecked.
GKBuffer* g_current = &GKNullBuffer;
// One description for all buffers: a GetBitmap call on one buffer overwrites what an earlier call
// on another returned.
GKBitmap g_sharedBitmap;
// Storage seen both as spans through GKSpanBuffer and as raw bytes through GKSpanBlock, so writing
// through one changes the other.
alignas(16) unsigned char g_spanBlock[GK_SPAN_BUFFER_BYTES];

// Cuts a rectangle to 0, 0, width, height as Show and BlitTo do.
GKRect CutTo(GKRect r, int32_t width, int32_t height) {
  r.Intersect(GKRect(0, 0, width, height));
  return r;
}

// Computes v * num / den in 64 bits so that the product cannot overflow, and drops the fraction:
// 101 * 320 / 640 gives 50. A zero den gives 0 instead of a division fault.
int32_t Scale(int32_t v, int32_t num, int32_t den) {
  return den ? static_cast<int32_t>(static_cast<int64_t>(v) * num / den) : 0;
}

}  // namespace

// Built before any other buffer, so that it opens the ring and is the first
// current target.
__attribute__((init_priority(101))) GKBuffer GKNullBuffer{GKBuffer::NullTag{}};

GKSpanList GKSpanBuffer = {0, 0, GK_SPAN_BUFFER_ROWS, GK_SPAN_BUFFER_ROWS, reinterpret_cast<GKSpan*>(g_spanBlock)};

void* GKSpanBlock() { return g_spanBlock; }

// Links to itself, which makes a ring of one that JoinRing can insert into.
GKBuffer::GKBuffer(NullTag) : next_(this), clip_(0, 0, 1, 1), width_(1), height_(1) {}

GKBuffer::GKBuffer(int32_t width, int32_t height, int32_t bitsPerPixel, bool alloc) {
  bytesPerPixel_ = bitsPerPixel / 8;
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 2 bytes take 10, and (10 + 3) & ~3 gives
  // 12. Negative arguments count as 0, and the 64-bit sum lets the test below catch a stride that
  // does not fit 32 bits.
  const int64_t stride = (static_cast<int64_t>(std::max(width, 0)) * std::max(bytesPerPixel_, 0) + 3) & ~int64_t{3};
  // A refused size leaves width, height and stride at their initial values; the buffer still joins
  // the ring.
  if (width > 0 && height > 0 && stride <= INT32_MAX) {
    width_ = width;
    height_ = height;
    stride_ = static_cast<int32_t>(stride);
  }
  clip_ = GKRect(0, 0, width_, height_);
  JoinRing();
  if (alloc) AllocateImage();
}

// Takes over the size, format, drawing state and font of the other buffer and makes it the parent,
// but shares neither its pixels nor its palette. A null pointer or the null buffer as model copies
// nothing.
GKBuffer::GKBuffer(const GKBuffer* like, bool alloc) {
  if (like && !like->IsNull()) {
    width_ = like->width_;
    height_ = like->height_;
    bytesPerPixel_ = like->bytesPerPixel_;
    stride_ = like->stride_;
    color_ = like->color_;
    flags_ = like->flags_;
    font_ = like->font_;
    pixelFormat_ = like->pixelFormat_;
    // The const is dropped because Show later draws into the parent, which must therefore outlive
    // this buffer's Show calls.
    parent_ = const_cast<GKBuffer*>(like);
  }
  clip_ = GKRect(0, 0, width_, height_);
  JoinRing();
  if (alloc) AllocateImage();
}

GKBuffer::~GKBuffer() {
  // The null buffer is the ring's anchor and stays linked.
  if (IsNull()) return;
  GKForgetInputBuffer(this);
  LeaveRing();
  if (g_current == this) g_current = &GKNullBuffer;
  GKFree(pixels_);
  delete palette_;
  if (dirty_) dirty_->Clear();
  delete dirty_;
}

// Inserts directly after the current buffer. With the ring null, A, null and A current, a new B
// gives null, A, B, null.
void GKBuffer::JoinRing() {
  GKBuffer* after = g_current;
  next_ = after->next_ ? after->next_ : after;
  after->next_ = this;
}

// The ring is singly linked, so the predecessor is found by walking all the way round. A buffer
// that is not linked meets a null link and is left alone.
void GKBuffer::LeaveRing() {
  GKBuffer* p = this;
  while (p->next_ != this) {
    p = p->next_;
    if (!p) return;
  }
  p->next_ = next_;
  next_ = nullptr;
}

bool GKBuffer::IsNull() const { return this == &GKNullBuffer; }

// Safe to repeat: an existing image is kept and reported as success. New pixels start as zeros,
// and an 8-bit buffer gets a palette here, so SetPalette and the colour matching in SetColor have
// no effect on it before that.
bool GKBuffer::AllocateImage() {
  if (IsNull()) return false;
  if (pixels_) return true;
  if (width_ == 0 || height_ == 0 || stride_ == 0) return false;
  pixels_ = static_cast<uint8_t*>(GKAlloc(static_cast<size_t>(height_) * static_cast<size_t>(stride_), GK_ALLOC_ZERO));
  if (!pixels_) {
    GKTrace("GKBuffer::AllocateImage : Unable to allocate image for buffer!\nWidth = %d,  Height = %d,  Stride = %d",
            width_, height_, stride_);
    return false;
  }
  if (bytesPerPixel_ == 1 && !palette_) palette_ = new GKPalette();
  return true;
}

// ---- Virtual slots ------------------------------------------------------------

void GKBuffer::Show(const GKRect& rect) {
  const GKRect cut = CutTo(rect, width_, height_);
  if (!parent_ || !pixels_ || cut.IsEmpty()) return;
  GKRect dst = cut;
  // The cut rectangle is converted to parent pixels: with a buffer 320 wide on a parent 640 wide,
  // x = 10 becomes 20. The origin is subtracted afterwards and so counts in parent pixels.
  if (flags_ & GK_SCALE_TO_PARENT) {
    dst = GKRect(Scale(cut.x, parent_->width_, width_), Scale(cut.y, parent_->height_, height_),
                 Scale(cut.w, parent_->width_, width_), Scale(cut.h, parent_->height_, height_));
  }
  dst.x = GKWrapSub(dst.x, originX_);
  dst.y = GKWrapSub(dst.y, originY_);
  // The argument 1 brackets the whole show; BlitTo makes its own inner pair with 0.
  Prepare(1);
  BlitTo(cut, parent_, dst);
  Finish(1);
}

void GKBuffer::Prepare(int32_t) {}
void GKBuffer::Finish(int32_t) {}
void GKBuffer::RealizePalette(uint32_t) {}

void GKBuffer::SetPalette(const GKPalette* palette) {
  // Copies the entries into the buffer's own palette, so the caller keeps ownership of the one
  // passed.
  if (palette_ && palette) palette_->CopyFrom(*palette);
}

pf::Dc GKBuffer::GetDC() { return 0; }
void GKBuffer::ReleaseDC(pf::Dc) {}
pf::Wnd GKBuffer::GetWindow() { return 0; }
void GKBuffer::Paint(pf::Wnd, pf::Dc) {}
int32_t GKBuffer::GetPixelFormat() const { return pixelFormat_; }

void GKBuffer::SetPixelFormat(int32_t format) {
  // Only the label changes: pixels already drawn and the current colour are not converted.
  if (!IsNull() && (format == GK_FORMAT_555 || format == GK_FORMAT_565)) pixelFormat_ = format;
}

void GKBuffer::BlitTo(const GKRect& srcRect, GKBuffer* dst, const GKRect& dstRect) {
  if (!dst || srcRect.IsEmpty() || dstRect.IsEmpty()) return;
  // Copied by value because the shared description may be overwritten while drawing.
  GKBitmap bitmap = *GetBitmap();
  const GKRect cut = CutTo(dstRect, dst->width_, dst->height_);
  if (cut.IsEmpty()) return;

  // Drops the target's low 16 flag bits except bit 4 for a plain copy. ClearFlags returns just the
  // bits that were set, so SetFlags restores them: flags 0x13 become 0x10, 3 is saved, and 0x13
  // comes back.
  const uint32_t savedFlags = dst->ClearFlags(0xFFEF);
  const GKRect savedClip = dst->clip_;
  // Replaces the target's own clip rather than narrowing it, so the blit may reach outside that
  // clip. Each way out below has to put it back.
  dst->clip_ = cut;
  Prepare(0);
  // Read again after Prepare, since an override may have changed the pixel pointer.
  bitmap.bits = pixels_;
  if (!pixels_) {
    Finish(0);
    dst->clip_ = savedClip;
    dst->SetFlags(savedFlags);
    return;
  }

  // Drawing would convert a 16-bit source of the other format, or an 8-bit
  // source's remap table, in place; a self-overlapping copy would read pixels
  // it has already written. Such blits read from a private copy instead.
  uint8_t* copy = nullptr;
  // Declared at this level because bitmap.remap points into it until the draw call returns.
  uint16_t remapCopy[GK_REMAP_SIZE];
  const int32_t dstFormat = dst->GetPixelFormat();
  const bool convert16 = bitmap.bytesPerPixel == 2 && dst->bytesPerPixel_ == 2 && bitmap.Format() != dstFormat;
  if (convert16 || dst == this) {
    const size_t bytes = static_cast<size_t>(height_) * static_cast<size_t>(stride_);
    copy = static_cast<uint8_t*>(GKAlloc(bytes, 0));
    if (copy) {
      std::memcpy(copy, pixels_, bytes);
      bitmap.bits = copy;
      if (convert16) GKConvertBitmapFormat(&bitmap, dstFormat);
    }
  }
  if (bitmap.bytesPerPixel == 1 && bitmap.remap && bitmap.remap[GK_REMAP_FORMAT] != dstFormat &&
      dst->bytesPerPixel_ == 2) {
    std::memcpy(remapCopy, bitmap.remap, sizeof remapCopy);
    bitmap.remap = remapCopy;
  }

  // Without the private copy, a blit that needs one is skipped.
  if ((!convert16 && dst != this) || copy) {
    if (srcRect.w == dstRect.w && srcRect.h == dstRect.h) {
      // The whole bitmap is placed so that the source corner falls on the destination corner, and
      // the clip trims the rest: source x 10 to destination x 100 draws at 90.
      dst->Draw(&bitmap, GKWrapSub(dstRect.x, srcRect.x), GKWrapSub(dstRect.y, srcRect.y), 0);
    } else {
      // The whole bitmap is scaled by the ratio of the two rectangles. For source x 10, w 20,
      // destination x 100, w 40 and a bitmap 200 wide, it draws at 100 - 40 * 10 / 20 = 80 with
      // width 40 * 200 / 20 = 400.
      dst->DrawScaled(&bitmap, GKWrapSub(dstRect.x, Scale(dstRect.w, srcRect.x, srcRect.w)),
                      GKWrapSub(dstRect.y, Scale(dstRect.h, srcRect.y, srcRect.h)), Scale(dstRect.w, width_, srcRect.w),
                      Scale(dstRect.h, height_, srcRect.h), 0);
    }
  }
  GKFree(copy);
  Finish(0);
  dst->clip_ = savedClip;
  dst->SetFlags(savedFlags);
}

// Created on first use; callers test the result because the null buffer gets no list.
GKDirty* GKBuffer::DirtyList() {
  if (!dirty_ && !IsNull()) dirty_ = new GKDirty(GK_DIRTY_BUFFER_LIST);
  return dirty_;
}

void GKBuffer::AddDirtyLine(const GKLine& line, int32_t clip) {
  if (GKDirty* list = DirtyList()) list->AddLine(line, clip ? &clip_ : nullptr);
}

void GKBuffer::AddDirtyRect(const GKRect& rect, int32_t clip) {
  if (GKDirty* list = DirtyList()) list->AddRect(rect, clip ? &clip_ : nullptr);
}

void GKBuffer::AddDirtyRectXYWH(int32_t x, int32_t y, int32_t w, int32_t h, int32_t clip) {
  if (GKDirty* list = DirtyList()) list->Add(x, y, w, h, clip ? &clip_ : nullptr);
}

void GKBuffer::FlushDirty(int32_t clear) {
  if (!dirty_) return;
  dirty_->Flush(this);
  if (clear) dirty_->Clear();
}

void GKBuffer::ClearDirty() {
  if (dirty_) dirty_->Clear();
}

// ---- State --------------------------------------------------------------------

uint32_t GKBuffer::SetColor(GKColor value) {
  // Converts a colour to the form stored in the pixels. On 16-bit buffers 0 to 255 are system
  // palette indices, with 0 giving pixel 0; on 8-bit buffers with a palette, true colours become
  // the nearest entry. Other values are stored unchanged.
  if (IsNull()) return 0;
  const uint32_t previous = color_;
  uint32_t pixel = static_cast<uint32_t>(value);
  if (bytesPerPixel_ == 2) {
    if (value >= 0 && value <= 255) {
      const uint16_t* remap = GKSystemPalette.GetRemapTable();
      pixel = (value == 0 || !remap) ? 0 : remap[value];
    } else if (GKIsColor24(value)) {
      pixel = GKColor24ToPixel(value, pixelFormat_);
    }
  } else if (bytesPerPixel_ == 1 && palette_) {
    if (GKIsColor15(value)) {
      const GKRgb c = GKColor15ToRgb(value);
      pixel = static_cast<uint32_t>(palette_->FindNearestColor({c.red, c.green, c.blue, 0}, 0, 256));
    } else if (GKIsColor24(value)) {
      const GKRgb c = GKColor24ToRgb(value);
      pixel = static_cast<uint32_t>(palette_->FindNearestColor({c.red, c.green, c.blue, 0}, 0, 256));
    }
  }
  color_ = pixel;
  return previous;
}

void GKBuffer::RestoreColor(uint32_t previous) {
  // A stored 16-bit pixel is tagged before it goes back through SetColor; untagged, a pixel of 31
  // would be looked up as palette index 31.
  SetColor(bytesPerPixel_ == 2 ? static_cast<GKColor>(GK_COLOR_TAG15 | (previous & 0xFFFF))
                               : static_cast<GKColor>(previous));
}

float GKBuffer::SetTranslucency(float f) {
  if (IsNull()) return 0.0f;
  const float previous = translucency_;
  // Clamps to 0 through 1; a NaN fails both comparisons and becomes 0.
  translucency_ = f >= 1.0f ? 1.0f : (f > 0.0f ? f : 0.0f);
  return previous;
}

// Returns which of the given bits were already set. Bits above 0xFFFF change nothing and return
// the full flags instead.
uint32_t GKBuffer::SetFlags(uint32_t bits) {
  if (IsNull()) return 0;
  if (bits > 0xFFFF) return flags_;
  const uint32_t already = flags_ & bits;
  flags_ |= bits;
  if (flags_ & GK_DIRTY_TRACKING) DirtyList();
  return already;
}

uint32_t GKBuffer::ClearFlags(uint32_t bits) {
  if (IsNull()) return 0;
  if (bits > 0xFFFF) return flags_;
  const uint32_t were = flags_ & bits;
  flags_ &= ~bits;
  return were;
}

GKFont* GKBuffer::SetFont(GKFont* font) {
  if (IsNull()) return nullptr;
  GKFont* previous = font_;
  font_ = font;
  return previous;
}

void GKBuffer::SetOrigin(int32_t x, int32_t y) {
  if (IsNull()) return;
  originX_ = x;
  originY_ = y;
}

void GKBuffer::GetOrigin(int32_t* x, int32_t* y) const {
  if (x) *x = originX_;
  if (y) *y = originY_;
}

GKSpriteColor GKBuffer::SetSpriteColor(int32_t red, int32_t green, int32_t blue) {
  const GKSpriteColor previous = spriteColor_;
  if (!IsNull()) spriteColor_ = {red, green, blue};
  return previous;
}

GKRect& GKBuffer::GetClipRect(GKRect& rect) const {
  rect = clip_;
  return rect;
}

GKRect& GKBuffer::GetClipEdges(GKRect& edges) const {
  // Right and bottom travel in w and h, the layout SetClipRectLTRB takes.
  edges = GKRect(clip_.x, clip_.y, clip_.Right(), clip_.Bottom());
  return edges;
}

// Cuts the rectangle to the buffer and writes the result back to the caller; on failure both the
// clip and the argument keep their values. An empty clip is accepted.
bool GKBuffer::SetClipRect(GKRect& rect) {
  if (IsNull()) return false;
  int64_t x = rect.x, y = rect.y, w = rect.w, h = rect.h;
  bool corrected = false;
  if (x < 0) {
    // Moving the left edge to 0 costs width: x = -10, w = 50 becomes 0, 40, while w = 5 becomes -5
    // and is refused below.
    w += x;
    x = 0;
    corrected = true;
  }
  if (x > width_) {
    GKTrace("SetClipRect, x > Buffer width. \nw = %d", rect.w);
    return false;
  }
  if (x + w > width_) {
    w = width_ - x;
    corrected = true;
  }
  if (w < 0) {
    GKTrace("SetClipRect, width < 0. \nx = %d, w = %d", rect.x, rect.w);
    return false;
  }
  if (y < 0) {
    h += y;
    y = 0;
    corrected = true;
  }
  if (y > height_) {
    GKTrace("SetClipRect, y > Buffer height. \nh = %d", rect.h);
    return false;
  }
  if (y + h > height_) {
    h = height_ - y;
    corrected = true;
  }
  if (h < 0) {
    GKTrace("SetClipRect, height < 0. \ny = %d, h = %d", rect.y, rect.h);
    return false;
  }
  if (corrected)
    GKTrace("SetClipRect, rect bigger than buffer size. \nx = %d \ny = %d \nw = %d\n h = %d", rect.x, rect.y, rect.w,
            rect.h);
  clip_ = GKRect(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(w), static_cast<int32_t>(h));
  rect = clip_;
  return true;
}

bool GKBuffer::SetClipRectXYWH(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (IsNull()) return false;
  const int64_t right = static_cast<int64_t>(x) + w, bottom = static_cast<int64_t>(y) + h;
  // On a buffer 100 wide, x = 80, w = 50 ends at 130 and keeps 100 - 80 = 20; x = -10, w = 50 ends
  // at 40 and keeps 50 - 10 = 40. A start beyond the right edge comes out negative and is refused.
  const int64_t netW = right > width_ ? width_ - std::max<int64_t>(x, 0) : w + std::min<int64_t>(x, 0);
  if (netW < 0) {
    GKTrace("SetClipRect, net width < 0. \nw = %d", w);
    return false;
  }
  const int64_t netH = bottom > height_ ? height_ - std::max<int64_t>(y, 0) : h + std::min<int64_t>(y, 0);
  if (netH < 0) {
    GKTrace("SetClipRect, net height < 0. \nh = %d", h);
    return false;
  }
  if (x < 0 || y < 0 || right > width_ || bottom > height_)
    GKTrace("SetClipRect, rect bigger than buffer size. x = %d \ny = %d \nw = %d\n h = %d", x, y, w, h);
  clip_ = GKRect(std::max(x, 0), std::max(y, 0), static_cast<int32_t>(netW), static_cast<int32_t>(netH));
  return true;
}

bool GKBuffer::SetClipRectLTRB(const GKRect& edges) {
  if (IsNull()) return false;
  // Edges travel in x, y, w, h: left, top, right, bottom.
  int32_t left = edges.x, top = edges.y, right = edges.w, bottom = edges.h;
  bool corrected = false;
  if (left < 0) {
    left = 0;
    corrected = true;
  }
  if (right > width_) {
    right = width_;
    corrected = true;
  }
  // Tested after the cut as well, so that a left edge beyond the buffer
  // cannot leave a clip outside it.
  if (right < left) {
    GKTrace("SetClipRect, right < left. \nright = %d \nleft = %d", right, left);
    return false;
  }
  if (top < 0) {
    top = 0;
    corrected = true;
  }
  if (bottom > height_) {
    bottom = height_;
    corrected = true;
  }
  if (bottom < top) {
    GKTrace("SetClipRect, bottom < top. \nbottom = %d \ntop = %d", bottom, top);
    return false;
  }
  if (corrected)
    GKTrace("SetClipRect, pRect bigger than buffer size. \ntop = %d \nleft = %d \nright = %d \nbottom = %d", edges.y,
            edges.x, edges.w, edges.h);
  // The right and bottom edges are exclusive, so equal edges give an empty clip.
  clip_ = GKRect(left, top, right - left, bottom - top);
  return true;
}

// Describes the live pixels without copying them; the result holds only until the next call and
// must not be freed.
GKBitmap* GKBuffer::GetBitmap() {
  g_sharedBitmap = GKBitmap{};
  g_sharedBitmap.width = static_cast<int16_t>(width_);
  g_sharedBitmap.height = static_cast<int16_t>(height_);
  g_sharedBitmap.bytesPerPixel = static_cast<int16_t>(bytesPerPixel_);
  g_sharedBitmap.stride = static_cast<int16_t>(stride_);
  g_sharedBitmap.bits = pixels_;
  g_sharedBitmap.remap = (bytesPerPixel_ == 1 && palette_) ? palette_->GetRemapTable() : nullptr;
  g_sharedBitmap.flags = pixelFormat_ == GK_FORMAT_565 ? GK_BITMAP_565 : 0;
  return &g_sharedBitmap;
}

// Packs the five draw modes into the index of the kernel tables in blit.h: transparent plus
// translucent gives 1 + 8 = 9.
uint32_t GKBuffer::KernelIndex() const {
  return ((flags_ & GK_TRANSPARENT) ? 1u : 0u) | ((flags_ & GK_REMAPPED) ? 2u : 0u) |
         ((flags_ & GK_ZBUFFERING) ? 4u : 0u) | ((flags_ & GK_TRANSLUCENT) ? 8u : 0u) |
         ((flags_ & GK_XORED) ? 16u : 0u);
}

GKBuffer* GKSetCurrentBuffer(GKBuffer* buffer) {
  GKBuffer* previous = g_current;
  g_current = buffer ? buffer : &GKNullBuffer;
  return previous;
}

GKBuffer* GKGetCurrentBuffer() { return g_current; }

void GKResetCurrentBuffer() { g_current = &GKNullBuffer; }

// Rewrites the caller's pixels in place. The flag records the format they are now in, so a second
// call with the same format returns early instead of converting twice. Any format other than 565
// is treated as 555.
void GKConvertBitmapFormat(GKBitmap* bitmap, int32_t format) {
  if (!bitmap || !bitmap->bits || bitmap->bytesPerPixel != 2 || bitmap->PackedKind()) return;
  const bool to565 = format == GK_FORMAT_565;
  if (to565 == ((bitmap->flags & GK_BITMAP_565) != 0)) return;
  for (int32_t y = 0; y < bitmap->height; ++y) {
    uint8_t* row = bitmap->bits + static_cast<intptr_t>(y) * bitmap->stride;
    for (int32_t x = 0; x < bitmap->width; ++x) {
      uint16_t p;
      // Copied bytewise because a row need not be aligned for 16-bit access.
      std::memcpy(&p, row + 2 * x, 2);
      p = to565 ? GK555To565(p) : GK565To555(p);
      std::memcpy(row + 2 * x, &p, 2);
    }
  }
  bitmap->flags = static_cast<uint16_t>(to565 ? (bitmap->flags | GK_BITMAP_565) : (bitmap->flags & ~GK_BITMAP_565));
}
