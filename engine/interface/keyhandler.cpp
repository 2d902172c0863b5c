/*
 * Keeps one table of key handlers sorted by priority and offers the frame's key along a chain: the
 * captured hotspot, the focused hotspot, then the table. Adding an entry keeps the order that
 * dispatch walks in. The same six-value comparison refuses duplicates and notices entries that
 * were removed in the middle of a walk.
 */
#include "engine/interface/keyhandler.h"

#include <vector>

#include "engine/core/array.h"
#include "engine/core/hotspot.h"
#include "engine/interface/focus.h"

namespace {

GKArray<GKKeyHandler> table(5);

bool Same(const GKKeyHandler& e, GKKeyHandlerCallback callback, int32_t data, uint32_t group, uint32_t firstId,
          uint32_t lastId, uint32_t priority) {
  return e.callback == callback && e.data == data && e.group == group && e.firstId == firstId &&
         e.lastId == lastId && e.priority == priority;
}

// Compared by value, so an entry removed and added again during a walk still counts as present.
bool Listed(const GKKeyHandler& h) {
  for (int32_t i = 0; i < table.GetSize(); ++i)
    if (Same(table[i], h.callback, h.data, h.group, h.firstId, h.lastId, h.priority)) return true;
  return false;
}

bool Serves(const GKKeyHandler& h, uint32_t focusId, const GKHotspot* focus) {
  // A first id decides alone and the group is then ignored: 100 with last 0 serves 100 only, 100
  // with last 110 serves 100 to 110. With neither set, the handler is served even when nothing has
  // the focus.
  if (h.firstId != 0) {
    if (h.lastId == 0) return focusId == h.firstId;
    return focusId >= h.firstId && focusId <= h.lastId;
  }
  if (h.group != 0) return focus && focus->group == h.group;
  return true;
}

int32_t OfferTo(GKHotspot* h) {
  return h->keyFocusCallback ? h->keyFocusCallback(h, 1) : h->KeyFocus(1);
}

}  // namespace

bool GKAddKeyHandler(GKKeyHandlerCallback callback, int32_t data, uint32_t group, uint32_t firstId, uint32_t lastId,
                     uint32_t priority) {
  for (int32_t i = 0; i < table.GetSize(); ++i)
    if (Same(table[i], callback, data, group, firstId, lastId, priority)) return false;
  // After every entry of the same or a lower priority: equal priorities keep
  // the order they came in.
  int32_t at = table.GetSize();
  while (at > 0 && table[at - 1].priority > priority) --at;
  // With priorities 1, 2, 2, 3 in the table, a new 2 goes in at index 3, before the 3.
  return table.Insert(at, GKKeyHandler{callback, data, group, firstId, lastId, priority});
}

void GKRemoveKeyHandler(GKKeyHandlerCallback callback, int32_t data, uint32_t group, uint32_t firstId,
                        uint32_t lastId, uint32_t priority) {
  // Backwards, so that a removal does not shift an entry the loop has yet to visit.
  for (int32_t i = table.GetSize() - 1; i >= 0; --i) {
    const GKKeyHandler& e = table[i];
    if (e.callback != callback) continue;
    if ((data == 0 || e.data == data) && (group == 0 || e.group == group) && (firstId == 0 || e.firstId == firstId) &&
        (lastId == 0 || e.lastId == lastId) && (priority == 0 || e.priority == priority))
      table.Remove(i);
  }
}

int32_t GKKeyHandlerCount() { return table.GetSize(); }

int32_t GKDispatchKey() {
  if (GKHotspot* holder = GKCapturedHotspot) {
    if (const int32_t r = OfferTo(holder)) return r;
  }
  const uint32_t focusId = GKGetFocusHotspot();
  GKHotspot* focus = focusId ? GKFindHotspot(focusId, 0) : nullptr;
  if (focus) {
    if (const int32_t r = OfferTo(focus)) return r;
    focus = GKFindHotspot(focusId, 0);  // the offer may have removed it
  }
  // A handler may add or remove handlers (a screen that closes): the walk goes
  // over a copy and skips entries that left the table meanwhile.
  std::vector<GKKeyHandler> handlers(table.GetData(), table.GetData() + table.GetSize());
  for (const GKKeyHandler& h : handlers) {
    if (!h.callback || !Listed(h) || !Serves(h, focusId, focus)) continue;
    const int32_t r = h.callback(focus, 1);
    if (r == -1) return -1;
    if (r != 0 && static_cast<uint32_t>(r) != focusId) return r;
    // The handler may have removed the focused hotspot, so the pointer is looked up again before
    // the next handler gets it.
    focus = focusId ? GKFindHotspot(focusId, 0) : nullptr;
  }
  return 0;
}

void GKResetKeyHandlers() { table.Reset(); }
