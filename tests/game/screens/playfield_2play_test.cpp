// The two-player screen's clock without the running program: where each digit
// strip is drawn from (rolls, wraps, the clamp), and the clock on the virtual
// clock holding over pauses, never going below 0, and the end-turn button.
#include <gtest/gtest.h>

#include "game/machine/sim/twoplayer.h"
#include "game/screens/playfield_2play.h"
#include "pf/headless.h"
#include "pf/time.h"
#include "tests/support/game/game_state.h"

namespace {

TEST(TwoPlayerDigitTest, StripOffsetsRollWrapAndClamp) {
  struct Case {
    uint32_t id;
    int32_t t;
    int32_t offset;
  };
  const Case cases[] = {
      {P2_CLOCK_TENS, 0, 350},        // -10 drawn ten digits further on
      {P2_CLOCK_TENS, 25000, 62},
      {P2_CLOCK_TENS, 29850, 62},     // no roll yet
      {P2_CLOCK_TENS, 29851, 62},     // the roll starts below a pixel
      {P2_CLOCK_TENS, 29999, 97},     // almost at the 3 it came from
      {P2_CLOCK_UNITS, 0, 350},
      {P2_CLOCK_UNITS, 3000, 98},
      {P2_CLOCK_UNITS, 3850, 98},     // the roll needs more than 850
      {P2_CLOCK_UNITS, 3900, 110},
      {P2_CLOCK_UNITS, 3999, 133},
      {P2_CLOCK_TENTHS, 3450, 134},   // the tenths jump
      {P2_CLOCK_TENTHS, 50, 350},
      {P2_CLOCK_TENS, -300, 350},     // never below 0
      {P2_CLOCK_TENS, 120000, 349},   // at most 99.9 s
      {P2_CLOCK_UNITS, 120000, 349},
      {P2_CLOCK_TENTHS, 120000, 314},
      {25045, 1000, -1},              // not a digit
  };
  for (const Case& c : cases) EXPECT_EQ(TwoPlayerDigitOffset(c.id, c.t, 0, 0), c.offset) << c.id << " at " << c.t;
  struct WinsCase {
    int32_t first, second, offsetFirst, offsetSecond;
  };
  const WinsCase wins[] = {{0, 0, 175, 175}, {1, 2, 13, 31}, {9, 5, 157, 85}};
  for (const WinsCase& w : wins) {
    EXPECT_EQ(TwoPlayerDigitOffset(P2_WINS_FIRST, 0, w.first, w.second), w.offsetFirst) << w.first;
    EXPECT_EQ(TwoPlayerDigitOffset(P2_WINS_SECOND, 0, w.first, w.second), w.offsetSecond) << w.second;
  }
}

class TwoPlayerClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGameState();
    pf::headless::Reset();
  }
  void TearDown() override { ResetGameState(); }
  static uint32_t& Deadline() { return TwoPlayerGame::Instance().turnDeadline; }
  static int32_t Clock() {
    UpdateTwoPlayerClock(nullptr, 0);
    return ClockRemaining;
  }
};

TEST_F(TwoPlayerClockTest, TheClockHoldsOverPausesAndStopsAtZero) {
  Deadline() = pf::TimeMs() + 30000;
  EXPECT_EQ(Clock(), 30000);
  pf::headless::Advance(400);
  EXPECT_EQ(Clock(), 29600);
  // A dialog or a stalled frame: more than half a second without a query.
  pf::headless::Advance(2000);
  EXPECT_EQ(Clock(), 29600);
  pf::headless::Advance(500);  // exactly half a second still counts
  EXPECT_EQ(Clock(), 29100);
  // A deadline the turn keeping moved is never pushed on.
  Deadline() = pf::TimeMs() + 1000;
  pf::headless::Advance(1200);
  EXPECT_EQ(Clock(), 0);
  pf::headless::Advance(100);
  EXPECT_EQ(Clock(), 0);
  // The turn passed: the new player's time, then counting down again.
  ShowTwoPlayerTurnClock(15000);
  EXPECT_EQ(ClockRemaining, 15000);
  ShowTwoPlayerTurnClock(-1);
  EXPECT_EQ(ClockRemaining, 15000);
}

TEST_F(TwoPlayerClockTest, EndTurnMakesTheDeadlineNow) {
  Deadline() = pf::TimeMs() + 30000;
  pf::headless::Advance(100);
  EXPECT_EQ(Playfield2PlayProcessLogic(P2_END_TURN, 7), 7u);
  EXPECT_EQ(Deadline(), pf::TimeMs());
  EXPECT_EQ(Clock(), 0);
}

}  // namespace
