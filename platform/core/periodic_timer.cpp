// Periodic timers on threads of their own (SDL and host back ends), and the
// public timer calls.
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "pf/time.h"
#include "platform/core/state.h"

namespace pf {
namespace {

struct ThreadTimer {
  TimerId id = 0;
  uint32_t period = 0;
  TimerProc proc = nullptr;
  void* user = nullptr;
  std::thread thread;
  std::mutex m;
  std::condition_variable cv;
  bool stop = false;
};

struct Timers {
  std::mutex m;
  std::map<TimerId, std::shared_ptr<ThreadTimer>> live;
  TimerId next = 1;
};
Timers& T() {
  static Timers* t = new Timers();
  return *t;
}

void Run(std::shared_ptr<ThreadTimer> t) {
  using Clock = std::chrono::steady_clock;
  auto due = Clock::now() + std::chrono::milliseconds(t->period);
  std::unique_lock<std::mutex> lock(t->m);
  for (;;) {
    if (t->cv.wait_until(lock, due, [&] { return t->stop; })) return;
    lock.unlock();
    t->proc(t->id, t->user);
    lock.lock();
    // A late call is not made up for: the next one is a period after this one's due
    // time, or after now when that has passed.
    due += std::chrono::milliseconds(t->period);
    if (due < Clock::now()) due = Clock::now() + std::chrono::milliseconds(t->period);
  }
}

}  // namespace

namespace core {
// Stops every thread timer (layer reset).
void StopThreadTimers() {
  std::map<TimerId, std::shared_ptr<ThreadTimer>> all;
  {
    std::lock_guard<std::mutex> g(T().m);
    all.swap(T().live);
  }
  for (auto& [id, t] : all) {
    {
      std::lock_guard<std::mutex> g(t->m);
      t->stop = true;
    }
    t->cv.notify_all();
    if (t->thread.get_id() == std::this_thread::get_id()) t->thread.detach();
    else if (t->thread.joinable()) t->thread.join();
  }
}
}  // namespace core

TimerId backend::Backend::StartTimer(uint32_t periodMs, TimerProc proc, void* user) {
  auto t = std::make_shared<ThreadTimer>();
  t->period = periodMs;
  t->proc = proc;
  t->user = user;
  std::lock_guard<std::mutex> g(T().m);
  t->id = T().next++;
  T().live[t->id] = t;
  t->thread = std::thread(Run, t);
  return t->id;
}

void backend::Backend::KillTimer(TimerId id) {
  std::shared_ptr<ThreadTimer> t;
  {
    std::lock_guard<std::mutex> g(T().m);
    auto it = T().live.find(id);
    if (it == T().live.end()) return;
    t = it->second;
    T().live.erase(it);
  }
  {
    std::lock_guard<std::mutex> g(t->m);
    t->stop = true;
  }
  t->cv.notify_all();
  if (t->thread.get_id() == std::this_thread::get_id()) t->thread.detach();
  else t->thread.join();
}

TimerId StartPeriodicTimer(uint32_t periodMs, uint32_t, TimerProc proc, void* user) {
  if (!periodMs || !proc) return 0;
  return backend::Current().StartTimer(periodMs, proc, user);
}

void KillPeriodicTimer(TimerId id) {
  if (id) backend::Current().KillTimer(id);
}

}  // namespace pf
