/*
 * Keeps one keyboard focus for the whole interface and moves it with Tab, the arrows, Enter and
 * Escape. The focus is held as a hotspot id and looked up anew when needed, so a hotspot that has
 * gone reads as no focus. For a key press, GKActivateByKey has GKNavigateHotspots pick the target,
 * GKSetFocusHotspot brings the pointer to it, and Enter or Escape then becomes a mouse press
 * there. The pointer must therefore be moved before the press is made.
 */
#include "engine/interface/focus.h"

#include <algorithm>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/hotspot.h"
#include "engine/core/input.h"
#include "engine/graphics/buffer.h"
#include "engine/interface/interface.h"
#include "pf/window.h"

namespace {

uint32_t focusId = 0;

constexpr uint32_t kLiveMask = GK_HOT_FOCUSABLE | GK_HOT_HIDDEN | GK_HOT_DISABLED;

bool Live(const GKHotspot* h) { return (h->flags & kLiveMask) == GK_HOT_FOCUSABLE; }

GKHotspot* Focused() { return focusId ? GKFindHotspot(focusId, 0) : nullptr; }

pf::Wnd WindowOf(const GKHotspot* h) { return h->buffer ? h->buffer->GetWindow() : 0; }

// The window of the buffer under the mouse, or 0.
pf::Wnd MouseWindow() { return GKInput.buffer ? GKInput.buffer->GetWindow() : 0; }

// An edit box keeps Enter and Escape for itself.
bool IsEditBox(const GKHotspot* h) {
  return h && (h->flags & GK_HOT_FROM_FILE) && (h->kind == GK_BUTTON_EDIT || h->kind == GK_BUTTON_TEXT_BOX);
}

int32_t CentreX(const GKHotspot* h) { return GKWrapAdd(h->x, h->w / 2); }
int32_t CentreY(const GKHotspot* h) { return GKWrapAdd(h->y, h->h / 2); }

uint32_t FirstWithFlag(uint32_t group, uint32_t flag) {
  GKHotspot* h = GKQueryHotspots(nullptr, group, flag);
  return h ? h->id : 0;
}

// Group 0 takes in all groups. The order is group, tab order, then id, so equal tab orders still
// give a fixed sequence. A call rewrites queryNext in the hotspots it collects, so a chain from an
// earlier call should not be followed any more.
std::vector<GKHotspot*> TabChain(uint32_t group) {
  std::vector<GKHotspot*> chain;
  for (GKHotspot* h = GKFirstHotspot(); h; h = h->next)
    if ((group == 0 || h->group == group) && (h->flags & GK_HOT_FOCUSABLE)) chain.push_back(h);
  std::stable_sort(chain.begin(), chain.end(), [](const GKHotspot* a, const GKHotspot* b) {
    if (a->group != b->group) return a->group < b->group;
    if (a->tabOrder != b->tabOrder) return a->tabOrder < b->tabOrder;
    return a->id < b->id;
  });
  for (size_t i = 0; i < chain.size(); ++i) chain[i]->queryNext = i + 1 < chain.size() ? chain[i + 1] : nullptr;
  return chain;
}

// The latched click becomes one at the frame's pointer.
void ClickAtPointer() {
  // Reads the frame's pointer, so whoever moves the mouse must bring GKInput.mouseX, mouseY and
  // buffer up to date first.
  GKInput.lastButton.x = GKInput.mouseX;
  GKInput.lastButton.y = GKInput.mouseY;
  GKInput.lastButton.buffer = GKInput.buffer;
  GKInput.lastButton.time = GKInput.mouseTime;
  GKInput.clicked = 1;
}

// The step that follows the active window (or the window under the mouse):
// the first visible window from it on whose buffer holds a live focus target.
GKHotspot* WindowCandidate(uint32_t flags) {
  pf::Wnd w = 0;
  if (flags & GK_NAV_WINDOW_UNDER_MOUSE) w = MouseWindow();
  if (!w) w = pf::GetActiveWindow();
  // The main window is replaced by its first child, so the search runs over its children and not
  // over its own siblings.
  if (w && w == GKMainWindow) w = pf::GetWindow(w, pf::WindowRel::Child);
  for (; w; w = pf::GetWindow(w, pf::WindowRel::Next)) {
    if (!pf::IsVisible(w)) continue;
    for (GKHotspot* h = GKFirstHotspot(); h; h = h->next)
      if (Live(h) && WindowOf(h) == w) return h;
  }
  return nullptr;
}

}  // namespace

uint32_t GKGetFocusHotspot() { return focusId; }

// Returns the id focused before, whether or not the focus changed. An id of 0 or of no hotspot
// leaves the focus alone.
uint32_t GKSetFocusHotspot(uint32_t id, bool activate) {
  const uint32_t old = focusId;
  if (id == 0) return old;
  GKHotspot* h = nullptr;
  if (id == GK_FOCUS_DEFAULT || id == GK_FOCUS_CANCEL) {
    const GKHotspot* focus = Focused();
    uint32_t found = focus ? FirstWithFlag(focus->group, id) : 0;
    if (!found) found = FirstWithFlag(0, id);
    h = found ? GKFindHotspot(found, 0) : nullptr;
  } else {
    h = GKFindHotspot(id, 0);
  }
  if (!h) return old;
  focusId = h->id;
  if (activate) {
    const uint32_t target = h->id;
    if (GKCapturedHotspot && GKCapturedHotspot != h) GKTrackHotspot(GKCapturedHotspot->id, GK_TRACK_LOST);
    h = GKFindHotspot(target, 0);  // the holder's track may have changed the list
    if (!h) return old;
    const int32_t answer = h->keyFocusCallback ? h->keyFocusCallback(h, 4) : h->KeyFocus(4);
    // An answer of 0 leaves the placing to this code. The hotspot is looked up again because the
    // callback may have removed it; only the id is carried across such calls.
    if (answer == 0 && GKFindHotspot(target, 0)) {
      GKMovePointerToHotspot(target, GK_HOTSPOT_CENTRE, GK_HOTSPOT_CENTRE);
      GKTrackHotspot(target, GK_TRACK_GIVEN);
    }
  }
  return old;
}

void GKMovePointerToHotspot(uint32_t id, int32_t x, int32_t y) {
  GKHotspot* h = id ? GKFindHotspot(id, 0) : nullptr;
  if (!h) return;
  int32_t px = x == GK_HOTSPOT_CENTRE ? CentreX(h) : GKWrapAdd(h->x, x);
  int32_t py = y == GK_HOTSPOT_CENTRE ? CentreY(h) : GKWrapAdd(h->y, y);
  if (h->buffer) {
    int32_t ox = 0, oy = 0;
    // Taking off the origin turns a place in the buffer into one in the window, which then goes to
    // the screen: x 300, width 40 and origin 100 give a centre of 320 and 220 in the window.
    h->buffer->GetOrigin(&ox, &oy);
    px = GKWrapSub(px, ox);
    py = GKWrapSub(py, oy);
  }
  pf::Point p{px, py};
  if (const pf::Wnd w = WindowOf(h)) pf::ClientToScreen(w, p);
  GKSetMousePos(p.x, p.y);
  // The frame's copy of the pointer is refreshed too, so code later in the same frame, such as
  // ClickAtPointer, sees the new place.
  GKInput.mouseX = GKInput.live.x;
  GKInput.mouseY = GKInput.live.y;
  GKInput.buffer = GKInput.live.buffer;
}

GKHotspot* GKChainByTabOrder(uint32_t group) {
  const std::vector<GKHotspot*> chain = TabChain(group);
  return chain.empty() ? nullptr : chain.front();
}

uint32_t GKNextInTabOrder(uint32_t group, uint32_t flags) {
  const bool all = (flags & GK_NAV_ALL_GROUPS) != 0;
  if (!all && group == 0) return 0;
  const std::vector<GKHotspot*> chain = TabChain(all ? 0 : group);
  if (chain.empty()) return 0;
  if (chain.size() == 1) return chain.front()->id;

  const int32_t size = static_cast<int32_t>(chain.size());
  auto indexOf = [&](const GKHotspot* h) -> int32_t {
    for (int32_t i = 0; i < size; ++i)
      if (chain[static_cast<size_t>(i)] == h) return i;
    return -1;
  };
  GKHotspot* focus = Focused();
  int32_t position = -1;
  // When the focus is not in the chain, the first hotspot after it in the list that is in the
  // chain serves as the starting place; without GK_NAV_ALL_GROUPS the search ends at the first one
  // of another group.
  for (GKHotspot* h = focus; h && position < 0; h = h->next) {
    if (!all && h->group != focus->group) break;
    position = indexOf(h);
  }
  const bool wrap = (flags & GK_NAV_WRAP) != 0;
  if (position < 0 && !wrap) return 0;
  const bool backwards = (flags & GK_NAV_BACKWARDS) != 0;
  const pf::Wnd mouseWindow = (flags & GK_NAV_WINDOW_UNDER_MOUSE) ? MouseWindow() : 0;

  // Without a position the walk starts just outside the chain's end it enters from.
  int32_t at = position >= 0 ? position : (backwards ? size : -1);
  for (int32_t step = 0; step < size; ++step) {
    if (backwards) {
      if (--at < 0) {
        if (!wrap) return 0;
        at = size - 1;
      }
    } else {
      // With three members and the focus on the last, the step gives 3, which wraps to 0 or,
      // without GK_NAV_WRAP, ends the search.
      if (++at >= size) {
        if (!wrap) return 0;
        at = 0;
      }
    }
    if (at == position) return 0;
    const GKHotspot* h = chain[static_cast<size_t>(at)];
    if (h->flags & GK_HOT_DISABLED) continue;
    if ((flags & GK_NAV_SAME_TAB_ORDER) && (!focus || h->tabOrder != focus->tabOrder)) continue;
    if ((flags & GK_NAV_WINDOW_UNDER_MOUSE) && (!WindowOf(h) || WindowOf(h) != mouseWindow)) continue;
    return h->id;
  }
  return 0;
}

uint32_t GKNearestInDirection(uint32_t group, int32_t dx, int32_t dy, uint32_t flags) {
  const bool all = (flags & GK_NAV_ALL_GROUPS) != 0;
  if (!all && group == 0) return 0;
  const GKHotspot* focus = Focused();
  if (!focus) return 0;
  const int64_t fx = CentreX(focus), fy = CentreY(focus);
  uint64_t best = 0;
  uint32_t bestId = 0;
  for (const GKHotspot* h = GKFirstHotspot(); h; h = h->next) {
    if (h == focus || !(h->flags & GK_HOT_FOCUSABLE) || (h->flags & GK_HOT_DISABLED)) continue;
    if (!all && h->group != focus->group) continue;
    if (all && h->group != focus->group && h->buffer != focus->buffer) continue;
    if ((flags & GK_NAV_SAME_TAB_ORDER) && h->tabOrder != focus->tabOrder) continue;
    const int64_t cx = CentreX(h), cy = CentreY(h);
    int64_t d = dx != 0 ? (cx - fx) * dx : (cy - fy) * dy;
    // A candidate level with the focus is ranked by the other axis, so it stays reachable: for
    // Right one lower down counts as ahead, for Left one higher up.
    if (d == 0) d = dx != 0 ? (cy - fy) * dx : (cx - fx) * dy;
    if (d < 0) continue;
    // A candidate whose span misses the focus's centre line pays the square of its sideways
    // offset. For Down from (100, 100), one straight below at (100, 160) scores 60, while a
    // 20-wide one centred at (120, 120) scores 20 + 400 and loses.
    if (dy != 0) {
      if (h->x > fx || static_cast<int64_t>(h->x) + h->w < fx) d += (cx - fx) * (cx - fx);
    } else {
      if (h->y > fy || static_cast<int64_t>(h->y) + h->h < fy) d += (cy - fy) * (cy - fy);
    }
    if (bestId == 0 || static_cast<uint64_t>(d) < best) {
      best = static_cast<uint64_t>(d);
      bestId = h->id;
    }
  }
  return bestId;
}

uint32_t GKFindDefaultControl(uint32_t group) { return FirstWithFlag(group, GK_HOT_DEFAULT); }
uint32_t GKFindCancelControl(uint32_t group) { return FirstWithFlag(group, GK_HOT_CANCEL); }

uint32_t GKNavigateHotspots(int32_t key, uint32_t flags) {
  // The live focus target under the mouse, within the group of the topmost
  // hotspot there.
  GKHotspot* top = GKFindHotspotUnderMouse(nullptr);
  const uint32_t mouseGroup = top ? top->group : 0;
  GKHotspot* target = nullptr;
  // Null asks for the topmost hotspot, so the end of the list must be caught here; passing a null
  // next would start the walk over.
  for (GKHotspot* h = top; h && h->group == mouseGroup; h = h->next ? GKFindHotspotUnderMouse(h->next) : nullptr) {
    if (Live(h)) {
      target = h;
      break;
    }
  }
  if ((flags & GK_NAV_FOCUS_UNDER_MOUSE) && target) focusId = target->id;
  if ((flags & GK_NAV_FOCUS_HOLDER) && GKCapturedHotspot && (GKCapturedHotspot->flags & GK_HOT_FOCUSABLE))
    focusId = GKCapturedHotspot->id;

  if (flags & (GK_NAV_ACTIVE_WINDOW | GK_NAV_WINDOW_UNDER_MOUSE)) {
    if (GKHotspot* candidate = WindowCandidate(flags)) {
      const GKHotspot* focus = Focused();
      // A focus already in the candidate's buffer is left alone; otherwise the default control,
      // the first in tab order, or the candidate itself takes it.
      if (!focus || focus->buffer != candidate->buffer) {
        uint32_t id = GKFindDefaultControl(candidate->group);
        if (!id) {
          GKHotspot* first = GKChainByTabOrder(candidate->group);
          id = first ? first->id : candidate->id;
        }
        focusId = id;
      }
    }
  }

  uint32_t context = 0;
  if (const GKHotspot* focus = Focused()) {
    context = focus->group;
  } else if (top) {
    context = mouseGroup;
  } else if (GKFirstHotspot()) {
    context = GKFirstHotspot()->group;
  }

  uint32_t result = 0;
  switch (key) {
    case GK_KEY_QUERY: result = focusId; break;
    case GK_KEY_TAB: result = GKNextInTabOrder(context, flags); break;
    case GK_KEY_ENTER: result = target ? target->id : GKFindDefaultControl(context); break;
    case GK_KEY_ESCAPE: result = GKFindCancelControl(context); break;
    case GK_KEY_LEFT: result = GKNearestInDirection(context, -1, 0, flags); break;
    case GK_KEY_UP: result = GKNearestInDirection(context, 0, -1, flags); break;
    case GK_KEY_RIGHT: result = GKNearestInDirection(context, 1, 0, flags); break;
    case GK_KEY_DOWN: result = GKNearestInDirection(context, 0, 1, flags); break;
    default: break;
  }
  if (result != 0 && (flags & GK_NAV_ACTIVATE)) {
    GKSetFocusHotspot(result, true);
    GKInput.mouseX = GKInput.live.x;
    GKInput.mouseY = GKInput.live.y;
    GKInput.buffer = GKInput.live.buffer;
  }
  // Comes after the activation, so that the click is latched where the pointer was moved to; it is
  // made even when no target was found.
  if (flags & (GK_NAV_PRESS | GK_NAV_DOUBLE_CLICK)) {
    GKInput.buttons[0] |= GK_BUTTON_PRESSED;
    if (flags & GK_NAV_DOUBLE_CLICK) GKInput.buttons[0] |= GK_BUTTON_DOUBLE;
    ClickAtPointer();
  }
  if (result != 0) focusId = result;
  return result;
}

uint32_t GKActivateByKey(uint32_t id) {
  const int32_t key = GKInput.virtualKey;
  // The modifiers share one word with the navigation flags. They are added, not or-ed, so a bit
  // present in both would carry into the next one.
  const uint32_t flags = static_cast<uint32_t>(GKInput.modifiers) +
                         (key != 0 ? (GK_NAV_WINDOW_UNDER_MOUSE | GK_NAV_FOCUS_HOLDER | GK_NAV_FOCUS_UNDER_MOUSE |
                                      GK_NAV_WRAP | GK_NAV_ALL_GROUPS)
                                   : (GK_NAV_FOCUS_UNDER_MOUSE | GK_NAV_WRAP));
  const uint32_t oldFocus = focusId;
  if (id == 0) id = GKNavigateHotspots(key, flags);

  const GKHotspot* top = GKFindHotspotUnderMouse(nullptr);
  // Enter over a focusable hotspot leaves the pointer where it is, so the press below lands on
  // that hotspot.
  if (!(key == GK_KEY_ENTER && top && (top->flags & GK_HOT_FOCUSABLE))) GKSetFocusHotspot(id, true);

  // Asked after the focus change, which may have given the mouse to another holder. There is no
  // press while an edit box holds it, nor for a repeated key.
  if (id != 0 && !IsEditBox(GKCapturedHotspot) && (key == GK_KEY_ENTER || key == GK_KEY_ESCAPE) &&
      !(GKInput.modifiers & (GK_MOD_ALT | GK_MOD_REPEAT))) {
    // A real press at the pointer, which now stands on the control.
    GKPumpMessages(0, false);
    GKLatchInput();
    GKPressAtPointer();
  }
  // With no hotspot holding the mouse, the one that had the focus is told here that it lost it,
  // provided it still exists.
  if (oldFocus != 0 && !GKCapturedHotspot && focusId != oldFocus && GKFindHotspot(oldFocus, 0))
    GKTrackHotspot(oldFocus, GK_TRACK_LOST);
  return id;
}

void GKPressAtPointer() {
  // Assigned, not or-ed as in GKNavigateHotspots, so other bits of the button are cleared.
  GKInput.buttons[0] = GK_BUTTON_PRESSED;
  ClickAtPointer();
}

void GKResetFocus() { focusId = 0; }
