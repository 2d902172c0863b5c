// The palette subset of the graphics device calls. The values are the layer's
// own: the classic 20 static colours of a 256-colour desktop and three greys.
#include <algorithm>

#include "pf/gdi.h"
#include "platform/core/state.h"

namespace pf::gdi {

Gdi StockBrush(Stock s);  // gdi.cpp
uint32_t CreatedPaletteEntries(Gdi palette, uint32_t first, uint32_t count, PaletteEntry* out, bool& known);

namespace {

constexpr Gdi kDefaultPalette = 0x7F000001;

// The stock default palette's first 20 entries: the 10 low static colours,
// then the 10 high ones (a true-colour desktop keeps nothing beyond).
constexpr PaletteEntry kStatic[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
};

uint32_t Clamp(uint32_t first, uint32_t count, uint32_t size) {
  if (first >= size) return 0;
  return std::min(count, size - first);
}

}  // namespace

uint32_t GetSystemPaletteEntries(Dc, uint32_t first, uint32_t count, PaletteEntry* out) {
  if (!out) return 0;
  const uint32_t n = Clamp(first, count, 256);
  for (uint32_t i = 0; i < n; ++i) out[i] = PaletteEntry{};
  return n;
}

Gdi GetStockObject(Stock object) {
  switch (object) {
    case Stock::DefaultPalette:
      return kDefaultPalette;
    default:
      return StockBrush(object);
  }
}

uint32_t GetPaletteEntries(Gdi palette, uint32_t first, uint32_t count, PaletteEntry* out) {
  if (palette != kDefaultPalette) {
    bool known = false;
    return CreatedPaletteEntries(palette, first, count, out, known);
  }
  if (!out) return 0;
  const uint32_t n = Clamp(first, count, 256);
  for (uint32_t i = 0; i < n; ++i) out[i] = first + i < 20 ? kStatic[first + i] : PaletteEntry{};
  return n;
}

ColorRef GetSysColor(SysColor color) {
  switch (color) {
    case SysColor::ThreeDLight:
      return Rgb(223, 223, 223);
    case SysColor::BtnHighlight:
      return Rgb(255, 255, 255);
    case SysColor::BtnShadow:
      return Rgb(128, 128, 128);
  }
  return 0;
}

int GetDeviceCaps(Dc, DeviceCap cap) {
  switch (cap) {
    case DeviceCap::BitsPixel:
      return core::S().modeOn ? core::S().modeBits : backend::Current().DesktopBits();
    case DeviceCap::HorzRes:
      return core::ScreenSize().cx;
    case DeviceCap::VertRes:
      return core::ScreenSize().cy;
    case DeviceCap::SizePalette:
      return core::S().modeOn ? 0 : backend::Current().DesktopPaletteSize();
  }
  return 0;
}

}  // namespace pf::gdi
