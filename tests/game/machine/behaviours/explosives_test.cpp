// Explosives, flames and rockets: the gap an explosion breaks in a wall, a
// flame heating a charge through a blowtorch until the charge breaks the
// floor (and the rewind gives the floor back whole), projectiles setting
// charges off, a rocket's flight, the cannon's shot, the firework at the top
// and the poppable part.
#include "game/machine/behaviours/explosives.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/graphics/buffer.h"
#include "game/machine/behaviours/shared.h"
#include "game/machine/draw/redraw.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/physics.h"
#include "game/machine/sim/rope.h"
#include "game/machine/sim/runcontrol.h"
#include "tests/game/machine/behaviours/behaviour_fixture.h"

namespace {

using namespace machine_fixture;
using namespace behaviour_test;

class ExplosivesTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // The effect: 6 frames of 72 x 66.
    InstallType(41, 6, 72, 66, {}, {});
    // The charge burns through 10 frames; the flame loops from 2.
    InstallType(19, 10, 24, 16, {{1, 2}}, {Box(24, 16)});
    InstallType(45, 8, 48, 24, {{2, 2}}, {Box(48, 24)});
    InstallType(30, 1, 40, 24, {}, {Box(40, 24)});
  }
  static Part* Floor(int32_t x, int32_t w) { return PlacePart(1, x, 300, w, 16); }
  // An effect centred at x (its drawn width is 72).
  static Part* EffectAt(int32_t cx) {
    Part* e = CreatePart(41);
    e->x = cx - 36;
    e->y = 250;
    e->shapeWidth = 72;
    e->shapeHeight = 66;
    return e;
  }
  static int32_t Count(int32_t type) {
    int32_t n = 0;
    for (Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kMovingMask))
      if (p->type == type && !(p->extFlags & PX_OUT_OF_PLAY)) ++n;
    return n;
  }
};

TEST_F(ExplosivesTest, TheGapAWallBreaksInto) {
  struct Case {
    int32_t centre, x, w;
    int32_t keptFrom, keptTo;  // the wall itself; to == from: out of play
    int32_t copyFrom, copyTo;  // the spawned copy (0, 0: none)
  };
  const Case cases[] = {
      {100, 0, 200, 0, 40, 120, 200},  // split
      {190, 0, 200, 0, 120, 0, 0},     // cut back at its end
      {20, 0, 200, 40, 200, 0, 0},     // starts after the gap
      {16, 0, 32, 0, 0, 0, 0},         // wholly in the gap
      {300, 0, 200, 0, 200, 0, 0},     // g0 past its end: untouched
  };
  for (const Case& c : cases) {
    ResetMachine();
    SetUp();
    Part* wall = Floor(c.x, c.w);
    Part* e = EffectAt(c.centre);
    BreakWall(wall, e);
    if (c.keptFrom == c.keptTo) {
      EXPECT_TRUE(wall->extFlags & PX_OUT_OF_PLAY) << c.centre;
    } else {
      EXPECT_FALSE(wall->extFlags & PX_OUT_OF_PLAY) << c.centre;
      EXPECT_EQ(wall->x, c.keptFrom) << c.centre;
      EXPECT_EQ(wall->x + wall->shapeWidth, c.keptTo) << c.centre;
      const bool cut = c.keptTo - c.keptFrom != c.w;
      EXPECT_EQ(wall->placedWidth, cut ? c.w : 0) << "the placed length kept for the rewind";
      EXPECT_EQ(wall->startX, c.x);
      EXPECT_EQ(wall->outline[1].x, wall->shapeWidth - 1) << "the outline follows";
    }
    Part* copy = nullptr;
    for (Part* p = StaticPartList.next; p; p = p->next)
      if (p != wall && p->type == 1) copy = p;
    if (c.copyTo) {
      ASSERT_NE(copy, nullptr) << c.centre;
      EXPECT_TRUE(copy->flags & PF_SPAWNED);
      EXPECT_EQ(copy->x, c.copyFrom);
      EXPECT_EQ(copy->x + copy->shapeWidth, c.copyTo);
    } else {
      EXPECT_EQ(copy, nullptr) << c.centre;
    }
    FreePart(e);
  }
}

// A lit flame behind a blowtorch heats the charge in front of it: the 21st
// heated step lights it, it burns through its frames and blows a gap of 16
// pixel tiles into the floor it stands on.
TEST_F(ExplosivesTest, AFlameThroughATorchSetsOffAChargeThatBreaksTheFloor) {
  Part* floor = Floor(0, 400);
  Part* flame = PlacePart(45, 78, 276);
  flame->mode = flame->startMode = 1;
  Part* torch = PlacePart(30, 128, 276);
  Part* charge = PlacePart(19, 179, 284);
  ASSERT_TRUE(charge->roleFlags & PR_FUSE_POINT);
  Part before = *floor;
  std::vector<OutlineVertex> outline(floor->outline, floor->outline + floor->vertexCount);

  int32_t lit = -1;
  for (int32_t step = 1; step <= 60 && !(charge->extFlags & PX_OUT_OF_PLAY); ++step) {
    StepMachine();
    if (lit < 0 && charge->mode) lit = step;
    if (lit < 0) {
      EXPECT_EQ(torch->links[4], step > 1 ? charge : nullptr) << step;
    }
  }
  EXPECT_EQ(lit, 22) << "lit on the 21st heated step (the torch first sees the flame burning after one)";
  ASSERT_TRUE(charge->extFlags & PX_OUT_OF_PLAY);
  EXPECT_EQ(torch->links[4], nullptr) << "a burnt charge is no target";
  StepMachine(3);  // the effect reaches its blast frame
  // Centre 179 - 15 + 36 = 200: the gap runs from 136 to 232.
  ASSERT_EQ(Count(1), 2);
  EXPECT_EQ(floor->x + floor->shapeWidth, 136);
  for (Part* p = StaticPartList.next; p; p = p->next)
    if (p != floor && p->type == 1) {
      EXPECT_EQ(p->x, 232);
    }

  RewindMachine();
  EXPECT_EQ(Count(1), 1);
  EXPECT_EQ(Count(41), 0);
  EXPECT_FALSE(charge->extFlags & PX_OUT_OF_PLAY);
  // The whole floor record as it was, but for the chain of the last query
  // and the redraw marks the rewind leaves for the drawing.
  Part after = *floor;
  after.queryNext = before.queryNext;
  after.queryDX = before.queryDX;
  after.queryDY = before.queryDY;
  after.redrawLevel = before.redrawLevel;
  after.layerNext[0] = before.layerNext[0];
  after.layerNext[1] = before.layerNext[1];
  after.layerMark = before.layerMark;
  after.roleFlags = (after.roleFlags & ~PR_IN_DRAW_LISTS) | (before.roleFlags & PR_IN_DRAW_LISTS);
  EXPECT_EQ(std::memcmp(&after, &before, sizeof(Part)), 0);
  for (int32_t i = 0; i < floor->vertexCount; ++i) {
    EXPECT_EQ(floor->outline[i].x, outline[static_cast<size_t>(i)].x);
    EXPECT_EQ(floor->outline[i].y, outline[static_cast<size_t>(i)].y);
  }
}

TEST_F(ExplosivesTest, AProjectileSetsAChargeOffInTheSameStep) {
  Part* charge = PlacePart(19, 100, 100);
  Part* shot = PlaceMovingPart(20, 80, 100);
  shot->contact = charge;
  const int32_t effects = Count(41);
  GetPartType(20)->OnContact(shot);
  GetPartType(19)->OnContact(shot);
  EXPECT_TRUE(charge->extFlags & PX_OUT_OF_PLAY);
  EXPECT_EQ(charge->counter, 0) << "no fuse burnt";
  EXPECT_EQ(Count(41), effects + 1) << "one effect, not two";
  Part* e = nullptr;
  for (Part* p = StaticPartList.next; p; p = p->next)
    if (p->type == 41) e = p;
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->x, 85);
  EXPECT_EQ(e->y, 81);
}

TEST_F(ExplosivesTest, ARocketFliesUpAndLightsItsFlameBox) {
  // Three orientations of five sequences each, in list order.
  std::vector<AnimSequence> seqs;
  for (uint16_t o = 0; o < 3; ++o)
    for (uint16_t i = 0; i < 5; ++i) seqs.push_back({static_cast<uint16_t>(o * 10 + i * 2), static_cast<uint16_t>(o * 5 + i + 1)});
  InstallType(70, 30, 96, 96, seqs, {Box(96, 96), Box(96, 96), Box(96, 96)});
  InstallType(138, 6, 24, 8, {{2, 2}}, {Box(24, 8)});
  Part* rocket = PlacePart(70, 200, 200);
  rocket->mode = 1;
  // A flame fuse point under its exhaust: lit by the flame box (39..54, 71..105).
  Part* fuse = PlacePart(138, 200 + 45 - 12, 200 + 90 - 1);
  ASSERT_TRUE(fuse->roleFlags & PR_FUSE_POINT);
  int32_t vy = rocket->velY;
  bool thrusting = false;
  for (int32_t i = 0; i < 6; ++i) {
    StepMachine();
    if (rocket->state >= 4) {  // from the thrust frame on
      EXPECT_LT(rocket->velY, vy) << i;
      thrusting = true;
    }
    vy = rocket->velY;
  }
  EXPECT_TRUE(thrusting);
  EXPECT_LT(rocket->y, 200);
  EXPECT_EQ(fuse->mode, 1);
  // The loop from frame 6 to the burst frame 8 repeats.
  EXPECT_GE(rocket->state, 6);
  EXPECT_LT(rocket->state, 8);
  EXPECT_EQ(RestOrientation(rocket), 0);
}

TEST_F(ExplosivesTest, ACannonFacingLeftFiresItsBallLeftAndUp) {
  std::vector<AnimSequence> seqs;
  const uint16_t ids[] = {1, 3, 4, 6, 7, 9, 29, 30, 31, 34, 39, 40, 41, 44, 46, 47, 51, 52};
  // Orientation 3: rest 34 at 20, fire 39 at 22, end 40 at 24; the rest spread out.
  const uint16_t at[] = {0, 2, 4, 6, 8, 10, 12, 14, 16, 20, 22, 24, 26, 28, 30, 32, 34, 36};
  for (size_t i = 0; i < 18; ++i) seqs.push_back({at[i], ids[i]});
  std::vector<std::vector<partfile::Point>> shapes(6, Box(64, 64));
  InstallType(18, 40, 64, 64, seqs, shapes);
  Part* cannon = PlacePart(18, 300, 200, -1, -1, 20);
  cannon->mode = 1;
  for (int32_t i = 0; i < 2; ++i) StepMachine();
  Part* ball = nullptr;
  for (Part* p = MovingPartList.next; p; p = p->next)
    if (p->type == 43) ball = p;
  ASSERT_NE(ball, nullptr);
  EXPECT_TRUE(ball->flags & PF_SPAWNED);
  EXPECT_LT(ball->velX, 0);
  EXPECT_LT(ball->velY, 0);
  StepMachine(5);
  EXPECT_EQ(cannon->state, 24) << "it stops at its end frame";
}

TEST_F(ExplosivesTest, AFireworkNearTheTopBurstsAtOnce) {
  InstallType(80, 20, 26, 96, {{2, 9}, {3, 10}, {8, 11}, {12, 12}, {13, 14}, {14, 15}, {15, 16}, {16, 17}, {17, 18}},
              {Box(26, 96)});
  Part* fw = PlaceMovingPart(80, 100, 45);
  fw->mode = 1;
  fw->state = 3;  // lifting
  int32_t steps = 0;
  while (fw->y >= 40 && steps < 10) {
    StepMachine();
    ++steps;
    EXPECT_LT(fw->state, 8) << steps;
  }
  ASSERT_LT(fw->y, 40);
  StepMachine();
  EXPECT_EQ(fw->state, 8) << "burst at the top on the next step";
  StepMachine(10);
  EXPECT_TRUE(fw->extFlags & PX_OUT_OF_PLAY);
}

// Low down its flight loops through its frames and it bursts after 20
// flying steps.
TEST_F(ExplosivesTest, AFireworkFliesTwentyStepsThenBursts) {
  InstallType(80, 20, 26, 96, {{2, 9}, {3, 10}, {8, 11}, {12, 12}, {13, 14}, {14, 15}, {15, 16}, {16, 17}, {17, 18}},
              {Box(26, 96)});
  Part* fw = PlaceMovingPart(80, 100, 2000);
  fw->mode = 1;
  fw->state = 3;  // lifting
  int32_t steps = 0;
  while (fw->state < 8 && steps < 40) {
    StepMachine();
    ++steps;
  }
  // 20 flying steps through frames 3-7, and at each of the four wraps to A
  // (frame 2, before the lift) a step that coasts.
  EXPECT_EQ(steps, 24) << "the flight loops until its count bursts it";
  EXPECT_GT(fw->y, 40);
}

TEST_F(ExplosivesTest, APoppablePartPopsOnceWhateverPopsIt) {
  InstallType(15, 8, 32, 32, {{3, 2}, {6, 3}}, {Box(32, 32)});
  Part* b = PlacePart(15, 100, 100);
  PopPart(b);
  EXPECT_EQ(b->state, 3);
  EXPECT_EQ(b->outline, nullptr);
  StepMachine();
  EXPECT_EQ(b->state, 3) << "waits a step";
  StepMachine(8);
  EXPECT_EQ(b->state, 6) << "and stays at its second frame";
  // An explosion pops another one.
  Part* c = PlacePart(15, 400, 100);
  Part* e = SpawnPart(41, 380, 80);
  ASSERT_NE(e, nullptr);
  StepMachine();
  EXPECT_EQ(c->state, 3);
}

// A burst balloon hands its rope to a free end where the rope ended, so the
// load it held falls; the rewind ties the rope to the balloon again.
TEST_F(ExplosivesTest, ABurstBalloonLetsGoOfItsRope) {
  InstallType(79, 8, 34, 84, {{0, 1}, {1, 2}, {4, 4}, {6, 3}}, {Box(34, 62)}, 5000);
  ComputeTypeGravity();
  PlacePart(1, 150, 120, 120, 16);
  Part* balloon = PlacePart(79, 200, 36);
  Part* pulley = PlacePart(7, 320, 40);
  Part* bucket = PlacePart(11, 330, 120);
  Part* rope = TieRope(balloon, 0, {pulley}, bucket, 0);
  ASSERT_NE(rope, nullptr);
  RopeRecord* r = rope->ropes[0];
  StepMachine(20);
  const int32_t hanging = bucket->y;
  EXPECT_NEAR(hanging, 120, 10);
  const RopePoint end = r->tie[0];
  balloon->mode = 2;
  StepMachine();
  Part* free = RopeHandedToFreeEnd(balloon, r, end, pulley);
  ASSERT_NE(free, nullptr);
  EXPECT_EQ(balloon->state, 4);
  StepMachine(20);
  EXPECT_GT(bucket->y, hanging + 20) << "the load falls";

  RewindMachine();
  for (Part* p = FirstPart(kMovingMask); p; p = NextPart(p, kMovingMask)) EXPECT_NE(p->type, 49);
  EXPECT_EQ(r->endA, balloon);
  EXPECT_EQ(balloon->ropes[0], r);
  EXPECT_NE(balloon->outline, nullptr);
}

// The lit torch draws its flame from the nozzle rows to the target's fuse
// point while the machine runs, and queues the flame's box for the redraw.
TEST_F(ExplosivesTest, ALitTorchDrawsItsFlameToTheTarget) {
  Floor(0, 400);
  Part* flame = PlacePart(45, 78, 276);
  flame->mode = flame->startMode = 1;
  Part* torch = PlacePart(30, 128, 276);
  Part* charge = PlacePart(19, 179, 284);
  StepMachine(3);
  ASSERT_EQ(torch->links[4], charge);
  GKBuffer buf(400, 400, 16, true);
  GKBuffer* old = GKSetCurrentBuffer(&buf);
  buf.SetClipRectXYWH(0, 0, 400, 400);
  SetPlayfieldTarget(&buf, GKRect(0, 0, 400, 400));
  PlayfieldScrollX = PlayfieldScrollY = 0;
  // A white field: colour 14 resolves to another (black without a palette).
  const GKColor white = GKMakeColor24(255, 255, 255);
  struct Case {
    int32_t runState;
    bool drawn;
  };
  for (const Case& c : {Case{RUN_STOPPED, false}, Case{RUN_RUNNING, true}}) {
    buf.Clear(white);
    const uint32_t background = buf.GetPixel(0, 0);
    ReleasePendingRects();
    RunState = c.runState;
    GetPartType(30)->Draw(torch, 0);
    // Nozzle (168, 282..292), fuse point (180, 289): a pixel inside, and
    // one past the fuse point.
    const int32_t nozzle = torch->x + torch->shapeWidth;
    EXPECT_EQ(buf.GetPixel(nozzle + 4, 287) != background, c.drawn) << c.runState;
    EXPECT_EQ(buf.GetPixel(charge->x + charge->fusePoint[0] + 6, 287), background);
    EXPECT_EQ(PendingEraseRects != nullptr, c.drawn) << c.runState;
    if (c.drawn) {
      EXPECT_LE(PendingEraseRects->x1, nozzle);
      EXPECT_GE(PendingEraseRects->x2, charge->x + charge->fusePoint[0]);
      EXPECT_LE(PendingEraseRects->y1, torch->y + 6);
      EXPECT_GE(PendingEraseRects->y2, torch->y + 16);
    }
  }
  RunState = RUN_STOPPED;
  ReleasePendingRects();
  SetPlayfieldTarget(nullptr, GKRect());
  GKSetCurrentBuffer(old);
}

}  // namespace
