/*
 * Prepares machines that are really drawn: a palette, coloured animations, a 16-bit target buffer
 * and two ready-made scenes. StartDrawingMachine does the whole set-up and returns the Playfield,
 * which must stay alive while anything draws to it. After that a scene is built and RunFrame steps
 * it, redrawing just what changed or skipping the drawing. DrawFullMachine paints the same state
 * from nothing into another buffer, and DifferingPixels compares the two.
 */
#include "tests/support/machine/playfield_fixture.h"

#include <filesystem>

#include "engine/graphics/palette.h"
#include "game/machine/draw/machinedraw.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/partlist.h"
#include "game/machine/draw/redraw.h"
#include "game/machine/sim/rope.h"
#include "game/machine/sim/simstep.h"
#include "pf/headless.h"

#ifndef MACHINE_SNAPSHOT_DIR
// Used when the build sets no folder; being relative, it depends on the working directory.
#define MACHINE_SNAPSHOT_DIR "snapshots"
#endif

namespace machine_fixture {

namespace {

struct Colour {
  int32_t index;
  uint8_t r, g, b;
};

// Colour numbers the drawing uses, and the part colours of the demo types.
constexpr Colour kColours[] = {
    {1, 40, 40, 48},      // outlines
    {20, 90, 60, 30},     // rope strokes (colour numbers 5, 7, 8 resolve to 20, 22, 23)
    {21, 150, 110, 60},   // 6
    {22, 110, 110, 120},  // 7
    {23, 70, 70, 80},     // 8
    {28, 190, 150, 90},   // 13
    {29, 120, 80, 40},    // 14
    {106, 214, 228, 240}, // background
    {160, 200, 60, 50},   // balls
    {161, 120, 130, 150}, // wall tiles: first, middle, last
    {162, 140, 150, 170},
    {163, 100, 110, 130},
    {164, 80, 150, 90},   // ramp
    {165, 230, 180, 60},  // bucket
    {166, 160, 100, 170}, // blocks
    {167, 60, 60, 60},    // pulley, anchor, tie ring
    {168, 210, 210, 120}, // gears
};

}  // namespace

// Fills all 256 entries by formula first, then overwrites the ones the drawing uses. Entry 2, for
// example, becomes (106, 194, 122). The factor 53 is odd, so the formula gives each index its own
// red value and a wrong colour number shows up.
void InstallMachinePalette() {
  GKPaletteEntry entries[256];
  for (int32_t i = 0; i < 256; ++i)
    entries[i] = GKPaletteEntry{static_cast<uint8_t>((i * 53) & 0xFF), static_cast<uint8_t>((i * 97) & 0xFF),
                                static_cast<uint8_t>((i * 29 + 64) & 0xFF), 0};
  for (const Colour& c : kColours) entries[c.index] = GKPaletteEntry{c.r, c.g, c.b, 0};
  GKSystemPalette.CopyFrom(GKPalette(entries, 0, 256));
}

// Takes the fills before the sequences, the reverse of InstallPartAnim, so that callers can leave
// the sequences out.
bool InstallColouredAnim(int32_t type, const std::vector<PartRect>& frames, const std::vector<int32_t>& fills,
                         const std::vector<AnimSequence>& sequences) {
  return InstallPartAnim(type, frames, sequences, fills);
}

// The demo set comes first because it brings the property files; the calls after it replace its
// animations with coloured ones. Types 10 and 14 are not in that set and get only an animation
// here.
void InstallDrawingTypes() {
  InstallDemoTypes();
  InstallMachinePalette();
  InstallColouredAnim(0, std::vector<PartRect>(8, PartRect{0, 0, 16, 16}), {160});
  const PartRect tile{0, 0, 16, 16};
  // Sequence 1 starts at frame 0 and sequence 2 at frame 4, so the first has the colours 161, 162,
  // 162, 163 and the second 161, 162, 163.
  InstallColouredAnim(1, std::vector<PartRect>(7, tile), {161, 162, 162, 163, 161, 162, 163},
                      {{0, 1}, {4, 2}});
  InstallColouredAnim(2, {PartRect{0, 0, 64, 32}}, {164});
  InstallColouredAnim(7, std::vector<PartRect>(4, PartRect{0, 0, 20, 20}), {167});
  InstallColouredAnim(10, {PartRect{0, 0, 16, 14}}, {167});
  InstallColouredAnim(11, {PartRect{0, 0, 32, 32}}, {165});
  InstallColouredAnim(14, {PartRect{0, 0, 32, 32}}, {168});
  InstallColouredAnim(23, {PartRect{0, 0, 16, 16}}, {167});
  InstallColouredAnim(103, {PartRect{0, 0, 32, 32}}, {166});
}

Playfield::Playfield(int32_t width, int32_t height) : buffer_(std::make_unique<GKBuffer>(width, height, 16, true)) {
  buffer_->SetFlags(GK_DIRTY_TRACKING);
  // Reads the machine's background colour, so the machine has to be reset or loaded before a
  // Playfield is made.
  buffer_->Clear(static_cast<GKColor>(Machine.background));
  SetPlayfieldTarget(buffer_.get(), GKRect(0, 0, width, height));
}

// The target is cleared in the destructor body, while buffer_ still exists, so the drawing is not
// left pointing at a freed buffer.
Playfield::~Playfield() { SetPlayfieldTarget(nullptr, GKRect()); }

std::unique_ptr<Playfield> StartDrawingMachine() {
  pf::headless::Reset();
  ResetMachine();
  InstallDrawingTypes();
  return std::make_unique<Playfield>();
}

// Draws everything without disturbing a run in progress. Each part's redraw level is noted first
// and put back afterwards, because drawing clears the marks that the next partial redraw depends
// on. The current buffer is restored too, but the clip rectangle of the target stays at its full
// size.
void DrawFullMachine(GKBuffer& into) {
  std::vector<std::pair<Part*, uint8_t>> levels;
  for (Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kMovingMask)) levels.emplace_back(p, p->redrawLevel);
  GKBuffer* previous = GKSetCurrentBuffer(&into);
  into.SetClipRectXYWH(0, 0, into.GetWidth(), into.GetHeight());
  into.Clear(static_cast<GKColor>(Machine.background));
  DrawMachine(true);
  GKSetCurrentBuffer(previous);
  for (auto& [p, level] : levels) p->redrawLevel = level;
}

// Compares only the area both buffers share, so a difference in size is not counted. The first
// difference is the first in row order; firstX and firstY are left untouched when the pixels
// agree.
int32_t DifferingPixels(const GKBuffer& a, const GKBuffer& b, int32_t* firstX, int32_t* firstY) {
  int32_t n = 0;
  const int32_t w = a.GetWidth() < b.GetWidth() ? a.GetWidth() : b.GetWidth();
  const int32_t h = a.GetHeight() < b.GetHeight() ? a.GetHeight() : b.GetHeight();
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint16_t pa = *reinterpret_cast<const uint16_t*>(a.PixelAddress(x, y));
      const uint16_t pb = *reinterpret_cast<const uint16_t*>(b.PixelAddress(x, y));
      if (pa == pb) continue;
      if (n == 0) {
        if (firstX) *firstX = x;
        if (firstY) *firstY = y;
      }
      ++n;
    }
  return n;
}

DemoMachine BuildDemoMachine() {
  DemoMachine m{};
  m.floor = PlacePart(1, 0, 384, 640, 16);
  PlacePart(1, 0, 0, 16, 384);
  PlacePart(1, 624, 0, 16, 384);
  PlacePart(1, 260, 200, 16, 96);  // an upright pillar
  PlacePart(1, 380, 40, 160, 16);  // the beam the pulley hangs from
  // The ramp's foot is at 352 + 32 = 384, the top of the floor.
  m.ramp = PlacePart(2, 100, 352, 64, 32);
  m.balls[0] = PlacePart(0, 104, 300);
  m.balls[1] = PlacePart(0, 200, 100);
  m.balls[2] = PlacePart(0, 60, 40);
  PlacePart(103, 300, 352);
  Part* pulley = PlacePart(7, 450, 60);
  m.bucket = PlacePart(11, 400, 150);
  Part* weight = PlaceMovingPart(103, 490, 130);
  for (Part* p : {m.bucket, weight}) {
    // Ties the rope at the middle of the top edge: both parts are 32 wide. This must be set before
    // TieRope measures the rope.
    p->tiePoints[0][0] = 16;
    p->tiePoints[0][1] = 0;
  }
  m.rope = TieRope(m.bucket, 0, {pulley}, weight, 0);
  Part* gears[2] = {PlacePart(14, 60, 200), PlacePart(14, 160, 220)};
  for (Part* g : gears) {
    g->beltAnchorX = g->beltAnchorY = 16;
    g->beltRadius = 12;
  }
  HookBelt(gears[0], gears[1]);
  ResetPartsToStart();
  // Called twice because a part holds two earlier states, prevState and prevState2, and both
  // should match the start.
  SavePreviousState();
  SavePreviousState();
  return m;
}

// Fills the field with three walls, then up to twelve ramps, then balls until count is reached: 20
// gives 3 walls, 12 ramps and 5 balls. The walls are placed even for a smaller count.
void BuildCrowdedMachine(int32_t count) {
  PlacePart(1, 0, 384, 640, 16);
  PlacePart(1, 0, 0, 16, 384);
  PlacePart(1, 624, 0, 16, 384);
  int32_t placed = 3;
  for (int32_t row = 0; row < 3 && placed < count; ++row)
    for (int32_t i = 0; i < 4 && placed < count; ++i, ++placed) PlacePart(2, 40 + i * 150 + row * 40, 300 - row * 70, 64, 32);
  // Balls lie 30 to a row, 20 pixels apart: ball 31 is at (44, 40).
  for (int32_t i = 0; placed < count; ++i, ++placed) PlacePart(0, 24 + (i % 30) * 20, 20 + (i / 30) * 20);
  ResetPartsToStart();
  SavePreviousState();
  SavePreviousState();
}

// Runs one step and either draws the changes or just clears the redraw marks, so they do not pile
// up. Parts touched by movers or erase rectangles are marked before the erasing, so that
// DrawMachine can paint them again over the erased areas. The previous state is saved last,
// leaving the old values available during the drawing.
void RunFrame(Playfield& field, bool draw) {
  SimulationStep();
  if (draw) {
    MarkMoversOverFrontParts();
    MarkPartsUnderEraseRects();
    EraseExpiredRects();
    DrawMachine(false);
    ReleaseDrawnRects();
    field.buffer().ClearDirty();
  } else {
    for (Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kMovingMask)) p->redrawLevel = 0;
  }
  SavePreviousState();
}

void RewindRun() {
  RecycleDriveQueue();
  ResetPartsToStart();
  SavePreviousState();
  SavePreviousState();
  // Comes after the parts are back at their start, so that rectangles still waiting from the
  // abandoned run are dropped.
  ReleasePendingRects();
}

std::string SnapshotPath(const std::string& name) {
  std::error_code ec;
  // Errors go into ec and are not reported, so a folder that could not be made shows only when the
  // caller opens the file.
  std::filesystem::create_directories(MACHINE_SNAPSHOT_DIR, ec);
  return std::string(MACHINE_SNAPSHOT_DIR) + "/" + name;
}

}  // namespace machine_fixture
