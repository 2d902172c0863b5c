/*
 * Checks the C string helpers against exact results: copying and joining, comparing, searching and
 * reading numbers. Most of it is tables of edge cases, above all null pointers, bytes above 127
 * and counts of zero, where the helpers differ from the C library or the library leaves the result
 * undefined. The tests share no state.
 */
#include "engine/core/strings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

// The returned pointer stands on the NUL, so the next copy overwrites it and the texts join: "abc"
// ends at 3, and "de" written there ends at 5. GKStrCat finds the end itself from the start of the
// buffer.
TEST(StringCopy, ReturnsTheEndSoCallsChain) {
  char buffer[16];
  char* end = GKStrCopy(buffer, "abc");
  EXPECT_EQ(end, buffer + 3);
  EXPECT_EQ(*end, 0);
  end = GKStrCopy(end, "de");
  EXPECT_STREQ(buffer, "abcde");
  EXPECT_EQ(end, buffer + 5);
  end = GKStrCat(buffer, "fg");
  EXPECT_STREQ(buffer, "abcdefg");
  EXPECT_EQ(end, buffer + 7);
}

TEST(StringCopy, NullArguments) {
  char buffer[4] = "xyz";
  // A null source copies as an empty text, but a null target returns null.
  EXPECT_EQ(GKStrCopy(buffer, nullptr), buffer);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(GKStrCopy(nullptr, "abc"), nullptr);
  EXPECT_EQ(GKStrCopyN(buffer, nullptr, 3), buffer);
  EXPECT_EQ(GKStrCopyN(nullptr, "abc", 3), nullptr);
  EXPECT_EQ(GKStrCat(nullptr, "a"), nullptr);
  // Unlike the copies, joining a null source returns null.
  EXPECT_EQ(GKStrCat(buffer, nullptr), nullptr);
  EXPECT_EQ(GKStrLen(nullptr), 0u);
  EXPECT_EQ(GKStrLen("abc"), 3u);
}

TEST(StringCopy, CountedCopyWritesTheNulOnlyWhenShort) {
  struct Case {
    const char* src;
    size_t max;
    const char* written;  // bytes expected at the start of the buffer
    // Given apart because some expected bytes hold a NUL, where a string comparison would stop
    // early.
    size_t writtenLength;
    ptrdiff_t end;
  };
  // The end is where writing stopped, on the NUL if there is one. An empty source writes a single
  // NUL and no padding, unlike strncpy, and a count of 0 writes nothing.
  const Case cases[] = {
      {"abcdef", 3, "abc#", 4, 3},  // no NUL: the 4th byte is untouched
      {"ab", 3, "ab\0#", 4, 2},
      {"abc", 3, "abc#", 4, 3},
      {"", 3, "\0###", 4, 0},
      {"abc", 0, "####", 4, 0},
  };
  for (const Case& c : cases) {
    char buffer[8];
    // The filler shows which bytes the copy left alone.
    std::memset(buffer, '#', sizeof buffer);
    char* end = GKStrCopyN(buffer, c.src, c.max);
    EXPECT_EQ(end - buffer, c.end) << c.src << " max " << c.max;
    EXPECT_EQ(std::memcmp(buffer, c.written, c.writtenLength), 0) << c.src << " max " << c.max;
  }
}

// Reduces a result to -1, 0 or 1, as the table states only the order.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST(StringCompare, TableOfForms) {
  enum Form { Cmp, NCmp, ICmp, NICmp };
  struct Case {
    Form form;
    const char* a;
    const char* b;
    // Used by the counted forms alone; the others ignore it.
    size_t n;
    int sign;
  };
  // Null sorts below every text, even the empty one, and equals only another null. A count of 0
  // makes two texts equal whatever they hold.
  const Case cases[] = {
      {Cmp, "abc", "abc", 0, 0},
      {Cmp, "abc", "abd", 0, -1},
      {Cmp, "ab", "abc", 0, -1},
      {Cmp, "\xE9", "e", 0, 1},  // bytes compare unsigned
      {Cmp, "ABC", "abc", 0, -1},
      {Cmp, nullptr, "", 0, -1},
      {Cmp, "", nullptr, 0, 1},
      {Cmp, nullptr, nullptr, 0, 0},
      {NCmp, "abcX", "abcY", 3, 0},
      {NCmp, "abcX", "abcY", 4, -1},
      {NCmp, "x", "y", 0, 0},
      {NCmp, nullptr, "y", 0, -1},
      {NCmp, nullptr, nullptr, 5, 0},
      {ICmp, "ABC", "abc", 0, 0},
      {ICmp, "ABC", "abd", 0, -1},
      {ICmp, "A", "[", 0, 1},  // lower-cased: 'a' sorts after '['
      {ICmp, "\xC9", "\xE9", 0, -1},  // only A-Z fold
      {ICmp, nullptr, "abc", 0, -1},
      {ICmp, "abc", nullptr, 0, 1},
      {ICmp, nullptr, nullptr, 0, 0},
      {NICmp, "HELLOx", "helloy", 5, 0},
      {NICmp, "HELLOx", "helloy", 6, -1},
      {NICmp, "a", "b", 0, 0},
      {NICmp, "a", nullptr, 0, 1},
  };
  for (const Case& c : cases) {
    int result = 0;
    switch (c.form) {
      case Cmp: result = GKStrCmp(c.a, c.b); break;
      case NCmp: result = GKStrNCmp(c.a, c.b, c.n); break;
      case ICmp: result = GKStrICmp(c.a, c.b); break;
      case NICmp: result = GKStrNICmp(c.a, c.b, c.n); break;
    }
    EXPECT_EQ(Sign(result), c.sign) << "form " << c.form << " '" << (c.a ? c.a : "(null)") << "' '"
                                    << (c.b ? c.b : "(null)") << "' n " << c.n;
  }
  // The result is the difference of the first differing bytes.
  EXPECT_EQ(GKStrCmp("abc", "abf"), 'c' - 'f');
  // 255 - 1 = 254; with signed chars it would be -1 - 1 = -2.
  EXPECT_EQ(GKStrCmp("\xFF", "\x01"), 0xFE);
  // The difference is taken after lower-casing, and the first two letters match in that form.
  EXPECT_EQ(GKStrICmp("Abz", "aBc"), 'z' - 'c');
}

TEST(StringSearch, FirstLastAndIgnoringCase) {
  // Positions: a 0, the dots 1 and 3, B 2, c 4, the byte E9 5 and the NUL 6, which a search for 0
  // finds.
  const char* text = "a.B.c\xE9";
  EXPECT_EQ(GKStrChr(text, '.'), text + 1);
  EXPECT_EQ(GKStrRChr(text, '.'), text + 3);
  EXPECT_EQ(GKStrChr(text, 'b'), nullptr);
  EXPECT_EQ(GKStrIChr(text, 'b'), text + 2);
  EXPECT_EQ(GKStrIChr(text, 'C'), text + 4);
  EXPECT_EQ(GKStrChr(text, 0xE9), text + 5);
  EXPECT_EQ(GKStrChr(text, static_cast<char>(0xE9)), text + 5);  // a signed char finds the same byte
  EXPECT_EQ(GKStrRChr(text, 'x'), nullptr);
  EXPECT_EQ(GKStrChr(text, 0), text + 6);
  EXPECT_EQ(GKStrChr(static_cast<const char*>(nullptr), 'a'), nullptr);
  EXPECT_EQ(GKStrIChr(static_cast<const char*>(nullptr), 'a'), nullptr);
  EXPECT_EQ(GKStrRChr(static_cast<const char*>(nullptr), 'a'), nullptr);

  char writable[] = "x\\y\\z";
  // A writable text gives a writable pointer, so the last part can be cut off in place.
  char* last = GKStrRChr(writable, '\\');
  *last = 0;
  EXPECT_STREQ(writable, "x\\y");
}

TEST(StringAtoi, Table) {
  struct Case {
    const char* text;
    int32_t value;
  };
  // Control bytes and bytes from 0x80 up are skipped like blanks before the number. A minus is
  // taken once and a plus not at all, so "+5" and "--5" give 0. Overflow keeps the low 32 bits:
  // 4294967297 is 2^32 + 1 and gives 1.
  const Case cases[] = {
      {"  -42x", -42},
      {"+5", 0},
      {"\xA0" "7", 7},
      {"\x80\xFF-3", -3},
      {"\x01\x1F\t 12", 12},
      {"12 34", 12},
      {"--5", 0},
      {"-", 0},
      {"", 0},
      {nullptr, 0},
      {"007", 7},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"2147483648", INT32_MIN},  // beyond 32 bits the value wraps
      {"4294967297", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(GKAtoi(c.text), c.value) << (c.text ? c.text : "(null)");
}

}  // namespace
