/*
 * Exercises GKClipboard as a file-like object on the headless clipboard: what is written reaches
 * the clipboard at Close, and reading goes through the same calls that a file offers. Get and Put
 * use pf::clip directly, so the stored bytes can be checked or planted without GKClipboard in
 * between. The clipboard has one opener at a time, so each helper closes it again before a
 * GKClipboard needs it. Resetting the platform layer before each test empties the clipboard.
 */
#include "engine/core/clipboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pf/clipboard.h"
#include "pf/fs.h"
#include "pf/headless.h"

namespace {

class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override { pf::headless::Reset(); }

  // False means either that the clipboard could not be opened or that it lacks the format. Close
  // runs even when GetData fails, because a clipboard left open would make a later
  // GKClipboard::Close fail.
  static bool Get(uint32_t format, std::vector<uint8_t>& out) {
    if (!pf::clip::Open(0)) return false;
    const bool got = pf::clip::GetData(format, out);
    pf::clip::Close();
    return got;
  }
  // Empty comes first so that no other format survives from an earlier step. A failed ASSERT here
  // returns from Put but does not stop the calling test.
  static void Put(uint32_t format, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(pf::clip::Open(0));
    pf::clip::Empty();
    pf::clip::SetData(format, bytes);
    pf::clip::Close();
  }
  static std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
};

TEST_F(ClipboardTest, TextWrittenAsTextIsTheClipboardsText) {
  GKClipboard clip;
  ASSERT_TRUE(clip.Open("Text", "wb"));
  EXPECT_TRUE(clip.IsWriting());
  EXPECT_EQ(clip.Write("abc", 3), 3);
  // The terminator is written by the caller. The clipboard's text is expected without it: four
  // bytes go in, three come out.
  EXPECT_TRUE(clip.WriteByte(0));
  EXPECT_EQ(clip.Close(), 0);
  std::vector<uint8_t> text;
  ASSERT_TRUE(Get(pf::clip::TextFormat, text));
  EXPECT_EQ(text, Bytes("abc"));

  // Read back with the file calls, a NUL after the text; any case of the name.
  GKClipboard in;
  ASSERT_TRUE(in.Open("TEXT", "rb"));
  EXPECT_FALSE(in.IsWriting());
  // Three letters plus the NUL that reading puts after them.
  EXPECT_EQ(in.GetSize(), 4);
  char buffer[16] = {};
  bool complete = false;
  EXPECT_EQ(in.ReadString(buffer, sizeof buffer, 0, &complete), 4);
  EXPECT_TRUE(complete);
  EXPECT_STREQ(buffer, "abc");
  // The && fixes the order: seek to 1 first, then read 'b', which leaves the position at 2.
  EXPECT_TRUE(in.Seek(1, 0) == 1 && in.ReadByte() == 'b');
  EXPECT_EQ(in.Tell(), 2);
  EXPECT_EQ(in.Write("x", 1), 0);  // opened for reading
  EXPECT_EQ(in.Close(), 0);
  EXPECT_EQ(in.Close(), -1);
}

TEST_F(ClipboardTest, ACustomFormatCarriesItsCountAndATextAlternativeGoesBeside) {
  GKClipboard clip;
  ASSERT_TRUE(clip.Open("Gearkit Parts", "wb"));
  const uint8_t data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_EQ(clip.Write(data, 10), 10);
  EXPECT_EQ(clip.PrintText("%d parts", 10), 8);
  EXPECT_EQ(clip.Close(), 0);
  // Registering the name in lower case yields the format that "Gearkit Parts" was written under,
  // so format names ignore case.
  const uint32_t format = pf::clip::RegisterFormat("gearkit parts");
  std::vector<uint8_t> block;
  ASSERT_TRUE(Get(format, block));
  // Four bytes of little-endian count, 10 here, followed by the ten data bytes.
  ASSERT_EQ(block.size(), 14u);
  EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + 4), (std::vector<uint8_t>{10, 0, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(block.begin() + 4, block.end()), std::vector<uint8_t>(data, data + 10));
  std::vector<uint8_t> text;
  ASSERT_TRUE(Get(pf::clip::TextFormat, text));
  EXPECT_EQ(text, Bytes("10 parts"));

  // Read back: the bytes alone, with the file calls of chunked data too.
  GKClipboard in;
  ASSERT_TRUE(in.Open("Gearkit Parts", "rb"));
  EXPECT_EQ(in.GetSize(), 10);
  EXPECT_EQ(in.ReadLong(), 0x04030201);
  // From the end, -2 of 10 bytes is position 8, so the word is made of 9 and 10, low byte first.
  // The next read is past the end and gives 0.
  in.Seek(-2, 2);
  EXPECT_EQ(in.ReadWord(), 0x0A09);
  EXPECT_EQ(in.ReadByte(), 0);
  EXPECT_TRUE(in.IsEof());
  EXPECT_EQ(in.Close(), 0);
}

TEST_F(ClipboardTest, ChunksWrittenToTheClipboardReadBack) {
  {
    GKClipboard clip;
    ASSERT_TRUE(clip.Open("Chunks", "wb"));
    ASSERT_TRUE(clip.BeginChunk("ABC:"));
    clip.WriteLong(42);
    // The chunk is ended before Close. The length read back is 4, the size of the long alone,
    // without the chunk's own header.
    ASSERT_TRUE(clip.EndChunk());
    ASSERT_EQ(clip.Close(), 0);
  }
  GKClipboard in;
  ASSERT_TRUE(in.Open("Chunks", "rb"));
  ASSERT_TRUE(in.FindChunk("ABC:", 1));
  EXPECT_EQ(in.GetChunkLength(), 4);
  EXPECT_EQ(in.ReadLong(), 42);
}

TEST_F(ClipboardTest, MissingOrDamagedDataOpensNothing) {
  GKClipboard clip;
  EXPECT_FALSE(clip.Open("Text", "rb"));  // an empty clipboard
  EXPECT_FALSE(clip.IsOpen());
  EXPECT_FALSE(clip.Open("Nothing", "rb"));
  EXPECT_FALSE(clip.Open("Text", nullptr));
  EXPECT_FALSE(clip.Open(nullptr, "rb"));
  EXPECT_FALSE(clip.Open("", "wb"));
  // Another program's block whose count runs past the block.
  const uint32_t format = pf::clip::RegisterFormat("Foreign");
  // The count says 200 but only three bytes follow it.
  Put(format, {200, 0, 0, 0, 1, 2, 3});
  EXPECT_FALSE(clip.Open("Foreign", "rb"));
  // Two bytes are too few to hold even the four-byte count.
  Put(format, {1, 2});
  EXPECT_FALSE(clip.Open("Foreign", "rb"));
  Put(format, {2, 0, 0, 0, 7, 8, 9});
  ASSERT_TRUE(clip.Open("Foreign", "rb"));
  EXPECT_EQ(clip.GetSize(), 2);  // what the count says, not the rest
  clip.Close();
  // The clipboard is still everybody's, and nothing was left in the temporary folder.
  EXPECT_TRUE(pf::clip::Open(0));
  pf::clip::Close();
  std::vector<pf::fs::FindEntry> files;
  pf::fs::Find(pf::fs::TempFolder() + "*.*", files);
  for (const auto& f : files) EXPECT_TRUE(f.isFolder) << f.name;
}

TEST_F(ClipboardTest, AWriteThatCannotReachTheClipboardLeavesItAsItWas) {
  Put(pf::clip::TextFormat, Bytes("kept"));
  GKClipboard clip;
  ASSERT_TRUE(clip.Open("Text", "wb"));
  clip.Write("lost", 4);
  // Holding the clipboard open here makes the writer's Close fail with -1. It must be closed again
  // before Get, which opens it itself.
  ASSERT_TRUE(pf::clip::Open(0));  // another window has it open
  EXPECT_EQ(clip.Close(), -1);
  pf::clip::Close();
  std::vector<uint8_t> text;
  ASSERT_TRUE(Get(pf::clip::TextFormat, text));
  EXPECT_EQ(text, Bytes("kept"));
  // A writer destroyed without Close changes nothing either.
  {
    GKClipboard dropped;
    ASSERT_TRUE(dropped.Open("Text", "wb"));
    dropped.Write("gone", 4);
  }
  ASSERT_TRUE(Get(pf::clip::TextFormat, text));
  EXPECT_EQ(text, Bytes("kept"));
}

TEST_F(ClipboardTest, ANewLayerStartsWithAnEmptyClipboard) {
  Put(pf::clip::TextFormat, Bytes("old"));
  pf::headless::Reset();
  std::vector<uint8_t> text;
  EXPECT_FALSE(Get(pf::clip::TextFormat, text));
  EXPECT_FALSE(pf::clip::HasFormat(pf::clip::TextFormat));
}

}  // namespace
