// The developer check mode in the real program on the stock data set
// (headless): with "AutoCheck=1" the game goes by itself through the intro,
// the menu's free building, the sign-in and its question, then loads every
// stock puzzle as stored, runs it, picks up and drops every part through the
// editor, runs it again, writes its report in the data folder, hands it to the
// document opener and quits, all on the real free-building playfield.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/hotspot.h"
#include "game/framework/profile.h"
#include "game/framework/startup.h"
#include "game/screens/autocheck.h"
#include "game/screens/mainmenu.h"
#include "game/screens/screen_pattern.h"
#include "game/screens/signin.h"
#include "pf/constants.h"
#include "pf/fs.h"
#include "pf/headless.h"
#include "tests/game/screens/startup_fixture.h"

namespace {

namespace hl = pf::headless;

std::string Read(const std::string& winPath) {
  auto f = pf::fs::File::Open(winPath, "rb");
  if (!f) return {};
  std::string out(static_cast<size_t>(f->Size()), '\0');
  f->Read(out.data(), out.size());
  return out;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

class AutoCheckTest : public StartupTest {
 protected:
  // Runs the game until it quits by itself; its exit code.
  int RunCheck() {
    probe = [](int frame) {
      if (frame > 20000) throw ExitCalled{-3};
    };
    return RunGame();
  }
};

TEST_F(AutoCheckTest, EveryStockPuzzleIsSolvedBeforeAndAfterItsPartsArePickedUp) {
  WriteSettings("AutoCheck=1\r\n");
  ASSERT_EQ(RunCheck(), 0);
  const std::string path = AutoCheckReportPath();
  // In the data folder, under its default name.
  EXPECT_EQ(path, GetDataFolderPath("AutoCheck.txt"));
  const std::string report = Read(path);
  ASSERT_FALSE(report.empty());
  const int puzzles = Profile.levelCount;
  ASSERT_GT(puzzles, 0);
  EXPECT_EQ(Count(report, "\r\nLoaded "), puzzles) << report;
  // Each one solved as stored, every part picked up and put back where it
  // was, and solved again: no error or warning, no change of part order.
  EXPECT_EQ(Count(report, "--> Success!"), puzzles) << report;
  EXPECT_EQ(Count(report, "-->"), puzzles) << report;
  EXPECT_FALSE(pf::fs::Exists(GetDataFolderPath("PartOrder.txt")));
  EXPECT_NE(report.find("\r\nTotal Time: "), std::string::npos) << report;
  // The first puzzle is named as the player sees it.
  EXPECT_NE(report.find("Loaded " + std::string(UserProfile::GetSeriesName(0)) + " # 1 : "), std::string::npos);
  // Opened as a document, never through a command line.
  const std::vector<std::string>& shell = hl::Log(hl::Channel::Shell);
  ASSERT_EQ(shell.size(), 1u);
  EXPECT_EQ(shell[0], "document|" + path);
}

TEST_F(AutoCheckTest, ALogPathOutsideTheDataFolderIsRefused) {
  // Only the range's first puzzle, so the run stays short.
  WriteSettings("AutoCheck=1\r\n", "[AutoCheck]\r\nLog=..\\..\\Elsewhere.txt\r\nStart=0\r\nEnd=0\r\n");
  ASSERT_EQ(RunCheck(), 0);
  EXPECT_EQ(AutoCheckReportPath(), GetDataFolderPath("AutoCheck.txt"));
  const std::string report = Read(AutoCheckReportPath());
  EXPECT_EQ(Count(report, "--> Success!"), 1) << report;
  EXPECT_FALSE(pf::fs::Exists("C:\\Elsewhere.txt"));
}

TEST_F(AutoCheckTest, WithTheSettingOffTheCheckLeavesOnItsFirstFrame) {
  probe = [](int frame) {
    if (frame < 3) return;
    EXPECT_FALSE(AutoCheck::Instance().IsRegistered());
    EXPECT_EQ(AutoCheckReportPath(), "");
    throw ExitCalled{0};
  };
  ASSERT_EQ(RunGame(), 0);
}

TEST_F(AutoCheckTest, EscapeEndsTheCheckWithItsReportAndTheGameGoesOn) {
  WriteSettings("AutoCheck=1\r\n");
  bool escaped = false;
  int doneAt = -1;
  probe = [&](int frame) {
    if (!escaped && AutoCheckState() == AUTOCHECK_PICK) {
      escaped = true;
      hl::Key(pf::VK_ESCAPE, true);
      hl::Key(pf::VK_ESCAPE, false, false, 200);
    }
    if (doneAt < 0 && AutoCheckState() == AUTOCHECK_DONE) doneAt = frame;
    // The game still runs its frames some time after.
    if (doneAt >= 0 && frame > doneAt + 50) throw ExitCalled{0};
    if (frame > 20000) throw ExitCalled{-3};
  };
  ASSERT_EQ(RunGame(), 0);
  ASSERT_TRUE(escaped);
  EXPECT_FALSE(AutoCheck::Instance().IsRegistered());
  const std::string report = Read(AutoCheckReportPath());
  EXPECT_EQ(Count(report, "\r\nLoaded "), 1) << report;
  EXPECT_NE(report.find("\r\nTotal Time: "), std::string::npos) << report;
  const std::vector<std::string>& shell = hl::Log(hl::Channel::Shell);
  ASSERT_EQ(shell.size(), 1u);
  EXPECT_EQ(shell[0], "document|" + AutoCheckReportPath());
}

TEST(AutoCheckNames, LogSettingsStayInTheDataFolder) {
  const struct {
    const char* setting;
    const char* name;
  } cases[] = {
      {"Mine.txt", "Mine.txt"},
      {"Reports\\Mine.txt", "Reports\\Mine.txt"},
      {"", "AutoCheck.txt"},
      {"..\\Mine.txt", "AutoCheck.txt"},
      {"Reports\\..\\..\\Mine.txt", "AutoCheck.txt"},
      {"C:\\Mine.txt", "AutoCheck.txt"},
      {"\\Mine.txt", "AutoCheck.txt"},
      {"/etc/passwd", "AutoCheck.txt"},
      {"Reports\\", "AutoCheck.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(AutoCheckLogName(c.setting), c.name) << c.setting;
}

TEST(AutoCheckNames, TotalTimeCountsMinutesAndSecondsWithTheirPlurals) {
  EXPECT_EQ(AutoCheckTotalTime(0), "\nTotal Time: 0 minutes 0.0 seconds\n");
  EXPECT_EQ(AutoCheckTotalTime(1000), "\nTotal Time: 0 minutes 1.0 second\n");
  EXPECT_EQ(AutoCheckTotalTime(61000), "\nTotal Time: 1 minute 1.0 second\n");
  EXPECT_EQ(AutoCheckTotalTime(61250), "\nTotal Time: 1 minute 1.2 seconds\n");
  EXPECT_EQ(AutoCheckTotalTime(125999), "\nTotal Time: 2 minutes 5.9 seconds\n");
}

}  // namespace
