// Tooltips: a resting mouse over a control opens, after 1250 ms, a small child
// window next to the pointer with the control's help text from
// "ToolTips.gkt"; it goes after 8000 ms, when the pointer moves to another
// control, or when a button is pressed. The program loops call
// UpdateToolTips once a frame; option bit 0x40 of the profile switches them.
#pragma once

#include <cstdint>
#include <string>

#include "engine/graphics/geometry.h"
#include "pf/base.h"

constexpr int32_t TOOLTIP_SHOW_MS = 1250;
constexpr int32_t TOOLTIP_HIDE_MS = 8000;
constexpr uint16_t TOOLTIP_OPTION = 0x40;

void UpdateToolTips();

// The text key of a control under the mouse in a game mode (0: none).
int32_t ToolTipKey(uint32_t id, int32_t mode);

// What is shown (tests, traces): the window (0: none), its rectangle in its
// parent's client coordinates and the text.
struct ToolTipView {
  pf::Wnd window = 0;
  GKRect rect;
  std::string text;
  int32_t key = 0;
};
ToolTipView CurrentToolTip();

// Tests: no tooltip, the font, background and texts let go.
void ResetToolTips();
