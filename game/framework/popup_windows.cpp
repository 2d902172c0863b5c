/*
 * Lets the player drag child windows of the main window and keeps their positions in the settings,
 * keyed by a title stored as a window property. AttachPopupWindow stores the title, puts
 * PopupWindowProc in front of the window's own procedure and places the window; DetachPopupWindow
 * undoes this. A drag starts from the move command or from PickupTrack, runs through the single
 * PopupHotspot while that holds the capture, and ends in SavePopupPosition. Positions are kept in
 * client coordinates of the main window.
 */
#include "game/framework/popup_windows.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/app.h"
#include "engine/core/input.h"
#include "engine/core/memory.h"
#include "engine/core/settings.h"
#include "engine/core/strings.h"
#include "engine/graphics/buffer.h"
#include "engine/interface/interface.h"
#include "game/framework/screens.h"
#include "pf/constants.h"
#include "pf/input.h"
#include "pf/window.h"

namespace {

constexpr const char* kSection = "PopupInfo";
constexpr uint32_t kDragId = 5;

const char* Title(pf::Wnd w) { return reinterpret_cast<const char*>(pf::GetProp(w, "Title")); }

// Up to seven numbers of the entry; the count read.
int ReadNumbers(const char* title, int v[7]) {
  const std::string text = PopupInfo(title);
  // sscanf leaves numbers it does not reach untouched, so they are zeroed first. For an empty
  // entry it returns EOF, which is turned into a count of 0.
  for (int i = 0; i < 7; ++i) v[i] = 0;
  const int n = std::sscanf(text.c_str(), "%d,%d,%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]);
  return n < 0 ? 0 : n;
}

// Writes six numbers where ReadNumbers takes seven, so a seventh one is gone after the first write
// and reads as 0 from then on.
void WriteNumbers(const char* title, const int v[6]) {
  char text[96];
  std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d,%d", v[0], v[1], v[2], v[3], v[4], v[5]);
  GKSetSetting(kSection, title, text);
}

// The window's position in the main window's client coordinates.
pf::Point PositionOf(pf::Wnd w) {
  pf::Rect r{};
  pf::GetWindowRect(w, r);
  pf::Point p{r.left, r.top};
  pf::ScreenToClient(GKMainWindow, p);
  return p;
}

template <typename F>
void ForEachChild(pf::Wnd window, F f) {
  if (window) {
    f(window);
    return;
  }
  for (pf::Wnd w = GKMainWindow ? pf::GetWindow(GKMainWindow, pf::WindowRel::Child) : 0; w;
       w = pf::GetWindow(w, pf::WindowRel::Next))
    f(w);
}

uint32_t PickupTrack(GKHotspot* control, uint32_t state) {
  if ((state & GK_TRACK_OVER) && (GKInput.buttons[0] & GK_BUTTON_PRESSED) && control->buffer)
    PopupHotspot::Instance().StartDrag(control->buffer->GetWindow());
  // The callback is taken off while the control's own Track runs, so that a Track which calls
  // trackCallback does not come back in here without end.
  const GKTrackCallback own = control->trackCallback;
  control->trackCallback = nullptr;
  const uint32_t result = control->Track(state);
  control->trackCallback = own;
  return result;
}

}  // namespace

std::string PopupInfo(const char* title) {
  const char* deflt = title && std::strcmp(title, "PopupNameGoesHere") == 0 ? "0,20,0,0,0,20,1" : "";
  return GKGetSetting(kSection, title, deflt);
}

PopupHotspot& PopupHotspot::Instance() {
  static PopupHotspot hotspot;
  return hotspot;
}

void PopupHotspot::StartDrag(pf::Wnd window) {
  if (!window || pf::GetProp(window, "3DAppearance")) return;
  pf::Point cursor{};
  pf::GetCursorPos(cursor);
  pf::Point at = PositionOf(window);
  pf::Point origin{0, 0};
  pf::ClientToScreen(GKMainWindow, origin);
  // The offset is window minus cursor: a window at x 100 grabbed at 130 gives -30, and with the
  // cursor at 150 Track moves it to 150 - 30 = 120.
  grabX = at.x - (cursor.x - origin.x);
  grabY = at.y - (cursor.y - origin.y);
  pf::Rect client{};
  pf::GetClientRect(GKMainWindow, client);
  pf::Rect screen{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
  pf::ClipCursor(&screen);
  if (!IsRegistered()) {
    id = kDragId;
    group = kDragId;
    GKAddHotspot(this);
  }
  GKCapturedHotspot = this;
  dragged = window;
}

uint32_t PopupHotspot::Track(uint32_t) {
  if (GKInput.buttons[0] != 0) {
    pf::Point cursor{};
    pf::GetCursorPos(cursor);
    pf::ScreenToClient(GKMainWindow, cursor);
    pf::SetWindowPos(dragged, 0, cursor.x + grabX, cursor.y + grabY, 0, 0,
                     pf::SWP_NOSIZE | pf::SWP_NOZORDER | pf::SWP_NOACTIVATE);
  } else {
    // The handle is copied because dragged is cleared before the save. The cursor clip set by
    // StartDrag has to be lifted here, or the mouse would stay confined.
    const pf::Wnd w = dragged;
    GKRemoveHotspot(kDragId, kDragId);
    if (GKCapturedHotspot == this) GKCapturedHotspot = nullptr;
    pf::ClipCursor(nullptr);
    dragged = 0;
    SavePopupPosition(w);
  }
  return GK_TRACK_CONSUMED;
}

void AttachPopupWindow(pf::Wnd window, const char* name, GKInterface* ui) {
  if (!window || !name) return;
  // A window is hooked once only: a second pass would store PopupWindowProc as its own OldWndProc
  // and messages would recurse. The title stops before the last dot ("panel.bmp" gives "panel"),
  // and its copy belongs to the window until DetachPopupWindow frees it.
  if (!Title(window)) {
    std::string title = name;
    const size_t dot = title.rfind('.');
    if (dot != std::string::npos) title.resize(dot);
    char* copy = static_cast<char*>(GKAlloc(title.size() + 1, 0));
    if (!copy) return;
    GKStrCopy(copy, title.c_str());
    pf::SetProp(window, "Title", reinterpret_cast<intptr_t>(copy));
    if (!(pf::GetStyle(window) & pf::WS_CAPTION)) pf::SetWindowText(window, copy);
    pf::SetProp(window, "OldWndProc", reinterpret_cast<intptr_t>(pf::SetWindowProc(window, PopupWindowProc)));
  }
  if (ui) {
    GKHotspot* last = nullptr;
    // The last hotspot in the interface's group becomes the pickup control, unless it already has
    // a callback.
    for (GKHotspot* h = GKFirstHotspot(); h; h = h->next)
      if (h->group == ui->GetGroup()) last = h;
    if (last && !last->trackCallback) {
      last->trackCallback = PickupTrack;
      pf::SetProp(window, "PickupID", static_cast<intptr_t>(last->id));
    }
  }
  PlacePopupWindow(window);
}

void DetachPopupWindow(pf::Wnd window, bool forget) {
  char* title = const_cast<char*>(Title(window));
  if (!title) return;
  if (auto old = reinterpret_cast<pf::WndProc>(pf::GetProp(window, "OldWndProc"))) pf::SetWindowProc(window, old);
  // The title is the settings key, so the entry is cleared before the text is freed.
  if (forget) GKSetSetting(kSection, title, nullptr);
  if (const intptr_t id = pf::GetProp(window, "PickupID"))
    if (GKHotspot* h = GKFindHotspot(static_cast<uint32_t>(id), 0))
      if (h->trackCallback == PickupTrack) h->trackCallback = nullptr;
  GKFree(title);
  for (const char* p : {"Title", "OldWndProc", "PickupID", "IsDialog"}) pf::RemoveProp(window, p);
}

void PlacePopupWindow(pf::Wnd window) {
  ForEachChild(window, [](pf::Wnd w) {
    const char* title = Title(w);
    if (!title) return;
    int v[7];
    if (ReadNumbers(title, v) < 6) return;
    if (v[6]) WriteNumbers(title, v);
    pf::Rect client{}, r{};
    pf::GetClientRect(GKMainWindow, client);
    pf::GetWindowRect(w, r);
    const int32_t w0 = r.right - r.left, h0 = r.bottom - r.top;
    int32_t x = v[4], y = v[5];
    // The far edges are limited first and 0 last, so a window larger than the client area keeps
    // its top left corner visible. With a client width of 640, a 200 wide window at 500 moves to
    // 440; a 700 wide one gets -60, then 0.
    x = x > client.right - w0 ? client.right - w0 : x;
    y = y > client.bottom - h0 ? client.bottom - h0 : y;
    x = x < 0 ? 0 : x;
    y = y < 0 ? 0 : y;
    const pf::Point now = PositionOf(w);
    if (now.x != x || now.y != y) {
      pf::SetWindowPos(w, 0, x, y, 0, 0, pf::SWP_NOSIZE | pf::SWP_NOZORDER | pf::SWP_NOACTIVATE);
      SavePopupPosition(w);
    }
  });
}

void SavePopupPosition(pf::Wnd window) {
  ForEachChild(window, [](pf::Wnd w) {
    const char* title = Title(w);
    if (!title) return;
    int v[7];
    const int n = ReadNumbers(title, v);
    const pf::Point now = PositionOf(w);
    v[0] = v[4] = now.x;
    v[1] = v[5] = now.y;
    // An entry with fewer than four numbers has no first position yet, so the present one is
    // stored there; later saves leave it alone.
    if (n < 4) {
      v[2] = now.x;
      v[3] = now.y;
    }
    WriteNumbers(title, v);
  });
}

intptr_t PopupWindowProc(pf::Wnd window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // Read before the switch, since WM_DESTROY removes the property and the old procedure must still
  // get that message.
  const auto old = reinterpret_cast<pf::WndProc>(pf::GetProp(window, "OldWndProc"));
  switch (message) {
    case pf::WM_DESTROY:
      DetachPopupWindow(window, false);
      break;
    case pf::WM_CHILDACTIVATE:
      SavePopupPosition(window);
      break;
    case pf::WM_NCHITTEST:
      // While a dialog is up, windows not marked with its depth refuse the mouse.
      if (DialogDepth > 0 && pf::GetProp(window, "IsDialog") != DialogDepth) return pf::HTERROR;
      break;
    case pf::WM_SYSCOMMAND:
      // The low four bits of wParam are used by the system and are masked off before the compare.
      if ((wParam & 0xFFF0) == pf::SC_MOVE) {
        PopupHotspot::Instance().StartDrag(window);
        return 0;
      }
      break;
    default:
      break;
  }
  return old ? pf::CallWindowProc(old, window, message, wParam, lParam) : pf::DefWindowProc(window, message, wParam, lParam);
}

void ResetPopupWindows() {
  PopupHotspot& p = PopupHotspot::Instance();
  if (p.IsRegistered()) GKRemoveHotspot(kDragId, kDragId);
  p.dragged = 0;
}
