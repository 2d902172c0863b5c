// Home-made machine files without the running program: the next free number,
// the list (foreign and damaged files left out), the tutorial's save at once,
// and saves that fail under a read-only folder or target, a file-size limit
// and a full disk, leaving the old file whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/framework/game_text.h"
#include "game/framework/screens.h"
#include "game/machine/edit/editing.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/modelhooks.h"
#include "game/screens/save_load.h"
#include "game/screens/screen_pattern.h"
#include "pf/fs.h"
#include "pf/headless.h"
#include "tests/support/game/game_state.h"
#include "tests/support/platform/save_faults.h"

namespace {

constexpr const char* kFolder = "C:\\Machines";

// The first bytes of a machine file: magic, version, the flag byte and the
// colour of the newer versions, then the title.
std::string Header(uint16_t magic, uint16_t version, const std::string& title, bool nul = true) {
  std::string b;
  b += static_cast<char>(magic & 0xFF);
  b += static_cast<char>(magic >> 8);
  b += static_cast<char>(version & 0xFF);
  b += static_cast<char>(version >> 8);
  if (version > 274) b.append(version < 277 ? 2 : 5, '\x01');
  b += title;
  if (nul) b += '\0';
  return b + "rest of the machine";
}

class HomeMachinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGameState();
    pf::headless::Reset();
    ASSERT_TRUE(pf::fs::CreateFolder(kFolder));
    GameText::Load();  // before the folder is set: loading the texts sets it
    HomeMachineFolder = kFolder;
  }
  void TearDown() override { ResetGameState(); }
  static void Put(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(pf::fs::ReplaceFileContents(std::string(kFolder) + "\\" + name, bytes));
  }
  static std::string Bytes(const std::string& name) {
    auto f = pf::fs::File::Open(std::string(kFolder) + "\\" + name, "rb");
    if (!f) return "(missing)";
    std::string out(static_cast<size_t>(f->Size()), '\0');
    f->Read(out.data(), out.size());
    return out;
  }
};

TEST_F(HomeMachinesTest, NextNumberFillsTheFirstGap) {
  struct Case {
    std::vector<int> present;
    int next;
  };
  const Case cases[] = {{{}, 1}, {{1, 2}, 3}, {{2}, 1}, {{1, 3}, 2}, {{1, 2, 3, 5}, 4}};
  for (const Case& c : cases) {
    pf::headless::Reset();
    ASSERT_TRUE(pf::fs::CreateFolder(kFolder));
    for (int n : c.present) Put(HomeMachineName(n), "x");
    EXPECT_EQ(NextHomeMachineNumber(), c.next) << c.present.size();
  }
  EXPECT_EQ(HomeMachineName(10000), "Home10000.pim");
}

TEST_F(HomeMachinesTest, TheListLeavesOutForeignAndDamagedFiles) {
  Put("Home0001.pim", Header(0xACEF, 277, "Ma machine"));
  Put("Home0002.pim", Header(0xACEF, 256, "Ancienne"));
  Put("Home0003.pim", Header(0xACEF, 275, "Moyenne"));
  Put("Home0004.pim", Header(0x1234, 277, "Pas une machine"));
  Put("Home0005.pim", Header(0xACEF, 278, "Trop neuve"));
  Put("Home0006.pim", Header(0xACEF, 255, "Trop vieille"));
  Put("Home0007.pim", std::string("\xEF\xAC\x15", 3));                              // cut in the version
  Put("Home0008.pim", Header(0xACEF, 277, "Sans fin", false).substr(0, 17));       // title never ended
  Put("Home0009.pim", "");
  Put("Long.pim", Header(0xACEF, 277, std::string(39, 'L')));
  Put("notes.txt", Header(0xACEF, 277, "Pas un .pim"));
  const std::vector<HomeMachineRow> rows = ListHomeMachines(kFolder);
  std::vector<std::string> shown;
  for (const HomeMachineRow& r : rows) shown.push_back(r.file + " | " + r.text);
  const std::vector<std::string> expected = {
      "Home0001.pim | Home0001: Ma machine",
      "Home0002.pim | Home0002: Ancienne",
      "Home0003.pim | Home0003: Moyenne",
      "Home0008.pim | Home0008: Sans fin",  // a header read in whole: the file is the loader's to refuse
      "Long.pim | Long: " + std::string(29, 'L'),  // the row is cut to 35
  };
  EXPECT_EQ(shown, expected);
  EXPECT_TRUE(ListHomeMachines("C:\\Nowhere").empty());
}

TEST_F(HomeMachinesTest, TheTutorialSavesAtOnceUnderTheNextFreeName) {
  Put("Home0001.pim", Header(0xACEF, 277, "Une"));
  GameMode = 6;
  MachineModified = 1;
  ShowSaveBlimble();
  EXPECT_STREQ(CurrentScreenName(), "");  // no screen shown
  EXPECT_EQ(HomeMachineFile, "Home0002.pim");
  EXPECT_EQ(Bytes("Home0002.pim").substr(0, 4), std::string("\xEF\xAC\x15\x01", 4));
  // Loaded back from the file it went to, and no longer modified.
  EXPECT_STREQ(MachineFileName, "C:\\Machines\\Home0002.pim");
  EXPECT_EQ(MachineModified, 0);
  EXPECT_EQ(GameMode, 6);
}

TEST_F(HomeMachinesTest, AFailedSaveLeavesTheOldFileWhole) {
  std::strcpy(Machine.title, "Nouvelle version");
  host_fixture::ExpectFailedSavesKeepTheOldFile(pf::headless::HostPath("C:\\Machines\\Home0001.pim"),
                                                [] { return SaveMachineAs("Home0001.pim"); });
  MachineModified = 1;
  ASSERT_TRUE(SaveMachineAs("Home0001.pim"));
  EXPECT_EQ(MachineModified, 0);
  EXPECT_NE(Bytes("Home0001.pim").find("Nouvelle version"), std::string::npos);
}

}  // namespace
