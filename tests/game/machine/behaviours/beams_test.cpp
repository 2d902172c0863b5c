// Light beams: the traced path over mirrors with its 16-segment cap, the
// per-step cut at the first part in play, delivery to receivers and the
// mixer, heating of fuse points.
#include "game/machine/behaviours/beams.h"

#include <gtest/gtest.h>

#include "game/machine/behaviours/shared.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/physics.h"
#include "tests/game/machine/behaviours/behaviour_fixture.h"

namespace {

using namespace machine_fixture;
using namespace behaviour_test;
using partfile::Point;

// Mirror faces (edge 0): state 0 turns a falling beam right, 2 a beam going
// right down; 1 and 3 the other diagonal.
std::vector<std::vector<Point>> MirrorShapes() {
  return {{{0, 0}, {31, 31}, {0, 31}}, {{0, 31}, {31, 0}, {31, 31}}, {{0, 0}, {31, 31}, {31, 0}},
          {{31, 0}, {0, 31}, {0, 0}}};
}

class BeamsTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // Emitters: off frames 0-3, on loops 4-9, 10-15, 16-21, 22-27.
    const std::vector<AnimSequence> loops{{0, 1}, {4, 9}, {10, 4}, {16, 3}, {22, 2}};
    std::vector<std::vector<Point>> shapes(4, Box(52, 52));
    InstallType(91, 28, 52, 52, loops, shapes, 400);
    InstallType(92, 28, 52, 52, loops, {}, 400);
    InstallType(94, 4, 32, 32, {}, MirrorShapes(), 200);
    InstallType(148, 8, 32, 32, {{0, 1}, {1, 3}, {3, 4}, {5, 5}}, {Box(32, 32)}, 200);
    ComputeTypeGravity();
  }
  Part* Emitter(int32_t type, int32_t x, int32_t y, int32_t dir = 0) {
    Part* e = PlacePart(type, x, y, -1, -1, dir);
    GetPartType(type)->SetShape(e);
    return e;
  }
  Part* Mirror(int32_t x, int32_t y, int32_t state) {
    Part* m = PlacePart(94, x, y, -1, -1, state);
    GetPartType(94)->SetShape(m);
    return m;
  }
  static const BeamPoints& Path(const Part* e) { return *BeamPath(e); }
};

TEST_F(BeamsTest, AMirrorTurnsTheBeamDownOntoAReceiver) {
  Mirror(200, 110, 2);
  Part* receiver = PlacePart(148, 200, 300);
  GetPartType(148)->SetShape(receiver);
  Part* e = Emitter(91, 0, 100);
  ASSERT_EQ(e->counter, 2);
  EXPECT_EQ(Path(e).points[0][0], 51);
  EXPECT_EQ(Path(e).points[0][1], 126);
  EXPECT_EQ(Path(e).points[1][0], 216);
  EXPECT_EQ(Path(e).points[1][1], 126);
  EXPECT_EQ(Path(e).points[2][0], 216);
  EXPECT_EQ(Path(e).points[2][1], 300);
  e->mode = 1;
  StepMachine();
  EXPECT_EQ(e->value, 2);
  EXPECT_EQ(e->velX, 216);
  EXPECT_EQ(e->velY, 300);
  EXPECT_EQ(receiver->mode, 1);
  EXPECT_GE(e->state, 4);  // its running loop
  EXPECT_LT(e->state, 10);
  StepMachine();
  EXPECT_EQ(receiver->state, 1);

  // A ball dropped into the first segment cuts it where it crosses.
  Part* ball = PlacePart(0, 100, 118);
  StepMachine();
  EXPECT_EQ(e->value, 1);
  EXPECT_EQ(e->velY, 126);
  EXPECT_GE(e->velX, 100);
  EXPECT_LE(e->velX, 101);
  EXPECT_EQ(receiver->mode, 0);
  UnlinkPart(ball);
  FreePart(ball);
  // Switched off, the emitter goes back to its direction's frame.
  e->mode = 0;
  StepMachine(3);
  EXPECT_EQ(e->state, 0);
}

TEST_F(BeamsTest, AMirrorTurnedAwayAbsorbsAndAWallCutsOnlyTheRunningBeam) {
  Part* m = Mirror(200, 110, 1);  // state 1 takes no beam going right
  Part* e = Emitter(91, 0, 100);
  EXPECT_EQ(e->counter, 1);
  EXPECT_EQ(Path(e).points[1][0], 215);  // where its face crosses y 126
  UnlinkPart(m);
  FreePart(m);
  Part* wall = PlacePart(1, 150, 60, 16, 160);
  Part* receiver = PlacePart(148, 300, 110);
  GetPartType(148)->SetShape(receiver);
  TraceBeam(e);
  ASSERT_EQ(e->counter, 1);
  EXPECT_EQ(Path(e).points[1][0], 300);  // traced through the wall
  e->mode = 1;
  StepMachine();
  EXPECT_EQ(e->value, 1);
  EXPECT_EQ(e->velX, wall->x);
  EXPECT_EQ(receiver->mode, 0);
}

TEST_F(BeamsTest, AMirrorLadderStopsTracingAtSixteenSegments) {
  // Rows 64 apart: each row's mirror turns the beam down, the next turns it
  // right again; 20 mirrors, more than the path can hold.
  for (int32_t i = 0; i < 10; ++i) {
    const int32_t x = 100 + 64 * i, row = 126 + 64 * i;
    Mirror(x, row - 16, 2);
    Mirror(x, row + 48, 0);
  }
  Part* e = Emitter(91, 0, 100);
  ASSERT_EQ(e->counter, kBeamSegments);
  // Point 16, the seventeenth, ends the sixteenth segment (going down from
  // the eighth row) on a mirror face.
  EXPECT_EQ(Path(e).points[16][0], 100 + 64 * 7 + 16);
  EXPECT_EQ(Path(e).points[16][1], 126 + 64 * 8);
  EXPECT_EQ(Path(e).points[15][1], 126 + 64 * 7);
  e->mode = 1;
  StepMachine();
  EXPECT_EQ(e->value, kBeamSegments);
  EXPECT_EQ(e->velX, kBeamNotCut);
}

TEST_F(BeamsTest, TheBeamHeatsAFusePointWithinFourPixels) {
  Part* e = Emitter(91, 0, 100);
  GetPartType(19)->gravity = 0;  // they hang in the beam
  Part* near = PlacePart(19, 200, 110);
  Part* far = PlacePart(19, 260, 110);
  near->roleFlags |= PR_FUSE_POINT;
  far->roleFlags |= PR_FUSE_POINT;
  near->fusePoint[1] = 20;  // 4 px below the beam at y 126... 130
  far->fusePoint[1] = 21;   // 5 px
  e->mode = 1;
  StepMachine(21);
  EXPECT_EQ(near->counter, 21);
  EXPECT_EQ(far->counter, 0);
}

TEST_F(BeamsTest, ColourCodesOfEmittersAndTheMixer) {
  struct Case {
    int32_t type, mode, bits, code;
  };
  const Case cases[] = {{91, 0, 4, 1}, {92, 0, 2, 2}, {93, 0, 1, 3}, {95, 0, 0, 7}, {95, 1, 1, 3}, {95, 2, 2, 2},
                        {95, 3, 3, 6}, {95, 4, 4, 1}, {95, 5, 5, 4}, {95, 6, 6, 5}, {95, 7, 7, 0}};
  for (const Case& c : cases) {
    Part p{};
    p.type = c.type;
    p.mode = c.mode;
    EXPECT_EQ(BeamColourBits(&p), c.bits) << c.type << " " << c.mode;
    EXPECT_EQ(BeamReceiverCode(&p), c.code) << c.type << " " << c.mode;
  }
}

TEST_F(BeamsTest, RedAndGreenMixToACodeThatOnlyTheMatchingReceiverTakes) {
  // Mixer: 33 sequence starts, one per frame; edge 0 of each direction's
  // shape is the diagonal facing up and left.
  std::vector<AnimSequence> starts;
  for (uint16_t f = 0; f <= 32; ++f) starts.push_back({f, static_cast<uint16_t>(f + 1)});
  std::vector<std::vector<Point>> shapes(4, std::vector<Point>{{0, 31}, {31, 0}, {31, 31}});
  InstallType(95, 40, 40, 40, starts, shapes, 300);
  InstallType(96, 28, 32, 32, {}, {Box(32, 32)}, 200);
  ComputeTypeGravity();
  Part* mixer = PlacePart(95, 300, 300);
  GetPartType(95)->SetShape(mixer);
  Part* red = Emitter(91, 100, 284);                // beam at y 310
  Part* green = Emitter(92, 284, 100, 1);           // beam at x 310
  Part* wrong = PlacePart(96, 420, 300, -1, -1, 4);  // waits for code 4
  Part* output = PlacePart(103, 600, 600);
  Part* right = PlacePart(96, 480, 300, -1, -1, 5);
  right->links[4] = output;
  for (Part* r : {wrong, right}) GetPartType(96)->SetShape(r);
  EXPECT_EQ(right->state, 12);  // code 5 with an output on link 4
  EXPECT_EQ(wrong->state, 4);
  for (Part* p : {red, green}) {
    TraceBeam(p);
    p->mode = 1;
  }
  StepMachine();
  EXPECT_EQ(mixer->beltRadius, 6);
  StepMachine();
  EXPECT_EQ(mixer->mode, 6);
  // The mixer's beam meets the wrong receiver first: it stops there.
  EXPECT_EQ(mixer->value, 1);
  EXPECT_EQ(mixer->velX, 420);
  UnlinkPart(wrong);
  FreePart(wrong);
  TraceBeam(mixer);
  StepMachine(2);
  EXPECT_EQ(output->mode, 1);
}

}  // namespace
