// A running machine of 60 balls, 30 wall pieces with their joint caps and a
// chain of pipes: the mean and the worst frame (simulation step and redraw)
// over 1000 frames, beside the same 1000 steps without the redraw. The fire
// machine adds lit flames, torches heating charges that break the floor,
// switches and a sensor on the flames, and see-saws the balls fall on.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "bench/fire_parts.h"
#include "bench/timed_frames.h"
#include "engine/graphics/buffer.h"
#include "game/machine/behaviours/walls.h"
#include "game/machine/draw/machinedraw.h"
#include "game/machine/draw/redraw.h"
#include "game/machine/machinehooks.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/physics.h"
#include "game/machine/sim/simstep.h"
#include "tests/support/machine/playfield_fixture.h"

namespace {

using namespace machine_fixture;

constexpr int32_t kFrames = 1000;

struct BehaviourMachine : RunningMachine {
  explicit BehaviourMachine(bool fire) {
    // Pipe pieces: an elbow of 64 x 64 in four orientations, straight tiles.
    InstallColouredAnim(57, std::vector<PartRect>(4, PartRect{0, 0, 64, 64}), {60});
    InstallPartType(TypeWithOutline(57, 0, 0, 32, 64, 64, 64, Octagon(64)));
    InstallColouredAnim(97, {{0, 0, 16, 38}, {0, 0, 16, 38}, {0, 0, 16, 38}, {0, 0, 38, 16}, {0, 0, 38, 16},
                             {0, 0, 38, 16}}, {61}, {{0, 1}, {3, 2}});
    // Walls: lying tiles, upright tiles and twelve caps.
    InstallColouredAnim(1, std::vector<PartRect>(18, PartRect{0, 0, 16, 16}), {70, 71, 72}, {{0, 1}, {3, 2}, {6, 3}});
    ComputeTypeGravity();
    // 30 wall pieces: a floor of six, two sides of four, and shelves with
    // uprights meeting them at corners and T joints.
    for (int32_t i = 0; i < 6; ++i) PlacePart(1, i * 106, 384, 106, 16);
    for (int32_t i = 0; i < 4; ++i) {
      PlacePart(1, 0, i * 96, 16, 96);
      PlacePart(1, 624, i * 96, 16, 96);
    }
    for (int32_t i = 0; i < 6; ++i) {
      PlacePart(1, 40 + i * 96, 200 + (i % 2) * 60, 64, 16);
      PlacePart(1, 104 + i * 96, 160 + (i % 2) * 60, 16, 64);
    }
    // A chain of pipes under the shelves: two straights and an elbow.
    PlacePart(97, 200, 330, 96, 38);
    PlacePart(97, 296, 330, 64, 38);
    PlacePart(57, 360, 320, -1, -1, 0);
    for (int32_t i = 0; i < 60; ++i) PlacePart(0, 30 + (i % 20) * 29, 20 + (i / 20) * 40);
    if (fire) AddFireParts(384);
    Start();
  }
};

// Each iteration: the 1000 frames from the start, each timed.
void Frames(benchmark::State& state, bool draw, bool fire = false) {
  BehaviourMachine m(fire);
  TimeFrames(state, m, draw, kFrames);
}

void BM_StepAndRedraw(benchmark::State& state) { Frames(state, true); }
void BM_StepOnly(benchmark::State& state) { Frames(state, false); }

void BM_FireStepAndRedraw(benchmark::State& state) { Frames(state, true, true); }
void BM_FireStepOnly(benchmark::State& state) { Frames(state, false, true); }

BENCHMARK(BM_StepAndRedraw)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FireStepAndRedraw)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FireStepOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StepOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
