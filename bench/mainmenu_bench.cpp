// A frame of the main menu (update, redraw, present) in the headless back end,
// on the stock data set, beside the 50 ms budget of a screen frame and beside
// copying one frame of pixels (the least a present does).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "game/framework/program_loop.h"
#include "game/framework/screens.h"
#include "bench/game_start.h"

namespace {

void BM_MainMenuFrame(benchmark::State& state) {
  if (!bench_start::StartToTheMenu()) {
    state.SkipWithError("the game did not reach its main menu");
    return;
  }
  for (auto _ : state) {
    ScreenProgramLoop.Update();
    ScreenProgramLoop.Draw();
    ScreenProgramLoop.EndFrame();
    DeleteRetiredScreens();
  }
  state.counters["budget_ms"] = 50;
}
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMillisecond);

// Baseline: one 800 x 600 16-bit frame copied.
void BM_FrameCopy(benchmark::State& state) {
  std::vector<uint16_t> from(800 * 600, 0x1234), to(800 * 600);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * 2);
    benchmark::DoNotOptimize(to.data());
  }
}
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);

}  // namespace
