/*
 * Checks how settings are found, read, written and removed, first in INI files and then through
 * GKRegistry, which works on registry keys or on an INI file depending on its path. The
 * SettingsTest cases put the files or seeded keys they need in place and then ask for values. A
 * single value comes back in a result shared between calls, while a null key gives a list that the
 * caller frees. RegistryPath looks only at how a path is split, and RegistryStore installs the
 * host back end twice to see a value outlive the first install.
 */
#include "engine/core/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/memory.h"
#include "pf/process.h"
#include "pf/registry.h"
#include "tests/engine/core/files_env.h"

namespace {

// Walks strings laid end to end until an empty one, so "a\0b\0\0" gives {"a", "b"}. It takes
// ownership: the list is freed here and must not be used afterwards.
std::vector<std::string> Names(char* list) {
  std::vector<std::string> out;
  for (const char* p = list; p && *p; p += std::strlen(p) + 1) out.emplace_back(p);
  GKFree(list);
  return out;
}

class SettingsTest : public FilesTest {};

TEST_F(SettingsTest, WhereTheIniFileIs) {
  const struct {
    const char* name;
    // Null when the row needs no file.
    const char* file;
    const char* content;
    const char* expected;
  } cases[] = {
      {"nothing anywhere", nullptr, nullptr, "C:\\Blimbles\\Blimbles.INI"},
      {"beside the program", "C:\\Blimbles\\blimbles.ini", "[Blimbles]\r\n", "C:\\Blimbles\\Blimbles.INI"},
      {"in the current folder", "C:\\Work\\BLIMBLES.INI", "[Blimbles]\r\n", "C:\\Work\\Blimbles.INI"},
      {"from the shared file", "C:\\Windows\\VANTOR.INI", "[Blimbles]\r\nInstallPath=C:\\Games\r\n",
       "C:\\Games\\Blimbles.INI"},
      {"a shared file without the key", "C:\\Windows\\Vantor.ini", "[Other]\r\nInstallPath=C:\\Games\r\n",
       "C:\\Blimbles\\Blimbles.INI"},
  };
  for (const auto& c : cases) {
    // Run again for each row, so that a file from one row, such as the one in C:\Work, can't
    // answer for the next.
    SetUp();
    if (c.file) {
      ASSERT_TRUE(files_fixture::WriteFile(c.file, std::string(c.content)));
    }
    EXPECT_STREQ(GKGetIniPath(), c.expected) << c.name;
    EXPECT_STREQ(GKGetProgramSection(), "Blimbles") << c.name;
  }
  // A long folder from another program's file is taken whole, never cut.
  SetUp();
  // 3 + 350 = 353 characters, past the usual Windows path limit of 260; with "\Blimbles.INI" the
  // result has 366.
  const std::string folder = "C:\\" + std::string(350, 'g');
  ASSERT_TRUE(files_fixture::WriteFile("C:\\Windows\\VANTOR.INI", "[Blimbles]\r\nInstallPath=" + folder + "\r\n"));
  // The right side is a std::string, so this compares the text and not the pointers.
  EXPECT_EQ(GKGetIniPath(), folder + "\\Blimbles.INI");
  // No INI file was written in that long folder, so the read ends at the default.
  EXPECT_STREQ(GKGetSetting(nullptr, "Any", "dflt"), "dflt");
}

TEST_F(SettingsTest, MissingEmptyAndSentinelKeys) {
  ASSERT_TRUE(files_fixture::WriteFile("C:\\Blimbles\\Blimbles.INI",
                                       std::string("[Blimbles]\r\nEmpty=\r\nSentinel=TIRSNF\r\nQuoted=\" x \"\r\n"
                                                   "Number=42\r\n[Volumes]\r\nb.gkv=2\r\na.gkv=1\r\nbare.gkv\r\n")));
  // A key with nothing after the equals sign is present: its empty text wins over the default.
  EXPECT_STREQ(GKGetSetting(nullptr, "Empty", "dflt"), "");
  EXPECT_STREQ(GKGetSetting(nullptr, "Absent", "dflt"), "dflt");
  // A null default still yields an empty string, so the result can be used without a null check.
  EXPECT_STREQ(GKGetSetting(nullptr, "Absent", nullptr), "");
  // This one stored text reads as if the key were absent.
  EXPECT_STREQ(GKGetSetting(nullptr, "Sentinel", "dflt"), "dflt");
  // Section and key match in any case; the quotes are dropped but the spaces inside them stay.
  EXPECT_STREQ(GKGetSetting("blimbles", "QUOTED"), " x ");
  EXPECT_EQ(GKGetSettingInt(nullptr, "Number", 7), 42);
  EXPECT_EQ(GKGetSettingInt(nullptr, "Absent", -7), -7);
  EXPECT_EQ(GKGetSettingInt("Nowhere", "Number", 3), 3);
  // One shared result: the next call overwrites it.
  const char* first = GKGetSetting(nullptr, "Number");
  // `first` still points at the shared result, so a caller that wants to keep a value must copy it
  // before the next read.
  GKGetSetting(nullptr, "Quoted");
  EXPECT_STREQ(first, " x ");
  // A null key lists the section's keys in file order.
  EXPECT_EQ(Names(GKGetSetting("Volumes", nullptr)), (std::vector<std::string>{"b.gkv", "a.gkv", "bare.gkv"}));
  // A section that isn't there still gives a list, only without names; GKRegistry returns null for
  // the same question.
  EXPECT_EQ(Names(GKGetSetting("None", nullptr)), std::vector<std::string>{});
  EXPECT_EQ(GKGetSettingInt("Volumes", "bare.gkv", 0), 0);
}

TEST_F(SettingsTest, WrittenAndReadBack) {
  EXPECT_TRUE(GKSetSetting("Database", "LastUser", "Blimbles01.sav"));
  EXPECT_TRUE(GKSetSettingInt(nullptr, "FPS", 1));
  // A byte above 127 must come back unchanged.
  EXPECT_TRUE(GKSetSetting(nullptr, "Text", "R\xE9glages"));
  EXPECT_STREQ(GKGetSetting("DATABASE", "lastuser"), "Blimbles01.sav");
  EXPECT_EQ(GKGetSettingInt(nullptr, "FPS", 0), 1);
  EXPECT_STREQ(GKGetSetting(nullptr, "Text"), "R\xE9glages");
  // The settings must have reached the file itself, not only the memory behind these calls.
  EXPECT_FALSE(files_fixture::ReadHostFile("C:\\Blimbles\\Blimbles.INI").empty());
  EXPECT_TRUE(GKSetSetting(nullptr, "FPS", nullptr));  // a null text removes the key
  EXPECT_EQ(GKGetSettingInt(nullptr, "FPS", 9), 9);
  EXPECT_TRUE(GKSetSetting("Database", nullptr, nullptr));  // a null key the section
  EXPECT_STREQ(GKGetSetting("Database", "LastUser", "gone"), "gone");
  // Another file.
  EXPECT_TRUE(GKSetSettingInt("S", "k", -5, "C:\\Work\\other.ini"));
  EXPECT_EQ(GKGetSettingInt("S", "k", 0, "C:\\Work\\other.ini"), -5);
  // The same section and key in the default file stay unset: the file argument keeps the two
  // apart.
  EXPECT_EQ(GKGetSettingInt("S", "k", 0), 0);
}

// A first part that starts a root's name, in any case, picks that root and is cut off. Other paths
// go under Software\Kestrix of the current user, unless they end in .ini: "C:\Game\Setup.ini" is
// kept whole, while the dot in "C:\Game.v2\Setup" belongs to a folder and doesn't count.
TEST(RegistryPath, Parsing) {
  using pf::reg::Root;
  const struct {
    const char* path;
    // 0 stands for INI mode, where there is no registry root.
    uint32_t root;
    const char* key;
  } cases[] = {
      {nullptr, static_cast<uint32_t>(Root::CurrentUser), "Software\\Kestrix\\Blimbles"},
      {"HKEY_LOCAL_MACHINE\\Software\\X", static_cast<uint32_t>(Root::LocalMachine), "Software\\X"},
      {"hkey_users\\.default", static_cast<uint32_t>(Root::Users), ".default"},
      {"HKEY_C\\Key", static_cast<uint32_t>(Root::ClassesRoot), "Key"},  // a start of a root: the first that fits
      {"HKEY_CU\\Key", static_cast<uint32_t>(Root::CurrentUser), "Key"},
      {"HKEY_LOCAL_MACHINE\\\\Doubled", static_cast<uint32_t>(Root::LocalMachine), "Doubled"},
      {"Game\\Options", static_cast<uint32_t>(Root::CurrentUser), "Software\\Kestrix\\Game\\Options"},
      {"\\Game", static_cast<uint32_t>(Root::CurrentUser), "Software\\Kestrix\\Game"},
      // Too short a start to name a root: a path like any other.
      {"H\\Setup", static_cast<uint32_t>(Root::CurrentUser), "Software\\Kestrix\\H\\Setup"},
      {"HKEY\\x", static_cast<uint32_t>(Root::CurrentUser), "Software\\Kestrix\\HKEY\\x"},
      {"h\\setup.ini", 0, "h\\setup.ini"},
      {"C:\\Game\\Setup.ini", 0, "C:\\Game\\Setup.ini"},
      {"C:\\Game.v2\\Setup", static_cast<uint32_t>(Root::CurrentUser), "Software\\Kestrix\\C:\\Game.v2\\Setup"},
  };
  for (const auto& c : cases) {
    GKRegistry r(c.path);
    EXPECT_EQ(r.GetRoot(), c.root) << (c.path ? c.path : "null");
    EXPECT_EQ(r.GetPath(), c.key) << (c.path ? c.path : "null");
  }
}

TEST_F(SettingsTest, RegistryValues) {
  pf::headless::SeedRegistry("[HKEY_CURRENT_USER\\Software\\Kestrix\\Blimbles]\nInstallPath=C:\\Games\n"
                             "[HKEY_CURRENT_USER\\Software\\Kestrix\\Blimbles\\Paths\\Data]\nFolder=D:\\x\n");
  GKRegistry r;
  EXPECT_STREQ(r.GetSetting(nullptr, "InstallPath", "none"), "C:\\Games");
  // The value name may carry a path: "Paths" with "Data\Folder" reads the value Folder of the key
  // Paths\Data. A leading backslash changes nothing.
  EXPECT_STREQ(r.GetSetting("Paths", "Data\\Folder", "none"), "D:\\x");
  EXPECT_STREQ(r.GetSetting("Paths", "\\Data\\Folder", "none"), "D:\\x");
  EXPECT_STREQ(r.GetSetting("Paths", "Data\\Missing", "none"), "none");
  EXPECT_STREQ(r.GetSetting("NoKey", "Value", nullptr), "");
  EXPECT_TRUE(r.SetSetting("Launcher", "directory", "C:\\Extra"));
  EXPECT_TRUE(r.SetSettingInt("Launcher", "count", 3));
  // With a null key the section's name becomes the value's name on the base key, hence the read of
  // (null, "Top") below.
  EXPECT_TRUE(r.SetSetting("Top", nullptr, "on the base key"));
  // With both null, no name is left to store the text under.
  EXPECT_FALSE(r.SetSetting(nullptr, nullptr, "x"));
  EXPECT_EQ(r.GetSettingInt("Launcher", "count", 0), 3);
  EXPECT_STREQ(r.GetSetting(nullptr, "Top"), "on the base key");
  EXPECT_EQ(Names(r.GetSetting("Launcher", nullptr)), (std::vector<std::string>{"directory", "count"}));
  // Null, not an empty list, so there is nothing to free.
  EXPECT_EQ(r.GetSetting("Absent", nullptr), nullptr);
  // INI mode.
  GKRegistry ini("C:\\Work\\Setup.ini");
  EXPECT_TRUE(ini.SetSetting("Sec", "Key", "v"));
  EXPECT_STREQ(ini.GetSetting("Sec", "Key"), "v");
  // The plain INI calls read what the registry object wrote, so both agree on the file's form.
  EXPECT_STREQ(GKGetSetting("Sec", "Key", nullptr, "C:\\Work\\Setup.ini"), "v");
}

TEST(RegistryStore, ValuesLastAcrossRuns) {
  const std::filesystem::path config = std::filesystem::temp_directory_path() / "gk-registry-test";
  // Clears what an interrupted run may have left, since the first pass expects no CDPath.
  std::filesystem::remove_all(config);
  std::filesystem::create_directories(config);
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // Copied now because setenv may invalidate the text getenv returned; `old` then serves only to
  // tell whether the variable was set.
  const std::string saved = old ? old : "";
  // Must come before the back end is installed, so that the store lands in the temporary folder
  // and not among the user's own settings.
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  for (int run = 0; run < 2; ++run) {
    pf::InstallHostBackend();  // a fresh run of the layer
    GKRegistry r;
    if (run == 0) {
      EXPECT_STREQ(r.GetSetting(nullptr, "CDPath", "none"), "none");
      EXPECT_TRUE(r.SetSetting(nullptr, "CDPath", "D:\\"));
    } else {
      EXPECT_STREQ(r.GetSetting(nullptr, "CDPath", "none"), "D:\\");
    }
  }
  EXPECT_TRUE(std::filesystem::exists(config / "blimbles" / "registry.ini"));
  // An unset variable is not the same as an empty one, so it is removed again rather than set to
  // "".
  if (old)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  pf::headless::Reset();
  std::filesystem::remove_all(config);
}

}  // namespace
