// A picture the engine draws into a 16-bit buffer (fills, outlines, lines, an
// ellipse, a triangle, colours off the component ends), and the colour a host
// store shows for a 16-bit pixel, so that tests can compare what a window
// shows with what the engine drew.
#pragma once

#include <cstdint>

#include "engine/graphics/buffer.h"
#include "engine/graphics/ddbuffer.h"

namespace scene {

inline constexpr GKColor Rgb555(uint32_t r, uint32_t g, uint32_t b) { return 0x10000 | (r << 10) | (g << 5) | b; }

// Draws into buffer (prepared for drawing by the caller when it needs it).
inline void Draw(GKBuffer& b) {
  const int32_t w = b.GetWidth(), h = b.GetHeight();
  b.Clear(Rgb555(2, 9, 20));
  b.SetFlags(GK_FILLED);
  b.SetColor(Rgb555(31, 0, 0));
  b.DrawRect(GKRect(10, 10, w / 3, h / 4));
  b.SetColor(Rgb555(7, 19, 3));
  b.DrawEllipse(GKRect(w / 2, h / 2, w / 6, h / 6));
  b.ClearFlags(GK_FILLED);
  b.SetColor(Rgb555(31, 31, 31));
  b.DrawRect(GKRect(5, 5, w - 10, h - 10));
  b.SetColor(Rgb555(16, 8, 30));
  b.DrawLine(GKLine(0, h - 1, w - 1, 0));
  GKBuffer* previous = GKSetCurrentBuffer(&b);
  const GKPoint t[3] = {{w - 60, h - 50}, {w - 10, h - 45}, {w - 40, h - 8}};
  FillTriangle(t, static_cast<uint16_t>(Rgb555(25, 12, 1) & 0xFFFF));
  GKSetCurrentBuffer(previous);
}

// 5 or 6 bits to 8 by repeating them (31 -> 255).
inline uint32_t Widen(uint32_t v, int bits) {
  uint32_t out = 0;
  int have = 0;
  while (have < 8) {
    out = (out << bits) | v;
    have += bits;
  }
  return out >> (have - 8);
}

// 0x00RRGGBB of a 16-bit pixel.
inline uint32_t ToRgb(uint32_t pixel, int32_t format) {
  if (format == GK_FORMAT_565)
    return Widen((pixel >> 11) & 31, 5) << 16 | Widen((pixel >> 5) & 63, 6) << 8 | Widen(pixel & 31, 5);
  return Widen((pixel >> 10) & 31, 5) << 16 | Widen((pixel >> 5) & 31, 5) << 8 | Widen(pixel & 31, 5);
}

}  // namespace scene
