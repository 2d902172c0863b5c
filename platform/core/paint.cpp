// Painting: update areas, WM_PAINT, BeginPaint / EndPaint, RedrawWindow, what a
// window uncovers, and the visible regions that clip window DCs.
#include <functional>

#include "pf/gdi.h"
#include "pf/window.h"
#include "platform/core/rects.h"
#include "platform/core/state.h"

namespace pf {
namespace core {
namespace {

// Visits r and its descendants, parent first, children in z-order (top first).
void Walk(WindowRec& r, const std::function<void(WindowRec&)>& f) {
  f(r);
  // Loops over a copy and looks each handle up again, so the callback may change the child list or
  // remove a child.
  std::vector<Wnd> kids = r.children;
  for (Wnd k : kids)
    if (WindowRec* c = FindLocal(k)) Walk(*c, f);
}

bool InSubtree(const WindowRec& r, Wnd root) {
  for (const WindowRec* x = &r; x; x = x->parent ? FindLocal(x->parent) : nullptr)
    if (x->id == root) return true;
  return false;
}

// Children mode of RedrawWindow's flags.
int ChildrenMode(uint32_t flags) {
  // 1 includes all children, -1 none, and 0 leaves it to the window: children are included unless
  // it has WS_CLIPCHILDREN. RDW_ALLCHILDREN wins if both flags are given.
  if (flags & RDW_ALLCHILDREN) return 1;
  if (flags & RDW_NOCHILDREN) return -1;
  return 0;
}

void ValidateWindow(WindowRec& r, const Rect* client, int children) {
  Size sz = ClientSizeOf(r);
  const Rect all{0, 0, sz.cx, sz.cy};
  const Rect area = client ? Intersect(*client, all) : all;
  if (r.hasUpdate) {
    if (!client || Covers(area, r.update)) {
      r.hasUpdate = false;
      r.erase = false;
      r.update = {};
    } else {
      // The update area is a single box, so what remains is boxed again. For an area 0 to 100
      // wide, validating the left half leaves 50 to 100, but validating a strip from 40 to 60
      // leaves pieces on both sides and the box stays 0 to 100.
      std::vector<Rect> left{r.update};
      Subtract(left, area);
      Rect box{};
      for (const Rect& x : left) box = Union(box, x);
      r.update = box;
      r.hasUpdate = !IsEmpty(box);
      if (!r.hasUpdate) r.erase = false;
    }
  }
  r.internalPaint = false;
  if (children < 0 || (children == 0 && (r.style & WS_CLIPCHILDREN))) return;
  for (Wnd k : r.children) {
    WindowRec* c = FindLocal(k);
    if (!c) continue;
    Rect cc = ClientInParent(*c);
    Rect sub = Offset(area, -cc.left, -cc.top);
    ValidateWindow(*c, &sub, children);
  }
}

// Paints r now when it has an update area; then, with children, its descendants.
void PaintNow(Wnd w, bool children) {
  WindowRec* r = FindLocal(w);
  if (!r || !IsVisible(w)) return;
  if (r->hasUpdate || r->internalPaint) SendMessage(w, WM_PAINT, 0, 0);
  if (!children) return;
  // The WM_PAINT handler may have destroyed the window, so the old pointer must not be used again.
  r = FindLocal(w);
  if (!r) return;
  std::vector<Wnd> kids = r->children;
  for (Wnd k : kids) PaintNow(k, true);
}

}  // namespace

void InvalidateWindow(WindowRec& r, const Rect* client, bool erase, int children) {
  if (!IsVisible(r.id) || r.state == backend::ShowState::Minimized) return;
  Size sz = ClientSizeOf(r);
  const Rect all{0, 0, sz.cx, sz.cy};
  const Rect area = client ? Intersect(*client, all) : all;
  if (IsEmpty(area)) return;
  // The area only grows here, as the box around old and new; BeginPaint or validation shrinks it.
  r.update = Union(r.update, area);
  r.hasUpdate = true;
  // A new invalidation makes the window eligible for NextToPaint again, even if its earlier paint
  // was already handed out.
  r.paintTaken = false;
  if (erase) r.erase = true;
  if (children < 0 || (children == 0 && (r.style & WS_CLIPCHILDREN))) return;
  for (Wnd k : r.children) {
    WindowRec* c = FindLocal(k);
    if (!c || !(c->style & WS_VISIBLE)) continue;
    Rect cc = ClientInParent(*c);
    Rect sub = Offset(area, -cc.left, -cc.top);
    InvalidateWindow(*c, &sub, erase, children);
  }
}

std::vector<Rect> VisibleRegion(const WindowRec& r) {
  std::vector<Rect> out;
  VisibleRegionInto(r, out);
  return out;
}

void VisibleRegionInto(const WindowRec& r, std::vector<Rect>& out) {
  out.clear();
  if (!IsVisible(r.id) || r.state == backend::ShowState::Minimized) return;
  out.push_back(ClientInTop(r));
  // Climbs to the top-level window, all in its coordinates. At each level the region is cut to the
  // parent's client area and loses the visible siblings above; children are stored top first, so
  // the loop stops at x itself.
  for (const WindowRec* x = &r; x && x->parent;) {
    WindowRec* p = FindLocal(x->parent);
    if (!p) break;
    IntersectAll(out, ClientInTop(*p));
    for (Wnd s : p->children) {  // the siblings above x
      if (s == x->id) break;
      WindowRec* sib = FindLocal(s);
      if (sib && (sib->style & WS_VISIBLE)) Subtract(out, WindowInTop(*sib));
    }
    x = p;
  }
  if (r.style & WS_CLIPCHILDREN)
    for (Wnd k : r.children) {
      WindowRec* c = FindLocal(k);
      if (c && (c->style & WS_VISIBLE)) Subtract(out, WindowInTop(*c));
    }
}

void ExposeArea(WindowRec& top, const Rect& area, Wnd skip) {
  if (IsEmpty(area)) return;
  Walk(top, [&](WindowRec& w) {
    if (skip && InSubtree(w, skip)) return;
    if (!IsVisible(w.id)) return;
    Rect box{};
    for (const Rect& v : VisibleRegion(w)) box = Union(box, Intersect(v, area));
    if (IsEmpty(box)) return;
    Rect origin = ClientInTop(w);
    Rect client = Offset(box, -origin.left, -origin.top);
    // Walk visits every descendant by itself, so each call passes -1 to keep InvalidateWindow from
    // descending again. Only the box around the visible pieces inside the area is invalidated.
    InvalidateWindow(w, &client, true, -1);
  });
}

Wnd NextToPaint(Wnd filter) {
  auto& s = S();
  Wnd found = 0;
  std::vector<Wnd> tops = s.topLevels;
  for (Wnd t : tops) {
    WindowRec* top = FindLocal(t);
    if (!top) continue;
    Walk(*top, [&](WindowRec& w) {
      // Walk goes parent first, so a parent is offered before its children. Walk cannot stop
      // early; once found is set, the remaining visits do nothing.
      if (found || !(w.hasUpdate || w.internalPaint) || w.paintTaken) return;
      if (!IsVisible(w.id) || IsIconic(w.id)) return;
      if (filter && w.id != filter && !IsChild(filter, w.id)) return;
      found = w.id;
    });
    if (found) break;
  }
  return found;
}

void PaintTaken(Wnd w) {
  // The update area stays pending and is only withheld from NextToPaint until OfferPaintsAgain, a
  // new invalidation or BeginPaint clears the mark.
  if (WindowRec* r = FindLocal(w)) r->paintTaken = true;
}

void OfferPaintsAgain() {
  for (auto& [id, r] : S().windows) r->paintTaken = false;
}

}  // namespace core

using core::FindLocal;
using core::WindowRec;

bool InvalidateRect(Wnd wnd, const Rect* rect, bool erase) {
  WindowRec* r = FindLocal(wnd);
  if (!r) return false;
  core::InvalidateWindow(*r, rect, erase, 0);
  return true;
}

bool ValidateRect(Wnd wnd, const Rect* rect) {
  WindowRec* r = FindLocal(wnd);
  if (!r) return false;
  core::ValidateWindow(*r, rect, -1);
  return true;
}

bool GetUpdateRect(Wnd wnd, Rect* out) {
  WindowRec* r = FindLocal(wnd);
  if (!r) return false;
  if (out) *out = r->hasUpdate ? r->update : Rect{};
  return r->hasUpdate;
}

bool UpdateWindow(Wnd wnd) {
  WindowRec* r = FindLocal(wnd);
  if (!r) return false;
  // Sends WM_PAINT directly to this window alone, without going through NextToPaint; nothing
  // happens when there is nothing to paint.
  if ((r->hasUpdate || r->internalPaint) && IsVisible(wnd)) SendMessage(wnd, WM_PAINT, 0, 0);
  return true;
}

bool RedrawWindow(Wnd wnd, const Rect* rect, uint32_t flags) {
  WindowRec* r = FindLocal(wnd);
  if (!r) return false;
  const int children = core::ChildrenMode(flags);
  if (flags & RDW_INVALIDATE) core::InvalidateWindow(*r, rect, (flags & RDW_ERASE) && !(flags & RDW_NOERASE), children);
  if (flags & RDW_VALIDATE) core::ValidateWindow(*r, rect, children);
  if (flags & RDW_INTERNALPAINT) r->internalPaint = true;
  // Runs last so that the painting sees the outcome of the invalidate, validate and internal-paint
  // flags above.
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) core::PaintNow(wnd, !(flags & RDW_NOCHILDREN));
  return true;
}

Dc BeginPaint(Wnd wnd, PaintInfo& info) {
  info = PaintInfo{};
  WindowRec* r = FindLocal(wnd);
  if (!r) return 0;
  // The area is saved and the pending state cleared before WM_ERASEBKGND is sent. Anything the
  // program invalidates from then on stays pending for the next paint instead of being wiped.
  const Rect area = r->hasUpdate ? r->update : Rect{};
  const bool erase = r->erase;
  r->hasUpdate = false;
  r->erase = false;
  r->internalPaint = false;
  r->paintTaken = false;
  r->update = {};
  info.dc = core::MakePaintDC(wnd, area);
  info.paint = area;
  // A handler that returns 0 did not erase the background, and info.erase tells the program to do
  // so itself.
  if (erase && info.dc) info.erase = SendMessage(wnd, WM_ERASEBKGND, info.dc, 0) == 0;
  return info.dc;
}

void EndPaint(Wnd wnd, const PaintInfo& info) {
  if (info.dc) gdi::ReleaseDC(wnd, info.dc);
}

}  // namespace pf
