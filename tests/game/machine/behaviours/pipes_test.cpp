// Pipes: a ball running into a chain through the simulation step, where and
// how fast parts come out, the elbow's size limit, junction switches, the
// walk limit on a ring, rope-tied parts, and the straight pipe's resize.
#include "game/machine/behaviours/pipes.h"

#include <gtest/gtest.h>

#include "game/machine/behaviours/shared.h"
#include "game/machine/edit/edithandles.h"
#include "game/machine/machinehooks.h"
#include "game/machine/sim/physics.h"
#include "game/machine/sim/rope.h"
#include "tests/game/machine/behaviours/behaviour_fixture.h"

namespace {

using namespace machine_fixture;
using namespace behaviour_test;

class PipesTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // Elbows 64 x 64 in four orientations; junctions upright (frames 0-3,
    // 38 x 64) below S(21) = 4 and lying (64 x 38) from it.
    InstallType(57, 4, 64, 64, {{0, 1}}, {Octagon(64), Octagon(64), Octagon(64), Octagon(64)});
    std::vector<PartRect> junction(4, PartRect{0, 0, 38, 64});
    junction.insert(junction.end(), 4, PartRect{0, 0, 64, 38});
    InstallPartAnim(88, junction, {{0, 1}, {4, 21}});
    InstallType(98, 1, 80, 80, {{0, 1}}, {});
    InstallType(20, 6, 24, 12, {{0, 1}, {4, 2}}, {Box(24, 12)}, 10, 0x08);
    ComputeTypeGravity();
  }
  static Part* Straight(int32_t x, int32_t y, int32_t w, int32_t h) { return PlacePart(97, x, y, w, h); }
  static Part* Junction(int32_t x, int32_t y, int32_t state, uint32_t mirrors) {
    Part* j = PlacePart(88, x, y, -1, -1, state);
    j->extFlags |= mirrors;
    return j;
  }
  // A moving box of a placed size (a wall-piece type in the moving list).
  static Part* Box16(int32_t w = 16, int32_t h = 16) { return PlaceMovingPart(1, 0, 0, w, h); }
};

TEST_F(PipesTest, ABallRunsThroughTwoStraightsAndAnElbow) {
  Part* first = Straight(100, 100, 96, 38);
  Straight(196, 100, 64, 38);
  Part* elbow = PlacePart(57, 260, 100);
  ASSERT_EQ(elbow->shapeWidth, 64);
  Part* ball = PlacePart(0, 40, 110);
  PartTypeTable[0]->gravity = 0;
  ball->velX = 2048;
  int32_t steps = 0;
  while (!(ball->roleFlags & PR_DELAYED) && steps++ < 60) StepMachine();
  ASSERT_TRUE(ball->roleFlags & PR_DELAYED);
  EXPECT_EQ(ball->contact, first);
  // Travel: (96 + 38) / 16 + (64 + 38) / 16 + (64 + 64) / 16.
  EXPECT_EQ(ball->counter, 8 + 6 + 8);
  // Out of the elbow's outlet (32, 64) going down at a quarter of the speed,
  // lined up one pixel inside, pulled back into the mouth by its height.
  EXPECT_EQ(ball->velX, 0);
  EXPECT_EQ(ball->velY, 2048 / 4);
  EXPECT_EQ(ball->x, 260 + 32 + 1);
  EXPECT_EQ(ball->y, 100 + 64 - 16);
  EXPECT_EQ(ball->subY, ball->y * 512);
  // It waits the travel time, then moves again.
  StepMachine(21);
  EXPECT_TRUE(ball->roleFlags & PR_DELAYED);
  EXPECT_EQ(ball->y, 148);
  StepMachine();
  EXPECT_FALSE(ball->roleFlags & PR_DELAYED);
  StepMachine(2);
  EXPECT_GT(ball->y, 148);
}

TEST_F(PipesTest, AStraightChainKeepsTheSpeed) {
  Part* a = Straight(100, 100, 64, 38);
  Straight(164, 100, 48, 38);
  Part* box = Box16();
  box->velX = 3001;
  box->velY = -7;
  ASSERT_EQ(SendIntoPipe(box, a, PIPE_RIGHT), 1);
  EXPECT_EQ(box->velX, 3001);
  EXPECT_EQ(box->velY, -7);
  EXPECT_EQ(box->x, 212 - 16);  // in the mouth by its width
  EXPECT_EQ(box->counter, (64 + 38) / 16 + (48 + 38) / 16);
}

TEST_F(PipesTest, OnlyPartsUpTo37PixelsPassAnElbow) {
  for (int32_t size : {37, 38}) {
    Part* e = PlacePart(57, 100, 100, -1, -1, 1);
    Part* box = Box16(size, 20);
    box->velX = -4000;
    ASSERT_EQ(SendIntoPipe(box, e, PIPE_LEFT), 1);
    EXPECT_EQ((box->extFlags & PX_OUT_OF_PLAY) != 0, size == 38) << size;
    if (size == 37) {
      // Elbow state 1 entered going left leaves down from (0, 64).
      EXPECT_EQ(box->velY, 1000);
      EXPECT_EQ(box->x, 101);
      EXPECT_EQ(box->y, 164 - 20);
    }
    UnlinkPart(e);
    FreePart(e);
  }
}

TEST_F(PipesTest, AProjectileLeavesAnElbowAtItsFlightSpeed) {
  Part* e = PlacePart(57, 100, 100, -1, -1, 2);  // entered right, leaves up
  Part* shot = SpawnPart(20, 0, 0, 0x3000, 0);
  ASSERT_EQ(SendIntoPipe(shot, e, PIPE_RIGHT), 1);
  EXPECT_EQ(shot->velX, 0);
  EXPECT_EQ(shot->velY, -0x3000);
}

TEST_F(PipesTest, JunctionSwitches) {
  // Down an upright pipe into a junction whose outlet points up: one switch,
  // back up the pipe and out at its top; a junction passed leaves at 8192.
  Part* pipe = Straight(100, 100, 38, 64);
  Junction(100, 164, 0, PX_MIRROR_V);
  Part* box = Box16();
  ASSERT_EQ(SendIntoPipe(box, pipe, PIPE_DOWN), 1);
  EXPECT_FALSE(box->extFlags & PX_OUT_OF_PLAY);
  EXPECT_EQ(box->velY, -8192);
  EXPECT_EQ(box->y, 100 - 16 + 16);  // outlet (0, 0) of the pipe, pulled into the mouth
  // A second junction above that also turns the travel: destroyed.
  Part* top = Junction(100, 36, 0, 0);
  box = Box16();
  ASSERT_EQ(SendIntoPipe(box, pipe, PIPE_DOWN), 1);
  EXPECT_TRUE(box->extFlags & PX_OUT_OF_PLAY);
  // The same junction pointing on up does not count.
  top->extFlags |= PX_MIRROR_V;
  box = Box16();
  ASSERT_EQ(SendIntoPipe(box, pipe, PIPE_DOWN), 1);
  EXPECT_FALSE(box->extFlags & PX_OUT_OF_PLAY);
  EXPECT_EQ(box->y, 36 - 16 + 16);
}

TEST_F(PipesTest, JunctionOutletAndQuarterTurns) {
  Part* j = Junction(100, 100, 0, 0);
  EXPECT_EQ(JunctionExitDirection(j), PIPE_DOWN);
  // Down, left, up, right, down again.
  const int32_t turns[] = {PIPE_LEFT, PIPE_UP, PIPE_RIGHT, PIPE_DOWN};
  for (int32_t d : turns) {
    GetPartType(88)->Flip(j, 15);
    EXPECT_EQ(JunctionExitDirection(j), d);
    EXPECT_EQ(j->startState, j->state);
  }
  // Its animation keeps to its half, so the outlet never changes.
  j->state = 3;
  GetPartType(88)->Tick(j);
  EXPECT_EQ(j->state, 1);
  j->state = 7;
  GetPartType(88)->Tick(j);
  EXPECT_EQ(j->state, 5);
}

TEST_F(PipesTest, ARingOfElbowsEndsAtTheWalkLimit) {
  // Each outlet is the next one's inlet: 0 -> 2 -> 3 -> 1 -> back to the first.
  Part* a = PlacePart(57, 200, 200, -1, -1, 0);
  PlacePart(57, 200, 264, -1, -1, 2);
  PlacePart(57, 136, 264, -1, -1, 3);
  PlacePart(57, 136, 200, -1, -1, 1);
  Part* box = Box16();
  ASSERT_EQ(SendIntoPipe(box, a, PIPE_RIGHT), 1);
  EXPECT_TRUE(box->extFlags & PX_OUT_OF_PLAY);
  EXPECT_FALSE(box->roleFlags & PR_DELAYED);
}

TEST_F(PipesTest, RefusedEntries) {
  Part* pipe = Straight(100, 100, 64, 38);
  // A part holding a rope.
  RopeRecord record{};
  Part* tied = Box16();
  tied->extFlags |= PX_NO_REST_PRESS;
  tied->ropes[0] = &record;
  EXPECT_EQ(SendIntoPipe(tied, pipe, PIPE_RIGHT), 0);
  EXPECT_FALSE(tied->roleFlags & PR_DELAYED);
  tied->ropes[0] = nullptr;
  // Edges other than the mouths, and a mover with ReverseContact, are solid.
  Part* mover = Box16();
  mover->contact = pipe;
  for (int32_t edge : {1, 2, 3, 5, 6, 7}) {
    mover->contactEdge = edge;
    EXPECT_EQ(GetPartType(97)->OnContact(mover), 1) << edge;
  }
  mover->contactEdge = 0;
  mover->extFlags |= PX_REVERSE_CONTACT;
  EXPECT_EQ(GetPartType(97)->OnContact(mover), 1);
  mover->extFlags &= ~PX_REVERSE_CONTACT;
  EXPECT_EQ(GetPartType(97)->OnContact(mover), 0);
  EXPECT_TRUE(mover->roleFlags & PR_DELAYED);
}

TEST_F(PipesTest, EntryEdgesOfEachPiece) {
  struct Case {
    int32_t type, state, edge, direction;
  };
  // The direction the mover enters in; -1: solid.
  const Case cases[] = {
      {57, 0, 0, 0}, {57, 1, 0, 3}, {57, 2, 0, 2}, {57, 3, 0, 1}, {57, 0, 7, 3}, {57, 1, 7, 1},
      {57, 2, 7, 0}, {57, 3, 7, 2}, {57, 0, 3, -1}, {98, 0, 0, 2}, {98, 0, 5, 1}, {98, 0, 10, 3},
      {98, 0, 14, 0}, {98, 0, 4, -1},
  };
  for (const Case& c : cases) {
    Part* piece = PlacePart(c.type, 300, 300, -1, -1, c.state);
    Part* mover = Box16();
    mover->contact = piece;
    mover->contactEdge = c.edge;
    const int32_t solid = GetPartType(c.type)->OnContact(mover);
    EXPECT_EQ(solid, c.direction < 0 ? 1 : 0) << c.type << " state " << c.state << " edge " << c.edge;
    if (c.direction >= 0 && !(mover->extFlags & PX_OUT_OF_PLAY)) {
      // It left by the piece's outlet for that direction.
      PipeConnection con;
      ASSERT_TRUE(GetPipeConnection(piece, c.direction, con));
      const bool horizontal = con.leaves == PIPE_LEFT || con.leaves == PIPE_RIGHT;
      if (horizontal)
        EXPECT_EQ(mover->x, con.leaves == PIPE_RIGHT ? 300 + con.outX - 16 : 300 + con.outX + 16 - 16) << c.type;
      else
        EXPECT_EQ(mover->y, con.leaves == PIPE_DOWN ? 300 + con.outY - 16 : 300 + con.outY + 16 - 16) << c.type;
    }
    UnlinkPart(piece);
    FreePart(piece);
    UnlinkPart(mover);
    FreePart(mover);
  }
}

TEST_F(PipesTest, AStraightPipeTurnsWithTheHandleDragged) {
  Part* pipe = Straight(100, 100, 64, 38);
  EXPECT_EQ(pipe->vertexCount, 8);
  EXPECT_EQ(pipe->outline[0].x, 32);
  EXPECT_EQ(pipe->outline[4].x, 64 - 33);
  EditAction = EDIT_DRAGGING | EDIT_RESIZE_BOTTOM;
  pipe->height = 87;
  GetPartType(97)->OnResize(pipe);
  EXPECT_EQ(pipe->width, 38);
  EXPECT_EQ(pipe->height, 80);
  EXPECT_EQ(pipe->shapeHeight, 80);
  EXPECT_EQ(pipe->outline[4].y, 80 - 33);
  EditAction = EDIT_DRAGGING | EDIT_RESIZE_LEFT;
  pipe->width = 100;
  GetPartType(97)->OnResize(pipe);
  EXPECT_EQ(pipe->width, 96);
  EXPECT_EQ(pipe->height, 38);
  EXPECT_EQ(pipe->outline[5].x, 96 - 33);
  // Too short for its two mouths: kept at 48.
  pipe->width = 20;
  GetPartType(97)->OnResize(pipe);
  EXPECT_EQ(pipe->width, 48);
  EXPECT_EQ(pipe->outline[4].x, 48 - 33);
  EditAction = EDIT_DRAGGING | EDIT_RESIZE_TOP;
  pipe->height = 30;
  GetPartType(97)->OnResize(pipe);
  EXPECT_EQ(pipe->height, 48);
  EditAction = EDIT_NONE;
}

}  // namespace
