// The window manager and the message queue: window records and classes, geometry
// and the move protocol, z-order, show state and activation, the translation of
// back-end events into messages, default handling, atoms and scroll information,
// and FindWindow.
#include "pf/window.h"

#include <algorithm>
#include <cstring>
#include <deque>

#include "pf/gdi.h"
#include "pf/input.h"
#include "pf/process.h"
#include "pf/time.h"
#include "platform/core/rects.h"
#include "platform/core/state.h"

namespace pf {
namespace core {
namespace {

using backend::EventKind;
using backend::RawEvent;
using backend::ShowState;

// Finds local and remote records alike, and gives null for 0 or an unknown handle. The map owns
// each record through a unique_ptr, so the pointer holds until DestroyWindow erases that window,
// whatever else is added.
WindowRec* FindAny(Wnd w) {
  if (!w) return nullptr;
  auto& s = S();
  auto it = s.windows.find(w);
  return it == s.windows.end() ? nullptr : it->second.get();
}

// A remote record stands for another instance's window. FindWindow fills in little more than its
// handle and class name, so geometry and style mean nothing here.
WindowRec* FindRemote(Wnd w) {
  WindowRec* r = FindAny(w);
  return r && r->remote ? r : nullptr;
}

// Names match without regard to case. The result points into the class vector itself, so it holds
// only while no class is added or removed.
ClassRec* FindClass(const char* name) {
  if (!name) return nullptr;
  for (auto& c : S().classes)
    if (EqualNoCase1252(c.name, name)) return &c;
  return nullptr;
}

bool IsTopLevel(const WindowRec& r) { return r.parent == 0; }

// Looks at the window's own WS_VISIBLE bit, not at its ancestors. r.state keeps Normal, Minimized
// or Maximized while the window is hidden, so showing it again can return to that state.
ShowState LayerState(const WindowRec& r) {
  return (r.style & WS_VISIBLE) ? r.state : ShowState::Hidden;
}

// ---- Non-client area --------------------------------------------------------------------
struct Insets {
  // Thickness of the non-client area on each side: a window rectangle is its client rectangle
  // grown by these four values.
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Only one frame kind counts, the thick frame before the dialog frame before the plain border;
// caption and menu then add to the top alone. With a frame of 4 and a caption of 19, a
// thick-framed captioned window gets left, right and bottom 4 and top 23.
Insets InsetsFor(uint32_t style, bool menu) {
  backend::NonClientMetrics m = backend::Current().Metrics();
  Insets in;
  int fx = 0, fy = 0;
  if (style & WS_THICKFRAME) {
    fx = m.frameX, fy = m.frameY;
  } else if ((style & WS_DLGFRAME) || (style & WS_CAPTION) == WS_CAPTION) {
    fx = m.dlgFrameX, fy = m.dlgFrameY;
  } else if (style & WS_BORDER) {
    fx = m.borderX, fy = m.borderY;
  }
  in.left = in.right = fx;
  in.top = in.bottom = fy;
  // WS_CAPTION is made of two bits that are also styles of their own, so the whole mask is
  // compared; a plain WS_BORDER window gets no caption height.
  if ((style & WS_CAPTION) == WS_CAPTION) in.top += m.caption;
  if (menu) in.top += m.menu;
  return in;
}

// A window's own insets leave out a menu, even when idOrMenu is set; only AdjustWindowRect can ask
// for the menu height.
Insets InsetsOf(const WindowRec& r) { return InsetsFor(r.style, false); }

// ---- Sibling lists and z-order -------------------------------------------------------------
std::vector<Wnd>* SiblingList(const WindowRec& r) {
  // Top-level windows are ordered in the state, children in their parent's record. Both lists run
  // from the top down. The result is null when the parent is gone.
  if (IsTopLevel(r)) return &S().topLevels;
  if (WindowRec* p = FindLocal(r.parent)) return &p->children;
  return nullptr;
}

void MoveToTop(Wnd w) {
  WindowRec* r = FindLocal(w);
  if (!r) return;
  std::vector<Wnd>* list = SiblingList(*r);
  if (!list) return;
  auto it = std::find(list->begin(), list->end(), w);
  // The rotation brings w to the front and keeps the order of the others: C in [A, B, C, D] gives
  // [C, A, B, D].
  if (it != list->end()) std::rotate(list->begin(), it, it + 1);
}

// Places w just below `after` (HWND_TOP / HWND_BOTTOM / a sibling). True when it moved.
bool PlaceAfter(Wnd w, Wnd after) {
  WindowRec* r = FindLocal(w);
  if (!r) return false;
  std::vector<Wnd>* list = SiblingList(*r);
  if (!list) return false;
  // Kept for the comparison at the end: a window put back where it was reports false, which spares
  // MoveProtocol a repaint.
  std::vector<Wnd> before = *list;
  list->erase(std::remove(list->begin(), list->end(), w), list->end());
  if (after == HWND_TOP) {
    list->insert(list->begin(), w);
  } else if (after == HWND_BOTTOM) {
    list->push_back(w);
  } else {
    // The search runs after w was taken out of the list, so naming w itself as `after` finds
    // nothing and puts it on top.
    auto it = std::find(list->begin(), list->end(), after);
    if (it == list->end())
      list->insert(list->begin(), w);  // not a sibling: top, as for HWND_TOP
    else
      list->insert(it + 1, w);
  }
  return before != *list;
}

// Hands the back end the complete list each time, so it must be called again after a top-level
// window is created, renamed or destroyed. Windows being destroyed are left out.
void Publish() {
  std::vector<backend::PublishedWindow> out;
  auto& s = S();
  for (Wnd t : s.topLevels)
    if (WindowRec* r = FindLocal(t); r && !r->destroying) out.push_back({r->className, r->title});
  backend::Current().PublishWindows(out);
}

// Back-end events are mostly handled by sent messages, which leave the queue empty. The WM_NULL
// gives a loop blocked in GetMessage something to return with, so the program can react to what
// changed.
void PostWake(Wnd w, uint32_t time) {
  if (FindLocal(w)) PostRaw(w, WM_NULL, 0, 0, time);
}

// ---- Min / max information ---------------------------------------------------------------
MinMaxInfo DefaultMinMax(const WindowRec& r) {
  Insets in = InsetsOf(r);
  Size area = ScreenSize();
  if (!IsTopLevel(r))
    if (WindowRec* p = FindLocal(r.parent)) area = ClientSizeOf(*p);
  MinMaxInfo mmi{};
  // A maximised window is larger than the area by its insets and shifted out by them, so the
  // client area fills it exactly. On a 640x480 screen with insets 4, 23, 4, 4 the size is 648x507
  // at (-4, -23), which puts the client at (0, 0).
  mmi.maxSize = {area.cx + in.left + in.right, area.cy + in.top + in.bottom};
  mmi.maxPosition = {-in.left, -in.top};
  // The smallest window still has one client pixel each way.
  mmi.minTrackSize = {in.left + in.right + 1, in.top + in.bottom + 1};
  mmi.maxTrackSize = {ScreenSize().cx + in.left + in.right, ScreenSize().cy + in.top + in.bottom};
  return mmi;
}

// The procedure edits the defaults in place through the pointer in lParam. It is free to destroy
// the window meanwhile, so callers must look their record up again afterwards.
MinMaxInfo AskMinMax(Wnd w) {
  WindowRec* r = FindLocal(w);
  if (!r) return {};
  MinMaxInfo mmi = DefaultMinMax(*r);
  SendMessage(w, WM_GETMINMAXINFO, 0, reinterpret_cast<intptr_t>(&mmi));
  return mmi;
}

// Tells the OS window its size limits (client sizes).
void SyncLimits(Wnd w) {
  WindowRec* r = FindLocal(w);
  if (!r || !IsTopLevel(r[0]) || !r->os) return;
  MinMaxInfo mmi = AskMinMax(w);
  // AskMinMax ran the window's procedure, so the earlier pointer can no longer be relied on.
  r = FindLocal(w);
  if (!r || !r->os) return;
  Insets in = InsetsOf(*r);
  // Track sizes are outer sizes and the back end wants client sizes: a minimum width of 100 with
  // insets of 4 and 4 becomes 92. The minimum is at least 1 and the maximum at least the minimum,
  // whatever the procedure wrote.
  Size mn{std::max(mmi.minTrackSize.x - in.left - in.right, 1), std::max(mmi.minTrackSize.y - in.top - in.bottom, 1)};
  Size mx{std::max(mmi.maxTrackSize.x - in.left - in.right, mn.cx), std::max(mmi.maxTrackSize.y - in.top - in.bottom, mn.cy)};
  backend::Current().SetLimits(r->os, mn, mx);
}

// The OS window takes the layer's rectangle in the normal state (a maximised or
// full-screen OS window is sized by the host).
void SyncOsGeometry(WindowRec& r) {
  if (!IsTopLevel(r) || !r.os || r.state != ShowState::Normal) return;
  if (r.store) SyncStore(*r.store);  // a resized OS window drops its frame
  backend::Current().SetGeometry(r.os, ClientOnScreen(r));
}

// ---- The move protocol -----------------------------------------------------------------------
// Sends WM_SIZE / WM_MOVE when the show state, the client size or the client
// position changed since they were last sent.
void SendSizeMove(Wnd w) {
  WindowRec* r = FindLocal(w);
  if (!r) return;
  uintptr_t kind = r->state == ShowState::Minimized   ? SIZE_MINIMIZED
                   : r->state == ShowState::Maximized ? SIZE_MAXIMIZED
                                                      : SIZE_RESTORED;
  Size c = ClientSizeOf(*r);
  // The record starts with size -1 and a kind that matches no state, so the first call for a
  // window sends WM_SIZE. Later calls without a change send nothing, which lets several paths call
  // this.
  if (kind != r->sentKind || c.cx != r->sentSize.cx || c.cy != r->sentSize.cy) {
    // Stored before the send: when the procedure causes a nested call, that one finds the new
    // values and does not report the same size again.
    r->sentKind = kind;
    r->sentSize = c;
    SendMessage(w, WM_SIZE, kind, MakeLParam(static_cast<uint32_t>(c.cx), static_cast<uint32_t>(c.cy)));
    r = FindLocal(w);
    if (!r) return;
  }
  Rect cl = ClientInParent(*r);
  // A minimised window has no useful client position, so its WM_MOVE waits until it is restored,
  // and comes then only if the position differs from the last one sent.
  if (r->state != ShowState::Minimized && (cl.left != r->sentPos.x || cl.top != r->sentPos.y)) {
    r->sentPos = {cl.left, cl.top};
    SendMessage(w, WM_MOVE, 0, MakeLParam(static_cast<uint32_t>(cl.left), static_cast<uint32_t>(cl.top)));
  }
}

// Invalidates the whole window with its children (it became visible, moved or
// changed size) and what it uncovered below.
void Reveal(WindowRec& r, const Rect* oldInTop) {
  WindowRec* top = TopOf(&r);
  // The window's own subtree is skipped because the next call invalidates all of it. The old
  // rectangle is null when the window was not visible and so covered nothing.
  if (oldInTop && top && !IsEmpty(*oldInTop)) ExposeArea(*top, *oldInTop, r.id);
  InvalidateWindow(r, nullptr, true, 1);
}

// SetWindowPos after the procedure saw WM_WINDOWPOSCHANGING. `user`: the OS window
// already is where pos says (a user move or size); it is put back only when the
// procedure rewrote the rectangle.
bool MoveProtocol(Wnd w, WindowPos pos, const WindowPos* userWanted) {
  WindowRec* r = FindLocal(w);
  if (!r) return false;
  pos.wnd = w;
  // Fields the flags exclude are filled with the current values, so the procedure sees the real
  // rectangle in WM_WINDOWPOSCHANGING.
  if (pos.flags & SWP_NOMOVE) pos.x = r->rect.left, pos.y = r->rect.top;
  if (pos.flags & SWP_NOSIZE) pos.cx = r->rect.right - r->rect.left, pos.cy = r->rect.bottom - r->rect.top;
  if (!(pos.flags & SWP_NOSENDCHANGING)) {
    // The procedure may rewrite the rectangle, the insertion point and the flags. Everything below
    // therefore reads pos as it comes back, not as the caller gave it.
    SendMessage(w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<intptr_t>(&pos));
    r = FindLocal(w);
    // The procedure may also have destroyed the window: gone entirely gives false, still being
    // destroyed gives true, and neither is moved.
    if (!r || r->destroying) return r != nullptr;
  }
  // Visibility and the old area must be taken before the rectangle and style change; afterwards it
  // could not be told what was uncovered.
  const bool wasVisible = IsVisible(w);
  const Rect oldInTop = wasVisible ? WindowInTop(*r) : Rect{};
  Rect next = r->rect;
  if (!(pos.flags & SWP_NOMOVE)) next = Offset(next, pos.x - next.left, pos.y - next.top);
  if (!(pos.flags & SWP_NOSIZE)) {
    // Negative sizes become 0, so right and bottom never lie before left and top.
    next.right = next.left + std::max(pos.cx, 0);
    next.bottom = next.top + std::max(pos.cy, 0);
  }
  const bool moved = !SameRect(next, r->rect);
  r->rect = next;
  // The restore rectangle follows only in the normal state; moving a maximised window leaves it
  // where restoring will bring the window back.
  if (r->state == ShowState::Normal) r->normalRect = next;
  bool restacked = false;
  if (!(pos.flags & SWP_NOZORDER)) restacked = PlaceAfter(w, pos.insertAfter);
  bool shown = false, hidden = false;
  if ((pos.flags & SWP_SHOWWINDOW) && !(r->style & WS_VISIBLE)) {
    r->style |= WS_VISIBLE;
    shown = true;
    if (r->os) backend::Current().SetShowState(r->os, r->state, false);
  } else if ((pos.flags & SWP_HIDEWINDOW) && (r->style & WS_VISIBLE)) {
    r->style &= ~WS_VISIBLE;
    hidden = true;
    if (r->os) backend::Current().SetShowState(r->os, ShowState::Hidden, false);
    ForgetInputWindow(w);
  }
  if (IsTopLevel(*r) && r->os) {
    // Tells whether the rectangle the user chose survived the procedure. If the user drags to x
    // 100 and the procedure changes it to 96, this is false and the OS window is moved to match.
    bool userKept = userWanted && userWanted->x == next.left && userWanted->y == next.top &&
                    userWanted->cx == next.right - next.left && userWanted->cy == next.bottom - next.top;
    // A program move, or a user move the procedure rewrote: the OS window follows.
    if (!userKept && (moved || userWanted)) SyncOsGeometry(*r);
  }
  if (!(pos.flags & SWP_NOREDRAW)) {
    if (hidden) {
      // Only a hidden child leaves pixels to repaint in the shared top-level store; a hidden
      // top-level window takes its store off the screen with it.
      if (WindowRec* top = TopOf(r); top && top != r) ExposeArea(*top, oldInTop, 0);
    } else if (moved || shown || restacked) {
      Reveal(*r, wasVisible ? &oldInTop : nullptr);
    }
  }
  // Without SWP_NOACTIVATE a top-level window goes to the top even if SWP_NOZORDER was given. User
  // moves skip this.
  if (!(pos.flags & SWP_NOACTIVATE) && !userWanted) {
    if (IsTopLevel(*r)) {
      MoveToTop(w);
      if (r->os && (r->style & WS_VISIBLE)) backend::Current().Raise(r->os, true);
    } else {
      SendMessage(w, WM_CHILDACTIVATE, 0, 0);
    }
  }
  // WM_CHILDACTIVATE can end the window. The move itself was done, so the result is still true.
  if (!FindLocal(w)) return true;
  WindowPos done = pos;
  // Uses the rectangle computed in this call, so the message describes this move even if a
  // procedure moved the window again in between.
  done.x = next.left, done.y = next.top, done.cx = next.right - next.left, done.cy = next.bottom - next.top;
  // DefWindowProc answers this with SendSizeMove, which is how WM_SIZE and WM_MOVE follow a move.
  // A procedure that keeps the message to itself does not get them from here.
  SendMessage(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<intptr_t>(&done));
  return true;
}

// The rectangle a window has in a show state.
Rect RectForState(Wnd w, ShowState st) {
  WindowRec* r = FindLocal(w);
  if (!r) return {};
  // Minimized also yields the restore rectangle, so the messages sent while minimising carry a
  // real position.
  if (st != ShowState::Maximized) return r->normalRect;
  // For a maximised window the procedure is asked, so callers must look up their record again.
  MinMaxInfo mmi = AskMinMax(w);
  return {mmi.maxPosition.x, mmi.maxPosition.y, mmi.maxPosition.x + mmi.maxSize.x,
          mmi.maxPosition.y + mmi.maxSize.y};
}

// Changes the layer's show state through the move protocol.
void ChangeState(Wnd w, ShowState after) {
  WindowRec* r = FindLocal(w);
  if (!r) return;
  const ShowState before = r->state;
  if (after == before) return;
  // Remembered for SW_RESTORE, which brings a window minimised from the maximised state back to
  // maximised.
  if (after == ShowState::Minimized) r->restoreToMaximized = before == ShowState::Maximized;
  Rect target = RectForState(w, after);
  r = FindLocal(w);
  if (!r) return;
  const bool visible = IsVisible(w);
  const Rect oldInTop = visible ? WindowInTop(*r) : Rect{};
  r->state = after;
  // Both bits are cleared first, so the style shows at most one of them and agrees with r->state.
  r->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
  if (after == ShowState::Minimized) r->style |= WS_MINIMIZE;
  if (after == ShowState::Maximized) r->style |= WS_MAXIMIZE;
  WindowPos pos;
  pos.wnd = w;
  pos.x = target.left, pos.y = target.top, pos.cx = target.right - target.left, pos.cy = target.bottom - target.top;
  pos.flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED;
  // The state and style are already the new ones here, so IsIconic and IsZoomed answer for the new
  // state inside the procedure.
  SendMessage(w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<intptr_t>(&pos));
  r = FindLocal(w);
  if (!r) return;
  Rect next{pos.x, pos.y, pos.x + std::max(pos.cx, 0), pos.y + std::max(pos.cy, 0)};
  // Minimising leaves the rectangle alone; ClientSizeOf reports an empty client for that state
  // instead. Only the normal state updates the restore rectangle.
  if (after != ShowState::Minimized) r->rect = next;
  if (after == ShowState::Normal) r->normalRect = next;
  if (!(pos.flags & SWP_NOZORDER)) PlaceAfter(w, pos.insertAfter);
  // A window that stays on view is redrawn along with what it uncovered. A minimised child only
  // uncovers its old area in the parent's store; a minimised top-level window needs neither.
  if (visible && after != ShowState::Minimized) Reveal(*r, &oldInTop);
  else if (visible && !IsTopLevel(*r))
    if (WindowRec* top = TopOf(r)) ExposeArea(*top, oldInTop, w);
  if (after != ShowState::Minimized && IsTopLevel(*r) && r->os) SyncOsGeometry(*r);
  WindowPos done = pos;
  // The OS window's own show state is not touched here: ShowWindow sets it after this returns.
  SendMessage(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<intptr_t>(&done));
}

// ---- Activation --------------------------------------------------------------------------
// The oldest live top-level window (the main window for requests from outside).
Wnd MainWindow(const char* className = nullptr) {
  Wnd best = 0;
  for (Wnd t : S().topLevels) {
    WindowRec* r = FindLocal(t);
    // Owned windows are passed over, so a dialog or popup is not taken for the main window.
    if (!r || r->destroying || r->owner) continue;
    if (className && !EqualNoCase1252(r->className, className)) continue;
    // Handles are given out counting upwards, so the smallest one belongs to the oldest window,
    // whatever the z-order is now.
    if (!best || t < best) best = t;
  }
  return best;
}

void SendActivateApp(bool on) {
  // Walks a copy, since a procedure may create, destroy or restack windows during the loop; each
  // handle is looked up again before its send.
  std::vector<Wnd> tops = S().topLevels;
  for (Wnd t : tops)
    if (FindLocal(t)) SendMessage(t, WM_ACTIVATEAPP, on ? 1 : 0, 0);
}

// The program's focus moves to w (from nothing or from another of its windows).
void Activate(Wnd w) {
  auto& s = S();
  WindowRec* r = FindLocal(w);
  // A window that is already active is left alone, so a repeated focus event sends no second round
  // of messages.
  if (!r || r->destroying || s.active == w) return;
  Wnd prev = s.active;
  // Set before any message goes out: GetActiveWindow gives the new window inside the procedures,
  // and a nested Activate for it returns at once.
  s.active = w;
  MoveToTop(w);
  if (r->owner)
    if (WindowRec* o = FindLocal(r->owner)) o->lastActivePopup = w;
  // Coming from no active window means the program itself gained the focus, so every top-level
  // window hears WM_ACTIVATEAPP. Between two of the program's windows only the old one is told
  // that it is inactive.
  if (!prev) {
    SendActivateApp(true);
  } else if (FindLocal(prev)) {
    SendMessage(prev, WM_NCACTIVATE, 0, 0);
    SendMessage(prev, WM_ACTIVATE, WA_INACTIVE, static_cast<intptr_t>(w));
  }
  r = FindLocal(w);
  // If a procedure destroyed w or activated another window, that later change stands and w gets no
  // activation messages.
  if (!r || s.active != w) return;
  bool minimised = r->state == ShowState::Minimized;
  SendMessage(w, WM_NCACTIVATE, 1, 0);
  // The high word says whether the window is minimised. DefWindowProc reads it and gives the
  // keyboard focus only to a window that is not.
  SendMessage(w, WM_ACTIVATE, MakeLParam(WA_ACTIVE, minimised ? 1 : 0), static_cast<intptr_t>(prev));
}

// The program loses the focus.
void DeactivateApp() {
  auto& s = S();
  Wnd prev = s.active;
  if (!prev) return;
  // Cleared before the messages, so procedures already see a program without an active window.
  s.active = 0;
  if (FindLocal(prev)) {
    SendMessage(prev, WM_NCACTIVATE, 0, 0);
    SendMessage(prev, WM_ACTIVATE, WA_INACTIVE, 0);
  }
  SendActivateApp(false);
  // The focus window is not remembered. When the program is activated again, the default
  // WM_ACTIVATE handling gives the focus to the activated window.
  if (s.focus) {
    Wnd f = s.focus;
    s.focus = 0;
    if (FindLocal(f)) SendMessage(f, WM_KILLFOCUS, 0, 0);
  }
}

// w (active) is hidden or destroyed: the next visible window takes the
// activation, else the program has none.
void LoseActivation(Wnd w) {
  auto& s = S();
  Wnd next = 0;
  // The list runs top first, so the first fitting window is the one the user sees next. Hidden,
  // minimised and dying windows cannot take over.
  for (Wnd t : s.topLevels) {
    WindowRec* r = FindLocal(t);
    if (t == w || !r || r->destroying || LayerState(*r) == ShowState::Hidden ||
        r->state == ShowState::Minimized)
      continue;
    next = t;
    break;
  }
  if (!next) {
    DeactivateApp();
    return;
  }
  Activate(next);
  // Activate ran procedures, so the window is looked up again before its OS window is raised.
  if (WindowRec* n = FindLocal(next)) backend::Current().Raise(n->os, true);
}

// ---- Back-end events ------------------------------------------------------------------------
// The OS window is now `os` (minimised, maximised or normal by the user).
void OnOsState(Wnd w, ShowState os, uint32_t time) {
  WindowRec* r = FindLocal(w);
  if (!r) return;
  ShowState layer = LayerState(*r);
  // An event that only confirms what the layer already has ends here, without a system command.
  if (os == layer) return;
  // The program has the window hidden, so the OS window is hidden again and the procedure hears
  // nothing.
  if (layer == ShowState::Hidden) {
    backend::Current().SetShowState(r->os, ShowState::Hidden, false);
    return;
  }
  // An OS window coming up maximised from the minimised state counts as a restore, not a maximise.
  // SW_RESTORE then returns to maximised if restoreToMaximized is set, and the two states agree.
  uintptr_t sc = os == ShowState::Minimized                                       ? SC_MINIMIZE
                 : os == ShowState::Maximized && layer != ShowState::Minimized ? SC_MAXIMIZE
                                                                                 : SC_RESTORE;
  // Sent as a system command so that the procedure can refuse or replace the change; DefWindowProc
  // carries it out through ShowWindow.
  SendMessage(w, WM_SYSCOMMAND, sc, 0);
  r = FindLocal(w);
  if (!r) return;
  layer = LayerState(*r);
  if (layer != os) {
    backend::Current().SetShowState(r->os, layer, false);  // refused: put back
    SyncOsGeometry(*r);
  }
  PostWake(w, time);
}

// The user moved (or sized) the OS window to a client rectangle on the screen.
void OnOsGeometry(Wnd w, const RawEvent& e) {
  WindowRec* r = FindLocal(w);
  if (!r || r->state == ShowState::Minimized || !(r->style & WS_VISIBLE)) return;
  Insets in = InsetsOf(*r);
  Rect client = ClientOnScreen(*r);
  // A move event carries a new client origin and keeps the size; a size event carries a new client
  // size and keeps the origin.
  if (e.kind == EventKind::Moved) client = Offset(client, e.x - client.left, e.y - client.top);
  else client.right = client.left + e.width, client.bottom = client.top + e.height;
  WindowPos want;
  want.wnd = w;
  // Turns the client rectangle into a window rectangle. With insets 4, 23, 4, 4 a 640x480 client
  // at (100, 100) becomes a 648x507 window at (96, 77).
  want.x = client.left - in.left;
  want.y = client.top - in.top;
  want.cx = client.right - client.left + in.left + in.right;
  want.cy = client.bottom - client.top + in.top + in.bottom;
  // The window is already there, as after a move the layer made itself, so no messages are sent.
  if (want.x == r->rect.left && want.y == r->rect.top && want.cx == r->rect.right - r->rect.left &&
      want.cy == r->rect.bottom - r->rect.top)
    return;
  if (e.kind == EventKind::Resized) {
    MinMaxInfo mmi = AskMinMax(w);
    // The upper bound is raised to the minimum where needed, because std::clamp requires its
    // bounds in order.
    want.cx = std::clamp(want.cx, mmi.minTrackSize.x, std::max(mmi.minTrackSize.x, mmi.maxTrackSize.x));
    want.cy = std::clamp(want.cy, mmi.minTrackSize.y, std::max(mmi.minTrackSize.y, mmi.maxTrackSize.y));
  }
  // The procedure may edit pos, while `want` stays untouched so that MoveProtocol can compare the
  // result with what the user did.
  WindowPos pos = want;
  pos.flags = SWP_NOZORDER | SWP_NOACTIVATE;
  MoveProtocol(w, pos, &want);
  PostWake(w, e.time);
}

void RaiseFromOutside(Wnd w) {
  if (!FindLocal(w)) return;
  // The main window is restored and raised first and its popup last, so the popup ends up above
  // it. Without a visible popup this is w itself and the last call merely repeats the raise.
  Wnd popup = GetLastActivePopup(w);
  if (IsIconic(w)) ShowWindow(w, SW_RESTORE);
  BringWindowToTop(w);
  SetForegroundWindow(popup);
}

// Every maximised top-level window takes the screen as it now is.
void RefitMaximised() {
  std::vector<Wnd> tops = S().topLevels;
  for (Wnd t : tops) {
    WindowRec* r = FindLocal(t);
    if (!r || r->state != ShowState::Maximized) continue;
    // Asks for the limits afresh, so the defaults come from the new screen size and the procedure
    // can still adjust them.
    Rect target = RectForState(t, ShowState::Maximized);
    WindowPos pos;
    pos.x = target.left, pos.y = target.top, pos.cx = target.right - target.left, pos.cy = target.bottom - target.top;
    pos.flags = SWP_NOZORDER | SWP_NOACTIVATE;
    MoveProtocol(t, pos, nullptr);
  }
}

// Shared by nested pumps and kept outside State, which is why InitWindowState has to empty it when
// a new back end is installed.
std::deque<RawEvent>& Pending() {
  static std::deque<RawEvent> pending;
  return pending;
}

// Looks ahead for a focus gain by one of the program's own windows. Without this, switching
// between two of them would send WM_ACTIVATEAPP off and on again.
bool FocusComesBack() {
  for (const RawEvent& e : Pending())
    if (e.kind == EventKind::FocusGained && WindowOfOs(e.window)) return true;
  return false;
}

// Takes the back end's events and turns them into messages, in order (nested
// calls from inside procedures continue the same queue).
void PumpBackend() {
  std::vector<RawEvent> polled;
  backend::Current().PollEvents(polled);
  auto& pending = Pending();
  for (RawEvent& e : polled) pending.push_back(std::move(e));
  while (!pending.empty()) {
    // The event leaves the queue before it is handled. A procedure that calls PeekMessage runs
    // this loop again from inside, and that inner loop goes on with the next event instead of
    // repeating this one.
    RawEvent e = std::move(pending.front());
    pending.pop_front();
    Wnd w = WindowOfOs(e.window);
    switch (e.kind) {
      case EventKind::FocusGained:
        if (w) {
          Activate(w);
          PostWake(w, e.time);
        }
        break;
      case EventKind::FocusLost:
        if (w && S().active == w && !FocusComesBack()) {
          DeactivateApp();
          PostWake(w, e.time);
        }
        break;
      // w can be 0 when the OS window is unknown; OnOsState then finds no record and does nothing.
      case EventKind::Minimized: OnOsState(w, ShowState::Minimized, e.time); break;
      case EventKind::Maximized: OnOsState(w, ShowState::Maximized, e.time); break;
      case EventKind::Restored: OnOsState(w, ShowState::Normal, e.time); break;
      case EventKind::CloseRequested:
        if (w) {
          SendMessage(w, WM_SYSCOMMAND, SC_CLOSE, 0);
          PostWake(w, e.time);
        }
        break;
      case EventKind::QuitRequest:
        // A quit request goes as a posted message to the oldest window without an owner, leaving
        // the decision to the program. With no such window it is dropped.
        if (Wnd m = MainWindow()) PostRaw(m, WM_QUITREQUEST, 0, 0, e.time);
        break;
      case EventKind::InstanceRequest: {
        // The request names a class, so only a window of that class answers; any verb other than
        // the two below is ignored.
        Wnd target = MainWindow(e.className.c_str());
        if (!target) break;
        if (e.verb == "raise") {
          RaiseFromOutside(target);
          PostWake(target, e.time);
        } else if (e.verb == "quit") {
          PostRaw(target, WM_QUITREQUEST, 0, 0, e.time);
        }
        break;
      }
      case EventKind::Moved:
      case EventKind::Resized:
        if (w) OnOsGeometry(w, e);
        break;
      case EventKind::Exposed:
        if (WindowRec* r = FindLocal(w); r && r->store) r->store->exposed = true;
        break;
      case EventKind::DisplayChanged: BroadcastDisplayChange(); break;
      case EventKind::MouseMove:
      case EventKind::MouseButton:
      case EventKind::MouseWheel:
      case EventKind::Key:
      case EventKind::Text: OnInputEvent(e); break;
    }
  }
}

// A filter takes messages for that window and its children at any depth, but not for windows it
// owns. A message without a window passes only when there is no filter.
bool Matches(const Msg& m, Wnd filter) {
  if (!filter) return true;
  for (Wnd w = m.wnd; w;) {
    if (w == filter) return true;
    WindowRec* r = FindLocal(w);
    w = r ? r->parent : 0;
  }
  return false;
}

// Keeps the time of PostQuitMessage, because the quit waits as a flag rather than as a queued
// message with its own time stamp.
uint32_t& QuitTime() {
  static uint32_t t = 0;
  return t;
}

// ---- Default hit testing ---------------------------------------------------------------------
intptr_t DefaultHitTest(const WindowRec& r, Point screen) {
  Rect win = r.rect;
  if (!IsTopLevel(r))
    if (WindowRec* p = FindLocal(r.parent)) {
      Rect pc = ClientOnScreen(*p);
      // A child's rectangle is in its parent's client coordinates and must be moved to the screen
      // before it is compared with the pointer.
      win = Offset(win, pc.left, pc.top);
    }
  if (!Contains(win, screen)) return HTNOWHERE;
  const Rect client = ClientOnScreen(r);
  if (Contains(client, screen)) return HTCLIENT;
  const bool caption = (r.style & WS_CAPTION) == WS_CAPTION;
  const int32_t captionHeight = caption ? backend::Current().Metrics().caption : 0;
  // What remains above the client once the caption is taken off. With the window top at 77, the
  // client top at 100 and a caption of 19 the frame is 4 thick, so the caption covers y 81 to 99.
  const int32_t frameTop = client.top - captionHeight - win.top;  // the frame's thickness on top
  const bool inCaption = screen.y >= win.top + frameTop && screen.y < client.top;
  if (caption && inCaption && screen.x >= client.left && screen.x < client.right) {
    // The close button is a square of the caption's height at the right end: with the client's
    // right edge at 740 and a caption of 19 it starts at x 721.
    if ((r.style & WS_SYSMENU) && screen.x >= client.right - captionHeight) return HTCLOSE;
    return HTCAPTION;
  }
  // Without a thick frame the border cannot be dragged, so it gives one answer for all sides.
  if (!(r.style & WS_THICKFRAME)) return HTBORDER;
  const bool left = screen.x < client.left, right = screen.x >= client.right;
  const bool top = screen.y < win.top + frameTop, bottom = screen.y >= client.bottom;
  // Corners are tested before the edges, since a corner point satisfies two edge tests at once.
  if (top && left) return HTTOPLEFT;
  if (top && right) return HTTOPRIGHT;
  if (bottom && left) return HTBOTTOMLEFT;
  if (bottom && right) return HTBOTTOMRIGHT;
  if (left) return HTLEFT;
  if (right) return HTRIGHT;
  if (top) return HTTOP;
  if (bottom) return HTBOTTOM;
  return HTBORDER;
}

}  // namespace

// ---- Shared internals ---------------------------------------------------------------------
WindowRec* FindLocal(Wnd w) {
  // Null for 0, an unknown handle or a remote window. A window being destroyed is still found
  // until its record is erased, so code that must not touch one checks `destroying` itself.
  WindowRec* r = FindAny(w);
  return r && !r->remote ? r : nullptr;
}

backend::OsWindow OsWindowOf(Wnd w) {
  WindowRec* r = FindLocal(w);
  return r ? r->os : 0;
}

// Gives 0 for an OS window without a record, so an event arriving after DestroyWindow erased the
// window finds no target.
Wnd WindowOfOs(backend::OsWindow os) {
  if (!os) return 0;
  for (auto& [id, r] : S().windows)
    if (!r->remote && r->os == os) return id;
  return 0;
}

namespace {
// The pointer position is the one at queueing time, so a message read late still tells where the
// pointer was.
Msg MakeMsg(Wnd w, uint32_t message, uintptr_t wp, intptr_t lp, uint32_t time) {
  Msg m;
  m.wnd = w;
  m.message = message;
  m.wParam = wp;
  m.lParam = lp;
  m.time = time;
  m.pt = S().cursorPos;
  return m;
}
}  // namespace

// Queues without checking the handle; PostMessage does that for the program. DestroyWindow later
// removes whatever is still queued for its window.
void PostRaw(Wnd w, uint32_t message, uintptr_t wp, intptr_t lp, uint32_t time) {
  S().posted.push_back(MakeMsg(w, message, wp, lp, time));
}

void PostInput(Wnd w, uint32_t message, uintptr_t wp, intptr_t lp, uint32_t time) {
  S().input.push_back(MakeMsg(w, message, wp, lp, time));
}

void BroadcastDisplayChange() {
  Size sz = ScreenSize();
  std::vector<Wnd> tops = S().topLevels;
  for (Wnd t : tops)
    if (FindLocal(t))
      SendMessage(t, WM_DISPLAYCHANGE, static_cast<uintptr_t>(gdi::GetDeviceCaps(0, gdi::DeviceCap::BitsPixel)),
                  MakeLParam(static_cast<uint32_t>(sz.cx), static_cast<uint32_t>(sz.cy)));
  // Windows are told of the new screen first and maximised ones resized afterwards, so a procedure
  // knows the new mode when its WM_SIZE arrives.
  RefitMaximised();
}

Size ScreenSize() {
  auto& s = S();
  if (s.modeOn) return {s.modeWidth, s.modeHeight};
  return backend::Current().DesktopSize();
}

// The client rectangle in the coordinates r.rect uses: the parent's client area for a child, the
// screen for a top-level window. A minimised window gives an empty rectangle.
Rect ClientInParent(const WindowRec& r) {
  Insets in = InsetsOf(r);
  Size c = ClientSizeOf(r);
  return {r.rect.left + in.left, r.rect.top + in.top, r.rect.left + in.left + c.cx, r.rect.top + in.top + c.cy};
}

// Null goes through as null, and a missing parent on the way also ends in null, so callers test
// the result.
WindowRec* TopOf(WindowRec* r) {
  while (r && r->parent) r = FindLocal(r->parent);
  return r;
}

Size ClientSizeOf(const WindowRec& r) {
  if (r.state == ShowState::Minimized) return {0, 0};
  Insets in = InsetsOf(r);
  // A window smaller than its own frame has an empty client, never a negative one.
  return {std::max(r.rect.right - r.rect.left - in.left - in.right, 0),
          std::max(r.rect.bottom - r.rect.top - in.top - in.bottom, 0)};
}

Rect ClientOnScreen(const WindowRec& r) {
  Rect c = ClientInParent(r);
  if (IsTopLevel(r)) return c;
  WindowRec* p = FindLocal(r.parent);
  if (!p) return c;
  // Works up the parents one level at a time: a client at (10, 10) inside a parent whose client is
  // at (100, 100) on the screen lands at (110, 110).
  Rect pc = ClientOnScreen(*p);
  return Offset(c, pc.left, pc.top);
}

Rect ClientInTop(const WindowRec& r) {
  if (IsTopLevel(r)) {
    Size c = ClientSizeOf(r);
    // The top-level client starts at (0, 0), which makes these the pixel coordinates of its store.
    return {0, 0, c.cx, c.cy};
  }
  WindowRec* p = FindLocal(r.parent);
  if (!p) return {};
  Rect pc = ClientInTop(*p);
  return Offset(ClientInParent(r), pc.left, pc.top);
}

Rect WindowInTop(const WindowRec& r) {
  if (IsTopLevel(r)) {
    Insets in = InsetsOf(r);
    // The frame lies outside the store, so a top-level window starts at negative coordinates:
    // insets of 4 and 23 put its corner at (-4, -23).
    return Offset(r.rect, -r.rect.left - in.left, -r.rect.top - in.top);
  }
  WindowRec* p = FindLocal(r.parent);
  if (!p) return {};
  Rect pc = ClientInTop(*p);
  return Offset(r.rect, pc.left, pc.top);
}

Wnd WindowAtPoint(WindowRec& top, Point pt) {
  WindowRec* cur = &top;
  for (;;) {
    Rect cl = ClientInTop(*cur);
    // A point on the window's frame belongs to the window itself, so its children are not
    // searched. For `top` this also covers a point outside the client area.
    if (!Contains(cl, pt)) return cur->id;
    WindowRec* hit = nullptr;
    for (Wnd c : cur->children) {
      WindowRec* k = FindLocal(c);
      // Hidden and disabled children are passed over, so the point goes to a sibling below or to
      // the parent.
      if (!k || !(k->style & WS_VISIBLE) || (k->style & WS_DISABLED)) continue;
      if (Contains(WindowInTop(*k), pt)) {
        // Children are listed top first, so the first hit is the one seen at that point; the
        // search then goes on inside it.
        hit = k;
        break;
      }
    }
    if (!hit) return cur->id;
    cur = hit;
  }
}

void DragTo(Wnd w, Point screenTopLeft) {
  WindowRec* r = FindLocal(w);
  if (!r) return;
  Point p = screenTopLeft;
  if (!IsTopLevel(*r))
    if (WindowRec* par = FindLocal(r->parent)) {
      Rect pc = ClientOnScreen(*par);
      // SetWindowPos takes a child's position in its parent's client coordinates, so the screen
      // position is converted.
      p.x -= pc.left, p.y -= pc.top;
    }
  SetWindowPos(w, 0, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void InitWindowState() {
  Pending().clear();
  QuitTime() = 0;
  auto& s = S();
  // STATIC exists from the start and uses the default procedure. It goes straight into the list,
  // so unlike RegisterClass this does not tell the back end about it.
  ClassRec stat;
  stat.name = "STATIC";
  stat.proc = &pf::DefWindowProc;
  s.classes.push_back(stat);
}

}  // namespace core

using core::FindLocal;
using core::S;
using core::WindowRec;
using backend::ShowState;

// ---- Classes -------------------------------------------------------------------------
bool RegisterClass(const WndClass& cls) {
  // A second class with the same name in any case is refused, so a name leads to one class only,
  // STATIC included.
  if (!cls.name || !*cls.name || !cls.proc || core::FindClass(cls.name)) return false;
  core::ClassRec c;
  c.name = cls.name;
  c.style = cls.style;
  c.proc = cls.proc;
  c.cursor = cls.cursor;
  c.brush = cls.brush;
  S().classes.push_back(c);
  backend::Current().RegisterClass(c.name);
  return true;
}

bool UnregisterClass(const char* name) {
  auto& s = S();
  core::ClassRec* c = core::FindClass(name);
  if (!c || EqualNoCase1252(c->name, "STATIC")) return false;
  // A class stays while a local window uses it. Remote records carry class names too but belong to
  // another instance and do not count.
  for (auto& [id, r] : s.windows)
    if (!r->remote && EqualNoCase1252(r->className, c->name)) return false;
  s.classes.erase(s.classes.begin() + (c - s.classes.data()));
  return true;
}

// ---- Windows -------------------------------------------------------------------------
Wnd CreateWindowEx(uint32_t exStyle, const char* className, const char* title, uint32_t style,
                   int32_t x, int32_t y, int32_t w, int32_t h, Wnd parent, uintptr_t idOrMenu,
                   void* param) {
  auto& s = S();
  core::ClassRec* c = core::FindClass(className);
  if (!c) return 0;
  Wnd owner = 0;
  if (parent) {
    WindowRec* p = FindLocal(parent);
    if (!p || p->destroying) return 0;
    if (!(style & WS_CHILD)) {
      // A popup or overlapped window with a parent is a top-level window it owns.
      WindowRec* top = core::TopOf(p);
      // The owner is always a top-level window: naming a child as parent makes the window that
      // holds it the owner.
      owner = top ? top->id : parent;
      parent = 0;
    }
  } else if (style & WS_CHILD) {
    // A child cannot exist without a parent.
    return 0;
  }
  // A default x sets y as well and a default width sets the height as well, whatever was passed: a
  // default width with height 100 gives 640x480.
  if (x == CW_USEDEFAULT) x = 0, y = 0;
  if (y == CW_USEDEFAULT) y = 0;
  if (w == CW_USEDEFAULT) w = 640, h = 480;
  if (h == CW_USEDEFAULT) h = 480;
  w = std::max(w, 0);
  h = std::max(h, 0);

  auto rec = std::make_unique<WindowRec>();
  rec->id = s.nextWnd++;
  rec->className = c->name;
  rec->classStyle = c->style;
  rec->classCursor = c->cursor;
  rec->classBrush = c->brush;
  rec->exStyle = exStyle;
  // The window starts hidden and in the normal state, so WM_GETMINMAXINFO and WM_CREATE see it
  // that way. The requested state and visibility are applied after WM_CREATE succeeds.
  rec->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
  rec->title = title ? title : "";
  rec->proc = c->proc;
  rec->parent = parent;
  rec->owner = owner;
  rec->idOrMenu = idOrMenu;
  rec->rect = rec->normalRect = {x, y, x + w, y + h};
  if (!parent) {
    core::Insets in = core::InsetsOf(*rec);
    backend::OsWindowDesc d;
    d.titleUtf8 = ToUtf8(rec->title);
    // The back end places the client area, so the insets come off the requested window rectangle.
    d.x = x + in.left, d.y = y + in.top;
    d.width = std::max(w - in.left - in.right, 0), d.height = std::max(h - in.top - in.bottom, 0);
    d.resizable = (style & WS_THICKFRAME) != 0;
    d.borderless = (style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION;
    rec->os = backend::Current().CreateWindow(d);
    // Nothing was stored yet, so returning drops the record and leaves no trace except a used
    // handle.
    if (!rec->os) return 0;
  }
  Wnd id = rec->id;
  // The record must be in the map, and the window in its z-order list, before the first message:
  // SendMessage finds the procedure through the map.
  s.windows[id] = std::move(rec);
  if (parent) {
    auto& kids = FindLocal(parent)->children;
    kids.insert(kids.begin(), id);
  } else {
    s.topLevels.insert(s.topLevels.begin(), id);
  }

  // Sends WM_GETMINMAXINFO, so a top-level window's procedure gets that message before WM_CREATE
  // and must cope with it.
  core::SyncLimits(id);
  if (!FindLocal(id)) return 0;
  // Carries the style as the caller gave it, with the visible, minimised and maximised bits the
  // record does not have yet.
  CreateStruct cs{param, GetInstance(), idOrMenu, parent ? parent : owner, h, w, y, x, style, title ? title : "",
                  c->name.c_str(), exStyle};
  if (SendMessage(id, WM_CREATE, 0, reinterpret_cast<intptr_t>(&cs)) == -1) {
    DestroyWindow(id);
    return 0;
  }
  WindowRec* r = FindLocal(id);
  // The procedure may have destroyed the window during WM_CREATE without returning -1.
  if (!r || r->destroying) return 0;
  if (style & WS_MINIMIZE) {
    r->state = ShowState::Minimized;
    r->style |= WS_MINIMIZE;
  } else if (style & WS_MAXIMIZE) {
    r->state = ShowState::Maximized;
    r->style |= WS_MAXIMIZE;
    // The maximised rectangle is set directly, without WM_WINDOWPOSCHANGING. normalRect keeps the
    // requested place for a later restore.
    Rect m = core::RectForState(id, ShowState::Maximized);
    if (WindowRec* again = FindLocal(id)) again->rect = m;
  }
  // The first WM_SIZE and WM_MOVE, sent even for a window that stays hidden.
  core::SendSizeMove(id);
  if (!parent) core::Publish();
  if ((style & WS_VISIBLE) && FindLocal(id)) ShowWindow(id, SW_SHOW);
  return FindLocal(id) ? id : 0;
}

bool DestroyWindow(Wnd wnd) {
  auto& s = S();
  WindowRec* r = FindLocal(wnd);
  // `destroying` also stops a second call from inside the procedures, such as one made while
  // handling WM_DESTROY.
  if (!r || r->destroying) return false;
  // Owned windows go first.
  std::vector<Wnd> owned;
  // The handles are collected first, because each DestroyWindow erases from the map this loop
  // walks.
  for (auto& [id, other] : s.windows)
    if (!other->remote && other->owner == wnd) owned.push_back(id);
  for (Wnd o : owned) DestroyWindow(o);
  // Destroying the owned windows ran their procedures, and one of those may have destroyed this
  // window already.
  r = FindLocal(wnd);
  if (!r || r->destroying) return false;
  r->destroying = true;
  const bool top = r->parent == 0;
  const bool wasVisible = IsVisible(wnd);
  const Rect oldInTop = wasVisible ? core::WindowInTop(*r) : Rect{};
  core::ForgetInputWindow(wnd);
  // The activation moves on while the record still exists, so this window can get its WM_ACTIVATE.
  // `destroying` is set, so it is not chosen again.
  if (top && s.active == wnd) core::LoseActivation(wnd);
  r = FindLocal(wnd);
  if (top && r->os && (r->style & WS_VISIBLE)) backend::Current().SetShowState(r->os, ShowState::Hidden, false);
  if (s.focus == wnd) {
    s.focus = 0;
    SendMessage(wnd, WM_KILLFOCUS, 0, 0);
  }
  // The window hears WM_DESTROY before its children do, and they still exist while it handles the
  // message.
  SendMessage(wnd, WM_DESTROY, 0, 0);
  // A copy, because each child takes itself out of the parent's list as it goes.
  std::vector<Wnd> kids = FindLocal(wnd)->children;
  for (Wnd k : kids) DestroyWindow(k);

  r = FindLocal(wnd);
  // The procedure may have taken the focus again during WM_DESTROY; no handle to a dead window may
  // stay behind.
  if (s.focus == wnd) s.focus = 0;
  if (std::vector<Wnd>* list = core::SiblingList(*r)) list->erase(std::remove(list->begin(), list->end(), wnd), list->end());
  // Messages still queued for the window are dropped, so the pump never returns one for a
  // destroyed window from here on.
  for (auto* q : {&s.posted, &s.input})
    q->erase(std::remove_if(q->begin(), q->end(), [wnd](const Msg& m) { return m.wnd == wnd; }), q->end());
  for (auto& [id, other] : s.windows)
    if (other->lastActivePopup == wnd) other->lastActivePopup = 0;
  // Runs after the window left its sibling list, so it no longer counts as covering the area to be
  // repainted.
  if (!top && wasVisible)
    if (WindowRec* t = core::TopOf(FindLocal(r->parent))) core::ExposeArea(*t, oldInTop, wnd);
  core::ForgetGdiWindow(wnd);
  s.dialogs.erase(wnd);
  if (r->region) gdi::DeleteObject(r->region);
  // Copied out because erasing the record frees r. The OS window goes last, when WindowOfOs can no
  // longer lead its events to this window.
  backend::OsWindow os = r->os;
  s.windows.erase(wnd);
  if (os) backend::Current().DestroyWindow(os);
  if (top) core::Publish();
  return true;
}

// Also true for a handle FindWindow made for another instance's window.
bool IsWindow(Wnd wnd) { return core::FindAny(wnd) != nullptr; }

bool ShowWindow(Wnd wnd, int cmd) {
  if (WindowRec* remote = core::FindRemote(wnd)) {
    // Another instance's window can only be asked to come forward. Hiding or minimising it does
    // nothing but still reports true.
    if (cmd == SW_HIDE || cmd == SW_MINIMIZE || cmd == SW_SHOWMINNOACTIVE || cmd == SW_SHOWMINIMIZED) return true;
    backend::Current().SendToOther(remote->className, "raise");
    return true;
  }
  auto& s = S();
  WindowRec* r = FindLocal(wnd);
  if (!r) return false;
  const bool wasVisible = (r->style & WS_VISIBLE) != 0;
  const ShowState before = r->state;
  ShowState after = before;
  bool activate = false;
  switch (cmd) {
    case SW_HIDE: {
      if (!wasVisible) return false;
      // Both values are taken before WS_VISIBLE is cleared, since afterwards IsVisible would be
      // false and nothing would be repainted.
      const bool shown = IsVisible(wnd);
      const Rect oldInTop = core::WindowInTop(*r);
      r->style &= ~WS_VISIBLE;
      core::ForgetInputWindow(wnd);
      if (r->os) backend::Current().SetShowState(r->os, ShowState::Hidden, false);
      if (shown && r->parent)
        if (WindowRec* top = core::TopOf(r)) core::ExposeArea(*top, oldInTop, wnd);
      if (s.active == wnd) core::LoseActivation(wnd);
      // The focus may not stay in a window that can no longer be seen, nor in a child of one.
      if (s.focus && (s.focus == wnd || IsChild(wnd, s.focus))) SetFocus(0);
      return true;
    }
    case SW_SHOWNORMAL: after = ShowState::Normal, activate = true; break;
    case SW_RESTORE:
      // A window minimised from maximised goes back to maximised; any other restore ends in the
      // normal state.
      after = (before == ShowState::Minimized && r->restoreToMaximized) ? ShowState::Maximized : ShowState::Normal;
      activate = true;
      break;
    case SW_SHOWNOACTIVATE: after = ShowState::Normal; break;
    case SW_SHOW: activate = true; break;
    case SW_SHOWNA: break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: after = ShowState::Minimized; break;
    case SW_SHOWMAXIMIZED: after = ShowState::Maximized, activate = true; break;
    default: return false;
  }
  if (!wasVisible) {
    r->style |= WS_VISIBLE;
    // Only when the state stays the same: otherwise ChangeState below finds the window visible and
    // invalidates it itself.
    if (after == before) core::Reveal(*r, nullptr);
  }
  if (after != before) core::ChangeState(wnd, after);
  r = FindLocal(wnd);
  if (!r) return wasVisible;
  if (r->os) {
    // The OS window gets the state the record has now, which a procedure may have changed during
    // ChangeState. A minimised window is never activated.
    backend::Current().SetShowState(r->os, r->state, activate && r->state != ShowState::Minimized);
    if (r->state != ShowState::Minimized) core::SyncOsGeometry(*r);
  } else if (activate) {
    core::MoveToTop(wnd);
  }
  // Covers procedures that did not pass WM_WINDOWPOSCHANGED on, and the first showing. Nothing is
  // sent twice, as SendSizeMove compares with what was last sent.
  if (after != before || !wasVisible) core::SendSizeMove(wnd);
  return wasVisible;
}

// True only if the window and all its ancestors have WS_VISIBLE, so a child of a hidden window
// counts as hidden. Remote windows count as visible.
bool IsVisible(Wnd wnd) {
  if (core::FindRemote(wnd)) return true;
  WindowRec* r = FindLocal(wnd);
  if (!r) return false;
  for (; r; r = r->parent ? FindLocal(r->parent) : nullptr)
    if (!(r->style & WS_VISIBLE)) return false;
  return true;
}

bool IsIconic(Wnd wnd) {
  WindowRec* r = FindLocal(wnd);
  return r && r->state == ShowState::Minimized;
}

bool IsZoomed(Wnd wnd) {
  WindowRec* r = FindLocal(wnd);
  return r && r->state == ShowState::Maximized;
}

// Children at any depth count; the window itself and windows it merely owns do not.
bool IsChild(Wnd parent, Wnd wnd) {
  for (WindowRec* r = FindLocal(wnd); r && r->parent; r = FindLocal(r->parent))
    if (r->parent == parent) return true;
  return false;
}

bool EnableWindow(Wnd wnd, bool enable) {
  WindowRec* r = FindLocal(wnd);
  if (!r) return false;
  const bool wasDisabled = (r->style & WS_DISABLED) != 0;
  // Already in the wanted state: no WM_ENABLE is sent. The result in every case is whether the
  // window was disabled before.
  if (enable == !wasDisabled) return wasDisabled;
  if (enable) {
    r->style &= ~WS_DISABLED;
  } else {
    r->style |= WS_DISABLED;
    core::ForgetInputWindow(wnd);
    // A disabled window may not keep the keyboard focus; SetFocus refuses disabled windows for the
    // same reason.
    if (S().focus == wnd) SetFocus(0);
  }
  SendMessage(wnd, WM_ENABLE, enable ? 1 : 0, 0);
  return wasDisabled;
}

bool IsWindowEnabled(Wnd wnd) {
  WindowRec* r = FindLocal(wnd);
  return r && !(r->style & WS_DISABLED);
}

// ---- Geometry -------------------------------------------------------------------------------
bool GetWindowRect(Wnd wnd, Rect& out) {
  WindowRec* r = FindLocal(wnd);
  if (!r) return false;
  // A window minimised from maximised still has its maximised rectangle in rect, so the restore
  // rectangle is reported instead.
  out = r->state == ShowState::Minimized ? r->normalRect : r->rect;
  return true;
}

bool GetClientRect(Wnd wnd, Rect& out) {
  WindowRec* r = FindLocal(wnd);
  if (!r) return false;
  Size c = core::ClientSizeOf(*r);
  out = {0, 0, c.cx, c.cy};
  return true;
}

bool ClientToScreen(Wnd wnd, Point& pt) {
  WindowRec* r = FindLocal(wnd);
  if (!r) return false;
  Rect c = core::ClientOnScreen(*r);
  pt.x += c.left, pt.y += c.top;
  return true;
}

bool ScreenToClient(Wnd wnd, Point& pt) {
  WindowRec* r = FindLocal(wnd);
  if (!r) return false;
  Rect c = core::ClientOnScreen(*r);
  pt.x -= c.left, pt.y -= c.top;
  return true;
}

// Grows a wanted client rectangle to the window around it: with insets 4, 23, 4, 4 the client (0,
// 0, 640, 480) becomes (-4, -23, 644, 484).
bool AdjustWindowRect(Rect& rect, uint32_t style, bool menu) {
  core::Insets in = core::InsetsFor(style, menu);
  rect.left -= in.left, rect.top -= in.top, rect.right += in.right, rect.bottom += in.bottom;
  return true;
}

int GetSystemMetric(Metric metric) {
  backend::NonClientMetrics m = backend::Current().Metrics();
  switch (metric) {
    case Metric::ScreenWidth: return core::ScreenSize().cx;
    case Metric::ScreenHeight: return core::ScreenSize().cy;
    case Metric::FrameWidth: return m.frameX;
    case Metric::FrameHeight: return m.frameY;
    case Metric::DlgFrameWidth: return m.dlgFrameX;
    case Metric::DlgFrameHeight: return m.dlgFrameY;
    case Metric::BorderWidth: return m.borderX;
    case Metric::BorderHeight: return m.borderY;
    case Metric::CaptionHeight: return m.caption;
    case Metric::MenuHeight: return m.menu;
    case Metric::DoubleClickWidth:
    case Metric::DoubleClickHeight: return 4;
    case Metric::DoubleClickTime: return 500;
  }
  return 0;
}

bool SetWindowPos(Wnd wnd, Wnd insertAfter, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags) {
  if (!FindLocal(wnd)) return false;
  WindowPos pos;
  pos.wnd = wnd;
  pos.insertAfter = insertAfter;
  pos.x = x, pos.y = y, pos.cx = w, pos.cy = h;
  pos.flags = flags;
  return core::MoveProtocol(wnd, pos, nullptr);
}

bool MoveWindow(Wnd wnd, int32_t x, int32_t y, int32_t w, int32_t h, bool repaint) {
  // With `repaint` false only the invalidation is left out; the position messages are still sent.
  return SetWindowPos(wnd, 0, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

bool GetRestoreRect(Wnd wnd, Rect& out) {
  WindowRec* r = FindLocal(wnd);
  if (!r) return false;
  out = r->normalRect;
  return true;
}

bool SetRestoreRect(Wnd wnd, const Rect& rect) {
  WindowRec* r = FindLocal(wnd);
  if (!r) return false;
  // A window in the normal state moves right away. In the other states only the stored rectangle
  // changes and is used at the next restore.
  if (r->state == ShowState::Normal)
    return SetWindowPos(wnd, 0, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                        SWP_NOZORDER | SWP_NOACTIVATE);
  r->normalRect = rect;
  return true;
}

// ---- Activation and focus ---------------------------------------------------------------------
Wnd GetActiveWindow() { return S().active; }
// The same as the active window, so it is 0 while no window of this program has the activation.
Wnd GetForegroundWindow() { return S().active; }
Wnd GetFocus() { return S().focus; }

Wnd SetFocus(Wnd wnd) {
  auto& s = S();
  if (wnd) {
    WindowRec* r = FindLocal(wnd);
    if (!r || (r->style & WS_DISABLED)) return 0;
  }
  Wnd prev = s.focus;
  if (prev == wnd) return prev;
  // Changed before the messages, so GetFocus already gives the new window while the old one
  // handles WM_KILLFOCUS.
  s.focus = wnd;
  if (prev && FindLocal(prev)) SendMessage(prev, WM_KILLFOCUS, wnd, 0);
  // If that handler moved the focus elsewhere or destroyed the window, WM_SETFOCUS would be wrong
  // and is not sent.
  if (wnd && FindLocal(wnd) && s.focus == wnd) SendMessage(wnd, WM_SETFOCUS, prev, 0);
  return prev;
}

bool SetForegroundWindow(Wnd wnd) {
  if (WindowRec* remote = core::FindRemote(wnd)) return backend::Current().SendToOther(remote->className, "raise");
  WindowRec* r = core::TopOf(FindLocal(wnd));
  if (!r) return false;
  // Asks the OS window to the front but does not change the active window here; that follows when
  // the back end reports the focus and the pump calls Activate.
  if (r->os) backend::Current().Raise(r->os, true);
  core::MoveToTop(r->id);
  return true;
}

bool BringWindowToTop(Wnd wnd) {
  if (WindowRec* remote = core::FindRemote(wnd)) return backend::Current().SendToOther(remote->className, "raise");
  WindowRec* r = FindLocal(wnd);
  if (!r) return false;
  std::vector<Wnd>* list = core::SiblingList(*r);
  // Taken before the move: a child that was on top already uncovers nothing new and needs no
  // repaint.
  const bool alreadyTop = list && !list->empty() && list->front() == wnd;
  core::MoveToTop(wnd);
  if (r->parent == 0 && r->os) backend::Current().Raise(r->os, true);
  if (!alreadyTop && r->parent && IsVisible(wnd)) core::InvalidateWindow(*r, nullptr, true, 1);
  return true;
}

Wnd GetLastActivePopup(Wnd wnd) {
  if (core::FindRemote(wnd)) return wnd;
  WindowRec* r = FindLocal(wnd);
  if (!r) return 0;
  // A hidden popup does not count. DestroyWindow clears this field for a popup that goes away.
  if (r->lastActivePopup && IsVisible(r->lastActivePopup)) return r->lastActivePopup;
  return wnd;
}

// ---- Relations ----------------------------------------------------------------------------------
Wnd GetParent(Wnd wnd) {
  WindowRec* r = FindLocal(wnd);
  // For a top-level window this is its owner, so a result does not mean that the window is a
  // child.
  return r ? (r->parent ? r->parent : r->owner) : 0;
}

Wnd GetTopWindow(Wnd parent) {
  if (!parent) return S().topLevels.empty() ? 0 : S().topLevels.front();
  WindowRec* p = FindLocal(parent);
  return p && !p->children.empty() ? p->children.front() : 0;
}

Wnd GetNextWindow(Wnd wnd) { return GetWindow(wnd, WindowRel::Next); }

Wnd GetWindow(Wnd wnd, WindowRel rel) {
  WindowRec* r = FindLocal(wnd);
  if (!r) return 0;
  if (rel == WindowRel::Child) return GetTopWindow(wnd);
  std::vector<Wnd>* list = core::SiblingList(*r);
  if (!list || list->empty()) return 0;
  // The list runs top first, so Next is the sibling just below and Previous the one just above;
  // either end gives 0.
  auto it = std::find(list->begin(), list->end(), wnd);
  switch (rel) {
    case WindowRel::First: return list->front();
    case WindowRel::Last: return list->back();
    case WindowRel::Next: return (it == list->end() || it + 1 == list->end()) ? 0 : *(it + 1);
    case WindowRel::Previous: return (it == list->end() || it == list->begin()) ? 0 : *(it - 1);
    case WindowRel::Child: break;
  }
  return 0;
}

// Looks at direct children only, the topmost hit first. A point outside the client area gives 0,
// and one that no child holds gives the parent.
Wnd ChildWindowFromPointEx(Wnd parent, Point client, uint32_t skip) {
  WindowRec* p = FindLocal(parent);
  if (!p) return 0;
  Size c = core::ClientSizeOf(*p);
  if (client.x < 0 || client.y < 0 || client.x >= c.cx || client.y >= c.cy) return 0;
  for (Wnd k : p->children) {
    WindowRec* r = FindLocal(k);
    if (!r) continue;
    if ((skip & CWP_SKIPINVISIBLE) && !(r->style & WS_VISIBLE)) continue;
    if ((skip & CWP_SKIPDISABLED) && (r->style & WS_DISABLED)) continue;
    if (core::Contains(r->rect, client)) return k;
  }
  return parent;
}

// ---- Style, text, properties -------------------------------------------------------------------
uint32_t GetStyle(Wnd wnd) {
  WindowRec* r = FindLocal(wnd);
  return r ? r->style : 0;
}

void SetStyle(Wnd wnd, uint32_t style) {
  WindowRec* r = FindLocal(wnd);
  if (!r || r->style == style) return;
  const uint32_t old = r->style;
  // The bits are stored as they are. Below, only the frame kind and the size limits of the OS
  // window are brought into line with them.
  r->style = style;
  if ((old & WS_DISABLED) != (style & WS_DISABLED) && (style & WS_DISABLED)) core::ForgetInputWindow(wnd);
  if (r->parent == 0 && r->os) {
    backend::Current().SetKind(r->os, (style & WS_THICKFRAME) != 0,
                               (style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION);
    // The insets depend on the style, so the same track sizes now mean other client sizes.
    core::SyncLimits(wnd);
  }
}

uintptr_t GetWindowId(Wnd wnd) {
  WindowRec* r = FindLocal(wnd);
  return r ? r->idOrMenu : 0;
}

int GetClassName(Wnd wnd, char* out, int size) {
  if (!out || size <= 0) return 0;
  out[0] = '\0';
  WindowRec* r = FindLocal(wnd);
  if (!r) return 0;
  // Room is kept for the closing zero, and the result does not count it: "STATIC" in a buffer of 5
  // gives "STAT" and 4.
  size_t n = std::min(r->className.size(), static_cast<size_t>(size - 1));
  std::memcpy(out, r->className.data(), n);
  out[n] = '\0';
  return static_cast<int>(n);
}

bool SetWindowText(Wnd wnd, const char* text) {
  if (!FindLocal(wnd)) return false;
  return SendMessage(wnd, WM_SETTEXT, 0, reinterpret_cast<intptr_t>(text ? text : "")) != 0;
}

int GetWindowText(Wnd wnd, char* out, int size) {
  if (!out || size <= 0) return 0;
  // Emptied first, so a procedure that answers WM_GETTEXT without writing leaves an empty string.
  out[0] = '\0';
  if (!FindLocal(wnd)) return 0;
  return static_cast<int>(SendMessage(wnd, WM_GETTEXT, static_cast<uintptr_t>(size), reinterpret_cast<intptr_t>(out)));
}

bool SetProp(Wnd wnd, const char* name, intptr_t value) {
  WindowRec* r = FindLocal(wnd);
  if (!r || !name) return false;
  // Names match without regard to case, and setting one again replaces its value, so a window
  // holds at most one entry for a name.
  for (auto& p : r->props)
    if (EqualNoCase1252(p.first, name)) {
      p.second = value;
      return true;
    }
  r->props.emplace_back(name, value);
  return true;
}

// A missing property and one stored as 0 both give 0.
intptr_t GetProp(Wnd wnd, const char* name) {
  WindowRec* r = FindLocal(wnd);
  if (!r || !name) return 0;
  for (auto& p : r->props)
    if (EqualNoCase1252(p.first, name)) return p.second;
  return 0;
}

intptr_t RemoveProp(Wnd wnd, const char* name) {
  WindowRec* r = FindLocal(wnd);
  if (!r || !name) return 0;
  for (auto it = r->props.begin(); it != r->props.end(); ++it)
    if (EqualNoCase1252(it->first, name)) {
      intptr_t v = it->second;
      r->props.erase(it);
      return v;
    }
  return 0;
}

// Changes this window only, not its class. The old procedure is returned so that the new one can
// pass messages on through CallWindowProc. Null is refused.
WndProc SetWindowProc(Wnd wnd, WndProc proc) {
  WindowRec* r = FindLocal(wnd);
  if (!r || !proc) return nullptr;
  WndProc old = r->proc;
  r->proc = proc;
  return old;
}

WndProc GetWindowProc(Wnd wnd) {
  WindowRec* r = FindLocal(wnd);
  return r ? r->proc : nullptr;
}

intptr_t CallWindowProc(WndProc proc, Wnd wnd, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return proc ? proc(wnd, message, wParam, lParam) : 0;
}

// ---- Atoms -------------------------------------------------------------------------------------
namespace {
constexpr uint16_t kAtomBase = 0xC000;
}

uint16_t FindAtom(const char* name) {
  if (!name || !*name) return 0;
  auto& atoms = S().atoms;
  for (size_t i = 0; i < atoms.size(); ++i)
    if (EqualNoCase1252(atoms[i], name)) return static_cast<uint16_t>(kAtomBase + i);
  return 0;
}

uint16_t AddAtom(const char* name) {
  // A name that is known in any case gives its existing atom, so adding it again uses no new
  // number.
  if (uint16_t a = FindAtom(name)) return a;
  auto& atoms = S().atoms;
  // The limit keeps the numbers within 16 bits: with 0x3FFF names the last atom is 0xC000 + 0x3FFE
  // = 0xFFFE. An atom is its place in the list, so entries must not be removed or reordered.
  if (!name || !*name || atoms.size() >= 0x3FFF) return 0;
  atoms.emplace_back(name);
  return static_cast<uint16_t>(kAtomBase + atoms.size() - 1);
}

const char* GetAtomName(uint16_t atom) {
  auto& atoms = S().atoms;
  // An atom below the base or past the last name gives an empty string, not null.
  if (atom < kAtomBase || atom - kAtomBase >= static_cast<int>(atoms.size())) return "";
  return atoms[atom - kAtomBase].c_str();
}

// ---- Scroll information ---------------------------------------------------------------------------
namespace {
WindowRec* ScrollRec(Wnd wnd, int bar) {
  // The bar number is used as an index into arrays of two, so any other value is turned away here
  // for all the scroll functions.
  if (bar != SB_HORZ && bar != SB_VERT) return nullptr;
  return FindLocal(wnd);
}
}  // namespace

bool SetScrollRange(Wnd wnd, int bar, int min, int max, bool) {
  WindowRec* r = ScrollRec(wnd, bar);
  if (!r) return false;
  // Bounds in the wrong order are swapped, so 100 and 0 mean 0 to 100 and the clamp below gets
  // valid limits. The position is pulled into the new range.
  if (max < min) std::swap(min, max);
  r->scrollMin[bar] = min;
  r->scrollMax[bar] = max;
  r->scrollPos[bar] = std::clamp(r->scrollPos[bar], min, max);
  return true;
}

bool GetScrollRange(Wnd wnd, int bar, int& min, int& max) {
  WindowRec* r = ScrollRec(wnd, bar);
  if (!r) return false;
  min = r->scrollMin[bar];
  max = r->scrollMax[bar];
  return true;
}

int SetScrollPos(Wnd wnd, int bar, int pos, bool) {
  WindowRec* r = ScrollRec(wnd, bar);
  if (!r) return 0;
  int old = r->scrollPos[bar];
  // Kept inside the range: with 0 to 100 a position of 120 is stored as 100. The result is the
  // position before the call.
  r->scrollPos[bar] = std::clamp(pos, r->scrollMin[bar], r->scrollMax[bar]);
  return old;
}

int GetScrollPos(Wnd wnd, int bar) {
  WindowRec* r = ScrollRec(wnd, bar);
  return r ? r->scrollPos[bar] : 0;
}

// ---- Queue ---------------------------------------------------------------------------
bool PeekMessage(Msg& msg, Wnd filter, bool remove) {
  // Back-end events become messages first, so one that just arrived can be returned by this very
  // call. Procedures may run here even if the result is false.
  core::PumpBackend();
  auto& s = S();
  // This order is the priority: posted messages, then input, then a pending quit, and WM_PAINT
  // only when nothing else fits.
  for (auto* q : {&s.posted, &s.input})
    for (auto it = q->begin(); it != q->end(); ++it) {
      if (!core::Matches(*it, filter)) continue;
      msg = *it;
      if (remove) {
        q->erase(it);
        // The key-state table changes only when a message is really taken, so peeking at a key
        // does not count as pressing it.
        core::OnMessageRetrieved(msg);
      }
      s.messageTime = msg.time;
      return true;
    }
  // Returned whatever the filter is, but only once no queued message fits it.
  if (s.quitPending) {
    msg = Msg{};
    msg.message = WM_QUIT;
    // Widened with its sign first, so an exit code of -1 comes back as -1 when wParam is read as a
    // signed value.
    msg.wParam = static_cast<uintptr_t>(static_cast<intptr_t>(s.quitCode));
    msg.time = core::QuitTime();
    if (remove) s.quitPending = false;
    s.messageTime = msg.time;
    return true;
  }
  // WM_PAINT is not queued but made here from the windows' update state, so many invalidations
  // lead to one message.
  if (Wnd w = core::NextToPaint(filter)) {
    if (remove) core::PaintTaken(w);
    msg = Msg{};
    msg.wnd = w;
    msg.message = WM_PAINT;
    msg.time = TimeMs();
    msg.pt = s.cursorPos;
    s.messageTime = msg.time;
    return true;
  }
  return false;
}

int GetMessage(Msg& msg, Wnd filter) {
  // A filter that is no local window would never match, and the loop would wait without end.
  if (filter && !FindLocal(filter)) return -1;
  for (;;) {
    if (PeekMessage(msg, filter, true)) return msg.message == WM_QUIT ? 0 : 1;
    // What the program has drawn is shown before the pump goes to sleep, or it would stay unseen
    // until the next event.
    core::PresentAll();
    backend::Current().WaitForEvent();
    core::OfferPaintsAgain();
  }
}

intptr_t DispatchMessage(const Msg& msg) {
  // A message without a window has no procedure to go to; the program's loop must handle it before
  // this call.
  if (!msg.wnd || msg.message == WM_QUIT) return 0;
  WindowRec* r = FindLocal(msg.wnd);
  if (!r || !r->proc) return 0;
  return r->proc(msg.wnd, msg.message, msg.wParam, msg.lParam);
}

bool IsDialogMessage(Wnd, Msg&) { return false; }

bool PostMessage(Wnd wnd, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (wnd) {
    if (WindowRec* remote = core::FindRemote(wnd)) {
      // Another instance takes only the quit request, sent on as a verb; any other message to it
      // fails.
      if (message != WM_QUITREQUEST) return false;
      return backend::Current().SendToOther(remote->className, "quit");
    }
    if (!FindLocal(wnd)) return false;
  }
  core::PostRaw(wnd, message, wParam, lParam, TimeMs());
  return true;
}

// Calls the procedure directly, past the queue, and gives 0 for a remote or vanished window. The
// procedure may destroy any window, so a WindowRec pointer held across this call must be looked up
// again.
intptr_t SendMessage(Wnd wnd, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  WindowRec* r = FindLocal(wnd);
  if (!r || !r->proc) return 0;
  return r->proc(wnd, message, wParam, lParam);
}

void PostQuitMessage(int code) {
  auto& s = S();
  // Kept as a flag, so the quit comes after messages already queued, and a second call just
  // replaces the exit code.
  s.quitPending = true;
  s.quitCode = code;
  core::QuitTime() = TimeMs();
}

uint32_t GetMessageTime() { return S().messageTime; }

// ---- Default handling ---------------------------------------------------------------------
intptr_t DefWindowProc(Wnd wnd, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  WindowRec* r = FindLocal(wnd);
  if (!r) return 0;
  switch (message) {
    case WM_SYSCOMMAND:
      // The low bits can hold a hit-test code, as in SC_MOVE | HTCAPTION sent below, and are
      // masked off to find the command.
      switch (wParam & SC_MASK) {
        case SC_CLOSE: SendMessage(wnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(wnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(wnd, SW_SHOWMAXIMIZED); break;
        case SC_RESTORE: ShowWindow(wnd, SW_RESTORE); break;
        case SC_MOVE: {
          auto& s = S();
          Rect wr;
          GetWindowRect(wnd, wr);
          Point origin{wr.left, wr.top};
          // GetWindowRect gives a child's place in its parent's client area, while the drag works
          // in screen coordinates.
          if (r->parent) ClientToScreen(r->parent, origin);
          s.dragWnd = wnd;
          // The offset of the pointer inside the window, which stays the same during the drag:
          // pointer (150, 90) on a window at (96, 77) gives (54, 13).
          s.dragGrab = {s.cursorPos.x - origin.x, s.cursorPos.y - origin.y};
          break;
        }
        default: break;
      }
      return 0;
    case WM_CLOSE: DestroyWindow(wnd); return 0;
    case WM_SETTEXT: {
      r->title = lParam ? reinterpret_cast<const char*>(lParam) : "";
      if (r->os) {
        backend::Current().SetTitle(r->os, ToUtf8(r->title));
        // The published list holds titles, so it has to follow a rename.
        core::Publish();
      }
      return 1;
    }
    case WM_GETTEXT: {
      if (!lParam || wParam == 0) return 0;
      // wParam is the buffer's full size, so one place is kept for the closing zero: size 5 copies
      // at most 4 characters.
      size_t n = std::min(r->title.size(), static_cast<size_t>(wParam) - 1);
      std::memcpy(reinterpret_cast<char*>(lParam), r->title.data(), n);
      reinterpret_cast<char*>(lParam)[n] = '\0';
      return static_cast<intptr_t>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<intptr_t>(r->title.size());
    case WM_ACTIVATE:
      // Focus follows activation only when the window is not minimised, which the high word tells.
      if (LoWord(wParam) != WA_INACTIVE && HiWord(wParam) == 0) SetFocus(wnd);
      return 0;
    case WM_NCACTIVATE: return 1;
    case WM_NCHITTEST:
      return core::DefaultHitTest(*r, {SignedLoWord(static_cast<uintptr_t>(lParam)),
                                       SignedHiWord(static_cast<uintptr_t>(lParam))});
    case WM_NCLBUTTONDOWN:
      // Pressing on the caption starts the layer's own move by way of the system command, so a
      // procedure can stop it there.
      if (wParam == static_cast<uintptr_t>(HTCAPTION)) SendMessage(wnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
      return 0;
    case WM_NCLBUTTONUP:
      // Closing happens on release, so a press on the button alone does nothing.
      if (wParam == static_cast<uintptr_t>(HTCLOSE)) SendMessage(wnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
      return 0;
    case WM_SETCURSOR: {
      // The parent is asked first, and through its own parent every ancestor; a nonzero answer
      // means the cursor is set and this window's class cursor is not used.
      if (r->parent && SendMessage(r->parent, WM_SETCURSOR, wParam, lParam)) return 1;
      r = FindLocal(wnd);
      if (r && LoWord(static_cast<uintptr_t>(lParam)) == static_cast<uint32_t>(HTCLIENT) && r->classCursor) {
        SetCursor(r->classCursor);
        return 1;
      }
      return 0;
    }
    case WM_MOUSEWHEEL:
      // The wheel travels up the parents until one handles it.
      if (r->parent) return SendMessage(r->parent, message, wParam, lParam);
      return 0;
    case WM_ERASEBKGND: {
      // Returning 0 says that nothing was erased, either for want of a class brush or of a DC in
      // wParam.
      if (!r->classBrush || !wParam) return 0;
      Rect c;
      GetClientRect(wnd, c);
      gdi::FillRect(static_cast<Dc>(wParam), c, r->classBrush);
      return 1;
    }
    case WM_PAINT: {
      PaintInfo info;
      BeginPaint(wnd, info);
      EndPaint(wnd, info);
      return 0;
    }
    // The place where position changes turn into WM_SIZE and WM_MOVE for procedures that pass this
    // message on.
    case WM_WINDOWPOSCHANGED: core::SendSizeMove(wnd); return 0;
    default: return 0;
  }
}

// ---- Single instance -----------------------------------------------------------------
Wnd FindWindow(const char* className, const char* title) {
  auto& s = S();
  // The program's own windows come first, topmost first; other instances are asked only if none
  // fits.
  for (Wnd t : s.topLevels) {
    WindowRec* r = FindLocal(t);
    if (!r || r->destroying) continue;
    if (className && !EqualNoCase1252(r->className, className)) continue;
    if (title && !EqualNoCase1252(r->title, title)) continue;
    return t;
  }
  // Other instances are found by class name, so a search by title alone ends here.
  if (!className || !*className) return 0;
  std::string t = title ? title : "";
  if (!backend::Current().FindOther(className, title ? &t : nullptr)) return 0;
  // The key is folded, so the same class asked for in another case gives the same handle.
  std::string key = core::Fold(className);
  auto it = s.remoteByClass.find(key);
  // The earlier handle is reused, so repeated searches do not pile up records.
  if (it != s.remoteByClass.end() && core::FindRemote(it->second)) return it->second;
  auto rec = std::make_unique<WindowRec>();
  rec->id = s.nextWnd++;
  // The record gets no procedure and joins no z-order list, so SendMessage to it returns 0.
  // ShowWindow, PostMessage and the raising calls check this flag and pass requests to the other
  // instance.
  rec->remote = true;
  rec->className = className;
  Wnd id = rec->id;
  s.windows[id] = std::move(rec);
  s.remoteByClass[key] = id;
  return id;
}

}  // namespace pf
