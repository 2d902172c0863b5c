/*
 * Checks the path helpers with tables of inputs and expected results. The splitting functions are
 * tested on plain text, while the functions that build full or relative paths run in a fixture,
 * because their results depend on the current folder and the mapped drives. Length limits are
 * tested on both sides: a result of exactly the maximum length is returned, and one character more
 * gives null rather than a shortened path.
 */
#include "engine/core/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <string>

#include "pf/fs.h"
#include "pf/headless.h"

namespace {

// Null results print as "(null)" so that a table row can expect null.
std::string Show(const char* text) { return text ? text : "(null)"; }

// Current folder C:\games\data on the test's C: drive; D: mapped too.
class PathsTest : public ::testing::Test {
 protected:
  // The reset comes first because the folders are made under the host root it leaves in place. The
  // host folder must exist before it is made current or mapped, so each creation precedes its use.
  void SetUp() override {
    pf::headless::Reset();
    const std::filesystem::path root = pf::headless::HostRoot();
    ASSERT_FALSE(root.empty());
    std::filesystem::create_directories(root / "games" / "data");
    ASSERT_TRUE(pf::fs::SetCurrentFolder("C:\\games\\data"));
    drive_d_ = root / "drive_d";
    std::filesystem::create_directories(drive_d_);
    ASSERT_TRUE(pf::fs::MapDrive('D', drive_d_.string()));
  }
  // Host folder that stands for drive D:; it has no subfolders, so D: resolves to its root in the
  // tests.
  std::filesystem::path drive_d_;
};

// The three functions split at the last separator, which may be a backslash or the colon of a
// drive. A last part without a dot counts as a folder, so the name and extension are empty and the
// folder is the whole text, with no backslash added.
TEST(PathParts, FileNameExtensionFolder) {
  struct Case {
    const char* path;
    const char* fileName;
    const char* extension;
    const char* folder;
  };
  const Case cases[] = {
      {"C:\\games\\data", "", "", "C:\\games\\data"},  // no '.': a folder
      {"C:\\games\\", "", "", "C:\\games\\"},
      {"C:\\games\\Blimbles.exe", "Blimbles.exe", ".exe", "C:\\games\\"},
      {"a.txt", "a.txt", ".txt", ""},
      {"C:x.gkv", "x.gkv", ".gkv", "C:"},
      {"C:\\a.b\\c", "", "", "C:\\a.b\\c"},  // the dot of a folder does not count
      {"x.tar.gz", "x.tar.gz", ".gz", ""},
      {"C:\\a\\.ini", ".ini", ".ini", "C:\\a\\"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    const char* name = GKGetFileName(c.path);
    EXPECT_STREQ(name, c.fileName) << c.path;
    EXPECT_TRUE(name >= c.path && name <= c.path + std::strlen(c.path)) << c.path;  // points into the argument
    EXPECT_STREQ(GKGetExtension(c.path), c.extension) << c.path;
    EXPECT_STREQ(GKGetFolder(c.path), c.folder) << c.path;
  }
  // A folder-like path: both point at its end.
  const char* folder = "C:\\games\\data";
  // "C:\games\data" has 13 characters, so folder + 13 is its terminating zero. An empty result is
  // still a pointer into the argument, not a separate empty string.
  EXPECT_EQ(GKGetFileName(folder), folder + 13);
  EXPECT_EQ(GKGetExtension(folder), folder + 13);

  // An array, not a literal, because the test writes through the returned pointers: 'B' replaces
  // the 'b' and a zero replaces the '.', which cuts the extension off in place.
  char writable[] = "C:\\a\\b.txt";
  *GKGetFileName(writable) = 'B';
  *GKGetExtension(writable) = 0;
  EXPECT_STREQ(writable, "C:\\a\\B");

  EXPECT_EQ(GKGetFileName(static_cast<const char*>(nullptr)), nullptr);
  EXPECT_EQ(GKGetExtension(static_cast<const char*>(nullptr)), nullptr);
  EXPECT_EQ(GKGetFolder(nullptr), nullptr);
}

TEST(PathParts, FolderTooLongIsRefusedNotCut) {
  // 3 characters for the drive root, GK_FOLDER_MAX - 4 letters and the closing backslash make
  // exactly GK_FOLDER_MAX, since the backslash is part of the returned folder. The longer case
  // below has one letter more.
  const std::string fits = "C:\\" + std::string(GK_FOLDER_MAX - 4, 'f') + "\\x.txt";
  ASSERT_STREQ(GKGetFolder(fits.c_str()), fits.substr(0, GK_FOLDER_MAX).c_str());
  const std::string tooLong = "C:\\" + std::string(GK_FOLDER_MAX - 3, 'f') + "\\x.txt";
  EXPECT_EQ(GKGetFolder(tooLong.c_str()), nullptr);
}

TEST_F(PathsTest, DriveDirectory) {
  struct Case {
    int drive;
    bool found;
    const char* folder;
  };
  // The drive may be 0 for the current one, a letter in either case, or a number counted from 1
  // for A:, so 3 is C: and 4 is D:. An unmapped letter and numbers outside the alphabet fail.
  const Case cases[] = {
      {0, true, "C:\\games\\data"}, {'C', true, "C:\\games\\data"}, {'c', true, "C:\\games\\data"},
      {3, true, "C:\\games\\data"}, {'D', true, "D:\\"},            {4, true, "D:\\"},
      {'Q', false, ""},             {27, false, ""},                 {-1, false, ""},
  };
  for (const Case& c : cases) {
    char out[GK_MAX_PATH] = "";
    EXPECT_EQ(GKGetDriveDirectory(c.drive, out), c.found) << c.drive;
    // On failure the buffer's content is left unchecked; callers have just the false result to
    // rely on.
    if (c.found) {
      EXPECT_STREQ(out, c.folder) << c.drive;
    }
  }
  EXPECT_FALSE(GKGetDriveDirectory(0, nullptr));
}

TEST_F(PathsTest, MakeFullPath) {
  struct Case {
    const char* folder;
    const char* name;
    const char* result;
  };
  // Null and empty arguments mean the same: no folder gives the current one, and no name gives the
  // folder with a closing backslash. A name with a drive but no root, such as "C:rel.txt", is
  // resolved against that drive's own current folder, not the folder argument.
  const Case cases[] = {
      {nullptr, nullptr, "C:\\games\\data\\"},
      {"", "", "C:\\games\\data\\"},
      {nullptr, "Parts.gkv", "C:\\games\\data\\Parts.gkv"},
      {"C:\\a\\b", "c.txt", "C:\\a\\b\\c.txt"},
      {"C:\\a\\b\\", "c.txt", "C:\\a\\b\\c.txt"},
      {"c:\\a", "b", "C:\\a\\b"},
      {"C:\\games\\Blimbles.exe", "Parts.gkv", "C:\\games\\Parts.gkv"},  // a file stands for its folder
      {"C:\\v1.2", "x", "C:\\x"},                                         // and so does any dotted last part
      {"C:\\a", "..\\x.txt", "C:\\x.txt"},
      {"..", "x", "C:\\games\\x"},
      {"C:\\a", "\\root.txt", "C:\\root.txt"},  // absolute names replace the folder
      {"C:\\a", "D:\\y\\z.txt", "D:\\y\\z.txt"},
      {"C:\\a", "C:rel.txt", "C:\\games\\data\\rel.txt"},
      {"C:\\a", "D:rel.txt", "D:\\rel.txt"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Show(GKMakeFullPath(c.folder, c.name)), c.result) << Show(c.folder) << " + " << Show(c.name);
}

TEST_F(PathsTest, MakeFullPathTooLongGivesNullNotAnEarlierResult) {
  // 3 + 240 gives a folder of 243 characters; the joining backslash and 11 letters of name bring
  // the result to 255.
  const std::string folder = "C:\\" + std::string(240, 'f');
  const std::string fits(GK_FULL_PATH_MAX - folder.size() - 1, 'n');  // 255 with the '\'
  const char* result = GKMakeFullPath(folder.c_str(), fits.c_str());
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(std::strlen(result), GK_FULL_PATH_MAX);
  // The call above has just succeeded, so an answer left over from it would show here as a
  // non-null pointer.
  EXPECT_EQ(GKMakeFullPath(folder.c_str(), (fits + "n").c_str()), nullptr);
  // Here a single argument alone exceeds the limit, first the folder and then the name, so the
  // length must be checked on the inputs as well as on the joined result.
  const std::string hugeFolder = "C:\\" + std::string(400, 'f');
  EXPECT_EQ(GKMakeFullPath(hugeFolder.c_str(), "x"), nullptr);
  EXPECT_EQ(GKMakeFullPath(nullptr, std::string(1000, 'n').c_str()), nullptr);
}

TEST_F(PathsTest, MakeRelativePath) {
  struct Case {
    const char* base;
    const char* path;
    const char* result;
  };
  // Each folder of the base that the path does not share becomes one "..\": from "C:\a\b\c\" to
  // "C:\x.txt" that is three. A base that ends in a file counts as its folder, a null or empty
  // base is the current folder, and equal folders give an empty text. A null path gives null.
  const Case cases[] = {
      {"C:\\a\\b\\", "C:\\a\\c\\d.txt", "..\\c\\d.txt"},
      {"C:\\a\\", "D:\\x\\y.txt", "D:\\x\\y.txt"},  // no shared folder: the full path
      {"C:\\a\\b\\file.lev", "C:\\a\\b\\c.txt", "c.txt"},
      {"C:\\a\\b", "C:\\a\\b\\c\\d.txt", "c\\d.txt"},
      {"C:\\a\\b\\", "C:\\A\\B\\x.txt", "x.txt"},  // case is ignored
      {"C:\\a\\b\\c\\", "C:\\x.txt", "..\\..\\..\\x.txt"},
      {"C:\\a\\bc\\", "C:\\a\\b\\x.txt", "..\\b\\x.txt"},  // a shared start inside a name does not count
      {"C:\\a\\b\\", "C:\\a\\b.txt", "..\\b.txt"},
      {"C:\\a\\b\\", "C:\\a\\b", "..\\b"},
      {"C:\\", "C:\\x", "x"},
      {"C:\\a\\", "C:\\a\\", ""},
      {nullptr, "C:\\games\\data\\x\\y.gkv", "x\\y.gkv"},
      {"", "x\\y.gkv", "x\\y.gkv"},
      {nullptr, "..\\Parts.gkv", "..\\Parts.gkv"},
      {"C:\\a\\", nullptr, "(null)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Show(GKMakeRelativePath(c.base, c.path)), c.result) << Show(c.base) << " -> " << Show(c.path);
}

TEST_F(PathsTest, MakeRelativePathTooLongGivesNull) {
  ASSERT_NE(GKMakeRelativePath("C:\\a\\", "C:\\a\\b.txt"), nullptr);
  // 353 characters, over the limit as the path and also as the base, even though the second call's
  // result would have been short.
  const std::string longPath = "C:\\" + std::string(350, 'p');
  EXPECT_EQ(GKMakeRelativePath("C:\\a\\", longPath.c_str()), nullptr);
  EXPECT_EQ(GKMakeRelativePath(longPath.c_str(), "C:\\a\\b.txt"), nullptr);
  // 299 characters of result fit, one more does not (another drive gives the whole path).
  const std::string fits = "D:\\" + std::string(GK_RELATIVE_PATH_MAX - 3, 'p');
  const char* result = GKMakeRelativePath("C:\\a\\", fits.c_str());
  ASSERT_NE(result, nullptr);
  // Compared by content: with no shared drive the whole input comes back unchanged at the full 299
  // characters.
  EXPECT_EQ(std::string(result), fits);
  EXPECT_EQ(GKMakeRelativePath("C:\\a\\", (fits + "p").c_str()), nullptr);
}

}  // namespace
