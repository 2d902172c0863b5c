/*
 * Checks text tables: files of CR-ended lines that are loaded under a first id, so that each line
 * answers to its own id. A test writes the table under C:\Work, loads it by its bare name and then
 * asks for ids through the global GK calls, which pick the table themselves. Loaded tables are
 * shared state: a repeated load adds a use, and an overlapping table hides ids of the older one.
 */
#include "engine/core/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pf/process.h"
#include "tests/engine/core/files_env.h"

namespace {

std::string Show(const char* text) { return text ? text : "(null)"; }

class TextTest : public FilesTest {
 protected:
  // Each call overwrites the file of that name, so two tables that are to live side by side need
  // different names.
  GKText* Load(const std::string& bytes, int32_t first, uint32_t flags = 0, const char* name = "t.gkt") {
    EXPECT_TRUE(files_fixture::WriteFile(std::string("C:\\Work\\") + name, bytes));
    return GKLoadText(first, name, flags);
  }
};

TEST_F(TextTest, LineEndsAndIds) {
  for (const char* eol : {"\r\n", "\r"}) {
    // The tail has no CR and so gets no id: the count stays 3, and 503 is already outside 500 to
    // 502.
    GKText* t = Load(files_fixture::TextTable({"alpha", "beta", "gamma"}, eol) + "after the last CR", 500);
    ASSERT_NE(t, nullptr) << eol;
    EXPECT_EQ(t->GetCount(), 3);
    EXPECT_EQ(Show(GKGetText(500)), "alpha");
    EXPECT_EQ(Show(GKGetText(502)), "gamma");
    EXPECT_EQ(Show(GKGetText(503)), "(null)");
    EXPECT_EQ(Show(GKGetText(499)), "(null)");
    // An id inside the table will do here, not just its first one.
    EXPECT_EQ(GKGetTextCount(501), 3);
    EXPECT_EQ(GKUnloadText(500), 1);
    EXPECT_EQ(GKGetText(500), nullptr);
  }
}

TEST_F(TextTest, StringsAreCountedByTheirCRs) {
  // A NUL byte inside a line does not make a string of its own.
  GKText* t = Load(std::string("a\0b\r\nc\r\n", 7), 1);
  // The explicit length keeps the bytes after the NUL and leaves out the final LF. The second CR
  // alone ends "c", so the count is 2.
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetCount(), 2);
  EXPECT_EQ(Show(GKGetText(1)), "a");
  EXPECT_EQ(Show(GKGetText(2)), "c");
  EXPECT_EQ(GKGetText(3), nullptr);
}

TEST_F(TextTest, Escapes) {
  const std::string file = files_fixture::EscapesTable();
  const struct {
    uint32_t flags;
    const char* lines[6];
  } cases[] = {
      {0, {"one\ntwo", "cr\nhere", "back\\slash q", "joined line", "strayLF", ""}},
      {GK_TEXT_KEEP_BACKSLASHES, {"one\\ntwo", "cr\\rhere", "back\\\\slash \\q", "joined \\", "line", "strayLF"}},
  };
  // Kept backslashes do not join lines: "joined \" and "line" take two ids, so "strayLF" moves
  // from id 14 to 15.
  for (const auto& c : cases) {
    ASSERT_NE(Load(file, 10, c.flags), nullptr);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Show(GKGetText(10 + i)), c.lines[i]) << c.flags << " " << i;
    // The next round loads the same t.gkt with other flags; a table still loaded would only gain a
    // use and keep its old strings.
    GKUnloadAllTexts();
    GKResetResources();
  }
}

TEST_F(TextTest, SharedLoadsCountUses) {
  GKText* t = Load(files_fixture::TextTable({"x"}), 100);
  EXPECT_EQ(GKLoadText(900, "T.GKT", 0), t);  // the same file: one more use, first id kept
  EXPECT_EQ(GKLoadText(100, "C:\\Work\\t.gkt", 0), t);
  EXPECT_EQ(t->GetUseCount(), 3);
  EXPECT_EQ(t->GetFirstId(), 100);
  // Three uses are open, so two unloads return 0 and the third, which frees the table, returns 1.
  // A further unload finds nothing and returns 0 again.
  EXPECT_EQ(GKUnloadText(100), 0);
  EXPECT_EQ(GKUnloadText(100), 0);
  EXPECT_EQ(Show(GKGetText(100)), "x");
  EXPECT_EQ(GKUnloadText(100), 1);
  EXPECT_EQ(GKGetText(100), nullptr);
  EXPECT_EQ(GKUnloadText(100), 0);
  EXPECT_EQ(GKLoadText(1, "missing.gkt", 0), nullptr);
}

TEST_F(TextTest, TheNewestTableWinsInAnOverlap) {
  Load(files_fixture::TextTable({"a0", "a1", "a2"}), 10, 0, "a.gkt");
  Load(files_fixture::TextTable({"b0", "b1"}), 11, 0, "b.gkt");
  EXPECT_EQ(Show(GKGetText(10)), "a0");
  EXPECT_EQ(Show(GKGetText(11)), "b0");
  EXPECT_EQ(Show(GKGetText(12)), "b1");
  // Id 11 lies in both tables; the newest one, b, is unloaded, and a's own line for 12 shows
  // again.
  GKUnloadText(11);
  EXPECT_EQ(Show(GKGetText(12)), "a2");
}

TEST_F(TextTest, Sections) {
  Load(files_fixture::SectionsTable("\r"), 10);
  // The result is the id after the marker line: the second '#' stands at 13, which gives 14.
  EXPECT_EQ(GKFindTextSection(10, '#', 2), 14);
  EXPECT_EQ(GKFindTextSection(10, '#', 1), 11);
  EXPECT_EQ(GKFindTextSection(10, '#', 0), 11);
  EXPECT_EQ(GKFindTextSection(12, '#', 1), 14);  // from the line before 12
  EXPECT_EQ(GKFindTextSection(10, '!', 1), 16);
  EXPECT_EQ(GKFindTextSection(10, '#', 3), 0);
  EXPECT_EQ(GKGetTextSectionLength(11), 2);
  EXPECT_EQ(GKGetTextSectionLength(10), 7);  // the first id: the whole table
  // The last section runs to the table's end and no further, so stepping through
  // it never leaves the table.
  EXPECT_EQ(GKGetTextSectionLength(16), 1);
  EXPECT_EQ(GKGetTextSectionLength(14), 3);  // '#' ends it; '!C' does not
  EXPECT_EQ(GKFindTextSection(99, '#', 1), 0);
  EXPECT_EQ(GKGetTextSectionLength(99), 0);
}

// The section calls find by index what a scan of the lines finds: every start id,
// every n, markers that are there, missing, empty lines (byte 0) and high bytes.
TEST_F(TextTest, SectionsFoundAsAScanFindsThem) {
  std::vector<std::string> lines;
  for (int i = 0; i < 120; ++i)
    lines.push_back(i % 7 == 0 ? "#g" : i % 11 == 0 ? "!h" : i % 13 == 0 ? "" : i % 17 == 0 ? "\xE9" : "x");
  lines[40] = "\xE9t\xE9";
  Load(files_fixture::TextTable(lines), 1000);
  const int32_t count = static_cast<int32_t>(lines.size());
  // Unsigned, so that 0xE9 compares as 233 and not as a negative char; an empty line gives its
  // NUL, 0.
  auto first = [&](int32_t k) { return static_cast<unsigned char>(lines[static_cast<size_t>(k)].c_str()[0]); };
  // 0x1E9 must act as 0xE9, since the marker is cut to a byte; 'q' starts no line and must give 0.
  for (int marker : {int{'#'}, int{'!'}, 0, 0xE9, 0x1E9, int{'q'}}) {
    for (int32_t id = 1000; id < 1000 + count; ++id) {
      for (int32_t n = 0; n <= 4; ++n) {
        int32_t want = 0, hits = 0;
        for (int32_t k = id == 1000 ? 0 : id - 1001; k < count && !want; ++k)
          if (first(k) == static_cast<unsigned char>(marker) && ++hits == std::max(n, 1)) want = 1000 + k + 1;
        ASSERT_EQ(GKFindTextSection(id, marker, n), want) << id << " " << marker << " " << n;
      }
    }
  }
  for (int32_t id = 1001; id < 1000 + count; ++id) {
    int32_t want = 0;
    for (int32_t k = id - 1000; k < count && first(k) != first(id - 1001); ++k) ++want;
    ASSERT_EQ(GKGetTextSectionLength(id), want) << id;
  }
}

TEST_F(TextTest, TextsFromVolumesAndEmptyFiles) {
  ASSERT_TRUE(files_fixture::WriteFile("C:\\Data\\System.gkv",
                                       gk_tools::BuildVolume({{"In.gkt", "packed\r\n"}, {"Empty.gkt", ""}})));
  ASSERT_TRUE(GKVolume::Add("C:\\Data\\System.gkv", 0));
  ASSERT_NE(GKLoadText(1, "In.gkt", 0), nullptr);
  EXPECT_EQ(Show(GKGetText(1)), "packed");
  GKText* empty = GKLoadText(50, "Empty.gkt", 0);
  ASSERT_NE(empty, nullptr);
  // An empty file still loads as a table, one without strings.
  EXPECT_EQ(empty->GetCount(), 0);
  EXPECT_EQ(GKGetText(50), nullptr);
}

TEST_F(TextTest, ModuleStringTable) {
  pf::SetModuleStrings({{60000, "Caption"}, {60001, "two\\nlines \\x"}, {60005, ""}});
  GKText* t = GKLoadText(60000, pf::fs::ModuleFileName().c_str(), 0);  // as start-up loads it
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->IsModule());
  EXPECT_EQ(Show(GKGetText(60000)), "Caption");
  EXPECT_EQ(Show(GKGetText(60001)), "two\nlines x");
  EXPECT_EQ(Show(GKGetText(60002)), "(null)");
  // The module's table spans 10000 ids whatever strings exist, so 69999 is inside and 70000 is
  // not.
  EXPECT_EQ(GKGetTextCount(69999), 10000);
  EXPECT_EQ(GKGetTextCount(70000), 0);
  EXPECT_EQ(GKFindTextSection(60000, '#', 1), 0);
  EXPECT_EQ(GKGetTextSectionLength(60001), 0);
  // The same module in another spelling is a second use, which is why two unloads follow.
  EXPECT_EQ(GKLoadText(60000, "c:\\blimbles\\BLIMBLES.EXE", 0), t);
  // Another module name is read as a file, and there is none.
  EXPECT_EQ(GKLoadText(1, "Other.dll", 0), nullptr);
  EXPECT_EQ(GKUnloadText(60000), 0);
  EXPECT_EQ(GKUnloadText(60000), 1);
}

}  // namespace
