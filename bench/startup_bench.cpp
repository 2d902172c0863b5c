// The game's start on the stock data set, headless, up to its first screen
// drawn and presented (the end of the first frame of the main loop): WinMain,
// GameMain with the settings, the windows and main buffer, every volume, the
// texts, the generic dialog resources, the machine's pools and the first
// screen. Beside it, the baseline: opening the data set's volumes alone, the
// same files the start opens.
//
// Measured in one process with the headless back end: what the operating
// system spends to load the executable is not in it.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/app.h"
#include "engine/core/volume.h"
#include "game/framework/loop_hooks.h"
#include "game/framework/module_strings.h"
#include "game/framework/screens.h"
#include "game/framework/startup.h"
#include "game/screens/game_wiring.h"
#include "pf/fs.h"
#include "pf/headless.h"
#include "pf/window.h"
#include "tests/support/game/game_state.h"

namespace {

struct FirstScreen {};

const char* const kVolumes[] = {"Interfaces.gkv", "Parts.gkv",  "System.gkv",   "Voice.gkv",
                                "Levels.gkv",     "Generic.gkv", "PartIcons.gkv", "Sounds.gkv"};

void FreshLayer() {
  ResetGameState();
  pf::headless::Reset();
  pf::fs::MapDrive('D', BLIMBLES_DATASET_DIR);
  pf::fs::ReplaceFileContents("C:\\Blimbles\\Blimbles.INI",
                              "[Blimbles]\r\nInstallPath=D:\\\r\nMultipleCopies=1\r\n"
                              "[WinInfo]\r\nAppFullscreen=0\r\nMainFullScreen=0\r\n");
}

void BM_StartToFirstScreen(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    FreshLayer();
    state.ResumeTiming();
    RegisterModuleStrings();
    InstallGameWiring();
    gStartupHooks.exitProcess = [](int) { throw FirstScreen{}; };
    // The first frame's update comes after the first screen was drawn; the
    // second's after the first frame presented it.
    static int frames;
    frames = 0;
    ProgramLoopHooks.updateToolTips = [] {
      if (++frames == 2) throw FirstScreen{};
    };
    pf::headless::Activate(true);
    try {
      WinMain(pf::GetInstance(), 0, "", pf::SW_SHOWNORMAL);
    } catch (const FirstScreen&) {
    }
    state.PauseTiming();
    if (!CurrentScreen) state.SkipWithError("the first screen was not reached");
    ResetGameState();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartToFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_VolumesAlone(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    FreshLayer();
    state.ResumeTiming();
    for (const char* v : kVolumes) GKAddVolume((std::string("D:\\") + v).c_str(), 0);
    state.PauseTiming();
    GKRemoveAllVolumes();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_VolumesAlone)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
