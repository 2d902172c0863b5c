// Message boxes and the modal dialog loop.
#include "pf/dialog.h"
#include "platform/core/state.h"

namespace pf {
int MessageBox(Wnd, const char*, const char*, uint32_t type) { return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK; }
intptr_t DialogBoxIndirect(Wnd, const DialogDesc&, DialogProc, intptr_t) { return -1; }
bool EndDialog(Wnd, intptr_t) { return false; }
}  // namespace pf
