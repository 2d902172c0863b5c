// Programmable parts: a ball rolling by its own settings, the shooter's
// shots and sides, the colour numbers and background choices (a palette
// colour found), and the letter that lights once.
#include "game/machine/behaviours/programmable.h"

#include <gtest/gtest.h>

#include "engine/graphics/palette.h"
#include "game/machine/behaviours/shared.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/physics.h"
#include "tests/game/machine/behaviours/behaviour_fixture.h"

namespace {

using namespace machine_fixture;
using namespace behaviour_test;

class ProgrammableTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // Looks start at 5 (sequence 5) and 13; eight roll frames each.
    InstallType(87, 24, 16, 16, {{5, 5}, {13, 6}, {21, 7}}, {Octagon(16)});
    InstallType(27, 12, 64, 40, {{1, 1}, {3, 5}, {6, 4}}, {Box(64, 40), Box(64, 40)});
  }
};

TEST_F(ProgrammableTest, ABallRollsAndFallsByItsOwnSettings) {
  Part* floor = PlacePart(1, 0, 300, 640, 16);
  (void)floor;
  Part* heavy = PlaceMovingPart(87, 100, 200);
  Part* light = PlaceMovingPart(87, 300, 200);
  ASSERT_NE(heavy->extra, nullptr) << "its set-up made the record";
  Part* fresh = CreatePart(87);
  EXPECT_EQ(fresh->state, 5) << "the first look's start frame";
  EXPECT_EQ(fresh->startState, 5);
  FreePart(fresh);
  for (Part* b : {heavy, light}) b->state = b->startState = 5;  // placing set them to 0
  auto* hp = static_cast<BallProperties*>(heavy->extra);
  auto* lp = static_cast<BallProperties*>(light->extra);
  // The light ball floats: a density below the air's gives no downward pull.
  lp->density = 0;
  GetPartType(87)->SetShape(light);
  GetPartType(87)->SetShape(heavy);
  EXPECT_GT(hp->gravity, lp->gravity);
  EXPECT_EQ(PartGravity(heavy), hp->gravity);
  StepMachine(20);
  EXPECT_GT(heavy->y, light->y) << "each falls by its own gravity";
  // Rolling right by 3 pixels a step on the floor: a new frame every other step.
  StepMachine(30);
  ASSERT_TRUE(heavy->flags & PF_RESTING);
  Part p{};
  p.type = 87;
  p.startState = p.state = 5;
  p.flags = PF_RESTING;
  int32_t frames[4];
  for (int32_t& f : frames) {
    p.prevX = p.x;
    p.x += 3;
    GetPartType(87)->Tick(&p);
    f = p.state;
  }
  EXPECT_EQ(frames[0], 5);
  EXPECT_EQ(frames[1], 6);
  EXPECT_EQ(frames[2], 6);
  EXPECT_EQ(frames[3], 7);
  // In the air it keeps its last spin.
  p.flags = 0;
  const int32_t v = p.value;
  GetPartType(87)->Tick(&p);
  EXPECT_EQ(p.value, v + p.counter);
  // A look outside 5..20 does not roll.
  p.state = p.startState = 21;
  p.flags = PF_RESTING;
  p.prevX = p.x;
  p.x += 30;
  GetPartType(87)->Tick(&p);
  EXPECT_EQ(p.state, 21);
}

TEST_F(ProgrammableTest, AShooterFiresItsShotsFromItsFiringSide) {
  Part* sh = PlacePart(27, 100, 100);
  EXPECT_EQ(sh->value, 1) << "one shot by default";
  sh->value = 3;
  GetPartType(27)->SetShape(sh);
  EXPECT_EQ(sh->counter, 3);
  auto shots = [] {
    int32_t n = 0;
    for (Part* p = MovingPartList.next; p; p = p->next)
      if (p->type == 20) ++n;
    return n;
  };
  const PartType* t = GetPartType(27);
  EXPECT_EQ(t->OnRopePull(nullptr, sh, 0, 16 | 2, 0, 0), 1) << "the back side resists";
  for (int32_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(t->OnRopePull(nullptr, sh, 0, 8 | 2, 0, 0), 0);
    EXPECT_EQ(sh->mode, 1);
    EXPECT_EQ(t->OnRopePull(nullptr, sh, 0, 8 | 2, 0, 0), 1) << "resisted while firing";
    for (int32_t s = 0; s < 8; ++s) t->Tick(sh);
    EXPECT_EQ(shots(), i);
    EXPECT_EQ(sh->mode, 0);
  }
  Part* shot = MovingPartList.next;
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->velX, 12288);
  EXPECT_EQ(shot->y, 113);
  // No shot left: the pull switches it on for good, and then both sides resist.
  EXPECT_EQ(t->OnRopePull(nullptr, sh, 0, 8 | 2, 0, 0), 0);
  for (int32_t s = 0; s < 8; ++s) t->Tick(sh);
  EXPECT_EQ(shots(), 3);
  EXPECT_EQ(sh->mode, 1);
  EXPECT_EQ(t->OnRopePull(nullptr, sh, 0, 8 | 2, 0, 0), 1);
  EXPECT_EQ(t->OnRopePull(nullptr, sh, 0, 16 | 2, 0, 0), 1);
}

TEST_F(ProgrammableTest, ColourNumbersAndBackgroundChoices) {
  Part* box = PlacePart(127, 0, 0);
  struct Case {
    int32_t number, choice;
  };
  const Case cases[] = {{28, 0}, {9, 5}, {5, 33}, {15, 38}, {183, 5}, {179, 9}, {163, 13}, {114, 12}, {167, 13}};
  for (const Case& c : cases) {
    box->value = c.number;
    EXPECT_EQ(GetColorRectColor(box, -1), GetBackgroundColor(c.choice)) << c.number;
  }
  box->value = 200;
  EXPECT_EQ(GetColorRectColor(box, -1), 0) << "unknown";
  EXPECT_EQ(GetBackgroundColor(5), GKMakeColor24(0, 0, 239));
  EXPECT_EQ(SetColorRectChoice(box, 5), 200);
  EXPECT_EQ(box->value, 9);
  // Every choice's own colour finds it, an unknown colour gives 8.
  for (int32_t i = 0; i < kColourChoices; ++i) {
    const int32_t found = FindBackgroundChoice(GetBackgroundColor(i), nullptr);
    EXPECT_EQ(GetBackgroundColor(found), GetBackgroundColor(i)) << i;
  }
  EXPECT_EQ(FindBackgroundChoice(GKMakeColor24(1, 2, 3), nullptr), 8);
  // A palette entry that shows choice 20's colour is found.
  GKPalette palette;
  GKPaletteEntry* e = palette.GetEntry(106);
  ASSERT_NE(e, nullptr);
  e->red = 107;
  e->green = 219;
  e->blue = 0;
  EXPECT_EQ(FindBackgroundChoice(106, &palette), 20);
  EXPECT_EQ(FindBackgroundChoice(106, nullptr), 8);
}

TEST_F(ProgrammableTest, ALetterLightsOnlyOnce) {
  InstallType(136, 2, 48, 48, {}, {Box(48, 48)});
  Part* letter = PlacePart(136, 100, 100);
  EXPECT_EQ(letter->value, 65);
  Part* ball = PlaceMovingPart(0, 110, 80);
  ball->contact = letter;
  ball->contactEdge = 0;
  RecordingEffects effects;
  EXPECT_EQ(GetPartType(136)->OnContact(ball), 1);
  EXPECT_EQ(letter->mode, 1);
  EXPECT_EQ(letter->state, 1);
  EXPECT_EQ(GetPartType(136)->OnContact(ball), 1);
  EXPECT_EQ(effects.log, std::vector<std::string>{"play 3136 0"});
}

}  // namespace
