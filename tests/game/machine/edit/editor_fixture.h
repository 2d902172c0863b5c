// A playfield for editor tests: the demo part types plus connectors (ropes,
// pulleys, belts and gears with the set-up their behaviours give them), a
// 16-bit buffer with the playfield control over it and the playfield region
// attached, the editor's hooks installed, spies on sounds, message dialogs and
// the turn record. The pointer and buttons are written into the latched input
// state directly; editing_input_test.cpp drives them through the back end.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/hotspot.h"
#include "engine/core/input.h"
#include "engine/core/memory.h"
#include "engine/core/timer.h"
#include "engine/graphics/buffer.h"
#include "game/machine/edit/edithandles.h"
#include "game/machine/edit/editing.h"
#include "game/machine/edit/editorhooks.h"
#include "game/machine/machinehooks.h"
#include "game/machine/draw/machinedraw.h"
#include "game/machine/model/partlist.h"
#include "game/machine/edit/picking.h"
#include "game/machine/edit/placement.h"
#include "game/machine/draw/playfieldregion.h"
#include "game/machine/draw/redraw.h"
#include "game/machine/sim/rope.h"
#include "game/machine/edit/selectionframe.h"
#include "pf/headless.h"
#include "tests/support/machine/machine_fixture.h"

namespace editor_fixture {

// What the spies saw, one line per event.
inline std::vector<std::string>& Dialogs() {
  static std::vector<std::string> log;
  return log;
}

// A turn record for two-player tests.
struct TurnRecord {
  Part* parts[3] = {};
  bool timeUp = false;
  bool mayPick = true;
};
inline TurnRecord& Turn() {
  static TurnRecord turn;
  return turn;
}

inline int32_t RopeSetup(Part* p) {
  if (!p) return 1;
  p->ropes[0] = static_cast<RopeRecord*>(GKAlloc(sizeof(RopeRecord), GK_ALLOC_ZERO));
  if (!p->ropes[0]) return 0;
  p->ropes[0]->owner = p;
  return 1;
}
inline int32_t PulleySetup(Part* p) {
  if (!p) return 1;
  p->tiePoints[0][0] = 0;
  p->tiePoints[0][1] = 8;
  p->tiePoints[1][0] = 15;
  p->tiePoints[1][1] = 8;
  return RopeSetup(p);
}
inline int32_t BeltSetup(Part* p) {
  if (!p) return 1;
  p->belt = static_cast<BeltRecord*>(GKAlloc(sizeof(BeltRecord), GK_ALLOC_ZERO));
  if (!p->belt) return 0;
  p->belt->beltPart = p;
  return 1;
}
inline int32_t GearSetup(Part* p) {
  if (!p) return 1;
  p->beltAnchorX = p->beltAnchorY = 16;
  p->beltRadius = 10;
  return 1;
}
// Wall pieces keep the rectangle of their placed size as their outline.
inline void WallShape(Part* p) { machine_fixture::SetBoxOutline(p); }

class EditorTest : public ::testing::Test {
 protected:
  // The playfield control's rectangle in the buffer; its position is the
  // scroll (buffer x = playfield x - PlayfieldScrollX).
  static constexpr int32_t kRegionW = 640, kRegionH = 400;

  void SetUp() override {
    pf::headless::Reset();
    ResetAll();
    machine_fixture::InstallDemoTypes();
    for (int32_t t : {22, 55}) {
      machine_fixture::InstallPartAnim(t, {PartRect{0, 0, 32, 16}});
      machine_fixture::InstallPartType(machine_fixture::TypeWithOutline(t, 0, 0, 0, 0, 32, 16, machine_fixture::Box(32, 16)));
    }
    machine_fixture::InstallPartAnim(97, {PartRect{0, 0, 48, 38}});
    PartTypeTable[10]->Setup = RopeSetup;
    PartTypeTable[76]->Setup = RopeSetup;
    PartTypeTable[7]->Setup = PulleySetup;
    PartTypeTable[8]->Setup = BeltSetup;
    PartTypeTable[14]->Setup = GearSetup;
    PartTypeTable[1]->SetShape = WallShape;
    buffer = std::make_unique<GKBuffer>(800, 600, 16, true);
    UseRegion(GKRect(0, 0, kRegionW, kRegionH));
  }

  void TearDown() override {
    ResetAll();
    GKRemoveHotspot(kPlayfieldControlId, 0);
    buffer.reset();
  }

  void ResetAll() {
    machine_fixture::ResetMachine();
    ResetEditorHooks();
    ResetEditing();
    ResetSelectionFrame();
    PlayfieldRegion::Reset();
    ReleaseEraseRects();
    GKResetHotspots();
    GKResetInputState();
    GKResetGameClock();
    GKResetCurrentBuffer();
    Dialogs().clear();
    Turn() = TurnRecord{};
    InstallEditorHooks();
    gEditorHooks.messageDialog = [](int32_t g, int32_t i, int32_t bg, int32_t bi) {
      Dialogs().push_back("message " + std::to_string(g) + "/" + std::to_string(i) + " button " +
                          std::to_string(bg) + "/" + std::to_string(bi));
    };
    gEditorHooks.runInfoPart = [](Part* p) { Dialogs().push_back("info " + std::to_string(p->type)); };
    gEditorHooks.runProgPartDialog = [](Part* p) { Dialogs().push_back("program " + std::to_string(p->type)); };
    gEditorHooks.runSolutionDialog = [](Part* p) { Dialogs().push_back("goals " + std::to_string(p->type)); };
    gEditorHooks.turnPart = [](int32_t which) { return Turn().parts[which]; };
    gEditorHooks.setTurnPart = [](int32_t which, Part* p) { Turn().parts[which] = p; };
    gEditorHooks.turnTimeUp = [] { return Turn().timeUp; };
    gEditorHooks.mayPick = [] { return Turn().mayPick; };
    gEditorHooks.partPicked = [](Part* p) {
      if (!Turn().parts[TURN_PICKED_PART]) Turn().parts[TURN_PICKED_PART] = p;
    };
    gEditorHooks.partPlaced = [](Part* p) {
      if (!Turn().parts[TURN_PLACED_PART] && p == Turn().parts[TURN_PICKED_PART]) {
        Turn().parts[TURN_PLACED_PART] = p;
        Turn().parts[TURN_PICKED_PART] = nullptr;
      }
    };
  }

  // The playfield control over `rect` of the buffer, attached as the region.
  void UseRegion(const GKRect& rect) {
    GKRemoveHotspot(kPlayfieldControlId, 0);
    playfield.x = rect.x;
    playfield.y = rect.y;
    playfield.w = rect.w;
    playfield.h = rect.h;
    playfield.id = kPlayfieldControlId;
    playfield.buffer = buffer.get();
    playfield.notifyCallback = [](uint32_t, uint32_t result) { return result; };
    GKAddHotspot(&playfield);
    InitPlayfieldRegion(kPlayfieldControlId);
    PlayfieldScrollX = -rect.x;
    PlayfieldScrollY = -rect.y;
  }

  // The latched pointer in playfield coordinates, with button words and keys.
  void Pointer(int32_t x, int32_t y, int32_t left = 0, int32_t right = 0, int32_t key = 0, int32_t character = 0) {
    GKInput.buffer = buffer.get();
    GKInput.mouseX = x - PlayfieldScrollX;
    GKInput.mouseY = y - PlayfieldScrollY;
    GKInput.buttons[0] = left;
    GKInput.buttons[1] = right;
    GKInput.virtualKey = key;
    GKInput.character = character;
  }
  // One editing frame at the pointer: the per-frame resets, the editing step,
  // the end-of-turn check and the previous-state copy.
  void Edit(int32_t x, int32_t y, int32_t left = 0, int32_t right = 0, int32_t key = 0, int32_t character = 0) {
    Pointer(x, y, left, right, key, character);
    SelectionStyle = -1;
    ConnectLineColour = -1;
    if (PlayfieldRegion::ContainsMouse() || CarryingPart()) HandleEditPress();
    EndTurnEdit();
    SavePreviousState();
  }
  // A click: the press frame (button down and pressed) and the release frame.
  void Click(int32_t x, int32_t y) {
    Edit(x, y, GK_BUTTON_DOWN | GK_BUTTON_PRESSED);
    Edit(x, y, 0);
  }

  // An anchor (type 23) placed at x, y with its two tie points.
  static Part* Anchor(int32_t x, int32_t y) {
    // A tie part with the two tie points these tests give it: the anchor's
    // own shape slot (one tie at (14, 7)) would put them back.
    GetPartType(23)->SetShape = DefaultSetShape;
    Part* p = machine_fixture::PlacePart(23, x, y);
    p->tiePoints[0][0] = p->tiePoints[0][1] = 8;
    p->tiePoints[1][0] = 14;
    p->tiePoints[1][1] = 2;
    return p;
  }

  std::vector<std::string> Sounds() const { return sounds.log; }
  void ClearSounds() { sounds.log.clear(); }

  machine_fixture::RecordingEffects sounds;
  std::unique_ptr<GKBuffer> buffer;
  GKHotspot playfield;
};

}  // namespace editor_fixture
