#include "game/machine/sim/collision.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "game/machine/model/partlist.h"
#include "pf/headless.h"
#include "tests/support/random_sequence.h"
#include "tests/support/machine/machine_fixture.h"
#include "tests/support/machine/machine_test.h"

namespace {

using namespace machine_fixture;

class CollisionTest : public MachineTest {
 protected:
  // Moves the part from where it stands to (x, y) as one step would.
  static void MoveTo(Part* p, int32_t x, int32_t y) {
    p->prevX = p->x;
    p->prevY = p->y;
    p->x = x;
    p->y = y;
    UpdateDrawPosition(p);
  }
};

TEST_F(CollisionTest, FallingOntoAFloor) {
  Part* floor = PlacePart(1, 0, 380, 640, 16);
  Part* ball = PlacePart(0, 100, 350);
  MoveTo(ball, 100, 372);  // eight pixels into the floor
  ASSERT_EQ(DetectCollisions(ball), 1);
  EXPECT_EQ(ball->contact, floor);
  EXPECT_EQ(ball->contactAngle, 0);
  EXPECT_EQ(ball->contactEdge, 0);
  EXPECT_EQ(ball->y, 364);  // one pixel outside the edge
  EXPECT_EQ(ball->x, 100);
  EXPECT_TRUE(ball->flags & PF_SURFACE_CONTACT);
  EXPECT_FALSE(ball->flags & PF_PART_CONTACT);
  EXPECT_FALSE(ball->flags & PF_RESTING);  // no contact before: a new one
  EXPECT_EQ(ball->contactEndA, 1);
  EXPECT_EQ(ball->contactEndB, 1);
  // Pressed into the same floor again, the contact continues: Resting.
  ball->flags = ball->flags & ~PF_CONTACT_BITS;
  MoveTo(ball, 100, 366);
  ASSERT_EQ(DetectCollisions(ball), 1);
  EXPECT_EQ(ball->y, 364);
  EXPECT_TRUE(ball->flags & PF_RESTING);
}

// Between detections parts leave the lists, are freed, come back, go to the
// bin and back, are taken again as spares and move to other places in the
// lists, one change at a time: a detection walking the order kept from an
// earlier call finds exactly what one walking an order made afresh finds.
TEST_F(CollisionTest, TheKeptPartOrderFollowsEveryChangeOfTheLists) {
  RandomSequence next{3};
  PlacePart(1, 0, 380, 640, 16);
  Part* ball = PlaceMovingPart(0, 300, 300);
  std::vector<Part*> others, loose, binned;
  auto place = [&] {
    const int32_t type = next(3) == 0 ? 103 : next(2) ? 0 : 2;
    Part* p = type == 2 ? PlacePart(2, 260 + next(80), 260 + next(80)) : PlaceMovingPart(type, 260 + next(80), 260 + next(80));
    if (p) others.push_back(p);
  };
  for (int32_t i = 0; i < 12; ++i) place();
  auto pick = [&]() -> Part* {
    return others.empty() ? nullptr : others[static_cast<size_t>(next(static_cast<uint32_t>(others.size())))];
  };
  auto shift = [](std::vector<Part*>& from, std::vector<Part*>& to, Part* p) {
    from.erase(std::find(from.begin(), from.end(), p));
    to.push_back(p);
  };
  int32_t contacts = 0;
  for (int32_t round = 0; round < 400; ++round) {
    // The ball is thrown where the change was: at the part that came or left.
    Part* aim = nullptr;
    int32_t aimX = 270, aimY = 270;
    switch (next(9)) {
      case 0:  // out of the lists and freed
        if (Part* p = pick()) {
          aimX = p->x, aimY = p->y;
          UnlinkPart(p);
          FreePart(p);
          others.erase(std::find(others.begin(), others.end(), p));
        }
        break;
      case 1:
        place();
        if (!others.empty()) aim = others.back();
        break;
      case 2:  // somewhere else in its list
        if (Part* p = pick()) {
          p->startY = next(400);
          ReinsertPart(p);
          aim = p;
        }
        break;
      case 3:  // out of its list only
        if (Part* p = pick()) {
          UnlinkPart(p);
          shift(others, loose, p);
          aim = p;
        }
        break;
      case 4:  // back into a list only
        if (!loose.empty()) {
          Part* p = loose.back();
          InsertPartSorted(p, (p->flags & PF_STATIC_CLASS) ? &StaticPartList : &MovingPartList, 0);
          shift(loose, others, p);
          aim = p;
        }
        break;
      case 5:  // to the bin
        if (Part* p = pick()) {
          MovePartToBin(p);
          shift(others, binned, p);
          aim = p;
        }
        break;
      case 6:  // back from the bin
        if (!binned.empty()) {
          Part* p = binned.back();
          ReinsertPart(p);
          shift(binned, others, p);
          aim = p;
        }
        break;
      case 7:  // a spent spare of the moving list taken again, elsewhere
        for (Part* p : others) {
          if (!(p->flags & PF_IN_MOVING)) continue;
          p->extFlags |= PX_OUT_OF_PLAY;
          p->flags |= PF_SPAWNED;
          Part* again = ObtainPart(p->type);
          ASSERT_EQ(again, p);
          again->x = again->prevX = 260 + next(80);
          again->y = again->prevY = 260 + next(80);
          UpdateDrawPosition(again);
          InsertPartSorted(again, &MovingPartList, next(2));
          aim = again;
          break;
        }
        break;
      default:
        break;
    }
    if (aim) aimX = aim->x, aimY = aim->y;
    ball->x = ball->prevX = aimX - 10 + next(40);
    ball->y = ball->prevY = aimY - 10 + next(40);
    ball->contact = nullptr;
    MoveTo(ball, ball->x + next(17) - 8, ball->y + next(17) - 8);
    const Part saved = *ball;
    const int32_t kept = DetectCollisions(ball);
    const Part afterKept = *ball;
    *ball = saved;
    ForgetCollisionOrder();
    const int32_t fresh = DetectCollisions(ball);
    ASSERT_EQ(kept, fresh) << round;
    ASSERT_EQ(std::memcmp(&afterKept, ball, sizeof(Part)), 0) << round;
    contacts += fresh;
  }
  EXPECT_GT(contacts, 50);
}

// Balls, blocks and ramps thrown at each other from every side, near the
// playfield and far out where the coordinates wrap: passing the edges and the
// whole outlines the sweeps lie beside finds every contact, push and end byte
// that testing each corner finds.
TEST_F(CollisionTest, PassingEdgesBesideTheSweepsFindsWhatEveryCornerFinds) {
  RandomSequence next{21};
  int32_t contacts = 0;
  for (int32_t round = 0; round < 3000; ++round) {
    FreeAllParts();
    ForgetCollisionOrder();
    const int32_t far = round % 4 == 0 ? 7990 - next(20) : round % 4 == 1 ? 32760 - next(40) : 200;
    const int32_t cx = far, cy = round % 2 ? far : 150;
    for (int32_t i = 0, n = 1 + next(5); i < n; ++i) {
      const int32_t type = next(3) == 0 ? 103 : next(2) ? 0 : 2;
      const int32_t x = cx + next(60) - 30, y = cy + next(60) - 30;
      if (type == 2)
        PlacePart(2, x, y);
      else
        PlaceMovingPart(type, x, y);
    }
    Part* m = PlaceMovingPart(next(2) ? 0 : 103, cx + next(40) - 20, cy + next(40) - 20);
    if (!m) continue;
    MoveTo(m, m->x + next(25) - 12, m->y + next(25) - 12);
    const Part saved = *m;
    PassEdgesBesideSweeps(true);
    const int32_t passing = DetectCollisions(m);
    const Part afterPassing = *m;
    *m = saved;
    PassEdgesBesideSweeps(false);
    const int32_t every = DetectCollisions(m);
    PassEdgesBesideSweeps(true);
    ASSERT_EQ(passing, every) << round;
    ASSERT_EQ(std::memcmp(&afterPassing, m, sizeof(Part)), 0) << round;
    contacts += every;
  }
  EXPECT_GT(contacts, 500);
}

TEST_F(CollisionTest, NoWholePixelMoveKeepsTheContact) {
  Part* floor = PlacePart(1, 0, 380, 640, 16);
  Part* ball = PlacePart(0, 100, 364);
  ball->contact = floor;
  ball->contactEndA = 1;
  MoveTo(ball, 100, 364);
  EXPECT_EQ(DetectCollisions(ball), 0);
  EXPECT_EQ(ball->contact, floor);
  EXPECT_EQ(ball->contactEndA, 0);  // the end bytes are cleared first
  // A part without an outline takes part in no collision.
  Part* rope = CreatePart(10);
  EXPECT_EQ(DetectCollisions(rope), 0);
  FreePart(rope);
}

TEST_F(CollisionTest, IntoAWallFromTheSide) {
  Part* wall = PlacePart(1, 200, 100, 16, 200);
  Part* ball = PlacePart(0, 180, 150);
  MoveTo(ball, 190, 150);
  ASSERT_EQ(DetectCollisions(ball), 1);
  EXPECT_EQ(ball->contact, wall);
  EXPECT_EQ(ball->contactAngle & 0xFFFF, 0x4000);  // the wall's left edge runs up
  EXPECT_EQ(ball->x, 200 - 16);
  EXPECT_EQ(ball->y, 150);
  EXPECT_TRUE(ball->flags & PF_SURFACE_CONTACT);
}

TEST_F(CollisionTest, BeyondTheEndOfAFloorEdge) {
  // The ball's centre (102) lies right of the floor's top edge (0..99, 100
  // lengthened): only its first end is supported.
  Part* floor = PlacePart(1, 0, 380, 100, 16);
  Part* ball = PlacePart(0, 94, 360);
  MoveTo(ball, 94, 370);
  ASSERT_EQ(DetectCollisions(ball), 1);
  EXPECT_EQ(ball->contact, floor);
  EXPECT_EQ(ball->contactEndA, 1);
  EXPECT_EQ(ball->contactEndB, 0);
}

TEST_F(CollisionTest, MovingPartsAndSolidParts) {
  Part* a = PlacePart(0, 100, 100);
  Part* b = PlacePart(0, 120, 100);
  MoveTo(a, 112, 100);
  ASSERT_EQ(DetectCollisions(a), 1);
  EXPECT_EQ(a->contact, b);
  EXPECT_TRUE(a->flags & PF_PART_CONTACT);
  EXPECT_FALSE(a->flags & PF_SURFACE_CONTACT);
  EXPECT_LE(a->x, 104);
  b->extFlags |= PX_SOLID;
  a->flags &= ~PF_CONTACT_BITS;
  a->x = a->prevX = 100;
  MoveTo(a, 112, 100);
  ASSERT_EQ(DetectCollisions(a), 1);
  EXPECT_TRUE(a->flags & PF_SURFACE_CONTACT);
  // Out of play and delayed parts are not there.
  for (uint32_t which : {0u, 1u}) {
    b->extFlags &= ~(PX_SOLID | PX_OUT_OF_PLAY);
    b->roleFlags &= ~PR_DELAYED;
    if (which == 0) b->extFlags |= PX_OUT_OF_PLAY;
    if (which == 1) b->roleFlags |= PR_DELAYED;
    a->contact = nullptr;
    a->x = a->prevX = 100;
    MoveTo(a, 112, 100);
    EXPECT_EQ(DetectCollisions(a), 0) << which;
    EXPECT_EQ(a->contact, nullptr);
  }
}

TEST_F(CollisionTest, AllowedOverlapPairs) {
  struct Case {
    int32_t a, b;
    bool allowed;
  };
  const Case cases[] = {{12, 42, true},  {42, 12, true},  {12, 52, true},  {52, 42, true}, {42, 42, true},
                        {54, 54, true},  {54, 58, true},  {58, 54, true},  {12, 12, false}, {52, 52, false},
                        {58, 58, false}, {0, 0, false},   {12, 54, false}};
  for (const Case& c : cases) EXPECT_EQ(AllowedOverlapPair(c.a, c.b), c.allowed) << c.a << "," << c.b;
  // Two walkers of types 12 and 42 walk through each other.
  for (int32_t t : {12, 42}) {
    InstallPartAnim(t, {PartRect{0, 0, 16, 16}});
    InstallPartType(TypeWithOutline(t, 66, 100, 0, 0, 16, 16, Box(16, 16)));
  }
  Part* a = PlacePart(12, 100, 100);
  PlacePart(42, 120, 100);
  MoveTo(a, 112, 100);
  EXPECT_EQ(DetectCollisions(a), 0);
  EXPECT_EQ(a->x, 112);
}

TEST_F(CollisionTest, ACornerOfTheOtherPartAgainstAnEdge) {
  // A block falls onto the tip of a ramp's top corner from above: the ramp's
  // corner meets the block's bottom edge (the reverse test).
  Part* ramp = PlacePart(2, 100, 300, 64, 32);
  Part* block = PlacePart(103, 90, 260);
  block->flags &= ~PF_STATIC_CLASS;
  UnlinkPart(block);
  InsertPartSorted(block, &MovingPartList, 0);
  MoveTo(block, 90, 276);
  ASSERT_EQ(DetectCollisions(block), 1);
  EXPECT_EQ(block->contact, ramp);
  EXPECT_TRUE(block->extFlags & PX_REVERSE_CONTACT);
  EXPECT_EQ(block->contactEdge, 2);  // corner j = 3 wraps to vertex 0 (the top); j - 1 is kept
  EXPECT_EQ(block->y + block->height, 300);  // resting one pixel above the corner's row
  EXPECT_EQ(block->contactEndA + block->contactEndB, 1);
}

}  // namespace

namespace {

// Wherever the range test says the segments cannot cross, the full test
// agrees: small coordinates (the playfield's) and wide ones that wrap.
TEST(SegmentRangesTest, NeverRejectsACrossing) {
  uint32_t seed = 99;
  auto next = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed;
  };
  int32_t rejected = 0, crossings = 0;
  for (int32_t i = 0; i < 400000; ++i) {
    auto coord = [&] {
      const uint32_t r = next();
      switch (i % 3) {
        case 0: return static_cast<int32_t>(r % 64) - 32;
        case 1: return static_cast<int32_t>(r % 2000) - 1000;
        default: return static_cast<int32_t>(r);
      }
    };
    const Segment a{coord(), coord(), coord(), coord()};
    const Segment b{coord(), coord(), coord(), coord()};
    Point p;
    const bool crosses = SegmentsIntersect(a, b, p);
    if (crosses) ++crossings;
    if (!SegmentRangesMeet(a, b)) {
      ++rejected;
      ASSERT_FALSE(crosses) << a.x1 << "," << a.y1 << " " << a.x2 << "," << a.y2 << " / " << b.x1 << "," << b.y1
                            << " " << b.x2 << "," << b.y2;
    }
  }
  // Both outcomes are common enough for the comparison to mean something.
  EXPECT_GT(rejected, 10000);
  EXPECT_GT(crossings, 10000);
}

}  // namespace
