/*
 * Keeps the hint notes lying on the playfield and lets the player select, open, turn, drag and
 * delete them. A slot is in use when its text is not empty, and used slots are kept packed from 0,
 * which Show, Hide and Remove rely on. Markers store playfield positions, while their hotspots
 * hold the same positions less the scroll, so UpdateHotspots must follow a change of either.
 * Hovering selects a marker through HintMarkerInput, and a press on the selected one is sorted by
 * HitTestSelected. DragSelected runs its own frame loop until the marker is dropped.
 */
#include "game/machine/edit/hintmarkers.h"

#include <algorithm>
#include <cstring>

#include "engine/core/input.h"
#include "engine/core/soundroute.h"
#include "engine/graphics/bitmaptable.h"
#include "engine/graphics/buffer.h"
#include "engine/interface/focus.h"
#include "game/framework/loop_hooks.h"
#include "game/framework/profile.h"
#include "game/framework/program_loop.h"
#include "game/framework/screens.h"
#include "game/machine/draw/drawhooks.h"
#include "game/machine/draw/machinedraw.h"
#include "game/machine/draw/redraw.h"
#include "game/machine/edit/edithandles.h"
#include "game/machine/edit/editing.h"
#include "game/machine/edit/editorhooks.h"
#include "game/machine/edit/selectionframe.h"
#include "game/machine/files/filehooks.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/sim/runhooks.h"

HintMarker HintMarkerTable::markers[kHintMarkers];
int32_t HintMarkerTable::count = 0;
int32_t HintMarkerTable::dragging = 0;
int32_t HintMarkerTable::dropX = 0;
int32_t HintMarkerTable::dropY = 0;
uint8_t HintMarkerTable::shown = 0;
// Points at the hotspot inside a table slot, so it must be moved or cleared when the slots shift.
GKHotspot* HintMarkerTable::selected = nullptr;

namespace {

constexpr int32_t kSoundOpen = 3611, kSoundTurn = 3608, kSoundDelete = 3610;
constexpr int32_t kCodeBody = 1, kCodeTurn = 4, kCodeOpen = 32, kCodeDelete = 64;
constexpr int32_t kHandleRoom = 36;
constexpr int32_t kGrabX = 22, kGrabY = 21;
constexpr uint32_t kShownHelpFirstDrag = 0x04;

bool Building() { return GameMode == 1 || GameMode == 6; }
bool HasText(int32_t i) { return HintMarkerTable::markers[i].text[0] != 0; }

void QueueHotspot(const GKHotspot& h, int32_t kind) { AddDirtyRect(GKRect(h.x, h.y, h.w, h.h), kind); }

void SetText(HintMarker& m, const char* text) {
  // Clearing first and copying at most kHintTextSize - 1 characters leaves a terminator even when
  // a long text is cut.
  std::memset(m.text, 0, sizeof(m.text));
  if (text) std::strncpy(m.text, text, kHintTextSize - 1);
}

// The second press of a double click counts as a press too.
bool LeftPressed() { return GKInput.buttons[0] & (GK_BUTTON_PRESSED | GK_BUTTON_DOUBLE); }

// The turn order is 0, 1, 3, 2 and back to 0, changing one bit at a time; any other value restarts
// at 0.
int32_t NextOrientation(int32_t o) {
  switch (o) {
    case 0: return 1;
    case 1: return 3;
    case 3: return 2;
    default: return 0;
  }
}

}  // namespace

// Compares addresses, so null or a hotspot outside the table gives -1.
int32_t HintMarkerTable::SlotOf(const GKHotspot* hotspot) {
  for (int32_t i = 0; i < kHintMarkers; ++i)
    if (&markers[i].hotspot == hotspot) return i;
  return -1;
}

void HintMarkerTable::ActivateMarker(int32_t index) {
  if (index < 0 || index >= kHintMarkers) return;
  HintMarker& m = markers[index];
  GKHotspot& h = m.hotspot;
  // A registered hotspot is taken out under its old id and group before those fields are
  // rewritten.
  if (h.IsRegistered()) GKRemoveHotspot(h.id, h.group);
  // The id encodes the slot, and Remove subtracts the same base to find it again.
  h.id = kHintMarkerFirstId + static_cast<uint32_t>(index);
  h.group = kHintMarkerGroup;
  // From playfield to view: a marker at 500 with a scroll of 120 gets its hotspot at 380.
  h.x = m.x - PlayfieldScrollX;
  h.y = m.y - PlayfieldScrollY;
  h.w = kHintMarkerW;
  h.h = kHintMarkerH;
  h.buffer = gDrawHooks.playfieldBuffer();
  h.cursorId = 0;
  h.redrawCount = 0;
  h.kind = m.orientation;
  h.flags = GK_HOT_TRACK_ALWAYS;
  h.drawCallback = DrawHintMarker;
  h.trackCallback = HintMarkerInput;
  GKAddHotspot(&h);
  // Counts every call, so a slot may be activated only once between being emptied and filled
  // again; Add and Read keep to this.
  ++count;
  if (Building()) MachineModified = 1;
}

void HintMarkerTable::UpdateHotspots() {
  GKBuffer* buffer = gDrawHooks.playfieldBuffer();
  for (HintMarker& m : markers) {
    m.hotspot.buffer = buffer;
    m.hotspot.x = m.x - PlayfieldScrollX;
    m.hotspot.y = m.y - PlayfieldScrollY;
    m.hotspot.kind = m.orientation;
  }
}

// Orientations survive a clear: Read overwrites those it fills, and ResetHintMarkers zeroes them
// all.
void HintMarkerTable::Clear() {
  for (HintMarker& m : markers) {
    if (m.hotspot.IsRegistered()) GKRemoveHotspot(m.hotspot.id, m.hotspot.group);
    m.x = m.y = 0;
    std::memset(m.text, 0, sizeof(m.text));
  }
  count = 0;
  shown = 0;
  selected = nullptr;
}

void HintMarkerTable::Read(const HintBlock& block) {
  Clear();
  // Used slots first, in file order: a slot left empty in the file closes up.
  int32_t slot = 0;
  for (const HintMarkerData& d : block.markers) {
    if (!d.text[0]) continue;
    HintMarker& m = markers[slot];
    m.x = d.x;
    m.y = d.y;
    // Keeps the value within the four orientations; 6 becomes 2.
    m.orientation = d.orientation & 3;
    std::memcpy(m.text, d.text, sizeof(m.text));
    // The copied text may fill its whole field, so the last byte is forced to end it.
    m.text[kHintTextSize - 1] = 0;
    ActivateMarker(slot++);
  }
  // In series 0 and 1 the hints are visible from the start; in the others they stay hidden until
  // something shows them.
  const int32_t series = UserProfile::GetCurrentSeries();
  if (series == 0 || series == 1)
    Show(0);
  else
    Hide();
}

void HintMarkerTable::Write(HintBlock& block) {
  ClearHintBlock(block);
  for (int32_t i = 0; i < kHintMarkers; ++i) {
    const HintMarker& m = markers[i];
    // Slots keep their index in the block, empty ones included; only those with text are counted.
    HintMarkerData& d = block.markers[i];
    d.x = m.x;
    d.y = m.y;
    d.orientation = m.orientation;
    std::memcpy(d.text, m.text, sizeof(d.text));
    d.text[kHintTextSize - 1] = 0;
    if (d.text[0]) ++block.count;
  }
}

// Takes view coordinates and adds the scroll. The first empty slot is used, which keeps the table
// packed; an empty text or a full table gives -1.
int32_t HintMarkerTable::Add(int32_t x, int32_t y, const char* text) {
  if (!text || !*text) return -1;
  for (int32_t i = 0; i < kHintMarkers; ++i) {
    if (HasText(i)) continue;
    HintMarker& m = markers[i];
    m.x = x + PlayfieldScrollX;
    m.y = y + PlayfieldScrollY;
    SetText(m, text);
    ActivateMarker(i);
    return i;
  }
  return -1;
}

int32_t HintMarkerTable::Remove(uint32_t id) {
  if (id < kHintMarkerFirstId || id >= kHintMarkerFirstId + kHintMarkers) return 0;
  int32_t i = static_cast<int32_t>(id - kHintMarkerFirstId);
  if (!HasText(i)) return 0;
  // The selection stays on its marker while the later ones move down.
  int32_t selectedSlot = SlotOf(selected);
  // With the selection in slot 3 and slot 1 removed, the index becomes 2, where that same note
  // ends up after the shift.
  if (selectedSlot == i)
    selected = nullptr;
  else if (selectedSlot > i)
    --selectedSlot;
  QueueHotspot(markers[i].hotspot, 1);
  // Only the contents move down. Hotspots stay with their slots, so the last used slot is the one
  // emptied and unregistered, and UpdateHotspots then gives the others their new positions.
  while (i < kHintMarkers - 1 && HasText(i + 1)) {
    HintMarker& to = markers[i];
    const HintMarker& from = markers[i + 1];
    to.x = from.x;
    to.y = from.y;
    to.orientation = from.orientation;
    std::memcpy(to.text, from.text, sizeof(to.text));
    ++i;
  }
  HintMarker& last = markers[i];
  std::memset(last.text, 0, sizeof(last.text));
  if (last.hotspot.IsRegistered()) GKRemoveHotspot(last.hotspot.id, last.hotspot.group);
  --count;
  UpdateHotspots();
  // The pointer still names the old slot, so it is set again from the adjusted index.
  if (selected) selected = selectedSlot >= 0 && selectedSlot < count ? &markers[selectedSlot].hotspot : nullptr;
  if (count == 0) shown = 0;
  return 1;
}

int32_t HintMarkerTable::DeleteSelected() {
  if (!selected) return 0;
  // Only the answer 1 deletes; the second button, or a dialog that could not be shown, leaves the
  // marker.
  if (AskGameText(4, 0, 0, 10, 0, 1) != 1) return 0;
  Remove(selected->id);
  MachineModified = 1;
  selected = nullptr;
  return 1;
}

void HintMarkerTable::InvalidateSelected(int32_t flags) {
  if (!selected) return;
  // Widened by the handle room on each side so the handles are redrawn too: a width of 40 at x 100
  // gives 112 starting at 64.
  const GKRect r(selected->x - kHandleRoom, selected->y - kHandleRoom, selected->w + 2 * kHandleRoom,
                 selected->h + 2 * kHandleRoom);
  if (flags & 1) AddDirtyRect(r, 1);
  if (flags & 2) AddDirtyRect(r, 2);
}

void HintMarkerTable::Show(int32_t redrawCount) {
  for (int32_t i = 0; i < kHintMarkers && HasText(i); ++i) {
    markers[i].hotspot.flags &= ~GK_HOT_DISABLED;
    markers[i].hotspot.redrawCount = redrawCount;
    shown = 1;
  }
  // With no markers at all, nothing counts as shown, whatever was asked.
  if (!HasText(0)) shown = 0;
}

void HintMarkerTable::Hide() {
  for (int32_t i = 0; i < kHintMarkers && HasText(i); ++i) {
    markers[i].hotspot.flags |= GK_HOT_DISABLED;
    // The area is queued because DrawHintMarker skips disabled hotspots, and the old picture has
    // to be painted over.
    QueueHotspot(markers[i].hotspot, 1);
    shown = 0;
  }
}

// The pointer leads into the table, so it shows later changes of that slot, including notes moved
// into it by Remove.
const char* HintMarkerTable::GetSelectedText() {
  const int32_t i = SlotOf(selected);
  return i >= 0 ? markers[i].text : nullptr;
}

int32_t HintMarkerTable::HitTestSelected() {
  // A pointer off the playfield gives 0 but keeps the selection, unlike a miss within the
  // playfield below.
  if (!selected || !gDrawHooks.playfieldContainsMouse()) return 0;
  const int32_t x = selected->x, y = selected->y, w = selected->w, h = selected->h;
  int32_t mx = 0, my = 0;
  GKGetMousePos(selected->buffer, &mx, &my);
  int32_t code = 0;
  // Delete sits off the upper left corner and turn off the lower left, in the building modes only.
  // For a marker at (200, 100), the pointer at (180, 80) gives delete there and falls through to
  // the body code in other modes.
  if (Building()) {
    HoveredHandle = kNoHandle;
    if (x - kHandleRoom < mx && mx < x && y - kHandleRoom < my && my < y) {
      code = kCodeDelete;
      HoveredHandle = 7;
    }
    if (x - kHandleRoom < mx && mx < x && y + h < my && my < y + h + kHandleRoom) {
      code = kCodeTurn;
      HoveredHandle = 4;
      MachineModified = 1;
    }
  }
  if (x + w < mx && mx < x + w + kHandleRoom && y + h < my && my < y + h + kHandleRoom) {
    code = kCodeOpen;
    HoveredHandle = 9;
  }
  // Tested last, so it takes what the handles left over, including the margin around the marker;
  // leaving this area drops the selection.
  if (!code && x - kHandleRoom < mx && mx < x + 80 && y - kHandleRoom < my && my < y + 79) {
    code = kCodeBody;
    HoveredHandle = kNoHandle;
  }
  if (!code) selected = nullptr;
  return code;
}

void HintMarkerTable::DrawSelection() {
  if (!selected || DialogDepth != 0) return;
  GKRect r(selected->x, selected->y, selected->w, selected->h);
  // While dragging, the frame has its own style and no handles are drawn.
  DrawSelectionFrame(r, dragging ? 1 : 0);
  if (!dragging) {
    gDrawHooks.pushPlayfieldClip(true);
    DrawEditHandles(Building() ? 0x4C : 0, r);
    gDrawHooks.popPlayfieldClip();
    InvalidateSelected(2);
  }
}

void HintMarkerTable::PlaySelectedVoice(int32_t delay) {
  const int32_t i = SlotOf(selected);
  if (i < 0) return;
  if (GameMode != 1 && GameMode != 6 && GameMode != 8) {
    if (delay == 0) gEditorHooks.stopVoice();
    // The clip group follows the slot and the item follows the level: slot 1 in series 2, level 5
    // asks for group 3, item 205. Modes 1, 6 and 8 use one fixed clip instead, and only without a
    // delay.
    gEditorHooks.queueVoiceClip(i + 2, UserProfile::GetCurrentSeries() * 100 + UserProfile::GetLevelNumberInSeries(),
                                delay);
  } else if (delay == 0 && markers[i].text[0]) {
    gEditorHooks.queueVoiceClip(12, 4, 0);
  }
}

void HintMarkerTable::DragSelected(bool warp) {
  const int32_t slot = SlotOf(selected);
  if (slot < 0) return;
  HintMarker& m = markers[slot];
  GKHotspot& h = m.hotspot;
  if (!shown) Show(1);
  // The help clip is queued once per profile, one second after the first drag begins.
  if (!(Profile.shownHelpFlags & kShownHelpFirstDrag)) {
    Profile.shownHelpFlags |= kShownHelpFirstDrag;
    gEditorHooks.queueVoiceClip(12, 1, 1000);
  }
  dragging = 1;
  MachineModified = 1;
  // Without this wait, the press that started the drag could end it in the first frame.
  WaitForInputRelease();
  // Brings the pointer to the grab point. A marker at (0, 0) is left out, and goes to the pointer
  // instead.
  if (warp && (m.x != 0 || m.y != 0)) GKMovePointerToHotspot(h.id, kGrabX, kGrabY);
  GKBuffer* buffer = h.buffer;
  int32_t mx = 0, my = 0;
  GKGetMousePos(buffer, &mx, &my);
  h.x = mx - kGrabX;
  h.y = my - kGrabY;
  InvalidateSelected(3);
  const int32_t maxX = buffer ? buffer->GetWidth() - kHintMarkerW : 0;
  const int32_t maxY = buffer ? buffer->GetHeight() - (kHintMarkerH) : 0;
  ProgramLoop* loop = CurrentProgramLoop;
  int32_t downX = h.x + kGrabX, downY = h.y + kGrabY;
  bool downInside = false;
  while (loop) {
    gDrawHooks.pushPlayfieldClip(false);
    loop->BeginFrame(20);
    ProgramLoopHooks.updateVoiceQueue();
    ProgramLoopHooks.serviceSounds();
    GKGetMousePos(buffer, &mx, &my);
    const bool inside = gDrawHooks.playfieldContainsMouse();
    if (LeftPressed()) {
      downX = mx;
      downY = my;
      downInside = inside;
      break;
    }
    // Outside the playfield the marker rests at its last inside position; inside, it is held short
    // of the right and bottom edges.
    if (inside) {
      h.x = std::min(mx - kGrabX, maxX);
      h.y = std::min(my - kGrabY, maxY);
    }
    InvalidateSelected(3);
    GKSetCursor(5, 1);
    RedrawPlayfield();
    loop->EndFrame();
  }
  // A press inside drops the marker at the press point, one outside at the last position followed.
  // The same limits then apply, since the press point has not been through them.
  int32_t x = downInside ? downX - kGrabX : h.x, y = downInside ? downY - kGrabY : h.y;
  x = std::min(x, maxX);
  y = std::min(y, maxY);
  dropX = x;
  dropY = y;
  m.x = x + PlayfieldScrollX;
  m.y = y + PlayfieldScrollY;
  h.x = x;
  h.y = y;
  MachineModified = 1;
  // Waits again so that the dropping press is not taken as a click on the marker under it.
  WaitForInputRelease();
  dragging = 0;
}

void DrawHintMarker(GKHotspot* hotspot) {
  if (!hotspot || (hotspot->flags & GK_HOT_DISABLED) || RunState == RUN_RUNNING) return;
  GKBuffer* buffer = gDrawHooks.playfieldBuffer();
  hotspot->buffer = buffer;
  if (!buffer || !HandlesTable) return;
  gDrawHooks.pushPlayfieldClip(true);
  // The upper orientation bit picks the picture and the lower one is passed as the drawing flag: 3
  // draws picture 46 with flag 1.
  const int32_t o = hotspot->kind & 3;
  buffer->Prepare(0);
  buffer->DrawFromTable(HandlesTable, o < 2 ? 45 : 46, hotspot->x, hotspot->y, static_cast<uint32_t>(o & 1));
  buffer->Finish(0);
  gDrawHooks.popPlayfieldClip();
}

uint32_t HintMarkerInput(GKHotspot* hotspot, uint32_t state) {
  if (DialogDepth != 0 || GetProgramLoopType() != 1 || state == GK_TRACK_LOST) return state;
  // Nothing reacts while the machine runs.
  if (RunState == RUN_RUNNING) return state;
  if (!gDrawHooks.playfieldContainsMouse()) state &= ~GK_TRACK_OVER;
  GKHotspot*& selected = HintMarkerTable::selected;
  // A press acts only on a marker already selected by hovering. Should the hit test miss, it
  // clears the selection and the state goes back unconsumed.
  if (LeftPressed() && selected == hotspot) {
    switch (HintMarkerTable::HitTestSelected()) {
      case kCodeBody:
      case kCodeOpen:
        GKPlaySound(kSoundOpen);
        if (Building())
          gEditorHooks.runHintMake();
        else
          gEditorHooks.runHints();
        return state | GK_TRACK_CONSUMED;
      case kCodeTurn: {
        GKPlaySound(kSoundTurn);
        const int32_t slot = HintMarkerTable::SlotOf(hotspot);
        HintMarker& m = HintMarkerTable::markers[slot];
        m.orientation = NextOrientation(m.orientation);
        hotspot->kind = m.orientation;
        HintMarkerTable::InvalidateSelected(2);
        return state | GK_TRACK_CONSUMED;
      }
      case kCodeDelete:
        GKPlaySound(kSoundDelete);
        // Queued before the deletion, since nothing is selected afterwards and the call would do
        // nothing.
        HintMarkerTable::InvalidateSelected(2);
        HintMarkerTable::DeleteSelected();
        return state | GK_TRACK_CONSUMED;
      default:
        return state;
    }
  }
  if ((state & GK_TRACK_OVER) && !SelectedPart) {
    // A neighbour takes over only when the pointer has left the selected marker and its handles,
    // so overlapping markers do not steal the selection. A selected part keeps markers from being
    // selected at all.
    if (selected != hotspot && HintMarkerTable::HitTestSelected() == 0) {
      selected = hotspot;
      HintMarkerTable::InvalidateSelected(3);
      return state | GK_TRACK_CONSUMED;
    }
  }
  if (selected == hotspot) {
    // Comes before the hit test, which may clear the selection and leave the old frame without a
    // redraw.
    HintMarkerTable::InvalidateSelected(3);
    HintMarkerTable::HitTestSelected();
  }
  return state;
}

void OpenHintPrompt() { gEditorHooks.runHintMake(); }

void InstallHintMarkerHooks() {
  gFileHooks.hintsRead = HintMarkerTable::Read;
  gFileHooks.hintsForWrite = HintMarkerTable::Write;
  gFileHooks.clearHints = HintMarkerTable::Clear;
  gRunHooks.hintMarkersShown = HintMarkerTable::IsShown;
  gRunHooks.hintMarkerSelected = HintMarkerTable::HasSelectedMarker;
  // Zero hides the markers; any other value shows them and becomes their redraw count.
  gRunHooks.showHintMarkers = [](int32_t state) {
    if (state)
      HintMarkerTable::Show(state);
    else
      HintMarkerTable::Hide();
  };
  gDrawHooks.drawHintSelection = HintMarkerTable::DrawSelection;
}

void ResetHintMarkers() {
  HintMarkerTable::Clear();
  for (HintMarker& m : HintMarkerTable::markers) m.orientation = 0;
  HintMarkerTable::dragging = 0;
  HintMarkerTable::dropX = HintMarkerTable::dropY = 0;
}
