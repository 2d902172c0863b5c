// Popup windows: a child of the main window made a popup is placed from its
// "PopupInfo" entry (kept inside the main window's client area, a relative
// placement rewritten as absolute), dragged by its move command and saved
// where it was let go; while a modal dialog runs only a popup of that depth
// can be clicked; detaching with forget deletes its entry.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/hotspot.h"
#include "engine/core/input.h"
#include "engine/core/settings.h"
#include "engine/core/window.h"
#include "game/framework/popup_windows.h"
#include "game/framework/screens.h"
#include "pf/constants.h"
#include "pf/input.h"
#include "pf/window.h"
#include "tests/engine/core/shell_fixture.h"

namespace {

class PopupTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    GKResetSettings();
    popup = GKWindow::CreateChild("", nullptr, pf::WS_CHILD | pf::WS_VISIBLE, 10, 10, 120, 80);
    ASSERT_NE(popup, 0u);
  }
  void TearDown() override {
    DetachPopupWindow(popup, true);
    ResetPopupWindows();
    DialogDepth = 0;
    ShellTest::TearDown();
  }
  pf::Point At() const {
    pf::Rect r{};
    pf::GetWindowRect(popup, r);
    pf::Point p{r.left, r.top};
    pf::ScreenToClient(main, p);
    return p;
  }
  pf::Wnd popup = 0;
};

TEST_F(PopupTest, PlacedFromItsEntryInsideTheClientAreaAndRelativeMadeAbsolute) {
  const struct {
    const char* entry;
    int x, y;
    const char* after;
  } cases[] = {
      {"0,0,0,0,200,150", 200, 150, "200,150,0,0,200,150"},
      // Outside the client area (640 x 480) after a resize: back inside.
      {"900,700,0,0,900,700", 520, 400, "520,400,0,0,520,400"},
      {"5,6,7,8,30,40,1", 30, 40, "30,40,7,8,30,40"},
  };
  for (const auto& c : cases) {
    DetachPopupWindow(popup, true);
    ASSERT_TRUE(GKSetSetting("PopupInfo", "Tools", c.entry));
    AttachPopupWindow(popup, "Tools.gki", nullptr);
    EXPECT_EQ(At().x, c.x) << c.entry;
    EXPECT_EQ(At().y, c.y) << c.entry;
    EXPECT_EQ(PopupInfo("Tools"), c.after) << c.entry;
  }
  EXPECT_EQ(PopupInfo("PopupNameGoesHere"), "0,20,0,0,0,20,1");
  // Fewer than six numbers: left where it is.
  DetachPopupWindow(popup, true);
  ASSERT_TRUE(GKSetSetting("PopupInfo", "Tools", "1,2,3"));
  const pf::Point before = At();
  AttachPopupWindow(popup, "Tools", nullptr);
  EXPECT_EQ(At().x, before.x);
  EXPECT_EQ(PopupInfo("Tools"), "1,2,3");
}

TEST_F(PopupTest, DraggedByItsMoveCommandAndSavedWhereLetGo) {
  ASSERT_TRUE(GKSetSetting("PopupInfo", "Tools", "0,0,0,0,100,100"));
  AttachPopupWindow(popup, "Tools", nullptr);
  pf::Point grab{110, 110};
  pf::ClientToScreen(main, grab);
  pf::SetCursorPos(grab.x, grab.y);
  pf::SendMessage(popup, pf::WM_SYSCOMMAND, pf::SC_MOVE, 0);
  ASSERT_EQ(GKCapturedHotspot, &PopupHotspot::Instance());
  pf::SetCursorPos(grab.x + 50, grab.y + 30);
  GKInput.buttons[0] = GK_BUTTON_DOWN | GK_BUTTON_HELD;
  PopupHotspot::Instance().Track(GK_TRACK_OVER);
  EXPECT_EQ(At().x, 150);
  EXPECT_EQ(At().y, 130);
  GKInput.buttons[0] = 0;
  PopupHotspot::Instance().Track(GK_TRACK_OVER);
  EXPECT_EQ(GKCapturedHotspot, nullptr);
  EXPECT_FALSE(PopupHotspot::Instance().IsRegistered());
  EXPECT_EQ(PopupInfo("Tools"), "150,130,0,0,150,130");
}

TEST_F(PopupTest, DuringAModalDialogOnlyAPopupOfItsDepthCanBeClicked) {
  AttachPopupWindow(popup, "Tools", nullptr);
  DialogDepth = 1;
  EXPECT_EQ(pf::SendMessage(popup, pf::WM_NCHITTEST, 0, 0), pf::HTERROR);
  pf::SetProp(popup, "IsDialog", 1);
  EXPECT_NE(pf::SendMessage(popup, pf::WM_NCHITTEST, 0, 0), pf::HTERROR);
  DialogDepth = 0;
  pf::RemoveProp(popup, "IsDialog");
  EXPECT_NE(pf::SendMessage(popup, pf::WM_NCHITTEST, 0, 0), pf::HTERROR);
}

TEST_F(PopupTest, DetachingWithForgetDeletesTheEntryAndGivesTheProcedureBack) {
  const pf::WndProc before = pf::GetWindowProc(popup);
  AttachPopupWindow(popup, "Tools", nullptr);
  EXPECT_EQ(pf::GetWindowProc(popup), PopupWindowProc);
  SavePopupPosition(popup);
  EXPECT_NE(PopupInfo("Tools"), "");
  DetachPopupWindow(popup, true);
  EXPECT_EQ(pf::GetWindowProc(popup), before);
  EXPECT_EQ(PopupInfo("Tools"), "");
  EXPECT_EQ(pf::GetProp(popup, "Title"), 0);
}

}  // namespace
