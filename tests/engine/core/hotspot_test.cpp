// The hotspot list and its passes: order, tracking, cursor bids, release rules,
// redraws, and callbacks that remove or delete hotspots (their own, the whole
// screen, or one an outer pass is standing on).
#include "engine/core/hotspot.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/input.h"
#include "engine/graphics/buffer.h"
#include "engine/graphics/dirty.h"
#include "pf/headless.h"

namespace {

std::vector<std::string> g_log;

void Log(const std::string& s) { g_log.push_back(s); }

class Probe : public GKHotspot {
 public:
  Probe(uint32_t hid, uint32_t hgroup, GKRect r, GKBuffer* b, uint32_t result = 0) : result_(result) {
    id = hid;
    group = hgroup;
    x = r.x, y = r.y, w = r.w, h = r.h;
    buffer = b;
  }
  ~Probe() override { Log("~" + std::to_string(id)); }
  uint32_t Track(uint32_t state) override {
    Log("T" + std::to_string(id) + ":" + std::to_string(state));
    // A copy: the callback may delete this hotspot, and with it the member.
    const auto track = onTrack;
    return track ? track(this, state) : result_;
  }
  uint32_t Notify(uint32_t r) override {
    Log("N" + std::to_string(id));
    return r;
  }
  void Draw() override {
    Log("D" + std::to_string(id));
    const auto draw = onDraw;
    if (draw) draw(this);
  }
  std::function<uint32_t(Probe*, uint32_t)> onTrack;
  std::function<void(Probe*)> onDraw;

 private:
  uint32_t result_;
};

class HotspotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::headless::Reset();
    GKResetHotspots();
    GKResetInputState();
    GKResetCurrentBuffer();
    g_log.clear();
  }
  void TearDown() override {
    hotspots.clear();
    GKResetHotspots();
    GKResetInputState();
    GKResetCurrentBuffer();
  }
  // The frame's mouse: over `b` at (x, y), left button bits.
  void Mouse(GKBuffer* b, int32_t mx, int32_t my, int32_t left) {
    GKInput.buffer = b;
    GKInput.mouseX = mx;
    GKInput.mouseY = my;
    GKInput.buttons[0] = left;
  }
  Probe* Add(uint32_t hid, uint32_t hgroup, GKRect r, uint32_t result = 0) {
    hotspots.push_back(std::make_unique<Probe>(hid, hgroup, r, &view, result));
    EXPECT_EQ(GKAddHotspot(hotspots.back().get()), 1);
    return hotspots.back().get();
  }
  void Delete(Probe* p) {
    for (auto& u : hotspots)
      if (u.get() == p) u.reset();
  }
  std::vector<uint32_t> Order() const {
    std::vector<uint32_t> ids;
    for (GKHotspot* h = GKFirstHotspot(); h; h = h->next) ids.push_back(h->id);
    return ids;
  }
  // A pass with the new flags of earlier registrations cleared.
  void Pass(uint32_t minGroup = 0) {
    g_log.clear();
    GKProcessHotspots(minGroup);
  }

  GKBuffer view{200, 200, 16, false};
  std::vector<std::unique_ptr<Probe>> hotspots;
};

const GKRect kAll(0, 0, 100, 100);

// ---- The list ----------------------------------------------------------------------

TEST_F(HotspotTest, ListRunsByGroupThenIdDescending) {
  struct Entry { uint32_t id, group; };
  const Entry entries[] = {{4, 2}, {9, 1}, {2, 2}, {7, 3}, {5, 2}, {1, 0}, {8, 1}};
  for (const Entry& e : entries) Add(e.id, e.group, kAll);
  EXPECT_EQ(Order(), (std::vector<uint32_t>{7, 5, 4, 2, 9, 8, 1}));
  EXPECT_EQ(GKFirstHotspot()->id, 7u);
  EXPECT_EQ(GKLastHotspot()->id, 1u);
  for (GKHotspot* h = GKFirstHotspot(); h; h = h->next) {
    if (h->next) {
      EXPECT_EQ(h->next->prev, h);
    }
    EXPECT_TRUE(h->flags & GK_HOT_NEW);
  }
}

TEST_F(HotspotTest, AddRefusesDuplicatesAndNumbersIdZero) {
  Probe a(0, 1, kAll, &view);
  EXPECT_EQ(GKAddHotspot(&a), 1);
  EXPECT_EQ(a.id, 1u);  // empty list
  Probe b(40, 1, kAll, &view);
  EXPECT_EQ(GKAddHotspot(&b), 1);
  Probe c(0, 1, kAll, &view);
  EXPECT_EQ(GKAddHotspot(&c), 1);
  EXPECT_EQ(c.id, 41u);
  Probe dup(40, 3, kAll, &view);
  EXPECT_EQ(GKAddHotspot(&dup), 0);
  EXPECT_FALSE(dup.IsRegistered());
  EXPECT_EQ(GKAddHotspot(&b), 0);  // already registered
  EXPECT_EQ(GKAddHotspot(nullptr), 0);

  // Without a target buffer it takes the current one.
  GKBuffer other(10, 10, 8, false);
  GKSetCurrentBuffer(&other);
  Probe d(50, 1, kAll, nullptr);
  GKAddHotspot(&d);
  EXPECT_EQ(d.buffer, &other);
  GKRemoveHotspot(0, 1);
}

TEST_F(HotspotTest, ChainsAreAddedOneByOneAndRemovedAsChains) {
  Probe a(1, 5, kAll, &view), b(2, 5, kAll, &view), c(3, 6, kAll, &view), d(1, 7, kAll, &view);
  a.next = &b;
  b.next = &c;
  c.next = &d;  // d repeats a's id
  EXPECT_EQ(GKAddHotspot(&a), 3);
  EXPECT_EQ(Order(), (std::vector<uint32_t>{3, 2, 1}));

  GKHotspot* removed = GKRemoveHotspot(0, 5);
  ASSERT_EQ(removed, &b);
  EXPECT_EQ(b.next, &a);
  EXPECT_EQ(a.prev, &b);
  EXPECT_EQ(a.next, nullptr);
  EXPECT_FALSE(a.IsRegistered());
  EXPECT_EQ(Order(), (std::vector<uint32_t>{3}));
  // The chain goes back in as it came out.
  EXPECT_EQ(GKAddHotspot(removed), 2);
  EXPECT_EQ(Order(), (std::vector<uint32_t>{3, 2, 1}));
  EXPECT_EQ(GKRemoveHotspot(0, 0), nullptr);  // group 0 with id 0 removes nothing
  EXPECT_EQ(GKRemoveHotspot(99, 0), nullptr);
  GKRemoveHotspot(0, 5);
  GKRemoveHotspot(3, 0);
}

TEST_F(HotspotTest, FlagsRedrawGroupsAndQueries) {
  Probe* a = Add(1, 4, kAll);
  Probe* b = Add(2, 4, kAll);
  Add(3, 8, kAll);
  EXPECT_EQ(GKSetHotspotFlags(GK_HOT_DISABLED | GK_HOT_NEW, 0, 4), GK_HOT_NEW);  // b's old flags
  EXPECT_TRUE(a->flags & GK_HOT_DISABLED);
  EXPECT_TRUE(b->flags & GK_HOT_DISABLED);
  GKProcessHotspots(0);  // clears the new flags
  EXPECT_EQ(GKClearHotspotFlags(GK_HOT_DISABLED | GK_HOT_NEW, 1, 0), GK_HOT_DISABLED);
  EXPECT_EQ(a->flags, 0u);
  EXPECT_EQ(GKGetHotspotFlags(2, 0), GK_HOT_DISABLED);
  EXPECT_EQ(GKGetHotspotFlags(77, 0), 0u);
  EXPECT_EQ(GKSetHotspotRedraw(3, 0, 4), 0);
  EXPECT_EQ(GKSetHotspotRedraw(1, 1, 0), 3);

  EXPECT_EQ(GKFindHotspot(0, 4), b);
  EXPECT_EQ(GKFindGroupBelow(0, 4), b);
  EXPECT_EQ(GKFindGroupBelow(2, 4), a);
  EXPECT_EQ(GKFindGroupBelow(1, 4), nullptr);
  EXPECT_EQ(GKFindGroupAbove(0, 4), a);
  EXPECT_EQ(GKFindGroupAbove(1, 4), b);

  GKSetHotspotFlags(GK_HOT_CANCEL, 1, 0);
  GKHotspot* q = GKQueryHotspots(nullptr, 4, 0);
  ASSERT_EQ(q, b);
  EXPECT_EQ(q->queryNext, a);
  EXPECT_EQ(a->queryNext, nullptr);
  EXPECT_EQ(GKQueryHotspots(nullptr, 0, GK_HOT_CANCEL), a);

  // Regrouping re-sorts and makes it new.
  EXPECT_TRUE(GKSetHotspotGroup(1, 4, 9));
  EXPECT_EQ(Order(), (std::vector<uint32_t>{1, 3, 2}));
  EXPECT_TRUE(a->flags & GK_HOT_NEW);
  EXPECT_FALSE(GKSetHotspotGroup(55, 4, 9));

  GKBuffer other(10, 10, 8, false);
  EXPECT_EQ(GKRetargetHotspots(&view, &other), 3);
  EXPECT_EQ(GKGetHotspotBuffer(3, 0), &other);
  EXPECT_EQ(GKSetHotspotCallbacks(2, nullptr, nullptr, nullptr), b);
  EXPECT_EQ(GKSetHotspotCallbacks(12, nullptr, nullptr, nullptr), nullptr);
  hotspots.clear();
}

// ---- The mouse pass ------------------------------------------------------------------

TEST_F(HotspotTest, PressGoesFromTheTopDownAndEndsAtTheConsumer) {
  struct Case {
    const char* name;
    uint32_t consumer;  // id whose Track consumes, 0 none
    std::vector<std::string> tracked;
  };
  const Case cases[] = {
      {"none consumes", 0, {"T9:1", "T7:1", "T3:1"}},
      {"top group consumes", 9, {"T9:1"}},
      {"higher id of the lower group consumes", 7, {"T9:1", "T7:1"}},
      {"last consumes", 3, {"T9:1", "T7:1", "T3:1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hotspots.clear();
    GKResetHotspots();
    Add(3, 5, GKRect(0, 0, 50, 50), c.consumer == 3 ? GK_TRACK_CONSUMED : 0);
    Add(7, 5, GKRect(10, 10, 50, 50), c.consumer == 7 ? GK_TRACK_CONSUMED : 0);
    Add(9, 8, GKRect(0, 0, 30, 30), c.consumer == 9 ? GK_TRACK_CONSUMED : 0);
    Add(11, 8, GKRect(150, 150, 10, 10));  // not under the mouse
    Mouse(&view, 20, 20, GK_BUTTON_DOWN | GK_BUTTON_PRESSED);
    Pass();
    EXPECT_EQ(g_log, c.tracked);
  }
}

TEST_F(HotspotTest, WhatStartsTracking) {
  struct Case {
    const char* name;
    GKBuffer* buffer;      // latched buffer under the mouse
    int32_t left;          // frame's left button
    uint32_t flags;        // of the hotspot
    std::vector<std::string> expected;
  };
  GKBuffer other(100, 100, 16, false);
  const Case cases[] = {
      {"press", &view, 3, 0, {"T1:1"}},
      {"double click", &view, 5, 0, {"T1:1"}},
      {"held only", &view, 9, 0, {}},
      {"released in the frame", &view, 2, 0, {"T1:1"}},
      {"press over another buffer", &other, 3, 0, {}},
      {"every frame, no press", &view, 0, GK_HOT_TRACK_ALWAYS, {"T1:1"}},
      {"every frame, other buffer", &other, 0, GK_HOT_TRACK_ALWAYS, {"T1:0"}},
      {"disabled", &view, 3, GK_HOT_DISABLED, {}},
      {"no tracking passes the state", &view, 3, GK_HOT_NO_TRACK, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hotspots.clear();
    GKResetHotspots();
    Probe* p = Add(1, 1, kAll);
    GKProcessHotspots(0);
    p->flags |= c.flags;
    Mouse(c.buffer, 5, 5, c.left);
    Pass();
    EXPECT_EQ(g_log, c.expected);
  }
  // With 0x400 the state comes back as the result.
  hotspots.clear();
  GKResetHotspots();
  Probe* p = Add(1, 1, kAll);
  p->flags |= GK_HOT_NO_TRACK;
  Mouse(&view, 5, 5, 3);
  EXPECT_EQ(GKTrackHotspot(1, GK_TRACK_OVER), GK_TRACK_OVER);
  EXPECT_EQ(GKTrackHotspot(2, GK_TRACK_OVER), 0u);
}

TEST_F(HotspotTest, HolderOfTheMouseIsTrackedFirstEveryFrame) {
  Add(3, 5, kAll);
  Probe* holder = Add(2, 1, GKRect(150, 150, 10, 10));
  Add(9, 5, kAll, GK_TRACK_CONSUMED);
  GKCapturedHotspot = holder;
  Mouse(&view, 5, 5, 3);
  Pass();
  EXPECT_EQ(g_log, (std::vector<std::string>{"T2:0", "T9:1"}));
  Mouse(&view, 155, 155, 9);  // held over the holder: no press, only the holder
  Pass();
  EXPECT_EQ(g_log, (std::vector<std::string>{"T2:1"}));
  // A holder that consumes ends the pass.
  holder->onTrack = [](Probe*, uint32_t) { return GK_TRACK_CONSUMED; };
  Mouse(&view, 5, 5, 3);
  Pass();
  EXPECT_EQ(g_log, (std::vector<std::string>{"T2:0"}));
}

TEST_F(HotspotTest, ReleaseRulesAfterAConsume) {
  Probe* top = Add(8, 5, GKRect(0, 0, 10, 10));   // flagged release-me, above the consumer
  Probe* consumer = Add(6, 5, kAll, GK_TRACK_CONSUMED);
  Probe* below = Add(4, 5, GKRect(150, 150, 10, 10));
  Probe* holder = Add(3, 2, GKRect(150, 150, 10, 10));
  Probe* other = Add(2, 2, GKRect(150, 150, 10, 10));
  GKProcessHotspots(0);
  top->flags |= GK_HOT_RELEASE_ME;
  below->flags |= GK_HOT_RELEASE_ME;
  holder->flags |= GK_HOT_HOLDS_MOUSE;
  other->flags |= GK_HOT_RELEASE_ME;  // another group: kept
  Mouse(&view, 50, 50, 3);
  Pass();
  // The hotspots after the consumer: release-me in its group, holders below it.
  EXPECT_EQ(g_log, (std::vector<std::string>{"T6:1", "T4:0", "T3:0"}));
  EXPECT_FALSE(holder->flags & GK_HOT_HOLDS_MOUSE);
  (void)consumer;

  // (0, 0, 0) releases every holder.
  top->flags |= GK_HOT_HOLDS_MOUSE;
  holder->flags |= GK_HOT_HOLDS_MOUSE;
  g_log.clear();
  GKReleaseHotspots(0, 0, 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"T8:0", "T3:0"}));
}

TEST_F(HotspotTest, NotifyRunsOnTheNotifyBitUnlessTheHotspotLeft) {
  static std::vector<std::string> notified;
  notified.clear();
  Probe* a = Add(5, 1, kAll, GK_TRACK_NOTIFY | 1);
  EXPECT_EQ(GKTrackHotspot(5, 1), GK_TRACK_NOTIFY | 1);
  EXPECT_EQ(g_log.back(), "N5");
  a->notifyCallback = [](uint32_t id, uint32_t result) {
    notified.push_back(std::to_string(id) + "/" + std::to_string(result));
    return result | GK_TRACK_CONSUMED;
  };
  EXPECT_EQ(GKTrackHotspot(5, 1), GK_TRACK_NOTIFY | GK_TRACK_CONSUMED | 1);
  EXPECT_EQ(notified, (std::vector<std::string>{"5/513"}));

  // A track callback replaces Track; one that removes its hotspot gets no notify.
  a->trackCallback = [](GKHotspot* h, uint32_t) {
    GKRemoveHotspot(h->id, 0);
    return GK_TRACK_NOTIFY;
  };
  g_log.clear();
  EXPECT_EQ(GKTrackHotspot(5, 1), GK_TRACK_NOTIFY);
  EXPECT_TRUE(g_log.empty());
  EXPECT_EQ(notified.size(), 1u);
}

TEST_F(HotspotTest, BaseTrackAndNotify) {
  GKHotspot plain;
  plain.id = 4;
  plain.buffer = &view;  // no window: Notify gives the result back
  GKInput.buttons[0] = GK_BUTTON_DOWN | GK_BUTTON_PRESSED;
  EXPECT_EQ(plain.Track(1), 1u + GK_TRACK_NOTIFY);
  GKInput.buttons[0] = GK_BUTTON_DOWN | GK_BUTTON_HELD;
  EXPECT_EQ(plain.Track(1), 1u);
  EXPECT_EQ(plain.Notify(0x203), 0x203u);
  EXPECT_EQ(plain.KeyFocus(1), 0);
}

TEST_F(HotspotTest, CursorBidsOnePerGroupAndTheHolderBidsTheArrow) {
  Probe* a = Add(9, 6, kAll);
  Probe* b = Add(8, 6, kAll);
  Probe* c = Add(4, 3, kAll);
  GKProcessHotspots(0);
  a->cursorId = 0;
  b->cursorId = 5;
  c->cursorId = 7;
  Mouse(&view, 5, 5, 0);
  Pass();
  // Group 6 bid 5 (the topmost with a cursor), group 3 bid 7 lower: 5 holds.
  EXPECT_EQ(GKInput.pendingCursor, 5);
  EXPECT_EQ(GKInput.pendingPriority, 6u);

  b->flags |= GK_HOT_DISABLED;
  GKInput.pendingPriority = 0;
  Pass();
  EXPECT_EQ(GKInput.pendingCursor, 7);

  GKInput.pendingPriority = 0;
  GKCapturedHotspot = c;
  c->cursorId = GK_CURSOR_QUERY;
  Mouse(&view, 150, 150, 0);  // over nothing
  Pass();
  EXPECT_EQ(GKInput.pendingCursor, GK_CURSOR_ARROW);
  EXPECT_EQ(GKInput.pendingPriority, 3u);
}

TEST_F(HotspotTest, MinimumGroupAndHotspotsAddedDuringThePass) {
  Probe* top = Add(9, 7, kAll);
  Add(5, 4, kAll);
  Add(2, 1, kAll);
  Mouse(&view, 5, 5, 3);
  Pass(4);
  EXPECT_EQ(g_log, (std::vector<std::string>{"T9:1", "T5:1"}));
  // One added by a callback is new in this pass: the walk ends when it gets there.
  Probe added(3, 1, kAll, &view);
  top->onTrack = [&](Probe* p, uint32_t) -> uint32_t {
    if (!added.IsRegistered()) GKAddHotspot(&added);
    return 0;
  };
  Pass(0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"T9:1", "T5:1"}));
  Pass(0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"T9:1", "T5:1", "T3:1", "T2:1"}));
  GKRemoveHotspot(3, 0);
}

// ---- Callbacks that change the list ------------------------------------------------

TEST_F(HotspotTest, AHotspotRemovedOrDeletedInsideItsOwnCallback) {
  struct Case {
    const char* name;
    bool destroy;  // delete the object, not only remove it
  };
  for (const Case& c : {Case{"removed", false}, Case{"deleted", true}}) {
    SCOPED_TRACE(c.name);
    hotspots.clear();
    GKResetHotspots();
    Add(9, 2, kAll);
    Probe* self = Add(7, 2, kAll);
    Add(5, 2, kAll);
    Add(3, 1, kAll);
    GKProcessHotspots(0);
    self->onTrack = [&, destroy = c.destroy](Probe* p, uint32_t) -> uint32_t {
      if (destroy) Delete(p);
      else GKRemoveHotspot(p->id, 0);
      return GK_TRACK_NOTIFY;  // no notify for a hotspot that left
    };
    Mouse(&view, 5, 5, 3);
    Pass();
    std::vector<std::string> expected = {"T9:1", "T7:1"};
    if (c.destroy) expected.push_back("~7");
    expected.insert(expected.end(), {"T5:1", "T3:1"});
    EXPECT_EQ(g_log, expected);
    EXPECT_EQ(Order(), (std::vector<uint32_t>{9, 5, 3}));
  }
}

TEST_F(HotspotTest, AConsumerThatDeletesItselfStillReleasesTheOthers) {
  Probe* self = Add(7, 2, kAll);
  Probe* holder = Add(4, 1, GKRect(150, 150, 5, 5));
  GKProcessHotspots(0);
  holder->flags |= GK_HOT_HOLDS_MOUSE;
  GKCapturedHotspot = self;
  self->onTrack = [&](Probe* p, uint32_t) -> uint32_t {
    Delete(p);
    return GK_TRACK_CONSUMED;
  };
  Mouse(&view, 5, 5, 3);
  Pass();
  EXPECT_EQ(g_log, (std::vector<std::string>{"T7:1", "~7", "T4:0"}));
  EXPECT_EQ(GKCapturedHotspot, nullptr);
}

TEST_F(HotspotTest, AScreenReplacedFromInsideAClickSurvivesThePass) {
  // The old screen's hotspots in group 3, a lower group below; the click
  // handler deletes every hotspot of the screen and builds the next screen.
  std::vector<std::unique_ptr<Probe>> next;
  for (uint32_t i = 1; i <= 4; ++i) Add(10 + i, 3, kAll);
  Add(2, 1, kAll);
  GKProcessHotspots(0);
  Probe* button = static_cast<Probe*>(GKFindHotspot(13, 0));
  button->onTrack = [&](Probe*, uint32_t) -> uint32_t {
    for (auto& u : hotspots)
      if (u && u->group == 3) u.reset();
    for (uint32_t i = 1; i <= 3; ++i) {
      next.push_back(std::make_unique<Probe>(20 + i, 4, kAll, &view));
      GKAddHotspot(next.back().get());
    }
    return GK_TRACK_NOTIFY;
  };
  Mouse(&view, 5, 5, 3);
  Pass();
  // 14 and 13 were tracked; the rest of the old screen is gone, the new screen
  // is new this frame, so the walk ends at once (its hotspots sit above).
  ASSERT_GE(g_log.size(), 2u);
  EXPECT_EQ(g_log[0], "T14:1");
  EXPECT_EQ(g_log[1], "T13:1");
  for (const std::string& s : g_log) EXPECT_TRUE(s[0] != 'T' || s == "T14:1" || s == "T13:1") << s;
  EXPECT_EQ(Order(), (std::vector<uint32_t>{23, 22, 21, 2}));
  // The next frame tracks the new screen.
  Pass();
  EXPECT_EQ(g_log, (std::vector<std::string>{"T23:1", "T22:1", "T21:1", "T2:1"}));
  GKRemoveHotspot(0, 4);
}

TEST_F(HotspotTest, NestedPassMovesTheOuterPassOffADeletedHotspot) {
  // A modal dialog's loop runs its own pass inside a click callback; a
  // hotspot of the dialog deletes the hotspot the outer pass stands on.
  Probe* opener = Add(5, 1, kAll);
  Add(3, 1, kAll);
  Probe* dialogButton = nullptr;
  std::unique_ptr<Probe> dialog;
  GKProcessHotspots(0);
  opener->onTrack = [&](Probe*, uint32_t) -> uint32_t {
    dialog = std::make_unique<Probe>(50, 9, kAll, &view);
    dialogButton = dialog.get();
    GKAddHotspot(dialogButton);
    dialogButton->onTrack = [&](Probe*, uint32_t) -> uint32_t {
      Delete(opener);  // the outer pass's cursor
      return GK_TRACK_CONSUMED;
    };
    GKProcessHotspots(9);  // the dialog's frame
    GKRemoveHotspot(50, 0);
    return 0;
  };
  Mouse(&view, 5, 5, 3);
  Pass();
  EXPECT_EQ(g_log, (std::vector<std::string>{"T5:1", "T50:1", "~5", "T3:1"}));
  EXPECT_EQ(Order(), (std::vector<uint32_t>{3}));
}

TEST_F(HotspotTest, RemovingTheNextHotspotOrAWholeGroupFromACallback) {
  Probe* a = Add(9, 2, kAll);
  Add(8, 2, kAll);
  Add(7, 2, kAll);
  Add(1, 1, kAll);
  GKProcessHotspots(0);
  a->onTrack = [](Probe*, uint32_t) -> uint32_t {
    GKRemoveHotspot(8, 0);
    return 0;
  };
  Mouse(&view, 5, 5, 3);
  Pass();
  EXPECT_EQ(g_log, (std::vector<std::string>{"T9:1", "T7:1", "T1:1"}));
  a->onTrack = [](Probe*, uint32_t) -> uint32_t {
    GKRemoveHotspot(0, 2);
    return 0;
  };
  Pass();
  EXPECT_EQ(g_log, (std::vector<std::string>{"T9:1", "T1:1"}));
}

TEST_F(HotspotTest, ADeletedHotspotLeavesTheListAndTheCapture) {
  auto p = std::make_unique<Probe>(4, 1, kAll, &view);
  Probe q(6, 1, kAll, &view);
  GKAddHotspot(p.get());
  GKAddHotspot(&q);
  GKCapturedHotspot = p.get();
  p.reset();
  EXPECT_EQ(GKCapturedHotspot, nullptr);
  EXPECT_EQ(Order(), (std::vector<uint32_t>{6}));
  EXPECT_EQ(q.next, nullptr);
  EXPECT_EQ(GKLastHotspot(), &q);
  GKRemoveHotspot(6, 0);
  GKRemoveHotspot(6, 0);  // a second removal is harmless
}

TEST_F(HotspotTest, CaptureHandsTheMouseOver) {
  Probe* a = Add(1, 1, kAll);
  Probe* b = Add(2, 1, kAll);
  auto takes = [](Probe* p, uint32_t state) -> uint32_t {
    if (state == GK_TRACK_GIVEN) GKCapturedHotspot = p;
    if (state == GK_TRACK_LOST && GKCapturedHotspot == p) GKCapturedHotspot = nullptr;
    return 0;
  };
  a->onTrack = takes;
  b->onTrack = takes;
  EXPECT_TRUE(GKCaptureHotspot(1, 0));
  EXPECT_EQ(GKCapturedHotspot, a);
  g_log.clear();
  EXPECT_TRUE(GKCaptureHotspot(2, 0));
  EXPECT_EQ(g_log, (std::vector<std::string>{"T1:2", "T2:4"}));
  EXPECT_EQ(GKCapturedHotspot, b);
  // A holder that keeps the mouse refuses.
  b->onTrack = [](Probe*, uint32_t) -> uint32_t { return 0; };
  EXPECT_FALSE(GKCaptureHotspot(1, 0));
  EXPECT_EQ(GKCapturedHotspot, b);
}

// ---- Redraws -------------------------------------------------------------------------

TEST_F(HotspotTest, DrawPassMatchesBottomUp) {
  GKBuffer dialog(50, 50, 16, false);
  Probe* g0 = Add(1, 0, kAll);
  Probe* counted = Add(2, 3, kAll);
  Probe* every = Add(3, 4, kAll);
  Probe* everyLow = Add(4, 2, kAll);
  Probe* plain = Add(5, 3, kAll);
  counted->redrawCount = 2;
  every->flags |= GK_HOT_DRAW_ALWAYS;
  everyLow->flags |= GK_HOT_DRAW_ALWAYS;
  every->buffer = &dialog;
  GKModalGroup = 3;
  std::vector<GKBuffer*> targets;
  every->onDraw = [&](Probe*) { targets.push_back(GKGetCurrentBuffer()); };
  GKBuffer* before = GKGetCurrentBuffer();

  struct Step {
    uint32_t id, group;
    std::vector<std::string> drawn;
  };
  const Step steps[] = {
      {0, 0, {"D1", "D2", "D3"}},
      {0, 0, {"D1", "D2", "D3"}},
      {0, 0, {"D1", "D3"}},  // the count ran out
      {0, 3, {"D2", "D5"}},
      {5, 0, {"D5"}},
      {5, 3, {"D5"}},  // an id is matched alone
      {9, 0, {}},
  };
  for (const Step& s : steps) {
    g_log.clear();
    const int32_t n = GKDrawHotspots(s.id, s.group);
    EXPECT_EQ(g_log, s.drawn) << s.id << "/" << s.group;
    EXPECT_EQ(n, static_cast<int32_t>(s.drawn.size()));
  }
  EXPECT_EQ(targets, (std::vector<GKBuffer*>{&dialog, &dialog, &dialog}));
  EXPECT_EQ(GKGetCurrentBuffer(), before);
  (void)g0;
  (void)plain;
}

// A control of the screen beneath a modal dialog that asks for a redraw
// (its own, or one a draw callback of the screen asked for) waits with it
// until the dialog is gone, instead of painting over the dialog.
TEST_F(HotspotTest, RedrawsBeneathAModalDialogWaitForItToClose) {
  Probe* beneath = Add(1, 100, kAll);
  Probe* button = Add(2, 100, kAll);
  Probe* dialog = Add(3, 200, kAll);
  beneath->redrawCount = 1;
  dialog->redrawCount = 1;
  // The screen's bar asks for its button each time it is drawn.
  beneath->onDraw = [](Probe*) { GKSetHotspotRedraw(1, 2, 0); };
  GKModalGroup = 200;
  g_log.clear();
  EXPECT_EQ(GKDrawHotspots(0, 0), 1);
  EXPECT_EQ(g_log, (std::vector<std::string>{"D3"}));
  EXPECT_EQ(GKDrawHotspots(0, 0), 0);
  EXPECT_EQ(beneath->redrawCount, 1);
  // Closed: the screen's redraws come, the one asked for by the bar after it.
  GKModalGroup = 0;
  g_log.clear();
  GKDrawHotspots(0, 0);
  GKDrawHotspots(0, 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"D1", "D2"}));
  (void)button;
}

TEST_F(HotspotTest, DrawCallbacksThatDeleteHotspots) {
  Add(1, 0, kAll);
  Probe* mid = Add(2, 0, kAll);
  Add(3, 0, kAll);
  Add(4, 0, kAll);
  mid->onDraw = [&](Probe* p) {
    Delete(static_cast<Probe*>(GKFindHotspot(3, 0)));  // the next one up
    Delete(p);
  };
  g_log.clear();
  EXPECT_EQ(GKDrawHotspots(0, 0), 3);
  EXPECT_EQ(g_log, (std::vector<std::string>{"D1", "D2", "~3", "~2", "D4"}));
}

TEST_F(HotspotTest, ClippedDrawOncePerDirtyRectangle) {
  GKBuffer target(100, 100, 16, true);
  target.SetFlags(GK_DIRTY_TRACKING);
  Probe* a = Add(1, 6, kAll);
  Probe* b = Add(2, 6, kAll);
  Add(3, 7, kAll);
  a->buffer = b->buffer = &target;
  std::vector<GKRect> clips;
  auto record = [&](Probe* p) {
    clips.push_back(target.ClipRect());
    // Drawing marks dirty areas; the list being walked takes none of them.
    GKBuffer* current = GKGetCurrentBuffer();
    current->AddDirtyRectXYWH(p->id * 10, 0, 5, 5, 0);
  };
  a->onDraw = record;
  b->onDraw = record;
  GKDirty* list = target.GetDirtyList();
  ASSERT_NE(list, nullptr);
  list->Add(0, 0, 10, 10, nullptr);
  list->Add(50, 50, 20, 10, nullptr);
  const GKRect clip(5, 5, 90, 90);
  GKRect c = clip;
  target.SetClipRect(c);
  g_log.clear();
  GKDrawHotspotsClipped(list, 0, 6);
  EXPECT_EQ(g_log, (std::vector<std::string>{"D1", "D1", "D2", "D2"}));
  // In list order (the newest rectangle first).
  EXPECT_EQ(clips, (std::vector<GKRect>{GKRect(50, 50, 20, 10), GKRect(0, 0, 10, 10), GKRect(50, 50, 20, 10),
                                         GKRect(0, 0, 10, 10)}));
  EXPECT_EQ(target.ClipRect(), clip);
  EXPECT_EQ(list->Count(), 2);
  EXPECT_EQ(list->GetFlags(), GK_DIRTY_BUFFER_LIST);
  // An id without a group draws that one only.
  g_log.clear();
  GKDrawHotspotsClipped(list, 2, 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"D2", "D2"}));
  list->Clear();
}

}  // namespace
