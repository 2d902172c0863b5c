/*
 * Checks how names resolve to plain files, to entries inside volume files and to files in folder
 * volumes. The fixture registers volumes in one global list, ordered by priority and then newest
 * first; opening, locating and existence checks walk that list after trying a plain path. Most
 * tests read a file's whole content, which tells which source won. Others add, move, remove or
 * damage volumes and look at the list afterwards, so the order of the calls within a test matters.
 */
#include "engine/core/volume.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "engine/core/file.h"
#include "engine/core/paths.h"
#include "tests/engine/core/files_env.h"

namespace {

using files_fixture::Bytes;
using gk_tools::VolumeEntry;

// The whole content of what a name opens to; "(none)" when it does not open.
std::string Content(const char* name, const char* mode = "rb", bool* entry = nullptr) {
  GKFile f;
  // A failed open leaves *entry untouched, and "(none)" stays apart from the empty string that a
  // new or empty file gives.
  if (!f.Open(name, mode)) return "(none)";
  if (entry) *entry = f.IsEntry();
  std::string s(static_cast<size_t>(f.GetSize()), '\0');
  f.Read(s.data(), static_cast<int32_t>(s.size()));
  return s;
}

TEST(VolumeHash, Examples) {
  // Places 0 to 3 of the 24-byte table are used, each holding 1, so the results differ only
  // through the name.
  const uint8_t index[4] = {0, 1, 2, 3};
  uint8_t ones[24], full[24];
  for (int i = 0; i < 24; ++i) ones[i] = 1, full[i] = 255;
  // The two high bytes, 0x41 and 0x42, are 'A' and 'B': the name is raised to upper case first.
  // Folder, drive and "volume|" prefixes drop out, so the next four calls give the same value.
  EXPECT_EQ(GKVolumeHash("ab", index, ones), 0x41420189u);
  EXPECT_EQ(GKVolumeHash("AB", index, ones), 0x41420189u);
  EXPECT_EQ(GKVolumeHash("Data\\ab", index, ones), 0x41420189u);
  EXPECT_EQ(GKVolumeHash("C:ab", index, ones), 0x41420189u);
  EXPECT_EQ(GKVolumeHash("x.gkv|ab", index, ones), 0x41420189u);
  EXPECT_EQ(GKVolumeHash("zzz", index, full), 0x5A59E714u);
  // Nothing is left after the backslash, and an empty name hashes to 0.
  EXPECT_EQ(GKVolumeHash("Data\\", index, ones), 0u);
}

class VolumeTest : public FilesTest {
 protected:
  // The same names sit in several places with different contents, so the content read back names
  // the source. Never.txt exists in A.gkv alone.
  void SetUp() override {
    FilesTest::SetUp();
    using files_fixture::WriteFile;
    ASSERT_TRUE(WriteFile("C:\\Work\\Shared.txt", std::string("loose")));
    ASSERT_TRUE(WriteFile("C:\\Data\\High.gkv", gk_tools::BuildVolume({{"Prio.txt", "high"}})));
    ASSERT_TRUE(WriteFile("C:\\Data\\A.gkv", gk_tools::BuildVolume({{"Shared.txt", "A"},
                                                                      {"OnlyA.txt", "A"},
                                                                      {"Both.txt", "A"},
                                                                      {"Prio.txt", "low"},
                                                                      {"Never.txt", "A"}})));
    ASSERT_TRUE(WriteFile("C:\\Data\\B.gkv", gk_tools::BuildVolume({{"Shared.txt", "B"}, {"Both.txt", "B"}})));
    ASSERT_TRUE(files_fixture::MakeFolderVolume("C:\\Folder", {{"FolderOnly.txt", "folder"}}));
    // The list becomes High (5), B (0), A (0), Folder (-1): B was added after A and goes in front
    // of it at equal priority.
    ASSERT_TRUE(GKVolume::Add("C:\\Data\\High.gkv", 5));
    ASSERT_TRUE(GKVolume::Add("C:\\Data\\A.gkv", 0));
    ASSERT_TRUE(GKVolume::Add("C:\\Data\\B.gkv", 0));
    ASSERT_TRUE(GKVolume::Add("C:\\Folder", -1));
  }
};

TEST_F(VolumeTest, SearchOrder) {
  const struct {
    const char* name;
    const char* expected;
  } cases[] = {
      {"Shared.txt", "loose"},             // a plain path first
      {"SHARED.TXT", "loose"},             // names match whatever their case
      {"Both.txt", "B"},                   // newest first among equal priorities
      {"bOTH.txt", "B"},
      {"Prio.txt", "high"},                // the higher priority first
      {"OnlyA.txt", "A"},
      {"Data\\OnlyA.txt", "A"},            // volumes know the last part only
      {"C:\\Elsewhere\\onlya.TXT", "A"},
      {"FolderOnly.txt", "folder"},        // a folder volume
      {"foldeRONLY.txt", "folder"},
      {"Missing.txt", "(none)"},
      {"OnlyA.txt\\", "(none)"},           // an empty last part matches nothing
      {"", "(none)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Content(c.name), c.expected) << c.name;
  bool entry = false;
  EXPECT_EQ(Content("Both.txt", "rb", &entry), "B");
  EXPECT_TRUE(entry);
  EXPECT_EQ(Content("FolderOnly.txt", "rb", &entry), "folder");
  EXPECT_FALSE(entry);  // a folder volume gives a plain file
}

TEST_F(VolumeTest, WritingModesNeverLookIntoVolumes) {
  // The "r+" modes need an existing plain file and find none, though A.gkv has the name;
  // upper-case mode letters are refused.
  for (const char* mode : {"r+b", "r+", "WB", "Ab"}) EXPECT_EQ(Content("Never.txt", mode), "(none)") << mode;
  for (const char* mode : {"wb", "ab", "a+b", "w"}) {
    // Starts as true, so a false afterwards must have been written by the open.
    bool entry = true;
    EXPECT_EQ(Content("Never.txt", mode, &entry), "") << mode;  // a new plain file
    EXPECT_FALSE(entry) << mode;
    // The empty plain file would otherwise win over A.gkv in the read after the loop.
    ASSERT_TRUE(GKDeleteFile("Never.txt"));
  }
  EXPECT_EQ(Content("Never.txt"), "A");
}

TEST_F(VolumeTest, ListOrderAndRemoval) {
  std::string order;
  for (GKVolume* v = GKFirstVolume(); v; v = v->GetNext()) order += std::string(GKGetFileName(v->GetPath())) + ";";
  EXPECT_EQ(order, "High.gkv;B.gkv;A.gkv;;");  // the folder volume has no file name
  // Registering again moves a volume and keeps its directory.
  EXPECT_TRUE(GKVolume::Add("c:\\data\\a.GKV", 0));
  EXPECT_EQ(Content("Both.txt"), "B");  // same priority: unchanged
  EXPECT_TRUE(GKVolume::Add("C:\\Data\\A.gkv", 7));
  // The new priority moves A from behind B to the front, so its Both.txt and even its "low"
  // Prio.txt now win.
  EXPECT_EQ(GKFirstVolume()->GetPriority(), 7);
  EXPECT_EQ(Content("Both.txt"), "A");
  EXPECT_EQ(Content("Prio.txt"), "low");
  // The result is the number of volumes removed; no volume has priority 3.
  EXPECT_EQ(GKRemoveVolumes(3), 0);
  EXPECT_EQ(GKRemoveVolumes(7), 1);
  EXPECT_EQ(Content("OnlyA.txt"), "(none)");
  // Just B is left at priority 0. A second registration of A under its old priority would make
  // this 2.
  EXPECT_EQ(GKRemoveVolumes(0), 1);
  EXPECT_EQ(Content("Both.txt"), "(none)");
}

TEST_F(VolumeTest, TheNameCheckRejectsAHashCollision) {
  // "Ghost.txt" has the hash of Stored.txt's entry in Colliding.gkv, but not its name.
  ASSERT_TRUE(files_fixture::WriteFile("C:\\Data\\Colliding.gkv",
                                       files_fixture::CollidingVolume("Stored.txt", "Ghost.txt", "wrong")));
  ASSERT_TRUE(files_fixture::WriteFile("C:\\Data\\Ghost.gkv", gk_tools::BuildVolume({{"Ghost.txt", "right"}})));
  // The colliding volume gets the higher priority, so the search meets its false match first and
  // must go on to Ghost.gkv.
  ASSERT_TRUE(GKVolume::Add("C:\\Data\\Ghost.gkv", 1));
  ASSERT_TRUE(GKVolume::Add("C:\\Data\\Colliding.gkv", 2));
  EXPECT_EQ(Content("Ghost.txt"), "right");
  EXPECT_FALSE(GKFindInVolumes("Ghost.txt", GKFirstVolume(), false) == GKFirstVolume());
}

TEST_F(VolumeTest, NamesLongerThanTheHashBufferAreNotCut) {
  // The hash sees 23 characters; the name check compares the whole name.
  const std::string stored = "ABCDEFGHIJKLMNOPQRSTUVW";  // 23
  ASSERT_TRUE(files_fixture::WriteFile("C:\\Data\\Long.gkv", gk_tools::BuildVolume({{stored, "stored"}})));
  ASSERT_TRUE(GKVolume::Add("C:\\Data\\Long.gkv", 0));
  EXPECT_EQ(Content(stored.c_str()), "stored");
  // The longer name agrees in its first 23 characters and so has the same hash; the comparison of
  // whole names turns it away.
  EXPECT_EQ(Content((stored + "XYZ").c_str()), "(none)");
}

TEST_F(VolumeTest, EntryOffsetsByVersion) {
  ASSERT_TRUE(files_fixture::WriteFile("C:\\Data\\Old.gkv", files_fixture::TinyVolume1999()));
  ASSERT_TRUE(files_fixture::WriteFile("C:\\Data\\New.gkv", files_fixture::TinyVolume2000()));
  ASSERT_TRUE(GKVolume::Add("C:\\Data\\Old.gkv", 0));
  ASSERT_TRUE(GKVolume::Add("C:\\Data\\New.gkv", 0));
  // Filled anew by each search. The later check of offset relies on it still holding the match for
  // Beta.dat.
  GKVolumeMatch match;
  ASSERT_NE(GKFindInVolumes("Short.txt", nullptr, false, &match), nullptr);
  // The distance from an entry to its data is not fixed: 17 bytes here, 28 for Beta.dat below.
  EXPECT_EQ(match.dataStart - match.entryOffset, 17);
  ASSERT_NE(GKFindInVolumes("Beta.dat", nullptr, false, &match), nullptr);
  EXPECT_EQ(match.dataStart - match.entryOffset, 28);
  EXPECT_EQ(Content("Other.txt"), "other");

  std::string path;
  int32_t offset = -1, size = -1;
  ASSERT_TRUE(GKLocateFile("Beta.dat", path, offset, size));
  EXPECT_EQ(path, "C:\\Data\\New.gkv");
  EXPECT_EQ(offset, match.dataStart);
  EXPECT_EQ(size, 100);
  // A file in a folder volume is located as itself: its own path, offset 0 and the full size, 6
  // for "folder".
  ASSERT_TRUE(GKLocateFile("FolderOnly.txt", path, offset, size));
  EXPECT_EQ(path, "C:\\Folder\\FolderOnly.txt");
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(size, 6);
  ASSERT_TRUE(GKLocateFile("shared.txt", path, offset, size));
  // The path carries the name as it was asked for, not the spelling on disk, which is Shared.txt.
  EXPECT_EQ(path, "C:\\Work\\shared.txt");
  EXPECT_EQ(size, 5);
  EXPECT_FALSE(GKLocateFile("Missing.txt", path, offset, size));
}

TEST_F(VolumeTest, OneVolumeByName) {
  // Not registered: registered for the call only.
  ASSERT_TRUE(files_fixture::WriteFile("C:\\Data\\Side.gkv", gk_tools::BuildVolume({{"Part12.par", "side"}})));
  ASSERT_TRUE(files_fixture::WriteFile("C:\\Data\\Other.gkv", gk_tools::BuildVolume({{"Part12.par", "other"}})));
  ASSERT_TRUE(GKVolume::Add("C:\\Data\\Other.gkv", -1));  // another priority -1 volume stays
  EXPECT_EQ(Content("C:\\Data\\Side.gkv|Part12.par"), "side");
  EXPECT_EQ(Content("Part12.par"), "other");
  int count = 0;
  for (GKVolume* v = GKFirstVolume(); v; v = v->GetNext()) ++count;
  // The four volumes of SetUp and Other.gkv; Side.gkv left the list again after its one open.
  EXPECT_EQ(count, 5);
  // Registered: used, and it stays.
  EXPECT_EQ(Content("..\\Data\\A.gkv|OnlyA.txt"), "A");
  EXPECT_EQ(Content("C:\\Data\\A.gkv|Both.txt"), "A");   // from that volume, not the newest
  EXPECT_EQ(Content("C:\\Data\\A.gkv|Prio.txt"), "low");
  EXPECT_EQ(Content("C:\\Data\\B.gkv|OnlyA.txt"), "(none)");
  // The writing modes refuse entries in the "volume|name" form too.
  EXPECT_EQ(Content("C:\\Data\\A.gkv|OnlyA.txt", "ab"), "(none)");
  EXPECT_EQ(Content("C:\\Folder|FolderOnly.txt"), "folder");
  EXPECT_EQ(Content("C:\\Data\\Missing.gkv|OnlyA.txt"), "(none)");
  count = 0;
  for (GKVolume* v = GKFirstVolume(); v; v = v->GetNext()) ++count;
  // Neither the opens through registered volumes nor the failed one through Missing.gkv changed
  // the list.
  EXPECT_EQ(count, 5);
}

TEST_F(VolumeTest, ExistsAndFindFile) {
  EXPECT_TRUE(GKFileExists("OnlyA.txt", false));
  // The second argument limits the check to plain files, so an entry in A.gkv does not count.
  EXPECT_FALSE(GKFileExists("OnlyA.txt", true));
  EXPECT_TRUE(GKFileExists("FolderOnly.txt", false));
  EXPECT_TRUE(GKFileExists("Shared.txt", true));
  EXPECT_TRUE(GKFileExists("*.txt", true));
  EXPECT_FALSE(GKFileExists("Missing.txt", false));

  ASSERT_TRUE(files_fixture::WriteFile("C:\\Blimbles\\Program.dat", std::string("p")));
  ASSERT_TRUE(files_fixture::WriteFile("C:\\Folder\\Program.dat", std::string("f")));
  EXPECT_STREQ(GKFindFile("shared.TXT"), "C:\\Work\\shared.TXT");  // the current folder
  // The file exists in both folders; deleting the nearer one below uncovers the program's copy.
  EXPECT_STREQ(GKFindFile("Program.dat"), "C:\\Folder\\Program.dat");  // a folder volume before the program's
  EXPECT_TRUE(GKDeleteFile("C:\\Folder\\Program.dat"));
  EXPECT_STREQ(GKFindFile("Program.dat"), "C:\\Blimbles\\Program.dat");
  EXPECT_EQ(GKFindFile("OnlyA.txt"), nullptr);  // volumes are not searched
  EXPECT_STREQ(GKFindFile("C:\\Data\\A.gkv"), "C:\\Data\\A.gkv");
  EXPECT_EQ(GKFindFile("C:\\Data\\None.gkv"), nullptr);

  // A.gkv lies in C:\Data, which a bare name does not reach. Parts.gkv below is found because it
  // lies in the program's folder.
  EXPECT_TRUE(GKAddVolume("A.gkv", 0) == false);  // not on the search path
  ASSERT_TRUE(files_fixture::WriteFile("C:\\Blimbles\\Parts.gkv", gk_tools::BuildVolume({{"Part1.par", "p1"}})));
  EXPECT_TRUE(GKAddVolume("Parts.gkv", 0));
  EXPECT_EQ(Content("PART1.PAR"), "p1");
}

TEST_F(VolumeTest, DamagedVolumesAreRefused) {
  Bytes good = gk_tools::BuildVolume({{"a.txt", "aaaa"}, {"b.txt", "bb"}});
  // Copies the good volume and changes one byte, so each such case has a single fault.
  auto with = [&](size_t at, uint8_t v) {
    Bytes b = good;
    b[at] = v;
    return b;
  };
  Bytes farOffset = good;
  // Byte 3 is the highest of the little-endian offset, which puts it at 0x10000000 or beyond.
  farOffset[GK_VOLUME_HEADER_SIZE + 4 + 3] = 0x10;  // the first entry's offset far past the end
  // Twelve bytes are too few for the directory's two entries.
  Bytes truncatedDirectory(good.begin(), good.begin() + GK_VOLUME_HEADER_SIZE + 12);
  // 0xD1 is the low byte of 2001 (0x07D1). Index bytes choose among 24 places, so 23 is the last
  // valid value and 24 the first bad one.
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"magic", with(0, 'X')},
      {"version 2001", with(9, 0xD1)},
      {"index byte 24", with(13, 24)},
      {"index byte 255", with(16, 255)},
      {"offset past the end", farOffset},
      {"short directory", truncatedDirectory},
      {"short header", Bytes(good.begin(), good.begin() + 20)},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(files_fixture::WriteFile("C:\\Data\\Bad.gkv", c.bytes));
    EXPECT_FALSE(GKVolume::Add("C:\\Data\\Bad.gkv", 9)) << c.name;
    // High.gkv is still in front: a refused volume of priority 9 must not stay in the list.
    EXPECT_EQ(GKFirstVolume()->GetPriority(), 5) << c.name;
  }
  // The magic ignores case.
  ASSERT_TRUE(files_fixture::WriteFile("C:\\Data\\Bad.gkv", with(0, 'g')));
  EXPECT_TRUE(GKVolume::Add("C:\\Data\\Bad.gkv", 9));
  // An entry whose data run past the end of the file is not there; the others are.
  Bytes shortData = good;
  // Takes the last byte of the data of b.txt. The volume itself still registers.
  shortData.pop_back();
  ASSERT_TRUE(files_fixture::WriteFile("C:\\Data\\Short.gkv", shortData));
  // Priority 10 puts it before Bad.gkv at 9, which also has a b.txt, so the first volume below is
  // this one.
  ASSERT_TRUE(GKVolume::Add("C:\\Data\\Short.gkv", 10));
  EXPECT_FALSE(GKFirstVolume()->Find("b.txt", nullptr));
  EXPECT_EQ(Content("C:\\Data\\Short.gkv|a.txt"), "aaaa");
  EXPECT_FALSE(GKVolume::Add(nullptr, 0));
  EXPECT_FALSE(GKVolume::Add("", 0));
  EXPECT_FALSE(GKVolume::Add("C:\\Data\\Missing.gkv", 0));
}

TEST_F(VolumeTest, LocatingOnAnotherThreadWhileTheGameThreadSearches) {
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  // Bad results are counted and judged after the join, on the test's own thread. The list itself
  // does not change while both threads search; a wrong path or size would show that they disturb
  // each other's search.
  std::thread timer([&] {
    while (!stop) {
      std::string path;
      int32_t offset = 0, size = 0;
      if (!GKLocateFile("Both.txt", path, offset, size) || path != "C:\\Data\\B.gkv" || size != 1) ++wrong;
    }
  });
  for (int i = 0; i < 300; ++i) {
    EXPECT_TRUE(GKFileExists("Prio.txt", false));
    EXPECT_EQ(Content("OnlyA.txt"), "A");
  }
  // Must come before the join, since the thread loops until it sees the flag.
  stop = true;
  timer.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
