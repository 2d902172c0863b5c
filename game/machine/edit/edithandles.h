// Edit handles: which handles the editor offers for a part (resize sides,
// flips, fix or unfix, part information, return to the bin, programmable
// settings, goal editor, scenery order) and which handle or zone the pointer
// is on, as an edit action.
#pragma once

#include <cstdint>

#include "engine/graphics/geometry.h"
#include "game/machine/model/part.h"

// Handle bits.
constexpr uint32_t HANDLE_SIZE_X = 0x1;         // resize left and right
constexpr uint32_t HANDLE_SIZE_Y = 0x2;         // resize top and bottom
constexpr uint32_t HANDLE_FLIP_H = 0x4;
constexpr uint32_t HANDLE_FLIP_V = 0x8;         // both flips: rotate
constexpr uint32_t HANDLE_FIX = 0x10;           // the part is not Fixed
constexpr uint32_t HANDLE_INFO = 0x20;
constexpr uint32_t HANDLE_TO_BIN = 0x40;
constexpr uint32_t HANDLE_PROGRAM_RIGHT = 0x80;
constexpr uint32_t HANDLE_BODY = 0x100;
constexpr uint32_t HANDLE_GOAL = 0x200;
constexpr uint32_t HANDLE_UNFIX = 0x400;        // the part is Fixed
constexpr uint32_t HANDLE_PROGRAM_LEFT = 0x800;
constexpr uint32_t HANDLE_SCENERY_LAST = 0x1000;
constexpr uint32_t HANDLE_SCENERY_FIRST = 0x2000;

// Edit actions (EditAction).
enum : int32_t {
  EDIT_NONE = 0,
  EDIT_FLIP_H = 1,
  EDIT_FLIP_V = 2,
  EDIT_RESIZE_LEFT = 3,
  EDIT_RESIZE_RIGHT = 4,
  EDIT_RESIZE_TOP = 5,
  EDIT_RESIZE_BOTTOM = 6,
  EDIT_PICK_UP = 7,
  EDIT_TO_BIN = 8,
  EDIT_CARRY = 9,
  EDIT_NOTHING = 10,
  EDIT_TOGGLE_FIX = 11,
  EDIT_INFO = 12,
  EDIT_PROGRAM = 13,
  EDIT_GOAL = 14,
  EDIT_ROTATE = 15,
  EDIT_SCENERY_LAST = 16,
  EDIT_SCENERY_FIRST = 17,
  EDIT_DRAGGING = 0x8000,  // added while a resize handle is dragged
};

constexpr int32_t kHandleSize = 36;

// The handles the part offers; trial flips leave the part exactly as it was.
uint32_t GetEditHandles(Part* part);
// The edit action of the handle or zone under the pointer.
int32_t HitTestEditHandles(Part* part);
// Where the fix handle (without HANDLE_UNFIX) or the unfix handle stands
// beside a rectangle in buffer coordinates.
void FixHandlePlace(uint32_t bits, const GKRect& rect, int32_t& x, int32_t& y);
