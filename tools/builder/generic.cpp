// The message dialog's pictures: "Generic.gkb" (cells 0-7 the panel frame,
// 8-16 the first button and 17-25 the second, three pieces per state) and
// "GenericFill.gkb" (cell 0, the panel's background).
#include <cmath>
#include <filesystem>

#include "engine/graphics/bitmaptable.h"
#include "tools/builder/art.h"
#include "tools/builder/builder.h"
#include "tools/builder/look.h"
#include "tools/builder/pictures.h"

namespace builder {

namespace {

// The dialog's frame margins (left, top, right, bottom) and button height.
constexpr int kLeft = 40, kTop = 51, kRight = 43, kBottom = 56;
constexpr int kEdge = 16;  // length of the tiled edge pieces
constexpr int kButtonHeight = 45, kButtonEnd = 24, kButtonMiddle = 8;

Canvas Cut(const Canvas& from, int x, int y, int w, int h) {
  Canvas c(w, h);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) c.At(i, j) = from.At(x + i, y + j);
  return c;
}

}  // namespace

void BuildGeneric(const std::string& data, DataSet& set) {
  const std::string path = (std::filesystem::path(data) / "generic" / "Generic.json").string();
  auto doc = JsonDocument::Load(path);
  const Json& root = doc->Root();
  root.AllowKeys({"panel", "fill", "buttons"});

  std::vector<Canvas> cells;
  // The frame drawn once on a panel whose centre is one edge piece long; the
  // pieces are cut from it, so every straight stretch tiles. Its band covers
  // two thirds of each margin and a little more, so the background the
  // dialog draws under it never shows at its edge.
  const Canvas panel = DrawPanelFrame(root.Get("panel"), kLeft + kEdge + kRight, kTop + kEdge + kBottom,
                                      kLeft * 2 / 3 + 5, kTop * 2 / 3 + 5, kRight * 2 / 3 + 5, kBottom * 2 / 3 + 5);
  const int cx[3] = {0, kLeft, kLeft + kEdge}, cw[3] = {kLeft, kEdge, kRight};
  const int cy[3] = {0, kTop, kTop + kEdge}, ch[3] = {kTop, kEdge, kBottom};
  // Corners 0, 2, 5, 7 and edges 1, 3, 4, 6: the grid without its centre.
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col)
      if (row != 1 || col != 1) cells.push_back(Cut(panel, cx[col], cy[row], cw[col], ch[row]));

  const Json& buttons = root.Get("buttons");
  buttons.AllowKeys({"first", "second"});
  for (const char* which : {"first", "second"}) {
    const Json& b = buttons.Get(which);
    b.AllowKeys({"up", "down", "third", "outline"});
    int state = 0;
    for (const char* s : {"up", "down", "third"}) {
      const Canvas c = DrawPillButton(b.Get(s), b.Get("outline"), state++, 2 * kButtonEnd + kButtonMiddle, kButtonHeight);
      cells.push_back(Cut(c, 0, 0, kButtonEnd, kButtonHeight));
      cells.push_back(Cut(c, kButtonEnd, 0, kButtonMiddle, kButtonHeight));
      cells.push_back(Cut(c, kButtonEnd + kButtonMiddle, 0, kButtonEnd, kButtonHeight));
    }
  }
  AddTable(set, "Generic.gkb", cells, false);
  const Json& fill = root.Get("fill");
  const auto& size = fill.Get("size").Items();
  if (size.size() != 2) fill.Get("size").Fail("a size is [width, height]");
  AddTable(set, "GenericFill.gkb",
           {DrawPanelFill(fill, static_cast<int>(size[0].Int(16, 1024)), static_cast<int>(size[1].Int(16, 1024)))}, false);
}

}  // namespace builder
