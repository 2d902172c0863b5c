// Damaged part data: animations without the sequences a behaviour reads,
// frames or tiles of no size, fewer outline shapes than states. The parts
// keep running and drawing without reading past what was loaded.
#include <gtest/gtest.h>

#include "game/machine/behaviours/pipes.h"
#include "game/machine/behaviours/shared.h"
#include "game/machine/behaviours/walls.h"
#include "game/machine/draw/machinedraw.h"
#include "game/machine/machinehooks.h"
#include "tests/game/machine/behaviours/behaviour_fixture.h"
#include "tests/support/machine/playfield_fixture.h"

namespace {

using namespace machine_fixture;
using namespace behaviour_test;

class BadDataTest : public MachineTest {};

TEST_F(BadDataTest, AProjectileWithoutItsEndSequenceLeavesAtTheLastFrame) {
  InstallType(20, 4, 24, 12, {{0, 1}}, {Box(24, 12)}, 10, 0x08);
  Part p{};
  p.type = 20;
  p.velX = 5;  // not its flight speed: the impact starts
  GetPartType(20)->Tick(&p);
  ASSERT_EQ(p.state, 1);
  for (int32_t i = 0; i < 10 && !(p.extFlags & PX_OUT_OF_PLAY); ++i) GetPartType(20)->Tick(&p);
  EXPECT_TRUE(p.extFlags & PX_OUT_OF_PLAY);
  EXPECT_EQ(p.state, 3);  // the frame count less one
}

TEST_F(BadDataTest, AJunctionWithoutSequence21) {
  InstallType(88, 4, 64, 38, {{0, 1}}, {Box(64, 38), Box(64, 38)});
  Part* j = PlacePart(88, 100, 100);
  // S(21) reads as 0: every state counts as lying.
  EXPECT_EQ(JunctionExitDirection(j), PIPE_RIGHT);
  for (int32_t i = 0; i < 10; ++i) GetPartType(88)->Tick(j);
  EXPECT_GE(j->state, 0);
  EXPECT_LT(j->state, 4);
  GetPartType(88)->Flip(j, 15);
  EXPECT_NE(j->outline, nullptr);
}

TEST_F(BadDataTest, AnElbowWithFewerShapesThanOrientations) {
  InstallType(57, 4, 64, 64, {{0, 1}}, {Octagon(64), Octagon(64)});
  Part* e = PlacePart(57, 100, 100, -1, -1, 3);
  // No shape 3: the part keeps no outline of another type's size.
  EXPECT_EQ(e->outline, nullptr);
  GetPartType(57)->Flip(e, 15);  // 3 -> 1
  EXPECT_EQ(e->state, 1);
  EXPECT_EQ(e->outline, GetPartType(57)->outlineTable[1]);
  StepMachine(3);
}

TEST_F(BadDataTest, WallsWithoutCapFramesOrWithEmptyOnes) {
  // Only two sequences: no cap frames at all.
  InstallPartAnim(1, std::vector<PartRect>(6, PartRect{0, 0, 16, 16}), {{0, 1}, {3, 2}});
  Part* upright = PlacePart(1, 100, 100, 16, 64);
  Part* lying = PlacePart(1, 116, 100, 64, 16);
  UpdateJointCaps(nullptr);
  EXPECT_EQ(lying->value, 1);  // the code is kept, but no frame draws it
  EXPECT_EQ(JointCapFrame(lying, 1), -1);
  EXPECT_FALSE(HitTestJointCaps(lying, 0, 0, 640, 400));
  // Cap frames of no size: nothing to draw or to hit.
  ResetPartTypeTable();
  InstallDemoTypes();
  std::vector<PartRect> frames(6, PartRect{0, 0, 16, 16});
  frames.insert(frames.end(), 12, PartRect{0, 0, 0, 0});
  InstallPartAnim(1, frames, {{0, 1}, {3, 2}, {6, 3}});
  GetPartType(1)->SetShape(lying);
  EXPECT_EQ(JointCapFrame(lying, 1), 6);
  EXPECT_FALSE(HitTestJointCaps(lying, 0, 0, 640, 400));
  (void)upright;
}

TEST_F(BadDataTest, DrawingDamagedPartsStaysInTheBuffer) {
  std::unique_ptr<Playfield> field = StartDrawingMachine();
  GKBuffer* previous = GKSetCurrentBuffer(&field->buffer());
  InstallPartAnim(1, std::vector<PartRect>(7, PartRect{0, 0, 0, 16}), {{0, 1}, {3, 2}, {6, 3}});
  InstallPartAnim(121, {PartRect{0, 0, 0, 0}});
  Part* wall = PlacePart(1, 100, 100, 64, 16);
  PlacePart(1, 84, 84, 16, 64);
  PlacePart(121, 0, 0, 640, 400);
  UpdateJointCaps(nullptr);
  EXPECT_NE(wall->value, 0);
  gModelHooks.profileOptions = [] { return 3; };
  GKBuffer full(640, 400, 16, true);
  DrawFullMachine(full);
  GKSetCurrentBuffer(previous);
  field.reset();
}

}  // namespace
