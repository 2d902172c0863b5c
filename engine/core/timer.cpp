/*
 * Turns host milliseconds into one game clock, kept as a file-level offset, and measures each
 * timer against it. A reading first settles whether the time since the last reading counts, then
 * compares the clock with the timer's start. Creating a timer does not read the host clock; it
 * takes the latest reading.
 */
#include "engine/core/timer.h"

#include "pf/time.h"

namespace {

constexpr uint32_t kGapLimitMs = 500;

// The layer's clock never reads 0, so 0 means "not read yet".
uint32_t lastReading = 0;
uint32_t clockOffset = 0;  // game time = clock - offset
int32_t pauseCount = 0;

// One reading of the game clock; returns the host time read.
uint32_t ReadClock() {
  const uint32_t now = pf::TimeMs();
  if (lastReading == 0)
    clockOffset = now;  // the game clock starts at 0
  else if (pauseCount != 0 || now - lastReading > kGapLimitMs)
    clockOffset += now - lastReading;  // the gap does not count
  lastReading = now;
  return now;
}

}  // namespace

GKTimer::GKTimer(uint32_t durationMs, int32_t autoRestart)
    : start_(lastReading - clockOffset), started_(lastReading != 0), duration_(durationMs),
      restartMode_(autoRestart) {}

uint32_t GKTimer::GetTime(int32_t restart) {
  const uint32_t gameNow = ReadClock() - clockOffset;
  if (!started_) {
    start_ = gameNow;
    started_ = true;
  }
  // Read as signed, so a start that lies ahead of the clock gives 0 instead of a huge elapsed
  // time.
  const int32_t sinceStart = static_cast<int32_t>(gameNow - start_);
  uint32_t elapsed = sinceStart > 0 ? static_cast<uint32_t>(sinceStart) : 0;
  if (elapsed > duration_) {
    start_ += elapsed - duration_;
    elapsed = duration_;
  }
  if (restart == -1 ? restartMode_ != 0 : restart != 0) start_ = gameNow;
  return elapsed;
}

uint32_t GKTimer::SetTime(uint32_t ms) {
  // Names the base method, since a virtual call would hand a count-down its remaining time
  // instead.
  const uint32_t previous = GKTimer::GetTime(1);
  start_ -= ms;
  return previous;
}

uint32_t GKTimer::Restart() { return GetTime(1); }

uint32_t GKTimer::Poll() {
  const uint32_t elapsed = GetTime(restartMode_);
  if (restartMode_ > 0) Restart();
  return elapsed;
}

GKCountDownTimer::GKCountDownTimer(uint32_t durationMs) : GKTimer(durationMs, 0) { restartMode_ = -1; }

uint32_t GKCountDownTimer::GetTime(int32_t mode) {
  const uint32_t remaining = duration_ - GKTimer::GetTime(mode > 0 ? 1 : 0);
  if (mode == -1 && remaining == 0) GKTimer::GetTime(1);
  return remaining;
}

uint32_t GKCountDownTimer::SetTime(uint32_t ms) { return duration_ - GKTimer::SetTime(duration_ - ms); }

void GKPauseTimers() { ++pauseCount; }

void GKResumeTimers() {
  if (pauseCount <= 0) return;
  if (--pauseCount == 0 && lastReading != 0) {
    // Without this, a pause of up to 500 ms would count at the next reading, as the pause count is
    // 0 by then.
    const uint32_t now = pf::TimeMs();
    clockOffset += now - lastReading;
    lastReading = now;
  }
}

void GKResetGameClock() {
  lastReading = 0;
  clockOffset = 0;
  pauseCount = 0;
}
