// The builder's JSON sources: values keep their line and members their file
// order, "//" comments are taken, and every fault names the file and line.
#include <gtest/gtest.h>

#include <string>

#include "tools/builder/source.h"

namespace {

using builder::Json;
using builder::JsonDocument;
using builder::SourceError;

TEST(BuilderJson, ValuesKeepTheirLinesAndMembersTheirOrder) {
  const std::string text =
      "// a comment line\n"
      "{\n"
      "  \"zeta\": 1,  // after a value\n"
      "  \"alpha\": [2.5, -3,\n"
      "            true, null],\n"
      "  \"mid\": {\"s\": \"caf\\u00e9 \xC3\xA9t\xC3\xA9\"}\n"
      "}\n";
  const auto doc = JsonDocument::Parse(text, "f.json");
  const Json& root = doc->Root();
  EXPECT_EQ(root.line(), 2);
  EXPECT_EQ(root.file(), "f.json");
  ASSERT_EQ(root.Members().size(), 3u);
  // The keys are not in alphabetical order in the text, so a sorted container would fail here.
  EXPECT_EQ(root.Members()[0].first, "zeta");
  EXPECT_EQ(root.Members()[1].first, "alpha");
  EXPECT_EQ(root.Members()[2].first, "mid");
  EXPECT_EQ(root.GetInt("zeta", 0, 9), 1);
  EXPECT_EQ(root.Get("zeta").line(), 3);
  const auto& items = root.Get("alpha").Items();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_DOUBLE_EQ(items[0].Number(), 2.5);
  // The two arguments are the inclusive bounds of the accepted range; the same integer can also be
  // read as a Number.
  EXPECT_EQ(items[1].Int(-5, 5), -3);
  EXPECT_DOUBLE_EQ(items[1].Number(), -3.0);
  EXPECT_TRUE(items[2].Bool());
  EXPECT_TRUE(items[3].IsNull());
  EXPECT_EQ(items[2].line(), 5);
  const Json& s = root.Get("mid").Get("s");
  EXPECT_EQ(s.line(), 6);
  EXPECT_EQ(s.Str(), "caf\xC3\xA9 \xC3\xA9t\xC3\xA9");
  // Str keeps UTF-8, where the accented letter takes two bytes, C3 A9; Text gives Windows-1252,
  // where it is the single byte E9.
  EXPECT_EQ(s.Text(), "caf\xE9 \xE9t\xE9");
  // The last argument is the value returned for an absent key.
  EXPECT_EQ(root.GetInt("missing", 0, 9, 7), 7);
}

TEST(BuilderJson, FaultsNameTheFileAndLine) {
  // Must outlive the case table, which keeps only a pointer to its characters.
  const std::string deep(200, '[');
  struct Case {
    const char* text;
    int line;
    const char* message;
  } cases[] = {
      {"{\"a\": 1\n \"b\": 2}", 2, "Missing ',' or '}'"},
      {"{\"a\": 1,\n \"a\": 2}", 2, "Duplicate key"},
      {"{\r\n\"a\": 1,\r\n\"b\": \"\xC3(\"}", 3, "not UTF-8 text"},  // CR LF line ends
      {"{\r\n\"a\": 1\r\"b\": 2}", 3, "Missing ',' or '}'"},   // and a lone CR
      {"[1,\n 2,\n]", 3, ""},  // a trailing comma
      {"{\"a\": \"one\ntwo\"}", 1, "runs past the end of its line"},
      {"{\"a\":\n \"tab\there\"}", 2, "a control character"},
      {"{\n\"a\": \"\xC3(\"}", 2, "not UTF-8 text"},
      {"{\n\"a\": \"\xED\xA0\x80\"}", 2, "not UTF-8 text"},     // a surrogate written out
      {"{\n\"a\": \"\\udc00\"}", 2, "not UTF-8 text"},          // a lone low surrogate
      {"\n\"\\ud800\"", 2, "surrogate"},                        // a lone high one
      {"{\"\xC3(\": 1}", 1, "not UTF-8 text"},                  // in a key
      {"[0,\n 99999999999999999999]", 2, "an integer out of range"},
      {"[0,\n 18446744073709551615]", 2, "an integer out of range"},
      {"[0,\n 1e999]", 2, "is not a number"},
      {"{} {}", 1, "Extra non-whitespace"},
      {"{\"a\": 'x'}", 1, ""},  // single quotes
      {"", 1, ""},
      {deep.c_str(), 0, "nested too deeply"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      JsonDocument::Parse(c.text, "f.json");
      // Reached only when Parse accepts the text. The failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << "taken";
    } catch (const SourceError& e) {
      EXPECT_EQ(e.File(), "f.json");
      EXPECT_EQ(e.Line(), c.line) << e.what();
      const std::string where = c.line ? "f.json:" + std::to_string(c.line) + ": " : "f.json: ";
      // Searching backwards from position 0 can match only at the start, so this tests a prefix
      // such as "f.json:2: ".
      EXPECT_EQ(std::string(e.what()).rfind(where, 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// The document itself parses; each fault comes from the read that follows. A missing key is
// reported at the line of its object, 1, but an unknown key at its own line, 4.
TEST(BuilderJson, ValuesOfTheWrongKindAreRefusedWhereTheyStand) {
  const auto doc = JsonDocument::Parse("{\"n\": 1.5,\n \"i\": 300,\n \"s\": \"\xE2\x86\x92\",\n \"x\": 0}", "g.json");
  const Json& root = doc->Root();
  struct Case {
    // The lambdas capture nothing, so they convert to plain function pointers.
    void (*read)(const Json&);
    int line;
    const char* message;
  } cases[] = {
      {[](const Json& r) { r.Get("n").Int(0, 9); }, 1, "an integer is needed here"},
      {[](const Json& r) { r.GetInt("i", 0, 255); }, 2, "300 is outside 0..255"},
      {[](const Json& r) { r.Get("s").Text(); }, 3, "has no Windows-1252 character"},
      {[](const Json& r) { r.Get("i").Str(); }, 2, "a string is needed here"},
      {[](const Json& r) { r.Get("nope"); }, 1, "\"nope\" is missing"},
      {[](const Json& r) { r.AllowKeys({"n", "i", "s"}); }, 4, "unknown key \"x\""},
  };
  for (const Case& c : cases) {
    try {
      c.read(root);
      ADD_FAILURE() << c.message;
    } catch (const SourceError& e) {
      EXPECT_EQ(e.Line(), c.line) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
