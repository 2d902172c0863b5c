// The window shell on the headless back end: creating the main window and
// children, the default procedures (quit on destroy, scrolling, pausing sound on
// deactivation, painting, the private messages), message boxes, and a click
// going through real messages to a hotspot.
#include "engine/core/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/hooks.h"
#include "pf/dialog.h"
#include "tests/engine/core/shell_fixture.h"
#include "tests/engine/core/trace_capture.h"

namespace {

using pf::headless::Button;

std::vector<std::string> g_calls;

class WindowTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    g_calls.clear();
  }
  pf::Point Origin() {
    int32_t x = 0, y = 0;
    GKWinBuffer* b = GKFindWindowBuffer(child);
    if (b) b->GetOrigin(&x, &y);
    return pf::Point{x, y};
  }
};

TEST_F(WindowTest, OneMainWindowAndChildrenNeedIt) {
  TraceCapture trace;
  EXPECT_EQ(GKMainWindow, main);
  EXPECT_EQ(GKWindow::CreateParent("Again", nullptr, 0, 0, 0, 100, 100), 0u);
  EXPECT_EQ(TraceCapture::Texts().back(), "GKWindow::CreateParent: Only one parent window can be created!");
  // The default style and the three bits the shell adds.
  EXPECT_EQ(pf::GetStyle(main), 0x10FF0000u | pf::WS_CLIPSIBLINGS | pf::WS_CLIPCHILDREN | 0x1000);
  pf::Rect client;
  pf::GetClientRect(main, client);
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 480);

  Clean();
  pf::headless::Reset();
  EXPECT_EQ(GKWindow::CreateChild("Orphan", nullptr, 0, 0, 0, 10, 10), 0u);
  EXPECT_EQ(TraceCapture::Texts().back(), "GKWindow::CreateChild:  A parent window must be created first!");
}

TEST_F(WindowTest, ChildStylesAndPlacement) {
  const pf::Wnd boxed = GKWindow::CreateChild("Box", nullptr, 0, GK_CENTRE, GK_CENTRE, 200, 100);
  ASSERT_NE(boxed, 0u);
  EXPECT_EQ(pf::GetStyle(boxed), 0x10C80000u | pf::WS_CHILD | pf::WS_CLIPSIBLINGS | pf::WS_CLIPCHILDREN | 0x1000);
  EXPECT_TRUE(pf::IsVisible(boxed));
  GKRect r;
  ASSERT_TRUE(GKGetClientRectInParent(boxed, r));
  EXPECT_EQ(r, GKRect(-220, -190, 200, 100));

  // A popup is placed in screen coordinates of the main window's client area.
  const pf::Wnd popup = GKWindow::CreateChild("Pop", nullptr, pf::WS_POPUP | pf::WS_VISIBLE, 30, 40, 50, 60);
  ASSERT_NE(popup, 0u);
  EXPECT_TRUE(pf::GetStyle(popup) & pf::WS_POPUP);
  EXPECT_FALSE(pf::GetStyle(popup) & pf::WS_CHILD);
  pf::Point p{0, 0};
  pf::ClientToScreen(popup, p);
  EXPECT_EQ(p.x, Screen(30, 40).x);
  EXPECT_EQ(p.y, Screen(30, 40).y);
  ASSERT_TRUE(GKGetClientRectInParent(popup, r));
  EXPECT_EQ(r, GKRect(0, 0, 50, 60));

  EXPECT_EQ(GKFindChildWindow(main, nullptr, "box"), boxed);
  EXPECT_EQ(GKFindChildWindow(main, nullptr, "VIEW"), child);
  EXPECT_EQ(GKFindChildWindow(main, nullptr, "none"), 0u);
  const pf::Wnd stub = pf::CreateWindowEx(0, "STATIC", "Stub", pf::WS_CHILD, 0, 0, 1, 1, main, 0, nullptr);
  EXPECT_EQ(GKFindChildWindow(main, "static", nullptr), stub);
}

TEST_F(WindowTest, DestroyingTheMainWindowEndsThePump) {
  EXPECT_EQ(GKDestroyWindow(child), 0u);
  EXPECT_EQ(view->GetWindow(), 0u);  // detached
  GKDestroyWindow(main);
  EXPECT_EQ(GKMainWindow, 0u);
  pf::Msg m;
  bool quit = false;
  while (pf::PeekMessage(m, 0, true)) {
    if (m.message == pf::WM_QUIT) {
      quit = true;
      EXPECT_EQ(m.wParam, 0u);
    }
  }
  EXPECT_TRUE(quit);
}

TEST_F(WindowTest, ScrollingABufferLargerThanTheWindow) {
  // A 400 x 300 view in a 200 x 100 window, with a child window inside.
  const pf::Wnd small = GKWindow::CreateChild("Small", nullptr, pf::WS_VISIBLE, 0, 0, 200, 100);
  auto buffer = std::make_unique<GKWinBuffer>(400, 300, 16, true);
  buffer->SetWindow(small);
  const pf::Wnd inner = pf::CreateWindowEx(0, "STATIC", "", pf::WS_CHILD | pf::WS_VISIBLE, 10, 10, 5, 5, small, 0, nullptr);
  auto origin = [&] {
    int32_t x = 0, y = 0;
    buffer->GetOrigin(&x, &y);
    return std::pair<int32_t, int32_t>(x, y);
  };
  struct Step {
    const char* name;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    std::pair<int32_t, int32_t> origin;
  };
  const Step steps[] = {
      {"absolute both", pf::GKWM_SCROLL, GK_SCROLL_X_ABSOLUTE | GK_SCROLL_Y_ABSOLUTE, pf::MakeLParam(100, 50), {100, 50}},
      {"relative both", pf::GKWM_SCROLL, GK_SCROLL_X_RELATIVE | GK_SCROLL_Y_RELATIVE, pf::MakeLParam(30, 20), {130, 70}},
      {"clamped at the far end", pf::GKWM_SCROLL, GK_SCROLL_X_ABSOLUTE | GK_SCROLL_Y_ABSOLUTE, pf::MakeLParam(5000, 5000),
       {200, 200}},
      {"an axis without a mode stays", pf::GKWM_SCROLL, GK_SCROLL_X_ABSOLUTE, pf::MakeLParam(0, 0), {0, 200}},
      {"line right", pf::WM_HSCROLL, pf::SB_LINEDOWN, 0, {16, 200}},
      {"page up", pf::WM_VSCROLL, pf::SB_PAGEUP, 0, {16, 100}},
      {"thumb", pf::WM_HSCROLL, pf::SB_THUMBTRACK | (77u << 16), 0, {77, 100}},
      {"bottom", pf::WM_VSCROLL, pf::SB_BOTTOM, 0, {77, 200}},
      {"top", pf::WM_HSCROLL, pf::SB_TOP, 0, {0, 200}},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(pf::SendMessage(small, s.message, s.wParam, s.lParam), 0) << s.name;
    EXPECT_EQ(origin(), s.origin) << s.name;
  }
  // The child window moved by the opposite of the scroll: at (10, 10) - (0, 200).
  pf::Rect r;
  ASSERT_TRUE(pf::GetWindowRect(inner, r));
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 10 - 200);
  // Below 0 is clamped too.
  GKScrollWindow(small, GK_SCROLL_Y_RELATIVE, 0, -1000);
  EXPECT_EQ(origin().second, 0);
  int lo = 0, hi = 0;
  ASSERT_TRUE(pf::GetScrollRange(small, pf::SB_HORZ, lo, hi));
  EXPECT_EQ(hi, 200);
  EXPECT_EQ(pf::GetScrollPos(small, pf::SB_HORZ), 0);
  buffer.reset();
}

// With frames and a caption of their own sizes: what WM_SIZE, WM_GETMINMAXINFO
// and WM_NCHITTEST make of a window whose buffer scrolls.
class WindowMetricsTest : public WindowTest {
 protected:
  void SetUp() override {
    pf::headless::Desktop d;
    d.metrics.frameX = d.metrics.frameY = 4;
    d.metrics.caption = 18;
    Start(d);
    g_calls.clear();
  }
};

TEST_F(WindowMetricsTest, SizeLimitsAndTheCloseBoxOfAScrollingWindow) {
  const uint32_t framed = pf::WS_VISIBLE | pf::WS_CAPTION | pf::WS_THICKFRAME;
  const pf::Wnd w = GKWindow::CreateChild("Framed", nullptr, framed | pf::WS_SYSMENU, 0, 0, 200, 100);
  const pf::Wnd bare = GKWindow::CreateChild("Bare", nullptr, pf::WS_VISIBLE | pf::WS_THICKFRAME, 0, 0, 200, 100);
  const pf::Wnd plain = GKWindow::CreateChild("Plain", nullptr, framed, 0, 0, 200, 100);
  GKWinBuffer buffer(400, 300, 16, true), bareBuffer(400, 300, 16, true);
  buffer.SetWindow(w);
  bareBuffer.SetWindow(bare);
  auto range = [&](int bar) {
    int lo = 0, hi = 0;
    pf::GetScrollRange(w, bar, lo, hi);
    return hi;
  };
  // WM_SIZE: the ranges follow the client size and the view stays inside them.
  GKScrollWindow(w, GK_SCROLL_X_ABSOLUTE | GK_SCROLL_Y_ABSOLUTE, 200, 200);
  struct Size {
    int32_t w, h;
  } sizes[] = {{300, 250}, {380, 120}, {600, 500}, {250, 150}};
  for (const Size& z : sizes) {
    ASSERT_TRUE(pf::SetWindowPos(w, 0, 0, 0, z.w, z.h, pf::SWP_NOZORDER | pf::SWP_NOACTIVATE));
    pf::Rect client;
    pf::GetClientRect(w, client);
    const int32_t rx = std::max(0, 400 - client.right), ry = std::max(0, 300 - client.bottom);
    EXPECT_EQ(range(pf::SB_HORZ), rx) << z.w;
    EXPECT_EQ(range(pf::SB_VERT), ry) << z.w;
    int32_t ox = 0, oy = 0;
    buffer.GetOrigin(&ox, &oy);
    EXPECT_LE(ox, rx) << z.w;
    EXPECT_LE(oy, ry) << z.w;
    EXPECT_EQ(pf::SendMessage(w, pf::WM_SIZE, pf::SIZE_RESTORED, pf::MakeLParam(client.right, client.bottom)), 0);
  }
  // WM_GETMINMAXINFO: at most the buffer plus the frames, and the caption when
  // there is one; a window without a scrolling buffer keeps the default.
  struct Limit {
    pf::Wnd window;
    pf::Point track;
  } limits[] = {{w, {408, 326}}, {bare, {408, 308}}, {plain, {-1, -1}}};
  for (const Limit& l : limits) {
    pf::MinMaxInfo info{};
    info.maxTrackSize = {-1, -1};
    pf::SendMessage(l.window, pf::WM_GETMINMAXINFO, 0, reinterpret_cast<intptr_t>(&info));
    EXPECT_EQ(info.maxTrackSize.x, l.track.x);
    EXPECT_EQ(info.maxTrackSize.y, l.track.y);
  }
  // WM_NCHITTEST: the close box answers only with a system menu.
  for (pf::Wnd x : {w, plain}) {
    pf::Rect client;
    pf::GetClientRect(x, client);
    pf::Point corner{client.right - 2, -2};
    pf::ClientToScreen(x, corner);
    const intptr_t hit = pf::SendMessage(x, pf::WM_NCHITTEST, 0, pf::MakeLParam(corner.x, corner.y));
    EXPECT_EQ(hit, x == w ? pf::HTCLOSE : pf::HTCAPTION);
  }
}

TEST_F(WindowTest, MaximiseRefusedWhenTheWholeBufferShows) {
  const pf::Wnd big = GKWindow::CreateChild("Big", nullptr, pf::WS_VISIBLE | pf::WS_MAXIMIZEBOX, 0, 0, 300, 200);
  GKWinBuffer buffer(100, 100, 16, true);
  buffer.SetWindow(big);
  EXPECT_EQ(pf::SendMessage(big, pf::WM_SYSCOMMAND, pf::SC_MAXIMIZE, 0), 0);
  EXPECT_FALSE(pf::IsZoomed(big));
}

TEST_F(WindowTest, DeactivationStopsSoundsAndActivationResumesDevices) {
  GKHooks.stopAllAvi = [] { g_calls.push_back("stop video"); };
  GKHooks.stopSound = [](int32_t id) { g_calls.push_back("stop " + std::to_string(id)); };
  GKHooks.pauseSound = [](int32_t id, int32_t state) {
    g_calls.push_back("pause " + std::to_string(id) + " " + std::to_string(state));
    return state;
  };
  pf::headless::Activate(false);
  Pump();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"stop video", "stop -1", "pause -1 1"}));
  g_calls.clear();
  pf::headless::Activate(true);
  Pump();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"pause -1 0"}));  // nothing is played again
}

TEST_F(WindowTest, PrivateMessages) {
  EXPECT_EQ(pf::SendMessage(main, pf::GKWM_NOTIFY, 12, 0x345), 0x345);
  EXPECT_EQ(pf::SendMessage(child, pf::GKWM_NOTIFY, 12, 0x201), 0x201);
  EXPECT_EQ(pf::SendMessage(main, pf::GKWM_PROGRESS, 5, 5), 0);  // no modeless dialog
  GKHooks.windowCommand = [](uintptr_t w) { g_calls.push_back("command " + std::to_string(w)); };
  pf::SendMessage(main, pf::WM_COMMAND, 7, 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"command 7"}));
  EXPECT_EQ(pf::SendMessage(main, pf::WM_QUERYNEWPALETTE, 0, 0), 1);
}

TEST_F(WindowTest, PaintShowsTheWindowBuffers) {
  view->SetColor(0x10000 | 0x7C00);  // red
  view->Clear(0x10000 | 0x001F);     // blue
  pf::InvalidateRect(child, nullptr, false);
  pf::UpdateWindow(child);
  const pf::headless::Image shot = pf::headless::Snapshot(main);
  ASSERT_EQ(shot.width, 640);
  EXPECT_EQ(shot.At(kViewX + 5, kViewY + 5) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(shot.At(kViewX + kViewW - 1, kViewY + kViewH - 1) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(WindowTest, MessageBoxesTakeTextsOfAnyLength) {
  const std::string word(3000, 'x');
  pf::headless::QueueMessageBoxAnswer(pf::IDYES);
  EXPECT_EQ(GKMessageBoxPrintf(pf::MB_YESNO | pf::MB_ICONERROR, "Erreur", "%s fin", word.c_str()), pf::IDYES);
  const auto& log = pf::headless::Log(pf::headless::Channel::MessageBox);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("Erreur|" + word + " fin|", 0), 0u) << log[0].substr(0, 40);
}

// A click through the back end's events, the pump, the window procedures, the
// latch and the hotspot pass, to the default notify and its window message.
class ClickProbe : public GKHotspot {
 public:
  uint32_t Notify(uint32_t result) override {
    answer = GKHotspot::Notify(result);
    ++notified;
    return answer;
  }
  uint32_t answer = 0;
  int notified = 0;
};

TEST_F(WindowTest, AClickReachesAHotspot) {
  ClickProbe button;
  button.x = 40;
  button.y = 20;
  button.w = 60;
  button.h = 30;
  button.id = 25036;
  button.group = 3;
  button.cursorId = 3;
  button.buffer = view.get();
  ASSERT_EQ(GKAddHotspot(&button), 1);

  auto frame = [&] {
    GKSetCursor(0, 0);
    Frame();
    GKProcessHotspots(0);
    GKSetCursor(GK_CURSOR_PENDING, GK_CURSOR_APPLY);
  };
  pf::headless::MouseMove(main, kViewX + 50, kViewY + 25);
  frame();
  EXPECT_EQ(button.notified, 0);
  EXPECT_EQ(GKGetCursor(), 3);  // the hotspot's cursor while over it
  pf::headless::Click();
  frame();
  EXPECT_EQ(button.notified, 1);
  EXPECT_EQ(button.answer, GK_TRACK_NOTIFY | GK_TRACK_OVER);
  frame();
  EXPECT_EQ(button.notified, 1);
  // Off the hotspot the frame's opening bid (no engine cursor) wins.
  pf::headless::MouseMove(main, kViewX + 200, kViewY + 200);
  frame();
  EXPECT_EQ(GKGetCursor(), 0);
  GKRemoveHotspot(25036, 0);
}

// An engine dialog box around a window buffer: its idle pass serves the
// hotspots of its group; a hotspot's notify or Enter ends it.
class Holder : public GKDialogHolder {
 public:
  GKWinBuffer* GetDialogBuffer() override { return &buffer; }
  // Asked at every idle pass of the open box: the user acts once it is up.
  uint32_t GetDialogGroup() override {
    if (++idles == 1 && act) act(GKOpenDialogBox);
    if (idles > 200) pf::EndDialog(GKOpenDialogBox, -99);  // never ends: fail, do not hang
    return 7;
  }
  GKWinBuffer buffer{120, 80, 16, true};
  void (*act)(pf::Wnd dialog) = nullptr;
  int idles = 0;
};

TEST_F(WindowTest, EngineDialogBoxes) {
  Holder holder;
  GKHotspot ok;
  ok.id = 42;
  ok.group = 7;
  static_cast<GKRect&>(ok) = GKRect(0, 0, 120, 80);
  ok.buffer = &holder.buffer;
  ASSERT_EQ(GKAddHotspot(&ok), 1);
  holder.act = [](pf::Wnd dialog) {
    pf::headless::MouseMove(dialog, 20, 20, 60);
    pf::headless::Click(Button::Left, 60);
  };
  EXPECT_EQ(GKBufferDialogBox(&holder, nullptr, 0, GK_CENTRE, GK_CENTRE), 42);
  EXPECT_EQ(GKOpenDialogBox, 0u);
  EXPECT_EQ(holder.buffer.GetWindow(), 0u);  // detached when the box went

  holder.idles = 0;
  holder.act = [](pf::Wnd) { pf::headless::Type(pf::VK_RETURN, nullptr, 60); };
  EXPECT_EQ(GKBufferDialogBox(&holder, nullptr, 0, 10, 10), 1);
  EXPECT_EQ(GKDialogBox("About", nullptr), -1);
  GKRemoveHotspot(42, 0);
}

}  // namespace
