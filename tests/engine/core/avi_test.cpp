// The video player on a system without a video decoder: Play takes the
// failure path the player allows (false, nothing shown, the player stopped),
// each Play takes a new alias, and the players form one list that
// GKStopAllAvi walks and a destroyed player leaves.
#include <gtest/gtest.h>

#include "engine/core/app.h"
#include "engine/core/avi.h"
#include "engine/core/hooks.h"
#include "tests/engine/core/shell_fixture.h"

namespace {

class AviTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    GKResetAvi();
  }
};

TEST_F(AviTest, PlayFailsWithoutAPathOrAWindowAndAlwaysWithoutADecoder) {
  GKAvi player;
  EXPECT_FALSE(player.Play(0, nullptr, 0, 0, 0, 0, 0));
  EXPECT_STREQ(player.GetAlias(), "");
  // The main window stands in for a null parent; the device is refused.
  EXPECT_FALSE(player.Play(0, "intro.avi", 10, 10, 0, 0, GK_AVI_CENTRE));
  EXPECT_STREQ(player.GetAlias(), "GKAvi1");
  EXPECT_FALSE(player.Play(main, "intro.avi", 0, 0, 320, 240, GK_AVI_NOTIFY));
  EXPECT_STREQ(player.GetAlias(), "GKAvi2");
  EXPECT_EQ(player.GetWindow(), 0u);
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_EQ(player.Stop(), 0u);
  const pf::Wnd saved = GKMainWindow;
  GKMainWindow = 0;
  EXPECT_FALSE(player.Play(0, "intro.avi", 0, 0, 0, 0, 0));
  EXPECT_STREQ(player.GetAlias(), "GKAvi2");
  GKMainWindow = saved;
}

TEST_F(AviTest, PlayersFormOneListThatStopAllWalks) {
  EXPECT_EQ(GKFirstAvi(), nullptr);
  {
    GKAvi a, b;
    EXPECT_EQ(GKFirstAvi(), &b);
    EXPECT_EQ(b.GetNext(), &a);
    GKStopAllAvi();
    EXPECT_FALSE(a.IsPlaying());
  }
  EXPECT_EQ(GKFirstAvi(), nullptr);
}

}  // namespace
