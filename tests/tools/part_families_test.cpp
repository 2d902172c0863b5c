// The rolling parts, pipes, wall pieces, scenery, machinery, rope parts,
// lights, creatures and pushers of the data set: every type loads, draws,
// flips and resizes as its behaviour says; the twelve
// joint caps are twelve pictures and show where two walls meet; a ball runs
// through a pipe of the real outlines; PNG snapshots of each family.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/volume.h"
#include "engine/graphics/buffer.h"
#include "engine/graphics/palette.h"
#include "game/machine/behaviours/pipes.h"
#include "game/machine/behaviours/shared.h"
#include "game/machine/behaviours/walls.h"
#include "game/machine/draw/machinedraw.h"
#include "game/machine/edit/edithandles.h"
#include "game/machine/machinehooks.h"
#include "game/machine/model/partanim.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/physics.h"
#include "tests/support/graphics/png_snapshot.h"
#include "tests/support/machine/playfield_fixture.h"
#include "tests/tools/dataset_support.h"

namespace {

using namespace dataset_test;
using namespace machine_fixture;

struct Family {
  const char* name;
  std::vector<int32_t> types;
};
const Family kFamilies[] = {
    {"rolling", {0, 9, 20, 28, 32, 33, 34, 39, 43, 44, 59, 63, 64, 65, 68}},
    {"pipes", {57, 88, 97, 98}},
    {"walls", {1, 46, 48, 56, 60, 82, 83, 84, 85, 118, 125}},
    {"scenery", {2, 23, 47, 67, 71, 99, 100, 101, 102, 107, 121, 122, 123, 124, 126, 203, 205, 271, 280}},
    {"machinery", {5, 6, 13, 14, 31, 40, 50, 86}},
    {"ropes", {4, 7, 11, 17, 22, 29, 72, 75, 108}},
    {"beams", {91, 92, 93, 94, 95, 96, 148}},
    {"creatures", {12, 42, 54, 58, 61, 66, 109, 119}},
    {"pushers", {16, 24, 35, 51, 62, 69, 73, 81, 116, 117, 137}},
};

bool Resizable(int32_t type) {
  return IsPlainWallType(type) || type == 118 || type == 97 || type == 2 || (type >= 99 && type <= 102) ||
         type == 126 || (type >= 121 && type <= 124) || type == 203 || type == 205 || type == 271 || type == 280;
}

// The frame a turn (flip 15) gives from `state`: a quarter turn for the
// elbow and corner, the next of four or eight ways for the others, the next
// direction's first frame for the lamps and the mixer.
int32_t NextTurn(int32_t type, int32_t state) {
  switch (type) {
    case 91: case 92: case 93: case 94: case 119: return state + 1;
    case 95: return state + 32;
    case 117: return state + 7;
    default: return NextQuarterTurn(state);
  }
}

class PartFamiliesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseDataSet();
    for (const char* v : {"System.gkv", "Parts.gkv"}) ASSERT_TRUE(GKAddVolume(v, 0)) << v;
    ASSERT_TRUE(GKSystemPalette.Read("Pim.pal"));
    ResetMachine();
    for (const Family& f : kFamilies)
      for (int32_t t : f.types) LoadPartType(t);
    ComputeTypeGravity();
    gModelHooks.profileOptions = [] { return 3; };  // animation and scenery
    PlayfieldScrollX = PlayfieldScrollY = 0;
  }
  void TearDown() override {
    ResetMachine();
    GKRemoveAllVolumes();
  }
  // The part at a grid place, in a placed size where its type takes one.
  static Part* Place(int32_t type, int32_t i) {
    const int32_t x = 24 + (i % 7) * 88, y = 24 + (i / 7) * 110;
    int32_t w = -1, h = -1;
    if (IsPlainWallType(type)) w = 64, h = 16;
    if (type == 118) w = 96, h = 32;
    if (type == 97) w = 64, h = 38;
    if (type == 2 || (type >= 99 && type <= 102) || type == 126) w = 48, h = 32;
    if (type >= 121) w = 64, h = 64;
    Part* p = PlacePart(type, x, y, w, h);
    if (p && (type == 2 || (type >= 99 && type <= 102) || type == 126)) GetPartType(type)->OnResize(p);
    return p;
  }
  // Pixels of the part's box that the drawing changed from the background.
  static int32_t DrawnPixels(const GKBuffer& drawn, const GKBuffer& empty, const Part* p) {
    return dataset_test::DrawnPixels(drawn, empty, p->x, p->y, p->shapeWidth, p->shapeHeight);
  }
};

TEST_F(PartFamiliesTest, EveryTypeLoadsDrawsFlipsAndResizes) {
  GKBuffer empty(640, 480, 16, true);
  GKBuffer drawn(640, 480, 16, true);
  for (const Family& f : kFamilies) {
    SCOPED_TRACE(f.name);
    ResetMachine();
    for (int32_t t : f.types) LoadPartType(t);
    gModelHooks.profileOptions = [] { return 3; };
    std::vector<Part*> parts;
    for (size_t i = 0; i < f.types.size(); ++i) {
      const int32_t t = f.types[i];
      ASSERT_TRUE(HasPartAnim(t)) << t;
      Part* p = Place(t, static_cast<int32_t>(i));
      ASSERT_NE(p, nullptr) << t;
      EXPECT_GT(p->shapeWidth, 0) << t;
      EXPECT_GT(p->shapeHeight, 0) << t;
      // Parts that collide have an outline of their type's vertex count.
      if (!(p->roleFlags & PR_SCENERY) && t != 23 && t != 107 && GetPartType(t)->vertsPerShape > 0) {
        EXPECT_NE(p->outline, nullptr) << t;
      }
      parts.push_back(p);
    }
    UpdateJointCaps(nullptr);
    DrawFullMachine(drawn);
    ResetMachine();
    DrawFullMachine(empty);
    EXPECT_TRUE(fixture::WritePngSnapshot(drawn, SnapshotPath(std::string("family_") + f.name + ".png")));
    // Re-place and check each part drew inside its box.
    for (int32_t t : f.types) LoadPartType(t);
    gModelHooks.profileOptions = [] { return 3; };
    parts.clear();
    for (size_t i = 0; i < f.types.size(); ++i) parts.push_back(Place(f.types[i], static_cast<int32_t>(i)));
    DrawFullMachine(drawn);
    for (Part* p : parts) EXPECT_GT(DrawnPixels(drawn, empty, p), p->shapeWidth * p->shapeHeight / 8) << p->type;
    // Flips as the type's class says; the part still draws afterwards.
    for (Part* p : parts) {
      const int32_t t = p->type;
      const uint32_t before = p->extFlags & (PX_MIRROR_H | PX_MIRROR_V);
      const int32_t state = p->state;
      GetPartType(t)->Flip(p, 15);
      const uint32_t after = p->extFlags & (PX_MIRROR_H | PX_MIRROR_V);
      switch (FlipClassOf(t)) {
        case FLIP_MIRROR_H: case FLIP_MIRROR_H_D: case FLIP_MIRROR_H_C: case FLIP_MIRROR_H_DC:
          EXPECT_EQ(after, before ^ PX_MIRROR_H) << t;
          break;
        case FLIP_MIRROR_V_C:
          EXPECT_EQ(after, before ^ PX_MIRROR_V) << t;
          break;
        case FLIP_ORIENT_D: case FLIP_ORIENT:
          if (t == 88)
            EXPECT_EQ(JunctionExitDirection(p), PIPE_LEFT) << t;
          else
            EXPECT_EQ(p->state, NextTurn(t, state)) << t;
          EXPECT_EQ(p->startState, p->state) << t;
          break;
        default:
          EXPECT_NE(after, before) << t;  // the default slot's turn
          break;
      }
      if (GetPartType(t)->outlineTable) {
        EXPECT_NE(p->outline, nullptr) << t;
      }
    }
    DrawFullMachine(drawn);
    EXPECT_TRUE(fixture::WritePngSnapshot(drawn, SnapshotPath(std::string("family_") + f.name + "_flipped.png")));
    for (Part* p : parts) EXPECT_GT(DrawnPixels(drawn, empty, p), p->shapeWidth * p->shapeHeight / 8) << p->type;
    // Resizes.
    for (Part* p : parts) {
      const int32_t t = p->type;
      if (!Resizable(t)) continue;
      if (IsPlainWallType(t) || t == 118 || t == 97) {
        EditAction = EDIT_DRAGGING | EDIT_RESIZE_BOTTOM;
        p->height = 90;
        GetPartType(t)->OnResize(p);
        EXPECT_EQ(p->width, t == 118 ? 32 : t == 97 ? 38 : 16) << t;
        EXPECT_EQ(p->shapeHeight, t == 97 ? 80 : 90) << t;
        EditAction = EDIT_NONE;
      } else if (t == 2 || (t >= 99 && t <= 102) || t == 126) {
        p->width = 64;
        GetPartType(t)->OnResize(p);
        EXPECT_EQ(p->state, 3) << t;
        EXPECT_EQ(p->outline, GetPartType(2)->outlineTable[3 + ((p->extFlags & PX_MIRROR_H) ? 4 : 0)]) << t;
      } else {
        p->width = 96;
        GetPartType(t)->OnResize(p);
        UpdateDrawPosition(p);
        EXPECT_EQ(p->shapeWidth, 96) << t;
      }
    }
    ResetMachine();
  }
}

TEST_F(PartFamiliesTest, TheTwelveJointCapsAreTwelvePictures) {
  for (int32_t t : {1, 46, 48, 56, 60, 82, 83, 84, 85, 125}) {
    SCOPED_TRACE(t);
    Part* p = PlacePart(t, 100, 100, 64, 16);
    ASSERT_NE(p, nullptr);
    std::vector<std::vector<uint32_t>> pictures;
    for (int32_t code = 1; code <= 12; ++code) {
      const int32_t frame = JointCapFrame(p, code);
      ASSERT_GE(frame, 0) << code;
      GKBuffer b(16, 16, 16, true);
      b.Clear(0);
      GKBuffer* old = GKSetCurrentBuffer(&b);
      PartAnimTable[t]->DrawFrame(frame, 0, 0, 0);
      GKSetCurrentBuffer(old);
      std::vector<uint32_t> px;
      for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) px.push_back(b.GetPixel(x, y));
      for (size_t k = 0; k < pictures.size(); ++k) EXPECT_NE(pictures[k], px) << "caps " << k + 1 << " and " << code;
      pictures.push_back(px);
    }
    UnlinkPart(p);
    FreePart(p);
  }
  Part* thick = PlacePart(118, 100, 100, 96, 32);
  EXPECT_GT(JointCapFrame(thick, 1), 0);
}

TEST_F(PartFamiliesTest, CapsShowWhereTwoWallsMeet) {
  // An upright wall with a lying one at its middle (a T, code 3) and one
  // along its top (code 2 on the left piece).
  Part* upright = PlacePart(48, 200, 100, 16, 96);
  Part* tee = PlacePart(48, 216, 140, 80, 16);
  Part* corner = PlacePart(48, 120, 100, 80, 16);
  UpdateJointCaps(nullptr);
  ASSERT_EQ(tee->value, 3);
  ASSERT_EQ(corner->counter, 2);
  EXPECT_EQ(upright->value, 0);
  GKBuffer with(400, 240, 16, true), without(400, 240, 16, true);
  DrawFullMachine(with);
  EXPECT_TRUE(fixture::WritePngSnapshot(with, SnapshotPath("family_walls_caps.png")));
  tee->value = corner->counter = 0;
  DrawFullMachine(without);
  // The caps are drawn over the upright piece where the others meet it.
  auto differs = [&](int32_t x0, int32_t y0) {
    int32_t n = 0;
    for (int32_t y = y0; y < y0 + 16; ++y)
      for (int32_t x = x0; x < x0 + 16; ++x) n += with.GetPixel(x, y) != without.GetPixel(x, y);
    return n;
  };
  EXPECT_GT(differs(200, 140), 20);
  EXPECT_GT(differs(200, 100), 20);
  EXPECT_EQ(differs(200, 170), 0);
}

TEST_F(PartFamiliesTest, ABallRunsThroughAPipeOfTheRealOutlines) {
  // A floor, a lying pipe on it, then an elbow turning down at its end.
  PlacePart(1, 0, 300, 300, 16);
  Part* pipe = PlacePart(97, 100, 262, 96, 38);
  Part* elbow = PlacePart(57, 196, 262);
  ASSERT_EQ(elbow->shapeWidth, 64);
  Part* ball = PlacePart(0, 40, 284);
  StepMachine(5);
  ball->velX = 3072;
  int32_t steps = 0;
  while (!(ball->roleFlags & PR_DELAYED) && steps++ < 100) StepMachine();
  ASSERT_TRUE(ball->roleFlags & PR_DELAYED);
  EXPECT_EQ(ball->contact, pipe);
  // Out of the elbow's outlet (32, 64) going down.
  EXPECT_EQ(ball->velX, 0);
  EXPECT_GT(ball->velY, 0);
  EXPECT_EQ(ball->x, 196 + 32 + 1);
  EXPECT_EQ(ball->y, 262 + 64 - 16);
  EXPECT_EQ(ball->counter, (96 + 38) / 16 + (64 + 64) / 16);
}

}  // namespace
