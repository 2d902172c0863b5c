// The layer's text path: extents from the font, drawing through the buffer's
// device context.
#include "engine/graphics/wintextcontrol.h"

#include <cstring>

#include "engine/graphics/buffer.h"
#include "engine/graphics/palette.h"
#include "pf/font.h"

namespace {

// Turns a caller's count into one that stays within the text. A negative count means the whole
// text and a larger one is cut: for "abc", -1 and 9 both give 3, while 2 stays 2. Null text gives
// 0.
int32_t Length(const char* text, int32_t count) {
  if (!text) return 0;
  const auto n = static_cast<int32_t>(std::strlen(text));
  return count < 0 || count > n ? n : count;
}

// The buffer's current colour for the layer: its palette's entry, else the
// 16-bit pixel by the buffer's format, else 0xBBGGRR.
pf::gdi::ColorRef TextColorOf(const GKBuffer& buffer) {
  const uint32_t c = buffer.GetColor();
  // A palette takes precedence over the pixel format, and only the low byte of the colour is then
  // used as the index.
  if (const GKPalette* palette = buffer.GetOwnPalette()) {
    const GKPaletteEntry* e = palette->GetEntry(static_cast<int32_t>(c & 0xFF));
    return pf::gdi::Rgb(e->red, e->green, e->blue);
  }
  if (buffer.GetBytesPerPixel() == 2) {
    const GKRgb rgb = GKUnpackPixel(static_cast<uint16_t>(c), buffer.GetPixelFormat());
    return pf::gdi::Rgb(rgb.red, rgb.green, rgb.blue);
  }
  return c & 0xFFFFFF;
}

}  // namespace

GKWinTextControl::GKWinTextControl(pf::Gdi font, const char* text, int32_t flags)
    : GKTextControl(text, flags), font_(font) {}

// Measures from the font alone, so no current buffer or device context is needed. The last
// argument has no effect here.
int32_t GKWinTextControl::GetTextWidth(const char* text, int32_t count, bool) {
  pf::Size size;
  if (!text || !pf::gdi::GetFontTextExtent(font_, text, Length(text, count), size)) return 0;
  return size.cx;
}

// Null text is measured as an empty string, so the height is whatever the layer reports for that,
// whereas the width of null text is 0 without asking the layer.
int32_t GKWinTextControl::GetTextHeight(const char* text, int32_t count) {
  pf::Size size;
  if (!pf::gdi::GetFontTextExtent(font_, text ? text : "", Length(text, count), size)) return 0;
  return size.cy;
}

void GKWinTextControl::DrawString(const char* text, int32_t x, int32_t y, int32_t count) {
  GKBuffer* buffer = GKGetCurrentBuffer();
  if (!buffer || buffer->IsNull() || !text) return;
  const pf::Dc dc = buffer->GetDC();
  if (!dc) return;
  const int32_t n = Length(text, count);
  const pf::Gdi oldFont = pf::gdi::SelectFont(dc, font_);
  pf::gdi::SetTextColor(dc, TextColorOf(*buffer));
  pf::gdi::SetBkMode(dc, pf::gdi::BkMode::Transparent);
  pf::gdi::TextOut(dc, x, y, text, n);
  // The extent has to be taken while font_ is still selected, before the old font goes back into
  // the device context.
  if (buffer->GetFlags() & GK_DIRTY_TRACKING) {
    pf::Size size;
    if (pf::gdi::GetTextExtentPoint(dc, text, n, size)) buffer->AddDirtyRectXYWH(x, y, size.cx, size.cy, 0);
  }
  pf::gdi::SelectFont(dc, oldFont);
  buffer->ReleaseDC(dc);
}
