// Code page 1252 <-> UTF-8 and its case mapping.
#include <gtest/gtest.h>

#include <string>

#include "pf/base.h"

namespace {

TEST(CodePage, EveryByteRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    std::string back;
    ASSERT_TRUE(pf::FromUtf8Strict(pf::ToUtf8(one), back)) << "byte " << b;
    EXPECT_EQ(back, one) << "byte " << b;
  }
}

TEST(CodePage, KnownCharacters) {
  struct Case {
    const char* cp1252;
    const char* utf8;
  } cases[] = {
      {"Ex\xE9" "cution", "Ex\xC3\xA9" "cution"},
      {"\x80", "\xE2\x82\xAC"},              // euro
      {"\x9C" "uvre", "\xC5\x93uvre"},       // oe ligature
      {"\x92", "\xE2\x80\x99"},              // right single quote
      {"\x81", "\xC2\x81"},                  // undefined in 1252: the C1 control
      {"\xFF", "\xC3\xBF"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pf::ToUtf8(c.cp1252), c.utf8) << c.utf8;
    EXPECT_EQ(pf::FromUtf8(c.utf8), c.cp1252) << c.utf8;
  }
}

TEST(CodePage, UnrepresentableAndMalformed) {
  struct Case {
    const char* utf8;
    char replacement;
    const char* expected;
  } cases[] = {
      {"a\xE4\xB8\xAD" "b", '?', "a?b"},    // a CJK character
      {"a\xE4\xB8\xAD" "b", '\0', "ab"},    // dropped (WM_CHAR)
      {"\xF0\x9F\x98\x80", '#', "#"},       // outside the BMP
      {"x\xC3", '?', "x?"},                 // truncated sequence
      {"\xC0\xAF", '?', "??"},              // overlong
      {"\xED\xA0\x80", '?', "???"},         // surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(pf::FromUtf8(c.utf8, c.replacement), c.expected) << c.utf8;
  std::string out;
  EXPECT_FALSE(pf::FromUtf8Strict("a\xE4\xB8\xAD", out));
}

TEST(CodePage, DecodeOneCharacter) {
  struct Case {
    const char* utf8;
    size_t length;  // 0: malformed
    uint32_t codePoint;
  } cases[] = {
      {"A", 1, 0x41},
      {"\xC3\xA9", 2, 0xE9},
      {"\xE2\x82\xAC", 3, 0x20AC},
      {"\xF0\x9F\x98\x80", 4, 0x1F600},
      {"\xC3", 0, 0},              // cut short
      {"\xC3(", 0, 0},             // not a continuation byte
      {"\xC0\xAF", 0, 0},          // overlong
      {"\xED\xA0\x80", 0, 0},      // surrogate
      {"\xF4\x90\x80\x80", 0, 0},  // beyond U+10FFFF
      {"\x80", 0, 0},              // a lone continuation byte
  };
  for (const Case& c : cases) {
    uint32_t cp = 0;
    EXPECT_EQ(pf::DecodeUtf8(c.utf8, 0, cp), c.length) << c.utf8;
    if (c.length) {
      EXPECT_EQ(cp, c.codePoint) << c.utf8;
    }
  }
  uint32_t cp = 0;
  EXPECT_EQ(pf::DecodeUtf8("ab\xC3\xA9", 2, cp), 2u);  // from the middle of a text
  EXPECT_EQ(cp, 0xE9u);
}

TEST(CodePage, CaseMapping) {
  EXPECT_EQ(pf::ToUpper1252('a'), 'A');
  EXPECT_EQ(pf::ToUpper1252(0xE9), 0xC9);  // é É
  EXPECT_EQ(pf::ToUpper1252(0x9C), 0x8C);  // œ Œ
  EXPECT_EQ(pf::ToUpper1252(0xFF), 0x9F);  // ÿ Ÿ
  EXPECT_EQ(pf::ToUpper1252(0xF7), 0xF7);  // division sign stays
  EXPECT_EQ(pf::ToUpper1252(0xDF), 0xDF);  // sharp s has no capital here
  for (int c = 0; c < 256; ++c) {
    auto u = pf::ToUpper1252(static_cast<unsigned char>(c));
    if (u != c) {
      EXPECT_EQ(pf::ToLower1252(u), c) << c;
    }
  }
  EXPECT_TRUE(pf::EqualNoCase1252("PART12.GKA", "Part12.gka"));
  EXPECT_TRUE(pf::EqualNoCase1252("\xC9t\xC9", "\xE9t\xE9"));
  EXPECT_FALSE(pf::EqualNoCase1252("Blimbles.sav", "Blimbles.sa"));
}

TEST(CriticalSection, IsReentrant) {
  pf::CriticalSection cs;
  cs.Enter();
  EXPECT_TRUE(cs.TryEnter());
  cs.Leave();
  cs.Leave();
}

}  // namespace
