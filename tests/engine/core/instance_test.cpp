// The single-instance rule: against fake instances on the headless layer, and
// between real processes on the host back end (this test binary re-run as the
// other copy; the helper test below is skipped unless the environment names it).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/app.h"
#include "pf/constants.h"
#include "pf/headless.h"
#include "pf/process.h"
#include "pf/time.h"
#include "pf/window.h"
#include "tests/support/platform/temp_folder.h"

namespace {

using Log = std::vector<std::string>;

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::headless::Reset();
    GKResetAppFrame();
  }
  void TearDown() override { GKResetAppFrame(); }
  static const Log& InstanceLog() { return pf::headless::Log(pf::headless::Channel::Instance); }
  static bool Logged(const std::string& line) {
    const Log& log = InstanceLog();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
};

TEST_F(SingleInstanceTest, NoOtherCopyGoesOn) {
  EXPECT_EQ(GKCheckSingleInstance("Blimbles - Autorun"), 0);
  EXPECT_STREQ(GKMainWindowClassName(), "Blimbles - Autorun");
  EXPECT_EQ(GKCheckSingleInstance("Blimbles"), 0);
  EXPECT_STREQ(GKMainWindowClassName(), "Blimbles");  // the last name wins
  GKForgetMainWindowClassName();
  EXPECT_EQ(GKMainWindowClassName(), nullptr);
  EXPECT_EQ(GKCheckSingleInstance(nullptr), 0);  // "Gearkit", not remembered
  EXPECT_EQ(GKMainWindowClassName(), nullptr);
}

TEST_F(SingleInstanceTest, RunningCopyIsRaised) {
  struct Case {
    const char* name;
    bool holdsLock;
  };
  for (const Case c : {Case{"running", false}, Case{"running and holding the lock", true}}) {
    SCOPED_TRACE(c.name);
    pf::headless::Reset();
    GKResetAppFrame();
    pf::headless::AddOtherInstance("Blimbles", c.holdsLock);
    const uint32_t t0 = pf::TimeMs();
    EXPECT_EQ(GKCheckSingleInstance("Blimbles"), 1);
    EXPECT_TRUE(Logged("find Blimbles"));
    EXPECT_TRUE(Logged("raise Blimbles"));
    // A running copy keeps its lock: it is found without waiting for the lock.
    EXPECT_LT(pf::TimeMs() - t0, 1000u);
  }
}

TEST_F(SingleInstanceTest, OtherNamesDoNotCount) {
  pf::headless::AddOtherInstance("Blimbles - Autorun", true);
  EXPECT_EQ(GKCheckSingleInstance("Blimbles"), 0);
  EXPECT_FALSE(Logged("raise Blimbles - Autorun"));
}

// ---- Real processes ------------------------------------------------------------------------
std::string ReadLine(int fd, int timeoutMs) {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    if (left <= 0) return "(timeout)";
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, left) <= 0) continue;
    char ch;
    if (::read(fd, &ch, 1) != 1) return "(closed)";
    if (ch == '\n') return line;
    line += ch;
  }
}

int g_fd = -1;
bool g_shown = false;

void Say(const char* text) {
  const std::string s = std::string(text) + "\n";
  const ssize_t r = ::write(g_fd, s.data(), s.size());
  (void)r;
}

intptr_t CopyProc(pf::Wnd w, uint32_t m, uintptr_t wp, intptr_t lp) {
  if (m == pf::WM_SIZE && wp == pf::SIZE_RESTORED && g_shown) {
    Say("raised");
    g_shown = false;
  } else if (m == pf::WM_QUITREQUEST) {
    pf::DestroyWindow(w);
    return 0;
  } else if (m == pf::WM_DESTROY && w == GKMainWindow) {
    GKMainWindow = 0;
    pf::PostQuitMessage(0);
  }
  return pf::DefWindowProc(w, m, wp, lp);
}

// A starting copy of the program. Role "copy": the rule, then (after a delay
// that leaves the race of two starts open) a minimised main window and the pump
// until asked to quit. Role "stuck": takes the lock and never makes a window.
// A helper process, not a test: DISABLED_ keeps it out of plain runs and of ctest.
TEST(SingleInstanceHelper, DISABLED_Copy) {
  const char* role = std::getenv("GK_SI_ROLE");
  const char* cls = std::getenv("GK_SI_CLASS");
  const char* fd = std::getenv("GK_SI_FD");
  if (!role || !cls || !fd) GTEST_SKIP() << "helper of SingleInstanceProcesses, run by it";
  ::alarm(60);  // never outlive a broken parent
  g_fd = std::atoi(fd);
  pf::InstallHostBackend();
  if (std::string(role) == "stuck") {
    pf::NamedMutex lock(cls);
    ASSERT_TRUE(lock.Wait(0));
    Say("holding");
    std::this_thread::sleep_for(std::chrono::seconds(30));
    return;
  }
  if (GKCheckSingleInstance(cls)) {
    Say("ended");
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(std::getenv("GK_SI_DELAY"))));
  pf::WndClass c;
  c.proc = CopyProc;
  c.name = GKMainWindowClassName();
  ASSERT_TRUE(pf::RegisterClass(c));
  GKMainWindow = pf::CreateWindowEx(0, c.name, "Le Zuvezo", pf::WS_CAPTION | pf::WS_VISIBLE | pf::WS_MINIMIZE, 0,
                                    0, 800, 600, 0, 0, nullptr);
  ASSERT_NE(GKMainWindow, 0u);
  g_shown = true;
  Say("running");
  while (GKPumpMessages(-50, false)) {
  }
  Say("ended");
}

struct Child {
  pid_t pid = -1;
  int fd = -1;
};

Child Spawn(const std::string& role, const std::string& cls, int delayMs) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::setenv("GK_SI_ROLE", role.c_str(), 1);
    ::setenv("GK_SI_CLASS", cls.c_str(), 1);
    ::setenv("GK_SI_FD", std::to_string(fds[1]).c_str(), 1);
    ::setenv("GK_SI_DELAY", std::to_string(delayMs).c_str(), 1);
    ::execl("/proc/self/exe", "/proc/self/exe", "--gtest_also_run_disabled_tests",
            "--gtest_filter=SingleInstanceHelper.DISABLED_Copy",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  return {pid, fds[0]};
}

// Exit status of the child, killing it when it does not end in time.
int Reap(const Child& c, int timeoutMs) {
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  pid_t done = 0;
  while ((done = ::waitpid(c.pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (done == 0) {
    ::kill(c.pid, SIGKILL);
    ::waitpid(c.pid, &status, 0);
    status = -1;
  }
  ::close(c.fd);
  return status;
}

// Asks a running copy to quit, as a later copy's "quit" would.
void Quit(const std::string& cls) {
  const pf::Wnd w = pf::FindWindow(cls.c_str(), nullptr);
  ASSERT_NE(w, 0u);
  EXPECT_TRUE(pf::PostMessage(w, pf::WM_QUITREQUEST, 0, 0));
}

class SingleInstanceProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    GKResetAppFrame();
    pf::InstallHostBackend();
    cls_ = "BlimblesTest" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  void TearDown() override {
    GKResetAppFrame();
    pf::headless::Reset();
  }
  std::string cls_;
  const host_fixture::ScopedRuntimeFolder locks_;  // the copies' lock files go with the test
};

TEST_F(SingleInstanceProcesses, SecondCopyRaisesTheFirstAndEnds) {
  const Child first = Spawn("copy", cls_, 0);
  ASSERT_EQ(ReadLine(first.fd, 30000), "running");
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(GKCheckSingleInstance(cls_.c_str()), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));  // found, not timed out
  EXPECT_EQ(ReadLine(first.fd, 20000), "raised");
  Quit(cls_);
  EXPECT_EQ(ReadLine(first.fd, 20000), "ended");
  EXPECT_EQ(Reap(first, 20000), 0);
}

TEST_F(SingleInstanceProcesses, TwoCopiesStartedTogetherCannotBothRun) {
  // Each copy makes its window 500 ms after its test: a copy that let go of the
  // lock after the test would let the other find nothing and run as well.
  Child a = Spawn("copy", cls_, 500);
  Child b = Spawn("copy", cls_, 500);
  const std::string la = ReadLine(a.fd, 30000);
  const std::string lb = ReadLine(b.fd, 30000);
  ASSERT_TRUE((la == "running" && lb == "ended") || (la == "ended" && lb == "running")) << la << " / " << lb;
  Child& runner = la == "running" ? a : b;
  Child& ender = la == "running" ? b : a;
  EXPECT_EQ(ReadLine(runner.fd, 20000), "raised");  // by the copy that ended
  EXPECT_EQ(Reap(ender, 20000), 0);
  Quit(cls_);
  EXPECT_EQ(ReadLine(runner.fd, 20000), "ended");
  EXPECT_EQ(Reap(runner, 20000), 0);
}

TEST_F(SingleInstanceProcesses, LockHeldWithoutAWindowTimesOut) {
  const Child stuck = Spawn("stuck", cls_, 0);
  ASSERT_EQ(ReadLine(stuck.fd, 30000), "holding");
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(GKCheckSingleInstance(cls_.c_str()), 1);  // counted as a running copy
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(9900));
  ::kill(stuck.pid, SIGKILL);
  Reap(stuck, 5000);
  // Its lock went with it: now this copy goes on.
  EXPECT_EQ(GKCheckSingleInstance(cls_.c_str()), 0);
}

}  // namespace
