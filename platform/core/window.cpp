// Window records, the message queue, activation and the translation of back-end
// events into messages, and FindWindow.
#include "pf/window.h"

#include <algorithm>
#include <cstring>
#include <deque>

#include "pf/process.h"
#include "pf/time.h"
#include "platform/core/state.h"

namespace pf {
namespace core {
namespace {

using backend::EventKind;
using backend::RawEvent;
using backend::ShowState;

WindowRec* FindAny(Wnd w) {
  if (!w) return nullptr;
  auto& s = S();
  auto it = s.windows.find(w);
  return it == s.windows.end() ? nullptr : it->second.get();
}

WindowRec* FindRemote(Wnd w) {
  WindowRec* r = FindAny(w);
  return r && r->remote ? r : nullptr;
}

ClassRec* FindClass(const char* name) {
  if (!name) return nullptr;
  for (auto& c : S().classes)
    if (EqualNoCase1252(c.name, name)) return &c;
  return nullptr;
}

bool IsTopLevel(const WindowRec& r) { return r.parent == 0; }

ShowState LayerState(const WindowRec& r) {
  return (r.style & WS_VISIBLE) ? r.state : ShowState::Hidden;
}

Size ClientSize(const WindowRec& r) {
  switch (r.state) {
    case ShowState::Minimized: return {0, 0};
    case ShowState::Maximized:
      if (IsTopLevel(r)) return backend::Current().DesktopSize();
      if (WindowRec* p = FindLocal(r.parent)) return ClientSize(*p);
      return {0, 0};
    default:
      return {r.normalRect.right - r.normalRect.left, r.normalRect.bottom - r.normalRect.top};
  }
}

void SendSize(Wnd w) {
  WindowRec* r = FindLocal(w);
  if (!r) return;
  uintptr_t kind = r->state == ShowState::Minimized   ? SIZE_MINIMIZED
                   : r->state == ShowState::Maximized ? SIZE_MAXIMIZED
                                                      : SIZE_RESTORED;
  Size c = ClientSize(*r);
  SendMessage(w, WM_SIZE, kind, MakeLParam(static_cast<uint32_t>(c.cx), static_cast<uint32_t>(c.cy)));
}

std::vector<Wnd>* SiblingList(const WindowRec& r) {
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
  if (it != list->end()) std::rotate(list->begin(), it, it + 1);
}

void Publish() {
  std::vector<backend::PublishedWindow> out;
  auto& s = S();
  for (Wnd t : s.topLevels)
    if (WindowRec* r = FindLocal(t); r && !r->destroying) out.push_back({r->className, r->title});
  backend::Current().PublishWindows(out);
}

void PostRaw(Wnd w, uint32_t message, uintptr_t wp, intptr_t lp, uint32_t time) {
  Msg m;
  m.wnd = w;
  m.message = message;
  m.wParam = wp;
  m.lParam = lp;
  m.time = time;
  S().posted.push_back(m);
}

void PostWake(Wnd w, uint32_t time) {
  if (FindLocal(w)) PostRaw(w, WM_NULL, 0, 0, time);
}

// The oldest live top-level window (the main window for requests from outside).
Wnd MainWindow(const char* className = nullptr) {
  Wnd best = 0;
  for (Wnd t : S().topLevels) {
    WindowRec* r = FindLocal(t);
    if (!r || r->destroying) continue;
    if (className && !EqualNoCase1252(r->className, className)) continue;
    if (!best || t < best) best = t;
  }
  return best;
}

void SendActivateApp(bool on) {
  std::vector<Wnd> tops = S().topLevels;
  for (Wnd t : tops)
    if (FindLocal(t)) SendMessage(t, WM_ACTIVATEAPP, on ? 1 : 0, 0);
}

// The program's focus moves to w (from nothing or from another of its windows).
void Activate(Wnd w) {
  auto& s = S();
  WindowRec* r = FindLocal(w);
  if (!r || r->destroying || s.active == w) return;
  Wnd prev = s.active;
  s.active = w;
  MoveToTop(w);
  if (!prev) {
    SendActivateApp(true);
  } else if (FindLocal(prev)) {
    SendMessage(prev, WM_NCACTIVATE, 0, 0);
    SendMessage(prev, WM_ACTIVATE, WA_INACTIVE, static_cast<intptr_t>(w));
  }
  r = FindLocal(w);
  if (!r || s.active != w) return;
  bool minimised = r->state == ShowState::Minimized;
  SendMessage(w, WM_NCACTIVATE, 1, 0);
  SendMessage(w, WM_ACTIVATE, MakeLParam(WA_ACTIVE, minimised ? 1 : 0), static_cast<intptr_t>(prev));
}

// The program loses the focus.
void DeactivateApp() {
  auto& s = S();
  Wnd prev = s.active;
  if (!prev) return;
  s.active = 0;
  if (FindLocal(prev)) {
    SendMessage(prev, WM_NCACTIVATE, 0, 0);
    SendMessage(prev, WM_ACTIVATE, WA_INACTIVE, 0);
  }
  SendActivateApp(false);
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
  if (WindowRec* n = FindLocal(next)) backend::Current().Raise(n->os, true);
}

// The OS window is now `os` (minimised, maximised or normal by the user).
void OnOsState(Wnd w, ShowState os, uint32_t time) {
  WindowRec* r = FindLocal(w);
  if (!r) return;
  ShowState layer = LayerState(*r);
  if (os == layer) return;
  if (layer == ShowState::Hidden) {
    backend::Current().SetShowState(r->os, ShowState::Hidden, false);
    return;
  }
  uintptr_t sc = os == ShowState::Minimized                                       ? SC_MINIMIZE
                 : os == ShowState::Maximized && layer != ShowState::Minimized ? SC_MAXIMIZE
                                                                                 : SC_RESTORE;
  SendMessage(w, WM_SYSCOMMAND, sc, 0);
  r = FindLocal(w);
  if (!r) return;
  layer = LayerState(*r);
  if (layer != os) backend::Current().SetShowState(r->os, layer, false);  // refused: put back
  PostWake(w, time);
}

void RaiseFromOutside(Wnd w) {
  if (!FindLocal(w)) return;
  Wnd popup = GetLastActivePopup(w);
  if (IsIconic(w)) ShowWindow(w, SW_RESTORE);
  BringWindowToTop(w);
  SetForegroundWindow(popup);
}

std::deque<RawEvent>& Pending() {
  static std::deque<RawEvent> pending;
  return pending;
}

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
        if (Wnd m = MainWindow()) PostRaw(m, WM_QUITREQUEST, 0, 0, e.time);
        break;
      case EventKind::InstanceRequest: {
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
      default: break;
    }
  }
}

bool Matches(const Msg& m, Wnd filter) {
  if (!filter) return true;
  for (Wnd w = m.wnd; w;) {
    if (w == filter) return true;
    WindowRec* r = FindLocal(w);
    w = r ? r->parent : 0;
  }
  return false;
}

uint32_t& QuitTime() {
  static uint32_t t = 0;
  return t;
}

}  // namespace

WindowRec* FindLocal(Wnd w) {
  WindowRec* r = FindAny(w);
  return r && !r->remote ? r : nullptr;
}

backend::OsWindow OsWindowOf(Wnd w) {
  WindowRec* r = FindLocal(w);
  return r ? r->os : 0;
}

Wnd WindowOfOs(backend::OsWindow os) {
  if (!os) return 0;
  for (auto& [id, r] : S().windows)
    if (!r->remote && r->os == os) return id;
  return 0;
}

void InitWindowState() {
  Pending().clear();
  auto& s = S();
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
  if (!cls.name || !*cls.name || !cls.proc || core::FindClass(cls.name)) return false;
  core::ClassRec c;
  c.name = cls.name;
  c.style = cls.style;
  c.proc = cls.proc;
  S().classes.push_back(c);
  backend::Current().RegisterClass(c.name);
  return true;
}

bool UnregisterClass(const char* name) {
  auto& s = S();
  core::ClassRec* c = core::FindClass(name);
  if (!c) return false;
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
  if (parent) {
    WindowRec* p = FindLocal(parent);
    if (!p || p->destroying) return 0;
  } else if (style & WS_CHILD) {
    return 0;
  }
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
  rec->exStyle = exStyle;
  rec->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
  rec->title = title ? title : "";
  rec->proc = c->proc;
  rec->parent = parent;
  rec->idOrMenu = idOrMenu;
  rec->normalRect = {x, y, x + w, y + h};
  if (!parent) {
    backend::OsWindowDesc d;
    d.titleUtf8 = ToUtf8(rec->title);
    d.x = x, d.y = y, d.width = w, d.height = h;
    d.resizable = (style & WS_THICKFRAME) != 0;
    d.borderless = (style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION;
    rec->os = backend::Current().CreateWindow(d);
    if (!rec->os) return 0;
  }
  Wnd id = rec->id;
  s.windows[id] = std::move(rec);
  if (parent) {
    auto& kids = FindLocal(parent)->children;
    kids.insert(kids.begin(), id);
  } else {
    s.topLevels.insert(s.topLevels.begin(), id);
  }

  CreateStruct cs{param, GetInstance(), idOrMenu, parent, h, w, y, x, style, title ? title : "",
                  c->name.c_str(), exStyle};
  if (SendMessage(id, WM_CREATE, 0, reinterpret_cast<intptr_t>(&cs)) == -1) {
    DestroyWindow(id);
    return 0;
  }
  WindowRec* r = FindLocal(id);
  if (!r || r->destroying) return 0;
  if (style & WS_MINIMIZE) {
    r->state = ShowState::Minimized;
    r->style |= WS_MINIMIZE;
  } else if (style & WS_MAXIMIZE) {
    r->state = ShowState::Maximized;
    r->style |= WS_MAXIMIZE;
  }
  core::SendSize(id);
  if (!parent) core::Publish();
  if ((style & WS_VISIBLE) && FindLocal(id)) ShowWindow(id, SW_SHOW);
  return FindLocal(id) ? id : 0;
}

bool DestroyWindow(Wnd wnd) {
  auto& s = S();
  WindowRec* r = FindLocal(wnd);
  if (!r || r->destroying) return false;
  r->destroying = true;
  const bool top = r->parent == 0;
  if (top && s.active == wnd) core::LoseActivation(wnd);
  r = FindLocal(wnd);
  if (top && r->os && (r->style & WS_VISIBLE)) backend::Current().SetShowState(r->os, ShowState::Hidden, false);
  if (s.focus == wnd) {
    s.focus = 0;
    SendMessage(wnd, WM_KILLFOCUS, 0, 0);
  }
  SendMessage(wnd, WM_DESTROY, 0, 0);
  std::vector<Wnd> kids = FindLocal(wnd)->children;
  for (Wnd k : kids) DestroyWindow(k);

  r = FindLocal(wnd);
  if (std::vector<Wnd>* list = core::SiblingList(*r)) list->erase(std::remove(list->begin(), list->end(), wnd), list->end());
  auto& q = s.posted;
  q.erase(std::remove_if(q.begin(), q.end(), [wnd](const Msg& m) { return m.wnd == wnd; }), q.end());
  for (auto& [id, other] : s.windows)
    if (other->lastActivePopup == wnd) other->lastActivePopup = 0;
  backend::OsWindow os = r->os;
  s.windows.erase(wnd);
  if (os) backend::Current().DestroyWindow(os);
  if (top) core::Publish();
  return true;
}

bool IsWindow(Wnd wnd) { return core::FindAny(wnd) != nullptr; }

bool ShowWindow(Wnd wnd, int cmd) {
  if (WindowRec* remote = core::FindRemote(wnd)) {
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
      r->style &= ~WS_VISIBLE;
      if (r->os) backend::Current().SetShowState(r->os, ShowState::Hidden, false);
      if (s.active == wnd) core::LoseActivation(wnd);
      return true;
    }
    case SW_SHOWNORMAL: after = ShowState::Normal, activate = true; break;
    case SW_RESTORE:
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
  if (after == ShowState::Minimized && before != ShowState::Minimized)
    r->restoreToMaximized = before == ShowState::Maximized;
  r->state = after;
  r->style |= WS_VISIBLE;
  r->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
  if (after == ShowState::Minimized) r->style |= WS_MINIMIZE;
  if (after == ShowState::Maximized) r->style |= WS_MAXIMIZE;
  if (r->os) backend::Current().SetShowState(r->os, after, activate && after != ShowState::Minimized);
  else if (activate) core::MoveToTop(wnd);
  if (after != before) core::SendSize(wnd);
  return wasVisible;
}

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

bool GetWindowRect(Wnd wnd, Rect& out) {
  WindowRec* r = FindLocal(wnd);
  if (!r) return false;
  if (r->state == ShowState::Maximized) {
    Size c = core::ClientSize(*r);
    out = {0, 0, c.cx, c.cy};
  } else {
    out = r->normalRect;
  }
  return true;
}

bool GetClientRect(Wnd wnd, Rect& out) {
  WindowRec* r = FindLocal(wnd);
  if (!r) return false;
  Size c = core::ClientSize(*r);
  out = {0, 0, c.cx, c.cy};
  return true;
}

Wnd GetActiveWindow() { return S().active; }
Wnd GetForegroundWindow() { return S().active; }
Wnd GetFocus() { return S().focus; }

Wnd SetFocus(Wnd wnd) {
  auto& s = S();
  if (wnd && !FindLocal(wnd)) return 0;
  Wnd prev = s.focus;
  if (prev == wnd) return prev;
  s.focus = wnd;
  if (prev && FindLocal(prev)) SendMessage(prev, WM_KILLFOCUS, wnd, 0);
  if (wnd && FindLocal(wnd) && s.focus == wnd) SendMessage(wnd, WM_SETFOCUS, prev, 0);
  return prev;
}

bool SetForegroundWindow(Wnd wnd) {
  if (WindowRec* remote = core::FindRemote(wnd)) return backend::Current().SendToOther(remote->className, "raise");
  WindowRec* r = FindLocal(wnd);
  if (!r) return false;
  while (r->parent) r = FindLocal(r->parent);  // the top-level window holding it
  if (r->parent == 0 && r->os) backend::Current().Raise(r->os, true);
  core::MoveToTop(r->id);
  return true;
}

bool BringWindowToTop(Wnd wnd) {
  if (WindowRec* remote = core::FindRemote(wnd)) return backend::Current().SendToOther(remote->className, "raise");
  WindowRec* r = FindLocal(wnd);
  if (!r) return false;
  core::MoveToTop(wnd);
  if (r->parent == 0 && r->os) backend::Current().Raise(r->os, true);
  return true;
}

Wnd GetLastActivePopup(Wnd wnd) {
  if (core::FindRemote(wnd)) return wnd;
  WindowRec* r = FindLocal(wnd);
  if (!r) return 0;
  if (r->lastActivePopup && IsVisible(r->lastActivePopup)) return r->lastActivePopup;
  return wnd;
}

Wnd GetParent(Wnd wnd) {
  WindowRec* r = FindLocal(wnd);
  return r ? r->parent : 0;
}

Wnd GetTopWindow(Wnd parent) {
  if (!parent) return S().topLevels.empty() ? 0 : S().topLevels.front();
  WindowRec* p = FindLocal(parent);
  return p && !p->children.empty() ? p->children.front() : 0;
}

Wnd GetNextWindow(Wnd wnd) {
  WindowRec* r = FindLocal(wnd);
  if (!r) return 0;
  std::vector<Wnd>* list = core::SiblingList(*r);
  if (!list) return 0;
  auto it = std::find(list->begin(), list->end(), wnd);
  return (it == list->end() || it + 1 == list->end()) ? 0 : *(it + 1);
}

uint32_t GetStyle(Wnd wnd) {
  WindowRec* r = FindLocal(wnd);
  return r ? r->style : 0;
}

void SetStyle(Wnd wnd, uint32_t style) {
  if (WindowRec* r = FindLocal(wnd)) r->style = style;
}

bool SetWindowText(Wnd wnd, const char* text) {
  if (!FindLocal(wnd)) return false;
  return SendMessage(wnd, WM_SETTEXT, 0, reinterpret_cast<intptr_t>(text ? text : "")) != 0;
}

int GetWindowText(Wnd wnd, char* out, int size) {
  if (!out || size <= 0) return 0;
  out[0] = '\0';
  if (!FindLocal(wnd)) return 0;
  return static_cast<int>(SendMessage(wnd, WM_GETTEXT, static_cast<uintptr_t>(size), reinterpret_cast<intptr_t>(out)));
}

bool SetProp(Wnd wnd, const char* name, intptr_t value) {
  WindowRec* r = FindLocal(wnd);
  if (!r || !name) return false;
  for (auto& p : r->props)
    if (EqualNoCase1252(p.first, name)) {
      p.second = value;
      return true;
    }
  r->props.emplace_back(name, value);
  return true;
}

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

WndProc SetWindowProc(Wnd wnd, WndProc proc) {
  WindowRec* r = FindLocal(wnd);
  if (!r || !proc) return nullptr;
  WndProc old = r->proc;
  r->proc = proc;
  return old;
}

intptr_t CallWindowProc(WndProc proc, Wnd wnd, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return proc ? proc(wnd, message, wParam, lParam) : 0;
}

// ---- Queue ---------------------------------------------------------------------------
bool PeekMessage(Msg& msg, Wnd filter, bool remove) {
  core::PumpBackend();
  auto& s = S();
  for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
    if (!core::Matches(*it, filter)) continue;
    msg = *it;
    if (remove) s.posted.erase(it);
    s.messageTime = msg.time;
    return true;
  }
  if (s.quitPending) {
    msg = Msg{};
    msg.message = WM_QUIT;
    msg.wParam = static_cast<uintptr_t>(static_cast<intptr_t>(s.quitCode));
    msg.time = core::QuitTime();
    if (remove) s.quitPending = false;
    s.messageTime = msg.time;
    return true;
  }
  return false;
}

int GetMessage(Msg& msg, Wnd filter) {
  if (filter && !FindLocal(filter)) return -1;
  for (;;) {
    if (PeekMessage(msg, filter, true)) return msg.message == WM_QUIT ? 0 : 1;
    backend::Current().WaitForEvent();
  }
}

bool TranslateMessage(const Msg&) { return false; }

intptr_t DispatchMessage(const Msg& msg) {
  if (!msg.wnd || msg.message == WM_QUIT) return 0;
  WindowRec* r = FindLocal(msg.wnd);
  if (!r || !r->proc) return 0;
  return r->proc(msg.wnd, msg.message, msg.wParam, msg.lParam);
}

bool IsDialogMessage(Wnd, Msg&) { return false; }

bool PostMessage(Wnd wnd, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (wnd) {
    if (WindowRec* remote = core::FindRemote(wnd)) {
      if (message != WM_QUITREQUEST) return false;
      return backend::Current().SendToOther(remote->className, "quit");
    }
    if (!FindLocal(wnd)) return false;
  }
  core::PostRaw(wnd, message, wParam, lParam, TimeMs());
  return true;
}

intptr_t SendMessage(Wnd wnd, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  WindowRec* r = FindLocal(wnd);
  if (!r || !r->proc) return 0;
  return r->proc(wnd, message, wParam, lParam);
}

void PostQuitMessage(int code) {
  auto& s = S();
  s.quitPending = true;
  s.quitCode = code;
  core::QuitTime() = TimeMs();
}

uint32_t GetMessageTime() { return S().messageTime; }

intptr_t DefWindowProc(Wnd wnd, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  WindowRec* r = FindLocal(wnd);
  if (!r) return 0;
  switch (message) {
    case WM_SYSCOMMAND:
      switch (wParam & SC_MASK) {
        case SC_CLOSE: SendMessage(wnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(wnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(wnd, SW_SHOWMAXIMIZED); break;
        case SC_RESTORE: ShowWindow(wnd, SW_RESTORE); break;
        default: break;
      }
      return 0;
    case WM_CLOSE: DestroyWindow(wnd); return 0;
    case WM_SETTEXT: {
      r->title = lParam ? reinterpret_cast<const char*>(lParam) : "";
      if (r->os) {
        backend::Current().SetTitle(r->os, ToUtf8(r->title));
        core::Publish();
      }
      return 1;
    }
    case WM_GETTEXT: {
      if (!lParam || wParam == 0) return 0;
      size_t n = std::min(r->title.size(), static_cast<size_t>(wParam) - 1);
      std::memcpy(reinterpret_cast<char*>(lParam), r->title.data(), n);
      reinterpret_cast<char*>(lParam)[n] = '\0';
      return static_cast<intptr_t>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<intptr_t>(r->title.size());
    case WM_ACTIVATE:
      if (LoWord(wParam) != WA_INACTIVE && HiWord(wParam) == 0) SetFocus(wnd);
      return 0;
    case WM_NCACTIVATE: return 1;
    case WM_NCHITTEST: return HTCLIENT;
    default: return 0;
  }
}

// ---- Single instance -----------------------------------------------------------------
Wnd FindWindow(const char* className, const char* title) {
  auto& s = S();
  for (Wnd t : s.topLevels) {
    WindowRec* r = FindLocal(t);
    if (!r || r->destroying) continue;
    if (className && !EqualNoCase1252(r->className, className)) continue;
    if (title && !EqualNoCase1252(r->title, title)) continue;
    return t;
  }
  if (!className || !*className) return 0;
  std::string t = title ? title : "";
  if (!backend::Current().FindOther(className, title ? &t : nullptr)) return 0;
  std::string key = core::Fold(className);
  auto it = s.remoteByClass.find(key);
  if (it != s.remoteByClass.end() && core::FindRemote(it->second)) return it->second;
  auto rec = std::make_unique<WindowRec>();
  rec->id = s.nextWnd++;
  rec->remote = true;
  rec->className = className;
  Wnd id = rec->id;
  s.windows[id] = std::move(rec);
  s.remoteByClass[key] = id;
  return id;
}

// ---- Later in this phase -------------------------------------------------------------
bool IsChild(Wnd parent, Wnd wnd) {
  for (WindowRec* r = FindLocal(wnd); r && r->parent; r = FindLocal(r->parent))
    if (r->parent == parent) return true;
  return false;
}
bool EnableWindow(Wnd, bool) { return false; }
bool IsWindowEnabled(Wnd wnd) { return FindLocal(wnd) != nullptr; }
bool ClientToScreen(Wnd wnd, Point&) { return FindLocal(wnd) != nullptr; }
bool ScreenToClient(Wnd wnd, Point&) { return FindLocal(wnd) != nullptr; }
bool AdjustWindowRect(Rect&, uint32_t, bool) { return true; }
int GetSystemMetric(Metric m) {
  switch (m) {
    case Metric::ScreenWidth: return backend::Current().DesktopSize().cx;
    case Metric::ScreenHeight: return backend::Current().DesktopSize().cy;
    case Metric::DoubleClickWidth:
    case Metric::DoubleClickHeight: return 4;
    case Metric::DoubleClickTime: return 500;
    default: return 0;
  }
}
bool SetWindowPos(Wnd, Wnd, int32_t, int32_t, int32_t, int32_t, uint32_t) { return false; }
bool MoveWindow(Wnd, int32_t, int32_t, int32_t, int32_t, bool) { return false; }
bool GetRestoreRect(Wnd wnd, Rect& out) { return GetWindowRect(wnd, out); }
bool SetRestoreRect(Wnd, const Rect&) { return false; }
Wnd GetWindow(Wnd, WindowRel) { return 0; }
Wnd ChildWindowFromPointEx(Wnd, Point, uint32_t) { return 0; }
uintptr_t GetWindowId(Wnd wnd) {
  WindowRec* r = FindLocal(wnd);
  return r ? r->idOrMenu : 0;
}
int GetClassName(Wnd, char* out, int size) {
  if (out && size > 0) out[0] = 0;
  return 0;
}
WndProc GetWindowProc(Wnd wnd) {
  WindowRec* r = FindLocal(wnd);
  return r ? r->proc : nullptr;
}
uint16_t AddAtom(const char*) { return 0; }
uint16_t FindAtom(const char*) { return 0; }
const char* GetAtomName(uint16_t) { return ""; }
bool SetScrollRange(Wnd, int, int, int, bool) { return true; }
bool GetScrollRange(Wnd, int, int& min, int& max) {
  min = max = 0;
  return true;
}
int SetScrollPos(Wnd, int, int, bool) { return 0; }
int GetScrollPos(Wnd, int) { return 0; }

}  // namespace pf
