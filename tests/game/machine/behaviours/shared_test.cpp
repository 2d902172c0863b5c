// The rules every behaviour shares: which types tick after their move, the
// mirrored contact edge, the pushers' speed-by-weight tables, the rope-pull
// rules, the flip classes, loops with the animation option on and off, the
// type-wide frame constants, fuse heat and spawning.
#include "game/machine/behaviours/shared.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/machine/machinehooks.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/rope.h"
#include "game/machine/sim/simstep.h"
#include "tests/support/machine/machine_test.h"

namespace {

using namespace machine_fixture;

class SharedRulesTest : public MachineTest {};

TEST_F(SharedRulesTest, TicksAfterMoveForEveryType) {
  Part p{};
  for (int32_t id = 0; id < kPartTypeCount; ++id) {
    p.type = id;
    int32_t expected = 0;
    if (id == 0 || id == 9 || id == 68) expected = 4;
    if (id == 28 || id == 44) expected = 3;
    if (id == 87) continue;
    EXPECT_EQ(TicksAfterMove(&p), expected) << id;
  }
  p.type = 87;
  const struct {
    int32_t state, expected;
  } ball[] = {{0, 0}, {4, 0}, {5, 3}, {12, 3}, {20, 3}, {21, 0}};
  for (const auto& c : ball) {
    p.state = c.state;
    EXPECT_EQ(TicksAfterMove(&p), c.expected) << c.state;
  }
}

TEST_F(SharedRulesTest, MirroredEdgesReadAsTheUnmirroredOutline) {
  // N - e - 2, wrapped by N.
  const int32_t four[4] = {2, 1, 0, 3};
  for (int32_t e = 0; e < 4; ++e) EXPECT_EQ(UnmirroredEdge(e, 4), four[e]) << e;
  const int32_t eight[8] = {6, 5, 4, 3, 2, 1, 0, 7};
  for (int32_t e = 0; e < 8; ++e) EXPECT_EQ(UnmirroredEdge(e, 8), eight[e]) << e;
  // A handler reads the mover's edge through its own part's mirroring.
  Part wall{}, mover{};
  wall.vertexCount = 4;
  mover.contactEdge = 0;
  EXPECT_EQ(TouchedEdge(&wall, &mover), 0);
  wall.extFlags = PX_MIRROR_H;
  EXPECT_EQ(TouchedEdge(&wall, &mover), 2);
  mover.contactEdge = 3;
  EXPECT_EQ(TouchedEdge(&wall, &mover), 3);
  wall.extFlags = PX_MIRROR_V;  // only the left-right mirror changes edges
  EXPECT_EQ(TouchedEdge(&wall, &mover), 3);
}

TEST_F(SharedRulesTest, SpeedByWeightAtEveryBoundary) {
  const int32_t weights[] = {1, 2, 5, 6, 9, 10, 20, 21, 120, 121, 150, 151, 200, 201, 1800, 1801};
  // Column of each weight above: < 2, < 6, < 10, <= 20, <= 120, <= 150, <= 200, <= 1800, larger.
  const int32_t column[] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8};
  const int32_t rows[SPEED_TABLES][9] = {
      {6144, 5632, 5120, 4608, 4096, 3584, 3072, 2560, 2048},  // launch A
      {7168, 6656, 6144, 5632, 5120, 4608, 4096, 4096, 4096},  // launch B
      {6656, 6656, 6144, 5632, 5120, 4608, 4096, 3584, 3072},  // launch C
      {3072, 2560, 2048, 1536, 1024, 512, 256, 128, 128},      // suction
      {5120, 4608, 4096, 3584, 3072, 2560, 2048, 1536, 1536},  // lift
      {1536, 1536, 1536, 1536, 1536, 1536, 1024, 1024, 1024},  // blower
  };
  for (int32_t t = 0; t < SPEED_TABLES; ++t)
    for (size_t i = 0; i < std::size(weights); ++i)
      EXPECT_EQ(SpeedByWeight(static_cast<SpeedTable>(t), weights[i]), rows[t][column[i]])
          << "table " << t << " weight " << weights[i];
  // Weights a damaged file can give fall in the end columns.
  EXPECT_EQ(SpeedByWeight(SPEED_LAUNCH_A, 0), 6144);
  EXPECT_EQ(SpeedByWeight(SPEED_LAUNCH_A, -5), 6144);
  EXPECT_EQ(SpeedByWeight(SPEED_LAUNCH_A, 32000), 2048);
}

TEST_F(SharedRulesTest, RopePullTable) {
  RopeRecord record{};
  Part puller{}, seesaw{};
  puller.type = 103;
  seesaw.type = 3;
  struct Case {
    int32_t type, state, mode, momentum;
    const Part* by;
    int32_t bits, speed;
    int32_t resists, counted, modeAfter;
  };
  const Case cases[] = {
      // Direction 1 counts, for every type of the table, and never resists.
      {4, 0, 0, 100, &puller, 1, 0, 0, 1, 0},
      {90, 0, 0, 0, &puller, 1, 0, 0, 1, 0},
      {22, 0, 0, 0, &puller, 1 | 8, 0, 0, 1, 0},
      // A question counts nothing.
      {4, 0, 0, 100, &puller, 1 | kPullAskOnly, 0, 0, 0, 0},
      // Otherwise momentum decides: twice it, or once for a see-saw puller.
      {4, 0, 0, 100, &puller, 2, 199, 1, 0, 0},
      {4, 0, 0, 100, &puller, 2, 200, 0, 0, 0},
      {17, 0, 0, 100, &seesaw, 4, 99, 1, 0, 0},
      {17, 0, 0, 100, &seesaw, 4, 100, 0, 0, 0},
      {108, 0, 0, 50, &puller, 4, 100, 0, 0, 0},
      {72, 0, 0, 50, &puller, 4, 99, 1, 0, 0},
      // The bucket moves up with flags exactly 2 only.
      {11, 0, 0, 10, &puller, 2, 20, 0, 0, 1},
      {11, 0, 0, 10, &puller, 2 | 8, 20, 0, 0, 0},
      // 79 resists while on, else as the others.
      {79, 0, 1, 0, &puller, 2, 1000, 1, 0, 1},
      {79, 0, 0, 10, &puller, 2, 20, 0, 0, 0},
      // 22 and 29: pulled one way they resist; the other way they switch on.
      {22, 0, 0, 0, &puller, 2, 0, 1, 0, 0},
      {22, 0, 0, 0, &puller, 4, 0, 0, 0, 1},
      {22, 3, 0, 0, &puller, 4, 0, 1, 0, 0},
      {29, 0, 1, 0, &puller, 4, 0, 1, 0, 1},
      {29, 0, 0, 0, &puller, 4 | kPullAskOnly, 0, 0, 0, 0},
      // 90 never resists.
      {90, 0, 0, 5000, &puller, 2, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Part p{};
    p.type = c.type;
    p.state = c.state;
    p.mode = c.mode;
    p.momentum = c.momentum;
    p.y = 200;
    record.pullCounter = 0;
    p.ropes[0] = &record;
    const PartType* t = GetPartType(c.type);
    const int32_t r = t->OnRopePull(const_cast<Part*>(c.by), &p, 0, c.bits, 0, c.speed);
    EXPECT_EQ(r, c.resists) << c.type << " bits " << c.bits << " speed " << c.speed;
    EXPECT_EQ(record.pullCounter, c.counted) << c.type << " bits " << c.bits;
    EXPECT_EQ(p.mode, c.modeAfter) << c.type << " bits " << c.bits;
    if (c.type == 11) {
      EXPECT_EQ(p.y, c.modeAfter ? 180 : 200);
    }
  }
  // A part tied only at its second slot has no record to count on.
  Part loose{};
  loose.type = 4;
  EXPECT_EQ(GetPartType(4)->OnRopePull(&puller, &loose, 1, 1, 0, 0), 0);
}

// Which of MirrorH, MirrorV, state and startState a flip changed, and
// whether it redrew the connectors (C) and moved the draw position (D).
struct FlipResult {
  uint32_t mirrors;
  int32_t state, startState;
  bool connectors, drawPosition;
};

int32_t gConnectorCalls;

FlipResult FlipOnce(Part* p, int32_t how) {
  gConnectorCalls = 0;
  p->drawX = -9999;
  GetPartType(p->type)->Flip(p, how);
  return FlipResult{p->extFlags & (PX_MIRROR_H | PX_MIRROR_V), p->state, p->startState, gConnectorCalls > 0,
                    p->drawX != -9999};
}

TEST_F(SharedRulesTest, FlipClasses) {
  gModelHooks.invalidateConnectors = [](Part*, int32_t) { ++gConnectorCalls; };
  struct Class {
    std::vector<int32_t> types;
    uint32_t mirror;
    bool d, c;
  };
  const Class mirrors[] = {
      {{2, 19, 24, 37, 51, 54, 61, 77, 99, 100, 101, 102, 126}, PX_MIRROR_H, false, false},
      {{12, 16, 30, 35, 42, 62, 73, 81, 116}, PX_MIRROR_H, true, false},
      {{6, 13, 40, 50, 89}, PX_MIRROR_H, false, true},
      {{25, 27, 31, 75}, PX_MIRROR_H, true, true},
      {{23, 90}, PX_MIRROR_V, false, true},
  };
  for (const Class& c : mirrors) {
    for (int32_t type : c.types) {
      Part* p = CreatePart(type);
      ASSERT_NE(p, nullptr) << type;
      p->x = 100;
      p->state = p->startState = 1;
      // Any non-zero request toggles the class's mirror, state unchanged.
      for (int32_t how : {1, 15}) {
        const uint32_t before = p->extFlags & (PX_MIRROR_H | PX_MIRROR_V);
        const FlipResult r = FlipOnce(p, how);
        EXPECT_EQ(r.mirrors, before ^ c.mirror) << type << " how " << how;
        EXPECT_EQ(r.state, 1) << type;
        EXPECT_EQ(r.startState, 1) << type;
        EXPECT_EQ(r.connectors, c.c) << type;
        EXPECT_EQ(r.drawPosition, c.d) << type;
      }
      FreePart(p);
    }
  }
  // Orientation flips turn only with 15, through 0 -> 2 -> 3 -> 1 -> 0;
  // startState follows.
  for (int32_t type : {47, 57}) {
    Part* p = CreatePart(type);
    ASSERT_NE(p, nullptr) << type;
    FlipResult r = FlipOnce(p, 1);
    EXPECT_EQ(r.state, 0) << type;
    EXPECT_EQ(r.mirrors, 0u) << type;
    const int32_t cycle[] = {2, 3, 1, 0};
    for (int32_t s : cycle) {
      r = FlipOnce(p, 15);
      EXPECT_EQ(r.state, s) << type;
      EXPECT_EQ(r.startState, s) << type;
      EXPECT_EQ(r.mirrors, 0u) << type;
      EXPECT_FALSE(r.connectors) << type;
      EXPECT_EQ(r.drawPosition, type == 57) << type;
    }
    FreePart(p);
  }
}

TEST_F(SharedRulesTest, LoopsWrapWithTheAnimationOptionAndAlternateWithout) {
  Part p{};
  p.type = 103;
  for (int32_t options : {1, 0}) {
    static int32_t current;
    current = options;
    gModelHooks.profileOptions = [] { return current; };
    p.state = 1;
    std::vector<int32_t> seen;
    for (int32_t i = 0; i < 7; ++i) {
      StepLoop(&p, 1, 5);  // frames 1 to 4
      seen.push_back(p.state);
    }
    if (options)
      EXPECT_EQ(seen, (std::vector<int32_t>{2, 3, 4, 1, 2, 3, 4}));
    else
      EXPECT_EQ(seen, (std::vector<int32_t>{2, 3, 4, 3, 4, 3, 4}));
  }
}

TEST_F(SharedRulesTest, FrameConstantsWorkedOutOnceUnlessTheFirstIsZero) {
  int32_t calls = 0;
  FrameConstants<2> once;
  for (int32_t i = 0; i < 3; ++i)
    once.Fill([&](int32_t* v) {
      ++calls;
      v[0] = 4;
      v[1] = 9;
    });
  EXPECT_EQ(calls, 1);
  // A first constant that is really 0 is worked out on each call, to the same values.
  calls = 0;
  FrameConstants<2> zero;
  for (int32_t i = 0; i < 3; ++i)
    zero.Fill([&](int32_t* v) {
      ++calls;
      v[0] = 0;
      v[1] = 9;
    });
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(zero.v[1], 9);
}

TEST_F(SharedRulesTest, AFusablePartLightsOnTheTwentyFirstHeatedStep) {
  Part p{};
  p.roleFlags = PR_FUSE_POINT;
  for (int32_t step = 1; step <= 20; ++step) {
    p.counter = step;
    EXPECT_FALSE(IgniteWhenHeated(&p)) << step;
  }
  p.counter = 21;
  EXPECT_TRUE(IgniteWhenHeated(&p));
  EXPECT_EQ(p.mode, 1);
  // Without a fuse point heat does nothing.
  Part plain{};
  plain.counter = 100;
  EXPECT_FALSE(IgniteWhenHeated(&plain));
}

TEST_F(SharedRulesTest, SpawnedPartsAndAnEmptyPool) {
  Part* spawned = SpawnPart(103, 40, 50, 100000, -100);
  ASSERT_NE(spawned, nullptr);
  EXPECT_TRUE(spawned->flags & PF_SPAWNED);
  EXPECT_TRUE(spawned->flags & PF_IN_MOVING);
  EXPECT_EQ(spawned->subX, 40 * 512);
  EXPECT_EQ(spawned->subY, 50 * 512);
  EXPECT_LT(spawned->velX, 100000);  // clamped to the terminal speed
  Part* effect = SpawnPart(41, 0, 0);
  ASSERT_NE(effect, nullptr);
  EXPECT_TRUE(effect->flags & PF_IN_STATIC);
  // Empty the pool: the next spawn is skipped.
  while (Part* p = TakePartRecord()) (void)p;
  EXPECT_EQ(SpawnPart(103, 0, 0), nullptr);
  // A spent spare of the type is reused even so.
  LeavePlay(spawned);
  EXPECT_EQ(SpawnPart(103, 7, 8), spawned);
  EXPECT_EQ(spawned->x, 7);
}

}  // namespace
