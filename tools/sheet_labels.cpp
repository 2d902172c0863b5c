/*
 * Paints cell numbers into a buffer with one font, held from construction to destruction. Draw
 * sizes its background from Width and Height, so space reserved from those two matches what gets
 * painted; without a font both give 0 and Draw paints nothing.
 */
#include "tools/sheet_labels.h"

#include <string>

#include "engine/graphics/buffer.h"
#include "engine/graphics/color.h"
#include "engine/graphics/font.h"
#include "pf/font.h"

namespace {

// Margin on each side of the text, hence doubled in both sizes.
constexpr int32_t kPad = 1;

}  // namespace

SheetLabels::SheetLabels()
    : font_(GKFont::Create(GK_FONT_MODE_GREY, "DejaVu Sans", 11, pf::gdi::FwNormal, false, false, 0)) {}

SheetLabels::~SheetLabels() {
  if (font_) font_->Remove();
}

int32_t SheetLabels::Height() const { return font_ ? font_->GetHeight() + 2 * kPad : 0; }

int32_t SheetLabels::Width(int32_t index) const {
  return font_ ? font_->GetTextWidth(std::to_string(index).c_str(), -1, false) + 2 * kPad : 0;
}

void SheetLabels::Draw(GKBuffer& buffer, int32_t index, int32_t x, int32_t y) const {
  if (!font_) return;
  buffer.FillRect(GKRect(x, y, Width(index), Height()), GKMakeColor24(255, 255, 255));
  const uint32_t previous = buffer.SetColor(GKMakeColor24(0, 0, 96));
  font_->DrawText(&buffer, std::to_string(index).c_str(), x + kPad, y + kPad, -1);
  buffer.RestoreColor(previous);
}
