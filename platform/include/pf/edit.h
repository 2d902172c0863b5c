// The "Edit" window class of the layer: a one-line text field that types,
// selects and draws itself in a child window.
//
// The class exists once RegisterEditClass has run (any number of times).
// The window's text is its title at creation and what WM_SETTEXT gives; its
// length is limited by EM_LIMITTEXT. Typing (WM_CHAR), Backspace, Delete, the
// arrows, Home and End with Shift selection and a click edit it; ES_READONLY
// refuses every change. To its parent it sends WM_COMMAND with the window's id
// in the low word and the code in the high word of wParam, lParam the edit
// window: EN_SETFOCUS and EN_KILLFOCUS as it gains and loses the focus,
// EN_CHANGE after every change of its text. Each paint asks the parent for a
// brush with WM_CTLCOLOREDIT (wParam the DC, lParam the edit window); the
// parent may set the DC's text and background colours there. Without a brush
// the field is white with black text.
#pragma once

#include <cstdint>

#include "pf/base.h"

namespace pf {

constexpr const char* EDIT_CLASS = "Edit";

// Messages of the edit window (the layer's numbering).
constexpr uint32_t EM_GETSEL = 0x00C0;    // returns MakeLParam(start, end)
constexpr uint32_t EM_SETSEL = 0x00C1;    // wParam start (-1: no selection), lParam end (-1: the text's end)
constexpr uint32_t EM_GETRECT = 0x00C2;   // lParam Rect*: where the text line goes, client coordinates
constexpr uint32_t EM_LIMITTEXT = 0x00C5; // wParam the most characters (0: the largest limit)

// Styles.
constexpr uint32_t ES_READONLY = 0x0800;

// The largest text an edit window holds.
constexpr int32_t EDIT_MAX_TEXT = 0x7FFE;

// Registers the class; true when it exists afterwards.
bool RegisterEditClass();

}  // namespace pf
