// The machine's part dialogs in the real program on the stock data set
// (headless): a machine on the building (or a puzzle's) playfield, the
// programmable-part and information dialogs opened through the editor's
// handles with the mouse, the environment and locking dialogs through the
// playfield's control panel, and what each changed seen in a run of the
// machine or in the editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/hotspot.h"
#include "engine/graphics/ddbuffer.h"
#include "engine/interface/button.h"
#include "engine/interface/editbox.h"
#include "engine/interface/scrollbar.h"
#include "game/framework/message_dialog.h"
#include "game/framework/program_loop.h"
#include "game/framework/screens.h"
#include "game/framework/win_control.h"
#include "game/machine/behaviours/programmable.h"
#include "game/machine/draw/machinedraw.h"
#include "game/machine/draw/playfieldregion.h"
#include "game/machine/edit/edithandles.h"
#include "game/machine/edit/editing.h"
#include "game/machine/edit/editorhooks.h"
#include "game/machine/edit/picking.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/part.h"
#include "game/machine/model/partanim.h"
#include "game/machine/model/partlist.h"
#include "game/machine/model/parttype.h"
#include "game/machine/sim/runcontrol.h"
#include "game/screens/environment.h"
#include "game/screens/loadingparts.h"
#include "game/screens/locking.h"
#include "game/screens/part_info.h"
#include "game/screens/playfield.h"
#include "game/screens/progpart_dialog.h"
#include "game/screens/screen_pattern.h"
#include "pf/constants.h"
#include "pf/headless.h"
#include "tests/game/screens/road_steps.h"
#include "tests/game/screens/startup_fixture.h"
#include "tests/support/machine/machine_driver.h"
#include "tests/support/screens/screen_driver.h"

namespace {

namespace hl = pf::headless;

constexpr int kFloorY = 360;

class MachineDialogsTest : public StartupTest {
 protected:
  // Runs the game with the driver's steps, which end it; fails the test on
  // a stuck step.
  void Drive(ScreenDriver& driver) {
    driver.Do([] { throw ExitCalled{0}; });
    probe = [&](int) {
      driver.Frame();
      if (!driver.Failure().empty()) throw ExitCalled{-2};
      if (driver.FramesRun() > 8000) throw ExitCalled{-3};
    };
    EXPECT_EQ(RunGame(), 0);
    EXPECT_EQ(driver.Failure(), "");
  }

  // Signed in as a new player, on the building playfield (mode 1) or the
  // first puzzle's (mode 0); a floor laid across the playfield and `build`
  // adds the parts of the test.
  ScreenDriver& ToPlayfield(ScreenDriver& d, int32_t mode, std::function<void()> build) {
    road::ToMenu(d);
    if (mode == 1) {
      d.Click(MAINMENU_BUILD).WaitForScreen("SignIn").WaitForControl(SIGNIN_NAME).Type("Ann").Frames(2).Click(
          SIGNIN_OK);
      road::AnswerYes(d).WaitForScreen("PlayfieldBuild");
    } else {
      road::PuzzlePlayfield(road::SignInNewPlayerForPuzzles(d, "Ann"));
    }
    return d.Frames(2)
        .Do([this, mode, build] {
          EXPECT_EQ(GameMode, mode);
          floor = machine_fixture::PlacePart(1, 0, kFloorY, 640, 16);
          build();
          MachineModified = 0;
        })
        .Frames(2);
  }
  // The control panel opened, then one of its buttons pressed.
  static ScreenDriver& PanelButton(ScreenDriver& d, uint32_t id) {
    return d.Click(PLAYFIELD_OPEN_PANEL)
        .WaitUntil("panel open", [] { return !IsControlHidden(PLAYFIELD_CLOSE_PANEL); })
        .Frames(4)
        .Click(id);
  }

  // The pointer over the part for a few frames (it is selected), then a
  // press at the point `at` gives from its rectangle in the view.
  static ScreenDriver& PressHandle(ScreenDriver& d, Part** part, std::function<std::pair<int, int>(const GKRect&)> at) {
    return d
        .Do([part] {
          GKRect r;
          GetPartScreenRect(*part, r);
          hl::MouseMove(WinControl::Instance().GetFrameWindow(), r.x + r.w / 2, r.y + r.h / 2);
        })
        .Frames(3)
        .Do([part, at] {
          GKRect r;
          GetPartScreenRect(*part, r);
          const auto [x, y] = at(r);
          hl::MouseMove(WinControl::Instance().GetFrameWindow(), x, y);
        })
        .Frames(2)
        .Do([] { hl::MouseButton(hl::Button::Left, true); })
        .Do([] { hl::MouseButton(hl::Button::Left, false); });
  }
  // The handle right of a programmable part's middle.
  static std::pair<int, int> ProgramHandle(const GKRect& r) { return {r.x + r.w + kHandleSize / 2, r.y + r.h / 2}; }
  // The information handle below right.
  static std::pair<int, int> InfoHandle(const GKRect& r) { return {r.x + r.w + 20, r.y + r.h + 20}; }

  // A slider's track pressed at its left or right end.
  static ScreenDriver& SliderEnd(ScreenDriver& d, uint32_t id, bool right) {
    return d.WaitForControl(id).ClickIn(id, right ? 24 + 238 : 26, 12);
  }
  static int32_t SliderAt(uint32_t id) {
    GKIScrollBar* bar = FindScrollBar(id);
    return bar ? static_cast<int32_t>(bar->GetPosition() + 0.5f) : -100;
  }
  static std::string TextOf(uint32_t id) {
    auto* box = dynamic_cast<GKIEditButton*>(GKFindButton(id));
    return box && box->GetText() ? box->GetText() : "";
  }
  // A push button clicked, and the frames its press takes to show.
  static ScreenDriver& Press(ScreenDriver& d, uint32_t id) { return d.Click(id).Frames(6); }
  static ScreenDriver& UntilClosed(ScreenDriver& d) {
    return d.WaitUntil("dialog closed", [] { return DialogDepth == 0; });
  }

  // The part's y after each of the frame counts of a run from the start (a
  // run per count, the machine rewound after each).

 public:
  static std::vector<int32_t> RunSamples(const Part* part, const std::vector<uint32_t>& frames) {
    std::vector<int32_t> ys;
    for (uint32_t n : frames) {
      RunFrameLimit = n;
      RunMachineUnpaced();
      RunFrameLimit = kNoFrameLimit;
      ys.push_back(part->y);
      RewindMachine();
      RunState = RUN_STOPPED;
    }
    return ys;
  }

 protected:
  Part* floor = nullptr;
};

// ---- The programmable ball -------------------------------------------------------------------

// The highest the ball gets after it first lands (frames 60 to 150).
int32_t HighestAfterLanding(const Part* ball) {
  std::vector<uint32_t> frames;
  for (uint32_t n = 60; n <= 150; n += 6) frames.push_back(n);
  const std::vector<int32_t> ys = MachineDialogsTest::RunSamples(ball, frames);
  return *std::min_element(ys.begin(), ys.end());
}

TEST_F(MachineDialogsTest, TheBallsSettingsAreKeptByOkAndFollowedInARun) {
  Part* ball = nullptr;
  int32_t bouncy = 0, dead = 0;
  ScreenDriver d;
  ToPlayfield(d, 1, [&] {
    ball = machine_fixture::PlacePart(87, 300, 100);
    InitBallProperties(ball);  // as the bin hands it out: its first look
  });
  PressHandle(d, &ball, ProgramHandle)
      .WaitForControl(PROG_BALL_OK_ID)
      .Do([&] {
        // The saved values start the sliders: weight 30 at 50, elasticity
        // 128, density 100 at 250, friction 64 at 78.
        EXPECT_EQ(SliderAt(PROG_BALL_WEIGHT_ID), 5);
        EXPECT_EQ(SliderAt(PROG_BALL_ELASTICITY_ID), 3);
        EXPECT_EQ(SliderAt(PROG_BALL_DENSITY_ID), 1);
        EXPECT_EQ(SliderAt(PROG_BALL_FRICTION_ID), 8);
        EXPECT_EQ(ProgCurrentChoice(), 0);
        EXPECT_EQ(ProgChoiceCount(), 2);
      });
  // Past the last look the first comes again.
  for (int i = 0; i < 3; ++i) Press(d, PROG_BALL_NEXT_ID);
  d.Do([] { EXPECT_EQ(ProgCurrentChoice(), 1); });
  // No friction: the ball gives back all its speed.
  SliderEnd(d, PROG_BALL_FRICTION_ID, false);
  SliderEnd(d, PROG_BALL_WEIGHT_ID, false).Do([] {
    EXPECT_EQ(SliderAt(PROG_BALL_FRICTION_ID), 0);
    EXPECT_EQ(SliderAt(PROG_BALL_WEIGHT_ID), 0);
  });
  Press(d, PROG_BALL_OK_ID);
  UntilClosed(d).Do([&] {
    auto* props = static_cast<BallProperties*>(ball->extra);
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(props->friction, 0);
    EXPECT_EQ(ball->weight, 1);
    EXPECT_EQ(props->density, 250);  // an untouched slider keeps its step's value
    EXPECT_EQ(ball->startState, GetPartSequenceStart(87, 6));
    EXPECT_EQ(ball->state, ball->startState);
    EXPECT_EQ(MachineModified, 1);
    bouncy = HighestAfterLanding(ball);
  });
  // The same ball made dead: no elasticity, the most friction.
  PressHandle(d, &ball, ProgramHandle);
  SliderEnd(d, PROG_BALL_ELASTICITY_ID, false);
  SliderEnd(d, PROG_BALL_FRICTION_ID, true);
  Press(d, PROG_BALL_OK_ID);
  UntilClosed(d).Do([&] {
    EXPECT_EQ(static_cast<BallProperties*>(ball->extra)->elasticity, 0);
    EXPECT_EQ(static_cast<BallProperties*>(ball->extra)->friction, 98);
    dead = HighestAfterLanding(ball);
  });
  Drive(d);
  EXPECT_GE(dead, kFloorY - 30);  // lying on the floor
  EXPECT_LT(bouncy, dead - 100) << "bouncy " << bouncy << ", dead " << dead;
}

// Escape (the dialogs have no cancel control) puts back what the dialog
// changed, the live preview of the window's style included, and shows no
// refusal message.
struct EscapeCase {
  int32_t type;
  uint32_t slider;
  uint32_t ok;
};

class ProgEscapeTest : public MachineDialogsTest, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(ProgEscapeTest, EscapeRestoresThePart) {
  const EscapeCase c = GetParam();
  Part* part = nullptr;
  Part before{};
  BallProperties ballBefore{};
  bool messageSeen = false;
  ScreenDriver d;
  ToPlayfield(d, 1, [&] {
    part = machine_fixture::PlacePart(c.type, 300, 200);
    before = *part;
    if (part->extra) ballBefore = *static_cast<BallProperties*>(part->extra);
  });
  PressHandle(d, &part, ProgramHandle).WaitForControl(c.ok);
  // The forward arrow: the next choice.
  d.ClickIn(c.slider, 276, 12).Frames(2);
  if (c.type == 71) {
    d.Do([&] {
      EXPECT_EQ(part->state, 1) << "the window shows the style at once";
      EXPECT_EQ(part->startState, 1);
    });
  }
  d.Key(pf::VK_ESCAPE)
      .WaitUntil("dialog closed",
                 [&] {
                   messageSeen = messageSeen || GKFindHotspot(MESSAGE_FIRST_ID, 0) != nullptr;
                   return DialogDepth == 0;
                 })
      .Frames(3)
      .Do([&] {
        EXPECT_EQ(part->state, before.state);
        EXPECT_EQ(part->startState, before.startState);
        EXPECT_EQ(part->value, before.value);
        EXPECT_EQ(part->weight, before.weight);
        EXPECT_EQ(part->drawRect.x, before.drawRect.x);
        if (part->extra) {
          EXPECT_EQ(static_cast<BallProperties*>(part->extra)->elasticity, ballBefore.elasticity);
        }
      });
  Drive(d);
  EXPECT_FALSE(messageSeen);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ProgEscapeTest,
                         ::testing::Values(EscapeCase{87, PROG_BALL_ELASTICITY_ID, PROG_BALL_OK_ID},
                                           EscapeCase{71, PROG_PARTS_SLIDER_ID, PROG_PARTS_OK_ID}));

TEST_F(MachineDialogsTest, AWindowStyleThatOverlapsIsRefusedAndTheDialogOpensAgain) {
  Part* window = nullptr;
  Part* ball = nullptr;
  bool refused = false;
  ScreenDriver d;
  ToPlayfield(d, 1, [&] {
    window = machine_fixture::PlacePart(71, 300, 200);
    ball = machine_fixture::PlacePart(0, 298, 198);  // over its corner, clear of its middle
  });
  // The slider's left arrow from the first style wraps to the last.
  PressHandle(d, &window, ProgramHandle)
      .WaitForControl(PROG_PARTS_OK_ID)
      .ClickIn(PROG_PARTS_SLIDER_ID, 12, 12)
      .Frames(2)
      .Do([&] {
        EXPECT_EQ(ProgCurrentChoice(), 4);
        EXPECT_EQ(SliderAt(PROG_PARTS_SLIDER_ID), 4);
        EXPECT_EQ(window->state, 4);
        refused = !ProgPlacementAllowed();
      })
      .Click(PROG_PARTS_OK_ID)
      .WaitForControl(MESSAGE_FIRST_ID)
      .Click(MESSAGE_FIRST_ID)
      .WaitForControl(PROG_PARTS_OK_ID)
      .Do([&] { EXPECT_EQ(DialogDepth, 1); })
      .Key(pf::VK_ESCAPE);
  UntilClosed(d).Do([&] { EXPECT_EQ(window->state, 0); });
  Drive(d);
  EXPECT_TRUE(refused);
  EXPECT_EQ(ball->x, 298);
}

// The counted choices (shots, colours, characters) of the parts layout: the
// slider's arrows step and wrap, the count or character shows in place of
// the preview, OK stores it.
struct CountedCase {
  const char* name;
  int32_t type, value;
  int32_t start;         // the choice the dialog starts on
  bool forward;          // the arrow pressed
  int32_t stored;        // the part's value after OK
  const char* shown;     // the text preview after the press (null: none)
};

class CountedChoiceTest : public MachineDialogsTest, public ::testing::WithParamInterface<CountedCase> {};

TEST_P(CountedChoiceTest, TheArrowStepsAndOkStores) {
  const CountedCase c = GetParam();
  Part* part = nullptr;
  int32_t start = -2;
  std::string shown;
  bool textShown = false, previewShown = true;
  ScreenDriver d;
  ToPlayfield(d, 1, [&] {
    part = machine_fixture::PlacePart(c.type, 300, 200);
    ASSERT_NE(part, nullptr);
    part->value = c.value;
  });
  // The hook the editor's programming handle calls.
  d.Open([&] { gEditorHooks.runProgPartDialog(part); })
      .WaitForControl(PROG_PARTS_OK_ID)
      .Do([&] { start = ProgCurrentChoice(); })
      .ClickIn(PROG_PARTS_SLIDER_ID, c.forward ? 276 : 12, 12)
      .Frames(2)
      .Do([&] {
        shown = TextOf(PROG_PARTS_TEXT_ID);
        textShown = !IsControlHidden(PROG_PARTS_TEXT_ID);
        previewShown = !IsControlHidden(PROG_PARTS_PREVIEW_ID);
      });
  Press(d, PROG_PARTS_OK_ID);
  UntilClosed(d);
  Drive(d);
  EXPECT_EQ(start, c.start);
  EXPECT_EQ(part->value, c.stored);
  EXPECT_EQ(textShown, c.shown != nullptr);
  EXPECT_EQ(previewShown, c.shown == nullptr);
  if (c.shown) {
    EXPECT_EQ(shown, c.shown);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Types, CountedChoiceTest,
    ::testing::Values(CountedCase{"ShotsUp", 27, 5, 5, true, 6, "6"},
                      CountedCase{"ShotsWrapBelowZero", 27, 0, 0, false, 99, "99"},
                      CountedCase{"LetterNext", 136, 'A', 27, true, 'B', "B"},
                      // A character past the first 80 starts on the first.
                      CountedCase{"LetterNotChoosable", 136, 0xE1, 0, true, '!', "!"},
                      // Colour number 28 is choice 0; before it comes the last, number 15.
                      CountedCase{"ColourWrap", 127, 28, 0, false, 15, nullptr}),
    [](const ::testing::TestParamInfo<CountedCase>& i) { return std::string(i.param.name); });

// ---- Part information ------------------------------------------------------------------------

TEST_F(MachineDialogsTest, InformationShowsTheSelectedTypesNameTextAndAnimation) {
  Part* ball = nullptr;
  std::string name, text;
  int32_t firstFrame = -1, laterFrame = -1, type = -1;
  ScreenDriver d;
  ToPlayfield(d, 1, [&] { ball = machine_fixture::PlacePart(0, 300, 200); });
  PressHandle(d, &ball, InfoHandle)
      .WaitForControl(INFO_CLOSE_ID)
      .Do([&] {
        name = TextOf(INFO_NAME_ID);
        text = TextOf(INFO_DESCRIPTION_ID);
        type = InfoPartType();
        firstFrame = InfoPartFrame();
      })
      .Frames(5)
      .Do([&] { laterFrame = InfoPartFrame(); })
      .Click(INFO_CLOSE_ID);
  UntilClosed(d);
  Drive(d);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(name, "Balle");
  EXPECT_EQ(text.rfind("Une balle de caoutchouc", 0), 0u) << text;
  EXPECT_GE(firstFrame, 0);
  EXPECT_NE(laterFrame, firstFrame) << "the animation loops";
}

// ---- Environment -----------------------------------------------------------------------------

struct EnvironmentCase {
  const char* name;
  int32_t mode;
  uint32_t slider;  // 0: nothing moved
  int32_t gravity, air;  // expected after OK (-1: as the machine had it)
  int32_t motion;        // -1 the ball falls less far (or rises), 0 as before, 1 further
  bool message;          // the sliders spring back with a message
};

class EnvironmentTest : public MachineDialogsTest, public ::testing::WithParamInterface<EnvironmentCase> {};

TEST_P(EnvironmentTest, GravityAndAirChangeTheMotion) {
  const EnvironmentCase c = GetParam();
  Part* ball = nullptr;
  int32_t before = 0, after = 0;
  bool messageSeen = false;
  ScreenDriver d;
  ToPlayfield(d, c.mode, [&] { ball = machine_fixture::PlacePart(0, 300, 60); });
  int32_t gravity = 0, air = 0;
  d.Do([&] {
    gravity = Machine.gravity;
    air = Machine.air;
    before = RunSamples(ball, {30})[0];
    MachineModified = 0;
  });
  PanelButton(d, PLAYFIELD_ENVIRONMENT).WaitForControl(ENV_OK_ID).Do([&] {
    EXPECT_EQ(SliderAt(ENV_GRAVITY_ID), gravity);
    EXPECT_EQ(SliderAt(ENV_AIR_ID), air);
  });
  if (c.slider) SliderEnd(d, c.slider, true);
  if (c.message) {
    d.WaitForControl(MESSAGE_FIRST_ID).Do([&] { messageSeen = true; }).Click(MESSAGE_FIRST_ID).WaitUntil(
        "message gone", [] { return DialogDepth == 1; });
    d.Do([&] { EXPECT_EQ(SliderAt(c.slider), c.slider == ENV_GRAVITY_ID ? gravity : air); });
  }
  d.Click(ENV_OK_ID);
  UntilClosed(d).Do([&] {
    EXPECT_EQ(Machine.gravity, c.gravity < 0 ? gravity : c.gravity);
    EXPECT_EQ(Machine.air, c.air < 0 ? air : c.air);
    EXPECT_EQ(MachineModified != 0, c.gravity >= 0 || c.air >= 0);
    after = RunSamples(ball, {30})[0];
  });
  Drive(d);
  EXPECT_EQ(messageSeen, c.message);
  const int32_t fallBefore = before - 60, fallAfter = after - 60;
  if (c.motion > 0) {
    EXPECT_GT(fallAfter, fallBefore + 20) << before << " " << after;
  } else if (c.motion < 0) {
    EXPECT_LT(fallAfter, 0) << "the ball rises: " << before << " " << after;
  } else {
    EXPECT_EQ(after, before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EnvironmentTest,
    ::testing::Values(EnvironmentCase{"Unchanged", 1, 0, -1, -1, 0, false},
                      EnvironmentCase{"MoreGravity", 1, ENV_GRAVITY_ID, 512, -1, 1, false},
                      EnvironmentCase{"ThickAir", 1, ENV_AIR_ID, -1, 128, -1, false},
                      EnvironmentCase{"PuzzleGravity", 0, ENV_GRAVITY_ID, -1, -1, 0, true},
                      EnvironmentCase{"PuzzleAir", 0, ENV_AIR_ID, -1, -1, 0, true}),
    [](const ::testing::TestParamInfo<EnvironmentCase>& i) { return std::string(i.param.name); });

TEST_F(MachineDialogsTest, TheBackgroundColourStepsRoundAndIsKept) {
  uint32_t background = 0;
  ScreenDriver d;
  ToPlayfield(d, 1, [&] { background = Machine.background; });
  PanelButton(d, PLAYFIELD_ENVIRONMENT)
      .WaitForControl(ENV_OK_ID)
      .Do([] { EXPECT_EQ(MachineModified, 0); })
      .Click(ENV_PREVIOUS_COLOUR_ID)
      .Frames(6)
      .Do([&] { EXPECT_EQ(MachineModified, 1); })
      .Click(ENV_OK_ID);
  UntilClosed(d).Do([&] {
    EXPECT_EQ(Machine.background, static_cast<uint32_t>(GetBackgroundColor(EnvironmentColourChoice())));
    EXPECT_NE(Machine.background, background);
  });
  Drive(d);
}

// ---- Locking ---------------------------------------------------------------------------------

TEST_F(MachineDialogsTest, LockedPartsAreRefusedByTheEditorUntilFreed) {
  Part* ball = nullptr;
  Part* backdrop = nullptr;
  int32_t actionLocked = -1, actionFreed = -1;
  ScreenDriver d;
  ToPlayfield(d, 1, [&] {
    ball = machine_fixture::PlacePart(0, 300, 200);
    backdrop = machine_fixture::PlacePart(121, 40, 40);
    MachineModified = 0;
  });
  PanelButton(d, PLAYFIELD_LOCK)
      .Click(LOCK_FIX_ID)
      .WaitForControl(MESSAGE_FIRST_ID)
      .Do([&] {
        EXPECT_TRUE(ball->roleFlags & PR_FIXED);
        EXPECT_TRUE(floor->roleFlags & PR_FIXED);
        EXPECT_FALSE(backdrop->roleFlags & PR_FIXED) << "scenery is never fixed";
        EXPECT_EQ(MachineModified, 1);
      })
      .Click(MESSAGE_FIRST_ID);
  UntilClosed(d);
  // A press on the fixed ball does not take it up.
  PressHandle(d, &ball, [](const GKRect& r) { return std::make_pair(r.x + r.w / 2, r.y + r.h / 2); })
      .Frames(2)
      .Do([&] {
        actionLocked = EditAction;
        EXPECT_EQ(ball->x, 300);
      });
  // Freed by the label, it can be taken up again (the panel is still open).
  d.Click(PLAYFIELD_LOCK)
      .Click(LOCK_FREE_LABEL_ID)
      .WaitForControl(MESSAGE_FIRST_ID)
      .Do([&] {
        EXPECT_FALSE(ball->roleFlags & PR_FIXED);
        EXPECT_FALSE(floor->roleFlags & PR_FIXED);
      })
      .Click(MESSAGE_FIRST_ID);
  UntilClosed(d);
  PressHandle(d, &ball, [](const GKRect& r) { return std::make_pair(r.x + r.w / 2, r.y + r.h / 2); })
      .Frames(2)
      .Do([&] { actionFreed = EditAction; });
  Drive(d);
  EXPECT_NE(actionLocked, EDIT_CARRY);
  EXPECT_EQ(actionFreed, EDIT_CARRY);
}

TEST_F(MachineDialogsTest, LockingCancelledByEscapeChangesNothing) {
  Part* ball = nullptr;
  ScreenDriver d;
  ToPlayfield(d, 1, [&] { ball = machine_fixture::PlacePart(0, 300, 200); });
  PanelButton(d, PLAYFIELD_LOCK).WaitForControl(LOCK_CANCEL_ID).Key(pf::VK_ESCAPE);
  UntilClosed(d).Frames(2).Do([&] {
    EXPECT_FALSE(ball->roleFlags & PR_FIXED);
    EXPECT_EQ(MachineModified, 0);
    EXPECT_EQ(GKFindHotspot(MESSAGE_FIRST_ID, 0), nullptr);
  });
  Drive(d);
}

}  // namespace
