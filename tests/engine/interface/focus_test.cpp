#include "engine/interface/focus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/interface/keyhandler.h"
#include "tests/engine/interface/ui_env.h"

namespace {

using gk_tools::GkiControl;
using gk_tools::GkiFile;

// A plain focusable hotspot for the navigation tables.
struct Spot {
  uint32_t id;
  uint32_t group;
  GKRect rect;
  uint32_t flags = GK_HOT_FOCUSABLE;
  int32_t tab = 0;
};

class FocusTest : public InterfaceUiTest {
 protected:
  void Add(const std::vector<Spot>& spots) {
    for (const Spot& s : spots) {
      auto h = std::make_unique<GKHotspot>();
      h->id = s.id;
      h->group = s.group;
      static_cast<GKRect&>(*h) = s.rect;
      h->flags = s.flags;
      h->tabOrder = s.tab;
      h->buffer = screen.get();
      ASSERT_EQ(GKAddHotspot(h.get()), 1);
      spots_.push_back(std::move(h));
    }
  }
  void TearDown() override {
    for (auto& h : spots_) GKRemoveHotspot(h->id, 0);
    spots_.clear();
    InterfaceUiTest::TearDown();
  }
  // Push buttons, 40 x 20, over a two-frame plain sequence.
  GKInterface* Buttons(const std::vector<std::pair<uint32_t, uint32_t>>& idFlags,
                       const std::vector<GKPoint>& places) {
    if (!PutGka("focus.gka", interface_fixture::RectAnim({{1, 2, 40, 20}}))) return nullptr;
    GkiFile f;
    f.animName = "focus.gka";
    for (size_t i = 0; i < idFlags.size(); ++i) {
      GkiControl c = interface_fixture::SizedControl(12, idFlags[i].first, static_cast<int16_t>(places[i].x),
                                                     static_cast<int16_t>(places[i].y), 40, 20, 1, idFlags[i].second);
      c.button.tabOrder = static_cast<uint16_t>(i);
      c.extension = gk_tools::GkiPushExtension(0);
      f.controls.push_back(c);
    }
    GKInterface* itf = Load("focus.gki", f);
    if (itf) Record(itf->GetGroup());
    return itf;
  }
  // Where the pointer is in the screen buffer, as the frame latched it.
  GKPoint Pointer() const { return {GKInput.mouseX, GKInput.mouseY}; }

  std::vector<std::unique_ptr<GKHotspot>> spots_;
};

TEST_F(FocusTest, TabOrderChains) {
  // Tab orders 3, 1, 2, 2: the chain is 11, 12, 13, 10 (equal orders by id).
  Add({{10, 100, {0, 0, 10, 10}, GK_HOT_FOCUSABLE, 3},
       {11, 100, {20, 0, 10, 10}, GK_HOT_FOCUSABLE, 1},
       {13, 100, {60, 0, 10, 10}, GK_HOT_FOCUSABLE, 2},
       {12, 100, {40, 0, 10, 10}, GK_HOT_FOCUSABLE, 2},
       {20, 200, {0, 50, 10, 10}, GK_HOT_FOCUSABLE, 0},
       {30, 300, {0, 80, 10, 10}, GK_HOT_DISABLED | GK_HOT_FOCUSABLE, 0},
       {14, 100, {80, 0, 10, 10}, 0, 0}});
  std::vector<uint32_t> chain;
  for (GKHotspot* h = GKChainByTabOrder(100); h; h = h->queryNext) chain.push_back(h->id);
  EXPECT_EQ(chain, (std::vector<uint32_t>{11, 12, 13, 10}));
  chain.clear();
  for (GKHotspot* h = GKChainByTabOrder(0); h; h = h->queryNext) chain.push_back(h->id);
  EXPECT_EQ(chain, (std::vector<uint32_t>{11, 12, 13, 10, 20, 30}));

  const uint32_t wrap = GK_NAV_WRAP;
  // Without a focus: the first (last) with wrapping, nothing without.
  EXPECT_EQ(GKNextInTabOrder(100, wrap), 11u);
  EXPECT_EQ(GKNextInTabOrder(100, wrap | GK_NAV_BACKWARDS), 10u);
  EXPECT_EQ(GKNextInTabOrder(100, 0), 0u);
  EXPECT_EQ(GKNextInTabOrder(0, wrap), 0u);  // group 0 without all groups
  GKSetFocusHotspot(10, false);
  EXPECT_EQ(GKNextInTabOrder(100, wrap), 11u);  // past the end: the head
  EXPECT_EQ(GKNextInTabOrder(100, 0), 0u);
  GKSetFocusHotspot(11, false);
  EXPECT_EQ(GKNextInTabOrder(100, wrap | GK_NAV_BACKWARDS), 10u);
  EXPECT_EQ(GKNextInTabOrder(100, GK_NAV_BACKWARDS), 0u);
  EXPECT_EQ(GKNextInTabOrder(100, wrap), 12u);
  // Disabled ones are skipped, hidden ones not.
  GKSetHotspotFlags(GK_HOT_DISABLED, 12, 0);
  GKSetHotspotFlags(GK_HOT_HIDDEN, 13, 0);
  EXPECT_EQ(GKNextInTabOrder(100, wrap), 13u);
  // Only the same tab order.
  GKSetFocusHotspot(13, false);
  GKClearHotspotFlags(GK_HOT_DISABLED, 12, 0);
  EXPECT_EQ(GKNextInTabOrder(100, wrap | GK_NAV_SAME_TAB_ORDER), 12u);
  // All groups: the chain runs on into the next group; the disabled one is skipped.
  GKSetFocusHotspot(10, false);
  EXPECT_EQ(GKNextInTabOrder(100, wrap | GK_NAV_ALL_GROUPS), 20u);
  GKSetFocusHotspot(20, false);
  EXPECT_EQ(GKNextInTabOrder(0, wrap | GK_NAV_ALL_GROUPS), 11u);
  // A chain of one gives it whatever its state; a focus that is not in the
  // chain starts from the one below it.
  EXPECT_EQ(GKNextInTabOrder(300, wrap), 30u);
  GKSetFocusHotspot(14, false);
  EXPECT_EQ(GKNextInTabOrder(100, wrap), 10u);  // from 13, the one below 14
  // Every other one disabled: nothing, and never the focus itself.
  GKSetFocusHotspot(11, false);
  GKSetHotspotFlags(GK_HOT_DISABLED, 0, 100);
  GKClearHotspotFlags(GK_HOT_DISABLED, 11, 0);
  EXPECT_EQ(GKNextInTabOrder(100, wrap), 0u);
}

TEST_F(FocusTest, TabAndShiftTabMoveFocusAndPointerThroughTheLoop) {
  ASSERT_NE(Buttons({{1, 0x80}, {2, 0x80}, {3, 0x88}, {4, 0x84}}, {{10, 10}, {10, 50}, {10, 90}, {10, 130}}), nullptr);
  MoveTo(300, 300);
  Frame();
  Key(pf::VK_TAB);
  Frame();
  EXPECT_EQ(GKGetFocusHotspot(), 1u);
  EXPECT_EQ(Pointer(), GKPoint(30, 20));
  Key(pf::VK_TAB);
  Frame();
  EXPECT_EQ(GKGetFocusHotspot(), 2u);
  Key(pf::VK_TAB);  // 3 is disabled; 4 is hidden but in the chain
  Frame();
  EXPECT_EQ(GKGetFocusHotspot(), 4u);
  EXPECT_EQ(Pointer(), GKPoint(30, 140));
  Key(pf::VK_TAB);
  Frame();
  EXPECT_EQ(GKGetFocusHotspot(), 1u);
  pf::headless::Key(pf::VK_LSHIFT, true);
  Key(pf::VK_TAB);
  Frame();
  pf::headless::Key(pf::VK_LSHIFT, false);
  EXPECT_EQ(GKGetFocusHotspot(), 4u);
  EXPECT_TRUE(Clicks().empty());  // Tab presses nothing
}

TEST_F(FocusTest, ArrowsPickTheNearestControlThatWay) {
  // The focus at the centre (100, 100).
  Add({{1, 100, {90, 90, 20, 20}},
       {2, 100, {190, 90, 20, 20}},   // right, in line: 100
       {3, 100, {90, 190, 20, 20}},   // straight below: 100
       {4, 100, {120, 140, 20, 20}},  // below, off to the side: 50 + 30 * 30
       {5, 100, {-10, 90, 20, 20}},   // left: 100
       {6, 100, {90, -10, 20, 20}, GK_HOT_FOCUSABLE | GK_HOT_DISABLED}});
  GKSetFocusHotspot(1, false);
  EXPECT_EQ(GKNearestInDirection(100, 1, 0, 0), 2u);
  EXPECT_EQ(GKNearestInDirection(100, 0, 1, 0), 3u);
  EXPECT_EQ(GKNearestInDirection(100, -1, 0, 0), 5u);
  EXPECT_EQ(GKNearestInDirection(100, 0, -1, 0), 5u);  // the disabled one above is no candidate
  EXPECT_EQ(GKNearestInDirection(0, 1, 0, 0), 0u);
  // When the side candidate's span holds the focus's x, only its distance counts.
  GKFindHotspot(4, 0)->x = 95;
  EXPECT_EQ(GKNearestInDirection(100, 0, 1, 0), 4u);
  GKRemoveHotspot(4, 0);
  // Equal distances: the one higher in the list (the higher id).
  Add({{7, 100, {190, 90, 20, 20}}});
  EXPECT_EQ(GKNearestInDirection(100, 1, 0, 0), 7u);
  // A candidate in the same column counts for Right by its y difference.
  GKRemoveHotspot(2, 0);
  GKRemoveHotspot(7, 0);
  EXPECT_EQ(GKNearestInDirection(100, 1, 0, 0), 3u);
  // No focus: nothing.
  GKResetFocus();
  EXPECT_EQ(GKNearestInDirection(100, 1, 0, 0), 0u);
}

TEST_F(FocusTest, ArrowKeysThroughTheLoop) {
  ASSERT_NE(Buttons({{1, 0x80}, {2, 0x80}, {3, 0x80}}, {{10, 10}, {110, 10}, {10, 110}}), nullptr);
  GKSetFocusHotspot(1, true);
  Frame();
  Key(pf::VK_RIGHT);
  Frame();
  EXPECT_EQ(GKGetFocusHotspot(), 2u);
  EXPECT_EQ(Pointer(), GKPoint(130, 20));
  Key(pf::VK_LEFT);
  Frame();
  Key(pf::VK_DOWN);
  Frame();
  EXPECT_EQ(GKGetFocusHotspot(), 3u);
  Key(pf::VK_DOWN);  // nothing further down
  Frame();
  EXPECT_EQ(GKGetFocusHotspot(), 3u);
}

TEST_F(FocusTest, EnterPressesTheControlUnderThePointerElseTheDefault) {
  // 1 plain, 2 the default control, 3 the cancel control.
  ASSERT_NE(Buttons({{1, 0x80}, {2, 0x90}, {3, 0xA0}}, {{10, 10}, {10, 50}, {10, 90}}), nullptr);
  // Over a focusable control: pressed in place.
  MoveTo(20, 15);
  Frame();
  Key(pf::VK_RETURN);
  Frames(3);
  EXPECT_EQ(Clicks(), (std::vector<uint32_t>{1}));
  EXPECT_EQ(GKGetFocusHotspot(), 1u);
  // Elsewhere: the pointer goes onto the default control, which is pressed.
  Clicks().clear();
  MoveTo(300, 300);
  Frame();
  Key(pf::VK_RETURN);
  Frames(3);
  EXPECT_EQ(Clicks(), (std::vector<uint32_t>{2}));
  EXPECT_EQ(GKGetFocusHotspot(), 2u);
  EXPECT_EQ(Pointer(), GKPoint(30, 60));
  // Escape: the cancel control, wherever the pointer is.
  Clicks().clear();
  MoveTo(300, 300);
  Frame();
  Key(pf::VK_ESCAPE);
  Frames(3);
  EXPECT_EQ(Clicks(), (std::vector<uint32_t>{3}));
  EXPECT_EQ(GKGetFocusHotspot(), 3u);
  // A repeated Enter presses nothing.
  Clicks().clear();
  pf::headless::Key(pf::VK_RETURN, true);
  pf::headless::Key(pf::VK_RETURN, true, true);
  Frames(3);
  pf::headless::Key(pf::VK_RETURN, false);
  Frames(3);
  EXPECT_TRUE(Clicks().empty());
}

TEST_F(FocusTest, EnterAndEscapeInsideAnEditBoxPressNothing) {
  ASSERT_NE(Buttons({{1, 0x90}}, {{10, 10}}), nullptr);
  // An edit box holding the mouse keeps its keys (a focusable box under the
  // pointer is Enter's own target).
  GKInterface edit;
  GKIButton* box = edit.CreateButton(GK_BUTTON_EDIT, nullptr);
  box->id = 50;
  box->flags |= GK_HOT_FOCUSABLE;
  static_cast<GKRect&>(*box) = GKRect(300, 300, 50, 20);
  box->buffer = screen.get();
  ASSERT_EQ(GKAddHotspot(box), 1);
  MoveTo(310, 305);
  Frame();
  GKCapturedHotspot = box;
  Key(pf::VK_RETURN);
  Frames(3);
  EXPECT_TRUE(Clicks().empty());
  GKCapturedHotspot = nullptr;
  GKRemoveHotspot(50, 0);
  delete box;
}

TEST_F(FocusTest, SetFocusPicksDefaultOrCancelControlsAndMovesThePointer) {
  Add({{1, 100, {0, 0, 10, 10}},
       {2, 100, {20, 20, 10, 10}, GK_HOT_FOCUSABLE | GK_HOT_DEFAULT},
       {3, 200, {40, 40, 10, 10}, GK_HOT_FOCUSABLE | GK_HOT_CANCEL},
       {4, 200, {60, 60, 10, 10}, GK_HOT_FOCUSABLE | GK_HOT_DEFAULT}});
  EXPECT_EQ(GKSetFocusHotspot(0, false), 0u);
  EXPECT_EQ(GKSetFocusHotspot(99, false), 0u);
  EXPECT_EQ(GKGetFocusHotspot(), 0u);
  GKSetFocusHotspot(1, false);
  EXPECT_EQ(GKSetFocusHotspot(GK_FOCUS_DEFAULT, false), 1u);
  EXPECT_EQ(GKGetFocusHotspot(), 2u);  // the focus's group first
  GKSetFocusHotspot(GK_FOCUS_CANCEL, false);
  EXPECT_EQ(GKGetFocusHotspot(), 3u);  // none there: any group
  GKSetFocusHotspot(GK_FOCUS_DEFAULT, true);
  EXPECT_EQ(GKGetFocusHotspot(), 4u);
  Pump();
  GKLatchInput();
  EXPECT_EQ(Pointer(), GKPoint(65, 65));
  EXPECT_EQ(GKFindDefaultControl(100), 2u);
  EXPECT_EQ(GKFindCancelControl(100), 0u);
  EXPECT_EQ(GKFindCancelControl(200), 3u);
}

// Answers the focus's arrival itself: the pointer stays.
class KeepsPointer : public GKHotspot {
 public:
  int32_t KeyFocus(int32_t mode) override {
    modes.push_back(mode);
    return mode == 4 ? 1 : answer;
  }
  uint32_t Track(uint32_t state) override {
    states.push_back(state);
    return state;
  }
  std::vector<int32_t> modes;
  std::vector<uint32_t> states;
  int32_t answer = 0;
};

TEST_F(FocusTest, TheNewFocusIsToldAndMayKeepThePointer) {
  KeepsPointer a, b;
  a.id = 1;
  b.id = 2;
  for (KeepsPointer* h : {&a, &b}) {
    h->group = 100;
    h->flags = GK_HOT_FOCUSABLE;
    h->buffer = screen.get();
    static_cast<GKRect&>(*h) = GKRect(h->id * 100, 0, 10, 10);
    ASSERT_EQ(GKAddHotspot(h), 1);
  }
  MoveTo(5, 300);
  Frame();
  GKSetFocusHotspot(1, true);
  EXPECT_EQ(a.modes, (std::vector<int32_t>{4}));
  EXPECT_TRUE(a.states.empty());  // it answered: no pointer move, no track
  Pump();
  GKLatchInput();
  EXPECT_EQ(Pointer(), GKPoint(5, 300));
  // The holder of the mouse loses it to the new focus.
  GKCapturedHotspot = &a;
  b.modes.clear();
  GKSetFocusHotspot(2, true);
  EXPECT_EQ(a.states, (std::vector<uint32_t>{GK_TRACK_LOST}));
  GKCapturedHotspot = nullptr;
  GKRemoveHotspot(1, 0);
  GKRemoveHotspot(2, 0);
}

// ---- Key handlers --------------------------------------------------------------------

std::vector<std::string> calls;
int32_t answerA = 0, answerB = 0;
int32_t HandlerA(GKHotspot* focus, int32_t mode) {
  calls.push_back("A " + std::to_string(focus ? focus->id : 0) + " " + std::to_string(mode));
  return answerA;
}
int32_t HandlerB(GKHotspot* focus, int32_t) {
  calls.push_back("B " + std::to_string(focus ? focus->id : 0));
  return answerB;
}
int32_t HandlerC(GKHotspot*, int32_t) {
  calls.push_back("C");
  return 0;
}
int32_t RemovesB(GKHotspot*, int32_t) {
  calls.push_back("removes B");
  GKRemoveKeyHandler(&HandlerB, 0, 0, 0, 0, 0);
  return 0;
}

class KeyHandlerTest : public FocusTest {
 protected:
  void SetUp() override {
    FocusTest::SetUp();
    calls.clear();
    answerA = answerB = 0;
  }
};

TEST_F(KeyHandlerTest, HandlersRunInPriorityOrderUntilOneTakesTheKey) {
  Add({{5, 100, {0, 0, 10, 10}}, {6, 100, {20, 0, 10, 10}}, {7, 200, {40, 0, 10, 10}}});
  EXPECT_TRUE(GKAddKeyHandler(&HandlerB, 1, 0, 0, 0, 20));
  EXPECT_TRUE(GKAddKeyHandler(&HandlerA, 1, 0, 0, 0, 10));
  EXPECT_TRUE(GKAddKeyHandler(&HandlerC, 1, 0, 0, 0, 20));  // equal priorities: in the order added
  EXPECT_FALSE(GKAddKeyHandler(&HandlerA, 1, 0, 0, 0, 10));
  EXPECT_TRUE(GKAddKeyHandler(&HandlerA, 2, 0, 0, 0, 10));
  EXPECT_EQ(GKKeyHandlerCount(), 4);
  GKSetFocusHotspot(5, false);
  EXPECT_EQ(GKDispatchKey(), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"A 5 1", "A 5 1", "B 5", "C"}));
  // The focus id itself passes the key on; -1 stops it; another value takes it.
  calls.clear();
  answerA = 5;
  EXPECT_EQ(GKDispatchKey(), 0);
  EXPECT_EQ(calls.size(), 4u);
  calls.clear();
  answerA = -1;
  EXPECT_EQ(GKDispatchKey(), -1);
  EXPECT_EQ(calls, (std::vector<std::string>{"A 5 1"}));
  calls.clear();
  answerA = 0;
  answerB = 42;
  EXPECT_EQ(GKDispatchKey(), 42);
  EXPECT_EQ(calls, (std::vector<std::string>{"A 5 1", "A 5 1", "B 5"}));
  // Removal: 0 matches any value, the callback must match.
  GKRemoveKeyHandler(&HandlerA, 0, 0, 0, 0, 0);
  EXPECT_EQ(GKKeyHandlerCount(), 2);
  GKRemoveKeyHandler(&HandlerC, 9, 0, 0, 0, 0);
  EXPECT_EQ(GKKeyHandlerCount(), 2);
}

TEST_F(KeyHandlerTest, HandlersServeAnIdRangeAGroupOrEveryKey) {
  Add({{5, 100, {0, 0, 10, 10}}, {6, 100, {20, 0, 10, 10}}, {7, 200, {40, 0, 10, 10}}});
  GKAddKeyHandler(&HandlerA, 1, 0, 6, 7, 1);    // ids 6 and 7
  GKAddKeyHandler(&HandlerB, 1, 200, 0, 0, 2);  // group 200
  GKAddKeyHandler(&HandlerC, 1, 0, 5, 0, 3);    // id 5 alone
  const std::pair<uint32_t, std::vector<std::string>> cases[] = {
      {5, {"C"}}, {6, {"A 6 1"}}, {7, {"A 7 1", "B 7"}}, {0, {}}};
  for (const auto& [focus, expected] : cases) {
    calls.clear();
    GKResetFocus();
    GKSetFocusHotspot(focus, false);
    GKDispatchKey();
    EXPECT_EQ(calls, expected) << "focus " << focus;
  }
  // A handler that serves every key also gets a null focus.
  GKAddKeyHandler(&HandlerB, 2, 0, 0, 0, 9);
  calls.clear();
  GKResetFocus();
  GKDispatchKey();
  EXPECT_EQ(calls, (std::vector<std::string>{"B 0"}));
}

TEST_F(KeyHandlerTest, AHandlerMayRemoveOthersWhileTheKeyIsOffered) {
  GKAddKeyHandler(&RemovesB, 0, 0, 0, 0, 1);
  GKAddKeyHandler(&HandlerB, 0, 0, 0, 0, 2);
  GKAddKeyHandler(&HandlerC, 0, 0, 0, 0, 3);
  EXPECT_EQ(GKDispatchKey(), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"removes B", "C"}));
}

TEST_F(KeyHandlerTest, TheHolderOfTheMouseAndTheFocusHearTheKeyFirst) {
  KeepsPointer holder, focus;
  holder.id = 1;
  focus.id = 2;
  for (KeepsPointer* h : {&holder, &focus}) {
    h->group = 100;
    h->flags = GK_HOT_FOCUSABLE;
    ASSERT_EQ(GKAddHotspot(h), 1);
  }
  GKAddKeyHandler(&HandlerC, 0, 0, 0, 0, 1);
  GKSetFocusHotspot(2, false);
  GKCapturedHotspot = &holder;
  holder.answer = 3;
  EXPECT_EQ(GKDispatchKey(), 3);
  holder.answer = 0;
  focus.answer = 4;
  EXPECT_EQ(GKDispatchKey(), 4);
  EXPECT_EQ(holder.modes, (std::vector<int32_t>{1, 1}));
  EXPECT_TRUE(calls.empty());
  focus.answer = 0;
  EXPECT_EQ(GKDispatchKey(), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"C"}));
  GKCapturedHotspot = nullptr;
  GKRemoveHotspot(1, 0);
  GKRemoveHotspot(2, 0);
}

TEST_F(KeyHandlerTest, AHandlerThatTakesTheKeyStopsTheNavigation) {
  ASSERT_NE(Buttons({{1, 0x80}, {2, 0x80}}, {{10, 10}, {10, 50}}), nullptr);
  GKSetFocusHotspot(1, false);
  answerA = 99;
  GKAddKeyHandler(&HandlerA, 0, 0, 0, 0, 1);
  Key(pf::VK_TAB);
  Frame();
  EXPECT_EQ(GKGetFocusHotspot(), 1u);
  GKRemoveKeyHandler(&HandlerA, 0, 0, 0, 0, 0);
  Key(pf::VK_TAB);
  Frame();
  EXPECT_EQ(GKGetFocusHotspot(), 2u);
}

}  // namespace

namespace {

TEST_F(FocusTest, NavigationCanFollowTheActiveWindowOrTheOneUnderTheMouse) {
  // The main window's first child shows a view buffer of its own.
  const pf::Wnd child = GKWindow::CreateChild("View", nullptr, 0, 0, 0, 320, 240);
  ASSERT_NE(child, 0u);
  pf::ShowWindow(child, pf::SW_SHOWNORMAL);
  GKWinBuffer view(child, 16, true);
  Add({{1, 100, {0, 0, 10, 10}}, {9, 300, {50, 50, 10, 10}}});
  Add({{20, 200, {0, 0, 10, 10}}, {21, 200, {20, 0, 10, 10}, GK_HOT_FOCUSABLE | GK_HOT_DEFAULT},
       {22, 200, {40, 0, 10, 10}}});
  for (uint32_t id : {20u, 21u, 22u}) GKFindHotspot(id, 0)->buffer = &view;
  Pump();
  // A focus drawn elsewhere moves to the default control of the window's group.
  GKSetFocusHotspot(1, false);
  EXPECT_EQ(GKNavigateHotspots(0, GK_NAV_ACTIVE_WINDOW), 0u);
  EXPECT_EQ(GKGetFocusHotspot(), 21u);
  // A focus already in that window stays.
  GKSetFocusHotspot(22, false);
  GKNavigateHotspots(0, GK_NAV_ACTIVE_WINDOW);
  EXPECT_EQ(GKGetFocusHotspot(), 22u);
  // Without a default control: the first in tab order.
  GKClearHotspotFlags(GK_HOT_DEFAULT, 21, 0);
  GKSetFocusHotspot(9, false);
  GKNavigateHotspots(0, GK_NAV_ACTIVE_WINDOW);
  EXPECT_EQ(GKGetFocusHotspot(), 20u);
  // With the window under the mouse, Tab only takes hotspots drawn there.
  ASSERT_TRUE(GKSetHotspotGroup(1, 100, 200));
  GKSetFocusHotspot(20, false);
  MoveTo(5, 5);
  Pump();
  GKLatchInput();
  ASSERT_EQ(GKInput.buffer, &view);
  EXPECT_EQ(GKNextInTabOrder(200, GK_NAV_WRAP | GK_NAV_WINDOW_UNDER_MOUSE), 21u);
  GKSetFocusHotspot(22, false);
  EXPECT_EQ(GKNextInTabOrder(200, GK_NAV_WRAP | GK_NAV_WINDOW_UNDER_MOUSE), 20u);
  GKDestroyWindow(child);
}

TEST_F(FocusTest, NavigationCanPressOrDoubleClickAtThePointer) {
  Add({{1, 100, {0, 0, 10, 10}}});
  MoveTo(5, 6);
  Frame();
  GKInput.buttons[0] = 0;
  GKInput.clicked = 0;
  GKNavigateHotspots(0, GK_NAV_PRESS);
  EXPECT_EQ(GKInput.buttons[0], GK_BUTTON_PRESSED);
  EXPECT_EQ(GKInput.clicked, 1);
  EXPECT_EQ(GKInput.lastButton.x, 5);
  EXPECT_EQ(GKInput.lastButton.y, 6);
  EXPECT_EQ(GKInput.lastButton.buffer, screen.get());
  GKNavigateHotspots(0, GK_NAV_DOUBLE_CLICK);
  EXPECT_EQ(GKInput.buttons[0], GK_BUTTON_PRESSED | GK_BUTTON_DOUBLE);
  // Query: the focus; with the focus under the mouse taken first.
  EXPECT_EQ(GKNavigateHotspots(GK_KEY_QUERY, 0), 0u);
  EXPECT_EQ(GKNavigateHotspots(GK_KEY_QUERY, GK_NAV_FOCUS_UNDER_MOUSE), 1u);
  // Activation moves focus and pointer to the result.
  GKResetFocus();
  MoveTo(300, 300);
  Frame();
  EXPECT_EQ(GKNavigateHotspots(GK_KEY_TAB, GK_NAV_WRAP | GK_NAV_ACTIVATE), 1u);
  EXPECT_EQ(Pointer(), GKPoint(5, 5));
}

}  // namespace
