#include "engine/core/app.h"
#include "engine/core/hooks.h"
#include "pf/time.h"
#include "pf/window.h"

namespace {

// Set while the pump sleeps for an inactive or minimised program; the devices
// stay paused until a later poll finds the program back.
bool paused = false;

bool MainWindowExists() { return GKMainWindow != 0 && pf::IsWindow(GKMainWindow); }

// Hands one message on; true for WM_QUIT, whose code becomes the exit code.
bool Deliver(pf::Msg& msg) {
  bool taken = GKModelessDialog && pf::IsDialogMessage(GKModelessDialog, msg);
  // The program ships no accelerator table and the layer has none to translate
  // with, so GKAccelerators never takes a message.
  if (!taken) {
    pf::TranslateMessage(msg);
    pf::DispatchMessage(msg);
  }
  if (msg.message != pf::WM_QUIT) return false;
  GKExitCode = static_cast<int>(msg.wParam);
  return true;
}

void Pause() {
  GKHooks.stopAllAvi();
  GKHooks.stopSound(-1);
  GKHooks.pauseSound(-1, 1);
  paused = true;
}

void Resume() {
  int32_t applied = GKHooks.setCursor(-3, -1);
  GKHooks.setCursor(-5, -1);
  GKHooks.pauseSound(-1, 0);
  // -3 answers "nothing applied"; applying -3 would only query again and leave
  // the wait cursor up until the next frame.
  GKHooks.setCursor(applied == -3 ? 0 : applied, -1);
  paused = false;
}

}  // namespace

void GKResetPumpState() { paused = false; }

int GKPumpMessages(int32_t slice, bool pauseWhenInactive) {
  const uint32_t now = pf::TimeMs();
  uint32_t deadline;
  if (slice >= 0) {
    deadline = now + static_cast<uint32_t>(slice);
  } else {
    const uint32_t period = 0u - static_cast<uint32_t>(slice);
    // The period counts from the previous return, however late it was.
    deadline = (GKPumpClock != 0 ? GKPumpClock : now) + period;
  }
  GKPumpClock = deadline;

  bool quit = false;
  for (;;) {
    pf::Msg msg;
    if (pf::PeekMessage(msg, 0, true)) {
      if (Deliver(msg)) {
        quit = true;
        break;
      }
      continue;
    }
    if (pauseWhenInactive && MainWindowExists() &&
        (pf::GetActiveWindow() == 0 || pf::IsIconic(GKMainWindow))) {
      if (!paused) Pause();  // once per pause: the devices count their pause calls
      const int got = pf::GetMessage(msg, 0);
      if (got == 0) {
        GKExitCode = static_cast<int>(msg.wParam);
        quit = true;
        break;
      }
      if (got > 0 && Deliver(msg)) {
        quit = true;
        break;
      }
      continue;
    }
    if (paused) Resume();
    if (pf::TimeReached(pf::TimeMs(), deadline)) break;
    pf::IdleUntil(deadline);  // back at the deadline, or earlier when input may have come
  }

  if (GKSavedCursor != 0) {
    GKHooks.setCursor(GKSavedCursor, -1);
    GKSavedCursor = 0;
  }
  GKPumpClock = pf::TimeMs();
  return (!quit && MainWindowExists()) ? 1 : 0;
}
