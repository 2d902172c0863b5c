// Message boxes and a minimal modal dialog loop.
#pragma once

#include <cstdint>
#include <string>

#include "pf/base.h"
#include "pf/constants.h"
#include "pf/window.h"

namespace pf {

// A modal box with the text and caption (code page 1252) and the buttons of type:
// MB_OK "OK" (IDOK), MB_YESNO "Oui" (IDYES) and "Non" (IDNO); MB_ICONERROR shows
// the error icon, MB_ICONWARNING the warning one, others the information one. The
// game thread waits until it is answered; no message is handled meanwhile. The
// capture and the pointer confinement are let go while it is open. Closing it
// without a button answers IDNO for MB_YESNO, IDOK otherwise; Escape answers Non.
// SDL: SDL_ShowMessageBox over the owner's OS window (when it has one). Headless:
// the next answer queued with pf::headless::QueueMessageBoxAnswer, else IDNO for
// MB_YESNO and IDOK otherwise; every box is logged.
int MessageBox(Wnd owner, const char* text, const char* caption, uint32_t type);

// A dialog box: a popup window of the given rectangle (screen pixels; no dialog
// units, no controls) owned by owner, titled title.
struct DialogDesc {
  uint32_t style = WS_POPUP | WS_VISIBLE;
  int32_t x = 0, y = 0, w = 0, h = 0;
  std::string title;  // code page 1252
};
// The dialog's procedure returns non-zero for a message it handled; the rest gets
// DefWindowProc. It receives WM_INITDIALOG (wParam 0, lParam param) after creation.
using DialogProc = intptr_t (*)(Wnd dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Disables the owner, shows the dialog, runs a nested GetMessage loop (sending the
// owner WM_ENTERIDLE (0, dialog) each time the queue runs empty) until EndDialog,
// destroys the dialog, enables the owner again and returns EndDialog's result.
// WM_QUIT ends the loop and is posted again (result 0). -1 when the dialog could
// not be made.
intptr_t DialogBoxIndirect(Wnd owner, const DialogDesc& desc, DialogProc proc, intptr_t param);
// Ends the loop of that dialog at the next message. False for a window that is not
// a running dialog.
bool EndDialog(Wnd dialog, intptr_t result);

}  // namespace pf
