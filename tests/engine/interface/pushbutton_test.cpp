#include "engine/interface/pushbutton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/interface/gkifile.h"
#include "tests/engine/interface/ui_env.h"

namespace {

using gk_tools::GkiControl;
using gk_tools::GkiFile;
using interface_fixture::RectSequence;

constexpr int32_t kThird = 3900, kHover = 3910, kPress = 3911, kRelease = 3912;

// Sequence s (1-based) holds `frames` frames, 40 x 20 each; sequences follow
// each other in the anim.
struct Layout {
  std::vector<int32_t> frames;  // per sequence
  int32_t First(int32_t sequence) const {
    int32_t f = 0;
    for (int32_t i = 1; i < sequence; ++i) f += frames[static_cast<size_t>(i - 1)];
    return f;
  }
};

GkiControl Push(uint32_t id, int16_t x, int16_t y, uint16_t sequence, uint32_t behaviour, int16_t state = 0) {
  GkiControl c = interface_fixture::SizedControl(12, id, x, y, 40, 20, sequence, 0x80);
  c.button.state = state;
  c.extension = gk_tools::GkiPushExtension(behaviour);
  return c;
}

class PushButtonTest : public InterfaceUiTest {
 protected:
  // An interface of the controls over an anim of that layout; every control
  // reports its clicks to Clicks().
  GKInterface* Make(const Layout& layout, std::vector<GkiControl> controls) {
    std::vector<RectSequence> sequences;
    for (size_t i = 0; i < layout.frames.size(); ++i)
      sequences.push_back({static_cast<uint16_t>(i + 1), layout.frames[i], 40, 20});
    if (!PutGka("push.gka", interface_fixture::RectAnim(sequences))) return nullptr;
    GkiFile f;
    f.animName = "push.gka";
    f.defaultSounds = {kThird, kHover, kPress, kRelease};
    f.controls = std::move(controls);
    GKInterface* itf = Load("push.gki", f);
    if (itf) Record(itf->GetGroup());
    return itf;
  }
  std::vector<int32_t>& Played() { return sounds->played; }
};

TEST_F(PushButtonTest, APlainButtonReportsOneClickAfterItsRelease) {
  const Layout layout{{2}};
  ASSERT_NE(Make(layout, {Push(5, 100, 100, 1, 0)}), nullptr);
  MoveTo(110, 110);
  Frame();
  EXPECT_EQ(Shown(5), FramePixel(0));
  Press();
  Frame();
  EXPECT_EQ(GKGetButtonState(5), 1);
  EXPECT_EQ(Shown(5), FramePixel(1));
  EXPECT_EQ(Played(), (std::vector<int32_t>{kPress}));
  EXPECT_EQ(GKCapturedHotspot, GKFindHotspot(5, 0));
  Frame();  // held: nothing new
  EXPECT_TRUE(Clicks().empty());
  Release();
  Frame();
  EXPECT_EQ(GKGetButtonState(5), 0);
  EXPECT_EQ(Shown(5), FramePixel(0));
  EXPECT_EQ(Played(), (std::vector<int32_t>{kPress, kRelease}));
  EXPECT_TRUE(Clicks().empty());  // the release transition is still running
  Frame();
  EXPECT_EQ(Clicks(), (std::vector<uint32_t>{5}));
  EXPECT_EQ(GKCapturedHotspot, nullptr);
  Frames(3);
  EXPECT_EQ(Clicks().size(), 1u);

  // Pressed and released within one frame: one click as well.
  Clicks().clear();
  Click();
  Frames(4);
  EXPECT_EQ(Clicks(), (std::vector<uint32_t>{5}));
}

TEST_F(PushButtonTest, APlainButtonReleasedOutsideReportsNothing) {
  ASSERT_NE(Make(Layout{{2}}, {Push(5, 100, 100, 1, 0)}), nullptr);
  MoveTo(110, 110);
  Frame();
  Press();
  Frame();
  MoveTo(300, 300);
  Frame();
  EXPECT_EQ(GKGetButtonState(5), 0);  // follows the mouse while held
  EXPECT_EQ(Shown(5), FramePixel(0));
  MoveTo(110, 110);
  Frame();
  EXPECT_EQ(GKGetButtonState(5), 1);
  MoveTo(300, 300);
  Frame();
  Release();
  Frames(4);
  EXPECT_TRUE(Clicks().empty());
  EXPECT_EQ(GKCapturedHotspot, nullptr);
  EXPECT_EQ(Played(), (std::vector<int32_t>{kPress, kRelease, kPress, kRelease}));
}

TEST_F(PushButtonTest, TogglesAndThreeStateButtonsStepTheirState) {
  // Toggle: up, a transition frame, down.
  const Layout layout{{3, 3}};
  ASSERT_NE(Make(layout, {Push(5, 100, 100, 1, GK_PUSH_TOGGLE), Push(6, 100, 200, 2, GK_PUSH_THREE_STATE)}), nullptr);
  MoveTo(110, 110);
  Frame();
  Click();
  Frame();
  EXPECT_EQ(GKGetButtonState(5), 1);
  EXPECT_EQ(Shown(5), FramePixel(1));  // on its way
  EXPECT_TRUE(Clicks().empty());
  Frames(3);
  EXPECT_EQ(Shown(5), FramePixel(2));
  EXPECT_EQ(Clicks(), (std::vector<uint32_t>{5}));
  Click();
  Frames(4);
  EXPECT_EQ(GKGetButtonState(5), 0);
  EXPECT_EQ(Shown(5), FramePixel(0));
  EXPECT_EQ(Clicks(), (std::vector<uint32_t>{5, 5}));

  // Three states: 0, 1, 2, 0; reaching 2 plays the third-state sound, and each
  // press reports its click.
  Played().clear();
  Clicks().clear();
  MoveTo(110, 210);
  std::vector<int32_t> states;
  for (int i = 0; i < 3; ++i) {
    Click();
    Frames(3);
    states.push_back(GKGetButtonState(6));
  }
  EXPECT_EQ(states, (std::vector<int32_t>{1, 2, 0}));
  EXPECT_EQ(Played(), (std::vector<int32_t>{kPress, kThird, kRelease}));
  EXPECT_EQ(Clicks(), (std::vector<uint32_t>{6, 6, 6}));
  // Frames: up F, third F + N - 2, down F + N - 1.
  const int32_t f = layout.First(2);
  Click();
  Frames(3);
  EXPECT_EQ(Shown(6), FramePixel(f + 2));
  Click();
  Frames(3);
  EXPECT_EQ(Shown(6), FramePixel(f + 1));
}

TEST_F(PushButtonTest, SettingARadioButtonClearsOnlyTheAdjacentRadios) {
  // In list order (ids descending): 14 radio, 13 plain, 12 radio, 11 radio, 10 radio.
  const Layout layout{{2}};
  ASSERT_NE(Make(layout, {Push(10, 10, 10, 1, GK_PUSH_RADIO, 1), Push(11, 10, 40, 1, GK_PUSH_RADIO),
                          Push(12, 10, 70, 1, GK_PUSH_RADIO), Push(13, 10, 100, 1, 0),
                          Push(14, 10, 130, 1, GK_PUSH_RADIO, 1)}),
            nullptr);
  Frames(2);
  MoveTo(20, 45);
  Click();
  Frames(4);
  EXPECT_EQ(GKGetButtonState(11), 1);
  EXPECT_EQ(GKGetButtonState(10), 0);
  EXPECT_EQ(GKGetButtonState(12), 0);
  EXPECT_EQ(GKGetButtonState(14), 1);  // the plain button ends the run
  EXPECT_EQ(Clicks(), (std::vector<uint32_t>{11}));
  EXPECT_EQ(Shown(10), FramePixel(0));
  EXPECT_EQ(Shown(11), FramePixel(1));
  // A radio button already down stays down and still reports.
  Click();
  Frames(3);
  EXPECT_EQ(GKGetButtonState(11), 1);
  EXPECT_EQ(Clicks(), (std::vector<uint32_t>{11, 11}));
}

TEST_F(PushButtonTest, AnAutoRepeatButtonReportsAt500msThenEvery100ms) {
  ASSERT_NE(Make(Layout{{2}}, {Push(5, 100, 100, 1, GK_PUSH_REPEAT)}), nullptr);
  MoveTo(110, 110);
  Frame();
  Press();
  std::vector<int32_t> at;  // ms after the press of each click
  for (int32_t frame = 0; frame <= 20; ++frame) {
    const size_t before = Clicks().size();
    Frame();
    if (Clicks().size() > before) at.push_back(frame * 50);
  }
  EXPECT_EQ(at, (std::vector<int32_t>{500, 600, 700, 800, 900, 1000}));
  // Each repeat plays the press sound.
  EXPECT_EQ(std::count(Played().begin(), Played().end(), kPress), 7);
  Release();
  Frames(3);
  EXPECT_EQ(Clicks().size(), 7u);  // and the release clicks once more
  // Moved off while held, it stops repeating.
  Clicks().clear();
  Press();
  Frames(12);
  MoveTo(300, 300);
  const size_t held = Clicks().size();
  Frames(10);
  EXPECT_EQ(Clicks().size(), held);
  Release();
  Frames(2);
}

TEST_F(PushButtonTest, HoverFramesFollowThePointer) {
  // Up, up-hover, down, down-hover.
  ASSERT_NE(Make(Layout{{4}}, {Push(5, 100, 100, 1, GK_PUSH_HOVER)}), nullptr);
  EXPECT_TRUE(GKFindHotspot(5, 0)->flags & GK_HOT_TRACK_ALWAYS);
  MoveTo(10, 10);
  Frame();
  EXPECT_EQ(Shown(5), FramePixel(0));
  MoveTo(110, 110);
  Frame();
  EXPECT_EQ(Shown(5), FramePixel(1));
  EXPECT_EQ(Played(), (std::vector<int32_t>{kHover}));
  Frame();
  EXPECT_EQ(Played().size(), 1u);
  Press();
  Frames(3);
  EXPECT_EQ(Shown(5), FramePixel(3));
  Release();
  Frames(3);
  EXPECT_EQ(Shown(5), FramePixel(1));
  EXPECT_EQ(Clicks(), (std::vector<uint32_t>{5}));
  MoveTo(10, 10);
  Frames(2);
  EXPECT_EQ(Shown(5), FramePixel(0));
}

TEST_F(PushButtonTest, ADisabledButtonTracksNothingAndLetsGo) {
  ASSERT_NE(Make(Layout{{2}}, {Push(5, 100, 100, 1, 0)}), nullptr);
  MoveTo(110, 110);
  Frame();
  Press();
  Frame();
  ASSERT_EQ(GKCapturedHotspot, GKFindHotspot(5, 0));
  GKSetHotspotFlags(GK_HOT_DISABLED, 5, 0);
  EXPECT_EQ(GKTrackHotspot(5, GK_TRACK_OVER), 0u);
  EXPECT_EQ(GKCapturedHotspot, nullptr);
  Release();
  Frames(3);
  Click();
  Frames(3);
  EXPECT_TRUE(Clicks().empty());
}

TEST_F(PushButtonTest, AStateSetFromCodeShowsAfterTheNextPasses) {
  ASSERT_NE(Make(Layout{{3}}, {Push(5, 100, 100, 1, GK_PUSH_TOGGLE)}), nullptr);
  MoveTo(10, 10);
  Frame();
  EXPECT_EQ(GKSetButtonState(5, 1), 0);
  Frames(3);
  EXPECT_EQ(Shown(5), FramePixel(2));
  EXPECT_TRUE(Clicks().empty());
  // Back at rest it is no longer tracked every frame.
  EXPECT_FALSE(GKFindHotspot(5, 0)->flags & (GK_HOT_TRACK_ALWAYS | GK_HOT_ANIMATING));
  EXPECT_EQ(GKSetButtonState(99, 1), -1);
  EXPECT_EQ(GKGetButtonState(99), -1);
}

TEST_F(PushButtonTest, BehaviourByIdAndDefaults) {
  ASSERT_NE(Make(Layout{{2}}, {Push(5, 100, 100, 1, 0)}), nullptr);
  EXPECT_EQ(GKSetButtonBehaviour(5, GK_PUSH_HOVER), 0);
  EXPECT_TRUE(GKFindHotspot(5, 0)->flags & GK_HOT_TRACK_ALWAYS);
  EXPECT_EQ(GKModifyButtonBehaviour(5, GK_PUSH_HOVER, 0), GK_PUSH_HOVER);
  EXPECT_FALSE(GKFindHotspot(5, 0)->flags & GK_HOT_TRACK_ALWAYS);
  EXPECT_EQ(GKModifyButtonBehaviour(5, GK_PUSH_TOGGLE, -1), 0);
  EXPECT_EQ(GKModifyButtonBehaviour(5, GK_PUSH_RADIO, 7), GK_PUSH_TOGGLE);
  EXPECT_EQ(GKGetButtonBehaviour(5), static_cast<int32_t>(GK_PUSH_TOGGLE));
  GKIPushButton made(nullptr, GK_BUTTON_PUSH, nullptr);
  EXPECT_EQ(made.GetBehaviour(), GK_PUSH_DEFAULT_BEHAVIOUR);
  EXPECT_TRUE(made.flags & GK_HOT_TRACK_ALWAYS);
  EXPECT_EQ(made.kind, GK_BUTTON_PUSH);
  EXPECT_EQ(made.redrawCount, 1);
}

TEST_F(PushButtonTest, ControlSoundsOverrideAndSilence) {
  GkiControl quiet = Push(5, 100, 100, 1, 0);
  quiet.button.sounds[2] = -1;  // no press sound, whatever the defaults say
  quiet.button.sounds[3] = 3999;
  ASSERT_NE(Make(Layout{{2}}, {quiet}), nullptr);
  MoveTo(110, 110);
  Click();
  Frames(3);
  EXPECT_EQ(Played(), (std::vector<int32_t>{3999}));
}

// A subclass put in the place of a button read from a file.
class TakenOver : public GKIPushButton {
 public:
  TakenOver() : GKIPushButton(nullptr, GK_BUTTON_PUSH, nullptr) {}
  uint32_t Track(uint32_t state) override {
    ++tracks;
    return GKIPushButton::Track(state);
  }
  int tracks = 0;
};

TEST_F(PushButtonTest, TakeOverPutsASubclassInThePlaceOfALoadedButton) {
  ASSERT_NE(Make(Layout{{2}}, {Push(5, 100, 100, 1, GK_PUSH_TOGGLE)}), nullptr);
  auto replacement = std::make_unique<TakenOver>();
  EXPECT_FALSE(replacement->TakeOver(99));
  ASSERT_TRUE(replacement->TakeOver(5));
  EXPECT_EQ(GKFindButton(5), replacement.get());
  EXPECT_EQ(replacement->GetBehaviour(), GK_PUSH_TOGGLE);
  EXPECT_EQ(replacement->x, 100);
  EXPECT_EQ(replacement->notifyCallback, &Notified);
  MoveTo(110, 110);
  Click();
  Frames(4);
  EXPECT_GT(replacement->tracks, 0);
  EXPECT_EQ(replacement->GetState(), 1);
  EXPECT_EQ(Clicks(), (std::vector<uint32_t>{5}));
  // The interface deletes it with the others.
  interfaces.front()->Unload();
  replacement.release();
}

// SelectFrame on its own: first frame 10, the phase set by the test.
class FrameChooser : public GKIPushButton {
 public:
  FrameChooser() : GKIPushButton(nullptr, GK_BUTTON_PUSH, nullptr) {}
  int32_t Select(uint32_t behaviour, int32_t count, int32_t st, int32_t phase, int32_t current, bool over) {
    SetBehaviour(behaviour);
    firstFrame = 10;
    frameCount = count;
    state = st;
    phase_ = phase;
    currentFrame = current;
    SelectFrame(over);
    return currentFrame;
  }
};

struct SelectCase {
  uint32_t behaviour;
  int32_t count, state, phase, current;
  bool over;
  int32_t expected;
};

TEST(PushButtonFrames, SelectFrameByStatePhaseAndLayout) {
  const SelectCase cases[] = {
      // Plain, 2 frames: up 10, down 11; one step per call in the transition.
      {0, 2, 0, GK_PHASE_NORMAL, 11, false, 10},
      {0, 2, 1, GK_PHASE_NORMAL, 10, false, 11},
      {0, 4, 1, GK_PHASE_TRANSITION, 10, false, 11},
      {0, 4, 1, GK_PHASE_TRANSITION, 11, false, 12},
      {0, 4, 1, GK_PHASE_TRANSITION, 12, false, 13},
      {0, 4, 0, GK_PHASE_TRANSITION, 13, false, 12},
      {0, 4, 0, GK_PHASE_TRANSITION, 11, false, 10},
      // Hover frames: up, up-hover, down, down-hover.
      {GK_PUSH_HOVER, 4, 0, GK_PHASE_HOVER, 10, true, 11},
      {GK_PUSH_HOVER, 4, 1, GK_PHASE_NORMAL, 10, false, 13},
      {GK_PUSH_TOGGLE | GK_PUSH_HOVER, 4, 1, GK_PHASE_HOVER, 10, true, 13},
      {GK_PUSH_TOGGLE | GK_PUSH_HOVER, 4, 1, GK_PHASE_NORMAL, 10, false, 12},
      // Three states, 3 frames: third 11, down 12.
      {GK_PUSH_THREE_STATE, 3, 2, GK_PHASE_NORMAL, 10, false, 11},
      {GK_PUSH_THREE_STATE, 3, 1, GK_PHASE_NORMAL, 10, false, 12},
      // Animated plain button with hover: loops over the middle while hovered.
      {GK_PUSH_ANIMATED | GK_PUSH_TOGGLE, 5, 1, GK_PHASE_NORMAL, 11, false, 12},
      {GK_PUSH_ANIMATED | GK_PUSH_TOGGLE, 5, 1, GK_PHASE_NORMAL, 14, false, 11},
      {GK_PUSH_ANIMATED | GK_PUSH_TOGGLE, 5, 0, GK_PHASE_NORMAL, 13, false, 10},
      // Sequences shorter than their layout stay inside the sequence.
      {GK_PUSH_TOGGLE | GK_PUSH_HOVER, 1, 1, GK_PHASE_NORMAL, 10, false, 10},
      {GK_PUSH_HOVER | GK_PUSH_THREE_STATE, 2, 2, GK_PHASE_NORMAL, 10, false, 10},
      {GK_PUSH_THREE_STATE | GK_PUSH_HOVER, 3, 2, GK_PHASE_TRANSITION, 12, false, 10},
      {0, 0, 1, GK_PHASE_NORMAL, 15, false, 10},
  };
  for (const SelectCase& c : cases) {
    FrameChooser b;
    EXPECT_EQ(b.Select(c.behaviour, c.count, c.state, c.phase, c.current, c.over), c.expected)
        << "behaviour " << c.behaviour << " count " << c.count << " state " << c.state << " phase " << c.phase
        << " from " << c.current;
  }
}

}  // namespace
