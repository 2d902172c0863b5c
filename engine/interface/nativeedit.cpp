/*
 * Backs a text-entry control with a native edit window that is made at the first Draw or Track
 * after the control has a text buffer. Mouse presses and focus changes meet in Track, which moves
 * the keyboard focus and the engine's capture together. The window's own notifications come back
 * through HandleParentMessage, which finds the control by the window's id and copies changed text
 * into the caller's buffer. One background brush is shared by all edit controls and remade when
 * the colour asked for differs. The functions at the end reach a control by id, apart from a
 * number parser and a reset.
 */
#include "engine/interface/nativeedit.h"

#include <cstring>

#include "engine/core/app.h"
#include "engine/core/hooks.h"
#include "engine/core/input.h"
#include "engine/core/window.h"
#include "engine/graphics/buffer.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/winbuffer.h"
#include "engine/interface/controlrecords.h"
#include "engine/interface/gkifile.h"
#include "engine/interface/interface.h"
#include "pf/edit.h"
#include "pf/font.h"
#include "pf/gdi.h"
#include "pf/window.h"

namespace {

// Takes bits 31, 30, 28 and 16 out of a stored style. kChildVisibleTab puts the last three back,
// so a stored 0x80000004 becomes 0x50010004 and only WS_POPUP is lost for good; it cannot go
// together with a child window.
constexpr uint32_t kStyleMask = 0x2FFEFFFF;
constexpr uint32_t kChildVisibleTab = 0x50010000;  // child, visible, tab stop
constexpr uint32_t kNotifyChanges = 0x80000000;    // hotspot flag: notify on every change
constexpr uint32_t kMadeOnce = 1;                  // the button state: the window was made
// WM_COMMAND codes of a command (a menu's or a dialog's) and an accelerator.
constexpr uint32_t kCommandMenu = 0;
constexpr uint32_t kCommandAccelerator = 1;
constexpr int32_t kTextBytes = 1024;

// The background brush of the edit windows, for the colour it was made for.
pf::Gdi brush = 0;
// The engine's colour value as the control holds it, not the RGB it was turned into.
GKColor brushColour = 0;
char textBuffer[kTextBytes];

// Zeroing the handle is what makes the next WM_CTLCOLOREDIT create a new brush instead of handing
// out a deleted one.
void DropBrush() {
  if (brush) pf::gdi::DeleteObject(brush);
  brush = 0;
  brushColour = 0;
}

// Null for an unknown id and for a button of another kind, so callers need just one test.
GKIWinEditButton* NativeEdit(uint32_t id) {
  GKIButton* b = GKFindButton(id);
  if (!b || b->kind != GK_BUTTON_NATIVE_EDIT) return nullptr;
  return dynamic_cast<GKIWinEditButton*>(b);
}

// A callback set on the hotspot replaces its virtual method; it does not run in addition to it.
// NotifyOf follows the same rule.
uint32_t TrackOf(GKHotspot* h, uint32_t state) { return h->trackCallback ? h->trackCallback(h, state) : h->Track(state); }
uint32_t NotifyOf(GKHotspot* h, uint32_t result) {
  return h->notifyCallback ? h->notifyCallback(h->id, result) : h->Notify(result);
}

// A colour value as the window's RGB: palette indices through the buffer's
// palette (else the system palette), 15-bit colours by channel times 8.
pf::gdi::ColorRef WindowColour(GKColor value, GKBuffer* buffer) {
  // Values up to 255 are palette indices, and an index without an entry gives black. In a 15-bit
  // colour a full channel of 31 becomes 31 * 8 = 248, so white arrives as 248, 248, 248. Any other
  // value is passed on as its low 24 bits, with no channel reordered.
  const uint32_t v = static_cast<uint32_t>(value);
  if (v <= 255) {
    const GKPalette* palette = buffer && buffer->GetOwnPalette() ? buffer->GetOwnPalette() : &GKSystemPalette;
    const GKPaletteEntry* e = palette->GetEntry(static_cast<int32_t>(v));
    return e ? pf::gdi::Rgb(e->red, e->green, e->blue) : 0;
  }
  if (GKIsColor15(value)) {
    return pf::gdi::Rgb(static_cast<uint8_t>(((v >> 10) & 31) * 8), static_cast<uint8_t>(((v >> 5) & 31) * 8),
                        static_cast<uint8_t>((v & 31) * 8));
  }
  return v & 0xFFFFFF;
}

}  // namespace

// Installs the message hook, the same function for every control, so repeating it changes nothing.
// The state is cleared after the base constructor because its low bit here means that the window
// was made; a bit left set would keep MakeOnce from making it. Without a record, or with one that
// cannot be read, style and colours stay 0.
GKIWinEditButton::GKIWinEditButton(GKInterface* owner, int32_t type, GKIRecordReader* record)
    : GKIButton(owner, type, record) {
  GKHooks.editParentMessage = &GKIWinEditButton::HandleParentMessage;
  state = 0;
  if (!record) return;
  GKNativeEditRecord r;
  if (!GKReadNativeEditRecord(*record, r)) return;
  style_ = r.style;
  textColour_ = static_cast<GKColor>(r.textColour);
  backgroundColour_ = static_cast<GKColor>(r.backgroundColour);
}

GKIWinEditButton::~GKIWinEditButton() {
  if (window_) GKDestroyWindow(window_);
  window_ = 0;
}

int32_t GKIWinEditButton::GetPropertyPage(int32_t) { return 0; }

bool GKIWinEditButton::Save(GKFile* file) {
  const int32_t savedState = state;
  state = 0;  // whether the window was made is no part of the file
  const bool saved = GKIButton::Save(file);
  // Put back before the result is looked at, so a failed save does not make MakeOnce create a
  // second window.
  state = savedState;
  if (!saved) return false;
  GKNativeEditRecord r{style_, static_cast<uint32_t>(textColour_), static_cast<uint32_t>(backgroundColour_)};
  GKIRecordWriter out(file);
  GKWriteControlRecord(out, r);
  return out.Ok();
}

// Turns the control's position into window coordinates by taking off the buffer's origin. With h =
// 30 and a text rectangle 16 high the slack is 14, so the window starts 7 lower and is 16 high.
// With no slack it covers the whole control.
void GKIWinEditButton::Place() {
  if (!window_) return;
  int32_t ox = 0, oy = 0;
  if (buffer) buffer->GetOrigin(&ox, &oy);
  int32_t top = GKWrapSub(y, oy), height = h;
  pf::Rect text;
  if (pf::SendMessage(window_, pf::EM_GETRECT, 0, reinterpret_cast<intptr_t>(&text)) == 0) {
    // The text line centred down the control.
    const int32_t slack = h - (text.bottom - text.top);
    if (slack > 0) {
      top = GKWrapAdd(top, slack / 2);
      height -= slack;
    }
  }
  pf::MoveWindow(window_, GKWrapSub(x, ox), top, w, height, true);
}

// The made-once bit is set only on success, so an attempt without a text buffer or a parent is
// repeated at the next Draw or Track. The control's id becomes the window's id, by which
// HandleParentMessage finds the control again; WM_COMMAND carries 16 bits of it.
void GKIWinEditButton::CreateEditWindow() {
  if (window_ || !text_) return;
  pf::Wnd parent = buffer ? buffer->GetWindow() : 0;
  if (!parent) parent = GKMainWindow;
  if (!parent || !pf::RegisterEditClass()) return;
  int32_t ox = 0, oy = 0;
  if (buffer) buffer->GetOrigin(&ox, &oy);
  window_ = pf::CreateWindowEx(0, pf::EDIT_CLASS, text_, (style_ & kStyleMask) | kChildVisibleTab, GKWrapSub(x, ox),
                               GKWrapSub(y, oy), w, h, parent, id, nullptr);
  if (!window_) return;
  state |= kMadeOnce;
  const pf::WndProc own = pf::GetWindowProc(window_);
  pf::AddAtom(GK_EDIT_PROC_PROPERTY);
  // The original procedure must be stored before the window is subclassed, because EditWindowProc
  // looks it up for every message. If it cannot be stored, the window keeps its own procedure.
  if (pf::SetProp(window_, GK_EDIT_PROC_PROPERTY, reinterpret_cast<intptr_t>(own)))
    pf::SetWindowProc(window_, &GKIWinEditButton::EditWindowProc);
  Place();
  pf::EnableWindow(window_, !(style_ & pf::ES_READONLY));
  // One byte of the buffer is kept for the terminating zero. The limit never goes below 1, since
  // EM_LIMITTEXT takes 0 as a request for the largest limit.
  pf::SendMessage(window_, pf::EM_LIMITTEXT, static_cast<uintptr_t>(size_ > 1 ? size_ - 1 : 1), 0);
  pf::SendMessage(window_, pf::WM_SETTEXT, 0, reinterpret_cast<intptr_t>(text_));
}

// The bit outlives the window: after GK_TRACK_DESTROY neither drawing nor tracking brings it back,
// only a direct call of CreateEditWindow.
void GKIWinEditButton::MakeOnce() {
  if (!(state & kMadeOnce)) CreateEditWindow();
}

void GKIWinEditButton::Draw() {
  MakeOnce();
  GKIButton::Draw();
  if (!window_) return;
  if (flags & GK_HOT_HIDDEN) {
    if (pf::IsVisible(window_)) pf::ShowWindow(window_, pf::SW_HIDE);
    return;
  }
  // Asks for the window's own style bit, which does not depend on whether its parent is showing.
  if (!(pf::GetStyle(window_) & pf::WS_VISIBLE)) pf::ShowWindow(window_, pf::SW_SHOWNORMAL);
  // The window may be lower than the control, so the fill also covers the strips above and below
  // it. A background of 0 leaves the control's image as it is.
  if (buffer && backgroundColour_ != 0) {
    buffer->FillRect(*this, backgroundColour_);
  }
}

// Destruction is handled before MakeOnce, which could otherwise create a window just to destroy
// it. A loss is handled before a press, so one call can give up the capture and take it again.
uint32_t GKIWinEditButton::Track(uint32_t trackState) {
  if (trackState & GK_TRACK_DESTROY) {
    if (window_) GKDestroyWindow(window_);
    window_ = 0;
    return 0;
  }
  MakeOnce();
  GKSetCursor(0, static_cast<int32_t>(group));
  uint32_t result = 0;
  // Gives the keyboard focus away while the capture is still held. The focus change can send
  // EN_KILLFOCUS before it returns, and HandleParentMessage then clears the capture itself, hence
  // the second test further down.
  auto lose = [&] {
    if (GKCapturedHotspot == this) {
      const pf::Wnd own = buffer ? buffer->GetWindow() : 0;
      if (own && GKOpenDialogBox && window_) {
        // Disabled and enabled again, the window gives up the keyboard focus.
        pf::EnableWindow(window_, false);
        pf::EnableWindow(window_, true);
      } else if (GKMainWindow) {
        pf::SetFocus(GKMainWindow);
      }
      result |= GK_TRACK_NOTIFY;
    }
    redrawCount = 1;
    if (GKCapturedHotspot == this) GKCapturedHotspot = nullptr;
  };
  if (trackState & GK_TRACK_LOST) lose();
  const bool given = (trackState & GK_TRACK_GIVEN) != 0;
  if ((GKInput.buttons[0] & (GK_BUTTON_PRESSED | GK_BUTTON_DOUBLE)) || given) {
    // The place of the last button event counts as well as the pointer's present one, so a quick
    // click is not missed when the pointer has already moved on.
    const bool over = (trackState & GK_TRACK_OVER) ||
                      (GKInput.lastButton.buffer == buffer && Holds(GKInput.lastButton.x, GKInput.lastButton.y));
    if (over || given) {
      // Only a fresh focus selects the whole text; a further click leaves caret and selection to
      // the window. SetFocus brings EN_SETFOCUS and with it a nested Track, which finds the focus
      // already here and so does not set it again.
      if (window_ && pf::GetFocus() != window_) {
        pf::SetFocus(window_);
        pf::SendMessage(window_, pf::EM_SETSEL, 0, -1);
      }
      GKCapturedHotspot = this;
      redrawCount = 1;
    } else if (GKCapturedHotspot == this) {
      lose();
    }
  }
  if (GKCapturedHotspot == this) result |= GK_TRACK_CONSUMED;
  return result;
}

// The base class changes the rectangle first, because Place reads the new one.
void GKIWinEditButton::Move(int32_t dx, int32_t dy, bool withImage) {
  GKIButton::Move(dx, dy, withImage);
  Place();
}

void GKIWinEditButton::Resize(int32_t dw, int32_t dh, bool flag) {
  GKIButton::Resize(dw, dh, flag);
  Place();
}

// The window is made first, since creating it later would set the enabled state from the read-only
// style and undo this call.
void GKIWinEditButton::Enable(bool on) {
  MakeOnce();
  if (window_) pf::EnableWindow(window_, on);
}

// Keeps the pointer and copies nothing, so the memory must stay valid until another buffer is set
// or the control is gone. The text already in it is shown at once if the window exists. A null
// buffer leaves the window's text alone and stops the copying on EN_CHANGE. The parameter hides
// the drawing buffer of the same name.
void GKIWinEditButton::SetBuffer(char* buffer, int32_t size) {
  text_ = buffer;
  size_ = size;
  if (window_ && text_) {
    pf::SendMessage(window_, pf::EM_LIMITTEXT, static_cast<uintptr_t>(size_ > 1 ? size_ - 1 : 1), 0);
    pf::SendMessage(window_, pf::WM_SETTEXT, 0, reinterpret_cast<intptr_t>(text_));
  }
}

// Repainting makes the window send WM_CTLCOLOREDIT again, and the new colours are picked up there.
void GKIWinEditButton::SetColours(GKColor text, GKColor background) {
  textColour_ = text;
  backgroundColour_ = background;
  if (window_) pf::InvalidateRect(window_, nullptr, true);
  redrawCount = 1;
}

// The style is read when the window is created and when the control is saved; a window that exists
// keeps its look.
uint32_t GKIWinEditButton::SetStyle(uint32_t style) {
  const uint32_t old = style_;
  style_ = style;
  return old;
}

// ---- Messages ------------------------------------------------------------------------------------

intptr_t GKIWinEditButton::HandleParentMessage(pf::Wnd window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == pf::WM_COMMAND) {
    const uint32_t code = pf::HiWord(wParam);
    const uint32_t id = pf::LoWord(wParam);
    switch (code) {
      case pf::EN_SETFOCUS:
        // Focus that arrives by another way than a click, such as from code, takes the capture
        // like a click.
        if (GKIWinEditButton* e = NativeEdit(id)) TrackOf(e, GK_TRACK_GIVEN);
        break;
      case kCommandMenu:
      case kCommandAccelerator: {
        // Enter and Escape of a dialog end the field's turn as a click would.
        GKHotspot* holder = GKCapturedHotspot;
        if (!holder || holder->kind != GK_BUTTON_NATIVE_EDIT || (id != pf::IDOK && id != pf::IDCANCEL)) break;
        // Tracking may run a callback that removes the holder, so its id is read beforehand. The
        // lookup then compares pointers and touches the object only if it is still registered.
        const uint32_t holderId = holder->id;
        TrackOf(holder, GK_TRACK_LOST);
        if (GKFindHotspot(holderId, 0) == holder && GKCapturedHotspot == holder) NotifyOf(holder, 2);
        pf::SendMessage(window, pf::GKWM_NOTIFY, id, 0);
        break;
      }
      case pf::EN_KILLFOCUS:
        if (GKHotspot* h = GKFindHotspot(id, 0); h && GKCapturedHotspot == h) {
          // Released before the notification, so that the callback already finds the capture free.
          GKCapturedHotspot = nullptr;
          NotifyOf(h, 0);
        }
        DropBrush();
        break;
      case pf::EN_CHANGE:
        // While the window is being created window_ is still 0, so a change reported that early is
        // not copied back. The copy is cut to size_ bytes with its terminator.
        if (GKIWinEditButton* e = NativeEdit(id); e && e->window_ && e->text_ && e->size_ > 0) {
          pf::GetWindowText(e->window_, e->text_, e->size_);
          if (e->flags & kNotifyChanges) NotifyOf(e, 0);
        }
        break;
      default:
        break;
    }
    return 0;
  }
  if (message == pf::WM_CTLCOLOREDIT) {
    const pf::Wnd edit = static_cast<pf::Wnd>(lParam);
    GKIWinEditButton* e = NativeEdit(static_cast<uint32_t>(pf::GetWindowId(edit)));
    // The drawing buffer, whose palette turns indices into colours; the text
    // buffer plays no part in the colours.
    if (!e || !e->buffer || (e->textColour_ == 0 && e->backgroundColour_ == 0)) return 0;
    const pf::Dc dc = static_cast<pf::Dc>(wParam);
    if (GKPaletteHandle) pf::gdi::SelectPalette(dc, GKPaletteHandle, false);
    const pf::gdi::ColorRef background = WindowColour(e->backgroundColour_, e->buffer);
    const pf::gdi::ColorRef text = WindowColour(e->textColour_, e->buffer);
    // A brush deleted on a focus loss is made again, whatever colour it had.
    if (!brush || brushColour != e->backgroundColour_) {
      DropBrush();
      brush = pf::gdi::CreateSolidBrush(background);
      brushColour = e->backgroundColour_;
    }
    // The background colour lies behind the characters and the brush fills the rest, so both must
    // come from the same value.
    pf::gdi::SetBkColor(dc, background);
    pf::gdi::SetTextColor(dc, text);
    return static_cast<intptr_t>(brush);
  }
  return 0;
}

intptr_t GKIWinEditButton::EditWindowProc(pf::Wnd window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  const auto previous = reinterpret_cast<pf::WndProc>(pf::GetProp(window, GK_EDIT_PROC_PROPERTY));
  switch (message) {
    case pf::WM_KILLFOCUS:
      // A wParam of 0 means that no window is named as taking the focus. The parent gets it, so
      // that keys still arrive at one of the program's windows.
      if (wParam == 0)
        if (const pf::Wnd parent = pf::GetParent(window)) pf::SetFocus(parent);
      break;
    case pf::WM_GETDLGCODE:
      // Keeps a dialog from using Tab, Enter and Escape for itself, so they get here as key
      // messages.
      return pf::DLGC_WANTALLKEYS;
    case pf::WM_KEYDOWN:
    case pf::WM_KEYUP:
    case pf::WM_CHAR:
      GKInputMessage(window, message, wParam, lParam);
      // 9, 13 and 27 are Tab, Enter and Escape both as virtual keys and as characters, so one test
      // serves all three messages. Other keys go to the engine and to the edit window.
      if (wParam == 9 || wParam == 13 || wParam == 27) return 0;  // the engine's keys
      break;
    default:
      break;
  }
  return previous ? pf::CallWindowProc(previous, window, message, wParam, lParam)
                  : pf::DefWindowProc(window, message, wParam, lParam);
}

// ---- By id ---------------------------------------------------------------------------------------

bool GKSetWinEditBuffer(uint32_t id, char* buffer, int32_t size) {
  GKIWinEditButton* e = NativeEdit(id);
  if (!e) return false;
  e->SetBuffer(buffer, size);
  return true;
}

// Without a caller's buffer the result holds at most 1023 characters, the rest being cut off.
const char* GKGetWinEditText(uint32_t id) {
  GKIWinEditButton* e = NativeEdit(id);
  if (!e) return nullptr;
  if (e->GetBuffer()) return e->GetBuffer();
  if (!e->GetWindow()) return nullptr;
  pf::GetWindowText(e->GetWindow(), textBuffer, kTextBytes);
  return textBuffer;
}

bool GKSetWinEditColours(uint32_t id, GKColor text, GKColor background) {
  GKIWinEditButton* e = NativeEdit(id);
  if (!e) return false;
  e->SetColours(text, background);
  return true;
}

uint32_t GKSetWinEditStyle(uint32_t id, uint32_t style) {
  GKIWinEditButton* e = NativeEdit(id);
  return e ? e->SetStyle(style) : 0;
}

// False before the window exists, and the font is not remembered for later. WM_SETFONT does not
// hand over the font, so the caller has to keep it while the window uses it.
bool GKSetWinEditFont(uint32_t id, pf::Gdi font) {
  GKIWinEditButton* e = NativeEdit(id);
  if (!e || !e->GetWindow()) return false;
  pf::SendMessage(e->GetWindow(), pf::WM_SETFONT, font, 1);
  pf::InvalidateRect(e->GetWindow(), nullptr, true);
  return true;
}

// Stops at the first character that does not fit: "0x1F" gives 1 * 16 + 15 = 31, "-12ab" gives
// -12, and a leading space gives 0. A sign is taken only before decimal digits, so "-0x10" ends at
// the x and gives 0. Unsigned arithmetic lets large values wrap, so "4294967295" gives -1.
int32_t GKParseNumber(const char* text) {
  if (!text) return 0;
  uint32_t value = 0;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    for (const char* p = text + 2;; ++p) {
      const char c = *p;
      uint32_t digit;
      if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') digit = static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') digit = static_cast<uint32_t>(c - 'A' + 10);
      else break;
      value = value * 16 + digit;
    }
    return static_cast<int32_t>(value);
  }
  const char* p = text;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  for (; *p >= '0' && *p <= '9'; ++p) value = value * 10 + static_cast<uint32_t>(*p - '0');
  return static_cast<int32_t>(negative ? 0u - value : value);
}

void GKResetWinEdits() {
  // Forgotten, not deleted: the layer's state it belongs to may be gone.
  brush = 0;
  brushColour = 0;
  textBuffer[0] = '\0';
}
