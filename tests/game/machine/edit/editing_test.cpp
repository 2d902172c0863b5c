// Playfield editing through the per-frame editing step, with the pointer and
// buttons written into the latched input state.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/framework/loop_hooks.h"
#include "game/machine/model/goals.h"
#include "game/machine/files/machinefile.h"
#include "tests/game/machine/edit/editor_fixture.h"

namespace {

using namespace machine_fixture;
using editor_fixture::EditorTest;
using editor_fixture::Dialogs;
using editor_fixture::Turn;

constexpr int32_t kPress = GK_BUTTON_DOWN | GK_BUTTON_PRESSED;
constexpr int32_t kHeld = GK_BUTTON_DOWN | GK_BUTTON_HELD;

class EditingTest : public EditorTest {
 protected:
  // A part taken from the bin and carried with the given offset.
  static Part* Carry(Part* p, int32_t offsetX = 0, int32_t offsetY = 0) {
    MovePartToBin(p);
    SelectedPart = p;
    EditAction = EDIT_CARRY;
    CarryOffset = EditPoint{offsetX, offsetY};
    return p;
  }
  static Part* CarryNew(int32_t type, int32_t offsetX = 0, int32_t offsetY = 0) {
    return Carry(CreatePart(type), offsetX, offsetY);
  }
  bool Played(int32_t id) const {
    const std::string line = "play " + std::to_string(id) + " 0";
    const auto log = Sounds();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  // Records are taken until only `left` are free; they are given back at
  // the end of the test.
  void DrainPool(int32_t left) {
    while (FreePartCount() > left) drained.push_back(TakePartRecord());
  }
  void TearDown() override {
    for (Part* p : drained) FreePart(p);
    drained.clear();
    EditorTest::TearDown();
  }
  std::vector<Part*> drained;
};

TEST_F(EditingTest, CarriedPartsSnapToTheirGrid) {
  InstallPartAnim(9, {PartRect{0, 0, 40, 16}});  // free placement, 40 wide
  struct Case {
    int32_t type;
    int32_t offsetX, offsetY;
    int32_t x, y;  // the pointer, playfield coordinates
    int32_t expectX, expectY;
  };
  const Case cases[] = {
      {103, 0, 0, 100, 37, 104, 40},   // the 16-pixel grid, + 8
      {97, 0, 0, 100, 37, 104, 35},    // + 3 down for the front parts
      {103, -5, 0, 636, 37, 632, 40},  // past W - 4: back by 16
      {103, 60, 0, 10, 37, -40, 40},   // rounded down below 0, then in by 16
      {103, 40, 0, 10, 37, -24, 40},
      {9, 500, 0, 100, 37, -36, 37},   // free placement keeps 4 pixels inside
      {9, 0, 0, 639, 37, 636, 37},
      {9, 7, 3, 100, 37, 93, 34},
      {14, 0, 0, 101, 37, 96, 32},     // the 8-pixel grid
      {14, -4, 0, 639, 37, 632, 32},   // past W - 4: back by 8
  };
  for (const bool scrolled : {false, true}) {
    if (scrolled) UseRegion(GKRect(80, 40, kRegionW, kRegionH));
    for (const Case& c : cases) {
      Part* p = CarryNew(c.type, c.offsetX, c.offsetY);
      Edit(c.x, c.y);
      EXPECT_EQ(p->x, c.expectX) << "type " << c.type << " at " << c.x << (scrolled ? " scrolled" : "");
      EXPECT_EQ(p->y, c.expectY) << "type " << c.type << " at " << c.x << (scrolled ? " scrolled" : "");
      EXPECT_EQ(SelectionStyle, 1);
      EXPECT_EQ(EditAction, EDIT_CARRY);
      UnlinkPart(p);
      FreePart(p);
      SelectedPart = nullptr;
    }
  }
}

TEST_F(EditingTest, PickUpCarryAndDropWithSnapping) {
  Part* block = PlacePart(103, 104, 40);
  // Hovering selects it; a press on its body picks it up.
  Edit(110, 50);
  EXPECT_EQ(SelectedPart, block);
  EXPECT_EQ(EditAction, EDIT_PICK_UP);
  EXPECT_EQ(SelectionStyle, 0);
  Edit(110, 50, kPress);
  EXPECT_EQ(EditAction, EDIT_CARRY);
  EXPECT_TRUE(block->flags & PF_IN_BIN);
  EXPECT_EQ(CarryOffset.x, 6);
  EXPECT_EQ(CarryOffset.y, 10);
  EXPECT_TRUE(Played(3611));
  EXPECT_EQ(MachineModified, 1);
  ProgramLoopHooks.clearMachineModified();  // as the playfield's reset does
  EXPECT_EQ(MachineModified, 0);
  // It follows the pointer on the grid, keeping the offset.
  Edit(0, 0);
  Edit(217, 130);
  EXPECT_EQ(block->x, 216);
  EXPECT_EQ(block->y, 120);
  EXPECT_TRUE(block->flags & PF_IN_BIN);
  // A second click puts it down.
  ClearSounds();
  Edit(217, 130, kPress);
  EXPECT_EQ(EditAction, EDIT_NONE);
  EXPECT_TRUE(block->flags & PF_IN_STATIC);
  EXPECT_EQ(block->startX, 216);
  EXPECT_EQ(block->startY, 120);
  EXPECT_TRUE(Played(3611));
}

TEST_F(EditingTest, AHeldButtonPutsThePartDownOnReleaseOnlyAfter500Ms) {
  for (const int32_t heldFrames : {5, 11}) {
    Part* block = PlacePart(103, 104, 40);
    Edit(110, 50, kPress);
    ASSERT_EQ(EditAction, EDIT_CARRY);
    for (int32_t i = 0; i < heldFrames; ++i) {
      Edit(210, 150, kHeld);
      pf::headless::Advance(50);
    }
    Edit(210, 150, 0);
    if (heldFrames == 5) {
      EXPECT_EQ(EditAction, EDIT_CARRY) << "released after 250 ms";
      EXPECT_TRUE(block->flags & PF_IN_BIN);
      // The next click puts it down.
      Edit(210, 150, kPress);
    }
    EXPECT_EQ(EditAction, EDIT_NONE) << heldFrames;
    EXPECT_TRUE(block->flags & PF_IN_STATIC) << heldFrames;
    EXPECT_EQ(block->x, 200);
    UnlinkPart(block);
    FreePart(block);
    Edit(600, 380);
  }
}

TEST_F(EditingTest, APressOverAnotherPartIsRefused) {
  PlacePart(103, 200, 104);
  Part* block = CarryNew(103);
  Edit(210, 110);
  EXPECT_EQ(SelectionStyle, 2);
  ClearSounds();
  Edit(210, 110, kPress);
  EXPECT_EQ(SelectionStyle, 2);
  EXPECT_EQ(EditAction, EDIT_CARRY);
  EXPECT_TRUE(block->flags & PF_IN_BIN);
  EXPECT_TRUE(Sounds().empty());
  // Beside it, it goes down.
  Edit(250, 110, kPress);
  EXPECT_TRUE(block->flags & PF_IN_STATIC);
}

TEST_F(EditingTest, APairPartPutDownBringsItsPartnerCarried) {
  Part* first = CarryNew(22);
  Edit(100, 100, kPress);
  EXPECT_TRUE(first->flags & PF_IN_STATIC);
  Part* partner = SelectedPart;
  ASSERT_NE(partner, nullptr);
  EXPECT_EQ(partner->type, 55);
  EXPECT_EQ(EditAction, EDIT_CARRY);
  EXPECT_EQ(SelectionStyle, 1);
  EXPECT_EQ(first->links[1], partner);
  EXPECT_EQ(first->links[3], partner);
  EXPECT_EQ(partner->links[1], first);
  EXPECT_EQ(partner->x, first->x);
  EXPECT_EQ(partner->y, first->y);
  // The partner goes down somewhere else and brings no further part.
  Edit(300, 200, kPress);
  EXPECT_TRUE(partner->flags & PF_IN_STATIC);
  EXPECT_EQ(EditAction, EDIT_NONE);
}

TEST_F(EditingTest, APairPartStaysCarriedWhenNoRecordIsLeftForItsPartner) {
  Part* first = CarryNew(22);
  DrainPool(0);
  Edit(100, 100, kPress);
  EXPECT_TRUE(Played(3620));
  EXPECT_EQ(SelectedPart, first);
  EXPECT_EQ(EditAction, EDIT_CARRY);
  EXPECT_TRUE(first->flags & PF_IN_BIN);
  EXPECT_EQ(first->links[1], nullptr);
  // With a record free again it goes down.
  FreePart(drained.back());
  drained.pop_back();
  Edit(100, 100, kPress);
  EXPECT_TRUE(first->flags & PF_IN_STATIC);
  ASSERT_NE(first->links[1], nullptr);
}

TEST_F(EditingTest, ResizeKeysOfACarriedPart) {
  Part* wall = PlacePart(1, 104, 200, 64, 16);
  Carry(wall);
  struct Case {
    int32_t width;
    char key;
    int32_t pointerX;
    int32_t expect;
  };
  const Case cases[] = {
      {64, '+', 110, 80},
      {64, '=', 110, 80},
      {640, '+', 110, 640},  // the type's maximum
      {64, '-', 110, 48},
      {64, '-', 151, 48},
      {64, '-', 152, 64},    // the pointer right of the new right edge
      {16, '-', 105, 16},    // the type's minimum
      {64, 'q', 110, 64},
  };
  for (const Case& c : cases) {
    wall->width = c.width;
    UpdateDrawPosition(wall);
    Pointer(c.pointerX, 205, 0, 0, 0, c.key);
    GKInput.character = c.key;
    wall->x = 104;
    UpdateDrawPosition(wall);
    HandleEditKey();
    EXPECT_EQ(wall->width, c.expect) << c.width << " '" << c.key << "' at " << c.pointerX;
  }
  // Upright: the keys work along the height.
  wall->width = 16;
  wall->height = 64;
  Pointer(110, 205, 0, 0, 0, '+');
  HandleEditKey();
  EXPECT_EQ(wall->height, 80);
  EXPECT_EQ(wall->width, 16);
}

TEST_F(EditingTest, RopeLaidOverAPulleyAndTheOverTakenOffAgain) {
  Part* a = Anchor(100, 100);
  Part* pulley = PlacePart(7, 200, 40);
  Part* b = Anchor(300, 100);
  Part* rope = CarryNew(10);
  RopeRecord* r = rope->ropes[0];
  // Nothing to tie to: the pointer over empty ground.
  Edit(150, 300, kPress);
  EXPECT_EQ(r->endA, nullptr);
  // End A at a's tie point.
  Edit(108, 108, kPress);
  EXPECT_EQ(r->endA, a);
  EXPECT_EQ(a->ropes[0], r);
  EXPECT_EQ(RopeLayingPart, a);
  // The rubber band: 136 over a target, 135 elsewhere.
  Edit(205, 45);
  EXPECT_EQ(ConnectLineColour, 136);
  EXPECT_EQ(ConnectLineStart[0], 108);
  EXPECT_EQ(ConnectLineStart[1], 108);
  EXPECT_EQ(ConnectLineEnd[0], 205);
  Edit(150, 300);
  EXPECT_EQ(ConnectLineColour, 135);
  // Over the pulley.
  Edit(205, 45, kPress);
  EXPECT_EQ(a->links[0], pulley);
  EXPECT_EQ(pulley->links[1], a);
  EXPECT_EQ(pulley->ropes[1], r);
  EXPECT_EQ(RopeLayingPart, pulley);
  // The same pulley again takes it off: end A lays the rope again.
  Edit(205, 45, kPress);
  EXPECT_EQ(RopeLayingPart, a);
  EXPECT_EQ(a->links[0], nullptr);
  EXPECT_EQ(a->ropes[0], r);
  EXPECT_EQ(pulley->links[1], nullptr);
  EXPECT_EQ(pulley->ropes[1], nullptr);
  EXPECT_EQ(EditAction, EDIT_CARRY);
  // End B: the rope is placed.
  Edit(308, 108, kPress);
  EXPECT_EQ(r->endB, b);
  EXPECT_EQ(r->startEndB, b);
  EXPECT_EQ(a->links[0], b);
  EXPECT_EQ(b->links[0], a);
  EXPECT_EQ(b->ropes[0], r);
  EXPECT_TRUE(rope->flags & PF_IN_STATIC);
  EXPECT_EQ(EditAction, EDIT_NONE);
  EXPECT_EQ(SelectedPart, nullptr);
  EXPECT_GT(rope->value, 0);
}

TEST_F(EditingTest, ANewRopeIgnoresThePulleyTheLastRopeWasLaidFrom) {
  Anchor(100, 100);
  Part* pulley = PlacePart(7, 200, 40);
  Anchor(300, 100);
  Part* rope = CarryNew(10);
  Edit(108, 108, kPress);
  Edit(205, 45, kPress);
  Edit(308, 108, kPress);
  ASSERT_TRUE(rope->flags & PF_IN_STATIC);
  // Picked up at end B it is laid from the pulley again, then taken off the
  // playfield altogether: the pulley is free.
  Edit(308, 108);
  Edit(308, 108, kPress);
  ASSERT_EQ(RopeLayingPart, pulley);
  Edit(700, 100, kPress);
  ASSERT_TRUE(rope->flags & PF_IN_BIN);
  ASSERT_EQ(pulley->links[1], nullptr);
  // A new rope cannot begin at the pulley, and nothing is taken off it.
  Part* next = CarryNew(10);
  Edit(205, 45, kPress);
  EXPECT_EQ(next->ropes[0]->endA, nullptr);
  EXPECT_EQ(EditAction, EDIT_CARRY);
  EXPECT_EQ(pulley->links[0], nullptr);
}

TEST_F(EditingTest, TakingAPulleyOffKeepsAnotherRopeOnTheEndPart) {
  Part* a = Anchor(100, 100);
  a->extFlags |= PX_TWO_TIES;
  Part* other = Anchor(100, 300);
  Part* first = TieRope(a, 0, {}, other, 0);
  Part* pulley = PlacePart(7, 200, 40);
  Part* rope = CarryNew(10);
  // The second rope starts at a's second slot (114, 102) and runs over the
  // pulley, which then comes off again.
  Edit(113, 101, kPress);
  ASSERT_EQ(rope->ropes[0]->endA, a);
  ASSERT_EQ(rope->ropes[0]->slotA, 1);
  Edit(205, 45, kPress);
  ASSERT_EQ(a->links[1], pulley);
  Edit(205, 45, kPress);
  EXPECT_EQ(a->links[1], nullptr);
  // The first rope still runs from a's first slot.
  EXPECT_EQ(a->links[0], other);
  EXPECT_EQ(a->links[2], other);
  EXPECT_EQ(a->ropes[0], first->ropes[0]);
  EXPECT_TRUE(RopeChainIsSound(first->ropes[0]));
}

TEST_F(EditingTest, TwoRopesNeverJoinTheSamePairOfParts) {
  Part* a = Anchor(100, 100);
  Part* b = Anchor(300, 100);
  a->extFlags |= PX_TWO_TIES;
  b->extFlags |= PX_TWO_TIES;
  TieRope(a, 0, {}, b, 0);
  Part* rope = CarryNew(10);
  Edit(113, 101, kPress);  // a's second slot
  ASSERT_EQ(rope->ropes[0]->endA, a);
  // b's second slot is refused: b's first slot holds a rope from a.
  Edit(313, 101);
  EXPECT_EQ(ConnectLineColour, 135);
  Edit(313, 101, kPress);
  EXPECT_EQ(rope->ropes[0]->endB, nullptr);
  EXPECT_EQ(b->ropes[1], nullptr);
  EXPECT_EQ(EditAction, EDIT_CARRY);
  // Nor can the rope end where it began.
  Edit(108, 108, kPress);
  EXPECT_EQ(rope->ropes[0]->endB, nullptr);
}

TEST_F(EditingTest, BeltsAreHookedWheelByWheel) {
  InstallPartAnim(14, {PartRect{0, 0, 32, 32}});
  Part* a = PlacePart(14, 96, 96);
  Part* b = PlacePart(14, 200, 96);
  Part* far = PlacePart(14, 400, 96);
  Part* belt = CarryNew(8);
  BeltRecord* r = belt->belt;
  Edit(112, 112, kPress);
  EXPECT_EQ(r->wheelA, a);
  EXPECT_TRUE(a->extFlags & PX_BELT_ON);
  EXPECT_TRUE(a->startExtFlags & PX_BELT_ON);
  EXPECT_EQ(a->belt, r);
  // Out of reach: the band shows it and a press does nothing.
  Edit(416, 112);
  EXPECT_EQ(ConnectLineColour, 135);
  EXPECT_EQ(ConnectLineStart[0], 111);  // the large gear's anchor x 15
  Edit(416, 112, kPress);
  EXPECT_EQ(r->wheelB, nullptr);
  EXPECT_FALSE(far->extFlags & PX_BELT_ON);
  Edit(216, 112);
  EXPECT_EQ(ConnectLineColour, 136);
  Edit(216, 112, kPress);
  EXPECT_EQ(r->wheelB, b);
  EXPECT_TRUE(belt->flags & PF_IN_STATIC);
  EXPECT_EQ(EditAction, EDIT_NONE);
  EXPECT_EQ(SelectedPart, nullptr);
  // Picked up at wheel b, the belt stays on wheel a and is laid again.
  Edit(216, 112);
  EXPECT_EQ(SelectedPart, belt);
  Edit(216, 112, kPress);
  EXPECT_EQ(EditAction, EDIT_CARRY);
  EXPECT_TRUE(belt->flags & PF_IN_BIN);
  EXPECT_EQ(r->wheelA, a);
  EXPECT_EQ(r->wheelB, nullptr);
  EXPECT_TRUE(a->extFlags & PX_BELT_ON);
  EXPECT_FALSE(b->extFlags & PX_BELT_ON);
}

TEST_F(EditingTest, ARightClickCarriesACopy) {
  GameMode = 1;
  Part* wall = PlacePart(1, 104, 200, 64, 16);
  wall->roleFlags |= PR_FIXED;  // the copy is never fixed
  wall->extFlags |= PX_BELT_ON | PX_MIRROR_H;
  DrainPool(26);
  Edit(120, 205);
  Edit(120, 205, 0, kPress);
  Part* copy = SelectedPart;
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, wall);
  EXPECT_EQ(copy->type, 1);
  EXPECT_EQ(EditAction, EDIT_CARRY);
  EXPECT_TRUE(copy->flags & PF_IN_BIN);
  EXPECT_EQ(copy->width, 64);
  EXPECT_FALSE(copy->roleFlags & PR_FIXED);
  EXPECT_EQ(copy->extFlags & (PX_BELT_ON | PX_MIRROR_H), PX_MIRROR_H);
  EXPECT_EQ(copy->startExtFlags, copy->extFlags);
  EXPECT_EQ(CarryOffset.x, 32);
  EXPECT_EQ(CarryOffset.y, 8);
  EXPECT_TRUE(Played(3200));
  Edit(120, 305, kPress);
  EXPECT_TRUE(copy->flags & PF_IN_STATIC);
}

TEST_F(EditingTest, ACopyNeeds26FreeRecordsInFreeBuild) {
  GameMode = 1;
  Part* wall = PlacePart(1, 104, 200, 64, 16);
  DrainPool(25);
  Edit(120, 205);
  Edit(120, 205, 0, kPress);
  EXPECT_EQ(SelectedPart, wall);
  EXPECT_NE(EditAction, EDIT_CARRY);
  ASSERT_EQ(Dialogs().size(), 1u);
  EXPECT_EQ(Dialogs()[0], "message 5/7 button 0/0");
  EXPECT_FALSE(Played(3200));
}

TEST_F(EditingTest, InAPuzzleACopyComesFromTheBin) {
  Part* block = PlacePart(103, 104, 200);
  Edit(110, 205);
  Edit(110, 205, 0, kPress);
  EXPECT_NE(EditAction, EDIT_CARRY);  // none of its type in the bin
  Part* spare = CreatePart(103);
  MovePartToBin(spare);
  Turn().mayPick = false;
  Edit(110, 205, 0, kPress);
  EXPECT_NE(EditAction, EDIT_CARRY);  // the turn allows no further pick
  Turn().mayPick = true;
  Edit(110, 205, 0, kPress);
  EXPECT_EQ(SelectedPart, spare);
  EXPECT_EQ(EditAction, EDIT_CARRY);
  EXPECT_EQ(Turn().parts[TURN_PICKED_PART], spare);
  (void)block;
}

TEST_F(EditingTest, FlipsByPressAndByKey) {
  GameMode = 1;
  // The ramp's own flip only mirrors; the default slot's four orientations
  // show which flip the editor asks for.
  GetPartType(2)->Flip = DefaultFlip;
  Part* ramp = PlacePart(2, 200, 200, 64, 32);  // both flips: the handle rotates
  Edit(220, 210);
  Edit(180, 250);
  EXPECT_EQ(EditAction, EDIT_ROTATE);
  EXPECT_EQ(HoveredHandle, 4);
  Edit(180, 250, kPress);
  EXPECT_EQ(ramp->extFlags & (PX_MIRROR_H | PX_MIRROR_V), PX_MIRROR_H);
  EXPECT_EQ(ramp->startExtFlags, ramp->extFlags);
  EXPECT_TRUE(Played(3608));
  // 'Y' with both flips rotates too; 'X' on a part that flips one way flips it.
  Edit(220, 210, 0, 0, 'Y');
  EXPECT_EQ(ramp->extFlags & (PX_MIRROR_H | PX_MIRROR_V), PX_MIRROR_H | PX_MIRROR_V);
  ramp->flags &= ~PF_MAY_FLIP_V;
  Edit(220, 210, 0, 0, 'X');
  EXPECT_EQ(ramp->extFlags & (PX_MIRROR_H | PX_MIRROR_V), PX_MIRROR_V);
  Edit(220, 210, 0, 0, 'Y');  // not offered
  EXPECT_EQ(ramp->extFlags & (PX_MIRROR_H | PX_MIRROR_V), PX_MIRROR_V);
  EXPECT_EQ(MachineModified, 1);
}

TEST_F(EditingTest, RotationGivesUpWhenNoOrientationFits) {
  static int32_t flips;
  flips = 0;
  PartTypeTable[2]->Flip = [](Part* p, int32_t how) {
    if (how == 15) {
      ++flips;
      p->extFlags += 0x10000;  // never comes back
    }
  };
  Part* ramp = PlacePart(2, 200, 200, 64, 32);
  PlacePart(0, 204, 212);  // inside the ramp in every orientation
  const uint32_t ext = ramp->extFlags;
  SelectedPart = ramp;
  RotateSelected();
  EXPECT_LE(flips, 8);
  EXPECT_EQ(ramp->extFlags, ext);
  EXPECT_EQ(ramp->startExtFlags, ext);
}

TEST_F(EditingTest, DeleteKeyReturnsThePartWithoutAClick) {
  GameMode = 1;
  Part* block = PlacePart(103, 104, 200);
  const int32_t free = FreePartCount();
  Edit(110, 205, 0, 0, 46);
  EXPECT_TRUE(Played(3610));
  EXPECT_EQ(FreePartCount(), free + 1);  // freed in free build
  EXPECT_EQ(FirstPart(kPlayfieldMask), nullptr);
  EXPECT_EQ(SelectedPart, nullptr);
  EXPECT_EQ(EditAction, EDIT_NONE);
  EXPECT_EQ(MachineModified, 1);
  // Without the handle (a fixed part in a puzzle) the key does nothing.
  GameMode = 0;
  block = PlacePart(103, 104, 200);
  block->roleFlags |= PR_FIXED;
  Edit(110, 205, 0, 0, 46);
  EXPECT_TRUE(block->flags & PF_IN_STATIC);
}

TEST_F(EditingTest, ReturningAPairPartTakesItsPartnerAlong) {
  Part* first = CarryNew(22);
  Edit(100, 100, kPress);
  Part* partner = SelectedPart;
  Edit(300, 200, kPress);
  ASSERT_TRUE(partner->flags & PF_IN_STATIC);
  const int32_t free = FreePartCount();
  Edit(110, 105, 0, 0, 46);
  EXPECT_TRUE(first->flags & PF_IN_BIN);
  EXPECT_EQ(first->links[1], nullptr);
  EXPECT_EQ(first->links[3], nullptr);  // a rewind brings nothing back
  EXPECT_EQ(FreePartCount(), free + 1);  // the partner is always freed
  EXPECT_EQ(FirstPart(kPlayfieldMask), nullptr);
}

TEST_F(EditingTest, CarriedOffThePlayfieldAPressReturnsThePart) {
  Part* block = CarryNew(103);
  Edit(700, 100, kPress);  // the buffer, but not the playfield
  EXPECT_TRUE(Played(3610));
  EXPECT_TRUE(block->flags & PF_IN_BIN);
  EXPECT_EQ(EditAction, EDIT_NONE);
}

TEST_F(EditingTest, TheFixHandleTogglesThePairTogether) {
  GameMode = 1;
  Part* first = CarryNew(22);
  Edit(100, 100, kPress);
  Part* partner = SelectedPart;
  Edit(300, 200, kPress);
  // first's fix handle stands at (132, 64), within reach once it is selected.
  Edit(110, 105);
  Edit(140, 70);
  EXPECT_EQ(EditAction, EDIT_TOGGLE_FIX);
  EXPECT_EQ(HoveredHandle, 5);
  Edit(140, 70, kPress);
  EXPECT_TRUE(first->roleFlags & PR_FIXED);
  EXPECT_TRUE(partner->roleFlags & PR_FIXED);
  EXPECT_EQ(HoveredHandle, 6);
  // Fixed, the part offers the unfix handle at the same place.
  Edit(140, 70, kPress);
  EXPECT_FALSE(first->roleFlags & PR_FIXED);
  EXPECT_FALSE(partner->roleFlags & PR_FIXED);
}

TEST_F(EditingTest, DialogHandles) {
  GameMode = 1;
  PlacePart(103, 200, 100);
  Edit(210, 110);
  Edit(240, 140, kPress);  // information
  Part* ball = PlacePart(0, 400, 100);
  Edit(405, 105);
  Edit(408, 90, kPress);  // the goal editor of a goal part
  ball->roleFlags |= PR_PROGRAMMABLE;
  Edit(420, 108, kPress);  // the programmable part's settings, at its right
  const std::vector<std::string> expected = {"info 103", "goals 0", "program 0"};
  EXPECT_EQ(Dialogs(), expected);
  EXPECT_TRUE(Played(3611));
  EXPECT_TRUE(Played(3212));
  EXPECT_TRUE(Played(3136));
}

TEST_F(EditingTest, SceneryOrderHandles) {
  GameMode = 1;
  Part* a = PlacePart(103, 100, 100);
  Part* b = PlacePart(103, 300, 100);
  for (Part* p : {a, b}) {
    p->roleFlags |= PR_SCENERY;
    UnlinkPart(p);
    InsertPartSorted(p, &StaticPartList, 1);
  }
  ASSERT_EQ(StaticPartList.next, a);
  SceneryDrawerOpen = 1;
  Edit(310, 110);
  Edit(334, 134, kPress);  // b's lower right handle: before the other scenery
  EXPECT_EQ(StaticPartList.next, b);
  Edit(334, 70, kPress);  // its upper right handle: to the end
  EXPECT_EQ(StaticPartList.next, a);
}

TEST_F(EditingTest, ResizeHandlesFollowTheGridAndStopAtOtherParts) {
  Part* wall = PlacePart(1, 104, 200, 64, 16);  // right edge 168
  PlacePart(103, 248, 192);
  // The right handle: a press starts the drag.
  Edit(150, 208);
  Edit(180, 208);
  EXPECT_EQ(EditAction, EDIT_RESIZE_RIGHT);
  EXPECT_EQ(HoveredHandle, 1);
  Edit(180, 208, kPress);
  EXPECT_EQ(EditAction, EDIT_RESIZE_RIGHT | EDIT_DRAGGING);
  Edit(230, 208, kHeld);
  EXPECT_EQ(wall->width, 112);  // right edge 216
  Edit(300, 208, kHeld);
  EXPECT_EQ(wall->width, 144);  // stops short of the block at 248
  EXPECT_FALSE(OverlapsOtherPart(wall));
  Edit(300, 208, 0);
  EXPECT_EQ(EditAction, EDIT_NONE);
  EXPECT_EQ(SelectedPart, nullptr);
  // The left handle moves the start too, keeping the right edge.
  Edit(150, 208);
  Edit(90, 208);
  EXPECT_EQ(EditAction, EDIT_RESIZE_LEFT);
  Edit(90, 208, kPress);
  Edit(40, 208, kHeld);
  EXPECT_EQ(wall->x, 56);
  EXPECT_EQ(wall->startX, 56);
  EXPECT_EQ(wall->width, 192);
  Edit(40, 208, 0);
  // The bottom handle, within the type's limits.
  Edit(150, 208);
  Edit(144, 230);
  EXPECT_EQ(EditAction, EDIT_RESIZE_BOTTOM);
  Edit(144, 230, kPress);
  Edit(144, 900, kHeld);
  EXPECT_EQ(wall->height, 640);
  Edit(144, 900, 0);
}

TEST_F(EditingTest, ResizeOnTheGridLeftOfTheOrigin) {
  // x -24 lies on the grid (x mod 16 = 8): the right edge lands on it too.
  Part* wall = PlacePart(1, -24, 200, 64, 16);
  SelectedPart = wall;
  EditAction = EDIT_RESIZE_RIGHT | EDIT_DRAGGING;
  Edit(40, 208, kHeld);
  EXPECT_EQ(wall->width, 48);
  EXPECT_EQ((wall->x + wall->width) & 15, 8);
  EditAction = EDIT_RESIZE_LEFT | EDIT_DRAGGING;
  SelectedPart = wall;
  Edit(-50, 208, kHeld);  // off the playfield, still dragging
  EXPECT_EQ(wall->x, -40);
  EXPECT_EQ(wall->width, 64);
}

TEST_F(EditingTest, AResizeThatCannotFitPutsTheOldSizeBack) {
  Part* wall = PlacePart(1, 104, 200, 64, 16);
  PlacePart(103, 110, 190);  // overlaps the wall already
  SelectedPart = wall;
  EditAction = EDIT_RESIZE_RIGHT | EDIT_DRAGGING;
  Edit(230, 208, kHeld);
  EXPECT_EQ(wall->width, 64);
  EXPECT_EQ(wall->outline[1].x, 63);  // the shape of the old size
}

TEST_F(EditingTest, TwoPlayerTurnsAllowOneChangedPart) {
  GameMode = 2;
  Part* ramp = PlacePart(2, 200, 200, 64, 32);
  Part* block = PlacePart(103, 400, 200);
  Edit(220, 210);
  Edit(180, 250, kPress);  // rotate the ramp
  EXPECT_EQ(Turn().parts[TURN_CHANGED_PART], ramp);
  ClearSounds();
  Edit(410, 210);
  EXPECT_EQ(SelectedPart, nullptr);
  EXPECT_TRUE(Dialogs().empty());
  Edit(410, 210, kPress);
  EXPECT_TRUE(Played(3620));
  ASSERT_EQ(Dialogs().size(), 1u);
  EXPECT_EQ(Dialogs()[0], "message 3/0 button 0/0");
  EXPECT_TRUE(block->flags & PF_IN_STATIC);
  // The changed part itself may still be edited.
  Edit(220, 210, kPress);
  EXPECT_EQ(EditAction, EDIT_CARRY);
  EXPECT_EQ(SelectedPart, ramp);
}

TEST_F(EditingTest, TheEndOfATurnPutsDownOrReturnsTheSelectedPart) {
  GameMode = 2;
  Turn().timeUp = true;
  // A carried part that fits is put down where it is.
  Part* block = CarryNew(103);
  Pointer(210, 110);
  EndTurnEdit();
  EXPECT_TRUE(block->flags & PF_IN_STATIC);
  EXPECT_EQ(block->x, 216);
  EXPECT_EQ(SelectedPart, nullptr);
  // A rope being laid goes back to the bin.
  Part* a = Anchor(100, 300);
  Part* rope = CarryNew(10);
  Turn().timeUp = false;
  Edit(108, 308, kPress);
  ASSERT_EQ(rope->ropes[0]->endA, a);
  Turn().timeUp = true;
  Pointer(300, 300);
  EndTurnEdit();
  EXPECT_TRUE(rope->flags & PF_IN_BIN);
  EXPECT_EQ(rope->ropes[0]->endA, nullptr);
  EXPECT_EQ(a->ropes[0], nullptr);
  EXPECT_EQ(SelectedPart, nullptr);
  // The next frame settles the editing state.
  Edit(600, 380);
  EXPECT_EQ(EditAction, EDIT_NONE);
  // A placed rope merely hovered stays on the playfield.
  Part* b = Anchor(400, 300);
  Part* placed = TieRope(a, 0, {}, b, 0);
  Pointer(404, 306);
  SelectedPart = PartUnderCursor(nullptr);
  ASSERT_EQ(SelectedPart, placed);
  EditAction = EDIT_PICK_UP;
  EndTurnEdit();
  EXPECT_TRUE(placed->flags & PF_IN_STATIC);
  EXPECT_EQ(placed->ropes[0]->endA, a);
  EXPECT_EQ(placed->ropes[0]->endB, b);
  EXPECT_EQ(SelectedPart, nullptr);
}

TEST_F(EditingTest, ALoadedPuzzleReturnsThePlayersPartsThroughTheEditor) {
  Part* anchor = Anchor(100, 50);
  anchor->roleFlags |= PR_FIXED;
  Part* pulley = PlacePart(7, 200, 40);
  Part* bucket = PlacePart(11, 300, 200);
  bucket->tiePoints[0][0] = 31;
  bucket->tiePoints[0][1] = 2;
  TieRope(anchor, 0, {pulley}, bucket, 0);
  ASSERT_EQ(SaveMachine("C:\\rope.lev"), 1);
  LoadMachine("C:\\rope.lev", 0);
  int32_t placed = 0;
  for (Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kMovingMask)) {
    ++placed;
    EXPECT_EQ(p->type, 23);
    EXPECT_EQ(p->ropes[0], nullptr);
    EXPECT_EQ(p->links[0], nullptr);
  }
  EXPECT_EQ(placed, 1);
  int32_t inBin = 0;
  for (Part* p = BinPartList.next; p; p = p->next) {
    ++inBin;
    if (p->type == 10) {
      EXPECT_EQ(p->ropes[0]->endA, nullptr);
      EXPECT_EQ(p->ropes[0]->endB, nullptr);
    } else if (p->type == 7) {
      EXPECT_EQ(p->links[0], nullptr);
      EXPECT_EQ(p->links[1], nullptr);
      EXPECT_EQ(p->ropes[1], nullptr);
    } else {
      EXPECT_EQ(p->ropes[0], nullptr);
    }
  }
  EXPECT_EQ(inBin, 3);
  EXPECT_EQ(EditAction, EDIT_NONE);
  EXPECT_EQ(SelectedPart, nullptr);
}

TEST_F(EditingTest, TheLoaderReturnsPuzzlePartsThroughTheEditor) {
  Part* a = Anchor(100, 100);
  Part* b = Anchor(300, 100);
  Part* rope = TieRope(a, 0, {}, b, 0);
  EditAction = EDIT_TO_BIN;
  gEditingHooks.returnPartToBin(rope, true);
  EXPECT_TRUE(rope->flags & PF_IN_BIN);
  EXPECT_EQ(a->ropes[0], nullptr);
  EXPECT_EQ(EditAction, EDIT_NONE);
  EditAction = EDIT_CARRY;
  gEditingHooks.returnPartToBin(a, false);
  EXPECT_TRUE(a->flags & PF_IN_BIN);
  EXPECT_EQ(EditAction, EDIT_NONE);
}

}  // namespace
