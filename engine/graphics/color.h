// Colour values, palette entries, the two 16-bit pixel formats and every
// conversion between them.
#pragma once

#include <cstdint>

// A colour value: a palette index 0..255, a tagged 15-bit colour
// (GK_COLOR_TAG15 | RGB555), a tagged 24-bit colour (GK_COLOR_TAG24 | 0xBBGGRR,
// red in the low byte), or GK_COLOR_NONE.
using GKColor = int32_t;
constexpr GKColor GK_COLOR_NONE = -1;
constexpr GKColor GK_COLOR_TAG15 = 0x10000;
constexpr GKColor GK_COLOR_TAG24 = 0x1000000;

constexpr bool GKIsColor15(GKColor c) { return c >= 0x10000 && c <= 0x1FFFF; }
constexpr bool GKIsColor24(GKColor c) { return c >= 0x1000000 && c <= 0x1FFFFFF; }
constexpr GKColor GKMakeColor24(uint8_t r, uint8_t g, uint8_t b) {
  return GK_COLOR_TAG24 | (static_cast<int32_t>(b) << 16) | (static_cast<int32_t>(g) << 8) | r;
}

// 16-bit pixel formats, named by these numbers wherever a format is stored.
constexpr int32_t GK_FORMAT_555 = 555;  // bit 15 zero, red 14-10, green 9-5, blue 4-0
constexpr int32_t GK_FORMAT_565 = 565;  // red 15-11, green 10-5, blue 4-0

// Red, green, blue, flags: the byte order of the host's palette entries.
struct GKPaletteEntry {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t flags = 0;

  // The tagged 15-bit colour of the entry.
  constexpr GKColor ToColor() const {
    return GK_COLOR_TAG15 | ((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3);
  }
  // Red, green and blue equal (flags are not compared).
  constexpr bool SameColor(const GKPaletteEntry& o) const {
    return red == o.red && green == o.green && blue == o.blue;
  }
};

// Green drops its lowest bit.
constexpr uint16_t GK565To555(uint16_t p) { return static_cast<uint16_t>(((p >> 1) & 0x7FE0) | (p & 0x1F)); }
// Red and green move up one bit; the new lowest green bit is 0.
constexpr uint16_t GK555To565(uint16_t p) { return static_cast<uint16_t>(((p & 0x7FE0) << 1) | (p & 0x1F)); }

constexpr uint16_t GKPack555(uint32_t r, uint32_t g, uint32_t b) {
  return static_cast<uint16_t>((((r & 0xFF) >> 3) << 10) | (((g & 0xFF) >> 3) << 5) | ((b & 0xFF) >> 3));
}
constexpr uint16_t GKPack565(uint32_t r, uint32_t g, uint32_t b) {
  return static_cast<uint16_t>((((r & 0xFF) >> 3) << 11) | (((g & 0xFF) >> 2) << 5) | ((b & 0xFF) >> 3));
}
// 565 for format 565, the 555 form for 555 and for any other value.
constexpr uint16_t GKPackPixel(uint32_t r, uint32_t g, uint32_t b, int32_t format) {
  return format == GK_FORMAT_565 ? GKPack565(r, g, b) : GKPack555(r, g, b);
}

// 8-bit components of a pixel, low bits zero.
struct GKRgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  friend constexpr bool operator==(const GKRgb&, const GKRgb&) = default;
};
constexpr GKRgb GKUnpack555(uint16_t p) {
  return {static_cast<uint8_t>(((p >> 10) & 31) << 3), static_cast<uint8_t>(((p >> 5) & 31) << 3),
          static_cast<uint8_t>((p & 31) << 3)};
}
constexpr GKRgb GKUnpack565(uint16_t p) {
  return {static_cast<uint8_t>((p >> 11) << 3), static_cast<uint8_t>(((p >> 5) & 63) << 2),
          static_cast<uint8_t>((p & 31) << 3)};
}
constexpr GKRgb GKUnpackPixel(uint16_t p, int32_t format) {
  return format == GK_FORMAT_565 ? GKUnpack565(p) : GKUnpack555(p);
}

// Components of a tagged 15-bit colour.
constexpr GKRgb GKColor15ToRgb(GKColor c) {
  return {static_cast<uint8_t>(((c >> 10) & 31) << 3), static_cast<uint8_t>(((c >> 5) & 31) << 3),
          static_cast<uint8_t>((c & 31) << 3)};
}
// Components of a tagged 24-bit colour (0xBBGGRR in the low three bytes).
constexpr GKRgb GKColor24ToRgb(GKColor c) {
  return {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>((c >> 8) & 0xFF), static_cast<uint8_t>((c >> 16) & 0xFF)};
}
// A tagged 24-bit colour as a 16-bit pixel of the format; the result keeps the
// 0x10000 tag bit above the pixel (pixel writers store the low 16 bits only).
constexpr uint32_t GKColor24ToPixel(GKColor c, int32_t format) {
  const GKRgb rgb = GKColor24ToRgb(c);
  return 0x10000u | GKPackPixel(rgb.red, rgb.green, rgb.blue, format);
}
