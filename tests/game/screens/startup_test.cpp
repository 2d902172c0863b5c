// The real start-up on the stock data set (headless): the first screen, the
// quit question, the close box, minimising, the loops' palette and settings,
// full screen and the window's place across runs, refused starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/hotspot.h"
#include "engine/core/input.h"
#include "engine/core/settings.h"
#include "engine/core/soundroute.h"
#include "engine/core/volume.h"
#include "engine/graphics/ddbuffer.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/winbuffer.h"
#include "game/framework/message_dialog.h"
#include "game/framework/program_loop.h"
#include "game/framework/screens.h"
#include "game/framework/win_control.h"
#include "game/screens/intro.h"
#include "game/screens/loadingparts.h"
#include "game/screens/mainmenu.h"
#include "pf/constants.h"
#include "pf/headless.h"
#include "pf/process.h"
#include "pf/time.h"
#include "pf/window.h"
#include "tests/game/screens/startup_fixture.h"
#include "tests/support/screens/screen_driver.h"

namespace {

namespace hl = pf::headless;

// The centre of a control in the main buffer.
pf::Point Centre(uint32_t id) {
  GKHotspot* h = GKFindHotspot(id, 0);
  if (!h) return {-1, -1};
  return {h->x + h->w / 2, h->y + h->h / 2};
}

// A device that records what the routing asks of it.
class RecordingDevice : public GKSoundDevice {
 public:
  // The test registers the device nowhere else: constructing it is enough for the routing to reach
  // it.
  RecordingDevice() : GKSoundDevice(GK_EFFECTS_BASE, 999) {}
  // A negative state only asks; 0 resumes and anything above pauses. The answer is the state after
  // the call.
  int32_t Pause(int32_t state) override {
    if (state >= 0) {
      paused = state != 0;
      calls.push_back(state != 0 ? "pause" : "resume");
    }
    return paused ? 1 : 0;
  }
  // Only a stop addressed to the effects base is recorded, so stops with other ids don't disturb
  // the order the test checks.
  void Stop(int32_t id) override {
    if (id == GK_EFFECTS_BASE) calls.push_back("stop");
  }
  // The test keeps it: freeing the devices at shutdown leaves it readable.
  void Release() override { released = true; }
  bool released = false;
  bool paused = false;
  std::vector<std::string> calls;
};

// The probe also runs in dialog frames, so the menu and question stages have flags that let them
// act once. An ASSERT inside the probe only leaves the probe, not the test, so the flags are also
// checked after the run to show that each stage was reached.
TEST_F(StartupTest, FirstScreenThenQuitThroughTheQuestion) {
  bool sawScreen = false, sawMenu = false, sawQuestion = false;
  probe = [&](int f) {
    if (f == 2) {
      // The intro is the first screen.
      ASSERT_NE(CurrentScreen, nullptr);
      ASSERT_NE(GKFindHotspot(INTRO_SCREEN, 0), nullptr);
      // The screen reached the window: the presented picture is not blank.
      const hl::Image shot = hl::Snapshot(Frame());
      ASSERT_EQ(shot.width, 800);
      int coloured = 0;
      for (uint32_t p : shot.pixels) coloured += p != 0;
      // More than half of the 480000 pixels, that is over 240000, must differ from black.
      EXPECT_GT(coloured, 800 * 600 / 2);
      sawScreen = true;
      hl::Type(pf::VK_SPACE, " ");
    }
    if (!sawMenu && DialogDepth == 0 && GKFindHotspot(MAINMENU_QUIT, 0)) {
      sawMenu = true;
      const pf::Point c = Centre(MAINMENU_QUIT);
      ClickAt(Frame(), c.x, c.y);
    }
    if (sawMenu && DialogDepth == 1 && !sawQuestion && GKFindHotspot(MESSAGE_FIRST_ID, 0)) {
      sawQuestion = true;
      // "Oui" answers by its first letter.
      hl::Type('O', "o");
    }
  };
  EXPECT_EQ(RunGame(), 0);
  EXPECT_TRUE(sawScreen);
  EXPECT_TRUE(sawMenu);
  EXPECT_TRUE(sawQuestion);
  const std::string ini = Settings();
  EXPECT_NE(ini.find("ChildX="), std::string::npos);
  EXPECT_NE(ini.find("AppFullscreen=0"), std::string::npos);
}

// Each question is counted once, when the depth reaches 1, and open holds until it falls back to
// 0. That fall after the first question closes the window again; the second answer ends the game,
// so exactly two questions are expected.
TEST_F(StartupTest, CloseBoxAsksAndEscapeGoesOn) {
  int questions = 0;
  bool open = false;
  probe = [&](int f) {
    if (f == 2) hl::Close(Frame());
    if (DialogDepth == 1 && !open) {
      open = true;
      ++questions;
      // Escape presses "Non" the first time; the game goes on.
      if (questions == 1) hl::Type(pf::VK_ESCAPE);
      if (questions == 2) hl::Type('O', "o");
    }
    if (DialogDepth == 0 && open) {
      open = false;
      if (questions == 1) hl::Close(Frame());
    }
  };
  EXPECT_EQ(RunGame(), 0);
  EXPECT_EQ(questions, 2);
}

TEST_F(StartupTest, QuitQuestionWithoutGenericResourcesUsesTheSystemBox) {
  // The generic resources gone: the game's dialog cannot be shown.
  probe = [&](int f) {
    if (f == 1) {
      GKRemoveVolumes(1);
      ResetMessageDialog();
      ASSERT_FALSE(CanShowMessageDialog());
      // The answer is queued before the close, so it is waiting when the system box asks.
      hl::QueueMessageBoxAnswer(pf::IDYES);
      hl::Close(Frame());
    }
  };
  EXPECT_EQ(RunGame(), 0);
  const auto& boxes = hl::Log(hl::Channel::MessageBox);
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.back().find("Quitter Blimbles|"), std::string::npos);
}

TEST_F(StartupTest, MinimisingPausesEverySoundDeviceAndRestoringResumes) {
  std::unique_ptr<RecordingDevice> device;
  std::vector<std::string> callsBack;
  bool pausedBack = true;
  probe = [&](int f) {
    if (f == 1) {
      // Made while the game runs, but owned outside the probe so that its record can still be read
      // after shutdown.
      device = std::make_unique<RecordingDevice>();
      hl::Minimize(Frame());
      hl::Restore(Frame(), 500);
    }
    // The record is copied before the close, so that calls made during shutdown can't change what
    // is compared.
    if (f == 6) {
      // Back in front: every pause has been answered by a resume.
      callsBack = device->calls;
      pausedBack = device->paused;
      // QuickExit lets the close end the game without the quit question, which this probe would
      // not answer.
      WriteSettings("QuickExit=1\r\n");
      hl::Close(Frame());
    }
  };
  const int code = RunGame();
  EXPECT_EQ(code, 0);
  ASSERT_NE(device, nullptr);
  // Stopped and paused while in the background, resumed afterwards.
  ASSERT_GE(callsBack.size(), 3u);
  EXPECT_EQ(callsBack[0], "stop");
  EXPECT_EQ(callsBack[1], "pause");
  EXPECT_EQ(callsBack.back(), "resume");
  EXPECT_EQ(std::count(callsBack.begin(), callsBack.end(), "pause"),
            std::count(callsBack.begin(), callsBack.end(), "resume"));
  EXPECT_FALSE(pausedBack);
  EXPECT_TRUE(device->released);
}

TEST_F(StartupTest, PaletteSetOnTheLoopIsAppliedAtTheEndOfTheFrame) {
  GKPaletteEntry entries[1] = {{12, 34, 56, 0}};
  // One entry placed at index 200. The loop is given its address, so it lives in the test's scope
  // for the whole run.
  GKPalette wanted(entries, 200, 1);
  bool checked = false;
  probe = [&](int f) {
    if (f == 2) {
      CurrentProgramLoop->SetPalette(&wanted);
      // Not before the end of the frame.
      EXPECT_NE(GKRealizedPalette.GetEntry(200)->red, 12);
    }
    if (f == 3) {
      const GKPaletteEntry* e = GKRealizedPalette.GetEntry(200);
      EXPECT_EQ(e->red, 12);
      EXPECT_EQ(e->green, 34);
      EXPECT_EQ(e->blue, 56);
      checked = true;
      WriteSettings("QuickExit=1\r\n");
      hl::Close(Frame());
    }
  };
  EXPECT_EQ(RunGame(), 0);
  EXPECT_TRUE(checked);
}

// The settings to run with, and the milliseconds expected between frames after the key: 0 when
// unpaced, 50 when paced.
struct CapCase {
  const char* keys;
  uint32_t periodAfterBackQuote;
};

class FrameRateCapTest : public StartupTest, public ::testing::WithParamInterface<CapCase> {};

TEST_P(FrameRateCapTest, BackQuoteTogglesPacingOnlyWhenTheSettingAllows) {
  WriteSettings(GetParam().keys);
  std::vector<uint32_t> times;
  // Measured on the main menu, once the intro is skipped and the parts are
  // loaded (the loading screen runs unpaced).
  int n = -1;
  probe = [&](int f) {
    if (f == 1) hl::Type(pf::VK_SPACE, " ");
    // Frames are skipped until the main menu is up with no dialog; once n has left -1 these
    // conditions no longer matter and every frame is timed.
    if (n < 0 && (LoadingStep() < LOADING_STEPS || DialogDepth != 0 || ScreenDriver::Screen() != "MainMenu")) return;
    const int f2 = ++n;
    times.push_back(pf::TimeMs());
    // Sent after times[3] is taken, so times[2] - times[1] shows the pace before the key and
    // times[11] - times[10] the pace after it.
    if (f2 == 3) hl::Type(0xC0, "`");
    if (f2 == 12) {
      WriteSettings("QuickExit=1\r\n");
      hl::Close(Frame());
    }
  };
  EXPECT_EQ(RunGame(), 0);
  ASSERT_GE(times.size(), 12u);
  EXPECT_EQ(times[2] - times[1], 50u);
  EXPECT_EQ(times[11] - times[10], GetParam().periodAfterBackQuote);
}

// FrameRateCap=0 lets the back quote drop the pacing; without that setting the 50 ms frames stay.
INSTANTIATE_TEST_SUITE_P(Settings, FrameRateCapTest,
                         ::testing::Values(CapCase{"FrameRateCap=0\r\n", 0}, CapCase{"", 50}));

TEST_F(StartupTest, FpsSettingShowsTheOverlayOnTheWindowOnly) {
  WriteSettings("FPS=1\r\n");
  bool checked = false;
  probe = [&](int f) {
    if (f == 4) {
      GKWinDDBuffer* main = WinControl::Instance().GetMainBuffer();
      const hl::Image shot = hl::Snapshot(Frame());
      int whiteOnWindow = 0, whiteInBuffer = 0;
      main->Prepare(0);
      // The top right corner, x 736 to 799 and y 8 to 71. White is 0xFFFFFF in the snapshot but
      // 0x7FFF in the main buffer, which holds five bits a colour.
      for (int y = 8; y < 8 + 64; ++y)
        for (int x = 800 - 64; x < 800; ++x) {
          whiteOnWindow += shot.At(x, y) == 0xFFFFFF;
          whiteInBuffer += main->GetPixel(x, y) == 0x7FFF;
        }
      main->Finish(0);
      EXPECT_GT(whiteOnWindow, 10);
      EXPECT_EQ(whiteInBuffer, 0);
      checked = true;
      // The whole file is replaced, so FPS=1 has to be given again to stay set.
      WriteSettings("QuickExit=1\r\nFPS=1\r\n");
      hl::Close(Frame());
    }
  };
  EXPECT_EQ(RunGame(), 0);
  EXPECT_TRUE(checked);
}

TEST_F(StartupTest, FullScreenAndWindowPlaceAreRememberedAcrossRuns) {
  probe = [&](int f) {
    // The place expected back is not quite this one: x 121 becomes 120, in the file and in the
    // next run, while y 82 is kept.
    if (f == 2) hl::UserMove(Frame(), 121, 82);
    if (f == 4) {
      // Left Alt and Return together ask for full screen; they are let go a frame later, and the
      // result is looked at in frame 8.
      hl::Key(pf::VK_LMENU, true);
      hl::Key(pf::VK_RETURN, true);
    }
    if (f == 5) {
      hl::Key(pf::VK_RETURN, false);
      hl::Key(pf::VK_LMENU, false);
    }
    if (f == 8) {
      EXPECT_TRUE(WinControl::Instance().IsAppFullScreen());
      EXPECT_TRUE(hl::OsWindow(Frame()).fullscreen);
      // Straight quit: the settings file keeps what the windows wrote.
      GKSetSettingInt("Blimbles", "QuickExit", 1);
      hl::Close(Frame());
    }
  };
  EXPECT_EQ(RunGame(), 0);
  std::string ini = Settings();
  EXPECT_NE(ini.find("AppFullscreen=1"), std::string::npos) << ini;
  EXPECT_NE(ini.find("ChildX=120"), std::string::npos) << ini;
  EXPECT_NE(ini.find("ChildY=82"), std::string::npos) << ini;

  // The next run starts in full screen; back to a window, placed where it was.
  NewProcess();
  probe = [&](int f) {
    if (f == 1) {
      EXPECT_TRUE(hl::OsWindow(Frame()).fullscreen);
      WinControl::Instance().SetAppFullScreen(0);
    }
    if (f == 3) {
      const hl::OsWindowInfo os = hl::OsWindow(Frame());
      EXPECT_FALSE(os.fullscreen);
      EXPECT_EQ(os.rect.left, 120);
      EXPECT_EQ(os.rect.top, 82);
      EXPECT_EQ(os.rect.right - os.rect.left, 800);
      // No question comes here: QuickExit was stored during the first run and NewProcess kept the
      // file.
      hl::Close(Frame());
    }
  };
  EXPECT_EQ(RunGame(), 0);
  ini = Settings();
  EXPECT_NE(ini.find("AppFullscreen=0"), std::string::npos) << ini;
}

TEST_F(StartupTest, TooLittleMemoryRefusesTheStartAndWritesNothing) {
  pf::MemoryStatus low;
  // One byte under 31 MB, 32505855 bytes, so the start must be refused; the page file gets 512 MB
  // so that physical memory is what falls short.
  low.totalPhys = 31 * 1048576 - 1;
  low.availPhys = low.totalPhys;
  low.totalPageFile = low.availPageFile = 512u << 20;
  hl::SetMemoryStatus(low);
  const std::string before = Settings();
  EXPECT_EQ(RunGame(), 1);
  EXPECT_EQ(Settings(), before);
  const auto& boxes = hl::Log(hl::Channel::MessageBox);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("31M minimum"), std::string::npos);
}

TEST_F(StartupTest, AnotherCopyEndsTheStartAtOnce) {
  WriteSettings("MultipleCopies=0\r\n");
  hl::AddOtherInstance("Blimbles");
  // -1 means that WinMain returned without the process exit; the zero handle below shows that no
  // frame window exists either.
  EXPECT_EQ(RunGame(), -1);
  EXPECT_EQ(WinControl::Instance().GetFrameWindow(), 0u);
}

}  // namespace
