// Wall pieces: the caps two pieces give each other for every code, type
// 118's corners, the outline and the resize that forces the thickness, the
// cap frames and places, and the hit test of cap areas.
#include "game/machine/behaviours/walls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/graphics/buffer.h"
#include "game/machine/draw/machinedraw.h"
#include "game/machine/edit/edithandles.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/draw/redraw.h"
#include "game/machine/machinehooks.h"
#include "game/machine/model/partanim.h"
#include "tests/game/machine/behaviours/behaviour_fixture.h"
#include "tests/support/machine/playfield_fixture.h"

namespace {

using namespace machine_fixture;

class WallsTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // Lying tiles 0-2, upright 3-5, caps 6-17.
    InstallPartAnim(1, std::vector<PartRect>(18, PartRect{0, 0, 16, 16}), {{0, 1}, {3, 2}, {6, 3}});
  }
  static Part* Wall(int32_t type, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t mirrors = 0) {
    Part* p = PlacePart(type, x, y, w, h);
    p->extFlags |= mirrors;
    GetPartType(type)->SetShape(p);
    return p;
  }
};

struct Placement {
  int32_t type;
  int32_t x, y, w, h;
  uint32_t mirrors = 0;
};
struct CapCase {
  const char* what;
  Placement capped, other;
  int32_t first, second;  // the capped piece's codes
};

TEST_F(WallsTest, EveryCapCodeFromTwoPieces) {
  constexpr uint32_t H = PX_MIRROR_H;
  const CapCase cases[] = {
      // A lying piece whose left end meets an upright one.
      {"left, tops level", {1, 116, 100, 64, 16}, {1, 100, 100, 16, 64}, 1, 0},
      {"left, T joint", {1, 116, 120, 64, 16}, {1, 100, 100, 16, 64}, 3, 0},
      {"left, bottoms level", {1, 116, 148, 64, 16}, {1, 100, 100, 16, 64}, 5, 0},
      {"right, tops level", {1, 20, 100, 64, 16}, {1, 84, 100, 16, 64}, 0, 2},
      {"right, T joint", {1, 20, 120, 64, 16}, {1, 84, 100, 16, 64}, 0, 4},
      {"right, bottoms level", {1, 20, 148, 64, 16}, {1, 84, 100, 16, 64}, 0, 6},
      // An upright piece whose top or bottom meets a lying one.
      {"top, lefts level", {1, 100, 116, 16, 64}, {1, 100, 100, 64, 16}, 7, 0},
      {"top, T joint", {1, 120, 116, 16, 64}, {1, 100, 100, 64, 16}, 8, 0},
      {"top, rights level", {1, 148, 116, 16, 64}, {1, 100, 100, 64, 16}, 9, 0},
      {"bottom, lefts level", {1, 100, 36, 16, 64}, {1, 100, 100, 64, 16}, 0, 10},
      {"bottom, T joint", {1, 120, 36, 16, 64}, {1, 100, 100, 64, 16}, 0, 11},
      {"bottom, rights level", {1, 148, 36, 16, 64}, {1, 100, 100, 64, 16}, 0, 12},
      // Different plain types join.
      {"two plain types", {46, 116, 100, 64, 16}, {125, 100, 100, 16, 64}, 1, 0},
      // No caps: end to end, or boxes that only touch at a corner.
      {"end to end", {1, 100, 100, 64, 16}, {1, 164, 100, 64, 16}, 0, 0},
      {"corner only", {1, 116, 164, 64, 16}, {1, 100, 100, 16, 64}, 0, 0},
      // Type 118: corners with other 118 pieces only.
      {"118 top, both plain", {118, 100, 132, 32, 96}, {118, 100, 100, 96, 32}, 7, 0},
      {"118 top, mirrored, rights level", {118, 164, 132, 32, 96, H}, {118, 100, 100, 96, 32}, 9, 0},
      {"118 bottom, other mirrored", {118, 100, 4, 32, 96}, {118, 100, 100, 96, 32, H}, 0, 10},
      {"118 bottom, both mirrored", {118, 164, 4, 32, 96, H}, {118, 100, 100, 96, 32, H}, 0, 12},
      {"118 left, both plain", {118, 132, 100, 96, 32}, {118, 100, 100, 32, 96}, 1, 0},
      {"118 left, mirrored, bottoms level", {118, 132, 164, 96, 32, H}, {118, 100, 100, 32, 96}, 5, 0},
      {"118 right, other mirrored", {118, 100, 100, 96, 32}, {118, 196, 100, 32, 96, H}, 0, 2},
      {"118 right, both mirrored", {118, 100, 164, 96, 32, H}, {118, 196, 100, 32, 96, H}, 0, 6},
      {"118 mirrors that do not match", {118, 100, 132, 32, 96, H}, {118, 100, 100, 96, 32}, 0, 0},
      {"118 beside a plain piece", {118, 116, 100, 96, 32}, {1, 100, 100, 16, 64}, 0, 0},
      {"plain beside a 118", {1, 132, 100, 64, 16}, {118, 100, 100, 32, 96}, 0, 0},
  };
  for (const CapCase& c : cases) {
    Part* a = Wall(c.capped.type, c.capped.x, c.capped.y, c.capped.w, c.capped.h, c.capped.mirrors);
    Part* b = Wall(c.other.type, c.other.x, c.other.y, c.other.w, c.other.h, c.other.mirrors);
    UpdateJointCaps(nullptr);
    EXPECT_EQ(a->value, c.first) << c.what;
    EXPECT_EQ(a->counter, c.second) << c.what;
    EXPECT_EQ(UpdateJointCaps(a), c.first || c.second) << c.what;
    for (Part* p : {a, b}) {
      UnlinkPart(p);
      FreePart(p);
    }
  }
}

TEST_F(WallsTest, CapsFollowTheirNeighbours) {
  Part* upright = Wall(1, 100, 100, 16, 64);
  Part* lying = Wall(1, 116, 120, 64, 16);
  UpdateJointCaps(nullptr);
  EXPECT_EQ(lying->value, 3);
  // Moved up until the tops are level: the T becomes a corner.
  lying->y = 100;
  UpdateDrawPosition(lying);
  UpdateJointCaps(lying);
  EXPECT_EQ(lying->value, 1);
  // The neighbour blown away: no cap once every piece is updated.
  upright->extFlags |= PX_OUT_OF_PLAY;
  UpdateJointCaps(nullptr);
  EXPECT_EQ(lying->value, 0);
  // A part that is not a wall piece has none and is left alone.
  Part* block = PlacePart(103, 300, 300);
  block->value = 5;
  EXPECT_FALSE(UpdateJointCaps(block));
  EXPECT_EQ(block->value, 5);
}

TEST_F(WallsTest, OutlinesAndTheForcedThickness) {
  Part* plain = Wall(1, 100, 100, 64, 16);
  EXPECT_EQ(plain->vertexCount, 4);
  EXPECT_EQ(plain->outline[2].x, 63);
  EXPECT_EQ(plain->outline[2].y, 15);
  // Dragging a top or bottom handle makes it upright, 16 wide.
  EditAction = EDIT_DRAGGING | EDIT_RESIZE_TOP;
  plain->height = 80;
  GetPartType(1)->OnResize(plain);
  EXPECT_EQ(plain->width, 16);
  EXPECT_EQ(plain->shapeWidth, 16);
  EXPECT_EQ(plain->outline[2].x, 15);
  EXPECT_EQ(plain->outline[2].y, 79);
  EditAction = EDIT_DRAGGING | EDIT_RESIZE_RIGHT;
  plain->width = 96;
  GetPartType(1)->OnResize(plain);
  EXPECT_EQ(plain->height, 16);
  // Type 118: 32 thick, one long side inset.
  Part* thick = Wall(118, 100, 200, 96, 32);
  EXPECT_EQ(thick->outline[0].y, 0);
  EXPECT_EQ(thick->outline[2].y, 32 - 4);
  thick->extFlags |= PX_MIRROR_V;
  GetPartType(118)->SetShape(thick);
  EXPECT_EQ(thick->outline[0].y, 3);
  EXPECT_EQ(thick->outline[2].y, 32 - 1);
  EditAction = EDIT_DRAGGING | EDIT_RESIZE_BOTTOM;
  thick->height = 96;
  GetPartType(118)->OnResize(thick);
  EXPECT_EQ(thick->width, 32);
  EXPECT_EQ(thick->outline[0].x, 3);  // upright now: the inset is on x
  EditAction = EDIT_NONE;
}

TEST_F(WallsTest, CapFramesAndPlaces) {
  Part* p = Wall(1, 100, 100, 64, 16);
  // Code k is frame B + k - 1, B the third sequence start.
  for (int32_t code = 1; code <= 12; ++code) EXPECT_EQ(JointCapFrame(p, code), 5 + code) << code;
  EXPECT_EQ(JointCapFrame(p, 0), -1);
  EXPECT_EQ(JointCapFrame(p, 13), -1);
  int32_t x, y;
  uint32_t flags;
  ASSERT_TRUE(JointCapPlace(p, 3, true, x, y, flags));
  EXPECT_EQ(x, 84);
  EXPECT_EQ(y, 100);
  ASSERT_TRUE(JointCapPlace(p, 4, true, x, y, flags));
  EXPECT_EQ(x, 164);
  // Type 118: one cap frame S(3), mirrored as the corner needs.
  InstallPartAnim(118, std::vector<PartRect>(8, PartRect{0, 0, 32, 32}), {{0, 1}, {3, 2}, {6, 3}});
  Part* t = Wall(118, 200, 200, 96, 32);
  EXPECT_EQ(JointCapFrame(t, 2), 6);
  ASSERT_TRUE(JointCapPlace(t, 2, true, x, y, flags));
  EXPECT_EQ(x, 200 + 96 + 16);
  EXPECT_EQ(flags, GK_DRAW_MIRROR_X);
  ASSERT_TRUE(JointCapPlace(t, 2, false, x, y, flags));
  EXPECT_EQ(x, 200 + 96);
  EXPECT_EQ(flags, 0u);
  ASSERT_TRUE(JointCapPlace(t, 6, true, x, y, flags));
  EXPECT_EQ(flags, GK_DRAW_MIRROR_X | GK_DRAW_MIRROR_Y);
  EXPECT_FALSE(JointCapPlace(t, 3, true, x, y, flags));  // no T joints
}

TEST_F(WallsTest, HitTestOfCapAreas) {
  PlayfieldScrollX = PlayfieldScrollY = 0;
  Wall(1, 100, 100, 16, 64);
  Part* lying = Wall(1, 116, 100, 64, 16);
  UpdateJointCaps(nullptr);
  ASSERT_EQ(lying->value, 1);  // cap at (100, 100), 16 x 16
  EXPECT_TRUE(HitTestJointCaps(lying, 100, 100, 100, 100));
  EXPECT_TRUE(HitTestJointCaps(lying, 115, 115, 90, 90));  // corners in either order
  EXPECT_FALSE(HitTestJointCaps(lying, 116, 90, 130, 99));
  EXPECT_FALSE(HitTestJointCaps(lying, 80, 116, 99, 130));
  lying->value = 0;
  EXPECT_FALSE(HitTestJointCaps(lying, 100, 100, 115, 115));
}

TEST_F(WallsTest, ALoadedMachineHasItsCaps) {
  Wall(1, 100, 100, 16, 64);
  Wall(1, 116, 120, 64, 16)->value = 0;  // saved without its cap
  ASSERT_EQ(WriteMachineFile("caps.gkm"), 1);
  LoadMachine("caps.gkm", 1);
  Part* lying = nullptr;
  for (Part* p = StaticPartList.next; p; p = p->next)
    if (p->shapeHeight == 16) lying = p;
  ASSERT_NE(lying, nullptr);
  EXPECT_EQ(lying->value, 3);
}

TEST_F(WallsTest, AFullPoolOfWallsIsWalkedOnce) {
  // Every record a wall piece in one row: each finds its neighbours and the
  // walks end.
  int32_t placed = 0;
  while (Part* p = PlacePart(1, 16 * placed, 300, 16, 64)) {
    (void)p;
    ++placed;
  }
  EXPECT_EQ(placed, kPartPoolSize);
  UpdateJointCaps(nullptr);
  SUCCEED();
}

}  // namespace

namespace {

class JointCapDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    field = StartDrawingMachine();
    previous = GKSetCurrentBuffer(&field->buffer());
    InstallColouredAnim(1, std::vector<PartRect>(18, PartRect{0, 0, 16, 16}), {70}, {{0, 1}, {3, 2}, {6, 3}});
    PlayfieldScrollX = PlayfieldScrollY = 0;
  }
  void TearDown() override {
    GKSetCurrentBuffer(previous);
    field.reset();
    ResetMachine();
  }
  std::unique_ptr<Playfield> field;
  GKBuffer* previous = nullptr;
  // The pixels of the cap's box (100, 120, 16, 16) that the drawing changed.
  std::vector<GKRect> ChangedRows(const GKBuffer& before) {
    std::vector<GKRect> rows;
    for (int32_t y = 120; y < 136; ++y)
      for (int32_t x = 100; x < 116; ++x)
        if (field->buffer().GetPixel(x, y) != before.GetPixel(x, y)) rows.push_back(GKRect(x, y, 1, 1));
    return rows;
  }
};

TEST_F(JointCapDrawingTest, ACapIsDrawnOncePerAreaItOverlaps) {
  PlacePart(1, 100, 100, 16, 64);
  Part* lying = PlacePart(1, 116, 120, 64, 16);
  UpdateJointCaps(nullptr);
  ASSERT_EQ(lying->value, 3);  // the cap covers (100, 120) to (115, 135)
  struct Case {
    const char* name;
    std::vector<GKRect> areas;
    int32_t changed;  // pixels of the cap box drawn
  };
  // The cap is drawn only where the areas redrawn this frame are.
  const Case cases[] = {
      {"wholly inside one", {{90, 110, 40, 40}}, 16 * 16},
      {"across two", {{96, 116, 10, 10}, {110, 130, 10, 10}}, 6 * 6 + 6 * 6},
      {"beside it", {{300, 300, 10, 10}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GKBuffer& b = field->buffer();
    b.Clear(0);
    GKBuffer before(640, 400, 16, true);
    before.Clear(0);
    for (const GKRect& a : c.areas) AddDirtyRect(a, 3);
    for (int32_t i = 0; i < 3; ++i) EraseExpiredRects();
    b.Clear(0);
    DrawJointCaps(lying);
    EXPECT_EQ(static_cast<int32_t>(ChangedRows(before).size()), c.changed);
    GKRect after;
    GKGetCurrentBuffer()->GetClipRect(after);
    EXPECT_EQ(after, GKRect(0, 0, 640, 400));
    ReleaseDrawnRects();
  }
  // A code change queues the old and the new cap areas.
  ReleasePendingRects();
  lying->y = 100;
  UpdateDrawPosition(lying);
  UpdateJointCaps(lying);
  EXPECT_EQ(lying->value, 1);
  int32_t queued = 0;
  for (const EraseRect* n = PendingEraseRects; n; n = n->next) queued += n->kind == 1 || n->kind == 2;
  EXPECT_GE(queued, 2);  // kinds 1 and 2 (the old and new areas are one here)
}

}  // namespace
