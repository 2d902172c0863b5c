// Process entry, the command-line split and the folder change, on the headless
// layer (program folder C:\Blimbles holding Blimbles.exe).
#include "engine/core/app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/hooks.h"
#include "pf/constants.h"
#include "pf/fs.h"
#include "pf/headless.h"
#include "pf/process.h"
#include "pf/window.h"

namespace {

class AppFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::headless::Reset();
    GKResetAppFrame();
    GKResetEngineHooks();
  }
  void TearDown() override {
    GKResetAppFrame();
    GKResetEngineHooks();
  }
};

std::vector<std::string> Args() {
  std::vector<std::string> out;
  if (GKArgs)
    for (char** a = GKArgs; *a; ++a) out.emplace_back(*a);
  return out;
}

TEST_F(AppFrameTest, SplitCommandLine) {
  struct Case {
    const char* text;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"\"\"", {""}},  // two double quotes alone: one empty argument
      {"-a", {"-a"}},
      {"  one   two\tthree  ", {"one", "two", "three"}},
      {"a \"b c\"d", {"a", "b cd"}},                  // quoted and plain stretches in one argument
      {"x\"y z\"w\"\" v", {"xy zw", "v"}},
      {"\"C:\\Program Files\\Blimbles\" -a", {"C:\\Program Files\\Blimbles", "-a"}},
      {"\"open to the end", {"open to the end"}},  // an unclosed quote runs to the end
      {"\"\" \"\"", {"", ""}},
      {"\xE9t\xE9 \"\xC0 la\"", {"\xE9t\xE9", "\xC0 la"}},  // 1252 bytes pass as they are
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(GKSplitCommandLine(c.text), static_cast<int>(c.args.size()));
    ASSERT_NE(GKArgs, nullptr);
    EXPECT_EQ(Args(), c.args);
  }
  EXPECT_EQ(GKSplitCommandLine(nullptr), 0);
  EXPECT_EQ(GKArgs, nullptr);
}

TEST_F(AppFrameTest, SplitCommandLineRoundTripsTheLayersCommandLine) {
  const std::vector<std::string> args = {"-a", "", "two words", "tab\there", "plain"};
  EXPECT_EQ(GKSplitCommandLine(pf::MakeCommandLine(args).c_str()), 5);
  EXPECT_EQ(Args(), args);
}

TEST_F(AppFrameTest, SetCurrentDirectory) {
  const std::filesystem::path root = pf::headless::HostRoot();
  std::filesystem::create_directories(root / "games" / "v1.2" / "data");
  struct Case {
    const char* path;
    bool ok;
    const char* folder;  // current folder afterwards
  };
  const Case cases[] = {
      {"C:\\Blimbles", true, "C:\\Blimbles"},
      {"C:\\Blimbles\\Blimbles.exe", true, "C:\\Blimbles"},   // a file: its folder
      {"C:\\Blimbles\\Missing.txt", true, "C:\\Blimbles"},    // the file need not exist
      {"C:\\games\\v1.2", true, "C:\\games\\v1.2"},
      {"C:\\games\\v1.2\\nothing", false, "C:\\"},         // the dot is a folder's: no retry
      {"C:\\Nowhere\\x.txt", false, "C:\\"},               // its folder is missing too
      {"C:\\Nowhere", false, "C:\\"},
      {"C:/games/v1.2/data", true, "C:\\games\\v1.2\\data"},
      {"C:/games/v1.2/no.file", true, "C:\\games\\v1.2"},
      {"", false, "C:\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_TRUE(pf::fs::SetCurrentFolder("C:\\"));
    EXPECT_EQ(GKSetCurrentDirectory(c.path), c.ok);
    EXPECT_TRUE(pf::EqualNoCase1252(pf::fs::CurrentFolder(), c.folder)) << pf::fs::CurrentFolder();
  }
  ASSERT_TRUE(pf::fs::SetCurrentFolder("C:\\Blimbles"));
  EXPECT_TRUE(GKSetCurrentDirectory("Blimbles.exe"));  // relative, no backslash at all
  EXPECT_TRUE(pf::EqualNoCase1252(pf::fs::CurrentFolder(), "C:\\Blimbles"));
  EXPECT_FALSE(GKSetCurrentDirectory(nullptr));
}

// ---- WinMain ----------------------------------------------------------------------------
std::vector<std::string> g_calls;
pf::Wnd g_made = 0;

intptr_t Proc(pf::Wnd w, uint32_t m, uintptr_t wp, intptr_t lp) {
  if (m == pf::WM_DESTROY) g_calls.push_back("destroyed");
  return pf::DefWindowProc(w, m, wp, lp);
}

void GameMainMakingAWindow() {
  g_calls.push_back("GameMain " + pf::fs::CurrentFolder() + " " + std::to_string(GKArgs ? 1 : 0));
  pf::WndClass c;
  c.proc = Proc;
  c.name = "Blimbles";
  pf::RegisterClass(c);
  g_made = pf::CreateWindowEx(0, "Blimbles", "", pf::WS_CAPTION, 0, 0, 800, 600, 0, 0, nullptr);
  GKMainWindow = g_made;
  GKExitCode = 3;
}

void FatalDouble() { g_calls.push_back("FatalExit"); }

TEST_F(AppFrameTest, WinMainPreparesTheProcessAndCallsTheGame) {
  g_calls.clear();
  GKHooks.gameMain = GameMainMakingAWindow;
  GKHooks.fatalExit = FatalDouble;
  ASSERT_TRUE(pf::fs::SetCurrentFolder("C:\\Temp"));
  const int code = WinMain(pf::GetInstance(), 0, "-a \"deux mots\"", pf::SW_SHOWMAXIMIZED);
  EXPECT_EQ(GKInstance, pf::GetInstance());
  EXPECT_EQ(GKShowCommand, pf::SW_SHOWMAXIMIZED);
  EXPECT_EQ(Args(), (std::vector<std::string>{"-a", "deux mots"}));
  // GameMain ran in the program's folder; it returned (another copy runs), so the
  // window it made is destroyed and its exit code returned.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"GameMain C:\\Blimbles 1", "destroyed"}));
  EXPECT_FALSE(pf::IsWindow(g_made));
  EXPECT_EQ(code, 3);
}

TEST_F(AppFrameTest, WinMainWithoutAnInstanceIsFatal) {
  g_calls.clear();
  GKHooks.gameMain = GameMainMakingAWindow;
  GKHooks.fatalExit = FatalDouble;
  WinMain(0, 0, "", pf::SW_SHOWNORMAL);
  EXPECT_EQ(g_calls, std::vector<std::string>{"FatalExit"});
  EXPECT_EQ(GKArgs, nullptr);
}

}  // namespace
