#include "game/machine/sim/rope.h"

#include <gtest/gtest.h>

#include "game/machine/model/goals.h"
#include "game/machine/machinehooks.h"
#include "game/machine/model/partlist.h"
#include "pf/headless.h"
#include "tests/support/machine/machine_fixture.h"
#include "tests/support/machine/machine_test.h"

namespace {

using namespace machine_fixture;

class RopeTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    for (int32_t t : {21, 24}) {
      InstallPartAnim(t, {PartRect{0, 0, 16, 16}});
      InstallPartType(TypeWithOutline(t, 0, 0, 0, 0, 16, 16, {}));
    }
  }

  static Part* Tied(int32_t type, int32_t x, int32_t y) {
    Part* p = PlacePart(type, x, y);
    // A type with tie points of its own keeps them (a rewind sets them again).
    GetPartType(type)->SetShape(p);
    if (p->tiePoints[0][0] == 0 && p->tiePoints[0][1] == 0) p->tiePoints[0][0] = 8;
    p->tiePoints[1][0] = 8;
    p->tiePoints[1][1] = 8;
    return p;
  }
};

TEST_F(RopeTest, BeltReachAndGeometry) {
  Part* a = PlacePart(14, 0, 0);
  Part* b = PlacePart(14, 139, 0);
  for (Part* p : {a, b}) {
    p->beltAnchorX = p->beltAnchorY = 16;
    p->beltRadius = 10;
  }
  EXPECT_TRUE(WithinBeltReach(a, b));
  b->x = 140;
  EXPECT_FALSE(WithinBeltReach(a, b));
  b->x = 99;
  b->y = 99;  // 99² + 99² = 19602
  EXPECT_FALSE(WithinBeltReach(a, b));
  b->y = 98;
  EXPECT_TRUE(WithinBeltReach(a, b));
  // Side by side: along the tops and bottoms, one pixel outside the wheels.
  b->x = 100;
  b->y = 0;
  Part* belt = HookBelt(a, b);
  const BeltRecord* r = belt->belt;
  EXPECT_EQ(r->run[0].x, 6 + 10);
  EXPECT_EQ(r->run[0].y, 6 - 1);
  EXPECT_EQ(r->run[1].x, 106 + 10);
  EXPECT_EQ(r->run[2].y, 6 + 20 + 1);
  EXPECT_EQ(r->run[3].x, 106 + 10);
  // One above the other: along the left and right sides.
  b->x = 0;
  b->y = 100;
  ComputeBeltGeometry(belt->belt);
  EXPECT_EQ(r->run[0].x, 6 - 1);
  EXPECT_EQ(r->run[0].y, 6 + 10);
  EXPECT_EQ(r->run[1].y, 106 + 10);
  EXPECT_EQ(r->run[2].x, 6 + 20 + 1);
  EXPECT_TRUE(BeltIsValid(r));
  b->y = 200;
  EXPECT_FALSE(BeltIsValid(r));
  EXPECT_EQ(OtherBeltWheel(a), b);
  // Unhooking: the wheels lose the belt, which goes to the bin.
  UnhookBelt(belt);
  EXPECT_EQ(a->belt, nullptr);
  EXPECT_FALSE(a->extFlags & PX_BELT_ON);
  EXPECT_FALSE(b->startExtFlags & PX_BELT_ON);
  EXPECT_TRUE(belt->flags & PF_IN_BIN);
  EXPECT_EQ(belt->belt->wheelA, nullptr);
}

TEST_F(RopeTest, PulleyOrientationFollowsItsNeighbours) {
  struct Case {
    int32_t x1, y1, x0, y0;  // tie targets of links 1 and 0
    int32_t q;
    int8_t t0x, t0y, t1x, t1y;
  };
  // Atan2Angle: down 0, left 0x4000, up 0x8000, right 0xC000, of the vector
  // from each neighbour to the pulley at (100, 100).
  const Case cases[] = {
      {90, 200, 110, 200, 2, 0, 17, 17, 17},   // both hang below; d >= 0x8000
      {110, 200, 90, 200, 2, 17, 17, 0, 17},   // the same, sides swapped; d < 0x8000
      {90, 0, 110, 0, 0, 0, 4, 17, 4},         // both above
      {50, 100, 150, 100, 2, 0, 17, 17, 17},   // left and right: d = 0x8000
  };
  for (const Case& c : cases) {
    Part* pulley = PlacePart(7, 100, 100);
    Part* n1 = PlacePart(23, c.x1, c.y1);
    Part* n0 = PlacePart(23, c.x0, c.y0);
    pulley->links[1] = n1;
    pulley->links[0] = n0;
    // The neighbours are tied at slot 0 (their link 0 names the pulley) at
    // their own position.
    n1->links[0] = n0->links[0] = pulley;
    OrientPulley(pulley);
    EXPECT_EQ(pulley->state, c.q) << c.x1 << "," << c.y1;
    EXPECT_EQ(pulley->startState, c.q);
    EXPECT_EQ(pulley->tiePoints[0][0], c.t0x) << c.x1 << "," << c.y1;
    EXPECT_EQ(pulley->tiePoints[0][1], c.t0y);
    EXPECT_EQ(pulley->tiePoints[1][0], c.t1x);
    EXPECT_EQ(pulley->tiePoints[1][1], c.t1y);
  }
  // Without link 1 nothing changes.
  Part* lone = PlacePart(7, 0, 0, -1, -1, 3);
  OrientPulley(lone);
  EXPECT_EQ(lone->state, 3);
}

TEST_F(RopeTest, HubsTakeTwoParts) {
  Part* hub = PlacePart(21, 100, 100);
  Part* a = CreatePart(24);
  Part* b = CreatePart(24);
  Part* c = CreatePart(24);
  for (Part* p : {a, b, c}) {
    p->x = 110;
    p->y = 110;
    UpdateDrawPosition(p);
  }
  SelectedPart = a;
  AttachToHub();
  EXPECT_EQ(hub->links[4], a);
  EXPECT_EQ(a->links[4], hub);
  EXPECT_EQ(a->signalInput, 0);
  SelectedPart = b;
  AttachToHub();
  EXPECT_EQ(hub->links[5], b);
  EXPECT_EQ(b->signalInput, 1);
  SelectedPart = c;
  AttachToHub();  // both slots taken
  EXPECT_EQ(c->links[4], nullptr);
  // Put down again near its hub, a part keeps its side.
  SelectedPart = b;
  AttachToHub();
  EXPECT_EQ(hub->links[5], b);
  EXPECT_EQ(b->signalInput, 1);
  // Put down away from it, the part leaves the hub.
  b->x = 300;
  UpdateDrawPosition(b);
  AttachToHub();
  EXPECT_EQ(hub->links[5], nullptr);
  EXPECT_EQ(b->links[4], nullptr);
  DetachFromHub(a);
  EXPECT_EQ(hub->links[4], nullptr);
  EXPECT_EQ(a->links[4], nullptr);
  SelectedPart = nullptr;
  for (Part* p : {a, b, c}) FreePart(p);
}

TEST_F(RopeTest, DeletingAPulleyJoinsItsNeighbours) {
  GameMode = 1;
  Part* a = Tied(11, 0, 200);
  Part* p1 = PlacePart(7, 50, 50);
  Part* p2 = PlacePart(7, 150, 50);
  Part* b = Tied(11, 200, 200);
  Part* rope = TieRope(a, 0, {p1, p2}, b, 0);
  ASSERT_TRUE(RopeChainIsSound(rope->ropes[0]));
  MovePartToBin(p1);  // a pulley keeps its rope links on the way
  SelectedPart = p1;
  const int32_t free = FreePartCount();
  DeleteSelectedPart();
  EXPECT_EQ(FreePartCount(), free + 1);
  EXPECT_EQ(a->links[0], p2);
  EXPECT_EQ(a->links[2], p2);
  EXPECT_EQ(p2->links[1], a);
  EXPECT_TRUE(RopeChainIsSound(rope->ropes[0]));
  EXPECT_EQ(SelectedPart, nullptr);
}

TEST_F(RopeTest, DeletePartFreesOnlyWhenBuilding) {
  struct Case {
    int32_t mode, type;
    bool freed;
  };
  const Case cases[] = {{0, 103, false}, {1, 103, true}, {6, 103, true}, {2, 103, false}, {0, 55, true}};
  for (const Case& c : cases) {
    GameMode = c.mode;
    Part* p = PlacePart(c.type, 0, 0);
    AddGoalPart(p);
    const int32_t free = FreePartCount();
    DeletePart(p);
    EXPECT_EQ(FreePartCount(), free + (c.freed ? 1 : 0)) << c.mode << " " << c.type;
    // A freed part leaves no goal naming its record.
    EXPECT_EQ(GoalIndexOfPart(p), c.freed ? 0 : 1);
    if (!c.freed) {
      UnlinkPart(p);
      FreePart(p);
    }
    ClearGoals();
  }
}

TEST_F(RopeTest, DetachingADirectRopeSparesTheFarEndsOtherRope) {
  // Part b holds two ropes (two tie slots): one direct rope from a, one from c.
  Part* a = Tied(11, 0, 200);
  Part* b = Tied(11, 100, 200);
  Part* c = Tied(11, 200, 200);
  b->extFlags |= PX_TWO_TIES;
  Part* r1 = TieRope(a, 0, {}, b, 0);
  Part* r2 = TieRope(c, 0, {}, b, 1);
  DetachRope(r1, 1);
  EXPECT_EQ(a->ropes[0], nullptr);
  EXPECT_EQ(a->links[0], nullptr);
  EXPECT_EQ(b->ropes[0], nullptr);
  EXPECT_EQ(b->links[0], nullptr);
  // The second rope is whole.
  EXPECT_EQ(b->ropes[1], r2->ropes[0]);
  EXPECT_EQ(b->links[1], c);
  EXPECT_EQ(b->links[3], c);
  EXPECT_EQ(c->links[0], b);
  EXPECT_TRUE(r1->flags & PF_IN_BIN);
  // Not full: end A and the pulleys stay, end B is let go and forgets its
  // neighbour.
  Part* p = PlacePart(7, 300, 50);
  Part* d = Tied(11, 400, 200);
  Part* r3 = TieRope(c, 1, {p}, d, 0);
  c->extFlags |= PX_TWO_TIES;
  DetachRope(r3, 0);
  EXPECT_EQ(r3->ropes[0]->endA, c);
  EXPECT_EQ(r3->ropes[0]->endB, nullptr);
  EXPECT_EQ(d->links[0], nullptr);
  EXPECT_EQ(p->links[0], nullptr);
  EXPECT_EQ(p->links[1], c);
}

TEST_F(RopeTest, MovingATiedPartToTheBinTakesItsRopeAlong) {
  Part* a = Tied(11, 0, 200);
  Part* b = Tied(11, 100, 200);
  Part* rope = TieRope(a, 0, {}, b, 0);
  MovePartToBin(a);
  EXPECT_TRUE(a->flags & PF_IN_BIN);
  EXPECT_TRUE(rope->flags & PF_IN_BIN);
  EXPECT_EQ(b->ropes[0], nullptr);
  EXPECT_EQ(b->links[0], nullptr);
  // Carrying a rope (edit action 8) keeps the rope on the part.
  Part* c = Tied(11, 200, 200);
  Part* d = Tied(11, 300, 200);
  TieRope(c, 0, {}, d, 0);
  EditAction = 8;
  MovePartToBin(c);
  EXPECT_NE(c->ropes[0], nullptr);
}

TEST_F(RopeTest, RewindRethreadsRopes) {
  Part* a = Tied(11, 0, 200);
  Part* p = PlacePart(7, 50, 50);
  Part* b = Tied(11, 200, 200);
  Part* rope = TieRope(a, 0, {p}, b, 0);
  RopeRecord* r = rope->ropes[0];
  const int32_t value = rope->value, counter = rope->counter;
  // A run that let the far end go and took the pulley out.
  r->endB = nullptr;
  b->ropes[0] = nullptr;
  p->ropes[1] = nullptr;
  r->pullCounter = 9;
  ResetPartsToStart();
  EXPECT_EQ(r->endB, b);
  EXPECT_EQ(b->ropes[0], r);
  EXPECT_EQ(p->ropes[1], r);
  EXPECT_EQ(r->pullCounter, 0);
  EXPECT_EQ(rope->value, value);
  EXPECT_EQ(rope->counter, counter);
  EXPECT_EQ(rope->prevValue, value);
}

}  // namespace
