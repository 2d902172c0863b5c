// Index labels of contact-sheet cells (the data set's bitmap tables, the
// fonts' glyphs): small numbers in a font of the layer, DejaVu Sans where
// FreeType finds it, else the layer's built-in face.
#pragma once

#include <cstdint>

class GKBuffer;
class GKFont;

class SheetLabels {
 public:
  SheetLabels();
  ~SheetLabels();
  SheetLabels(const SheetLabels&) = delete;
  SheetLabels& operator=(const SheetLabels&) = delete;

  // The band a label takes above its cell, and a label's width.
  int32_t Height() const;
  int32_t Width(int32_t index) const;
  // The label of `index` with its top left at x, y: dark on a light band.
  void Draw(GKBuffer& buffer, int32_t index, int32_t x, int32_t y) const;

 private:
  GKFont* font_ = nullptr;
};
