// The autorun launcher through the real program on the stock data set
// (headless): "-a" shows the shaped picture window instead of the game, its
// pages switch, the read-me goes to the document opener, install says it has
// no equivalent, play starts the game's own program file by its path and the
// launcher ends; "-a" beside a running copy starts nothing. The arguments
// that ask for it, and the outline traced from a picture.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/hotspot.h"
#include "engine/graphics/buffer.h"
#include "game/framework/autorun.h"
#include "game/framework/win_control.h"
#include "pf/constants.h"
#include "pf/gdi.h"
#include "pf/headless.h"
#include "pf/window.h"
#include "tests/game/screens/startup_fixture.h"

namespace {

namespace hl = pf::headless;

bool Visible(uint32_t id) {
  const GKHotspot* h = GKFindHotspot(id, 0);
  return h && !(h->flags & (GK_HOT_HIDDEN | GK_HOT_DISABLED));
}

class AutorunTest : public StartupTest {
 protected:
  void TearDown() override {
    gAutorunFrameProbe = [] {};
    StartupTest::TearDown();
  }
  // Steps run one a frame of the launcher's loop; each returns true when done.
  int Launch(std::vector<std::function<bool()>> steps) {
    static std::vector<std::function<bool()>>* pending = nullptr;
    static size_t at = 0;
    static int frames = 0;
    pending = &steps;
    at = 0;
    frames = 0;
    gAutorunFrameProbe = [] {
      if (++frames > 2000) throw ExitCalled{-3};
      if (at < pending->size() && (*pending)[at]()) ++at;
    };
    const int code = RunGame("-a");
    EXPECT_EQ(at, steps.size()) << "stuck at step " << at;
    return code;
  }
  // A click on a shown control of the launcher: pressed now, let go the next frame.
  static std::function<bool()> Press(uint32_t id) {
    return [id] {
      const GKHotspot* h = GKFindHotspot(id, 0);
      if (!h || !Visible(id)) return false;
      hl::MouseMove(AutorunWindow(), h->x + h->w / 2, h->y + h->h / 2);
      hl::MouseButton(hl::Button::Left, true);
      return true;
    };
  }
  // Let go, then wait until the button has let the mouse go (it reports its
  // click on the way).
  static std::function<bool()> Release() {
    auto released = std::make_shared<bool>(false);
    return [released] {
      if (!*released) {
        hl::MouseButton(hl::Button::Left, false);
        *released = true;
        return false;
      }
      return GKCapturedHotspot == nullptr;
    };
  }
  static std::function<bool()> Frames(int n) {
    auto left = std::make_shared<int>(n);
    return [left] { return --*left <= 0; };
  }
  static std::function<bool()> Check(std::function<void()> f) {
    return [f] {
      f();
      return true;
    };
  }
};

TEST_F(AutorunTest, TheShapedWindowItsPagesTheReadMeAndPlay) {
  std::vector<std::string> shellAfterReadMe, boxes;
  pf::Wnd window = 0;
  const int code = Launch({
      Frames(2),
      Check([&] {
        window = AutorunWindow();
        ASSERT_NE(window, 0u);
        // No game window: the launcher's own borderless popup.
        EXPECT_EQ(WinControl::Instance().GetFrameWindow(), 0u);
        EXPECT_TRUE(pf::GetStyle(window) & pf::WS_POPUP);
        EXPECT_FALSE(pf::GetStyle(window) & pf::WS_CAPTION);
        char title[128] = {};
        pf::GetWindowText(window, title, sizeof title);
        EXPECT_STREQ(title, "Le Zuvezo des Bidulards du Prof.Pim - Ex\xE9" "cution automatique");
        // Shaped like the picture: the region's rows start below the top corner
        // and do not cover it.
        const pf::Gdi region = pf::gdi::GetWindowRegion(window);
        ASSERT_NE(region, 0u);
        EXPECT_FALSE(pf::gdi::PointInRegion(region, 0, 0));
        EXPECT_FALSE(pf::gdi::PointInRegion(region, 479, 359));
        EXPECT_TRUE(pf::gdi::PointInRegion(region, 230, 150));
        EXPECT_TRUE(Visible(AUTORUN_PLAY));
        EXPECT_FALSE(Visible(AUTORUN_EXTRA));
      }),
      Press(AUTORUN_MORE), Release(), Frames(2),
      Check([] {
        for (uint32_t id = AUTORUN_PLAY; id <= AUTORUN_INSTALL; ++id) EXPECT_FALSE(Visible(id)) << id;
        for (uint32_t id = AUTORUN_EXTRA; id <= AUTORUN_BACK; ++id) EXPECT_TRUE(Visible(id)) << id;
      }),
      // An extra program that is not there: said in a box.
      Press(AUTORUN_EXTRA), Release(), Frames(2),
      Press(AUTORUN_BACK), Release(), Frames(2),
      Check([] {
        for (uint32_t id : {AUTORUN_PLAY, AUTORUN_README, AUTORUN_MORE, AUTORUN_QUIT, AUTORUN_INSTALL})
          EXPECT_TRUE(Visible(id)) << id;
        for (uint32_t id = AUTORUN_EXTRA; id <= AUTORUN_BACK; ++id) EXPECT_FALSE(Visible(id)) << id;
      }),
      Press(AUTORUN_INSTALL), Release(), Frames(2),
      Press(AUTORUN_README), Release(), Frames(2),
      Check([&] {
        shellAfterReadMe = hl::Log(hl::Channel::Shell);
        boxes = hl::Log(hl::Channel::MessageBox);
      }),
      Press(AUTORUN_PLAY), Release(),
  });
  EXPECT_EQ(code, 0);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].rfind("Programme introuvable|", 0), 0u) << boxes[0];
  EXPECT_NE(boxes[0].find("Bonus 1"), std::string::npos) << boxes[0];
  EXPECT_EQ(boxes[1].rfind("Installation|", 0), 0u) << boxes[1];
  // The read-me to the document opener; install started nothing.
  ASSERT_EQ(shellAfterReadMe.size(), 1u);
  EXPECT_EQ(shellAfterReadMe[0], "document|D:\\Lisez-moi.txt");
  // Play: the game's own program file, no arguments, and the launcher ended.
  const std::vector<std::string>& shell = hl::Log(hl::Channel::Shell);
  ASSERT_EQ(shell.size(), 2u);
  EXPECT_EQ(shell[1], "start|C:\\Blimbles\\Blimbles.exe");
  EXPECT_FALSE(pf::IsWindow(window));
}

TEST_F(AutorunTest, QuitEndsTheLauncherAndStartsNothing) {
  const int code = Launch({Frames(2), Press(AUTORUN_QUIT), Release()});
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(hl::Log(hl::Channel::Shell).empty());
}

TEST_F(AutorunTest, BesideARunningCopyItStartsNothing) {
  hl::AddOtherInstance("Blimbles");
  bool ran = false;
  gAutorunFrameProbe = [] { throw ExitCalled{-3}; };
  const int code = RunGame("-a");
  (void)ran;
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(hl::Log(hl::Channel::Shell).empty());
  bool raised = false;
  for (const std::string& l : hl::Log(hl::Channel::Instance)) raised = raised || l == "raise Blimbles";
  EXPECT_TRUE(raised);
}

TEST(AutorunArguments, OnlyADashAndALowerCaseA) {
  const struct {
    std::vector<const char*> args;
    bool wanted;
  } cases[] = {
      {{"-a"}, true}, {{"-auto"}, true}, {{"x", "-a"}, true}, {{"-A"}, false},
      {{"-b"}, false}, {{"a"}, false},   {{"-"}, false},      {{}, false},
  };
  for (const auto& c : cases) {
    std::vector<char*> argv;
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    EXPECT_EQ(WantsAutorun(argv.data()), c.wanted) << (c.args.empty() ? "(none)" : c.args[0]);
  }
  EXPECT_FALSE(WantsAutorun(nullptr));
}

// A picture in a 16-bit buffer: rows [top, bottom) filled from left to right.
struct Picture {
  int top, bottom, left, right;
};

TEST(AutorunShape, TheOutlineHugsOnlyTheVisibleRows) {
  hl::Reset();
  const Picture cases[] = {{0, 20, 0, 30}, {5, 12, 3, 25}, {18, 20, 10, 14}};
  for (const Picture& p : cases) {
    GKBuffer b(30, 20, 16, true);
    b.Prepare(0);
    b.FillRect(GKRect(0, 0, 30, 20), static_cast<GKColor>(0x1000000));
    b.FillRect(GKRect(p.left, p.top, p.right - p.left, p.bottom - p.top), static_cast<GKColor>(0x1FF0000));
    b.Finish(0);
    const std::vector<pf::Point> outline = TraceAutorunShape(b);
    ASSERT_GE(outline.size(), 3u);
    const pf::Gdi region = pf::gdi::CreatePolygonRegion(outline.data(), static_cast<int>(outline.size()), true);
    const std::vector<pf::Rect> rows = pf::gdi::RegionRects(region);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().top, p.top);
    EXPECT_EQ(rows.back().bottom, p.bottom);
    for (const pf::Rect& r : rows) {
      EXPECT_EQ(r.left, p.left);
      EXPECT_EQ(r.right, p.right);
    }
    pf::gdi::DeleteObject(region);
  }
  // One row or nothing visible: too few points for a shape.
  GKBuffer row(10, 10, 16, true);
  row.FillRect(GKRect(0, 0, 10, 10), static_cast<GKColor>(0x1000000));
  row.FillRect(GKRect(2, 4, 5, 1), static_cast<GKColor>(0x1FF0000));
  EXPECT_LE(TraceAutorunShape(row).size(), 3u);
  GKBuffer empty(10, 10, 16, true);
  empty.FillRect(GKRect(0, 0, 10, 10), static_cast<GKColor>(0x1000000));
  EXPECT_TRUE(TraceAutorunShape(empty).empty());
}

}  // namespace
