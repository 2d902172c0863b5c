#include "engine/core/avi.h"

#include <cstdio>

#include "engine/core/app.h"
#include "pf/mci.h"
#include "pf/window.h"

namespace {
GKAvi* players = nullptr;
int32_t aliasCount = 0;
}  // namespace

GKAvi::GKAvi() {
  next_ = players;
  players = this;
}

GKAvi::~GKAvi() {
  Stop();
  for (GKAvi** p = &players; *p; p = &(*p)->next_)
    if (*p == this) {
      *p = next_;
      break;
    }
}

bool GKAvi::Play(pf::Wnd parent, const char* path, int32_t, int32_t, int32_t, int32_t, uint32_t) {
  if (!path) return false;
  if (!parent) parent = GKMainWindow;
  if (!parent) return false;
  Stop();
  std::snprintf(alias_, sizeof alias_, "GKAvi%d", ++aliasCount);
  // The video device: refused by this system's MCI (no decoder), which is
  // the failure of the first command.
  if (pf::mci::SendString("open AVIVideo") != pf::mci::kOk) {
    Stop();
    return false;
  }
  pf::mci::SendString("close AVIVideo");
  Stop();
  return false;
}

uint32_t GKAvi::Stop() {
  const bool had = window_ != 0;
  if (had && !destroyed_ && pf::IsWindow(window_)) pf::DestroyWindow(window_);
  window_ = 0;
  palette_ = 0;
  destroyed_ = false;
  return had ? pf::mci::kOk : 0;
}

bool GKAvi::IsPlaying() {
  // Without a decoder a player never gets a window.
  if (window_ && destroyed_) Stop();
  return false;
}

void GKStopAllAvi() {
  for (GKAvi* p = players; p; p = p->GetNext()) p->Stop();
}

GKAvi* GKFirstAvi() { return players; }

void GKResetAvi() { aliasCount = 0; }
