// Frame period of the message pump on the SDL back end: GKPumpMessages (-50)
// frame after frame, beside a plain sleep_until loop with the same period as
// the baseline. Prints the mean period, the worst deviation from 50 ms and the
// process's CPU use over each run.
//
//   bench_pump_period [seconds per run, default 5] [work ms per frame, default 0] [rounds, default 1]
//
// Runs without a display: SDL_VIDEODRIVER defaults to "offscreen" here.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/core/app.h"
#include "pf/constants.h"
#include "pf/sdl.h"
#include "pf/window.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kPeriodMs = 50.0;

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Busy work standing in for a frame's update and drawing.
void Work(int ms) {
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < until) {
  }
}

template <typename Frame>
void Run(const char* name, double seconds, int workMs, Frame frame) {
  const int frames = static_cast<int>(seconds * 1000.0 / kPeriodMs);
  std::vector<double> periods;
  periods.reserve(frames);
  frame();  // sets the first deadline
  const double cpu0 = CpuSeconds();
  const auto t0 = Clock::now();
  auto last = t0;
  for (int i = 0; i < frames; ++i) {
    Work(workMs);
    frame();
    const auto now = Clock::now();
    periods.push_back(std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
  }
  const double wall = std::chrono::duration<double>(last - t0).count();
  const double cpu = CpuSeconds() - cpu0;
  double sum = 0, worst = 0;
  int over1 = 0, over2 = 0;
  for (double p : periods) {
    sum += p;
    const double deviation = std::fabs(p - kPeriodMs);
    worst = std::max(worst, deviation);
    over1 += deviation > 1.0;
    over2 += deviation > 2.0;
  }
  std::printf(
      "%-22s frames %4d  mean %7.3f ms  worst deviation %6.3f ms (%d over 1 ms, %d over 2 ms)  CPU %5.2f %% of a "
      "core (%d ms work)\n",
      name, frames, sum / frames, worst, over1, over2, 100.0 * cpu / wall, workMs);
}

intptr_t Proc(pf::Wnd w, uint32_t m, uintptr_t wp, intptr_t lp) { return pf::DefWindowProc(w, m, wp, lp); }

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  const int workMs = argc > 2 ? std::atoi(argv[2]) : 0;
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  if (!pf::sdl::Install()) return 1;

  pf::WndClass c;
  c.proc = Proc;
  c.name = "Blimbles";
  pf::RegisterClass(c);
  GKMainWindow = pf::CreateWindowEx(0, "Blimbles", "pump", pf::WS_CAPTION | pf::WS_VISIBLE, 0, 0, 800, 600, 0, 0,
                                    nullptr);
  if (!GKMainWindow) return 1;
  GKPumpMessages(0, false);

  const int rounds = argc > 3 ? std::atoi(argv[3]) : 1;
  for (int round = 0; round < rounds; ++round) {
    auto next = Clock::now();
    Run("sleep_until (baseline)", seconds, workMs, [&] {
      next += std::chrono::milliseconds(50);
      if (next < Clock::now()) next = Clock::now();  // no catch-up either
      std::this_thread::sleep_until(next);
    });
    Run("GKPumpMessages (-50)", seconds, workMs, [] { GKPumpMessages(-50, true); });
  }
  return 0;
}
