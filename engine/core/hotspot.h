// Hotspots: the interactive rectangles of the screen (controls, playfield and
// parts-bin regions, hint markers, popups). All registered hotspots form one
// list ordered by group, then id, both descending: the top of the stacking
// order first. Each frame GKProcessHotspots feeds the latched mouse to them
// (the one holding the mouse first, then from the top down) and stops at the
// first that consumes it; GKDrawHotspots lets them redraw from the bottom up.
// Callers address hotspots by id (and group).
//
// Callbacks run inside the passes and may add, remove or delete hotspots
// (a screen change deletes every hotspot of the screen) and start nested
// passes: every walk over the list keeps a GKHotspotIteration, which a removal
// moves off the removed hotspot.
#pragma once

#include <cstdint>

#include "engine/graphics/geometry.h"

class GKBuffer;
class GKDirty;
class GKHotspot;

// Flags.
constexpr uint32_t GK_HOT_TRACK_ALWAYS = 0x1;   // Track every frame, not only on a press
constexpr uint32_t GK_HOT_NEW = 0x2;            // registered since the last pass: the pass stops here
constexpr uint32_t GK_HOT_HIDDEN = 0x4;
constexpr uint32_t GK_HOT_DISABLED = 0x8;       // no Track from the pass, no cursor bid
constexpr uint32_t GK_HOT_DEFAULT = 0x10;       // Enter
constexpr uint32_t GK_HOT_CANCEL = 0x20;        // Escape
constexpr uint32_t GK_HOT_ERASE = 0x40;
constexpr uint32_t GK_HOT_FOCUSABLE = 0x80;
constexpr uint32_t GK_HOT_FROM_FILE = 0x100;
constexpr uint32_t GK_HOT_RELEASE_ME = 0x200;   // Track (0) when another of its group consumes
constexpr uint32_t GK_HOT_NO_TRACK = 0x400;     // the state passes through as the result
constexpr uint32_t GK_HOT_DRAW_ALWAYS = 0x800;  // drawn each frame at or above GKModalGroup
constexpr uint32_t GK_HOT_HOLDS_MOUSE = 0x1000;
constexpr uint32_t GK_HOT_ANIMATING = 0x80000000;

// Track states.
constexpr uint32_t GK_TRACK_OUT = 0;
constexpr uint32_t GK_TRACK_OVER = 1;
constexpr uint32_t GK_TRACK_LOST = 2;   // capture or focus lost
constexpr uint32_t GK_TRACK_GIVEN = 4;  // capture or focus given
// Track results: a state in the low byte, plus these.
constexpr uint32_t GK_TRACK_CONSUMED = 0x100;
constexpr uint32_t GK_TRACK_NOTIFY = 0x200;

using GKDrawCallback = void (*)(GKHotspot* hotspot);
using GKTrackCallback = uint32_t (*)(GKHotspot* hotspot, uint32_t state);
using GKNotifyCallback = uint32_t (*)(uint32_t id, uint32_t result);
using GKKeyFocusCallback = int32_t (*)(GKHotspot* hotspot, int32_t mode);

// The rectangle is in the coordinates of the target buffer.
class GKHotspot : public GKRect {
 public:
  GKHotspot() = default;
  GKHotspot(const GKHotspot&) = delete;
  GKHotspot& operator=(const GKHotspot&) = delete;
  // A hotspot still registered leaves the list; nothing keeps pointing at it.
  virtual ~GKHotspot();

  virtual void Draw();
  // state plus GK_TRACK_NOTIFY when the frame's left button went down.
  virtual uint32_t Track(uint32_t state);
  // GKWM_NOTIFY (id, result) to the target buffer's window and its answer;
  // result when the buffer has no window.
  virtual uint32_t Notify(uint32_t result);
  virtual int32_t KeyFocus(int32_t mode);

  bool IsRegistered() const { return registered_; }

  GKHotspot* next = nullptr;       // down the stacking order
  GKHotspot* prev = nullptr;
  GKHotspot* queryNext = nullptr;  // chain of GKQueryHotspots
  uint32_t id = 0;                 // unique among registered hotspots, never 0 once registered
  int32_t kind = 0;
  uint32_t group = 0;
  int32_t cursorId = 0;            // requested while the mouse is over it; 0 none
  uint32_t flags = 0;
  int32_t redrawCount = 0;         // frames GKDrawHotspots (0, 0) still draws it
  int32_t tabOrder = 0;
  GKBuffer* buffer = nullptr;      // target buffer
  // Each replaces the virtual operation of its role when set.
  GKDrawCallback drawCallback = nullptr;
  GKTrackCallback trackCallback = nullptr;
  GKNotifyCallback notifyCallback = nullptr;
  GKKeyFocusCallback keyFocusCallback = nullptr;

 private:
  friend struct GKHotspotList;
  bool registered_ = false;
};

// A walk over the list that may run callbacks. While it lives, removing the
// hotspot it points at moves it to that hotspot's predecessor (null at the
// top) and sets `changed`. Walks nest; each keeps its own.
class GKHotspotIteration {
 public:
  explicit GKHotspotIteration(GKHotspot* at = nullptr);
  ~GKHotspotIteration();
  GKHotspotIteration(const GKHotspotIteration&) = delete;
  GKHotspotIteration& operator=(const GKHotspotIteration&) = delete;
  // Points at a hotspot and clears `changed`.
  void At(GKHotspot* hotspot) {
    cursor = hotspot;
    changed = false;
  }

  GKHotspot* cursor;
  bool changed = false;

 private:
  friend struct GKHotspotList;
  GKHotspotIteration* outer_;
};

// The hotspot holding the mouse, or null (set by the controls and modal dialogs).
extern GKHotspot* GKCapturedHotspot;
// The group of the running modal dialog.
extern uint32_t GKModalGroup;

// Top and bottom of the list.
GKHotspot* GKFirstHotspot();
GKHotspot* GKLastHotspot();

// Registers a hotspot, or a chain linked through next one by one; returns the
// number added. A duplicate id is refused; id 0 becomes the highest + 1.
int32_t GKAddHotspot(GKHotspot* hotspot);
// id != 0: that hotspot; id 0: every hotspot of the group (not 0). Returns the
// removed ones as a chain through next.
GKHotspot* GKRemoveHotspot(uint32_t id, uint32_t group);
// By id; id 0: the topmost of the group.
GKHotspot* GKFindHotspot(uint32_t id, uint32_t group);
uint32_t GKGetHotspotFlags(uint32_t id, uint32_t group);
// OR / clear bits (GK_HOT_NEW excluded) in one hotspot, or in all of the group
// when id is 0; returns the old flags of the first.
uint32_t GKSetHotspotFlags(uint32_t bits, uint32_t id, uint32_t group);
uint32_t GKClearHotspotFlags(uint32_t bits, uint32_t id, uint32_t group);
// Likewise for the redraw count; returns the old count of the first.
int32_t GKSetHotspotRedraw(int32_t count, uint32_t id, uint32_t group);
// Removes, regroups and registers again (so it is re-sorted and new).
bool GKSetHotspotGroup(uint32_t id, uint32_t group, uint32_t newGroup);
GKHotspot* GKSetHotspotCallbacks(uint32_t id, GKDrawCallback draw, GKTrackCallback track, GKNotifyCallback notify);
// Every hotspot drawing into oldBuffer draws into newBuffer; returns how many.
int32_t GKRetargetHotspots(GKBuffer* oldBuffer, GKBuffer* newBuffer);
GKBuffer* GKGetHotspotBuffer(uint32_t id, uint32_t group);
// Chains the matches from start (null: the top) downwards through queryNext;
// group 0 and mask 0 match all. Returns the first.
GKHotspot* GKQueryHotspots(GKHotspot* start, uint32_t group, uint32_t mask);
// First from start (null: the top) downwards whose target buffer is the
// latched buffer under the mouse and whose rectangle holds the latched point.
GKHotspot* GKFindHotspotUnderMouse(GKHotspot* start);
// First hotspot of the group below (above) the one with afterId, from the top
// (bottom) when afterId is 0.
GKHotspot* GKFindGroupBelow(uint32_t afterId, uint32_t group);
GKHotspot* GKFindGroupAbove(uint32_t afterId, uint32_t group);

// The per-frame mouse pass over the hotspots of groups >= minGroup.
void GKProcessHotspots(uint32_t minGroup);
// One Track (clearing GK_HOT_HOLDS_MOUSE first), then Notify when the result
// asks for it and the hotspot is still registered. 0 for an unknown id.
uint32_t GKTrackHotspot(uint32_t id, uint32_t state);
// Track (0) for every hotspot flagged GK_HOT_RELEASE_ME (GKReleaseGroupHotspots)
// or GK_HOT_HOLDS_MOUSE (GKReleaseHotspots) from the one after afterId (the
// first of the group when 0; the top for group 0) down to minGroup.
// (0, 0, 0) releases all.
void GKReleaseGroupHotspots(uint32_t afterId, uint32_t group, uint32_t minGroup);
void GKReleaseHotspots(uint32_t afterId, uint32_t group, uint32_t minGroup);
// Hands the mouse to hotspot id: the holder is told it lost it (Track 2), then
// id is given it (Track 4). False when the holder keeps it or nobody holds it
// afterwards.
bool GKCaptureHotspot(uint32_t id, intptr_t parameter);
// The redraw pass, bottom up. id != 0: that hotspot; else group != 0: that
// group; (0, 0): hotspots with a redraw count (decremented), every group-0
// hotspot and the GK_HOT_DRAW_ALWAYS ones at or above GKModalGroup. Returns
// the number drawn. Unlike the plain reading of the pass, a counted hotspot
// below GKModalGroup (a control of the screen under a modal dialog) keeps its
// count until the dialog closes: drawn meanwhile it would paint over the
// dialog.
int32_t GKDrawHotspots(uint32_t id, uint32_t group);
// Draws the hotspots of the group (or the one with the id) once per rectangle
// of the list, the target buffer clipped to it. The list takes no rectangles
// meanwhile.
void GKDrawHotspotsClipped(GKDirty* dirty, uint32_t id, uint32_t group);

// Tests: empties the list (hotspots still alive are only forgotten) and clears
// the pass state, GKCapturedHotspot and GKModalGroup.
void GKResetHotspots();
