// The programmable-part dialog's own rules: the choice table's columns and
// where the ball's sliders start.
#include <gtest/gtest.h>

#include "game/screens/progpart_dialog.h"

namespace {

struct LineCase {
  const char* line;
  bool ok;
  int32_t type, look, state;
};

TEST(ProgChoiceLine, NumbersAtColumnsZeroFourAndEight) {
  const LineCase cases[] = {
      {"87  5   5", true, 87, 5, 5},
      {"108 12  30", true, 108, 12, 30},
      {"71  1   1 trailing words", true, 71, 1, 1},
      {"", false, 0, 0, 0},
      {nullptr, false, 0, 0, 0},
      {">87  5   5", false, 0, 0, 0},
      {"87  5", false, 0, 0, 0},    // ends before column 8
      {"87  x   5", false, 0, 0, 0},
      {"999999  1   1", false, 0, 0, 0},  // no type is that large
  };
  for (const LineCase& c : cases) {
    int32_t type = -1, look = -1, state = -1;
    EXPECT_EQ(ReadProgChoiceLine(c.line, &type, &look, &state), c.ok) << (c.line ? c.line : "null");
    if (!c.ok) continue;
    EXPECT_EQ(type, c.type) << c.line;
    EXPECT_EQ(look, c.look) << c.line;
    EXPECT_EQ(state, c.state) << c.line;
  }
}

struct SliderCase {
  int32_t slider, value, position;
};

TEST(BallSliders, StartAtTheFirstStepNotBelowTheValueElseTheLast) {
  const SliderCase cases[] = {
      {0, 0, 0},     {0, 1, 0},    {0, 2, 1},    {0, 100, 6},  {0, 1801, 9}, {0, 5000, 9},
      {1, 128, 3},   {1, 129, 4},  {1, 302, 9},  {1, 303, 9},  {2, 66, 1},   {2, 9000, 9},
      {3, 34, 5},    {3, -5, 0},
  };
  for (const SliderCase& c : cases)
    EXPECT_EQ(BallSliderPosition(c.slider, c.value), c.position) << c.slider << " " << c.value;
  // What a step stores, and a position out of the range held to it.
  EXPECT_EQ(BallSliderValue(0, 0), 1);
  EXPECT_EQ(BallSliderValue(3, 9), 98);
  EXPECT_EQ(BallSliderValue(2, 12), 9000);
}

}  // namespace
