// Picking, placement tests and edit handles.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/game/machine/edit/editor_fixture.h"

namespace {

using namespace machine_fixture;
using editor_fixture::EditorTest;

class PickingTest : public EditorTest {
 protected:
  static Part* Gear(int32_t x, int32_t y) { return PlacePart(14, x, y); }
};

TEST_F(PickingTest, OverlappingPartsWithoutOutlinesPickTheNearerCentre) {
  Part* a = Anchor(100, 100);
  Part* b = Anchor(108, 100);  // walked first: same weight and y, larger x
  ASSERT_EQ(FirstPart(kPlayfieldMask), b);
  struct Case {
    int32_t x, y;
    Part* expected;
  };
  const Case cases[] = {
      {110, 105, a},  // 13 against 45
      {114, 105, b},  // 45 against 13
      {112, 105, b},  // 25 against 25: the earlier one stays
      {101, 101, a},  // only a's box
      {123, 101, b},  // only b's box
      {124, 101, nullptr},
  };
  for (const Case& c : cases) {
    Pointer(c.x, c.y);
    EXPECT_EQ(PartUnderCursor(nullptr), c.expected) << c.x << "," << c.y;
  }
}

TEST_F(PickingTest, TheSelectionStaysPickedWithin35Pixels) {
  Part* a = PlacePart(103, 200, 100);
  Part* b = PlacePart(103, 240, 100);
  struct Case {
    bool selected;
    int32_t x, y;
    Part* expected;
    Part* hoverTop;
  };
  const Case cases[] = {
      {true, 250, 110, a, b},   // over b, but within a's margin
      {false, 250, 110, b, b},
      {true, 180, 110, a, a},   // over nothing, 20 pixels left of a
      {false, 180, 110, nullptr, nullptr},
      {true, 266, 110, a, b},   // the margin's last column
      {true, 267, 110, b, b},
      {true, 215, 64, nullptr, nullptr},  // above the margin
      {true, 215, 65, a, a},
  };
  for (const Case& c : cases) {
    SelectedPart = c.selected ? a : nullptr;
    Pointer(c.x, c.y);
    EXPECT_EQ(PartUnderCursor(SelectedPart), c.expected) << c.selected << " " << c.x << "," << c.y;
    EXPECT_EQ(HoverTopPart, c.hoverTop) << c.selected << " " << c.x << "," << c.y;
  }
}

TEST_F(PickingTest, TheSceneryDrawerSwitchesBetweenMachineAndScenery) {
  Part* machine = PlacePart(103, 100, 100);
  Part* scenery = PlacePart(103, 110, 110);
  scenery->roleFlags |= PR_SCENERY;
  ReinsertPart(scenery);
  Pointer(120, 120);
  EXPECT_EQ(PartUnderCursor(nullptr), machine);
  SceneryDrawerOpen = 1;
  EXPECT_EQ(PartUnderCursor(nullptr), scenery);
  // Hidden scenery only with the profile's option 0x04.
  scenery->roleFlags |= PR_HIDDEN_SCENERY;
  EXPECT_EQ(PartUnderCursor(nullptr), nullptr);
  gModelHooks.profileOptions = [] { return 0x05; };
  EXPECT_EQ(PartUnderCursor(nullptr), scenery);
}

TEST_F(PickingTest, LockedPartsArePickedOnlyWhereTheRulesAllow) {
  Part* locked = PlacePart(103, 100, 100);
  locked->flags |= PF_LOCKED;
  Pointer(110, 110);
  // HoverTopPart sees it, the pick does not.
  EXPECT_EQ(PartUnderCursor(nullptr), nullptr);
  EXPECT_EQ(HoverTopPart, locked);
  GameMode = 3;  // the help cursor
  EXPECT_EQ(PartUnderCursor(nullptr), locked);
  GameMode = 0;
  // While a rope or belt is selected, a locked part can be its target.
  Part* rope = CreatePart(10);
  SelectedPart = rope;
  EXPECT_EQ(PartUnderCursor(nullptr), locked);
  EXPECT_EQ(PartUnderCursor(rope), nullptr);
  SelectedPart = nullptr;
  FreePart(rope);
}

TEST_F(PickingTest, HoveringAWheelPicksItsBeltWithThatWheelAsWheelB) {
  InstallPartAnim(14, {PartRect{0, 0, 32, 32}});
  Part* a = Gear(96, 96);
  Part* b = Gear(200, 96);
  Part* belt = HookBelt(a, b);
  ASSERT_EQ(belt->belt->wheelA, a);
  Pointer(112, 112);  // inside wheel a's box (108..114 by 109..115)
  EXPECT_EQ(PartUnderCursor(nullptr), belt);
  EXPECT_EQ(belt->belt->wheelA, b);
  EXPECT_EQ(belt->belt->wheelB, a);
  GKRect r;
  GetPartScreenRect(belt, r);
  EXPECT_EQ(r, GKRect(108, 109, 7, 7));  // a large gear's anchor (15, 16), radius 3
  // The gear's corner lies outside the wheel box: the gear itself.
  Pointer(97, 97);
  EXPECT_EQ(PartUnderCursor(nullptr), a);
  // While a part is carried wheels are only wheels.
  EditAction = EDIT_CARRY;
  Pointer(112, 112);
  EXPECT_EQ(PartUnderCursor(nullptr), a);
  // The belt pick rule takes wheels only.
  EXPECT_EQ(BeltWheelUnderCursor(), a);
  Pointer(150, 150);
  EXPECT_EQ(BeltWheelUnderCursor(), nullptr);
  EXPECT_EQ(PickMode, PICK_ANY);
}

TEST_F(PickingTest, HoveringATiePointPicksTheRopeWithThatEndAsEndB) {
  Part* a = Anchor(100, 100);
  Part* b = Anchor(300, 100);
  Part* rope = TieRope(a, 0, {}, b, 0);
  RopeRecord* r = rope->ropes[0];
  // a's tie box: (100..115, 104..111).
  Pointer(104, 106);
  EXPECT_EQ(PartUnderCursor(nullptr), rope);
  EXPECT_EQ(r->endA, b);
  EXPECT_EQ(r->endB, a);
  EXPECT_EQ(r->startEndB, a);
  GKRect box;
  GetPartScreenRect(rope, box);
  EXPECT_EQ(box, GKRect(100, 101, 16, 14));
  // Hovering the same end again keeps it as end B.
  EXPECT_EQ(PartUnderCursor(nullptr), rope);
  EXPECT_EQ(r->endB, a);
  // Below the tie box: the anchor itself.
  Pointer(104, 113);
  EXPECT_EQ(PartUnderCursor(nullptr), a);
  // With the rope selected the box reaches 35 pixels further up and left.
  Pointer(70, 75);
  EXPECT_EQ(PartUnderCursor(rope), rope);
}

TEST_F(PickingTest, ReverseRopeTurnsThePulleysAndTheEnds) {
  Part* a = Anchor(100, 100);
  Part* p1 = PlacePart(7, 200, 50);
  Part* p2 = PlacePart(7, 300, 50);
  Part* b = Anchor(400, 100);
  Part* rope = TieRope(a, 1, {p1, p2}, b, 0);
  RopeRecord* r = rope->ropes[0];
  const int8_t p1Tie0x = p1->tiePoints[0][0], p1Tie1x = p1->tiePoints[1][0];
  ReverseRope(r);
  EXPECT_EQ(r->endA, b);
  EXPECT_EQ(r->endB, a);
  EXPECT_EQ(r->slotA, 0);
  EXPECT_EQ(r->slotB, 1);
  EXPECT_EQ(r->startSlotB, 1);
  EXPECT_EQ(p1->links[0], a);
  EXPECT_EQ(p1->links[1], p2);
  EXPECT_EQ(p1->links[2], a);
  EXPECT_EQ(p2->links[0], p1);
  EXPECT_EQ(p2->links[1], b);
  EXPECT_EQ(p1->tiePoints[0][0], p1Tie1x);
  EXPECT_EQ(p1->tiePoints[1][0], p1Tie0x);
  // Walking from the new end A reaches the new end B.
  EXPECT_TRUE(RopeChainIsSound(r));
  ReverseRope(r);
  EXPECT_EQ(r->endA, a);
  EXPECT_EQ(p1->links[0], p2);
  EXPECT_TRUE(RopeChainIsSound(r));
}

TEST_F(PickingTest, ReverseRopeEndsOnACyclicPulleyChain) {
  Part* a = Anchor(100, 100);
  Part* p1 = PlacePart(7, 200, 50);
  Part* p2 = PlacePart(7, 300, 50);
  Part* b = Anchor(400, 100);
  Part* rope = TieRope(a, 0, {p1, p2}, b, 0);
  p2->links[0] = p1;  // a damaged chain
  ReverseRope(rope->ropes[0]);
  EXPECT_EQ(rope->ropes[0]->endA, b);
}

TEST_F(PickingTest, RopeTieTargets) {
  Part* a = Anchor(100, 100);
  a->extFlags |= PX_TWO_TIES;  // ties at (108, 108) and (114, 102)
  Part* block = PlacePart(103, 300, 100);
  Part* pulley = PlacePart(7, 200, 100);
  struct Case {
    int32_t x, y;
    Part* target;
    int32_t slot;
  };
  const Case cases[] = {
      {108, 109, a, 0},
      {113, 101, a, 1},
      {111, 105, a, 1},  // as near to both: the second
      {310, 110, nullptr, 0},  // a rope cannot be tied to a block
      {205, 105, pulley, 0},
  };
  for (const Case& c : cases) {
    Pointer(c.x, c.y);
    int32_t slot = -1;
    EXPECT_EQ(RopeTieUnderCursor(slot, nullptr), c.target) << c.x << "," << c.y;
    if (c.target) {
      EXPECT_EQ(slot, c.slot) << c.x << "," << c.y;
    }
    EXPECT_EQ(PickMode, PICK_ANY);
  }
  // Taken places are refused.
  Part* other = Anchor(400, 100);
  TieRope(a, 1, {}, other, 0);
  Pointer(113, 101);
  int32_t slot = -1;
  EXPECT_EQ(RopeTieUnderCursor(slot, nullptr), nullptr);
  Pointer(108, 109);
  EXPECT_EQ(RopeTieUnderCursor(slot, nullptr), a);
  EXPECT_EQ(slot, 0);
  pulley->links[0] = a;
  Pointer(205, 105);
  EXPECT_EQ(RopeTieUnderCursor(slot, nullptr), nullptr);
  (void)block;
}

// A block's box outline: points on its left and top edges are outside, on
// its right and bottom edges inside.
TEST_F(PickingTest, PointInOutlineOnEdges) {
  Part* block = PlacePart(103, 100, 100);
  struct Case {
    int32_t x, y;
    bool inside;
  };
  const Case cases[] = {
      {110, 110, true}, {100, 110, false}, {131, 110, true}, {110, 100, false},
      {110, 131, true}, {99, 110, false},  {132, 110, false}, {110, 132, false},
  };
  for (const Case& c : cases) {
    Pointer(c.x, c.y);
    EXPECT_EQ(PointInOutline(nullptr, block), c.inside) << c.x << "," << c.y;
  }
  EXPECT_FALSE(PointInOutline(nullptr, nullptr));
}

TEST_F(PickingTest, PointInOutlineOfAPartWithoutOutlineGoesByItsSpriteBox) {
  Part* a = Anchor(100, 100);
  Part* b = PlacePart(97, 104, 104);  // drawn in front of every other part
  HoverTopPart = b;
  Pointer(102, 102);
  EXPECT_FALSE(PointInOutline(nullptr, a));
  HoverTopPart = nullptr;
  EXPECT_TRUE(PointInOutline(nullptr, a));
  Pointer(116, 102);
  EXPECT_FALSE(PointInOutline(nullptr, a));
}

TEST_F(PickingTest, OverlapNeedsOutlinesThatMeet) {
  Part* ramp = PlacePart(2, 100, 100, 64, 32);  // the lower left half of its box
  Part* ball = PlacePart(0, 150, 100);
  struct Case {
    int32_t x, y;
    bool overlaps;
  };
  const Case cases[] = {
      {150, 100, false},  // boxes overlap, the ball is above the slope
      {140, 112, true},   // the slope crosses the ball
      {104, 112, true},   // the ball inside: its centre in the ramp
      {164, 100, false},  // beside the box
      {84, 116, false},   // touching the box's left side from outside
  };
  for (const Case& c : cases) {
    ball->x = c.x;
    ball->y = c.y;
    EXPECT_EQ(OverlapsOtherPart(ball), c.overlaps) << c.x << "," << c.y;
    EXPECT_EQ(OverlapsOtherPart(ramp), c.overlaps) << c.x << "," << c.y;
  }
  // What never counts.
  ball->x = 140;
  ball->y = 112;
  ramp->extFlags |= PX_OUT_OF_PLAY;
  EXPECT_FALSE(OverlapsOtherPart(ball));
  ramp->extFlags &= ~PX_OUT_OF_PLAY;
  ramp->roleFlags |= PR_DELAYED;
  EXPECT_FALSE(OverlapsOtherPart(ball));
  ramp->roleFlags &= ~PR_DELAYED;
  ball->roleFlags |= PR_SCENERY;
  EXPECT_FALSE(OverlapsOtherPart(ball));
}

TEST_F(PickingTest, OutlinesIntersectIgnoresACrossingAtTheEndOfAnEdge) {
  Part* a = PlacePart(103, 100, 100);
  Part* b = PlacePart(103, 131, 131);  // corner to corner
  EXPECT_TRUE(OutlinesIntersect(a, b));
  b->x = 132;
  EXPECT_FALSE(OutlinesIntersect(a, b));
  Part* anchor = Anchor(110, 110);  // no outline: no edges
  EXPECT_FALSE(OutlinesIntersect(a, anchor));
  EXPECT_FALSE(OutlinesIntersect(anchor, a));
}

TEST_F(PickingTest, TopmostPart) {
  Part* ball = PlacePart(0, 100, 100);        // moving, layer 3
  Part* front = PlacePart(97, 100, 100);      // static, type 97
  Part* block = PlacePart(103, 100, 100);     // static, layer 4
  Part* anchor = Anchor(100, 100);            // static, layer 1
  Part* upper = PlacePart(103, 100, 50);
  Part* right = PlacePart(103, 120, 100);
  Part* bucketHigh = PlacePart(11, 100, 50);  // type 11: the upper one on top
  Part* bucketLow = PlacePart(11, 100, 100);
  struct Case {
    Part* a;
    Part* b;
    Part* top;
  };
  const Case cases[] = {
      {ball, front, front}, {front, ball, front},   // 97 before any moving part
      {ball, block, ball},  {block, ball, ball},    // moving before static
      {block, anchor, anchor}, {anchor, block, anchor},  // the smaller layer
      {block, upper, block}, {upper, block, block},  // the lower one
      {block, right, right}, {right, block, right},  // then the one further right
      {bucketHigh, bucketLow, bucketHigh}, {bucketLow, bucketHigh, bucketHigh},
      {nullptr, ball, ball}, {ball, nullptr, ball},
  };
  for (const Case& c : cases) EXPECT_EQ(TopmostPart(c.a, c.b), c.top) << c.a << " " << c.b;
  // Same layer and class: the lighter type.
  Part* ramp = PlacePart(2, 300, 300);
  PartTypeTable[2]->weight = 10;
  EXPECT_EQ(TopmostPart(block, ramp), ramp);
  EXPECT_EQ(TopmostPart(ramp, block), ramp);
}

TEST_F(PickingTest, EditHandlesByModeAndPart) {
  Part* block = PlacePart(103, 100, 100);
  Part* wall = PlacePart(1, 200, 200, 64, 32);
  Part* ball = PlacePart(0, 300, 100);
  Part* rope = TieRope(Anchor(400, 100), 0, {}, Anchor(500, 100), 0);
  struct Case {
    int32_t mode;
    Part* part;
    uint32_t setRole, options;
    uint32_t handles;
  };
  const Case cases[] = {
      {1, block, 0, 1, 0x170},
      {0, block, 0, 1, 0x160},
      {1, block, PR_FIXED, 1, 0x420},
      {0, block, PR_FIXED, 1, 0x020},
      {1, block, 0, 0x10, 0x150},           // no information handle
      {1, block, PR_SCENERY, 0x10, 0x3140},
      {1, block, PR_PROGRAMMABLE, 1, 0x1F0},
      {1, wall, 0, 1, 0x173},
      {1, wall, PR_PROGRAMMABLE, 1, 0x973},
      {1, ball, 0, 1, 0x370},               // a goal part
      {6, ball, 0, 1, 0x370},
      {0, ball, 0, 1, 0x160},
      {1, rope, 0, 1, 0x170},
      {1, rope, PR_FIXED, 1, 0x420},
  };
  for (const Case& c : cases) {
    GameMode = c.mode;
    const uint32_t role = c.part->roleFlags;
    c.part->roleFlags |= c.setRole;
    static uint32_t options;
    options = c.options;
    gModelHooks.profileOptions = [] { return static_cast<int32_t>(options); };
    EXPECT_EQ(GetEditHandles(c.part), c.handles) << "mode " << c.mode << " type " << c.part->type << " role "
                                                 << c.setRole;
    c.part->roleFlags = role;
  }
}

// A 64 x 64 wall whose outline is the 16 x 16 corner its mirror bits choose;
// blocks over corners rule out the orientations that reach them.
class TrialFlipTest : public PickingTest {
 protected:
  void SetUp() override {
    PickingTest::SetUp();
    PartTypeTable[1]->SetShape = [](Part* p) {
      if (!EnsureOwnOutline(p)) return;
      const int32_t ox = (p->extFlags & PX_MIRROR_H) ? 48 : 0, oy = (p->extFlags & PX_MIRROR_V) ? 48 : 0;
      const int32_t pts[4][2] = {{0, 0}, {15, 0}, {15, 15}, {0, 15}};
      for (int32_t i = 0; i < 4; ++i) p->outline[i] = OutlineVertex{ox + pts[i][0], oy + pts[i][1], 0};
      ComputeEdgeAngles(p);
    };
    wall = PlacePart(1, 200, 200, 64, 64);
    PartTypeTable[1]->SetShape(wall);
    wall->flags |= PF_MAY_FLIP_H | PF_MAY_FLIP_V;
    GameMode = 1;
  }
  // A block whose centre lies in that corner's box.
  void Block(bool right, bool bottom) { PlacePart(103, right ? 240 : 190, bottom ? 240 : 190); }
  Part* wall = nullptr;
};

TEST_F(TrialFlipTest, NoFreeOrientationNoFlipHandlesAndNoTrace) {
  Block(true, false);
  Block(false, true);
  Block(true, true);
  ASSERT_FALSE(OverlapsOtherPart(wall));
  wall->startExtFlags = 0x80000;  // differs from extFlags: must survive too
  Part before;
  std::memcpy(static_cast<void*>(&before), wall, sizeof(Part));
  OutlineVertex outline[4];
  std::memcpy(outline, wall->outline, sizeof(outline));
  ASSERT_EQ(PendingEraseRects, nullptr);
  const uint32_t h = GetEditHandles(wall);
  EXPECT_EQ(h & (HANDLE_FLIP_H | HANDLE_FLIP_V), 0u);
  EXPECT_EQ(std::memcmp(&before, wall, sizeof(Part)), 0);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(outline[i].x, wall->outline[i].x);
    EXPECT_EQ(outline[i].y, wall->outline[i].y);
    EXPECT_EQ(outline[i].angle, wall->outline[i].angle);
  }
  EXPECT_FALSE(TrialFlip);
  // The trials queued no redraw.
  EXPECT_EQ(PendingEraseRects, nullptr);
  // While carrying, the flips are offered without trying.
  EditAction = EDIT_CARRY;
  EXPECT_EQ(GetEditHandles(wall) & 0xC, 0xCu);
}

TEST_F(TrialFlipTest, OneFreeOrientationOffersTheFlips) {
  Block(true, false);
  Block(true, true);
  Part before;
  std::memcpy(static_cast<void*>(&before), wall, sizeof(Part));
  EXPECT_EQ(GetEditHandles(wall) & 0xC, 0xCu);
  EXPECT_EQ(std::memcmp(&before, wall, sizeof(Part)), 0);
  // One flip only: top-bottom is free, left-right is not.
  wall->flags &= ~PF_MAY_FLIP_V;
  EXPECT_EQ(GetEditHandles(wall) & 0xC, 0u);
  wall->flags = (wall->flags & ~PF_MAY_FLIP_H) | PF_MAY_FLIP_V;
  EXPECT_EQ(GetEditHandles(wall) & 0xC, HANDLE_FLIP_V);
  EXPECT_EQ(std::memcmp(&before.extFlags, &wall->extFlags, sizeof(uint32_t)), 0);
}

TEST_F(TrialFlipTest, AFlipCycleThatNeverReturnsStillEnds) {
  // Every orientation overlaps and the flip never comes back to the start.
  static int32_t flips;
  flips = 0;
  PartTypeTable[1]->Flip = [](Part* p, int32_t how) {
    if (how == 15) {
      ++flips;
      ++p->state;
    }
    PartTypeTable[1]->SetShape(p);
  };
  Block(false, false);
  Block(true, false);
  Block(false, true);
  Block(true, true);
  EXPECT_EQ(GetEditHandles(wall) & 0xC, 0u);
  EXPECT_LE(flips, 8);
  EXPECT_EQ(wall->state, 0);
}

TEST_F(PickingTest, HitTestOfTheHandles) {
  GameMode = 1;
  Part* block = PlacePart(103, 200, 100);  // handles 0x170: fix, info, body, bin
  Part* wall = PlacePart(1, 400, 100, 64, 32);
  Part* ramp = PlacePart(2, 200, 250, 64, 32);
  Part* ball = PlacePart(0, 500, 250);
  struct Case {
    Part* part;
    int32_t x, y;
    int32_t action;
  };
  const Case cases[] = {
      {block, 233, 64, EDIT_TOGGLE_FIX},   // the fix handle at (232, 64)
      {block, 232, 70, EDIT_NOTHING},      // its left column does not count
      {block, 267, 99, EDIT_TOGGLE_FIX},
      {block, 164, 64, EDIT_TO_BIN},
      {block, 199, 99, EDIT_TO_BIN},
      {block, 200, 99, EDIT_NOTHING},
      {block, 240, 140, EDIT_INFO},
      {block, 272, 172, EDIT_INFO},
      {block, 210, 110, EDIT_PICK_UP},
      {block, 231, 131, EDIT_PICK_UP},
      {block, 232, 131, EDIT_NOTHING},
      {block, 300, 300, EDIT_NOTHING},
      {wall, 370, 116, EDIT_RESIZE_LEFT},
      {wall, 370, 107, EDIT_RESIZE_LEFT},
      {wall, 370, 125, EDIT_NOTHING},
      {wall, 470, 116, EDIT_RESIZE_RIGHT},
      {wall, 464, 116, EDIT_NOTHING},
      {wall, 432, 80, EDIT_RESIZE_TOP},
      {wall, 432, 140, EDIT_RESIZE_BOTTOM},
      {wall, 420, 116, EDIT_PICK_UP},
      {ramp, 180, 300, EDIT_ROTATE},
      {ball, 508, 240, EDIT_GOAL},
  };
  for (const Case& c : cases) {
    Pointer(c.x, c.y);
    HoverTopPart = nullptr;
    EXPECT_EQ(HitTestEditHandles(c.part), c.action) << "type " << c.part->type << " at " << c.x << "," << c.y;
  }
  // One flip only gives that flip.
  ramp->flags &= ~PF_MAY_FLIP_V;
  Pointer(180, 300);
  EXPECT_EQ(HitTestEditHandles(ramp), EDIT_FLIP_H);
  // The body of a part behind the hovered top part, outside its own outline.
  Part* front = PlacePart(97, 210, 100);
  HoverTopPart = front;
  Pointer(201, 101);
  EXPECT_EQ(HitTestEditHandles(block), EDIT_PICK_UP);  // inside the block's outline
  Pointer(200, 101);
  EXPECT_EQ(HitTestEditHandles(block), EDIT_NOTHING);  // on its left edge: outside
  // Programmable parts beside a resize handle use the lower left handle.
  wall->roleFlags |= PR_PROGRAMMABLE;
  Pointer(380, 140);
  EXPECT_EQ(HitTestEditHandles(wall), EDIT_PROGRAM);
}

TEST_F(PickingTest, TheFixHandleIsHitWhereItStandsForThisPart) {
  GameMode = 1;
  Part* a = PlacePart(103, 100, 100);
  Part* b = PlacePart(103, 300, 200);
  // a's handles were drawn: its fix handle stands at (132, 64).
  GKSetCurrentBuffer(buffer.get());
  GKRect r;
  GetPartScreenRect(a, r);
  DrawEditHandles(GetEditHandles(a), r);
  EXPECT_EQ(FixHandlePosition, GKPoint(132, 64));
  // Hit-testing b there gives nothing of b's: no stale fix handle.
  Pointer(140, 70);
  EXPECT_EQ(HitTestEditHandles(b), EDIT_NOTHING);
  EXPECT_EQ(HitTestEditHandles(a), EDIT_TOGGLE_FIX);
}

TEST_F(PickingTest, WaitCursor) {
  ShowWaitCursor();
  EXPECT_EQ(GKGetCursor(), GK_CURSOR_WAIT);
}

}  // namespace
