// The program loops with every later module replaced by doubles that record
// their calls, on the headless clock (the pump paces the frames).
#include "game/framework/program_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/hooks.h"
#include "engine/core/random.h"
#include "engine/core/timer.h"
#include "game/framework/loop_hooks.h"
#include "pf/constants.h"
#include "pf/headless.h"
#include "pf/time.h"
#include "pf/window.h"

namespace {

using Calls = std::vector<std::string>;

// One flat list holds the calls of all the hooks. Tests clear it before the step they check and
// compare it whole, so a missing call, an extra one or a changed order fails alike.
Calls g_calls;
std::map<std::string, int32_t> g_settings;
// Counts the lookups by key, including those that fall back to the default, so a test can prove
// that a setting is read once and then kept.
std::map<std::string, int> g_settingReads;
// Filled by position: key, character, modifiers. The latchedKeys double hands it out unchanged
// each time, so a key stays down until the test clears it.
GKLatchedKeys g_keys;
int32_t g_depth = 0;
int32_t g_selectedPart = -1;  // -1: none

void Record(const std::string& s) { g_calls.push_back(s); }
std::string N(int32_t v) { return std::to_string(v); }

// Palette doubles: only their addresses are used (the loops never look inside).
struct alignas(16) PaletteSlot {
  unsigned char bytes[16] = {};
};
// Three separate objects, because Which tells palettes apart by address alone.
PaletteSlot g_callers, g_loopCopy, g_system;
// The cast is good only for passing and comparing addresses. A slot is no real palette, so a hook
// that read through the pointer would get meaningless data.
GKPalette* AsPalette(PaletteSlot& slot) { return reinterpret_cast<GKPalette*>(&slot); }
GKPalette* LoopCopy() { return AsPalette(g_loopCopy); }
GKPalette* SystemCopy() { return AsPalette(g_system); }
// A non-null address that is neither the loop's copy nor the system's is reported as the caller's.
std::string Which(const GKPalette* p) {
  return p == LoopCopy() ? "loop copy" : p == SystemCopy() ? "system" : p ? "caller's" : "null";
}

// The lambdas capture nothing and work on the globals above, so a test steers them by setting a
// global. SetUp calls this after ResetLoopHooks, and a test may then replace a single hook for
// itself.
void InstallDoubles() {
  LoopHooks& h = ProgramLoopHooks;
  h.updateCaption = [](int32_t f) { Record("UpdateCaption " + N(f)); };
  h.updateVoiceQueue = [] { Record("UpdateVoiceQueue"); };
  h.updateGameSound = [] { Record("GameSoundManager::Update"); };
  h.serviceSounds = [] { Record("GKServiceSounds"); };
  h.updateLoopingSounds = [] { Record("UpdateLoopingSounds"); };
  h.handleInterfaceKeys = [] { Record("HandleInterfaceKeys"); };
  h.processHotspots = [](int32_t g) { Record("GKProcessHotspots " + N(g)); };
  h.updateToolTips = [] { Record("UpdateToolTips"); };
  h.confirmQuit = [] { Record("ConfirmQuit"); };
  h.latchInput = [] { Record("GKLatchInput"); };
  h.latchedKeys = [] { return g_keys; };
  h.setCursor = [](int32_t id, int32_t p) {
    Record("GKSetCursor " + N(id) + " " + N(p));
    return 2;
  };
  h.setAppFullScreen = [](int32_t m) { Record("SetAppFullScreen " + N(m)); };
  // The read is counted before the lookup. A key missing from g_settings returns the caller's own
  // fallback, so the defaults under test are those of the loops.
  h.getSettingInt = [](const char* key, int32_t fallback) {
    ++g_settingReads[key];
    auto it = g_settings.find(key);
    return it == g_settings.end() ? fallback : it->second;
  };
  h.clipMainBuffer = [] { Record("clip"); };
  h.prepareMainBuffer = [](int32_t m) { Record("Prepare " + N(m)); };
  h.finishMainBuffer = [](int32_t m) { Record("Finish " + N(m)); };
  // The overlay's place follows from this width: 800 less the 64 of the box gives the x of 736
  // that the overlay test expects.
  h.mainBufferWidth = [] { return int32_t{800}; };
  h.drawHotspots = [](int32_t id, int32_t g) { Record("GKDrawHotspots " + N(id) + " " + N(g)); };
  h.realizePalette = [](const GKPalette& p, int32_t f) { Record("GKRealizePalette " + Which(&p) + " " + N(f)); };
  h.presentBuffers = [] { Record("PresentBuffers"); };
  h.createOverlay = [](const char* font, int32_t w, int32_t hh, int32_t bits) {
    Record(std::string("createOverlay ") + font + " " + N(w) + " " + N(hh) + " " + N(bits));
  };
  h.saveOverlay = [](int32_t x, int32_t y, int32_t w, int32_t hh) {
    Record("save " + N(x) + " " + N(y) + " " + N(w) + " " + N(hh));
  };
  // The buffer has room for "0x", the eight hex digits of a full 32-bit colour and the terminator,
  // 11 characters in all.
  h.drawOverlayText = [](const char* text, int32_t x, int32_t y, uint32_t colour) {
    char c[16];
    std::snprintf(c, sizeof c, "%#x", colour);
    Record(std::string("text ") + text + " " + N(x) + " " + N(y) + " " + c);
  };
  h.restoreOverlay = [](int32_t x, int32_t y, int32_t w, int32_t hh) {
    Record("restore " + N(x) + " " + N(y) + " " + N(w) + " " + N(hh));
  };
  // Returns false for -1, which stands for no selection. Part type 0 counts as selected.
  h.selectedPartType = [](int32_t& type) {
    type = g_selectedPart;
    return g_selectedPart >= 0;
  };
  // A null destination stands for the loop's own copy. The address returned is the one Which later
  // recognises when the palette is realized.
  h.copyPalette = [](GKPalette* into, const GKPalette& from) {
    GKPalette* to = into ? into : LoopCopy();
    Record("copy " + Which(&from) + " into " + Which(to));
    return to;
  };
  h.systemPalette = [] { return SystemCopy(); };
  h.dialogDepth = [] { return g_depth; };
  h.storeDialogResult = [](int32_t r) { Record("DialogResult " + N(r)); };
  // A group other than 0, so that "GKProcessHotspots 7" shows the dialog loop asked for this value
  // while the screens' loop passes 0.
  h.lastInterfaceGroup = [] { return int32_t{7}; };
  h.keepEditAction = [] { Record("keepEditAction"); };
  h.clearMachineModified = [] { Record("clearMachineModified"); };
  h.alignPlayfieldOrigin = [] { Record("alignPlayfieldOrigin"); };
  h.updateHintMarkerHotspots = [] { Record("HintMarkerTable::UpdateHotspots"); };
  h.invalidatePlayfield = [](int32_t all) { Record("InvalidatePlayfield " + N(all)); };
}

intptr_t MainProc(pf::Wnd w, uint32_t m, uintptr_t wp, intptr_t lp) { return pf::DefWindowProc(w, m, wp, lp); }

class ProgramLoopTest : public ::testing::Test {
 protected:
  // The clock, the engine state and the loops are reset first, then the doubles go in and their
  // globals are emptied. An ASSERT that fails here keeps the test body from running.
  void SetUp() override {
    pf::headless::Reset();
    GKResetAppFrame();
    GKResetEngineHooks();
    GKResetGameClock();
    GKResetDefaultRandom();
    ResetLoopHooks();
    ResetProgramLoops();
    InstallDoubles();
    g_calls.clear();
    g_settings.clear();
    g_settingReads.clear();
    g_keys = {};
    g_depth = 0;
    g_selectedPart = -1;
    // A main window that has the focus, so the pump paces and returns 1.
    pf::WndClass c;
    c.proc = MainProc;
    c.name = "Blimbles";
    ASSERT_TRUE(pf::RegisterClass(c));
    GKMainWindow = pf::CreateWindowEx(0, "Blimbles", "", pf::WS_CAPTION | pf::WS_VISIBLE, 0, 0, 800, 600, 0, 0,
                                      nullptr);
    ASSERT_NE(GKMainWindow, 0u);
    ASSERT_EQ(GKPumpMessages(0, false), 1);
    ASSERT_NE(pf::GetActiveWindow(), 0u);
  }
  void TearDown() override {
    ResetProgramLoops();
    ResetLoopHooks();
    GKResetAppFrame();
    GKResetEngineHooks();
  }
  // Time taken by one BeginFrame.
  static uint32_t Frame(int32_t fps) {
    // Measured on the headless clock, so the result is the wait made by the pump and does not
    // depend on the speed of the machine.
    const uint32_t t0 = pf::TimeMs();
    ScreenProgramLoop.BeginFrame(fps);
    return pf::TimeMs() - t0;
  }
};

TEST_F(ProgramLoopTest, FramePeriodFromTheFrameRate) {
  struct Case {
    int32_t fps;
    int32_t override;
    uint32_t period;
  };
  // The period is 1000 divided by the rate, rounded down: 30 fps gives 33 ms and 2000 fps gives 0.
  // A rate of 0 gives no wait. An override other than 0 replaces the caller's rate, so 20 fps with
  // 1000 gives 1 ms.
  const Case cases[] = {
      {20, 0, 50}, {30, 0, 33}, {20, 1000, 1}, {30, 1000, 1}, {0, 0, 0}, {1000, 0, 1}, {2000, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fps << " fps, override " << c.override);
    FrameRateOverride = c.override;
    // This frame is not checked, since its wait still depends on what ran before the rate changed.
    // The three after it must each take exactly one period.
    Frame(c.fps);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Frame(c.fps), c.period);
  }
}

TEST_F(ProgramLoopTest, BeginFrameSteps) {
  ScreenProgramLoop.BeginFrame(20);
  EXPECT_EQ(g_calls, (Calls{"GKLatchInput", "GKSetCursor 0 0", "clip"}));
  // The pump reports the end of the program: ask the player.
  pf::DestroyWindow(GKMainWindow);
  GKMainWindow = 0;
  g_calls.clear();
  ScreenProgramLoop.BeginFrame(20);
  // Asking the player does not cut the frame short: input, cursor and clip follow as in any other
  // frame.
  EXPECT_EQ(g_calls, (Calls{"ConfirmQuit", "GKLatchInput", "GKSetCursor 0 0", "clip"}));
}

TEST_F(ProgramLoopTest, BackQuoteTogglesTheFrameCapOnlyWhenAllowed) {
  struct Case {
    int32_t character;
    int32_t modifiers;
    int32_t capSetting;  // -1: not set (default 1)
    bool toggles;
  };
  // Only character 96 with no modifier at all and the cap setting at 0 toggles. With the setting
  // absent (-1) the loop's default of 1 forbids it.
  const Case cases[] = {
      {96, 0, 0, true}, {96, 0, 1, false}, {96, 0, -1, false}, {96, 4, 0, false},
      {96, 1, 0, false}, {96, 0x10, 0, false}, {97, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "char " << c.character << " mods " << c.modifiers << " cap " << c.capSetting);
    ResetProgramLoops();
    g_settings.clear();
    // For -1 the key is left out of the map, so the loop gets its own fallback.
    if (c.capSetting >= 0) g_settings["FrameRateCap"] = c.capSetting;
    Frame(20);
    g_keys = {0, c.character, c.modifiers};
    // The key of the frame that has just ended acts before this frame is paced.
    EXPECT_EQ(Frame(20), c.toggles ? 0u : 50u);
    // Without this the double would report the key again and the next frame would toggle back.
    g_keys = {};
    EXPECT_EQ(Frame(20), c.toggles ? 0u : 50u);  // stays
    if (!c.toggles) continue;
    // A second press must undo the first. The frame that takes it is not measured; the one after
    // it, with the key released, must be back at 50 ms.
    g_keys = {0, 96, 0};
    Frame(20);  // back on
    g_keys = {};
    EXPECT_EQ(Frame(20), 50u);
  }
}

TEST_F(ProgramLoopTest, AltEnterTogglesFullScreen) {
  struct Case {
    int32_t key;
    int32_t modifiers;
    bool toggles;
  };
  // The modifiers must equal 2 exactly. Values 3 and 2 | 0x10 contain that bit and still do not
  // toggle, so a mere bit test in the loop would fail here.
  const Case cases[] = {
      {13, 2, true}, {13, 0, false}, {13, 3, false}, {13, 2 | 0x10, false}, {13, 8, false}, {65, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key << " mods " << c.modifiers);
    g_calls.clear();
    g_keys = {c.key, 0, c.modifiers};
    ScreenProgramLoop.BeginFrame(20);
    const Calls toggled = {"GKLatchInput", "GKSetCursor 0 0", "SetAppFullScreen -1", "clip"};
    const Calls plain = {"GKLatchInput", "GKSetCursor 0 0", "clip"};
    EXPECT_EQ(g_calls, c.toggles ? toggled : plain);
  }
}

TEST_F(ProgramLoopTest, UpdateOrderAndRandomSkip) {
  pf::headless::Advance(5);  // the clock mod 16 is the skip
  const uint32_t skip = pf::TimeMs() % 16;
  // With a skip of 0 the comparison below would also pass if Update never touched the generator.
  ASSERT_NE(skip, 0u);
  ScreenProgramLoop.Update();
  EXPECT_EQ(g_calls, (Calls{"UpdateCaption 0", "UpdateVoiceQueue", "GameSoundManager::Update", "GKServiceSounds",
                            "UpdateLoopingSounds", "HandleInterfaceKeys", "GKProcessHotspots 0",
                            "UpdateToolTips"}));
  // A fresh generator moved on by the same skip must give the same next number as the default one.
  // That proves both the skip and its length.
  GKRandomAdditive reference;
  reference.Skip(skip);
  EXPECT_EQ(GKDefaultRandom.Next(), reference.Next());

  // The dialog loop: sound first, no caption, only the dialog's group and above.
  GKResetDefaultRandom();
  g_calls.clear();
  DialogLoop.Update();
  EXPECT_EQ(g_calls, (Calls{"GameSoundManager::Update", "UpdateVoiceQueue", "GKServiceSounds",
                            "UpdateLoopingSounds", "HandleInterfaceKeys", "GKProcessHotspots 7",
                            "UpdateToolTips"}));
  // The first half drew from the default generator, hence its reset before the dialog's update.
  // The skip is unchanged, since the test advances the clock only once.
  GKRandomAdditive reference2;
  reference2.Skip(skip);
  EXPECT_EQ(GKDefaultRandom.Next(), reference2.Next());
}

// A result is dropped in the frame whose depth is lower than that of the frame before. Depths 1,
// 2, 3, 2, 1 drop it in the last two frames, once for each level that ended; a rising or steady
// depth drops nothing.
TEST_F(ProgramLoopTest, NestedDialogResultIsDropped) {
  struct Case {
    const char* name;
    std::vector<int32_t> depths;  // DialogDepth at each frame's Update
    std::vector<bool> dropped;
  };
  const Case cases[] = {
      {"one dialog", {1, 1, 1}, {false, false, false}},
      {"a nested dialog opens and ends", {1, 2, 2, 1, 1}, {false, false, false, true, false}},
      {"two levels end one after the other", {1, 2, 3, 2, 1}, {false, false, false, true, true}},
      {"a dialog after the last one ended", {1, 0, 1}, {false, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The loop compares with the depth of its previous Update, so each case must start without the
    // one left by the case before.
    ResetProgramLoops();
    for (size_t i = 0; i < c.depths.size(); ++i) {
      g_calls.clear();
      g_depth = c.depths[i];
      DialogLoop.Update();
      // The drop must be the last call of the Update, after the hotspot pass and the tool tips;
      // anywhere else it counts as not dropped.
      const bool dropped = !g_calls.empty() && g_calls.back() == "DialogResult " + N(kNoDialogResult);
      EXPECT_EQ(dropped, c.dropped[i]) << "frame " << i;
    }
  }
}

TEST_F(ProgramLoopTest, DrawRedrawsTheHotspotsInsidePrepareAndFinish) {
  ScreenProgramLoop.Draw();
  EXPECT_EQ(g_calls, (Calls{"clip", "Prepare 0", "GKDrawHotspots 0 0", "Finish 0"}));
}

TEST_F(ProgramLoopTest, PaletteIsAppliedByTheNextEndFrame) {
  const GKPalette* palette = AsPalette(g_callers);
  // SetPalette copies at once, into the loop's copy and the system's. Only the realizing waits for
  // EndFrame, where it comes before the buffers are presented.
  ScreenProgramLoop.SetPalette(palette);
  EXPECT_EQ(g_calls, (Calls{"copy caller's into loop copy", "copy caller's into system"}));
  g_calls.clear();
  ScreenProgramLoop.EndFrame();
  EXPECT_EQ(g_calls, (Calls{"GKRealizePalette loop copy 0", "PresentBuffers", "GKSetCursor -1 -1"}));
  g_calls.clear();
  ScreenProgramLoop.EndFrame();  // once only
  EXPECT_EQ(g_calls, (Calls{"PresentBuffers", "GKSetCursor -1 -1"}));

  ScreenProgramLoop.SetPalette(palette);
  ScreenProgramLoop.SetPalette(nullptr);  // cancels
  // Cleared after both SetPalette calls, so only the end of the frame is compared: the null
  // palette must have withdrawn the pending one.
  g_calls.clear();
  ScreenProgramLoop.EndFrame();
  EXPECT_EQ(g_calls, (Calls{"PresentBuffers", "GKSetCursor -1 -1"}));
}

TEST(FrameRateText, FramesPerSecondWithOneDecimal) {
  struct Case {
    uint32_t ms;
    const char* text;
  };
  // The tenths are cut off, not rounded: 3 ms gives 3333 tenths, shown as 333.3, and 1001 ms gives
  // 9, shown as 0.9. A time of 0 is treated as 1 ms, which avoids dividing by zero.
  const Case cases[] = {
      {0, "1000.0"}, {1, "1000.0"}, {3, "333.3"}, {40, "25.0"}, {999, "1.0"}, {1000, "1.0"}, {1001, "0.9"},
      {20000, "0.0"},
  };
  for (const Case& c : cases) EXPECT_STREQ(FrameRateText(c.ms), c.text) << c.ms << " ms";
}

TEST_F(ProgramLoopTest, FrameRateOverlay) {
  // Both settings must be in place before the first EndFrame, because the loop reads them there
  // and keeps what it got.
  g_settings["FPS"] = 1;
  g_settings["ShowPartNum"] = 1;
  ScreenProgramLoop.EndFrame();  // first frame: 0 ms, shown as 1 ms
  // The rate is drawn four times at the corners around (739, 11), one pixel off each way, then
  // once in the other colour on that point, which gives it an outline. No part number appears, as
  // nothing is selected yet.
  const Calls first = {
      "createOverlay Generic.gkf 64 64 16",
      "save 736 8 64 64",
      "text 1000.0 738 10 0x1404040",
      "text 1000.0 740 10 0x1404040",
      "text 1000.0 740 12 0x1404040",
      "text 1000.0 738 12 0x1404040",
      "text 1000.0 739 11 0x1ffffff",
      "PresentBuffers",
      "GKSetCursor -1 -1",
      "restore 736 8 64 64",  // the next frame draws over the picture without it
  };
  EXPECT_EQ(g_calls, first);

  // 40 ms later, with part type 12 selected; the font and buffer are kept.
  g_calls.clear();
  pf::headless::Advance(40);
  g_selectedPart = 12;
  ScreenProgramLoop.EndFrame();
  // 1000 / 40 ms gives 25.0. The part number gets one copy 2 pixels right and down, drawn first so
  // that the text lies over it.
  const Calls second = {
      "save 736 8 64 64",
      "text 25.0 738 10 0x1404040",
      "text 25.0 740 10 0x1404040",
      "text 25.0 740 12 0x1404040",
      "text 25.0 738 12 0x1404040",
      "text 25.0 739 11 0x1ffffff",
      "text #12 741 34 0x1404040",
      "text #12 739 32 0x1ffffff",
      "PresentBuffers",
      "GKSetCursor -1 -1",
      "restore 736 8 64 64",
  };
  EXPECT_EQ(g_calls, second);

  // Both settings were read once, whatever they say later.
  g_settings["FPS"] = 0;
  ScreenProgramLoop.EndFrame();
  // Three EndFrames have run by now, and the count of 1 shows that the later two used the stored
  // value.
  EXPECT_EQ(g_settingReads["FPS"], 1);
  EXPECT_EQ(g_settingReads["ShowPartNum"], 1);
}

TEST_F(ProgramLoopTest, NoOverlayByDefaultAndNoPartNumberUnlessAsked) {
  g_selectedPart = 3;
  ScreenProgramLoop.EndFrame();
  EXPECT_EQ(g_calls, (Calls{"PresentBuffers", "GKSetCursor -1 -1"}));

  // The first half already made the loop read its settings, so without a reset the new FPS value
  // would go unnoticed.
  ResetProgramLoops();
  g_settings["FPS"] = 1;
  g_calls.clear();
  ScreenProgramLoop.EndFrame();
  for (const std::string& call : g_calls) EXPECT_EQ(call.find("#3"), std::string::npos) << call;
}

TEST_F(ProgramLoopTest, SelectProgramLoop) {
  EXPECT_EQ(CurrentProgramLoop, nullptr);
  struct Case {
    int32_t type;
    int32_t previous;
    ProgramLoop* current;
    Calls calls;
  };
  // The cases form a chain: each expects as previous the type selected just before it, so they
  // cannot be reordered. Only type 1 makes calls of its own.
  const Case cases[] = {
      {0, 0, &ScreenProgramLoop, {}},
      {1, 0, &PuzzleProgramLoop,
       {"keepEditAction", "clearMachineModified", "alignPlayfieldOrigin", "HintMarkerTable::UpdateHotspots",
        "InvalidatePlayfield 1"}},
      {2, 1, &RunProgramLoop, {}},
      {5, 2, &RunProgramLoop, {}},  // stored, the loop stays
      {0, 5, &ScreenProgramLoop, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    g_calls.clear();
    EXPECT_EQ(SelectProgramLoop(c.type), c.previous);
    EXPECT_EQ(GetProgramLoopType(), c.type);
    EXPECT_EQ(CurrentProgramLoop, c.current);
    EXPECT_EQ(g_calls, c.calls);
  }
}

// A stand-in for a later loop's own end of frame.
class FakeLoop : public ProgramLoop {
 public:
  void EndFrame() override { Record("FakeLoop::EndFrame"); }
};

TEST_F(ProgramLoopTest, SwitchingLoopsInsideAStep) {
  // The current loop points at this local object, so the pointer must be moved off it before the
  // test returns; the last step does that by setting null.
  FakeLoop fake;
  CurrentProgramLoop = &fake;
  // A dialog's handler (inside the hotspot pass) goes to another screen.
  ProgramLoopHooks.processHotspots = [](int32_t g) {
    Record("GKProcessHotspots " + N(g));
    SelectProgramLoop(0);
  };
  // The dialog's own frame runs all four steps on the dialog loop...
  DialogLoop.RunFrame(20);
  // ...and its end of frame is that of the loop current at that moment.
  ASSERT_EQ(CurrentProgramLoop, &ScreenProgramLoop);
  // The switch happens during Update, so by EndFrame the fake loop is no longer current and must
  // not be asked to present.
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "FakeLoop::EndFrame"), 0);
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "PresentBuffers"), 1);
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "UpdateCaption 0"), 0);  // the dialog's Update ran

  // Without a switch, the dialog presents the current loop's frame.
  CurrentProgramLoop = &fake;
  ProgramLoopHooks.processHotspots = [](int32_t) {};
  g_calls.clear();
  DialogLoop.EndFrame();
  EXPECT_EQ(g_calls, Calls{"FakeLoop::EndFrame"});
  // With no current loop, its own.
  CurrentProgramLoop = nullptr;
  g_calls.clear();
  DialogLoop.EndFrame();
  EXPECT_EQ(g_calls, (Calls{"PresentBuffers", "GKSetCursor -1 -1"}));
}

}  // namespace
