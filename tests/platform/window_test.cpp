// Child windows, geometry and metrics, the move protocol, z-order, hit testing,
// painting and WM_PAINT, scroll information and atoms, on the headless back end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pf/gdi.h"
#include "pf/headless.h"
#include "pf/input.h"
#include "pf/window.h"

namespace {

// One message as Proc received it. The window is kept because parent, children and popups share
// this procedure and the tests tell them apart by it.
struct Seen {
  pf::Wnd wnd;
  uint32_t message;
  uintptr_t wParam;
};
std::vector<Seen> g_seen;

// What the tests' procedures do beyond recording.
pf::Rect g_forced{};  // non-empty: WM_WINDOWPOSCHANGING puts the window there
// Makes Proc send any child window to the bottom whenever its position is about to change.
bool g_forceBottom = false;
// INT32_MIN in x means that Proc leaves the maximised position alone.
pf::Point g_maxPosition{INT32_MIN, 0};
// Makes Proc swallow WM_PAINT, so the default handling does not validate the update area.
bool g_paintWithoutValidating = false;

// Records, then applies whichever overrides the test has switched on, then falls through to the
// default handling. The four messages filtered out would only clutter the exact lists that tests
// compare.
intptr_t Proc(pf::Wnd w, uint32_t m, uintptr_t wp, intptr_t lp) {
  if (m != pf::WM_NULL && m != pf::WM_CREATE && m != pf::WM_SETTEXT && m != pf::WM_GETTEXT)
    g_seen.push_back({w, m, wp});
  // Applies to windows without a parent only. The test for an empty rectangle looks at the width
  // alone.
  if (m == pf::WM_WINDOWPOSCHANGING && pf::GetParent(w) == 0 && g_forced.right > g_forced.left) {
    auto* pos = reinterpret_cast<pf::WindowPos*>(lp);
    pos->x = g_forced.left, pos->y = g_forced.top;
    pos->cx = g_forced.right - g_forced.left, pos->cy = g_forced.bottom - g_forced.top;
    // With these flags still set the position and size written above would be ignored, for
    // instance when the request was a pure move.
    pos->flags &= ~(pf::SWP_NOMOVE | pf::SWP_NOSIZE);
  }
  if (m == pf::WM_WINDOWPOSCHANGING && g_forceBottom && pf::GetParent(w) != 0) {
    auto* pos = reinterpret_cast<pf::WindowPos*>(lp);
    pos->insertAfter = pf::HWND_BOTTOM;
    // Cleared for the same reason: a request that does not touch the z-order would otherwise
    // ignore insertAfter.
    pos->flags &= ~pf::SWP_NOZORDER;
  }
  if (m == pf::WM_GETMINMAXINFO && g_maxPosition.x != INT32_MIN)
    reinterpret_cast<pf::MinMaxInfo*>(lp)->maxPosition = g_maxPosition;
  if (m == pf::WM_PAINT && g_paintWithoutValidating) return 0;
  return pf::DefWindowProc(w, m, wp, lp);
}

// SetUp starts each test on the default desktop. A test that needs other frame metrics calls Start
// again before creating its windows.
class Windows : public ::testing::Test {
 protected:
  void SetUp() override { Start({}); }
  // Puts back each override as well as the layer, since those are globals and would leak from one
  // test into the next.
  void Start(const pf::headless::Desktop& d) {
    pf::headless::Reset(d);
    g_seen.clear();
    g_forced = {};
    g_forceBottom = false;
    g_maxPosition = {INT32_MIN, 0};
    g_paintWithoutValidating = false;
    pf::WndClass c;
    c.proc = Proc;
    c.name = "Blimbles";
    c.style = pf::CS_DBLCLKS;
    c.brush = pf::gdi::GetStockObject(pf::gdi::Stock::GrayBrush);
    ASSERT_TRUE(pf::RegisterClass(c));
  }
  static pf::Wnd Top(uint32_t style = pf::WS_VISIBLE | pf::WS_CAPTION | pf::WS_THICKFRAME, int x = 100, int y = 50,
                     int w = 400, int h = 300) {
    return pf::CreateWindowEx(0, "Blimbles", "Main", style, x, y, w, h, 0, 0, nullptr);
  }
  // WS_CHILD is added here, so passing 0 as the style gives a hidden child.
  static pf::Wnd Child(pf::Wnd parent, int x, int y, int w, int h, uint32_t style = pf::WS_VISIBLE) {
    return pf::CreateWindowEx(0, "Blimbles", "", pf::WS_CHILD | style, x, y, w, h, parent, 0, nullptr);
  }
  static void Pump() {
    pf::Msg m;
    while (pf::PeekMessage(m, 0, true)) {
      pf::TranslateMessage(m);
      pf::DispatchMessage(m);
    }
  }
  // Picks out one window's messages in the order they arrived, so a test can compare an exact
  // sequence even when other windows were active.
  static std::vector<uint32_t> MessagesOf(pf::Wnd w) {
    std::vector<uint32_t> out;
    for (const Seen& s : g_seen)
      if (s.wnd == w) out.push_back(s.message);
    return out;
  }
};

TEST_F(Windows, PaintComesOnlyAfterPostedMessagesAndTheQuit) {
  pf::Wnd w = Top();
  Pump();
  // Invalidated before anything is posted, yet the paint must come last: WM_PAINT is made up when
  // the queue holds nothing else and does not keep a place in it.
  pf::InvalidateRect(w, nullptr, false);
  pf::PostMessage(w, pf::WM_USER, 0, 0);
  pf::PostMessage(w, pf::WM_USER + 1, 0, 0);
  pf::PostQuitMessage(0);
  std::vector<uint32_t> order;
  pf::Msg m;
  while (pf::PeekMessage(m, 0, true)) {
    order.push_back(m.message);
    // Dispatching is what ends the loop: the default paint handling validates the window, so no
    // further WM_PAINT is due.
    pf::DispatchMessage(m);
  }
  EXPECT_EQ(order, (std::vector<uint32_t>{pf::WM_USER, pf::WM_USER + 1, pf::WM_QUIT, pf::WM_PAINT}));
  pf::Rect u;
  EXPECT_FALSE(pf::GetUpdateRect(w, &u));  // DefWindowProc validated
}

TEST_F(Windows, PaintOfParentBeforeChildOnlyForVisibleWindows) {
  pf::Wnd w = Top();
  pf::Wnd child = Child(w, 10, 10, 50, 50);
  pf::Wnd hidden = Child(w, 70, 10, 50, 50, 0);
  Pump();
  g_seen.clear();
  // Both visible windows get an update area in one call, and the order of their paints is then the
  // layer's choice: parent first. The hidden child is invalidated separately and must still get no
  // paint.
  pf::RedrawWindow(w, nullptr, pf::RDW_INVALIDATE | pf::RDW_ALLCHILDREN);
  pf::InvalidateRect(hidden, nullptr, true);
  pf::Msg m;
  std::vector<pf::Wnd> painted;
  while (pf::PeekMessage(m, 0, true)) {
    if (m.message == pf::WM_PAINT) painted.push_back(m.wnd);
    pf::DispatchMessage(m);
  }
  EXPECT_EQ(painted, (std::vector<pf::Wnd>{w, child}));
}

TEST_F(Windows, AQueueEmptiedWithoutDispatchingEnds) {
  pf::Wnd w = Top();
  g_paintWithoutValidating = true;
  pf::Msg m;
  int paints = 0;
  // Nothing is dispatched, so the area stays invalid throughout. The loop can end only because the
  // same paint is not offered a second time until the program has waited.
  while (pf::PeekMessage(m, 0, true))
    if (m.message == pf::WM_PAINT) ++paints;
  EXPECT_EQ(paints, 1);
  pf::IdleUntil(pf::TimeMs() + 10);  // after a wait it is offered again
  ASSERT_TRUE(pf::PeekMessage(m, w, true));
  EXPECT_EQ(m.message, pf::WM_PAINT);
}

TEST_F(Windows, EraseAndPaintAreas) {
  pf::Wnd w = Top();
  Pump();
  g_seen.clear();
  pf::Rect a{10, 10, 20, 20}, b{50, 40, 60, 45};
  pf::InvalidateRect(w, &a, false);
  // Erasing is asked for with the second area only, yet that is enough for the next BeginPaint to
  // erase.
  pf::InvalidateRect(w, &b, true);
  pf::Rect u;
  ASSERT_TRUE(pf::GetUpdateRect(w, &u));
  EXPECT_EQ(u.left, 10);
  // (10, 10, 20, 20) and (50, 40, 60, 45) join to (10, 10, 60, 45).
  EXPECT_EQ(u.bottom, 45);  // the union's bounding box
  pf::PaintInfo info;
  // Called directly, not from a WM_PAINT handler, which is why the record below holds
  // WM_ERASEBKGND alone.
  pf::Dc dc = pf::BeginPaint(w, info);
  EXPECT_NE(dc, 0u);
  EXPECT_FALSE(info.erase);  // the class brush erased
  EXPECT_EQ(info.paint.right, 60);
  pf::EndPaint(w, info);
  EXPECT_EQ(MessagesOf(w), (std::vector<uint32_t>{pf::WM_ERASEBKGND}));
  EXPECT_FALSE(pf::GetUpdateRect(w, nullptr));
  pf::headless::Image img = pf::headless::Snapshot(w);
  EXPECT_EQ(img.At(55, 42), 0x808080u);  // gray class brush inside the area
  EXPECT_EQ(img.At(100, 100), 0x808080u);  // the first paint (showing) erased it all
  // A covering ValidateRect takes the area off; a partial one leaves its bounding box.
  pf::InvalidateRect(w, &a, false);
  pf::Rect half{0, 0, 15, 100};
  pf::ValidateRect(w, &half);
  ASSERT_TRUE(pf::GetUpdateRect(w, &u));
  // The area spans x 10 to 20 and the validated part reaches 15 over its full height, so 15 to 20
  // is left.
  EXPECT_EQ(u.left, 15);
  pf::ValidateRect(w, nullptr);
  EXPECT_FALSE(pf::GetUpdateRect(w, nullptr));
}

TEST_F(Windows, RedrawWindowFlags) {
  pf::Wnd w = Top(pf::WS_VISIBLE | pf::WS_CLIPCHILDREN);
  pf::Wnd child = Child(w, 10, 10, 50, 50);
  Pump();
  g_seen.clear();
  // WS_CLIPCHILDREN: the children are left out unless asked for.
  pf::InvalidateRect(w, nullptr, false);
  EXPECT_FALSE(pf::GetUpdateRect(child, nullptr));
  // RDW_UPDATENOW paints inside the call, so the messages are on record without any pumping.
  pf::RedrawWindow(w, nullptr, pf::RDW_INVALIDATE | pf::RDW_ERASE | pf::RDW_ALLCHILDREN | pf::RDW_UPDATENOW);
  // The erase follows the paint because BeginPaint sends it while WM_PAINT is being handled.
  EXPECT_EQ(MessagesOf(w), (std::vector<uint32_t>{pf::WM_PAINT, pf::WM_ERASEBKGND}));
  EXPECT_EQ(MessagesOf(child), (std::vector<uint32_t>{pf::WM_PAINT, pf::WM_ERASEBKGND}));
  EXPECT_FALSE(pf::GetUpdateRect(child, nullptr));
  g_seen.clear();
  // No erase is requested here, so the update that follows consists of WM_PAINT alone.
  pf::InvalidateRect(w, nullptr, false);
  EXPECT_TRUE(pf::UpdateWindow(w));
  EXPECT_EQ(MessagesOf(w), (std::vector<uint32_t>{pf::WM_PAINT}));
  pf::RedrawWindow(w, nullptr, pf::RDW_INVALIDATE | pf::RDW_ALLCHILDREN);
  pf::RedrawWindow(w, nullptr, pf::RDW_VALIDATE | pf::RDW_ALLCHILDREN);
  EXPECT_FALSE(pf::GetUpdateRect(child, nullptr));
  // Without WS_CLIPCHILDREN a parent's area takes the children under it along.
  pf::Wnd plain = Top();
  pf::Wnd inner = Child(plain, 100, 100, 20, 20);
  Pump();
  pf::Rect corner{0, 0, 105, 105};
  pf::InvalidateRect(plain, &corner, false);
  pf::Rect u;
  ASSERT_TRUE(pf::GetUpdateRect(inner, &u));
  // The child starts at (100, 100) and the area ends at 105, so a 5 by 5 corner is hit, given in
  // the child's own coordinates.
  EXPECT_EQ(u.right, 5);
  EXPECT_EQ(u.bottom, 5);
}

TEST_F(Windows, ChildGeometryAndScreenCoordinates) {
  pf::Wnd w = Top(pf::WS_VISIBLE, 100, 50, 400, 300);
  pf::Wnd child = Child(w, 20, 30, 200, 100);
  pf::Wnd inner = Child(child, 5, 6, 10, 10);
  struct Case {
    pf::Wnd wnd;
    pf::Point client, screen;
  } cases[] = {
      {w, {0, 0}, {100, 50}},
      {child, {0, 0}, {120, 80}},
      {inner, {1, 2}, {126, 88}},
      {inner, {-30, -40}, {95, 46}},  // signed, outside the window
  };
  // Each point goes to the screen and back. For the inner window the offsets add up: x is 100 + 20
  // + 5 + 1 = 126 and y is 50 + 30 + 6 + 2 = 88.
  for (const Case& c : cases) {
    pf::Point p = c.client;
    ASSERT_TRUE(pf::ClientToScreen(c.wnd, p));
    EXPECT_EQ(p.x, c.screen.x);
    EXPECT_EQ(p.y, c.screen.y);
    ASSERT_TRUE(pf::ScreenToClient(c.wnd, p));
    EXPECT_EQ(p.x, c.client.x);
    EXPECT_EQ(p.y, c.client.y);
  }
  pf::Rect r;
  ASSERT_TRUE(pf::GetWindowRect(child, r));  // parent client coordinates
  // 20 is the offset within the parent, not the screen position 120; the bottom is 30 + 100.
  EXPECT_EQ(r.left, 20);
  EXPECT_EQ(r.bottom, 130);
  ASSERT_TRUE(pf::GetClientRect(child, r));
  EXPECT_EQ(r.right, 200);
  EXPECT_TRUE(pf::IsChild(w, inner));
  EXPECT_FALSE(pf::IsChild(inner, w));
  EXPECT_EQ(pf::GetParent(inner), child);
}

TEST_F(Windows, FrameMetricsAndAdjustWindowRect) {
  // Zero metrics (the SDL desktop): the window rectangle is the client rectangle.
  pf::Rect r{10, 20, 810, 620};
  ASSERT_TRUE(pf::AdjustWindowRect(r, 0xCF0000, false));
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.bottom, 620);

  pf::headless::Desktop d;
  // As the cases below show, these give a sizing frame of 4, a dialog frame of 3, a border of 1, a
  // caption of 18 and a menu of 19.
  d.metrics = {4, 4, 3, 3, 1, 1, 18, 19};
  Start(d);
  EXPECT_EQ(pf::GetSystemMetric(pf::Metric::FrameWidth), 4);
  EXPECT_EQ(pf::GetSystemMetric(pf::Metric::CaptionHeight), 18);
  EXPECT_EQ(pf::GetSystemMetric(pf::Metric::ScreenWidth), 1024);
  struct Case {
    uint32_t style;
    bool menu;
    pf::Rect grown;  // of (100, 100, 200, 200)
  } cases[] = {
      {0, false, {100, 100, 200, 200}},
      {pf::WS_BORDER, false, {99, 99, 201, 201}},
      {pf::WS_DLGFRAME, false, {97, 97, 203, 203}},
      {pf::WS_CAPTION, false, {97, 79, 203, 203}},          // caption plus a dialog frame
      {pf::WS_CAPTION | pf::WS_THICKFRAME, false, {96, 78, 204, 204}},
      {pf::WS_CAPTION | pf::WS_THICKFRAME, true, {96, 59, 204, 204}},
  };
  // A caption with a dialog frame puts the top at 100 - 3 - 18 = 79. With a sizing frame it is 100
  // - 4 - 18 = 78, and a menu takes off another 19 to give 59.
  for (const Case& c : cases) {
    pf::Rect g{100, 100, 200, 200};
    pf::AdjustWindowRect(g, c.style, c.menu);
    EXPECT_EQ(g.left, c.grown.left) << std::hex << c.style;
    EXPECT_EQ(g.top, c.grown.top) << std::hex << c.style;
    EXPECT_EQ(g.right, c.grown.right) << std::hex << c.style;
    EXPECT_EQ(g.bottom, c.grown.bottom) << std::hex << c.style;
  }
  // The window rectangle given is honoured; the client area lies inside it.
  pf::Wnd w = Top(pf::WS_VISIBLE | pf::WS_CAPTION | pf::WS_THICKFRAME, 96, 78, 108, 126);
  pf::Rect c;
  pf::GetClientRect(w, c);
  // 108 less two frames of 4 is 100 wide; 126 less two frames and the caption of 18 is 100 high.
  EXPECT_EQ(c.right, 100);
  EXPECT_EQ(c.bottom, 100);
  pf::Point o{0, 0};
  pf::ClientToScreen(w, o);
  EXPECT_EQ(o.x, 100);
  EXPECT_EQ(o.y, 100);
  EXPECT_EQ(pf::headless::OsWindow(w).rect.left, 100);  // the OS window is the client area
}

TEST_F(Windows, HitTestingFollowsTheFrame) {
  pf::headless::Desktop d;
  d.metrics = {4, 4, 3, 3, 1, 1, 18, 19};
  Start(d);
  // Client area (100, 100) - (200, 200) on the screen.
  pf::Wnd sizing = Top(pf::WS_VISIBLE | pf::WS_CAPTION | pf::WS_SYSMENU | pf::WS_THICKFRAME, 96, 78, 108, 126);
  // Without a sizing frame the dialog frame of 3 counts: 297 + 3 = 300 across and 279 + 3 + 18 =
  // 300 down.
  pf::Wnd fixed = Top(pf::WS_VISIBLE | pf::WS_CAPTION, 297, 279, 106, 124);  // client (300, 300)
  // Points are in screen coordinates. The sizing window's frame covers 96 to 100 on the left and
  // 200 to 204 on the right. The same spot near the right end of the caption is a close button
  // only with WS_SYSMENU, and a frame that cannot size reports HTBORDER.
  struct Case {
    pf::Wnd wnd;
    int x, y;
    intptr_t hit;
  } cases[] = {
      {sizing, 150, 150, pf::HTCLIENT},  {sizing, 150, 90, pf::HTCAPTION},  {sizing, 195, 90, pf::HTCLOSE},
      {sizing, 97, 150, pf::HTLEFT},     {sizing, 202, 150, pf::HTRIGHT},   {sizing, 150, 202, pf::HTBOTTOM},
      {sizing, 150, 79, pf::HTTOP},      {sizing, 96, 79, pf::HTTOPLEFT},   {sizing, 203, 203, pf::HTBOTTOMRIGHT},
      {sizing, 50, 50, pf::HTNOWHERE},   {fixed, 298, 350, pf::HTBORDER},   {fixed, 395, 290, pf::HTCAPTION},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pf::SendMessage(c.wnd, pf::WM_NCHITTEST, 0, pf::MakeLParam(c.x, c.y)), c.hit) << c.x << "," << c.y;
}

TEST_F(Windows, ChildWindowFromPointSkipsInvisibleChildren) {
  pf::Wnd w = Top();
  pf::Wnd under = Child(w, 0, 0, 100, 100);
  // Created after the visible child and so above it at (10, 10); whether it is found depends on
  // the skip flag alone.
  pf::Wnd hiddenOnTop = Child(w, 0, 0, 50, 50, 0);
  pf::Wnd disabled = Child(w, 200, 0, 50, 50, pf::WS_VISIBLE | pf::WS_DISABLED);
  // Points are in the parent's client coordinates. A point that hits no eligible child gives the
  // parent itself, and one outside its client area gives 0. The area is 400 wide, so x = 400 is
  // already outside.
  struct Case {
    pf::Point p;
    uint32_t skip;
    pf::Wnd expected;
  } cases[] = {
      {{10, 10}, pf::CWP_SKIPINVISIBLE, under},   {{10, 10}, pf::CWP_ALL, hiddenOnTop},
      {{150, 10}, pf::CWP_SKIPINVISIBLE, w},      {{-1, 10}, pf::CWP_SKIPINVISIBLE, 0},
      {{210, 10}, pf::CWP_SKIPDISABLED, w},       {{210, 10}, pf::CWP_SKIPINVISIBLE, disabled},
      {{400, 10}, pf::CWP_ALL, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(pf::ChildWindowFromPointEx(w, c.p, c.skip), c.expected) << c.p.x;
}

TEST_F(Windows, SetWindowPosProtocolAndZOrder) {
  pf::Wnd w = Top();
  pf::Wnd a = Child(w, 0, 0, 10, 10);
  pf::Wnd b = Child(w, 0, 0, 10, 10);
  pf::Wnd c = Child(w, 0, 0, 10, 10);
  // From top to bottom the order is now c, b, a.
  EXPECT_EQ(pf::GetWindow(a, pf::WindowRel::First), c);  // new windows go on top
  g_seen.clear();
  ASSERT_TRUE(pf::SetWindowPos(c, pf::HWND_BOTTOM, 5, 6, 20, 30, pf::SWP_NOACTIVATE));
  // The exact order is part of the contract: the request can be altered in the first message, and
  // size and move are reported after the change is made.
  EXPECT_EQ(MessagesOf(c), (std::vector<uint32_t>{pf::WM_WINDOWPOSCHANGING, pf::WM_WINDOWPOSCHANGED, pf::WM_SIZE,
                                                  pf::WM_MOVE}));
  EXPECT_EQ(pf::GetWindow(a, pf::WindowRel::Last), c);
  // The order is now b, a, c.
  EXPECT_EQ(pf::GetWindow(c, pf::WindowRel::Previous), a);
  // The zeros are placeholders that the flags make the call ignore. Afterwards the order is b, c,
  // a.
  pf::SetWindowPos(c, b, 0, 0, 0, 0, pf::SWP_NOMOVE | pf::SWP_NOSIZE | pf::SWP_NOACTIVATE);  // just below b
  EXPECT_EQ(pf::GetTopWindow(w), b);
  EXPECT_EQ(pf::GetNextWindow(b), c);
  pf::Rect r;
  pf::GetWindowRect(c, r);
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.bottom, 36);  // NOMOVE / NOSIZE kept the rectangle
  // A procedure may move the window in the z-order (the view behind its siblings).
  g_forceBottom = true;
  // MoveWindow asks for no change of z-order; the move to the bottom comes wholly from Proc
  // rewriting the request.
  pf::MoveWindow(b, 1, 1, 10, 10, true);
  EXPECT_EQ(pf::GetWindow(b, pf::WindowRel::Last), b);
  g_forceBottom = false;
  // Without SWP_NOACTIVATE a child hears WM_CHILDACTIVATE.
  g_seen.clear();
  // SWP_NOZORDER makes the insert-after argument of 0 irrelevant, and the missing SWP_NOACTIVATE
  // is what is under test.
  pf::SetWindowPos(a, 0, 2, 2, 0, 0, pf::SWP_NOSIZE | pf::SWP_NOZORDER);
  auto seen = MessagesOf(a);
  EXPECT_NE(std::find(seen.begin(), seen.end(), pf::WM_CHILDACTIVATE), seen.end());
}

TEST_F(Windows, MovingAChildRepaintsWhatItUncovered) {
  pf::Wnd w = Top(pf::WS_VISIBLE | pf::WS_CLIPCHILDREN);
  pf::Wnd child = Child(w, 10, 10, 50, 50);
  Pump();
  pf::MoveWindow(child, 200, 10, 50, 50, true);
  pf::Rect u;
  ASSERT_TRUE(pf::GetUpdateRect(w, &u));
  // Only the strip the child left, x 10 to 60, is invalid in the parent. Its new place at 200 is
  // not included, since WS_CLIPCHILDREN leaves out what children cover.
  EXPECT_EQ(u.left, 10);
  EXPECT_EQ(u.right, 60);
  EXPECT_TRUE(pf::GetUpdateRect(child, nullptr));
  // Both update areas have to be painted away first, or the check after the next move would find
  // the old ones.
  Pump();
  pf::MoveWindow(child, 100, 10, 50, 50, false);  // no repaint asked
  EXPECT_FALSE(pf::GetUpdateRect(w, nullptr));
  pf::DestroyWindow(child);
  ASSERT_TRUE(pf::GetUpdateRect(w, &u));
  // Destroying the child uncovers its last place, which starts at 100. The strip at 200 skipped by
  // the move without repaint stays out of the area.
  EXPECT_EQ(u.left, 100);
}

TEST_F(Windows, ProcedureRewritingTheRectangleWinsOverAUserResize) {
  pf::Wnd w = Top(pf::WS_VISIBLE | pf::WS_CAPTION | pf::WS_THICKFRAME, 100, 50, 400, 300);
  Pump();
  // The same rectangle the window already has, so whatever the user does must be undone.
  g_forced = {100, 50, 500, 350};
  pf::headless::UserResize(w, 640, 480);
  pf::headless::UserMove(w, 300, 200, 1);
  // The move was scheduled 1 ms ahead, so the clock has to go on before the pump can deliver it.
  pf::headless::Advance(1);
  Pump();
  pf::Rect r;
  pf::GetWindowRect(w, r);
  EXPECT_EQ(r.right - r.left, 400);
  EXPECT_EQ(r.left, 100);
  pf::headless::OsWindowInfo os = pf::headless::OsWindow(w);  // put back
  // The layer's own rectangle is not enough: the OS window had already been changed by the user
  // and must be moved back to agree with it.
  EXPECT_EQ(os.rect.left, 100);
  EXPECT_EQ(os.rect.right - os.rect.left, 400);
  EXPECT_EQ(os.rect.bottom - os.rect.top, 300);
  // Without the rewrite the user's size is taken, within the tracking sizes.
  g_forced = {};
  g_seen.clear();
  pf::headless::UserResize(w, 640, 480);
  Pump();
  pf::GetClientRect(w, r);
  // The default desktop has no frame, so the client width equals the width the user chose.
  EXPECT_EQ(r.right, 640);
  auto seen = MessagesOf(w);
  ASSERT_GE(seen.size(), 3u);
  // The size limits are asked for first, so the position proposed in the next message can already
  // respect them.
  EXPECT_EQ(seen[0], pf::WM_GETMINMAXINFO);
  EXPECT_EQ(seen[1], pf::WM_WINDOWPOSCHANGING);
  EXPECT_NE(std::find(seen.begin(), seen.end(), pf::WM_SIZE), seen.end());
}

TEST_F(Windows, MaximisedRectangleAndRestoreRectangle) {
  pf::Wnd w = Top(pf::WS_VISIBLE | pf::WS_CAPTION | pf::WS_THICKFRAME, 100, 50, 400, 300);
  // Proc writes this position into the reply to WM_GETMINMAXINFO and leaves the size fields alone,
  // so the size stays at its default.
  g_maxPosition = {-4, -20};  // the caption above the screen
  g_seen.clear();
  pf::ShowWindow(w, pf::SW_SHOWMAXIMIZED);
  pf::Rect r;
  pf::GetWindowRect(w, r);
  EXPECT_EQ(r.left, -4);
  EXPECT_EQ(r.top, -20);
  EXPECT_EQ(r.right - r.left, 1024);  // the default maximised size: the screen (zero frame)
  auto seen = MessagesOf(w);
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(seen[0], pf::WM_GETMINMAXINFO);
  EXPECT_EQ(seen[1], pf::WM_WINDOWPOSCHANGING);
  // While maximised the window still remembers its former place, separately from its current
  // rectangle.
  ASSERT_TRUE(pf::GetRestoreRect(w, r));
  EXPECT_EQ(r.left, 100);
  pf::Rect again{30, 40, 330, 240};
  // Changes only where a later restore will go; the window stays maximised until SW_RESTORE below
  // uses the new rectangle.
  ASSERT_TRUE(pf::SetRestoreRect(w, again));
  EXPECT_TRUE(pf::IsZoomed(w));
  pf::ShowWindow(w, pf::SW_RESTORE);
  pf::GetWindowRect(w, r);
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.bottom, 240);
}

TEST_F(Windows, TheLayerDragsAWindowByItsCaption) {
  pf::headless::Desktop d;
  d.metrics = {4, 4, 3, 3, 1, 1, 18, 19};
  Start(d);
  // Placed at the screen origin with no caption, so its client coordinates, used for the mouse
  // below, are also screen coordinates.
  pf::Wnd w = Top(pf::WS_VISIBLE, 0, 0, 600, 400);
  // A child with its own caption. With a dialog frame of 3 and a caption of 18, the strip to grab
  // runs from y 103 to 121, so the press at (150, 110) lands on it.
  pf::Wnd popup = pf::CreateWindowEx(0, "Blimbles", "Pop", pf::WS_CHILD | pf::WS_VISIBLE | pf::WS_CAPTION, 100, 100,
                                     106, 124, w, 0, nullptr);
  Pump();
  pf::headless::MouseMove(w, 150, 110);  // on the caption
  pf::headless::MouseButton(pf::headless::Button::Left, true);
  Pump();  // the press starts the drag when it is handled
  // The pointer moves by (20, 30) from the press, which takes the window from (100, 100) to (120,
  // 130).
  pf::headless::MouseMove(w, 170, 140);
  pf::headless::MouseButton(pf::headless::Button::Left, false);
  Pump();
  pf::headless::MouseMove(w, 300, 300);  // after the release: no more moving
  Pump();
  pf::Rect r;
  pf::GetWindowRect(popup, r);
  EXPECT_EQ(r.left, 120);
  EXPECT_EQ(r.top, 130);
  auto seen = MessagesOf(popup);
  EXPECT_NE(std::find(seen.begin(), seen.end(), pf::WM_NCLBUTTONDOWN), seen.end());
}

TEST_F(Windows, ClassesTextsAtomsAndScrollInformation) {
  // No class named Edit is registered, so creation fails with 0. The "static" class below is
  // available without registration.
  EXPECT_EQ(pf::CreateWindowEx(0, "Edit", "", pf::WS_CHILD, 0, 0, 10, 10, Top(), 0, nullptr), 0u);
  pf::Wnd w = Top();
  // For a child window the menu argument, here 7, serves as its id.
  pf::Wnd stub = pf::CreateWindowEx(0, "static", "", pf::WS_CHILD, 0, 0, 1, 1, w, 7, nullptr);
  ASSERT_NE(stub, 0u);
  char name[16];
  // The name is looked up without regard to case and comes back in the class's own spelling; the
  // length of 6 leaves out the terminator.
  EXPECT_EQ(pf::GetClassName(stub, name, sizeof name), 6);
  EXPECT_STREQ(name, "STATIC");
  EXPECT_EQ(pf::GetWindowId(stub), 7u);

  uint16_t atom = pf::AddAtom("WinControlClass");
  EXPECT_NE(atom, 0);
  // Atoms ignore case too, so this adds nothing new, and the name keeps the spelling it was first
  // added with.
  EXPECT_EQ(pf::AddAtom("WINCONTROLCLASS"), atom);
  EXPECT_EQ(pf::FindAtom("wincontrolclass"), atom);
  EXPECT_STREQ(pf::GetAtomName(atom), "WinControlClass");
  EXPECT_EQ(pf::FindAtom("Other"), 0);

  EXPECT_TRUE(pf::SetScrollRange(w, pf::SB_HORZ, 0, 200, false));
  // The result is the previous position, 0, not the new one; 500 is then clamped to the top of the
  // range.
  EXPECT_EQ(pf::SetScrollPos(w, pf::SB_HORZ, 500, true), 0);
  EXPECT_EQ(pf::GetScrollPos(w, pf::SB_HORZ), 200);  // clamped
  // Shrinking the range must also pull in the position, which was at 200.
  pf::SetScrollRange(w, pf::SB_HORZ, 0, 0, false);
  EXPECT_EQ(pf::GetScrollPos(w, pf::SB_HORZ), 0);
  int mn = -1, mx = -1;
  EXPECT_TRUE(pf::GetScrollRange(w, pf::SB_VERT, mn, mx));
  EXPECT_EQ(mx, 0);
  EXPECT_FALSE(pf::SetScrollRange(w, 5, 0, 1, false));
}

TEST_F(Windows, OwnedPopupsAreTopLevelAndGoFirst) {
  pf::Wnd w = Top();
  // WS_POPUP instead of WS_CHILD makes the parent argument an owner: GetParent reports it, but the
  // popup is no child and has an OS window of its own.
  pf::Wnd popup = pf::CreateWindowEx(0, "Blimbles", "Pop", pf::WS_POPUP | pf::WS_VISIBLE, 10, 10, 50, 50, w, 0, nullptr);
  ASSERT_NE(popup, 0u);
  EXPECT_EQ(pf::GetParent(popup), w);  // its owner
  EXPECT_FALSE(pf::IsChild(w, popup));
  EXPECT_NE(pf::headless::OsWindow(popup).state, pf::headless::OsState::None);
  g_seen.clear();
  pf::DestroyWindow(w);
  ASSERT_GE(g_seen.size(), 2u);
  std::vector<pf::Wnd> destroyed;
  for (const Seen& s : g_seen)
    if (s.message == pf::WM_DESTROY) destroyed.push_back(s.wnd);
  // The owned popup must be gone before its owner, so its procedure can still use the owner while
  // handling WM_DESTROY.
  EXPECT_EQ(destroyed, (std::vector<pf::Wnd>{popup, w}));
}

}  // namespace
