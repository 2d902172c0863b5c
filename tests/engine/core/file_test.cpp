/*
 * Tests GKFile on the headless drive over its two sources: entries inside a mounted volume and
 * plain files in the current folder, which must behave alike when read. Reads and seeks are
 * bounded by the entry or file, and calls on a closed handle give neutral values. Opening with a
 * "w" mode starts a save: the old file stays as it is until Close or FinishSave(true) puts the new
 * one in its place, and FinishSave(false) drops it.
 */
#include "engine/core/file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/engine/core/files_env.h"
#include "tests/support/platform/save_faults.h"

namespace {

using files_fixture::Bytes;

class FileTest : public FilesTest {
 protected:
  // The base SetUp must come first: it resets the drive and removes the mounted volumes, so a
  // volume added before it would be lost.
  void SetUp() override {
    FilesTest::SetUp();
    ASSERT_TRUE(files_fixture::WriteFile("C:\\Data\\Tiny.gkv", files_fixture::TinyVolume2000()));
    ASSERT_TRUE(GKVolume::Add("C:\\Data\\Tiny.gkv", 0));
  }
};

TEST_F(FileTest, EntryBoundsAndPositions) {
  GKFile f;
  ASSERT_TRUE(f.Open("Beta.dat", "rb"));
  EXPECT_TRUE(f.IsEntry());
  EXPECT_EQ(f.GetSize(), 100);
  EXPECT_EQ(f.Seek(30, 0), 30);
  uint8_t buffer[200];
  // Only 70 of the 100 bytes asked for lie between position 30 and the end of the entry. Each byte
  // of Beta.dat read here equals its position, so the buffer runs from 30 to 99.
  EXPECT_EQ(f.Read(buffer, 100), 70);
  EXPECT_EQ(buffer[0], 30);
  EXPECT_EQ(buffer[69], 99);
  EXPECT_TRUE(f.IsEof());
  EXPECT_EQ(f.Read(buffer, 1), 0);
  // With whence 2 the offset counts back from the end, in either sign.
  EXPECT_EQ(f.Seek(10, 2), 90);
  EXPECT_EQ(f.Seek(-10, 2), 90);
  EXPECT_EQ(f.ReadByte(), 90);
  // A target before the start is held at 0, and below one past the end is held at the size: 0 +
  // 500 becomes 100.
  EXPECT_EQ(f.Seek(-5, 0), 0);
  EXPECT_EQ(f.Seek(500, 1), 100);
  EXPECT_EQ(f.Tell(), 100);
  EXPECT_FALSE(f.Open("Alpha.txt", "rb"));  // already open
}

// The same two seeks as on an entry, because callers cannot tell which source a name was opened
// from unless they ask IsEntry.
TEST_F(FileTest, PlainFileSeekFromTheEndMatchesAnEntry) {
  Bytes hundred(100);
  for (int i = 0; i < 100; ++i) hundred[i] = static_cast<uint8_t>(i);
  ASSERT_TRUE(files_fixture::WriteFile("C:\\Work\\plain.dat", hundred));
  GKFile f("plain.dat", "rb");
  ASSERT_TRUE(f.IsOpen());
  EXPECT_FALSE(f.IsEntry());
  EXPECT_EQ(f.Seek(10, 2), 90);
  EXPECT_EQ(f.Seek(-10, 2), 90);
  EXPECT_EQ(f.GetSize(), 100);
}

TEST_F(FileTest, AnEmptyEntryStaysEmpty) {
  // A zero-length entry must not turn into a window on the rest of the volume.
  GKFile f("Empty.bin", "rb");
  ASSERT_TRUE(f.IsOpen());
  EXPECT_TRUE(f.IsEntry());
  EXPECT_EQ(f.GetSize(), 0);
  EXPECT_TRUE(f.IsEof());
  uint8_t b;
  EXPECT_EQ(f.Read(&b, 1), 0);
  EXPECT_EQ(f.Tell(), 0);
}

TEST_F(FileTest, TypedValuesAreLittleEndian) {
  {
    GKFile f("values.bin", "wb");
    ASSERT_TRUE(f.IsOpen());
    EXPECT_TRUE(f.WriteByte(0xAB));
    EXPECT_TRUE(f.WriteChar('z'));
    EXPECT_TRUE(f.WriteShort(-2));
    EXPECT_TRUE(f.WriteWord(0xBEEF));
    EXPECT_TRUE(f.WriteLong(-123456789));
    EXPECT_EQ(f.Printf("%d!", 42), 3);
    EXPECT_EQ(f.Close(), 0);
    EXPECT_EQ(f.Close(), -1);
  }
  // -2 is stored as FE FF, 0xBEEF as EF BE, and -123456789, which is 0xF8A432EB, as EB 32 A4 F8.
  // Printf adds its three characters without a terminator.
  EXPECT_EQ(files_fixture::ReadHostFile("C:\\Work\\values.bin"),
            (Bytes{0xAB, 'z', 0xFE, 0xFF, 0xEF, 0xBE, 0xEB, 0x32, 0xA4, 0xF8, '4', '2', '!'}));
  GKFile f("values.bin", "rb");
  EXPECT_EQ(f.ReadByte(), 0xAB);
  EXPECT_EQ(f.ReadByte(), 'z');
  EXPECT_EQ(f.ReadShort(), -2);
  EXPECT_EQ(f.ReadWord(), 0xBEEF);
  EXPECT_EQ(f.ReadLong(), -123456789);
  // A read past the end gives 0, the same as a stored zero, so the value alone does not show that
  // the data ran out.
  f.Seek(0, 2);
  EXPECT_EQ(f.ReadLong(), 0);  // past the end
}

TEST_F(FileTest, Strings) {
  // The length is given because the text contains NULs: 6 + 6 + 4 = 16 bytes, the last field
  // without a terminator.
  ASSERT_TRUE(files_fixture::WriteFile("C:\\Work\\s.bin", std::string("hello\0world\0tail", 16)));
  GKFile f("s.bin", "rb");
  char buffer[32];
  bool complete = false;
  // The result counts the bytes consumed, including the NUL, not the length of the text.
  EXPECT_EQ(f.ReadString(buffer, sizeof buffer, 0, &complete), 6);
  EXPECT_STREQ(buffer, "hello");
  EXPECT_TRUE(complete);
  // A small buffer gets a cut, terminated text; the rest of the field is consumed.
  std::memset(buffer, 'x', sizeof buffer);
  // Four bytes hold three letters and the terminator. The file still moves on by all six bytes of
  // "world", so the next read starts at "tail".
  EXPECT_EQ(f.ReadString(buffer, 4, 0, &complete), 6);
  EXPECT_STREQ(buffer, "wor");
  EXPECT_FALSE(complete);
  // Without a NUL before the end of the file: stops there, still terminated.
  EXPECT_EQ(f.ReadString(buffer, sizeof buffer, 0, &complete), 4);
  EXPECT_STREQ(buffer, "tail");
  EXPECT_FALSE(complete);
  // The byte limit.
  f.Seek(0, 0);
  EXPECT_EQ(f.ReadString(buffer, sizeof buffer, 3, &complete), 3);
  EXPECT_STREQ(buffer, "hel");
  EXPECT_FALSE(complete);
  f.Seek(0, 0);
  EXPECT_EQ(f.ReadString(nullptr, 0), 6);  // skipped
  EXPECT_EQ(f.Tell(), 6);

  GKFile w("w.bin", "wb");
  // At the limit no NUL is added, so 'd' is followed directly by the single NUL that a null string
  // writes.
  EXPECT_EQ(w.WriteString("abcdef", 4), 4);
  EXPECT_EQ(w.WriteString(nullptr), 1);
  EXPECT_EQ(w.WriteString("xy"), 3);
  w.Close();
  EXPECT_EQ(files_fixture::ReadHostFile("C:\\Work\\w.bin"), (Bytes{'a', 'b', 'c', 'd', 0, 'x', 'y', 0}));
}

// A handle that was never opened must take each call without touching a file, and a failed Open
// leaves it in that state.
TEST_F(FileTest, ClosedHandleGivesNeutralValues) {
  GKFile f;
  uint8_t b;
  EXPECT_EQ(f.Read(&b, 1), 0);
  EXPECT_EQ(f.Write(&b, 1), 0);
  EXPECT_EQ(f.Tell(), -1);
  EXPECT_EQ(f.Seek(0, 0), -1);
  EXPECT_EQ(f.GetSize(), 0);
  EXPECT_TRUE(f.IsEof());
  EXPECT_EQ(f.Printf("x"), 0);
  EXPECT_EQ(f.Close(), -1);
  EXPECT_FALSE(f.FindChunk("AAA:", 0));
  EXPECT_FALSE(f.Open(nullptr, "rb"));
  EXPECT_FALSE(f.Open("", "rb"));
}

TEST_F(FileTest, WritingIsASaveThatReplacesTheOldFileWhole) {
  const std::string host = pf::headless::HostPath("C:\\Work\\saved.bin");
  ASSERT_TRUE(files_fixture::WriteFile("C:\\Work\\saved.bin", std::string("old file")));
  {
    GKFile f;
    ASSERT_TRUE(f.Open("saved.bin", "wb"));
    EXPECT_EQ(f.Write("new", 3), 3);
    // The new bytes are not yet visible under the file's own name while the writer is open.
    EXPECT_EQ(files_fixture::ReadHostFile("C:\\Work\\saved.bin"), Bytes({'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'}));
    EXPECT_FALSE(f.FinishSave(false));  // the writer gave up
    EXPECT_FALSE(f.IsOpen());
  }
  EXPECT_EQ(files_fixture::ReadHostFile("C:\\Work\\saved.bin"), Bytes({'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'}));
  {
    // "w+b" lets the writer read back its own unsaved bytes, as done here before the save is
    // committed.
    GKFile f("saved.bin", "w+b");
    EXPECT_EQ(f.Write("newer", 5), 5);
    EXPECT_EQ(f.Seek(0, 0), 0);
    EXPECT_EQ(f.ReadByte(), 'n');
    EXPECT_TRUE(f.FinishSave(true));
  }
  EXPECT_EQ(files_fixture::ReadHostFile("C:\\Work\\saved.bin"), Bytes({'n', 'e', 'w', 'e', 'r'}));
  const std::string data(100, 'd');
  // The lambda is one whole save and returns whether it succeeded. The write's result goes into
  // FinishSave, so a short write gives the save up instead of replacing the old file with a cut
  // one.
  host_fixture::ExpectFailedSavesKeepTheOldFile(host, [&] {
    GKFile f;
    return f.Open("saved.bin", "wb") && f.FinishSave(f.Write(data.data(), 100) == 100);
  });
  // Appending and updating in place are no saves, but a read-only file refuses them too.
  host_fixture::SaveFaultScope readOnly(host_fixture::SaveFault::kReadOnlyTarget, host, 0);
  // The read-only fault stays in force until readOnly leaves scope at the end of the test, so it
  // covers each mode.
  for (const char* mode : {"ab", "r+b", "wb"}) {
    GKFile f;
    EXPECT_FALSE(f.Open("saved.bin", mode)) << mode;
  }
}

TEST_F(FileTest, DeleteFile) {
  ASSERT_TRUE(files_fixture::WriteFile("C:\\Work\\gone.txt", std::string("x")));
  EXPECT_TRUE(GKDeleteFile("GONE.TXT"));
  // The first call removed the file although its name was given in another case, so there is
  // nothing left to delete.
  EXPECT_FALSE(GKDeleteFile("gone.txt"));
  EXPECT_FALSE(GKDeleteFile(nullptr));
  // A path longer than any fixed buffer is handled, not cut.
  EXPECT_FALSE(GKDeleteFile(std::string(400, 'a').c_str()));
}

}  // namespace
