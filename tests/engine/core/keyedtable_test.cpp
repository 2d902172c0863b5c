/*
 * Tests the string tables, which map ids to texts under a table number, and the directory
 * listings. The table tests go from adding, finding and removing texts to the limit on tables,
 * then to saving and loading, with damaged files among the inputs. The listing tests build a small
 * folder tree and compare whole lists, order included. One directory list can be held at a time,
 * so each must be freed before the next is asked for.
 */
#include "engine/core/keyedtable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/chunkfile.h"
#include "engine/core/dirlist.h"
#include "engine/core/format.h"
#include "engine/core/memory.h"
#include "tests/engine/core/files_env.h"

namespace {

// Copies the texts out and frees the array, which belongs to the caller. An empty table gives
// null, which the loop takes as no texts.
std::vector<std::string> All(uint32_t table) {
  std::vector<std::string> out;
  const char** all = GKStringTableGetAll(table);
  for (const char** t = all; t && *t; ++t) out.emplace_back(*t);
  GKFree(all);
  return out;
}

// Copies without freeing: the list stays held until GKFreeDirectoryList.
std::vector<std::string> List(const char** list) {
  std::vector<std::string> out;
  for (const char** t = list; t && *t; ++t) out.emplace_back(*t);
  return out;
}

class KeyedTableTest : public FilesTest {};

TEST_F(KeyedTableTest, IdsAndTexts) {
  EXPECT_EQ(GKStringTableAdd(100, 0, "Parts.gkv"), 1u);
  EXPECT_EQ(GKStringTableAdd(100, 0, "Parts.gkv"), 1u);
  EXPECT_EQ(GKStringTableAdd(100, 0, "PARTS.GKV"), 1u);  // ignoring case
  EXPECT_EQ(GKStringTableAdd(100, 2, "b"), 2u);
  EXPECT_EQ(GKStringTableAdd(100, 4, "d"), 4u);
  // Ids 1, 2 and 4 are taken, so the search for a free id gives 3, and the next one 5.
  EXPECT_EQ(GKStringTableAdd(100, 0, "c"), 3u);  // the smallest free id
  EXPECT_EQ(GKStringTableAdd(100, 0, "e"), 5u);
  GKLastError = 0;
  // An id that holds another text is refused and keeps its text. The same text in another case, as
  // with "D" below, is no conflict and gives the id back.
  EXPECT_EQ(GKStringTableAdd(100, 4, "other"), 0u);
  EXPECT_EQ(GKLastError, GK_ERR_STRING_ID_USED);
  EXPECT_EQ(GKStringTableAdd(100, 4, "D"), 4u);
  EXPECT_EQ(All(100), (std::vector<std::string>{"Parts.gkv", "b", "c", "d", "e"}));
  // Not the plain number of texts: ids 1 to 5 are in use and the result is 6, yet an empty table
  // gives 0.
  EXPECT_EQ(GKStringTableCount(100), 6);
  EXPECT_STREQ(GKStringTableGet(100, 3), "c");
  EXPECT_EQ(GKStringTableFind(100, "parts.GKV"), 1u);
  EXPECT_EQ(GKStringTableFind(100, "zz"), 0u);
  // With both an id and a text given, both must match. Id 0 removes by text alone, and a null text
  // removes by id alone.
  EXPECT_EQ(GKStringTableRemove(100, 3, "x"), 0);
  EXPECT_EQ(GKStringTableRemove(100, 3, "C"), 1);
  EXPECT_EQ(GKStringTableRemove(100, 0, "e"), 1);
  EXPECT_EQ(GKStringTableRemove(100, 2, nullptr), 1);
  EXPECT_EQ(GKStringTableGet(100, 2), nullptr);
  // Ids 1 and 4 are left by now, and Clear returns how many texts it dropped.
  EXPECT_EQ(GKStringTableClear(100), 2);
  EXPECT_EQ(GKStringTableCount(100), 0);
  EXPECT_EQ(GKStringTableGetAll(100), nullptr);
  EXPECT_EQ(GKStringTableAdd(0, 0, "x"), 0u);
  EXPECT_EQ(GKStringTableAdd(100, 0, nullptr), 0u);
}

TEST_F(KeyedTableTest, BlockSizesAndLongTexts) {
  const std::string texts[] = {"", "twelve chars", "thirteen char", "twenty characters!!!", "twenty-one characters",
                               std::string(600, 'L')};
  for (const std::string& t : texts) EXPECT_NE(GKStringTableAdd(200, 0, t.c_str()), 0u) << t.size();
  for (const std::string& t : texts) EXPECT_STREQ(GKStringTableGet(200, GKStringTableFind(200, t.c_str())), t.c_str());
  // Id 0 looks the entry up by its text. The kind follows the length: 12 characters still give
  // kind 0, 13 give kind 1 and 21 give kind 2.
  EXPECT_EQ(GKStringTableFindEntry(200, 0, "twelve chars")->kind, 0);
  EXPECT_EQ(GKStringTableFindEntry(200, 0, "thirteen char")->kind, 1);
  EXPECT_EQ(GKStringTableFindEntry(200, 0, "twenty-one characters")->kind, 2);
  // Many entries, and removals giving blocks back.
  for (int i = 0; i < 1000; ++i) GKStringTableAdd(201, 0, GKFormat("n%d", i));
  EXPECT_EQ(GKStringTableCount(201), 1001);
  for (int i = 0; i < 1000; i += 2) GKStringTableRemove(201, 0, GKFormat("n%d", i));
  // "n0" had id 1 and was the first one removed, so 1 is the smallest free id again.
  EXPECT_EQ(GKStringTableAdd(201, 0, "again"), 1u);
}

TEST_F(KeyedTableTest, SixteenTablesAtMost) {
  for (uint32_t t = 1; t <= 16; ++t) ASSERT_EQ(GKStringTableAdd(t, 0, "x"), 1u) << t;
  GKLastError = 0;
  EXPECT_EQ(GKStringTableAdd(17, 0, "x"), 0u);
  EXPECT_EQ(GKLastError, GK_ERR_NO_STRING_SLOT);
  // Clearing a table gives its slot back, so table 17, refused just before, now fits.
  GKStringTableClear(3);
  EXPECT_EQ(GKStringTableAdd(17, 0, "x"), 1u);
}

TEST_F(KeyedTableTest, FileForm) {
  GKStringTableAdd(300, 1, "one");
  GKStringTableAdd(300, 7, "seven");
  GKStringTableAdd(300, 70000, "too big an id");
  GKStringTableAdd(300, 8, std::string(512, 'x').c_str());  // too long for the file form
  {
    GKBFile f("t.bin", "wb");
    // Two of the four texts are written: 70000 does not fit the 16-bit id of the file form, and
    // 512 characters are one over its limit. The block around the writer closes the file before it
    // is read.
    EXPECT_EQ(GKStringTableSave(300, &f, "STR:"), 2);
  }
  GKStringTableAdd(301, 7, "taken");
  GKBFile f("t.bin", "rb");
  EXPECT_EQ(GKStringTableLoad(301, &f, "STR:"), 1);  // id 7 holds another text: skipped
  EXPECT_EQ(All(301), (std::vector<std::string>{"one", "taken"}));

  using files_fixture::ByteWriter;
  // These files have no tag, so they start with the 16-bit count; each entry is a 16-bit id and a
  // text ending in NUL. Loading keeps the whole entries before the damage and drops the rest:
  // after the 600-character text even the sound "b" is not loaded.
  const struct {
    const char* name;
    ByteWriter bytes;
    std::vector<std::string> loaded;
  } cases[] = {
      {"count beyond the entries", ByteWriter().U16(5).U16(1).Text("a").U16(2).Text("b"), {"a", "b"}},
      {"text without its NUL", ByteWriter().U16(2).U16(1).Text("a").U16(2).Raw("bbb", 3), {"a"}},
      {"text longer than 511", ByteWriter().U16(2).U16(1).Raw(std::string(600, 'y')).U8(0).U16(2).Text("b"), {}},
      {"id cut in half", ByteWriter().U16(2).U16(1).Text("a").U8(9), {"a"}},
      {"id 0 takes a free id", ByteWriter().U16(2).U16(0).Text("a").U16(0).Text("b"), {"a", "b"}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(files_fixture::WriteFile("C:\\Work\\t.bin", c.bytes.Data()));
    GKFile g("t.bin", "rb");
    GKStringTableClear(302);
    GKStringTableLoad(302, &g, nullptr);
    EXPECT_EQ(All(302), c.loaded) << c.name;
  }
}

class DirectoryTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    ASSERT_TRUE(files_fixture::MakeFolder("C:\\Work\\Saves"));
    ASSERT_TRUE(files_fixture::MakeFolder("C:\\Work\\.hidden"));
    // The names mix upper and lower case, one has no extension, and two differ from
    // "Blimbles*.SAV" only in case or digits, to try matching and ordering. The .hidden folder
    // must appear in no list.
    for (const char* name : {"a.txt", "b.dat", "README", "blimbles01.sav", "Blimbles.SAV", "1st.txt"})
      ASSERT_TRUE(files_fixture::WriteFile(std::string("C:\\Work\\") + name, std::string("x")));
  }
  // The list outlives the test body, and one left held would make the next test's listing return
  // null.
  void TearDown() override {
    GKFreeDirectoryList();
    FilesTest::TearDown();
  }
};

TEST_F(DirectoryTest, ListingsAndOrders) {
  // Under 0x21 b.dat comes before a.txt while 1st.txt still comes before a.txt; ordering by
  // extension gives both, ordering by name does not. A null pattern takes all files, README too.
  const struct {
    const char* pattern;
    uint32_t flags;
    std::vector<std::string> expected;
  } cases[] = {
      {"*.txt", 0x11, {"<..>", "<Saves>", "1st.txt", "a.txt"}},  // folders are listed first and stay so
      {"*.txt", 0x21, {"<Saves>", "<..>", "1st.txt", "a.txt"}},
      {"?.*", 0x21, {"<Saves>", "<..>", "b.dat", "a.txt"}},
      {"Blimbles*.SAV", 0x18, {"Blimbles.SAV", "blimbles01.sav"}},
      {nullptr, 0x10, {"1st.txt", "a.txt", "b.dat", "Blimbles.SAV", "blimbles01.sav", "README"}},
      {"*.none", 0x01, {"<..>", "<Saves>"}},
  };
  for (const auto& c : cases) {
    const char** list = GKListDirectory("C:\\Work", c.pattern, c.flags);
    EXPECT_EQ(List(list), c.expected) << (c.pattern ? c.pattern : "null") << " " << c.flags;
    GKFreeDirectoryList();
  }
  // A drive root has no "<..>"; an empty folder is the current folder.
  EXPECT_EQ(List(GKListDirectory("C:\\", "*.none", 0x01)), (std::vector<std::string>{"<Blimbles>", "<Temp>", "<Windows>", "<Work>"}));
  GKFreeDirectoryList();
  EXPECT_EQ(List(GKListDirectory("", "a.*", 0)), (std::vector<std::string>{"a.txt"}));
}

TEST_F(DirectoryTest, AHeldListBlocksTheNext) {
  const char** first = GKListDirectory("C:\\Work", "*.txt", 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GKListDirectory("C:\\Work", "*.dat", 0), nullptr);
  // The refused call must leave the held list as it was.
  EXPECT_EQ(List(first), (std::vector<std::string>{"1st.txt", "a.txt"}));
  GKFreeDirectoryList();
  EXPECT_EQ(List(GKListDirectory("C:\\Work", "*.dat", 0)), (std::vector<std::string>{"b.dat"}));
  GKFreeDirectoryList();
  // Nothing is held here, so this null comes from the missing folder.
  EXPECT_EQ(GKListDirectory("C:\\Missing", nullptr, 0), nullptr);
}

}  // namespace
