// Switches, sensors and signal links: a switch thrown by a touch powers the
// motor in its output, a sensor sees a flame only near it and every eighth
// step, a power source, a generator's signed drive and the contact trigger.
#include "game/machine/behaviours/switches.h"

#include <gtest/gtest.h>

#include "game/machine/behaviours/shared.h"
#include "game/machine/sim/physics.h"
#include "game/machine/sim/runcontrol.h"
#include "tests/game/machine/behaviours/behaviour_fixture.h"

namespace {

using namespace machine_fixture;
using namespace behaviour_test;

class SwitchesTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    InstallType(21, 8, 16, 32, {}, {Box(16, 32), Box(16, 32)});
    InstallType(6, 4, 32, 32, {}, {Box(32, 32)});
  }
  // A mover touching the switch's lever at a contact angle.
  static void Touch(Part* s, Part* mover, int32_t angle) {
    mover->contact = s;
    mover->contactAngle = static_cast<int16_t>(angle);
    EXPECT_EQ(GetPartType(21)->OnContact(mover), 0) << "no collision response";
  }
};

TEST_F(SwitchesTest, AThrownSwitchPowersTheMotorInItsOutput) {
  Part* sw = PlacePart(21, 100, 100);
  Part* motor = PlacePart(6, 200, 100);
  sw->links[4] = motor;
  motor->signalInput = 0;
  GetPartType(21)->SetShape(sw);
  sw->startState = sw->state;  // as the editor's attaching leaves it
  EXPECT_EQ(sw->state, 1) << "the idle frame of connection index 1";
  EXPECT_EQ(sw->vertexCount, 1) << "only the lever tip collides";
  Part* ball = PlaceMovingPart(0, 90, 80);
  RecordingEffects effects;
  const std::vector<std::string> once{"play 3021 0"};
  StepMachine();
  EXPECT_EQ(motor->mode, 0);
  Touch(sw, ball, 0);  // from above
  EXPECT_EQ(sw->state, 5);
  EXPECT_EQ(sw->mode, 1);
  EXPECT_EQ(effects.log, once);
  for (int32_t i = 0; i < 3; ++i) {
    StepMachine();
    EXPECT_EQ(motor->mode, 1) << "runs while the switch says so";
  }
  // A touch from the side it points to already changes nothing.
  Touch(sw, ball, 0x1000);
  EXPECT_EQ(sw->state, 5);
  EXPECT_EQ(effects.log, once);
  Touch(sw, ball, 0x8000);  // from below: pulled back
  EXPECT_EQ(sw->state, 1);
  EXPECT_EQ(sw->mode, 0);
  StepMachine();
  EXPECT_EQ(motor->mode, 0);
  // Flipped it starts with its lever thrown, and is off until touched back.
  GetPartType(21)->Flip(sw, 0);
  EXPECT_EQ(sw->startState & 4, 4);
  Touch(sw, ball, 0x8000);
  EXPECT_EQ(sw->mode, 1);
}

// Through the real step: a ball falling onto the lever's tip (the one point
// of the switch that collides) throws it, and the motor in its output runs.
TEST_F(SwitchesTest, ABallFallingOnTheLeverThrowsItAndTheMotorRuns) {
  InstallType(21, 8, 16, 32, {}, {{{0, 8}, {8, 24}, {15, 31}, {0, 31}}, {{15, 8}, {8, 24}, {15, 31}, {0, 31}}});
  InstallType(0, 8, 16, 16, {}, {{{5, 0}, {10, 0}, {15, 5}, {15, 10}, {10, 15}, {5, 15}, {0, 10}, {0, 5}}});
  ComputeTypeGravity();
  PlacePart(1, 0, 312, 400, 16);
  Part* sw = PlacePart(21, 192, 280);
  Part* motor = PlacePart(6, 300, 280);
  sw->links[4] = motor;
  motor->links[4] = sw;
  GetPartType(21)->SetShape(sw);
  sw->startState = sw->state;
  Part* ball = PlaceMovingPart(0, 184, 200);
  int32_t thrownAt = -1;
  for (int32_t step = 1; step <= 40 && thrownAt < 0; ++step) {
    StepMachine();
    if (sw->state & 4) thrownAt = step;
  }
  ASSERT_GT(thrownAt, 0) << "the ball never met the lever";
  EXPECT_EQ(sw->mode, 1);
  StepMachine();
  EXPECT_EQ(motor->mode, 1);
  EXPECT_GT(ball->y, 200);
}

TEST_F(SwitchesTest, ASensorSeesANearFlameEveryEighthStep) {
  InstallType(38, 12, 32, 32, {{0, 1}, {4, 2}, {6, 3}, {8, 4}, {10, 5}}, {Box(32, 32)});
  InstallType(45, 8, 16, 16, {{2, 2}}, {Box(16, 16)});
  Part* sensor = PlacePart(38, 200, 200);
  Part* fan = PlacePart(6, 300, 300);
  sensor->links[5] = fan;
  GetPartType(38)->SetShape(sensor);
  EXPECT_EQ(sensor->state, 2);
  Part* flame = PlacePart(45, 200 + 32 + 20, 200);  // 20 past its right edge
  flame->flags &= ~PF_IN_MOVING;
  flame->mode = 1;
  flame->state = 3;
  struct Case {
    uint32_t frame;
    int32_t mode;
  };
  // Sampled when the frame counter mod 8 is 4; held in between.
  for (const Case c : {Case{3, 0}, Case{4, 1}, Case{5, 1}, Case{11, 1}}) {
    RunFrameCounter = c.frame;
    GetPartType(38)->Tick(sensor);
    EXPECT_EQ(sensor->mode, c.mode) << c.frame;
    EXPECT_EQ(fan->mode, c.mode) << c.frame;
  }
  EXPECT_GE(sensor->state, 8) << "the running loop of connection index 2";
  EXPECT_LT(sensor->state, 10);
  flame->mode = 0;  // out, but the sensor holds until frame 12
  RunFrameCounter = 11;
  GetPartType(38)->Tick(sensor);
  EXPECT_EQ(sensor->mode, 1);
  RunFrameCounter = 12;
  GetPartType(38)->Tick(sensor);
  EXPECT_EQ(sensor->mode, 0);
  EXPECT_EQ(sensor->state, 2);
  // 30 pixels past the box is out of sight.
  flame->mode = 1;
  flame->x = flame->drawX = 200 + 32 + 30;
  RunFrameCounter = 20;
  GetPartType(38)->Tick(sensor);
  EXPECT_EQ(sensor->mode, 0);
}

TEST_F(SwitchesTest, APowerSourceKeepsItsPartsOn) {
  InstallType(120, 4, 32, 32, {}, {Box(32, 32)});
  Part* power = PlacePart(120, 100, 100);
  Part* a = PlacePart(6, 200, 100);
  Part* b = PlacePart(6, 300, 100);
  power->links[4] = a;
  power->links[5] = b;
  GetPartType(120)->SetShape(power);
  EXPECT_EQ(power->state, 3);
  StepMachine();
  a->mode = 0;
  GetPartType(120)->Tick(power);
  EXPECT_EQ(a->mode, 1);
  EXPECT_EQ(b->mode, 1);
}

TEST_F(SwitchesTest, AGeneratorPassesItsSignedDrive) {
  // Starts after frame 3 at 4, 6, 8, 10, 12.
  InstallType(26, 14, 32, 32, {{4, 2}, {6, 3}, {8, 4}, {10, 5}, {12, 6}}, {Box(32, 32)});
  Part* gen = PlacePart(26, 100, 100);
  Part* fan = PlacePart(6, 200, 100);
  gen->links[4] = fan;
  GetPartType(26)->SetShape(gen);
  EXPECT_EQ(gen->state, 1);
  EXPECT_EQ(gen->beltRadius, 7);
  gen->mode = -2;
  GetPartType(26)->Tick(gen);
  EXPECT_EQ(gen->state, 6) << "starts at G(1)";
  EXPECT_EQ(fan->mode, -2);
  GetPartType(26)->Tick(gen);
  EXPECT_EQ(gen->state, 7) << "backwards from G(k) to G(k+1) - 1";
  gen->mode = 0;
  GetPartType(26)->Tick(gen);
  EXPECT_EQ(gen->state, 1);
  EXPECT_EQ(fan->mode, 0);
}

TEST_F(SwitchesTest, AContactTriggerSwitchesWhatTouchesItFromBehind) {
  InstallType(53, 16, 32, 32, {{6, 6}, {8, 8}, {11, 11}, {13, 13}},
              {Box(32, 32), Box(32, 32), Box(32, 32), Box(32, 32)});
  struct Case {
    int32_t state, angle, mode;
  };
  // o = 0 adds 0x4000: an angle of -0x4000 .. 0x3FFF - 0x4000 passes.
  const Case cases[] = {{0, -0x4000, 1}, {0, 0x3FFF, 1}, {0, 0x4000, 0}, {8, 0x4000, 1}, {8, 0x3FFF, 0},
                        {11, 0, 1},      {11, -1, 0},    {13, -0x8000, 1}, {13, 0x7FFF, 0}};
  for (const Case& c : cases) {
    Part* t = PlacePart(53, 100, 100, -1, -1, c.state);
    Part* m = PlaceMovingPart(79, 0, 0);
    m->contact = t;
    m->contactEdge = 2;
    m->contactAngle = static_cast<int16_t>(c.angle);
    m->extFlags |= PX_REVERSE_CONTACT;
    EXPECT_EQ(GetPartType(53)->OnContact(m), 1);
    EXPECT_EQ(m->mode, c.mode ? 2 : 0) << c.state << " " << c.angle;  // a balloon bursts
    UnlinkPart(m);
    FreePart(m);
    UnlinkPart(t);
    FreePart(t);
  }
}

}  // namespace
