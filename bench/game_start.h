// The real start-up in the headless back end on the stock data set, run
// until the main menu stands with its parts loaded; the program then stays as
// it is for a benchmark to drive its loops.
#pragma once

#include <cstring>
#include <string>

#include "engine/core/app.h"
#include "game/framework/loop_hooks.h"
#include "game/framework/module_strings.h"
#include "game/framework/screens.h"
#include "game/screens/game_wiring.h"
#include "game/screens/loadingparts.h"
#include "pf/constants.h"
#include "pf/fs.h"
#include "pf/headless.h"
#include "pf/process.h"

namespace bench_start {

struct OnTheMenu {};

// Runs the real start-up until the main menu stands with its parts loaded,
// then leaves the main loop (the program stays as it is).
inline bool StartToTheMenu() {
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

}  // namespace bench_start
