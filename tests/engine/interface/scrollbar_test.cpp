#include "engine/interface/scrollbar.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/interface/gkifile.h"
#include "tests/engine/interface/controls_env.h"

namespace {

using gk_tools::GkiControl;

constexpr int32_t kThird = 3900, kHover = 3910, kPress = 3911, kRelease = 3912;
constexpr uint32_t kBar = 10, kBuddy = 500;

// A vertical bar at (300, 100), 10 x 100: back arrow 0..10 (three frames:
// normal, hover, pressed; anim frames 0-2), forward arrow 90..100 (one frame,
// 3), thumb 20 long from 10 (two frames, 4-5), track 10..90 (one frame, 6).
// The thumb travels 60 pixels. Sequence 5 (frame 7) is the panel behind the bar.
fixture::GkaAnim BarAnim(int16_t thumbLength = 20) {
  fixture::GkaAnim anim = interface_fixture::RectAnim(
      {{1, 3, 10, 10}, {2, 1, 10, 10}, {3, 2, 10, thumbLength}, {4, 1, 10, 80}, {5, 1, 40, 120}});
  anim.frames[3].y = 90;
  anim.frames[4].y = anim.frames[5].y = 10;
  anim.frames[6].y = 10;
  return anim;
}

// The panel under the bar: a plain control at (290, 90), 40 x 120.
GkiControl Panel() {
  return interface_fixture::SizedControl(0, 5, 290, 90, 40, 120, 5, 0);
}

GkiControl Bar(uint32_t style, uint32_t buddy, int16_t rate = 4, int16_t step = 1, int16_t w = 10, int16_t h = 100) {
  GkiControl c =
      interface_fixture::SizedControl(10, kBar, 300, 100, static_cast<uint16_t>(w), static_cast<uint16_t>(h), 4, 0);
  const uint32_t parts[4] = {1, 2, 3, 4};
  c.extension = gk_tools::GkiScrollBarExtension(style, buddy, rate, step, parts);
  return c;
}

class ScrollBarTest : public ControlsTest {
 protected:
  // The bar with a buddy of that maximum and page (position 0), attached by the first frame.
  GKIScrollBar* Make(uint32_t style, int32_t maximum, int32_t page, int16_t rate = 4, int16_t thumbLength = 20) {
    buddy->id = kBuddy;
    static_cast<GKRect&>(*buddy) = GKRect(0, 0, 100, 100);
    buddy->buffer = screen.get();
    buddy->maximum = maximum;
    buddy->page = page;
    if (GKAddHotspot(buddy.get()) != 1) return nullptr;
    if (!ControlsTest::Make(BarAnim(thumbLength), {Panel(), Bar(style, kBuddy, rate)}, {kThird, kHover, kPress, kRelease}))
      return nullptr;
    Frame();
    return FindScrollBar(kBar);
  }
  void TearDown() override {
    GKRemoveHotspot(kBuddy, 0);
    ControlsTest::TearDown();
  }
  float Position() { return FindScrollBar(kBar)->GetPosition(); }
  uint32_t At(int32_t x, int32_t y) { return screen->GetPixel(x, y); }

  std::unique_ptr<TestBuddy> buddy = std::make_unique<TestBuddy>();
};

TEST_F(ScrollBarTest, AHeldArrowStepsAtThePressThenRepeatsAfterTheDelay) {
  GKIScrollBar* bar = Make(0x0A, 60, 10);
  ASSERT_NE(bar, nullptr);
  int32_t min = -1, max = -1;
  bar->GetRange(&min, &max);
  EXPECT_EQ(max, 60);
  EXPECT_EQ(bar->GetPageSize(), 10);
  Played().clear();
  // The one-frame forward arrow: a step at the press, 500 ms later, then every
  // 250 ms (repeat rate 4); the buddy follows each step.
  MoveTo(305, 195);
  Frame();
  Press();
  std::vector<int32_t> steps;
  for (int32_t k = 0; k <= 20; ++k) {
    const float before = Position();
    Frame();
    if (Position() != before) steps.push_back(k);
  }
  EXPECT_EQ(steps, (std::vector<int32_t>{0, 10, 15, 20}));
  EXPECT_EQ(Position(), 4.0f);
  EXPECT_EQ(buddy->position, 4);
  EXPECT_EQ(GKCapturedHotspot, bar);
  Release();
  Frame();
  EXPECT_EQ(bar->GetPressedPart(), -1);
  EXPECT_EQ(GKCapturedHotspot, nullptr);
  EXPECT_EQ(Played(), (std::vector<int32_t>{kPress, kPress, kPress, kPress, kRelease}));

  // The back arrow shows its hover frame, then its pressed one; a click steps back.
  Played().clear();
  MoveTo(305, 105);
  Frame();
  EXPECT_EQ(At(305, 105), FramePixel(1));
  EXPECT_EQ(Played(), (std::vector<int32_t>{kHover}));
  Press();
  Frame();
  EXPECT_EQ(Position(), 3.0f);
  Frame();
  EXPECT_EQ(At(305, 105), FramePixel(2));
  Release();
  Frame();
  EXPECT_EQ(bar->GetPressedPart(), -1);
  EXPECT_EQ(Played(), (std::vector<int32_t>{kHover, kPress, kRelease}));
  // Released, it shows its hover frame again, without a second hover sound.
  Frame();
  EXPECT_EQ(At(305, 105), FramePixel(1));
  EXPECT_EQ(Played().size(), 3u);
  MoveTo(305, 150);
  Frame();
  EXPECT_EQ(At(305, 105), FramePixel(0));
}

TEST_F(ScrollBarTest, TheWheelScrollsAQuarterPageANotchOverTheBar) {
  GKIScrollBar* bar = Make(0x0A, 60, 8);
  ASSERT_NE(bar, nullptr);
  bar->SetPosition(30);
  MoveTo(305, 150);
  Frame();
  pf::headless::Wheel(3);
  Frame();
  EXPECT_EQ(Position(), 24.0f);  // -3 x 25 % of 8
  EXPECT_EQ(buddy->position, 24);
  pf::headless::Wheel(-1);
  Frame();
  EXPECT_EQ(Position(), 26.0f);
  // A plain step; off the bar nothing.
  bar->SetWheelStep(5);
  pf::headless::Wheel(1);
  Frame();
  EXPECT_EQ(Position(), 21.0f);
  MoveTo(400, 150);
  Frame();
  pf::headless::Wheel(1);
  Frame();
  EXPECT_EQ(Position(), 21.0f);
}

TEST_F(ScrollBarTest, TheThumbFollowsADragAndGoesBackOffTheBar) {
  GKIScrollBar* bar = Make(0x0A, 60, 10);
  ASSERT_NE(bar, nullptr);
  MoveTo(305, 115);  // the thumb, at 110..130
  Frame();
  Press();
  Frame();
  EXPECT_EQ(bar->GetPressedPart(), GK_SCROLL_THUMB);
  MoveTo(305, 145);
  Frame();
  EXPECT_EQ(Position(), 30.0f);
  EXPECT_EQ(At(305, 145), FramePixel(5));  // the thumb's last frame, moved down 30
  EXPECT_EQ(buddy->position, 30);
  // Off the bar the thumb stands where it was grabbed.
  MoveTo(400, 160);
  Frame();
  EXPECT_EQ(Position(), 0.0f);
  MoveTo(305, 150);
  Frame();
  EXPECT_EQ(Position(), 35.0f);
  Release();
  Frame();
  EXPECT_EQ(bar->GetPressedPart(), -1);
  EXPECT_EQ(buddy->scrolledTo.back(), 35);

  // Without the snap-back style the drag goes on off the bar.
  bar->ModifyScrollStyle(GK_SCROLL_SNAP_BACK, 0);
  MoveTo(305, 150);  // the thumb now at 145..165
  Frame();
  Press();
  Frame();
  MoveTo(400, 130);
  Frame();
  EXPECT_EQ(Position(), 15.0f);
  Release();
  Frame();
}

TEST_F(ScrollBarTest, TrackClicksPageOrJumpAndAThumbAsLongAsTheTrackStaysPut) {
  GKIScrollBar* bar = Make(0x0A, 60, 10);
  ASSERT_NE(bar, nullptr);
  ClickAt(305, 180);  // below the thumb
  EXPECT_EQ(Position(), 10.0f);
  ClickAt(305, 115);  // above it (now at 120..140)
  EXPECT_EQ(Position(), 0.0f);

  // Without a page size a click puts the thumb's middle under the pointer.
  buddy->page = 0;
  Frame();
  EXPECT_EQ(bar->GetPageSize(), 0);
  ClickAt(305, 160);
  EXPECT_EQ(Position(), 40.0f);
}

TEST_F(ScrollBarTest, ATrackClickWithoutTravelChangesNothing) {
  GKIScrollBar* bar = Make(0x0A, 60, 0, 4, 80);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetThumbTravel(), 0);
  bar->SetPosition(20);
  ClickAt(305, 160);  // the thumb, which cannot move
  EXPECT_EQ(Position(), 20.0f);
  // Without a thumb image and a track of no length, the track itself.
  bar->SetPartSequence(GK_SCROLL_THUMB, 0);
  bar->SetTrackRange(10, 0);
  EXPECT_EQ(bar->GetThumbTravel(), 0);
  ClickAt(305, 160);
  EXPECT_EQ(Position(), 20.0f);
  Frame();
  EXPECT_EQ(bar->GetPressedPart(), -1);
  EXPECT_EQ(GKCapturedHotspot, nullptr);
}

TEST_F(ScrollBarTest, KeysPageStepAndEndTheBar) {
  GKIScrollBar* bar = Make(0x0A, 60, 10);
  ASSERT_NE(bar, nullptr);
  struct Case {
    int32_t key;
    float from;
    int32_t result;
    float to;
  };
  const Case vertical[] = {
      {GK_KEY_PAGE_DOWN, 20, 1, 30}, {GK_KEY_PAGE_UP, 20, 1, 10}, {GK_KEY_END, 20, 1, 60}, {GK_KEY_HOME, 20, 1, 0},
      {GK_KEY_DOWN, 20, 1, 21},      {GK_KEY_UP, 20, 1, 19},      {GK_KEY_LEFT, 20, 0, 20}, {GK_KEY_RIGHT, 20, 0, 20},
      {GK_KEY_PAGE_UP, 5, 1, 0},     {'A', 20, 0, 20},
  };
  for (const Case& c : vertical) {
    bar->SetPosition(c.from);
    EXPECT_EQ(GKScrollBarKey(kBar, c.key, 0), c.result) << "key " << c.key;
    EXPECT_EQ(Position(), c.to) << "key " << c.key;
  }
  bar->ModifyScrollStyle(GK_SCROLL_HORIZONTAL, 1);
  const Case horizontal[] = {
      {GK_KEY_PAGE_DOWN, 20, 0, 20}, {GK_KEY_LEFT, 20, 1, 19}, {GK_KEY_RIGHT, 20, 1, 21}, {GK_KEY_DOWN, 20, 0, 20}};
  for (const Case& c : horizontal) {
    bar->SetPosition(c.from);
    EXPECT_EQ(GKScrollBarKey(kBar, c.key, 0), c.result) << "key " << c.key;
    EXPECT_EQ(Position(), c.to) << "key " << c.key;
  }
  EXPECT_EQ(GKScrollBarKey(999, GK_KEY_END, 0), -1);
}

TEST_F(ScrollBarTest, AFocusedBarTakesThePointerToItsArrowAndKeepsItsPageKeys) {
  GKIScrollBar* bar = Make(0x0A, 60, 10);
  ASSERT_NE(bar, nullptr);
  bar->SetPosition(20);
  MoveTo(50, 400);
  Frame();
  GKSetFocusHotspot(kBar, true);
  EXPECT_EQ(GKInput.mouseX, 305);
  EXPECT_EQ(GKInput.mouseY, 195);  // the forward arrow first
  Frame();
  // Page Down scrolls and keeps the key from navigation.
  Stroke(pf::VK_NEXT);
  EXPECT_EQ(Position(), 30.0f);
  EXPECT_EQ(GKGetFocusHotspot(), kBar);
  // Up puts the pointer on the back arrow (the key goes no further).
  Stroke(pf::VK_UP);
  EXPECT_EQ(GKInput.mouseY, 105);
  EXPECT_EQ(Position(), 30.0f);
  EXPECT_EQ(GKGetFocusHotspot(), kBar);
}

TEST_F(ScrollBarTest, ACollapsingBarHidesGivesItsRoomAndTakesItBack) {
  const uint32_t style = GK_SCROLL_DEFAULT_STYLE | GK_SCROLL_COLLAPSE | GK_SCROLL_GIVE_ROOM;
  GKIScrollBar* bar = Make(style, 0, 10);
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->IsCollapsed());
  EXPECT_FALSE(bar->flags & GK_HOT_FOCUSABLE);
  EXPECT_EQ(GKTrackHotspot(kBar, GK_TRACK_OVER), 0u);
  EXPECT_EQ(At(305, 150), FramePixel(7));  // nothing drawn over the panel
  EXPECT_TRUE(buddy->resizes.empty());

  // The buddy has something to scroll: the bar shows and takes its width.
  buddy->maximum = 40;
  Frame();
  EXPECT_FALSE(bar->IsCollapsed());
  EXPECT_TRUE(bar->flags & GK_HOT_FOCUSABLE);
  EXPECT_EQ(buddy->resizes, (std::vector<std::pair<int32_t, int32_t>>{{-10, 0}}));
  EXPECT_EQ(At(305, 150), FramePixel(6));
  // At the start the back arrow is out of play, at the end the forward one.
  EXPECT_EQ(bar->GetActiveParts() & 3u, 2u);
  EXPECT_EQ(At(305, 105), FramePixel(7));
  EXPECT_EQ(At(305, 195), FramePixel(3));
  bar->SetPosition(40);
  EXPECT_EQ(bar->GetActiveParts() & 3u, 1u);
  ClickAt(305, 195);
  EXPECT_EQ(Position(), 40.0f);
  EXPECT_EQ(At(305, 195), FramePixel(7));  // taken off the screen
  EXPECT_EQ(At(305, 105), FramePixel(0));

  // Nothing left to scroll: hidden again, the room given back.
  buddy->maximum = 0;
  buddy->position = 0;
  Frame();
  EXPECT_TRUE(bar->IsCollapsed());
  EXPECT_EQ(buddy->resizes.back(), (std::pair<int32_t, int32_t>{10, 0}));
  EXPECT_EQ(At(305, 150), FramePixel(7));  // what lay behind it is drawn again
}

TEST_F(ScrollBarTest, TheBarAndItsBuddyFollowEachOther) {
  GKIScrollBar* bar = Make(0x0A, 60, 10);
  ASSERT_NE(bar, nullptr);
  // The buddy grows and scrolls itself: the bar takes its range and position.
  buddy->maximum = 100;
  buddy->position = 50;
  Frame();
  int32_t max = 0;
  bar->GetRange(nullptr, &max);
  EXPECT_EQ(max, 100);
  EXPECT_EQ(Position(), 50.0f);
  EXPECT_TRUE(buddy->scrolledTo.empty());
  // The user moves the bar: the buddy is told the whole position.
  bar->SetPosition(62.7f);
  Frame();
  EXPECT_EQ(buddy->scrolledTo, (std::vector<int32_t>{62}));
  // A buddy that goes loses its bar's link; the bar finds a new one by id.
  buddy.reset();
  EXPECT_EQ(bar->GetBuddy(), nullptr);
  buddy = std::make_unique<TestBuddy>();
  buddy->id = kBuddy;
  buddy->buffer = screen.get();
  buddy->maximum = 7;
  ASSERT_EQ(GKAddHotspot(buddy.get()), 1);
  Frame();
  EXPECT_EQ(bar->GetBuddy(), buddy.get());
  bar->GetRange(nullptr, &max);
  EXPECT_EQ(max, 7);
  // A bar that goes leaves its buddy without a bar.
  GKRemoveHotspot(kBar, 0);
  delete bar;
  EXPECT_EQ(buddy->scrollBar, nullptr);
}

TEST_F(ScrollBarTest, SetBuddyRefusesAnythingButABuddy) {
  GKIScrollBar* bar = Make(0x0A, 60, 10);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->SetBuddy(12345), -1);
  EXPECT_EQ(bar->SetBuddy(5), -1);  // the panel is no buddy
  EXPECT_EQ(bar->GetBuddyId(), kBuddy);
  EXPECT_EQ(bar->SetBuddy(0), static_cast<int32_t>(kBuddy));
}

TEST(ScrollBarThumb, OffsetRoundsUnlessSmooth) {
  struct Case {
    float position;
    int32_t min, max, travel;
    uint32_t style;
    int32_t offset;
  };
  const Case cases[] = {
      {2.4f, 0, 10, 100, GK_SCROLL_SMOOTH, 24}, {2.4f, 0, 10, 100, 0, 20}, {2.6f, 0, 10, 100, 0, 30},
      {5.0f, 0, 0, 100, 0, 0},                  {5.0f, 0, 10, 0, 0, 0},    {15.0f, 10, 20, 50, 0, 25},
  };
  GKInterface itf;
  for (const Case& c : cases) {
    GKIButton* b = itf.CreateButton(GK_BUTTON_SCROLL_BAR, nullptr);
    auto* bar = dynamic_cast<GKIScrollBar*>(b);
    ASSERT_NE(bar, nullptr);
    bar->SetScrollStyle(c.style);
    bar->SetTrackRange(0, c.travel);
    bar->SetRange(c.min, c.max);
    bar->SetPosition(c.position);
    EXPECT_EQ(bar->GetThumbOffset(), c.offset) << c.position << " in " << c.min << ".." << c.max;
    delete b;
  }
}

TEST(ScrollBarRange, ThePositionKeepsItsShareAndStaysInside) {
  GKInterface itf;
  auto* bar = dynamic_cast<GKIScrollBar*>(itf.CreateButton(GK_BUTTON_SCROLL_BAR, nullptr));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->flags & (GK_HOT_TRACK_ALWAYS | GK_HOT_HOLDS_MOUSE), GK_HOT_TRACK_ALWAYS | GK_HOT_HOLDS_MOUSE);
  EXPECT_EQ(bar->GetScrollStyle(), GK_SCROLL_DEFAULT_STYLE);
  bar->SetRange(0, 10);
  bar->SetPosition(5);
  bar->SetRange(0, 20);
  EXPECT_EQ(bar->GetPosition(), 10.0f);
  EXPECT_EQ(bar->SetPosition(99), 10.0f);
  EXPECT_EQ(bar->GetPosition(), 20.0f);
  bar->SetPosition(-3);
  EXPECT_EQ(bar->GetPosition(), 0.0f);
  // Collapsing asks for the area behind to be drawn, then the next track forgets it.
  bar->ModifyScrollStyle(GK_SCROLL_COLLAPSE, 1);
  bar->SetRange(0, 0);
  EXPECT_TRUE(bar->IsCollapsed());
  EXPECT_EQ(bar->GetErasePending(), 1);
  EXPECT_EQ(bar->GetPartSequence(4), -1);
  EXPECT_EQ(bar->SetPartSequence(-1, 3), -1);
  delete bar;
}

}  // namespace
