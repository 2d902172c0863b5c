// Takes a picture of every screen of the main road twice, with the same
// script on the same data set: in a real SDL window, read back from the X
// server, and on the headless back end, from its window store. Writes both as
// PNG files (and a picture of where they differ) into the output folder and
// exits 0 when each pair differs by no more than its row of the table allows.
//   screens_capture <output folder> <data set folder>   needs DISPLAY (xvfb-run)
// The window run takes the settings file beside the program ("Blimbles.INI",
// naming the data set as InstallPath): run/screenshots.sh copies the program
// into a folder of its own and writes it there.
// Exit codes: 0 alike, 1 different or a screen not reached, 77 no X display or
// no SDL window.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/hotspot.h"
#include "game/framework/loop_hooks.h"
#include "game/framework/message_dialog.h"
#include "game/framework/module_strings.h"
#include "game/framework/profile.h"
#include "game/framework/program_loop.h"
#include "game/framework/screens.h"
#include "game/framework/startup.h"
#include "game/framework/win_control.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/sim/runcontrol.h"
#include "game/machine/sim/runhooks.h"
#include "game/screens/blimble_select.h"
#include "game/screens/blimble_solved.h"
#include "game/screens/blimble_title.h"
#include "game/screens/credits.h"
#include "game/screens/game_wiring.h"
#include "game/screens/intro.h"
#include "game/screens/loadingparts.h"
#include "game/screens/mainmenu.h"
#include "game/screens/playfield.h"
#include "game/screens/prof_dialog.h"
#include "game/screens/prof_type_solved.h"
#include "game/screens/screen_pattern.h"
#include "game/screens/signin.h"
#include "pf/fs.h"
#include "pf/headless.h"
#include "pf/sdl.h"
#include "pf/window.h"
#include "tests/support/game/game_state.h"
#include "tests/support/screens/screen_driver.h"

// After the layer's headers: the X headers define names such as None.
#include <X11/Xutil.h>

#include "tests/support/platform/x11_readback.h"

namespace {

namespace fs = std::filesystem;

using Picture = pf::headless::Image;  // 0x00RRGGBB, rows top first

// ---- The screens, in the order the script reaches them ----------------------------------------

// reach: the steps that bring the screen up (an Open step may open a modal
// dialog: the steps after it run inside); leave: the steps after its picture. A
// picture is taken `settle` frames after reach. maxShare: how much of the
// picture may differ between the two back ends (animations run on each one's
// own clock: the virtual one and the host's).
struct Shot {
  const char* name;
  std::function<void(ScreenDriver&)> reach;
  std::function<void(ScreenDriver&)> leave;
  int settle;
  double maxShare;
};

bool InDialog(uint32_t control) { return DialogDepth > 0 && GKFindHotspot(control, 0) != nullptr; }

void FirstPuzzle() {
  UserProfile::Reset(nullptr, nullptr);
  UserProfile::SelectSeries(0);
  UserProfile::StartLevel(0);
  GameMode = 0;
}

const std::vector<Shot>& Screens() {
  static const std::vector<Shot> table = {
      {"intro", [](ScreenDriver& d) { d.WaitForScreen("Intro"); }, nullptr, 12, 0.25},
      {"attract", [](ScreenDriver& d) { d.Do(ShowAttractions).WaitForScreen("Attractions"); }, nullptr, 6, 0.25},
      // The menu's first showing runs the loading dialog: its picture half way.
      {"loading",
       [](ScreenDriver& d) {
         d.Open(ShowMainMenu).WaitUntil("half loaded", [] { return DialogDepth > 0 && LoadingStep() >= LOADING_STEPS / 2; });
       },
       [](ScreenDriver& d) {
         d.WaitUntil("parts loaded", [] { return LoadingStep() == LOADING_STEPS && DialogDepth == 0; });
       },
       0, 0.05},
      {"mainmenu", [](ScreenDriver& d) { d.WaitForScreen("MainMenu"); }, nullptr, 10, 0.10},
      {"signin", [](ScreenDriver& d) { d.Do([] { ShowSignIn(4); }).WaitForScreen("SignIn"); }, nullptr, 6, 0.01},
      {"credits", [](ScreenDriver& d) { d.Do([] { SignInProcessLogic(SIGNIN_CREDITS, 0); }); },
       [](ScreenDriver& d) { d.Do(StopCredits); }, 20, 0.10},
      {"signin2play-games",
       [](ScreenDriver& d) { d.Open(RunSignIn2PlayGames).WaitUntil("games", [] { return InDialog(31004); }); },
       [](ScreenDriver& d) {
         d.Do([] {
           SignIn2PlayPlayer = 0;
           SetDialogResult(31004);
         });
       },
       6, 0.01},
      {"signin2play-player", [](ScreenDriver& d) { d.WaitUntil("player", [] { return InDialog(31105); }); },
       [](ScreenDriver& d) {
         d.Do([] { SetDialogResult(1); }).WaitUntil("two players done", [] { return DialogDepth == 0; });
       },
       6, 0.01},
      {"title",
       [](ScreenDriver& d) {
         d.Open([] {
            FirstPuzzle();
            RunBlimbleTitle();
          }).WaitUntil("title", [] { return InDialog(TITLE_CLOSE_ID); });
       },
       [](ScreenDriver& d) {
         d.Do([] { SetDialogResult(TITLE_CLOSE_ID); }).WaitUntil("title closed", [] { return DialogDepth == 0; });
       },
       6, 0.05},
      {"series-complete",
       [](ScreenDriver& d) {
         d.Open([] { RunProfTypeSolved(); }).WaitUntil("series complete", [] { return InDialog(TYPESOLVED_CLOSE_ID); });
       },
       [](ScreenDriver& d) {
         d.Do([] { SetDialogResult(TYPESOLVED_CLOSE_ID); }).WaitUntil("closed", [] { return DialogDepth == 0; });
       },
       6, 0.05},
      {"solved",
       [](ScreenDriver& d) {
         d.Open([] {
            RunState = RUN_SOLVED;
            gRunHooks.runSolvedDialog();
          }).WaitUntil("solved", [] { return InDialog(SOLVED_BACK_ID); });
       },
       [](ScreenDriver& d) {
         d.Do([] { SetDialogResult(SOLVED_BACK_ID); }).WaitUntil("closed", [] { return DialogDepth == 0; });
       },
       6, 0.02},
      {"chooser",
       [](ScreenDriver& d) {
         d.Do([] { gScreenEntries.showBlimbleSelect(0); }).WaitForScreen("BlimbleSelect");
       },
       nullptr, 6, 0.01},
      {"chooser-series",
       [](ScreenDriver& d) {
         d.Do([] { ChooserListMode = 0; }).WaitUntil("slid", [] {
           return ChooserPreviousMode == 0 && GKCapturedHotspot == nullptr;
         });
       },
       nullptr, 2, 0.01},
      {"chooser-credits", [](ScreenDriver& d) { d.Do([] { BlimbleSelectProcessLogic(CHOOSER_CREDITS, 0); }); },
       [](ScreenDriver& d) { d.Do(StopCredits); }, 20, 0.10},
      // The puzzle playfield from the menu's way in: the professor introduces
      // series 0 before its first puzzle, then the puzzle's title.
      {"series-introduction",
       [](ScreenDriver& d) {
         d.Open([] {
            FirstPuzzle();
            GameMode = 7;
            gScreenEntries.showPlayfieldBlimble();
          }).WaitUntil("introduction", [] { return InDialog(PROFINTRO_CLOSE_ID); });
       },
       [](ScreenDriver& d) {
         d.Do([] { SetDialogResult(0); }).WaitUntil("the title", [] { return InDialog(TITLE_CLOSE_ID); }).Do([] {
           SetDialogResult(TITLE_CLOSE_ID);
         });
       },
       6, 0.05},
      {"playfield-puzzle",
       [](ScreenDriver& d) {
         d.WaitUntil("the puzzle playfield", [] {
           return DialogDepth == 0 && ScreenDriver::Screen() == "PlayfieldBlimble";
         });
       },
       nullptr, 6, 0.02},
      {"playfield-help",
       [](ScreenDriver& d) {
         d.Open([] { RunProfDialog(22200); }).WaitUntil("help", [] { return InDialog(PROFHELP_CLOSE_ID); });
       },
       [](ScreenDriver& d) {
         d.Do([] { SetDialogResult(PROFHELP_CLOSE_ID); }).WaitUntil("closed", [] { return DialogDepth == 0; });
       },
       6, 0.05},
      {"playfield-build", [](ScreenDriver& d) { d.Do(ShowPlayfieldBuild).WaitForScreen("PlayfieldBuild"); }, nullptr, 6,
       0.02},
  };
  return table;
}

// ---- Running the game ----------------------------------------------------------------------------

struct Done {};
struct ExitCalled {
  int code;
};

ScreenDriver* driver = nullptr;

// The game with the script; the pictures taken by `take`. False when a screen
// was not reached.
bool RunScript(const std::function<bool(Picture&)>& take, std::map<std::string, Picture>& out) {
  ScreenDriver d(3000);
  for (const Shot& s : Screens()) {
    s.reach(d);
    d.Frames(s.settle + 2);  // presented, then one more wait of the pump
    const std::string name = s.name;
    d.Do([&take, &out, name] {
      Picture p;
      if (take(p)) out[name] = std::move(p);
    });
    if (s.leave) s.leave(d);
  }
  d.Do([] { throw Done{}; });

  PrepareGameRun([](int code) { throw ExitCalled{code}; }, [] { throw ExitCalled{134}; });
  driver = &d;
  ProgramLoopHooks.updateToolTips = [] {
    driver->Frame();
    if (!driver->Failure().empty()) {
      if (const char* m = ShownMessageText()) std::fprintf(stderr, "message on screen: %s\n", m);
      throw ExitCalled{-2};
    }
  };
  bool finished = false;
  try {
    WinMain(pf::GetInstance(), 0, "", pf::SW_SHOWNORMAL);
  } catch (const Done&) {
    finished = true;
  } catch (const ExitCalled& e) {
    std::fprintf(stderr, "the game ended (%d): %s\n", e.code, d.Failure().c_str());
  }
  driver = nullptr;
  ResetGameState();
  return finished;
}

std::string Settings(const std::string& installPath) {
  return "[Blimbles]\r\nInstallPath=" + installPath + "\r\nMultipleCopies=1\r\n" +
         "[WinInfo]\r\nAppFullscreen=0\r\nMainFullScreen=0\r\n";
}

// ---- X server ------------------------------------------------------------------------------------

bool TakeFromX(Display* x, Picture& p) { return x11_fixture::ReadSdlWindow(x, p); }

bool TakeHeadless(Picture& p) {
  const pf::headless::Image img = pf::headless::Snapshot(WinControl::Instance().GetFrameWindow());
  if (img.width <= 0) return false;
  p.width = img.width;
  p.height = img.height;
  p.pixels = img.pixels;
  for (uint32_t& px : p.pixels) px &= 0xFFFFFF;
  return true;
}

bool SavePng(const Picture& p, const fs::path& path) { return pf::headless::SavePng(p, path.string().c_str()); }

// The share of pixels that differ, and a picture of them (the window's pixel
// dimmed where alike, red where not).
double Compare(const Picture& a, const Picture& b, Picture& diff) {
  if (a.width != b.width || a.height != b.height) return 1.0;
  diff = a;
  size_t differ = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    if (a.pixels[i] != b.pixels[i]) {
      ++differ;
      diff.pixels[i] = 0xFF0000;
    } else {
      diff.pixels[i] = (a.pixels[i] >> 2) & 0x3F3F3F;
    }
  }
  return a.pixels.empty() ? 1.0 : static_cast<double>(differ) / static_cast<double>(a.pixels.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: screens_capture <output folder> <data set folder>\n", stderr);
    return 2;
  }
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    std::fprintf(stderr, "no DISPLAY\n");
    return 77;
  }
  const fs::path out = fs::absolute(argv[1]);
  const fs::path data = fs::absolute(argv[2]);
  fs::create_directories(out);

  // Headless: the data set on drive D:, the settings in the program folder.
  std::map<std::string, Picture> headless;
  pf::headless::Reset();
  if (!pf::fs::MapDrive('D', data.string()) ||
      !pf::fs::ReplaceFileContents("C:\\Blimbles\\Blimbles.INI", Settings("D:\\"))) {
    std::fprintf(stderr, "headless set-up failed\n");
    return 1;
  }
  const bool headlessDone = RunScript(TakeHeadless, headless);

  // A real window: the settings file beside the program (the wrapper puts
  // both in a folder of their own, with the player's folders).
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (!pf::sdl::Install()) return 77;
  Display* x = XOpenDisplay(display);
  if (!x) return 77;
  XSetErrorHandler(x11_fixture::IgnoreXErrors);
  std::map<std::string, Picture> window;
  const bool windowDone = RunScript([x](Picture& p) { return TakeFromX(x, p); }, window);
  XCloseDisplay(x);
  pf::headless::Reset();  // the SDL back end shut down

  int result = headlessDone && windowDone ? 0 : 1;
  if (!headlessDone) std::fprintf(stderr, "the headless run did not reach every screen\n");
  if (!windowDone) std::fprintf(stderr, "the window run did not reach every screen\n");
  for (const Shot& s : Screens()) {
    auto h = headless.find(s.name);
    auto w = window.find(s.name);
    if (h == headless.end() || w == window.end()) {
      std::fprintf(stderr, "%s: no picture (%s)\n", s.name, h == headless.end() ? "headless" : "window");
      result = 1;
      continue;
    }
    SavePng(w->second, out / (std::string(s.name) + ".x11.png"));
    SavePng(h->second, out / (std::string(s.name) + ".headless.png"));
    Picture diff;
    const double share = Compare(w->second, h->second, diff);
    SavePng(diff, out / (std::string(s.name) + ".diff.png"));
    const bool alike = share <= s.maxShare;
    std::printf("%-20s %dx%d  %.4f of the pixels differ (at most %.4f)%s\n", s.name, w->second.width,
                w->second.height, share, s.maxShare, alike ? "" : "  FAIL");
    if (!alike) result = 1;
  }
  return result;
}
