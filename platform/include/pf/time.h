// Millisecond clock, waiting, local date, periodic timers.
#pragma once

#include <cstdint>

#include "pf/base.h"

namespace pf {

// Milliseconds; never 0 during a run (starts at a non-zero base); wraps at 2^32.
uint32_t TimeMs();
void BeginTimePeriod(uint32_t ms);
void EndTimePeriod(uint32_t ms);
void SleepMs(uint32_t ms);
// The pump's yield between polls: returns at the deadline or earlier when
// something arrives for the message queue.
void IdleUntil(uint32_t deadline);

struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, dayOfWeek = 0;
};
LocalTime GetLocalTime();

}  // namespace pf
