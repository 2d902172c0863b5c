// The home-made machine dialog: what it starts with, and what a choice or a
// cancel leaves in the current machine's name and folder.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "game/framework/game_text.h"
#include "game/framework/win_control.h"
#include "pf/fs.h"
#include "pf/headless.h"
#include "tests/game/framework/framework_fixture.h"

namespace {

using pf::headless::Channel;

// Each test starts with Home0003.pim in the relative folder "Homemade" as the current machine, and
// with a real Mine.pim in another folder, so a choice visibly changes both the name and the
// folder.
class MachineDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::headless::Reset();
    ASSERT_TRUE(framework_fixture::EnterGameFolder());
    ASSERT_TRUE(pf::fs::CreateFolder("C:\\Game\\Homemade"));
    ASSERT_TRUE(pf::fs::CreateFolder("C:\\Game\\Other"));
    ASSERT_TRUE(pf::fs::ReplaceFileContents("C:\\Game\\Other\\Mine.pim", "x"));
    HomeMachineFile = "Home0003.pim";
    HomeMachineFolder = "Homemade";
  }
  // The name and folder are globals that outlive the fixture, so they are emptied for whatever
  // test runs next.
  void TearDown() override {
    HomeMachineFile.clear();
    HomeMachineFolder.clear();
  }
};

TEST_F(MachineDialog, ChoiceBecomesTheCurrentMachine) {
  // The answer is queued before the call because the dialog takes it while it runs.
  pf::headless::QueueFileDialogAnswer("C:\\Game\\Other\\Mine.pim");
  const char* path = OpenFileDialog("Charger un montage", HomeMachineFolder.c_str(), FILE_DIALOG_OPEN);
  ASSERT_NE(path, nullptr);
  EXPECT_STREQ(path, "C:\\Game\\Other\\Mine.pim");
  EXPECT_EQ(HomeMachineFile, "Mine.pim");
  EXPECT_EQ(HomeMachineFolder, "C:\\Game\\Other");
  ASSERT_EQ(pf::headless::Log(Channel::FileDialog).size(), 1u);
  // The log shows what the dialog was given: the relative "Homemade" has become a full path under
  // the current folder C:\Game, and the old file name is offered as the first choice.
  EXPECT_EQ(pf::headless::Log(Channel::FileDialog)[0],
            "open|Charger un montage|C:\\Game\\Homemade|Home0003.pim|Blimbles|*.pim|C:\\Game\\Other\\Mine.pim");

  // Saving may name a file that is not there yet.
  pf::headless::QueueFileDialogAnswer("C:\\New.pim");
  // Without FILE_DIALOG_OPEN the same function runs as a save, which the log records as "save".
  ASSERT_NE(OpenFileDialog("Enregistrer", HomeMachineFolder.c_str(), 0), nullptr);
  EXPECT_EQ(HomeMachineFile, "New.pim");
  // A root folder keeps its backslash, unlike C:\Game\Other above, since "C:" alone would mean the
  // drive's current folder.
  EXPECT_EQ(HomeMachineFolder, "C:\\");
  // Searching backwards from position 0 can match just at the start, so this is a prefix test. It
  // shows that the second dialog began at the first one's choice.
  EXPECT_EQ(pf::headless::Log(Channel::FileDialog)[1].rfind("save|Enregistrer|C:\\Game\\Other|Mine.pim|", 0), 0u);
}

TEST_F(MachineDialog, CancelOrABadAnswerChangesNothing) {
  // The third answer leads to the existing Mine.pim, so it is refused for its ".." and not for a
  // missing file; the fourth has a tab in its name.
  const std::optional<std::string> answers[] = {
      std::nullopt,                          // cancelled
      "C:\\Game\\Other\\Missing.pim",        // an open of a file that is not there
      "C:\\Game\\Other\\..\\Other\\Mine.pim",
      "C:\\Game\\Other\\Mi\tne.pim",
  };
  // The globals are not set again between answers, so a change made by one would also show in the
  // rounds after it.
  for (const auto& answer : answers) {
    pf::headless::QueueFileDialogAnswer(answer);
    EXPECT_EQ(OpenFileDialog("Charger un montage", HomeMachineFolder.c_str(), FILE_DIALOG_OPEN), nullptr);
    EXPECT_EQ(HomeMachineFile, "Home0003.pim");
    EXPECT_EQ(HomeMachineFolder, "Homemade");
  }
}

}  // namespace
