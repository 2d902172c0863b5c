// Process pieces in headless: the command line, RunWinMain, memory status
// saturation, the named mutex, fake other instances and the single-instance
// calls on a remote window, exit.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pf/fs.h"
#include "pf/headless.h"
#include "pf/process.h"
#include "pf/window.h"
#include "platform/core/memory.h"
#include "tests/support/platform/temp_folder.h"

namespace {

TEST(CommandLine, QuotesArgumentsWithBlanks) {
  struct Case {
    std::vector<std::string> args;
    const char* line;
  } cases[] = {
      {{}, ""},
      {{"-a"}, "-a"},
      {{"-a", "b c"}, "-a \"b c\""},
      {{""}, "\"\""},  // GKSplitCommandLine: two double quotes alone are one empty argument
      {{"x", "", "y"}, "x \"\" y"},
      {{"tab\there"}, "\"tab\there\""},
      {{"C:\\Program Files\\x"}, "\"C:\\Program Files\\x\""},
  };
  for (const Case& c : cases) EXPECT_EQ(pf::MakeCommandLine(c.args), c.line);
}

std::string g_cmdLine;
int g_show = -1;
pf::Instance g_instance = 0;
int FakeWinMain(pf::Instance instance, pf::Instance previous, const char* cmdLine, int show) {
  g_instance = instance;
  g_cmdLine = cmdLine;
  g_show = show;
  return previous == 0 ? 42 : -1;
}

TEST(RunWinMain, PassesTheRebuiltCommandLineInCodePage1252) {
  pf::headless::Reset();
  pf::headless::SetStartupShowCommand(pf::SW_SHOWMAXIMIZED);
  char a0[] = "/usr/games/blimbles", a1[] = "-a", a2[] = "Mes montages \xC3\xA9t\xC3\xA9";
  char* argv[] = {a0, a1, a2, nullptr};
  EXPECT_EQ(pf::RunWinMain(3, argv, FakeWinMain), 42);
  EXPECT_EQ(g_cmdLine, "-a \"Mes montages \xE9t\xE9\"");
  EXPECT_EQ(g_show, pf::SW_SHOWMAXIMIZED);
  EXPECT_NE(g_instance, 0u);
  EXPECT_EQ(g_instance, pf::GetInstance());
  EXPECT_STREQ(pf::CommandLine(), g_cmdLine.c_str());
}

TEST(Memory, SaturatesAndCountsSwapAsPageFile) {
  const uint64_t GiB = 1ull << 30, MiB = 1ull << 20;
  struct Case {
    uint64_t total, avail, swapTotal, swapFree;
    pf::MemoryStatus expected;
  } cases[] = {
      {24 * GiB, 20 * GiB, 0, 0, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}},
      {30 * MiB, 10 * MiB, 0, 0, {30u << 20, 10u << 20, 30u << 20, 10u << 20}},  // refused: < 31 MB
      {1 * GiB, 40 * MiB, 2 * GiB, 20 * MiB, {1u << 30, 40u << 20, 3u << 30, 60u << 20}},
      {3 * GiB, 2 * GiB, 2 * GiB, 2 * GiB, {3u << 30, 2u << 30, 0xFFFFFFFFu, 0xFFFFFFFFu}},
  };
  for (const Case& c : cases) {
    pf::headless::Reset();
    pf::headless::SetHostMemory(c.total, c.avail, c.swapTotal, c.swapFree);
    pf::MemoryStatus s = pf::GetMemoryStatus();
    EXPECT_EQ(s.totalPhys, c.expected.totalPhys);
    EXPECT_EQ(s.availPhys, c.expected.availPhys);
    EXPECT_EQ(s.totalPageFile, c.expected.totalPageFile);
    EXPECT_EQ(s.availPageFile, c.expected.availPageFile);
  }
  pf::headless::SetMemoryStatus({100, 50, 200, 150});
  EXPECT_EQ(pf::GetMemoryStatus().availPageFile, 150u);
}

TEST(Memory, ParsesProcMeminfo) {
  auto m = pf::core::ParseMemInfo(
      "MemTotal:       32768000 kB\nMemFree:  1000 kB\nMemAvailable:   16000000 kB\n"
      "Buffers: 5 kB\nSwapTotal:       2097148 kB\nSwapFree:        2097000 kB\n");
  EXPECT_EQ(m.memTotal, 32768000ull * 1024);
  EXPECT_EQ(m.memAvailable, 16000000ull * 1024);
  EXPECT_EQ(m.swapTotal, 2097148ull * 1024);
  EXPECT_EQ(m.swapFree, 2097000ull * 1024);
  auto old = pf::core::ParseMemInfo("MemTotal: 100 kB\nMemFree: 60 kB\n");  // no MemAvailable
  EXPECT_EQ(old.memAvailable, 60ull * 1024);
  pf::InstallHostBackend();
  pf::MemoryStatus real = pf::GetMemoryStatus();
  EXPECT_GT(real.totalPhys, 31u << 20);
  EXPECT_GE(real.availPageFile, real.availPhys);
}

TEST(NamedMutexHeadless, ReentrantForTheOwnerAndTimesOutAgainstAnotherInstance) {
  pf::headless::Reset();
  {
    pf::NamedMutex a("Blimbles");
    pf::NamedMutex b("Blimbles");
    EXPECT_TRUE(a.Wait(10000));
    EXPECT_TRUE(a.Wait(0));
    EXPECT_TRUE(b.Wait(0));  // same thread: a Windows mutex is re-entrant for its owner
    b.Release();
    a.Release();
    a.Release();
    a.Release();  // more releases than waits: nothing
  }
  pf::headless::AddOtherInstance("Blimbles", true);
  pf::NamedMutex m("Blimbles");
  uint32_t before = pf::TimeMs();
  EXPECT_FALSE(m.Wait(10000));
  EXPECT_EQ(pf::TimeMs() - before, 10000u);
  pf::NamedMutex other("Autre");
  EXPECT_TRUE(other.Wait(10));
}

TEST(SingleInstanceHeadless, FoundInstanceIsAskedToRaise) {
  pf::headless::Reset();
  EXPECT_EQ(pf::FindWindow("Blimbles", nullptr), 0u);
  pf::headless::AddOtherInstance("Blimbles");
  // The single-instance rule's sequence on the found window.
  pf::Wnd w = pf::FindWindow("blimbles", nullptr);
  ASSERT_NE(w, 0u);
  EXPECT_EQ(pf::FindWindow("BLIMBLES", nullptr), w);  // the same remote handle
  EXPECT_TRUE(pf::IsWindow(w));
  pf::Wnd popup = pf::GetLastActivePopup(w);
  EXPECT_EQ(popup, w);
  EXPECT_TRUE(pf::BringWindowToTop(w));
  if (pf::IsIconic(popup))
    pf::ShowWindow(popup, pf::SW_RESTORE);
  else
    pf::SetForegroundWindow(popup);
  EXPECT_FALSE(pf::IsIconic(w));
  EXPECT_TRUE(pf::ShowWindow(w, pf::SW_RESTORE));  // the other branch of step 3
  EXPECT_TRUE(pf::PostMessage(w, pf::WM_QUITREQUEST, 0, 0));
  EXPECT_FALSE(pf::PostMessage(w, pf::WM_USER, 0, 0));
  EXPECT_EQ(pf::SendMessage(w, pf::WM_USER, 0, 0), 0);
  EXPECT_FALSE(pf::DestroyWindow(w));
  const auto& log = pf::headless::Log(pf::headless::Channel::Instance);
  EXPECT_EQ(log, (std::vector<std::string>{"find blimbles", "find BLIMBLES", "raise blimbles",
                                           "raise blimbles", "raise blimbles", "quit blimbles"}));
  // By title alone only this process's windows are searched.
  EXPECT_EQ(pf::FindWindow(nullptr, "Le Zuvezo"), 0u);
  EXPECT_EQ(pf::FindWindow("TD32", nullptr), 0u);
}

intptr_t Plain(pf::Wnd w, uint32_t m, uintptr_t wp, intptr_t lp) { return pf::DefWindowProc(w, m, wp, lp); }

TEST(SingleInstanceHeadless, OwnWindowsComeFirst) {
  pf::headless::Reset();
  pf::headless::AddOtherInstance("Blimbles");
  pf::WndClass c;
  c.proc = Plain;
  c.name = "Blimbles";
  ASSERT_TRUE(pf::RegisterClass(c));
  pf::Wnd mine = pf::CreateWindowEx(0, "Blimbles", "Le Zuvezo", 0, 0, 0, 10, 10, 0, 0, nullptr);
  EXPECT_EQ(pf::FindWindow("Blimbles", nullptr), mine);
  EXPECT_EQ(pf::FindWindow(nullptr, "le zuvezo"), mine);
  EXPECT_EQ(pf::FindWindow("Blimbles", "Le Zuvezo"), mine);
  EXPECT_TRUE(pf::headless::Log(pf::headless::Channel::Instance).empty());
}

// Made before the layer's first call, so destroyed at exit after the layer's own
// statics: the single instance held for the run looks like this.
pf::NamedMutex g_heldForTheRun("pf-test-held-at-exit");

// A helper process, not a test: DISABLED_ keeps it out of plain runs and of
// ctest; the test below runs it.
TEST(NamedMutexAtExit, DISABLED_Helper) {
  if (!std::getenv("PF_EXIT_HELPER")) GTEST_SKIP() << "helper of NamedMutexAtExit.ReleasedSafely, run by it";
  ASSERT_TRUE(g_heldForTheRun.Wait(1000));  // installs the host back end
  std::exit(0);                             // g_heldForTheRun is released during static destruction
}

TEST(NamedMutexAtExit, ReleasedSafelyAfterTheLayerShutDown) {
  const host_fixture::ScopedRuntimeFolder locks;  // the helper's lock file goes with it
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setenv("PF_EXIT_HELPER", "1", 1);
    ::execl("/proc/self/exe", "/proc/self/exe", "--gtest_also_run_disabled_tests",
            "--gtest_filter=NamedMutexAtExit.DISABLED_Helper", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);  // a use after free under the sanitizer exits 1
}

TEST(ExitProcess, ExitsWithTheCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  pf::headless::Reset();
  EXPECT_EXIT(pf::ExitProcess(3), ::testing::ExitedWithCode(3), "");
  EXPECT_DEATH(pf::AbortProcess(), "");
}

}  // namespace
