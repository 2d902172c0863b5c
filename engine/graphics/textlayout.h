// GKTextLayout: where a text control's lines start. The line starts live in
// one program-wide table (up to 500 recorded lines, the line still open, and a
// null end); the result gives the widest line, the total height and the line
// count. The last layout is remembered so that a control drawn every frame
// with the same text is not wrapped again.
#pragma once

#include <cstdint>

class GKTextControl;

constexpr int32_t GK_TEXT_MAX_LINES = 500;
constexpr int32_t GK_TEXT_LINE_TABLE = GK_TEXT_MAX_LINES + 2;

struct GKTextLayout {
  int32_t widest = 0;
  int32_t height = 0;
  int32_t lineCount = 0;

  GKTextLayout() = default;
  GKTextLayout(GKTextControl* control, bool force) { Layout(control, force); }
  // False when there is no control or no text. Unless forced, the remembered
  // layout answers when the control's size, flags, first line, text (address,
  // length and contents), class and measuring font are the same.
  bool Layout(GKTextControl* control, bool force);
};

// The program-wide table of GK_TEXT_LINE_TABLE entries: the starts of the laid
// out lines in order, then the start of the line still open, then null.
const char* const* GKTextLineStarts();
// Forgets the remembered layout (tests; also wise after freeing texts).
void GKResetTextLayoutCache();
