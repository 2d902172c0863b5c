// The running-machine benchmarks' timing: each iteration runs the machine's
// frames from its start, timing each one, then rewinds it untimed; the
// counters give the mean and the worst frame in microseconds.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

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
