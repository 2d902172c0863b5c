/*
 * Tests GKFormat, whose results live in a shared ring of 32 texts, and the GKCheck and GKTrace
 * reports that a hook receives. A pointer from GKFormat stays valid until 32 further calls have
 * been made, so callers must copy what they keep longer.
 */
#include "engine/core/format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/core/trace_capture.h"

namespace {

class FormatTest : public ::testing::Test {
 protected:
  // The ring outlives a test, so it is reset on both sides to make the call counts below start
  // from zero.
  void SetUp() override { GKResetFormatRing(); }
  void TearDown() override { GKResetFormatRing(); }
};

TEST_F(FormatTest, FormatsWithPrintfRules) {
  EXPECT_STREQ(GKFormat("%s%04d.gkv", "Override", 7), "Override0007.gkv");
  EXPECT_STREQ(GKFormat("sx_%04d%s", 3001, ".wav"), "sx_3001.wav");
  const char* noFormat = nullptr;
  EXPECT_STREQ(GKFormat(noFormat), "");
}

TEST_F(FormatTest, LongResultIsWholeAndOverflowsNothing) {
  const std::string piece(5000, 'x');
  const char* text = GKFormat("<%s|%s>", piece.c_str(), piece.c_str());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text), "<" + piece + "|" + piece + ">");
}

TEST_F(FormatTest, RingKeepsThe32Newest) {
  std::vector<const char*> texts;
  for (int i = 0; i < 33; ++i) texts.push_back(GKFormat("text %d", i));
  // Starts at 1 because the 33rd call released text 0, whose pointer may no longer be read.
  for (int i = 1; i < 33; ++i) EXPECT_EQ(std::string(texts[i]), "text " + std::to_string(i));
}

#if defined(__SANITIZE_ADDRESS__)
void Touch(const char* text) {
  // The volatile copy keeps the compiler from dropping the read that the sanitizer has to see.
  volatile char c = text[0];
  (void)c;
}

TEST_F(FormatTest, The33rdCallReleasesTheFirst) {
  const char* first = GKFormat("first");
  for (int i = 0; i < 31; ++i) GKFormat("%d", i);
  Touch(first);  // still held: 32 texts
  GKFormat("33rd");
  EXPECT_DEATH(Touch(first), "heap-use-after-free");
}
#endif

TEST(Diagnostics, CheckReturnsTheFlagAndReportsOnlyFailures) {
  TraceCapture capture;
  EXPECT_FALSE(GKCheck(false, "Unable to find partsbin button #%d", 4));
  // The flag says that something is wrong: true reports the message, false stays silent, and both
  // are handed back.
  EXPECT_TRUE(GKCheck(true, "Unable to find partsbin button #%d", 12));
  EXPECT_TRUE(GKCheck(true, "GKArray::Last - Array is empty!"));
  EXPECT_EQ(capture.Texts(), (std::vector<std::string>{"Unable to find partsbin button #12",
                                                       "GKArray::Last - Array is empty!"}));
  GKTrace("GKResource::Remove()\n%s", "A invalid resource pointer is being used!");
  EXPECT_EQ(capture.Texts().back(), "GKResource::Remove()\nA invalid resource pointer is being used!");
}

TEST(Diagnostics, SilentWithoutHook) {
  std::vector<std::string> before;
  {
    TraceCapture capture;
    GKSetTraceHook(nullptr);
    GKTrace("GKTest()\nnot seen");
    EXPECT_TRUE(GKCheck(true, "not seen"));
    // Copied while capture still exists, because the check comes after its scope.
    before = capture.Texts();
  }
  EXPECT_TRUE(before.empty());
}

}  // namespace
