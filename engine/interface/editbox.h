// GKIEditButton (button type 11): the engine-drawn text entry. One line or
// several, a blinking caret, a selection made with the mouse or the keyboard,
// a maximum length, a password mode, character filters, horizontal scrolling
// of a single line and vertical scrolling of several (as a scroll bar's
// buddy), and the clipboard. GKITextBox (type 13) is the same control for text
// display; made in code it is read-only and multi-line, without margins or
// background. Keyboard editing is in editkeys.cpp.
//
// Record after the BTN record: u32 1000, u32 font kind (3 ".gkf", 5 ".gkb"),
// u32 edit style, u32 maximum length (0xFFFFFFFF none), i16 margins left,
// top, right, bottom, u8 password character, 6 x u32 colours (text,
// background, selected text, selection, caret, reserved), u32 text length,
// the text (NUL-ended), the font file name (NUL-ended).
//
// Caret and selection are character indices; the caret is also the
// selection's end. A selection exists when its start is not -1 and differs
// from the caret.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/array.h"
#include "engine/graphics/color.h"
#include "engine/interface/button.h"
#include "engine/interface/scrollbar.h"
#include "engine/interface/stringlistbox.h"

class GKTextControl;

// Edit styles.
constexpr uint32_t GK_EDIT_READ_ONLY = 0x0002;
constexpr uint32_t GK_EDIT_MULTILINE = 0x0004;
constexpr uint32_t GK_EDIT_RIGHT = 0x0008;
constexpr uint32_t GK_EDIT_CENTRE = 0x0010;
constexpr uint32_t GK_EDIT_NOTIFY = 0x0020;
constexpr uint32_t GK_EDIT_TEXT_NO_SLACK = 0x0040;
constexpr uint32_t GK_EDIT_TEXT_WHOLE_WORDS = 0x0080;
constexpr uint32_t GK_EDIT_TEXT_VCENTRE = 0x0100;
constexpr uint32_t GK_EDIT_TEXT_CENTRE_BLOCK = 0x0200;
constexpr uint32_t GK_EDIT_HSCROLL = 0x0400;
constexpr uint32_t GK_EDIT_UPPER = 0x0800;
constexpr uint32_t GK_EDIT_LOWER = 0x1000;
constexpr uint32_t GK_EDIT_DIGITS = 0x2000;
constexpr uint32_t GK_EDIT_PASSWORD = 0x4000;
constexpr uint32_t GK_EDIT_ENTER_NEWLINE = 0x8000;

// The button state bits of an edit box.
constexpr int32_t GK_EDIT_CARET_SHOWN = 0x1;
constexpr int32_t GK_EDIT_WORD_SELECT = 0x2;

// ProcessKey results.
constexpr int32_t GK_EDIT_NOTHING = 0;
constexpr int32_t GK_EDIT_TYPED = 1;
constexpr int32_t GK_EDIT_MOVED = 2;
constexpr int32_t GK_EDIT_DELETED = 3;
constexpr int32_t GK_EDIT_COPIED = 4;

// The clipboard format of the edit boxes.
constexpr const char* GK_EDIT_CLIPBOARD_FORMAT = "TEXT";

class GKIEditButton : public GKIButton, public GKIScrollBarBuddy {
 public:
  GKIEditButton(GKInterface* owner, int32_t type, GKIRecordReader* record);
  ~GKIEditButton() override;

  void Draw() override;
  uint32_t Track(uint32_t state) override;
  int32_t KeyFocus(int32_t mode) override;  // editkeys.cpp
  int32_t GetPropertyPage(int32_t page) override;
  bool Save(GKFile* file) override;
  void Resize(int32_t dw, int32_t dh, bool flag) override;

  // Buddy: the first visible line is the position.
  int32_t ScrollTo(int32_t line) override;
  int32_t GetScrollPos() override;
  int32_t GetScrollMax() override;
  int32_t GetPageSize() override;
  void ResizeForBar(int32_t dw, int32_t dh) override;

  // Typing, deletion, caret moves, selection and the clipboard for one
  // frame's key and character (editkeys.cpp); a GK_EDIT_* result.
  int32_t ProcessKey(int32_t key, int32_t character, int32_t modifiers);

  // ---- Text -----------------------------------------------------------------------------
  // Backslash escapes: \n newline, \t tab, \r nothing, \x any other x. max 0:
  // the result's length, -1 keeps the maximum, else SetMaxLength.
  void SetText(const char* text, int32_t maxLength);
  const char* GetText() const { return text_.GetData(); }
  int32_t GetLength() const { return text_.GetSize() - 1; }
  // Negative: none. Cuts a longer text.
  int32_t SetMaxLength(int32_t n);
  int32_t GetMaxLength() const { return maxLength_; }
  // True when a selection exists.
  bool GetSelection(int32_t* start, int32_t* end) const;
  // start < 0: no selection; end < 0: the text's end. The caret is end.
  void SetSelection(int32_t start, int32_t end);
  int32_t GetCaret() const { return caret_; }
  // Deletes a selection, then inserts text at the caret as far as the
  // maximum length leaves room; returns the characters inserted. A single line
  // that cannot scroll is trimmed (TrimToFit) before the view follows the caret,
  // where the original layout trims only after the key: scrolling first would
  // pull the caret back before the character just typed, and the trim would then
  // delete the one before it. SetText inserts without the trim, so a text set
  // from code stays whole until the next key.
  int32_t ReplaceSelection(const char* text) { return Replace(text, true); }
  // Deletes characters before the caret (at the start: from the end) until a
  // single line without scrolling fits the box; returns how many.
  int32_t TrimToFit();

  uint32_t SetEditStyle(uint32_t style);
  uint32_t ModifyEditStyle(uint32_t bits, int32_t mode);
  uint32_t GetEditStyle() const { return style_; }
  char SetPasswordChar(char ch);
  bool SetModified(bool on);
  bool IsModified() const { return modified_; }
  void GetMargins(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) const;
  void SetMargins(int32_t left, int32_t top, int32_t right, int32_t bottom);
  void SetFont(GKTextControl* control, const char* fontFile);
  GKTextControl* GetTextControl() const { return font_.control; }
  GKTextControl** TextControlSlot() { return &font_.control; }
  uint32_t GetFontKind() const { return font_.kind; }

  // Colours: text, background (-1 no fill), selected text (-1 the text
  // colour), selection (-1 not filled), caret (-1 the text colour), reserved.
  GKColor colours[6] = {0x10000, 0x17FFF, 0x10000, 0x1001F, 0x10000, -1};

  // ---- View ----------------------------------------------------------------------------------
  // What is shown: the text (or its mask) from the first visible character
  // of a single line, from the start of several.
  const char* GetDisplayText(int32_t* length);
  // Inside the margins, moved left by the scroll x; local: relative to the box
  // and without the scroll.
  void GetTextRect(GKRect* rect, bool local) const;
  // The first visible line; total and visible lines of a multi-line box (1
  // and 1 otherwise).
  int32_t GetLineInfo(int32_t* total, int32_t* visible);
  int32_t GetLineCount();
  int32_t GetVisibleLineCount();
  int32_t SetFirstVisibleLine(int32_t line);
  int32_t GetFirstVisibleLine() const { return firstLine_; }
  int32_t GetFirstVisibleChar() const { return firstChar_; }
  int32_t SetScrollX(int32_t pixels);
  int32_t GetScrollX() const { return scrollX_; }
  void ScrollBy(int32_t n);
  void ScrollToCaret(bool keep);

  // ---- Caret geometry (points relative to the box) --------------------------------------------------
  GKPoint CaretPoint(int32_t index, bool ignoreLineEnd);
  // -1 without a text control.
  int32_t CaretFromPoint(GKPoint point);
  // The last caret position of a single line whose text before it is
  // visible (whole: the characters fit wholly).
  int32_t LastVisibleChar(bool whole);
  bool IsCaretVisible();
  bool CaretAtLineEnd() const { return caretAtLineEnd_; }

  // Takes the place of the edit box with that id (hotspot, button, buddy,
  // text, colours and every setting with the text control); that one is reset
  // to its defaults, leaves the list and is deleted. False when there is none
  // or the add fails.
  bool TakeOver(uint32_t id);

 protected:
  int32_t Replace(const char* text, bool trim);
  void InitDefaults();
  // Text control flags for the edit style.
  int32_t TextFlags() const;
  void Changed() { ++revision_; }
  void RestartBlink();
  void AutoScroll(int32_t px, int32_t py);
  // The line (of the whole text laid out) that holds the caret.
  int32_t LineOfIndex(int32_t index);
  int32_t LineHeight();
  bool HasSelection() const { return selStart_ != -1 && selStart_ != caret_; }
  void Lose(uint32_t& result);
  void Erase(int32_t from, int32_t to);
  // The characters a paste puts in: those typing would.
  std::string FilterPaste(const char* text) const;
  bool CopySelection();
  bool Paste();

  friend struct GKEditLayout;

  GKArray<char> text_{5};
  GKControlFont font_;
  uint32_t style_ = 0;
  int32_t firstChar_ = 0;
  int32_t firstLine_ = 0;
  int32_t selStart_ = -1;
  int32_t caret_ = -1;
  int32_t maxLength_ = -1;
  int32_t scrollX_ = 0;
  bool modified_ = false;
  char passwordChar_ = '*';
  int32_t marginLeft_ = 8, marginRight_ = 8, marginTop_ = 8, marginBottom_ = 8;
  bool caretAtLineEnd_ = false;
  int32_t vMoveCaret_ = -1;
  int32_t vMoveX_ = 0;
  bool dragging_ = false;
  std::string mask_;  // the password mask of the text, as long as it
  uint32_t revision_ = 0;
  struct LineCache {
    uint32_t revision = ~0u;
    int32_t w = -1, h = -1, flags = 0;
    const GKTextControl* control = nullptr;
    int32_t total = 1, visible = 1;
  } lines_;
};

class GKITextBox : public GKIEditButton {
 public:
  GKITextBox(GKInterface* owner, int32_t type, GKIRecordReader* record);
  ~GKITextBox() override;
};

// The edit box or text box with that id, or null.
GKIEditButton* GKFindEditButton(uint32_t id);
// Null without a box or for an empty text.
const char* GKGetEditText(uint32_t id);
bool GKSetEditText(uint32_t id, const char* text, int32_t maxLength);
// -1 without a box.
int32_t GKGetEditFirstLine(uint32_t id);
int32_t GKSetEditFirstLine(uint32_t id, int32_t line);
int32_t GKGetEditScrollX(uint32_t id);
int32_t GKSetEditScrollX(uint32_t id, int32_t pixels);
int32_t GKGetEditLineInfo(uint32_t id, int32_t* total, int32_t* visible);
bool GKScrollEdit(uint32_t id, int32_t n);
int32_t GKEditKey(uint32_t id, int32_t key, int32_t character, int32_t modifiers);

// For the edit box, text box or string list box with that id: its font text
// control becomes a shadow text control.
bool SetButtonTextShadow(uint32_t id, GKColor shadow, int32_t dx, int32_t dy);

// Tests: the shared blink and auto-scroll timers as at program start.
void GKResetEditBoxes();
