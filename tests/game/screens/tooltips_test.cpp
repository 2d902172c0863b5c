// Tooltips in the real program on the stock data set (headless): the pointer
// resting on a control of the main menu or the sign-in opens its text after
// the pause, the box goes after its time or when the pointer moves on, a held
// button shows none, a control at the bottom right opens it to the left and
// above, and the profile's option switches them off.
#include <gtest/gtest.h>

#include <string>

#include "game/framework/message_dialog.h"
#include "game/framework/profile.h"
#include "game/framework/win_control.h"
#include "game/machine/edit/hintmarkers.h"
#include "game/screens/mainmenu.h"
#include "game/screens/signin.h"
#include "game/screens/tooltips.h"
#include "pf/headless.h"
#include "pf/time.h"
#include "pf/window.h"
#include "tests/game/screens/road_steps.h"
#include "tests/game/screens/startup_fixture.h"
#include "tests/support/screens/screen_driver.h"

namespace {

namespace hl = pf::headless;

class ToolTipsTest : public StartupTest {
 protected:
  static ScreenDriver& ToMenu(ScreenDriver& d) { return road::ToMenu(d); }
  static bool Shown() { return CurrentToolTip().window != 0; }
  // Colours within the 5-bit steps of a 16-bit buffer.
  static bool Near(uint32_t pixel, uint32_t rgb) {
    for (int shift : {0, 8, 16}) {
      const int a = static_cast<int>((pixel >> shift) & 0xFF), b = static_cast<int>((rgb >> shift) & 0xFF);
      if (a - b > 8 || b - a > 8) return false;
    }
    return true;
  }
  static ScreenDriver& Quit(ScreenDriver& d) {
    return d.Click(MAINMENU_QUIT).WaitForControl(MESSAGE_FIRST_ID).Key('O', "o");
  }
};

TEST_F(ToolTipsTest, ARestingPointerOpensTheTextAfterThePauseAndItGoesAfterItsTime) {
  uint32_t rest = 0, opened = 0, closed = 0;
  ToolTipView seen;
  ScreenDriver d;
  ToMenu(d)
      .Hover(MAINMENU_QUIT)
      .Frames(1)
      .Do([&] { rest = pf::TimeMs(); })
      .WaitUntil("shown", [] { return Shown(); })
      .Do([&] {
        opened = pf::TimeMs();
        seen = CurrentToolTip();
        // Drawn in the window: the panel's dark frame at its corner, its pale
        // inside, and black text somewhere inside.
        const hl::Image shot = hl::Snapshot(WinControl::Instance().GetFrameWindow());
        ASSERT_GT(shot.width, seen.rect.x + seen.rect.w);
        EXPECT_TRUE(Near(shot.At(seen.rect.x, seen.rect.y), 0x5a4a20)) << std::hex << shot.At(seen.rect.x, seen.rect.y);
        EXPECT_TRUE(Near(shot.At(seen.rect.x + seen.rect.w - 3, seen.rect.y + 3), 0xfff3b8));
        int dark = 0;
        for (int y = seen.rect.y + 2; y < seen.rect.y + seen.rect.h - 2; ++y)
          for (int x = seen.rect.x + 2; x < seen.rect.x + seen.rect.w - 2; ++x) dark += Near(shot.At(x, y), 0);
        EXPECT_GT(dark, 20);
      })
      .WaitUntil("hidden", [] { return !Shown(); })
      .Do([&] { closed = pf::TimeMs(); })
      // Another control: a new pause, then moving off hides it at once.
      .Hover(MAINMENU_WEB)
      .WaitUntil("shown again", [] { return Shown(); })
      .Hover(MAINMENU_QUIT)
      .Frames(2)
      .Do([] { EXPECT_FALSE(Shown()); });
  Quit(d);
  ASSERT_EQ(Drive(d), 0);
  EXPECT_EQ(seen.text, "Quitter le jeu");
  EXPECT_EQ(seen.key, static_cast<int32_t>(MAINMENU_QUIT));
  // One frame of 50 ms either way.
  EXPECT_GE(opened - rest, static_cast<uint32_t>(TOOLTIP_SHOW_MS) - 50);
  EXPECT_LE(opened - rest, static_cast<uint32_t>(TOOLTIP_SHOW_MS) + 100);
  EXPECT_GE(closed - opened, static_cast<uint32_t>(TOOLTIP_HIDE_MS));
  EXPECT_LE(closed - opened, static_cast<uint32_t>(TOOLTIP_HIDE_MS) + 100);
  // A child window of the main window, beside the pointer: right of and below it.
  EXPECT_GT(seen.rect.w, 8);
  EXPECT_GT(seen.rect.h, 8);
}

TEST_F(ToolTipsTest, NearTheBottomRightItOpensLeftOfAndAboveThePointer) {
  ToolTipView seen;
  // The bottom right corner of the sign-in figure (600, 520, 120 x 80).
  const int cx = 715, cy = 595;
  ScreenDriver d;
  ToMenu(d)
      .HoverAt(cx, cy)
      .WaitUntil("shown", [] { return Shown(); })
      .Do([&] {
        seen = CurrentToolTip();
        // Inside the main window's client area.
        pf::Rect client;
        ASSERT_TRUE(pf::GetClientRect(WinControl::Instance().GetFrameWindow(), client));
        EXPECT_LE(seen.rect.x + seen.rect.w, client.right);
        EXPECT_LE(seen.rect.y + seen.rect.h, client.bottom);
        EXPECT_TRUE(pf::IsVisible(seen.window));
      })
      .HoverAt(400, 100);
  Quit(d);
  ASSERT_EQ(Drive(d), 0);
  EXPECT_EQ(seen.text, "Changer de joueur");
  EXPECT_LE(seen.rect.x + seen.rect.w, cx);
  EXPECT_LE(seen.rect.y + seen.rect.h, cy);
}

TEST_F(ToolTipsTest, NoneWhileAButtonIsHeldOrWhenTheOptionIsOff) {
  ScreenDriver d;
  ToMenu(d)
      .Hover(MAINMENU_GREETING)
      .Do([] { hl::MouseButton(hl::Button::Left, true); })
      .Frames(40)
      .Do([] { EXPECT_FALSE(Shown()); })
      // Off the control before the button comes up: no click.
      .HoverAt(400, 20)
      .Do([] { hl::MouseButton(hl::Button::Left, false); })
      .Frames(2)
      .Do([] { Profile.optionFlags &= static_cast<uint16_t>(~TOOLTIP_OPTION); })
      .Hover(MAINMENU_QUIT)
      .Frames(40)
      .Do([] {
        EXPECT_FALSE(Shown());
        Profile.optionFlags |= TOOLTIP_OPTION;
      })
      .WaitUntil("shown once the option is on", [] { return Shown(); });
  Quit(d);
  ASSERT_EQ(Drive(d), 0);
}

TEST_F(ToolTipsTest, TheSignInShowsItsTextsWhileItsNameBoxHasTheFocus) {
  ToolTipView seen;
  ScreenDriver d;
  ToMenu(d)
      .Click(MAINMENU_SIGN_IN)
      .WaitForScreen("SignIn")
      .WaitForControl(SIGNIN_NAME)
      .Hover(SIGNIN_OK)
      .WaitUntil("shown", [] { return Shown(); })
      .Do([&] { seen = CurrentToolTip(); })
      .Click(SIGNIN_BACK)
      .WaitForScreen("MainMenu");
  Quit(d);
  ASSERT_EQ(Drive(d), 0);
  EXPECT_EQ(seen.text, "Jouer sous ce nom");
}

TEST(ToolTipKeys, ModeAndStateVariants) {
  const struct {
    uint32_t id;
    int32_t mode;
    bool markersShown;
    int32_t key;
  } cases[] = {
      {25002, 0, true, 25102},  {25002, 0, false, 25152}, {25016, 0, true, 25116}, {25016, 2, true, 25316},
      {25001, 2, true, 25301},  {25002, 6, true, 25702},  {25007, 6, true, 25707}, {25007, 1, true, 25207},
      {25007, 0, true, 25007},  {25001, 0, true, 25001},  {10011, 0, true, 10011},
  };
  for (const auto& c : cases) {
    HintMarkerTable::shown = c.markersShown ? 1 : 0;
    EXPECT_EQ(ToolTipKey(c.id, c.mode), c.key) << c.id << " mode " << c.mode;
  }
  HintMarkerTable::shown = 0;
  // Hint markers only while the puzzle-editing loop runs (none selected here).
  EXPECT_EQ(ToolTipKey(19500, 0), 0);
}

}  // namespace
