// The layer's "Edit" window class.
#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "pf/constants.h"
#include "pf/edit.h"
#include "pf/font.h"
#include "pf/gdi.h"
#include "pf/input.h"
#include "pf/window.h"

namespace pf {
namespace {

using gdi::BkMode;
using gdi::ColorRef;
using gdi::GetTextExtentPoint;
using gdi::SelectFont;
using gdi::SetBkMode;
using gdi::SetTextColor;
using gdi::TextOut;

constexpr int kVkBack = 8, kVkEnd = 35, kVkHome = 36, kVkLeft = 37, kVkRight = 39, kVkDelete = 46, kVkShift = 16;

// Anchor and caret are byte offsets from 0 to the text's size, and equal values mean no selection.
// Code that shortens the text has to move both, or later erases and inserts would run past the
// end.
struct EditState {
  std::string text;
  int32_t anchor = 0;  // the selection runs from the anchor to the caret
  int32_t caret = 0;
  // Applied to the text given at creation and to typed characters. WM_SETTEXT may go beyond it,
  // and lowering it doesn't cut text already there.
  int32_t limit = EDIT_MAX_TEXT;
  Gdi font = 0;
  bool focused = false;
  int32_t scroll = 0;  // pixels of the text left of the field
};

// Every edit window's state, by window (a handle made again after a layer
// reset starts with WM_CREATE).
std::map<Wnd, std::unique_ptr<EditState>>& Edits() {
  static std::map<Wnd, std::unique_ptr<EditState>> edits;
  return edits;
}

// Null before WM_CREATE and after WM_DESTROY; EditProc then leaves the message to DefWindowProc.
EditState* Of(Wnd w) {
  auto it = Edits().find(w);
  return it == Edits().end() ? nullptr : it->second.get();
}

// Sends WM_COMMAND with the window's id in the low word and the code in the high word. The
// parent's handler runs inside this call and may destroy the edit, so callers notify last and
// don't touch the state afterwards.
void Notify(Wnd w, uint32_t code) {
  if (const Wnd parent = GetParent(w))
    SendMessage(parent, WM_COMMAND, static_cast<uintptr_t>(MakeLParam(static_cast<uint32_t>(GetWindowId(w)), code)),
                static_cast<intptr_t>(w));
}

// The font is selected before measuring, so the widths match what Paint draws.
Size Extent(Wnd w, const EditState& e, const char* text, int count) {
  Size size;
  const Dc dc = gdi::GetDC(w);
  if (!dc) return size;
  SelectFont(dc, e.font);
  GetTextExtentPoint(dc, text, count, size);
  gdi::ReleaseDC(w, dc);
  return size;
}

int32_t LineHeight(Wnd w, const EditState& e) {
  // One letter that rises and one that hangs below the line; the result is at least 1, so the
  // caret and selection bars never have zero height.
  const int32_t h = Extent(w, e, "Ag", 2).cy;
  return h > 0 ? h : 1;
}

// Measures the whole text before the index in one go instead of adding up single characters.
int32_t TextX(Wnd w, const EditState& e, int32_t index) {
  return index <= 0 ? 0 : Extent(w, e, e.text.c_str(), index).cx;
}

// The caret position nearest to a client x.
int32_t IndexAt(Wnd w, const EditState& e, int32_t x) {
  // Undoes Paint's placing of the text at 1 - scroll.
  const int32_t target = x - 1 + e.scroll;
  const int32_t n = static_cast<int32_t>(e.text.size());
  for (int32_t i = 0; i < n; ++i) {
    const int32_t left = TextX(w, e, i), right = TextX(w, e, i + 1);
    // The middle of a character divides its two sides: for one from 10 to 18 a target of 13 gives
    // the position before it, and 14 the one after. Beyond the last middle the answer is the end
    // of the text.
    if (target < (left + right) / 2) return i;
  }
  return n;
}

// Keeps the caret inside the field.
void FollowCaret(Wnd w, EditState& e) {
  Rect client;
  GetClientRect(w, client);
  // The client width less one pixel at each side. With a room of 100, a caret at 130 scrolls an
  // unscrolled text to 30; moving the caret back to 20 then scrolls to 20.
  const int32_t room = std::max(1, client.right - 2);
  const int32_t at = TextX(w, e, e.caret);
  if (at - e.scroll > room) e.scroll = at - room;
  if (at < e.scroll) e.scroll = at;
  if (e.scroll < 0) e.scroll = 0;
}

// The common end of each text change. EN_CHANGE goes out last, when the state is complete, as the
// parent may ask for the text at once.
void Changed(Wnd w, EditState& e) {
  FollowCaret(w, e);
  InvalidateRect(w, nullptr, false);
  Notify(w, EN_CHANGE);
}

// Asked for typing and deleting only; WM_SETTEXT changes a read-only field too.
bool ReadOnly(Wnd w) { return (GetStyle(w) & ES_READONLY) != 0; }

// Deletes the selection; true when there was one.
bool DeleteSelection(EditState& e) {
  if (e.anchor == e.caret) return false;
  const int32_t lo = std::min(e.anchor, e.caret), hi = std::max(e.anchor, e.caret);
  e.text.erase(static_cast<size_t>(lo), static_cast<size_t>(hi - lo));
  e.anchor = e.caret = lo;
  return true;
}

// Draws in layers, each over the one before: background, selection bar, the whole text, the
// selected part again in white, and the caret.
void Paint(Wnd w, EditState& e) {
  PaintInfo info;
  const Dc dc = BeginPaint(w, info);
  if (!dc) return;
  Rect client;
  GetClientRect(w, client);
  const Wnd parent = GetParent(w);
  // The parent may choose the brush and set colours on the DC in its handler, so the grey of a
  // disabled field is set after this. The parent's brush isn't deleted here.
  Gdi brush = parent ? static_cast<Gdi>(SendMessage(parent, WM_CTLCOLOREDIT, dc, static_cast<intptr_t>(w))) : 0;
  if (!brush) brush = gdi::GetStockObject(gdi::Stock::WhiteBrush);
  gdi::FillRect(dc, client, brush);
  SelectFont(dc, e.font);
  SetBkMode(dc, BkMode::Transparent);
  if (!IsWindowEnabled(w)) SetTextColor(dc, gdi::Rgb(128, 128, 128));
  const int32_t n = static_cast<int32_t>(e.text.size());
  const int32_t x0 = 1 - e.scroll;
  const int32_t lineH = LineHeight(w, e);
  const int32_t lo = std::min(e.anchor, e.caret), hi = std::max(e.anchor, e.caret);
  // The selection shows only while the window has the focus, but its offsets are kept without it.
  if (e.focused && hi > lo) {
    const Gdi highlight = gdi::CreateSolidBrush(gdi::Rgb(0, 0, 128));
    gdi::FillRect(dc, Rect{x0 + TextX(w, e, lo), 1, x0 + TextX(w, e, hi), 1 + lineH}, highlight);
    gdi::DeleteObject(highlight);
  }
  if (n > 0) TextOut(dc, x0, 1, e.text.c_str(), n);
  if (e.focused && hi > lo) {
    const ColorRef before = SetTextColor(dc, gdi::Rgb(255, 255, 255));
    TextOut(dc, x0 + TextX(w, e, lo), 1, e.text.c_str() + lo, hi - lo);
    SetTextColor(dc, before);
  }
  if (e.focused) {
    const int32_t cx = x0 + TextX(w, e, e.caret);
    gdi::FillRect(dc, Rect{cx, 1, cx + 1, 1 + lineH}, gdi::GetStockObject(gdi::Stock::BlackBrush));
  }
  EndPaint(w, info);
}

intptr_t EditProc(Wnd w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // Handled ahead of the lookup, because this message makes the state that Of finds. The window's
  // name becomes the text, cut to the limit, with the caret at its end.
  if (message == WM_CREATE) {
    auto state = std::make_unique<EditState>();
    const auto* cs = reinterpret_cast<const CreateStruct*>(lParam);
    if (cs && cs->name) state->text = cs->name;
    if (static_cast<int32_t>(state->text.size()) > state->limit) state->text.resize(static_cast<size_t>(state->limit));
    state->anchor = state->caret = static_cast<int32_t>(state->text.size());
    Edits()[w] = std::move(state);
    return 0;
  }
  EditState* e = Of(w);
  if (!e) return DefWindowProc(w, message, wParam, lParam);
  const int32_t length = static_cast<int32_t>(e->text.size());
  switch (message) {
    case WM_DESTROY:
      // From here on e points to freed memory, so only the window and the message are passed on.
      Edits().erase(w);
      return DefWindowProc(w, message, wParam, lParam);
    case WM_SETTEXT:
      e->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      e->anchor = e->caret = 0;
      e->scroll = 0;
      DefWindowProc(w, message, wParam, lParam);
      Changed(w, *e);
      return 1;
    case WM_GETTEXT: {
      char* out = reinterpret_cast<char*>(lParam);
      const int32_t size = static_cast<int32_t>(wParam);
      if (!out || size <= 0) return 0;
      // The size counts the closing zero: "hello" into 4 bytes gives "hel" and returns 3.
      const int32_t n = std::min(length, size - 1);
      e->text.copy(out, static_cast<size_t>(n));
      out[n] = '\0';
      return n;
    }
    case WM_GETTEXTLENGTH:
      return length;
    case WM_SETFONT:
      e->font = static_cast<Gdi>(wParam);
      if (lParam) InvalidateRect(w, nullptr, false);
      return 0;
    case EM_LIMITTEXT: {
      // The minimum is taken before narrowing, so a huge value can't turn negative. Zero means the
      // largest limit.
      const int32_t limit = static_cast<int32_t>(std::min<uintptr_t>(wParam, EDIT_MAX_TEXT));
      e->limit = limit > 0 ? limit : EDIT_MAX_TEXT;
      return 0;
    }
    case EM_SETSEL: {
      const int32_t start = static_cast<int32_t>(static_cast<intptr_t>(wParam));
      const int32_t end = static_cast<int32_t>(lParam);
      // A negative end means the end of the text, and a negative start means no selection. With 5
      // characters, 0 and -1 put the anchor at 0 and the caret at 5, which selects everything.
      e->caret = end < 0 || end > length ? length : end;
      e->anchor = start < 0 ? e->caret : std::min(start, length);
      FollowCaret(w, *e);
      InvalidateRect(w, nullptr, false);
      return 1;
    }
    case EM_GETSEL:
      return MakeLParam(static_cast<uint32_t>(std::min(e->anchor, e->caret)),
                        static_cast<uint32_t>(std::max(e->anchor, e->caret)));
    case EM_GETRECT: {
      auto* out = reinterpret_cast<Rect*>(lParam);
      if (!out) return 0;
      Rect client;
      GetClientRect(w, client);
      *out = Rect{1, 1, std::max(1, client.right - 1), 1 + LineHeight(w, *e)};
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS;
    case WM_SETFOCUS:
      e->focused = true;
      InvalidateRect(w, nullptr, false);
      Notify(w, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      e->focused = false;
      InvalidateRect(w, nullptr, false);
      Notify(w, EN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (GetFocus() != w) SetFocus(w);
      // SetFocus runs other handlers, which may destroy this window, so the state is looked up
      // again rather than reached through e.
      if (EditState* again = Of(w)) {
        // The x is signed, as a captured mouse can be left of the window.
        again->caret = again->anchor = IndexAt(w, *again, SignedLoWord(static_cast<uintptr_t>(lParam)));
        InvalidateRect(w, nullptr, false);
      }
      return 0;
    case WM_KEYDOWN: {
      const bool shift = (GetKeyState(kVkShift) & 0x8000) != 0;
      const int vk = static_cast<int>(wParam);
      int32_t caret = e->caret;
      if (vk == kVkLeft) caret = std::max(0, caret - 1);
      else if (vk == kVkRight) caret = std::min(length, caret + 1);
      else if (vk == kVkHome) caret = 0;
      else if (vk == kVkEnd) caret = length;
      if (vk == kVkLeft || vk == kVkRight || vk == kVkHome || vk == kVkEnd) {
        e->caret = caret;
        // With Shift the anchor stays and the selection grows: from 3, Shift and Left give caret 2
        // and anchor 3.
        if (!shift) e->anchor = caret;
        FollowCaret(w, *e);
        InvalidateRect(w, nullptr, false);
        return 0;
      }
      if (vk == kVkDelete && !ReadOnly(w)) {
        // The selection goes if there is one, else the character after the caret. At the end of
        // the text nothing changes and no EN_CHANGE is sent.
        if (!DeleteSelection(*e)) {
          if (e->caret >= length) return 0;
          e->text.erase(static_cast<size_t>(e->caret), 1);
        }
        Changed(w, *e);
      }
      return 0;
    }
    case WM_CHAR: {
      const uint8_t c = static_cast<uint8_t>(wParam);
      if (ReadOnly(w)) return 0;
      // The Backspace key's code is also its character code, so the constant serves here as well.
      if (c == kVkBack) {
        if (!DeleteSelection(*e)) {
          if (e->caret <= 0) return 0;
          e->text.erase(static_cast<size_t>(e->caret - 1), 1);
          e->anchor = --e->caret;
        }
        Changed(w, *e);
        return 0;
      }
      // Other control characters, such as Tab and Enter, are dropped.
      if (c < 0x20) return 0;
      // Done before the limit is tested, so a full field can be typed over: with a limit of 5 and
      // "hello" selected, "x" leaves "x". If the rest is still too long, the deletion stands and
      // is reported.
      const bool replaced = DeleteSelection(*e);
      if (static_cast<int32_t>(e->text.size()) >= e->limit) {
        if (replaced) Changed(w, *e);
        return 0;
      }
      e->text.insert(e->text.begin() + e->caret, static_cast<char>(c));
      e->anchor = ++e->caret;
      Changed(w, *e);
      return 0;
    }
    case WM_ENABLE:
      InvalidateRect(w, nullptr, false);
      return 0;
    case WM_ERASEBKGND:
      // Reported as erased, because Paint fills the whole client area; erasing first would only
      // flicker.
      return 1;
    case WM_PAINT:
      Paint(w, *e);
      return 0;
    default:
      return DefWindowProc(w, message, wParam, lParam);
  }
}

}  // namespace

bool RegisterEditClass() {
  WndClass cls;
  cls.proc = &EditProc;
  cls.name = EDIT_CLASS;
  cls.cursor = LoadCursor(0, IDC_IBEAM);
  // Refused only when the class exists already: either way it is there now.
  RegisterClass(cls);
  return true;
}

}  // namespace pf
