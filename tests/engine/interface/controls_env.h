// What the tests of the scroll bar, list and edit boxes share: a text control
// of fixed metrics (every character 8 pixels wide, a newline none, lines 10
// high; a character drawn as a filled 6 x 8 cell in the current colour, and
// every string drawn remembered), a buddy that is only a hotspot, and typing
// through the headless keyboard one character a frame.
#pragma once

#include <string>
#include <vector>

#include "engine/graphics/buffer.h"
#include "engine/graphics/textcontrol.h"
#include "engine/interface/scrollbar.h"
#include "tests/engine/interface/ui_env.h"

class CellText : public GKTextControl {
 public:
  static constexpr int32_t kW = 8;
  static constexpr int32_t kH = 10;

  CellText() : GKTextControl(nullptr, 0) {}

  int32_t GetTextWidth(const char* text, int32_t count, bool) override {
    int32_t width = 0;
    for (int32_t i = 0; text && text[i] && (count < 0 || i < count); ++i) width += text[i] == '\n' ? 0 : kW;
    return width;
  }
  int32_t GetTextHeight(const char*, int32_t) override { return kH; }
  void DrawString(const char* text, int32_t x, int32_t y, int32_t count) override {
    GKBuffer* b = GKGetCurrentBuffer();
    if (!b || !text) return;
    std::string s;
    for (int32_t i = 0; text[i] && (count <= 0 || i < count); ++i) s += text[i];
    drawn.push_back({s, x, y});
    const uint32_t wasFilled = b->SetFlags(GK_FILLED);
    for (size_t i = 0; i < s.size(); ++i)
      if (static_cast<uint8_t>(s[i]) > ' ') b->DrawRect(GKRect(x + kW * static_cast<int32_t>(i), y + 1, 6, 8));
    if (!wasFilled) b->ClearFlags(GK_FILLED);
  }
  uintptr_t MeasureKey() const override { return 0xCE11; }

  struct Drawn {
    std::string text;
    int32_t x, y;
  };
  std::vector<Drawn> drawn;
};

// A scroll bar's buddy that is nothing else: position, maximum and page as the
// test sets them, the bar's requests recorded.
class TestBuddy : public GKHotspot, public GKIScrollBarBuddy {
 public:
  int32_t ScrollTo(int32_t p) override {
    scrolledTo.push_back(p);
    position = p < 0 ? 0 : p > maximum ? maximum : p;
    return position;
  }
  int32_t GetScrollPos() override { return position; }
  int32_t GetScrollMax() override { return maximum; }
  int32_t GetPageSize() override { return page; }
  void ResizeForBar(int32_t dw, int32_t dh) override { resizes.push_back({dw, dh}); }

  int32_t position = 0, maximum = 0, page = 0;
  std::vector<int32_t> scrolledTo;
  std::vector<std::pair<int32_t, int32_t>> resizes;
};

class ControlsTest : public InterfaceUiTest {
 protected:
  // Writes and loads an interface of these controls over that animation.
  GKInterface* Make(const fixture::GkaAnim& anim, std::vector<gk_tools::GkiControl> controls,
                    std::vector<int16_t> sounds = {0, 0, 0, 0}) {
    if (!PutGka("controls.gka", anim)) return nullptr;
    gk_tools::GkiFile f;
    f.animName = "controls.gka";
    f.defaultSounds = std::move(sounds);
    f.controls = std::move(controls);
    const std::string name = "controls" + std::to_string(++made_) + ".gki";
    return Load(name, f);
  }

  // One character typed in its own frame (the key of a letter or digit
  // carries it; anything else comes as text alone).
  void Type(const std::string& text) {
    for (char c : text) {
      const uint8_t u = static_cast<uint8_t>(c);
      const char one[2] = {c, 0};
      int vk = 0;
      if (u >= 'a' && u <= 'z') vk = u - 'a' + 'A';
      else if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')) vk = u;
      else if (u == ' ') vk = pf::VK_SPACE;
      if (vk) pf::headless::Type(vk, one); else pf::headless::Text(one);
      Frame();
    }
  }
  // A key pressed and let go in one frame, with modifiers held around it.
  void Stroke(int vk, bool ctrl = false, bool shift = false) {
    if (ctrl) pf::headless::Key(pf::VK_LCONTROL, true);
    if (shift) pf::headless::Key(pf::VK_LSHIFT, true);
    Key(vk);
    Frame();
    if (ctrl) pf::headless::Key(pf::VK_LCONTROL, false);
    if (shift) pf::headless::Key(pf::VK_LSHIFT, false);
    if (ctrl || shift) Frame();
  }
  void ClickAt(int32_t x, int32_t y) {
    MoveTo(x, y);
    Frame();
    Click();
    Frame();
  }
  std::vector<int32_t>& Played() { return sounds->played; }

 private:
  int32_t made_ = 0;
};
