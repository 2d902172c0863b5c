// The preferences screen in a real SDL window under Xvfb, driven by real X
// input (XTest pointer and key events the SDL back end reads from the
// server), with what the SDL audio device is fed written to a file by SDL's
// "disk" driver:
//   1. from the menu, through the sign-in, the sound and music volumes are
//      moved and heard (digital music, then the music mode switched to the
//      sequencer, FluidSynth), a page slide is read back from the X server in
//      its middle, full screen is chosen, OK, quit;
//   2. the program starts again (a new process): the choices come back from
//      the profile and the settings file, the music plays in the mode kept,
//      and full screen is left from the graphics page.
//   preferences_window <output folder> <data set folder>   needs DISPLAY (xvfb-run)
// The settings file lies beside the program (run/screenshots.sh copies it
// into a folder of its own). Exit codes: 0 passed, 1 failed, 77 no X display,
// XTest, SDL disk audio or sound font.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/hotspot.h"
#include "engine/interface/scrollbar.h"
#include "engine/interface/stringlistbox.h"
#include "game/framework/loop_hooks.h"
#include "game/framework/message_dialog.h"
#include "game/framework/profile.h"
#include "game/framework/program_loop.h"
#include "game/framework/screens.h"
#include "game/framework/sound_manager.h"
#include "game/framework/win_control.h"
#include "game/screens/loadingparts.h"
#include "game/screens/mainmenu.h"
#include "game/screens/preferences.h"
#include "game/screens/screen_pattern.h"
#include "game/screens/signin.h"
#include "pf/constants.h"
#include "pf/headless.h"
#include "pf/sdl.h"
#include "tests/support/game/game_state.h"
#include "tests/support/screens/screen_driver.h"

// After the layer's headers: the X headers define names such as None.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "tests/support/platform/x11_readback.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct ExitCalled {
  int code;
};

Display* xdisplay = nullptr;
fs::path outFolder;

// ---- Real input: XTest events at the X server ---------------------------------------------

SDL_Window* GameWindow() {
  for (Uint32 id = 1; id < 256; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
  return nullptr;
}

// A point of the main buffer on the X screen, through the scaling the back
// end's renderer applies (full screen).
bool ToRoot(int x, int y, int* rx, int* ry) {
  SDL_Window* w = GameWindow();
  const ::Window xw = x11_fixture::SdlXWindow();
  if (!w || !xw) return false;
  int wx = x, wy = y;
  if (SDL_Renderer* r = SDL_GetRenderer(w)) SDL_RenderLogicalToWindow(r, static_cast<float>(x), static_cast<float>(y), &wx, &wy);
  ::Window child;
  return XTranslateCoordinates(xdisplay, xw, DefaultRootWindow(xdisplay), wx, wy, rx, ry, &child);
}

class XTestInput final : public ScreenInput {
 public:
  void MouseMove(int x, int y) override {
    int rx = 0, ry = 0;
    if (!ToRoot(x, y, &rx, &ry)) return;
    XTestFakeMotionEvent(xdisplay, DefaultScreen(xdisplay), rx, ry, CurrentTime);
    XSync(xdisplay, False);
  }
  void LeftButton(bool down) override {
    XTestFakeButtonEvent(xdisplay, 1, down ? True : False, CurrentTime);
    XSync(xdisplay, False);
  }
  void Text(const std::string& text) override {
    for (char c : text) {
      const bool upper = c >= 'A' && c <= 'Z';
      const KeySym sym = upper ? XK_a + (c - 'A') : c >= 'a' && c <= 'z' ? XK_a + (c - 'a')
                         : c >= '0' && c <= '9'   ? XK_0 + (c - '0')
                                                  : XK_space;
      Press(sym, upper);
    }
  }
  void Key(int vk, const std::string&) override {
    KeySym sym = XK_space;
    if (vk == pf::VK_ESCAPE) sym = XK_Escape;
    else if (vk == pf::VK_RETURN) sym = XK_Return;
    else if (vk >= 'A' && vk <= 'Z') sym = XK_a + (vk - 'A');
    else if (vk >= '0' && vk <= '9') sym = XK_0 + (vk - '0');
    Press(sym, false);
  }

 private:
  static void Press(KeySym sym, bool shift) {
    const KeyCode shiftCode = XKeysymToKeycode(xdisplay, XK_Shift_L);
    const KeyCode code = XKeysymToKeycode(xdisplay, sym);
    if (shift) XTestFakeKeyEvent(xdisplay, shiftCode, True, CurrentTime);
    XTestFakeKeyEvent(xdisplay, code, True, CurrentTime);
    XTestFakeKeyEvent(xdisplay, code, False, CurrentTime);
    if (shift) XTestFakeKeyEvent(xdisplay, shiftCode, False, CurrentTime);
    XSync(xdisplay, False);
  }
};

XTestInput xinput;

// ---- What the audio device was fed --------------------------------------------------------

// SDL's disk driver writes the device's stream (stereo 16-bit) to this file
// as it plays it, in real time.
fs::path audioFile;
constexpr int kRate = 44100;
constexpr size_t kFrameBytes = 4;

uintmax_t AudioBytes() {
  std::error_code e;
  const uintmax_t n = fs::file_size(audioFile, e);
  return e ? 0 : n - n % kFrameBytes;
}

// The left side's RMS over [from, to) bytes of the stream.
double RmsBetween(uintmax_t from, uintmax_t to) {
  if (to <= from) return 0;
  std::ifstream f(audioFile, std::ios::binary);
  f.seekg(static_cast<std::streamoff>(from));
  std::vector<int16_t> s((to - from) / 2);
  f.read(reinterpret_cast<char*>(s.data()), static_cast<std::streamsize>(s.size() * 2));
  const size_t got = static_cast<size_t>(f.gcount()) / 2;
  double sum = 0;
  size_t n = 0;
  for (size_t i = 0; i + 1 < got; i += 2, ++n) sum += static_cast<double>(s[i]) * s[i];
  return n ? std::sqrt(sum / static_cast<double>(n)) : 0;
}

// The level over the last ms of the stream.
double RecentRms(int ms) {
  const uintmax_t now = AudioBytes(), span = static_cast<uintmax_t>(ms) * kRate / 1000 * kFrameBytes;
  return RmsBetween(now > span ? now - span : 0, now);
}

// The loudest 50 ms of the stream since a mark.
double PeakRmsSince(uintmax_t mark) {
  const uintmax_t now = AudioBytes(), window = kRate / 20 * kFrameBytes;
  double best = 0;
  for (uintmax_t at = mark; at + window <= now; at += window / 2) best = std::max(best, RmsBetween(at, at + window));
  return best;
}

// ---- The X server's picture -------------------------------------------------------------------

using Picture = pf::headless::Image;

bool TakeFromX(Picture& p) { return x11_fixture::ReadSdlWindow(xdisplay, p); }

uint32_t At(const Picture& p, int x, int y) { return p.pixels[static_cast<size_t>(y) * p.width + x]; }

// The page area (170, 11, 479 x 370). Mid-slide with the pages moved by d,
// rows from 11 + d show the outgoing page from its top, rows from 381 - d the
// incoming one from its top (drawn over it). The share of those pixels that
// are the two pages' own pixels at rest, so shifted.
double SlideMatch(const Picture& mid, const Picture& out, const Picture& in, int d) {
  constexpr int kLeft = 170, kTop = 11, kWidth = 479, kHeight = 370;
  size_t same = 0, all = 0;
  for (int y = kTop + d; y < kTop + kHeight; ++y) {
    const bool incoming = y >= kTop + kHeight - d;
    const int from = incoming ? y - (kHeight - d) : y - d;
    for (int x = kLeft; x < kLeft + kWidth; ++x, ++all) same += At(mid, x, y) == At(incoming ? in : out, x, from);
  }
  return all ? static_cast<double>(same) / static_cast<double>(all) : 0;
}

// ---- Steps ---------------------------------------------------------------------------------

int32_t TopOf(uint32_t id) {
  GKHotspot* h = GKFindHotspot(id, 0);
  return h ? h->y : -1;
}
bool Listed(uint32_t id) { return GKFindHotspot(id, 0) != nullptr; }
bool Shown(uint32_t id) {
  int x = 0, y = 0;
  return ScreenDriver::ControlCentre(id, &x, &y);
}
float SliderPosition(uint32_t id) {
  GKIScrollBar* bar = FindScrollBar(id);
  return bar ? bar->GetPosition() : -1;
}
bool WindowFullScreen() {
  SDL_Window* w = GameWindow();
  return w && (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}
// The X screen's size, as "WxH".
std::string ScreenSize() {
  return std::to_string(DisplayWidth(xdisplay, DefaultScreen(xdisplay))) + "x" +
         std::to_string(DisplayHeight(xdisplay, DefaultScreen(xdisplay)));
}
std::string XWindowSize() {
  XWindowAttributes a;
  const ::Window w = x11_fixture::SdlXWindow();
  if (!w || !XGetWindowAttributes(xdisplay, w, &a)) return "none";
  return std::to_string(a.width) + "x" + std::to_string(a.height);
}

ScreenDriver& ToMenu(ScreenDriver& d) {
  // Keys go to the window under the pointer (no window manager).
  return d.WaitForScreen("Intro").MoveTo(400, 300).Frames(3).Key(pf::VK_SPACE, " ").WaitForScreen("MainMenu").WaitUntil(
      "parts loaded", [] { return LoadingStep() == LOADING_STEPS && DialogDepth == 0; });
}

// The menu's preferences through the sign-in (a new player answers the question).
ScreenDriver& ToPreferences(ScreenDriver& d, bool newPlayer) {
  d.Click(MAINMENU_PREFERENCES).WaitForScreen("SignIn").WaitForControl(SIGNIN_NAME).Type("Ann").Frames(2).Click(SIGNIN_OK);
  if (newPlayer)
    d.WaitForControl(MESSAGE_FIRST_ID).Key('O', "o").WaitUntil("question gone", [] { return !Shown(MESSAGE_FIRST_ID); });
  return d.WaitForScreen("Preferences").WaitUntil("a page shown", [] { return Listed(PREF_FRAME); }).Frames(3);
}

ScreenDriver& ToPage(ScreenDriver& d, int32_t page) {
  return d.Click(PREF_TAB_SOUND + static_cast<uint32_t>(page - 1)).WaitUntil("page " + std::to_string(page), [page] {
    return PrefPage == page && PrefSlideElapsed() < 0;
  });
}

// One page (25) along a slider's track, by a click near its bottom or top.
ScreenDriver& Slider(ScreenDriver& d, uint32_t id, bool down) {
  return d.ClickWhere("the track of " + std::to_string(id), [id, down](int* x, int* y) {
     GKHotspot* h = GKFindHotspot(id, 0);
     if (!h) return false;
     *x = h->x + h->w / 2;
     *y = down ? h->y + h->h - 30 : h->y + 30;
     return true;
   }).Frames(3);
}

// Clicks one control of a pair and waits until the other shows.
ScreenDriver& Choose(ScreenDriver& d, uint32_t id) {
  return d.Click(id).WaitUntil("after " + std::to_string(id), [id] { return IsControlHidden(id); });
}

// The first sound of the list played; its loudest moment.
ScreenDriver& PlayFirstSound(ScreenDriver& d, double* level) {
  auto mark = std::make_shared<uintmax_t>(0);
  d.ClickWhere("the first sound", [](int* x, int* y) {
     GKHotspot* h = GKFindHotspot(PREF_SOUND_LIST, 0);
     if (!h) return false;
     *x = h->x + 60;
     *y = h->y + 12;
     return true;
   })
      .Frames(3)
      .Do([mark] { *mark = AudioBytes(); })
      .Click(PREF_SOUND_PLAY)
      .Frames(16)
      .Do([mark, level] { *level = PeakRmsSince(*mark); });
  return d;
}

ScreenDriver& Quit(ScreenDriver& d) {
  return d.Frames(2).Click(MAINMENU_QUIT).WaitForControl(MESSAGE_FIRST_ID).Key('O', "o");
}

// ---- Running the game ------------------------------------------------------------------------

ScreenDriver* driver = nullptr;

// The game with the driver's steps once a frame until the process exit; its code.
int RunGame(ScreenDriver& d) {
  PrepareGameRun([](int code) { throw ExitCalled{code}; }, [] { throw ExitCalled{134}; });
  driver = &d;
  static void (*tooltips)() = nullptr;
  tooltips = ProgramLoopHooks.updateToolTips;
  ProgramLoopHooks.updateToolTips = [] {
    tooltips();
    driver->Frame();
    if (!driver->Failure().empty()) throw ExitCalled{-2};
  };
  int code = -1;
  try {
    WinMain(pf::GetInstance(), 0, "", pf::SW_SHOWNORMAL);
  } catch (const ExitCalled& e) {
    code = e.code;
  }
  driver = nullptr;
  EXPECT_EQ(d.Failure(), "");
  EXPECT_TRUE(d.Finished());
  return code;
}

std::string SettingsFile() {
  std::ifstream f(fs::read_symlink("/proc/self/exe").parent_path() / "Blimbles.INI", std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void StartAudioCapture(const char* name) {
  audioFile = outFolder / name;
  setenv("SDL_DISKAUDIOFILE", audioFile.c_str(), 1);
}

TEST(PreferencesInAWindow, ChangedByRealInputAndHeard) {
  StartAudioCapture("first-run.raw");
  ScreenDriver d(1200);
  d.SetInput(&xinput);
  double music75 = 0, music50 = 0, synth50 = 0, synth75 = 0, synthSilent = 0, synthAgain = 0, sound75 = 0, sound50 = 0;
  Picture musicPage, soundPage, mid;
  int midOffset = -1;
  ToPreferences(ToMenu(d), true).Do([] {
    EXPECT_TRUE(ProfileSignedIn);
    EXPECT_EQ(PrefPage, 2);
    EXPECT_EQ(Profile.musicVolume, 75);
    EXPECT_EQ(Profile.soundVolume, 75);
    EXPECT_EQ(GameSound.GetMusicMode(), GK_MUSIC_DIGITAL);
    EXPECT_NE(GameSound.GetCurrentTrack(), 0);
  });
  // The music page at rest; then the sound page slides in: its middle read
  // back from the X server, the frame after the pages moved there.
  d.Do([&] { EXPECT_TRUE(TakeFromX(musicPage)); })
      .Click(PREF_TAB_SOUND)
      .WaitUntil("the slide's middle", [&] {
        // A slide that ended first (frames slower than the slide) fails below.
        if (PrefSlideElapsed() < 0) return PrefPage == 1;
        const int dy = TopOf(PREF_MUSIC_PAGE) - 11;
        if (dy < 30 || dy > 340 || TopOf(PREF_SOUND_PAGE) != 381 - dy) return false;
        midOffset = dy;
        return true;
      })
      .Do([&] { EXPECT_TRUE(TakeFromX(mid)); })
      .WaitUntil("the slide's end", [] { return PrefPage == 1 && PrefSlideElapsed() < 0; })
      .Frames(2)
      .Do([&] {
        EXPECT_TRUE(TakeFromX(soundPage));
        ASSERT_GT(midOffset, 0) << "no frame in the slide's middle";
        ASSERT_EQ(mid.width, 800);
        ASSERT_EQ(musicPage.width, 800);
        ASSERT_EQ(soundPage.width, 800);
        pf::headless::SavePng(mid, (outFolder / "slide-middle.png").c_str());
        pf::headless::SavePng(musicPage, (outFolder / "slide-music.png").c_str());
        pf::headless::SavePng(soundPage, (outFolder / "slide-sound.png").c_str());
        // Drawn where the program had moved the pages, and not where they rest.
        std::printf("the pages read back %d px into their slide\n", midOffset);
        EXPECT_GT(SlideMatch(mid, musicPage, soundPage, midOffset), 0.97) << "offset " << midOffset;
        EXPECT_LT(SlideMatch(mid, musicPage, soundPage, 0), 0.9);
      });
  // The effects off: the music heard alone, digital, at 75 then 50.
  Choose(d, PREF_SOUND_TURN_OFF);
  ToPage(d, 2).Frames(20).Do([&] { music75 = RecentRms(700); });
  Slider(d, PREF_MUSIC_VOLUME, true).Frames(20).Do([&] {
    EXPECT_EQ(Profile.musicVolume, 50);
    music50 = RecentRms(700);
  });
  // The mode button: digital to the sequencer's music.
  d.Click(PREF_MUSIC_MODE + GK_MUSIC_DIGITAL)
      .WaitUntil("the sequencer's mode", [] { return Shown(PREF_MUSIC_MODE + GK_MUSIC_MIDI); })
      .Frames(30)
      .Do([&] {
        EXPECT_EQ(GameSound.GetMusicMode(), GK_MUSIC_MIDI);
        EXPECT_NE(GameSound.GetCurrentTrack(), 0);
        synth50 = RecentRms(1000);
      });
  // Louder at 75; silent at the bottom, where the effects are heard alone,
  // at 75 then 50.
  Slider(d, PREF_MUSIC_VOLUME, false).Frames(20).Do([&] {
    EXPECT_EQ(Profile.musicVolume, 75);
    synth75 = RecentRms(1000);
  });
  Slider(d, PREF_MUSIC_VOLUME, true);
  Slider(d, PREF_MUSIC_VOLUME, true).Frames(20).Do([&] {
    EXPECT_EQ(Profile.musicVolume, 0);
    synthSilent = RecentRms(500);
  });
  ToPage(d, 1);
  Choose(d, PREF_SOUND_TURN_ON);
  PlayFirstSound(d, &sound75);
  Slider(d, PREF_SOUND_VOLUME, true).Do([] { EXPECT_FLOAT_EQ(SliderPosition(PREF_SOUND_VOLUME), 50.0f); });
  PlayFirstSound(d, &sound50);
  // The music back at 50; full screen chosen; OK.
  ToPage(d, 2);
  Slider(d, PREF_MUSIC_VOLUME, false).Frames(20).Do([&] {
    EXPECT_EQ(Profile.musicVolume, 50);
    synthAgain = RecentRms(700);
  });
  ToPage(d, 3);
  Choose(d, PREF_FULL_SCREEN);
  d.Do([] { EXPECT_FALSE(WindowFullScreen()); })
      .Click(PREF_OK)
      .WaitForScreen("MainMenu")
      .Frames(10)
      .Do([] {
        EXPECT_EQ(Profile.soundOn, 1);
        EXPECT_EQ(Profile.soundVolume, 50);
        EXPECT_EQ(Profile.musicVolume, 50);
        EXPECT_EQ(Profile.musicMode, GK_MUSIC_MIDI);
        EXPECT_EQ(GameSound.GetMusicMode(), GK_MUSIC_MIDI);
        EXPECT_TRUE(WinControl::Instance().IsAppFullScreen());
        EXPECT_TRUE(WindowFullScreen());
        // The X window covers the screen (the back end sizes it where no window manager does).
        EXPECT_EQ(XWindowSize(), ScreenSize());
      });
  Quit(d);
  EXPECT_EQ(RunGame(d), 0);
  std::printf("music (digital) %.0f at 75, %.0f at 50; sequencer %.0f at 50, %.0f at 75, %.0f at the bottom, %.0f at "
              "50 again; sound %.0f at 75, %.0f at 50\n",
              music75, music50, synth50, synth75, synthSilent, synthAgain, sound75, sound50);
  EXPECT_GT(music75, 100.0);
  EXPECT_LT(music50, music75 * 0.6);
  EXPECT_GT(music50, 10.0);
  EXPECT_GT(synth50, 30.0);
  EXPECT_GT(synth75, synth50 * 1.4);
  EXPECT_LT(synthSilent, 5.0);
  EXPECT_GT(synthAgain, 30.0);
  EXPECT_GT(sound75, 100.0);
  EXPECT_LT(sound50, sound75 * 0.6);
  EXPECT_GT(sound50, 10.0);
  EXPECT_NE(SettingsFile().find("AppFullscreen=1"), std::string::npos) << SettingsFile();
}

TEST(PreferencesInAWindow, KeptAcrossARestart) {
  StartAudioCapture("second-run.raw");
  ScreenDriver d(1200);
  d.SetInput(&xinput);
  double synth = 0;
  ToMenu(d).Frames(20).Do([&] {
    EXPECT_STREQ(Profile.userName, "Ann");
    EXPECT_EQ(Profile.soundOn, 1);
    EXPECT_EQ(Profile.soundVolume, 50);
    EXPECT_EQ(Profile.musicVolume, 50);
    EXPECT_EQ(GameSound.GetMusicMode(), GK_MUSIC_MIDI);
    EXPECT_TRUE(WinControl::Instance().IsAppFullScreen());
    EXPECT_TRUE(WindowFullScreen());
    EXPECT_EQ(XWindowSize(), ScreenSize());
    synth = RecentRms(700);
  });
  ToPreferences(d, false).Do([] {
    EXPECT_FLOAT_EQ(SliderPosition(PREF_MUSIC_VOLUME), 50.0f);
    EXPECT_TRUE(Shown(PREF_MUSIC_MODE + GK_MUSIC_MIDI));
  });
  ToPage(d, 1).Do([] {
    EXPECT_FLOAT_EQ(SliderPosition(PREF_SOUND_VOLUME), 50.0f);
    EXPECT_TRUE(Shown(PREF_SOUND_TURN_OFF));
  });
  ToPage(d, 3).Do([] {
    EXPECT_TRUE(IsControlHidden(PREF_FULL_SCREEN));
    EXPECT_TRUE(Shown(PREF_WINDOWED));
  });
  Choose(d, PREF_WINDOWED).Click(PREF_OK).WaitForScreen("MainMenu").Frames(10).Do([] {
    EXPECT_FALSE(WinControl::Instance().IsAppFullScreen());
    EXPECT_FALSE(WindowFullScreen());
    EXPECT_EQ(XWindowSize(), "800x600");
  });
  Quit(d);
  EXPECT_EQ(RunGame(d), 0);
  std::printf("sequencer music after the restart: %.0f\n", synth);
  EXPECT_GT(synth, 30.0);
  EXPECT_NE(SettingsFile().find("AppFullscreen=0"), std::string::npos) << SettingsFile();
}

bool HasDiskAudio() {
  for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i)
    if (std::strcmp(SDL_GetAudioDriver(i), "disk") == 0) return true;
  return false;
}

std::string SoundFont() {
  const char* env = std::getenv("GEARKIT_SOUNDFONT");
  return env && *env ? env : "/usr/share/sounds/sf2/default-GM.sf2";
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const bool again = argc == 4 && std::strcmp(argv[3], "--again") == 0;
  if (argc != 3 && !again) {
    std::fputs("usage: preferences_window <output folder> <data set folder>\n", stderr);
    return 2;
  }
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    std::puts("no DISPLAY: skipped");
    return 77;
  }
  if (!HasDiskAudio()) {
    std::puts("SDL has no disk audio driver: skipped");
    return 77;
  }
  if (!fs::exists(SoundFont())) {
    std::printf("no sound font at %s: skipped\n", SoundFont().c_str());
    return 77;
  }
  xdisplay = XOpenDisplay(display);
  int event = 0, error = 0, major = 0, minor = 0;
  if (!xdisplay || !XTestQueryExtension(xdisplay, &event, &error, &major, &minor)) {
    std::puts("no X display with XTest: skipped");
    return 77;
  }
  XSetErrorHandler(x11_fixture::IgnoreXErrors);
  outFolder = fs::absolute(argv[1]);
  fs::create_directories(outFolder);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  if (!pf::sdl::Install()) return 77;
  GTEST_FLAG_SET(filter, again ? "*KeptAcrossARestart" : "*ChangedByRealInputAndHeard");
  const int result = RUN_ALL_TESTS();
  XCloseDisplay(xdisplay);
  pf::headless::Reset();  // the SDL back end shut down: its window goes
  if (result != 0 || again) return result;

  // The program started again, as a new process.
  char* const args[] = {argv[0], argv[1], argv[2], const_cast<char*>("--again"), nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, args, environ) != 0) return 1;
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 1;
  return WEXITSTATUS(status);
}
