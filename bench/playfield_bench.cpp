// The running machine's frame without pacing: the simulation step of a
// machine of 175 parts with and without its redraw (beside the bare physics
// step), a full playfield redraw (beside a plain buffer clear) and the redraw
// of one moving ball (beside erasing and drawing its box directly).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "engine/graphics/buffer.h"
#include "game/machine/machinehooks.h"
#include "game/machine/draw/machinedraw.h"
#include "game/machine/model/partanim.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/physics.h"
#include "game/machine/draw/redraw.h"
#include "game/machine/sim/simstep.h"
#include "pf/headless.h"
#include "tests/support/machine/playfield_fixture.h"

namespace {

using namespace machine_fixture;

// Frames of the machine's busy start that one cycle of the benchmark runs
// before the machine is put back.
constexpr int32_t kCycle = 200;

struct Machine175 {
  std::unique_ptr<Playfield> field;
  GKBuffer* previous = nullptr;

  explicit Machine175(bool draw, int32_t parts) {
    field = StartDrawingMachine();
    BuildCrowdedMachine(parts);
    previous = GKSetCurrentBuffer(&field->buffer());
    InvalidatePlayfield(1);
    RedrawPlayfield();
    if (!draw) SetPlayfieldTarget(nullptr, GKRect());
    RunState = RUN_RUNNING;
  }
  ~Machine175() {
    RunState = RUN_STOPPED;
    GKSetCurrentBuffer(previous);
    field.reset();
    ResetMachine();
  }
  // One frame as the running loop has it, less pacing and presenting.
  void Frame(bool draw) { RunFrame(*field, draw); }
  void Rewind() { RewindRun(); }
};

void Cycle(benchmark::State& state, bool draw) {
  Machine175 m(draw, static_cast<int32_t>(state.range(0)));
  int32_t frame = 0;
  for (auto _ : state) {
    m.Frame(draw);
    if (++frame == kCycle) {
      state.PauseTiming();
      m.Rewind();
      frame = 0;
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_StepWithoutDrawing(benchmark::State& state) { Cycle(state, false); }
void BM_StepAndRedraw(benchmark::State& state) { Cycle(state, true); }

// The baseline: gravity and motion of the same parts, no collisions.
void BM_BarePhysicsStep(benchmark::State& state) {
  Machine175 m(false, static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    for (Part* p = MovingPartList.next; p; p = p->next) {
      ApplyGravity(p);
      IntegrateMotion(p);
      if (p->y > 300) {
        p->subY = p->startY << 9;
        p->velY = 0;
      }
    }
    SavePreviousState();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_FullPlayfieldRedraw(benchmark::State& state) {
  Machine175 m(true, 175);
  for (auto _ : state) {
    InvalidatePlayfield(1);
    RedrawPlayfield();
    m.field->buffer().ClearDirty();
  }
}

void BM_BufferClear(benchmark::State& state) {
  Machine175 m(true, 175);
  for (auto _ : state) {
    m.field->buffer().Clear(106);
    benchmark::ClobberMemory();
  }
}

Part* FirstBall() {
  for (Part* p = MovingPartList.next; p; p = p->next)
    if (p->type == 0) return p;
  return nullptr;
}

// One ball goes to and fro over the resting machine; nothing else moves.
void BM_OneMovingBallRedraw(benchmark::State& state) {
  Machine175 m(true, 175);
  for (int32_t i = 0; i < 400; ++i) m.Frame(true);
  Part* ball = FirstBall();
  int32_t dx = 1;
  for (auto _ : state) {
    if (ball->x > 400 || ball->x < 40) dx = -dx;
    ball->x += dx;
    UpdateDrawPosition(ball);
    RedrawChangedPart(ball);
    MarkPartsUnderEraseRects();
    EraseExpiredRects();
    DrawMachine(false);
    ReleaseDrawnRects();
    m.field->buffer().ClearDirty();
    SavePreviousState();
  }
}

// The baseline: erase the ball's old box and draw its frame at the new place.
void BM_EraseAndDrawOneBox(benchmark::State& state) {
  Machine175 m(true, 175);
  GKBuffer& b = m.field->buffer();
  PimAnim* anim = PartAnimTable[0];
  int32_t x = 100, dx = 1;
  for (auto _ : state) {
    if (x > 400 || x < 40) dx = -dx;
    b.SetColor(106);
    const uint32_t filled = b.SetFlags(GK_FILLED);
    b.DrawRect(GKRect(x, 200, 16, 16));
    if (!filled) b.ClearFlags(GK_FILLED);
    x += dx;
    anim->DrawFrame(0, x, 200, 0);
    b.ClearDirty();
  }
}

BENCHMARK(BM_BarePhysicsStep)->Arg(175)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepWithoutDrawing)->Arg(175)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepAndRedraw)->Arg(175)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BufferClear)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullPlayfieldRedraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EraseAndDrawOneBox)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneMovingBallRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace
