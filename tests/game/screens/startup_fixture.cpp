/*
 * Runs the whole game inside a test and turns its exit into a return value. RunGame installs exit
 * functions that throw, wraps the tooltips slot of the program loops so that the test's probe runs
 * each frame, and catches the thrown code around WinMain. Drive builds on it with a probe that
 * advances a ScreenDriver. State, headless layer, drive D: and settings must be ready before a
 * run: SetUp prepares them in that order, and NewProcess does it again between two runs.
 */
#include "tests/game/screens/startup_fixture.h"

#include "tests/support/game/game_state.h"
#include "tests/support/screens/screen_driver.h"

#include <utility>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/dirlist.h"
#include "engine/core/format.h"
#include "engine/core/hooks.h"
#include "engine/core/hotspot.h"
#include "engine/core/input.h"
#include "engine/core/random.h"
#include "engine/core/resource.h"
#include "engine/core/settings.h"
#include "engine/core/soundroute.h"
#include "engine/core/text.h"
#include "engine/core/timer.h"
#include "engine/core/volume.h"
#include "engine/core/window.h"
#include "engine/graphics/bitmaptable.h"
#include "engine/graphics/buffer.h"
#include "engine/graphics/ddbuffer.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/winbuffer.h"
#include "engine/interface/button.h"
#include "engine/interface/focus.h"
#include "engine/interface/interface.h"
#include "engine/interface/keyhandler.h"
#include "engine/interface/pushbutton.h"
#include "game/framework/game_text.h"
#include "game/framework/loop_hooks.h"
#include "game/framework/message_dialog.h"
#include "game/framework/module_strings.h"
#include "game/framework/program_loop.h"
#include "game/framework/screens.h"
#include "game/framework/startup.h"
#include "game/framework/win_control.h"
#include "game/machine/edit/editing.h"
#include "game/machine/machinehooks.h"
#include "game/machine/model/part.h"
#include "game/machine/draw/redraw.h"
#include "game/machine/sim/runcontrol.h"
#include "game/screens/game_wiring.h"
#include "pf/constants.h"
#include "pf/fs.h"
#include "pf/headless.h"
#include "pf/window.h"
#include "tests/support/screens/screen_driver.h"

namespace {
// The hook in RunGame is a plain function pointer and can't capture the fixture, so it finds the
// running test here; null before SetUp and after TearDown.
StartupTest* current = nullptr;
}

void StartupTest::CleanState() { ResetGameState(); }

void StartupTest::SetUp() {
  current = this;
  CleanState();
  pf::headless::Reset();
  ASSERT_TRUE(pf::fs::MapDrive('D', BLIMBLES_DATASET_DIR));
  WriteSettings("");
}

void StartupTest::TearDown() {
  CleanState();
  current = nullptr;
}

// programKeys lands inside [Blimbles] and extra after the [WinInfo] keys. A section header in
// programKeys would pull InstallPath out of [Blimbles]. A test passing MultipleCopies=0 wins over
// the fixed 1 that follows it.
void StartupTest::WriteSettings(const std::string& programKeys, const std::string& extra) {
  // The first of two equal keys counts: the test's keys go first.
  const std::string text = "[Blimbles]\r\n" + programKeys + "InstallPath=D:\\\r\nMultipleCopies=1\r\n" +
                           "[WinInfo]\r\nAppFullscreen=0\r\nMainFullScreen=0\r\n" + extra;
  ASSERT_TRUE(pf::fs::ReplaceFileContents("C:\\Blimbles\\Blimbles.INI", text));
  GKResetSettings();
}

void StartupTest::NewProcess() {
  // Read before the reset, which takes the file away with the rest of the layer.
  const std::string settings = Settings();
  CleanState();
  pf::headless::Reset();
  ASSERT_TRUE(pf::fs::MapDrive('D', BLIMBLES_DATASET_DIR));
  ASSERT_TRUE(pf::fs::ReplaceFileContents("C:\\Blimbles\\Blimbles.INI", settings));
}

// folder needs its trailing backslash, since names are appended directly. The files are held in
// memory across the reset; a folder that gives no list is created again empty.
void StartupTest::NewProcessKeeping(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> kept;
  if (const char** n = GKListDirectory(folder.c_str(), "*.*", 0)) {
    for (; *n; ++n) {
      auto f = pf::fs::File::Open(folder + *n, "rb");
      ASSERT_TRUE(f);
      std::string bytes(static_cast<size_t>(f->Size()), '\0');
      f->Read(bytes.data(), bytes.size());
      kept.emplace_back(*n, bytes);
    }
  }
  GKFreeDirectoryList();
  NewProcess();
  ASSERT_TRUE(pf::fs::CreateFolder(folder));
  for (const auto& [name, bytes] : kept) ASSERT_TRUE(pf::fs::ReplaceFileContents(folder + name, bytes));
}

std::string StartupTest::Settings() const {
  auto f = pf::fs::File::Open("C:\\Blimbles\\Blimbles.INI", "rb");
  if (!f) return {};
  std::string out(static_cast<size_t>(f->Size()), '\0');
  f->Read(out.data(), out.size());
  return out;
}

int StartupTest::RunGame(const char* commandLine) {
  // Both ways out of the process become exceptions: the first carries the game's exit code, the
  // second is given none and reports 134.
  PrepareGameRun([](int code) { throw ExitCalled{code}; }, [] { throw ExitCalled{134}; });
  frame = 0;
  // The probe runs after the tooltips of the frame.
  static void (*tooltips)() = nullptr;
  // The slot must hold the game's own function at this point: if it still held the wrapper below,
  // the wrapper would call itself without end.
  tooltips = ProgramLoopHooks.updateToolTips;
  ProgramLoopHooks.updateToolTips = [] {
    tooltips();
    if (current && current->probe) current->probe(current->frame);
    if (current) ++current->frame;
  };
  pf::headless::Activate(true);
  try {
    WinMain(pf::GetInstance(), 0, commandLine, pf::SW_SHOWNORMAL);
  } catch (const ExitCalled& e) {
    return e.code;
  }
  return -1;
}

int StartupTest::Drive(ScreenDriver& driver, int frameLimit) {
  // The probe refers to the caller's driver, so it is cleared once the run is over. Code -2 stands
  // for a failed step, -3 for too many frames.
  probe = [&driver, frameLimit](int) {
    driver.Frame();
    // A stuck road ends the run (the exit unwinds as the process exit does).
    if (!driver.Failure().empty()) throw ExitCalled{-2};
    if (driver.FramesRun() > frameLimit) throw ExitCalled{-3};
  };
  const int code = RunGame();
  probe = nullptr;
  EXPECT_EQ(driver.Failure(), "");
  EXPECT_TRUE(driver.Finished());
  return code;
}

pf::Wnd StartupTest::Frame() const { return WinControl::Instance().GetFrameWindow(); }

void StartupTest::ClickAt(pf::Wnd frame, int x, int y) {
  // The view lies at the frame's client origin (a fixed 800 x 600 view).
  pf::headless::MouseMove(frame, x, y);
  pf::headless::Click();
}
