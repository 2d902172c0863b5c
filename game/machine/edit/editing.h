// Playfield editing: while the machine is stopped the player builds it with
// the mouse. The part under the pointer is selected and shows its handles; a
// press on the part picks it up, a press on a handle flips, resizes, fixes,
// returns the part to the bin or opens a dialog; a carried part follows the
// pointer on a snapping grid and is put down with a press (or by releasing
// the button after holding it for 500 ms); belts are hooked wheel by wheel
// and ropes tied end by end over pulleys; a right click takes a copy.
//
// SelectedPart (part.h) and EditAction (hooks.h, codes in edithandles.h) are
// the editing state with the globals below; a part counts as carried while
// EditAction is 9 or has bit 0x8000, and is kept in the bin list until put
// down.
#pragma once

#include <cstdint>

#include "game/machine/model/part.h"

struct EditPoint {
  int32_t x, y;
};

// The point of the carried part, relative to its position, kept under the
// pointer (the parts bin sets it too).
extern EditPoint CarryOffset;
// While a rope is laid: the part the next span starts from (end A or the last
// pulley threaded).
extern Part* RopeLayingPart;
// Set by every editing press; the playfield screen reads it.
extern int32_t MachineModified;

// Whether a part is carried or a resize handle dragged.
bool CarryingPart();

// The per-frame editing step.
void HandleEditPress();
// Keys while a part is carried over the playfield: '+', '=', '-' resize, 'X'
// and 'Y' flip.
void HandleEditKey();
// The selected part back to the bin (EditAction ends as 0).
void ReturnSelectedPartToBin();
// Per frame in two-player mode: at the turn's end the selected part is put
// down or goes back to the bin.
void EndTurnEdit();

// The steps of the editing.
void CarrySelectedPart();
void DragSelectedPart();
void LayBelt();
void LayRope();
void PickUpSelectedPart();
void FlipSelectedH();
void FlipSelectedV();
void RotateSelected();
void HandleResizeDrag();
// One step of a resize handle's rule; true when the part changed.
bool ResizeFromLeft(Part* part);
bool ResizeFromRight(Part* part);
bool ResizeFromTop(Part* part);
bool ResizeFromBottom(Part* part);
bool MayEditPart();
void RememberChangedPart();
// The right-click copy of the selected part, carried; false when refused.
bool DuplicateSelectedPart();

// The editor's calls in EditingHooks: the pointer in playfield coordinates
// and a part returned to the bin by the machine loader.
void PlayfieldPointerPosition(int32_t& x, int32_t& y);
void ReturnPartToBinFromLoad(Part* part, bool asRope);
// Puts the editor's calls (picking, the selection frame, the editing step,
// the end of a turn, the pointer, the belt-wheel pick, returns to the bin)
// into EditingHooks, and the clearing of MachineModified into the program
// loops' hooks; ResetMachineHooks does so too. The playfield region
// installs its own calls when a screen attaches it (InitPlayfieldRegion).
void InstallEditorHooks();

// Tests: the editing state as at start-up (nothing selected or carried), and
// the 500 ms hold of a carried part alone.
void ResetEditing();
void ResetCarryHold();
