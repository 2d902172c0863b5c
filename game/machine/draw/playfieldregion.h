// The playfield region: where the machine is drawn (the playfield control's
// rectangle in its buffer), a stack of saved clip rectangles, whether the
// mouse is over it, and the screen's solved indicator. One program-wide
// instance; a playfield screen attaches it to its playfield control.
#pragma once

#include <cstdint>

#include "engine/graphics/geometry.h"

class GKBuffer;

constexpr uint32_t kPlayfieldControlId = 25008;
constexpr uint32_t kSolvedIndicatorId = 25038;

class PlayfieldRegion {
 public:
  // Rectangle, size copies and buffer to 0 (the clip stack and the solved
  // state stay).
  static void Clear();
  // push true: saves the buffer's clip and clips to its intersection with the
  // region; push false: the region becomes the clip, nothing saved.
  static void PushClip(bool push);
  // Restores the last saved clip; nothing on an empty stack.
  static void PopClip();
  // The region has a buffer, it is the buffer under the mouse and the latched
  // position lies inside the rectangle (right and bottom exclusive).
  static bool ContainsMouse();
  // Stores the state unless -1, then shows it on the solved indicator (frame
  // 1 when non-zero, else 0) unless that control is missing or disabled.
  static void SetSolvedIndicator(int32_t state);

  static const GKRect& Rect();
  static GKBuffer* Buffer();  // null: not set up
  static int32_t Width();
  static int32_t Height();
  static uint32_t HotspotId();
  static int32_t SolvedState();
  static int32_t SavedClipCount();

  // Tests: as at start-up (also the clip stack and the solved state).
  static void Reset();
};

// Attaches the region to the hotspot with that id (its rectangle and target
// buffer) and makes it the playfield of the machine's drawing and redraw
// (DrawHooks, RunHooks); a missing hotspot changes nothing.
void InitPlayfieldRegion(uint32_t hotspotId);
// The region's calls into DrawHooks and RunHooks alone.
void InstallPlayfieldRegionHooks();
