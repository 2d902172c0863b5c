// The single-instance rule between two real processes on the host back end: the
// test re-executes its own binary as the first instance (the helper below, a
// DISABLED_ test that only that run takes), then plays the second instance.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "pf/process.h"
#include "pf/window.h"
#include "tests/support/platform/temp_folder.h"

namespace {

// One line from fd, or "" after timeoutMs.
std::string ReadLine(int fd, int timeoutMs) {
  std::string line;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    if (left <= 0) return "";
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, left) <= 0) continue;
    char c;
    if (::read(fd, &c, 1) != 1) return "";
    if (c == '\n') return line;
    line += c;
  }
}

// ---- The first instance (child process) -----------------------------------------------
int g_fd = -1;
bool g_ready = false;
int g_quitRequests = 0;
pf::NamedMutex* g_mutex = nullptr;

void Say(const char* text) {
  std::string s = std::string(text) + "\n";
  ssize_t r = ::write(g_fd, s.data(), s.size());
  (void)r;
}

intptr_t FirstProc(pf::Wnd w, uint32_t m, uintptr_t wp, intptr_t lp) {
  if (m == pf::WM_SIZE && wp == pf::SIZE_RESTORED && g_ready) {
    Say("raised");
    if (g_mutex) g_mutex->Release();  // now a starting copy may take it
  } else if (m == pf::WM_QUITREQUEST) {
    Say("quit-request");
    if (++g_quitRequests == 2) pf::DestroyWindow(w);
    return 0;
  } else if (m == pf::WM_DESTROY) {
    pf::PostQuitMessage(0);
  }
  return pf::DefWindowProc(w, m, wp, lp);
}

TEST(SingleInstanceChild, DISABLED_FirstInstance) {
  const char* cls = std::getenv("PF_SI_CHILD_CLASS");
  const char* fd = std::getenv("PF_SI_CHILD_FD");
  if (!cls || !fd) GTEST_SKIP() << "helper of SingleInstanceProcesses, run by it";
  ::alarm(60);  // never outlive a broken parent
  g_fd = std::atoi(fd);
  pf::InstallHostBackend();
  pf::NamedMutex mutex(cls);
  ASSERT_TRUE(mutex.Wait(0));
  g_mutex = &mutex;
  pf::WndClass c;
  c.proc = FirstProc;
  c.name = cls;
  ASSERT_TRUE(pf::RegisterClass(c));
  pf::Wnd w = pf::CreateWindowEx(0, cls, "Le Zuvezo", pf::WS_CAPTION | pf::WS_VISIBLE, 0, 0, 800, 600, 0, 0, nullptr);
  ASSERT_NE(w, 0u);
  pf::ShowWindow(w, pf::SW_MINIMIZE);
  pf::Msg m;
  while (pf::PeekMessage(m, 0, true)) pf::DispatchMessage(m);
  ASSERT_TRUE(pf::IsIconic(w));
  g_ready = true;
  Say("ready");
  while (pf::GetMessage(m, 0) > 0) {
    pf::TranslateMessage(m);
    pf::DispatchMessage(m);
  }
  g_mutex = nullptr;
  EXPECT_EQ(g_quitRequests, 2);
  EXPECT_FALSE(pf::IsWindow(w));
}

// ---- The second instance (this process) --------------------------------------------------
TEST(SingleInstanceProcesses, SecondFindsTheFirstWhichIsRaisedAndQuits) {
  const host_fixture::ScopedRuntimeFolder locks;  // both processes' lock files go with it
  std::string cls = "BlimblesTest" + std::to_string(::getpid());
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(pipeFds[0]);
    ::setenv("PF_SI_CHILD_CLASS", cls.c_str(), 1);
    ::setenv("PF_SI_CHILD_FD", std::to_string(pipeFds[1]).c_str(), 1);
    ::execl("/proc/self/exe", "/proc/self/exe", "--gtest_also_run_disabled_tests",
            "--gtest_filter=SingleInstanceChild.DISABLED_FirstInstance",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  const int fd = pipeFds[0];
  ASSERT_EQ(ReadLine(fd, 30000), "ready");

  pf::InstallHostBackend();
  {
    // The first holds the mutex: a timed-out wait, which the engine counts as "running".
    pf::NamedMutex mutex(cls.c_str());
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(mutex.Wait(300));
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(290));
  }
  EXPECT_EQ(pf::FindWindow((cls + "-other").c_str(), nullptr), 0u);
  pf::Wnd w = pf::FindWindow(cls.c_str(), nullptr);
  ASSERT_NE(w, 0u);
  EXPECT_EQ(pf::FindWindow(cls.c_str(), "le zuvezo"), w);
  EXPECT_EQ(pf::FindWindow(cls.c_str(), "Another title"), 0u);
  // The single-instance rule's calls on the found window.
  pf::Wnd popup = pf::GetLastActivePopup(w);
  EXPECT_TRUE(pf::BringWindowToTop(w));
  if (pf::IsIconic(popup))
    pf::ShowWindow(popup, pf::SW_RESTORE);
  else
    pf::SetForegroundWindow(popup);
  EXPECT_EQ(ReadLine(fd, 20000), "raised");
  {
    pf::NamedMutex mutex(cls.c_str());
    EXPECT_TRUE(mutex.Wait(10000));  // released by the first once raised
    mutex.Release();
  }
  EXPECT_TRUE(pf::PostMessage(w, pf::WM_QUITREQUEST, 0, 0));
  EXPECT_EQ(ReadLine(fd, 20000), "quit-request");
  ASSERT_EQ(::kill(pid, SIGTERM), 0);  // SIGTERM arrives the same way
  EXPECT_EQ(ReadLine(fd, 20000), "quit-request");

  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  pid_t done = 0;
  while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    ::usleep(10000);
  if (done == 0) ::kill(pid, SIGKILL), ::waitpid(pid, &status, 0);
  ::close(fd);
  ASSERT_EQ(done, pid) << "the first instance did not end";
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Gone: nothing answers for the class any more.
  EXPECT_EQ(pf::FindWindow(cls.c_str(), nullptr), 0u);
}

}  // namespace
