// Popup windows: a child window of the main window that the player drags with
// the mouse (by its move command or its pickup control) and whose position is
// kept in the settings section "PopupInfo" under its title. The game attaches
// none; the framework offers it.
//
// Where this differs from the plain reading (callers, see here): writing all
// "PopupInfo" entries to a file and reading them back is not built (nothing
// calls it, and its file has no name).
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/hotspot.h"
#include "pf/base.h"

class GKInterface;

class PopupHotspot : public GKHotspot {
 public:
  static PopupHotspot& Instance();
  void StartDrag(pf::Wnd window);
  uint32_t Track(uint32_t state) override;
  pf::Wnd dragged = 0;
  int32_t grabX = 0, grabY = 0;
};

void AttachPopupWindow(pf::Wnd window, const char* name, GKInterface* ui);
void DetachPopupWindow(pf::Wnd window, bool forget);
// 0: every child of the main window.
void PlacePopupWindow(pf::Wnd window);
void SavePopupPosition(pf::Wnd window);
intptr_t PopupWindowProc(pf::Wnd window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// The "PopupInfo" text of a title (the built-in default when there is none).
std::string PopupInfo(const char* title);
// Tests: no drag going on.
void ResetPopupWindows();
