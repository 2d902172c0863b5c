// Graphics device calls of the layer: for now the palette subset. The desktop
// is true colour: it has no system palette (GetSystemPaletteEntries gives
// zeros, the palette size is 0); the stock default palette holds the layer's
// 20 static colours in its first 20 entries; three fixed UI colours.
#pragma once

#include <cstdint>

#include "pf/base.h"

namespace pf::gdi {

// Red, green, blue, flags.
struct PaletteEntry {
  uint8_t red = 0, green = 0, blue = 0, flags = 0;
};
constexpr uint8_t PcNoCollapse = 4;  // palette entry flag

// A host palette record: version, count, entries.
struct LogPalette {
  uint16_t version = 0x300;
  uint16_t count = 0;
  PaletteEntry entries[256];
};

// 0x00BBGGRR.
using ColorRef = uint32_t;
constexpr ColorRef Rgb(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<ColorRef>(r) | (static_cast<ColorRef>(g) << 8) | (static_cast<ColorRef>(b) << 16);
}
constexpr uint8_t RedOf(ColorRef c) { return static_cast<uint8_t>(c & 0xFF); }
constexpr uint8_t GreenOf(ColorRef c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
constexpr uint8_t BlueOf(ColorRef c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }

enum class SysColor : uint8_t { ThreeDLight, BtnHighlight, BtnShadow };
enum class DeviceCap : uint8_t { BitsPixel, HorzRes, VertRes, SizePalette };
enum class Stock : uint8_t { DefaultPalette };

// Entries first..first+count-1 of the screen's system palette (any dc stands
// for the screen). Returns the number written: zeros on the true-colour desktop.
uint32_t GetSystemPaletteEntries(Dc dc, uint32_t first, uint32_t count, PaletteEntry* out);
// A stock object handle; non-zero.
Gdi GetStockObject(Stock object);
// Entries of a palette object (the stock default palette: 256 entries, the
// static colours in 0-19, zero beyond). Returns the number written; 0 for an
// unknown handle.
uint32_t GetPaletteEntries(Gdi palette, uint32_t first, uint32_t count, PaletteEntry* out);
ColorRef GetSysColor(SysColor color);
// Bits per pixel 32, the desktop size, palette size 0.
int GetDeviceCaps(Dc dc, DeviceCap cap);

}  // namespace pf::gdi
