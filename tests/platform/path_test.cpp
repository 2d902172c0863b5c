// The Windows-path namespace: FullPath's lexical rules, the current folder, and
// case-insensitive resolution on a temporary tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "pf/fs.h"
#include "pf/headless.h"
#include "pf/process.h"
#include "tests/support/platform/host_tree.h"

namespace fsys = std::filesystem;

namespace {

using host_fixture::Read;
using host_fixture::Touch;

// Every test starts from a fresh headless layer whose host root stands for C:\, holding Games/Data
// and Other. D: is mapped onto Other, so one host folder can be reached as C:\Other and as D:\,
// and the tests begin in C:\Games\Data on drive C.
class Paths : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each reset brings a new, empty root, so it has to come before the root is read and the
    // folders are made in it.
    pf::headless::Reset();
    root_ = pf::headless::HostRoot();
    fsys::create_directories(root_ / "Games" / "Data");
    fsys::create_directories(root_ / "Other");
    ASSERT_TRUE(pf::fs::SetCurrentFolder("C:\\Games\\Data"));
    ASSERT_TRUE(pf::fs::MapDrive('D', (root_ / "Other").string()));
    // Visiting D: and coming back leaves C: as the current drive while D: has its root as its own
    // folder. The drive-relative cases count on both: "D:x" gives D:\x and "C:x" gives
    // C:\Games\Data\x.
    ASSERT_TRUE(pf::fs::SetCurrentFolder("D:\\"));
    ASSERT_TRUE(pf::fs::SetCurrentFolder("C:\\Games\\Data"));
  }
  fsys::path root_;
};

// None of the paths named here is created, since the rules work on the text alone. For
// "C:\a\.\b\..\c\" the "." vanishes, ".." cancels b, and the final separator stays, giving
// C:\a\c\. An empty input stays empty instead of becoming the current folder.
TEST_F(Paths, FullPathFollowsWindowsLexicalRules) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {".", "C:\\Games\\Data"},
      {".\\", "C:\\Games\\Data\\"},
      {"..", "C:\\Games"},
      {"..\\..\\..\\..\\x", "C:\\x"},          // ".." at the root stays at the root
      {"C:\\..\\x", "C:\\x"},
      {"x.txt", "C:\\Games\\Data\\x.txt"},
      {"sub\\", "C:\\Games\\Data\\sub\\"},     // trailing separator kept
      {"\\x", "C:\\x"},                         // root of the current drive
      {"C:x", "C:\\Games\\Data\\x"},            // against drive C's folder
      {"D:x", "D:\\x"},                         // D's folder is its root
      {"D:", "D:\\"},
      {"C:", "C:\\Games\\Data"},
      {"c:/a//b\\\\c", "C:\\a\\b\\c"},          // '/' accepted, doubles collapsed
      {"C:\\a\\.\\b\\..\\c\\", "C:\\a\\c\\"},
      {"C:\\a\\b\\.", "C:\\a\\b"},
      {"C:\\", "C:\\"},
      {"C:\\..", "C:\\"},
      {"dir\\file.exe\\..", "C:\\Games\\Data\\dir"},  // the folder of a file
      {"C:\\a\\file.", "C:\\a\\file"},          // trailing dot dropped
      {"/home/user/x", "C:\\home\\user\\x"},    // a host absolute path
      {"Z:\\q\\..\\r", "Z:\\r"},                // lexical: any drive
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(pf::fs::FullPath(c.in), c.out) << "input: " << c.in;
}

TEST_F(Paths, CurrentFolderAndDriveFolders) {
  EXPECT_EQ(pf::fs::CurrentFolder(), "C:\\Games\\Data");
  std::string out;
  // Drive numbers count from 1 for A:, so 3 is C: and 4 is D:, while 0 means the current drive.
  EXPECT_TRUE(pf::fs::DriveFolder(0, out));
  EXPECT_EQ(out, "C:\\Games\\Data");
  EXPECT_TRUE(pf::fs::DriveFolder(3, out));
  EXPECT_EQ(out, "C:\\Games\\Data");
  EXPECT_TRUE(pf::fs::DriveFolder(4, out));
  EXPECT_EQ(out, "D:\\");
  EXPECT_FALSE(pf::fs::DriveFolder(5, out));  // E: is not mapped
  // Z: is 26, so 27 is past the last drive letter.
  EXPECT_FALSE(pf::fs::DriveFolder(27, out));

  ASSERT_TRUE(pf::fs::SetCurrentFolder(".."));
  EXPECT_EQ(pf::fs::CurrentFolder(), "C:\\Games");
  ASSERT_TRUE(pf::fs::SetCurrentFolder("data\\"));  // found ignoring case, spelling kept
  EXPECT_EQ(pf::fs::CurrentFolder(), "C:\\Games\\data");
  EXPECT_FALSE(pf::fs::SetCurrentFolder("C:\\Missing"));
  // A failed change leaves the previous folder in force.
  EXPECT_EQ(pf::fs::CurrentFolder(), "C:\\Games\\data");
  // The root keeps its backslash, whereas "data\" above lost its trailing one.
  ASSERT_TRUE(pf::fs::SetCurrentFolder("C:\\"));
  EXPECT_EQ(pf::fs::CurrentFolder(), "C:\\");
}

TEST_F(Paths, SetCurrentFolderToAFileFailsButItsFolderWorks) {
  Touch(root_ / "Games" / "Data" / "Game.exe");
  EXPECT_FALSE(pf::fs::SetCurrentFolder("C:\\Games\\Data\\Game.exe"));
  // The ".." is applied to the text first, so Game.exe drops out before any folder is looked up
  // and the file never has to act as a directory.
  EXPECT_TRUE(pf::fs::SetCurrentFolder("C:\\Games\\Data\\Game.exe\\.."));
  EXPECT_EQ(pf::fs::CurrentFolder(), "C:\\Games\\Data");
}

// The tree holds Twin.txt and TWIN.TXT side by side, which needs a host file system that tells
// case apart.
TEST_F(Paths, ResolutionIgnoresCase) {
  Touch(root_ / "Games" / "Data" / "Part12.gka", "anim");
  Touch(root_ / "Games" / "Data" / "BLIMBLES.SAV", "old");
  Touch(root_ / "Games" / "Data" / "Pim.pal");
  Touch(root_ / "Games" / "Data" / "Twin.txt");
  Touch(root_ / "Games" / "Data" / "TWIN.TXT");
  Touch(root_ / "Games" / "Data" / "\xC3\xA9t\xC3\xA9.txt");  // "été" on the host
  const std::string data = (root_ / "Games" / "Data").string();
  struct Case {
    const char* win;
    // When true, the last component may be missing, as for a file about to be created; the folders
    // before it must exist either way.
    bool forWriting;
    const char* hostTail;  // nullptr: no match
  } cases[] = {
      {"PART12.GKA", false, "/Part12.gka"},
      {"c:\\games\\DATA\\part12.gka", false, "/Part12.gka"},
      {"pim.pal", false, "/Pim.pal"},
      {"Blimbles.sav", true, "/BLIMBLES.SAV"},  // rewrites, no second file
      {"New.sav", true, "/New.sav"},            // a missing last component keeps its spelling
      {"New.sav", false, nullptr},
      {"Missing\\New.sav", true, nullptr},      // a missing middle folder fails
      {"Twin.txt", false, "/Twin.txt"},         // exact match first
      {"twin.txt", false, nullptr},             // two matches ignoring case, no exact one
      {"\xC9T\xC9.TXT", false, "/\xC3\xA9t\xC3\xA9.txt"},  // 1252 "ÉTÉ.TXT"
      {"Part12.gka\\x", false, nullptr},        // a file is no folder
  };
  for (const Case& c : cases) {
    auto host = pf::fs::ToHost(c.win, c.forWriting);
    if (!c.hostTail) {
      EXPECT_FALSE(host.has_value()) << c.win << " -> " << host.value_or("");
    } else {
      // Stops the test here on an empty result, because the next line dereferences it.
      ASSERT_TRUE(host.has_value()) << c.win;
      EXPECT_EQ(*host, data + c.hostTail) << c.win;
    }
  }
  EXPECT_FALSE(pf::fs::ToHost("Q:\\x", false).has_value());  // unmapped drive
  EXPECT_EQ(pf::fs::ToHost("C:\\", false).value_or(""), root_.string());
}

// Opening the name as spelled would create a second file on a case-sensitive host. The count of
// one regular file and the new contents under the old spelling together show that the existing
// file was reused.
TEST_F(Paths, WritingBlimblesSavRewritesTheExistingFile) {
  Touch(root_ / "Games" / "Data" / "BLIMBLES.SAV", "old");
  auto host = pf::fs::ToHost("Blimbles.sav", true);
  ASSERT_TRUE(host.has_value());
  { std::ofstream(*host, std::ios::binary | std::ios::trunc) << "new"; }
  int files = 0;
  for (auto& e : fsys::directory_iterator(root_ / "Games" / "Data")) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
  EXPECT_EQ(Read(root_ / "Games" / "Data" / "BLIMBLES.SAV"), "new");
}

// The conversion needs no existing file: neither x.txt nor y is created. Other/y lies below the
// roots of both drives, and the longer root wins, so the answer is D:\y and not C:\Other\y.
TEST_F(Paths, FromHostGivesTheWindowsForm) {
  EXPECT_EQ(pf::fs::FromHost((root_ / "Games" / "x.txt").string()).value_or(""), "C:\\Games\\x.txt");
  EXPECT_EQ(pf::fs::FromHost((root_ / "Other" / "y").string()).value_or(""), "D:\\y");  // longest root
  EXPECT_EQ(pf::fs::FromHost(root_.string()).value_or(""), "C:\\");
  // A path under no mapped root, or one that is not absolute, has no Windows form.
  EXPECT_FALSE(pf::fs::FromHost("/elsewhere/z").has_value());
  EXPECT_FALSE(pf::fs::FromHost("relative").has_value());
}

TEST(HeadlessFolders, ProgramTempAndWindowsFolders) {
  pf::headless::Reset();
  EXPECT_EQ(pf::fs::ModuleFileName(), "C:\\Blimbles\\Blimbles.exe");
  EXPECT_EQ(pf::fs::CurrentFolder(), "C:\\");
  EXPECT_EQ(pf::fs::TempFolder(), "C:\\Temp\\");
  EXPECT_EQ(pf::fs::WindowsFolder(), "C:\\Windows");
  // WinMain's folder change: the module file name with "\..".
  EXPECT_FALSE(pf::fs::SetCurrentFolder(pf::fs::ModuleFileName()));
  // Same lexical step as in the fixture test above: "\.." strips Blimbles.exe and leaves
  // C:\Blimbles, which exists.
  EXPECT_TRUE(pf::fs::SetCurrentFolder(pf::fs::ModuleFileName() + "\\.."));
  EXPECT_EQ(pf::fs::CurrentFolder(), "C:\\Blimbles");
  EXPECT_TRUE(fsys::is_directory(pf::headless::HostPath(pf::fs::TempFolder())));
  EXPECT_TRUE(fsys::is_directory(pf::headless::HostPath(pf::fs::WindowsFolder())));
}

TEST(HeadlessFolders, EachResetHasItsOwnEmptyRoot) {
  pf::headless::Reset();
  // Kept as a string of its own, to compare with the new root after the second reset.
  std::string first = pf::headless::HostRoot();
  Touch(fsys::path(first) / "left.txt");
  pf::headless::Desktop d;
  d.programFolder = "C:\\Games\\Blimbles";
  pf::headless::Reset(d);
  EXPECT_NE(pf::headless::HostRoot(), first);
  EXPECT_FALSE(fsys::exists(first));  // the previous root is gone
  EXPECT_FALSE(pf::fs::ToHost("left.txt", false).has_value());
  EXPECT_EQ(pf::fs::ModuleFileName(), "C:\\Games\\Blimbles\\Blimbles.exe");
}

// The file name is always given as Blimbles.exe, whatever the running test binary is called; only
// the folder comes from the real executable.
TEST(HostFolders, ModuleFolderIsTheExecutablesFolder) {
  pf::InstallHostBackend();
  std::string module = pf::fs::ModuleFileName();
  std::string exe = fsys::read_symlink("/proc/self/exe").parent_path().string();
  // The "?" fallback makes a failed conversion show up as a mismatch.
  EXPECT_EQ(module, pf::fs::FromHost(exe).value_or("?") + "\\Blimbles.exe");
  EXPECT_EQ(module.substr(0, 3), "C:\\");
  // Cutting at the last backslash leaves the folder, which must convert back to the very host path
  // it came from.
  EXPECT_EQ(pf::fs::ToHost(module.substr(0, module.rfind('\\')), false).value_or(""), exe);
  std::string temp = pf::fs::TempFolder();
  EXPECT_EQ(temp.back(), '\\');
  // The current folder follows the process's.
  EXPECT_EQ(pf::fs::FromHost(fsys::current_path().string()).value_or("?"), pf::fs::CurrentFolder());
}

TEST(HostFolders, WindowsFolderIsCreatedUnderTheConfigFolder) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  fsys::path tmp = fsys::temp_directory_path() / ("pf-winfolder-" + std::to_string(::getpid()));
  fsys::remove_all(tmp);
  ::setenv("XDG_CONFIG_HOME", tmp.c_str(), 1);
  ::unsetenv("BLIMBLES_WINDOWS_FOLDER");
  // Installed after the environment is set up, so the back end finds the temporary config folder
  // whether it reads the variables now or on a later call.
  pf::InstallHostBackend();
  // Asked for before the directory check below, since nothing in the test itself creates
  // blimbles/Windows.
  std::string win = pf::fs::WindowsFolder();
  EXPECT_EQ(win, pf::fs::FromHost((tmp / "blimbles" / "Windows").string()).value_or("?"));
  EXPECT_TRUE(fsys::is_directory(tmp / "blimbles" / "Windows"));
  fsys::remove_all(tmp);
}

}  // namespace
