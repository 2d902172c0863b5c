// The spatial queries of the behaviours, the activation of the parts in a box
// and the trigger zones.
#include "game/machine/sim/spatial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/machine/machinehooks.h"
#include "game/machine/model/partlist.h"
#include "pf/headless.h"
#include "tests/support/machine/machine_fixture.h"
#include "tests/support/machine/machine_test.h"

namespace {

using namespace machine_fixture;

class SpatialTest : public MachineTest {
 protected:
  static std::vector<Part*> Chain(const Part* asker) {
    std::vector<Part*> out;
    for (Part* p = asker->queryNext; p && out.size() < 200; p = p->queryNext) out.push_back(p);
    return out;
  }
};

TEST_F(SpatialTest, RectQueriesNeedAPixelOfOverlap) {
  Part* asker = PlacePart(103, 100, 100);
  Part* overlaps = PlaceMovingPart(103, 100 + 9 - 31, 100 + 9 - 31);  // its last pixel is (109, 109)
  Part* touches = PlaceMovingPart(103, 110, 100);                     // starts right of the square
  Part* inside = PlaceMovingPart(103, 102, 104);
  Part* gone = PlaceMovingPart(103, 103, 103);
  gone->extFlags |= PX_OUT_OF_PLAY;
  Part* scenery = PlaceMovingPart(103, 104, 103);
  scenery->roleFlags |= PR_SCENERY;
  FindPartsInRect(asker, kPlayfieldMask, 0, 10, 0, 10);
  const std::vector<Part*> hits = Chain(asker);
  EXPECT_EQ(hits.size(), 2u);
  EXPECT_NE(std::find(hits.begin(), hits.end(), overlaps), hits.end());
  EXPECT_NE(std::find(hits.begin(), hits.end(), inside), hits.end());
  EXPECT_EQ(std::find(hits.begin(), hits.end(), touches), hits.end());
  // Newest hit first: the reverse of the walk.
  std::vector<Part*> walk;
  for (Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kMovingMask))
    if (p == overlaps || p == inside) walk.push_back(p);
  EXPECT_EQ(hits, (std::vector<Part*>{walk[1], walk[0]}));
  // Overlap codes: -1 for a part reaching in from the left, 1 from the right.
  EXPECT_EQ(overlaps->queryDX, -1);
  EXPECT_EQ(inside->queryDX, 1);
  // A second query empties the chain first.
  FindPartsInRect(asker, kPlayfieldMask, 500, 510, 500, 510);
  EXPECT_EQ(asker->queryNext, nullptr);
}

TEST_F(SpatialTest, NearPartUsesTheDrawnBoxUnlessTheTypeSaysOtherwise) {
  Part* asker = PlacePart(103, 100, 100);
  Part* near = PlaceMovingPart(103, 136, 100);  // 4 pixels right of the asker's box
  // The drawn box is moved away from the placed one.
  near->drawX = 300;
  FindPartsNearPart(asker, kMovingMask, -8, 8, -8, 8);
  EXPECT_TRUE(Chain(asker).empty());
  near->drawX = 136;
  FindPartsNearPart(asker, kMovingMask, -8, 8, -8, 8);
  EXPECT_EQ(Chain(asker), std::vector<Part*>{near});
  FindPartsNearPart(asker, kMovingMask, -2, 2, -2, 2);
  EXPECT_TRUE(Chain(asker).empty());
  // Types 6, 12 and 42 may ask for their placed box.
  gSimHooks.usesCollisionBox = [](Part*) -> int32_t { return 1; };
  Part* walker = PlaceMovingPart(12, 400, 100);
  walker->width = walker->height = 20;
  walker->drawX = 0;
  walker->shapeWidth = walker->shapeHeight = 0;
  FindPartsNearPart(asker, kMovingMask, -8, 400, -8, 8);
  const std::vector<Part*> hits = Chain(asker);
  EXPECT_NE(std::find(hits.begin(), hits.end(), walker), hits.end());
}

TEST_F(SpatialTest, SegmentsCrossOutlines) {
  Part* asker = PlacePart(103, 100, 100);  // its outline is a 32 x 32 box
  Part* left = PlaceMovingPart(103, 0, 100);
  Part* right = PlaceMovingPart(103, 200, 100);
  right->extFlags |= PX_OUT_OF_PLAY;
  // From inside the asker to the left part: both outlines cross it, but the
  // asker heads the chain and is not in it (that would make it a loop).
  FindPartsCrossingSegment(asker, kPlayfieldMask, Segment{16, 16, -80, 16});
  EXPECT_EQ(Chain(asker), std::vector<Part*>{left});
  // Out-of-play parts are not found.
  FindPartsCrossingSegment(asker, kMovingMask, Segment{40, 16, 120, 16});
  EXPECT_TRUE(Chain(asker).empty());
}

TEST_F(SpatialTest, ActivationLightsFusesAndSwitchesOnParts) {
  Part* flame = PlacePart(103, 100, 100);
  Part* fuse = PlacePart(104, 120, 100);
  fuse->roleFlags |= PR_FUSE_POINT;
  fuse->fusePoint[0] = 5;
  fuse->fusePoint[1] = 5;  // (125, 105)
  Part* farFuse = PlacePart(104, 200, 100);
  farFuse->roleFlags |= PR_FUSE_POINT;
  Part* lit = PlacePart(104, 110, 100);
  lit->roleFlags |= PR_FUSE_POINT;
  lit->mode = 3;  // already on: left as it is
  struct Case {
    int32_t type;
    int32_t mode;  // after
    int32_t state;
  };
  const Case movers[] = {{4, 1, 0}, {62, 1, 0}, {109, 2, 0}, {12, 0, 7}, {103, 0, 0}};
  std::vector<Part*> parts;
  for (const Case& c : movers) parts.push_back(PlaceMovingPart(c.type, 104, 104, 8, 8));
  gSimHooks.creatureWakeState = [](Part*) -> int32_t { return 7; };
  Part* fragile = PlaceMovingPart(74, 104, 104, 8, 8);
  static Part* broken = nullptr;
  broken = nullptr;
  gSimHooks.breakFragilePart = [](Part* p) { broken = p; };
  parts[3]->value = 9;
  ActivatePartsInBox(flame, 0, 30, 0, 10);
  EXPECT_EQ(fuse->mode, 1);
  EXPECT_EQ(farFuse->mode, 0);
  EXPECT_EQ(lit->mode, 3);
  for (size_t i = 0; i < parts.size(); ++i) {
    EXPECT_EQ(parts[i]->mode, movers[i].mode) << movers[i].type;
    EXPECT_EQ(parts[i]->state, movers[i].state) << movers[i].type;
  }
  EXPECT_EQ(parts[3]->value, 0);
  EXPECT_EQ(broken, fragile);
}

// One row: the part placed so that x + ax and y + ay land on a one-point box.
struct TriggerCase {
  const char* name;
  int32_t type, state, mode;
  bool mirrored;
  int32_t direction, ax, ay;
  int32_t expectMode;
};

TEST_F(SpatialTest, TriggerZones) {
  const TriggerCase cases[] = {
      {"see-saw level, right end", 3, 0, 0, false, 1, 52, 0, 1},
      {"see-saw level, elsewhere", 3, 0, 0, false, 1, 40, 0, 0},
      {"see-saw tilted, right", 3, 1, 0, false, 1, 79, 16, 1},
      {"see-saw tilted, left", 3, 1, 0, false, 1, 0, 23, -1},
      {"see-saw down, left", 139, 2, 0, false, 1, 22, 14, -1},
      {"see-saw from below, left", 139, 0, 0, false, 0, 22, 27, 1},
      {"see-saw from below, tilted right", 3, 1, 0, false, 0, 52, 16, -1},
      {"see-saw from below, tilted left", 3, 1, 0, false, 0, 0, 16, 1},
      {"see-saw from below, down", 3, 2, 0, false, 0, 79, 38, -1},
      {"16", 16, 0, 0, false, 0, 20, 0, 1},
      {"16 mirrored misses", 16, 0, 0, true, 0, 0, 0, 0},
      {"16 mirrored", 16, 0, 0, true, 0, 45, 0, 1},
      {"16 already on", 16, 0, 2, false, 0, 0, 0, 2},
      {"22", 22, 0, 0, false, 1, 27, 0, 1},
      {"22 other direction", 22, 0, 0, false, 0, 27, 0, 0},
      {"25", 25, 0, 0, false, 1, 10, 0, 1},
      {"25 mirrored", 25, 0, 0, true, 1, 35, 0, 1},
      {"37", 37, 0, 0, false, 0, 22, 0, 1},
      {"77 mirrored", 77, 0, 0, true, 0, 54, 0, 1},
      {"78 left", 78, 0, 0, false, 0, 10, 8, 1},
      {"78 right", 78, 0, 0, false, 0, 46, 24, 1},
      {"78 too low", 78, 0, 0, false, 0, 46, 30, 0},
      {"137", 137, 0, 0, false, 0, 11, 10, 1},
      {"137 mirrored", 137, 0, 0, true, 0, 37, 0, 1},
      {"other types", 103, 0, 0, false, 1, 0, 0, 0},
  };
  Part* asker = PlacePart(104, 300, 300);
  for (const TriggerCase& c : cases) {
    SCOPED_TRACE(c.name);
    Part* p = PlaceMovingPart(c.type, 300 - c.ax, 300 - c.ay);
    p->state = c.state;
    p->mode = c.mode;
    if (c.mirrored) p->extFlags |= PX_MIRROR_H;
    asker->queryNext = p;
    p->queryNext = nullptr;
    TestTriggerZones(asker, c.direction, 0, 0, 0, 0);
    EXPECT_EQ(p->mode, c.expectMode);
    UnlinkPart(p);
    FreePart(p);
  }
}

TEST_F(SpatialTest, ToggleSwitchFlipsBetweenItsStates) {
  RecordingEffects effects;
  static int32_t shaped = 0;
  shaped = 0;
  PartTypeTable[21]->SetShape = [](Part*) { ++shaped; };
  Part* asker = PlacePart(104, 300, 300);
  Part* toggle = PlacePart(21, 296, 293, -1, -1, 1);  // x + 4 and y + 7 on the point
  asker->queryNext = toggle;
  toggle->queryNext = nullptr;
  shaped = 0;
  TestTriggerZones(asker, 1, 0, 0, 0, 0);
  EXPECT_EQ(toggle->state, 5);
  EXPECT_EQ(toggle->mode, 1);
  EXPECT_EQ(shaped, 1);
  EXPECT_EQ(effects.log, std::vector<std::string>{"play 3021 0"});
  // From above in the other state, back to where it started: off.
  toggle->y = 300 - 25;
  TestTriggerZones(asker, 0, 0, 0, 0, 0);
  EXPECT_EQ(toggle->state, 1);
  EXPECT_EQ(toggle->mode, 0);
  // The wrong direction does nothing.
  TestTriggerZones(asker, 1, 0, 0, 0, 0);
  EXPECT_EQ(toggle->state, 1);
}

}  // namespace
