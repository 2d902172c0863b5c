// The message pump on the headless clock: time moves only while the pump waits
// (and by the frame cost the test sets), so every return time is exact.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/hooks.h"
#include "pf/constants.h"
#include "pf/headless.h"
#include "pf/time.h"
#include "pf/window.h"

namespace {

std::vector<std::string> g_calls;
int32_t g_appliedCursor = -3;  // what the cursor query answers
int g_userMessages = 0;

void StopAllAvi() { g_calls.push_back("StopAllAvi"); }
void StopSound(int32_t id) { g_calls.push_back("StopSound " + std::to_string(id)); }
int32_t PauseSound(int32_t id, int32_t state) {
  g_calls.push_back("PauseSound " + std::to_string(id) + " " + std::to_string(state));
  return state;
}
int32_t SetCursor(int32_t id, int32_t priority) {
  g_calls.push_back("SetCursor " + std::to_string(id) + " " + std::to_string(priority));
  return id == -3 ? g_appliedCursor : 2;
}

constexpr uint32_t kUserMessage = pf::WM_USER + 5;

intptr_t MainProc(pf::Wnd w, uint32_t m, uintptr_t wp, intptr_t lp) {
  if (m == kUserMessage) ++g_userMessages;
  if (m == pf::WM_DESTROY && w == GKMainWindow) {
    GKMainWindow = 0;
    pf::PostQuitMessage(0);
  }
  return pf::DefWindowProc(w, m, wp, lp);
}

class PumpTest : public ::testing::Test {
 protected:
  void SetUp() override { Start({}); }
  void TearDown() override {
    GKResetAppFrame();
    GKResetEngineHooks();
  }
  void Start(const pf::headless::Desktop& desktop) {
    pf::headless::Reset(desktop);
    GKResetAppFrame();
    GKResetEngineHooks();
    GKHooks.stopAllAvi = StopAllAvi;
    GKHooks.stopSound = StopSound;
    GKHooks.pauseSound = PauseSound;
    GKHooks.setCursor = SetCursor;
    g_calls.clear();
    g_appliedCursor = -3;
    g_userMessages = 0;
    pf::WndClass c;
    c.proc = MainProc;
    c.name = "Blimbles";
    ASSERT_TRUE(pf::RegisterClass(c));
    GKMainWindow = pf::CreateWindowEx(0, "Blimbles", "Le Zuvezo", pf::WS_CAPTION | pf::WS_VISIBLE, 0, 0, 800,
                                      600, 0, 0, nullptr);
    ASSERT_NE(GKMainWindow, 0u);
    ASSERT_EQ(GKPumpMessages(0, false), 1);  // takes the activation
    ASSERT_EQ(pf::GetActiveWindow(), GKMainWindow);
    GKPumpClock = 0;  // the pump as at program start
  }
  // Pumps with the slice; returns the time of the return.
  static uint32_t Pump(int32_t slice, bool pause = false) {
    EXPECT_EQ(GKPumpMessages(slice, pause), 1);
    return pf::TimeMs();
  }
};

TEST_F(PumpTest, FixedPeriodWithoutCatchUp) {
  struct Case {
    int32_t slice;
    uint32_t work;  // ms between two pumps
    uint32_t gap;   // between their returns
  };
  const Case cases[] = {
      {-50, 0, 50}, {-50, 30, 50}, {-50, 49, 50}, {-50, 50, 50}, {-50, 80, 80},  // late: returns at once
      {-33, 10, 33}, {-1, 0, 1},   {-1, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "slice " << c.slice << " work " << c.work);
    Start({});
    uint32_t last = Pump(c.slice);
    for (int frame = 0; frame < 5; ++frame) {
      pf::headless::Advance(c.work);  // the frame's work
      const uint32_t now = Pump(c.slice);
      EXPECT_EQ(now - last, c.gap);  // the overrun is never made up by a shorter frame
      last = now;
    }
  }
}

TEST_F(PumpTest, FrameCostInsideTheWait) {
  // The layer charges the work at the start of the next wait: the period holds.
  pf::headless::SetFrameCost(30);
  uint32_t last = Pump(-50);
  for (int frame = 0; frame < 3; ++frame) {
    const uint32_t now = Pump(-50);
    EXPECT_EQ(now - last, 50u);
    last = now;
  }
}

TEST_F(PumpTest, FirstNegativeSliceWaitsFromNow) {
  pf::headless::Advance(1234);
  const uint32_t t0 = pf::TimeMs();
  EXPECT_EQ(Pump(-50) - t0, 50u);
}

TEST_F(PumpTest, PeriodCountsFromThePreviousReturn) {
  Pump(-50);
  pf::headless::Advance(20);
  const uint32_t t0 = pf::TimeMs();
  EXPECT_EQ(Pump(-50) - t0, 30u);
  EXPECT_EQ(GKPumpClock, pf::TimeMs());  // the time of the return is kept
}

TEST_F(PumpTest, NonNegativeSliceCountsFromNow) {
  Pump(-50);
  pf::headless::Advance(200);
  const uint32_t t0 = pf::TimeMs();
  EXPECT_EQ(Pump(20) - t0, 20u);
}

TEST_F(PumpTest, SliceZeroOnlyDrainsTheQueue) {
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(pf::PostMessage(GKMainWindow, kUserMessage, 0, 0));
  const uint32_t t0 = pf::TimeMs();
  EXPECT_EQ(Pump(0), t0);
  EXPECT_EQ(g_userMessages, 3);
}

TEST_F(PumpTest, MessagesArrivingWhileWaitingAreDispatchedAtOnce) {
  Pump(-50);
  pf::headless::Minimize(GKMainWindow, 20);  // an OS event in the middle of the frame
  const uint32_t t0 = pf::TimeMs();
  EXPECT_EQ(Pump(-50) - t0, 50u);  // the deadline holds
  EXPECT_TRUE(pf::IsIconic(GKMainWindow));
}

TEST_F(PumpTest, QuitEndsThePump) {
  Pump(-50);
  pf::PostQuitMessage(7);
  const uint32_t t0 = pf::TimeMs();
  EXPECT_EQ(GKPumpMessages(-50, false), 0);
  EXPECT_EQ(GKExitCode, 7);
  EXPECT_EQ(pf::TimeMs(), t0);  // no wait for the deadline
  // The main window goes (its procedure clears GKMainWindow): every later call is 0.
  ASSERT_TRUE(pf::DestroyWindow(GKMainWindow));
  EXPECT_EQ(GKPumpMessages(0, false), 0);
  EXPECT_EQ(GKExitCode, 0);  // the WM_QUIT its destruction posted
  EXPECT_EQ(GKPumpMessages(-50, true), 0);
  EXPECT_EQ(GKPumpMessages(0, true), 0);
}

TEST_F(PumpTest, WithoutAMainWindowItReturnsZeroButStillPaces) {
  GKMainWindow = 0;
  GKPumpMessages(-50, true);
  const uint32_t t0 = pf::TimeMs();
  EXPECT_EQ(GKPumpMessages(-50, true), 0);
  EXPECT_EQ(pf::TimeMs() - t0, 50u);
}

TEST_F(PumpTest, ClockNearTheWrap) {
  pf::headless::Desktop d;
  d.startMs = 0xFFFFFFFFu - 120;
  Start(d);
  uint32_t last = Pump(-50);
  for (int frame = 0; frame < 6; ++frame) {  // crosses 2^32 on the third frame
    const uint32_t now = Pump(-50);
    EXPECT_EQ(now - last, 50u) << "frame " << frame;
    last = now;
  }
  EXPECT_LT(last, 1000u);
}

TEST_F(PumpTest, SavedCursorIsAppliedOnce) {
  GKSavedCursor = 4;
  Pump(0);
  EXPECT_EQ(GKSavedCursor, 0);
  Pump(0);
  EXPECT_EQ(g_calls, std::vector<std::string>{"SetCursor 4 -1"});
}

// Minimised or inactive with pause requested: no frame runs until the program is
// back; sound stops, devices pause, and the wait cursor shows while they resume.
TEST_F(PumpTest, PausesWhileMinimisedOrInactive) {
  struct Case {
    const char* name;
    bool minimise;        // else switch to another program
    int32_t applied;      // the cursor applied before the pause (-3: none)
    int32_t reapplied;
  };
  const Case cases[] = {
      {"minimised, cursor 7", true, 7, 7},
      {"inactive, cursor -4", false, -4, -4},
      {"minimised, no cursor applied yet", true, -3, 0},  // -3 is a query: 0 goes back
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start({});
    g_appliedCursor = c.applied;
    const uint32_t t0 = Pump(-50, true);
    if (c.minimise) {
      pf::headless::Minimize(GKMainWindow, 10);
      pf::headless::Restore(GKMainWindow, 5000);
    } else {
      pf::headless::Activate(false, 10);
      pf::headless::Activate(true, 5000);
    }
    // The frame during which the program goes away ends only when it is back.
    const uint32_t t1 = Pump(-50, true);
    EXPECT_EQ(t1 - t0, 5000u);
    const std::vector<std::string> expected = {
        "StopAllAvi",        "StopSound -1",      "PauseSound -1 1",  // once for the pause
        "SetCursor -3 -1",   "SetCursor -5 -1",   "PauseSound -1 0",
        "SetCursor " + std::to_string(c.reapplied) + " -1",
    };
    EXPECT_EQ(g_calls, expected);
    // Back to the period.
    EXPECT_EQ(Pump(-50, true) - t1, 50u);
    EXPECT_EQ(g_calls.size(), expected.size());
  }
}

TEST_F(PumpTest, NoPauseUnlessRequested) {
  Pump(-50);
  pf::headless::Minimize(GKMainWindow, 10);
  Pump(-50);
  ASSERT_TRUE(pf::IsIconic(GKMainWindow));
  const uint32_t t0 = pf::TimeMs();
  EXPECT_EQ(Pump(-50) - t0, 50u);  // frames go on
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(PumpTest, QuitWhilePaused) {
  Pump(-50, true);
  pf::headless::Minimize(GKMainWindow, 10);
  pf::headless::Close(GKMainWindow, 3000);  // the close box: the window goes, WM_QUIT follows
  EXPECT_EQ(GKPumpMessages(-50, true), 0);
  EXPECT_EQ(GKExitCode, 0);
  EXPECT_EQ(GKMainWindow, 0u);
}

}  // namespace
