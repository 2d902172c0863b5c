// Millisecond timers on one shared game clock. The clock does not advance while
// timers are paused, nor across a gap of more than 500 ms between two readings
// of any timer: the gap is swallowed, so everything resumes where it was.
#pragma once

#include <cstdint>

class GKTimer {
 public:
  // Starts at the game time of the latest reading; before any reading, at the
  // first one.
  GKTimer(uint32_t durationMs, int32_t autoRestart);
  GKTimer(const GKTimer& other) = default;
  GKTimer& operator=(const GKTimer& other) = default;
  virtual ~GKTimer() = default;

  // Elapsed ms, never above the duration (the start slides forward instead).
  // restart: -1 uses the auto-restart flag, 0 no, other yes.
  virtual uint32_t GetTime(int32_t restart = -1);
  // Makes the timer read ms from now; returns the reading before.
  virtual uint32_t SetTime(uint32_t ms);

  // Returns the reading before the restart.
  uint32_t Restart();
  // Reads with the restart mode; a positive mode restarts afterwards.
  uint32_t Poll();

  uint32_t GetDuration() const { return duration_; }

 protected:
  uint32_t start_ = 0;     // game time of the start
  bool started_ = false;   // false: starts at the next reading (game time can be 0)
  uint32_t duration_ = 0;
  int32_t restartMode_ = 0;  // auto-restart flag, or -1 for a count-down
};

// Counts down from its duration and restarts itself when polled after it ran out.
class GKCountDownTimer : public GKTimer {
 public:
  explicit GKCountDownTimer(uint32_t durationMs);

  // Remaining ms. With mode -1, an expired timer restarts (the call returns 0).
  uint32_t GetTime(int32_t mode = -1) override;
  // Sets the remaining time; returns the remaining time before.
  uint32_t SetTime(uint32_t ms) override;
};

// While the pause count is not 0 the game clock stands still.
void GKPauseTimers();
void GKResumeTimers();

// Tests: the game clock as at program start (not yet read, not paused).
void GKResetGameClock();
