// The gear and beam puzzles solved as the player solves them: the part is
// taken out of the bin and laid on the playfield by pointer presses through
// the editor (a first press shows where a drop lands; the part is picked up
// again and laid where the solution has it, and turned by the rotate key),
// then the machine runs.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/volume.h"
#include "engine/graphics/palette.h"
#include "game/framework/loop_hooks.h"
#include "game/framework/program_loop.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/sim/runcontrol.h"
#include "tests/game/machine/edit/editor_fixture.h"
#include "tests/tools/dataset_support.h"
#include "tools/builder/puzzles.h"

namespace {

using namespace dataset_test;
constexpr int32_t kPress = GK_BUTTON_DOWN | GK_BUTTON_PRESSED;

class MachineryPuzzleTest : public editor_fixture::EditorTest, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    UseDataSet();
    for (const char* v : {"System.gkv", "Parts.gkv", "Levels.gkv"}) ASSERT_TRUE(GKAddVolume(v, 0)) << v;
    ASSERT_TRUE(GKSystemPalette.Read("Pim.pal"));
    for (const builder::Puzzle& p : builder::ReadPuzzles(kSources))
      if (p.file == GetParam()) puzzle = p;
    ASSERT_EQ(puzzle.file, GetParam());
    ResetPartTypeTable();
    std::set<int> types{8};
    for (const builder::PuzzlePart& part : puzzle.parts) types.insert(part.type);
    for (int t : types) LoadPartType(t);
    ResetLoopHooks();
    ResetProgramLoops();
    ResetRunControl();
    InstallPlayfieldLoops();
    SelectProgramLoop(1);
    SetPlayfieldTarget(buffer.get(), GKRect(0, 0, kRegionW, kRegionH));
    GKSetCurrentBuffer(buffer.get());
  }
  void TearDown() override {
    SetPlayfieldTarget(nullptr, GKRect());
    ResetRunControl();
    ResetProgramLoops();
    ResetLoopHooks();
    GKResetPalettes();
    GKRemoveAllVolumes();
    EditorTest::TearDown();
  }
  // Takes the bin part of the type and lays it with its position at (x, y),
  // then turns it with the rotate key until it shows `state`.
  Part* LayFromBin(int32_t type, int32_t x, int32_t y, int32_t state) {
    Part* part = nullptr;
    for (Part* p = BinPartList.next; p && !part; p = p->next)
      if (p->type == type) part = p;
    if (!part) return nullptr;
    SelectedPart = part;
    EditAction = EDIT_CARRY;
    CarryOffset = EditPoint{0, 0};
    // A first drop in free space shows the pointer's offset to the drop.
    Click(40, 40);
    const int32_t dx = part->x - 40, dy = part->y - 40;
    // Picked up again where it lies, and laid at the solution's place.
    Edit(part->x + 2, part->y + 2, kPress);
    Edit(part->x + 2, part->y + 2, 0);
    Click(x - dx + CarryOffset.x, y - dy + CarryOffset.y);
    for (int32_t turn = 0; turn < 8 && part->state != state; ++turn) {
      Edit(part->x + 16, part->y + 16);
      Edit(part->x + 16, part->y + 16, 0, 0, 'X');
      Edit(part->x + 16, part->y + 16);
    }
    return part;
  }
  int RunUntilSolved(uint32_t limit) {
    RunFrameLimit = limit;
    RunMachineUnpaced();
    RunFrameLimit = kNoFrameLimit;
    const int frames = RunState == RUN_SOLVED ? static_cast<int>(RunFrameCounter) : -1;
    RewindMachine();
    RunState = RUN_STOPPED;
    return frames;
  }
  builder::Puzzle puzzle;
};

TEST_P(MachineryPuzzleTest, TheSolutionLaidThroughTheEditorSolvesIt) {
  LoadMachine(puzzle.file.c_str(), 0);
  const uint32_t limit = static_cast<uint32_t>(2 * puzzle.solutionFrames + kSolvedCountdown);
  EXPECT_EQ(RunUntilSolved(limit), -1);
  for (const builder::PuzzlePart& s : puzzle.parts) {
    if (!s.bin) continue;
    Part* p = LayFromBin(s.type, s.x, s.y, s.state);
    ASSERT_NE(p, nullptr) << s.id;
    EXPECT_TRUE(p->flags & PF_IN_STATIC) << s.id;
    EXPECT_EQ(p->x, s.x) << s.id;
    EXPECT_EQ(p->y, s.y) << s.id;
    EXPECT_EQ(p->state, s.state) << s.id;
  }
  EXPECT_EQ(BinPartList.next, nullptr);
  EXPECT_GT(RunUntilSolved(limit), 0);
}

INSTANTIATE_TEST_SUITE_P(Machinery, MachineryPuzzleTest, ::testing::Values("Blmb0201.lev", "Blmb0202.lev", "Blmb0203.lev", "Blmb0204.lev"),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param.substr(0, 8); });

}  // namespace
