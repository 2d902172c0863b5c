// GKArray growth in blocks of 5 against std::vector's geometric growth.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/array.h"

namespace {

// Every iteration starts from an empty array and destroys it again, so the timing covers all the
// growth steps and the final release; reusing one array would hide the cost being compared.
void BM_GKArrayAppend(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    GKArray<int> a;
    for (int i = 0; i < n; ++i) a.Append(i);
    benchmark::DoNotOptimize(a.GetData());
  }
  // Counts appends, not iterations, so rates at different n can be compared.
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_VectorPushBack(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(i);
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_GKArrayAppend)->Arg(16)->Arg(256)->Arg(4096)->Arg(65536);
BENCHMARK(BM_VectorPushBack)->Arg(16)->Arg(256)->Arg(4096)->Arg(65536);

}  // namespace
