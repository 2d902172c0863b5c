// Millisecond clock, waiting, local date, the periodic timer.
#pragma once

#include <cstdint>

#include "pf/base.h"

namespace pf {

// Milliseconds of timeGetTime: never 0 during a run (a non-zero base; should the
// 32-bit value pass through 0 it reads 1 instead), wraps at 2^32: compare times
// wrap-safely, as in TimeReached. Thread-safe.
// SDL and host back ends: 1 000 000 + milliseconds since the back end started.
// Headless: the virtual clock (Desktop::startMs, default 100 000).
uint32_t TimeMs();

// True when `now` is at or past `deadline`, wrap-safely (within 2^31 ms).
constexpr bool TimeReached(uint32_t now, uint32_t deadline) {
  return static_cast<int32_t>(now - deadline) >= 0;
}

// timeBeginPeriod / timeEndPeriod: recorded (headless Log(Channel::TimePeriod)
// gets "begin <ms>" / "end <ms>"), no effect.
void BeginTimePeriod(uint32_t ms);
void EndTimePeriod(uint32_t ms);

// Sleep. Headless: the virtual clock moves by ms.
void SleepMs(uint32_t ms);

// The pump's yield between polls. Returns at the deadline,
// or earlier when something for the message queue may have arrived (a posted
// message, an OS event, a request from another instance): the caller polls again.
// Returns at once when the deadline has passed or the queue holds a message.
// Before waiting it presents what was drawn to the top-level windows (pf/gdi.h).
// SDL: SDL_WaitEventTimeout until 2 ms before the deadline, then sleeps to the
// deadline. Headless: the virtual clock jumps to min(deadline, next scripted event).
void IdleUntil(uint32_t deadline);

// GetLocalTime: month 1-12, day 1-31, dayOfWeek 0 = Sunday.
// Headless: fixed (Friday 15 June 2001, 12:00:00) unless set by the test.
struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, dayOfWeek = 0;
};
LocalTime GetLocalTime();

// timeSetEvent's periodic timer: proc(id, user) every periodMs. SDL and host: on a
// thread of its own (a late call is not made up for; calls never overlap).
// Headless: on the thread that moves the virtual clock, at each due instant in
// order, with the audio mixed up to that instant first. 0 = failure (a period of 0).
using TimerProc = void (*)(TimerId id, void* user);
TimerId StartPeriodicTimer(uint32_t periodMs, uint32_t resolutionMs, TimerProc proc, void* user);
// timeKillEvent: no call starts afterwards; waits for a running call unless made
// from inside it. Unknown ids do nothing.
void KillPeriodicTimer(TimerId id);

}  // namespace pf
