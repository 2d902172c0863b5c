// GKFormat (format, heap copy, ring upkeep) against snprintf into a stack buffer.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "engine/core/format.h"

namespace {

void BM_GKFormat(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    ++i;
    benchmark::DoNotOptimize(GKFormat("Blmb%02d%02d.lev", i % 7, i % 100));
  }
  GKResetFormatRing();
}

void BM_SnprintfStack(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    char buffer[4096];
    ++i;
    std::snprintf(buffer, sizeof buffer, "Blmb%02d%02d.lev", i % 7, i % 100);
    benchmark::DoNotOptimize(buffer);
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_GKFormat);
BENCHMARK(BM_SnprintfStack);

}  // namespace
