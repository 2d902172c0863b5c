#include "game/machine/sim/tension.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/machine/machinehooks.h"
#include "game/machine/model/partlist.h"
#include "pf/headless.h"
#include "tests/support/machine/machine_fixture.h"

namespace {

using namespace machine_fixture;

TEST(RopeLengths, Octagonal) {
  struct Case {
    int32_t dx, dy, len;
  };
  const Case cases[] = {{3, 4, 4}, {4, 3, 4}, {100, 100, 137}, {0, 0, 0}, {-5, 0, 5}, {0, -80, 80}, {16, -100, 106}};
  for (const Case& c : cases) EXPECT_EQ(OctagonalLength(c.dx, c.dy), c.len) << c.dx << "," << c.dy;
}

class TensionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::headless::Reset();
    ResetMachine();
    InstallDemoTypes();
    InstallPartAnim(49, {PartRect{0, 0, 8, 8}});
    InstallPartType(TypeWithOutline(49, 66, 10, 0, 0, 8, 8, {}));
  }
  void TearDown() override { ResetMachine(); }

  // s and f over one pulley: s (end A, slot 0) hangs lenS below the pulley's
  // contact point on its side, f (end B) lenF below the other.
  void Hang(Part* s_, Part* f_, int32_t lenS, int32_t lenF, int32_t slotF = 0) {
    s = s_;
    f = f_;
    pulley = PlacePart(7, 300, 100);
    for (Part* p : {s, f})
      for (auto& t : p->tiePoints) {
        t[0] = 16;
        t[1] = 0;
      }
    rope = TieRope(s, 0, {pulley}, f, slotF);
    r = rope->ropes[0];
    const RopePoint a = pulley->ropes[0]->tie[0], b = pulley->ropes[0]->tie[1];
    Put(s, a.x - 16, a.y + lenS);
    Put(f, b.x - 16, b.y + lenF);
    UpdateRopePoints(r);
    ASSERT_EQ(rope->value, lenS);
    ASSERT_EQ(rope->counter, lenF);
  }
  static void Put(Part* p, int32_t x, int32_t y) {
    p->x = p->prevX = x;
    p->y = p->prevY = y;
    p->subX = x << 9;
    p->subY = y << 9;
    UpdateDrawPosition(p);
  }
  // The part moved down by dy since the last frame.
  static void Drop(Part* p, int32_t dy) {
    p->prevY = p->y;
    p->y += dy;
    p->subY = p->y << 9;
  }

  Part* s = nullptr;
  Part* f = nullptr;
  Part* pulley = nullptr;
  Part* rope = nullptr;
  RopeRecord* r = nullptr;
};

TEST_F(TensionTest, TakeUpTheOtherSidesSlackFirst) {
  Hang(PlacePart(11, 0, 0), PlacePart(23, 0, 0), 100, 50);
  rope->value = 91;    // after the drop side A is 10 pixels too long
  rope->counter = 54;  // side B 4 pixels of slack
  Drop(s, 1);
  const int32_t y = s->y;
  EXPECT_EQ(ApplyRopeTension(s), 1);
  EXPECT_EQ(rope->counter, 50);
  EXPECT_EQ(rope->value, 95);
  EXPECT_EQ(s->y, y - 6);  // pulled back by the remaining 6
  EXPECT_EQ(s->subY, s->y << 9);
  EXPECT_EQ(s->velY, 0);  // held in place: no vertical speed
}

TEST_F(TensionTest, APullOnALighterFreeEndPaysRopeOut) {
  for (int32_t slotF : {0, 1}) {
    ResetMachine();
    InstallDemoTypes();
    Part* far = PlacePart(11, 0, 0);
    far->extFlags |= PX_TWO_TIES;
    Hang(PlacePart(11, 0, 0), far, 100, 60, slotF);
    s->weight = 2000;
    f->weight = 1000;
    rope->value = 97;  // 3 pixels of excess
    Drop(s, 0);
    const int32_t ys = s->y, yf = f->y;
    EXPECT_EQ(ApplyRopeTension(s), 1);
    // (3 x 1000 + 2000) / 2000 = 2 pixels from the far side; the far end is
    // pulled by them whichever tie slot holds the rope.
    EXPECT_EQ(rope->counter, 58) << slotF;
    EXPECT_EQ(f->y, yf - 2) << slotF;
    EXPECT_EQ(rope->value, 99) << slotF;
    EXPECT_EQ(s->y, ys - 1) << slotF;
  }
}

TEST_F(TensionTest, NoPayOutToAHeavierOrStaticEnd) {
  Hang(PlacePart(11, 0, 0), PlacePart(11, 0, 0), 100, 60);
  s->weight = 500;
  f->weight = 500;
  rope->value = 97;
  const int32_t yf = f->y;
  EXPECT_EQ(ApplyRopeTension(s), 1);
  EXPECT_EQ(f->y, yf);
  EXPECT_EQ(rope->counter, 60);
  EXPECT_EQ(rope->value, 97);
}

TEST_F(TensionTest, ARopeOfNoLengthDividesByNothing) {
  Hang(PlacePart(11, 0, 0), PlacePart(23, 0, 0), 0, 50);
  rope->value = -5;  // rest lengths can go negative
  const int32_t x = s->x, y = s->y;
  EXPECT_EQ(ApplyRopeTension(s), 1);
  EXPECT_EQ(s->x, x);
  EXPECT_EQ(s->y, y);
}

TEST_F(TensionTest, SlideOverThePulleyNextToAFreeRopeEnd) {
  Hang(PlacePart(11, 0, 0), PlacePart(49, 0, 0), 100, 60);
  Drop(s, 5);
  const int32_t y = s->y;
  EXPECT_EQ(ApplyRopeTension(s), 0);
  EXPECT_EQ(s->y, y);  // not held: the rope slides
  EXPECT_EQ(rope->value, 105);
  EXPECT_EQ(rope->counter, 55);
  // When the free end's side runs out, the pulley drops out of the rope.
  rope->counter = 3;
  Drop(s, 5);
  EXPECT_EQ(ApplyRopeTension(s), 0);
  EXPECT_EQ(pulley->links[0], nullptr);
  EXPECT_EQ(pulley->links[1], nullptr);
  EXPECT_EQ(f->links[0], s);
  EXPECT_EQ(s->links[0], f);
  EXPECT_EQ(rope->counter, RopeLength(r, 0, 1));
  EXPECT_EQ(rope->value, 105 + 3);
}

TEST_F(TensionTest, SeeSawsAreDrivenThroughTheQueue) {
  static std::vector<Part*> queued;
  queued.clear();
  gSimHooks.queueDrive = [](Part*, Part* driven) -> int32_t {
    queued.push_back(driven);
    return 1;
  };
  struct Case {
    int32_t state, mode;
  };
  // A pull with direction bit 4 on slot 1: mode 1 below state 2, else 0.
  const Case cases[] = {{0, 1}, {1, 1}, {2, 0}};
  for (const Case& c : cases) {
    ResetMachine();
    InstallDemoTypes();
    gSimHooks.queueDrive = [](Part*, Part* driven) -> int32_t {
      queued.push_back(driven);
      return 1;
    };
    Part* seesaw = PlacePart(3, 300, 100, -1, -1, c.state);
    seesaw->tiePoints[1][0] = 8;
    seesaw->tiePoints[1][1] = 8;
    Part* bucket = PlacePart(11, 292, 200);
    bucket->tiePoints[0][0] = 16;
    bucket->tiePoints[0][1] = 0;
    Part* rope = TieRope(bucket, 0, {}, seesaw, 1);
    ASSERT_EQ(PullDirection(rope->ropes[0], 0, 1) & 4, 4);
    rope->value -= 2;
    bucket->momentum = 4321;
    Drop(bucket, 1);
    queued.clear();
    EXPECT_EQ(ApplyRopeTension(bucket), 1);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(seesaw->mode, c.mode) << c.state;
    EXPECT_EQ(seesaw->momentum, 4321);
  }
}

TEST_F(TensionTest, OtherPartsHearTheirPull) {
  static int32_t bits = -1, weight = -1;
  Hang(PlacePart(11, 0, 0), PlacePart(23, 0, 0), 100, 50);
  PartTypeTable[23]->OnRopePull = [](Part*, Part*, int32_t, int32_t b, int32_t w, int32_t) -> int32_t {
    bits = b;
    weight = w;
    return 0;
  };
  rope->value = 95;
  Drop(s, 2);
  EXPECT_EQ(ApplyRopeTension(s), 1);
  EXPECT_EQ(bits, PullDirection(r, 0, 1));
  EXPECT_EQ(weight, s->weight);
  // A part that did not move vertically tells nobody.
  bits = -1;
  rope->value = 90;
  s->prevY = s->y;
  EXPECT_EQ(ApplyRopeTension(s), 1);
  EXPECT_EQ(bits, -1);
}

TEST_F(TensionTest, SlackAndVelocities) {
  Hang(PlacePart(11, 0, 0), PlacePart(23, 0, 0), 100, 50);
  rope->value = 110;
  EXPECT_EQ(RopeSlack(s, r, 0), 10);
  EXPECT_EQ(RopeSlack(f, r, 0), 0);
  EXPECT_EQ(RopeSlack(pulley, r, 0), 0);  // a pulley answers for its link 0's end
  SetVelocityByAngle(s, 0x4000, 1000);
  EXPECT_EQ(s->velX, 1000);
  EXPECT_EQ(s->velY, 0);
  s->prevX = s->x - 3;
  s->prevY = s->y + 2;
  VelocityFromMotion(s, 0, 2, 3);
  EXPECT_EQ(s->velX, 3 << 9);
  EXPECT_EQ(s->velY, -(2 << 7));
}

}  // namespace
