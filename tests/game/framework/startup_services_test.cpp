// Start-up's services: where the writable data folder is, and the file search
// folders made from the settings.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/settings.h"
#include "engine/core/volume.h"
#include "game/framework/startup.h"
#include "pf/fs.h"
#include "pf/headless.h"

namespace {

class StartupServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetStartup();
    GKRemoveAllVolumes();
    pf::headless::Reset();
    GKResetSettings();
  }
  void TearDown() override {
    ResetStartup();
    GKRemoveAllVolumes();
    GKResetSettings();
  }
  static std::string Read(const char* path) {
    auto f = pf::fs::File::Open(path, "rb");
    if (!f) return "(none)";
    std::string out(static_cast<size_t>(f->Size()), '\0');
    f->Read(out.data(), out.size());
    return out;
  }
};

TEST_F(StartupServicesTest, DataFolderByPrecedence) {
  struct Case {
    const char* vantor;    // InstallPath in Vantor.ini, or null
    const char* registry;  // InstallPath of the registry key, or null
    const char* folder;
  };
  const Case cases[] = {
      {"C:\\Games\\Blimbles", "C:\\Elsewhere", "C:\\Games\\Blimbles\\"},
      {"C:\\Games\\Slash\\", nullptr, "C:\\Games\\Slash\\"},
      {nullptr, "C:\\Elsewhere", "C:\\Elsewhere\\"},
      {nullptr, nullptr, "C:\\Blimbles\\"},  // the program's folder, writable
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    SetUp();
    if (c.vantor) {
      ASSERT_TRUE(pf::fs::ReplaceFileContents("C:\\Windows\\Vantor.ini",
                                              std::string("[Blimbles]\r\nInstallPath=") + c.vantor + "\r\n"));
    }
    if (c.registry)
      pf::headless::SeedRegistry(std::string("[HKEY_CURRENT_USER\\Software\\Kestrix\\Blimbles]\nInstallPath=") +
                                 c.registry + "\n");
    EXPECT_EQ(std::string(GetDataFolderPath("TEMP.LEV")), std::string(c.folder) + "TEMP.LEV");
    // The same folder for the rest of the run, the result buffer overwritten.
    const char* first = GetDataFolderPath("a");
    const char* second = GetDataFolderPath("b");
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::string(second), std::string(c.folder) + "b");
  }
}

TEST_F(StartupServicesTest, ProbeOfTheProgramFolderLeavesTempTmpAlone) {
  ASSERT_TRUE(pf::fs::ReplaceFileContents("C:\\Blimbles\\Temp.tmp", "the player's own file"));
  EXPECT_STREQ(GetDataFolderPath(""), "C:\\Blimbles\\");
  EXPECT_EQ(Read("C:\\Blimbles\\Temp.tmp"), "the player's own file");
}

TEST_F(StartupServicesTest, SearchFoldersFromTheSettingsSkipEmptyOnes) {
  ASSERT_TRUE(pf::fs::CreateFolder("C:\\Install"));
  ASSERT_TRUE(pf::fs::ReplaceFileContents("C:\\Blimbles\\Blimbles.INI", "[Blimbles]\r\nInstallPath=C:\\Install\r\n"));
  GKResetSettings();
  EXPECT_STREQ(GetSearchFolder(1), ".");
  EXPECT_STREQ(GetSearchFolder(2), "C:\\Install");
  EXPECT_STREQ(GetSearchFolder(3), "");
  EXPECT_EQ(GetSearchFolder(8), nullptr);
  EXPECT_EQ(GetSearchFolder(0), nullptr);
  BuildFileSearchPath();
  int folders = 0;
  for (GKVolume* v = GKFirstVolume(); v; v = v->GetNext()) ++folders;
  EXPECT_EQ(folders, 2);  // "." and the install folder; the empty ones add nothing
  BuildFileSearchPath();  // made again, not added twice
  folders = 0;
  for (GKVolume* v = GKFirstVolume(); v; v = v->GetNext()) ++folders;
  EXPECT_EQ(folders, 2);
}

}  // namespace
