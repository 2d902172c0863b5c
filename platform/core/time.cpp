// Clock, waiting, local time, debug output: the core's side.
#include "pf/time.h"

#include "platform/core/state.h"

namespace pf {

// A back-end reading of 0 is returned as 1, so the result is never 0.
uint32_t TimeMs() {
  uint32_t t = backend::Current().NowMs();
  return t ? t : 1;
}

void BeginTimePeriod(uint32_t ms) { backend::Current().TimePeriod(true, ms); }
void EndTimePeriod(uint32_t ms) { backend::Current().TimePeriod(false, ms); }

void SleepMs(uint32_t ms) { backend::Current().SleepMs(ms); }

void IdleUntil(uint32_t deadline) {
  core::State& s = core::S();
  core::PresentAll();
  // With messages queued or a quit pending the call returns at once, after presenting but without
  // waiting.
  if (!s.posted.empty() || !s.input.empty() || s.quitPending) return;
  backend::Backend& b = backend::Current();
  b.WaitUntil(deadline);
  // The wait is over, so windows whose WM_PAINT was taken but not handled may get one again.
  core::OfferPaintsAgain();
}

LocalTime GetLocalTime() { return backend::Current().GetLocalTime(); }

void DebugOutput(const char* text) { backend::Current().DebugOutput(text ? text : ""); }

}  // namespace pf
