// Calls the application frame makes into modules that are filled in later
// (video players, sound devices, cursors) and into the game (GameMain,
// FatalExit). Each entry has a harmless default; the module that owns the call
// installs its function at start-up, and tests install doubles.
#pragma once

#include <cstdint>

#include "pf/base.h"

struct GKEngineHooks {
  // GKStopAllAvi: pause every video player.
  void (*stopAllAvi)();
  // GKStopSound (id); -1 stops every sound of every device.
  void (*stopSound)(int32_t id);
  // GKPauseSound (id, state) -> the device's paused flag; id -1 pauses (state 1)
  // or resumes (state 0) every device.
  int32_t (*pauseSound)(int32_t id, int32_t state);
  // GKSetCursor (id, priority) -> 2, 1 or 0; id -3 queries the applied id
  // (-3 when nothing is applied).
  int32_t (*setCursor)(int32_t id, int32_t priority);
  // OnWindowCommand (wParam): the game's handler of WM_COMMAND in the engine's
  // windows (the game ships an empty one).
  void (*windowCommand)(uintptr_t wParam);
  // The native edit controls' handler of their parent's messages (WM_COMMAND
  // notifications, WM_CTLCOLOREDIT): a brush for WM_CTLCOLOREDIT, else 0.
  // Installed by the first native edit control; the default handles nothing.
  intptr_t (*editParentMessage)(pf::Wnd window, uint32_t message, uintptr_t wParam, intptr_t lParam);
  // The game's entry; returns only when another copy of the program runs.
  void (*gameMain)();
  // The game's emergency end; does not return (the default aborts).
  void (*fatalExit)();
};

extern GKEngineHooks GKHooks;

// Puts every entry back to its default (tests).
void GKResetEngineHooks();
