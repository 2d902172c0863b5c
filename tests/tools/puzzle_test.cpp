// Each generated puzzle run headless and unpaced by the run control, drawn
// frame by frame into a playfield with the game palette: as shipped (its
// parts in the bin) it is not solved; with the solution kept beside its
// source, its parts taken from the bin and put down by scripted mouse input
// through the editor (snapping and all), it is; and so it is in the check
// mode, which leaves the parts where the level file has them. Every part then
// picked up and put straight back lands where it was, and it still solves.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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
#include "engine/interface/button.h"
#include "game/machine/draw/playfieldregion.h"
#include "game/machine/draw/machinedraw.h"
#include "game/machine/edit/edithandles.h"
#include "game/machine/edit/editing.h"
#include "game/machine/edit/editorhooks.h"
#include "game/machine/edit/partsbin.h"
#include "game/machine/model/part.h"
#include "pf/fs.h"
#include "pf/headless.h"
#include "tests/engine/core/shell_fixture.h"
#include "tests/support/machine/editor_screen.h"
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
    // A fresh back end with the view, then the data set's drive.
    windows.Open({}, 800, 600, GKRect(0, 0, 800, 600));
    pf::fs::MapDrive('D', kDataSet);
    pf::fs::SetCurrentFolder("D:\\");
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
    for (int t : {41, 49}) LoadPartType(t);  // explosions and free rope ends the run spawns
    // The playfield the run draws every frame into.
    playfield = std::make_unique<GKBuffer>(640, 400, 16, true);
    playfield->SetFlags(GK_DIRTY_TRACKING);
    SetPlayfieldTarget(playfield.get(), GKRect(0, 0, 640, 400));
    GKSetCurrentBuffer(playfield.get());
  }
  void TearDown() override {
    if (editor.IsOpen()) CloseEditor();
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
    windows.view.reset();
    ShellTest::Clean();
  }
  // The puzzle as the player gets it.
  void Load(int mode) {
    LoadMachine(puzzle.file.c_str(), mode);
    ASSERT_EQ(MachineFileVersion, kMachineVersion);
  }
  // Limit of the runs: the solution's frames and the countdown, with room.
  uint32_t Limit() const { return static_cast<uint32_t>(2 * puzzle.solutionFrames + kSolvedCountdown); }

  // The playfield screen as the player has it: the view with the playfield
  // control at (80, 40) and the parts bin under it, the editor's and the
  // bin's hooks, mouse input scripted on the headless back end.
  void OpenEditor() {
    ResetEditorHooks();
    ResetEditing();
    InstallEditorHooks();
    InstallPartsBinHooks();
    ProgramLoopHooks.clipMainBuffer = [] {
      if (GKBuffer* b = GKGetCurrentBuffer()) b->SetClipRectXYWH(0, 0, b->GetWidth(), b->GetHeight());
    };
    ASSERT_TRUE(editor.Open(windows.view.get(), 0));
    GKSetCurrentBuffer(windows.view.get());
    Frame();
  }
  void CloseEditor() {
    editor.Close();
    ResetEditing();
    // The run draws into the test's playfield again.
    SetPlayfieldTarget(playfield.get(), GKRect(0, 0, 640, 400));
    GKSetCurrentBuffer(playfield.get());
  }
  static void Frame() { CurrentProgramLoop->RunFrame(20); }
  void ClickView(int32_t x, int32_t y) {
    pf::headless::MouseMove(windows.main, x, y);
    Frame();
    pf::headless::Click(pf::headless::Button::Left);
    Frame();
  }
  // Taken from the bin by its icon, carried and put down with a click.
  void PlaceFromBin(const builder::PuzzlePart& s) {
    const PartsBin& b = PartsBin::Instance();
    const PartsBin::Entry* entry = nullptr;
    for (const PartsBin::Entry& e : b.layout)
      if (e.type == s.type) entry = &e;
    ASSERT_NE(entry, nullptr) << s.id << ": type " << s.type << " not in the bin";
    ClickView(b.rect.x + entry->x + entry->width / 2, b.rect.y + entry->y - b.scrollPosition + entry->height / 2);
    ASSERT_EQ(EditAction, EDIT_CARRY) << s.id;
    Part* carried = SelectedPart;
    ASSERT_NE(carried, nullptr);
    if (s.width >= 0 && s.height >= 0) {
      EXPECT_EQ(carried->shapeWidth, s.width) << s.id << ": the solution needs a resize";
      EXPECT_EQ(carried->shapeHeight, s.height) << s.id << ": the solution needs a resize";
    }
    ClickView(s.x + CarryOffset.x + kRegionX, s.y + CarryOffset.y + kRegionY);
    ASSERT_EQ(EditAction, EDIT_NONE) << s.id << " not put down at " << carried->x << ", " << carried->y;
    ASSERT_TRUE(carried->flags & (PF_IN_STATIC | PF_IN_MOVING)) << s.id << " not put down";
    EXPECT_EQ(carried->x, s.x) << s.id << ": off the placement grid";
    EXPECT_EQ(carried->y, s.y) << s.id << ": off the placement grid";
    // Where the solution names a way (state), turned with X under the pointer
    // until it faces it.
    if (s.state == 0) return;
    for (int turn = 0; turn < 8 && carried->state != s.state; ++turn) {
      pf::headless::MouseMove(windows.main, carried->x + kRegionX + 16, carried->y + kRegionY + 16);
      Frame();
      pf::headless::Type('X', "x");
      Frame();
    }
    EXPECT_EQ(carried->state, s.state) << s.id << ": not turned to the solution's way";
  }

  // The puzzle as the player gets it, on the open editor, its bin parts put
  // down where the solution has them.
  void PlaceSolution() {
    Load(0);
    ASSERT_NO_FATAL_FAILURE(OpenEditor());
    // Each bin part taken from the bin and put down with the mouse where the
    // solution has it: the editor's snapping must reach that place.
    for (const builder::PuzzlePart& s : puzzle.parts) {
      if (!s.bin) continue;
      ASSERT_NO_FATAL_FAILURE(PlaceFromBin(s));
    }
    ASSERT_EQ(BinPartList.next, nullptr);
  }

  // The source part a playfield part was made from, for messages.
  std::string SourceOf(const Part* p) const {
    std::string at = "type " + std::to_string(p->type) + " at " + std::to_string(p->x) + ", " + std::to_string(p->y);
    for (const builder::PuzzlePart& s : puzzle.parts)
      if (s.type == p->type && s.x == p->x && s.y == p->y)
        return "\"" + s.id + "\" (" + std::filesystem::path(puzzle.source).filename().string() + ":" +
               std::to_string(s.line) + ", " + at + ")";
    return at;
  }

  static constexpr int32_t kRegionX = EditorScreen::kRegionX, kRegionY = EditorScreen::kRegionY;
  builder::Puzzle puzzle;
  std::unique_ptr<GKBuffer> playfield;
  ShellWindows windows;
  EditorScreen editor;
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

TEST_P(PuzzleTest, TheSolutionPlacedThroughTheEditorSolvesIt) {
  ASSERT_NO_FATAL_FAILURE(PlaceSolution());
  CloseEditor();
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

// As the check mode does with every part a player could move, and with the
// scenery too (belts and ropes aside, which are laid, not put down):
// unfixed, picked up by its centre and put straight back with the mouse. The
// editor's snapping and edge rules must give the part its own place again, or
// the stored machine is not one the editor can make.
TEST_P(PuzzleTest, EveryPartPickedUpAndPutBackStaysWhereItWas) {
  ASSERT_NO_FATAL_FAILURE(PlaceSolution());
  GameMode = 1;
  // In the check's order: the switches and sources first (lifting one lets go
  // of its outputs, which take it again when they are put back), then the
  // other static parts, then the moving ones.
  std::vector<Part*> parts;
  for (Part* p = FirstPart(kStaticMask); p; p = NextPart(p, kStaticMask))
    if (p->roleFlags & PR_HUB) parts.push_back(p);
  for (uint32_t list : {kStaticMask, kMovingMask})
    for (Part* p = FirstPart(list); p; p = NextPart(p, list))
      if (!(p->roleFlags & PR_HUB) && p->type != 8 && p->type != 10 && p->type != 76) parts.push_back(p);
  ASSERT_FALSE(parts.empty());
  // Hidden scenery is picked only with the player's option that shows it;
  // the drawer and the option as they were afterwards, however the test ends.
  static int32_t (*options)() = nullptr;
  options = gModelHooks.profileOptions;
  gModelHooks.profileOptions = [] { return options() | 0x04; };
  struct Restore {
    ~Restore() {
      SceneryDrawerOpen = 0;
      gModelHooks.profileOptions = options;
    }
  } restore;
  for (Part* p : parts) {
    const int32_t x = p->x, y = p->y;
    const uint32_t fixed = p->roleFlags & PR_FIXED, locked = p->flags & PF_LOCKED;
    p->roleFlags &= ~PR_FIXED;
    p->flags &= ~PF_LOCKED;
    const int32_t px = std::clamp(x + p->width / 2, 0, 639) + kRegionX;
    const int32_t py = std::clamp(y + p->height / 2, 0, 399) + kRegionY;
    const std::string where = SourceOf(p);
    // No selection left from the part before, which would stay picked while
    // the pointer is near it.
    SelectedPart = nullptr;
    // Scenery is picked with the scenery drawer open, and only then.
    SceneryDrawerOpen = (p->roleFlags & PR_SCENERY) ? 1 : 0;
    ClickView(px, py);
    // A wheel's centre picks its belt (which the check never lifts).
    if (p->belt && SelectedPart != p) {
      p->roleFlags |= fixed;
      p->flags |= locked;
      continue;
    }
    ASSERT_EQ(SelectedPart, p) << where << ": another part is picked at its centre";
    ASSERT_EQ(EditAction, EDIT_CARRY) << where << ": not picked up";
    ClickView(px, py);
    EXPECT_EQ(EditAction, EDIT_NONE) << where << ": not put back down (at " << p->x << ", " << p->y << ")";
    EXPECT_EQ(p->x, x) << where << ": off the placement grid";
    EXPECT_EQ(p->y, y) << where << ": off the placement grid";
    if (EditAction != EDIT_NONE) {
      ReturnSelectedPartToBin();
      EditAction = EDIT_NONE;
      continue;
    }
    p->roleFlags |= fixed;
    p->flags |= locked;
  }
  CloseEditor();
  const int solvedAt = RunUntilSolved(Limit());
  EXPECT_GT(solvedAt, 0) << "not solved after its parts were picked up and put back";
  EXPECT_LE(solvedAt, puzzle.solutionFrames + kSolvedCountdown);
}

INSTANTIATE_TEST_SUITE_P(Generated, PuzzleTest, ::testing::ValuesIn(PuzzleFiles()), PuzzleName);

}  // namespace
