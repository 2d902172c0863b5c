// The input state fed by real window messages from scripted input on the
// headless back end: buttons over several latches, keys and characters,
// positions relative to the buffer under the mouse, a buffer dying under the
// mouse, capture routing, moving the pointer, and cursor arbitration.
#include "engine/core/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/core/shell_fixture.h"
#include "tests/engine/core/trace_capture.h"

namespace {

using pf::headless::Button;

// Each test scripts mouse and keyboard messages on the headless host, lets Frame() deliver and
// latch them, then reads the result from the global GKInput or the GK getters. Where delivery and
// latching must be seen apart, a test calls Pump() and GKLatchInput() itself. GKInput carries
// state from frame to frame, so the order of steps within a test matters, and table tests whose
// cases must not affect each other call Start() for each case.
class InputTest : public ShellTest {
 protected:
  // The target is given in main-window client coordinates. As long as the view's origin is (0, 0),
  // this is buffer point (50, 30), which the button and wheel tests rely on.
  void OverView() { pf::headless::MouseMove(main, kViewX + 50, kViewY + 30); }
};

// ---- Buttons -------------------------------------------------------------------------

enum Act { Press, Release, RightPress, RightRelease };

// One scripted run. left and right are indexed by the frame number, so both need an entry for each
// element of frames, including the empty frames that show how a state carries on.
struct ButtonCase {
  const char* name;
  std::vector<std::vector<Act>> frames;  // what happens before each latch
  std::vector<int32_t> left;             // the frame's left button after each latch
  std::vector<int32_t> right;
};

TEST_F(InputTest, ButtonsOverSeveralLatches) {
  // The expected codes, as the rows show them: 3 is a press still down at the latch, 9 a button
  // held from an earlier frame, 2 a press and release inside one frame, 5 a second press that
  // makes a double click, 0 no button. In the double-click row the first frame ends with 2, the
  // next press gives 5, the empty frame 9 and the release 0.
  const ButtonCase cases[] = {
      {"press, hold, release", {{Press}, {}, {Release}, {}}, {3, 9, 0, 0}, {0, 0, 0, 0}},
      {"click between two latches", {{Press, Release}, {}}, {2, 0}, {0, 0}},
      {"double click", {{Press, Release}, {Press}, {}, {Release}}, {2, 5, 9, 0}, {0, 0, 0, 0}},
      {"double click inside one frame", {{Press, Release, Press}, {}, {Release}}, {5, 9, 0}, {0, 0, 0}},
      {"right click", {{RightPress, RightRelease}, {}}, {0, 0}, {2, 0}},
      {"both buttons", {{Press, RightPress}, {RightRelease}, {Release}}, {3, 9, 0}, {3, 0, 0}},
  };
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE(c.name);
    Start(pf::headless::Desktop{});
    OverView();
    // Latches the move by itself, so that the first scripted frame holds button messages only.
    Frame();
    for (size_t f = 0; f < c.frames.size(); ++f) {
      for (Act a : c.frames[f]) {
        if (a == Press || a == Release) pf::headless::MouseButton(Button::Left, a == Press);
        else pf::headless::MouseButton(Button::Right, a == RightPress);
      }
      Frame();
      EXPECT_EQ(GKInput.buttons[0], c.left[f]) << "frame " << f;
      EXPECT_EQ(GKInput.buttons[1], c.right[f]) << "frame " << f;
      // A release counts as a button event as well as a press, so clicked is 1 in a frame that
      // holds only a release and 0 in a frame that merely holds the button.
      EXPECT_EQ(GKInput.clicked, c.frames[f].empty() ? 0 : 1) << "frame " << f;
    }
  }
}

TEST_F(InputTest, ButtonMessagesKeepTheirPointAndTime) {
  OverView();
  pf::headless::MouseButton(Button::Left, true);
  Frame();
  EXPECT_EQ(GKInput.lastButton.buffer, view.get());
  EXPECT_EQ(GKInput.lastButton.x, 50);
  EXPECT_EQ(GKInput.lastButton.y, 30);
  EXPECT_NE(GKInput.lastButton.time, 0u);
  EXPECT_NE(GKInput.mouseTime, 0u);
  // A frame without mouse messages has no mouse time.
  Frame();
  EXPECT_EQ(GKInput.mouseTime, 0u);
  // Moves do not count as button events.
  pf::headless::MouseMove(main, kViewX + 70, kViewY + 10);
  Frame();
  // The button keeps the point of the press, x 50, while the frame position has moved on to 70.
  EXPECT_EQ(GKInput.lastButton.x, 50);
  EXPECT_EQ(GKInput.clicked, 0);
  EXPECT_EQ(GKInput.mouseX, 70);
}

TEST_F(InputTest, WheelAndFlush) {
  OverView();
  Frame();
  pf::headless::Wheel(2);
  pf::headless::Wheel(-1);
  Frame();
  // Wheel steps add up between latches: 2 - 1 = 1. The latch hands the sum over once, so the next
  // frame without wheel messages reads 0.
  EXPECT_EQ(GKInput.wheel, 1);
  EXPECT_EQ(GKInput.mouseX, 50);  // the wheel does not move the position
  Frame();
  EXPECT_EQ(GKInput.wheel, 0);

  pf::headless::MouseButton(Button::Left, true);
  pf::headless::Type('A', "a");
  // Pump() delivers the messages without latching them. With Frame() the press and the key would
  // already be in the frame state, and the flush would have nothing pending to discard.
  Pump();
  GKFlushInput();
  GKLatchInput();
  // The button was never released, yet after the flush it reads 0, not pressed or held.
  EXPECT_EQ(GKInput.buttons[0], 0);
  EXPECT_EQ(GKInput.virtualKey, 0);
  EXPECT_EQ(GKInput.character, 0);
}

// ---- Keys ------------------------------------------------------------------------------

TEST_F(InputTest, KeysAndCharactersOfOneFrame) {
  struct Case {
    const char* name;
    // The lambdas capture nothing, so they convert to plain function pointers.
    void (*script)();
    int32_t key, character, modifiers;
  };
  // Key and character are recorded separately: Text() alone leaves the key 0, and Key() alone
  // leaves the character 0. In the AltGr row the last key down is therefore still VK_MENU when "@"
  // arrives. The byte E9 must come out as 0xE9, not as a sign-extended negative number. A key
  // going up does not erase the key-down of the same frame.
  const Case cases[] = {
      {"key-down then character", [] { pf::headless::Key('A', true); pf::headless::Text("a"); }, 'A', 'a', 0},
      {"a character alone", [] { pf::headless::Text("\xE9"); }, 0, 0xE9, 0},
      {"two keys: the last survives", [] { pf::headless::Type('A', "a"); pf::headless::Type('B', "b"); }, 'B', 'b', 0},
      {"Enter brings its control character", [] { pf::headless::Type(pf::VK_RETURN); }, pf::VK_RETURN, 13, 0},
      {"Shift held", [] { pf::headless::Key(pf::VK_LSHIFT, true); pf::headless::Type('A', "A"); }, 'A', 'A',
       GK_MOD_SHIFT},
      {"Ctrl held", [] { pf::headless::Key(pf::VK_LCONTROL, true); pf::headless::Type('C'); }, 'C', 3, GK_MOD_CTRL},
      {"AltGr types with Ctrl and right Alt", [] { pf::headless::AltGr(true); pf::headless::Text("@"); },
       pf::VK_MENU, '@', GK_MOD_CTRL | GK_MOD_ALT | GK_MOD_RALT},
      {"auto-repeat", [] { pf::headless::Key('X', true); pf::headless::Key('X', true, true); }, 'X', 0,
       GK_MOD_REPEAT},
      {"a key going up only", [] { pf::headless::Key('X', true); pf::headless::Key('X', false); }, 'X', 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Some scripts leave Shift, Ctrl or AltGr down, and held modifiers outlast a frame. Without a
    // new start they would show up in the next case.
    Start(pf::headless::Desktop{});
    c.script();
    Frame();
    EXPECT_EQ(GKInput.virtualKey, c.key);
    EXPECT_EQ(GKInput.character, c.character);
    EXPECT_EQ(GKInput.modifiers, c.modifiers);
    // The next frame has no key; held modifiers stay, the repeat bit goes.
    Frame();
    EXPECT_EQ(GKInput.virtualKey, 0);
    EXPECT_EQ(GKInput.character, 0);
    EXPECT_EQ(GKInput.modifiers, c.modifiers & ~GK_MOD_REPEAT);
  }
}

TEST_F(InputTest, BreakKeyIsReported) {
  TraceCapture trace;
  pf::headless::Type(pf::VK_CANCEL);
  Frame();
  // back() on an empty list is undefined, so the test has to stop here if nothing was traced.
  ASSERT_FALSE(TraceCapture::Texts().empty());
  EXPECT_EQ(TraceCapture::Texts().back(), "User break key has been pressed.");
}

// ---- Positions -----------------------------------------------------------------------------

TEST_F(InputTest, PositionsAreInTheBufferUnderTheMouse) {
  view->SetOrigin(10, 20);
  struct Case {
    int mainX, mainY;  // main-window client point
    GKBuffer* buffer;
    int x, y;
  };
  // With the origin at (10, 20), view point (50, 30) is buffer point (50 + 10, 30 + 20) = (60,
  // 50), and the view's top left corner is the origin itself. Where no buffer lies under the
  // mouse, the position stays in main-window client coordinates.
  const Case cases[] = {
      {kViewX + 50, kViewY + 30, view.get(), 60, 50},  // view point plus the origin
      {kViewX, kViewY, view.get(), 10, 20},
      {20, 20, nullptr, 20, 20},                        // the main window has no buffer
      {kViewX + kViewW + 5, kViewY, nullptr, kViewX + kViewW + 5, kViewY},
  };
  // The cases share one session, so the third also shows that the buffer pointer is cleared when
  // the mouse leaves the view.
  for (const Case& c : cases) {
    pf::headless::MouseMove(main, c.mainX, c.mainY);
    Frame();
    EXPECT_EQ(GKInput.buffer, c.buffer) << c.mainX << "," << c.mainY;
    EXPECT_EQ(GKInput.mouseX, c.x);
    EXPECT_EQ(GKInput.mouseY, c.y);
  }
}

TEST_F(InputTest, OverTheWindowFrameThereIsNoBuffer) {
  pf::headless::Desktop desktop;
  // Client y -10 lies on the caption only if the window has one, so this test starts a desktop
  // with its own metrics.
  desktop.metrics.caption = 20;
  desktop.metrics.frameX = desktop.metrics.frameY = 4;
  Start(desktop);
  pf::headless::MouseMove(main, kViewX + 5, kViewY + 5);
  Frame();
  ASSERT_EQ(GKInput.buffer, view.get());
  pf::headless::MouseMove(main, 30, -10);  // on the caption
  Frame();
  EXPECT_EQ(GKInput.buffer, nullptr);
  // Over the frame the position is zeroed, not reported as (30, -10). This differs from the client
  // area without a buffer, where the point is kept.
  EXPECT_EQ(GKInput.mouseX, 0);
  EXPECT_EQ(GKInput.mouseY, 0);
}

TEST_F(InputTest, GetMousePosInAnotherBuffersCoordinates) {
  view->SetOrigin(10, 20);
  pf::headless::MouseMove(main, kViewX + 50, kViewY + 30);
  Frame();
  int32_t x = 0, y = 0;
  GKGetMousePos(view.get(), &x, &y);
  EXPECT_EQ(x, 60);
  EXPECT_EQ(y, 50);
  GKGetMousePos(nullptr, &x, &y);  // main-window client coordinates
  EXPECT_EQ(x, kViewX + 50);
  EXPECT_EQ(y, kViewY + 30);
  // A buffer without a window: only the origins apply.
  GKBuffer plain(50, 50, 16, false);
  plain.SetOrigin(3, 4);
  GKGetMousePos(&plain, &x, &y);
  // The latched buffer point is (60, 50). Taking off the view's origin gives (50, 30), and adding
  // this buffer's origin gives (53, 34).
  EXPECT_EQ(x, 50 + 3);
  EXPECT_EQ(y, 30 + 4);
  // The live position.
  pf::headless::MouseMove(main, 5, 6);
  // No latch follows: the live position changes as soon as the message is delivered.
  Pump();
  EXPECT_EQ(GKGetLiveMousePos(&x, &y), nullptr);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 6);
}

TEST_F(InputTest, ABufferDestroyedUnderTheMouse) {
  view->SetOrigin(10, 20);
  pf::headless::MouseMove(main, kViewX + 50, kViewY + 30);
  pf::headless::MouseButton(Button::Left, true);
  Frame();
  ASSERT_EQ(GKInput.buffer, view.get());
  // No frame runs between this and the checks, so the positions must be converted while the buffer
  // is being destroyed. Otherwise GKInput would hold dangling pointers. For x, 60 less the
  // origin's 10 plus kViewX gives kViewX + 50.
  view.reset();
  // Frame, live and button positions survive in main-window client coordinates.
  EXPECT_EQ(GKInput.buffer, nullptr);
  EXPECT_EQ(GKInput.mouseX, kViewX + 50);
  EXPECT_EQ(GKInput.mouseY, kViewY + 30);
  EXPECT_EQ(GKInput.live.buffer, nullptr);
  EXPECT_EQ(GKInput.live.x, kViewX + 50);
  EXPECT_EQ(GKInput.lastButton.buffer, nullptr);
  EXPECT_EQ(GKInput.lastButton.y, kViewY + 30);
  int32_t x = 0, y = 0;
  GKGetMousePos(nullptr, &x, &y);
  EXPECT_EQ(x, kViewX + 50);
  // The view has no buffer now.
  pf::headless::MouseMove(main, kViewX + 51, kViewY + 30);
  Frame();
  EXPECT_EQ(GKInput.buffer, nullptr);
  EXPECT_EQ(GKInput.mouseX, kViewX + 51);
}

TEST_F(InputTest, CapturedMessagesGoBackToTheWindowUnderTheMouse) {
  // Applying a cursor makes the main window capture the mouse, as the third assertion confirms.
  // Mouse messages then go to the main window even over the view, and the input code has to find
  // the child under the point itself.
  ASSERT_EQ(GKSetCursor(GK_CURSOR_ARROW, 0), 2);
  ASSERT_EQ(GKSetCursor(GK_CURSOR_PENDING, GK_CURSOR_APPLY), 2);
  ASSERT_EQ(pf::GetCapture(), main);
  pf::headless::MouseMove(main, kViewX + 50, kViewY + 30);
  Frame();
  EXPECT_EQ(GKInput.buffer, view.get());
  EXPECT_EQ(GKInput.mouseX, 50);
  EXPECT_EQ(GKInput.mouseY, 30);
  // Outside the main window the point stays the main window's.
  pf::headless::MouseMove(main, -10, 5);
  Frame();
  EXPECT_EQ(GKInput.buffer, nullptr);
  EXPECT_EQ(GKInput.mouseX, -10);
  EXPECT_EQ(GKInput.mouseY, 5);
  // A hidden child is not a target.
  pf::ShowWindow(child, pf::SW_HIDE);
  pf::headless::MouseMove(main, kViewX + 50, kViewY + 30);
  Frame();
  EXPECT_EQ(GKInput.buffer, nullptr);
  // The same point gave x 50 in the view's buffer while the child was visible. Now it stays in
  // main-window coordinates.
  EXPECT_EQ(GKInput.mouseX, kViewX + 50);
}

TEST_F(InputTest, SetMousePosMovesTheLiveStateAtOnce) {
  // The live state must follow the requested point even when the host leaves the real pointer
  // where it was, so both runs expect the same results.
  for (bool warp : {true, false}) {
    SCOPED_TRACE(warp ? "host warps" : "host refuses to warp");
    pf::headless::SetWarpAllowed(warp);
    const pf::Point p = Screen(kViewX + 20, kViewY + 25);
    ASSERT_TRUE(GKSetMousePos(p.x, p.y));
    int32_t x = 0, y = 0;
    EXPECT_EQ(GKGetLiveMousePos(&x, &y), view.get());
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 25);
    // Latching without pumping shows that GKSetMousePos updated the live state directly and did
    // not wait for a mouse message.
    GKLatchInput();
    EXPECT_EQ(GKInput.buffer, view.get());
    const pf::Point off = Screen(7, 8);
    ASSERT_TRUE(GKSetMousePos(off.x, off.y));
    EXPECT_EQ(GKGetLiveMousePos(&x, &y), nullptr);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
  }
}

// ---- Cursors -------------------------------------------------------------------------------

TEST_F(InputTest, CursorBidsAndTheirWinner) {
  struct Bid {
    int32_t id, priority, returns;
  };
  struct Case {
    const char* name;
    std::vector<Bid> bids;
    int32_t applyReturns;
    int32_t applied;  // GKGetCursor afterwards
  };
  // A bid returns 2 when it becomes the pending cursor and 1 when a higher bid stands. With 5
  // pending at priority 10, a bid of 7 at 10 replaces it, but at 9 it does not. Cursor 11 shows
  // that a bid is accepted before anyone knows whether the cursor loads: only applying it returns
  // 0, and the applied id stays 0.
  const Case cases[] = {
      {"a tie goes to the later bid", {{0, 0, 2}, {5, 10, 2}, {7, 10, 2}}, 2, 7},
      {"a lower bid is outbid", {{0, 0, 2}, {5, 10, 2}, {7, 9, 1}}, 2, 5},
      {"the frame's opening bid", {{0, 0, 2}}, 2, 0},
      {"the highest bid of several", {{0, 0, 2}, {2, 3, 2}, {4, 8, 2}, {6, 5, 1}}, 2, 4},
      {"the wait cursor", {{0, 0, 2}, {GK_CURSOR_WAIT, 1, 2}}, 2, GK_CURSOR_WAIT},
      {"a cursor that does not load", {{0, 0, 2}, {11, 1, 2}}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(pf::headless::Desktop{});
    for (const Bid& b : c.bids) EXPECT_EQ(GKSetCursor(b.id, b.priority), b.returns) << b.id;
    EXPECT_EQ(GKSetCursor(GK_CURSOR_PENDING, GK_CURSOR_APPLY), c.applyReturns);
    EXPECT_EQ(GKGetCursor(), c.applied);
    EXPECT_EQ(GKInput.pendingPriority, 0u);  // the next frame's bids compete afresh
    // A query returns the applied id, or GK_CURSOR_QUERY itself when that id is 0.
    EXPECT_EQ(GKSetCursor(GK_CURSOR_QUERY, 0), c.applied ? c.applied : GK_CURSOR_QUERY);
    EXPECT_EQ(pf::GetCapture(), c.applied ? main : 0u);
  }
}

TEST_F(InputTest, AppliedCursorsOnTheScreen) {
  struct Case {
    int32_t id;
    uint32_t shownId;  // CursorInfo().id
    bool visible;
  };
  // Given an id together with GK_CURSOR_APPLY, GKSetCursor applies it at once, without a bid
  // before it. The hidden cursor counts as applied too: nothing is visible, but the main window
  // still holds the capture.
  const Case cases[] = {
      {GK_CURSOR_ARROW, pf::IDC_ARROW, true},
      {GK_CURSOR_WAIT, pf::IDC_WAIT, true},
      {3, 3, true},
      {GK_CURSOR_HIDDEN, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GKSetCursor(c.id, GK_CURSOR_APPLY), 2) << c.id;
    const pf::headless::CursorState s = pf::headless::CursorInfo();
    EXPECT_EQ(s.id, c.shownId) << c.id;
    EXPECT_EQ(s.visible, c.visible) << c.id;
    EXPECT_EQ(pf::GetCapture(), main);
  }
  // A cursor that cannot be shown leaves the one on screen and the applied id.
  EXPECT_EQ(GKSetCursor(3, GK_CURSOR_APPLY), 2);
  EXPECT_EQ(GKSetCursor(12, GK_CURSOR_APPLY), 0);
  EXPECT_EQ(GKGetCursor(), 3);
  EXPECT_EQ(pf::headless::CursorInfo().id, 3u);
  // No engine cursor: the mouse is let go.
  EXPECT_EQ(GKSetCursor(GK_CURSOR_NONE, GK_CURSOR_APPLY), 2);
  EXPECT_EQ(pf::GetCapture(), 0u);
  EXPECT_EQ(GKSetCursor(GK_CURSOR_QUERY, GK_CURSOR_APPLY), GK_CURSOR_QUERY);
}

TEST_F(InputTest, CustomCursorHandles) {
  const pf::Cursor ibeam = pf::LoadCursor(0, pf::IDC_IBEAM);
  const pf::Cursor sizer = pf::LoadCursor(0, pf::IDC_SIZEWE);
  ASSERT_NE(ibeam, 0u);
  GKSetCursor(0, 0);
  EXPECT_EQ(GKSetCursorIcon(ibeam, 4), 2);
  // Handles compete by priority like ids do: 2 loses to the pending 4.
  EXPECT_EQ(GKSetCursorIcon(sizer, 2), 1);  // outbid: the text cursor stays requested
  EXPECT_EQ(GKSetCursor(GK_CURSOR_PENDING, GK_CURSOR_APPLY), 2);
  EXPECT_EQ(GKGetCursor(), GK_CURSOR_CUSTOM);
  EXPECT_EQ(pf::headless::CursorInfo().cursor, ibeam);
  // Another handle under the same id is applied too.
  EXPECT_EQ(GKSetCursorIcon(sizer, 1), 2);
  EXPECT_EQ(GKSetCursor(GK_CURSOR_PENDING, GK_CURSOR_APPLY), 2);
  EXPECT_EQ(pf::headless::CursorInfo().cursor, sizer);
  // Without a handle the custom cursor cannot be applied.
  EXPECT_EQ(GKSetCursorIcon(0, 1), 0);
  EXPECT_EQ(GKSetCursor(GK_CURSOR_ARROW, GK_CURSOR_APPLY), 2);
  // The failed apply returns 0 and leaves the arrow as the applied cursor.
  EXPECT_EQ(GKSetCursor(GK_CURSOR_CUSTOM, GK_CURSOR_APPLY), 0);
  EXPECT_EQ(GKGetCursor(), GK_CURSOR_ARROW);
}

}  // namespace
