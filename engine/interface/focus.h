// The keyboard side of the hotspot list: one hotspot holds the keyboard focus;
// a key that nobody takes (keyhandler.h) chooses a new target (Tab and
// Shift+Tab in tab order, Enter the default control, Escape the cancel
// control, the arrows the nearest control that way), the focus moves there
// with the pointer, and Enter or Escape then press the control under it.
//
// Each frame the program loop calls GKDispatchKey; when that returns 0,
// GKNavigateHotspots (frame key, frame modifiers | 0x1400); a positive result
// goes to GKActivateByKey.
//
// A hotspot is a live focus target when it is focusable and neither hidden
// nor disabled. The focus id outlives its hotspot: readers look it up again.
#pragma once

#include <cstdint>

class GKHotspot;

// Keys of the frame that navigation knows.
constexpr int32_t GK_KEY_QUERY = 1;  // returns the focus
constexpr int32_t GK_KEY_TAB = 9;
constexpr int32_t GK_KEY_ENTER = 13;
constexpr int32_t GK_KEY_ESCAPE = 27;
constexpr int32_t GK_KEY_LEFT = 37;
constexpr int32_t GK_KEY_UP = 38;
constexpr int32_t GK_KEY_RIGHT = 39;
constexpr int32_t GK_KEY_DOWN = 40;

// Navigation flags; the modifier bits travel in the same word (Shift 4: Tab
// goes backwards).
constexpr uint32_t GK_NAV_BACKWARDS = 0x0004;
constexpr uint32_t GK_NAV_ALL_GROUPS = 0x0100;
constexpr uint32_t GK_NAV_SAME_TAB_ORDER = 0x0200;
constexpr uint32_t GK_NAV_WRAP = 0x0400;          // also: without a focus start at an end
constexpr uint32_t GK_NAV_FOCUS_UNDER_MOUSE = 0x0800;
constexpr uint32_t GK_NAV_FOCUS_HOLDER = 0x1000;  // the hotspot holding the mouse, when focusable
constexpr uint32_t GK_NAV_ACTIVE_WINDOW = 0x2000;
constexpr uint32_t GK_NAV_ACTIVATE = 0x4000;
constexpr uint32_t GK_NAV_PRESS = 0x8000;
constexpr uint32_t GK_NAV_DOUBLE_CLICK = 0x10000;
constexpr uint32_t GK_NAV_WINDOW_UNDER_MOUSE = 0x20000;

// The offset that stands for a hotspot's centre.
constexpr int32_t GK_HOTSPOT_CENTRE = 777;

// GKSetFocusHotspot ids that stand for the default and the cancel control.
constexpr uint32_t GK_FOCUS_DEFAULT = 0x10;
constexpr uint32_t GK_FOCUS_CANCEL = 0x20;

uint32_t GKGetFocusHotspot();
// id 0 changes nothing; GK_FOCUS_DEFAULT / GK_FOCUS_CANCEL pick the first such
// control of the focus's group, else of any group; another id must name a
// registered hotspot. With activate the holder of the mouse loses it, the new
// focus is told (KeyFocus 4) and, unless it answers non-zero, the pointer moves
// to its centre and it is tracked with state 4. Returns the old focus id.
uint32_t GKSetFocusHotspot(uint32_t id, bool activate);
// Moves the pointer to (x, y) inside the hotspot (GK_HOTSPOT_CENTRE: its
// centre); the frame's mouse position follows.
void GKMovePointerToHotspot(uint32_t id, int32_t x, int32_t y);
// The target of a key, or 0; see the flags.
uint32_t GKNavigateHotspots(int32_t key, uint32_t flags);
// Moves focus and pointer to id (0: navigate with the frame's key first) and
// turns Enter or Escape into a press at the pointer. Returns the id.
uint32_t GKActivateByKey(uint32_t id);
// A left-button press at the frame's pointer, as if it went down this frame
// (a press made by the program: the key activation, the check mode).
void GKPressAtPointer();
// Every focusable hotspot of the group (0: all groups), hidden and disabled
// ones too, chained through queryNext by group, tab order and id ascending.
GKHotspot* GKChainByTabOrder(uint32_t group);
uint32_t GKNextInTabOrder(uint32_t group, uint32_t flags);
// The focusable hotspot nearest to the focus in the direction (dx, dy), each
// -1, 0 or 1.
uint32_t GKNearestInDirection(uint32_t group, int32_t dx, int32_t dy, uint32_t flags);
uint32_t GKFindDefaultControl(uint32_t group);
uint32_t GKFindCancelControl(uint32_t group);

// Tests: no focus.
void GKResetFocus();
