// Device contexts, DIB sections, brushes, blits and the per-window pixel stores.
#include "pf/gdi.h"
#include "platform/core/state.h"

namespace pf::gdi {
Dc CreateCompatibleDC(Dc) { return 0; }
bool DeleteDC(Dc) { return false; }
Dc GetDC(Wnd) { return 0; }
int ReleaseDC(Wnd, Dc) { return 0; }
Gdi CreateDIBSection(Dc, const BitmapInfo&, void** bits) {
  if (bits) *bits = nullptr;
  return 0;
}
Gdi SelectObject(Dc, Gdi) { return 0; }
bool DeleteObject(Gdi) { return false; }
uint32_t SetDIBColorTable(Dc, uint32_t, uint32_t, const RgbQuad*) { return 0; }
uint32_t GetDIBColorTable(Dc, uint32_t, uint32_t, RgbQuad*) { return 0; }
bool BitBlt(Dc, int32_t, int32_t, int32_t, int32_t, Dc, int32_t, int32_t, Rop) { return false; }
bool StretchBlt(Dc, int32_t, int32_t, int32_t, int32_t, Dc, int32_t, int32_t, int32_t, int32_t, Rop) { return false; }
bool PatBlt(Dc, int32_t, int32_t, int32_t, int32_t, Rop) { return false; }
bool FillRect(Dc, const Rect&, Gdi) { return false; }
Gdi CreateSolidBrush(ColorRef) { return 0; }
Gdi CreatePalette(const LogPalette&) { return 0; }
Gdi SelectPalette(Dc, Gdi, bool) { return 0; }
uint32_t RealizePalette(Dc) { return 0; }
bool UpdateColors(Dc) { return true; }
}  // namespace pf::gdi
