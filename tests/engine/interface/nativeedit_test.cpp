/*
 * Drives a native edit window embedded in an engine control, from typing through focus, colours
 * and destruction to saving. The fixture builds an interface holding one field, lends it a
 * caller-owned text buffer and puts a spy in front of the engine's window procedure. Tests then
 * send input or raw messages and look at the results in the buffer, the capture, the recorded
 * clicks and the spied notices. Input takes effect over frames, so simulated keys and clicks are
 * followed by a frame before anything is checked. Number parsing is tested at the end without a
 * window.
 */
#include "engine/interface/nativeedit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/chunkfile.h"
#include "engine/core/window.h"
#include "pf/edit.h"
#include "pf/gdi.h"
#include "tests/engine/interface/controls_env.h"

namespace {

constexpr uint32_t kField = 30;

// The control covers x 100 to 300 and y 100 to 130, which the position and pixel checks below rely
// on. The style, colours and flags are left to each test.
gk_tools::GkiControl Field(uint32_t style, uint32_t text, uint32_t background, uint32_t flags = 0x80) {
  gk_tools::GkiControl c = interface_fixture::SizedControl(4, kField, 100, 100, 200, 30, 1, flags);
  c.extension = gk_tools::GkiNativeEditExtension(2006, style, text, background);
  return c;
}

// What the main window is sent, on its way to the engine's procedure.
std::vector<std::pair<uintptr_t, intptr_t>>& EngineNotices() {
  // Being static, the list outlives a single test, so Make empties it before the spy goes in.
  static std::vector<std::pair<uintptr_t, intptr_t>> notices;
  return notices;
}
// Notes the notify messages and passes every message on, notifies included, so the engine behaves
// as it would without the spy.
intptr_t Spy(pf::Wnd w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == pf::GKWM_NOTIFY) EngineNotices().push_back({wParam, lParam});
  return GKDefaultWindowProc(w, message, wParam, lParam);
}

class NativeEditTest : public ControlsTest {
 protected:
  // Returns null if the interface cannot be built or the control is not a native edit, so tests
  // assert on the result first. The buffer is attached before the last frame, and notices are
  // cleared before the spy is installed, so a test starts with "start" as text and no notices from
  // setup.
  GKIWinEditButton* Make(uint32_t style, uint32_t text = 0, uint32_t background = 0, uint32_t flags = 0x80) {
    if (!ControlsTest::Make(interface_fixture::RectAnim({{1, 1, 200, 30}}), {Field(style, text, background, flags)}))
      return nullptr;
    auto* field = dynamic_cast<GKIWinEditButton*>(GKFindButton(kField));
    if (!field) return nullptr;
    std::memset(buffer, 0, sizeof buffer);
    std::strcpy(buffer, "start");
    GKSetWinEditBuffer(kField, buffer, 32);
    Record(field->group);
    EngineNotices().clear();
    pf::SetWindowProc(window, &Spy);
    Frame();
    return field;
  }
  // Into the field's window, one key a frame.
  void TypeIn(const std::string& text) {
    // A lower-case letter is sent with its upper-case code as the key, since virtual keys use
    // those: 'x' goes as key 'X' with text "x". Any other character goes with key 0 and its text
    // alone.
    for (char c : text) {
      const char one[2] = {c, 0};
      pf::headless::Type(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : 0, one);
      Frame();
    }
  }

  // The field edits this memory directly, so it has to stay alive while attached. Its 32 bytes
  // hold 31 characters and the terminator.
  char buffer[32];
};

TEST_F(NativeEditTest, TheWindowTypesIntoTheCallersBuffer) {
  GKIWinEditButton* field = Make(0);
  ASSERT_NE(field, nullptr);
  const pf::Wnd edit = field->GetWindow();
  ASSERT_NE(edit, 0u);
  char name[16] = {};
  pf::GetClassName(edit, name, sizeof name);
  EXPECT_STREQ(name, "Edit");
  EXPECT_EQ(pf::GetParent(edit), window);
  EXPECT_TRUE(pf::IsWindowEnabled(edit));
  // Its text line is centred down the control.
  pf::Rect r;
  pf::GetWindowRect(edit, r);
  EXPECT_EQ(r.left, 100);
  EXPECT_GT(r.top, 100);
  EXPECT_LT(r.bottom, 130);
  // The space left over is split evenly: a window 16 high would start (30 - 16) / 2 = 7 below the
  // control's top.
  EXPECT_EQ(r.top - 100, (30 - (r.bottom - r.top)) / 2);

  // A click in the window gives it the keyboard and the control the mouse.
  MoveTo(200, (r.top + r.bottom) / 2);
  Frame();
  Click();
  Frame();
  EXPECT_EQ(pf::GetFocus(), edit);
  EXPECT_EQ(GKCapturedHotspot, field);
  // "start" already fills 5 places, so 26 of the 40 characters fit and the rest are dropped. The
  // check on the first five shows that typing went in after them.
  TypeIn(std::string(40, 'x'));  // the buffer takes 31
  EXPECT_EQ(std::strlen(buffer), 31u);
  EXPECT_EQ(std::string(buffer, 5), "start");
  EXPECT_STREQ(GKGetWinEditText(kField), buffer);

  // Tab, Enter and Escape go to the engine, not into the text.
  const std::string before = buffer;
  // The key is held for a frame so that the engine's input can be read while it is down, then
  // released before the next one.
  for (int vk : {pf::VK_TAB, pf::VK_RETURN, pf::VK_ESCAPE}) {
    pf::headless::Key(vk, true);
    Frame();
    EXPECT_EQ(GKInput.virtualKey, vk);
    pf::headless::Key(vk, false);
    Frame();
  }
  EXPECT_EQ(buffer, before);
}

TEST_F(NativeEditTest, ChangesAreNotifiedWhenTheControlAsks) {
  // The top bit is the only difference from the default flags, and it brings one click record per
  // change of text.
  GKIWinEditButton* field = Make(0, 0, 0, 0x80 | 0x80000000u);
  ASSERT_NE(field, nullptr);
  GKSetFocusHotspot(kField, true);
  EXPECT_EQ(pf::GetFocus(), field->GetWindow());
  int32_t start = -1, end = -1;
  // The result packs the selection's start in the low word and its end in the high word.
  const intptr_t sel = pf::SendMessage(field->GetWindow(), pf::EM_GETSEL, 0, 0);
  start = static_cast<int32_t>(pf::LoWord(static_cast<uintptr_t>(sel)));
  end = static_cast<int32_t>(pf::HiWord(static_cast<uintptr_t>(sel)));
  EXPECT_EQ(start, 0);  // everything selected on arrival
  EXPECT_EQ(end, 5);
  Clicks().clear();
  // The first letter replaces the selected "start" and the second is added after it, giving two
  // changes and so two clicks.
  TypeIn("ab");
  EXPECT_STREQ(buffer, "ab");
  EXPECT_EQ(Clicks(), (std::vector<uint32_t>{kField, kField}));
}

TEST_F(NativeEditTest, EnterInADialogEndsTheFieldsTurnAndTellsTheWindow) {
  GKIWinEditButton* field = Make(0);
  ASSERT_NE(field, nullptr);
  GKSetFocusHotspot(kField, true);
  ASSERT_EQ(GKCapturedHotspot, field);
  Clicks().clear();
  const pf::Wnd edit = field->GetWindow();
  // Sent to the main window with the edit's handle as the sender, this passes through the spy
  // first and then the engine's procedure.
  pf::SendMessage(window, pf::WM_COMMAND, pf::IDOK, static_cast<intptr_t>(edit));
  EXPECT_EQ(GKCapturedHotspot, nullptr);
  EXPECT_EQ(Clicks(), (std::vector<uint32_t>{kField}));
  EXPECT_EQ(EngineNotices(), (std::vector<std::pair<uintptr_t, intptr_t>>{{1, 0}}));
  EXPECT_EQ(pf::GetFocus(), window);
  // Nothing holds the mouse: a second command is not the field's.
  pf::SendMessage(window, pf::WM_COMMAND, pf::IDCANCEL, static_cast<intptr_t>(edit));
  EXPECT_EQ(EngineNotices().size(), 1u);
}

TEST_F(NativeEditTest, LosingTheKeyboardReleasesTheField) {
  GKIWinEditButton* field = Make(0);
  ASSERT_NE(field, nullptr);
  GKSetFocusHotspot(kField, true);
  ASSERT_EQ(GKCapturedHotspot, field);
  Clicks().clear();
  // Focus is moved directly, not through the engine, so the release has to come from the edit's
  // own loss of focus.
  pf::SetFocus(window);
  EXPECT_EQ(GKCapturedHotspot, nullptr);
  EXPECT_EQ(Clicks(), (std::vector<uint32_t>{kField}));
}

TEST_F(NativeEditTest, AReadOnlyFieldIsDisabled) {
  GKIWinEditButton* field = Make(pf::ES_READONLY);
  ASSERT_NE(field, nullptr);
  EXPECT_FALSE(pf::IsWindowEnabled(field->GetWindow()));
  // Typing is tried even with focus requested, to show that the text stays as it was.
  pf::SetFocus(field->GetWindow());
  TypeIn("zz");
  EXPECT_STREQ(buffer, "start");
  field->Enable(true);
  EXPECT_TRUE(pf::IsWindowEnabled(field->GetWindow()));
}

TEST_F(NativeEditTest, TheFieldIsPaintedInItsColoursBeforeAndAfterAFocusLoss) {
  // Green reads the same with red and blue swapped, so the pixel check does not depend on byte
  // order.
  const uint32_t paper = 0x1000000 | 0x00FF00;  // green
  GKIWinEditButton* field = Make(0, 0x1000000 | 0x0000FF, paper);
  ASSERT_NE(field, nullptr);
  const pf::Wnd edit = field->GetWindow();
  const pf::Dc dc = pf::gdi::GetDC(edit);
  ASSERT_NE(dc, 0u);
  const intptr_t first = pf::SendMessage(window, pf::WM_CTLCOLOREDIT, dc, static_cast<intptr_t>(edit));
  EXPECT_NE(first, 0);
  // A focus loss lets the brush go; the next paint has a live one again.
  pf::SendMessage(window, pf::WM_COMMAND, pf::MakeLParam(kField, pf::EN_KILLFOCUS), static_cast<intptr_t>(edit));
  const intptr_t again = pf::SendMessage(window, pf::WM_CTLCOLOREDIT, dc, static_cast<intptr_t>(edit));
  ASSERT_NE(again, 0);
  // A nonzero handle could still be a deleted brush, so filling with it is what shows it is live.
  EXPECT_TRUE(pf::gdi::FillRect(dc, pf::Rect{0, 0, 2, 2}, static_cast<pf::Gdi>(again)));
  pf::gdi::ReleaseDC(edit, dc);
  // The window's pixels: the field green, around it the control's own fill.
  pf::InvalidateRect(edit, nullptr, true);
  Frame();
  pf::Rect r;
  pf::GetWindowRect(edit, r);
  const pf::headless::Image image = pf::headless::Snapshot(window);
  // The point is near the right edge, clear of the short text at the left, so it shows only the
  // background.
  EXPECT_EQ(image.At(r.right - 3, (r.top + r.bottom) / 2), 0x00FF00u);
  // The colours need the drawing buffer, not the text buffer.
  ASSERT_TRUE(GKSetWinEditBuffer(kField, nullptr, 0));
  EXPECT_NE(GKIWinEditButton::HandleParentMessage(window, pf::WM_CTLCOLOREDIT, dc, static_cast<intptr_t>(edit)), 0);
  GKBuffer* drawing = field->buffer;
  field->buffer = nullptr;
  EXPECT_EQ(GKIWinEditButton::HandleParentMessage(window, pf::WM_CTLCOLOREDIT, dc, static_cast<intptr_t>(edit)), 0);
  // The pointer is put back before going on, so the next zero result comes from the colours and
  // not from a missing drawing buffer.
  field->buffer = drawing;
  // Colours of 0 leave the window its own.
  GKSetWinEditColours(kField, 0, 0);
  EXPECT_EQ(GKIWinEditButton::HandleParentMessage(window, pf::WM_CTLCOLOREDIT, dc, static_cast<intptr_t>(edit)), 0);
}

TEST_F(NativeEditTest, StateEightDestroysTheWindowForGood) {
  GKIWinEditButton* field = Make(0);
  ASSERT_NE(field, nullptr);
  const pf::Wnd edit = field->GetWindow();
  EXPECT_EQ(GKTrackHotspot(kField, GK_TRACK_DESTROY), 0u);
  EXPECT_EQ(field->GetWindow(), 0u);
  EXPECT_FALSE(pf::IsWindow(edit));
  // Asks for another draw, giving the control an occasion to make a window again.
  field->redrawCount = 1;
  Frame();
  EXPECT_EQ(field->GetWindow(), 0u);  // made once only
  // The saved record has no trace of it.
  GKInterface* itf = interfaces.back().get();
  {
    // The inner scope ends the file's use before it is loaded again.
    GKBFile out("field.gki", "wb");
    ASSERT_TRUE(itf->Save(&out));
    ASSERT_EQ(out.Close(), 0);
  }
  // Unloaded first so that the lookup by id below can find only the reloaded field.
  itf->Unload();
  GKInterface again;
  ASSERT_NE(again.Load("field.gki", 0), 0u);
  EXPECT_EQ(GKFindButton(kField)->state, 0);
  again.Unload();
}

TEST_F(NativeEditTest, ByIdCallsNeedANativeField) {
  ASSERT_NE(Make(0), nullptr);
  EXPECT_FALSE(GKSetWinEditBuffer(999, buffer, 8));
  EXPECT_EQ(GKGetWinEditText(999), nullptr);
  EXPECT_FALSE(GKSetWinEditColours(999, 1, 2));
  // The call returns the style it replaces: 0 at first, then the 0x40 just set.
  EXPECT_EQ(GKSetWinEditStyle(kField, 0x40), 0u);
  EXPECT_EQ(GKSetWinEditStyle(kField, 0), 0x40u);
  EXPECT_TRUE(GKSetWinEditFont(kField, 0));
  // Without a buffer the window's own text.
  GKSetWinEditBuffer(kField, nullptr, 0);
  pf::SetWindowText(dynamic_cast<GKIWinEditButton*>(GKFindButton(kField))->GetWindow(), "own");
  EXPECT_STREQ(GKGetWinEditText(kField), "own");
}

TEST(ParseNumber, DecimalAndHexadecimal) {
  struct Case {
    const char* text;
    int32_t value;
  };
  // Parsing stops at the first character that is no digit of the base: "12ab" gives 12, and
  // "0x10000FFg" stops at the g. "0XfF" is 15 * 16 + 15 = 255, and a prefix without digits gives
  // 0.
  const Case cases[] = {{nullptr, 0}, {"", 0},      {"42", 42},     {"-7", -7},        {"12ab", 12},
                        {"0x1F", 31}, {"0XfF", 255}, {"0x", 0},     {"0x10000FFg", 0x10000FF}, {"abc", 0}};
  // The null case is named by hand because streaming a null character pointer is undefined.
  for (const Case& c : cases) EXPECT_EQ(GKParseNumber(c.text), c.value) << (c.text ? c.text : "null");
}

}  // namespace
