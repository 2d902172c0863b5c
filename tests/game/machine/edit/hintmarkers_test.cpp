// Hint markers: the table's rules, the markers on the playfield as the
// player and the designer use them (scripted input through the editing
// loop), and their block in machine files.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "game/framework/profile.h"
#include "game/machine/files/machinefile.h"
#include "tests/game/machine/edit/bin_fixture.h"
#include "tests/support/machine/machine_bytes.h"

namespace {

using namespace bin_fixture;

class HintMarkerTest : public BinTest {
 protected:
  void SetUp() override {
    BinTest::SetUp();
    // Dash cells 0-5 and the two marker pictures 45 (pixel 0x0045) and 46.
    handles.Create(47, 2, false);
    std::vector<uint16_t> dash(16, 0x7FFF);
    for (int32_t c = 0; c < 3; ++c) handles.SetCell(c, 8, 2, dash.data(), dash.size() * 2);
    for (int32_t c = 3; c < 6; ++c) handles.SetCell(c, 2, 8, dash.data(), dash.size() * 2);
    for (int32_t c = 45; c <= 46; ++c) {
      std::vector<uint16_t> art(kHintMarkerW * kHintMarkerH, static_cast<uint16_t>(c));
      handles.SetCell(c, kHintMarkerW, kHintMarkerH, art.data(), art.size() * 2);
    }
    HandlesTable = &handles;
    answers.clear();
    gEditorHooks.messageText = [](const char* text, const char*, const char*) {
      Asked().push_back(text);
      return answers.empty() ? -1 : answers.front();
    };
    gEditorHooks.runHints = [] { Asked().push_back("hints"); };
    gEditorHooks.runHintMake = [] { Asked().push_back("hint make"); };
    gEditorHooks.queueVoiceClip = [](int32_t g, int32_t i, int32_t delay) {
      Asked().push_back("voice " + std::to_string(g) + "/" + std::to_string(i) + " after " + std::to_string(delay));
    };
    Asked().clear();
    ForgetProfileFlags();
  }
  void TearDown() override {
    ResetHintMarkers();
    HandlesTable = nullptr;
    BinTest::TearDown();
  }
  static std::vector<std::string>& Asked() {
    static std::vector<std::string> log;
    return log;
  }
  static void ForgetProfileFlags() { Profile.shownHelpFlags = 0; }

  // The view point of a marker's hotspot plus (dx, dy).
  void PointAt(int32_t slot, int32_t dx, int32_t dy) {
    const GKHotspot& h = HintMarkerTable::markers[slot].hotspot;
    pf::headless::MouseMove(main, h.x + dx, h.y + dy);
    Frame();
  }
  void PressAt(int32_t slot, int32_t dx, int32_t dy) {
    PointAt(slot, dx, dy);
    pf::headless::Click(Button::Left);
    Frame();
  }
  static std::string Text(int32_t slot) { return HintMarkerTable::markers[slot].text; }

  GKBitmapTable handles;
  static inline std::vector<int32_t> answers;
};

TEST_F(HintMarkerTest, AddFillsFreeSlotsInOrderAndRemoveMovesLaterMarkersDown) {
  EXPECT_EQ(HintMarkerTable::Add(10, 10, nullptr), -1);
  EXPECT_EQ(HintMarkerTable::Add(10, 10, ""), -1);
  for (int32_t i = 0; i < kHintMarkers; ++i)
    EXPECT_EQ(HintMarkerTable::Add(10 * i, 20, GKFormat("hint %d", i)), i);
  EXPECT_EQ(HintMarkerTable::Add(0, 0, "ninth"), -1);
  // Playfield coordinates: the buffer point plus the scroll.
  EXPECT_EQ(HintMarkerTable::markers[1].x, 10 + PlayfieldScrollX);
  EXPECT_EQ(HintMarkerTable::markers[1].hotspot.id, kHintMarkerFirstId + 1);
  EXPECT_EQ(HintMarkerTable::markers[1].hotspot.x, 10);
  ResetHintMarkers();

  for (const char* t : {"a", "b", "c"}) HintMarkerTable::Add(0, 0, t);
  HintMarkerTable::markers[2].orientation = 3;
  HintMarkerTable::selected = &HintMarkerTable::markers[2].hotspot;
  EXPECT_EQ(HintMarkerTable::Remove(kHintMarkerFirstId + 1), 1);
  EXPECT_EQ(Text(0), "a");
  EXPECT_EQ(Text(1), "c");
  EXPECT_EQ(HintMarkerTable::markers[1].orientation, 3);
  EXPECT_EQ(Text(2), "");
  EXPECT_FALSE(HintMarkerTable::markers[2].hotspot.IsRegistered());
  EXPECT_EQ(HintMarkerTable::count, 2);
  // The selection stays on its marker, now in slot 1.
  EXPECT_EQ(HintMarkerTable::selected, &HintMarkerTable::markers[1].hotspot);
  EXPECT_EQ(HintMarkerTable::Remove(kHintMarkerFirstId + 2), 0);  // free
  EXPECT_EQ(HintMarkerTable::Remove(kHintMarkerFirstId + 8), 0);  // not a marker
  // A marker added into slot 2 keeps the orientation that slot had last.
  EXPECT_EQ(HintMarkerTable::Add(0, 0, "d"), 2);
  EXPECT_EQ(HintMarkerTable::markers[2].orientation, 3);
  // A text longer than 255 characters is cut and terminated.
  const std::string longText(400, 'x');
  EXPECT_EQ(HintMarkerTable::Add(0, 0, longText.c_str()), 3);
  EXPECT_EQ(std::strlen(HintMarkerTable::markers[3].text), 255u);
}

TEST_F(HintMarkerTest, ShowAndHideTouchEveryMarkerWithText) {
  for (int32_t i = 0; i < kHintMarkers; ++i) HintMarkerTable::Add(0, 0, "x");
  HintMarkerTable::Hide();
  EXPECT_FALSE(HintMarkerTable::IsShown());
  for (const HintMarker& m : HintMarkerTable::markers) EXPECT_TRUE(m.hotspot.flags & GK_HOT_DISABLED);
  HintMarkerTable::Show(2);
  EXPECT_TRUE(HintMarkerTable::IsShown());
  for (const HintMarker& m : HintMarkerTable::markers) {
    EXPECT_FALSE(m.hotspot.flags & GK_HOT_DISABLED);
    EXPECT_EQ(m.hotspot.redrawCount, 2);
  }
  ResetHintMarkers();
  HintMarkerTable::Show(1);
  EXPECT_FALSE(HintMarkerTable::IsShown());
}

TEST_F(HintMarkerTest, APlayerClicksAMarkerToReadAndHearTheHint) {
  GameMode = 0;
  CurrentSeries = Profile.currentSeries = 1;
  ASSERT_EQ(HintMarkerTable::Add(200, 100, "Look up"), 0);
  HintMarkerTable::Show(1);
  Frame();
  EXPECT_EQ(view->GetPixel(210, 110) & 0xFFFF, 45u);  // drawn
  PointAt(0, 10, 10);
  EXPECT_TRUE(HintMarkerTable::HasSelectedMarker());
  EXPECT_STREQ(HintMarkerTable::GetSelectedText(), "Look up");
  PressAt(0, 10, 10);
  EXPECT_EQ(Asked(), (std::vector<std::string>{"hints"}));
  EXPECT_EQ(sounds.log.back(), "play 3611 0");
  // The voice of slot 0: clip 2 of this series and level.
  Asked().clear();
  HintMarkerTable::PlaySelectedVoice(1000);
  const int32_t level = UserProfile::GetCurrentSeries() * 100 + UserProfile::GetLevelNumberInSeries();
  EXPECT_EQ(UserProfile::GetCurrentSeries(), 1);
  EXPECT_EQ(Asked(), (std::vector<std::string>{"voice 2/" + std::to_string(level) + " after 1000"}));
  // Leaving the marker and its handles ends the selection.
  pf::headless::MouseMove(main, 500, 300);
  Frame();
  EXPECT_FALSE(HintMarkerTable::HasSelectedMarker());
}

TEST_F(HintMarkerTest, ADesignerTurnsAMarkerFourTimesBackToItsFirstOrientation) {
  GameMode = 1;
  ASSERT_EQ(HintMarkerTable::Add(200, 100, "Turn me"), 0);
  HintMarkerTable::Show(1);
  PointAt(0, 10, 10);
  ASSERT_TRUE(HintMarkerTable::HasSelectedMarker());
  std::vector<int32_t> seen;
  for (int32_t i = 0; i < 4; ++i) {
    // The turn handle: left of the marker, below it.
    PressAt(0, -10, kHintMarkerH + 10);
    seen.push_back(HintMarkerTable::markers[0].orientation);
    EXPECT_EQ(HintMarkerTable::markers[0].hotspot.kind, seen.back());
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 3, 2, 0}));
  EXPECT_EQ(sounds.log.back(), "play 3608 0");
  Frame();
  // Orientation 1 draws picture 45 mirrored, 2 and 3 picture 46.
  HintMarkerTable::markers[0].orientation = HintMarkerTable::markers[0].hotspot.kind = 2;
  GKDrawHotspots(kHintMarkerFirstId, 0);
  EXPECT_EQ(view->GetPixel(210, 110) & 0xFFFF, 46u);
}

TEST_F(HintMarkerTest, TheDeleteHandleAsksFirst) {
  GameMode = 1;
  HintMarkerTable::Add(200, 100, "one");
  HintMarkerTable::Add(300, 100, "two");
  HintMarkerTable::Show(1);
  PointAt(0, 10, 10);
  answers = {0};
  PressAt(0, -10, -10);
  EXPECT_EQ(HintMarkerTable::count, 2);
  EXPECT_EQ(Asked().back(), "t4/0");
  EXPECT_EQ(sounds.log.back(), "play 3610 0");
  PointAt(0, 10, 10);
  answers = {1};
  PressAt(0, -10, -10);
  EXPECT_EQ(HintMarkerTable::count, 1);
  EXPECT_EQ(Text(0), "two");
  EXPECT_FALSE(HintMarkerTable::HasSelectedMarker());
  EXPECT_EQ(MachineModified, 1);
  // Outside the building modes there is no delete handle: the press opens it.
  GameMode = 0;
  Asked().clear();
  PointAt(0, 10, 10);
  PressAt(0, -10, -10);
  EXPECT_EQ(HintMarkerTable::count, 1);
  EXPECT_EQ(Asked(), (std::vector<std::string>{"hints"}));
}

TEST_F(HintMarkerTest, TheSelectedMarkersHandleCodesAtTheirStrictEdges) {
  GameMode = 1;
  HintMarkerTable::Add(200, 100, "x");
  HintMarkerTable::Show(1);
  const int32_t x = 200, y = 100, w = kHintMarkerW, h = kHintMarkerH;
  struct Case {
    int32_t mx, my, code;
  };
  const Case cases[] = {
      {x - 1, y - 1, 64},        {x - 35, y - 35, 64},      {x, y - 1, 1},
      {x - 36, y - 1, 0},        {x - 1, y + h + 1, 4},     {x - 1, y + h, 1},
      {x + w + 1, y + h + 1, 32}, {x + w + 35, y + h + 35, 32}, {x + w + 35, y + h, 1},
      {x + w + 36, y + h + 1, 0}, {x + 79, y + 10, 1},       {x + 10, y + 78, 1},
      {x + 80, y + 10, 0},       {x + 10, y + 79, 0},
  };
  for (const Case& c : cases) {
    HintMarkerTable::selected = &HintMarkerTable::markers[0].hotspot;
    pf::headless::MouseMove(main, c.mx, c.my);
    ShellTest::Frame();
    EXPECT_EQ(HintMarkerTable::HitTestSelected(), c.code) << c.mx - x << ", " << c.my - y;
  }
  // Outside the building modes only the open handle and the body count.
  GameMode = 0;
  HintMarkerTable::selected = &HintMarkerTable::markers[0].hotspot;
  pf::headless::MouseMove(main, x - 1, y - 1);
  ShellTest::Frame();
  EXPECT_EQ(HintMarkerTable::HitTestSelected(), 1);
}

TEST_F(HintMarkerTest, WhileTheMachineRunsNoMarkerIsDrawnOrClicked) {
  GameMode = 0;
  HintMarkerTable::Add(200, 100, "x");
  HintMarkerTable::Show(1);
  RunState = RUN_RUNNING;
  view->Prepare(0);
  view->FillRect(GKRect(190, 90, 80, 80), 0x10000);
  view->Finish(0);
  DrawHintMarker(&HintMarkerTable::markers[0].hotspot);
  EXPECT_EQ(view->GetPixel(210, 110) & 0xFFFF, 0u);
  SelectProgramLoop(2);
  HintMarkerTable::selected = &HintMarkerTable::markers[0].hotspot;
  pf::headless::MouseMove(main, 210, 110);
  pf::headless::Click(Button::Left);
  ShellTest::Frame();
  EXPECT_EQ(HintMarkerInput(&HintMarkerTable::markers[0].hotspot, GK_TRACK_OVER), GK_TRACK_OVER);
  EXPECT_TRUE(Asked().empty());
  RunState = RUN_STOPPED;
  SelectProgramLoop(1);
}

TEST_F(HintMarkerTest, ADragFollowsThePointerInsideAndDropsAtTheLastInsidePosition) {
  GameMode = 1;
  HintMarkerTable::Add(200, 100, "drag");
  HintMarkerTable::selected = &HintMarkerTable::markers[0].hotspot;
  // Inside the playfield, then off it below, then a press there.
  pf::headless::MouseMove(main, 400, 300, 200);
  pf::headless::MouseMove(main, 410, 300, 300);
  pf::headless::MouseMove(main, 400, 500, 400);
  pf::headless::MouseButton(Button::Left, true, 500);
  pf::headless::MouseButton(Button::Left, false, 600);
  HintMarkerTable::DragSelected(true);
  EXPECT_EQ(HintMarkerTable::dragging, 0);
  // The warp put the pointer on the marker's grab point first.
  EXPECT_EQ(HintMarkerTable::dropX, 410 - 22);
  EXPECT_EQ(HintMarkerTable::dropY, 300 - 21);
  EXPECT_EQ(HintMarkerTable::markers[0].x, 410 - 22 + PlayfieldScrollX);
  EXPECT_EQ(HintMarkerTable::markers[0].hotspot.y, 300 - 21);
  EXPECT_TRUE(HintMarkerTable::IsShown());
  EXPECT_EQ(MachineModified, 1);
  // The first drag of the player's profile asks the professor to explain.
  EXPECT_EQ(Asked(), (std::vector<std::string>{"voice 12/1 after 1000"}));
  EXPECT_TRUE(Profile.shownHelpFlags & 0x04);

  // A press inside drops at the press, held to the buffer's edge.
  pf::headless::MouseMove(main, 700, 430, 100);
  pf::headless::MouseButton(Button::Left, true, 200);
  pf::headless::MouseButton(Button::Left, false, 300);
  HintMarkerTable::DragSelected(false);
  EXPECT_EQ(HintMarkerTable::dropX, std::min(700 - 22, kW - kHintMarkerW));
  EXPECT_EQ(HintMarkerTable::dropY, std::min(430 - 21, kH - kHintMarkerH));
  EXPECT_EQ(Asked().size(), 1u);
}

// ---- The hint block of machine files -----------------------------------------------------

class HintFileTest : public HintMarkerTest {
 protected:
  std::string Path(const char* name) { return pf::fs::CurrentFolder() + "\\" + name; }
  bool Put(const char* name, const machine_bytes::Machine& m) {
    return files_fixture::WriteFile(Path(name), machine_bytes::Encode(m));
  }
};

TEST_F(HintFileTest, MarkersPlacedAndEditedAreSavedAndLoadBackShownOrHiddenBySeries) {
  GameMode = 1;
  HintMarkerTable::Add(200, 100, "first");
  HintMarkerTable::Add(300, 150, "second");
  HintMarkerTable::markers[1].orientation = 3;
  HintMarkerTable::Remove(kHintMarkerFirstId + 0);
  HintMarkerTable::Add(50, 60, "third");
  ASSERT_EQ(SaveMachine(Path("hints.pim").c_str()), 1);

  // Tutorial and Easy series show them, the others hide them.
  for (int32_t series : {1, 3}) {
    CurrentSeries = series;
    Profile.currentSeries = series;
    LoadMachine(Path("hints.pim").c_str(), 1);
    EXPECT_EQ(HintMarkerTable::count, 2);
    EXPECT_EQ(Text(0), "second");
    EXPECT_EQ(HintMarkerTable::markers[0].orientation, 3);
    EXPECT_EQ(HintMarkerTable::markers[0].x, 300 + PlayfieldScrollX);
    EXPECT_EQ(Text(1), "third");
    EXPECT_EQ(HintMarkerTable::IsShown(), series == 1) << series;
    EXPECT_TRUE(HintMarkerTable::markers[1].hotspot.IsRegistered());
  }
  // The check mode keeps them as they were before the load.
  HintMarkerTable::Show(1);
  LoadMachine(Path("hints.pim").c_str(), 9);
  EXPECT_TRUE(HintMarkerTable::IsShown());
  HintMarkerTable::Hide();
  CurrentSeries = Profile.currentSeries = 1;
  LoadMachine(Path("hints.pim").c_str(), 9);
  EXPECT_FALSE(HintMarkerTable::IsShown());
}

TEST_F(HintFileTest, OldBlocksGapsAndUnterminatedTextsReadSafely) {
  using machine_bytes::Hint;
  machine_bytes::Machine m;
  m.version = 272;  // before orientations
  m.hints = {Hint{1, 2, 0, "a"}, Hint{3, 4, 0, ""}, Hint{5, 6, 0, "c"}};
  ASSERT_TRUE(Put("old.lev", m));
  CurrentSeries = Profile.currentSeries = 3;
  ASSERT_TRUE(ReadMachineFile(Path("old.lev").c_str()));
  // The gap closes up: the used slots come first.
  EXPECT_EQ(HintMarkerTable::count, 2);
  EXPECT_EQ(Text(0), "a");
  EXPECT_EQ(Text(1), "c");
  EXPECT_EQ(HintMarkerTable::markers[1].x, 5);
  EXPECT_EQ(HintMarkerTable::markers[1].orientation, 0);
  EXPECT_FALSE(HintMarkerTable::markers[2].hotspot.IsRegistered());

  // 300 text bytes: the field ends after 256, the text is cut and terminated.
  machine_bytes::Machine longText;
  longText.hints = {Hint{1, 2, 1, std::string(300, 'y')}};
  ASSERT_TRUE(Put("long.lev", longText));
  EXPECT_FALSE(ReadMachineFile(Path("long.lev").c_str()));  // the rest no longer parses
  for (const HintMarker& marker : HintMarkerTable::markers)
    EXPECT_NE(std::memchr(marker.text, 0, sizeof(marker.text)), nullptr);
  machine_bytes::Machine exact;
  exact.hints = {Hint{1, 2, 1, std::string(255, 'z')}};
  ASSERT_TRUE(Put("exact.lev", exact));
  ASSERT_TRUE(ReadMachineFile(Path("exact.lev").c_str()));
  EXPECT_EQ(std::strlen(HintMarkerTable::markers[0].text), 255u);
  // An orientation out of range is taken modulo the four.
  machine_bytes::Machine odd;
  odd.hints = {Hint{1, 2, 7, "o"}};
  ASSERT_TRUE(Put("odd.lev", odd));
  ASSERT_TRUE(ReadMachineFile(Path("odd.lev").c_str()));
  EXPECT_EQ(HintMarkerTable::markers[0].orientation, 3);
}

TEST_F(HintFileTest, AnEmptyTableWritesEightEmptyRecords) {
  HintBlock block;
  HintMarkerTable::Write(block);
  EXPECT_EQ(block.count, 0);
  for (const HintMarkerData& d : block.markers) EXPECT_EQ(d.text[0], 0);
  ASSERT_EQ(SaveMachine(Path("empty.pim").c_str()), 1);
  std::ifstream in(pf::headless::HostPath(Path("empty.pim")), std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // magic, version, reserved, background, two empty texts, then the block:
  // u16 count and 8 x (3 x 16 bits + NUL).
  ASSERT_GE(bytes.size(), 11u + 2u + 8u * 7u);
  EXPECT_EQ(bytes[11], 0);
  EXPECT_EQ(bytes[12], 0);
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(bytes[13 + i * 7 + 6], 0) << i;
}

}  // namespace
