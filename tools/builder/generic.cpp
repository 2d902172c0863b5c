// The message dialog's pictures: "Generic.gkb" (cells 0-7 the panel frame,
// 8-16 the first button and 17-25 the second, three pieces per state) and
// "GenericFill.gkb" (cell 0, the panel's background).
#include <cmath>
#include <filesystem>

#include "engine/graphics/bitmaptable.h"
#include "tools/builder/art.h"
#include "tools/builder/builder.h"
#include "tools/builder/pictures.h"

namespace builder {

namespace {

// The dialog's frame margins (left, top, right, bottom) and button height.
constexpr int kLeft = 40, kTop = 51, kRight = 43, kBottom = 56;
constexpr int kEdge = 16;  // length of the tiled edge pieces
constexpr int kButtonHeight = 45, kButtonEnd = 24, kButtonMiddle = 8;

Paint Flat(const Json& v) {
  Paint p;
  p.kind = Paint::kFlat;
  p.from = ToRgba(ParseColour(v));
  return p;
}

Paint Vertical(const Json& pair, float y0, float y1) {
  const auto& items = pair.Items();
  if (items.size() != 2) pair.Fail("two colours, top and bottom, are needed here");
  Paint p;
  p.kind = Paint::kLinear;
  p.from = ToRgba(ParseColour(items[0]));
  p.to = ToRgba(ParseColour(items[1]));
  p.x0 = p.x1 = 0;
  p.y0 = y0;
  p.y1 = y1;
  return p;
}

// The frame drawn once on a panel whose centre is one edge piece long; the
// pieces are cut from it, so every straight stretch tiles.
Canvas DrawPanel(const Json& v) {
  v.AllowKeys({"band", "light", "dark", "rivet", "rivetDark", "shadow"});
  const int w = kLeft + kEdge + kRight, h = kTop + kEdge + kBottom;
  Canvas c(w, h);
  // The band covers two thirds of each margin and a little more, so the
  // background the dialog draws under it never shows at its edge.
  const float bl = kLeft * 2 / 3 + 5, bt = kTop * 2 / 3 + 5, br = kRight * 2 / 3 + 5, bb = kBottom * 2 / 3 + 5;
  auto outer = MakeRect(2, 2, w - 4, h - 4, 14);
  auto inner = MakeRect(bl, bt, w - bl - br, h - bt - bb, 6);
  Drawn shadow{MakeDifference(MakeRect(4, 5, w - 5, h - 5, 14), inner), Flat(v.Get("shadow")), {}, 1, false};
  shadow.fill.from.a = 0.45f;
  DrawShape(c, shadow);
  DrawShape(c, Drawn{MakeDifference(outer, inner), Flat(v.Get("band")), Flat(v.Get("dark")), 1.5f, false});
  // Bevels: a light line just inside the outer edge, a dark one along the inner edge.
  DrawShape(c, Drawn{MakeDifference(MakeRect(4, 4, w - 8, h - 8, 12), MakeRect(6, 6, w - 12, h - 12, 10)),
                     Flat(v.Get("light")), {}, 1, false});
  DrawShape(c, Drawn{MakeDifference(MakeRect(bl - 3, bt - 3, w - bl - br + 6, h - bt - bb + 6, 8), inner),
                     Flat(v.Get("dark")), {}, 1, false});
  // A rivet in each corner piece.
  const float rx[2] = {bl / 2 + 1, w - br / 2 - 1}, ry[2] = {bt / 2 + 1, h - bb / 2 - 1};
  for (float x : rx)
    for (float y : ry) {
      Paint p;
      p.kind = Paint::kRadial;
      p.from = ToRgba(ParseColour(v.Get("rivet")));
      p.to = ToRgba(ParseColour(v.Get("rivetDark")));
      p.x0 = x - 1.5f;
      p.y0 = y - 1.5f;
      p.x1 = 5;
      DrawShape(c, Drawn{MakeEllipse(x, y, 4, 4), p, Flat(v.Get("dark")), 1, false});
    }
  return c;
}

// One button state: left end, tiled middle, right end.
Canvas DrawButton(const Json& colours, const Json& outline, int state) {
  const int w = 2 * kButtonEnd + kButtonMiddle;
  Canvas c(w, kButtonHeight);
  const float dy = state == 1 ? 2.0f : 0.0f;  // pressed: the body sinks
  Paint shadow;
  shadow.kind = Paint::kFlat;
  shadow.from = Rgba{0, 0, 0, state == 1 ? 0.2f : 0.35f};
  DrawShape(c, Drawn{MakeRect(3, 7 + dy + (state == 1 ? 0 : 2), w - 6, 30, 15), shadow, {}, 1, false});
  DrawShape(c, Drawn{MakeRect(2, 4 + dy, w - 4, 30, 15), Vertical(colours, 4 + dy, 34 + dy), Flat(outline), 1.5f, false});
  // A soft highlight along the top of the body.
  Paint shine;
  shine.kind = Paint::kFlat;
  shine.from = Rgba{1, 1, 1, state == 1 ? 0.15f : 0.4f};
  DrawShape(c, Drawn{MakeRect(9, 7 + dy, w - 18, 7, 3.5f), shine, {}, 1, false});
  return c;
}

Canvas Cut(const Canvas& from, int x, int y, int w, int h) {
  Canvas c(w, h);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) c.At(i, j) = from.At(x + i, y + j);
  return c;
}

// The background: a soft vertical gradient with faint ruled lines.
Canvas DrawFill(const Json& v) {
  v.AllowKeys({"top", "bottom", "grid", "gridStep", "size"});
  const auto& size = v.Get("size").Items();
  if (size.size() != 2) v.Get("size").Fail("a size is [width, height]");
  const int w = static_cast<int>(size[0].Int(16, 1024)), h = static_cast<int>(size[1].Int(16, 1024));
  const int step = static_cast<int>(v.GetInt("gridStep", 4, 256));
  const Rgba top = ToRgba(ParseColour(v.Get("top"))), bottom = ToRgba(ParseColour(v.Get("bottom")));
  const Rgba grid = ToRgba(ParseColour(v.Get("grid")));
  Canvas c(w, h);
  for (int y = 0; y < h; ++y) {
    const float t = static_cast<float>(y) / static_cast<float>(h - 1);
    const Rgba row{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t, 1};
    for (int x = 0; x < w; ++x) {
      Rgba p = row;
      if (y % step == step - 1 || x % step == step - 1) p = Rgba{(p.r + grid.r) / 2, (p.g + grid.g) / 2, (p.b + grid.b) / 2, 1};
      c.At(x, y) = p;
    }
  }
  return c;
}

}  // namespace

void BuildGeneric(const std::string& data, DataSet& set) {
  const std::string path = (std::filesystem::path(data) / "generic" / "Generic.json").string();
  auto doc = JsonDocument::Load(path);
  const Json& root = doc->Root();
  root.AllowKeys({"panel", "fill", "buttons"});

  std::vector<Canvas> cells;
  const Canvas panel = DrawPanel(root.Get("panel"));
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
      const Canvas c = DrawButton(b.Get(s), b.Get("outline"), state++);
      cells.push_back(Cut(c, 0, 0, kButtonEnd, kButtonHeight));
      cells.push_back(Cut(c, kButtonEnd, 0, kButtonMiddle, kButtonHeight));
      cells.push_back(Cut(c, kButtonEnd + kButtonMiddle, 0, kButtonEnd, kButtonHeight));
    }
  }
  AddTable(set, "Generic.gkb", cells, false);
  AddTable(set, "GenericFill.gkb", {DrawFill(root.Get("fill"))}, false);
}

}  // namespace builder
