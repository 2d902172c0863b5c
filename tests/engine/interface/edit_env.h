// Edit and text boxes on screen: a box at (100, 100), 200 x 30 with margins of
// 5 (its text in (105, 105, 190, 20): 23 characters of the cell font on a
// line, two lines high), colours by palette index, and a scroll bar beside it.
#pragma once

#include <string>
#include <vector>

#include "engine/interface/editbox.h"
#include "pf/clipboard.h"
#include "tests/engine/interface/controls_env.h"

constexpr uint32_t kEdit = 20, kEditBar = 21, kOtherEdit = 22;
constexpr int32_t kEditThird = 3900, kEditHover = 3910, kEditPress = 3911, kEditRelease = 3912;
// Colours: text, background, selected text, selection, caret.
constexpr uint32_t kInk = 1, kPaper = 2, kSelectedInk = 3, kSelection = 4, kCaret = 5;

inline gk_tools::GkiControl EditControl(uint32_t id, uint32_t style, const std::string& text = "",
                                        uint32_t maxLength = 0xFFFFFFFF, int16_t y = 100, uint16_t type = 11) {
  gk_tools::GkiControl c = interface_fixture::SizedControl(type, id, 100, y, 200, 30, 1, 0x80);
  gk_tools::GkiEdit e;
  e.style = style;
  e.maxLength = maxLength;
  e.left = e.top = e.right = e.bottom = 5;
  e.password = '*';
  e.colours[0] = kInk;
  e.colours[1] = kPaper;
  e.colours[2] = kSelectedInk;
  e.colours[3] = kSelection;
  e.colours[4] = kCaret;
  e.colours[5] = 0;
  e.text = text;
  c.extension = gk_tools::GkiEditExtension(e);
  return c;
}

// A bar right of the box, at (300, 100), 10 x 30, without images.
inline gk_tools::GkiControl EditBar(uint32_t style) {
  gk_tools::GkiControl c = interface_fixture::SizedControl(10, kEditBar, 300, 100, 10, 30, 0, 0);
  const uint32_t parts[4] = {0, 0, 0, 0};
  c.extension = gk_tools::GkiScrollBarExtension(style, kEdit, 4, 1, parts);
  return c;
}

class EditTest : public ControlsTest {
 protected:
  // The boxes get the cell font; the pointer waits away from them.
  GKIEditButton* Make(std::vector<gk_tools::GkiControl> controls) {
    if (!ControlsTest::Make(interface_fixture::RectAnim({{1, 1, 4, 4}}), std::move(controls),
                            {kEditThird, kEditHover, kEditPress, kEditRelease}))
      return nullptr;
    for (uint32_t id : {kEdit, kOtherEdit})
      if (GKIEditButton* e = GKFindEditButton(id)) e->SetFont(&cells, nullptr);
    GKIEditButton* box = GKFindEditButton(kEdit);
    if (box) Record(box->group);
    MoveTo(600, 400);
    Frame();
    return box;
  }
  GKIEditButton* Box() { return GKFindEditButton(kEdit); }
  // A click at character position i of the first line (its left part).
  void ClickChar(int32_t i, int32_t line = 0) { ClickAt(105 + 8 * i + 1, 106 + 10 * line); }
  std::string Text(uint32_t id = kEdit) { return GKFindEditButton(id)->GetText(); }
  int32_t Caret(uint32_t id = kEdit) { return GKFindEditButton(id)->GetCaret(); }
  int32_t SelStart(uint32_t id = kEdit) {
    int32_t start = 0;
    GKFindEditButton(id)->GetSelection(&start, nullptr);
    return start;
  }
  static std::string ClipboardText() {
    std::vector<uint8_t> bytes;
    if (!pf::clip::Open(0)) return "<closed>";
    const bool got = pf::clip::GetData(pf::clip::TextFormat, bytes);
    pf::clip::Close();
    return got ? std::string(bytes.begin(), bytes.end()) : "<none>";
  }
  static void SetClipboardText(const std::string& text) {
    pf::clip::Open(0);
    pf::clip::Empty();
    pf::clip::SetData(pf::clip::TextFormat, std::vector<uint8_t>(text.begin(), text.end()));
    pf::clip::Close();
  }

  CellText cells;
};
