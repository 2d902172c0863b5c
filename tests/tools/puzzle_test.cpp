// Each generated puzzle run headless and unpaced by the run control, drawn
// frame by frame into a playfield with the game palette: as shipped (its
// parts in the bin) it is not solved; with the solution kept beside its
// source it is, and so it is in the check mode, which leaves the parts where
// the level file has them.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/text.h"
#include "engine/core/volume.h"
#include "engine/graphics/buffer.h"
#include "engine/graphics/palette.h"
#include "game/framework/loop_hooks.h"
#include "game/framework/program_loop.h"
#include "game/machine/model/goals.h"
#include "game/machine/machinehooks.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/partanim.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/physics.h"
#include "game/machine/draw/redraw.h"
#include "game/machine/sim/runcontrol.h"
#include "tests/support/machine/machine_fixture.h"
#include "tests/tools/dataset_support.h"
#include "tools/builder/puzzles.h"

namespace {

using namespace dataset_test;

std::vector<builder::Puzzle> Puzzles() { return builder::ReadPuzzles(kSources); }

std::string PuzzleName(const ::testing::TestParamInfo<std::string>& info) {
  return info.param.substr(0, info.param.find('.'));
}

std::vector<std::string> PuzzleFiles() {
  std::vector<std::string> files;
  for (const builder::Puzzle& p : Puzzles()) files.push_back(p.file);
  return files;
}

// The frames the run took to be Solved (the goals met, then the countdown),
// or -1 when it did not within limit frames.
int RunUntilSolved(uint32_t limit) {
  RunFrameLimit = limit;
  RunMachineUnpaced();
  RunFrameLimit = kNoFrameLimit;
  const int frames = RunState == RUN_SOLVED ? static_cast<int>(RunFrameCounter) : -1;
  RewindMachine();
  RunState = RUN_STOPPED;
  return frames;
}

class PuzzleTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    UseDataSet();
    for (const char* v : {"System.gkv", "Parts.gkv", "Levels.gkv"}) ASSERT_TRUE(GKAddVolume(v, 0)) << v;
    ASSERT_TRUE(GKSystemPalette.Read("Pim.pal"));
    ResetLoopHooks();
    ResetProgramLoops();
    ResetRunControl();
    InstallPlayfieldLoops();
    SelectProgramLoop(1);
    for (builder::Puzzle& p : Puzzles())
      if (p.file == GetParam()) puzzle = p;
    ASSERT_EQ(puzzle.file, GetParam());
    machine_fixture::ResetMachine();
    std::set<int> types;
    for (const builder::PuzzlePart& part : puzzle.parts) types.insert(part.type);
    types.insert(10);  // the ropes the machine makes
    for (int t : types) {
      LoadPartType(t);
      ASSERT_TRUE(HasPartAnim(t)) << t;
    }
    // The playfield the run draws every frame into.
    playfield = std::make_unique<GKBuffer>(640, 400, 16, true);
    playfield->SetFlags(GK_DIRTY_TRACKING);
    SetPlayfieldTarget(playfield.get(), GKRect(0, 0, 640, 400));
    GKSetCurrentBuffer(playfield.get());
  }
  void TearDown() override {
    GKResetCurrentBuffer();
    SetPlayfieldTarget(nullptr, GKRect());
    playfield.reset();
    ResetRunControl();
    ResetProgramLoops();
    ResetLoopHooks();
    machine_fixture::ResetMachine();
    GKResetPalettes();
    GKUnloadAllTexts();
    GKRemoveAllVolumes();
  }
  // The puzzle as the player gets it.
  void Load(int mode) {
    LoadMachine(puzzle.file.c_str(), mode);
    ASSERT_EQ(MachineFileVersion, kMachineVersion);
  }
  // Limit of the runs: the solution's frames and the countdown, with room.
  uint32_t Limit() const { return static_cast<uint32_t>(2 * puzzle.solutionFrames + kSolvedCountdown); }

  builder::Puzzle puzzle;
  std::unique_ptr<GKBuffer> playfield;
};

TEST_P(PuzzleTest, AsShippedItIsNotSolved) {
  Load(0);
  // Every part the player is given waits in the bin.
  int binned = 0;
  for (const builder::PuzzlePart& p : puzzle.parts) binned += p.bin;
  int inBin = 0;
  for (Part* p = BinPartList.next; p; p = p->next) ++inBin;
  EXPECT_EQ(inBin, binned);
  EXPECT_EQ(RunUntilSolved(Limit()), -1);
}

TEST_P(PuzzleTest, TheSolutionSolvesIt) {
  Load(0);
  // Each bin part goes where the solution has it, as if carried out of the bin.
  for (const builder::PuzzlePart& s : puzzle.parts) {
    if (!s.bin) continue;
    Part* fromBin = nullptr;
    for (Part* p = BinPartList.next; p && !fromBin; p = p->next)
      if (p->type == s.type) fromBin = p;
    ASSERT_NE(fromBin, nullptr) << s.id;
    UnlinkPart(fromBin);
    FreePart(fromBin);
    ASSERT_NE(builder::PlacePuzzlePart(s), nullptr) << s.id;
  }
  ASSERT_EQ(BinPartList.next, nullptr);
  const int solvedAt = RunUntilSolved(Limit());
  EXPECT_GT(solvedAt, 0) << "not solved in " << Limit() << " frames";
  EXPECT_LE(solvedAt, puzzle.solutionFrames + kSolvedCountdown);
}

TEST_P(PuzzleTest, TheCheckModeSolvesTheLevelFileAsStored) {
  Load(9);
  EXPECT_EQ(BinPartList.next, nullptr);
  const int solvedAt = RunUntilSolved(Limit());
  EXPECT_GT(solvedAt, 0);
  EXPECT_LE(solvedAt, puzzle.solutionFrames + kSolvedCountdown);
}

INSTANTIATE_TEST_SUITE_P(Generated, PuzzleTest, ::testing::ValuesIn(PuzzleFiles()), PuzzleName);

}  // namespace
