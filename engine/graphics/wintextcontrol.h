// GKWinTextControl: a text control on the layer's text path, for buffers
// without a GKFont. It measures with a font of the layer and draws only into
// buffers that give a device context (window buffers); plain buffers give
// none, so nothing is drawn there.
#pragma once

#include <cstdint>

#include "engine/graphics/textcontrol.h"
#include "pf/base.h"

class GKWinTextControl : public GKTextControl {
 public:
  // font 0: the layer's default font.
  explicit GKWinTextControl(pf::Gdi font = 0, const char* text = nullptr, int32_t flags = 7);

  // The text extent's width and height in the font (count cut to the text).
  int32_t GetTextWidth(const char* text, int32_t count, bool tight) override;
  int32_t GetTextHeight(const char* text, int32_t count) override;
  // Into the current buffer's device context, in its current colour, with a
  // transparent background; the extent goes to its dirty list when it tracks.
  void DrawString(const char* text, int32_t x, int32_t y, int32_t count) override;
  uintptr_t MeasureKey() const override { return font_; }

  pf::Gdi GetFont() const { return font_; }
  void SetFont(pf::Gdi font) { font_ = font; }

 private:
  pf::Gdi font_ = 0;
};
