// The queue and bare windows: order and WM_QUIT, SendMessage re-entrancy,
// destruction, default handling, activation and show-state messages from the
// (headless) window manager, titles, the loud stall of GetMessage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pf/headless.h"
#include "pf/time.h"
#include "pf/window.h"

namespace {

// One message as RecordingProc received it. Equality compares the window, the message and both
// parameters, so a single EXPECT_EQ can pin down a whole message.
struct Seen {
  pf::Wnd wnd;
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
  bool operator==(const Seen& o) const {
    return wnd == o.wnd && message == o.message && wParam == o.wParam && lParam == o.lParam;
  }
};
// gtest uses this to print a failed comparison. The message goes out in hex; std::dec then
// switches the stream back, or the two parameters would come out in hex too.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << "{" << s.wnd << ", 0x" << std::hex << s.message << std::dec << ", " << s.wParam << ", "
            << s.lParam << "}";
}

// Shared by RecordingProc, which appends, and Take, which empties it. It is a global because a
// window procedure is a plain function with no place for a fixture pointer.
std::vector<Seen> g_seen;
// While true, RecordingProc swallows WM_SYSCOMMAND, so the default handling does not run. SetUp
// clears it for the next test.
bool g_refuseSysCommand = false;

// Messages a test looks at (creation, move-protocol and painting noise aside).
bool Interesting(uint32_t m) {
  // The list names what to leave out, so a message nobody expected is still recorded and shifts
  // the indices the tests check.
  switch (m) {
    case pf::WM_GETTEXT: case pf::WM_SETTEXT: case pf::WM_CREATE: case pf::WM_NULL: case pf::WM_GETMINMAXINFO:
    case pf::WM_WINDOWPOSCHANGING: case pf::WM_WINDOWPOSCHANGED: case pf::WM_MOVE: case pf::WM_PAINT:
    case pf::WM_ERASEBKGND:
      return false;
    default: return true;
  }
}

// Records before it handles. Messages that DefWindowProc sends from inside the call therefore land
// after their cause: WM_SYSCOMMAND, then WM_CLOSE, then WM_DESTROY.
intptr_t RecordingProc(pf::Wnd w, uint32_t m, uintptr_t wp, intptr_t lp) {
  if (Interesting(m)) g_seen.push_back({w, m, wp, lp});
  if (m == pf::WM_SYSCOMMAND && g_refuseSysCommand) return 0;
  return pf::DefWindowProc(w, m, wp, lp);
}

class Queue : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before RegisterClass: a name can be registered only once, so the class left by the
    // previous test has to be gone. The expected times in the tests also count from the clock's
    // start at 100000.
    pf::headless::Reset();
    g_seen.clear();
    g_refuseSysCommand = false;
    pf::WndClass c;
    c.proc = RecordingProc;
    c.name = "Blimbles";
    ASSERT_TRUE(pf::RegisterClass(c));
  }
  // Makes a top-level window of 800 by 600, hidden unless the style has WS_VISIBLE. Creation
  // already records messages such as WM_SIZE, so tests that check later ones call Take() first.
  pf::Wnd Make(const char* title = "Main", uint32_t style = pf::WS_CAPTION) {
    pf::Wnd w = pf::CreateWindowEx(0, "Blimbles", title, style, 10, 20, 800, 600, 0, 0, nullptr);
    EXPECT_NE(w, 0u);
    return w;
  }
  // Processes everything due, dispatching as the pump does.
  static void Pump() {
    // Ends as soon as nothing is due. PeekMessage does not wait, so scripted events that lie in
    // the future stay pending until the clock is advanced.
    pf::Msg m;
    while (pf::PeekMessage(m, 0, true)) {
      pf::TranslateMessage(m);
      pf::DispatchMessage(m);
    }
  }
  // Swapping leaves g_seen empty, so the next call returns only what arrived after this one.
  static std::vector<Seen> Take() {
    std::vector<Seen> s;
    s.swap(g_seen);
    return s;
  }
};

TEST_F(Queue, PostedMessagesInOrderThenQuit) {
  pf::Wnd w = Make();
  Take();
  pf::PostMessage(w, pf::WM_USER + 1, 1, 10);
  // The quit is held back until the posted messages are used up: the three GetMessage calls below
  // return 1 and the fourth returns 0 with exit code 7.
  pf::PostQuitMessage(7);
  pf::PostMessage(w, pf::WM_USER + 2, 2, 20);  // posted after the quit, still before WM_QUIT
  pf::PostMessage(0, pf::WM_USER + 3, 3, 30);  // a thread message
  pf::Msg m;
  ASSERT_EQ(pf::GetMessage(m, 0), 1);
  EXPECT_EQ(m.message, pf::WM_USER + 1);
  EXPECT_EQ(m.wnd, w);
  ASSERT_EQ(pf::GetMessage(m, 0), 1);
  EXPECT_EQ(m.message, pf::WM_USER + 2);
  ASSERT_EQ(pf::GetMessage(m, 0), 1);
  EXPECT_EQ(m.message, pf::WM_USER + 3);
  EXPECT_EQ(m.wnd, 0u);
  // A thread message has no window, hence no procedure to call, and dispatching it yields 0.
  EXPECT_EQ(pf::DispatchMessage(m), 0);
  ASSERT_EQ(pf::GetMessage(m, 0), 0);
  EXPECT_EQ(m.message, pf::WM_QUIT);
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_FALSE(pf::PeekMessage(m, 0, true));  // WM_QUIT comes once
}

TEST_F(Queue, PeekWithoutRemoveAndFilter) {
  pf::Wnd a = Make("A");
  pf::Wnd b = Make("B");
  pf::PostMessage(a, pf::WM_USER, 0, 0);
  pf::PostMessage(b, pf::WM_USER + 1, 0, 0);
  pf::Msg m;
  // The filter skips the older message of the other window, and passing false leaves the found one
  // queued, so it can be peeked again below.
  ASSERT_TRUE(pf::PeekMessage(m, b, false));
  EXPECT_EQ(m.message, pf::WM_USER + 1);
  ASSERT_TRUE(pf::PeekMessage(m, 0, false));
  EXPECT_EQ(m.message, pf::WM_USER);  // still there
  ASSERT_TRUE(pf::PeekMessage(m, b, true));
  EXPECT_EQ(m.message, pf::WM_USER + 1);
  // The message for the first window is still queued here, but the filter hides it.
  EXPECT_FALSE(pf::PeekMessage(m, b, true));
  // The error is -1, not 0, because 0 already means WM_QUIT. A loop that only tests for non-zero
  // would carry on after the error.
  EXPECT_EQ(pf::GetMessage(m, 12345), -1);  // a filter that is not a window
}

TEST_F(Queue, MessageTimeIsThePostingTime) {
  pf::Wnd w = Make();
  pf::PostMessage(w, pf::WM_USER, 0, 0);
  // Both messages are read after this step, at 100040. The first must still report 100000, which
  // tells the posting time from the reading time.
  pf::headless::Advance(40);
  pf::PostMessage(w, pf::WM_USER, 0, 0);
  pf::Msg m;
  ASSERT_TRUE(pf::PeekMessage(m, 0, true));
  EXPECT_EQ(m.time, 100000u);
  EXPECT_EQ(pf::GetMessageTime(), 100000u);
  ASSERT_TRUE(pf::PeekMessage(m, 0, true));
  EXPECT_EQ(pf::GetMessageTime(), 100040u);
}

// A procedure that sends to another window, which sends back.
pf::Wnd g_a = 0, g_b = 0;
// A capital letter marks entry into a window's procedure and a small one the way out; the digit is
// wParam, the number of sends still to go.
std::vector<std::string> g_trace;
// Bounces WM_USER between the two windows, counting wParam down. The innermost call returns 100
// and each caller adds 1 on the way back. Other messages, such as those of creation, take the
// default path, since g_a and g_b are not set yet by then.
intptr_t PingProc(pf::Wnd w, uint32_t m, uintptr_t wp, intptr_t lp) {
  if (m != pf::WM_USER) return pf::DefWindowProc(w, m, wp, lp);
  g_trace.push_back((w == g_a ? "A" : "B") + std::to_string(wp));
  if (wp == 0) return 100;
  intptr_t r = pf::SendMessage(w == g_a ? g_b : g_a, pf::WM_USER, wp - 1, 0);
  g_trace.push_back((w == g_a ? "a" : "b") + std::to_string(wp));
  return r + 1;
}

TEST_F(Queue, SendMessageIsSynchronousAndReentrant) {
  pf::WndClass c;
  c.proc = PingProc;
  c.name = "Ping";
  ASSERT_TRUE(pf::RegisterClass(c));
  g_a = pf::CreateWindowEx(0, "Ping", "a", 0, 0, 0, 10, 10, 0, 0, nullptr);
  g_b = pf::CreateWindowEx(0, "Ping", "b", 0, 0, 0, 10, 10, 0, 0, nullptr);
  g_trace.clear();
  // Three sends are nested under this one (3, 2, 1, 0), so the result is 100 + 1 + 1 + 1 = 103.
  EXPECT_EQ(pf::SendMessage(g_a, pf::WM_USER, 3, 0), 103);
  // A1 stands before a3: the first window is entered again while its outer call is still waiting
  // for a result.
  EXPECT_EQ(g_trace, (std::vector<std::string>{"A3", "B2", "A1", "B0", "a1", "b2", "a3"}));
  EXPECT_EQ(pf::SendMessage(777, pf::WM_USER, 3, 0), 0);  // no such window
}

TEST_F(Queue, CreationAndDestruction) {
  pf::Wnd w = Make();
  auto seen = Take();
  ASSERT_FALSE(seen.empty());
  // WM_CREATE is filtered out by Interesting, so the size message comes first. Its lParam carries
  // the full 800 by 600, which means the caption takes nothing from the client area.
  EXPECT_EQ(seen[0], (Seen{w, pf::WM_SIZE, pf::SIZE_RESTORED, pf::MakeLParam(800, 600)}));
  EXPECT_FALSE(pf::IsVisible(w));  // created hidden without WS_VISIBLE
  pf::Wnd child = pf::CreateWindowEx(0, "Blimbles", "view", pf::WS_CHILD | pf::WS_VISIBLE, 0, 0, 80, 60, w, 5, nullptr);
  ASSERT_NE(child, 0u);
  EXPECT_EQ(pf::GetParent(child), w);
  EXPECT_FALSE(pf::IsVisible(child));  // its parent is hidden
  // One message is queued for each window so that the empty queue after the destruction proves
  // that both were purged.
  pf::PostMessage(w, pf::WM_USER, 0, 0);
  pf::PostMessage(child, pf::WM_USER, 0, 0);
  // Drops the child's creation messages; the exact count of two below depends on it.
  Take();
  EXPECT_TRUE(pf::DestroyWindow(w));
  auto destroyed = Take();
  ASSERT_EQ(destroyed.size(), 2u);
  EXPECT_EQ(destroyed[0], (Seen{w, pf::WM_DESTROY, 0, 0}));  // parent first, then its child
  EXPECT_EQ(destroyed[1], (Seen{child, pf::WM_DESTROY, 0, 0}));
  EXPECT_FALSE(pf::IsWindow(w));
  EXPECT_FALSE(pf::IsWindow(child));
  EXPECT_FALSE(pf::DestroyWindow(w));
  pf::Msg m;
  EXPECT_FALSE(pf::PeekMessage(m, 0, true));  // their queued messages went with them
  EXPECT_FALSE(pf::PostMessage(w, pf::WM_USER, 0, 0));
  // Creation reports failure as handle 0, here for an unknown class and next for a child style
  // without a parent.
  EXPECT_EQ(pf::CreateWindowEx(0, "NoSuchClass", "", 0, 0, 0, 1, 1, 0, 0, nullptr), 0u);
  EXPECT_EQ(pf::CreateWindowEx(0, "Blimbles", "", pf::WS_CHILD, 0, 0, 1, 1, 0, 0, nullptr), 0u);
}

intptr_t RefuseCreateProc(pf::Wnd w, uint32_t m, uintptr_t wp, intptr_t lp) {
  // Returning -1 from WM_CREATE makes CreateWindowEx give up and return 0.
  if (m == pf::WM_CREATE) return -1;
  return pf::DefWindowProc(w, m, wp, lp);
}

TEST_F(Queue, WmCreateCanRefuseAndPassesItsParameters) {
  pf::WndClass c;
  c.proc = RefuseCreateProc;
  c.name = "Refuse";
  ASSERT_TRUE(pf::RegisterClass(c));
  EXPECT_FALSE(pf::RegisterClass(c));  // the name exists (ignoring case too)
  c.name = "REFUSE";
  EXPECT_FALSE(pf::RegisterClass(c));
  EXPECT_EQ(pf::CreateWindowEx(0, "refuse", "x", 0, 0, 0, 1, 1, 0, 0, nullptr), 0u);
  // The refused window must not linger in the z-order either.
  EXPECT_EQ(pf::GetTopWindow(0), 0u);
}

TEST_F(Queue, DefaultCloseDestroys) {
  pf::Wnd w = Make();
  Take();
  // Sent, not posted, so the whole chain down to the destruction has run when this returns; no
  // pump is needed.
  pf::SendMessage(w, pf::WM_SYSCOMMAND, pf::SC_CLOSE, 0);
  auto seen = Take();
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0].message, pf::WM_SYSCOMMAND);
  EXPECT_EQ(seen[1].message, pf::WM_CLOSE);
  EXPECT_EQ(seen.back().message, pf::WM_DESTROY);
  EXPECT_FALSE(pf::IsWindow(w));
  pf::Msg m;
  EXPECT_FALSE(pf::IsDialogMessage(w, m));
}

TEST_F(Queue, TitlesGoToTheOsWindowInUtf8) {
  // The literal is split after \xE9 because a hex escape takes in every hex digit that follows,
  // and the c of the next part is one.
  pf::Wnd w = Make("Le Zuvezo - Ex\xE9" "cution");
  char buf[64];
  EXPECT_EQ(pf::GetWindowText(w, buf, sizeof buf), 21);
  EXPECT_STREQ(buf, "Le Zuvezo - Ex\xE9" "cution");
  // The layer keeps one byte per character, while the OS window gets UTF-8, where E9 becomes the
  // two bytes C3 A9.
  EXPECT_EQ(pf::headless::OsWindow(w).titleUtf8, "Le Zuvezo - Ex\xC3\xA9" "cution");
  EXPECT_TRUE(pf::SetWindowText(w, "Pr\xE9" "f"));
  EXPECT_EQ(pf::headless::OsWindow(w).titleUtf8, "Pr\xC3\xA9" "f");
  EXPECT_EQ(pf::GetWindowText(w, buf, 3), 2);  // cut to size - 1
  EXPECT_STREQ(buf, "Pr");
  // Counts the layer's own bytes: 4 here, although the UTF-8 title has 5.
  EXPECT_EQ(pf::SendMessage(w, pf::WM_GETTEXTLENGTH, 0, 0), 4);
}

TEST_F(Queue, PropertiesIgnoreCase) {
  pf::Wnd w = Make();
  EXPECT_TRUE(pf::SetProp(w, "WinControlClass", 42));
  EXPECT_EQ(pf::GetProp(w, "WINCONTROLCLASS"), 42);
  EXPECT_EQ(pf::RemoveProp(w, "wincontrolclass"), 42);
  // A missing property reads as 0, so a stored 0 could not be told from none.
  EXPECT_EQ(pf::GetProp(w, "WinControlClass"), 0);
}

TEST_F(Queue, ShowingActivatesThroughTheWindowManager) {
  pf::Wnd w = Make();
  Take();
  // The result is the earlier visibility, not success.
  EXPECT_FALSE(pf::ShowWindow(w, pf::SW_SHOWNORMAL));  // was hidden
  EXPECT_TRUE(pf::IsVisible(w));
  EXPECT_EQ(pf::headless::OsWindow(w).state, pf::headless::OsState::Normal);
  EXPECT_EQ(pf::GetActiveWindow(), 0u);  // activation arrives with the next poll
  Pump();
  EXPECT_EQ(pf::GetActiveWindow(), w);
  EXPECT_EQ(pf::GetFocus(), w);
  auto seen = Take();
  ASSERT_GE(seen.size(), 3u);
  // On activation the program is told first, then the frame, then the window. The 0 in the last
  // lParam says that no other window of the program lost the activation.
  EXPECT_EQ(seen[0], (Seen{w, pf::WM_ACTIVATEAPP, 1, 0}));
  EXPECT_EQ(seen[1], (Seen{w, pf::WM_NCACTIVATE, 1, 0}));
  EXPECT_EQ(seen[2], (Seen{w, pf::WM_ACTIVATE, pf::WA_ACTIVE, 0}));
}

TEST_F(Queue, ActivationFromTheUser) {
  pf::Wnd w = Make("Main", pf::WS_CAPTION | pf::WS_VISIBLE);
  Pump();
  ASSERT_EQ(pf::GetActiveWindow(), w);
  Take();
  // Both switches are scripted relative to the current time, so they fall due at 100010 and
  // 100020.
  pf::headless::Activate(false, 10);
  pf::headless::Activate(true, 20);
  pf::Msg m;
  ASSERT_EQ(pf::GetMessage(m, 0), 1);  // blocks: the clock moves to the switch
  EXPECT_EQ(pf::TimeMs(), 100010u);
  EXPECT_EQ(m.message, pf::WM_NULL);  // the wake-up after the change
  EXPECT_EQ(pf::GetActiveWindow(), 0u);
  // These reached the procedure from inside GetMessage, as nothing has been dispatched here. The
  // order differs from activation: WM_ACTIVATEAPP comes after the window's own messages, and the
  // focus goes last.
  auto off = Take();
  ASSERT_EQ(off.size(), 4u);
  EXPECT_EQ(off[0], (Seen{w, pf::WM_NCACTIVATE, 0, 0}));
  EXPECT_EQ(off[1], (Seen{w, pf::WM_ACTIVATE, pf::WA_INACTIVE, 0}));
  EXPECT_EQ(off[2], (Seen{w, pf::WM_ACTIVATEAPP, 0, 0}));
  EXPECT_EQ(off[3], (Seen{w, pf::WM_KILLFOCUS, 0, 0}));
  ASSERT_EQ(pf::GetMessage(m, 0), 1);
  EXPECT_EQ(pf::TimeMs(), 100020u);
  EXPECT_EQ(pf::GetActiveWindow(), w);
  EXPECT_EQ(Take().front(), (Seen{w, pf::WM_ACTIVATEAPP, 1, 0}));
}

TEST_F(Queue, FocusMovingBetweenOwnWindowsKeepsTheProgramActive) {
  pf::Wnd a = Make("A", pf::WS_VISIBLE);
  Pump();
  pf::Wnd b = Make("B", pf::WS_VISIBLE);
  // Drops what creating the second window recorded. Its activation arrives only with the Pump()
  // that follows.
  Take();
  Pump();
  EXPECT_EQ(pf::GetActiveWindow(), b);
  auto seen = Take();
  for (const Seen& s : seen) EXPECT_NE(s.message, pf::WM_ACTIVATEAPP) << s;
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(seen[0], (Seen{a, pf::WM_NCACTIVATE, 0, 0}));
  // lParam names the other party: the window gaining the activation here, the one losing it in the
  // last check.
  EXPECT_EQ(seen[1], (Seen{a, pf::WM_ACTIVATE, pf::WA_INACTIVE, static_cast<intptr_t>(b)}));
  EXPECT_EQ(seen[2], (Seen{b, pf::WM_NCACTIVATE, 1, 0}));
  EXPECT_EQ(seen[3], (Seen{b, pf::WM_ACTIVATE, pf::WA_ACTIVE, static_cast<intptr_t>(a)}));
  // Destroying the active window hands the activation to the other one.
  pf::DestroyWindow(b);
  // No pump runs in between, so the handover happens within DestroyWindow itself.
  EXPECT_EQ(pf::GetActiveWindow(), a);
  pf::DestroyWindow(a);
  EXPECT_EQ(pf::GetActiveWindow(), 0u);
}

TEST_F(Queue, MinimiseAndRestoreByTheUser) {
  pf::Wnd w = Make("Main", pf::WS_CAPTION | pf::WS_VISIBLE);
  Pump();
  Take();
  pf::headless::Minimize(w, 5);
  // Pump only peeks and would not reach an event 5 ms ahead; the clock has to be moved by hand.
  pf::headless::Advance(5);
  Pump();
  EXPECT_TRUE(pf::IsIconic(w));
  EXPECT_EQ(pf::GetActiveWindow(), 0u);
  auto seen = Take();
  ASSERT_GE(seen.size(), 2u);
  // The user's action comes in as a system command first, which gives the procedure a chance to
  // refuse it. The size message follows from the default handling.
  EXPECT_EQ(seen[0], (Seen{w, pf::WM_SYSCOMMAND, pf::SC_MINIMIZE, 0}));
  EXPECT_EQ(seen[1], (Seen{w, pf::WM_SIZE, pf::SIZE_MINIMIZED, 0}));
  EXPECT_EQ(seen.back().message, pf::WM_KILLFOCUS);

  pf::headless::Restore(w, 10);
  pf::Msg m;
  ASSERT_EQ(pf::GetMessage(m, 0), 1);  // a paused pump wakes up here
  while (pf::PeekMessage(m, 0, true)) pf::DispatchMessage(m);
  EXPECT_FALSE(pf::IsIconic(w));
  EXPECT_EQ(pf::GetActiveWindow(), w);
  seen = Take();
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[0], (Seen{w, pf::WM_SYSCOMMAND, pf::SC_RESTORE, 0}));
  EXPECT_EQ(seen[1], (Seen{w, pf::WM_SIZE, pf::SIZE_RESTORED, pf::MakeLParam(800, 600)}));
  EXPECT_EQ(seen[2], (Seen{w, pf::WM_ACTIVATEAPP, 1, 0}));
}

TEST_F(Queue, RefusedMaximiseIsPutBack) {
  pf::Wnd w = Make("Main", pf::WS_CAPTION | pf::WS_VISIBLE);
  Pump();
  // The OS window is maximised before the program is asked. When the procedure refuses, the layer
  // has to set the OS window back to normal, or the two would disagree.
  g_refuseSysCommand = true;
  pf::headless::Maximize(w);
  Pump();
  EXPECT_FALSE(pf::IsZoomed(w));
  EXPECT_EQ(pf::headless::OsWindow(w).state, pf::headless::OsState::Normal);
  g_refuseSysCommand = false;
  // The same request now goes through, so the refusal left nothing behind that blocks it.
  pf::headless::Maximize(w);
  Pump();
  EXPECT_TRUE(pf::IsZoomed(w));
  pf::Rect r;
  ASSERT_TRUE(pf::GetClientRect(w, r));
  EXPECT_EQ(r.right, 1024);  // the desktop
  EXPECT_EQ(r.bottom, 768);
}

TEST_F(Queue, ShowCommandsAndSizes) {
  pf::Wnd w = Make();
  Take();
  pf::ShowWindow(w, pf::SW_SHOWMAXIMIZED);
  EXPECT_TRUE(pf::IsZoomed(w));
  // Minimising a maximised window must remember that state, since the first SW_RESTORE returns to
  // it and only the second reaches the normal size.
  pf::ShowWindow(w, pf::SW_SHOWMINNOACTIVE);
  EXPECT_TRUE(pf::IsIconic(w));
  EXPECT_TRUE(pf::GetStyle(w) & pf::WS_MINIMIZE);
  pf::ShowWindow(w, pf::SW_RESTORE);  // back to maximised, as before the minimise
  EXPECT_TRUE(pf::IsZoomed(w));
  pf::ShowWindow(w, pf::SW_RESTORE);
  EXPECT_FALSE(pf::IsZoomed(w));
  auto seen = Take();
  std::vector<uintptr_t> sizes;
  for (const Seen& s : seen)
    if (s.message == pf::WM_SIZE) sizes.push_back(s.wParam);
  // One WM_SIZE for each of the four state changes, with none doubled or skipped.
  EXPECT_EQ(sizes, (std::vector<uintptr_t>{pf::SIZE_MAXIMIZED, pf::SIZE_MINIMIZED, pf::SIZE_MAXIMIZED,
                                           pf::SIZE_RESTORED}));
  EXPECT_TRUE(pf::ShowWindow(w, pf::SW_HIDE));
  EXPECT_FALSE(pf::IsVisible(w));
  EXPECT_EQ(pf::headless::OsWindow(w).state, pf::headless::OsState::Hidden);
  EXPECT_FALSE(pf::ShowWindow(w, pf::SW_HIDE));
}

TEST_F(Queue, CloseBoxBecomesScClose) {
  pf::Wnd w = Make("Main", pf::WS_CAPTION | pf::WS_VISIBLE);
  Pump();
  Take();
  // Takes the same route as DefaultCloseDestroys, but starts at the OS window, so it needs the
  // pump.
  pf::headless::Close(w);
  Pump();
  auto seen = Take();
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0], (Seen{w, pf::WM_SYSCOMMAND, pf::SC_CLOSE, 0}));
  EXPECT_EQ(seen[1], (Seen{w, pf::WM_CLOSE, 0, 0}));
  EXPECT_FALSE(pf::IsWindow(w));
}

TEST_F(Queue, QuitRequestFromOutsideReachesTheMainWindow) {
  pf::Wnd main = Make("Main");
  // The later window lies on top in the z-order, so the request reaching the first one shows that
  // the target is not simply the topmost window.
  Make("Second");
  pf::headless::QuitRequest(15);
  pf::Msg m;
  ASSERT_EQ(pf::GetMessage(m, 0), 1);
  EXPECT_EQ(m.message, pf::WM_QUITREQUEST);
  // Pins the number itself, so that renumbering the constant does not pass unnoticed.
  EXPECT_EQ(m.message, 0x47Cu);
  EXPECT_EQ(m.wnd, main);
  EXPECT_EQ(m.time, 100015u);
}

TEST_F(Queue, RaiseRequestRestoresTheMainWindow) {
  pf::Wnd w = Make("Main", pf::WS_CAPTION | pf::WS_VISIBLE);
  pf::ShowWindow(w, pf::SW_MINIMIZE);
  Pump();
  EXPECT_EQ(pf::GetActiveWindow(), 0u);
  // The class name is given in capitals although it was registered as "Blimbles"; the lookup must
  // ignore case.
  pf::headless::InstanceRequest("BLIMBLES", "raise");
  Pump();
  EXPECT_FALSE(pf::IsIconic(w));
  EXPECT_EQ(pf::GetActiveWindow(), w);
  EXPECT_TRUE(pf::headless::OsWindow(w).focused);
}

TEST_F(Queue, ZOrder) {
  pf::Wnd a = Make("A");
  pf::Wnd b = Make("B");
  // A new window goes on top of the older ones.
  EXPECT_EQ(pf::GetTopWindow(0), b);
  EXPECT_EQ(pf::GetNextWindow(b), a);
  EXPECT_EQ(pf::GetNextWindow(a), 0u);
  pf::BringWindowToTop(a);
  EXPECT_EQ(pf::GetTopWindow(0), a);
  EXPECT_EQ(pf::GetLastActivePopup(a), a);
}

using QueueDeathTest = Queue;
TEST_F(QueueDeathTest, GetMessageFailsLoudlyInsteadOfHanging) {
  // This style runs the test binary anew for the child process instead of only forking, so SetUp
  // and Make() run there again.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The window is hidden and nothing is scripted, so no message can ever come and GetMessage has
  // to abort.
  Make();
  pf::Msg m;
  EXPECT_DEATH(pf::GetMessage(m, 0), "GetMessage would wait for ever");
}

TEST_F(Queue, GetMessageMovesTheClockToTheNextScriptedEvent) {
  pf::Wnd w = Make("Main", pf::WS_CAPTION | pf::WS_VISIBLE);
  pf::Msg m;
  // Drops the messages of showing the window. One left over would make GetMessage return at once,
  // without moving the clock.
  while (pf::PeekMessage(m, 0, true)) {
  }
  pf::headless::Minimize(w, 250);
  ASSERT_EQ(pf::GetMessage(m, 0), 1);
  EXPECT_EQ(pf::TimeMs(), 100250u);
  // The message was not dispatched, so the window was already minimised inside GetMessage.
  EXPECT_TRUE(pf::IsIconic(w));
}

}  // namespace
