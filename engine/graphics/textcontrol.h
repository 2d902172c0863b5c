// Text controls: a text laid out in a rectangle (word wrap, line breaks,
// alignment, a first visible line) and drawn into the current drawing target.
// GKTextControl owns the layout and the placing of lines, characters and the
// caret; the derived controls measure and draw strings: GKFontTextControl with
// a GKFont, GKBitmapTextControl with a bitmap table whose cells are the
// glyphs, ShadowTextControl (a font control drawing its text twice) and
// GKWinTextControl (wintextcontrol.h) with the layer's text path.
//
// Texts are code page 1252 and handled as unsigned bytes: a word is a run of
// characters above ' '.
#pragma once

#include <cstdint>

#include "engine/graphics/color.h"
#include "engine/graphics/geometry.h"

class GKBitmapTable;
class GKFont;
struct GKBitmap;
struct GKTextLayout;

// Text control flags.
constexpr int32_t GK_TEXT_MULTILINE = 0x1;     // wrap onto further lines; else only the first is laid out
constexpr int32_t GK_TEXT_CENTRE = 0x2;        // the block centred across the rectangle
constexpr int32_t GK_TEXT_VCENTRE = 0x4;       // the block centred down the rectangle
constexpr int32_t GK_TEXT_RIGHT = 0x10;        // the block right-aligned, each line right-aligned in it
constexpr int32_t GK_TEXT_CENTRE_LINES = 0x20; // each line centred in the block, the block centred
constexpr int32_t GK_TEXT_MNEMONIC = 0x40;     // '&' underlines the next character; "&&" is one '&'
constexpr int32_t GK_TEXT_SLACK = 0x80;        // a line may reach one line height below the rectangle
constexpr int32_t GK_TEXT_BREAK_WORDS = 0x100; // words that do not fit are broken

// GetCharRect results.
constexpr int32_t GK_CHAR_OUTSIDE = 0;
constexpr int32_t GK_CHAR_FOUND = 1;
constexpr int32_t GK_CHAR_NEXT_LINE = 2;  // the position falls at the start of a new line

class GKTextControl : public GKRect {
 public:
  // Rectangle zero, first line 0. The text is not owned.
  explicit GKTextControl(const char* text = nullptr, int32_t flags = 0);
  virtual ~GKTextControl() = default;

  // ---- Virtual slots ------------------------------------------------------
  // Length of the word at text (its characters above ' '), with its width and height.
  virtual int32_t MeasureWord(const char* text, int32_t* width, int32_t* height, bool tight);
  // count -1: up to the NUL. Here: one per character, and a height of 1.
  virtual int32_t GetTextWidth(const char* text, int32_t count, bool tight);
  virtual int32_t GetTextHeight(const char* text, int32_t count);
  // Lays the text out (the remembered layout when it still holds) and draws its lines.
  virtual void Draw();
  // Here: nothing.
  virtual void DrawString(const char* text, int32_t x, int32_t y, int32_t count);
  // What the measures depend on besides the text and the class (a font, a
  // table), for the remembered layout.
  virtual uintptr_t MeasureKey() const { return 0; }

  // The rectangle of the character at pos (0 .. the text's length) in rect;
  // GK_CHAR_OUTSIDE for a position outside the laid-out text, GK_CHAR_NEXT_LINE
  // when the caret belongs at the start of the next line (with wrap, a
  // character that no longer fits moves there).
  int32_t GetCharRect(int32_t pos, GKRect* rect, bool wrap);
  // The character of the laid-out text under a point (its NUL past the text's
  // end); null without a layout.
  const char* CharFromPoint(int32_t x, int32_t y);
  // Lays the text out as multi-line with unlimited height from the first line:
  // widest line and total height; returns the line count. The control's
  // fields are as before, and laid out again for them.
  int32_t GetTextExtent(int32_t* width, int32_t* height);
  int32_t GetCharWidth(uint8_t ch);
  int32_t GetCharHeight(uint8_t ch);

  const char* GetText() const { return text_; }
  void SetText(const char* text) { text_ = text; }
  int32_t GetFlags() const { return flags_; }
  void SetFlags(int32_t flags) { flags_ = flags; }
  int32_t GetFirstLine() const { return firstLine_; }
  void SetFirstLine(int32_t line) { firstLine_ = line; }
  void SetRect(const GKRect& r) { static_cast<GKRect&>(*this) = r; }
  const GKRect& Rect() const { return *this; }

 protected:
  // Block origin of the last layout (Draw's rule).
  void BlockOrigin(const GKTextLayout& layout, int32_t& x0, int32_t& y0) const;
  // Line i of the last layout: its start, its length without trailing
  // characters up to ' ', its length to the next start, its shift in the block.
  struct Line {
    const char* start = nullptr;
    int32_t length = 0;
    int32_t raw = 0;
    int32_t shift = 0;
  };
  Line LineOf(const GKTextLayout& layout, int32_t i);

  const char* text_ = nullptr;
  int32_t flags_ = 0;
  int32_t firstLine_ = 0;
};

class GKFontTextControl : public GKTextControl {
 public:
  // Null: the current buffer's font (kept by the control once it measures).
  explicit GKFontTextControl(GKFont* font = nullptr);
  ~GKFontTextControl() override;
  // It may hold a use of its font.
  GKFontTextControl(const GKFontTextControl&) = delete;
  GKFontTextControl& operator=(const GKFontTextControl&) = delete;

  int32_t GetTextWidth(const char* text, int32_t count, bool tight) override;
  int32_t GetTextHeight(const char* text, int32_t count) override;
  void DrawString(const char* text, int32_t x, int32_t y, int32_t count) override;
  uintptr_t MeasureKey() const override { return reinterpret_cast<uintptr_t>(font_); }

  GKFont* GetFont() const { return font_; }
  // The font the control measures and draws with (not a use of it).
  void SetFont(GKFont* font);
  // Takes over other's hold on the font it took from a buffer.
  void TakeHeldUse(GKFontTextControl& other) {
    heldUse_ = other.heldUse_;
    other.heldUse_ = false;
  }

 protected:
  // The control's font, else the current buffer's.
  GKFont* FontForDrawing() const;

  GKFont* font_ = nullptr;
  bool heldUse_ = false;  // the font was taken from a buffer and is held by the control
};

class GKBitmapTextControl : public GKTextControl {
 public:
  explicit GKBitmapTextControl(GKBitmapTable* table = nullptr, const char* text = nullptr, int32_t flags = 7);

  int32_t GetTextWidth(const char* text, int32_t count, bool tight) override;
  int32_t GetTextHeight(const char* text, int32_t count) override;
  void DrawString(const char* text, int32_t x, int32_t y, int32_t count) override;
  uintptr_t MeasureKey() const override { return reinterpret_cast<uintptr_t>(table_); }

  GKBitmapTable* GetTable() const { return table_; }
  void SetTable(GKBitmapTable* table) { table_ = table; }

 private:
  const GKBitmap* Cell(int32_t n) const;
  int32_t CellWidth(uint8_t code) const;

  GKBitmapTable* table_ = nullptr;
};

// A font text control that draws its text a second time, first, as a shadow:
// always right of and below the text (negative offsets move the text instead).
class ShadowTextControl : public GKFontTextControl {
 public:
  ShadowTextControl(GKFont* font, GKColor shadow, int32_t dx, int32_t dy);
  void DrawString(const char* text, int32_t x, int32_t y, int32_t count) override;

  GKColor GetShadowColor() const { return shadow_; }
  int32_t GetShadowDx() const { return dx_; }
  int32_t GetShadowDy() const { return dy_; }

 private:
  GKColor shadow_;
  int32_t dx_, dy_;
};

// When *slot holds a GKFontTextControl: a ShadowTextControl with its
// rectangle, text, flags, first line and font takes its place and the old one
// is deleted. True when replaced.
bool ReplaceWithShadowTextControl(GKTextControl** slot, GKColor shadow, int32_t dx, int32_t dy);
