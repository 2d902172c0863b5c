// The drawing operations of GKBuffer: clipping, start pointers and skips, the
// kernel picked by the draw-mode flags, and the dirty area.
#include <algorithm>
#include <cstring>

#include "engine/core/format.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/bitmaptable.h"
#include "engine/graphics/blit.h"
#include "engine/graphics/buffer.h"
#include "engine/graphics/dirty.h"
#include "engine/graphics/draw.h"
#include "engine/graphics/font.h"
#include "engine/graphics/span.h"
#include "engine/graphics/wintextcontrol.h"

namespace {

// The number of records that fit in the shared span block. It is the limit handed to the span
// builders, and StrokeStraight refuses an upright line with more rows than this so that both line
// paths turn away the same lines.
constexpr int32_t kSpanRecords = static_cast<int32_t>(GK_SPAN_BUFFER_BYTES / sizeof(GKSpan));
bool gStraightLinesDirect = true;

// Columns or rows of a span [pos, pos + size) cut by the clip span [lo, hi).
struct Cut {
  // The two cuts are not capped at the span's size. A span wholly outside the clip therefore gives
  // a visible count of zero or less, and callers must test visible before using the cuts.
  int64_t before = 0;
  int64_t after = 0;
  int64_t visible = 0;
};
// For example, pos -3 and size 10 against the clip [0, 5) give before 3, after 2 and visible 5.
// The arithmetic is 64-bit so that pos + size cannot overflow for 32-bit inputs.
Cut CutSpan(int64_t pos, int64_t size, int64_t lo, int64_t hi) {
  Cut c;
  c.before = std::max<int64_t>(0, lo - pos);
  c.after = std::max<int64_t>(0, pos + size - hi);
  c.visible = size - c.before - c.after;
  return c;
}

// A 2-byte bitmap in the other format, or a remap table built in the other
// format, is converted in place once, so that it is not converted again.
void AgreeFormat(GKBitmap* bitmap, int32_t format) {
  if (bitmap->bytesPerPixel == 2) {
    if (bitmap->Format() != format) GKConvertBitmapFormat(bitmap, format);
  } else if (bitmap->bytesPerPixel == 1 && bitmap->remap && bitmap->remap[GK_REMAP_FORMAT] != format) {
    uint16_t* remap = bitmap->remap;
    const bool to565 = format == GK_FORMAT_565;
    for (int i = 0; i < 256; ++i) remap[i] = to565 ? GK555To565(remap[i]) : GK565To555(remap[i]);
    // The format tag is stored in the table itself, so any bitmap pointing at the same table sees
    // both the converted entries and the new tag. Drawing by turns to buffers of different formats
    // converts the table at each change.
    remap[GK_REMAP_FORMAT] = static_cast<uint16_t>(format);
  }
}

void ReportNoRemap() {
  GKTrace("GKBuffer::Draw(Bitmap) : Drawing to 16 bit buffer with a 8 bit bitmap that has no remap table.");
}

// Source pixels passed over by n destination pixels, by the same 32-bit
// fixed-point step the scaled kernels walk with.
int64_t FixedSkip(int64_t n, int64_t source, int64_t dest) {
  // The ratio is split into a whole part q and a 32-bit fraction f, so that the shift works on a
  // remainder smaller than dest and stays within 64 bits. The fraction is cut off, not rounded:
  // with source 2 and dest 6, n = 3 gives 0 where the exact quotient is 1. dest must be above
  // zero, which the scaled draws check on entry.
  const uint64_t q = static_cast<uint64_t>(source / dest);
  const uint64_t f = (static_cast<uint64_t>(source % dest) << 32) / static_cast<uint64_t>(dest);
  return static_cast<int64_t>(static_cast<uint64_t>(n) * q + ((static_cast<uint64_t>(n) * f) >> 32));
}

int64_t RoundedPart(int64_t d, int64_t t) {
  // d x t / 65536, rounded half away from zero.
  const int64_t p = d * t;
  // Division truncates towards zero, so the half is added with the sign of p. With t = 0x8000, d =
  // 5 gives 3 and d = -5 gives -3.
  return (p + (p < 0 ? -0x8000 : 0x8000)) / 65536;
}

}  // namespace

// The segment is treated as start + t x (dx, dy), with t running from 0 to 0x10000. Each edge
// narrows the interval t0..t1, and what remains is the visible part. For a level line from x 0 to
// 10 with edges 2 and 5, t0 becomes 13107 and t1 becomes 32768, which round to x 2 and 5.
bool GKClipLine(GKLine& line, const GKRect& edges) {
  const int64_t x1 = line.x1, y1 = line.y1;
  const int64_t dx = static_cast<int64_t>(line.x2) - x1, dy = static_cast<int64_t>(line.y2) - y1;
  const int64_t p[4] = {-dx, dx, -dy, dy};
  // Each q is the distance from the start point to an edge, negative when the start lies outside
  // it. The p at the same index is how fast the line uses up that distance.
  const int64_t q[4] = {x1 - edges.x, edges.w - x1, y1 - edges.y, edges.h - y1};
  int64_t t0 = 0, t1 = 0x10000;
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      // The line runs parallel to this edge, so a start outside it means the whole line is
      // outside. Skipping the rest of the step also avoids dividing by zero below.
      if (q[i] < 0) return false;
      continue;
    }
    const int64_t r = q[i] * 65536 / p[i];
    // A negative p means the line enters through this edge, which can only raise t0; a positive
    // one means it leaves, which can only lower t1. If the entry comes after the exit, the line
    // misses the rectangle.
    if (p[i] < 0) {
      if (r > t1) return false;
      t0 = std::max(t0, r);
    } else {
      if (r < t0) return false;
      t1 = std::min(t1, r);
    }
  }
  // An end that needs no cut keeps its exact coordinates and skips the fixed-point rounding. Both
  // cut ends are measured from the original start, so moving one does not disturb the other.
  int64_t sx = x1, sy = y1, ex = line.x2, ey = line.y2;
  if (t0 > 0) {
    sx = x1 + RoundedPart(dx, t0);
    sy = y1 + RoundedPart(dy, t0);
  }
  if (t1 < 0x10000) {
    ex = x1 + RoundedPart(dx, t1);
    ey = y1 + RoundedPart(dy, t1);
  }
  // The fixed-point parameter can land a very long line's end one pixel
  // beyond an edge; nothing may be drawn outside the clip.
  auto clampX = [&](int64_t v) { return std::clamp<int64_t>(v, edges.x, edges.w); };
  // std::clamp requires the lower edge not to exceed the upper one. StrokeLine meets this by
  // turning away an empty clip before it builds the inclusive edges.
  auto clampY = [&](int64_t v) { return std::clamp<int64_t>(v, edges.y, edges.h); };
  line = GKLine(static_cast<int32_t>(clampX(sx)), static_cast<int32_t>(clampY(sy)), static_cast<int32_t>(clampX(ex)),
                static_cast<int32_t>(clampY(ey)));
  return true;
}

// One pass skips the rows above the clip, and a second cuts the remaining spans in place. The list
// must be in row order, with GK_SPAN_NEW_ROW on the first span of each row after the first. Every
// false return comes before the first change to the list.
bool GKClipSpans(GKSpanList& list, const GKRect& clip) {
  if (!list.spans || list.rowCount <= 0 || clip.IsEmpty()) return false;
  // These edges are inclusive, to match the spans, whose last column is column + lastOffset.
  const int64_t top = clip.y, bottom = static_cast<int64_t>(clip.y) + clip.h - 1;
  const int64_t left = clip.x, right = static_cast<int64_t>(clip.x) + clip.w - 1;
  const int64_t first = list.firstRow, last = first + list.rowCount - 1;
  if (last < top || first > bottom) return false;

  // Rows above the clip.
  GKSpan* s = list.spans;
  int64_t row = first;
  // The row number is not stored in the spans, so it has to be counted from the flags. With
  // firstRow -2 and top 0, the walk stops at the span carrying the second new-row flag.
  while (s && row < top) {
    s = s->next;
    if (s && (s->flags & GK_SPAN_NEW_ROW)) ++row;
  }
  if (!s) return false;
  // The list's first span takes its row from firstRow. If its new-row flag stayed set, the row
  // would be counted twice.
  s->flags &= ~GK_SPAN_NEW_ROW;
  list.spans = s;
  list.firstRow = static_cast<int32_t>(row);

  GKSpan* prev = nullptr;
  int64_t lastRow = row;
  for (; s; prev = s, s = s->next) {
    if (prev && (s->flags & GK_SPAN_NEW_ROW)) ++row;
    // prev is set whenever this is reached: the checks above guarantee that the first remaining
    // span lies on a row no lower than bottom.
    if (row > bottom) {
      prev->next = nullptr;
      break;
    }
    lastRow = row;
    const int64_t a = s->column, b = static_cast<int64_t>(s->column) + s->lastOffset;
    // A span outside the columns is hidden and not unlinked, because its new-row flag is still
    // needed to count rows. A negative lastOffset marks an empty span, which is hidden as well.
    if (s->lastOffset < 0 || b < left || a > right) {
      s->flags |= GK_SPAN_HIDDEN;
      continue;
    }
    if (a < left) {
      s->flags |= GK_SPAN_CUT_LEFT;
      s->cutLeft = static_cast<int32_t>(left);
      s->column = static_cast<int32_t>(left);
    }
    if (b > right) {
      s->flags |= GK_SPAN_CUT_RIGHT;
      s->cutRight = static_cast<int32_t>(right);
    }
    // This uses the end b read before the column moved, since lastOffset is relative to the
    // column. A span at column 3 with lastOffset 9, cut to columns 5 to 10, ends up with column 5
    // and lastOffset 5.
    s->lastOffset = static_cast<int32_t>(std::min(b, right) - s->column);
  }
  list.rowCount = static_cast<int32_t>(lastRow - list.firstRow + 1);
  return true;
}

// ---- Bitmaps ------------------------------------------------------------------

void GKBuffer::Draw(GKBitmap* bitmap, int32_t x, int32_t y, uint32_t flags) {
  if (!bitmap || !bitmap->bits || IsNull()) return;
  if (flags & GK_DRAW_TURN_180) flags ^= 0xB;
  if (flags & GK_DRAW_TURN_90) return DrawTurned(bitmap, x, y, flags);
  // Run-list sprites have no plain rows of pixels to step through, so they leave before the format
  // change and the address arithmetic below.
  if (bitmap->PackedKind()) return DrawRunListSprite(bitmap, x, y, translucency_, flags);
  if (bytesPerPixel_ == 2) AgreeFormat(bitmap, pixelFormat_);

  const Cut cx = CutSpan(x, bitmap->width, clip_.x, static_cast<int64_t>(clip_.x) + clip_.w);
  const Cut cy = CutSpan(y, bitmap->height, clip_.y, static_cast<int64_t>(clip_.y) + clip_.h);
  if (cx.visible <= 0 || cy.visible <= 0) return;
  const int32_t width = static_cast<int32_t>(cx.visible), rows = static_cast<int32_t>(cy.visible);
  const bool mx = flags & GK_DRAW_MIRROR_X, my = flags & GK_DRAW_MIRROR_Y;
  Prepare(0);
  // Prepare and Finish form a pair. Even when there are no pixels to write after Prepare, Finish
  // must run before returning.
  if (!pixels_) return Finish(0);

  const intptr_t bpp = bitmap->bytesPerPixel, stride = bitmap->stride;
  // A mirrored draw starts from the far end of the visible part. For a bitmap 10 rows high with 3
  // cut above and 2 below, the plain walk starts at source row 3 and the mirrored one at 2 + 5 - 1
  // = 6.
  const int64_t row = my ? cy.after + rows - 1 : cy.before;
  const int64_t col = mx ? cx.after + width - 1 : cx.before;
  // The skip is added once a row has been walked: it takes back the width just covered, in
  // whichever direction it ran, and then moves one source row down or up.
  const intptr_t srcSkip = (my ? -stride : stride) + (mx ? width * bpp : -width * bpp);
  const uint8_t* src = bitmap->bits + row * stride + col * bpp;
  const int32_t dx = static_cast<int32_t>(x + cx.before), dy = static_cast<int32_t>(y + cy.before);
  uint8_t* dst = PixelAddress(dx, dy);
  const intptr_t dstSkip = stride_ - static_cast<intptr_t>(width) * bytesPerPixel_;
  // The parity belongs to the buffer position of the first pixel written, after clipping, so
  // moving the clip does not shift it relative to the buffer.
  const uint32_t parity = static_cast<uint32_t>(dx + dy) & 1;
  const uint32_t index = KernelIndex();

  GKPlainBlit a{dst, src, width, rows, srcSkip, dstSkip, mx ? 1u : 0u, nullptr, parity};
  if (bpp == 1 && bytesPerPixel_ == 1) {
    if (auto k = GKBlit8To8[index]) k(a);
  } else if (bpp == 1 && bytesPerPixel_ == 2) {
    if (!bitmap->remap) {
      ReportNoRemap();
    } else {
      a.remap = bitmap->remap;
      if (auto k = (mx ? GKBlit8To16Mirrored : GKBlit8To16)[index]) k(a);
    }
  } else if (bpp == 2 && bytesPerPixel_ == 2) {
    if (auto k = GKBlit16To16[index]) k(a);
  } else if (bpp == 3 && (bytesPerPixel_ == 2 || bytesPerPixel_ == 3)) {
    // No kernel: converted (or copied) pixel by pixel, mirrors honoured.
    const intptr_t step = mx ? -3 : 3;
    // The inner loop indexes from src without moving it, so the row's width is added here to
    // cancel the width part of srcSkip. The net move is one stride, down or up. dst is not moved
    // either, so it advances by a full stride and dstSkip is not used.
    for (int32_t j = 0; j < rows; ++j, src += width * step + srcSkip, dst += stride_) {
      for (int32_t i = 0; i < width; ++i) {
        const uint8_t* p = src + i * step;
        if (bytesPerPixel_ == 3) {
          std::memcpy(dst + 3 * i, p, 3);
        } else {
          const uint16_t v = GKPackPixel(p[0], p[1], p[2], pixelFormat_);
          // Copying the two bytes avoids assuming that the byte pointer is aligned for a 16-bit
          // store. The line and pixel writes do the same.
          std::memcpy(dst + 2 * i, &v, 2);
        }
      }
    }
  }
  Finish(0);
  if (Tracking()) dirty_->Add(dx, dy, width, rows, &clip_);
}

void GKBuffer::DrawTurned(GKBitmap* bitmap, int32_t x, int32_t y, uint32_t flags) {
  // These checks are repeated because the function can be entered directly as well as through
  // Draw.
  if (!bitmap || !bitmap->bits || IsNull() || bitmap->PackedKind()) return;
  if (flags & GK_DRAW_TURN_180) flags ^= 0xB;
  // The drawn area is bitmap height wide and bitmap width tall.
  const Cut cx = CutSpan(x, bitmap->height, clip_.x, static_cast<int64_t>(clip_.x) + clip_.w);
  const Cut cy = CutSpan(y, bitmap->width, clip_.y, static_cast<int64_t>(clip_.y) + clip_.h);
  if (cx.visible <= 0 || cy.visible <= 0) return;
  const int32_t width = static_cast<int32_t>(cx.visible), rows = static_cast<int32_t>(cy.visible);
  const int32_t dx = static_cast<int32_t>(x + cx.before), dy = static_cast<int32_t>(y + cy.before);
  Prepare(0);
  if (!pixels_) return Finish(0);
  if (bitmap->bytesPerPixel == 1 && bytesPerPixel_ == 1) {
    const bool mx = flags & GK_DRAW_MIRROR_X, my = flags & GK_DRAW_MIRROR_Y;
    const intptr_t stride = bitmap->stride, c = cx.before, l = cy.before;
    // Without a vertical mirror the picture is turned clockwise: the leftmost drawn column shows
    // the bottom source row. With height 10 and 3 columns cut at the left, the walk starts at
    // source row 6. Columns cut from the drawn area are thus rows of the source, and cut rows are
    // source columns.
    const intptr_t srcRow = my ? c : bitmap->height - c - 1;
    const intptr_t srcCol = mx ? bitmap->width - l - 1 : l;
    const intptr_t stepPixel = my ? stride : -stride;
    // Walking a drawn row moves width strides through the source. The first term undoes that, and
    // the second moves to the neighbouring source column for the next drawn row.
    const intptr_t stepRow = (my ? -width * stride : width * stride) + (mx ? -1 : 1);
    GKTurnedBlit a{PixelAddress(dx, dy), bitmap->bits + srcRow * stride + srcCol, width, rows, stepPixel, stepRow,
                   stride_ - width, static_cast<uint32_t>(dx + dy) & 1};
    if (auto k = GKBlit8To8Turned[KernelIndex()]) k(a);
  }
  Finish(0);
  if (Tracking()) dirty_->Add(dx, dy, width, rows, &clip_);
}

void GKBuffer::DrawScaled(GKBitmap* bitmap, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags) {
  if (!bitmap || !bitmap->bits || IsNull() || w <= 0 || h <= 0) return;
  if (flags & GK_DRAW_TURN_180) flags ^= 0xB;
  if (flags & GK_DRAW_TURN_90) return DrawScaledTurned(bitmap, x, y, w, h, flags);
  if (bitmap->PackedKind()) return DrawRunListSprite(bitmap, x, y, translucency_, 0);
  if (bitmap->width <= 0 || bitmap->height <= 0) return;
  if (bytesPerPixel_ == 2) AgreeFormat(bitmap, pixelFormat_);

  const Cut cx = CutSpan(x, w, clip_.x, static_cast<int64_t>(clip_.x) + clip_.w);
  const Cut cy = CutSpan(y, h, clip_.y, static_cast<int64_t>(clip_.y) + clip_.h);
  if (cx.visible <= 0 || cy.visible <= 0) return;
  const int64_t bw = bitmap->width, bh = bitmap->height;
  const bool mx = flags & GK_DRAW_MIRROR_X, my = flags & GK_DRAW_MIRROR_Y;
  const int32_t width = static_cast<int32_t>(cx.visible), rows = static_cast<int32_t>(cy.visible);

  // The walk starts at the cut its destination walk starts from (the right
  // one when mirrored), skipping what the kernel's own stepping would have
  // passed over: a clipped draw is then exactly the unclipped one cut, and
  // never samples beside the bitmap.
  const int64_t firstCut = mx ? cx.after : cx.before;
  // Skipping 3 destination pixels of a bitmap 4 wide drawn 8 wide gives source column 1, the same
  // column an unclipped walk has reached by then.
  const int64_t srcCol = FixedSkip(firstCut, bw, w);
  const int64_t skipTop = FixedSkip(cy.before, bh, h);
  // The vertical mirror walks the source upwards while the destination still runs downwards, so
  // the top cut is the one to skip in both cases.
  const int64_t srcRow = my ? bh - 1 - skipTop : skipTop;
  const intptr_t bpp = bitmap->bytesPerPixel, stride = bitmap->stride;
  // Unlike Draw, which mirrors by walking the source backwards, this writes the destination from
  // right to left. With x 10, w 8 and 2 columns cut on the right, writing starts at column 15, the
  // last visible one.
  const int32_t dx = static_cast<int32_t>(mx ? x + w - cx.after - 1 : x + cx.before);
  const int32_t dy = static_cast<int32_t>(y + cy.before);
  const intptr_t across = static_cast<intptr_t>(width) * bytesPerPixel_;

  GKScaledBlit a;
  a.src = bitmap->bits + srcRow * stride + srcCol * bpp;
  a.srcRowStep = my ? -stride : stride;
  a.remainingWidth = static_cast<int32_t>(bw - cx.after * bw / w);
  a.remainingHeight = static_cast<int32_t>(bh - cy.after * bh / h);
  a.srcWidth = bitmap->width;
  a.srcHeight = bitmap->height;
  a.dst = PixelAddress(dx, dy);
  // A mirrored row ends one row width to the left of its start, so that width is added to reach
  // the next row's start; a plain row has it subtracted.
  a.dstSkip = mx ? stride_ + across : stride_ - across;
  a.visibleWidth = width;
  a.visibleRows = rows;
  a.dstWidth = w;
  a.dstHeight = h;
  // Despite its name, this holds the right cut when mirrored, because it describes the side where
  // the walk starts.
  a.cutLeft = static_cast<int32_t>(firstCut);
  a.cutTop = static_cast<int32_t>(cy.before);
  a.mirror = mx ? 1 : 0;
  a.parity = static_cast<uint32_t>((dy & 1) ^ (dx & 1));

  const uint32_t index = KernelIndex();
  BlitKernelTable<GKScaledBlit>::Kernel kernel = nullptr;
  if (bpp == 1 && bytesPerPixel_ == 1) {
    kernel = GKBlit8To8Scaled[index];
  } else if (bpp == 1 && bytesPerPixel_ == 2) {
    if (!bitmap->remap) ReportNoRemap();
    a.remap = bitmap->remap;
    if (a.remap) kernel = (mx ? GKBlit8To16ScaledMirrored : GKBlit8To16Scaled)[index];
  } else if (bpp == 2 && bytesPerPixel_ == 2) {
    kernel = GKBlit16To16Scaled[index];
  }
  Prepare(0);
  if (kernel && pixels_) {
    // The address is taken again after Prepare, so the kernel does not depend on the pixel base
    // that was current before it.
    a.dst = PixelAddress(dx, dy);
    kernel(a);
  }
  Finish(0);
  // The box is given by its left edge. dx cannot serve here, since in a mirrored draw it is the
  // rightmost column.
  if (kernel && Tracking()) dirty_->Add(static_cast<int32_t>(x + cx.before), dy, width, rows, &clip_);
}

void GKBuffer::DrawScaledTurned(GKBitmap* bitmap, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags) {
  if (!bitmap || !bitmap->bits || IsNull() || w <= 0 || h <= 0) return;
  // Only 8-bit bitmaps on 8-bit buffers are handled here, which lets the steps below count pixels
  // as bytes.
  if (bitmap->bytesPerPixel != 1 || bytesPerPixel_ != 1 || bitmap->PackedKind()) return;
  if (bitmap->width <= 0 || bitmap->height <= 0) return;
  if (flags & GK_DRAW_TURN_180) flags ^= 0xB;
  // w and h scale the unturned picture: the drawn area is h wide and w tall.
  const int64_t drawnW = h, drawnH = w;
  const Cut cx = CutSpan(x, drawnW, clip_.x, static_cast<int64_t>(clip_.x) + clip_.w);
  const Cut cy = CutSpan(y, drawnH, clip_.y, static_cast<int64_t>(clip_.y) + clip_.h);
  if (cx.visible <= 0 || cy.visible <= 0) return;
  const int64_t bw = bitmap->width, bh = bitmap->height;
  const bool mx = flags & GK_DRAW_MIRROR_X, my = flags & GK_DRAW_MIRROR_Y;
  const int32_t width = static_cast<int32_t>(cx.visible), rows = static_cast<int32_t>(cy.visible);

  // Destination columns walk the source rows, destination rows its columns.
  // As in DrawScaled each walk starts at the cut its destination walk starts
  // from: the right cut when it runs leftwards, the bottom cut when upwards.
  const int caseNumber = (mx ? 2 : 0) | (my ? 0 : 1);
  const int64_t rowCut = (caseNumber & 1) ? cx.after : cx.before;
  const int64_t colCut = (caseNumber & 2) ? cy.after : cy.before;
  // The source ratios cross over because of the turn: rows are scaled over the drawn width, and
  // columns over the drawn height.
  const int64_t srcRow = FixedSkip(rowCut, bh, drawnW);
  const int64_t srcCol = FixedSkip(colCut, bw, drawnH);
  const int64_t dx = (caseNumber & 1) ? x + drawnW - cx.after - 1 : x + cx.before;
  const int64_t dy = (caseNumber & 2) ? y + drawnH - cy.after - 1 : y + cy.before;
  const intptr_t vertical = (caseNumber & 2) ? -stride_ : stride_;

  GKScaledTurnedBlit a;
  a.src = bitmap->bits + srcRow * bitmap->stride + srcCol;
  a.stride = bitmap->stride;
  a.remainingWidth = static_cast<int32_t>(bw - cy.after * bw / drawnH);
  a.remainingHeight = static_cast<int32_t>(bh - cx.after * bh / drawnW);
  a.srcWidth = bitmap->width;
  a.srcHeight = bitmap->height;
  // This cancels the horizontal run of the row just written, whichever way it went, and then steps
  // one row up or down.
  a.dstStep = vertical + ((caseNumber & 1) ? width : -width);
  a.visibleRows = rows;
  a.visibleWidth = width;
  a.drawnHeight = w;
  a.drawnWidth = h;
  // Both cuts are those at the walk's starting side, so cutTop holds the bottom cut when writing
  // upwards and cutLeft the right cut when writing leftwards.
  a.cutTop = static_cast<int32_t>(colCut);
  a.cutLeft = static_cast<int32_t>(rowCut);
  a.mirror = (caseNumber & 1) ? 1 : 0;
  a.parity = static_cast<uint32_t>(dx + dy) & 1;
  const auto kernel = GKBlit8To8ScaledTurned[KernelIndex()];
  Prepare(0);
  if (kernel && pixels_) {
    a.dst = PixelAddress(static_cast<int32_t>(dx), static_cast<int32_t>(dy));
    kernel(a);
  }
  Finish(0);
  if (kernel && Tracking())
    dirty_->Add(static_cast<int32_t>(x + cx.before), static_cast<int32_t>(y + cy.before), width, rows, &clip_);
}

// ---- Shapes -------------------------------------------------------------------

void GKBuffer::DrawRect(const GKRect& rect) {
  if (rect.IsEmpty() || IsNull()) return;
  // GKLine ends are inclusive while a rectangle's right and bottom are exclusive, hence the minus
  // one. A box at x 4 with w 3 has its right side at column 6.
  const int32_t right = GKWrapSub(rect.Right(), 1), bottom = GKWrapSub(rect.Bottom(), 1);
  if (!(flags_ & GK_FILLED)) {
    // The four sides; their dirty boxes go in as one call, which gives the
    // list of four adds in turn.
    const GKLine sides[4] = {GKLine(rect.x, rect.y, right, rect.y), GKLine(right, rect.y, right, bottom),
                             GKLine(rect.x, bottom, right, bottom), GKLine(rect.x, rect.y, rect.x, bottom)};
    // The sides that were actually drawn are packed to the front, so a side lying outside the clip
    // adds no dirty box.
    GKLine drawn[4];
    int32_t n = 0;
    // Wholly inside the clip, no side is cut: each is drawn as it stands.
    const bool inside = gStraightLinesDirect && rect.x >= clip_.x && rect.y >= clip_.y &&
                        int64_t{rect.x} + rect.w <= int64_t{clip_.x} + clip_.w &&
                        int64_t{rect.y} + rect.h <= int64_t{clip_.y} + clip_.h;
    for (const GKLine& side : sides)
      if (inside ? StrokeStraight(side) : StrokeLine(side)) drawn[n++] = side;
    if (n > 0 && Tracking()) dirty_->AddLines(drawn, n, &clip_);
    return;
  }
  GKRect r = rect;
  r.Intersect(clip_);
  if (r.IsEmpty()) return;
  // A strip one pixel thick is drawn as a line. DrawLine records its own dirty box, so nothing is
  // added here.
  if (r.w == 1 || r.h == 1) return DrawLine(GKLine(r.x, r.y, r.Right() - 1, r.Bottom() - 1));
  const auto kernel = bytesPerPixel_ == 2 ? GKFill16[KernelIndex()] : bytesPerPixel_ == 1 ? GKFill8[KernelIndex()] : nullptr;
  // A depth or draw mode without a fill kernel returns before Prepare, so no Finish is owed and
  // nothing is marked dirty.
  if (!kernel) return;
  Prepare(0);
  if (pixels_)
    kernel(GKFillBlit{PixelAddress(r.x, r.y), stride_ - static_cast<intptr_t>(r.w) * bytesPerPixel_, r.w, r.h, color_,
                      static_cast<uint32_t>(r.x + r.y) & 1});
  Finish(0);
  if (Tracking()) dirty_->Add(r.x, r.y, r.w, r.h, nullptr);  // r lies in the clip already
}

// No clipping is done here, so the list must already lie within the buffer: StrokeLine builds its
// spans from clipped ends, and DrawEllipse runs GKClipSpans first.
void GKBuffer::FillSpans(const GKSpanList& list) {
  Prepare(0);
  if (pixels_) {
    if (bytesPerPixel_ == 1)
      GKFillSpans8(pixels_, stride_, list.spans, list.firstRow, color_);
    else if (bytesPerPixel_ == 2)
      GKFillSpans16(pixels_, stride_, list.spans, list.firstRow, color_);
  }
  Finish(0);
}

void GKBuffer::DrawLine(const GKLine& line) {
  if (StrokeLine(line) && Tracking()) dirty_->AddLine(line, &clip_);
}

// The result tells whether the line was drawn, and the dirty area is left to the caller. That lets
// DrawRect collect four sides and record them together.
bool GKBuffer::StrokeLine(const GKLine& line) {
  if (IsNull() || clip_.IsEmpty()) return false;
  GKLine clipped = line;
  if (!GKClipLine(clipped, GKRect(clip_.x, clip_.y, clip_.Right() - 1, clip_.Bottom() - 1))) return false;
  // The test looks at the clipped ends, so a slanted line whose visible part shrinks to one row or
  // column also takes the direct path.
  if (gStraightLinesDirect && (clipped.x1 == clipped.x2 || clipped.y1 == clipped.y2)) return StrokeStraight(clipped);
  // The list header and the record block are shared with DrawEllipse, and each shape overwrites
  // the last. A list must be filled before the next one is built.
  GKSpanList& list = GKSpanBuffer;
  list.spans = static_cast<GKSpan*>(GKSpanBlock());
  if (GKBuildLineSpans(list.spans, kSpanRecords, GKPoint(clipped.x1, clipped.y1), GKPoint(clipped.x2, clipped.y2)) <= 0)
    return false;
  // The first row is the upper end whichever way the line was given, as spans are listed from the
  // top down.
  list.firstRow = std::min(clipped.y1, clipped.y2);
  list.rowCount = std::abs(clipped.y2 - clipped.y1) + 1;
  list.freeRows = GK_SPAN_BUFFER_ROWS - list.rowCount - 1;
  FillSpans(list);
  return true;
}

void GKDrawStraightLinesDirect(bool on) { gStraightLinesDirect = on; }

// The ends must already lie inside the clip, and the line must be exactly level or upright,
// because nothing is checked here. A single pixel has w and h of 1 and takes the level branch.
bool GKBuffer::StrokeStraight(const GKLine& clipped) {
  // A level line is one span and an upright one a span per row: the pixels
  // the spans would give, written straight (the outlined boxes are all such).
  const int32_t x0 = std::min(clipped.x1, clipped.x2), y0 = std::min(clipped.y1, clipped.y2);
  const int64_t w = std::abs(int64_t{clipped.x2} - clipped.x1) + 1, h = std::abs(int64_t{clipped.y2} - clipped.y1) + 1;
  if (h > kSpanRecords) return false;  // more rows than the span block holds: as the spans refuse it
  Prepare(0);
  if (pixels_ && (bytesPerPixel_ == 1 || bytesPerPixel_ == 2)) {
    uint8_t* row = pixels_ + static_cast<intptr_t>(y0) * stride_ + static_cast<intptr_t>(x0) * bytesPerPixel_;
    if (bytesPerPixel_ == 1) {
      const uint8_t value = static_cast<uint8_t>(color_);
      if (h == 1)
        std::memset(row, value, static_cast<size_t>(w));
      else
        for (int64_t j = 0; j < h; ++j, row += stride_) *row = value;
    } else {
      const uint16_t value = static_cast<uint16_t>(color_);
      if (h == 1)
        for (int64_t i = 0; i < w; ++i) std::memcpy(row + 2 * i, &value, 2);
      else
        for (int64_t j = 0; j < h; ++j, row += stride_) std::memcpy(row, &value, 2);
    }
  }
  Finish(0);
  return true;
}

// The rectangle holds a centre point and two radii, not a box. (10, 10, 4, 3) covers columns 6 to
// 13 and rows 7 to 12, which is 8 by 6 pixels.
void GKBuffer::DrawEllipse(const GKRect& rect) {
  if (IsNull() || rect.w <= 0 || rect.h <= 0) return;
  const int64_t left = static_cast<int64_t>(rect.x) - rect.w, top = static_cast<int64_t>(rect.y) - rect.h;
  const int64_t right = static_cast<int64_t>(rect.x) + rect.w - 1, bottom = static_cast<int64_t>(rect.y) + rect.h - 1;
  // The edges are worked out in 64 bits and must fit in 32 before they are narrowed; an ellipse
  // reaching beyond that range is not drawn.
  if (left < INT32_MIN || top < INT32_MIN || right > INT32_MAX || bottom > INT32_MAX) return;
  const GKRect edges(static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                     static_cast<int32_t>(bottom));
  GKSpanList& list = GKSpanBuffer;
  list.spans = static_cast<GKSpan*>(GKSpanBlock());
  const int32_t made = (flags_ & GK_FILLED) ? GKBuildFilledEllipseSpans(list.spans, kSpanRecords, edges)
                                            : GKBuildEllipseOutlineSpans(list.spans, kSpanRecords, edges);
  if (made <= 0) return;
  list.firstRow = edges.y;
  list.rowCount = static_cast<int32_t>(bottom - top + 1);
  list.freeRows = GK_SPAN_BUFFER_ROWS - list.rowCount - 1;
  // Unlike a line, the ellipse is built whole and then cut as spans, because trimming its edges
  // beforehand would produce a different curve.
  if (!GKClipSpans(list, clip_)) return;
  FillSpans(list);
  if (Tracking()) dirty_->Add(edges.x, edges.y, GKWrapMul(rect.w, 2), GKWrapMul(rect.h, 2), &clip_);
}

// The outline is closed: the line from the last point back to the first is drawn first, then the
// rest in order. Three points give 2 to 0, 0 to 1 and 1 to 2, and one point gives a single-pixel
// line. The filled flag only adds a trace message.
void GKBuffer::DrawPolyline(const GKPoint* points, int32_t count) {
  if (!points || count <= 0 || IsNull()) return;
  if (flags_ & GK_FILLED) GKTrace("The Gearkit does not currently support polygon drawing.");
  DrawLine(GKLine(points[count - 1].x, points[count - 1].y, points[0].x, points[0].y));
  for (int32_t i = 0; i + 1 < count; ++i) DrawLine(GKLine(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y));
}

void GKBuffer::SetPixel(const GKPoint& point) {
  if (IsNull()) return;
  if (point.x < clip_.x || point.y < clip_.y || point.x >= clip_.Right() || point.y >= clip_.Bottom()) return;
  Prepare(0);
  if (pixels_) {
    uint8_t* p = PixelAddress(point.x, point.y);
    if (bytesPerPixel_ == 1) {
      *p = static_cast<uint8_t>(color_);
    } else if (bytesPerPixel_ == 2) {
      const uint16_t v = static_cast<uint16_t>(color_);
      std::memcpy(p, &v, 2);
    }
  }
  Finish(0);
  if (Tracking()) dirty_->Add(point.x, point.y, 1, 1, nullptr);
}

// Reading is bounded by the buffer and not by the clip, and it does not call Prepare, so it gives
// 0 unless the pixels are already available.
uint32_t GKBuffer::GetPixel(int32_t x, int32_t y) const {
  if (!pixels_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  const uint8_t* p = PixelAddress(x, y);
  if (bytesPerPixel_ == 1) return *p;
  if (bytesPerPixel_ == 2) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    // The added bit sets a 16-bit pixel of value 0 apart from the 0 returned for a failed read. At
    // 8 bits, index 0 and a failed read look the same.
    return 0x10000u + v;
  }
  return 0;
}

void GKBuffer::DrawText(const char* text, int32_t x, int32_t y) {
  if (IsNull() || !text) return;
  if (font_) {
    font_->DrawText(this, text, x, y, -1);
    return;
  }
  // Without a font: the layer's text path, into this buffer as the target.
  GKBuffer* previous = GKSetCurrentBuffer(this);
  GKWinTextControl control(0, nullptr, 7);
  control.DrawString(text, x, y, -1);
  GKSetCurrentBuffer(previous);
}

// This goes through DrawRect, so the clip and the draw-mode flags still apply, and pixels outside
// the clip keep their values. The filled flag and the colour are put back afterwards.
void GKBuffer::Clear(GKColor color) {
  if (IsNull()) return;
  const uint32_t wasFilled = SetFlags(GK_FILLED);
  const uint32_t oldColor = color_;
  SetColor(color);
  DrawRect(GKRect(0, 0, width_, height_));
  // The saved value is the buffer's stored colour, so it is written back directly and not passed
  // through SetColor.
  color_ = oldColor;
  if (!wasFilled) ClearFlags(GK_FILLED);
}

void GKBuffer::FillRect(const GKRect& rect, GKColor color) {
  const uint32_t wasFilled = SetFlags(GK_FILLED);
  const uint32_t previous = SetColor(color);
  DrawRect(rect);
  RestoreColor(previous);
  if (!wasFilled) ClearFlags(GK_FILLED);
}

void GKBuffer::TileBitmap(GKBitmap* bitmap) {
  // A bitmap without width or height must be refused, since the loops below step by its size and
  // would not end.
  if (!bitmap || IsNull() || bitmap->width <= 0 || bitmap->height <= 0) return;
  GKBuffer* previous = GKSetCurrentBuffer(this);
  const uint32_t transparent = ClearFlags(GK_TRANSPARENT);
  // Tiling starts half a bitmap above and to the left of the buffer, so a 64-pixel-wide tile
  // begins at -32. The 64-bit counters keep the last step from overflowing.
  for (int64_t y = -(bitmap->height / 2); y < height_; y += bitmap->height)
    for (int64_t x = -(bitmap->width / 2); x < width_; x += bitmap->width)
      Draw(bitmap, static_cast<int32_t>(x), static_cast<int32_t>(y), 0);
  SetFlags(transparent);
  GKSetCurrentBuffer(previous);
}

// ---- Tables, panels and animations ---------------------------------------------

void GKBuffer::DrawFromTable(GKBitmapTable* table, int32_t cell, int32_t x, int32_t y, uint32_t flags) {
  if (table) Draw((*table)[cell], x, y, flags);
}

void GKBuffer::DrawAnimFrame(GKAnim* anim, int32_t frame, int32_t x, int32_t y, uint32_t flags) {
  if (!anim) return;
  // DrawFrame receives no target buffer, so this one is made current for the call and the previous
  // one restored after it.
  GKBuffer* previous = GKSetCurrentBuffer(this);
  anim->DrawFrame(frame, x, y, flags);
  GKSetCurrentBuffer(previous);
}

namespace {

// A cell of no size would never cover anything: it counts as missing.
bool Usable(const GKBitmap* b) { return b && b->bits && b->width > 0 && b->height > 0; }

}  // namespace

// Cells run from first in reading order: top left, top, top right, left, right, bottom left,
// bottom, bottom right, then the centre tile. The centre is drawn first, the edges over it and the
// corners last, so later pieces cover earlier ones where they overlap.
void GKBuffer::DrawFramedPanel(GKBitmapTable* table, int32_t first, const GKRect& rect, int32_t fill) {
  if (!table || IsNull() || rect.IsEmpty()) return;
  GKRect touched = rect;
  touched.Intersect(clip_);
  if (touched.IsEmpty()) return;
  // The flag is tested only on non-negative fills. A negative special value has its high bits set,
  // so testing or masking it could misread it.
  const bool wholeRect = fill >= 0 && (fill & GK_PANEL_WHOLE_RECT);
  const int32_t base = fill >= 0 ? (fill & ~GK_PANEL_WHOLE_RECT) : fill;
  GKBitmap* c[9] = {};
  for (int32_t i = 0; i < 9; ++i) {
    if (i == 8 && base != GK_PANEL_TILE_CENTRE) break;
    c[i] = (*table)[first + i];
    // The cells are checked before anything is drawn, so a missing one leaves the buffer untouched
    // instead of giving half a frame.
    if (!Usable(c[i])) return;
  }
  const int64_t x = rect.x, y = rect.y, w = rect.w, h = rect.h;
  const GKRect saved = clip_;
  // Repeats cell from start while below end, at the fixed other coordinate,
  // through the saved clip cut to the edge's span; only the repeats that can
  // show are drawn.
  auto repeat = [&](GKBitmap* cell, bool across, int64_t start, int64_t end, int64_t at) {
    if (end <= start) return;
    GKRect span = across ? GKRect(static_cast<int32_t>(start), saved.y, static_cast<int32_t>(end - start), saved.h)
                         : GKRect(saved.x, static_cast<int32_t>(start), saved.w, static_cast<int32_t>(end - start));
    span.Intersect(saved);
    if (span.IsEmpty()) return;
    // Draw clips against clip_, so narrowing it here trims the last repeat where it would run into
    // the corner. The saved clip is put back once the four edges are done.
    clip_ = span;
    const int64_t step = across ? cell->width : cell->height;
    const int64_t visibleFrom = across ? span.x : span.y, visibleTo = across ? span.Right() : span.Bottom();
    // The walk begins up to one repeat before the visible part. With start 8, step 16 and
    // visibility from 50, p starts at 24, and the next repeat at 40 is the first to show.
    int64_t p = start + std::max<int64_t>(0, (visibleFrom - start) / step - 1) * step;
    for (; p < end && p < visibleTo; p += step)
      Draw(cell, static_cast<int32_t>(across ? p : at), static_cast<int32_t>(across ? at : p), 0);
  };

  // The centre needs at least one free pixel both ways between the top left and bottom right
  // corners; a smaller panel gets just its frame.
  if (base != GK_PANEL_NO_CENTRE && base != GK_COLOR_NONE && c[0]->width + c[7]->width < w &&
      c[0]->height + c[7]->height < h) {
    const GKRect centre = wholeRect ? rect
                                    : GKRect(static_cast<int32_t>(x + c[0]->width), static_cast<int32_t>(y + c[0]->height),
                                             static_cast<int32_t>(w - c[0]->width - c[7]->width),
                                             static_cast<int32_t>(h - c[0]->height - c[7]->height));
    if (base == GK_PANEL_TILE_CENTRE) {
      GKRect cut = centre;
      cut.Intersect(saved);
      if (!cut.IsEmpty()) {
        clip_ = cut;
        const int64_t cw = c[8]->width, ch = c[8]->height;
        // The first row and column are whole steps from the centre's own corner, so the pattern
        // stays put when the clip moves.
        const int64_t rowFrom = centre.y + std::max<int64_t>(0, (cut.y - centre.y) / ch - 1) * ch;
        const int64_t colFrom = centre.x + std::max<int64_t>(0, (cut.x - centre.x) / cw - 1) * cw;
        for (int64_t ty = rowFrom; ty < cut.Bottom(); ty += ch)
          for (int64_t tx = colFrom; tx < cut.Right(); tx += cw)
            Draw(c[8], static_cast<int32_t>(tx), static_cast<int32_t>(ty), 0);
      }
      clip_ = saved;
    } else {
      const uint32_t filled = SetFlags(GK_FILLED);
      const uint32_t oldColor = color_;
      SetColor(base);
      DrawRect(centre);
      color_ = oldColor;
      if (!filled) ClearFlags(GK_FILLED);
    }
  }

  // Each edge fills the gap between its two corner cells, whose sizes may differ. In a panel 100
  // wide with corners of 8 and 10, the top edge runs from x + 8 to x + 90.
  repeat(c[1], true, x + c[0]->width, x + w - c[2]->width, y);
  repeat(c[6], true, x + c[5]->width, x + w - c[7]->width, y + h - c[6]->height);
  repeat(c[3], false, y + c[0]->height, y + h - c[5]->height, x);
  repeat(c[4], false, y + c[2]->height, y + h - c[7]->height, x + w - c[4]->width);
  // The corners must be drawn with the caller's clip, as the narrowed one left by the last edge
  // would cut them away.
  clip_ = saved;

  Draw(c[0], rect.x, rect.y, 0);
  Draw(c[2], static_cast<int32_t>(x + w - c[2]->width), rect.y, 0);
  Draw(c[5], rect.x, static_cast<int32_t>(y + h - c[5]->height), 0);
  Draw(c[7], static_cast<int32_t>(x + w - c[7]->width), static_cast<int32_t>(y + h - c[7]->height), 0);
}
