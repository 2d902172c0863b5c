#include "game/machine/model/partanim.h"

#include <gtest/gtest.h>

#include "game/machine/model/partlist.h"
#include "pf/headless.h"
#include "tests/support/machine/machine_fixture.h"

namespace {

using namespace machine_fixture;

class PartAnimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::headless::Reset();
    ResetMachine();
    PimAnim::ClearLoopingSounds();
  }
  void TearDown() override {
    PimAnim::ClearLoopingSounds();
    ResetMachine();
  }
};

TEST_F(PartAnimTest, PartSoundsAndLoopingSounds) {
  ASSERT_TRUE(InstallPartAnim(103, {PartRect{0, 0, 8, 8}}));
  PimAnim* anim = PartAnimTable[103];
  RecordingEffects effects;
  // A small number becomes effect 3800 + number, looping (flags 7).
  anim->PlaySound(12, 1, 0, 0, -1, 0);
  anim->PlaySound(12, 1, 0, 0, -1, 0);  // twice in one frame: one entry
  EXPECT_EQ(PimAnim::LoopingSoundCount(), 1);
  // 200 and above: as given; a sound that does not loop is not kept.
  anim->PlaySound(250, 1, 0, 0, -1, 0);
  EXPECT_EQ(effects.log, (std::vector<std::string>{"play 3812 7", "play 3812 7"}));  // 250 has no device
  anim->PlaySound(3100, 1, 0, 0, -1, 0);
  EXPECT_EQ(effects.log.back(), "play 3100 0");
  EXPECT_EQ(PimAnim::LoopingSoundCount(), 1);
  // Stopped at the second update without a trigger.
  PimAnim::UpdateLoopingSounds();
  EXPECT_EQ(effects.log.back(), "play 3100 0");
  PimAnim::UpdateLoopingSounds();
  EXPECT_EQ(effects.log.back(), "stop 3812");
  EXPECT_EQ(PimAnim::LoopingSoundCount(), 0);
  // Triggered every frame it keeps playing.
  for (int i = 0; i < 5; ++i) {
    anim->PlaySound(12, 1, 0, 0, -1, 0);
    PimAnim::UpdateLoopingSounds();
  }
  EXPECT_EQ(PimAnim::LoopingSoundCount(), 1);
  // A looping sound that neither started nor plays is not entered.
  PimAnim::ClearLoopingSounds();
  effects.playResult = 0;
  effects.playing = 0;
  EXPECT_EQ(anim->PlaySound(13, 1, 0, 0, -1, 0), 0);
  EXPECT_EQ(PimAnim::LoopingSoundCount(), 0);
  effects.playing = 1;  // already playing from an earlier trigger: kept alive
  anim->PlaySound(13, 1, 0, 0, -1, 0);
  EXPECT_EQ(PimAnim::LoopingSoundCount(), 1);
}

TEST_F(PartAnimTest, LoadingAndReleasing) {
  EXPECT_EQ(LoadPimAnim("PART999.gka"), nullptr);
  LoadPartAnim(104);
  EXPECT_FALSE(HasPartAnim(104));
  PartRect r{1, 2, 3, 4};
  EXPECT_FALSE(GetPartFrameRect(104, 0, r));
  EXPECT_EQ(r.w, 0);
  EXPECT_EQ(GetPartSequenceStart(104, 5), 0);
  ASSERT_TRUE(InstallPartAnim(104, {PartRect{0, 0, 8, 8}, PartRect{1, 1, 4, 4}}, {{1, 7}}));
  EXPECT_EQ(GetPartSequenceStart(104, 7), 1);
  EXPECT_EQ(GetPartSequenceStart(104, -1), 2);
  EXPECT_FALSE(GetPartFrameRect(104, 2, r));  // no such frame: an empty rectangle
  EXPECT_EQ(r.w, 0);
  // Loading it again shares the loaded animation; a plain GKAnim of that
  // name cannot serve as a part animation.
  PimAnim* again = LoadPimAnim("PART104.gka");
  EXPECT_EQ(again, PartAnimTable[104]);
  again->Remove();
  ReleasePartAnim(104);
  EXPECT_FALSE(HasPartAnim(104));
  GKAnim* plain = GKAnim::Load("PART104.gka");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(LoadPimAnim("PART104.gka"), nullptr);
  EXPECT_EQ(plain->GetUseCount(), 1);
  plain->Remove();
}

TEST_F(PartAnimTest, FrameSizesAndDrawPositions) {
  InstallPartAnim(103, {PartRect{2, 3, 20, 10}, PartRect{0, 0, 32, 32}});
  InstallPartType(TypeWithOutline(103, 66, 100, 0, 0, 32, 32, {}));
  Part* p = PlacePart(103, 100, 50);
  EXPECT_EQ(p->shapeWidth, 20);
  EXPECT_EQ(p->shapeHeight, 10);
  EXPECT_EQ(p->spriteWidth, 32);
  EXPECT_EQ(p->width, 32);  // the sprite box
  EXPECT_EQ(p->drawRect.x, 102);
  EXPECT_EQ(p->drawRect.y, 53);
  EXPECT_EQ(p->drawRect.w, 20);
  EXPECT_EQ(p->drawX, 102);
  EXPECT_EQ(p->drawY, 53);
  p->extFlags |= PX_MIRROR_H | PX_MIRROR_V;
  UpdateDrawPosition(p);
  EXPECT_EQ(p->drawX, 100 + 32 - 20 - 2);
  EXPECT_EQ(p->drawY, 50 + 32 - 10 - 3);
  EXPECT_EQ(p->drawRect.x, 110);
  // A state without a frame gives an empty frame, not an old one.
  p->state = 9;
  UpdateDrawPosition(p);
  EXPECT_EQ(p->shapeWidth, 0);
  // Types sized by their frame (4, 7, 57, 58, 88) take its size as theirs.
  InstallPartAnim(4, {PartRect{0, 0, 24, 12}});
  Part* f = PlacePart(4, 0, 0);
  EXPECT_EQ(f->width, 24);
  EXPECT_EQ(f->height, 12);
  EXPECT_EQ(f->spriteWidth, 24);
  // Type 71: the union of frames state + 5 and state.
  std::vector<PartRect> frames(6, PartRect{0, 0, 10, 10});
  frames[5] = PartRect{5, 0, 20, 30};
  InstallPartAnim(71, frames);
  Part* u = PlacePart(71, 0, 0);
  EXPECT_EQ(u->width, 25);
  EXPECT_EQ(u->height, 30);
}

TEST_F(PartAnimTest, RampsMirrorEachShapeInItsFramesBox) {
  partfile::Properties ramp;
  ramp.type = 2;
  ramp.spriteWidth = 64;
  ramp.spriteHeight = 32;
  ramp.outlineFlags = 0x08;
  ramp.shapes = {{{0, 0}, {15, 31}, {0, 31}}, {{0, 0}, {31, 31}, {0, 31}}};
  // Without an animation the property file's box serves.
  InstallPartType(ramp);
  EXPECT_EQ(GetOutlineShape(2, 1, 0)[2].x, 63);
  EXPECT_EQ(GetPartType(2)->spriteWidth, 64);
  InstallPartAnim(2, {PartRect{0, 0, 16, 32}, PartRect{0, 0, 32, 32}});
  InstallPartType(ramp);
  EXPECT_EQ(GetOutlineShape(2, 1, 0)[2].x, 15);  // (0, 0) mirrored in a 16-wide box
  EXPECT_EQ(GetOutlineShape(2, 1, 1)[2].x, 31);
  EXPECT_EQ(GetPartType(2)->spriteWidth, 32);  // left at the last frame's size
}

}  // namespace
