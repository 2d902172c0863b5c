// The single-instance rule. The copy that goes on keeps the lock of its main
// window's class name until it ends: a copy that only held it for the test
// would let a second copy, started before the first has made its window, find
// nothing and run as well (both would then write the same settings and profile).
#include <algorithm>
#include <memory>
#include <string>

#include "engine/core/app.h"
#include "pf/process.h"
#include "pf/time.h"
#include "pf/window.h"

namespace {

constexpr uint32_t kWaitMs = 10000;
// How often a waiting copy looks again for the window of the copy holding the lock.
constexpr uint32_t kPollMs = 100;

std::string rememberedName;
bool hasRememberedName = false;
// Not destroyed at exit: the layer may be gone by then, and the host releases
// the lock with the process.
pf::NamedMutex* heldLock = nullptr;

// Brings the other copy's window (its last active popup) to the front.
void Raise(pf::Wnd wnd) {
  const pf::Wnd popup = pf::GetLastActivePopup(wnd);
  pf::BringWindowToTop(wnd);
  if (pf::IsIconic(popup))
    pf::ShowWindow(popup, pf::SW_RESTORE);
  else
    pf::SetForegroundWindow(popup);
}

bool FindAndRaise(const char* className) {
  const pf::Wnd other = pf::FindWindow(className, nullptr);
  if (!other) return false;
  Raise(other);
  return true;
}

}  // namespace

void GKResetSingleInstance() {
  delete heldLock;
  heldLock = nullptr;
  rememberedName.clear();
  hasRememberedName = false;
}

const char* GKMainWindowClassName() { return hasRememberedName ? rememberedName.c_str() : nullptr; }

void GKForgetMainWindowClassName() {
  rememberedName.clear();
  hasRememberedName = false;
}

int GKCheckSingleInstance(const char* name) {
  if (name) {
    rememberedName = name;
    hasRememberedName = true;
  }
  const std::string className = name ? name : "Gearkit";

  // A copy that runs holds its lock for good, so look for its window first
  // rather than wait out the timeout.
  if (FindAndRaise(className.c_str())) return 1;

  auto lock = std::make_unique<pf::NamedMutex>(className.c_str());
  const uint32_t start = pf::TimeMs();
  for (;;) {
    const uint32_t waited = pf::TimeMs() - start;
    const uint32_t step = waited >= kWaitMs ? 0 : std::min(kPollMs, kWaitMs - waited);
    if (lock->Wait(step)) break;
    // The holder may be a copy that is still starting: its window shows up soon.
    if (FindAndRaise(className.c_str())) return 1;
    if (pf::TimeMs() - start >= kWaitMs) return 1;  // counted as a running copy
  }
  if (FindAndRaise(className.c_str())) return 1;  // the lock is released with `lock`

  // Going on: this name's lock is kept for the rest of the run (one lock at a
  // time: the one of the class the next main window takes).
  delete heldLock;  // after taking the new one: the same name stays held
  heldLock = lock.release();
  return 0;
}
