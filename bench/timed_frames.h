// The running-machine benchmarks' timing: each iteration runs the machine's
// frames from its start, timing each one, then rewinds it untimed; the
// counters give the mean and the worst frame in microseconds.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>

#include "engine/graphics/buffer.h"
#include "game/machine/behaviours/walls.h"
#include "game/machine/draw/redraw.h"
#include "game/machine/machinehooks.h"
#include "game/machine/model/partlist.h"
#include "tests/support/machine/playfield_fixture.h"

// A machine run frame by frame into a fresh drawing playfield: the derived
// machine places its parts in its constructor and then calls Start.
struct RunningMachine {
  std::unique_ptr<machine_fixture::Playfield> field = machine_fixture::StartDrawingMachine();
  GKBuffer* previous = nullptr;

  // The placed machine at its start, fully drawn, running.
  void Start() {
    ResetPartsToStart();
    SavePreviousState();
    SavePreviousState();
    UpdateJointCaps(nullptr);
    previous = GKSetCurrentBuffer(&field->buffer());
    InvalidatePlayfield(1);
    RedrawPlayfield();
    RunState = RUN_RUNNING;
  }
  ~RunningMachine() {
    RunState = RUN_STOPPED;
    GKSetCurrentBuffer(previous);
    field.reset();
    machine_fixture::ResetMachine();
  }
  void Frame(bool draw) { machine_fixture::RunFrame(*field, draw); }
  void Rewind() {
    machine_fixture::RewindRun();
    UpdateJointCaps(nullptr);
    InvalidatePlayfield(1);
    RedrawPlayfield();
  }
};

// M has Frame(bool draw) and Rewind().
template <typename M>
void TimeFrames(benchmark::State& state, M& machine, bool draw, int32_t frames) {
  double total = 0, worst = 0;
  int64_t count = 0;
  for (auto _ : state) {
    for (int32_t f = 0; f < frames; ++f) {
      const auto t0 = std::chrono::steady_clock::now();
      machine.Frame(draw);
      const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
      total += us;
      worst = std::max(worst, us);
      ++count;
    }
    state.PauseTiming();
    machine.Rewind();
    state.ResumeTiming();
  }
  state.counters["mean_us"] = count ? total / static_cast<double>(count) : 0;
  state.counters["worst_us"] = worst;
}
