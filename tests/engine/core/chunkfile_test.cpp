#include "engine/core/chunkfile.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/core/files_env.h"

namespace {

using files_fixture::Bytes;

class ChunkTest : public FilesTest {
 protected:
  void Put(const Bytes& bytes) { ASSERT_TRUE(files_fixture::WriteFile("C:\\Work\\c.bin", bytes)); }
  std::string Data(GKBFile& f) {
    std::string s(static_cast<size_t>(f.GetChunkLength()), '\0');
    f.Read(s.data(), static_cast<int32_t>(s.size()));
    return s;
  }
};

TEST_F(ChunkTest, WritingPatchesLengths) {
  {
    GKBFile f("c.bin", "wb");
    ASSERT_TRUE(f.BeginChunk("AAA:"));
    f.Write("twelve bytes", 12);
    ASSERT_TRUE(f.EndChunk());
    ASSERT_TRUE(f.BeginChunk("AAA:"));
    ASSERT_TRUE(f.BeginChunk("BBB:"));
    f.Write("sub!", 4);
    EXPECT_FALSE(f.BeginChunk("CCC:"));  // a third level
    EXPECT_FALSE(f.BeginChunk("TOOLONG"));
    ASSERT_TRUE(f.EndChunk());
    ASSERT_TRUE(f.BeginChunk("CCC:"));
    f.Write("c", 1);
    // Left open: Close ends both chunks.
  }
  Bytes expected = files_fixture::NestedChunks();
  expected.erase(expected.begin() + 20, expected.begin() + 31);  // without the top-level "BBB:"
  EXPECT_EQ(files_fixture::ReadHostFile("C:\\Work\\c.bin"), expected);
  EXPECT_EQ(expected[4], 12);
  EXPECT_EQ(expected[27], 0x80);  // the parent holds sub-chunks: 8 + 4 + 8 + 1
  EXPECT_EQ(expected[24], 21);
}

TEST_F(ChunkTest, PathsMatchOnlyAtTheirDepth) {
  Put(files_fixture::NestedChunks());
  GKBFile f("c.bin", "rb");
  ASSERT_TRUE(f.FindChunk("AAA:BBB:", 1));
  EXPECT_EQ(Data(f), "sub!");
  ASSERT_TRUE(f.FindChunk("BBB:", 1));
  EXPECT_EQ(Data(f), "top");
  EXPECT_FALSE(f.FindChunk("BBB:", 2));  // the sub-chunk does not count
  EXPECT_EQ(f.Tell(), 28);                // back at the current chunk's data
  ASSERT_TRUE(f.FindChunk("AAA:CCC:", 0));
  EXPECT_EQ(Data(f), "c");
}

TEST_F(ChunkTest, OccurrencesAndTheNextMatch) {
  Put(files_fixture::FiveButtons());
  GKBFile f("c.bin", "rb");
  f.Seek(5, 0);  // the first search checks and scans from the file's start wherever it stands
  ASSERT_TRUE(f.FindChunk("BTN:", 3));
  EXPECT_EQ(f.ReadByte(), 3);
  ASSERT_TRUE(f.FindChunk("BTN:", 0));
  EXPECT_EQ(f.ReadByte(), 4);
  ASSERT_TRUE(f.FindChunk("BTN:", 5));
  EXPECT_EQ(f.ReadByte(), 5);
  ASSERT_TRUE(f.FindChunk("BTN:", 5));  // the same occurrence: back at its data
  EXPECT_EQ(f.ReadByte(), 5);
  ASSERT_TRUE(f.FindChunk("BTN:", 2));  // a lower one: from the start again
  EXPECT_EQ(f.ReadByte(), 2);
  EXPECT_FALSE(f.FindChunk("BTN:", 6));
  // A chunk found as the next match with unread data is returned again.
  GKBFile g("c.bin", "rb");
  ASSERT_TRUE(g.FindChunk("BTN:", 0));
  ASSERT_TRUE(g.FindChunk("BTN:", 0));
  EXPECT_EQ(g.ReadByte(), 1);
}

TEST_F(ChunkTest, ANextMatchLoopEndsOverEmptyChunks) {
  Put(files_fixture::ZeroLengthChunks());
  GKBFile f("c.bin", "rb");
  std::string seen;
  for (int guard = 0; guard < 10 && f.FindChunk("BTN:", 0); ++guard) {
    seen += f.GetChunkLength() ? static_cast<char>(f.ReadByte()) : '0';
  }
  EXPECT_EQ(seen, "103");
  EXPECT_TRUE(f.FindChunk("END:", 0));
  EXPECT_TRUE(f.FindChunk("END:", 0) == false);  // nothing after it
}

TEST_F(ChunkTest, RefusedSearches) {
  Put(files_fixture::DamagedChunkLength());
  GKBFile f("c.bin", "rb");
  EXPECT_FALSE(f.FindChunk("AAA", 0));
  EXPECT_FALSE(f.FindChunk("AAA:B", 0));
  ASSERT_TRUE(f.FindChunk("AAA:", 0));
  EXPECT_FALSE(f.FindChunk("BBB:", 0));  // its length runs past the end
  EXPECT_EQ(f.Tell(), 8);                // the state put back
  EXPECT_EQ(f.ReadLong(), 0x01020304);

  Put({0x00, 'A', 'A', ':', 0, 0, 0, 0});
  GKBFile g("c.bin", "rb");
  EXPECT_FALSE(g.FindChunk("AAA:", 0));  // not a chunked file
  GKBFile closed;
  EXPECT_FALSE(closed.FindChunk("AAA:", 0));
  EXPECT_FALSE(closed.BeginChunk("AAA:"));
}

TEST_F(ChunkTest, ChunksInsideAVolumeEntry) {
  ASSERT_TRUE(files_fixture::WriteFile(
      "C:\\Work\\c.gkv", gk_tools::BuildVolume({{"pad.bin", "xxxxxxxx"}, {"btn.gki", [] {
                                                  const Bytes b = files_fixture::FiveButtons();
                                                  return std::string(b.begin(), b.end());
                                                }()}})));
  ASSERT_TRUE(GKVolume::Add("c.gkv", 0));
  GKBFile f("btn.gki", "rb");
  ASSERT_TRUE(f.IsEntry());
  ASSERT_TRUE(f.FindChunk("BTN:", 4));
  EXPECT_EQ(f.ReadByte(), 4);
  EXPECT_EQ(f.Tell(), 3 * 9 + 8 + 1);  // entry-relative
}

}  // namespace
