// The faces behind pf/font.h (internal to platform/): a face renders one glyph
// of a 1252 code as coverage levels 0-64; font.cpp packs the formats, measures
// and draws.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pf/font.h"

namespace pf::core::fonts {

struct FontRequest {
  int height = 0;
  int weight = gdi::FwNormal;
  bool italic = false;
  bool underline = false;
  std::string face;  // code page 1252; empty: the default face
};

struct RenderedGlyph {
  int32_t width = 0, rows = 0;  // 0 x 0 for a glyph without ink
  int32_t left = 0, top = 0;    // ink left from the pen, ink top above the baseline
  int32_t advance = 0;
  std::vector<uint8_t> levels;  // width x rows, 0-64 (mono: 0 or 64)
};

class Face {
 public:
  virtual ~Face() = default;
  virtual const gdi::OutlineMetrics& Metrics() const = 0;
  // mono: hinted for 1-bit output, every level 0 or 64.
  virtual bool Render(uint8_t code, bool mono, RenderedGlyph& out) = 0;
};

std::unique_ptr<Face> MakeBuiltinFace(const FontRequest& request);
// Null when the layer has no FreeType or no face can be opened.
std::unique_ptr<Face> MakeFreeTypeFace(const FontRequest& request);
bool HaveFreeType();

// Unicode of a 1252 byte; whether that byte is a control code without ink or
// advance.
uint32_t CodePointOf(uint8_t code);
bool IsControlCode(uint8_t code);

// Forgets every font and every DC's text state (the layer's reset).
void ResetFonts();

}  // namespace pf::core::fonts
