// File streams (modes, text mode, positions), the atomic replace of saves, and
// folder listing, existence, creation and removal, on the headless C: drive.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pf/fs.h"
#include "pf/headless.h"
#include "platform/core/host_files.h"
#include "tests/support/platform/host_tree.h"
#include "tests/support/platform/save_faults.h"

namespace fsys = std::filesystem;

namespace {

using host_fixture::Read;
using host_fixture::Touch;

// Checks the file layer against the real host folder behind its C: drive. Put and Get go through
// the layer, while Touch and Read work on the host files directly, so each direction can be
// checked by the other. This helper lists a host folder in sorted order, which shows leftover
// temporary files and second spellings of a name that the layer itself would hide. The fixture
// makes C:\Game the current folder, so a bare name in a test is a file in dir_. The later tests
// cover failing saves, wildcard listings and the cache of folder listings.
std::vector<std::string> Names(const fsys::path& folder) {
  std::vector<std::string> out;
  for (auto& e : fsys::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::headless::Reset();
    // Asked for after Reset, so that it is the folder of the drive now in use.
    root_ = pf::headless::HostRoot();
    dir_ = root_ / "Game";
    fsys::create_directories(dir_);
    ASSERT_TRUE(pf::fs::SetCurrentFolder("C:\\Game"));
  }
  // Writes through the layer and closes.
  static void Put(const char* win, const char* mode, std::string_view bytes) {
    auto f = pf::fs::File::Open(win, mode);
    // A fatal failure only leaves this helper; the calling test goes on and then fails on the
    // contents.
    ASSERT_TRUE(f) << win;
    EXPECT_EQ(f->Write(bytes.data(), bytes.size()), bytes.size());
    // Closing is part of the check, since buffered bytes may fail to reach the disk only at this
    // point.
    EXPECT_EQ(f->Close(), 0);
  }
  static std::string Get(const char* win, const char* mode) {
    auto f = pf::fs::File::Open(win, mode);
    // A marker, so that a file that cannot be opened is not mistaken for an empty one.
    if (!f) return "<no file>";
    std::string out;
    char buf[7];  // small reads cross CR LF pairs
    while (size_t n = f->Read(buf, sizeof buf)) out.append(buf, n);
    return out;
  }
  fsys::path root_, dir_;
};

TEST_F(Files, OpenFollowsTheModeLetters) {
  Touch(dir_ / "Data.bin", "data");
  fsys::create_directories(dir_ / "Folder");
  // Opening a pipe for reading waits until somebody opens it for writing, so the layer has to
  // notice the file type and refuse.
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  // The accepted modes start with one lower-case r, w or a, then an optional +, then at most one
  // of b and t. So "r+b" opens, while "br", "rbt" and "rw" do not.
  struct Case {
    const char* path;
    const char* mode;
    bool opens;
  } cases[] = {
      {"Data.bin", "rb", true},     {"DATA.BIN", "r", true},       {"data.bin", "r+b", true},
      {"Data.bin", "rt", true},     {"Missing.bin", "rb", false},  {"Missing.bin", "r+", false},
      {"New1.bin", "wb", true},     {"New2.bin", "w+b", true},     {"New3.bin", "ab", true},
      {"New4.bin", "a+", true},     {"No\\New.bin", "wb", false},  // a missing folder
      {"Data.bin", "", false},      {"Data.bin", "x", false},      {"Data.bin", "br", false},
      {"Data.bin", "rbt", false},   {"Data.bin", "rw", false},     {"Data.bin", "RB", false},
      {"Folder", "rb", false},      {"Folder", "wb", false},       // folders are no files
      {"pipe", "rb", false},        // would block for ever on the host
      {"", "rb", false},
  };
  for (const Case& c : cases) EXPECT_EQ(pf::fs::File::Open(c.path, c.mode) != nullptr, c.opens) << c.path << " " << c.mode;
  EXPECT_EQ(Read(dir_ / "Data.bin"), "data");  // none of the failed opens touched it
}

TEST_F(Files, TextModeWritesCrLfAndReadsItBack) {
  // Each LF gets a CR in front, even one that already has a CR: "b\r\n" becomes "b\r\r\n". Reading
  // takes only one CR away again, so the text comes back exactly.
  Put("Report.txt", "w", "a\nb\r\nc\n");
  EXPECT_EQ(Read(dir_ / "Report.txt"), "a\r\nb\r\r\nc\r\n");
  EXPECT_EQ(Get("Report.txt", "r"), "a\nb\r\nc\n");
  EXPECT_EQ(Get("Report.txt", "rb"), "a\r\nb\r\r\nc\r\n");
  Put("Binary.txt", "wb", "a\nb");
  EXPECT_EQ(Read(dir_ / "Binary.txt"), "a\nb");

  // Strings and not char pointers, because one case holds a zero byte and needs its length given.
  struct Case {
    std::string bytes, text;
  } reads[] = {
      {"a\r\nb", "a\nb"},
      {"a\rb", "a\rb"},            // a CR alone stays
      {"a\r", "a\r"},              // a CR at the end stays
      {"\r\n\r\n", "\n\n"},
      {"x\x1Ay", "x"},             // 0x1A ends the text
      {std::string("n\0l\r\n", 5), std::string("n\0l\n", 4)},
      {"\xE9t\xE9\r\n", "\xE9t\xE9\n"},
  };
  for (const Case& c : reads) {
    Touch(dir_ / "In.txt", c.bytes);
    EXPECT_EQ(Get("In.txt", "rt"), c.text) << c.bytes;
  }
}

TEST_F(Files, TextModeStopsAtCtrlZUntilASeek) {
  // The literal is split because c and d are hex digits and would otherwise be read as part of the
  // \x1A escape.
  Touch(dir_ / "Z.txt", "ab\x1A" "cd");
  auto f = pf::fs::File::Open("Z.txt", "r");
  ASSERT_TRUE(f);
  char buf[16];
  EXPECT_EQ(f->Read(buf, sizeof buf), 2u);
  EXPECT_TRUE(f->IsEof());
  EXPECT_EQ(f->Tell(), 2);  // at the 0x1A
  // The position stays on the 0x1A, so reading again gives nothing and does not slip past it.
  EXPECT_EQ(f->Read(buf, sizeof buf), 0u);
  // Offset 3 is the byte after the 0x1A. Only a seek gets there, and it clears the end-of-file
  // state as well.
  EXPECT_EQ(f->Seek(3, pf::fs::kSeekSet), 3);
  EXPECT_FALSE(f->IsEof());
  ASSERT_EQ(f->Read(buf, sizeof buf), 2u);
  EXPECT_EQ(std::string(buf, 2), "cd");
}

TEST_F(Files, PositionsSizeAndEndOfFile) {
  std::string hundred(100, 'x');
  // Each byte holds its own offset, so the first byte of a read tells where the read began.
  for (int i = 0; i < 100; ++i) hundred[i] = static_cast<char>(i);
  Put("Entry.bin", "wb", hundred);
  auto f = pf::fs::File::Open("Entry.bin", "rb");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Size(), 100);
  EXPECT_EQ(f->Seek(30, pf::fs::kSeekSet), 30);
  char buf[128];
  // 100 bytes are asked for but only 100 - 30 = 70 are left. The short count is no error; it sets
  // end of file.
  EXPECT_EQ(f->Read(buf, 100), 70u);
  EXPECT_EQ(buf[0], 30);
  EXPECT_TRUE(f->IsEof());
  // Ten before the end of 100 is 90, and five further on is 95.
  EXPECT_EQ(f->Seek(-10, pf::fs::kSeekEnd), 90);
  EXPECT_FALSE(f->IsEof());
  EXPECT_EQ(f->Seek(5, pf::fs::kSeekCur), 95);
  EXPECT_EQ(f->Seek(-5, pf::fs::kSeekSet), -1);  // before the start: refused, position kept
  EXPECT_EQ(f->Tell(), 95);
  // 7 is none of the three seek origins, so the call is refused.
  EXPECT_EQ(f->Seek(0, 7), -1);
  EXPECT_EQ(f->Write("y", 1), 0u);  // read-only stream
  EXPECT_TRUE(f->HasError());
  // The refused write set the error flag, but Close still reports success, because nothing was
  // left unwritten.
  EXPECT_EQ(f->Close(), 0);

  // A closed stream gives neutral values.
  EXPECT_EQ(f->Close(), -1);
  // The object outlives its stream, so calls after Close must not reach the host. Counts come back
  // as 0 and positions as -1, and end of file reads as true, which stops a loop that reads until
  // the end.
  EXPECT_EQ(f->Read(buf, 1), 0u);
  EXPECT_EQ(f->Write("y", 1), 0u);
  EXPECT_EQ(f->Tell(), -1);
  EXPECT_EQ(f->Seek(0, pf::fs::kSeekSet), -1);
  EXPECT_EQ(f->Size(), -1);
  EXPECT_TRUE(f->IsEof());
  EXPECT_FALSE(f->IsOpen());
  EXPECT_EQ(f->Printf("%d", 1), 0);
}

TEST_F(Files, UpdateAndAppendModes) {
  {
    auto f = pf::fs::File::Open("Rw.bin", "w+b");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Write("abc", 3), 3u);
    EXPECT_EQ(f->Seek(0, pf::fs::kSeekSet), 0);
    char buf[2];
    EXPECT_EQ(f->Read(buf, 2), 2u);
    // Plain C streams require a seek or flush between a read and a write, so the layer has to
    // supply it. The read stopped at offset 2, so X replaces c and "abc" becomes "abX".
    EXPECT_EQ(f->Write("X", 1), 1u);  // reading then writing without a seek in between
    // X replaced a byte, so the size is still 3. It must be right even though the stream has not
    // been closed.
    EXPECT_EQ(f->Size(), 3);
    EXPECT_EQ(f->Close(), 0);
  }
  EXPECT_EQ(Read(dir_ / "Rw.bin"), "abX");
  Put("RW.BIN", "ab", "de");
  EXPECT_EQ(Read(dir_ / "Rw.bin"), "abXde");
  {
    auto f = pf::fs::File::Open("rw.bin", "r+b");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Write("Z", 1), 1u);
    char c = 0;
    // Z went over the byte at offset 0, so the read goes on at offset 1 and finds b.
    EXPECT_EQ(f->Read(&c, 1), 1u);  // writing then reading
    EXPECT_EQ(c, 'b');
  }
  // The stream above was never closed by hand: destroying a plain File still writes its data. A
  // replacing one drops it instead.
  EXPECT_EQ(Read(dir_ / "Rw.bin"), "ZbXde");
  EXPECT_EQ(Names(dir_), std::vector<std::string>{"Rw.bin"});
}

TEST_F(Files, PrintfFormatsThroughTextMode) {
  auto f = pf::fs::File::Open("Out.txt", "wt");
  ASSERT_TRUE(f);
  // The result counts the characters as formatted, before text mode adds the CR: "level 7" and the
  // LF make 8, though 9 bytes reach the disk.
  EXPECT_EQ(f->Printf("%s %d\n", "level", 7), 8);
  std::string longText(1000, 'q');
  // Long enough to show that the output is not cut to a small fixed buffer: 1000 characters and
  // the LF.
  EXPECT_EQ(f->Printf("%s\n", longText.c_str()), 1001);
  EXPECT_EQ(f->Close(), 0);
  EXPECT_EQ(Read(dir_ / "Out.txt"), "level 7\r\n" + longText + "\r\n");
}

TEST_F(Files, WritingRewritesAnExistingSpelling) {
  Touch(dir_ / "BLIMBLES.SAV", "old");
  Touch(dir_ / "Part12.gka", "anim");
  // The host may tell upper from lower case. If the layer did not look up the existing spelling
  // first, this would make a second file beside BLIMBLES.SAV.
  Put("Blimbles.sav", "wb", "new");
  EXPECT_EQ(Get("PART12.GKA", "rb"), "anim");
  EXPECT_EQ(Names(dir_), (std::vector<std::string>{"BLIMBLES.SAV", "Part12.gka"}));
  EXPECT_EQ(Read(dir_ / "BLIMBLES.SAV"), "new");
  // The replacing form too.
  ASSERT_TRUE(pf::fs::ReplaceFileContents("c:\\game\\blimbles.Sav", "newer"));
  EXPECT_EQ(Names(dir_), (std::vector<std::string>{"BLIMBLES.SAV", "Part12.gka"}));
  EXPECT_EQ(Read(dir_ / "BLIMBLES.SAV"), "newer");
  // A new file takes the spelling given.
  Put("TEMP.LEV", "wb", "t");
  EXPECT_TRUE(fsys::exists(dir_ / "TEMP.LEV"));
}

TEST_F(Files, ReplacingSaveIsAtomic) {
  Touch(dir_ / "Profile.sav", "old profile");
  // An unusual mode, set so that the check after Close can tell kept permissions from those of a
  // freshly made file.
  ASSERT_EQ(::chmod((dir_ / "Profile.sav").c_str(), 0640), 0);
  auto f = pf::fs::File::OpenReplacing("profile.SAV", "wb");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Write("new profile", 11), 11u);
  // The new bytes are already written to the stream but are not yet under the target's name.
  EXPECT_EQ(Get("Profile.sav", "rb"), "old profile");  // readers see the old file until Close
  EXPECT_EQ(f->Close(), 0);
  EXPECT_EQ(Read(dir_ / "Profile.sav"), "new profile");
  // Read and write for the owner and read for the group is the 0640 set above, so the replacement
  // takes over the old file's mode.
  EXPECT_EQ(fsys::status(dir_ / "Profile.sav").permissions() & fsys::perms::all,
            fsys::perms::owner_read | fsys::perms::owner_write | fsys::perms::group_read);
  EXPECT_EQ(Names(dir_), std::vector<std::string>{"Profile.sav"});  // no temporary file left
  EXPECT_EQ(f->Close(), -1);

  // Text mode and a new target.
  auto r = pf::fs::File::OpenReplacing("Report.txt", "w");
  ASSERT_TRUE(r);
  // The result is not looked at here; Close and the contents of the file decide.
  r->Printf("ok\n");
  EXPECT_EQ(r->Close(), 0);
  EXPECT_EQ(Read(dir_ / "Report.txt"), "ok\r\n");

  // Only 'w' modes, and only into an existing folder, never over a folder.
  fsys::create_directories(dir_ / "Folder");
  EXPECT_FALSE(pf::fs::File::OpenReplacing("Profile.sav", "ab"));
  EXPECT_FALSE(pf::fs::File::OpenReplacing("Profile.sav", "rb"));
  EXPECT_FALSE(pf::fs::File::OpenReplacing("Missing\\Profile.sav", "wb"));
  EXPECT_FALSE(pf::fs::File::OpenReplacing("Folder", "wb"));
  EXPECT_FALSE(pf::fs::ReplaceFileContents("Missing\\Profile.sav", "x"));
}

TEST_F(Files, FailedSaveLeavesTheOldFileWhole) {
  // Each case ends the save in another way, and all of them must leave the old bytes and nothing
  // else in the folder.
  struct Case {
    const char* what;
    int64_t diskFree;  // -1: unlimited
    bool discard;      // the writer gives up
    bool destroy;      // the File goes away without Close
  } cases[] = {
      {"disk full", 10, false, false},
      {"disk full at once", 0, false, false},
      {"discarded", -1, true, false},
      {"destroyed unclosed", -1, false, true},
  };
  for (const Case& c : cases) {
    Touch(dir_ / "Machine.gkm", "old machine");
    // The limit is a budget that written bytes use up, not a size checked once for each file.
    pf::headless::SetDiskFree(c.diskFree);
    auto f = pf::fs::File::OpenReplacing("Machine.gkm", "wb");
    // Opening works even with no space left; the shortage shows up only when data is written.
    ASSERT_TRUE(f) << c.what;
    std::string data(100, 'n');
    size_t written = f->Write(data.data(), data.size());
    if (c.diskFree >= 0) {
      // What fits is written and counted: with 10 bytes free, 10 of the 100 go out and the error
      // flag is set.
      EXPECT_EQ(written, static_cast<size_t>(c.diskFree)) << c.what;
      EXPECT_TRUE(f->HasError()) << c.what;
    }
    // Discard and destruction are silent ways to give up. Close after a short write must return
    // -1, or the caller would believe the save was made.
    if (c.discard) f->Discard();
    else if (c.destroy) f.reset();
    else EXPECT_EQ(f->Close(), -1) << c.what;
    pf::headless::SetDiskFree(-1);
    EXPECT_EQ(Read(dir_ / "Machine.gkm"), "old machine") << c.what;
    // After Discard or a failed Close the File still exists here, so the temporary file must be
    // gone without waiting for the destructor.
    EXPECT_EQ(Names(dir_), std::vector<std::string>{"Machine.gkm"}) << c.what;
  }
  pf::headless::SetDiskFree(5);
  // 13 characters against 5 free bytes: the one-call form has to report the failure too.
  EXPECT_FALSE(pf::fs::ReplaceFileContents("Machine.gkm", "a longer text"));
  EXPECT_EQ(Read(dir_ / "Machine.gkm"), "old machine");
  // A plain stream on a full disk reports the short write.
  auto f = pf::fs::File::Open("Plain.bin", "wb");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Write("0123456789", 10), 0u);  // the failed save above took the last 5 bytes
  EXPECT_TRUE(f->HasError());
}

TEST_F(Files, ReadOnlyFilesAreNeverWritten) {
  Touch(dir_ / "Machine.gkm", "old machine");
  {
    // The fault lasts as long as this object, hence the inner block; the contents are read again
    // after it has ended.
    host_fixture::SaveFaultScope readOnly(host_fixture::SaveFault::kReadOnlyTarget, dir_ / "Machine.gkm", 0);
    EXPECT_FALSE(pf::fs::File::OpenReplacing("Machine.gkm", "wb"));
    EXPECT_FALSE(pf::fs::ReplaceFileContents("Machine.gkm", "new"));
    // Refused when opening and not at the first write. That includes "r+b", which would not empty
    // the file but could still change it.
    for (const char* mode : {"wb", "ab", "a+b", "r+b"}) EXPECT_FALSE(pf::fs::File::Open("Machine.gkm", mode)) << mode;
    EXPECT_EQ(Get("Machine.gkm", "rb"), "old machine");  // reading is fine
  }
  EXPECT_EQ(Read(dir_ / "Machine.gkm"), "old machine");
  // Every way a save fails, through the one replacing writer.
  host_fixture::ExpectFailedSavesKeepTheOldFile(
      dir_ / "Machine.gkm", [] { return pf::fs::ReplaceFileContents("Machine.gkm", std::string(100, 'n')); });
}

TEST_F(Files, FindListsMatchesSortedIgnoringCase) {
  // All of these get 5 bytes, the size checked for a.txt near the end.
  for (const char* n : {"Blimbles01.sav", "BLIMBLES02.SAV", "blimbles.ini", "README", "b.dat", "a.txt"})
    Touch(dir_ / n, "12345");
  fsys::create_directories(dir_ / "Saves");
  Touch(dir_ / "Saves" / "x.sav");
  Touch(dir_ / "\xC3\xA9t\xC3\xA9.txt");  // "été"
  Touch(dir_ / "\xE2\x82\xAC\xE2\x98\x83.txt");  // a character 1252 cannot hold: left out
  // Names come back in code page 1252, so the UTF-8 host name is expected here as single bytes. A
  // path that ends in a backslash has no pattern and finds nothing.
  struct Case {
    const char* pattern;
    std::vector<std::string> names;  // empty: Find fails
  } cases[] = {
      {"*.*", {".", "..", "a.txt", "b.dat", "blimbles.ini", "Blimbles01.sav", "BLIMBLES02.SAV", "README", "Saves",
               "\xE9t\xE9.txt"}},
      {"*", {".", "..", "a.txt", "b.dat", "blimbles.ini", "Blimbles01.sav", "BLIMBLES02.SAV", "README", "Saves",
             "\xE9t\xE9.txt"}},
      {"Blimbles*.SAV", {"Blimbles01.sav", "BLIMBLES02.SAV"}},
      {"*.sav", {"Blimbles01.sav", "BLIMBLES02.SAV"}},
      {"?.txt", {"a.txt"}},
      {"readme.*", {"README"}},  // ".*" matches no extension
      {"\xC9T\xC9.*", {"\xE9t\xE9.txt"}},
      {"C:\\GAME\\saves\\*.*", {".", "..", "x.sav"}},
      {"..\\game\\Saves\\*.SAV", {"x.sav"}},
      {"*.xyz", {}},
      {"Missing\\*.*", {}},
      {"C:\\Game\\", {}},
      {"a.txt", {"a.txt"}},
  };
  for (const Case& c : cases) {
    std::vector<pf::fs::FindEntry> found;
    // No match and a missing folder look the same to the caller: false and an empty list.
    EXPECT_EQ(pf::fs::Find(c.pattern, found), !c.names.empty()) << c.pattern;
    std::vector<std::string> names;
    for (auto& e : found) names.push_back(e.name);
    // The order counts. Dot entries come first, then names compared without case: "blimbles.ini"
    // stands before "Blimbles01.sav" because a dot sorts before a digit.
    EXPECT_EQ(names, c.names) << c.pattern;
  }
  std::vector<pf::fs::FindEntry> found;
  ASSERT_TRUE(pf::fs::Find("*.*", found));
  for (auto& e : found) {
    bool folder = e.name == "." || e.name == ".." || e.name == "Saves";
    EXPECT_EQ(e.isFolder, folder) << e.name;
    if (e.name == "a.txt") {
      EXPECT_EQ(e.size, 5u);
    }
  }
  // A drive's root has no "." and "..".
  ASSERT_TRUE(pf::fs::Find("C:\\*.*", found));
  // The list is reused from the search above, where "." was the first entry, so this also shows
  // that Find replaces old results and does not add to them.
  EXPECT_NE(found.front().name, ".");
}

TEST(FindPattern, WildcardsIgnoreCase) {
  // A * may match nothing and a ? takes exactly one character. "*a*b" fails on "xAyBc" because the
  // c is left over once the pattern is used up, and "*?*?" needs at least two characters.
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README", true},       {"*.*", ".", true},         {"*", "", true},
      {"a?c", "abc", true},          {"a?c", "ac", false},       {"a?c", "abbc", false},
      {"*a*b", "xAyB", true},        {"*a*b", "xAyBc", false},   {"*.SAV", "x.sav", true},
      {"*.SAV", "x.sav.bak", false}, {"x.*", "x", true},         {"x.*", "x.", true},
      {"x.*", "xy", false},          {"\xE9*", "\xC9t\xC9", true},  // 1252 "é" and "É"
      {"*.gk?", "Part12.gka", true}, {"Part*.gka", "PART12.GKA", true},
      {"**a", "bba", true},          {"*?*?", "a", false},
  };
  for (const Case& c : cases) EXPECT_EQ(pf::fs::MatchPattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(Files, ExistsCreateFolderAndDelete) {
  Touch(dir_ / "Pim.pal", "p");
  fsys::create_directories(dir_ / "Saves");
  EXPECT_TRUE(pf::fs::Exists("pim.PAL"));
  EXPECT_TRUE(pf::fs::Exists("SAVES"));
  // Patterns are accepted as well as names, and one match is enough.
  EXPECT_TRUE(pf::fs::Exists("*.pal"));
  EXPECT_TRUE(pf::fs::Exists("C:\\game\\p?m.pal"));
  EXPECT_FALSE(pf::fs::Exists("*.xyz"));
  EXPECT_FALSE(pf::fs::Exists("Missing.pal"));
  EXPECT_FALSE(pf::fs::Exists(""));

  EXPECT_TRUE(pf::fs::CreateFolder("Users"));
  EXPECT_TRUE(fsys::is_directory(dir_ / "Users"));
  EXPECT_TRUE(pf::fs::CreateFolder("USERS"));   // an existing folder is no error
  EXPECT_TRUE(pf::fs::CreateFolder("saves"));   // nor in another spelling: no second folder
  EXPECT_FALSE(pf::fs::CreateFolder("Pim.pal")); // a file of that name
  EXPECT_FALSE(pf::fs::CreateFolder("No\\Such"));
  // One entry for each folder shows that "USERS" and "saves" were recognised as the existing ones.
  EXPECT_EQ(Names(dir_), (std::vector<std::string>{"Pim.pal", "Saves", "Users"}));

  EXPECT_TRUE(pf::fs::DeleteFile("PIM.pal"));
  EXPECT_FALSE(fsys::exists(dir_ / "Pim.pal"));
  // The layer has listed this folder before, so its own deletion must also take the name out of
  // what it remembers.
  EXPECT_FALSE(pf::fs::Exists("Pim.pal"));
  EXPECT_FALSE(pf::fs::DeleteFile("Pim.pal"));
  EXPECT_FALSE(pf::fs::DeleteFile("Saves"));  // never a folder
  EXPECT_TRUE(fsys::is_directory(dir_ / "Saves"));
}

TEST_F(Files, CachedListingsFollowTheLayersOwnChanges) {
  // As on a host whose timestamps did not move since the listing was read: only
  // the layer's own bookkeeping keeps the listings right.
  pf::core::SetStampResolutionNs(-1);
  // Made behind the layer's back, so it has to be there before the first lookup reads the folder.
  Touch(dir_ / "Old.txt", "o");
  ASSERT_TRUE(pf::fs::ToHost("OLD.TXT", false));
  // The lookup above has loaded the listing, so the count is taken afterwards and any rise comes
  // from the failed lookups.
  uint64_t reads = pf::core::FolderListingsRead();
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(pf::fs::ToHost("missing.txt", false));
  EXPECT_EQ(pf::core::FolderListingsRead(), reads);  // a failed lookup costs no listing

  Put("Made.TXT", "wb", "m");
  // The result carries the spelling on disk. The value_or turns a failed lookup into a plain
  // mismatch instead of reading an empty optional.
  EXPECT_EQ(pf::fs::ToHost("made.txt", false).value_or(""), (dir_ / "Made.TXT").string());
  ASSERT_TRUE(pf::fs::ReplaceFileContents("Saved.DAT", "s"));
  EXPECT_EQ(pf::fs::ToHost("saved.dat", false).value_or(""), (dir_ / "Saved.DAT").string());
  ASSERT_TRUE(pf::fs::CreateFolder("NewDir"));
  EXPECT_TRUE(pf::fs::ToHost("NEWDIR", false));
  ASSERT_TRUE(pf::fs::DeleteFile("old.txt"));
  // The listing still held Old.txt from the first lookup; without the bookkeeping in DeleteFile
  // this would find a file that is gone.
  EXPECT_FALSE(pf::fs::ToHost("OLD.TXT", false));
}

TEST_F(Files, ListingsSeeOtherProgramsChanges) {
  // The usual resolution: a folder changed moments ago is listed again.
  EXPECT_FALSE(pf::fs::ToHost("other.txt", false));
  Touch(dir_ / "OTHER.TXT", "x");
  EXPECT_EQ(pf::fs::ToHost("other.txt", false).value_or(""), (dir_ / "OTHER.TXT").string());
  // Removed on the host directly, so DeleteFile gets no chance to correct the listing.
  fsys::remove(dir_ / "OTHER.TXT");
  EXPECT_FALSE(pf::fs::ToHost("other.txt", false));
}

}  // namespace
