// The INI store: reading one fixture file (sentinel, lists, duplicates, quotes,
// case), writes that keep the other lines, atomic writes, and re-reading a file
// changed behind the store's back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pf/fs.h"
#include "pf/headless.h"
#include "pf/ini.h"
#include "tests/support/platform/host_tree.h"
#include "tests/support/platform/save_faults.h"

namespace fsys = std::filesystem;

namespace {

// The default passed by the helpers below. A result equal to it means the key was not found,
// because the fixture holds only an upper-case form of it (under Stored) and the string compare
// minds case.
constexpr const char* kMissing = "tirsnf";

using host_fixture::Read;
using host_fixture::Touch;

// Reads one value through a buffer of exactly size bytes and checks the returned count on the way:
// it leaves out the final NUL and stays below size. So size must be at least 1 here, and the
// zero-size case calls GetString directly.
std::string Get(const char* section, const char* key, const char* file, uint32_t size = 4096,
                const char* deflt = kMissing) {
  // Filled with a byte other than NUL, so that a terminator found at buf[n] must have been written
  // by the call.
  std::string buf(size, '\x7F');
  uint32_t n = pf::ini::GetString(section, key, deflt, buf.data(), size, file);
  EXPECT_LT(n, size);
  EXPECT_EQ(buf[n], '\0');
  return buf.substr(0, n);
}

// A list as the call leaves it: the bytes up to the double NUL, which must be there.
std::string List(const char* section, const char* file, uint32_t size = 4096) {
  std::string buf(size, '\x7F');
  // A null key asks for the key names of a section, a null section for the section names. The
  // count takes in the NUL after each name but not the one that ends the list: "FPS" alone gives
  // 4, with NULs at buf[3] and buf[4].
  uint32_t n = pf::ini::GetString(section, nullptr, kMissing, buf.data(), size, file);
  EXPECT_LT(n, size);
  EXPECT_EQ(buf[n], '\0');
  // An empty list still ends in two NULs, at buf[0] and buf[1]. A one-byte buffer has room for the
  // first only, so the second is not looked for there.
  if (n == 0 && size >= 2) {
    EXPECT_EQ(buf[1], '\0');
  } else if (n > 0) {
    EXPECT_EQ(buf[n - 1], '\0');
  }
  return buf.substr(0, n);
}

// Ties the two views of one folder together: tests place and inspect files on the host through
// dir_, and give the store the matching C:\Blimbles path.
class Ini : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset runs before HostRoot is asked, so dir_ belongs to the state the test works on.
    pf::headless::Reset();
    dir_ = fsys::path(pf::headless::HostRoot()) / "Blimbles";
  }
  fsys::path dir_;
};

// Line ends are mixed on purpose: mostly CRLF, a bare LF after Screen.gkv and a lone CR at the
// very end, and the keys next to them must still read cleanly. [blimbles] repeats the first
// section in another case.
constexpr const char* kFixture =
    "; Blimbles settings\r\n"
    "stray=before any section\r\n"
    "[Blimbles]\r\n"
    "FPS=1\r\n"
    "Empty=\r\n"
    "  Spaced   =   padded value   \r\n"
    "Quoted=\" keep inner blanks \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Inner=a \"b\" c\r\n"
    "Dup=first\r\n"
    "dup=second\r\n"
    "Stored=TIRSNF\r\n"
    "NoEquals\r\n"
    ";Commented=1\r\n"
    "Accent=\xE9t\xE9\r\n"
    "\r\n"
    "[Volumes]\r\n"
    "Parts.gkv=5\r\n"
    "Screen.gkv\n"
    "[blimbles]\r\n"
    "Late=1\r\n"
    "[ Other ]  ; comment\r\n"
    "\tA = 1\r";

// The path is given in upper case while the file on the host is Blimbles.ini, so each lookup also
// depends on file names being matched without regard to case.
TEST_F(Ini, ReadsValuesAsWindowsDoes) {
  Touch(dir_ / "Blimbles.ini", kFixture);
  const char* file = "C:\\Blimbles\\BLIMBLES.INI";
  struct Case {
    const char* section;
    const char* key;
    std::string value;
  } cases[] = {
      {"Blimbles", "FPS", "1"},
      {"BLIMBLES", "fps", "1"},                     // names ignore case
      {"Blimbles", "Empty", ""},                    // present and empty is not missing
      {"Blimbles", "Missing", kMissing},
      {"Blimbles", "Spaced", "padded value"},       // blanks trimmed
      {"Blimbles", "Quoted", " keep inner blanks "},  // one pair of quotes removed
      {"Blimbles", "Single", "x"},
      {"Blimbles", "Half", "\"open"},
      {"Blimbles", "Inner", "a \"b\" c"},
      {"Blimbles", "Dup", "first"},                 // the first duplicate wins
      {"Blimbles", "Stored", "TIRSNF"},             // the caller tells it from the sentinel
      {"Blimbles", "NoEquals", ""},                 // a key without '=' has an empty value
      {"Blimbles", ";Commented", kMissing},
      {"Blimbles", "Accent", "\xE9t\xE9"},          // bytes as they are
      {"Blimbles", "Late", kMissing},               // a second section of the name is not read
      {"Volumes", "Screen.gkv", ""},
      {"Volumes", "parts.GKV", "5"},
      {"Other", "a", "1"},                          // section name trimmed, tab before the key
      {"Missing", "FPS", kMissing},
      {"", "stray", kMissing},                      // keys before the first section are ignored
  };
  for (const Case& c : cases) EXPECT_EQ(Get(c.section, c.key, file), c.value) << c.section << "/" << c.key;

  using namespace std::string_literals;
  // The s suffix keeps the literal's full length; without it the compare would stop at the first
  // NUL. Dup is listed once although the section holds Dup and dup, and the commented line gives
  // no name.
  EXPECT_EQ(List("Blimbles", file), "FPS\0Empty\0Spaced\0Quoted\0Single\0Half\0Inner\0Dup\0Stored\0NoEquals\0Accent\0"s);
  EXPECT_EQ(List("volumes", file), "Parts.gkv\0Screen.gkv\0"s);  // in file order
  // The second [blimbles] adds no entry, and " Other " comes back trimmed.
  EXPECT_EQ(List(nullptr, file), "Blimbles\0Volumes\0Other\0"s);
  EXPECT_EQ(List("Missing", file), "");
}

TEST_F(Ini, ResultsAreCutToTheBuffer) {
  Touch(dir_ / "Blimbles.ini", kFixture);
  const char* file = "C:\\Blimbles\\Blimbles.ini";
  using namespace std::string_literals;
  // Five bytes hold four characters and the NUL, so "padded value" becomes "padd". A default is
  // cut by the same rule two lines down.
  EXPECT_EQ(Get("Blimbles", "Spaced", file, 5), "padd");
  EXPECT_EQ(Get("Blimbles", "Spaced", file, 1), "");
  EXPECT_EQ(Get("Blimbles", "Missing", file, 4, "default"), "def");
  // A name that does not fit is left out whole, not cut. "FPS" takes 4 bytes, "Empty" 6 and the
  // end of the list 1, together 11, so a buffer of 10 is one byte short.
  EXPECT_EQ(List("Blimbles", file, 10), "FPS\0"s);  // "Empty", its NUL and the list's NUL do not fit
  EXPECT_EQ(List("Blimbles", file, 11), "FPS\0Empty\0"s);
  EXPECT_EQ(List("Blimbles", file, 2), "");
  EXPECT_EQ(List("Blimbles", file, 1), "");
  // With size 0 there is no room even for a NUL, so the byte must stay untouched and the count is
  // 0. A null buffer also gives 0, whatever size is claimed.
  char c = 'x';
  EXPECT_EQ(pf::ini::GetString("Blimbles", "FPS", "", &c, 0, file), 0u);
  EXPECT_EQ(c, 'x');
  EXPECT_EQ(pf::ini::GetString("Blimbles", "FPS", "", nullptr, 10, file), 0u);
}

TEST_F(Ini, MissingFileReadsAsEmpty) {
  const char* file = "C:\\Blimbles\\Nothing.ini";
  EXPECT_EQ(Get("Blimbles", "FPS", file), kMissing);
  // A null default counts as an empty string.
  EXPECT_EQ(Get("Blimbles", "FPS", file, 4096, nullptr), "");
  EXPECT_EQ(Get("Blimbles", "FPS", file, 4096, "abc  "), "abc");  // the default's trailing blanks go
  EXPECT_EQ(List("Blimbles", file), "");
  EXPECT_EQ(List(nullptr, file), "");
  EXPECT_EQ(Get("Blimbles", "FPS", nullptr), kMissing);
  // Reading must not create the file it failed to find.
  EXPECT_FALSE(fsys::exists(dir_ / "Nothing.ini"));
}

TEST_F(Ini, WritesKeepEveryOtherLine) {
  // The blank line and the comment lie between A's last key and [B]. They show that a new key goes
  // right after the last key, and that deleting section A takes its header and keys but leaves
  // those two lines.
  const std::string base = "; top\r\n[A]\r\nx=1\r\n\r\n; about B\r\n[B]\r\ny=2\r\n";
  struct Case {
    const char* what;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    // The whole file is compared byte for byte, line ends included. A new section gets a blank
    // line before it unless the file was empty, and an added line follows the file's own style, LF
    // or CRLF.
    std::string after;
  } cases[] = {
      {"set", base, "A", "x", "9", "; top\r\n[A]\r\nx=9\r\n\r\n; about B\r\n[B]\r\ny=2\r\n"},
      {"set ignoring case", base, "a", "X", "9", "; top\r\n[A]\r\nx=9\r\n\r\n; about B\r\n[B]\r\ny=2\r\n"},
      {"new key", base, "A", "z", "3", "; top\r\n[A]\r\nx=1\r\nz=3\r\n\r\n; about B\r\n[B]\r\ny=2\r\n"},
      {"new section", base, "C", "k", "v", base + "\r\n[C]\r\nk=v\r\n"},
      {"delete key", base, "A", "x", nullptr, "; top\r\n[A]\r\n\r\n; about B\r\n[B]\r\ny=2\r\n"},
      {"delete section", base, "a", nullptr, nullptr, "; top\r\n\r\n; about B\r\n[B]\r\ny=2\r\n"},
      {"delete last section", base, "B", nullptr, nullptr, "; top\r\n[A]\r\nx=1\r\n\r\n; about B\r\n"},
      {"delete every duplicate", "[A]\r\nk=1\r\nK=2\r\nj=3\r\n", "A", "k", nullptr, "[A]\r\nj=3\r\n"},
      {"delete every section copy", "[A]\r\nk=1\r\n[B]\r\n[a]\r\nk=2\r\n", "A", nullptr, nullptr, "[B]\r\n"},
      {"set the first duplicate", "[A]\r\nk=1\r\nk=2\r\n", "A", "K", "0", "[A]\r\nk=0\r\nk=2\r\n"},
      {"no final line end", "[A]\r\nx=1", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n"},
      {"no final line end, new section", "[A]\r\nx=1", "B", "y", "2", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"},
      {"LF file", "[A]\nx=1\n", "A", "y", "2", "[A]\nx=1\ny=2\n"},
      {"key without '='", "[Volumes]\r\nParts.gkv\r\n", "Volumes", "parts.gkv", "3", "[Volumes]\r\nParts.gkv=3\r\n"},
      {"new key after the last key", "[A]\r\nx=1\r\n; note\r\n\r\n[B]\r\n", "A", "y", "2",
       "[A]\r\nx=1\r\ny=2\r\n; note\r\n\r\n[B]\r\n"},
      {"empty section", "[A]\r\n[B]\r\n", "A", "y", "2", "[A]\r\ny=2\r\n[B]\r\n"},
      {"bytes kept", "[A]\r\nv=\xFF\x80\x01\r\n", "A", "w", "\xE9", "[A]\r\nv=\xFF\x80\x01\r\nw=\xE9\r\n"},
      {"empty file", "", "S", "k", "v", "[S]\r\nk=v\r\n"},
  };
  for (const Case& c : cases) {
    Touch(dir_ / "W.ini", c.before);
    // The name differs in case from W.ini, so the write has to find the existing file; a second
    // file beside it would leave W.ini unchanged and fail the next check.
    EXPECT_TRUE(pf::ini::WriteString(c.section, c.key, c.value, "C:\\Blimbles\\w.INI")) << c.what;
    EXPECT_EQ(Read(dir_ / "W.ini"), c.after) << c.what;
  }
}

TEST_F(Ini, WritesIntoAMissingFileAndRefusals) {
  const char* file = "C:\\Blimbles\\New.ini";
  EXPECT_TRUE(pf::ini::WriteString("S", "k", nullptr, file));  // deleting nothing makes no file
  EXPECT_TRUE(pf::ini::WriteString("S", nullptr, nullptr, file));
  EXPECT_FALSE(fsys::exists(dir_ / "New.ini"));
  EXPECT_TRUE(pf::ini::WriteString("Blimbles", "LastUser", "Zo\xE9", file));
  EXPECT_EQ(Read(dir_ / "New.ini"), "[Blimbles]\r\nLastUser=Zo\xE9\r\n");
  EXPECT_EQ(Get("blimbles", "lastuser", file), "Zo\xE9");

  // Most of these texts would change the file's structure if written: "[x]" would read back as a
  // header, ";k" as a comment, and "a=b" would not come back under its own name. Each call must
  // return false.
  struct Case {
    const char* section;
    const char* key;
    const char* value;
    const char* file;
  } refused[] = {
      {nullptr, "k", "v", file},
      {"S", "k", "v", nullptr},
      {"S", "k", "two\r\nlines", file},  // would make a line of its own
      {"S", "k", "two\nlines", file},
      {"S", "a=b", "v", file},
      {"S", "[x]", "v", file},
      {"S", ";k", "v", file},
      {"S\r\n[T]", "k", "v", file},
      {"S]", "k", "v", file},
      {"S", "k\n", "v", file},
      {"S", "k", "v", "C:\\Blimbles\\Missing\\x.ini"},  // the folder must exist
  };
  for (const Case& c : refused) EXPECT_FALSE(pf::ini::WriteString(c.section, c.key, c.value, c.file)) << (c.key ? c.key : "");
  // With all three names null there is nothing to change: the call succeeds, and the next check
  // shows the file as the first write left it.
  EXPECT_TRUE(pf::ini::WriteString(nullptr, nullptr, nullptr, file));
  EXPECT_EQ(Read(dir_ / "New.ini"), "[Blimbles]\r\nLastUser=Zo\xE9\r\n");
}

TEST_F(Ini, BareFileNameIsInTheWindowsFolder) {
  // The current folder is moved away from the Windows folder so the two can be told apart: the
  // bare name finds the value, while ".\Vantor.ini" looks in C:\Blimbles and gets the default.
  ASSERT_TRUE(pf::fs::SetCurrentFolder("C:\\Blimbles"));
  EXPECT_TRUE(pf::ini::WriteString("Blimbles", "InstallPath", "C:\\Games\\Blimbles", "VANTOR.INI"));
  EXPECT_TRUE(fsys::exists(fsys::path(pf::headless::HostPath(pf::fs::WindowsFolder())) / "VANTOR.INI"));
  EXPECT_EQ(Get("Blimbles", "InstallPath", "Vantor.ini"), "C:\\Games\\Blimbles");
  EXPECT_EQ(Get("Blimbles", "InstallPath", (pf::fs::WindowsFolder() + "\\vantor.ini").c_str()), "C:\\Games\\Blimbles");
  EXPECT_EQ(Get("Blimbles", "InstallPath", ".\\Vantor.ini"), kMissing);  // a path is not a bare name
}

TEST_F(Ini, FailedWriteLeavesTheFileAsItWas) {
  const std::string before = "[A]\r\nx=1\r\n";
  const char* file = "C:\\Blimbles\\Full.ini";
  Touch(dir_ / "Full.ini", before);
  // Reading first lets the store see x=1 before the saves fail; the last read then shows that the
  // refused 2 is not served from memory.
  EXPECT_EQ(Get("A", "x", file), "1");
  // A full disk, a size limit, a read-only file or folder; no temporary file left.
  host_fixture::ExpectFailedSavesKeepTheOldFile(dir_ / "Full.ini",
                                                [&] { return pf::ini::WriteString("A", "x", "2", file); }, 4, before);
  EXPECT_EQ(Get("A", "x", file), "1");  // the store holds no unsaved change
}

TEST_F(Ini, FileChangedOnDiskIsReadAgain) {
  const char* file = "C:\\Blimbles\\Live.ini";
  Touch(dir_ / "Live.ini", "[A]\r\nx=1\r\n");
  EXPECT_EQ(Get("A", "x", file), "1");
  Touch(dir_ / "Live.ini", "[A]\r\nx=2\r\n");  // same size, moments later
  EXPECT_EQ(Get("A", "x", file), "2");
  Touch(dir_ / "Live.ini", "[A]\r\nx=three\r\ny=4\r\n");
  EXPECT_EQ(Get("A", "y", file), "4");
  // A write goes on from what is on disk, not from what was read before.
  Touch(dir_ / "Live.ini", "[A]\r\nz=5\r\n");
  EXPECT_TRUE(pf::ini::WriteString("A", "w", "6", file));
  // Neither x nor y from the earlier reads may return; w is added to the z=5 now on disk.
  EXPECT_EQ(Read(dir_ / "Live.ini"), "[A]\r\nz=5\r\nw=6\r\n");
  // A deleted file counts as a change too: z must not be answered from what was read before.
  fsys::remove(dir_ / "Live.ini");
  EXPECT_EQ(Get("A", "z", file), kMissing);
}

TEST_F(Ini, DamagedFilesGiveDefaults) {
  struct Case {
    const char* what;
    // A std::string and not a char pointer, because the binary case starts with a NUL and needs
    // its length of 12 given.
    std::string bytes;
  } cases[] = {
      {"binary", std::string("\0\xFF[\0]=\x1A\r\r\n\n=", 12)},
      {"unclosed section", "[Blimbles\r\nFPS=3"},
      {"only '='", "[A]\r\n=\r\n==\r\n"},
      {"long line", "[A]\r\nk=" + std::string(100000, 'v')},
  };
  for (const Case& c : cases) {
    Touch(dir_ / "Bad.ini", c.bytes);
    std::string got = Get("A", "k", "C:\\Blimbles\\Bad.ini", 64);
    EXPECT_LE(got.size(), 63u) << c.what;
    // The lists are not compared with anything; these calls run for the bounds and terminator
    // checks inside List.
    List("A", "C:\\Blimbles\\Bad.ini", 64);
    List(nullptr, "C:\\Blimbles\\Bad.ini", 64);
  }
  // Written again because the loop leaves its last case, the long line, in the file.
  Touch(dir_ / "Bad.ini", "[Blimbles\r\nFPS=3");
  EXPECT_EQ(Get("Blimbles", "FPS", "C:\\Blimbles\\Bad.ini"), "3");  // an unclosed header still names its section
}

TEST_F(Ini, FileTooLargeToReadIsNeverRewritten) {
  // The 17 MiB of semicolons form one comment line after a valid x=1, so the default returned
  // below comes from the size and not from the content.
  const std::string big = "[A]\r\nx=1\r\n" + std::string(17u << 20, ';');
  Touch(dir_ / "Big.ini", big);
  EXPECT_EQ(Get("A", "x", "C:\\Blimbles\\Big.ini"), kMissing);  // read as empty
  // A write that started from the empty view would replace the whole file with one short section,
  // so it has to be refused.
  EXPECT_FALSE(pf::ini::WriteString("A", "y", "2", "C:\\Blimbles\\Big.ini"));
  EXPECT_EQ(fsys::file_size(dir_ / "Big.ini"), big.size());
}

}  // namespace
