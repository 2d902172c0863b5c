// Input on the headless back end: keys to messages, characters and modifiers;
// double clicks; mouse routing with and without capture; the wheel; the pointer
// when warping fails; confinement; cursors and cursor files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pf/headless.h"
#include "pf/input.h"
#include "pf/process.h"
#include "pf/window.h"

namespace {

// One message as the window procedure received it, with the modifier state of that moment.
struct Got {
  pf::Wnd wnd;
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
  int modifiers;  // as the engine recomputes them: 1 Ctrl, 2 Alt, 4 Shift, 8 right Alt
};
// Filled by Proc and read by the tests. Start and Posted empty it, so its content covers only what
// came since then.
std::vector<Got> g_got;
intptr_t g_hit = pf::HTCLIENT;  // what the child answers to WM_NCHITTEST

// Keeps creation, focus and paint traffic out of the record, so that tests can compare exact
// message counts.
bool IsInput(uint32_t m) {
  return (m >= pf::WM_KEYDOWN && m <= pf::WM_SYSCHAR) || (m >= pf::WM_MOUSEFIRST && m <= pf::WM_MOUSEWHEEL) ||
         (m >= pf::WM_NCMOUSEMOVE && m <= pf::WM_NCMBUTTONDBLCLK) || m == pf::WM_SETCURSOR || m == pf::WM_NCHITTEST;
}

// GetKeyState is negative while a key is down. The bits add up: AltGr holds Ctrl, Alt and right
// Alt, which gives 1 + 2 + 8 = 11.
int Modifiers() {
  int m = 0;
  if (pf::GetKeyState(pf::VK_SHIFT) < 0) m |= 4;
  if (pf::GetKeyState(pf::VK_CONTROL) < 0) m |= 1;
  if (pf::GetKeyState(pf::VK_MENU) < 0) m |= 2;
  if (pf::GetKeyState(pf::VK_RMENU) < 0) m |= 8;
  return m;
}

intptr_t Proc(pf::Wnd w, uint32_t m, uintptr_t wp, intptr_t lp) {
  // The modifiers are taken during delivery because the key state moves on with each message
  // fetched; asked after the pump, it would show only the final state.
  if (IsInput(m)) g_got.push_back({w, m, wp, lp, Modifiers()});
  // Only child windows answer with g_hit. A top-level window leaves its hit test to DefWindowProc.
  if (m == pf::WM_NCHITTEST && pf::GetParent(w)) return g_hit;
  return pf::DefWindowProc(w, m, wp, lp);
}

class Input : public ::testing::Test {
 protected:
  void SetUp() override { Start({}); }
  // Builds the whole scene anew: platform, record, classes and windows. Tests may call it again,
  // directly with other desktop settings or through SetUp between table rows.
  void Start(const pf::headless::Desktop& d) {
    pf::headless::Reset(d);
    g_got.clear();
    g_hit = pf::HTCLIENT;
    pf::WndClass c;
    c.proc = Proc;
    c.name = "Blimbles";
    c.style = pf::CS_DBLCLKS;
    ASSERT_TRUE(pf::RegisterClass(c));
    // The same WndClass is registered a second time with another name and no CS_DBLCLKS; the
    // procedure stays the same.
    c.style = 0;
    c.name = "Single";
    ASSERT_TRUE(pf::RegisterClass(c));
    // Main's client origin is at screen (100, 50), so client (30, 40) is screen (130, 90). Many
    // expected values below rest on this offset. The view covers the client area from (0, 0) up
    // to, but not including, (400, 300).
    main = pf::CreateWindowEx(0, "Blimbles", "Main", pf::WS_VISIBLE, 100, 50, 800, 600, 0, 0, nullptr);
    view = pf::CreateWindowEx(0, "Blimbles", "", pf::WS_CHILD | pf::WS_VISIBLE, 0, 0, 400, 300, main, 0, nullptr);
    // Messages caused by creating the windows are drained and dropped, so a test sees only its own
    // input.
    Pump();
    g_got.clear();
  }
  // Runs until the queue is empty and does not wait. The characters TranslateMessage makes from
  // key messages are queued as well, so the same loop delivers them.
  static void Pump() {
    pf::Msg m;
    while (pf::PeekMessage(m, 0, true)) {
      pf::TranslateMessage(m);
      pf::DispatchMessage(m);
    }
  }
  // The posted messages the procedures got (WM_SETCURSOR and WM_NCHITTEST aside).
  static std::vector<Got> Posted() {
    std::vector<Got> out;
    for (const Got& g : g_got)
      if (g.message != pf::WM_SETCURSOR && g.message != pf::WM_NCHITTEST) out.push_back(g);
    // Emptying the record makes each call return only what is new. A test that also needs the sent
    // messages must copy g_got before calling this.
    g_got.clear();
    return out;
  }
  pf::Wnd main = 0, view = 0;
};

// A script step.
struct Step {
  // Down, Up and Repeat use vk, Text uses text, and the AltGr steps use neither. Text stands for
  // the characters the host reports apart from the key itself.
  enum Kind { Down, Up, Repeat, Text, AltGrDown, AltGrUp } kind;
  int vk;
  const char* text;
};
struct Want {
  uint32_t message;
  uintptr_t wParam;
  int modifiers;
  // Whether the key was already down before the message. That holds for an auto-repeat, but also
  // for every key-up.
  bool repeat;
};

TEST_F(Input, KeysBecomeMessagesCharactersAndModifiers) {
  using S = Step;
  // Characters come from two sources. Printable ones need a Text step, while Ctrl+A, Backspace,
  // Escape, Tab and Alt+Enter have none and must still give a character message, for instance 1
  // for Ctrl+A.
  struct Case {
    const char* name;
    std::vector<Step> script;
    std::vector<Want> want;
  } cases[] = {
      {"letter", {{S::Down, 'A', nullptr}, {S::Text, 0, "a"}, {S::Up, 'A', nullptr}},
       {{pf::WM_KEYDOWN, 'A', 0, false}, {pf::WM_CHAR, 'a', 0, false}, {pf::WM_KEYUP, 'A', 0, true}}},
      {"e acute on the French number row", {{S::Down, '2', nullptr}, {S::Text, 0, "\xE9"}, {S::Up, '2', nullptr}},
       {{pf::WM_KEYDOWN, '2', 0, false}, {pf::WM_CHAR, 0xE9, 0, false}, {pf::WM_KEYUP, '2', 0, true}}},
      {"Ctrl+A",
       {{S::Down, pf::VK_LCONTROL, nullptr}, {S::Down, 'A', nullptr}, {S::Up, 'A', nullptr},
        {S::Up, pf::VK_LCONTROL, nullptr}},
       {{pf::WM_KEYDOWN, pf::VK_CONTROL, 1, false}, {pf::WM_KEYDOWN, 'A', 1, false}, {pf::WM_CHAR, 1, 1, false},
        {pf::WM_KEYUP, 'A', 1, true}, {pf::WM_KEYUP, pf::VK_CONTROL, 0, true}}},
      {"Backspace", {{S::Down, pf::VK_BACK, nullptr}, {S::Up, pf::VK_BACK, nullptr}},
       {{pf::WM_KEYDOWN, pf::VK_BACK, 0, false}, {pf::WM_CHAR, 8, 0, false}, {pf::WM_KEYUP, pf::VK_BACK, 0, true}}},
      {"Escape and Tab", {{S::Down, pf::VK_ESCAPE, nullptr}, {S::Down, pf::VK_TAB, nullptr}},
       {{pf::WM_KEYDOWN, pf::VK_ESCAPE, 0, false}, {pf::WM_CHAR, 27, 0, false}, {pf::WM_KEYDOWN, pf::VK_TAB, 0, false},
        {pf::WM_CHAR, 9, 0, false}}},
      {"Alt+Enter",
       {{S::Down, pf::VK_LMENU, nullptr}, {S::Down, pf::VK_RETURN, nullptr}, {S::Up, pf::VK_RETURN, nullptr},
        {S::Up, pf::VK_LMENU, nullptr}},
       {{pf::WM_SYSKEYDOWN, pf::VK_MENU, 2, false}, {pf::WM_SYSKEYDOWN, 13, 2, false}, {pf::WM_SYSCHAR, 13, 2, false},
        {pf::WM_SYSKEYUP, 13, 2, true}, {pf::WM_SYSKEYUP, pf::VK_MENU, 0, true}}},
      {"auto-repeat", {{S::Down, pf::VK_LEFT, nullptr}, {S::Repeat, pf::VK_LEFT, nullptr}},
       {{pf::WM_KEYDOWN, pf::VK_LEFT, 0, false}, {pf::WM_KEYDOWN, pf::VK_LEFT, 0, true}}},
      {"Shift+a", {{S::Down, pf::VK_RSHIFT, nullptr}, {S::Down, 'A', nullptr}, {S::Text, 0, "A"}},
       {{pf::WM_KEYDOWN, pf::VK_SHIFT, 4, false}, {pf::WM_KEYDOWN, 'A', 4, false}, {pf::WM_CHAR, 'A', 4, false}}},
      // AltGr on a French layout holds Ctrl and right Alt, as on Windows.
      {"AltGr+0 types @",
       {{S::AltGrDown, 0, nullptr}, {S::Down, '0', nullptr}, {S::Text, 0, "@"}, {S::Up, '0', nullptr},
        {S::AltGrUp, 0, nullptr}},
       {{pf::WM_KEYDOWN, pf::VK_CONTROL, 1, false}, {pf::WM_KEYDOWN, pf::VK_MENU, 11, false},
        {pf::WM_KEYDOWN, '0', 11, false}, {pf::WM_CHAR, '@', 11, false}, {pf::WM_KEYUP, '0', 11, true},
        {pf::WM_KEYUP, pf::VK_MENU, 1, true}, {pf::WM_KEYUP, pf::VK_CONTROL, 0, true}}},
      {"a character without a 1252 byte never arrives", {{S::Text, 0, ""}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Some scripts end with keys held, such as Shift+a, and without a fresh start they would count
    // as modifiers in the next case.
    SetUp();
    for (const Step& st : c.script) {
      switch (st.kind) {
        case S::Down: pf::headless::Key(st.vk, true); break;
        case S::Up: pf::headless::Key(st.vk, false); break;
        case S::Repeat: pf::headless::Key(st.vk, true, true); break;
        case S::Text: pf::headless::Text(st.text); break;
        case S::AltGrDown: pf::headless::AltGr(true); break;
        case S::AltGrUp: pf::headless::AltGr(false); break;
      }
    }
    // The whole script is queued before anything is fetched. In Ctrl+A the host has already
    // released Ctrl when the first message is handled, yet the procedure must see Ctrl down until
    // the key-up message is taken.
    Pump();
    std::vector<Got> got = Posted();
    // Has to be an ASSERT, since the loop below uses the index of got on c.want.
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(got[i].wnd, main);  // the focus window
      EXPECT_EQ(got[i].message, c.want[i].message);
      EXPECT_EQ(got[i].wParam, c.want[i].wParam);
      EXPECT_EQ(got[i].modifiers, c.want[i].modifiers);
      // Reduces the bit test to a bool, so it compares with the expected flag whatever the bit's
      // position.
      EXPECT_EQ((got[i].lParam & pf::KF_REPEAT_BIT) != 0, c.want[i].repeat);
    }
  }
}

// Sets the two key states side by side: GetKeyState changes as messages are taken from the queue,
// GetAsyncKeyState as soon as the host reports the key.
TEST_F(Input, KeyStateFollowsTheQueueAndTheHost) {
  pf::headless::Key(pf::VK_LSHIFT, true);
  pf::headless::Key(pf::VK_CAPITAL, true);
  pf::headless::Key(pf::VK_CAPITAL, false);
  pf::Msg m;
  // Passing false leaves the message in the queue, so the Shift press is known to the host state
  // but not yet to the queue's state.
  ASSERT_TRUE(pf::PeekMessage(m, 0, false));  // delivered, not yet taken
  EXPECT_GE(pf::GetKeyState(pf::VK_SHIFT), 0);
  EXPECT_LT(pf::GetAsyncKeyState(pf::VK_SHIFT), 0);
  Pump();
  // A left Shift press shows under the general code and its own code, but not under the right one.
  EXPECT_LT(pf::GetKeyState(pf::VK_SHIFT), 0);
  EXPECT_LT(pf::GetKeyState(pf::VK_LSHIFT), 0);
  EXPECT_GE(pf::GetKeyState(pf::VK_RSHIFT), 0);
  // The low bit is the toggle, separate from the sign that tells whether the key is down; Caps
  // Lock has been released by now and still reads as on.
  EXPECT_EQ(pf::GetKeyState(pf::VK_CAPITAL) & 1, 1);  // toggled on
  pf::headless::Key(pf::VK_LSHIFT, false);
  Pump();
  EXPECT_EQ(pf::GetKeyState(pf::VK_SHIFT), 0);
}

TEST_F(Input, ClickPairs) {
  struct Case {
    const char* name;
    uint32_t dt;
    int dx, dy;
    bool otherWindow, plainClass;
    // The message expected for the second press. Both limits are inclusive: 500 ms and 4 px still
    // make a double click, 501 ms or 5 px on either axis do not.
    uint32_t second;
  } cases[] = {
      {"499 ms", 499, 0, 0, false, false, pf::WM_LBUTTONDBLCLK},
      {"500 ms", 500, 0, 0, false, false, pf::WM_LBUTTONDBLCLK},
      {"501 ms", 501, 0, 0, false, false, pf::WM_LBUTTONDOWN},
      {"4 px", 100, 4, -4, false, false, pf::WM_LBUTTONDBLCLK},
      {"5 px across", 100, 5, 0, false, false, pf::WM_LBUTTONDOWN},
      {"5 px down", 100, 0, 5, false, false, pf::WM_LBUTTONDOWN},
      {"another window", 100, 0, 0, true, false, pf::WM_LBUTTONDOWN},
      {"class without double clicks", 100, 0, 0, false, true, pf::WM_LBUTTONDOWN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting again keeps the last click of one row from pairing with the first click of the
    // next.
    SetUp();
    // A window of a class without double clicks, over the view where the clicks land.
    if (c.plainClass)
      pf::CreateWindowEx(0, "Single", "", pf::WS_CHILD | pf::WS_VISIBLE, 0, 0, 400, 300, main, 0, nullptr);
    pf::Wnd other = pf::CreateWindowEx(0, "Blimbles", "", pf::WS_CHILD | pf::WS_VISIBLE, 420, 0, 100, 100, main, 0,
                                       nullptr);
    Pump();
    g_got.clear();
    // Client (200, 200) lies well inside the view, so a shift of 5 px stays in the same window and
    // only the distance decides.
    pf::headless::MouseMove(main, 200, 200);
    pf::headless::Click();
    if (c.otherWindow) pf::headless::MouseMove(main, 450, 50, c.dt);
    else pf::headless::MouseMove(main, 200 + c.dx, 200 + c.dy, c.dt);
    pf::headless::Click(pf::headless::Button::Left, c.dt);
    pf::headless::Advance(c.dt);
    Pump();
    std::vector<uint32_t> presses;
    for (const Got& g : Posted())
      if (g.message == pf::WM_LBUTTONDOWN || g.message == pf::WM_LBUTTONDBLCLK) presses.push_back(g.message);
    // Moves and releases are left out of the list, so only the kinds and the order of the two
    // presses count.
    EXPECT_EQ(presses, (std::vector<uint32_t>{pf::WM_LBUTTONDOWN, c.second}));
    (void)other;
  }
  // The press after a double click starts again.
  SetUp();
  pf::headless::MouseMove(main, 10, 10);
  // Three clicks at one spot give down, double, down: the double click uses up its pair, and the
  // third press cannot join with the second.
  for (int i = 0; i < 3; ++i) pf::headless::Click();
  Pump();
  std::vector<uint32_t> presses;
  for (const Got& g : Posted())
    if (g.message != pf::WM_MOUSEMOVE && g.message != pf::WM_LBUTTONUP) presses.push_back(g.message);
  EXPECT_EQ(presses, (std::vector<uint32_t>{pf::WM_LBUTTONDOWN, pf::WM_LBUTTONDBLCLK, pf::WM_LBUTTONDOWN}));
}

TEST_F(Input, MouseGoesToTheWindowUnderItAfterHitTestAndCursor) {
  pf::headless::Key(pf::VK_LCONTROL, true);
  pf::headless::MouseMove(main, 30, 40);
  pf::headless::MouseButton(pf::headless::Button::Right, true);
  pf::headless::MouseMove(main, 500, 400);  // outside the view: the main window
  Pump();
  ASSERT_GE(g_got.size(), 4u);
  // Copied first because Posted drops the sent messages and empties the record.
  std::vector<Got> all = g_got;
  std::vector<Got> posted = Posted();
  // WM_NCHITTEST (screen point) and WM_SETCURSOR come first, sent.
  auto hit = std::find_if(all.begin(), all.end(), [](const Got& g) { return g.message == pf::WM_NCHITTEST; });
  ASSERT_NE(hit, all.end());
  EXPECT_EQ(hit->wnd, view);
  // The hit test carries screen coordinates: (100 + 30, 50 + 40).
  EXPECT_EQ(hit->lParam, pf::MakeLParam(130, 90));
  auto cur = std::find_if(all.begin(), all.end(), [](const Got& g) { return g.message == pf::WM_SETCURSOR; });
  ASSERT_NE(cur, all.end());
  // In WM_SETCURSOR the high word names the mouse message that caused it and the low word holds
  // the hit-test answer.
  EXPECT_EQ(pf::HiWord(static_cast<uintptr_t>(cur->lParam)), pf::WM_MOUSEMOVE);
  EXPECT_EQ(pf::LoWord(static_cast<uintptr_t>(cur->lParam)), static_cast<uint32_t>(pf::HTCLIENT));
  std::vector<Got> mouse;
  for (const Got& g : posted)
    if (g.message >= pf::WM_MOUSEFIRST && g.message <= pf::WM_MOUSELAST) mouse.push_back(g);
  ASSERT_EQ(mouse.size(), 3u);
  EXPECT_EQ(mouse[0].wnd, view);
  EXPECT_EQ(mouse[0].lParam, pf::MakeLParam(30, 40));
  EXPECT_EQ(mouse[0].wParam, pf::MK_CONTROL);
  EXPECT_EQ(mouse[1].message, pf::WM_RBUTTONDOWN);
  // The button flags describe the state after the press, so the right button is already in its own
  // message.
  EXPECT_EQ(mouse[1].wParam, pf::MK_RBUTTON | pf::MK_CONTROL);
  EXPECT_EQ(mouse[2].wnd, main);
  // Main's client origin is the reference here, so the point arrives just as it was given.
  EXPECT_EQ(mouse[2].lParam, pf::MakeLParam(500, 400));
  // HTNOWHERE and HTERROR: nothing is posted; other codes: the non-client message.
  g_hit = pf::HTERROR;
  pf::headless::MouseMove(main, 10, 10);
  pf::headless::Click();
  Pump();
  // The move and both halves of the click vanish, since the hit test rejects the point before
  // anything is posted.
  EXPECT_TRUE(Posted().empty());
  // The pointer has not moved since (10, 10), so only the press and the release arrive. As
  // non-client messages they carry the hit code in wParam and the screen point (110, 60) in
  // lParam, not client coordinates.
  g_hit = pf::HTBORDER;
  pf::headless::Click();
  Pump();
  std::vector<Got> nc = Posted();
  ASSERT_EQ(nc.size(), 2u);
  EXPECT_EQ(nc[0].message, pf::WM_NCLBUTTONDOWN);
  EXPECT_EQ(nc[0].wParam, static_cast<uintptr_t>(pf::HTBORDER));
  EXPECT_EQ(nc[0].lParam, pf::MakeLParam(110, 60));
}

TEST_F(Input, CapturedMouseGoesToTheCaptureWindowInItsCoordinates) {
  pf::Wnd tooltip = pf::CreateWindowEx(0, "Blimbles", "", pf::WS_CHILD | pf::WS_VISIBLE, 500, 300, 50, 20, main, 0,
                                       nullptr);
  Pump();
  g_got.clear();
  // SetCapture returns the previous holder; 0 means there was none.
  EXPECT_EQ(pf::SetCapture(tooltip), 0u);
  EXPECT_EQ(pf::headless::Capture(), tooltip);
  EXPECT_TRUE(pf::headless::CursorInfo().hostCaptured);
  pf::headless::MouseMove(main, 10, 5);  // over the view
  // Pumping between the two moves keeps them apart; moves still waiting in the queue merge into
  // one.
  Pump();
  pf::headless::MouseMove(main, -30, -40);  // outside the main window
  Pump();
  // Reads g_got itself and not Posted, so that a stray hit test or cursor message would raise the
  // count and fail the test.
  std::vector<Got> got = g_got;
  ASSERT_EQ(got.size(), 2u);  // no WM_NCHITTEST, no WM_SETCURSOR
  EXPECT_EQ(got[0].wnd, tooltip);
  // The tooltip's origin is client (500, 300), so (10, 5) becomes (-490, -295) and (-30, -40)
  // becomes (-530, -340). Coordinates can be negative, so both halves have to be read as signed.
  EXPECT_EQ(pf::SignedLoWord(static_cast<uintptr_t>(got[0].lParam)), -490);
  EXPECT_EQ(pf::SignedHiWord(static_cast<uintptr_t>(got[0].lParam)), -295);
  EXPECT_EQ(pf::SignedLoWord(static_cast<uintptr_t>(got[1].lParam)), -530);
  EXPECT_EQ(pf::SignedHiWord(static_cast<uintptr_t>(got[1].lParam)), -340);
  pf::DestroyWindow(tooltip);  // releases the capture
  EXPECT_EQ(pf::GetCapture(), 0u);
  EXPECT_FALSE(pf::headless::CursorInfo().hostCaptured);
}

TEST_F(Input, MovesMergeAndTheWheelGoesToTheFocus) {
  pf::headless::MouseMove(main, 10, 10);
  pf::headless::MouseMove(main, 11, 10);
  pf::headless::MouseMove(main, 12, 10);
  pf::headless::Wheel(-2);
  Pump();
  std::vector<Got> got = Posted();
  // Three moves without a pump between them leave one message with the last position, followed by
  // the wheel.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].message, pf::WM_MOUSEMOVE);
  EXPECT_EQ(got[0].lParam, pf::MakeLParam(12, 10));
  EXPECT_EQ(got[1].message, pf::WM_MOUSEWHEEL);
  EXPECT_EQ(got[1].wnd, main);
  // One notch is 120, so -2 notches give -240 in the high word. The message goes to main, which
  // has the focus, although the pointer is over the view.
  EXPECT_EQ(pf::SignedHiWord(got[1].wParam), -240);
  EXPECT_EQ(got[1].lParam, pf::MakeLParam(112, 60));  // screen point
}

TEST_F(Input, SetCursorPosMovesTheLayersPointerWhenWarpingFails) {
  pf::headless::Desktop d;
  d.warpAllowed = false;
  // SetUp has already started a default desktop; this second start replaces it with one that
  // refuses to warp the pointer.
  Start(d);
  pf::headless::MouseMove(main, 5, 5);
  Pump();
  // The call still reports success, and GetCursorPos must give the requested point, so callers do
  // not notice that the host refused.
  EXPECT_TRUE(pf::SetCursorPos(300, 250));
  pf::Point p;
  ASSERT_TRUE(pf::GetCursorPos(p));
  EXPECT_EQ(p.x, 300);
  EXPECT_EQ(p.y, 250);
  pf::headless::CursorState c = pf::headless::CursorInfo();
  EXPECT_EQ(c.hostPos.x, 105);  // the host's pointer stayed
  // The next real motion brings the pointer back.
  pf::headless::MouseMove(main, 7, 8);
  Pump();
  pf::GetCursorPos(p);
  // The motion to client x 7 gives 100 + 7 and takes the place of the 300 set before.
  EXPECT_EQ(p.x, 107);
  pf::headless::SetWarpAllowed(true);
  EXPECT_TRUE(pf::SetCursorPos(150, 150));
  // With warping allowed the host's own pointer moves as well.
  EXPECT_EQ(pf::headless::CursorInfo().hostPos.x, 150);
}

TEST_F(Input, ClipCursorConfinesThePointer) {
  // Right and bottom are exclusive, so the pointer may stand at x 200 to 299 and y 100 to 199.
  // That is why (10, 500) ends at (200, 199), and the later motion to screen (600, 60) at (299,
  // 100).
  pf::Rect r{200, 100, 300, 200};
  ASSERT_TRUE(pf::ClipCursor(&r));
  pf::SetCursorPos(10, 500);
  pf::Point p;
  pf::GetCursorPos(p);
  EXPECT_EQ(p.x, 200);
  EXPECT_EQ(p.y, 199);
  pf::headless::MouseMove(main, 500, 10);  // a motion outside is held at the edge too
  Pump();
  pf::GetCursorPos(p);
  EXPECT_EQ(p.x, 299);
  EXPECT_EQ(p.y, 100);
  pf::Rect got;
  ASSERT_TRUE(pf::GetClipCursor(got));
  EXPECT_TRUE(pf::headless::CursorInfo().confined);
  pf::ClipCursor(nullptr);
  // With the clip lifted there is no rectangle to report, and the call returns false.
  EXPECT_FALSE(pf::GetClipCursor(got));
}

TEST_F(Input, Cursors) {
  pf::Cursor arrow = pf::LoadCursor(0, pf::IDC_ARROW);
  ASSERT_NE(arrow, 0u);
  // Loading the same cursor twice gives the same handle, so handles can be compared, as the
  // SetCursor and GetCursor checks below do.
  EXPECT_EQ(pf::LoadCursor(0, pf::IDC_ARROW), arrow);
  EXPECT_NE(pf::LoadCursor(0, pf::IDC_WAIT), 0u);
  EXPECT_NE(pf::LoadCursor(0, pf::IDC_IBEAM), 0u);
  EXPECT_NE(pf::LoadCursor(0, pf::IDC_SIZEWE), 0u);
  EXPECT_EQ(pf::LoadCursor(0, 12345), 0u);
  for (uint32_t n = 1; n <= 10; ++n) EXPECT_NE(pf::LoadCursor(pf::GetInstance(), n), 0u) << n;  // built in
  EXPECT_EQ(pf::LoadCursor(pf::GetInstance(), 11), 0u);
  pf::Cursor five = pf::LoadCursor(pf::GetInstance(), 5);
  // SetCursor returns the cursor it replaces; nothing was set before, hence 0.
  EXPECT_EQ(pf::SetCursor(five), 0u);
  pf::headless::CursorState c = pf::headless::CursorInfo();
  EXPECT_EQ(c.id, 5u);
  EXPECT_TRUE(c.visible);
  // ShowCursor keeps a count and returns its new value. The cursor shows while the count is 0 or
  // more, so one hide gives -1 and one show brings it back to 0.
  EXPECT_EQ(pf::ShowCursor(false), -1);
  EXPECT_FALSE(pf::headless::CursorInfo().visible);
  EXPECT_EQ(pf::ShowCursor(true), 0);
  EXPECT_EQ(pf::SetCursor(0), five);  // no cursor: hidden
  EXPECT_FALSE(pf::headless::CursorInfo().visible);
  // The class cursor is set over the client area.
  pf::WndClass wc;
  wc.proc = Proc;
  wc.name = "Pointer";
  wc.cursor = arrow;
  ASSERT_TRUE(pf::RegisterClass(wc));
  // Placed clear of the main window, which starts at screen (100, 50), so the motion below lands
  // in this window.
  pf::Wnd w = pf::CreateWindowEx(0, "Pointer", "", pf::WS_VISIBLE, 0, 0, 50, 50, 0, 0, nullptr);
  Pump();
  pf::headless::MouseMove(w, 10, 10);
  Pump();
  // SetCursor(0) left no cursor, so the arrow can only come from the class, set when Proc passes
  // WM_SETCURSOR on to DefWindowProc.
  EXPECT_EQ(pf::GetCursor(), arrow);
}

// ---- Cursor files -----------------------------------------------------------------------------
void Put16(std::vector<uint8_t>& v, uint32_t x) { v.push_back(x & 0xFF), v.push_back((x >> 8) & 0xFF); }
// Little-endian with the low half first: 0x00FF0000 is stored as 00 00 FF 00, which as a palette
// entry (blue, green, red, unused) is red.
void Put32(std::vector<uint8_t>& v, uint32_t x) { Put16(v, x & 0xFFFF), Put16(v, x >> 16); }

// A cursor file of one w x h image at the given depth: pixel (x, y) is colour
// index / value (x + y) % 2 in the first half, the mask makes the right column
// transparent.
std::vector<uint8_t> CursorFile(int w, int h, int bpp, int hotX, int hotY) {
  std::vector<uint8_t> img;
  // The 40-byte bitmap header begins with its own size, width, height, planes and depth. The
  // height is doubled because it counts the colour rows and the mask rows together.
  Put32(img, 40), Put32(img, w), Put32(img, 2 * h), Put16(img, 1), Put16(img, bpp);
  // Zero in the remaining fields means uncompressed, and a zero colour count means the full
  // palette of 2^bpp entries, which is what gets written next.
  for (int i = 0; i < 6; ++i) Put32(img, 0);
  if (bpp <= 8) {
    for (int i = 0; i < (1 << bpp); ++i) Put32(img, i == 1 ? 0x00FF0000 : 0x00000000);  // 1 = red
  }
  // Rows are padded to whole 4-byte units. For w = 8 a colour row takes 4, 8 or 32 bytes at 1, 8
  // or 32 bits, and a mask row takes 4.
  const int xorStride = ((w * bpp + 31) / 32) * 4, andStride = ((w + 31) / 32) * 4;
  // Bitmap rows are stored bottom row first, hence the loop running down.
  for (int y = h - 1; y >= 0; --y) {
    std::vector<uint8_t> row(xorStride, 0);
    for (int x = 0; x < w; ++x) {
      int v = (x + y) % 2;
      // At 1 bit per pixel the leftmost pixel is the highest bit of its byte.
      if (bpp == 1) row[x / 8] |= static_cast<uint8_t>(v << (7 - x % 8));
      if (bpp == 8) row[x] = static_cast<uint8_t>(v);
      if (bpp == 32) {
        // Both colours have full alpha, since at this depth the image carries its own opacity.
        uint32_t c = v ? 0xFFFF0000u : 0xFF000000u;
        std::memcpy(&row[4 * x], &c, 4);
      }
    }
    img.insert(img.end(), row.begin(), row.end());
  }
  for (int y = h - 1; y >= 0; --y) {
    std::vector<uint8_t> row(andStride, 0);
    // A set mask bit means transparent. For w = 8 the last column is bit 0 of the first byte.
    row[(w - 1) / 8] |= static_cast<uint8_t>(1 << (7 - (w - 1) % 8));
    img.insert(img.end(), row.begin(), row.end());
  }
  std::vector<uint8_t> f;
  // The file header: a reserved zero, type 2 for a cursor (1 would be an icon) and one image.
  Put16(f, 0), Put16(f, 2), Put16(f, 1);
  f.push_back(static_cast<uint8_t>(w)), f.push_back(static_cast<uint8_t>(h)), f.push_back(0), f.push_back(0);
  // In a cursor file the hot spot takes the two fields that an icon uses for planes and depth. The
  // image begins at 22, after the 6-byte header and one 16-byte entry.
  Put16(f, hotX), Put16(f, hotY), Put32(f, static_cast<uint32_t>(img.size())), Put32(f, 22);
  f.insert(f.end(), img.begin(), img.end());
  return f;
}

TEST(CursorFile, DecodesTheImageKinds) {
  for (int bpp : {1, 8, 32}) {
    SCOPED_TRACE(bpp);
    std::vector<uint8_t> f = CursorFile(8, 4, bpp, 3, 2);
    pf::CursorImage img;
    ASSERT_TRUE(pf::DecodeCursorFile(f.data(), f.size(), img));
    EXPECT_EQ(img.width, 8);
    EXPECT_EQ(img.height, 4);
    EXPECT_EQ(img.hotX, 3);
    EXPECT_EQ(img.hotY, 2);
    EXPECT_EQ(img.pixels[0], 0xFF000000u);      // (0, 0): black, opaque
    EXPECT_EQ(img.pixels[1], 0xFFFF0000u);      // (1, 0): red
    // Index 8 is the first pixel of the second row, where (0 + 1) % 2 selects red. Rows left in
    // file order would put the bottom row first, and it starts with red, so pixels[0] would
    // differ.
    EXPECT_EQ(img.pixels[8 + 0], 0xFFFF0000u);  // (0, 1): rows top first
    // Pixel (7, 0) is red in the colour data, so an alpha of 0 can only come from the mask. At 32
    // bits the image has its own alpha and this check is left out.
    if (bpp != 32) {
      EXPECT_EQ(img.pixels[7] >> 24, 0u);  // the mask's transparent column
    }
  }
}

TEST(CursorFile, MalformedFilesAreRefused) {
  const std::vector<uint8_t> good = CursorFile(8, 4, 8, 0, 0);
  pf::CursorImage img;
  // The good file is 22 + 40 + 1024 + 32 + 16 = 1134 bytes, so the cuts fall within the header,
  // the entry, the palette, the pixels and the mask.
  for (size_t n = 0; n < good.size(); ++n)  // every truncation
    EXPECT_FALSE(pf::DecodeCursorFile(good.data(), n, img)) << n;
  struct Case {
    const char* name;
    // Offset of the single byte to change. Offsets below 22 lie in the file header and entry,
    // those written as 22 + n in the bitmap header. Setting byte 22 + 5 to 0x10 turns the width 8
    // into 0x1008, or 4104.
    size_t at;
    uint8_t value;
  } cases[] = {
      {"icon, not cursor", 2, 1},        {"no image", 4, 0},         {"offset past the end", 21, 0x7F},
      {"size past the end", 17, 0x7F},   {"zero width", 22 + 4, 0},  {"odd doubled height", 22 + 8, 9},
      {"unknown depth", 22 + 14, 7},     {"compressed", 22 + 16, 1}, {"huge width", 22 + 5, 0x10},
  };
  for (const Case& c : cases) {
    // A fresh copy for each row, so that exactly one byte is wrong at a time.
    std::vector<uint8_t> bad = good;
    bad[c.at] = c.value;
    EXPECT_FALSE(pf::DecodeCursorFile(bad.data(), bad.size(), img)) << c.name;
  }
}

TEST(CursorFile, TheProgramsCursorsComeFromItsFiles) {
  // This test does not use the Input fixture, so it resets the platform itself.
  pf::headless::Reset();
  // The second entry is four bytes long, too short even for the 6-byte file header.
  pf::SetModuleCursors({{1, CursorFile(16, 16, 32, 1, 1)}, {2, {0, 0, 2, 0}}});
  pf::Cursor one = pf::LoadCursor(pf::GetInstance(), 1);
  ASSERT_NE(one, 0u);
  EXPECT_EQ(pf::LoadCursor(pf::GetInstance(), 2), 0u);  // malformed: does not load
  // Number 3 loads from the built-in set in the Cursors test; once the program supplies a table,
  // that set no longer answers.
  EXPECT_EQ(pf::LoadCursor(pf::GetInstance(), 3), 0u);  // not in the table
  pf::SetCursor(one);
  EXPECT_EQ(pf::headless::CursorInfo().id, 1u);
}

}  // namespace
