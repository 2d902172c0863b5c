/*
 * Pins the additive generator to an exact sequence, so any change to its seeding or stepping shows
 * up. Further tests compare a generator with a second one in the same starting state to learn
 * which draw each derived function uses and whether it draws at all. The shared default generator
 * is checked last and is left reset for whoever uses it next.
 */
#include "engine/core/random.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Takes the generator by reference, so the caller's generator moves on by n draws.
std::vector<uint32_t> Draw(GKRandom& r, int n) {
  std::vector<uint32_t> v;
  for (int i = 0; i < n; ++i) v.push_back(r.Next());
  return v;
}

TEST(RandomAdditive, ExactSequence) {
  GKRandomAdditive r;
  const std::vector<uint32_t> values = Draw(r, 10003);
  EXPECT_EQ(values[0], 0xEA0Bu);
  EXPECT_EQ(values[1], 0x2AB1u);
  EXPECT_EQ(values[2], 0x91B0u);
  // Across the wrap of both indices.
  EXPECT_EQ((std::vector<uint32_t>(values.begin() + 54, values.begin() + 60)),
            (std::vector<uint32_t>{0xAD9E, 0x7AA1, 0x07DE, 0x6ABD, 0x509D, 0x33C6}));
  EXPECT_EQ(values[999], 0x9A46u);
  EXPECT_EQ(values[9999], 0x15BDu);
  // The sum covers the first 1000 values, including those not compared one by one.
  uint64_t sum = 0;
  for (int i = 0; i < 1000; ++i) sum += values[i];
  EXPECT_EQ(sum, 33776528u);

  r.Reset();
  EXPECT_EQ(Draw(r, 3), (std::vector<uint32_t>{0xEA0B, 0x2AB1, 0x91B0}));
}

TEST(RandomAdditive, DerivedDrawsAndWhatTheyConsume) {
  GKRandomAdditive r, reference;
  const std::vector<uint32_t> next = Draw(reference, 8);

  EXPECT_EQ(r.Range(5, 5), 5u);   // draws nothing
  EXPECT_EQ(r.Range(9, 2), 9u);   // lo above hi: nothing
  EXPECT_EQ(r.Value(0), 0u);      // nothing
  EXPECT_FALSE(r.Chance(1, 0));   // nothing
  EXPECT_EQ(r.Value(7), next[0] % 7);
  EXPECT_EQ(r.Range(10, 19), 10 + next[1] % 10);
  // A draw has 16 bits, so one chance in two means a draw below 65536 / 2.
  EXPECT_EQ(r.Chance(1, 2), next[2] < 32768);
  EXPECT_EQ(r.Range(0, 0xFFFFFFFFu), 0u);  // the span wraps to 0: Value(0)
  // The largest draw, 65535, times 65537 is 2^32 - 1, so the quotient stays below 1.
  EXPECT_DOUBLE_EQ(r.NextReal(), next[3] * 65537.0 / 4294967296.0);
  // The fifth draw comes next, which proves that the calls marked as drawing nothing, and the
  // wrapped span, left the sequence alone.
  EXPECT_EQ(r.Next(), next[4]);
}

TEST(RandomAdditive, ChanceBounds) {
  GKRandomAdditive r;
  for (int i = 0; i < 2000; ++i) {
    EXPECT_TRUE(r.Chance(3, 3));
    EXPECT_FALSE(r.Chance(0, 5));
    const double real = r.NextReal();
    EXPECT_GE(real, 0.0);
    EXPECT_LT(real, 1.0);
  }
}

TEST(RandomAdditive, SkipIsModulo10000) {
  struct Case {
    uint32_t skip;
    int drawn;
  };
  for (const Case& c : {Case{0, 0}, Case{3, 3}, Case{10000, 0}, Case{10003, 3}, Case{29999, 9999}}) {
    GKRandomAdditive r, reference;
    // One value more than is skipped, so the last one is the draw expected after Skip: 29999 %
    // 10000 leaves 9999 skipped and values[9999] next.
    const std::vector<uint32_t> values = Draw(reference, c.drawn + 1);
    r.Skip(c.skip);
    EXPECT_EQ(r.Next(), values[c.drawn]) << c.skip;
  }
}

TEST(DefaultRandom, SeedsItselfAndResets) {
  GKResetDefaultRandom();
  EXPECT_EQ(GKDefaultRandom.Next(), 0xEA0Bu);
  GKDefaultRandom.Skip(500);
  GKResetDefaultRandom();
  EXPECT_EQ(Draw(GKDefaultRandom, 3), (std::vector<uint32_t>{0xEA0B, 0x2AB1, 0x91B0}));
  GKResetDefaultRandom();
}

}  // namespace
