/*
 * Exercises the part records of the machine: how the static, moving and bin lists are ordered and
 * walked, how records leave and return to a pool of fixed size, and how copies, sizes, rewinding,
 * redraw marks and holiday flags behave. The tests share global state (lists, pool, type table,
 * SelectedPart, TrialFlip), which the fixture resets around each test. CreatePart takes a record
 * from the pool but puts it on no list, while PlacePart also inserts it into a playfield list.
 * Tests therefore free by hand many of the parts they only created, and leave placed ones to the
 * reset.
 */
#include "game/machine/model/part.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/settings.h"
#include "game/machine/machinehooks.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/rope.h"
#include "pf/headless.h"
#include "pf/time.h"
#include "tests/support/files/files.h"
#include "tests/support/machine/machine_fixture.h"

namespace {

using machine_fixture::InstallPartType;
using machine_fixture::PlacePart;
using machine_fixture::TypeWithOutline;

class PartTest : public ::testing::Test {
 protected:
  // The platform and settings are reset before the machine, so a clock or INI value set by one
  // test is not meant to reach the next.
  void SetUp() override {
    pf::headless::Reset();
    GKResetSettings();
    machine_fixture::ResetMachine();
  }
  void TearDown() override { machine_fixture::ResetMachine(); }

  // The first mask only chooses where the walk starts; the second is passed on at each step and
  // decides which lists may follow. With next = 0 the walk ends with the list it began in.
  static std::vector<Part*> Walk(uint32_t first, uint32_t next) {
    std::vector<Part*> out;
    for (Part* p = FirstPart(first); p; p = NextPart(p, next)) out.push_back(p);
    return out;
  }
};

// The types' weights: 103 light, 104 heavy; 105 scenery-free too.
void GiveWeights() {
  // Types 104 and 11 share weight 50 so that ties between different types can be tested. Type 121
  // is the lightest, so weight alone would put it first, not last.
  PartTypeTable[103]->weight = 10;
  PartTypeTable[104]->weight = 50;
  PartTypeTable[11]->weight = 50;
  PartTypeTable[121]->weight = 5;
}

// Type 11 reverses the start y rule only against its own type: two of them at y 50 and 10 list the
// one at 10 first, but beside a 104 at y 50 the type 11 at y 10 comes second, as the usual rule
// says.
TEST_F(PartTest, PlayfieldListOrder) {
  GiveWeights();
  struct Placed {
    int32_t type, x, y;
  };
  struct Case {
    const char* what;
    std::vector<Placed> parts;  // in insertion order (all static class)
    std::vector<int32_t> order;  // indices into parts, in list order
  };
  const Case cases[] = {
      {"lighter types first", {{104, 0, 0}, {103, 0, 0}}, {1, 0}},
      {"equal weight: larger start y first", {{103, 0, 10}, {103, 0, 50}, {103, 0, 30}}, {1, 2, 0}},
      {"equal y: larger start x first", {{103, 5, 10}, {103, 9, 10}}, {1, 0}},
      {"two type-11 parts: smaller start y first", {{11, 0, 50}, {11, 0, 10}}, {1, 0}},
      {"type 11 and another type of its weight", {{11, 0, 10}, {104, 0, 50}}, {1, 0}},
      {"scenery after every other part", {{121, 0, 0}, {104, 0, 0}, {103, 0, 0}}, {2, 1, 0}},
  };
  for (const Case& c : cases) {
    // Each case needs an empty static list, because the walk below is compared with exactly the
    // parts of this case.
    machine_fixture::ResetMachine();
    GiveWeights();
    std::vector<Part*> parts;
    for (const Placed& p : c.parts) {
      Part* part = CreatePart(p.type);
      // The start position must be set before the insertion, since the sort compares it; changing
      // it later would not move the part.
      part->startX = p.x;
      part->startY = p.y;
      part->flags |= PF_STATIC_CLASS;
      InsertPartSorted(part, &StaticPartList, 0);
      parts.push_back(part);
    }
    // The indices become pointers so that the comparison checks the identity of the records, not
    // just their types.
    std::vector<Part*> expected;
    for (int32_t i : c.order) expected.push_back(parts[i]);
    EXPECT_EQ(Walk(kStaticMask, 0), expected) << c.what;
  }
}

// The last argument matters only among scenery: 0 puts a part before the other scenery, 1 after
// it. The list grows as s1; plain, s1; plain, s2, s1; plain, s2, s1, s3. The plain part goes ahead
// of s1 although it is inserted with 1.
TEST_F(PartTest, SceneryInsertionAtEnd) {
  GiveWeights();
  Part* s1 = CreatePart(121);
  Part* s2 = CreatePart(121);
  Part* s3 = CreatePart(121);
  Part* plain = CreatePart(103);
  InsertPartSorted(s1, &StaticPartList, 1);
  InsertPartSorted(plain, &StaticPartList, 1);
  InsertPartSorted(s2, &StaticPartList, 0);  // first scenery part
  InsertPartSorted(s3, &StaticPartList, 1);  // last
  EXPECT_EQ(Walk(kStaticMask, 0), (std::vector<Part*>{plain, s2, s1, s3}));
  EXPECT_TRUE(s3->flags & PF_IN_STATIC);
  // The bin follows the catalogue order.
  Part* b1 = CreatePart(104);
  Part* b2 = CreatePart(103);
  InsertPartSorted(b1, &BinPartList, 0);
  InsertPartSorted(b2, &BinPartList, 0);
  EXPECT_EQ(Walk(kBinMask, 0), (std::vector<Part*>{b2, b1}));
  // Masking with all the list bits shows that the bin bit is the only one set, so a part is marked
  // as being on one list at a time.
  EXPECT_EQ(b2->flags & PF_LIST_BITS, PF_IN_BIN);
}

TEST_F(PartTest, WalksWithMasks) {
  Part* s = PlacePart(103, 0, 0);
  Part* m = machine_fixture::PlaceMovingPart(104, 0, 0);
  Part* b = CreatePart(105);
  InsertPartSorted(b, &BinPartList, 0);
  // The start mask covers both playfield lists, but crossing from s to m still needs the moving
  // bit in the second mask. Without the bin bit there, the walk stops before b.
  EXPECT_EQ(Walk(kPlayfieldMask, kMovingMask), (std::vector<Part*>{s, m}));
  EXPECT_EQ(NextPart(s, kMovingMask), m);
  EXPECT_EQ(NextPart(s, kBinMask), nullptr);   // a bin-only mask ends at the static list's end
  EXPECT_EQ(NextPart(m, kMovingMask), nullptr);
  EXPECT_EQ(NextPart(m, kBinMask), b);
  EXPECT_EQ(Walk(kStaticMask | kMovingMask | kBinMask, kMovingMask | kBinMask), (std::vector<Part*>{s, m, b}));
  EXPECT_EQ(FirstPart(kBinMask), b);
  // A part must leave its old list before it is inserted into another. In the bin m (type 104)
  // sorts ahead of b (type 105), so it is the part expected next.
  UnlinkPart(m);
  InsertPartSorted(m, &BinPartList, 0);
  // With the moving list empty the walk goes on into the bin when asked.
  EXPECT_EQ(NextPart(s, kMovingMask | kBinMask), m);
  EXPECT_EQ(FirstPart(kMovingMask), nullptr);
}

// An empty pool is reported by a null result from all three ways of getting a part, so callers
// must check for it.
TEST_F(PartTest, PoolRunsOutCleanly) {
  std::vector<Part*> parts;
  for (int32_t i = 0; i < kPartPoolSize; ++i) {
    Part* p = CreatePart(103);
    ASSERT_NE(p, nullptr) << i;
    parts.push_back(p);
  }
  EXPECT_EQ(FreePartCount(), 0);
  EXPECT_EQ(CreatePart(103), nullptr);
  EXPECT_EQ(ObtainPart(103), nullptr);
  EXPECT_EQ(ClonePart(parts[0]), nullptr);
  // One record returned is enough for one more part, even of another type, as the records are not
  // tied to a type.
  FreePart(parts.back());
  EXPECT_EQ(FreePartCount(), 1);
  EXPECT_NE(CreatePart(104), nullptr);
  EXPECT_EQ(InitPartPool(0), 0);
  // Unknown types make no part and use no record.
  EXPECT_EQ(CreatePart(281), nullptr);
  EXPECT_EQ(FreePartCount(), 0);
}

TEST_F(PartTest, InitPartTakesTheTypesValues) {
  // The type's weight is changed before CreatePart because the part takes its own copy at
  // creation.
  PartTypeTable[14]->weight = 300;
  Part* g = CreatePart(14);
  EXPECT_EQ(g->flags, 0x4000u);
  EXPECT_EQ(g->extFlags, PX_BELT_WHEEL);
  EXPECT_EQ(g->width, 32);
  EXPECT_EQ(g->height, 32);
  EXPECT_EQ(g->weight, 300);
  // A start position of -1, -1 is what a part has before it is placed. The saved start flags
  // already equal the current ones, so a rewind has something to restore.
  EXPECT_EQ(g->startX, -1);
  EXPECT_EQ(g->startY, -1);
  EXPECT_EQ(g->startExtFlags, g->extFlags);
  // A refusing Setup gives no part and the record goes back.
  const int32_t before = FreePartCount();
  // A Setup result of 0 means refusal, and this one returns 0 for every real part.
  PartTypeTable[104]->Setup = [](Part* p) -> int32_t { return p ? 0 : 1; };
  EXPECT_EQ(CreatePart(104), nullptr);
  EXPECT_EQ(FreePartCount(), before);
}

// A part counts as a spare when it is both spawned and out of play. ObtainPart then hands back the
// same record, so the free count does not change, and clears the out-of-play flag.
TEST_F(PartTest, ObtainPartReusesSpentSpares) {
  Part* spare = machine_fixture::PlaceMovingPart(87, 10, 10);
  ASSERT_TRUE(EnsureExtraRecord(spare));
  spare->flags |= PF_SPAWNED;
  spare->extFlags |= PX_OUT_OF_PLAY;
  const int32_t before = FreePartCount();
  Part* p = ObtainPart(87);
  EXPECT_EQ(p, spare);
  EXPECT_EQ(FreePartCount(), before);
  EXPECT_TRUE(p->flags & PF_SPAWNED);
  EXPECT_FALSE(p->extFlags & PX_OUT_OF_PLAY);
  // The spare's record was freed (a leak shows under the sanitizer) and the
  // ball's set-up gave the part a fresh one.
  EXPECT_NE(p->extra, nullptr);
  // The reused part has been taken off the moving list, so the caller owns it and must insert or
  // free it.
  EXPECT_EQ(MovingPartList.next, nullptr);
  // Without a spare a new record is taken.
  Part* q = ObtainPart(87);
  EXPECT_NE(q, p);
  EXPECT_TRUE(q->flags & PF_SPAWNED);
  FreePart(p);
  FreePart(q);
}

// State and start mode are copied, while position and links start at zero. Records hanging off the
// part are duplicated and their back pointers aimed at the clone; sharing them would have two
// parts free the same memory.
TEST_F(PartTest, ClonePartCopiesShapeNotPlace) {
  Part* rope = CreatePart(10);
  ASSERT_NE(rope->ropes[0], nullptr);  // made by the rope's set-up
  rope->state = 3;
  rope->startMode = 2;
  rope->x = 40;
  rope->links[0] = rope;
  Part* c = ClonePart(rope);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->type, 10);
  EXPECT_EQ(c->state, 3);
  EXPECT_EQ(c->startMode, 2);
  EXPECT_EQ(c->x, 0);
  EXPECT_EQ(c->links[0], nullptr);
  ASSERT_NE(c->ropes[0], nullptr);
  EXPECT_NE(c->ropes[0], rope->ropes[0]);
  EXPECT_EQ(c->ropes[0]->owner, c);
  Part* belt = CreatePart(8);
  Part* cb = ClonePart(belt);
  ASSERT_NE(cb->belt, nullptr);
  EXPECT_EQ(cb->belt->beltPart, cb);
  Part* ball = CreatePart(87);
  ASSERT_TRUE(EnsureExtraRecord(ball));
  static_cast<BallProperties*>(ball->extra)->friction = 77;
  Part* cball = ClonePart(ball);
  ASSERT_NE(cball->extra, nullptr);
  EXPECT_NE(cball->extra, ball->extra);
  EXPECT_EQ(static_cast<BallProperties*>(cball->extra)->friction, 77);
  // A wall piece's own outline is copied, not shared.
  Part* wall = PlacePart(1, 0, 0, 64, 16);
  Part* cw = ClonePart(wall);
  ASSERT_NE(cw->outline, nullptr);
  EXPECT_NE(cw->outline, wall->outline);
  // The last x of a 64 wide outline is 63, so the clone has the placed size and not the type's
  // default width of 32.
  EXPECT_EQ(cw->outline[1].x, 63);
  // The wall is left out because it is still on a playfield list and goes with the reset.
  for (Part* p : {rope, c, belt, cb, ball, cball, cw}) FreePart(p);
}

// The belt part owns the record and the wheels only refer to it, so freeing a wheel must leave it
// alone.
TEST_F(PartTest, FreeingAWheelKeepsTheBeltRecord) {
  Part* a = PlacePart(14, 0, 0);
  Part* b = PlacePart(14, 60, 0);
  Part* belt = machine_fixture::HookBelt(a, b);
  BeltRecord* r = belt->belt;
  UnlinkPart(a);
  FreePart(a);
  EXPECT_EQ(belt->belt, r);
  EXPECT_EQ(r->beltPart, belt);  // still readable (ASan would object otherwise)
  // The wheel is gone, so the reference to it is cleared before the teardown handles the belt.
  r->wheelA = nullptr;
}

TEST_F(PartTest, SizesByType) {
  // Type 54 takes its frame size from its table, state clamped into 0..275.
  struct Case {
    int32_t state, w, h;
  };
  // The rows at 23 and 24 and at 168 and 169 sit on either side of a size change. The last two
  // test the clamp: 300 reads entry 275 (40 by 11) and -5 reads entry 0 (24 by 26).
  const Case cases[] = {{0, 24, 26}, {1, 16, 28}, {23, 16, 28}, {24, 17, 27}, {168, 48, 24},
                        {169, 56, 13}, {275, 40, 11}, {300, 40, 11}, {-5, 24, 26}};
  for (const Case& c : cases) {
    int32_t w = 0, h = 0;
    Type54FrameSize(c.state, w, h);
    EXPECT_EQ(w, c.w) << c.state;
    EXPECT_EQ(h, c.h) << c.state;
  }
  Part* p = CreatePart(54);
  p->state = 300;
  UpdateDrawPosition(p);
  EXPECT_EQ(p->shapeWidth, 40);
  EXPECT_EQ(p->shapeHeight, 11);
  // Placed sizes: wall pieces keep theirs; belts and ropes have none; a gear
  // without an animation keeps its default size for collisions.
  Part* wall = PlacePart(1, 5, 6, 80, 16);
  EXPECT_EQ(wall->shapeWidth, 80);
  EXPECT_EQ(wall->spriteHeight, 16);
  EXPECT_EQ(wall->drawRect.x, 5);
  EXPECT_EQ(wall->drawRect.w, 80);
  Part* rope = CreatePart(10);
  EXPECT_EQ(rope->shapeWidth, 0);
  Part* gear = CreatePart(14);
  EXPECT_EQ(gear->width, 32);
  EXPECT_EQ(gear->shapeWidth, 0);
  // The wall was placed 80 wide; this drops the placed size and goes back to the type's 32 by 16.
  RestoreTypeSize(wall);
  EXPECT_EQ(wall->width, 32);
  EXPECT_EQ(wall->height, 16);
  for (Part* q : {p, rope, gear}) FreePart(q);
}

TEST_F(PartTest, RewindPutsEveryPartBack) {
  Part* block = PlacePart(103, 100, 50);
  Part* counter = PlacePart(27, 200, 50);
  Part* gear = PlacePart(14, 300, 50);
  Part* spawned = machine_fixture::PlaceMovingPart(104, 10, 10);
  spawned->flags |= PF_SPAWNED;
  Part* other = PlacePart(105, 0, 0);
  for (Part* p : {block, counter, gear}) {
    p->x += 7;
    // Sub-pixel positions carry 9 fractional bits: the block moves from 100 to 107, which is 54784
    // here, and must come back to 100 << 9 = 51200.
    p->subX = p->x << 9;
    p->velX = 99;
    p->value = 5;
    p->counter = 3;
    p->mode = 4;
    p->state = 2;
    p->flags |= PF_RESTING | PF_PART_CONTACT;
    p->extFlags |= PX_MIRROR_H;
    p->roleFlags |= PR_DELAYED | PR_RIDING;
    p->contact = other;
    // Links 2 and 3 hold the start values of links 0 and 1. The rewind copies them down, so the
    // block ends with link 0 null and link 1 set to other, the reverse of what link 0 holds here.
    p->links[0] = other;
    p->links[2] = nullptr;
    p->links[3] = other;
  }
  const int32_t free = FreePartCount();
  ResetPartsToStart();
  EXPECT_EQ(FreePartCount(), free + 1);  // the spawned part went back to the pool
  EXPECT_EQ(MovingPartList.next, nullptr);
  for (Part* p : {block, counter, gear}) {
    EXPECT_EQ(p->x, p->startX);
    EXPECT_EQ(p->prevX, p->startX);
    EXPECT_EQ(p->subX, p->startX << 9);
    EXPECT_EQ(p->velX, 0);
    EXPECT_EQ(p->mode, 0);
    EXPECT_EQ(p->state, 0);
    // The shooter's shape reloads its shots left from its kept value.
    EXPECT_EQ(p->counter, p == counter ? 5 : 0);
    EXPECT_EQ(p->contact, nullptr);
    EXPECT_EQ(p->flags & PF_CONTACT_BITS, 0u);
    EXPECT_EQ(p->extFlags, p->startExtFlags);
    EXPECT_EQ(p->roleFlags & (PR_DELAYED | PR_RIDING), 0u);
  }
  EXPECT_EQ(block->value, 0);
  EXPECT_EQ(counter->value, 5);  // types 27, 127 and 136 keep their value
  EXPECT_EQ(block->links[0], nullptr);
  EXPECT_EQ(block->links[1], other);
  // Gears mesh again from their start positions: no gear beside this one.
  EXPECT_EQ(gear->links[0], nullptr);
  EXPECT_EQ(gear->links[3], nullptr);
}

// The carried part is on no list, so only SelectedPart leads to it. Walking the lists alone would
// leave the pool one record short.
TEST_F(PartTest, FreeAllPartsReturnsACarriedPart) {
  PlacePart(103, 0, 0);
  Part* carried = CreatePart(104);
  SelectedPart = carried;
  FreeAllParts();
  EXPECT_EQ(FreePartCount(), kPartPoolSize);
  EXPECT_EQ(SelectedPart, nullptr);
}

TEST_F(PartTest, PreviousStateAndRedrawMarks) {
  Part* p = PlacePart(103, 10, 20);
  p->x = 15;
  p->state = 4;
  p->value = 9;
  SavePreviousState();
  EXPECT_EQ(p->prevX, 15);
  EXPECT_EQ(p->prevState, 4);
  // One save moves state 4 into prevState, while prevState2 still holds 0.
  EXPECT_EQ(p->prevState2, 0);
  EXPECT_EQ(p->prevValue, 9);
  // A rope's record: its pull counter and tie points.
  Part* rope = PlacePart(10, 0, 0);
  ASSERT_NE(rope->ropes[0], nullptr);  // made by the rope's set-up
  rope->ropes[0]->pullCounter = 3;
  rope->ropes[0]->tie[1] = {7, 8};
  SavePreviousState();
  EXPECT_EQ(rope->ropes[0]->prevPullCounter, 3);
  EXPECT_EQ(rope->ropes[0]->prevTie[1].x, 7);
  EXPECT_EQ(rope->ropes[0]->prevTie[1].y, 8);
  // While TrialFlip is set, marks are ignored. It is global, so it must be cleared again before
  // the next mark can count.
  TrialFlip = true;
  MarkPartDirty(p, 2);
  EXPECT_EQ(p->redrawLevel, 0);
  TrialFlip = false;
  MarkPartDirty(p, 2);
  EXPECT_EQ(p->redrawLevel, 2);
  // Type 49 is never marked, even with TrialFlip off.
  Part* end = CreatePart(49);
  MarkPartDirty(end, 2);
  EXPECT_EQ(end->redrawLevel, 0);
  FreePart(end);
}

TEST_F(PartTest, MarkingAWheelMarksItsBeltOnlyWithinReach) {
  Part* a = PlacePart(14, 0, 0);
  Part* b = PlacePart(14, 100, 0);
  Part* belt = machine_fixture::HookBelt(a, b);
  MarkPartDirty(a, 1);
  EXPECT_EQ(belt->redrawLevel, 1);
  belt->redrawLevel = 0;
  // Only the wheel's current x changes. At 100 apart the belt is marked along with the wheel, at
  // 400 it is not; the mark is cleared in between so that the second result can be seen.
  b->x = 400;
  MarkPartDirty(a, 1);
  EXPECT_EQ(belt->redrawLevel, 0);
}

TEST_F(PartTest, Holidays) {
  struct Case {
    int month, day;
    int flag;  // -1: none
  };
  const Case cases[] = {{2, 14, 0}, {3, 17, 1}, {10, 31, 2}, {12, 25, 3}, {12, 24, -1}, {6, 15, -1}};
  for (const Case& c : cases) {
    pf::LocalTime t;
    t.year = 2001;
    t.month = c.month;
    t.day = c.day;
    pf::headless::SetLocalTime(t);
    CheckHolidays();
    // Flag -1 matches no index, so those dates expect all four flags off. On the other dates
    // exactly one is on, which also proves that the flag of the previous case was cleared.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(HolidayFlags[i], i == c.flag) << c.month << "/" << c.day;
  }
  // The clock still stands at 15 June, a date without a holiday, so the four flags can only come
  // from the setting. The file has to be written before the settings are reset and the check runs.
  ASSERT_TRUE(files_fixture::WriteFile("C:\\Blimbles\\Blimbles.INI", std::string("[Blimbles]\r\nHolidays=1\r\n")));
  GKResetSettings();
  CheckHolidays();
  for (bool f : HolidayFlags) EXPECT_TRUE(f);
}

}  // namespace
