// Input: mouse routing and double clicks, keys and characters, the key-state
// table, the pointer, capture and cursors.
#include "pf/input.h"
#include "platform/core/state.h"

namespace pf {
int16_t GetKeyState(int) { return 0; }
int16_t GetAsyncKeyState(int) { return 0; }
bool SetCursorPos(int32_t, int32_t) { return true; }
bool GetCursorPos(Point& out) {
  out = Point{};
  return true;
}
bool ClipCursor(const Rect*) { return true; }
bool GetClipCursor(Rect&) { return false; }
Wnd SetCapture(Wnd) { return 0; }
bool ReleaseCapture() { return true; }
Wnd GetCapture() { return 0; }
Cursor LoadCursor(Module, uint32_t) { return 0; }
Cursor SetCursor(Cursor) { return 0; }
Cursor GetCursor() { return 0; }
int ShowCursor(bool) { return 0; }
void SetModuleCursors(std::map<uint32_t, std::vector<uint8_t>>) {}
}  // namespace pf
