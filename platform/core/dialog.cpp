// Message boxes and the modal dialog loop.
#include "pf/dialog.h"

#include "pf/input.h"
#include "platform/core/state.h"

namespace pf {
namespace {

constexpr const char* kDialogClass = "#PfDialog";

// The dialog's own procedure is asked first, and its zero means "not handled". Messages that come
// while CreateWindowEx still runs find no record and get the default handling.
intptr_t DialogWindowProc(Wnd w, uint32_t m, uintptr_t wp, intptr_t lp) {
  auto& dialogs = core::S().dialogs;
  auto it = dialogs.find(w);
  if (it != dialogs.end() && it->second.proc) {
    if (intptr_t r = it->second.proc(w, m, wp, lp)) return r;
  }
  return DefWindowProc(w, m, wp, lp);
}

}  // namespace

int MessageBox(Wnd owner, const char* text, const char* caption, uint32_t type) {
  auto& s = core::S();
  // A modal box takes the mouse: the capture and the confinement are let go
  // while it is open, and given back after.
  Wnd capture = GetCapture();
  Rect clip{};
  const bool clipped = GetClipCursor(clip);
  if (capture) backend::Current().CapturePointer(false);
  if (clipped) ClipCursor(nullptr);
  core::WindowRec* top = core::TopOf(core::FindLocal(owner));
  int answer = backend::Current().MessageBox(top ? top->os : 0, ToUtf8(text ? text : ""), ToUtf8(caption ? caption : ""),
                                             type);
  if (clipped) ClipCursor(&clip);
  // Given back only if the same window still holds the capture, since it may change hands while
  // the box is open.
  if (capture && s.capture == capture) backend::Current().CapturePointer(true);
  return answer;
}

// Runs a nested message loop until EndDialog marks the record, the window is destroyed or a quit
// arrives. Returns -1 when the class or window can't be made, and 0 after a quit or an outside
// destroy.
intptr_t DialogBoxIndirect(Wnd owner, const DialogDesc& desc, DialogProc proc, intptr_t param) {
  auto& s = core::S();
  bool registered = false;
  for (auto& c : s.classes)
    if (c.name == kDialogClass) registered = true;
  if (!registered) {
    WndClass c;
    c.proc = DialogWindowProc;
    c.name = kDialogClass;
    c.brush = 0;
    if (!RegisterClass(c)) return -1;
  }
  // Created hidden even if WS_VISIBLE was asked for, so WM_INITDIALOG can fill the dialog before
  // it is shown.
  const uint32_t style = (desc.style & ~(WS_CHILD | WS_VISIBLE)) | WS_POPUP;
  Wnd dlg = CreateWindowEx(0, kDialogClass, desc.title.c_str(), style, desc.x, desc.y, desc.w, desc.h, owner, 0,
                           nullptr);
  if (!dlg) return -1;
  core::DialogRec rec;
  rec.proc = proc;
  // Must stand before WM_INITDIALOG is sent: DialogWindowProc and EndDialog both look the dialog
  // up here.
  s.dialogs[dlg] = rec;
  // An owner that was disabled already, say by an outer dialog, stays disabled afterwards.
  const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, false);
  SendMessage(dlg, WM_INITDIALOG, 0, param);
  if (IsWindow(dlg) && (desc.style & WS_VISIBLE)) ShowWindow(dlg, SW_SHOWNORMAL);

  intptr_t result = 0;
  bool quit = false;
  int quitCode = 0;
  Msg m;
  for (;;) {
    auto it = s.dialogs.find(dlg);
    if (it == s.dialogs.end() || !IsWindow(dlg)) break;  // destroyed meanwhile
    if (it->second.ended) {
      result = it->second.result;
      break;
    }
    if (!PeekMessage(m, 0, false)) {
      if (owner) SendMessage(owner, WM_ENTERIDLE, 0, static_cast<intptr_t>(dlg));
      // The idle handler may have ended or destroyed the dialog, and GetMessage could then wait
      // for nothing.
      it = s.dialogs.find(dlg);
      if (it == s.dialogs.end() || it->second.ended) continue;
    }
    if (GetMessage(m, 0) == 0) {
      quit = true;
      quitCode = static_cast<int>(static_cast<intptr_t>(m.wParam));
      break;
    }
    TranslateMessage(m);
    DispatchMessage(m);
  }
  s.dialogs.erase(dlg);
  if (ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, true);
  if (IsWindow(dlg)) DestroyWindow(dlg);
  if (quit) {
    // Posted again so that the caller's own loop quits too.
    PostQuitMessage(quitCode);
    return 0;
  }
  return result;
}

// Only marks the record; the loop in DialogBoxIndirect destroys the window.
bool EndDialog(Wnd dialog, intptr_t result) {
  auto& dialogs = core::S().dialogs;
  auto it = dialogs.find(dialog);
  if (it == dialogs.end()) return false;
  it->second.ended = true;
  it->second.result = result;
  PostMessage(dialog, WM_NULL, 0, 0);  // the loop wakes and sees it
  return true;
}

}  // namespace pf
