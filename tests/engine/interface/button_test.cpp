#include "engine/interface/button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/anim.h"
#include "tests/engine/interface/ui_env.h"

namespace {

using gk_tools::GkiControl;
using gk_tools::GkiFile;
using interface_fixture::RectSequence;

GkiControl User(uint32_t id, int16_t x, int16_t y, uint16_t sequence, int16_t state = 0, uint32_t flags = 0) {
  GkiControl c = interface_fixture::MakeControl(0, id, x, y, sequence, 2006);
  c.button.flags = flags;
  c.button.state = state;
  for (int16_t& s : c.button.sounds) s = 0;
  return c;
}

class ButtonTest : public InterfaceUiTest {
 protected:
  // Sequences 1 (3 frames), 2 (1 frame), 3 (2 frames), all 20 x 10.
  GKInterface* Make(std::vector<GkiControl> controls) {
    if (!PutGka("btn.gka", interface_fixture::RectAnim({{1, 3, 20, 10}, {2, 1, 20, 10}, {3, 2, 20, 10}})))
      return nullptr;
    GkiFile f;
    f.animName = "btn.gka";
    f.controls = std::move(controls);
    return Load("btn.gki", f);
  }
};

TEST_F(ButtonTest, ARecordWithAStateStartsOnTheLastFrame) {
  ASSERT_NE(Make({User(1, 10, 10, 1, 1), User(2, 10, 30, 3, 0), User(3, 10, 50, 2, 5)}), nullptr);
  EXPECT_EQ(GKGetButtonAbsoluteFrame(1), 2);
  EXPECT_EQ(GKGetButtonFrame(1), 2);
  EXPECT_EQ(GKGetButtonAbsoluteFrame(2), 4);
  EXPECT_EQ(GKGetButtonAbsoluteFrame(3), 3);
  Frame();
  EXPECT_EQ(Shown(1), FramePixel(2));
  EXPECT_EQ(Shown(2), FramePixel(4));
}

TEST_F(ButtonTest, TrackStepsAMultiFrameSequenceAndConsumesAPress) {
  ASSERT_NE(Make({User(1, 10, 10, 1), User(2, 10, 30, 2)}), nullptr);
  GKIButton* three = GKFindButton(1);
  GKIButton* one = GKFindButton(2);
  std::vector<int32_t> frames;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(three->Track(GK_TRACK_OUT), GK_TRACK_OUT);
    frames.push_back(three->currentFrame);
  }
  EXPECT_EQ(frames, (std::vector<int32_t>{1, 2, 0, 1}));
  EXPECT_EQ(three->redrawCount, 5);
  one->Track(GK_TRACK_OUT);
  EXPECT_EQ(one->currentFrame, 3);
  // Pressed over it: consumed and notified, here through the real pass.
  GKSetTrackCallback(1, nullptr);
  Record(interfaces.front()->GetGroup());
  MoveTo(15, 35);
  Click();
  Frame();
  EXPECT_EQ(Clicks(), (std::vector<uint32_t>{2}));
}

struct SoundCase {
  int32_t control, interfaceDefault, program;
  int32_t event;
  int32_t expected;
};

TEST(ButtonSounds, TheEventSoundFallsBackFromControlToInterfaceToProgram) {
  const SoundCase cases[] = {
      {0, 0, 0, 1, 0},     {5, 7, 9, 1, 5},    {0, 7, 9, 1, 7},  {0, 0, 9, 1, 9},   {-1, 7, 9, 1, 0},
      {0, -1, 9, 1, 0},    {0, 0, -1, 1, 0},   {5, 7, 9, 4, 0},  {5, 7, 9, -1, 0},  {5, 7, 9, 3, 5},
  };
  for (const SoundCase& c : cases) {
    GKInterface itf;
    GKIUserButton b(&itf, 0, nullptr);
    for (int32_t e = 0; e < 4; ++e) {
      b.eventSounds[e] = c.control;
      itf.SetDefaultSound(e, c.interfaceDefault);
      GKDefaultEventSounds[e] = c.program;
    }
    EXPECT_EQ(b.GetEventSound(c.event), c.expected)
        << c.control << " " << c.interfaceDefault << " " << c.program << " event " << c.event;
    GKIUserButton orphan(nullptr, 0, nullptr);
    orphan.eventSounds[1] = 0;
    EXPECT_EQ(orphan.GetEventSound(1), c.program == -1 ? 0 : c.program);
  }
  GKResetButtons();
}

// Records each draw of the plain hotspots below a control.
std::vector<uint32_t> drawn;
void Drawn(GKHotspot* h) { drawn.push_back(h->id); }

TEST_F(ButtonTest, RedrawBehindRepaintsWhatLiesUnderTheControl) {
  // The control 50 at (100, 100) 20 x 10, group 200.
  GKInterface* itf = Make({User(50, 100, 100, 2)});
  ASSERT_NE(itf, nullptr);
  ASSERT_TRUE(itf->SetGroupId(200));
  GKBuffer other(64, 64, 16, true);
  struct Spec {
    uint32_t id, group;
    GKRect rect;
    bool otherBuffer;
  };
  const Spec specs[] = {
      {1, 200, {80, 100, 20, 10}, false},   // touches on its left: repainted
      {2, 200, {100, 90, 20, 10}, false},   // touches on its top: repainted
      {3, 200, {120, 100, 20, 10}, false},  // touches on its right: not
      {4, 200, {100, 110, 20, 10}, false},  // touches at its bottom: not
      {5, 150, {105, 105, 5, 5}, false},    // another group: only with group 0 or 150
      {6, 200, {105, 105, 5, 5}, true},     // another buffer: never
      {60, 200, {100, 100, 20, 10}, false}, // above the control: never
  };
  std::vector<std::unique_ptr<GKHotspot>> below;
  for (const Spec& s : specs) {
    auto h = std::make_unique<GKHotspot>();
    h->id = s.id;
    h->group = s.group;
    static_cast<GKRect&>(*h) = s.rect;
    h->buffer = s.otherBuffer ? &other : screen.get();
    h->drawCallback = &Drawn;
    ASSERT_EQ(GKAddHotspot(h.get()), 1);
    below.push_back(std::move(h));
  }
  GKRect clip;
  screen->SetClipRectXYWH(0, 0, 600, 400);
  GKBuffer* current = GKSetCurrentBuffer(&other);

  const GKRect area(100, 100, 20, 10);
  drawn.clear();
  GKRedrawBehindButton(50, area, 200);
  EXPECT_EQ(drawn, (std::vector<uint32_t>{1, 2}));  // bottom up
  drawn.clear();
  GKRedrawBehindButton(50, area, 150);
  EXPECT_EQ(drawn, (std::vector<uint32_t>{5, 1, 2}));
  drawn.clear();
  GKRedrawBehindButton(50, area, 0);
  EXPECT_EQ(drawn, (std::vector<uint32_t>{5, 1, 2}));
  // Clip and drawing target as they were.
  EXPECT_EQ(screen->GetClipRect(clip), GKRect(0, 0, 600, 400));
  EXPECT_EQ(GKGetCurrentBuffer(), &other);
  // An area outside the clip repaints nothing.
  drawn.clear();
  GKRedrawBehindButton(50, GKRect(700, 500, 10, 10), 0);
  EXPECT_TRUE(drawn.empty());
  GKRedrawBehindButton(999, area, 0);
  EXPECT_TRUE(drawn.empty());
  GKSetCurrentBuffer(current);
  for (auto& h : below) GKRemoveHotspot(h->id, 0);
}

// A background below every control, filling the screen with one colour.
void Background(GKHotspot* h) {
  GKBuffer* b = h->buffer;
  b->Clear(200);
}

TEST_F(ButtonTest, EraseRepaintsTheBackgroundUnderTheLastImage) {
  GKInterface* itf = Make({User(50, 100, 100, 1, 0, GK_HOT_ERASE)});
  ASSERT_NE(itf, nullptr);
  // A background of the interface's group, below the control.
  GKHotspot back;
  back.id = 1;
  back.group = itf->GetGroup();
  static_cast<GKRect&>(back) = GKRect(0, 0, 640, 480);
  back.buffer = screen.get();
  back.drawCallback = &Background;
  back.redrawCount = 1;
  ASSERT_EQ(GKAddHotspot(&back), 1);
  Frame();
  EXPECT_EQ(Shown(50), FramePixel(0));
  EXPECT_EQ(screen->GetPixel(5, 5), Pixel(200));
  GKEraseButton(50);
  EXPECT_EQ(Shown(50), Pixel(200));
  // With flag 0x40 each draw first takes the old image off, then draws the new.
  GKSetButtonAbsoluteFrame(50, 1);
  Frame();
  EXPECT_EQ(Shown(50), FramePixel(1));
  GKRemoveHotspot(1, 0);
}

// Sees the buffer's draw mode at each rectangle a frame draws.
class ModeAnim : public GKAnim {
 public:
  std::vector<uint32_t> modes;

 protected:
  void DrawRect(const GKRect& r) override {
    modes.push_back(GKGetCurrentBuffer()->GetFlags() & GK_TRANSLUCENT);
    GKAnim::DrawRect(r);
  }
};

TEST_F(ButtonTest, ADisabledControlDrawsTranslucentAndTheModeIsRestored) {
  GKInterface* itf = Make({User(50, 100, 100, 2, 0, GK_HOT_DISABLED), User(51, 100, 200, 2)});
  ASSERT_NE(itf, nullptr);
  // Under another name: the interface's own is already listed.
  ASSERT_TRUE(PutGka("mode.gka", interface_fixture::RectAnim({{1, 3, 20, 10}, {2, 1, 20, 10}, {3, 2, 20, 10}})));
  auto* anim = static_cast<ModeAnim*>(GKAnim::Load("mode.gka", new ModeAnim));
  ASSERT_NE(anim, nullptr);
  itf->SetAnim(anim);
  screen->ClearFlags(GK_TRANSLUCENT);
  GKDrawHotspots(50, 0);
  EXPECT_FALSE(screen->GetFlags() & GK_TRANSLUCENT);
  screen->SetFlags(GK_TRANSLUCENT);
  GKDrawHotspots(51, 0);
  EXPECT_TRUE(screen->GetFlags() & GK_TRANSLUCENT);
  EXPECT_EQ(Shown(51), FramePixel(3));
  // The disabled one drew translucent, the enabled one not, whatever the mode before.
  EXPECT_EQ(anim->modes, (std::vector<uint32_t>{GK_TRANSLUCENT, 0}));
  // Hidden: nothing drawn.
  screen->ClearFlags(GK_TRANSLUCENT);
  screen->Clear(200);
  GKSetHotspotFlags(GK_HOT_HIDDEN, 51, 0);
  GKDrawHotspots(51, 0);
  EXPECT_EQ(Shown(51), Pixel(200));
  EXPECT_EQ(anim->modes.size(), 2u);
}

TEST_F(ButtonTest, FramesAndSequencesById) {
  ASSERT_NE(Make({User(1, 10, 10, 1), User(2, 10, 30, 0)}), nullptr);
  // The same sequence: returned, nothing changes.
  GKFindButton(1)->redrawCount = 0;
  EXPECT_EQ(GKSetButtonSequence(1, 1), 1);
  EXPECT_EQ(GKFindButton(1)->redrawCount, 0);
  EXPECT_EQ(GKSetButtonSequence(1, 3), 1);
  EXPECT_EQ(GKGetButtonSequence(1), 3);
  EXPECT_EQ(GKGetButtonFirstFrame(1), 4);
  EXPECT_EQ(GKFindButton(1)->frameCount, 2);
  EXPECT_EQ(GKGetButtonAbsoluteFrame(1), 4);
  EXPECT_EQ(GKFindButton(1)->redrawCount, 1);
  // By first frame: the sequence starting there and the frames up to the next start.
  EXPECT_EQ(GKSetButtonFirstFrame(2, 1), 0);
  EXPECT_EQ(GKGetButtonSequence(2), 0);
  EXPECT_EQ(GKFindButton(2)->frameCount, 2);
  EXPECT_EQ(GKSetButtonFirstFrame(2, 3), 1);
  EXPECT_EQ(GKGetButtonSequence(2), 2);
  EXPECT_EQ(GKFindButton(2)->frameCount, 1);
  EXPECT_EQ(GKSetButtonFirstFrame(2, 5), 3);
  EXPECT_EQ(GKFindButton(2)->frameCount, 1);  // the last frame of the anim
  EXPECT_EQ(GKSetButtonFrame(1, 1), 0);
  EXPECT_EQ(GKGetButtonAbsoluteFrame(1), 5);
  EXPECT_EQ(GKSetButtonAbsoluteFrame(1, 0), 5);
  EXPECT_EQ(GKGetButtonFrame(1), -4);
  // A frame outside the anim is drawn as nothing.
  GKSetButtonFrame(1, -9);
  Frame();

  GKRect rect;
  GKSetButtonFrame(1, 0);
  ASSERT_TRUE(GKGetButtonImageRect(1, &rect));
  EXPECT_EQ(rect, GKRect(10, 10, 20, 10));
  EXPECT_FALSE(GKGetButtonImageRect(99, &rect));
  EXPECT_EQ(GKGetButtonAnim(1), interfaces.front()->GetAnim());
  EXPECT_EQ(GKGetButtonAnim(99), nullptr);
  EXPECT_EQ(GKGetButtonSequence(99), 0);

  // Without an anim the setters change nothing.
  interfaces.front()->SetAnim(nullptr);
  EXPECT_EQ(GKSetButtonSequence(1, 2), 0);
  EXPECT_EQ(GKSetButtonAbsoluteFrame(1, 2), 0);
  EXPECT_EQ(GKGetButtonSequence(1), 3);
  EXPECT_FALSE(GKFindButton(1)->GetFrameRect(0, &rect));
}

TEST_F(ButtonTest, GetFrameRectWithoutARectTakesTheHotspotsOwn) {
  ASSERT_NE(Make({User(1, 10, 10, 3)}), nullptr);
  GKIButton* b = GKFindButton(1);
  GKRect rect;
  ASSERT_TRUE(b->GetFrameRect(1, &rect));
  EXPECT_EQ(rect, GKRect(0, 0, 20, 10));
  ASSERT_TRUE(b->GetFrameRect(0, nullptr));
  EXPECT_EQ(static_cast<GKRect&>(*b), GKRect(0, 0, 20, 10));
  EXPECT_FALSE(b->GetFrameRect(5, &rect));
  // Moving without the image keeps the image where it is.
  b->Move(5, 6, false);
  EXPECT_EQ(b->imageDx, -5);
  b->Resize(2, 3, false);
  EXPECT_EQ(b->w, 22);
}

// The main window answers control notifications.
std::vector<std::pair<uintptr_t, intptr_t>> notes;
pf::WndProc shellProc = nullptr;
intptr_t NoteProc(pf::Wnd w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == pf::GKWM_NOTIFY) {
    notes.emplace_back(wParam, lParam);
    return 0x7777;
  }
  return pf::CallWindowProc(shellProc, w, message, wParam, lParam);
}

TEST_F(ButtonTest, NotifyGoesToTheBuffersWindowElseTheMainWindow) {
  ASSERT_NE(Make({User(1, 10, 10, 1)}), nullptr);
  notes.clear();
  shellProc = pf::SetWindowProc(window, &NoteProc);
  GKIButton* b = GKFindButton(1);
  EXPECT_EQ(b->Notify(0x201), 0x7777u);
  GKBuffer plain(8, 8, 16, true);
  b->buffer = &plain;  // no window of its own: the main window
  EXPECT_EQ(b->Notify(0x202), 0x7777u);
  EXPECT_EQ(notes, (std::vector<std::pair<uintptr_t, intptr_t>>{{1, 0x201}, {1, 0x202}}));
  pf::SetWindowProc(window, shellProc);
  b->buffer = nullptr;
  const pf::Wnd main = GKMainWindow;
  GKMainWindow = 0;
  EXPECT_EQ(b->Notify(0x203), 0x203u);  // no window at all
  GKMainWindow = main;
  b->buffer = nullptr;
}

TEST_F(ButtonTest, DragInterfaceMovesTheWholeGroupWithTheMouse) {
  GKInterface* itf = Make({User(1, 100, 100, 1), User(2, 200, 100, 2)});
  ASSERT_NE(itf, nullptr);
  GKSetTrackCallback(1, &GKDragInterface);
  Record(itf->GetGroup());
  MoveTo(105, 105);
  Frame();
  Press();
  Frame();
  EXPECT_EQ(GKCapturedHotspot, GKFindHotspot(1, 0));
  MoveTo(135, 125);
  Frame();
  EXPECT_EQ(GKFindButton(1)->x, 130);
  EXPECT_EQ(GKFindButton(2)->x, 230);
  EXPECT_EQ(GKFindButton(2)->y, 120);
  MoveTo(140, 125);
  Frame();
  EXPECT_EQ(GKFindButton(2)->x, 235);
  EXPECT_EQ(Shown(2), FramePixel(3));
  EXPECT_TRUE(Clicks().empty());
  Release();
  Frame();
  EXPECT_EQ(GKCapturedHotspot, nullptr);
  EXPECT_EQ(Clicks(), (std::vector<uint32_t>{1}));
  // Not over it: no drag.
  MoveTo(400, 400);
  Press();
  Frame();
  EXPECT_EQ(GKCapturedHotspot, nullptr);
  Release();
  Frame();
}

}  // namespace
