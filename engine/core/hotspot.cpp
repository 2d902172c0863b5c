/*
 * Keeps the registered hotspots in one linked list, highest group first and highest id first
 * within a group, and runs the mouse and drawing passes over it. GKProcessHotspots serves the
 * holder of the mouse and then walks down from the head; GKDrawHotspots walks up from the tail, so
 * the topmost hotspot is painted last. Callbacks may remove or delete hotspots during a pass, so
 * each pass holds a GKHotspotIteration, which Unlink corrects. The list does not own its hotspots:
 * removing and resetting only detach them.
 */
#include "engine/core/hotspot.h"

#include "engine/core/input.h"
#include "engine/graphics/buffer.h"
#include "engine/graphics/dirty.h"
#include "pf/constants.h"
#include "pf/window.h"

GKHotspot* GKCapturedHotspot = nullptr;
// Redraws asked for by count or by GK_HOT_DRAW_ALWAYS are held back for groups below this one; 0
// holds nothing back.
uint32_t GKModalGroup = 0;

// The list and the walks over it. Every walk that can run callbacks keeps a
// GKHotspotIteration on the stack of active walks, so that removing a hotspot
// moves every walk off it, the outer ones of nested passes included.
struct GKHotspotList {
  static inline GKHotspot* head = nullptr;
  static inline GKHotspot* tail = nullptr;
  static inline GKHotspotIteration* walks = nullptr;  // innermost first
  static inline bool added = false;                   // hotspots registered since the last pass

  static void Unlink(GKHotspot* h) {
    GKHotspot* above = h->prev;
    if (above) above->next = h->next; else head = h->next;
    if (h->next) h->next->prev = above; else tail = above;
    h->next = h->prev = nullptr;
    h->registered_ = false;
    // A walk standing on h steps back to the one above. A downward walk then goes on with
    // cursor->next, which is the hotspot that followed h; an upward walk takes the cursor itself.
    for (GKHotspotIteration* w = walks; w; w = w->outer_) {
      if (w->cursor == h) {
        w->cursor = above;
        w->changed = true;
      }
    }
    if (GKCapturedHotspot == h) GKCapturedHotspot = nullptr;
  }

  static int32_t AddOne(GKHotspot* h) {
    uint32_t highest = 0;
    for (GKHotspot* p = head; p; p = p->next) {
      // Ids are unique within the list; a hotspot asking for a taken id is refused.
      if (p == h || (h->id != 0 && p->id == h->id)) return 0;
      if (p->id > highest) highest = p->id;
    }
    if (h->id == 0) {
      if (highest == UINT32_MAX) return 0;  // no id left
      // With ids 3 and 7 in the list the new hotspot gets 8; gaps are not filled.
      h->id = highest + 1;
    }
    // GKProcessHotspots stops at a hotspot with this mark, so one added by a callback is not
    // tracked by that walk; the next pass clears the mark.
    h->flags |= GK_HOT_NEW;
    added = true;
    if (!h->buffer) h->buffer = GKGetCurrentBuffer();

    GKHotspot* before = head;
    // Stops at the first hotspot that belongs below h. With the (group, id) pairs (2,5), (1,9),
    // (1,4), adding (1,6) stops at (1,4) and lands between 9 and 4.
    while (before && !(before->group < h->group || (before->group == h->group && before->id < h->id)))
      before = before->next;
    h->next = before;
    h->prev = before ? before->prev : tail;
    if (h->prev) h->prev->next = h; else head = h;
    if (before) before->prev = h; else tail = h;
    h->registered_ = true;
    return 1;
  }

  static void Push(GKHotspotIteration* w) {
    w->outer_ = walks;
    walks = w;
  }
  static void Pop(GKHotspotIteration* w) {
    // Walks end in the reverse order of their start; a stray order still
    // leaves the stack without w.
    for (GKHotspotIteration** p = &walks; *p; p = &(*p)->outer_) {
      if (*p == w) {
        *p = w->outer_;
        return;
      }
    }
  }

  static void Reset() {
    for (GKHotspot* h = head; h;) {
      GKHotspot* n = h->next;
      h->next = h->prev = nullptr;
      h->registered_ = false;
      h = n;
    }
    head = tail = nullptr;
    // A null cursor sends a downward walk that is still running back to the head of the emptied
    // list, where it ends. The later Pop of such a walk finds no entry and does nothing.
    for (GKHotspotIteration* w = walks; w; w = w->outer_) w->cursor = nullptr;
    walks = nullptr;
    added = false;
  }
};

namespace {

GKHotspot* FindById(uint32_t id) {
  // 0 stands for no id; AddOne replaces it with a real one on registration.
  if (id == 0) return nullptr;
  for (GKHotspot* h = GKHotspotList::head; h; h = h->next)
    if (h->id == id) return h;
  return nullptr;
}

// The latched mouse lies over it: same buffer, point inside.
bool Over(const GKHotspot* h) {
  return h->buffer == GKInput.buffer && h->Holds(GKInput.mouseX, GKInput.mouseY);
}

void CallDraw(GKHotspot* h) {
  if (h->drawCallback) h->drawCallback(h); else h->Draw();
}

// Where a release walk starts: after the hotspot with afterId, else the first
// hotspot of the group (the top for group 0).
GKHotspot* ReleaseStart(uint32_t afterId, uint32_t group) {
  if (afterId != 0) {
    // An unknown afterId, perhaps of a hotspot that its own callback removed, falls back to the
    // start of the group.
    if (GKHotspot* after = FindById(afterId)) return after->next;
  }
  GKHotspot* h = GKHotspotList::head;
  // Groups descend, so this stops at the group or, when it has no hotspots, at the next lower one.
  if (group != 0)
    while (h && h->group > group) h = h->next;
  return h;
}

void ReleaseFlagged(uint32_t flag, uint32_t afterId, uint32_t group, uint32_t minGroup) {
  GKHotspotIteration walk;
  GKHotspot* h = ReleaseStart(afterId, group);
  // The first group below minGroup ends the walk, as only lower ones can follow.
  while (h && h->group >= minGroup) {
    walk.At(h);
    if (h->flags & flag) GKTrackHotspot(h->id, GK_TRACK_OUT);
    // The callback may have removed h, so the next step comes from the walk. A null cursor means
    // that h was the head, and the new head is next in turn.
    h = walk.cursor ? walk.cursor->next : GKHotspotList::head;
  }
}

// A non-zero id decides alone. Otherwise the hotspots of the group match, so group 0 means those
// in group 0 and not the whole list. No walk protects this loop, so fn must not remove hotspots.
template <typename Fn>
void ForMatches(uint32_t id, uint32_t group, Fn fn) {
  if (id != 0) {
    if (GKHotspot* h = FindById(id)) fn(h);
    return;
  }
  for (GKHotspot* h = GKHotspotList::head; h; h = h->next)
    if (h->group == group) fn(h);
}

// Runs change on the field of every match; the first match's value before.
template <typename T, typename Change>
T ChangeMatches(uint32_t id, uint32_t group, T GKHotspot::*field, Change change) {
  T old = 0;
  // Kept apart from old, since 0 can be a real first value; it is also what comes back when
  // nothing matches.
  bool first = true;
  ForMatches(id, group, [&](GKHotspot* h) {
    if (first) old = h->*field;
    first = false;
    change(h->*field);
  });
  return old;
}

// The first hotspot of group past afterId's (0: from end), walking by step.
GKHotspot* FindGroupPast(GKHotspot* end, GKHotspot* GKHotspot::*step, uint32_t afterId, uint32_t group) {
  GKHotspot* h = end;
  if (afterId != 0) {
    GKHotspot* after = FindById(afterId);
    // An unknown afterId finds nothing here, while ReleaseStart falls back to the group.
    h = after ? after->*step : nullptr;
  }
  for (; h; h = h->*step)
    if (h->group == group) return h;
  return nullptr;
}

}  // namespace

// ---- GKHotspot -------------------------------------------------------------------------

GKHotspot::~GKHotspot() {
  if (registered_) GKHotspotList::Unlink(this);
  // Covers a hotspot that holds the mouse without being in the list.
  if (GKCapturedHotspot == this) GKCapturedHotspot = nullptr;
}

void GKHotspot::Draw() {}

uint32_t GKHotspot::Track(uint32_t state) {
  // The added bit makes GKTrackHotspot go on to the notifier, so by default a press is reported
  // and a mere pass of the mouse is not.
  return (GKInput.buttons[0] & GK_BUTTON_PRESSED) ? state + GK_TRACK_NOTIFY : state;
}

uint32_t GKHotspot::Notify(uint32_t result) {
  const pf::Wnd window = buffer ? buffer->GetWindow() : 0;
  if (!window) return result;
  // SendMessage waits for the window's answer, which replaces the result; the passes then test
  // that answer for GK_TRACK_CONSUMED.
  return static_cast<uint32_t>(pf::SendMessage(window, pf::GKWM_NOTIFY, id, static_cast<intptr_t>(result)));
}

int32_t GKHotspot::KeyFocus(int32_t) { return 0; }

// The object's address stays on the stack of walks until its destructor takes it off, so it has to
// live exactly as long as the walk.
GKHotspotIteration::GKHotspotIteration(GKHotspot* at) : cursor(at) { GKHotspotList::Push(this); }
GKHotspotIteration::~GKHotspotIteration() { GKHotspotList::Pop(this); }

// ---- The list ----------------------------------------------------------------------------

GKHotspot* GKFirstHotspot() { return GKHotspotList::head; }
GKHotspot* GKLastHotspot() { return GKHotspotList::tail; }

int32_t GKAddHotspot(GKHotspot* hotspot) {
  if (!hotspot || hotspot->IsRegistered()) return 0;
  int32_t added = 0;
  // A registered hotspot ends the chain: its links belong to the list.
  while (hotspot && !hotspot->IsRegistered()) {
    // Read first, because AddOne reuses the link. A refused hotspot is not counted, and the chain
    // goes on after it.
    GKHotspot* following = hotspot->next;
    hotspot->next = hotspot->prev = nullptr;
    added += GKHotspotList::AddOne(hotspot);
    hotspot = following;
  }
  return added;
}

// Detached hotspots come back as a chain through next, in list order, which GKAddHotspot accepts.
// Nothing is deleted; the caller has to deal with them. Unlike in GKFindHotspot, id 0 with group 0
// matches nothing.
GKHotspot* GKRemoveHotspot(uint32_t id, uint32_t group) {
  GKHotspot* first = nullptr;
  GKHotspot* last = nullptr;
  for (GKHotspot* h = GKHotspotList::head; h;) {
    // Unlink clears the links, so the successor has to be read before it.
    GKHotspot* following = h->next;
    const bool match = id != 0 ? h->id == id : (group != 0 && h->group == group);
    if (match) {
      GKHotspotList::Unlink(h);
      h->prev = last;
      if (last) last->next = h; else first = h;
      last = h;
      if (id != 0) break;
    }
    h = following;
  }
  return first;
}

GKHotspot* GKFindHotspot(uint32_t id, uint32_t group) {
  if (id != 0) return FindById(id);
  for (GKHotspot* h = GKHotspotList::head; h; h = h->next)
    if (h->group == group) return h;
  return nullptr;
}

uint32_t GKGetHotspotFlags(uint32_t id, uint32_t group) {
  const GKHotspot* h = GKFindHotspot(id, group);
  return h ? h->flags : 0;
}

uint32_t GKSetHotspotFlags(uint32_t bits, uint32_t id, uint32_t group) {
  // GK_HOT_NEW is the list's own bookkeeping for the mouse pass, so a caller's bits cannot change
  // it here.
  bits &= ~GK_HOT_NEW;
  return ChangeMatches(id, group, &GKHotspot::flags, [bits](uint32_t& flags) { flags |= bits; });
}

uint32_t GKClearHotspotFlags(uint32_t bits, uint32_t id, uint32_t group) {
  bits &= ~GK_HOT_NEW;
  return ChangeMatches(id, group, &GKHotspot::flags, [bits](uint32_t& flags) { flags &= ~bits; });
}

// A count of 2 lets the next two GKDrawHotspots calls without id and group paint the hotspot,
// provided its group is not held back by GKModalGroup.
int32_t GKSetHotspotRedraw(int32_t count, uint32_t id, uint32_t group) {
  return ChangeMatches(id, group, &GKHotspot::redrawCount, [count](int32_t& redraw) { redraw = count; });
}

bool GKSetHotspotGroup(uint32_t id, uint32_t group, uint32_t newGroup) {
  GKHotspot* h = GKFindHotspot(id, group);
  if (!h) return false;
  // The group is part of the sort order, so the hotspot is taken out and inserted anew. It keeps
  // its id, but it loses a capture and counts as new until the next mouse pass.
  GKHotspotList::Unlink(h);
  h->group = newGroup;
  return GKHotspotList::AddOne(h) == 1;
}

GKHotspot* GKSetHotspotCallbacks(uint32_t id, GKDrawCallback draw, GKTrackCallback track, GKNotifyCallback notify) {
  GKHotspot* h = FindById(id);
  if (!h) return nullptr;
  // A null callback gives the work back to the virtual method.
  h->drawCallback = draw;
  h->trackCallback = track;
  h->notifyCallback = notify;
  return h;
}

int32_t GKRetargetHotspots(GKBuffer* oldBuffer, GKBuffer* newBuffer) {
  int32_t count = 0;
  for (GKHotspot* h = GKHotspotList::head; h; h = h->next) {
    if (h->buffer == oldBuffer) {
      h->buffer = newBuffer;
      ++count;
    }
  }
  return count;
}

GKBuffer* GKGetHotspotBuffer(uint32_t id, uint32_t group) {
  const GKHotspot* h = GKFindHotspot(id, group);
  return h ? h->buffer : nullptr;
}

GKHotspot* GKQueryHotspots(GKHotspot* start, uint32_t group, uint32_t mask) {
  if (start && !start->IsRegistered()) return nullptr;
  GKHotspot* first = nullptr;
  GKHotspot* last = nullptr;
  for (GKHotspot* h = start ? start : GKHotspotList::head; h; h = h->next) {
    if ((group != 0 && h->group != group) || (mask != 0 && !(h->flags & mask))) continue;
    // The result is linked through queryNext, which leaves the list itself alone. The next query
    // reuses these links, so an earlier result must be used up before it.
    h->queryNext = nullptr;
    if (last) last->queryNext = h; else first = h;
    last = h;
  }
  return first;
}

GKHotspot* GKFindHotspotUnderMouse(GKHotspot* start) {
  if (start && !start->IsRegistered()) return nullptr;
  for (GKHotspot* h = start ? start : GKHotspotList::head; h; h = h->next)
    if (Over(h)) return h;
  return nullptr;
}

GKHotspot* GKFindGroupBelow(uint32_t afterId, uint32_t group) {
  // With the (group, id) pairs (2,5), (1,9), (1,4), a search in group 1 gives id 4 after id 9, and
  // id 9 for afterId 0.
  return FindGroupPast(GKHotspotList::head, &GKHotspot::next, afterId, group);
}

GKHotspot* GKFindGroupAbove(uint32_t afterId, uint32_t group) {
  return FindGroupPast(GKHotspotList::tail, &GKHotspot::prev, afterId, group);
}

// ---- Passes ------------------------------------------------------------------------------

uint32_t GKTrackHotspot(uint32_t id, uint32_t state) {
  GKHotspot* h = FindById(id);
  if (!h) return 0;
  // The flag is still set after the call only if the tracking or notifying code sets it again.
  h->flags &= ~GK_HOT_HOLDS_MOUSE;
  // The callback may remove or delete h: the walk tells whether it is still there.
  GKHotspotIteration self(h);
  uint32_t result;
  if (h->flags & GK_HOT_NO_TRACK) {
    result = state;
  } else {
    result = h->trackCallback ? h->trackCallback(h, state) : h->Track(state);
  }
  // After a removal h may no longer exist, so it is not touched again; the result still goes back
  // to the caller.
  if ((result & GK_TRACK_NOTIFY) && !self.changed) {
    result = h->notifyCallback ? h->notifyCallback(id, result) : h->Notify(result);
  }
  return result;
}

void GKReleaseGroupHotspots(uint32_t afterId, uint32_t group, uint32_t minGroup) {
  ReleaseFlagged(GK_HOT_RELEASE_ME, afterId, group, minGroup);
}

void GKReleaseHotspots(uint32_t afterId, uint32_t group, uint32_t minGroup) {
  // GKTrackHotspot clears this flag before tracking, so a hotspot that does not set it again hears
  // of its release once. GK_HOT_RELEASE_ME is not cleared that way.
  ReleaseFlagged(GK_HOT_HOLDS_MOUSE, afterId, group, minGroup);
}

bool GKCaptureHotspot(uint32_t id, intptr_t) {
  if (GKHotspot* holder = GKCapturedHotspot) {
    GKTrackHotspot(holder->id, GK_TRACK_LOST);
    // A holder that is still in place has refused. Removal clears the pointer and so counts as
    // giving up.
    if (GKCapturedHotspot == holder) return false;
  }
  GKTrackHotspot(id, GK_TRACK_GIVEN);
  // GKTrackHotspot does not set the pointer itself; the hotspot's track code has to do it on
  // GK_TRACK_GIVEN.
  return GKCapturedHotspot != nullptr;
}

void GKProcessHotspots(uint32_t minGroup) {
  if (GKHotspotList::added) {
    for (GKHotspot* h = GKHotspotList::head; h; h = h->next) h->flags &= ~GK_HOT_NEW;
    GKHotspotList::added = false;
  }
  GKHotspotIteration walk;

  // The holder of the mouse goes first, over it or not. Its id and group are
  // copied before Track: the callback may delete it.
  if (GKHotspot* holder = GKCapturedHotspot) {
    const uint32_t id = holder->id;
    const uint32_t group = holder->group;
    // Neither 0 nor the query id names a cursor to show, so such a holder gets the arrow.
    const int32_t cursor = (holder->cursorId == 0 || holder->cursorId == GK_CURSOR_QUERY) ? GK_CURSOR_ARROW
                                                                                           : holder->cursorId;
    const bool over = Over(holder);
    GKSetCursor(cursor, static_cast<int32_t>(group));
    // If the holder does not consume the mouse, the normal walk below still runs, but it does not
    // track the holder a second time.
    if (GKTrackHotspot(id, over ? GK_TRACK_OVER : GK_TRACK_OUT) & GK_TRACK_CONSUMED) {
      GKReleaseGroupHotspots(0, group, group);
      GKReleaseHotspots(0, 0, 0);
      return;
    }
  }

  bool bid = false;
  uint32_t bidGroup = 0;
  GKHotspot* h = GKHotspotList::head;
  while (h && h->group >= minGroup && !(h->flags & GK_HOT_NEW)) {
    walk.At(h);
    // Copied, because the callback may delete h and both values are needed afterwards.
    const uint32_t id = h->id;
    const uint32_t group = h->group;
    const bool over = Over(h);
    const bool disabled = (h->flags & GK_HOT_DISABLED) != 0;
    // One cursor bid per group: the topmost hotspot under the mouse that has one.
    if (h->cursorId != 0 && over && !disabled && !(bid && bidGroup == group)) {
      GKSetCursor(h->cursorId, static_cast<int32_t>(group));
      // One remembered group is enough, as the hotspots of a group lie next to each other. Lower
      // groups may still bid, with their own group as priority.
      bid = true;
      bidGroup = group;
    }
    const bool pressed = (GKInput.buttons[0] & (GK_BUTTON_PRESSED | GK_BUTTON_DOUBLE)) != 0;
    // GK_HOT_TRACK_ALWAYS tracks without a press and also while the mouse is elsewhere, then with
    // GK_TRACK_OUT.
    if (h != GKCapturedHotspot && !disabled && ((over && pressed) || (h->flags & GK_HOT_TRACK_ALWAYS))) {
      if (GKTrackHotspot(id, over ? GK_TRACK_OVER : GK_TRACK_OUT) & GK_TRACK_CONSUMED) {
        // This call stays within the group, after the consuming hotspot; the next one starts at
        // the same place but goes on through the lower groups.
        GKReleaseGroupHotspots(id, group, group);
        GKReleaseHotspots(id, group, 0);
        return;
      }
    }
    h = walk.cursor ? walk.cursor->next : GKHotspotList::head;
  }
}

int32_t GKDrawHotspots(uint32_t id, uint32_t group) {
  GKBuffer* const current = GKGetCurrentBuffer();
  GKHotspotIteration walk;
  int32_t count = 0;
  GKHotspot* h = GKHotspotList::tail;
  while (h) {
    bool match;
    if (id != 0) {
      match = h->id == id;
    } else if (group != 0) {
      match = h->group == group;
    } else {
      // Beneath a modal dialog a redraw waits until it closes: drawn now, it
      // would paint over the dialog, which shares the buffer.
      match = (h->redrawCount != 0 && h->group >= GKModalGroup) || h->group == 0 ||
              ((h->flags & GK_HOT_DRAW_ALWAYS) && h->group >= GKModalGroup);
    }
    if (!match) {
      h = h->prev;
      continue;
    }
    // Counted down before the draw, so a callback can set a new count for another redraw.
    if (h->redrawCount != 0) --h->redrawCount;
    // Each hotspot draws into its own buffer; the caller's current buffer is put back at the end.
    GKSetCurrentBuffer(h->buffer);
    walk.At(h);
    CallDraw(h);
    ++count;
    if (id != 0) break;
    // A draw that removed the hotspot left the walk on the one above it.
    h = walk.changed ? walk.cursor : h->prev;
  }
  GKSetCurrentBuffer(current);
  return count;
}

void GKDrawHotspotsClipped(GKDirty* dirty, uint32_t id, uint32_t group) {
  if (!dirty) return;
  // Drawing adds to the target buffer's dirty list, which may be this one.
  const uint32_t listFlags = dirty->GetFlags();
  dirty->SetFlags(listFlags | GK_DIRTY_OFF);
  GKBuffer* const current = GKGetCurrentBuffer();
  GKHotspotIteration walk;
  GKHotspot* h = GKHotspotList::tail;
  while (h) {
    bool match;
    if (id != 0 && group == 0) {
      match = h->id == id;
    } else {
      // With both given, the one id and the whole group match; with both 0, the hotspots of group
      // 0 do.
      match = (id != 0 && h->id == id) || h->group == group;
    }
    // Held apart from h, as the clip rectangle must be restored even when a callback has deleted
    // the hotspot.
    GKBuffer* target = h->buffer;
    if (!match || !target) {
      h = h->prev;
      continue;
    }
    walk.At(h);
    const GKRect clip = target->ClipRect();
    GKSetCurrentBuffer(target);
    // The hotspot is drawn once per dirty rectangle that leaves something to clip to, until a
    // callback removes it. redrawCount is not lowered on this path.
    for (const GKDirtyRect* r = dirty->First(); r && !walk.changed; r = r->next) {
      GKRect rect = r->ToRect();
      if (target->SetClipRect(rect)) CallDraw(h);
    }
    GKRect back = clip;
    target->SetClipRect(back);
    if (id != 0 && group == 0) break;
    h = walk.changed ? walk.cursor : h->prev;
  }
  GKSetCurrentBuffer(current);
  dirty->SetFlags(listFlags);
}

void GKResetHotspots() {
  GKHotspotList::Reset();
  // Reset does not go through Unlink, so the capture has to be dropped separately.
  GKCapturedHotspot = nullptr;
  GKModalGroup = 0;
}
