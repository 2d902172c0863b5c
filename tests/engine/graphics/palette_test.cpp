/*
 * Exercises GKPalette through its files, its nearest-colour search, its remap table to display
 * pixels, the system colours and the logical palette built for GDI. Tests write or inspect files
 * directly on the host, while the palette reads and writes them by Windows path. Most start from a
 * ramp whose entries all differ, so a moved or overwritten entry is noticed. The remap table is
 * derived from the entries and the display format, hence the repeated checks that it follows a
 * change of entries.
 */
#include "engine/graphics/palette.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/memory.h"
#include "pf/fs.h"
#include "pf/headless.h"
#include "tests/engine/graphics/graphics_fixture.h"
#include "tests/support/graphics/bytes.h"
#include "tests/support/platform/save_faults.h"

namespace {

class PaletteTest : public GraphicsTest {
 protected:
  // This override hides the base version, so it has to call it: palettes, current buffer and trace
  // would otherwise keep what an earlier test left.
  void SetUp() override {
    GraphicsTest::SetUp();
    pf::headless::Reset();
  }
  static std::string Host(const char* winPath) { return *pf::fs::ToHost(winPath, true); }
  // Binary mode keeps bytes such as 0x0A unchanged on every host. The stream is a temporary, so
  // the file is closed before the palette opens it.
  static void WriteFile(const char* winPath, const std::vector<uint8_t>& bytes) {
    std::ofstream(Host(winPath), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                         static_cast<std::streamsize>(bytes.size()));
  }
  // A file that cannot be opened gives an empty vector, which the size check in the caller then
  // reports.
  static std::vector<uint8_t> ReadFile(const char* winPath) {
    std::ifstream in(Host(winPath), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // A palette whose entry i is (i, 255 - i, i ^ 0x5A, i & 3).
  static GKPalette Ramp() {
    // Red alone tells the index, so an entry one slot off cannot pass. Entry 200, used below, is
    // (200, 55, 146) with flags 0.
    GKPaletteEntry e[256];
    for (int i = 0; i < 256; ++i)
      e[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i ^ 0x5A),
              static_cast<uint8_t>(i & 3)};
    return GKPalette(e, 0, 256);
  }
};

// A ".pal" image as the writer lays it out, with count entries of value n.
std::vector<uint8_t> PalFile(uint32_t riffSize, const char* riff, const char* pal, const char* data, uint32_t chunk,
                             uint32_t version, uint32_t count, size_t entries) {
  fixture::Bytes b;
  // The header takes 24 bytes. With 256 entries the file has 1048, so a correct RIFF size is 1040
  // (all after the first 8 bytes) and a correct chunk size is 1028 (version, count and 1024 bytes
  // of entries). The declared count and the number of entries appended are separate parameters, so
  // that a header can promise more than follows.
  b.Raw(riff, 4).U32(riffSize).Raw(pal, 4).Raw(data, 4).U32(chunk).U16(version).U16(count);
  for (size_t i = 0; i < entries; ++i) b.U8(1).U8(2).U8(3).U8(0);
  return b.Data();
}

// At 20 bytes the tags and both sizes are complete, and the version and count are gone.
std::vector<uint8_t> Cut(std::vector<uint8_t> v, size_t n) {
  v.resize(n);
  return v;
}

TEST_F(PaletteTest, WriteThenReadGivesTheSameEntries) {
  const GKPalette ramp = Ramp();
  ASSERT_TRUE(ramp.Write("C:\\ramp.pal"));
  const std::vector<uint8_t> bytes = ReadFile("C:\\ramp.pal");
  ASSERT_EQ(bytes.size(), GK_PALETTE_FILE_SIZE);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(bytes[4] | (bytes[5] << 8), 1040);
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "PAL data");
  EXPECT_EQ(bytes[16] | (bytes[17] << 8), 1028);
  EXPECT_EQ(bytes[20] | (bytes[21] << 8), 0x300);
  EXPECT_EQ(bytes[22] | (bytes[23] << 8), 256);
  // Entry 7 starts at 24 + 28 = 52 and its fourth byte holds the flags, 7 & 3 = 3.
  EXPECT_EQ(bytes[24 + 4 * 7 + 3], 3);  // flags are written

  GKPalette back;
  ASSERT_TRUE(back.Read("C:\\ramp.pal"));
  for (int i = 0; i < 256; ++i) {
    EXPECT_TRUE(back.GetEntry(i)->SameColor(*ramp.GetEntry(i)));
    // Flags need their own check, since Equals passes palettes that differ in nothing else.
    EXPECT_EQ(back.GetEntry(i)->flags, ramp.GetEntry(i)->flags);
  }
  // Reading rebuilt the remap table.
  EXPECT_EQ(back.GetRemapTable()[200], GKPack555(200, 55, 200 ^ 0x5A));
  // And the file written again is byte for byte the same.
  ASSERT_TRUE(back.Write("C:\\again.pal"));
  EXPECT_EQ(ReadFile("C:\\again.pal"), bytes);
}

TEST_F(PaletteTest, FailedWriteKeepsTheOldFile) {
  const GKPalette ramp = Ramp();
  // The same file is named twice, by host path for the helper and by Windows path for Write. The
  // save goes in as a callback so the helper can run it under its own conditions.
  host_fixture::ExpectFailedSavesKeepTheOldFile(Host("C:\\old.pal"), [&] { return ramp.Write("C:\\old.pal"); });
}

TEST_F(PaletteTest, MalformedFilesAreRefusedAndLeaveTheEntries) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"header cut short", Cut(PalFile(1040, "RIFF", "PAL ", "data", 1028, 0x300, 256, 0), 20)},
      {"riff tag", PalFile(1040, "RIFX", "PAL ", "data", 1028, 0x300, 256, 256)},
      {"riff size 0", PalFile(0, "RIFF", "PAL ", "data", 1028, 0x300, 256, 256)},
      {"form tag", PalFile(1040, "RIFF", "WAVE", "data", 1028, 0x300, 256, 256)},
      {"chunk tag", PalFile(1040, "RIFF", "PAL ", "dat ", 1028, 0x300, 256, 256)},
      {"chunk size 0", PalFile(1040, "RIFF", "PAL ", "data", 0, 0x300, 256, 256)},
      {"version 0x301", PalFile(1040, "RIFF", "PAL ", "data", 1028, 0x301, 256, 256)},
      {"entries cut short", PalFile(1040, "RIFF", "PAL ", "data", 1028, 0x300, 256, 100)},
      {"more declared than present", PalFile(1040, "RIFF", "PAL ", "data", 1028, 0x300, 300, 255)},
  };
  // Each case spoils one thing in an otherwise acceptable file; its name is printed on failure.
  for (const Case& c : cases) {
    WriteFile("C:\\bad.pal", c.bytes);
    // A new ramp for each case shows partial loads: the files' (1, 2, 3) equals no ramp entry, so
    // a single copied entry would make Equals fail.
    GKPalette p = Ramp();
    trace.Clear();
    // The error and the trace are cleared inside the loop, or the previous case's refusal would
    // satisfy the checks for this one.
    GKLastError = 0;
    EXPECT_FALSE(p.Read("C:\\bad.pal")) << c.what;
    EXPECT_EQ(GKLastError, GK_ERR_FILE) << c.what;
    EXPECT_TRUE(Traced("\"C:\\bad.pal\" is not a Microsoft palette file")) << c.what;
    EXPECT_TRUE(p.Equals(Ramp())) << c.what;
  }
}

TEST_F(PaletteTest, EntryCountsOtherThan256) {
  // More than 256 declared and present: the palette holds the first 256.
  WriteFile("C:\\big.pal", PalFile(1240, "RIFF", "PAL ", "data", 1228, 0x300, 300, 300));
  GKPalette p;
  EXPECT_TRUE(p.Read("C:\\big.pal"));
  EXPECT_EQ(p.GetEntry(255)->blue, 3);
  // Fewer: those entries, the rest unchanged.
  WriteFile("C:\\few.pal", PalFile(56, "RIFF", "PAL ", "data", 44, 0x300, 10, 10));
  GKPalette q = Ramp();
  EXPECT_TRUE(q.Read("C:\\few.pal"));
  // Entry 9 is the last one from the file; entry 10 still has the ramp's red.
  EXPECT_EQ(q.GetEntry(9)->red, 1);
  EXPECT_EQ(q.GetEntry(10)->red, 10);
}

TEST_F(PaletteTest, MissingFileIsFalseWithoutFormatError) {
  GKLastError = 0;
  GKPalette p;
  EXPECT_FALSE(p.Read("C:\\none.pal"));
  EXPECT_FALSE(p.Read(nullptr));
  // A file that cannot be opened leaves the error at 0, which tells it apart from a file with bad
  // contents, where Read sets GK_ERR_FILE.
  EXPECT_EQ(GKLastError, 0);
  EXPECT_FALSE(p.Write("Q:\\no drive\\x.pal"));
}

TEST_F(PaletteTest, FindNearestColor) {
  GKPaletteEntry e[8] = {};
  e[3] = e[7] = {255, 0, 0, 0};
  e[5] = {250, 0, 0, 0};
  const GKPalette p(e, 0, 8);
  EXPECT_EQ(p.FindNearestColor({255, 0, 0, 0}, 0, 8), 3);  // lowest index among equals
  // The last two arguments are first index and count. Starting at 4 skips the equal entry 3, and
  // the result is an index into the whole palette, not into the range.
  EXPECT_EQ(p.FindNearestColor({255, 0, 0, 0}, 4, 4), 7);
  EXPECT_EQ(p.FindNearestColor({251, 0, 0, 0}, 0, 8), 5);
  // With nothing to search, the answer is 0 rather than a negative index, so the result cannot
  // serve as a "not found" test.
  EXPECT_EQ(p.FindNearestColor({255, 0, 0, 0}, 0, 0), 0);
  EXPECT_EQ(p.FindNearestColor({255, 0, 0, 0}, 0, -3), 0);

  // Red weighs more than green and blue: (100,0,0) is nearer to (110,0,10)'s
  // rival with green off by 12 than a plain distance would say.
  GKPaletteEntry w[2] = {{110, 0, 0, 0}, {100, 12, 0, 0}};
  // Unweighted, entry 0 would win with 10 squared = 100 against 144; the weights turn that round.
  const GKPalette q(w, 0, 2);
  // dr = 10 x 1.18 -> 11, 121; dg = 12 x 0.75 -> 9, 81.
  EXPECT_EQ(q.FindNearestColor({100, 0, 0, 0}, 0, 2), 1);
  // Differences truncate toward zero before squaring: 1 x 0.75 -> 0.
  GKPaletteEntry t[2] = {{0, 1, 0, 0}, {0, 0, 0, 0}};
  // Entry 1 matches exactly, yet entry 0 also comes out at distance 0 and wins as the lower index.
  EXPECT_EQ(GKPalette(t, 0, 2).FindNearestColor({0, 0, 0, 0}, 0, 2), 0);
}

TEST_F(PaletteTest, RemapTableFollowsTheDisplayFormat) {
  GKPaletteEntry white[1] = {{255, 255, 255, 0}};
  const GKPalette p555(white, 1, 1);
  EXPECT_EQ(p555.GetRemapTable()[1], 0x7FFF);
  // One slot of the table records the format it was built for.
  EXPECT_EQ(p555.GetRemapTable()[GK_REMAP_FORMAT], 555);
  // The format is read when a table is built, so it must be set before p565 is constructed from
  // the same white entry.
  GKDisplayPixelFormat = GK_FORMAT_565;
  const GKPalette p565(white, 1, 1);
  EXPECT_EQ(p565.GetRemapTable()[1], 0xFFFF);
  EXPECT_EQ(p565.GetRemapTable()[GK_REMAP_FORMAT], 565);
  // Entries placed past 255 are cut off.
  GKPaletteEntry two[2] = {{1, 1, 1, 0}, {2, 2, 2, 0}};
  // Entry 0 of the source lands on 255; the second would land on 256.
  const GKPalette edge(two, 255, 2);
  EXPECT_EQ(edge.GetEntry(255)->red, 1);
  // A copy has entries but no remap table; CopyFrom rebuilds it.
  const GKPalette copy(p565);
  EXPECT_EQ(copy.GetRemapTable(), nullptr);
  EXPECT_TRUE(copy.Equals(p565));
  GKPalette target;
  target.CopyFrom(copy);
  EXPECT_EQ(target.GetRemapTable()[1], 0xFFFF);
}

TEST_F(PaletteTest, EqualsIgnoresFlags) {
  GKPaletteEntry a[1] = {{1, 2, 3, 0}}, b[1] = {{1, 2, 3, 4}}, c[1] = {{1, 2, 4, 0}};
  EXPECT_TRUE(GKPalette(a, 0, 1).Equals(GKPalette(b, 0, 1)));
  EXPECT_FALSE(GKPalette(a, 0, 1).Equals(GKPalette(c, 0, 1)));
}

TEST_F(PaletteTest, SystemColorsComeFromTheLayersStaticColours) {
  // The ramp makes untouched entries recognisable; the expected list samples both ends of the
  // palette, where the system colours go.
  GKPalette p = Ramp();
  p.SetSystemColors();
  struct Expect {
    int index;
    GKPaletteEntry e;
  };
  const Expect expected[] = {
      {0, {0, 0, 0, 0}},         {1, {128, 0, 0, 0}},       {7, {192, 192, 192, 0}},
      {8, {128, 128, 128, 0}},   // none of the UI colours: the button shadow
      {9, {223, 223, 223, 0}},   // the 3D light
      {246, {255, 255, 255, 0}}, // the button highlight
      {247, {160, 160, 164, 0}}, {249, {255, 0, 0, 0}},     {255, {255, 255, 255, 0}},
  };
  for (const Expect& x : expected) EXPECT_TRUE(p.GetEntry(x.index)->SameColor(x.e)) << x.index;
  EXPECT_EQ(p.GetEntry(100)->red, 100);  // the middle is left alone
  // The remap table follows the new entries.
  EXPECT_EQ(p.GetRemapTable()[1], GKPack555(128, 0, 0));
  // 223 keeps its top five bits, 27, in each component, giving 0x6F7B.
  EXPECT_EQ(p.GetRemapTable()[9], GKPack555(223, 223, 223));
  // Taking the system colours at construction.
  EXPECT_TRUE(GKPalette(nullptr, true).GetEntry(250)->SameColor({0, 255, 0, 0}));
}

// In the cases here the first non-zero component, in red, green, blue order, goes down by one:
// (160, 160, 164) becomes (159, 160, 164). The entry then no longer equals a system colour, at a
// difference hardly visible.
TEST_F(PaletteTest, LogPaletteNudgesEntriesOffTheSystemColours) {
  GKPaletteEntry e[256] = {};
  e[20] = {0, 255, 0, 0};     // = system entry 250
  e[21] = {255, 0, 0, 0};     // = 249
  e[22] = {0, 0, 255, 0};     // = 252
  e[23] = {160, 160, 164, 0}; // = 247
  e[24] = {10, 20, 30, 0};
  e[3] = {0, 255, 0, 0};      // overwritten by the system colours
  const GKPalette p(e, 0, 256);
  // The caller owns the returned block and gives it back with GKFree.
  pf::gdi::LogPalette* log = p.CreateLogPalette();
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(log->version, 0x300);
  EXPECT_EQ(log->count, 256);
  auto is = [&](int i, uint8_t r, uint8_t g, uint8_t b) {
    return log->entries[i].red == r && log->entries[i].green == g && log->entries[i].blue == b;
  };
  EXPECT_TRUE(is(20, 0, 254, 0));
  EXPECT_TRUE(is(21, 254, 0, 0));
  EXPECT_TRUE(is(22, 0, 0, 254));
  EXPECT_TRUE(is(23, 159, 160, 164));
  EXPECT_TRUE(is(24, 10, 20, 30));
  EXPECT_TRUE(is(3, 128, 128, 0));
  EXPECT_TRUE(is(250, 0, 255, 0));
  // The ten entries at each end belong to the system colours. In GDI this flag asks for a separate
  // slot in the hardware palette instead of a match with a colour already there.
  for (int i = 10; i <= 245; ++i) EXPECT_EQ(log->entries[i].flags, pf::gdi::PcNoCollapse) << i;
  EXPECT_EQ(log->entries[250].flags, 0);
  // The palette itself keeps its entries.
  EXPECT_TRUE(p.GetEntry(3)->SameColor({0, 255, 0, 0}));
  GKFree(log);
}

// Depends on the reset in SetUp, as the system palette is shared by the whole program. Indexes
// just outside 0..255 give null, not a clamped entry.
TEST_F(PaletteTest, SystemPaletteStartsEmpty) {
  for (int i = 0; i < 256; ++i) EXPECT_TRUE(GKSystemPalette.GetEntry(i)->SameColor({}));
  EXPECT_EQ(GKSystemPalette.GetRemapTable()[200], 0);
  EXPECT_EQ(GKSystemPalette.GetEntry(256), nullptr);
  EXPECT_EQ(GKSystemPalette.GetEntry(-1), nullptr);
}

}  // namespace
