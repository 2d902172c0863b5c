#include "engine/core/timer.h"

#include <gtest/gtest.h>

#include <vector>

#include "pf/headless.h"

namespace {

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::headless::Reset();
    GKResetGameClock();
  }
  void TearDown() override { GKResetGameClock(); }
  static void Wait(uint32_t ms) { pf::headless::Advance(ms); }
};

TEST_F(TimerTest, StallIsSwallowed) {
  GKTimer t(1000, 0);  // made before any reading: starts at the first
  Wait(50);
  EXPECT_EQ(t.GetTime(), 0u);
  Wait(300);
  EXPECT_EQ(t.GetTime(), 300u);
  Wait(2000);
  EXPECT_EQ(t.GetTime(), 300u);
  Wait(100);
  EXPECT_EQ(t.GetTime(), 400u);
  Wait(500);  // exactly the limit still counts
  EXPECT_EQ(t.GetTime(), 900u);
}

TEST_F(TimerTest, AnyTimersReadingSwallowsTheStallForAll) {
  GKTimer a(5000, 0), b(5000, 0);
  a.GetTime();
  b.GetTime();
  Wait(200);
  EXPECT_EQ(b.GetTime(), 200u);
  Wait(3000);
  EXPECT_EQ(a.GetTime(), 200u);
  Wait(100);
  EXPECT_EQ(b.GetTime(), 300u);
}

TEST_F(TimerTest, ClampsAtTheDuration) {
  GKTimer t(1000, 0);
  t.GetTime();
  std::vector<uint32_t> readings;
  for (int i = 0; i < 15; ++i) {
    Wait(100);
    readings.push_back(t.GetTime());
  }
  EXPECT_EQ(readings[8], 900u);
  EXPECT_EQ(readings[9], 1000u);
  EXPECT_EQ(readings[14], 1000u);
  // The start slid forward, so a restart counts from now.
  EXPECT_EQ(t.Restart(), 1000u);
  Wait(100);
  EXPECT_EQ(t.GetTime(), 100u);
}

TEST_F(TimerTest, SetTimeAndRestartModes) {
  GKTimer t(1000, 0);
  t.GetTime();
  Wait(400);
  EXPECT_EQ(t.SetTime(250), 400u);
  EXPECT_EQ(t.GetTime(), 250u);
  Wait(100);
  EXPECT_EQ(t.GetTime(0), 350u);
  EXPECT_EQ(t.GetTime(1), 350u);  // and restarts
  Wait(20);
  EXPECT_EQ(t.Poll(), 20u);  // no auto-restart
  Wait(20);
  EXPECT_EQ(t.Poll(), 40u);

  GKTimer repeating(1000, 1);
  repeating.GetTime(0);
  Wait(60);
  EXPECT_EQ(repeating.Poll(), 60u);
  Wait(70);
  EXPECT_EQ(repeating.GetTime(), 70u);  // -1 follows the auto-restart flag
  Wait(10);
  EXPECT_EQ(repeating.GetTime(0), 10u);
}

TEST_F(TimerTest, CopyKeepsTheStart) {
  GKTimer t(1000, 0);
  t.GetTime();
  Wait(100);
  GKTimer copy(t);
  Wait(50);
  EXPECT_EQ(copy.GetTime(), 150u);
}

TEST_F(TimerTest, CountDownRestartsAfterReadingZero) {
  GKCountDownTimer t(200);
  t.Poll();
  std::vector<uint32_t> readings;
  for (int i = 0; i < 6; ++i) {
    Wait(50);
    readings.push_back(t.Poll());
  }
  EXPECT_EQ(readings, (std::vector<uint32_t>{150, 100, 50, 0, 150, 100}));

  GKCountDownTimer held(200);
  held.GetTime();
  Wait(300);  // a gap of 300 counts
  EXPECT_EQ(held.GetTime(0), 0u);
  Wait(50);
  EXPECT_EQ(held.GetTime(0), 0u);  // without mode -1 it stays run out
  EXPECT_EQ(held.SetTime(120), 0u);
  Wait(20);
  EXPECT_EQ(held.GetTime(0), 100u);
}

TEST_F(TimerTest, PausedClockStandsStill) {
  GKTimer t(10000, 0);
  t.GetTime();
  Wait(100);
  EXPECT_EQ(t.GetTime(), 100u);
  GKPauseTimers();
  GKPauseTimers();
  Wait(200);
  EXPECT_EQ(t.GetTime(), 100u);
  Wait(200);
  GKResumeTimers();
  EXPECT_EQ(t.GetTime(), 100u);  // still paused once
  Wait(300);
  GKResumeTimers();  // the time since the last reading is swallowed
  Wait(40);
  EXPECT_EQ(t.GetTime(), 140u);
  GKResumeTimers();  // unbalanced: ignored
  Wait(10);
  EXPECT_EQ(t.GetTime(), 150u);
}

// Game time is 0 at the first reading: a timer started then must not start again later.
TEST_F(TimerTest, TimerStartedAtGameTimeZeroKeepsItsStart) {
  GKTimer first(1000, 0);
  first.GetTime();  // game time 0
  GKTimer madeAtZero(1000, 0);
  GKTimer restartedAtZero(1000, 0);
  restartedAtZero.Restart();
  GKCountDownTimer countDown(500);
  Wait(200);
  EXPECT_EQ(madeAtZero.GetTime(), 200u);
  EXPECT_EQ(restartedAtZero.GetTime(), 200u);
  EXPECT_EQ(countDown.GetTime(), 300u);
  Wait(100);
  first.SetTime(300);  // start moves back to game time 0
  Wait(50);
  EXPECT_EQ(first.GetTime(), 350u);
}

TEST_F(TimerTest, HostClockWrap) {
  pf::headless::Desktop desktop;
  desktop.startMs = 0xFFFFFF00u;
  pf::headless::Reset(desktop);
  GKTimer t(1000, 0);
  GKCountDownTimer c(500);
  t.GetTime();
  c.GetTime();
  for (int i = 0; i < 5; ++i) Wait(100);
  t.GetTime();
  Wait(100);
  EXPECT_EQ(t.GetTime(), 600u);
  EXPECT_EQ(c.GetTime(0), 0u);
  Wait(2000);
  EXPECT_EQ(t.GetTime(), 600u);
}

}  // namespace
