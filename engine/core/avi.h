// The video player of the engine's interface: a player shows a video file in
// a child window and the players form one list, so that the program can stop
// them all when it loses the focus (GKStopAllAvi). The game makes no player.
//
// Where this differs from the plain reading of the player (callers, see here):
// this system has no video decoder. Play asks the layer's MCI for the
// "AVIVideo" device, which refuses it, so Play takes its failure path: it
// returns false with the player stopped and nothing shown. The list, the
// aliases, Stop and IsPlaying behave as they do for a player that never got a
// window.
#pragma once

#include <cstdint>

#include "pf/base.h"

// Player flags (the low byte of Play's flags).
constexpr uint32_t GK_AVI_CENTRE = 1;
constexpr uint32_t GK_AVI_NOTIFY = 2;
constexpr uint32_t GK_AVI_HIDE_CURSOR = 4;
constexpr uint32_t GK_AVI_WAIT_CURSOR = 8;

class GKAvi {
 public:
  GKAvi();
  // Stops the player, which leaves the list.
  virtual ~GKAvi();
  GKAvi(const GKAvi&) = delete;
  GKAvi& operator=(const GKAvi&) = delete;

  // parent 0: the main window (false without one); a null path fails.
  virtual bool Play(pf::Wnd parent, const char* path, int32_t x, int32_t y, int32_t width, int32_t height,
                    uint32_t flags);
  // The close command's result; 0 when there was no window.
  virtual uint32_t Stop();
  virtual bool IsPlaying();

  // "GKAvi%d" of the last Play ("" before).
  const char* GetAlias() const { return alias_; }
  pf::Wnd GetWindow() const { return window_; }
  GKAvi* GetNext() const { return next_; }

 private:
  pf::Gdi palette_ = 0;
  pf::Wnd window_ = 0;
  char alias_[24] = {};
  GKAvi* next_ = nullptr;
  bool destroyed_ = false;
};

// Stop on every player of the list.
void GKStopAllAvi();
// The first player of the list, or null.
GKAvi* GKFirstAvi();
// Tests: the alias count back to its start.
void GKResetAvi();
