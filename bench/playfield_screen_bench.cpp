// Frames of the puzzle playfield screen in the headless back end on the stock
// data set: an editing frame with the first puzzle loaded, and a frame while
// its machine runs (update with the simulation step, redraw, present), beside
// the 33 ms budget of a run frame. The frame copy of mainmenu_bench is the
// baseline: one 800 x 600 frame of the same buffer's size copied.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/game_start.h"
#include "game/framework/profile.h"
#include "game/framework/program_loop.h"
#include "game/framework/screens.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/sim/runcontrol.h"
#include "game/screens/mainmenu.h"
#include "game/screens/playfield.h"

namespace {

// The first puzzle of series 0 on its playfield (its title taken as shown).
bool OnThePuzzle() {
  if (!bench_start::StartToTheMenu()) return false;
  if (std::strcmp(CurrentScreenFile(), "PlayfieldBlimble") == 0) return true;
  UserProfile::SelectSeries(0);
  UserProfile::StartLevel(0);
  GameMode = 0;
  LoadMachine(UserProfile::GetLevelFileName(0, CurrentLevelInSeries + 1), 0);
  LastPuzzleShown = CurrentLevel;
  ShowPlayfieldBlimble();
  DeleteRetiredScreens();
  return std::strcmp(CurrentScreenFile(), "PlayfieldBlimble") == 0;
}

void BackToTheMenu() {
  ShowMainMenu();
  DeleteRetiredScreens();
}

void Frame() {
  ProgramLoop* loop = CurrentProgramLoop;
  loop->Update();
  loop->Draw();
  loop->EndFrame();
}

void BM_PlayfieldEditingFrame(benchmark::State& state) {
  if (!OnThePuzzle()) {
    state.SkipWithError("the game did not reach the puzzle playfield");
    return;
  }
  for (auto _ : state) Frame();
  state.counters["budget_ms"] = 33;
  BackToTheMenu();
}
BENCHMARK(BM_PlayfieldEditingFrame)->Unit(benchmark::kMillisecond);

void BM_PlayfieldRunFrame(benchmark::State& state) {
  if (!OnThePuzzle()) {
    state.SkipWithError("the game did not reach the puzzle playfield");
    return;
  }
  PrepareRun();
  const int32_t previous = SelectProgramLoop(2);
  int frames = 0;
  uint32_t simulated = 0;
  for (auto _ : state) {
    // The run starts over now and then, so the machine keeps moving.
    if (++frames % 120 == 0) {
      state.PauseTiming();
      simulated += RunFrameCounter;
      RewindMachine();
      PrepareRun();
      state.ResumeTiming();
    }
    RunState = RUN_RUNNING;
    Frame();
  }
  simulated += RunFrameCounter;
  RewindMachine();
  RunState = RUN_STOPPED;
  SelectProgramLoop(previous);
  if (simulated == 0) state.SkipWithError("the run loop did not step the machine");
  state.counters["simulated_frames"] = static_cast<double>(simulated);
  state.counters["budget_ms"] = 33;
  BackToTheMenu();
}
BENCHMARK(BM_PlayfieldRunFrame)->Unit(benchmark::kMillisecond);

}  // namespace
