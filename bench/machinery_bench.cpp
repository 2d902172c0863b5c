// The stress machine of the behaviours: 4 emitters whose beams run 16
// segments over mirror ladders (60 mirrors), 30 wall pieces, a 20-gear train
// driven by two motors, 10 ropes over pulleys between balls, blowers, and
// balls filling the rest of the pool's 175 records (29, 20 of them on the
// ropes: the 60 balls asked for do not fit beside 60 mirrors). Its fire
// form adds, in place of eight balls, a lit flame whose torch heats a charge
// that breaks the floor, a switch, a see-saw and a sensor by the flame.
// The mean and the worst frame (simulation step and redraw) over 1000
// frames, beside the same 1000 steps without the redraw.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "bench/fire_parts.h"
#include "bench/timed_frames.h"
#include "engine/graphics/buffer.h"
#include "game/machine/behaviours/beams.h"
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
using partfile::Point;

constexpr int32_t kFrames = 1000;

void InstallShapes(int32_t type, uint16_t weight, int32_t w, int32_t h, std::vector<std::vector<Point>> shapes,
                   uint16_t flags = 0) {
  partfile::Properties p = TypeWithOutline(type, 66, weight, 32, 64, w, h, {});
  p.shapes = std::move(shapes);
  p.outlineFlags = flags;
  InstallPartType(p);
}

struct StressMachine : RunningMachine {
  std::vector<Part*> emitters;

  // fire: with the flames, torches, charges, switches, sensor and see-saws
  // of the fire machine (the balls filling the pool are fewer).
  explicit StressMachine(bool fire = false) {
    InstallColouredAnim(1, std::vector<PartRect>(18, PartRect{0, 0, 16, 16}), {70, 71, 72}, {{0, 1}, {3, 2}, {6, 3}});
    // Emitters: off frames 0-3 and four on loops of six frames.
    InstallColouredAnim(91, std::vector<PartRect>(28, PartRect{0, 0, 52, 52}), {80},
                        {{0, 1}, {4, 9}, {10, 4}, {16, 3}, {22, 2}});
    InstallShapes(91, 400, 52, 52, std::vector(4, Box(52, 52)));
    InstallColouredAnim(94, std::vector<PartRect>(4, PartRect{0, 0, 32, 32}), {81});
    InstallShapes(94, 200, 32, 32,
                  {{{0, 0}, {31, 31}, {0, 31}}, {{0, 31}, {31, 0}, {31, 31}}, {{0, 0}, {31, 31}, {31, 0}},
                   {{31, 0}, {0, 31}, {0, 0}}});
    InstallColouredAnim(14, std::vector<PartRect>(4, PartRect{0, 0, 32, 32}), {82});
    InstallShapes(14, 200, 32, 32, {Octagon(32)});
    InstallColouredAnim(50, std::vector<PartRect>(8, PartRect{0, 0, 64, 40}), {83}, {{0, 1}, {3, 2}});
    InstallShapes(50, 300, 64, 40, {Box(64, 40)});
    InstallColouredAnim(24, std::vector<PartRect>(4, PartRect{0, 0, 32, 32}), {84}, {{0, 1}, {3, 2}});
    InstallShapes(24, 300, 32, 32, {Box(32, 32), Box(32, 32)});
    InstallColouredAnim(8, {PartRect{0, 0, 8, 8}}, {85});
    ComputeTypeGravity();
    // 30 wall pieces: a floor, two sides and shelves.
    for (int32_t i = 0; i < 6; ++i) PlacePart(1, i * 106, 560, 106, 16);
    for (int32_t i = 0; i < 6; ++i) {
      PlacePart(1, 0, i * 90, 16, 90);
      PlacePart(1, 784, i * 90, 16, 90);
    }
    for (int32_t i = 0; i < 12; ++i) PlacePart(1, 20 + i * 64, 300 + (i % 3) * 20, 48, 16);
    // Four mirror ladders of 16 segments, rows 40 apart, right of the
    // visible field (they trace and cut every step; their lines clip).
    for (int32_t l = 0; l < 4; ++l) {
      const int32_t x0 = 900 + l * 360, y0 = 10;
      Part* e = PlacePart(91, x0 - 60, y0);
      e->mode = e->startMode = 1;
      emitters.push_back(e);
      for (int32_t i = 0; i < 8; ++i) {
        const int32_t x = x0 + 40 * i, row = y0 + 26 + 40 * i;
        PlacePart(94, x, row - 16, -1, -1, 2);
        PlacePart(94, x, row + 24, -1, -1, 0);
      }
    }
    // A 20-gear train driven from both ends.
    Part* first = nullptr;
    Part* last = nullptr;
    for (int32_t i = 0; i < 20; ++i) {
      Part* g = PlacePart(14, 80 + i * 32, 500);
      if (i == 0) first = g;
      last = g;
    }
    Part* m1 = PlacePart(50, 20, 440);
    Part* m2 = PlacePart(50, 720, 440);
    m2->extFlags |= PX_MIRROR_H;
    m2->startExtFlags |= PX_MIRROR_H;
    for (Part* m : {m1, m2}) m->mode = m->startMode = 1;
    HookBelt(m1, first);
    HookBelt(m2, last);
    // Ten ropes over pulleys, each between two balls (the pool's 175
    // records leave room for no other loads).
    for (int32_t i = 0; i < 10; ++i) {
      Part* pulley = PlacePart(7, 40 + i * 74, 200);
      TieRope(PlacePart(0, 20 + i * 74, 260), 0, {pulley}, PlacePart(0, 62 + i * 74, 250), 0);
    }
    // Blowers on the shelves.
    for (int32_t i = 0; i < 4; ++i) {
      Part* fan = PlacePart(24, 100 + i * 180, 268);
      fan->mode = fan->startMode = 1;
    }
    // The pool has room for one flame set and the sensor; two records stay
    // free for the explosion and the floor it splits.
    if (fire) AddFireParts(560, 1);
    // Balls up to the pool's size.
    for (int32_t i = 0; FreePartCount() > (fire ? 2 : 0); ++i) PlacePart(0, 30 + (i % 20) * 37, 380 + (i / 20) * 30);
    Start();
  }
};

void Frames(benchmark::State& state, bool draw, bool fire = false) {
  StressMachine m(fire);
  int32_t segments = 0;
  for (const Part* e : m.emitters) segments += e->counter;
  TimeFrames(state, m, draw, kFrames);
  state.counters["beam_segments"] = segments;
  state.counters["parts"] = PartsInLists();
  int32_t balls = 0;
  for (Part* p = FirstPart(kMovingMask); p; p = NextPart(p, kMovingMask)) balls += p->type == 0;
  state.counters["balls"] = balls;
}

void BM_StressStepAndRedraw(benchmark::State& state) { Frames(state, true); }
void BM_StressStepOnly(benchmark::State& state) { Frames(state, false); }

void BM_StressFireStepAndRedraw(benchmark::State& state) { Frames(state, true, true); }
void BM_StressFireStepOnly(benchmark::State& state) { Frames(state, false, true); }

BENCHMARK(BM_StressStepAndRedraw)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StressStepOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StressFireStepAndRedraw)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StressFireStepOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
