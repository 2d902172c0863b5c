// Text controls: the base's drawing and caret placement on the layout, and the
// font, bitmap-table and shadow controls.
#include "engine/graphics/textcontrol.h"

#include <algorithm>
#include <cstring>

#include "engine/graphics/bitmaptable.h"
#include "engine/graphics/buffer.h"
#include "engine/graphics/font.h"
#include "engine/graphics/textlayout.h"

namespace {

// A negative count means up to the NUL. Otherwise count is only a cap, since the NUL still ends
// the text first: "abc" with count 10 gives 3. Null text gives 0.
int32_t Length(const char* text, int32_t count) {
  if (!text) return 0;
  int32_t n = 0;
  while (text[n] && (count < 0 || n < count)) ++n;
  return n;
}

// The cast keeps bytes above 0x7F from turning negative and passing as blank where char is signed.
// NUL counts as blank too, which is what stops MeasureWord at the end of the text.
bool Blank(char c) { return static_cast<uint8_t>(c) <= ' '; }

// Draws fn with the clip's right edge at most at right (never beyond the clip it had).
template <typename Fn>
void WithRightEdge(GKBuffer* buffer, int32_t right, Fn fn) {
  const GKRect saved = buffer->ClipRect();
  GKRect cut = saved;
  cut.w = std::min(saved.Right(), right) - saved.x;
  // With nothing left to show, fn is not called at all and the clip has not been touched yet, so
  // there is nothing to restore.
  if (cut.w <= 0) return;
  buffer->SetClipRectXYWH(cut.x, cut.y, cut.w, cut.h);
  fn();
  buffer->SetClipRectXYWH(saved.x, saved.y, saved.w, saved.h);
}

}  // namespace

// ---- GKTextControl ---------------------------------------------------------------

GKTextControl::GKTextControl(const char* text, int32_t flags) : text_(text), flags_(flags) {}

// Counts the characters before the first blank or the NUL and measures just those through the
// virtual size methods. Text that is null or starts with a blank gives 0 for the count and both
// sizes. Either output pointer may be null.
int32_t GKTextControl::MeasureWord(const char* text, int32_t* width, int32_t* height, bool tight) {
  int32_t n = 0;
  if (text)
    while (!Blank(text[n])) ++n;
  const int32_t w = n ? GetTextWidth(text, n, tight) : 0;
  const int32_t h = n ? GetTextHeight(text, n) : 0;
  if (width) *width = w;
  if (height) *height = h;
  return n;
}

// The base measures in characters, one unit wide and one high, so a layout without a font works as
// a character grid. Derived controls override these with pixel sizes.
int32_t GKTextControl::GetTextWidth(const char* text, int32_t count, bool) { return Length(text, count); }

int32_t GKTextControl::GetTextHeight(const char*, int32_t) { return 1; }

void GKTextControl::DrawString(const char*, int32_t, int32_t, int32_t) {}

void GKTextControl::BlockOrigin(const GKTextLayout& layout, int32_t& x0, int32_t& y0) const {
  x0 = x;
  if (flags_ & (GK_TEXT_CENTRE | GK_TEXT_CENTRE_LINES))
    x0 += (w - layout.widest) / 2;
  else if (flags_ & GK_TEXT_RIGHT)
    x0 += w - layout.widest;
  y0 = y;
  if (flags_ & GK_TEXT_VCENTRE) y0 += (h - layout.height) / 2;
}

// Reads the line start table, so this control's Layout has to run first. raw counts everything up
// to the next line's start, including trailing blanks and the break; length leaves those off. A
// line "ab  \n" has raw 5 and length 2. An unused table entry gives a Line with a null start.
GKTextControl::Line GKTextControl::LineOf(const GKTextLayout& layout, int32_t i) {
  const char* const* starts = GKTextLineStarts();
  Line line;
  line.start = starts[i];
  if (!line.start) return line;
  // The last table entry has no successor to read. Such a line, like one followed by a null start,
  // runs to the NUL.
  const char* next = i + 1 < GK_TEXT_LINE_TABLE ? starts[i + 1] : nullptr;
  const char* end = next ? next : line.start + std::strlen(line.start);
  line.raw = static_cast<int32_t>(end - line.start);
  while (end > line.start && Blank(end[-1])) --end;
  line.length = static_cast<int32_t>(end - line.start);
  if (flags_ & (GK_TEXT_RIGHT | GK_TEXT_CENTRE_LINES)) {
    // Measured without the trailing blanks, so that they do not push the visible text away from
    // the right edge or off centre.
    line.shift = layout.widest - GetTextWidth(line.start, line.length, true);
    if (flags_ & GK_TEXT_CENTRE_LINES) line.shift /= 2;
  }
  return line;
}

void GKTextControl::Draw() {
  GKTextLayout layout;
  if (!layout.Layout(this, false)) return;
  int32_t x0, y0;
  BlockOrigin(layout, x0, y0);
  const char* const* starts = GKTextLineStarts();
  int32_t yy = y0;
  for (int32_t i = 0; i < layout.lineCount && starts[i]; ++i) {
    const Line line = LineOf(layout, i);
    if (line.length > 0 && *line.start != '\n') DrawString(line.start, x0 + line.shift, yy, line.length);
    // The height is asked for raw characters, not the trimmed length. A line holding just a break
    // has length 0, for which the bitmap control reports height 0, and the lines below would move
    // up.
    yy += GetTextHeight(line.start, line.raw);
  }
}

// Finds the rectangle of the character at pos, where pos may equal the text's length to ask for
// the caret after the last character. The result tells whether that place is on the line found,
// has moved to the start of a new line, or is not in the laid out text. rect is left unwritten
// when the result is GK_CHAR_OUTSIDE.
int32_t GKTextControl::GetCharRect(int32_t pos, GKRect* rect, bool wrap) {
  if (!text_ || pos < 0 || static_cast<size_t>(pos) > std::strlen(text_)) return GK_CHAR_OUTSIDE;
  GKTextLayout layout;
  if (!layout.Layout(this, false) || layout.lineCount <= 0) return GK_CHAR_OUTSIDE;
  const char* const* starts = GKTextLineStarts();
  const char* at = text_ + pos;
  if (at < starts[0]) return GK_CHAR_OUTSIDE;  // scrolled away above
  int32_t x0, y0;
  BlockOrigin(layout, x0, y0);
  int32_t i = 0, yy = y0;
  // A position equal to a line's start belongs to that line, not to the end of the one before,
  // hence <= here.
  while (i + 1 < layout.lineCount && starts[i + 1] && starts[i + 1] <= at) {
    const Line line = LineOf(layout, i);
    yy += GetTextHeight(line.start, line.raw);
    ++i;
  }
  // Past the last line a layout that stopped early did not reach.
  if (starts[i + 1] && at >= starts[i + 1]) return GK_CHAR_OUTSIDE;
  const Line line = LineOf(layout, i);
  // Never less than a space's height, so that moving to a new line still steps down when the line
  // itself measures 0 high.
  const int32_t lineHeight = std::max(GetTextHeight(line.start, line.raw), GetTextHeight(" ", 1));
  const int32_t spaceW = GetTextWidth(" ", 1, true);
  int32_t cx = line.shift + GetTextWidth(line.start, static_cast<int32_t>(at - line.start), false);
  // The NUL has no width, but takes a space's height so that a caret there stays visible.
  int32_t cw = *at ? GetTextWidth(at, 1, false) : 0;
  int32_t ch = *at ? GetTextHeight(at, 1) : GetTextHeight(" ", 1);
  int32_t result = GK_CHAR_FOUND;
  // x where a new line would start, by the alignment flags.
  auto newLineX = [&] {
    // Relative to x0, like cx. An empty line has no width, so centred it starts at the middle of
    // the block: 30 for a widest line of 60.
    if (flags_ & GK_TEXT_CENTRE_LINES) return layout.widest / 2;
    if (!(flags_ & GK_TEXT_RIGHT)) return 0;
    return (flags_ & GK_TEXT_CENTRE) ? layout.widest : w;
  };
  if (*at) {
    int32_t available = layout.widest;
    // A single line may run past widest by one space width for each space from its start through
    // this character, but not past the control. With widest 40, two spaces 4 wide and w 45, the
    // limit is min(45, 48) = 45.
    if (!(flags_ & GK_TEXT_MULTILINE)) {
      int32_t spaces = 0;
      for (const char* p = line.start; p <= at; ++p) spaces += *p == ' ';
      available = std::min(w, available + spaces * spaceW);
    }
    // Control characters, such as the break itself, stay on their line even past the limit. The
    // cast lets bytes above 0x7F wrap like other printing characters.
    if (wrap && cx >= available && static_cast<uint8_t>(*at) >= ' ') {
      yy += lineHeight;
      cx = newLineX();
      result = GK_CHAR_NEXT_LINE;
    }
  } else if (pos > 0 && text_[pos - 1] == '\n') {
    cx = newLineX();  // the empty line after the break is already the line found
    result = GK_CHAR_NEXT_LINE;
  } else if (pos > 0 && text_[pos - 1] == ' ' && x0 + cx + spaceW >= x + w) {
    yy += lineHeight;
    cx = newLineX();
    result = GK_CHAR_NEXT_LINE;
  }
  if (rect) *rect = GKRect(x0 + cx, yy, cw, ch);
  return result;
}

// Returns a pointer into the control's text, or null when nothing is laid out. A point above the
// block picks the first line and one below picks the last; a point left of the line gives the
// line's first character.
const char* GKTextControl::CharFromPoint(int32_t px, int32_t py) {
  GKTextLayout layout;
  if (!layout.Layout(this, false) || layout.lineCount <= 0) return nullptr;
  const char* const* starts = GKTextLineStarts();
  int32_t x0, y0;
  BlockOrigin(layout, x0, y0);
  int32_t i = 0, yy = y0;
  for (; i + 1 < layout.lineCount && starts[i + 1]; ++i) {
    const Line line = LineOf(layout, i);
    const int32_t bottom = yy + GetTextHeight(line.start, line.raw);
    if (bottom > py) break;
    yy = bottom;
  }
  const Line line = LineOf(layout, i);
  if (!line.start) return nullptr;
  const int32_t lineX = x0 + line.shift;
  if (px < lineX) return line.start;
  // Candidates: the line's characters before the next start, or up to the
  // NUL on the line that ends the text.
  const int32_t end = starts[i + 1] ? std::max(0, line.raw - 1) : line.raw;
  int32_t best = 0;
  for (int32_t k = 1; k <= end; ++k) {
    // Keeps the longest prefix that ends left of px, so the answer is the character under the
    // point. With characters 10 wide and px 25 into the line, prefixes of 10 and 20 pass and 30
    // fails, giving index 2.
    if (lineX + GetTextWidth(line.start, k, false) < px)
      best = k;
    else
      break;
  }
  return line.start + best;
}

// Measures the whole text as if multiline, scrolled to the top and of unlimited height, by
// changing the fields that Layout reads and putting them back afterwards. The sizes and the line
// count returned come from that first layout.
int32_t GKTextControl::GetTextExtent(int32_t* width, int32_t* height) {
  const int32_t savedFlags = flags_, savedHeight = h, savedFirst = firstLine_;
  flags_ |= GK_TEXT_MULTILINE;
  // A quarter of the maximum leaves room to add positions and line heights without overflow.
  h = INT32_MAX / 4;
  firstLine_ = 0;
  GKTextLayout layout(this, true);
  flags_ = savedFlags;
  h = savedHeight;
  firstLine_ = savedFirst;
  if (width) *width = layout.widest;
  if (height) *height = layout.height;
  // Lays out again with the restored fields, since the first pass ran with settings that are not
  // the control's own. Its sizes are not used.
  GKTextLayout again(this, true);
  return layout.lineCount;
}

int32_t GKTextControl::GetCharWidth(uint8_t ch) {
  const char s[2] = {static_cast<char>(ch), 0};
  return GetTextWidth(s, 1, false);
}

int32_t GKTextControl::GetCharHeight(uint8_t ch) {
  const char s[2] = {static_cast<char>(ch), 0};
  return GetTextHeight(s, 1);
}

// ---- GKFontTextControl -------------------------------------------------------------

GKFontTextControl::GKFontTextControl(GKFont* font) : GKTextControl(nullptr, 7), font_(font) {}

// Gives back just the use that GetTextWidth took for a font adopted from the buffer. A font passed
// in by the caller is not released here.
GKFontTextControl::~GKFontTextControl() {
  if (heldUse_ && font_) font_->Remove();
}

// Takes no use of the new font, so the caller has to keep it alive while the control works with
// it. After SetFont(nullptr) the next GetTextWidth adopts the current buffer's font again.
void GKFontTextControl::SetFont(GKFont* font) {
  if (heldUse_ && font_ && font_ != font) font_->Remove();
  heldUse_ = false;
  font_ = font;
}

// Falls back to the current buffer's font without adopting it, unlike GetTextWidth, so drawing or
// asking for a height leaves font_ as it was. Null when there is neither.
GKFont* GKFontTextControl::FontForDrawing() const {
  if (font_) return font_;
  GKBuffer* current = GKGetCurrentBuffer();
  return current ? current->GetFont() : nullptr;
}

int32_t GKFontTextControl::GetTextWidth(const char* text, int32_t count, bool tight) {
  if (!font_) {
    // The buffer's font becomes the control's. It is held, so that the buffer
    // may let it go while the control still measures with it.
    GKBuffer* current = GKGetCurrentBuffer();
    font_ = current ? current->GetFont() : nullptr;
    if (font_) {
      // Paired with the Remove in the destructor or SetFont; heldUse_ records that it is owed.
      font_->AddUse(1);
      heldUse_ = true;
    }
  }
  if (!font_ || !text) return 0;
  int32_t width = font_->GetTextWidth(text, count, tight);
  if (flags_ & GK_TEXT_MNEMONIC) {
    const int32_t n = Length(text, count);
    int32_t markers = 0;
    for (int32_t i = 0; i < n; ++i) {
      if (text[i] != '&') continue;
      ++markers;
      if (i + 1 < n && text[i + 1] == '&') ++i;  // "&&" counts once
    }
    // Each marker takes one '&' out: width("&") - width("&&") per marker.
    if (markers) width += markers * (font_->GetTextWidth("&", 1, false) - font_->GetTextWidth("&&", 2, false));
  }
  return width;
}

int32_t GKFontTextControl::GetTextHeight(const char*, int32_t) {
  GKFont* font = FontForDrawing();
  return font ? font->GetHeight() : 0;
}

void GKFontTextControl::DrawString(const char* text, int32_t px, int32_t py, int32_t count) {
  GKFont* font = FontForDrawing();
  if (!font || !text || !*text) return;
  // Here a count of 0 also means up to the NUL, whereas Length alone would take it as no
  // characters.
  if (count <= 0) count = -1;
  const int32_t n = Length(text, count);
  if (!(flags_ & GK_TEXT_MNEMONIC) || !std::memchr(text, '&', static_cast<size_t>(n))) {
    font->DrawText(nullptr, text, px, py, n);
    return;
  }
  GKBuffer* buffer = GKGetCurrentBuffer();
  int32_t pen = px;
  int32_t segment = 0;
  // Draws the text in pieces between markers. "E&xit" draws "E", moves the pen past it, underlines
  // the width of "x", then draws "xit" from the same pen position. A marker at the very end is
  // dropped, as no character follows it.
  for (int32_t i = 0; i < n; ++i) {
    if (text[i] != '&') continue;
    const int32_t length = i - segment;
    if (length > 0) {
      font->DrawText(nullptr, text + segment, pen, py, length);
      pen += font->GetTextWidth(text + segment, length, true);
    }
    segment = i + 1;  // the character after the marker starts the next segment
    if (i + 1 < n && text[i + 1] != '&') {
      const char c[2] = {text[i + 1], 0};
      const int32_t charW = font->GetTextWidth(c, 1, false);
      const int32_t lineW = font->GetTextWidth("_", 1, false);
      // An underscore at least two pixels wider than the character starts one pixel early and is
      // clipped one pixel past it. For a character 6 wide and an underscore 8 wide, the line
      // covers pen - 1 to pen + 7.
      const int32_t extra = lineW >= charW + 2 ? 1 : 0;
      if (buffer && !buffer->IsNull())
        WithRightEdge(buffer, pen + charW + extra, [&] { font->DrawText(buffer, "_", pen - extra, py, 1); });
    } else if (i + 1 < n) {
      ++i;  // "&&": the second '&' is drawn, as the first character of the next segment
    }
  }
  if (segment < n) font->DrawText(nullptr, text + segment, pen, py, n - segment);
}

// ---- GKBitmapTextControl ---------------------------------------------------------------

GKBitmapTextControl::GKBitmapTextControl(GKBitmapTable* table, const char* text, int32_t flags)
    : GKTextControl(text, flags), table_(table) {}

// Sizes come from the cell records where the header gives them, so that
// measuring reads no pixels; other cells are read.
const GKBitmap* GKBitmapTextControl::Cell(int32_t n) const {
  if (!table_ || n < 0 || n >= table_->GetCount()) return nullptr;
  const GKBitmap* cell = table_->PeekCell(n);
  if (cell && !cell->bits && !cell->width && !cell->height) cell = table_->GetBitmap(n);
  return cell;
}

// The character code is itself the cell index. A code without a cell has width 0 and so takes no
// space.
int32_t GKBitmapTextControl::CellWidth(uint8_t code) const {
  const GKBitmap* cell = Cell(code);
  return cell ? cell->width : 0;
}

int32_t GKBitmapTextControl::GetTextWidth(const char* text, int32_t count, bool) {
  const int32_t n = Length(text, count);
  int32_t width = 0;
  for (int32_t i = 0; i < n; ++i) {
    if ((flags_ & GK_TEXT_MNEMONIC) && text[i] == '&' && !(i + 1 < n && text[i + 1] == '&')) continue;
    width += CellWidth(static_cast<uint8_t>(text[i]));
  }
  return width;
}

// The tallest cell of the whole table, not of the given text, so that lines keep the same height
// whatever they contain. Empty text gives 0.
int32_t GKBitmapTextControl::GetTextHeight(const char* text, int32_t count) {
  if (!table_ || Length(text, count) == 0) return 0;
  int32_t tallest = 0;
  for (int32_t i = 0, n = table_->GetCount(); i < n; ++i) {
    const GKBitmap* cell = Cell(i);
    if (cell) tallest = std::max<int32_t>(tallest, cell->height);
  }
  return tallest;
}

void GKBitmapTextControl::DrawString(const char* text, int32_t px, int32_t py, int32_t count) {
  GKBuffer* buffer = GKGetCurrentBuffer();
  if (!table_ || !buffer || buffer->IsNull() || !text) return;
  const int32_t n = Length(text, count <= 0 ? -1 : count);
  int32_t pen = px;
  bool underline = false;
  for (int32_t i = 0; i < n; ++i) {
    if ((flags_ & GK_TEXT_MNEMONIC) && text[i] == '&') {
      if (!(i + 1 < n && text[i + 1] == '&')) {
        // Remembered until the next character is drawn, because the underline needs that
        // character's width. A marker at the end has nothing to underline.
        underline = i + 1 < n;
        continue;
      }
      ++i;  // "&&" draws one '&'
    }
    const uint8_t code = static_cast<uint8_t>(text[i]);
    const int32_t charW = CellWidth(code);
    if (underline) {
      const int32_t lineW = CellWidth('_');
      const int32_t extra = lineW >= charW + 2 ? 1 : 0;
      // Drawing goes through GetBitmap rather than Cell, which may return a record without pixels.
      // The underline goes down before the character, so the character lies on top where they
      // overlap.
      if (GKBitmap* cell = '_' < table_->GetCount() ? table_->GetBitmap('_') : nullptr)
        WithRightEdge(buffer, pen + charW + extra, [&] { buffer->Draw(cell, pen - extra, py, 0); });
      underline = false;
    }
    if (GKBitmap* cell = code < table_->GetCount() ? table_->GetBitmap(code) : nullptr) buffer->Draw(cell, pen, py, 0);
    pen += charW;
  }
}

// ---- ShadowTextControl -----------------------------------------------------------------

ShadowTextControl::ShadowTextControl(GKFont* font, GKColor shadow, int32_t dx, int32_t dy)
    : GKFontTextControl(font), shadow_(shadow), dx_(dx), dy_(dy) {}

void ShadowTextControl::DrawString(const char* text, int32_t px, int32_t py, int32_t count) {
  GKBuffer* buffer = GKGetCurrentBuffer();
  // A negative offset moves the text instead of letting the shadow fall left of or above the given
  // point. With dx -2 the shadow is at px and the text at px + 2; with dx 2 the text is at px and
  // the shadow at px + 2.
  const int32_t ox = dx_ < 0 ? -dx_ : 0, oy = dy_ < 0 ? -dy_ : 0;
  if (buffer && !buffer->IsNull()) {
    // The shadow is drawn first so that the text covers it, and the colour is restored before the
    // text is drawn in it.
    const uint32_t previous = buffer->SetColor(shadow_);
    GKFontTextControl::DrawString(text, px + ox + dx_, py + oy + dy_, count);
    buffer->RestoreColor(previous);
  }
  GKFontTextControl::DrawString(text, px + ox, py + oy, count);
}

// Swaps the font control in slot for a shadow one with the same font, text, rectangle, flags and
// scroll position. Returns false and changes nothing when slot is null or holds no font control.
// The old control is deleted, so other pointers to it become invalid.
bool ReplaceWithShadowTextControl(GKTextControl** slot, GKColor shadow, int32_t dx, int32_t dy) {
  if (!slot) return false;
  auto* old = dynamic_cast<GKFontTextControl*>(*slot);
  if (!old) return false;
  auto* replacement = new ShadowTextControl(old->GetFont(), shadow, dx, dy);
  replacement->SetRect(old->Rect());
  replacement->SetText(old->GetText());
  replacement->SetFlags(old->GetFlags());
  replacement->SetFirstLine(old->GetFirstLine());
  // Has to come before the delete: the old control's destructor would otherwise give back a font
  // use that the replacement still depends on.
  replacement->TakeHeldUse(*old);
  delete old;
  *slot = replacement;
  return true;
}
