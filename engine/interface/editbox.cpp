/*
 * Runs a text entry box and its read-only variant: text, caret, selection, scrolling, mouse
 * handling and drawing. Track takes a frame's input, moves caret_ and selStart_ and passes keys to
 * ProcessKey, while edits go through Replace, which may trim the text and then scrolls the view to
 * the caret. Measuring borrows the box's text control through GKEditLayout, so positions in
 * display text are text positions less firstChar_. A caret_ of -1 means the box has no caret, and
 * a selStart_ of -1 means no selection has been started. The free functions at the end find a box
 * by id and forward to it.
 */
#include "engine/interface/editbox.h"

#include <algorithm>
#include <cstring>

#include "engine/core/input.h"
#include "engine/core/timer.h"
#include "engine/graphics/buffer.h"
#include "engine/graphics/textcontrol.h"
#include "engine/graphics/textlayout.h"
#include "engine/interface/controlrecords.h"
#include "engine/interface/focus.h"
#include "engine/interface/gkifile.h"
#include "engine/interface/interface.h"
#include "pf/input.h"

namespace {

constexpr uint32_t kBlinkMs = 500;
// A double click arrives as its own bit, so both bits must be tested to catch a button going down.
constexpr int32_t kWentDown = GK_BUTTON_PRESSED | GK_BUTTON_DOUBLE;

// Shared by every edit box: only the one holding the mouse blinks and scrolls.
GKCountDownTimer blinkTimer(kBlinkMs);
GKTimer autoScrollTimer(1000000, 0);

// The cast keeps bytes from 128 up from turning negative and counting as blank. Control characters
// and the terminator do count as blank.
bool Blank(char c) { return static_cast<uint8_t>(c) <= ' '; }

}  // namespace

// The box's display text laid out in its text rectangle for the time of a
// measure; the control's text, rectangle and first line come back after.
struct GKEditLayout {
  // Layouts nest: CaretPoint calls LineOfIndex while its own is alive. The inner one saves what
  // the outer one set and puts it back, so they must end in reverse order. Flags are not saved
  // here, so code that changes them restores them itself.
  explicit GKEditLayout(GKIEditButton& b) : box(b), tc(b.font_.control) {
    if (!tc) return;
    savedText = tc->GetText();
    savedRect = tc->Rect();
    savedFirst = tc->GetFirstLine();
    display = b.GetDisplayText(&length);
    b.GetTextRect(&rect, false);
    tc->SetText(display);
    tc->SetRect(rect);
    tc->SetFirstLine((b.style_ & GK_EDIT_MULTILINE) ? b.firstLine_ : 0);
  }
  ~GKEditLayout() {
    if (!tc) return;
    tc->SetText(savedText);
    tc->SetRect(savedRect);
    tc->SetFirstLine(savedFirst);
  }
  // A copy would restore the control a second time, possibly after something else had set it.
  GKEditLayout(const GKEditLayout&) = delete;
  GKEditLayout& operator=(const GKEditLayout&) = delete;

  // Whether display position d starts a wrapped line (not one after a newline).
  bool StartsWrappedLine(int32_t d) {
    if (d <= 0 || d > length || display[d - 1] == '\n') return false;
    GKTextLayout layout;
    if (!layout.Layout(tc, false)) return false;
    // Line starts are pointers into the laid out text, so they can be compared with display + d
    // directly. Entry 0 is the first line, which is not a wrapped one, hence the start at 1.
    const char* const* starts = GKTextLineStarts();
    for (int32_t i = 1; i < GK_TEXT_LINE_TABLE && starts[i]; ++i)
      if (starts[i] == display + d) return true;
    return false;
  }

  GKIEditButton& box;
  GKTextControl* tc;
  const char* savedText = nullptr;
  GKRect savedRect;
  int32_t savedFirst = 0;
  const char* display = "";
  int32_t length = 0;
  GKRect rect;
};

// ---- Construction and record ----------------------------------------------------------------

GKIEditButton::GKIEditButton(GKInterface* owner, int32_t type, GKIRecordReader* record)
    : GKIButton(owner, type, record) {
  // Defaults come first so that the box is usable when there is no record or the record cannot be
  // read; both cases return early below.
  InitDefaults();
  if (!record || record->Failed()) return;
  GKEditRecord r;
  if (!GKReadEditRecord(*record, r)) return;
  style_ = r.editStyle;
  marginLeft_ = r.marginLeft;
  marginTop_ = r.marginTop;
  marginRight_ = r.marginRight;
  marginBottom_ = r.marginBottom;
  passwordChar_ = static_cast<char>(r.passwordChar);
  for (int32_t i = 0; i < 6; ++i) colours[i] = static_cast<GKColor>(r.colours[i]);
  // The text as stored (no escapes), then the recorded maximum.
  text_.SetSize(static_cast<int32_t>(r.text.size()) + 1);
  // The size is read back to learn whether the array could grow. If it could not, the box falls
  // back to an empty text.
  if (text_.GetSize() == static_cast<int32_t>(r.text.size()) + 1) {
    if (!r.text.empty()) std::memcpy(text_.GetData(), r.text.data(), r.text.size());
    text_[static_cast<int32_t>(r.text.size())] = '\0';
  } else {
    text_.SetSize(1);
  }
  // Applied after the text is in place because lowering the limit cuts the text: ten stored
  // characters with a limit of 4 keep the first four.
  SetMaxLength(static_cast<int32_t>(r.maxLength));
  if (GKTextControl* control = GKControlFont::ForRecordKind(r.fontKind)) {
    SetFont(control, r.fontName.c_str());
    font_.kind |= GK_FONT_KIND_OWNED;
  }
  SetEditStyle(style_);
}

GKIEditButton::~GKIEditButton() {
  // The capture pointer is global and would otherwise point at a destroyed box.
  if (GKCapturedHotspot == this) GKCapturedHotspot = nullptr;
  font_.Release();
}

// Used on a new box and also by TakeOver on the box it has emptied, so it must cope with members
// whose contents have been moved away.
void GKIEditButton::InitDefaults() {
  font_.Release();
  // The sixth entry is read from the box itself, so that colour passes through unchanged while the
  // other five are reset.
  const GKColor defaults[6] = {0x10000, 0x17FFF, 0x10000, 0x1001F, 0x10000, colours[5]};
  for (int32_t i = 0; i < 6; ++i) colours[i] = defaults[i];
  selStart_ = caret_ = -1;
  vMoveCaret_ = -1;
  maxLength_ = -1;
  style_ = 0;
  firstChar_ = firstLine_ = scrollX_ = 0;
  passwordChar_ = '*';
  marginLeft_ = marginRight_ = marginTop_ = marginBottom_ = 8;
  modified_ = caretAtLineEnd_ = dragging_ = false;
  text_.SetSize(1);
  if (text_.GetSize() == 1) text_[0] = '\0';
  flags |= GK_HOT_TRACK_ALWAYS;
  Changed();
}

int32_t GKIEditButton::GetPropertyPage(int32_t) { return 0; }

// The button part must be written before the edit record, because the constructor reads them in
// that order: base class first, then GKReadEditRecord.
bool GKIEditButton::Save(GKFile* file) {
  if (!SaveDesignedButton(*this, file)) return false;
  GKEditRecord r;
  r.fontKind = font_.RecordKind();
  r.editStyle = style_;
  // No limit, -1, is written as the largest unsigned value and turns back into -1 when the
  // constructor casts it.
  r.maxLength = static_cast<uint32_t>(maxLength_);
  // Margins are stored in 16 bits, so only values from -32768 to 32767 survive a save and load.
  r.marginLeft = static_cast<int16_t>(marginLeft_);
  r.marginTop = static_cast<int16_t>(marginTop_);
  r.marginRight = static_cast<int16_t>(marginRight_);
  r.marginBottom = static_cast<int16_t>(marginBottom_);
  r.passwordChar = static_cast<uint8_t>(passwordChar_);
  for (int32_t i = 0; i < 6; ++i) r.colours[i] = static_cast<uint32_t>(colours[i]);
  // Written without escapes. The constructor copies the bytes straight back and does not go
  // through SetText, which would interpret backslashes.
  r.text = GetText();
  r.fontName = font_.RecordPath();
  GKIRecordWriter out(file);
  GKWriteControlRecord(out, r);
  return out.Ok();
}

GKITextBox::GKITextBox(GKInterface* owner, int32_t type, GKIRecordReader* record)
    : GKIEditButton(owner, type, record) {
  // A record already carries its own style, margins and colours, so the text box defaults apply
  // only to a box made in code.
  if (record) return;
  SetEditStyle(style_ | GK_EDIT_READ_ONLY | GK_EDIT_MULTILINE);
  marginLeft_ = marginRight_ = marginTop_ = marginBottom_ = 0;
  // With no background colour, Draw repaints what lies behind the box instead of filling it.
  colours[1] = GK_COLOR_NONE;
}

GKITextBox::~GKITextBox() = default;

// ---- Styles and settings -------------------------------------------------------------------------

int32_t GKIEditButton::TextFlags() const {
  // Right alignment wins when both alignment bits are set; with neither, the value is 8.
  int32_t f = (style_ & GK_EDIT_RIGHT) ? 0x20 : (style_ & GK_EDIT_CENTRE) ? 0x10 : 8;
  if (style_ & GK_EDIT_MULTILINE) f |= GK_TEXT_MULTILINE;
  // These two style bits switch a feature off, so a style of 0 yields both GK_TEXT_SLACK and
  // GK_TEXT_BREAK_WORDS.
  if (!(style_ & GK_EDIT_TEXT_NO_SLACK)) f |= GK_TEXT_SLACK;
  if (!(style_ & GK_EDIT_TEXT_WHOLE_WORDS)) f |= GK_TEXT_BREAK_WORDS;
  if (style_ & GK_EDIT_TEXT_CENTRE_BLOCK) f |= GK_TEXT_CENTRE;
  if (style_ & GK_EDIT_TEXT_VCENTRE) f |= GK_TEXT_VCENTRE;
  return f;
}

// The control gets its flags even when the style is unchanged; SetFont relies on that to prepare a
// new control. Only one scroll direction applies at a time, so the other one's position goes back
// to 0. Returns the previous style.
uint32_t GKIEditButton::SetEditStyle(uint32_t style) {
  const uint32_t old = style_;
  style_ = style;
  if (font_.control) font_.control->SetFlags(TextFlags());
  if (style_ & GK_EDIT_MULTILINE) firstChar_ = 0; else firstLine_ = 0;
  if (old != style) {
    Changed();
    redrawCount = 1;
  }
  return old;
}

// Mode 1 sets the bits, 0 clears them, -1 flips them, and other modes change nothing. With style 5
// and bits 6 the results are 7, 1 and 3. Returns the style from before the call, as SetEditStyle
// does.
uint32_t GKIEditButton::ModifyEditStyle(uint32_t bits, int32_t mode) {
  if (mode == 1) return SetEditStyle(style_ | bits);
  if (mode == 0) return SetEditStyle(style_ & ~bits);
  if (mode == -1) return SetEditStyle(style_ ^ bits);
  return style_;
}

// Passing 0 changes nothing and so serves to read the current character.
char GKIEditButton::SetPasswordChar(char ch) {
  const char old = passwordChar_;
  if (ch != 0 && ch != old) {
    passwordChar_ = ch;
    Changed();
    redrawCount = 1;
  }
  return old;
}

bool GKIEditButton::SetModified(bool on) {
  const bool old = modified_;
  modified_ = on;
  return old;
}

void GKIEditButton::GetMargins(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) const {
  if (left) *left = marginLeft_;
  if (top) *top = marginTop_;
  if (right) *right = marginRight_;
  if (bottom) *bottom = marginBottom_;
}

void GKIEditButton::SetMargins(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  marginLeft_ = left;
  marginTop_ = top;
  marginRight_ = right;
  marginBottom_ = bottom;
  Changed();
  redrawCount = 1;
}

void GKIEditButton::SetFont(GKTextControl* control, const char* fontFile) {
  font_.Set(control, fontFile);
  // Clearing no bits leaves the style alone but makes SetEditStyle push the box's flags to the new
  // control.
  ModifyEditStyle(0, 0);
  Changed();
  redrawCount = 1;
}

void GKIEditButton::Resize(int32_t dw, int32_t dh, bool flag) {
  GKIButton::Resize(dw, dh, flag);
  Changed();
}

// ---- Text ------------------------------------------------------------------------------------------

void GKIEditButton::SetText(const char* text, int32_t maxLength) {
  // Turns the escapes into plain characters, then selects the whole old text and lets Replace swap
  // it, so the length limit is applied in one place.
  std::string plain;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p != '\\') {
      plain += *p;
      continue;
    }
    const char next = p[1];
    if (next == '\0') break;  // a backslash at the very end ends the text
    ++p;
    // Backslash n and t become newline and tab, backslash r is dropped, and after a backslash
    // other characters stand for themselves. The seven characters a\nb\\c become five: a, newline,
    // b, one backslash, c.
    if (next == 'n') plain += '\n';
    else if (next == 't') plain += '\t';
    else if (next != 'r') plain += next;
  }
  // A limit of 0 means the length of this text, so "abc" gets a limit of 3 and nothing can be
  // added to it; -1 leaves the present limit. It is set before Replace, which cuts the new text to
  // fit.
  if (maxLength == 0) maxLength = static_cast<int32_t>(plain.size());
  if (maxLength != -1) SetMaxLength(maxLength);
  // Read after SetMaxLength, which may have pulled the caret back. A box without a caret must
  // still have none afterwards, although Replace gives it one.
  const int32_t caret = caret_;
  selStart_ = 0;
  caret_ = GetLength();
  firstChar_ = 0;
  Replace(plain.c_str(), false);  // trimmed only after the next key
  // Replace marks the box as modified; text set by the program does not count as an edit.
  modified_ = false;
  firstLine_ = 0;
  caret_ = caret < 0 ? -1 : std::min(caret, GetLength());
  selStart_ = -1;
  firstChar_ = 0;  // the new text shows from its start, or from where the caret needs
  ScrollToCaret(false);
  if (font_.control) font_.control->SetFirstLine(0);
  redrawCount = 1;
}

// Positions past the new end are pulled back to n, just after the last character left: with a
// limit of 4, a caret at 7 moves to 4. A limit equal to the current one returns early without
// touching the text.
int32_t GKIEditButton::SetMaxLength(int32_t n) {
  if (n < 0) n = -1;  // any negative length from a file is "none"
  if (n == -1 || n == maxLength_) {
    maxLength_ = n;
    return n;
  }
  maxLength_ = n;
  if (GetLength() > n) {
    text_.SetSize(n + 1);
    if (text_.GetSize() == n + 1) text_[n] = '\0';
    if (caret_ > n) caret_ = n;
    if (selStart_ > n) selStart_ = n;
    if (firstChar_ > n) firstChar_ = n;
    Changed();
  }
  redrawCount = 1;
  return n;
}

// The ends are given as held: start is -1 when no selection was started, and it is greater than
// end after a backward drag.
bool GKIEditButton::GetSelection(int32_t* start, int32_t* end) const {
  if (start) *start = selStart_;
  if (end) *end = caret_;
  return HasSelection();
}

// A negative start means no selection and a negative end means the end of the text, so (0, -1)
// selects everything.
void GKIEditButton::SetSelection(int32_t start, int32_t end) {
  const int32_t length = GetLength();
  // The resolved ends, kept after the view follows the caret.
  const int32_t s = start < 0 ? -1 : std::min(start, length);
  const int32_t e = end < 0 ? length : std::min(end, length);
  selStart_ = s;
  caret_ = e;
  redrawCount = 1;
  ScrollToCaret(false);
  // In a box that cannot scroll, ScrollToCaret pulls the caret back to the last character that
  // fits. Restoring both ends keeps the selection as it was asked for.
  selStart_ = s;
  caret_ = e;
}

// Removes from up to but not including to, both clamped to the text. Taking 1 to 3 out of "hello"
// moves three bytes, "lo" and the terminator, and leaves "hlo" in four bytes. The caret, selection
// and view are left for the caller to adjust.
void GKIEditButton::Erase(int32_t from, int32_t to) {
  const int32_t length = GetLength();
  from = std::clamp(from, 0, length);
  to = std::clamp(to, 0, length);
  if (to <= from) return;
  char* data = text_.GetData();
  std::memmove(data + from, data + to, static_cast<size_t>(length - to + 1));
  text_.SetSize(length - (to - from) + 1);
}

// Puts text in place of the selection, or at the caret when nothing is selected, and returns how
// many characters went in; a pure deletion therefore returns 0. The text must not point into the
// box's own buffer, which is shifted and resized before the copy.
int32_t GKIEditButton::Replace(const char* text, bool trim) {
  bool changed = false;
  const int32_t length = GetLength();
  if (HasSelection()) {
    const int32_t lo = std::clamp(std::min(selStart_, caret_), 0, length);
    const int32_t hi = std::clamp(std::max(selStart_, caret_), 0, length);
    Erase(lo, hi);
    caret_ = lo;
    changed = hi > lo;
  }
  selStart_ = -1;
  // Without a caret the text goes in at the start, and the caret then ends up behind it.
  const int32_t at = std::clamp(caret_ < 0 ? 0 : caret_, 0, GetLength());
  int64_t n = text ? static_cast<int64_t>(std::strlen(text)) : 0;
  // Room is measured after the selection has gone, so replaced characters free their space. With a
  // limit of 10 and 8 characters left, a text of 5 is cut to 2.
  if (maxLength_ >= 0) n = std::min<int64_t>(n, std::max<int64_t>(0, static_cast<int64_t>(maxLength_) - GetLength()));
  if (n > INT32_MAX / 2) n = INT32_MAX / 2;
  const int32_t count = static_cast<int32_t>(n);
  if (count > 0) {
    const int32_t before = GetLength();
    text_.SetSize(before + count + 1);
    if (text_.GetSize() != before + count + 1) {
      text_.SetSize(1);  // no memory: the array was reset
      if (text_.GetSize() == 1) text_[0] = '\0';
      caret_ = selStart_ = -1;
      firstChar_ = firstLine_ = 0;
      Changed();
      return 0;
    }
    char* data = text_.GetData();
    // The tail moves up first, terminator included, so the gap can be filled without overwriting
    // it.
    std::memmove(data + at + count, data + at, static_cast<size_t>(before - at + 1));
    std::memcpy(data + at, text, static_cast<size_t>(count));
    caret_ = at + count;
    changed = true;
  } else if (caret_ >= 0) {
    caret_ = at;
  }
  if (firstChar_ > GetLength()) firstChar_ = GetLength();
  if (changed) {
    // Comes before trimming and scrolling, which measure the text again. Trimming precedes
    // scrolling because it can move the caret.
    Changed();
    vMoveCaret_ = -1;
    if (trim) TrimToFit();  // see editbox.h
    ScrollToCaret(false);
    modified_ = true;
    redrawCount = 1;
  }
  return count;
}

// ---- View ----------------------------------------------------------------------------------------

const char* GKIEditButton::GetDisplayText(int32_t* length) {
  // The result points into text_ or mask_ and is good only until that buffer changes. It also
  // brings firstChar_ and firstLine_ into line with the style and the length.
  const bool multi = (style_ & GK_EDIT_MULTILINE) != 0;
  if (multi) firstChar_ = 0; else firstLine_ = 0;
  const int32_t total = GetLength();
  if (firstChar_ > total) firstChar_ = total;
  const char* shown = GetText();
  if (style_ & GK_EDIT_PASSWORD) {
    // As long as the text, whatever its length.
    const char mark = passwordChar_ ? passwordChar_ : '*';
    // An unchanged mask is left in place, so pointers held by an enclosing GKEditLayout stay valid
    // when a nested one calls this again.
    if (static_cast<int32_t>(mask_.size()) != total || (total > 0 && mask_[0] != mark))
      mask_.assign(static_cast<size_t>(total), mark);
    shown = mask_.c_str();
  }
  if (length) *length = total - firstChar_;
  return shown + firstChar_;
}

void GKIEditButton::GetTextRect(GKRect* rect, bool local) const {
  if (!rect) return;
  // For a box at x 100 and 200 wide, with margins of 8 and scrollX_ 10, the local rectangle starts
  // at 8 and is 184 wide; the other form starts at 98. Margins larger than the box give a size of
  // zero or less.
  GKRect r(marginLeft_, marginTop_, w - marginLeft_ - marginRight_, h - marginTop_ - marginBottom_);
  if (!local) {
    r.x = GKWrapSub(GKWrapAdd(x, r.x), scrollX_);
    r.y = GKWrapAdd(y, r.y);
  }
  *rect = r;
}

// Returns the first visible line. A box that is not multiline, or has no control, reports one line
// in total and one visible.
int32_t GKIEditButton::GetLineInfo(int32_t* total, int32_t* visible) {
  GKTextControl* tc = font_.control;
  if (!(style_ & GK_EDIT_MULTILINE) || !tc) {
    if (total) *total = 1;
    if (visible) *visible = 1;
    return firstLine_;
  }
  // Laid out again only when the text, its box or its control changed.
  if (lines_.revision != revision_ || lines_.w != w || lines_.h != h || lines_.control != tc ||
      lines_.flags != tc->GetFlags()) {
    GKEditLayout layout(*this);
    // Counting must start at the first line, whatever the box is scrolled to. The extent then
    // gives all lines, while the layout in the box's own height gives those that fit.
    tc->SetFirstLine(0);
    const int32_t all = tc->GetTextExtent(nullptr, nullptr);
    GKTextLayout one(tc, true);
    lines_.total = all > 0 ? all : 1;
    lines_.visible = std::clamp(one.lineCount, 0, lines_.total);
    lines_.revision = revision_;
    lines_.w = w;
    lines_.h = h;
    lines_.control = tc;
    lines_.flags = tc->GetFlags();
  }
  if (total) *total = lines_.total;
  if (visible) *visible = lines_.visible;
  return firstLine_;
}

int32_t GKIEditButton::GetLineCount() {
  int32_t total = 1;
  GetLineInfo(&total, nullptr);
  return total;
}

int32_t GKIEditButton::GetVisibleLineCount() {
  int32_t visible = 1;
  GetLineInfo(nullptr, &visible);
  return visible;
}

// The last allowed value puts the final line at the bottom: 20 lines with 6 visible stop at 14.
// Returns the previous first line, not the new one.
int32_t GKIEditButton::SetFirstVisibleLine(int32_t line) {
  const int32_t old = firstLine_;
  int32_t total = 1, visible = 1;
  GetLineInfo(&total, &visible);
  line = std::clamp(line, 0, std::max(0, total - visible));
  if (!(style_ & GK_EDIT_MULTILINE)) line = 0;
  if (line != old) {
    firstLine_ = line;
    if (font_.control) font_.control->SetFirstLine(line);
    redrawCount = 1;
  }
  return old;
}

int32_t GKIEditButton::SetScrollX(int32_t pixels) {
  const int32_t old = scrollX_;
  if (pixels != old) {
    scrollX_ = pixels;
    redrawCount = 1;
  }
  return old;
}

int32_t GKIEditButton::LineHeight() {
  GKTextControl* tc = font_.control;
  return tc ? tc->GetTextHeight(" ", 1) : 0;
}

int32_t GKIEditButton::LineOfIndex(int32_t index) {
  GKTextControl* tc = font_.control;
  if (!tc || !(style_ & GK_EDIT_MULTILINE)) return 0;
  GKEditLayout layout(*this);
  const int32_t savedFlags = tc->GetFlags();
  GKRect all = layout.rect;
  all.h = INT32_MAX / 4;
  tc->SetRect(all);
  tc->SetFlags(savedFlags | GK_TEXT_MULTILINE);
  tc->SetFirstLine(0);
  GKTextLayout lines(tc, true);
  // GKEditLayout does not restore flags, so this must happen before returning.
  tc->SetFlags(savedFlags);
  const char* at = layout.display + std::clamp(index, 0, layout.length);
  const char* const* starts = GKTextLineStarts();
  int32_t line = 0;
  for (int32_t i = 1; i < lines.lineCount && i < GK_TEXT_LINE_TABLE && starts[i]; ++i) {
    if (starts[i] > at) break;
    line = i;
  }
  // A caret kept at the end of a wrapped line belongs to that line.
  if (line > 0 && caretAtLineEnd_ && starts[line] == at && at > layout.display && at[-1] != '\n') --line;
  return line;
}

// Returns the text position after the last character shown. With whole set, characters must fit
// completely; otherwise one cut by the edge counts too. For characters 10 wide in a width of 35,
// the counts are 3 and 4. Without a control it returns the full length.
int32_t GKIEditButton::LastVisibleChar(bool whole) {
  GKEditLayout layout(*this);
  if (!layout.tc) return GetLength();
  const int32_t width = layout.rect.w;
  // Widths grow with the count: the largest count that fits.
  int32_t lo = 0, hi = layout.length;
  while (lo < hi) {
    // Rounded up so that lo = mid makes progress when only two candidates are left.
    const int32_t mid = lo + (hi - lo + 1) / 2;
    const int32_t used = layout.tc->GetTextWidth(layout.display, mid, false);
    if (whole ? used <= width : (mid == 0 || layout.tc->GetTextWidth(layout.display, mid - 1, false) < width))
      lo = mid;
    else
      hi = mid - 1;
  }
  return firstChar_ + lo;
}

// Gives a position relative to the box, not to the buffer.
GKPoint GKIEditButton::CaretPoint(int32_t index, bool ignoreLineEnd) {
  GKEditLayout layout(*this);
  if (!layout.tc) return GKPoint(0, 0);
  const int32_t d = std::clamp(index - firstChar_, 0, layout.length);
  GKRect r;
  // The index after a wrapped line is also the start of the next one. While the caret belongs to
  // the earlier line, it is placed at the right edge of the character before it.
  if (caretAtLineEnd_ && !ignoreLineEnd && layout.StartsWrappedLine(d) &&
      layout.tc->GetCharRect(d - 1, &r, false) != GK_CHAR_OUTSIDE)
    return GKPoint(GKWrapSub(GKWrapAdd(r.x, r.w), x), GKWrapSub(r.y, y));
  if (layout.tc->GetCharRect(d, &r, false) == GK_CHAR_OUTSIDE) {
    // Scrolled away: above the first visible line or below the last.
    const bool above = (style_ & GK_EDIT_MULTILINE) && LineOfIndex(index) < firstLine_;
    return GKPoint(GKWrapSub(layout.rect.x, x),
                   GKWrapSub(above ? GKWrapSub(layout.rect.y, LineHeight()) : layout.rect.Bottom(), y));
  }
  return GKPoint(GKWrapSub(r.x, x), GKWrapSub(r.y, y));
}

// Takes a point relative to the box and returns a text position, or -1 without a control. The
// point is first clamped into the text rectangle, so a drag outside still finds the nearest
// character. It also sets caretAtLineEnd_ afresh.
int32_t GKIEditButton::CaretFromPoint(GKPoint point) {
  GKEditLayout layout(*this);
  if (!layout.tc) return -1;
  const GKRect& tr = layout.rect;
  const int32_t ax = std::clamp(GKWrapAdd(x, point.x), tr.x, std::max(tr.x, tr.Right() - 1));
  int32_t ay = std::clamp(GKWrapAdd(y, point.y), tr.y, std::max(tr.y, tr.Bottom() - 1));
  if (!(style_ & GK_EDIT_MULTILINE)) ay = tr.y;
  caretAtLineEnd_ = false;
  const char* c = layout.tc->CharFromPoint(ax, ay);
  if (!c) return firstChar_;
  int32_t d = static_cast<int32_t>(c - layout.display);
  d = std::clamp(d, 0, layout.length);
  GKRect r;
  if (d > 0 && layout.display[d] && layout.tc->GetCharRect(d, &r, false) != GK_CHAR_OUTSIDE &&
      static_cast<int64_t>(r.x) + r.w > static_cast<int64_t>(tr.x) + tr.w)
    --d;  // a character cut by the right edge does not count
  // From five eighths of a character's width onwards the caret goes behind it: for one at x 100
  // and 16 wide, that is from 110. A newline is not stepped over, since that would put the caret
  // on the next line.
  if (layout.display[d] && layout.display[d] != '\n' && layout.tc->GetCharRect(d, &r, false) != GK_CHAR_OUTSIDE &&
      ax >= r.x + r.w * 5 / 8) {
    ++d;
    caretAtLineEnd_ = layout.StartsWrappedLine(d);
  }
  return firstChar_ + d;
}

bool GKIEditButton::IsCaretVisible() {
  if ((style_ & GK_EDIT_READ_ONLY) || caret_ < 0 || !font_.control) return false;
  GKEditLayout layout(*this);
  const int32_t d = caret_ - firstChar_;
  if (d < 0 || d > layout.length) return false;
  GKRect r;
  if (layout.tc->GetCharRect(d, &r, false) == GK_CHAR_OUTSIDE) return false;
  return r.y >= layout.rect.y && r.y < layout.rect.Bottom();
}

// Moves the view, or in a box that cannot scroll the caret itself, until the caret can be seen.
// Callers that need caret_ unchanged must save it. Does nothing without a caret.
void GKIEditButton::ScrollToCaret(bool keep) {
  if (caret_ < 0) return;
  const bool savedFlag = caretAtLineEnd_;
  const int32_t oldCaret = caret_, oldChar = firstChar_, oldLine = firstLine_;
  const int32_t length = GetLength();
  caret_ = std::min(caret_, length);
  if (firstChar_ > length) firstChar_ = length;
  if (style_ & GK_EDIT_MULTILINE) {
    int32_t total = 1, visible = 1;
    GetLineInfo(&total, &visible);
    const int32_t line = LineOfIndex(caret_);
    int32_t first = firstLine_;
    if (line < first) first = line;
    else if (visible > 0 && line >= first + visible) first = line - visible + 1;
    first = std::clamp(first, 0, std::max(0, total - visible));
    firstLine_ = first;
    if (font_.control) font_.control->SetFirstLine(first);
  } else if ((style_ & GK_EDIT_HSCROLL) && font_.control) {
    if (LastVisibleChar(true) < caret_) {
      // Far enough that a few characters after the caret show too.
      const int32_t target = std::min(caret_ + 8, length);
      int32_t lo = firstChar_, hi = length;
      // Finds the smallest start from which the target shows. firstChar_ itself holds each trial
      // because LastVisibleChar measures from it.
      while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        firstChar_ = mid;
        if (LastVisibleChar(true) >= target) hi = mid; else lo = mid + 1;
      }
      firstChar_ = lo;
    }
    // Also catches a search above that went past the caret to show the characters behind it. The
    // view starts up to 8 characters before the caret, then moves right until the stretch up to
    // the caret fits.
    if (caret_ < firstChar_) {
      firstChar_ = std::max(caret_ - 8, 0);
      GKTextControl* tc = font_.control;
      GKRect tr;
      GetTextRect(&tr, false);
      // Stepped back to the start of the text so that it can be indexed by text position.
      const char* shown = GetDisplayText(nullptr) - firstChar_;
      while (firstChar_ < caret_ && tc->GetTextWidth(shown + firstChar_, caret_ - firstChar_, false) > tr.w)
        ++firstChar_;
    }
  } else {
    caret_ = std::min(caret_, LastVisibleChar(true));
  }
  if (caret_ != oldCaret || firstChar_ != oldChar || firstLine_ != oldLine) redrawCount = 1;
  if (keep) caretAtLineEnd_ = savedFlag;
}

// Takes out the fewest characters that make the text fit and returns their number. Applies only to
// an editable single line without horizontal scrolling. Characters just before the caret go first,
// so it is the newest typing that gives way.
int32_t GKIEditButton::TrimToFit() {
  GKTextControl* tc = font_.control;
  if ((style_ & (GK_EDIT_READ_ONLY | GK_EDIT_MULTILINE | GK_EDIT_HSCROLL)) || !tc || GetLength() == 0) return 0;
  const int32_t room = w - marginLeft_ - marginRight_;
  const int32_t length = GetLength();
  const int32_t caret = std::clamp(caret_ < 0 ? 0 : caret_, 0, length);
  // The displayed form is measured, since password marks can differ in width from the real
  // characters.
  const char* shown = GetDisplayText(nullptr) - firstChar_;
  // Whether the text fits with n characters taken: those before the caret,
  // then (the caret at the start) those at the end.
  std::string trial;
  auto fits = [&](int32_t n) {
    const int32_t before = std::min(n, caret);
    const int32_t after = n - before;
    trial.assign(shown, static_cast<size_t>(caret - before));
    trial.append(shown + caret, static_cast<size_t>(length - caret - after));
    // The layout ends before fits returns, so the control is not left pointing at the trial text.
    GKEditLayout layout(*this);
    tc->SetText(trial.c_str());
    int32_t widest = 0;
    const int32_t lines = tc->GetTextExtent(&widest, nullptr);
    return lines <= 1 && widest <= room;
  };
  if (fits(0)) return 0;
  int32_t lo = 1, hi = length;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (fits(mid)) hi = mid; else lo = mid + 1;
  }
  const int32_t before = std::min(lo, caret);
  const int32_t after = lo - before;
  // The end is cut first so that the positions before the caret stay valid. With 8 characters, the
  // caret at 5 and 6 to remove, 7 to 8 goes and then 0 to 5, leaving two.
  Erase(length - after, length);
  Erase(caret - before, caret);
  if (caret_ >= 0) caret_ = caret - before;
  if (selStart_ > GetLength()) selStart_ = GetLength();
  Changed();
  redrawCount = 1;
  return lo;
}

void GKIEditButton::ScrollBy(int32_t n) {
  if (n == 0) return;
  if (style_ & GK_EDIT_MULTILINE) {
    SetFirstVisibleLine(GKWrapAdd(firstLine_, n));
  } else if (style_ & GK_EDIT_HSCROLL) {
    const int32_t caret = caret_;
    // Sideways only the sign of n matters. The caret is put just outside the view for a moment,
    // ScrollToCaret brings it in, and the real caret is then restored. From first character 20, a
    // step left asks for 19 and lands on 11 if that stretch fits.
    caret_ = n < 0 ? std::max(firstChar_ - 1, 0) : std::min(LastVisibleChar(true) + 1, GetLength());
    ScrollToCaret(false);
    caret_ = caret;
  }
}

// ---- Buddy ----------------------------------------------------------------------------------------

int32_t GKIEditButton::ScrollTo(int32_t line) {
  // Returns the line actually reached after clamping, where SetFirstVisibleLine returns the old
  // one.
  SetFirstVisibleLine(line);
  return firstLine_;
}

int32_t GKIEditButton::GetScrollPos() { return firstLine_; }

int32_t GKIEditButton::GetScrollMax() {
  int32_t total = 1, visible = 1;
  GetLineInfo(&total, &visible);
  return std::max(0, total - visible);
}

int32_t GKIEditButton::GetPageSize() { return GetVisibleLineCount(); }

void GKIEditButton::ResizeForBar(int32_t dw, int32_t dh) {
  // Erased while the box still has its old size, before ApplyBarRoom is given the change.
  GKEraseButton(id);
  ApplyBarRoom(*this, dw, dh);
  Changed();
  redrawCount = 1;
}

// ---- Mouse ----------------------------------------------------------------------------------------

void GKIEditButton::RestartBlink() {
  blinkTimer = GKCountDownTimer(kBlinkMs);
  blinkTimer.Restart();
}

// Clears the caret as well as the capture; with the caret left in place, Track would take the
// capture again.
void GKIEditButton::Lose(uint32_t& result) {
  if (GKCapturedHotspot == this) GKCapturedHotspot = nullptr;
  redrawCount = 1;
  dragging_ = false;
  state &= ~(GK_EDIT_CARET_SHOWN | GK_EDIT_WORD_SELECT);
  selStart_ = caret_ = -1;
  result |= GK_TRACK_NOTIFY;
}

// Scrolls while a drag is held outside the text rectangle. When there is no drag, or the pointer
// is inside, the timer restarts so that no waiting time builds up into a jump.
void GKIEditButton::AutoScroll(int32_t px, int32_t py) {
  if (!dragging_) {
    autoScrollTimer.Restart();
    return;
  }
  GKRect tr;
  GetTextRect(&tr, false);
  int64_t d = 0;
  if (style_ & GK_EDIT_MULTILINE) {
    if (py < tr.y) d = static_cast<int64_t>(py) - tr.y;
    else if (py >= tr.Bottom()) d = static_cast<int64_t>(py) - tr.Bottom() + 1;
  } else if (style_ & GK_EDIT_HSCROLL) {
    if (px < tr.x) d = static_cast<int64_t>(px) - tr.x;
    else if (px >= tr.Right()) d = static_cast<int64_t>(px) - tr.Right() + 1;
  } else {
    return;
  }
  if (d == 0) {
    autoScrollTimer.Restart();
    return;
  }
  // Faster the further the pointer is; at least a millisecond a step.
  const int64_t step = std::max<int64_t>(1, 1000 / ((d < 0 ? -d : d) / 8 + 4));
  const uint32_t elapsed = autoScrollTimer.GetTime(0);
  const int64_t steps = elapsed / step;
  for (int64_t i = 0; i < steps; ++i) ScrollBy(d < 0 ? -1 : 1);
  autoScrollTimer.Restart();
  // Time left over counts towards the next step: after 250 ms at 111 ms a step, two steps run and
  // 28 ms carry over.
  autoScrollTimer.SetTime(static_cast<uint32_t>(elapsed % step));
}

// Handles focus first, then the mouse, then keys, then blinking, because each stage works on the
// caret the earlier ones left. The returned bits say whether to notify and whether the input was
// consumed.
uint32_t GKIEditButton::Track(uint32_t trackState) {
  uint32_t result = 0;
  const bool over = (trackState & GK_TRACK_OVER) != 0;
  // A read-only box takes neither focus nor keys; only its scroll bar is tracked.
  if (style_ & GK_EDIT_READ_ONLY) {
    if (over && scrollBar && scrollBar->IsRegistered()) GKTrackHotspot(scrollBar->id, GK_TRACK_OVER);
    return 0;
  }
  int32_t left = GKInput.buttons[0];
  if (trackState & GK_TRACK_LOST) Lose(result);

  const bool given = (trackState & GK_TRACK_GIVEN) != 0;
  if ((left & kWentDown) || given) {
    if (over || given) {
      GKCapturedHotspot = this;
      redrawCount = 1;
      dragging_ = false;
      if (given) {
        SetSelection(0, -1);
        // An arrow key still pending would otherwise reach ProcessKey below in the same frame and
        // undo the selection just made.
        if (GKInput.virtualKey == GK_KEY_UP || GKInput.virtualKey == GK_KEY_DOWN) GKInput.virtualKey = 0;
      }
      if (left & kWentDown) PlayEventSound(GK_EVENT_PRESS);
      result |= GK_TRACK_NOTIFY;
    } else if (GKCapturedHotspot == this || caret_ >= 0) {
      // A press elsewhere takes the box's focus away, unless it is on the bar.
      GKRect bar;
      // The bar is copied into a plain rectangle for the hit test. Its buffer must match too, as
      // mouse coordinates mean something only within one buffer.
      const bool onBar = scrollBar && scrollBar->buffer == GKInput.buffer &&
                         (bar = *scrollBar, bar.Holds(GKInput.mouseX, GKInput.mouseY));
      if (!onBar) Lose(result);
    }
  }
  // The box with the caret takes the capture back once nobody holds it, so keys keep reaching it.
  if (!GKCapturedHotspot && caret_ >= 0) GKCapturedHotspot = this;

  if (GKCapturedHotspot == this) {
    int32_t mx = 0, my = 0;
    GKGetMousePos(buffer, &mx, &my);
    const GKPoint local(GKWrapSub(mx, x), GKWrapSub(my, y));
    bool wordSelected = false;
    if ((left & GK_BUTTON_DOUBLE) && over) {
      // The word under the pointer and the blanks after it.
      const int32_t length = GetLength();
      const char* text = GetText();
      int32_t at = CaretFromPoint(local);
      if (at < 0) at = 0;
      // A click on the blank just after a word, or past the end of the text, picks that word. In
      // "one two", position 3 steps back to 2 and selects 0 to 4, the word and its blank.
      if (at > 0 && (at >= length || Blank(text[at])) && !Blank(text[at - 1])) --at;
      int32_t start = at, end = at;
      while (start > 0 && !Blank(text[start - 1])) --start;
      while (end < length && !Blank(text[end])) ++end;
      while (end < length && (text[end] == ' ' || text[end] == '\t')) ++end;
      selStart_ = start;
      caret_ = end;
      redrawCount = 1;
      // Keeps the caret on the word's own line when the word ends where the line wraps.
      caretAtLineEnd_ = true;
      RestartBlink();
      ScrollToCaret(true);
      state |= GK_EDIT_WORD_SELECT;
      wordSelected = true;
    }
    // The flag stays set while the button is held, so moving the pointer does not shrink the
    // selected word; it is cleared once the button is up.
    if ((state & GK_EDIT_WORD_SELECT) && (left & GK_BUTTON_DOWN)) {
      left = 0;  // the double click is not also a drag
      GKInput.buttons[0] = 0;
    } else {
      state &= ~GK_EDIT_WORD_SELECT;
    }
    if (!(left & GK_BUTTON_DOWN)) dragging_ = false;
    // A drag goes on when the pointer leaves the box, which is what lets AutoScroll run.
    const bool inside = over || dragging_;
    // A double click let go within the frame is a word, not a new caret.
    if (inside && !wordSelected && (left & (GK_BUTTON_DOWN | GK_BUTTON_PRESSED))) {
      // Scrolls before the caret is looked up, so the position comes from the view as it now
      // stands.
      AutoScroll(mx, my);
      const int32_t at = CaretFromPoint(local);
      if (at >= 0) {
        if (left & kWentDown) {
          // A plain press starts a new selection at the pointer. With Shift the existing start is
          // kept, or the old caret becomes the start if there was none.
          if (!(GKInput.modifiers & GK_MOD_SHIFT)) selStart_ = at;
          else if (selStart_ == -1) selStart_ = caret_;
          RestartBlink();
          state |= GK_EDIT_CARET_SHOWN;
        }
        if (caret_ != at) {
          caret_ = at;
          redrawCount = 1;
        }
        dragging_ = (left & GK_BUTTON_DOWN) != 0;
      }
    } else {
      AutoScroll(mx, my);
    }
    const int32_t key = GKInput.virtualKey;
    // Enter without modifiers notifies whatever the style; other keys do so only with
    // GK_EDIT_NOTIFY and a nonzero answer.
    if (key == GK_KEY_ENTER && GKInput.modifiers == 0) result |= GK_TRACK_NOTIFY;
    if (key != 0 || GKInput.character != 0) {
      const int32_t answer = ProcessKey(key, GKInput.character, GKInput.modifiers);
      if ((style_ & GK_EDIT_NOTIFY) && answer != 0) result |= GK_TRACK_NOTIFY;
    }
    if (blinkTimer.GetTime(-1) == 0) {
      state ^= GK_EDIT_CARET_SHOWN;
      redrawCount = 1;
    }
    // The base class may change state, which also holds the caret and word selection bits, so it
    // is put back afterwards.
    const int32_t savedState = state;
    GKIButton::Track(0);  // steps the image frames
    state = savedState;
    if (over) result |= GK_TRACK_CONSUMED;
  }
  if (over && scrollBar && scrollBar->IsRegistered()) GKTrackHotspot(scrollBar->id, GK_TRACK_OVER);
  if (over && cursorId == 0) GKSetCursorIcon(pf::LoadCursor(0, pf::IDC_IBEAM), static_cast<int32_t>(group));
  return result;
}

// ---- Draw -------------------------------------------------------------------------------------------

void GKIEditButton::Draw() {
  // Paints in layers: button, background, text, selection over the text, caret on top. All but the
  // button is clipped to the text rectangle, and the caller's clip comes back at the end.
  GKIButton::Draw();
  if ((flags & GK_HOT_HIDDEN) || !buffer) return;
  GKBuffer* b = buffer;
  GKRect textRect;
  GetTextRect(&textRect, false);
  const GKRect savedClip = b->ClipRect();
  GKRect clip = textRect;
  clip.Intersect(savedClip);
  if (clip.w <= 0 || clip.h <= 0 || !b->SetClipRect(clip)) return;
  if (colours[1] == GK_COLOR_NONE) GKRedrawBehindButton(id, clip, 0);
  else b->FillRect(clip, colours[1]);

  GKTextControl* tc = font_.control;
  if (tc && GetLength() > 0) {
    GKBuffer* previousTarget = GKSetCurrentBuffer(b);
    const uint32_t previousColour = b->SetColor(colours[0]);
    const bool single = !(style_ & (GK_EDIT_MULTILINE | GK_EDIT_READ_ONLY));
    {
      GKEditLayout layout(*this);
      if (!single) {
        tc->Draw();
      } else if (layout.length > 0) {
        GKRect first;
        if (tc->GetCharRect(0, &first, false) != GK_CHAR_OUTSIDE) {
          // Includes the character cut by the right edge; the clip trims it.
          const int32_t count = std::min(layout.length, LastVisibleChar(false) - firstChar_ + 1);
          tc->SetText(layout.display);
          tc->SetRect(layout.rect);
          if (count > 0) tc->DrawString(layout.display, first.x, first.y, count);
        }
      }
    }
    if (HasSelection()) {
      const GKColor fill = colours[3];
      const GKColor ink = colours[2] == GK_COLOR_NONE ? colours[0] : colours[2];
      GKEditLayout layout(*this);
      const int32_t lo = std::clamp(std::min(selStart_, caret_) - firstChar_, 0, layout.length);
      const int32_t hi = std::clamp(std::max(selStart_, caret_) - firstChar_, 0, layout.length);
      GKTextLayout lines;
      if (hi > lo && lines.Layout(tc, false)) {
        // The line starts of this layout, copied: measuring lays out again.
        std::vector<int32_t> starts;
        const char* const* table = GKTextLineStarts();
        for (int32_t i = 0; i < lines.lineCount && i < GK_TEXT_LINE_TABLE && table[i]; ++i)
          starts.push_back(static_cast<int32_t>(table[i] - layout.display));
        // The text's end closes the last line, so line i runs from starts[i] to starts[i + 1].
        starts.push_back(layout.length);
        const int32_t lineH = LineHeight();
        for (size_t i = 0; i + 1 < starts.size(); ++i) {
          const int32_t from = std::max(lo, starts[i]);
          int32_t to = std::min(hi, starts[i + 1]);
          if (i + 2 == starts.size()) to = hi;
          if (to <= from) continue;
          GKRect a, z;
          if (tc->GetCharRect(from, &a, false) == GK_CHAR_OUTSIDE) continue;
          int32_t right;
          // When the selected text runs out past the right edge, the bar is filled up to the edge
          // instead of stopping at a character.
          if (single && to >= layout.length && LastVisibleChar(true) < firstChar_ + to) {
            right = textRect.Right();
          } else if (tc->GetCharRect(to - 1, &z, false) != GK_CHAR_OUTSIDE) {
            right = GKWrapAdd(z.x, z.w);
          } else {
            right = textRect.Right();
          }
          if (fill != GK_COLOR_NONE) b->FillRect(GKRect(a.x, a.y, GKWrapSub(right, a.x), lineH), fill);
          int32_t count = to - from;
          // A selected newline is covered by the fill but has no glyph to draw.
          if (count > 0 && layout.display[to - 1] == '\n') --count;
          if (count > 0) {
            const uint32_t before = b->SetColor(ink);
            tc->DrawString(layout.display + from, a.x, a.y, count);
            b->RestoreColor(before);
          }
        }
      }
    }
    b->RestoreColor(previousColour);
    GKSetCurrentBuffer(previousTarget);
  }
  if (tc && (state & GK_EDIT_CARET_SHOWN) && IsCaretVisible()) {
    GKBuffer* previousTarget = GKSetCurrentBuffer(b);
    const uint32_t previousColour = b->SetColor(colours[4] == GK_COLOR_NONE ? colours[0] : colours[4]);
    const GKPoint at = CaretPoint(caret_, false);
    const int32_t bar = tc->GetTextWidth("|", 1, false);
    // The caret is a "|" glyph centred on the caret point, hence half its width to the left. The
    // limit keeps it inside the right margin when the text fills the line.
    int32_t cx = GKWrapSub(GKWrapAdd(x, at.x), bar / 2);
    const int32_t limit = GKWrapSub(GKWrapSub(GKWrapAdd(x, w), marginRight_), bar);
    if (cx > limit) cx = limit;
    tc->DrawString("|", cx, GKWrapAdd(y, at.y), 1);
    b->RestoreColor(previousColour);
    GKSetCurrentBuffer(previousTarget);
  }
  GKRect back = savedClip;
  b->SetClipRect(back);
}

// ---- Take-over ----------------------------------------------------------------------------------------

bool GKIEditButton::TakeOver(uint32_t otherId) {
  // Moves everything from a registered box into this unregistered one, deletes the old box and
  // registers this one in its place. Pointers to the old box are dead afterwards, also when the
  // final registration returns false; the checks here return before anything has changed.
  GKIEditButton* old = GKFindEditButton(otherId);
  if (!old || old == this || IsRegistered()) return false;
  CopyButtonFields(*old);
  CopyBarFields(*old);
  text_ = std::move(old->text_);
  for (int32_t i = 0; i < 6; ++i) colours[i] = old->colours[i];
  font_.TakeFrom(old->font_);
  style_ = old->style_;
  firstChar_ = old->firstChar_;
  firstLine_ = old->firstLine_;
  selStart_ = old->selStart_;
  caret_ = old->caret_;
  maxLength_ = old->maxLength_;
  scrollX_ = old->scrollX_;
  modified_ = old->modified_;
  passwordChar_ = old->passwordChar_;
  marginLeft_ = old->marginLeft_;
  marginRight_ = old->marginRight_;
  marginTop_ = old->marginTop_;
  marginBottom_ = old->marginBottom_;
  caretAtLineEnd_ = old->caretAtLineEnd_;
  vMoveCaret_ = old->vMoveCaret_;
  vMoveX_ = old->vMoveX_;
  dragging_ = old->dragging_;
  // The text array must hold at least its terminator, even if the old box's array was empty.
  if (text_.GetSize() == 0) {
    text_.SetSize(1);
    if (text_.GetSize() == 1) text_[0] = '\0';
  }
  Changed();
  // Runs after the font and text have moved out, so only what the old box still holds is released.
  // The scroll bar is attached to this box before the old one is deleted.
  old->InitDefaults();
  if (GKIScrollBar* bar = old->scrollBar) bar->AttachBuddy(this);
  GKRemoveHotspot(otherId, 0);
  delete old;
  return GKAddHotspot(this) == 1;
}

// ---- By id --------------------------------------------------------------------------------------------

GKIEditButton* GKFindEditButton(uint32_t id) { return dynamic_cast<GKIEditButton*>(GKFindButton(id)); }

const char* GKGetEditText(uint32_t id) {
  GKIEditButton* e = GKFindEditButton(id);
  // A missing box and an empty one both give null. The text still belongs to the box, so an edit
  // can make the pointer stale.
  return e && e->GetLength() > 0 ? e->GetText() : nullptr;
}

bool GKSetEditText(uint32_t id, const char* text, int32_t maxLength) {
  GKIEditButton* e = GKFindEditButton(id);
  if (!e) return false;
  e->SetText(text, maxLength);
  return true;
}

int32_t GKGetEditFirstLine(uint32_t id) {
  GKIEditButton* e = GKFindEditButton(id);
  return e ? e->GetFirstVisibleLine() : -1;
}

int32_t GKSetEditFirstLine(uint32_t id, int32_t line) {
  GKIEditButton* e = GKFindEditButton(id);
  return e ? e->SetFirstVisibleLine(line) : -1;
}

int32_t GKGetEditScrollX(uint32_t id) {
  GKIEditButton* e = GKFindEditButton(id);
  return e ? e->GetScrollX() : -1;
}

int32_t GKSetEditScrollX(uint32_t id, int32_t pixels) {
  GKIEditButton* e = GKFindEditButton(id);
  return e ? e->SetScrollX(pixels) : -1;
}

int32_t GKGetEditLineInfo(uint32_t id, int32_t* total, int32_t* visible) {
  GKIEditButton* e = GKFindEditButton(id);
  return e ? e->GetLineInfo(total, visible) : -1;
}

bool GKScrollEdit(uint32_t id, int32_t n) {
  GKIEditButton* e = GKFindEditButton(id);
  if (!e) return false;
  e->ScrollBy(n);
  return true;
}

int32_t GKEditKey(uint32_t id, int32_t key, int32_t character, int32_t modifiers) {
  GKIEditButton* e = GKFindEditButton(id);
  return e ? e->ProcessKey(key, character, modifiers) : -1;
}

bool SetButtonTextShadow(uint32_t id, GKColor shadow, int32_t dx, int32_t dy) {
  GKHotspot* h = GKFindHotspot(id, 0);
  // The control's slot is passed, not the control, so that the control can be replaced in place.
  // Hotspots of other kinds return false.
  if (auto* e = dynamic_cast<GKIEditButton*>(h)) return ReplaceWithShadowTextControl(e->TextControlSlot(), shadow, dx, dy);
  if (auto* l = dynamic_cast<GKIStringListBox*>(h)) return ReplaceWithShadowTextControl(l->TextControlSlot(), shadow, dx, dy);
  return false;
}

// Puts both shared timers back to their starting state; the boxes themselves are not touched.
void GKResetEditBoxes() {
  blinkTimer = GKCountDownTimer(kBlinkMs);
  autoScrollTimer = GKTimer(1000000, 0);
}
