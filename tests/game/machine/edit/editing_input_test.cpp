// Editing with the mouse and keys as the player uses them: scripted events
// of the headless back end reach the window procedures, the editing loop's
// frames latch them, run the hotspot pass over the playfield control and hand
// them to the editor, and redraw the playfield with the selection.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/app.h"
#include "engine/core/hooks.h"
#include "engine/core/hotspot.h"
#include "engine/core/input.h"
#include "engine/core/timer.h"
#include "engine/core/window.h"
#include "engine/graphics/winbuffer.h"
#include "game/framework/loop_hooks.h"
#include "game/framework/program_loop.h"
#include "game/machine/sim/runcontrol.h"
#include "pf/input.h"
#include "pf/window.h"
#include "tests/engine/core/shell_fixture.h"
#include "tests/game/machine/edit/editor_fixture.h"

namespace {

using namespace machine_fixture;
using pf::headless::Button;

class EditingInputTest : public ::testing::Test, protected ShellWindows {
 protected:
  // The view fills the main window; the playfield control lies at (80, 40)
  // in it, so playfield x = view x - 80.
  static constexpr int32_t kW = 800, kH = 600, kRegionX = 80, kRegionY = 40;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Open({}, kW, kH, GKRect(0, 0, kW, kH)));

    ResetMachine();
    ResetEditorHooks();
    ResetEditing();
    ResetSelectionFrame();
    PlayfieldRegion::Reset();
    ReleaseEraseRects();
    GKResetGameClock();
    InstallDemoTypes();
    InstallPartAnim(14, {PartRect{0, 0, 32, 32}});
    PartTypeTable[10]->Setup = editor_fixture::RopeSetup;
    PartTypeTable[7]->Setup = editor_fixture::PulleySetup;
    PartTypeTable[8]->Setup = editor_fixture::BeltSetup;
    PartTypeTable[14]->Setup = editor_fixture::GearSetup;
    PartTypeTable[1]->SetShape = editor_fixture::WallShape;
    ResetLoopHooks();
    ResetProgramLoops();
    InstallPlayfieldLoops();
    InstallEditorHooks();

    playfield.x = kRegionX;
    playfield.y = kRegionY;
    playfield.w = 640;
    playfield.h = 400;
    playfield.id = kPlayfieldControlId;
    playfield.buffer = view.get();
    playfield.notifyCallback = [](uint32_t, uint32_t result) { return result; };
    GKAddHotspot(&playfield);
    InitPlayfieldRegion(kPlayfieldControlId);
    PlayfieldScrollX = -kRegionX;
    PlayfieldScrollY = -kRegionY;
    SelectProgramLoop(1);
    GKSetCurrentBuffer(view.get());
  }

  void TearDown() override {
    PlayfieldRegion::Reset();
    ResetEditing();
    ResetMachine();
    ReleaseEraseRects();
    view.reset();
    ShellTest::Clean();
    ResetLoopHooks();
    ResetProgramLoops();
    ResetEditorHooks();
  }

  // One frame of the editing loop (20 frames per second on the virtual clock).
  static void Frame(int32_t count = 1) {
    for (int32_t i = 0; i < count; ++i) CurrentProgramLoop->RunFrame(20);
  }
  // The pointer to a playfield point (or anywhere in the view), then a frame.
  void MoveTo(int32_t x, int32_t y) {
    pf::headless::MouseMove(main, x + kRegionX, y + kRegionY);
    Frame();
  }
  void ClickAt(int32_t x, int32_t y, Button button = Button::Left) {
    pf::headless::MouseMove(main, x + kRegionX, y + kRegionY);
    pf::headless::Click(button);
    Frame();
  }
  static Part* CarryNew(int32_t type) {
    Part* p = CreatePart(type);
    MovePartToBin(p);
    SelectedPart = p;
    EditAction = EDIT_CARRY;
    CarryOffset = EditPoint{0, 0};
    return p;
  }
  static Part* Anchor(int32_t x, int32_t y) {
    Part* p = PlacePart(23, x, y);
    p->tiePoints[0][0] = p->tiePoints[0][1] = 8;
    return p;
  }
  GKHotspot playfield;
  RecordingEffects sounds;
};

TEST_F(EditingInputTest, CarryAPartAndDropItOnTheGrid) {
  Part* block = PlacePart(103, 104, 40);
  MoveTo(110, 50);
  EXPECT_EQ(SelectedPart, block);
  EXPECT_EQ(SelectionStyle, 0);
  EXPECT_EQ(EditAction, EDIT_PICK_UP);
  ClickAt(110, 50);
  EXPECT_EQ(EditAction, EDIT_CARRY);
  EXPECT_TRUE(block->flags & PF_IN_BIN);
  MoveTo(217, 130);
  EXPECT_EQ(block->x, 216);
  EXPECT_EQ(block->y, 120);
  EXPECT_EQ(SelectionStyle, 1);
  ClickAt(217, 130);
  EXPECT_EQ(EditAction, EDIT_NONE);
  EXPECT_TRUE(block->flags & PF_IN_STATIC);
  EXPECT_EQ(block->startX, 216);
  EXPECT_EQ(block->startY, 120);
  EXPECT_EQ(MachineModified, 1);
}

TEST_F(EditingInputTest, AReleasePutsThePartDownOnlyAfterAHoldOf500Ms) {
  Part* block = PlacePart(103, 104, 40);
  // Held for 400 ms: the release leaves it carried, a click puts it down.
  pf::headless::MouseMove(main, 110 + kRegionX, 50 + kRegionY);
  pf::headless::MouseButton(Button::Left, true);
  Frame();
  ASSERT_EQ(EditAction, EDIT_CARRY);
  for (int32_t i = 0; i < 8; ++i) MoveTo(150 + 5 * i, 150);
  pf::headless::MouseButton(Button::Left, false);
  Frame();
  EXPECT_EQ(EditAction, EDIT_CARRY);
  EXPECT_TRUE(block->flags & PF_IN_BIN);
  ClickAt(200, 150);
  EXPECT_TRUE(block->flags & PF_IN_STATIC);
  // Held for 600 ms: the release puts it down.
  MoveTo(210, 150);
  pf::headless::MouseButton(Button::Left, true);
  Frame();
  ASSERT_EQ(EditAction, EDIT_CARRY);
  for (int32_t i = 0; i < 12; ++i) MoveTo(150 + 5 * i, 250);
  EXPECT_TRUE(block->flags & PF_IN_BIN);
  pf::headless::MouseButton(Button::Left, false);
  Frame();
  EXPECT_EQ(EditAction, EDIT_NONE);
  EXPECT_TRUE(block->flags & PF_IN_STATIC);
}

TEST_F(EditingInputTest, APlacementOverAnotherPartIsRefused) {
  PlacePart(103, 200, 104);
  Part* block = CarryNew(103);
  MoveTo(210, 110);
  EXPECT_EQ(SelectionStyle, 2);
  sounds.log.clear();
  ClickAt(210, 110);
  EXPECT_EQ(EditAction, EDIT_CARRY);
  EXPECT_TRUE(block->flags & PF_IN_BIN);
  EXPECT_TRUE(sounds.log.empty());
  ClickAt(250, 110);
  EXPECT_TRUE(block->flags & PF_IN_STATIC);
}

TEST_F(EditingInputTest, ResizeByDraggingAHandle) {
  Part* wall = PlacePart(1, 104, 200, 64, 16);
  MoveTo(150, 208);
  MoveTo(180, 208);
  ASSERT_EQ(EditAction, EDIT_RESIZE_RIGHT);
  pf::headless::MouseButton(Button::Left, true);
  Frame();
  EXPECT_EQ(EditAction, EDIT_RESIZE_RIGHT | EDIT_DRAGGING);
  MoveTo(230, 208);
  EXPECT_EQ(wall->width, 112);
  MoveTo(262, 208);
  EXPECT_EQ(wall->width, 144);
  pf::headless::MouseButton(Button::Left, false);
  Frame();
  EXPECT_EQ(EditAction, EDIT_NONE);
  EXPECT_EQ(wall->width, 144);
}

TEST_F(EditingInputTest, FlipByClickAndByKey) {
  GameMode = 1;
  // The ramp's own flip only mirrors; the default slot's four orientations
  // show which flip the editor asks for.
  GetPartType(2)->Flip = DefaultFlip;
  Part* ramp = PlacePart(2, 200, 200, 64, 32);
  MoveTo(220, 210);
  MoveTo(180, 250);
  EXPECT_EQ(EditAction, EDIT_ROTATE);
  ClickAt(180, 250);
  EXPECT_EQ(ramp->extFlags & (PX_MIRROR_H | PX_MIRROR_V), PX_MIRROR_H);
  MoveTo(220, 210);
  pf::headless::Type('Y');
  Frame();
  EXPECT_EQ(ramp->extFlags & (PX_MIRROR_H | PX_MIRROR_V), PX_MIRROR_H | PX_MIRROR_V);
}

TEST_F(EditingInputTest, TieARopeOverAPulleyThenUntieIt) {
  Part* a = Anchor(100, 100);
  Part* pulley = PlacePart(7, 200, 40);
  Part* b = Anchor(300, 100);
  Part* rope = CarryNew(10);
  RopeRecord* r = rope->ropes[0];
  ClickAt(108, 108);
  EXPECT_EQ(r->endA, a);
  MoveTo(205, 45);
  EXPECT_EQ(ConnectLineColour, 136);
  ClickAt(205, 45);
  EXPECT_EQ(pulley->ropes[1], r);
  ClickAt(308, 108);
  EXPECT_EQ(r->endB, b);
  EXPECT_TRUE(rope->flags & PF_IN_STATIC);
  EXPECT_TRUE(RopeChainIsSound(r));
  EXPECT_EQ(EditAction, EDIT_NONE);
  // Picked up at end B: the rope keeps end A and the pulley and is laid on.
  MoveTo(308, 108);
  EXPECT_EQ(SelectedPart, rope);
  ClickAt(308, 108);
  EXPECT_EQ(EditAction, EDIT_CARRY);
  EXPECT_EQ(r->endA, a);
  EXPECT_EQ(r->endB, nullptr);
  EXPECT_EQ(b->ropes[0], nullptr);
  EXPECT_EQ(RopeLayingPart, pulley);
  EXPECT_EQ(pulley->links[0], nullptr);
  // A click off the playfield takes the whole rope off.
  ClickAt(700, 100);
  EXPECT_EQ(EditAction, EDIT_NONE);
  EXPECT_TRUE(rope->flags & PF_IN_BIN);
  EXPECT_EQ(r->endA, nullptr);
  EXPECT_EQ(a->ropes[0], nullptr);
  EXPECT_EQ(a->links[0], nullptr);
  EXPECT_EQ(pulley->ropes[1], nullptr);
}

TEST_F(EditingInputTest, ARightClickDuplicatesThePart) {
  GameMode = 1;
  Part* block = PlacePart(103, 104, 200);
  MoveTo(110, 210);
  ClickAt(110, 210, Button::Right);
  Part* copy = SelectedPart;
  ASSERT_NE(copy, block);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(EditAction, EDIT_CARRY);
  ClickAt(300, 300);
  EXPECT_TRUE(copy->flags & PF_IN_STATIC);
  EXPECT_EQ(copy->type, 103);
}

TEST_F(EditingInputTest, TheDeleteKeyReturnsTheHoveredPart) {
  GameMode = 1;
  PlacePart(103, 104, 200);
  MoveTo(110, 210);
  pf::headless::Type(pf::VK_DELETE);
  Frame();
  EXPECT_EQ(FirstPart(kPlayfieldMask), nullptr);
  EXPECT_EQ(SelectedPart, nullptr);
}

TEST_F(EditingInputTest, LeavingThePlayfieldDropsTheSelection) {
  Part* block = PlacePart(103, 104, 200);
  MoveTo(110, 210);
  EXPECT_EQ(SelectedPart, block);
  MoveTo(700, 210);  // over the view, beside the playfield
  EXPECT_EQ(SelectedPart, nullptr);
}

}  // namespace
