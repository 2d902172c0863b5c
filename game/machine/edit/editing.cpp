/*
 * Turns each frame's mouse and key input into one edit on the selected part. HandleEditPress picks
 * the part under the pointer, settles EditAction from the handle hit or a key, and passes it to
 * Act, which shows the handle and runs the matching step. The steps take their part from
 * SelectedPart, so it must be set before they run. While a part is carried or a handle dragged,
 * EditAction persists between frames and both picking and hit testing are skipped. In mode 2 the
 * turn record limits which parts may be edited, and EndTurnEdit settles an edit still open when
 * time runs out.
 */
#include "game/machine/edit/editing.h"

#include <cstring>

#include "engine/core/input.h"
#include "engine/core/soundroute.h"
#include "game/framework/loop_hooks.h"
#include "game/machine/draw/redraw.h"
#include "game/machine/edit/edithandles.h"
#include "game/machine/edit/editorhooks.h"
#include "game/machine/edit/picking.h"
#include "game/machine/edit/placement.h"
#include "game/machine/edit/selectionframe.h"
#include "game/machine/model/goals.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/rope.h"
#include "game/machine/sim/runhooks.h"

EditPoint CarryOffset;
Part* RopeLayingPart = nullptr;
int32_t MachineModified = 0;

namespace {

constexpr int32_t kSoundFlip = 3608;
constexpr int32_t kSoundToBin = 3610;
constexpr int32_t kSoundPick = 3611;
constexpr int32_t kSoundProgram = 3136;
constexpr int32_t kSoundGoal = 3212;
constexpr int32_t kSoundCopy = 3200;
constexpr int32_t kSoundRefused = 3620;

constexpr int32_t kVkDelete = 46;
// Orientations tried by a rotation before it gives up and keeps the old one.
constexpr int32_t kMaxOrientations = 8;
// Free records a copy needs in free build.
constexpr int32_t kCopyReserve = 26;

bool Pressed() { return GKInput.buttons[0] & GK_BUTTON_PRESSED; }
// Parts of these types come in twos joined through links[1]; fixing, returning to the bin and turn
// checks treat both halves as one.
bool IsPairType(int32_t type) { return type == 22 || type == 55; }
bool IsConnector(const Part* p) { return p->type == 8 || IsRopeType(p->type); }

const PartType* TypeOf(const Part* p) { return GetPartType(p->type); }

// The action a key gives, or 0.
int32_t KeyAction(Part* part) {
  uint32_t h = GetEditHandles(part);
  const int32_t key = GKInput.virtualKey;
  if (key == kVkDelete) return (h & HANDLE_TO_BIN) ? EDIT_TO_BIN : 0;
  if (part->type == 118) {
    // When the part is taller than wide, the two flip handles swap meaning. At 20 by 40 with only
    // HANDLE_FLIP_H set, h ends with only HANDLE_FLIP_V, so 'Y' works and 'X' does not. Both keys
    // give EDIT_FLIP_V for this type.
    if (part->width < part->height) {
      const uint32_t flipH = h & HANDLE_FLIP_H, flipV = h & HANDLE_FLIP_V;
      h = (h & ~(HANDLE_FLIP_H | HANDLE_FLIP_V)) | (flipH ? HANDLE_FLIP_V : 0) | (flipV ? HANDLE_FLIP_H : 0);
    }
    if ((key == 'X' && (h & HANDLE_FLIP_H)) || (key == 'Y' && (h & HANDLE_FLIP_V))) return EDIT_FLIP_V;
    return 0;
  }
  // A part offering both flips is rotated by either key; a plain flip is given only when the other
  // handle is absent.
  if (key == 'X' && (h & HANDLE_FLIP_H)) return (h & HANDLE_FLIP_V) ? EDIT_ROTATE : EDIT_FLIP_H;
  if (key == 'Y' && (h & HANDLE_FLIP_V)) return (h & HANDLE_FLIP_H) ? EDIT_ROTATE : EDIT_FLIP_V;
  return 0;
}

void ToggleFixed(Part* part) {
  part->roleFlags ^= PR_FIXED;
  if (IsPairType(part->type) && part->links[1]) part->links[1]->roleFlags ^= PR_FIXED;
}

// The action of this frame: what the hovered handle shows, and its effect
// when it fires (a press, or a key).
void Act(Part* part, bool fire) {
  const bool press = Pressed();
  switch (EditAction & ~EDIT_DRAGGING) {
    case EDIT_FLIP_H:
    case EDIT_FLIP_V:
    case EDIT_ROTATE:
      HoveredHandle = 4;
      if (!fire) return;
      GKPlaySound(kSoundFlip);
      if (EditAction == EDIT_FLIP_H)
        FlipSelectedH();
      else if (EditAction == EDIT_FLIP_V)
        FlipSelectedV();
      else
        RotateSelected();
      RememberChangedPart();
      UpdateGoalFrames(SelectedPart);
      return;
    case EDIT_RESIZE_LEFT:
    case EDIT_RESIZE_RIGHT:
    case EDIT_RESIZE_TOP:
    case EDIT_RESIZE_BOTTOM:
      // Maps the resize codes to handle numbers by subtraction, left giving 0, so the four codes
      // must stay consecutive. HandleResizeDrag runs without a press test because a drag goes on
      // after the press.
      HoveredHandle = (EditAction & ~EDIT_DRAGGING) - EDIT_RESIZE_LEFT;
      HandleResizeDrag();
      return;
    case EDIT_PICK_UP:
      if (!press) return;
      GKPlaySound(kSoundPick);
      PickUpSelectedPart();
      RememberChangedPart();
      return;
    case EDIT_TO_BIN:
      HoveredHandle = 7;
      if (!fire) return;
      GKPlaySound(kSoundToBin);
      // Noted before the return, while SelectedPart still names the part being given up.
      RememberChangedPart();
      ReturnSelectedPartToBin();
      gEditingHooks.layoutPartsBin(0);
      return;
    case EDIT_CARRY:
      CarrySelectedPart();
      return;
    case EDIT_NOTHING:
      if (press) SelectedPart = nullptr;
      return;
    case EDIT_TOGGLE_FIX:
      if (press) {
        GKPlaySound(kSoundPick);
        ToggleFixed(part);
      }
      // Read after the toggle, so the handle already shows the new state in the frame of the
      // press.
      HoveredHandle = (part->roleFlags & PR_FIXED) ? 6 : 5;
      return;
    case EDIT_INFO:
      HoveredHandle = 9;
      if (!press) return;
      GKPlaySound(kSoundPick);
      InvalidatePlayfield(1);
      gEditorHooks.runInfoPart(part);
      return;
    case EDIT_PROGRAM:
      HoveredHandle = 8;
      if (!press) return;
      GKPlaySound(kSoundProgram);
      gEditorHooks.runProgPartDialog(part);
      return;
    case EDIT_GOAL:
      HoveredHandle = 10;
      if (!press) return;
      GKPlaySound(kSoundGoal);
      gEditorHooks.runSolutionDialog(part);
      return;
    case EDIT_SCENERY_LAST:
    case EDIT_SCENERY_FIRST:
      HoveredHandle = EditAction == EDIT_SCENERY_LAST ? 11 : 12;
      if (!press) return;
      // The part leaves its list before it is inserted again; its class picks the list, and the
      // last argument picks the end of the order it goes to.
      UnlinkPart(part);
      InsertPartSorted(part, (part->flags & PF_STATIC_CLASS) ? &StaticPartList : &MovingPartList,
                       EditAction == EDIT_SCENERY_LAST ? 1 : 0);
      return;
    default:
      return;
  }
}

}  // namespace

bool CarryingPart() { return EditAction == EDIT_CARRY || (EditAction & EDIT_DRAGGING); }

void HandleEditPress() {
  HoveredHandle = kNoHandle;
  const int32_t left = GKInput.buttons[0], right = GKInput.buttons[1];
  // Copies the part selected in the previous frame, since picking comes later. On success
  // EditAction is EDIT_CARRY, so the block below is skipped and the copy stays selected. The left
  // button must be fully idle.
  if (left == 0 && (right & GK_BUTTON_PRESSED) && !CarryingPart()) DuplicateSelectedPart();
  if (!CarryingPart()) {
    SelectedPart = PartUnderCursor(SelectedPart);
    Part* found = SelectedPart;
    if (found && (found->flags & PF_LOCKED)) {
      SelectedPart = nullptr;
    } else if (found && !MayEditPart()) {
      // Hovering over a refused part only deselects it; the sound and message wait for a press.
      if (Pressed()) {
        GKPlaySound(kSoundRefused);
        gEditorHooks.messageDialog(3, 0, 0, 0);
      }
      SelectedPart = nullptr;
    } else if (found && (found->roleFlags & PR_ATTACHABLE)) {
      AttachToHub();
    }
  }
  // Read again because the checks above may have cleared the selection.
  Part* part = SelectedPart;
  if (!part) {
    EditAction = EDIT_NONE;
    return;
  }
  if (EditAction != EDIT_CARRY) SelectionStyle = 0;
  if (!CarryingPart()) EditAction = HitTestEditHandles(part);
  bool byKey = false;
  // A press wins over a key in the same frame, and keys are not handled here during a carry or
  // drag. A key without an action leaves the hit test's result in place.
  if (!CarryingPart() && GKInput.virtualKey && !Pressed()) {
    if (const int32_t action = KeyAction(part)) {
      EditAction = action;
      byKey = true;
    }
  }
  // A key edits the machine as much as a press does.
  if ((Pressed() && EditAction != EDIT_NOTHING) || byKey) {
    MachineModified = 1;
    gRunHooks.setSolvedIndicator(0);
  }
  Act(part, Pressed() || byKey);
}

void FlipSelectedH() {
  Part* part = SelectedPart;
  if (!part) return;
  TypeOf(part)->Flip(part, 1);
  // The start copy of the flags follows, so the new facing is also the one the part starts with.
  part->startExtFlags = part->extFlags;
  UpdateDrawPosition(part);
}

void FlipSelectedV() {
  Part* part = SelectedPart;
  if (!part) return;
  TypeOf(part)->Flip(part, 2);
  part->startExtFlags = part->extFlags;
  UpdateDrawPosition(part);
}

void RotateSelected() {
  Part* part = SelectedPart;
  if (!part) return;
  const PartType* t = TypeOf(part);
  const int32_t state = part->state;
  const uint32_t ext = part->extFlags;
  bool found = false;
  // Steps through orientations and stops at the first that overlaps nothing and keeps any belt
  // valid. If the first two overlap and the third fits, Flip has been called three times.
  for (int32_t i = 0; i < kMaxOrientations && !found; ++i) {
    t->Flip(part, 15);
    part->startExtFlags = part->extFlags;
    found = !OverlapsOtherPart(part) && (!part->belt || BeltIsValid(part->belt));
  }
  if (!found) {
    // No orientation fits: the part keeps the one it had.
    part->state = state;
    part->extFlags = part->startExtFlags = ext;
    // Each try overwrote both flag words, so both are restored first; Flip with 0 then reapplies
    // that orientation without choosing a new one.
    t->Flip(part, 0);
  }
  UpdateDrawPosition(part);
}

void ReturnSelectedPartToBin() {
  Part* part = SelectedPart;
  if (!part) {
    EditAction = EDIT_NONE;
    return;
  }
  // Queued for redraw before anything is unhooked or moved, while the links and position still
  // describe what is on screen.
  InvalidateConnectors(part, 3);
  InvalidatePart(part, 3);
  // Belts and ropes are released from what they join and then deleted; they do not go through
  // MovePartToBin.
  if (IsConnector(part)) {
    if (part->type == 8)
      UnhookBelt(part);
    else
      DetachRope(part, 1);
    DeletePart(part);
    EditAction = EDIT_NONE;
    return;
  }
  if (IsPairType(part->type) && part->links[1]) {
    Part* partner = part->links[1];
    // Goal removal and deletion take no argument and work on SelectedPart, so the selection moves
    // to the partner and then back for the part itself.
    SelectedPart = partner;
    InvalidateConnectors(partner, 3);
    InvalidatePart(partner, 3);
    RemoveGoalOfSelectedPart();
    // Both link words: the rewind copies the start links back.
    partner->links[1] = partner->links[3] = nullptr;
    MovePartToBin(partner);
    DeleteSelectedPart();
    SelectedPart = part;
    RemoveGoalOfSelectedPart();
    part->links[1] = part->links[3] = nullptr;
  } else {
    RemoveGoalOfSelectedPart();
  }
  MovePartToBin(part);
  DeleteSelectedPart();
  EditAction = EDIT_NONE;
}

// In modes 1 and 6 the copy is a new part; in the others a part of the same type must be taken
// from the bin, so the copy is refused when the bin has none or the turn rules forbid a pick.
bool DuplicateSelectedPart() {
  Part* sel = SelectedPart;
  if (!sel) return false;
  const bool building = GameMode == 1 || GameMode == 6;
  Part* copy = nullptr;
  if (building) {
    if (FreePartCount() < kCopyReserve) {
      gEditorHooks.messageDialog(5, 7, 0, 0);
      return false;
    }
  } else {
    for (Part* p = BinPartList.next; p && !copy; p = p->next)
      if (p->type == sel->type && p != sel) copy = p;
    if (!copy || !gEditorHooks.mayPick()) return false;
  }
  GKPlaySound(kSoundCopy);
  // The pointer holds the copy by its middle: a shape of 40 by 30 gives an offset of (20, 15).
  CarryOffset = EditPoint{sel->shapeWidth / 2, sel->shapeHeight / 2};
  if (building) {
    copy = CreatePart(sel->type);
    if (!copy) return false;
  }
  const PartType* t = TypeOf(copy);
  copy->roleFlags &= ~PR_FIXED;
  copy->state = sel->state;
  // The mask drops bits 0x5042 and everything above the low 16, so flags of 0x0043 become 0x0001
  // in the copy.
  copy->extFlags = copy->startExtFlags = sel->extFlags & 0xAFBD;
  copy->width = sel->width;
  copy->height = sel->height;
  t->OnResize(copy);
  // Taken after OnResize, so any state it sets for the copied size is also the start state.
  copy->startState = copy->state;
  UpdateDrawPosition(copy);
  if (copy->type == 27 || copy->type == 127 || copy->type == 136) copy->value = sel->value;
  if (copy->type == 87) {
    if (sel->extra && EnsureExtraRecord(copy)) std::memcpy(copy->extra, sel->extra, sizeof(BallProperties));
    copy->weight = sel->weight;
  }
  t->SetShape(copy);
  SelectedPart = copy;
  EditAction = EDIT_CARRY;
  // A carried part stays in the bin list until it is put down, so a newly created copy is entered
  // there too.
  MovePartToBin(copy);
  gEditingHooks.layoutPartsBin(0);
  gEditorHooks.partPicked(copy);
  return true;
}

bool MayEditPart() {
  if (GameMode != 2) return true;
  Part* sel = SelectedPart;
  // Until a part has been changed in this turn, any may be edited. After that only the changed
  // part, the placed part, or the other half of a pair containing one of them qualifies.
  Part* changed = gEditorHooks.turnPart(TURN_CHANGED_PART);
  if (!sel || !changed) return true;
  Part* placed = gEditorHooks.turnPart(TURN_PLACED_PART);
  if (sel == changed || sel == placed) return true;
  return IsPairType(sel->type) && sel->links[1] && (sel->links[1] == changed || sel->links[1] == placed);
}

void RememberChangedPart() {
  if (GameMode != 2) return;
  // The first change of a turn is kept and later ones do not replace it. Editing the part placed
  // this turn does not use up the change.
  if (gEditorHooks.turnPart(TURN_CHANGED_PART)) return;
  if (SelectedPart == gEditorHooks.turnPart(TURN_PLACED_PART)) return;
  gEditorHooks.setTurnPart(TURN_CHANGED_PART, SelectedPart);
}

void EndTurnEdit() {
  if (GameMode != 2 || !SelectedPart || !gEditorHooks.turnTimeUp()) return;
  Part* part = SelectedPart;
  if (EditAction == EDIT_CARRY) {
    // A part being laid or one that cannot stand here goes back; any other is
    // put down where it is. A part merely hovered is left alone.
    if (IsConnector(part) || IsPairType(part->type) || OverlapsOtherPart(part)) {
      const int32_t earlier = EditAction;
      EditAction = EDIT_TO_BIN;
      ReturnSelectedPartToBin();
      DeleteSelectedPart();
      gEditingHooks.layoutPartsBin(0);
      // The restored carry has no part once SelectedPart is cleared below; the next
      // HandleEditPress then sets EDIT_NONE.
      EditAction = earlier;
    } else {
      // CarrySelectedPart puts a part down on a press, so one is supplied for the player.
      GKInput.buttons[0] = GK_BUTTON_PRESSED;
      CarrySelectedPart();
    }
  } else if (EditAction & EDIT_DRAGGING) {
    GKInput.buttons[0] = GK_BUTTON_PRESSED;
  }
  SelectedPart = nullptr;
}

void PlayfieldPointerPosition(int32_t& x, int32_t& y) { GetPlayfieldPointer(x, y); }

// The flag is ignored because the return tells connectors from other parts by type.
void ReturnPartToBinFromLoad(Part* part, bool) {
  SelectedPart = part;
  ReturnSelectedPartToBin();
}

// layoutPartsBin is not set here, so whatever was installed for it stays. Call this after
// ResetEditingHooks, which would overwrite these entries.
void InstallEditorHooks() {
  gEditingHooks.topmostPart = TopmostPart;
  gEditingHooks.drawPartSelection = DrawPartSelection;
  gEditingHooks.clearHover = ClearHoverState;
  gEditingHooks.handleEditPress = HandleEditPress;
  gEditingHooks.endTurnEdit = EndTurnEdit;
  gEditingHooks.mousePosition = PlayfieldPointerPosition;
  gEditingHooks.beltWheelUnderMouse = BeltWheelUnderCursor;
  gEditingHooks.returnPartToBin = ReturnPartToBinFromLoad;
  // The playfield's reset and the editing loop's selection clear the flag.
  ProgramLoopHooks.clearMachineModified = [] { MachineModified = 0; };
}

void ResetEditing() {
  SelectedPart = nullptr;
  EditAction = EDIT_NONE;
  CarryOffset = EditPoint{0, 0};
  RopeLayingPart = nullptr;
  MachineModified = 0;
  HoveredHandle = kNoHandle;
  SelectionStyle = -1;
  ConnectLineColour = -1;
  PickMode = PICK_ANY;
  SceneryDrawerOpen = 0;
  HoverTopPart = nullptr;
  ResetCarryHold();
}
