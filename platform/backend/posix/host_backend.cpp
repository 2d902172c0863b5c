// The host back end: what the layer runs on when neither the SDL nor the
// headless back end is installed (tools, fuzz targets, the single-instance test
// between real processes). Real clock and files, the instance registry, and a
// fake desktop: windows are records and focus is granted when asked.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/backend/backend.h"
#include "platform/backend/common/fake_desktop.h"
#include "platform/backend/posix/host_info.h"
#include "platform/backend/posix/registry.h"
#include "pf/constants.h"

namespace pf::backend {
namespace {

// Two threads meet here. The registry's listener thread runs the wake callback, which touches only
// woken_ and wake_ under wakeMutex_; events_ is left to the game thread and so needs no lock.
class HostBackend final : public Backend {
 public:
  HostBackend()
      : start_(std::chrono::steady_clock::now()),
        desktop_([this](RawEvent e) {
          // The desktop's events get their time here, from the same clock that WaitUntil compares
          // its deadline with.
          e.time = NowMs();
          events_.push_back(std::move(e));
        }),
        registry_([this] {
          std::lock_guard<std::mutex> lock(wakeMutex_);
          woken_ = true;
          wake_.notify_all();
        }) {}
  ~HostBackend() override { registry_.Shutdown(); }

  const char* Name() const override { return "host"; }
  FsConfig FileSystem() override { return posix::HostFileSystem(); }
  Size DesktopSize() override { return {1024, 768}; }

  uint32_t NowMs() override { return posix::HostNowMs(start_); }
  void SleepMs(uint32_t ms) override { posix::HostSleepMs(ms); }

  // Returns at the deadline or as soon as an event or a registry request is there, without taking
  // it: PollEvents does that. An event already queued wins even over a deadline that has passed.
  void WaitUntil(uint32_t deadline) override {
    for (;;) {
      if (!events_.empty() || registry_.HasPending()) return;
      uint32_t now = NowMs();
      if (TimeReached(now, deadline)) return;
      std::unique_lock<std::mutex> lock(wakeMutex_);
      // The unsigned difference stays right across a wrap of the clock: from 0xFFFFFFF0 to 0x10 is
      // 32 ms. A request that comes in after the check above has left woken_ true, so the wait
      // ends at once and the wakeup is not lost.
      wake_.wait_for(lock, std::chrono::milliseconds(deadline - now), [this] { return woken_; });
      // The flag is only a hint to look again; the checks at the top of the loop decide whether to
      // return.
      woken_ = false;
    }
  }
  void WaitForEvent() override {
    for (;;) {
      if (!events_.empty() || registry_.HasPending()) return;
      std::unique_lock<std::mutex> lock(wakeMutex_);
      // Without a wakeup the queues are still checked again every second.
      wake_.wait_for(lock, std::chrono::milliseconds(1000), [this] { return woken_; });
      woken_ = false;
    }
  }
  LocalTime GetLocalTime() override { return posix::HostLocalTime(); }
  void TimePeriod(bool, uint32_t) override {}

  void PollEvents(std::vector<RawEvent>& out) override {
    posix::TakeQueued(events_, out);
    // Requests come after the desktop's own events and carry the time of this poll, not of their
    // arrival.
    registry_.Take(out, NowMs());
  }

  OsWindow CreateWindow(const OsWindowDesc& d) override { return desktop_.Create(d); }
  void DestroyWindow(OsWindow w) override { desktop_.Destroy(w); }
  void SetTitle(OsWindow w, const std::string& utf8) override { desktop_.SetTitle(w, utf8); }
  void SetShowState(OsWindow w, ShowState s, bool activate) override { desktop_.SetShowState(w, s, activate); }
  void Raise(OsWindow w, bool focus) override { desktop_.Raise(w, focus); }

  void RegisterClass(const std::string& c) override { registry_.Register(c); }
  void PublishWindows(const std::vector<PublishedWindow>& w) override { registry_.Publish(w); }
  bool FindOther(const std::string& c, const std::string* t) override { return registry_.Find(c, t); }
  bool SendToOther(const std::string& c, const std::string& v) override { return registry_.Send(c, v); }
  bool LockNamed(const std::string& n, uint32_t ms) override { return registry_.Lock(n, ms); }
  void UnlockNamed(const std::string& n) override { registry_.Unlock(n); }

  HostMemory Memory() override { return posix::ReadHostMemory(); }
  int StartupShowCommand() override { return SW_SHOWNORMAL; }
  void DebugOutput(const char* text) override { posix::HostDebugOutput(text); }
  void Shutdown() override { registry_.Shutdown(); }

 private:
  std::chrono::steady_clock::time_point start_;
  std::deque<RawEvent> events_;  // game thread only
  FakeDesktop desktop_;
  std::mutex wakeMutex_;
  std::condition_variable wake_;
  bool woken_ = false;
  // Declared last, so the mutex, condition and flag its callback uses are built before it and
  // destroyed after it.
  posix::InstanceRegistry registry_;
};

}  // namespace

std::unique_ptr<Backend> MakeHostBackend() { return std::make_unique<HostBackend>(); }

}  // namespace pf::backend
