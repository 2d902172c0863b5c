// Machines of gears, ropes, beams, creatures and blowers with damaged
// values: states, sizes and links out of range, read back from a machine
// file, run and rewound without reading past what was loaded. Emitters keep
// their beam points in their own record whatever the file's links say.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "game/machine/behaviours/beams.h"
#include "game/machine/behaviours/gears.h"
#include "game/machine/files/filehooks.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/physics.h"
#include "pf/fs.h"
#include "tests/game/machine/behaviours/behaviour_fixture.h"

namespace {

using namespace machine_fixture;
using namespace behaviour_test;

constexpr int32_t kFamilyTypes[] = {5,  6,  8,  13, 14, 31, 40, 50, 86, 4,  7,  10, 11, 17,  22,  29,  49, 72,
                                    75, 76, 108, 91, 92, 93, 94, 95, 96, 148, 12, 42, 54, 58, 61, 66, 109, 119,
                                    16, 24, 35, 51, 62, 69, 73, 81, 116, 117, 137};

class MachineryBadDataTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    const std::vector<AnimSequence> seqs{{0, 1}, {4, 2}, {8, 3}, {12, 4}, {16, 5}, {20, 6}, {24, 7}, {28, 8}, {32, 9}};
    for (int32_t t : kFamilyTypes)
      if (t != 7 && t != 11) InstallType(t, 40, 32, 32, seqs, std::vector(8, Box(32, 32)), 100);
    ComputeTypeGravity();
  }
  int32_t PoolParts() const { return FreePartCount() + PartsInLists(); }
};

TEST_F(MachineryBadDataTest, DamagedValuesFromAMachineFileRunAndRewind) {
  std::vector<Part*> parts;
  int32_t i = 0;
  for (int32_t t : kFamilyTypes) {
    Part* p = PlacePart(t, 40 + (i % 8) * 90, 40 + (i / 8) * 90);
    ASSERT_NE(p, nullptr) << t;
    parts.push_back(p);
    ++i;
  }
  const int32_t states[] = {30000, -7, 49, 8, 1000, -30000};
  i = 0;
  for (Part* p : parts) {
    p->state = p->startState = states[i % 6];
    p->width = i % 2 ? 5000 : -40;
    p->height = i % 3 ? 3 : 9000;
    p->shapeWidth = p->width;
    p->shapeHeight = p->height;
    // Links to neighbours, to itself and to an emitter, as a file may hold.
    p->links[0] = p->links[2] = parts[(i + 1) % parts.size()];
    p->links[1] = p->links[3] = p;
    p->links[4] = parts[(i + 7) % parts.size()];
    p->links[5] = parts[21];
    ++i;
  }
  ASSERT_EQ(SaveMachine("damaged.lev"), 1);
  if (const char* out = std::getenv("BLIMBLES_CORPUS_OUT")) {
    std::ifstream in(*pf::fs::ToHost("damaged.lev", false), std::ios::binary);
    std::ofstream(out, std::ios::binary) << std::string(std::istreambuf_iterator<char>(in), {});
  }
  gFileHooks.resetPlayfield();
  LoadMachine("damaged.lev", 1);
  ASSERT_NE(FirstPart(kPlayfieldMask), nullptr);
  EXPECT_EQ(PoolParts(), kPartPoolSize);
  for (Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kMovingMask)) {
    if (IsBeamEmitter(p->type)) {
      ASSERT_NE(p->extra, nullptr);
      for (Part* l : p->links) EXPECT_NE(static_cast<void*>(l), p->extra);
      EXPECT_GE(p->counter, 1);
      EXPECT_LE(p->counter, kBeamSegments);
    }
    p->mode = 1;
  }
  StepMachine(40);
  ResetPartsToStart();
  EXPECT_EQ(PoolParts(), kPartPoolSize);
  StepMachine(5);
  gFileHooks.resetPlayfield();
  EXPECT_EQ(FreePartCount(), kPartPoolSize);
}

}  // namespace
