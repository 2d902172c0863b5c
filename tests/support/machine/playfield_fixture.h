// A playfield to draw machines into, for the drawing, redraw and run tests
// and the benchmarks: a 16-bit buffer made the playfield's target, a palette
// in which the colour numbers of the machine's drawing can be told apart,
// part animations in chosen colours, a small machine that shows every
// standard draw slot, and a full redraw of the machine into another buffer to
// compare the frame-by-frame redraw with.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/buffer.h"
#include "game/machine/model/part.h"
#include "tests/support/machine/machine_fixture.h"

namespace machine_fixture {

// The system palette: distinct colours, the background (106) light, rope and
// belt stroke colours brown and grey.
void InstallMachinePalette();

// "PART%d.gka" in the current folder with one filled rectangle per frame in
// its fill colour (palette index) and a dark outline; then loaded.
bool InstallColouredAnim(int32_t type, const std::vector<PartRect>& frames, const std::vector<int32_t>& fills,
                         const std::vector<AnimSequence>& sequences = {});

// The demo part types with coloured animations; the wall piece (type 1) gets
// lying tiles (sequence 1 at frame 0: first, two middles, last) and upright
// tiles (sequence 2 at frame 4: first, middle, last), the rope (type 10) a tie
// ring.
void InstallDrawingTypes();

// A width x height 16-bit buffer, with dirty tracking, as the playfield's
// target (its rectangle: the whole buffer); the target is let go on
// destruction.
class Playfield {
 public:
  Playfield(int32_t width = 640, int32_t height = 400);
  ~Playfield();
  Playfield(const Playfield&) = delete;
  Playfield& operator=(const Playfield&) = delete;
  GKBuffer& buffer() { return *buffer_; }

 private:
  std::unique_ptr<GKBuffer> buffer_;
};

// A fresh headless drive, the machine reset, the drawing types installed and
// a playfield of the default size made: where the drawing tests and
// benchmarks start.
std::unique_ptr<Playfield> StartDrawingMachine();

// The whole machine drawn afresh into `into` (its size; background first),
// leaving every part's redraw level as it was.
void DrawFullMachine(GKBuffer& into);
// Pixels of two 16-bit buffers that differ (count), and the first of them.
int32_t DifferingPixels(const GKBuffer& a, const GKBuffer& b, int32_t* firstX = nullptr, int32_t* firstY = nullptr);

// A small machine: floor, side walls, an upright pillar, a ramp, three balls,
// a block, a bucket and a block hanging over a pulley by a rope from the
// ceiling beam, and (with belt) two wheels joined by a belt.
struct DemoMachine {
  Part* floor;
  Part* ramp;
  Part* balls[3];
  Part* rope;
  Part* bucket;
};
DemoMachine BuildDemoMachine();

// Parts of a larger machine: count parts in all (static and moving), for the
// benchmarks (balls over rows of ramps in a walled box).
void BuildCrowdedMachine(int32_t count);

// One frame of the running machine as the run loop has it, less pacing and
// presenting: the step, then with draw the frame's redraw into the field
// (without it the redraw marks are dropped), then the previous-state copy.
void RunFrame(Playfield& field, bool draw);
// The machine back to its start as a rewind puts it, the queued areas dropped.
void RewindRun();

// A folder in the build tree for PNG snapshots (made on first use).
std::string SnapshotPath(const std::string& name);

}  // namespace machine_fixture
