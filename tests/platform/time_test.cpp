// The clock and waiting: never 0, wrap, IdleUntil exact in headless, frame cost,
// scripted events cut a wait short; the host clock within a loose bound.
#include <gtest/gtest.h>

#include <chrono>

#include "pf/headless.h"
#include "pf/process.h"
#include "pf/time.h"
#include "pf/window.h"

namespace {

TEST(HeadlessClock, StartsAtTheConfiguredBase) {
  pf::headless::Reset();
  EXPECT_EQ(pf::TimeMs(), 100000u);
  pf::headless::Advance(25);
  EXPECT_EQ(pf::TimeMs(), 100025u);
}

TEST(HeadlessClock, WrapsAndNeverReadsZero) {
  pf::headless::Desktop d;
  // Sixteen steps before the wrap, so the loop passes the point where the raw count is 0.
  d.startMs = 0xFFFFFFF0u;
  pf::headless::Reset(d);
  uint32_t prev = pf::TimeMs();
  for (int i = 0; i < 40; ++i) {
    pf::headless::Advance(1);
    uint32_t now = pf::TimeMs();
    EXPECT_NE(now, 0u);
    // Has to hold across the wrap as well, where now is a small number and prev a huge one; a
    // plain now >= prev would fail there.
    EXPECT_TRUE(pf::TimeReached(now, prev));
    prev = now;
  }
  // 40 steps less the 16 up to the wrap. Avoiding 0 must therefore change the reading only, not
  // push the clock on by one.
  EXPECT_EQ(pf::TimeMs(), 24u);  // 0xFFFFFFF0 + 40 wrapped
}

TEST(HeadlessClock, IdleUntilReturnsExactlyAtTheDeadline) {
  struct Case {
    // The third case starts 21 ms before the wrap, so its deadline is 50 - 21 = 29, numerically
    // far below its start.
    uint32_t start, wait;
  } cases[] = {{100000, 50}, {100000, 1}, {0xFFFFFFFFu - 20, 50}};
  for (const Case& c : cases) {
    pf::headless::Desktop d;
    d.startMs = c.start;
    pf::headless::Reset(d);
    uint32_t deadline = c.start + c.wait;
    pf::IdleUntil(deadline);
    EXPECT_EQ(pf::TimeMs(), deadline ? deadline : 1u) << c.start;
    pf::IdleUntil(deadline - 10);  // already past: returns at once
    EXPECT_EQ(pf::TimeMs(), deadline ? deadline : 1u);
  }
}

TEST(HeadlessClock, IdleUntilStopsAtAScriptedEvent) {
  pf::headless::Reset();
  // The event is due 30 ms from now, so the 100 ms wait ends at 100030 and not at 100100.
  pf::headless::Activate(false, 30);
  pf::IdleUntil(pf::TimeMs() + 100);
  EXPECT_EQ(pf::TimeMs(), 100030u);
  pf::Msg m;
  // The event has to be taken off the queue first, or the next wait would return at once.
  while (pf::PeekMessage(m, 0, true)) {
  }
  pf::IdleUntil(100100);
  EXPECT_EQ(pf::TimeMs(), 100100u);
}

TEST(HeadlessClock, IdleUntilReturnsAtOnceWithAPostedMessage) {
  pf::headless::Reset();
  // Posted to no window; a waiting message alone must keep the clock at its base.
  pf::PostMessage(0, pf::WM_USER, 0, 0);
  pf::IdleUntil(pf::TimeMs() + 100);
  EXPECT_EQ(pf::TimeMs(), 100000u);
}

TEST(HeadlessClock, FrameCostIsChargedOncePerFrame) {
  // The pump: with slice -50, work of 30 ms still gives a 50 ms period; work of
  // 80 ms makes the next pump return at once.
  struct Case {
    // The gap is the larger of the cost and 50: 30 ms of work fits inside the period, while 80 ms
    // has already overrun the deadline, leaving nothing to wait for.
    uint32_t cost, expectedGap;
  } cases[] = {{0, 50}, {30, 50}, {80, 80}};
  for (const Case& c : cases) {
    pf::headless::Reset();
    pf::headless::SetFrameCost(c.cost);
    uint32_t lastReturn = 0;
    for (int frame = 0; frame < 3; ++frame) {
      uint32_t deadline = frame == 0 ? pf::TimeMs() + 50 : lastReturn + 50;
      while (!pf::TimeReached(pf::TimeMs(), deadline)) pf::IdleUntil(deadline);
      // The first frame has no earlier return to measure from.
      if (frame > 0) {
        EXPECT_EQ(pf::TimeMs() - lastReturn, c.expectedGap) << "cost " << c.cost;
      }
      lastReturn = pf::TimeMs();
    }
  }
}

TEST(HeadlessClock, SleepMovesTheClock) {
  pf::headless::Reset();
  pf::SleepMs(1000);
  EXPECT_EQ(pf::TimeMs(), 101000u);
}

TEST(HeadlessClock, TimePeriodsAreRecorded) {
  pf::headless::Reset();
  pf::BeginTimePeriod(1);
  pf::EndTimePeriod(1);
  const auto& log = pf::headless::Log(pf::headless::Channel::TimePeriod);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "begin 1");
  EXPECT_EQ(log[1], "end 1");
}

TEST(HeadlessClock, LocalTimeIsSettable) {
  pf::headless::Reset();
  EXPECT_EQ(pf::GetLocalTime().month, 6);
  pf::LocalTime t;
  t.year = 2024, t.month = 2, t.day = 14, t.dayOfWeek = 3;
  pf::headless::SetLocalTime(t);
  EXPECT_EQ(pf::GetLocalTime().day, 14);
  EXPECT_EQ(pf::GetLocalTime().month, 2);
}

TEST(HeadlessDebug, OutputGoesToTheLog) {
  pf::headless::Reset();
  pf::DebugOutput("Frame: 3, State: 1\n");
  ASSERT_EQ(pf::headless::Log(pf::headless::Channel::Debug).size(), 1u);
  EXPECT_EQ(pf::headless::Log(pf::headless::Channel::Debug)[0], "Frame: 3, State: 1\n");
}

TEST(HostClock, NeverZeroAndIdleUntilWithinABound) {
  pf::InstallHostBackend();
  EXPECT_STREQ(pf::BackendName(), "host");
  uint32_t start = pf::TimeMs();
  EXPECT_GE(start, 1000000u);
  uint32_t deadline = start + 30;
  // Timed with an independent clock, so a fault in the layer's own clock cannot hide itself.
  auto t0 = std::chrono::steady_clock::now();
  while (!pf::TimeReached(pf::TimeMs(), deadline)) pf::IdleUntil(deadline);
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  // One less than 30 because both clocks are cut to whole milliseconds: a start read late in its
  // millisecond makes 30 ticks last little more than 29 ms.
  EXPECT_GE(took, 29);
  EXPECT_LT(took, 1000);  // loose: a loaded CI machine
  // Unsigned, so ending before the deadline would wrap to a huge value and fail too.
  EXPECT_LE(pf::TimeMs() - deadline, 100u);
  int y = pf::GetLocalTime().year;
  EXPECT_GE(y, 2020);
}

}  // namespace
