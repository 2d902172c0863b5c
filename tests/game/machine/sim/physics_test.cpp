/*
 * Calls single physics functions by hand on one or two placed parts and compares the integer
 * results exactly, so a change in rounding shows up. The tests fill in contact, contactAngle and
 * the two contact ends themselves, then call the bounce, slide or collision step that reads them.
 * Settings such as gravity, friction and elasticity sit in the shared PartTypeTable, so changing
 * one affects every part of that type for the rest of the test. Sub-pixel positions count 512 to
 * the pixel.
 */
#include "game/machine/sim/physics.h"

#include <gtest/gtest.h>

#include "game/machine/model/fixed.h"
#include "game/machine/machinehooks.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/partlist.h"
#include "pf/headless.h"
#include "tests/support/machine/machine_fixture.h"
#include "tests/support/machine/machine_test.h"

namespace {

using namespace machine_fixture;

class PhysicsTest : public MachineTest {};

TEST(PhysicsSettings, AirAndGravityInStepUnits) {
  struct Case {
    int32_t air, gravity, a, g;
  };
  // The rows straddle each threshold. Air is halved below 70 and multiplied by 16 from there: 69
  // gives 34, 70 gives 1120. Gravity below 140 becomes a quarter plus one (139 gives 35), stays as
  // it is up to 278, and doubles from 279 (558).
  const Case cases[] = {{67, 272, 33, 272}, {67, 100, 33, 26}, {67, 300, 33, 600}, {70, 272, 1120, 272},
                        {0, 0, 0, 1},       {128, 512, 2048, 1024}, {69, 139, 34, 35}, {67, 140, 33, 140},
                        {67, 278, 33, 278}, {67, 279, 33, 558}};
  for (const Case& c : cases) {
    int32_t a, g;
    ComputeAirAndGravity(c.air, c.gravity, a, g);
    EXPECT_EQ(a, c.a) << c.air;
    EXPECT_EQ(g, c.g) << c.gravity;
  }
  struct Buoy {
    int32_t density, a, g, gravity;
  };
  // The larger of density and air is the divisor. Density 66 in air 33 gives 272 - 272 x 33 / 66 =
  // 136; density 11 gives 272 x 11 / 33 = 90, less 272, so -182 and the part rises. Both zero must
  // give 0 without dividing.
  const Buoy buoys[] = {{66, 33, 272, 136}, {33, 33, 272, 0}, {11, 33, 272, -182}, {0, 0, 272, 0},
                        {0, 33, 272, -272}, {66, 1120, 272, -256}};
  for (const Buoy& b : buoys) EXPECT_EQ(BuoyantGravity(b.density, b.a, b.g), b.gravity) << b.density;
}

// Terminal speed is 9728 less the converted air, 8608 here, except for types with a fixed limit.
// With density 66 in this air buoyancy would give -256, so a gravity of 0 shows that the type is
// exempt. The values are stored per type, so ComputeTypeGravity runs again after air changes.
TEST_F(PhysicsTest, TypeGravityAndSpeedLimits) {
  PartTypeTable[20]->density = 66;
  PartTypeTable[43]->density = 66;
  PartTypeTable[63]->density = 66;
  Machine.air = 70;
  ComputeTypeGravity();
  EXPECT_EQ(PartTypeTable[0]->terminalSpeed, 9728 - 1120);
  EXPECT_EQ(PartTypeTable[20]->terminalSpeed, 0x3000);
  EXPECT_EQ(PartTypeTable[20]->gravity, 0);
  EXPECT_EQ(PartTypeTable[43]->terminalSpeed, 0x3000);
  EXPECT_EQ(PartTypeTable[43]->gravity, BuoyantGravity(66, 1120, 272));
  EXPECT_EQ(PartTypeTable[63]->gravity, 0);
  Machine.air = 67;
  ComputeTypeGravity();
  EXPECT_EQ(PartTypeTable[0]->terminalSpeed, 9695);
  EXPECT_EQ(PartTypeTable[0]->gravity, 136);
}

TEST_F(PhysicsTest, GravityClampAndMomentum) {
  Part* ball = PlacePart(0, 100, 100);
  ball->velX = -20000;
  // 9600 + 136 = 9736 passes the terminal speed of 9695, so both axes are clamped, each keeping
  // its sign. Momentum is taken after the clamp, from the absolute speeds times the weight of 100.
  ball->velY = 9600;
  ApplyGravity(ball);
  EXPECT_EQ(ball->velY, 9695);
  EXPECT_EQ(ball->velX, -9695);
  EXPECT_EQ(ball->momentum, (9695 + 9695) * 100);
  ball->velY = 0;
  ball->roleFlags |= PR_GRAVITY_REVERSED;
  ApplyGravity(ball);
  EXPECT_EQ(ball->velY, -136);
  IntegrateMotion(ball);
  EXPECT_FALSE(ball->roleFlags & PR_GRAVITY_REVERSED);  // for one step only
}

TEST_F(PhysicsTest, IntegrationRestPressAndWorldLimits) {
  Part* ball = PlacePart(0, 100, 100);
  ball->flags |= PF_RESTING;
  IntegrateMotion(ball);
  EXPECT_EQ(ball->subY, 100 * 512 + 1024);  // pressed two pixels into its support
  Part* bucket = PlacePart(11, 100, 100);
  bucket->flags |= PF_RESTING;
  IntegrateMotion(bucket);
  EXPECT_EQ(bucket->subY, 100 * 512);  // NoRestPress
  PartTypeTable[0]->gravity = -10;
  // Undoes the first press; from there the upward one would end at exactly 100 * 512 and look like
  // no press.
  ball->subY = 100 * 512;
  IntegrateMotion(ball);
  EXPECT_EQ(ball->subY, 100 * 512 - 1024);  // rising parts are pressed upwards
  struct Case {
    int32_t x, y;
    bool out;
  };
  // The limits themselves are still in play; a part leaves one pixel beyond them.
  const Case cases[] = {{2000, 0, false}, {2001, 0, true}, {-1000, 0, false}, {-1001, 0, true},
                        {0, 2001, true},  {0, -1001, true}};
  for (const Case& c : cases) {
    Part* p = PlacePart(11, c.x, c.y);
    IntegrateMotion(p);
    EXPECT_EQ(static_cast<bool>(p->extFlags & PX_OUT_OF_PLAY), c.out) << c.x << "," << c.y;
  }
}

TEST_F(PhysicsTest, SurfaceAngleTipsTowardsAnUnsupportedEnd) {
  Part* floor = PlacePart(1, 0, 380, 640, 16);
  Part* ball = PlacePart(0, 100, 364);
  ball->contact = floor;
  struct Case {
    int16_t angle;
    uint8_t endA, endB;
    int32_t velX;
    bool slide;
    int32_t result;
  };
  // A full turn is 0x10000, so the tip is a sixteenth of a turn. It applies to level surfaces,
  // including the underside at -0x8000; the 0x800 slope comes back unchanged though neither end is
  // supported.
  const Case cases[] = {
      {0, 1, 0, 0, true, -0x1000},      {0, 0, 1, 0, true, 0x1000},   {0, 1, 1, 0, true, 0},
      {0, 1, 0, 1024, true, 0},         {0, 1, 0, 1024, false, -0x1000},  // the bounce always tips
      {-0x8000, 0, 0, 0, true, -0x7000}, {0x800, 0, 0, 0, true, 0x800},
  };
  for (const Case& c : cases) {
    ball->contactAngle = c.angle;
    ball->contactEndA = c.endA;
    ball->contactEndB = c.endB;
    ball->velX = c.velX;
    EXPECT_EQ(SurfaceAngle(ball, c.slide), c.result) << c.angle << " " << int(c.endA) << int(c.endB);
  }
  // Type 136 tips the part even with both ends supported, where the floor gave 0.
  Part* belt = PlacePart(136, 0, 0);
  ball->contact = belt;
  ball->contactAngle = 0;
  ball->contactEndA = ball->contactEndB = 1;
  EXPECT_EQ(SurfaceAngle(ball, true), -0x1000);
}

TEST_F(PhysicsTest, BounceOffAFlatSurface) {
  Part* floor = PlacePart(1, 0, 380, 640, 16);
  Part* ball = PlacePart(0, 100, 364);
  // The smaller elasticity counts, so the floor is raised above the ball's 128. Its usual 64 would
  // give -250 + 64 = -186 instead.
  PartTypeTable[1]->elasticity = 200;
  ball->contact = floor;
  ball->contactAngle = 0;
  ball->contactEndA = ball->contactEndB = 1;
  ball->velY = 1000;
  ball->velX = 300;
  BounceOffSurface(ball);
  EXPECT_EQ(ball->velY, -436);  // elasticity 128: -(500) + 64
  EXPECT_EQ(ball->velX, 300);
  EXPECT_EQ(ball->subX, (101 << 9) - 1);  // the pixel edge facing the motion
  // The side is chosen by the incoming downward speed, not by the upward speed after the bounce.
  EXPECT_EQ(ball->subY, (365 << 9) - 1);
  // Friction 0 reflects exactly.
  PartTypeTable[0]->friction = 0;
  // Zero friction on the ball alone is enough to skip both the elasticity and the loss of 64,
  // whatever the floor has.
  ball->velY = 1000;
  BounceOffSurface(ball);
  EXPECT_EQ(ball->velY, -1000);
  // A slow bounce dies out.
  PartTypeTable[0]->friction = 32;
  // 120 x 128 / 256 = 60 is less than the 64 taken off, so the speed stops at 0 instead of
  // changing sign.
  ball->velY = 120;
  BounceOffSurface(ball);
  EXPECT_EQ(ball->velY, 0);
}

TEST_F(PhysicsTest, SlideAlongAFlatFloorLosesSpeed) {
  Part* floor = PlacePart(1, 0, 380, 640, 16);
  Part* ball = PlacePart(0, 100, 364);
  ball->contact = floor;
  ball->contactAngle = 0;
  ball->contactEndA = ball->contactEndB = 1;
  ball->flags |= PF_RESTING;
  ball->velX = 2000;
  // Friction max(32, 64) = 64: N = 136, F = (136 x 64) >> 8 = 34, D = 34 + 2.
  SlideOnSurface(ball);
  EXPECT_EQ(ball->velX, 2000 - 36);
  EXPECT_EQ(ball->velY, 0);
  ball->flags |= PF_GRIP;
  SlideOnSurface(ball);
  EXPECT_EQ(ball->velX, 2000 - 36 - 66);
  ball->velX = -20;
  SlideOnSurface(ball);
  EXPECT_EQ(ball->velX, 0);  // friction never reverses the motion
  // A running conveyor (type 5 with a mode) grips with 256.
  Part* conveyor = PlacePart(5, 0, 380);
  conveyor->mode = 1;
  ball->contact = conveyor;
  // Without the grip flag the conveyor's friction alone sets the loss: (136 x 256) >> 8 = 136,
  // plus 2.
  ball->flags &= ~PF_GRIP;
  ball->velX = 2000;
  SlideOnSurface(ball);
  EXPECT_EQ(ball->velX, 2000 - 138);
}

TEST_F(PhysicsTest, CollisionEdgeCases) {
  RecordingEffects effects;
  PartTypeTable[63]->density = 66;
  Part* a = PlacePart(63, 100, 100, 16, 16);
  Part* b = PlacePart(63, 120, 100, 16, 16);
  a->width = b->width = a->height = b->height = 16;
  a->weight = b->weight = 0;  // a type without its property file
  // CollideParts finds the other part through contact, so this must be set before the call.
  a->contact = b;
  a->velX = 1000;
  CollideParts(a);
  EXPECT_EQ(effects.log, (std::vector<std::string>{"play 3063 0"}));
  EXPECT_EQ(a->velX, 1000);  // no exchange without weight, and no division by zero
  EXPECT_EQ(b->velX, 0);
  // Moving apart: A keeps its velocity, B takes the exchange.
  a->weight = b->weight = 1000;
  a->velX = -500;
  b->velX = 0;
  CollideParts(a);
  EXPECT_EQ(a->velX, -500);
  // 750 is the weight times the restitution of 192/256. The sum is positive, 875000 / 2000, so B
  // is sent right, away from A.
  EXPECT_EQ(b->velX, Div(1000 * 500 + 750 * 500, 2000));
}

TEST_F(PhysicsTest, ACarrierSteersItsLoad) {
  PartTypeTable[0]->gravity = PartTypeTable[11]->gravity = 0;
  struct Case {
    int32_t ballX, ballY;
    bool rightward;  // the load's horizontal motion after the collision
  };
  // The bucket spans x 100..131 (centre 116); its rim is 30 pixels down.
  const Case cases[] = {
      {100, 180, false},  // on top, left of the centre: to the left
      {118, 180, true},   // on top, right of the centre: to the right
      {90, 210, false},   // beside it on the left: pushed away to the left
  };
  for (const Case& c : cases) {
    // The reset starts each case with no parts left from the last one; the types are then
    // installed afresh, so their gravity has to be zeroed again.
    ResetMachine();
    InstallDemoTypes();
    PartTypeTable[0]->gravity = PartTypeTable[11]->gravity = 0;
    Part* bucket = PlacePart(11, 100, 200);
    Part* ball = PlacePart(0, c.ballX, c.ballY);
    ball->contact = bucket;
    // The ball starts against the expected direction, so a collision that leaves its horizontal
    // speed alone fails the check. Being stopped dead passes.
    ball->velX = c.rightward ? -300 : 300;
    ball->velY = 200;
    CollideParts(ball);
    if (c.rightward)
      EXPECT_GE(ball->velX, 0) << c.ballX;
    else
      EXPECT_LE(ball->velX, 0) << c.ballX;
  }
}

}  // namespace
