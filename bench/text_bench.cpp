// Reading a text table of 20000 lines group by group, item by item, as the game
// texts do (the group's section, then the line in it): the table's section
// search beside a baseline that finds the same sections by scanning the lines
// from the table's start for each look-up, and beside the bare string look-up by
// id (the floor).
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "engine/core/text.h"
#include "pf/fs.h"
#include "pf/headless.h"

namespace {

constexpr int32_t kFirst = 30000;
constexpr int kGroups = 2000, kItems = 9;  // 2000 "#" lines, 9 lines each: 20000 lines

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  pf::headless::Reset();
  std::string t;
  for (int g = 0; g < kGroups; ++g) {
    t += "#group " + std::to_string(g) + "\r\n";
    for (int i = 0; i < kItems; ++i) t += "text " + std::to_string(g) + "." + std::to_string(i) + "\r\n";
  }
  std::ofstream(pf::headless::HostRoot() + "/Game.gkt", std::ios::binary) << t;
  GKLoadText(kFirst, "C:\\Game.gkt", 0);
}

void BM_GroupItem_Sections(benchmark::State& state) {
  Setup();
  for (auto _ : state)
    for (int g = 0; g < kGroups; g += 50)
      for (int i = 0; i < kItems; ++i)
        benchmark::DoNotOptimize(GKGetText(GKFindTextSection(kFirst, '#', g + 1) + i));
}
BENCHMARK(BM_GroupItem_Sections);

// Baseline: the same section found by a scan from the table's start.
int32_t ScanSection(int32_t first, int marker, int32_t n) {
  int32_t hits = 0;
  const int32_t count = GKGetTextCount(first);
  for (int32_t k = 0; k < count; ++k)
    if (static_cast<unsigned char>(GKGetText(first + k)[0]) == marker && ++hits == n) return first + k + 1;
  return 0;
}

void BM_GroupItem_Scan(benchmark::State& state) {
  Setup();
  for (auto _ : state)
    for (int g = 0; g < kGroups; g += 50)
      for (int i = 0; i < kItems; ++i) benchmark::DoNotOptimize(GKGetText(ScanSection(kFirst, '#', g + 1) + i));
}
BENCHMARK(BM_GroupItem_Scan);

// Floor: the same strings by their ids.
void BM_GroupItem_ById(benchmark::State& state) {
  Setup();
  for (auto _ : state)
    for (int g = 0; g < kGroups; g += 50)
      for (int i = 0; i < kItems; ++i) benchmark::DoNotOptimize(GKGetText(kFirst + g * (kItems + 1) + 1 + i));
}
BENCHMARK(BM_GroupItem_ById);

}  // namespace
