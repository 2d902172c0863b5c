// A frame of the main menu (update, redraw, present) in the headless back end,
// on the stock data set, beside the 50 ms budget of a screen frame and beside
// copying one frame of pixels (the least a present does).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/core/app.h"
#include "game/framework/loop_hooks.h"
#include "game/framework/module_strings.h"
#include "game/framework/program_loop.h"
#include "game/framework/screens.h"
#include "game/screens/game_wiring.h"
#include "game/screens/loadingparts.h"
#include "pf/fs.h"
#include "pf/headless.h"
#include "pf/constants.h"
#include "pf/process.h"

namespace {

struct OnTheMenu {};

// Runs the real start-up until the main menu stands with its parts loaded,
// then leaves the main loop (the program stays as it is).
bool StartToTheMenu() {
  static bool started = false;
  if (started) return true;
  pf::headless::Reset();
  if (!pf::fs::MapDrive('D', BLIMBLES_DATASET_DIR)) return false;
  const std::string ini =
      "[Blimbles]\r\nInstallPath=D:\\\r\nMultipleCopies=1\r\n[WinInfo]\r\nAppFullscreen=0\r\nMainFullScreen=0\r\n";
  if (!pf::fs::ReplaceFileContents("C:\\Blimbles\\Blimbles.INI", ini)) return false;
  RegisterModuleStrings();
  InstallGameWiring();
  static int frames = 0;
  ProgramLoopHooks.updateToolTips = [] {
    ++frames;
    if (frames == 3) pf::headless::Type(0x20, " ");  // skips the intro
    if (std::strcmp(CurrentScreenFile(), "MainMenu") == 0 && LoadingStep() == LOADING_STEPS && DialogDepth == 0)
      throw OnTheMenu{};
  };
  pf::headless::Activate(true);
  try {
    WinMain(pf::GetInstance(), 0, "", pf::SW_SHOWNORMAL);
  } catch (const OnTheMenu&) {
    started = true;
  }
  ProgramLoopHooks.updateToolTips = [] {};
  return started;
}

void BM_MainMenuFrame(benchmark::State& state) {
  if (!StartToTheMenu()) {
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
