// The engine's picture of the mouse and keyboard. Window procedures hand every
// input message to GKInputMessage, which keeps a live state; once per frame
// GKLatchInput copies it into the frame state that all game code reads, so
// that every reader of one frame sees the same input. Mouse positions are
// relative to the drawing buffer under the mouse.
//
// The same unit arbitrates the mouse cursor: during a frame anyone may bid for
// a cursor with a priority; the highest bid (ties to the later) is applied
// once, at the end of the frame.
#pragma once

#include <cstdint>

#include "pf/base.h"

class GKBuffer;

// Button bits.
constexpr int32_t GK_BUTTON_DOWN = 1;
constexpr int32_t GK_BUTTON_PRESSED = 2;   // went down since the previous latch
constexpr int32_t GK_BUTTON_DOUBLE = 4;    // double-clicked since the previous latch
constexpr int32_t GK_BUTTON_HELD = 8;      // already down at the previous latch

// Modifier bits.
constexpr int32_t GK_MOD_CTRL = 1;
constexpr int32_t GK_MOD_ALT = 2;
constexpr int32_t GK_MOD_SHIFT = 4;
constexpr int32_t GK_MOD_RALT = 8;
constexpr int32_t GK_MOD_REPEAT = 0x10;

// wParam of the move GKSetMousePos hands in; real mouse messages never carry it.
constexpr uintptr_t GK_MOUSE_MOVED_BY_ENGINE = 0x8000;

// Cursor ids.
constexpr int32_t GK_CURSOR_NONE = 0;        // the system's own; the engine lets the mouse go
constexpr int32_t GK_CURSOR_PENDING = -1;    // as an id: apply the pending bid
constexpr int32_t GK_CURSOR_HIDDEN = -2;
constexpr int32_t GK_CURSOR_QUERY = -3;
constexpr int32_t GK_CURSOR_ARROW = -4;
constexpr int32_t GK_CURSOR_WAIT = -5;
constexpr int32_t GK_CURSOR_CUSTOM = -6;     // the handle bid with GKSetCursorIcon
// As a priority: apply.
constexpr int32_t GK_CURSOR_APPLY = -1;

struct GKMousePoint {
  int32_t x = 0;
  int32_t y = 0;
  GKBuffer* buffer = nullptr;  // null: x, y are client coordinates of GKMainWindow
  uint32_t time = 0;           // message time
};

struct GKInputState {
  // ---- Frame part: written only by GKLatchInput -------------------------------------
  int32_t mouseX = 0;
  int32_t mouseY = 0;
  GKBuffer* buffer = nullptr;  // buffer under the mouse, or null (main-window client coordinates)
  uint32_t mouseTime = 0;      // of the last mouse message since the previous latch; 0: none
  int32_t clicked = 0;         // 1 when a button message arrived since the previous latch
  int32_t wheel = 0;           // notches, positive away from the user
  int32_t buttons[3] = {};     // left, right, middle (GK_BUTTON_*)
  int32_t character = 0;       // 0-255 of the last WM_CHAR, 0 when none
  int32_t virtualKey = 0;      // of the last key-down, 0 when none
  int32_t modifiers = 0;       // GK_MOD_*

  // ---- Live part: written by GKInputMessage ----------------------------------------------
  GKMousePoint live;           // the last mouse message
  GKMousePoint lastButton;     // the last mouse message other than a move
  int32_t liveClicked = 0;
  int32_t liveWheel = 0;
  int32_t liveButtons[3] = {};
  uint32_t keyWord = 0;        // virtual key << 8 | character
  int32_t liveModifiers = 0;

  // ---- Cursor arbitration ------------------------------------------------------------------
  int32_t pendingCursor = 0;
  uint32_t pendingPriority = 0;   // 0 lowest; 0xFFFFFFFF highest, also "apply"
  int32_t appliedCursor = 0;
  pf::Cursor requestedIcon = 0;   // bid with GKSetCursorIcon (id -6)
  pf::Cursor cursorInUse = 0;
};

extern GKInputState GKInput;

// Tests: the state as at program start (no engine cursor, nothing pressed).
void GKResetInputState();

// Updates the live state from one window message. Returns 1 when it put the
// engine cursor up for a WM_SETCURSOR, else 0.
intptr_t GKInputMessage(pf::Wnd window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Live to frame state, once per frame.
void GKLatchInput();
// Live key word, modifiers and buttons to 0 (a screen or modal dialog opens).
void GKFlushInput();
// The latched position in the coordinates of that buffer (null: main-window
// client coordinates).
void GKGetMousePos(GKBuffer* buffer, int32_t* x, int32_t* y);
// The live position; returns its buffer.
GKBuffer* GKGetLiveMousePos(int32_t* x, int32_t* y);
// Moves the pointer to a screen point; the live state follows at once.
bool GKSetMousePos(int32_t x, int32_t y);
// Every buffer destructor calls it: positions stored against the buffer become
// main-window client coordinates with no buffer.
void GKForgetInputBuffer(GKBuffer* buffer);

// Requests (priority >= 0 unsigned), applies (priority -1) or queries (id -3) a
// cursor: 2 when the bid holds or the apply worked, 1 when outbid, 0 when the
// cursor could not be put up. A query returns the applied id, -3 for none.
int32_t GKSetCursor(int32_t id, int32_t priority);
// A bid for a custom cursor handle (id -6): 0 for a null handle, 2 when it is
// the requested handle, else 1.
int32_t GKSetCursorIcon(pf::Cursor handle, int32_t priority);
int32_t GKGetCursor();
// 1 when the key is down now or in the message-queue state, else 0.
int32_t GKIsKeyDown(int32_t virtualKey);
