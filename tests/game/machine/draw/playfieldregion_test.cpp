// The playfield region: attaching it to the playfield control, the mouse
// over it, the clip stack and the solved indicator.
#include "game/machine/draw/playfieldregion.h"

#include <gtest/gtest.h>

#include "engine/core/hotspot.h"
#include "engine/core/input.h"
#include "engine/graphics/buffer.h"
#include "game/machine/machinehooks.h"

namespace {

class PlayfieldRegionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GKResetHotspots();
    GKResetInputState();
    PlayfieldRegion::Reset();
    ResetMachineHooks();
    control.x = 80;
    control.y = 40;
    control.w = 640;
    control.h = 400;
    control.id = kPlayfieldControlId;
    control.buffer = &buffer;
    GKAddHotspot(&control);
  }
  void TearDown() override {
    GKResetHotspots();
    GKResetInputState();
    PlayfieldRegion::Reset();
    ResetMachineHooks();
  }
  void Mouse(GKBuffer* under, int32_t x, int32_t y) {
    GKInput.buffer = under;
    GKInput.mouseX = x;
    GKInput.mouseY = y;
  }
  GKBuffer buffer{800, 600, 16, true};
  GKBuffer other{800, 600, 16, true};
  GKHotspot control;
};

TEST_F(PlayfieldRegionTest, TheMouseOverThePlayfield) {
  Mouse(&buffer, 100, 100);
  EXPECT_FALSE(PlayfieldRegion::ContainsMouse());  // not set up
  InitPlayfieldRegion(kPlayfieldControlId);
  EXPECT_EQ(PlayfieldRegion::Rect(), GKRect(80, 40, 640, 400));
  EXPECT_EQ(PlayfieldRegion::Width(), 640);
  EXPECT_EQ(PlayfieldRegion::Buffer(), &buffer);
  struct Case {
    GKBuffer* under;
    int32_t x, y;
    bool inside;
  };
  const Case cases[] = {
      {&buffer, 80, 40, true},   {&buffer, 719, 439, true}, {&buffer, 720, 100, false},
      {&buffer, 100, 440, false}, {&buffer, 79, 100, false}, {&buffer, 100, 39, false},
      {&other, 100, 100, false},  {nullptr, 100, 100, false},
  };
  for (const Case& c : cases) {
    Mouse(c.under, c.x, c.y);
    EXPECT_EQ(PlayfieldRegion::ContainsMouse(), c.inside) << c.x << "," << c.y;
  }
  // The machine's drawing and redraw use the region from now on.
  EXPECT_EQ(gDrawHooks.playfieldBuffer(), &buffer);
  Mouse(&buffer, 100, 100);
  EXPECT_TRUE(gDrawHooks.playfieldContainsMouse());
  // A missing control changes nothing.
  InitPlayfieldRegion(12345);
  EXPECT_EQ(PlayfieldRegion::Buffer(), &buffer);
  PlayfieldRegion::Clear();
  EXPECT_FALSE(PlayfieldRegion::ContainsMouse());
}

TEST_F(PlayfieldRegionTest, ClipPushesAndPops) {
  InitPlayfieldRegion(kPlayfieldControlId);
  buffer.SetClipRectXYWH(0, 0, 400, 300);
  PlayfieldRegion::PushClip(true);
  EXPECT_EQ(buffer.ClipRect(), GKRect(80, 40, 320, 260));
  PlayfieldRegion::PopClip();
  EXPECT_EQ(buffer.ClipRect(), GKRect(0, 0, 400, 300));
  // A push without saving sets the region; the pop brings back the last
  // saved clip, not the one before that push.
  PlayfieldRegion::PushClip(true);           // saves (0, 0, 400, 300)
  buffer.SetClipRectXYWH(10, 10, 20, 20);
  PlayfieldRegion::PushClip(false);
  EXPECT_EQ(buffer.ClipRect(), GKRect(80, 40, 640, 400));
  PlayfieldRegion::PopClip();
  EXPECT_EQ(buffer.ClipRect(), GKRect(0, 0, 400, 300));
  EXPECT_EQ(PlayfieldRegion::SavedClipCount(), 0);
  // An empty stack: nothing.
  PlayfieldRegion::PopClip();
  EXPECT_EQ(buffer.ClipRect(), GKRect(0, 0, 400, 300));
  // No overlap: an empty clip.
  buffer.SetClipRectXYWH(0, 0, 50, 30);
  PlayfieldRegion::PushClip(true);
  EXPECT_TRUE(buffer.ClipRect().IsEmpty());
  PlayfieldRegion::PopClip();
  EXPECT_EQ(buffer.ClipRect(), GKRect(0, 0, 50, 30));
}

TEST_F(PlayfieldRegionTest, ClipCallsWithoutABufferDoNothing) {
  PlayfieldRegion::PushClip(true);
  PlayfieldRegion::PushClip(false);
  PlayfieldRegion::PopClip();
  EXPECT_EQ(PlayfieldRegion::SavedClipCount(), 0);
}

TEST_F(PlayfieldRegionTest, TheSolvedIndicator) {
  static int32_t draws;
  draws = 0;
  GKHotspot indicator;
  indicator.id = kSolvedIndicatorId;
  indicator.buffer = &buffer;
  indicator.drawCallback = [](GKHotspot*) { ++draws; };
  GKAddHotspot(&indicator);
  PlayfieldRegion::SetSolvedIndicator(1);
  EXPECT_EQ(PlayfieldRegion::SolvedState(), 1);
  EXPECT_EQ(draws, 1);
  // -1 shows the stored state again.
  PlayfieldRegion::SetSolvedIndicator(-1);
  EXPECT_EQ(PlayfieldRegion::SolvedState(), 1);
  EXPECT_EQ(draws, 2);
  // Disabled: the state still changes, the control is left alone.
  indicator.flags |= GK_HOT_DISABLED;
  PlayfieldRegion::SetSolvedIndicator(0);
  EXPECT_EQ(PlayfieldRegion::SolvedState(), 0);
  EXPECT_EQ(draws, 2);
  // The state outlives a new screen.
  GKRemoveHotspot(kSolvedIndicatorId, 0);
  PlayfieldRegion::SetSolvedIndicator(1);
  PlayfieldRegion::Clear();
  InitPlayfieldRegion(kPlayfieldControlId);
  EXPECT_EQ(PlayfieldRegion::SolvedState(), 1);
}

}  // namespace
