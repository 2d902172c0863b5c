// Carrying a part: following the pointer on the snapping grid, putting it
// down, laying belts and ropes, picking parts up and the keys of a carried
// part.
#include <cctype>
#include <memory>

#include "engine/core/hotspot.h"
#include "engine/core/input.h"
#include "engine/core/soundroute.h"
#include "engine/core/timer.h"
#include "game/machine/draw/drawhooks.h"
#include "game/machine/draw/machinedraw.h"
#include "game/machine/draw/redraw.h"
#include "game/machine/edit/edithandles.h"
#include "game/machine/edit/editing.h"
#include "game/machine/edit/editorhooks.h"
#include "game/machine/edit/picking.h"
#include "game/machine/edit/placement.h"
#include "game/machine/model/fixed.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/rope.h"

namespace {

// Sound numbers for GKPlaySound. kSoundPut also answers clicks that lay a belt or rope, even when
// the click is then refused.
constexpr int32_t kSoundFlip = 3608;
constexpr int32_t kSoundToBin = 3610;
constexpr int32_t kSoundPut = 3611;
constexpr int32_t kSoundRefused = 3620;
constexpr uint32_t kHoldMs = 500;
constexpr uint32_t kPartsBinHotspot = 64398;
constexpr int32_t kLineFree = 135, kLineTarget = 136;

std::unique_ptr<GKCountDownTimer> gHoldTimer;
// Set while a held button is being timed, so the countdown starts once per hold and not again in
// each frame.
bool gHoldStarted = false;
// The hold lasted the full kHoldMs, so the next release counts as a press.
bool gHeldLong = false;

bool Pressed() { return GKInput.buttons[0] & GK_BUTTON_PRESSED; }
bool IsPairType(int32_t type) { return type == 22 || type == 55; }
bool IsPulley(const Part* p) { return p && p->type == 7; }
const PartType* TypeOf(const Part* p) { return GetPartType(p->type); }

// Rounded down to a multiple of m (a power of two), also below 0.
int32_t FloorTo(int32_t v, int32_t m) { return v & ~(m - 1); }

// One axis of a carried part's position from the pointer.
int32_t SnapAxis(const Part* part, int32_t pointer, int32_t offset, int32_t scroll, int32_t size, int32_t limit,
                 bool vertical) {
  // The pointer less the grab offset, plus the scroll, is the position in playfield coordinates.
  const int32_t raw = Add(Sub(pointer, offset), scroll);
  if (part->roleFlags & PR_FREE_PLACE) {
    int32_t v = raw;
    // Four pixels stay inside at the near edge: with size 50, a v of -60 becomes -46, so the far
    // side stands at 4.
    if (Add(v, size) <= 4) v = 4 - size;
    if (v > limit) v = limit;
    return v;
  }
  const int32_t t = part->type;
  const int32_t grid = (t == 86 || t == 14 || t == 3 || t == 139) ? 8 : 16;
  int32_t v = FloorTo(raw, grid);
  // Parts stand at 8 within a 16 cell, four types at 3 vertically: raw 37 gives 32 + 8 = 40, or 35
  // for those types. On the 8 grid it gives plain 32.
  if (grid == 16) v += (vertical && (t == 57 || t == 88 || t == 97 || t == 98)) ? 3 : 8;
  // Goes back a whole cell instead of clamping, which keeps the part in step with the grid: with
  // limit 636, raw 645 gives 648 and then 632.
  if (v > limit) v -= grid;
  if (Add(v, size) <= 0) v += grid;
  return v;
}

void Shape(Part* p) {
  const PartType* t = TypeOf(p);
  if (t && t->SetShape) t->SetShape(p);
}

// Puts the carried part down where it stands.
void PutDown(Part* part, bool beltBroken) {
  // A pair part without its partner needs a record for it; without one the
  // part stays carried.
  Part* partner = nullptr;
  if (IsPairType(part->type) && !part->links[1]) {
    partner = CreatePart(part->type == 22 ? 55 : 22);
    if (!partner) {
      GKPlaySound(kSoundRefused);
      SelectionStyle = 2;
      return;
    }
  }
  GKPlaySound(kSoundPut);
  // The connectors are queued while the old belt still exists, before it may be deleted below.
  InvalidateConnectors(part, 3);
  if (beltBroken && part->belt && part->belt->beltPart) {
    Part* belt = part->belt->beltPart;
    // The belt is unhooked while its record still exists; only then is the part deleted.
    UnhookBelt(belt);
    DeletePart(belt);
  }
  MarkPartDirty(part, 2);
  // The spot is also kept as the start position.
  part->startX = part->x;
  part->startY = part->y;
  gEditorHooks.partPlaced(part);
  ReinsertPart(part);
  if (partner) {
    // Links are written in pairs, slot n together with n + 2; the rope code below does the same.
    part->links[1] = part->links[3] = partner;
    partner->links[1] = partner->links[3] = part;
    partner->x = part->x;
    partner->y = part->y;
    UpdateDrawPosition(partner);
    MovePartToBin(partner);
    // The partner becomes the carried part at once. It already has links[1], so putting it down
    // creates no further part and ends the carry.
    SelectedPart = partner;
    EditAction = EDIT_CARRY;
    SelectionStyle = 1;
  } else {
    EditAction = EDIT_NONE;
  }
  gEditingHooks.layoutPartsBin(0);
  GKDrawHotspots(kPartsBinHotspot, 0);
}

}  // namespace

// Drops the timer and both flags, so the next carry makes a new timer and times its first hold
// from the beginning.
void ResetCarryHold() {
  gHoldTimer.reset();
  gHoldStarted = gHeldLong = false;
}

// Runs once per frame of a carry. It first settles whether the button counts as pressed, then
// hands over to the belt, rope or drag code inside the playfield, or deals with the bin outside
// it.
void CarrySelectedPart() {
  Part* part = SelectedPart;
  if (!part) return;
  // A reference on purpose: the press made up below is written into the shared input, where
  // Pressed() finds it in LayBelt, LayRope and DragSelectedPart.
  int32_t& left = GKInput.buttons[0];
  if (!gHoldTimer) gHoldTimer = std::make_unique<GKCountDownTimer>(kHoldMs);
  if ((left & GK_BUTTON_HELD) && !gHoldStarted) {
    gHoldTimer->SetTime(kHoldMs);
    gHoldStarted = true;
  }
  if ((left & GK_BUTTON_HELD) && gHoldTimer->GetTime(0) == 0) gHeldLong = true;
  // After a long hold the release puts the part down.
  if (left == 0 && gHeldLong) left |= GK_BUTTON_PRESSED;
  // A press, real or made from a release, ends the timing; the next held frame starts a fresh 500
  // ms.
  if (left & GK_BUTTON_PRESSED) gHoldStarted = gHeldLong = false;

  if (gDrawHooks.playfieldContainsMouse()) {
    // DragSelectedPart replaces both values with the snapped position; belts and ropes keep -1.
    part->x = part->y = -1;
    if (part->type == 8) {
      LayBelt();
    } else if (IsRopeType(part->type)) {
      LayRope();
    } else {
      if (part->type == 127) SceneryDrawerOpen = 1;
      DragSelectedPart();
    }
    return;
  }
  if (Pressed()) {
    GKPlaySound(kSoundToBin);
    if (gEditorHooks.turnPart(TURN_PICKED_PART) == part) gEditorHooks.setTurnPart(TURN_PICKED_PART, nullptr);
    EditAction = EDIT_TO_BIN;
    ReturnSelectedPartToBin();
    EditAction = EDIT_NONE;
    gEditingHooks.layoutPartsBin(0);
  }
  // Read again, since the part picked up at the top may no longer be the selected one after its
  // return to the bin.
  part = SelectedPart;
  if (part && part->type != 8 && !IsRopeType(part->type)) {
    int32_t px, py;
    GKGetMousePos(PlayfieldBuffer(), &px, &py);
    const int32_t x = static_cast<int16_t>(Add(px, PlayfieldScrollX));
    const int32_t y = static_cast<int16_t>(Add(py, PlayfieldScrollY));
    // A negative position is pushed well out to -200: pointer 10 with scroll -30 gives -20 and so
    // -200.
    part->x = x < 0 ? -200 : x;
    part->y = y < 0 ? -200 : y;
    UpdateDrawPosition(part);
    InvalidateConnectors(part, 3);
  }
  if (part) InvalidatePart(part, 3);
}

// Moves the carried part for one frame. The key comes first because a resize changes the size used
// for snapping and overlap, and the old area is queued before the position changes.
void DragSelectedPart() {
  Part* part = SelectedPart;
  if (!part) return;
  HandleEditKey();
  InvalidatePart(part, 0);
  int32_t px, py;
  GetPointer(px, py);
  const GKRect area = PlayfieldRect();
  const int32_t limitX = area.w - 4, limitY = area.h - 4;
  part->x = SnapAxis(part, px, CarryOffset.x, PlayfieldScrollX, part->shapeWidth, limitX, false);
  part->y = SnapAxis(part, py, CarryOffset.y, PlayfieldScrollY, part->shapeHeight, limitY, true);
  UpdateDrawPosition(part);
  OrientPulleysAround(part);
  // Tested at the new position. A broken belt does not stop the part from being put down; PutDown
  // deletes the belt instead.
  const bool beltBroken = part->belt && !BeltIsValid(part->belt);
  if (part->roleFlags & PR_ATTACHABLE)
    AttachToHub();
  else if (part->roleFlags & PR_HUB)
    DetachFromHub(part);
  const bool press = Pressed();
  // Overlap is asked first, so a press over another part leaves the part carried.
  if (OverlapsOtherPart(part))
    SelectionStyle = 2;
  else if (press)
    PutDown(part, beltBroken);
  else
    SelectionStyle = 1;
  if (!press) {
    RedrawChangedPart(part);
    InvalidatePart(part, 0);
  }
}

// Applies one typed character to the selected part: plus or minus resizes it in steps of 16, X or
// Y flips it. A character of 0 means no key.
void HandleEditKey() {
  Part* part = SelectedPart;
  if (!part) return;
  const int32_t c = std::toupper(GKInput.character & 0xFF);
  if (!c) return;
  const PartType* t = TypeOf(part);
  if (!t) return;
  const int32_t type = part->type;
  // The longer side is the one resized, width on a tie, so 16 x 48 changes in height. The listed
  // types change in width whatever their shape.
  const bool alongWidth = part->width >= part->height || type == 2 || (type >= 99 && type <= 102) || type == 126;
  bool resized = false;
  if (c == '+' || c == '=') {
    if (alongWidth && part->width < t->maxWidth) {
      part->width += 16;
      resized = true;
    } else if (!alongWidth && part->height < t->maxHeight) {
      part->height += 16;
      resized = true;
    }
  } else if (c == '-') {
    // A part only shrinks while the pointer stays over what is left of it.
    int32_t px, py;
    GetPointer(px, py);
    // With drawX 100, no scroll and width 64, the pointer must be left of 148, the right edge
    // after shrinking.
    if (alongWidth && part->width > t->minWidth && px < part->drawX - PlayfieldScrollX + part->width - 16) {
      part->width -= 16;
      resized = true;
    } else if (!alongWidth && part->height > t->minHeight &&
               py < part->drawY - PlayfieldScrollY + part->height - 16) {
      part->height -= 16;
      resized = true;
    }
  } else if (c == 'X' || c == 'Y') {
    const bool mayH = part->flags & PF_MAY_FLIP_H, mayV = part->flags & PF_MAY_FLIP_V;
    const bool upright118 = type == 118 && part->width < part->height;
    // While type 118 is taller than wide, X does the vertical flip and Y does nothing.
    if (upright118) {
      if (c == 'X') {
        GKPlaySound(kSoundFlip);
        FlipSelectedV();
      }
    } else if (c == 'X' ? mayH : mayV) {
      GKPlaySound(kSoundFlip);
      // With both flips allowed, either key takes one step through the orientations instead of
      // mirroring on its own axis.
      if (mayH && mayV) {
        t->Flip(part, 15);
        part->startExtFlags = part->extFlags;
      } else if (c == 'X') {
        FlipSelectedH();
      } else {
        FlipSelectedV();
      }
    }
  }
  if (resized) {
    t->OnResize(part);
    UpdateDrawPosition(part);
    MarkPartDirty(part, 2);
    InvalidateConnectors(part, 3);
  }
}

// Lays a belt in two clicks: the first valid wheel becomes wheelA, the second wheelB, which
// completes the belt. Between them a line runs from wheel A to the pointer.
void LayBelt() {
  Part* belt = SelectedPart;
  BeltRecord* r = belt ? belt->belt : nullptr;
  if (!r) return;
  const bool ok = BeltIsValid(r);
  if (Pressed()) {
    GKPlaySound(kSoundPut);
    if (!ok) return;
    Part* w = BeltWheelUnderCursor();
    if (!w || !(w->extFlags & PX_BELT_WHEEL)) return;
    w->extFlags |= PX_BELT_ON;
    w->startExtFlags = w->extFlags;
    w->belt = r;
    r->beltPart = belt;
    if (r->wheelA) {
      r->wheelB = w;
      // The geometry needs both wheels, so it is computed only once wheelB is set.
      ComputeBeltGeometry(r);
      MarkPartDirty(belt, 2);
      gEditorHooks.partPlaced(belt);
      ReinsertPart(belt);
      EditAction = EDIT_NONE;
      // With nothing selected, CarrySelectedPart returns at once.
      SelectedPart = nullptr;
    } else {
      r->wheelA = w;
    }
    return;
  }
  if (r->wheelA) {
    const Part* a = r->wheelA;
    ConnectLineStart[0] = a->x + a->beltAnchorX;
    ConnectLineStart[1] = a->y + a->beltAnchorY;
    GetPlayfieldPointer(ConnectLineEnd[0], ConnectLineEnd[1]);
    ConnectLineColour = ok ? kLineTarget : kLineFree;
  }
}

// Lays a rope click by click from end A over pulleys to end B. RopeLayingPart is the last part
// reached; a pulley's links[1] leads back towards A and its links[0] on towards B, so A, pulley, E
// gives links[1] = A and links[0] = E.
void LayRope() {
  Part* rope = SelectedPart;
  RopeRecord* r = rope ? rope->ropes[0] : nullptr;
  if (!r) return;
  Part* c = RopeLayingPart;
  int32_t s = 0;
  Part* t = RopeTieUnderCursor(s, nullptr);
  const bool press = Pressed();
  const int32_t slotA = r->slotA == 1 ? 1 : 0;

  if (press && r->endA && IsPulley(c) && t == c) {
    // The pulley comes off the rope again.
    GKPlaySound(kSoundPut);
    // The part before the pulley becomes the last one reached, so each such click takes one pulley
    // off.
    Part* p = c->links[1];
    RopeLayingPart = p;
    if (p) {
      InvalidateConnectors(p, 3);
      InvalidatePart(p, 3);
      MarkPartDirty(p, 2);
      // Only the link towards the pulley goes: an end part's other tie slot
      // may hold another rope.
      if (IsPulley(p)) {
        p->links[0] = p->links[2] = nullptr;
      } else {
        p->links[slotA] = p->links[slotA + 2] = nullptr;
      }
    }
    c->links[1] = c->links[3] = nullptr;
    c->ropes[1] = nullptr;
    OrientPulleysAround(p);
    UpdateRopePoints(r);
    MarkPartDirty(rope, 2);
    return;
  }
  // The rope may not return to end A or tie again to the part it has just reached.
  if (t && (t == r->endA || (t == c && r->endA))) t = nullptr;
  if (t && r->endA) {
    // If the rope in the other slot already has this end A as one of its ends, a second rope
    // between the same two parts is refused.
    const RopeRecord* other = t->ropes[1 - s];
    if (other && (other->endA == r->endA || other->endB == r->endA)) t = nullptr;
  }
  if (!press) {
    if (!r->endA || !c) return;
    if (IsPulley(c)) {
      // A pulley turns towards the pointer; the old state and tie point are kept so that it is
      // queued only when it really changed.
      const int32_t state = c->state, tx = c->tiePoints[0][0], ty = c->tiePoints[0][1];
      OrientPulley(c);
      if (c->state != state || c->tiePoints[0][0] != tx || c->tiePoints[0][1] != ty) {
        InvalidatePart(c, 3);
        MarkPartDirty(c, 2);
      }
    }
    const int32_t slot = IsPulley(c) ? 1 : slotA;
    ConnectLineStart[0] = c->x + c->tiePoints[slot][0];
    ConnectLineStart[1] = c->y + c->tiePoints[slot][1];
    GetPlayfieldPointer(ConnectLineEnd[0], ConnectLineEnd[1]);
    ConnectLineColour = t ? kLineTarget : kLineFree;
    return;
  }
  GKPlaySound(kSoundPut);
  if (!t) return;
  if (r->endA) {
    if (!c) return;
    if (IsPulley(c)) {
      c->links[0] = c->links[2] = t;
      InvalidatePart(c, 3);
      MarkPartDirty(c, 2);
    } else {
      c->links[slotA] = c->links[slotA + 2] = t;
    }
    UpdateRopePoints(r);
    MarkPartDirty(rope, 2);
    if (IsPulley(t)) {
      t->links[1] = t->links[3] = c;
      t->ropes[1] = r;
      if (IsPulley(c)) OrientPulley(c);
      RopeLayingPart = t;
    } else {
      t->links[s] = t->links[s + 2] = c;
      t->ropes[s] = r;
      // Setting end B finishes the rope; a pulley only becomes the next RopeLayingPart.
      r->endB = r->startEndB = t;
      r->slotB = r->startSlotB = static_cast<int8_t>(s);
      if (IsPulley(c)) OrientPulley(c);
      gEditorHooks.partPlaced(rope);
      ReinsertPart(rope);
      EditAction = EDIT_NONE;
      SelectedPart = nullptr;
      RopeLayingPart = nullptr;
    }
  } else {
    // A rope cannot begin at a pulley.
    if (IsPulley(t)) return;
    t->ropes[s] = r;
    r->endA = r->startEndA = t;
    r->slotA = r->startSlotA = static_cast<int8_t>(s);
    RopeLayingPart = t;
  }
  Shape(t);
  InvalidatePart(t, 3);
  MarkPartDirty(t, 2);
}

void PickUpSelectedPart() {
  Part* part = SelectedPart;
  if (!part) return;
  int32_t px, py;
  GetPlayfieldPointer(px, py);
  // Keeps the grabbed spot under the pointer: pointer 130 on a part at 100 gives 30, which
  // SnapAxis subtracts again.
  CarryOffset = EditPoint{Sub(px, part->x), Sub(py, part->y)};
  InvalidateConnectors(part, 3);
  InvalidatePart(part, 3);
  if (part->type == 8) {
    BeltRecord* r = part->belt;
    // Wheel A is remembered across UnhookBelt and hooked up again, so only the second end comes
    // loose and LayBelt waits for its second click.
    Part* keep = r ? r->wheelA : nullptr;
    UnhookBelt(part);
    if (r && keep) {
      r->wheelA = keep;
      keep->extFlags |= PX_BELT_ON;
      keep->startExtFlags |= PX_BELT_ON;
      keep->belt = r;
    }
  } else if (IsRopeType(part->type)) {
    RopeRecord* r = part->ropes[0];
    // The part before end B in the chain is where laying goes on. It is read before DetachRope
    // changes the rope.
    RopeLayingPart = (r && r->endB) ? r->endB->links[r->slotB == 1 ? 1 : 0] : nullptr;
    DetachRope(part, 0);
  } else {
    MovePartToBin(part);
  }
  EditAction = EDIT_CARRY;
}
