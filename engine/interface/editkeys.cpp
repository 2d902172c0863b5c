// The keyboard side of the edit box: typing with its filters, deletion, caret
// moves by character, word, line, page and text end, Shift selection,
// select-all and the clipboard; and which keys the box keeps from keyboard
// navigation.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/clipboard.h"
#include "engine/core/input.h"
#include "engine/graphics/textcontrol.h"
#include "engine/interface/editbox.h"
#include "engine/interface/focus.h"
#include "engine/interface/interface.h"

namespace {

constexpr int32_t kKeyBackspace = 8;
constexpr int32_t kKeyDelete = 46;
constexpr int32_t kKeyA = 65;
constexpr int32_t kKeyC = 67;
constexpr int32_t kKeyV = 86;
constexpr int32_t kKeyX = 88;
constexpr int32_t kFarRight = 99999;

// The cast makes bytes above 127 count as non-blank; as a signed char they would be negative and
// pass as blanks.
bool Blank(char c) { return static_cast<uint8_t>(c) <= ' '; }

// The character typing puts in for that style (0: none).
uint8_t Typed(uint8_t c, uint32_t style) {
  // Enter is settled before the digit filter, so a digits-only box can still take line breaks.
  if (c == 13) return (style & GK_EDIT_ENTER_NEWLINE) ? '\n' : 0;
  if (c == 0 || c == 8 || c == 9 || c == 17 || c == 27) return 0;
  if ((style & GK_EDIT_DIGITS) && (c < '0' || c > '9')) return 0;
  if ((style & GK_EDIT_UPPER) && c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
  if ((style & GK_EDIT_LOWER) && c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c - 'A' + 'a');
  return c;
}

}  // namespace

// Runs the pasted characters through Typed, with line breaks and tabs settled first. Null gives an
// empty string. "a\r\nb" becomes "a\nb" where newlines are allowed and "ab" elsewhere.
std::string GKIEditButton::FilterPaste(const char* text) const {
  std::string out;
  for (const char* p = text; p && *p; ++p) {
    const uint8_t c = static_cast<uint8_t>(*p);
    // A line break from another program: a newline where Enter types one.
    if (c == '\r') continue;
    if (c == '\n') {
      if (style_ & (GK_EDIT_ENTER_NEWLINE | GK_EDIT_MULTILINE)) out += '\n';
      continue;
    }
    if (c == '\t') continue;
    if (const uint8_t t = Typed(c, style_)) out += static_cast<char>(t);
  }
  return out;
}

bool GKIEditButton::CopySelection() {
  if (!HasSelection()) return false;
  const int32_t length = GetLength();
  // The caret may lie on either side of the start: start 7 and caret 3 give lo 3 and hi 7, four
  // characters.
  const int32_t lo = std::clamp(std::min(selStart_, caret_), 0, length);
  const int32_t hi = std::clamp(std::max(selStart_, caret_), 0, length);
  // The selected characters themselves (a password box gives its mask),
  // wherever the view is scrolled to.
  GetDisplayText(nullptr);
  const char* shown = (style_ & GK_EDIT_PASSWORD) ? mask_.c_str() : GetText();
  GKClipboard clip;
  if (!clip.Open(GK_EDIT_CLIPBOARD_FORMAT, "wb")) return false;
  clip.Write(shown + lo, hi - lo);
  clip.WriteByte(0);
  return clip.Close() == 0;
}

bool GKIEditButton::Paste() {
  GKClipboard clip;
  if (!clip.Open(GK_EDIT_CLIPBOARD_FORMAT, "rb")) return false;
  // At most what the clipboard holds; the insert keeps to the room left.
  const int32_t size = clip.GetSize();
  std::vector<char> text(static_cast<size_t>(size > 0 ? size : 0) + 1, '\0');
  if (size > 0) clip.ReadString(text.data(), text.size(), size);
  clip.Close();
  ReplaceSelection(FilterPaste(text.data()).c_str());
  return true;
}

// Handles the character first, then the key, whose result replaces that of the typing; the code
// after the switch settles selection, trim, scrolling and sound from the result.
int32_t GKIEditButton::ProcessKey(int32_t key, int32_t character, int32_t modifiers) {
  // Without a caret (no focus) there is nowhere to edit.
  if ((style_ & GK_EDIT_READ_ONLY) || caret_ < 0) return GK_EDIT_NOTHING;
  const int32_t oldCaret = caret_;
  const bool multi = (style_ & GK_EDIT_MULTILINE) != 0;
  const bool ctrl = (modifiers & GK_MOD_CTRL) != 0;
  const bool shift = (modifiers & GK_MOD_SHIFT) != 0;
  int32_t result = GK_EDIT_NOTHING;
  bool vertical = false;
  bool selectAll = false;

  if (character != 0) {
    const uint8_t c = static_cast<uint8_t>(character);
    uint8_t t = 0;
    // Enter counts even with a modifier held. Other characters are dropped with Ctrl or Alt down,
    // so a shortcut does not type its letter as well.
    if (c == 13) t = Typed(c, style_);
    else if (!(modifiers & (GK_MOD_CTRL | GK_MOD_ALT | GK_MOD_RALT))) t = Typed(c, style_);
    if (t != 0) {
      const char one[2] = {static_cast<char>(t), 0};
      result = ReplaceSelection(one) > 0 ? GK_EDIT_TYPED : GK_EDIT_NOTHING;
    }
  }

  // Read only now, because the typing above may have changed the text and moved its storage.
  const int32_t length = GetLength();
  const char* text = GetText();
  switch (key) {
    case kKeyBackspace:
      // Deletion selects one character and replaces it with nothing: caret 5 gives start 4. At
      // caret 0 the start becomes -1 and nothing goes, though the result is still GK_EDIT_DELETED.
      if (!HasSelection()) selStart_ = caret_ > 0 ? caret_ - 1 : -1;
      ReplaceSelection("");
      result = GK_EDIT_DELETED;
      break;
    case kKeyDelete:
      if (!HasSelection()) {
        // In "ab\ncd" with the caret at 3 and this flag set, Delete takes the newline at 2, behind
        // the caret, rather than the 'c' after it.
        if (caretAtLineEnd_ && caret_ > 0 && text[caret_ - 1] == '\n') selStart_ = caret_ - 1;
        else selStart_ = caret_ < length ? caret_ + 1 : -1;
      }
      ReplaceSelection("");
      result = GK_EDIT_DELETED;
      break;
    case GK_KEY_LEFT:
    case GK_KEY_RIGHT:
    case GK_KEY_UP:
    case GK_KEY_DOWN: {
      const bool back = key == GK_KEY_LEFT || key == GK_KEY_UP;
      if ((key == GK_KEY_UP || key == GK_KEY_DOWN) && multi) {
        // A visual line up or down, keeping the x of the first of a run of moves.
        vertical = true;
        ScrollToCaret(true);
        const int32_t lineH = LineHeight();
        GKPoint p = CaretPoint(caret_, false);
        p.y = back ? p.y - lineH : p.y + lineH;
        GKRect tr;
        GetTextRect(&tr, true);
        int32_t total = 1, visible = 1;
        GetLineInfo(&total, &visible);
        // Points are relative to the box, so scrolling by one line moves the target back by one.
        // With lines of 16 and the text at y 8, Up from the top line aims at -8, and after the
        // scroll at 8.
        if (p.y < tr.y && firstLine_ > 0) {
          SetFirstVisibleLine(firstLine_ - 1);
          p.y += lineH;
        } else if (p.y >= tr.y + visible * lineH && firstLine_ + visible < total) {
          SetFirstVisibleLine(firstLine_ + 1);
          p.y -= lineH;
        }
        // A run of vertical moves goes on while the caret is where the last one left it; the
        // remembered x then survives passing through a shorter line.
        if (caret_ == vMoveCaret_) p.x = vMoveX_; else vMoveX_ = p.x;
        const int32_t at = CaretFromPoint(p);
        if (at >= 0) caret_ = at;
        vMoveCaret_ = caret_;
        result = GK_EDIT_MOVED;
        break;
      }
      if (back) {
        if (caret_ == 0) break;
        --caret_;
        // Ctrl goes on to the start of a word, a non-blank after a blank: in "one two" Left from 7
        // and Right from 0 both stop at 4.
        if (ctrl)
          while (caret_ > 0 && !(!Blank(text[caret_]) && Blank(text[caret_ - 1]))) --caret_;
      } else {
        if (caret_ >= length) break;
        ++caret_;
        if (ctrl)
          while (caret_ < length && !(!Blank(text[caret_]) && Blank(text[caret_ - 1]))) ++caret_;
      }
      caretAtLineEnd_ = false;
      result = GK_EDIT_MOVED;
      break;
    }
    case GK_KEY_HOME:
    case GK_KEY_END:
      if (!multi || ctrl) {
        caret_ = key == GK_KEY_HOME ? 0 : length;
        firstChar_ = 0;
        caretAtLineEnd_ = false;
      } else {
        GKPoint p = CaretPoint(caret_, false);
        GKRect tr;
        GetTextRect(&tr, true);
        p.x = key == GK_KEY_HOME ? tr.x : kFarRight;
        const int32_t at = CaretFromPoint(p);
        if (at >= 0) caret_ = at;
        // Needed here because the code after the switch drops a selection only when the caret
        // moved.
        if (!shift) selStart_ = -1;
      }
      result = GK_EDIT_MOVED;
      break;
    case GK_KEY_PAGE_UP:
    case GK_KEY_PAGE_DOWN: {
      if (!multi) break;
      vertical = true;
      ScrollToCaret(true);
      int32_t total = 1, visible = 1;
      GetLineInfo(&total, &visible);
      const int32_t lineH = LineHeight();
      GKPoint p = CaretPoint(caret_, false);
      GKRect tr;
      GetTextRect(&tr, true);
      if (caret_ == vMoveCaret_) p.x = vMoveX_; else vMoveX_ = p.x;
      bool forgot = false;
      int32_t first = key == GK_KEY_PAGE_UP ? firstLine_ - visible : firstLine_ + visible;
      const int32_t last = std::max(0, total - visible);
      // With 10 lines, 4 visible and the first at 4, Page Down wants 8 but the last page starts at
      // 6, so the caret itself goes down two lines. If that is below the visible lines, it aims at
      // the right edge instead.
      if (first > last) {
        // Past the last page: the caret goes down by what the view could not.
        p.y += (first - last) * lineH;
        first = last;
        if (p.y >= tr.y + visible * lineH) {
          p.x = tr.x + tr.w;
          forgot = true;
        }
      } else if (first < 0) {
        p.y += first * lineH;
        first = 0;
        if (p.y < tr.y) {
          p.x = 0;
          forgot = true;
        }
      }
      // The scroll comes before CaretFromPoint, which must read the point against the new view.
      SetFirstVisibleLine(first);
      const int32_t at = CaretFromPoint(p);
      if (at >= 0) caret_ = at;
      if (forgot) vMoveX_ = CaretPoint(caret_, false).x;
      vMoveCaret_ = caret_;
      result = GK_EDIT_MOVED;
      break;
    }
    case kKeyA:
      if (!ctrl) break;
      SetSelection(0, -1);
      selectAll = true;
      // Select-all reports GK_EDIT_TYPED too, so that result does not prove that the text changed.
      result = GK_EDIT_TYPED;
      break;
    case kKeyC:
      if (ctrl && CopySelection()) result = GK_EDIT_COPIED;
      break;
    case kKeyV:
      if (ctrl && Paste()) result = GK_EDIT_TYPED;
      break;
    case kKeyX:
      if (ctrl && HasSelection()) {
        CopySelection();
        ReplaceSelection("");
        result = GK_EDIT_DELETED;
      }
      break;
    default:
      break;
  }

  // Only a caret move grows or collapses the selection: typed and deleted
  // text has ended it already, and select-all keeps the whole text.
  const bool moved = caret_ != oldCaret;
  if (result == GK_EDIT_MOVED && !selectAll) {
    if (shift && moved) {
      // Shift fixes the start at the old caret once and later moves keep it: from 3, two steps
      // right give start 3 and caret 5.
      if (selStart_ == -1) selStart_ = oldCaret;
    } else if (!shift && moved && selStart_ != -1) {
      selStart_ = caret_;
    }
  }
  if (result != GK_EDIT_NOTHING || (moved && shift)) {
    // The trim may move the caret by deleting characters, so it goes before the scroll.
    TrimToFit();
    ScrollToCaret(vertical);
    RestartBlink();
    state |= GK_EDIT_CARET_SHOWN;
    redrawCount = 1;
  }
  const int32_t event = result == GK_EDIT_TYPED ? GK_EVENT_THIRD_STATE
                        : result == GK_EDIT_MOVED ? GK_EVENT_HOVER
                        : result == GK_EDIT_DELETED ? GK_EVENT_RELEASE
                                                    : -1;
  if (event >= 0) PlayEventSound(event);
  return result;
}

int32_t GKIEditButton::KeyFocus(int32_t mode) {
  if (mode == 4) {
    // Mode 4 comes from GKSetFocusHotspot. The pointer goes 16 pixels inside the right edge (184
    // in a box 200 wide), and the 1 tells the caller not to centre it.
    GKMovePointerToHotspot(id, GKWrapSub(w, 16), GK_HOTSPOT_CENTRE);
    GKTrackHotspot(id, GK_TRACK_GIVEN);
    return 1;
  }
  const int32_t key = GKInput.virtualKey;
  if ((GKCapturedHotspot && GKCapturedHotspot != this) || key < GK_KEY_LEFT || key > GK_KEY_DOWN) return 0;
  if (key == GK_KEY_LEFT || key == GK_KEY_RIGHT) return GKCapturedHotspot == this ? -1 : 0;
  if (GKCapturedHotspot != this || !(style_ & GK_EDIT_MULTILINE) || (style_ & GK_EDIT_READ_ONLY)) return 0;
  // Up and Down stay in the box while there is a line that way.
  const int32_t lineH = LineHeight();
  const GKPoint p = CaretPoint(caret_, false);
  const int32_t y = key == GK_KEY_UP ? p.y - lineH : p.y + lineH;
  GKRect tr;
  GetTextRect(&tr, true);
  int32_t total = 1, visible = 1;
  GetLineInfo(&total, &visible);
  // These limits repeat the scroll tests of ProcessKey and must change with them, or a key would
  // be kept with no line to go to.
  if (y < tr.y && firstLine_ == 0) return 0;
  if (y >= tr.y + visible * lineH && firstLine_ + visible >= total) return 0;
  return -1;
}
