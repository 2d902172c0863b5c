/*
 * Paints panel frames, panel backgrounds, pill buttons and text in code. The panel and button
 * functions each build a new Canvas and return it, while DrawLabel blends glyphs into a canvas the
 * caller supplies, so whatever lies under a label must be drawn first. Shapes go down back to
 * front, so the order of the DrawShape calls decides what covers what.
 */
#include "tools/builder/look.h"

#include <cmath>

#include "engine/graphics/font.h"

namespace builder {

namespace {

Paint Flat(const Json& v, float alpha = 1) {
  Paint p;
  p.kind = Paint::kFlat;
  p.from = ToRgba(ParseColour(v), alpha);
  return p;
}

Paint FlatRgba(const Rgba& c) {
  Paint p;
  p.kind = Paint::kFlat;
  p.from = c;
  return p;
}

// y0 and y1 are canvas coordinates, not offsets within the shape, so a caller that moves a shape
// must move them too.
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

}  // namespace

Canvas DrawPanelFrame(const Json& v, int w, int h, float bl, float bt, float br, float bb) {
  v.AllowKeys({"band", "light", "dark", "rivet", "rivetDark", "shadow"});
  Canvas c(w, h);
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  auto inner = MakeRect(bl, bt, fw - bl - br, fh - bt - bb, 6);
  // The shadow reaches fw - 1 and fh, the band fw - 2 and fh - 2, so a sliver shows at the right
  // and bottom. Cutting out inner keeps the opening clear.
  DrawShape(c, Drawn{MakeDifference(MakeRect(4, 5, fw - 5, fh - 5, 14), inner), Flat(v.Get("shadow"), 0.45f), {}, 1, false});
  DrawShape(c, Drawn{MakeDifference(MakeRect(2, 2, fw - 4, fh - 4, 14), inner), Flat(v.Get("band")), Flat(v.Get("dark")),
                     1.5f, false});
  // Bevels: a light line just inside the outer edge, a dark one along the inner edge.
  DrawShape(c, Drawn{MakeDifference(MakeRect(4, 4, fw - 8, fh - 8, 12), MakeRect(6, 6, fw - 12, fh - 12, 10)),
                     Flat(v.Get("light")), {}, 1, false});
  DrawShape(c, Drawn{MakeDifference(MakeRect(bl - 3, bt - 3, fw - bl - br + 6, fh - bt - bb + 6, 8), inner),
                     Flat(v.Get("dark")), {}, 1, false});
  // The band starts 2 in from the canvas edge, so its middle is (2 + bl) / 2: with bl = 20 the
  // left rivets sit at x = 11.
  const float rx[2] = {bl / 2 + 1, fw - br / 2 - 1}, ry[2] = {bt / 2 + 1, fh - bb / 2 - 1};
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

Canvas DrawPanelFill(const Json& v, int w, int h) {
  v.AllowKeys({"top", "bottom", "grid", "gridStep", "size"});
  const int step = static_cast<int>(v.GetInt("gridStep", 4, 256));
  const Rgba top = ToRgba(ParseColour(v.Get("top"))), bottom = ToRgba(ParseColour(v.Get("bottom")));
  const Rgba grid = ToRgba(ParseColour(v.Get("grid")));
  Canvas c(w, h);
  for (int y = 0; y < h; ++y) {
    // A one-row fill would divide by zero here, so it takes the top colour.
    const float t = h > 1 ? static_cast<float>(y) / static_cast<float>(h - 1) : 0;
    const Rgba row{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t, 1};
    for (int x = 0; x < w; ++x) {
      Rgba p = row;
      // Lines fall on the last row and column of a cell: a step of 16 rules 15, 31, 47. A crossing
      // is mixed once, so it looks no stronger than the lines.
      if (y % step == step - 1 || x % step == step - 1)
        p = Rgba{(p.r + grid.r) / 2, (p.g + grid.g) / 2, (p.b + grid.b) / 2, 1};
      c.At(x, y) = p;
    }
  }
  return c;
}

// State 2 is drawn just like state 0, so a highlight has to come from the colours passed in.
Canvas DrawPillButton(const Json& colours, const Json& outline, int state, int w, int h) {
  Canvas c(w, h);
  const float fw = static_cast<float>(w), body = static_cast<float>(h) - 15;
  const float dy = state == 1 ? 2.0f : 0.0f;  // pressed: the body sinks
  const float r = body / 2;
  // The top is 9 in both states (7 + 0 + 2 or 7 + 2 + 0), so the shadow stays put while the body
  // sinks from 4 to 6 towards it.
  DrawShape(c, Drawn{MakeRect(3, 7 + dy + (state == 1 ? 0 : 2), fw - 6, body, r),
                     FlatRgba(Rgba{0, 0, 0, state == 1 ? 0.2f : 0.35f}), {}, 1, false});
  DrawShape(c, Drawn{MakeRect(2, 4 + dy, fw - 4, body, r), Vertical(colours, 4 + dy, 4 + dy + body), Flat(outline), 1.5f,
                     false});
  // A soft highlight along the top of the body.
  DrawShape(c, Drawn{MakeRect(r * 0.6f, 7 + dy, fw - 1.2f * r, body * 0.23f, body * 0.12f),
                     FlatRgba(Rgba{1, 1, 1, state == 1 ? 0.15f : 0.4f}), {}, 1, false});
  return c;
}

void DrawLabel(Canvas& canvas, const GKFont& font, const std::string& text, float cx, float cy, const Rgba& colour) {
  const int width = font.GetTextWidth(text.c_str(), -1, false);
  int x = static_cast<int>(std::lround(cx - static_cast<float>(width) / 2));
  const int y = static_cast<int>(std::lround(cy - static_cast<float>(font.GetHeight()) / 2));
  const bool coverage = font.IsAntiAliased();
  for (unsigned char code : text) {
    const GKFontGlyph& g = font.GetGlyph(code);
    for (int row = 0; row < g.height; ++row)
      for (int col = 0; col < g.width; ++col) {
        float a;
        if (coverage) {
          a = font.GetBytes()[g.bitsOffset + static_cast<size_t>(row) * g.width + col] / 255.0f;
        } else {
          // Rows are padded to whole 32-bit words with the leftmost pixel in the highest bit. A
          // glyph 40 wide takes 2 words a row, and column 35 is bit 28 of the second.
          const uint32_t word = font.GetWords()[g.bitsOffset + static_cast<size_t>(row) * ((g.width + 31) / 32) + col / 32];
          a = (word >> (31 - col % 32)) & 1 ? 1.0f : 0.0f;
        }
        if (a > 0) canvas.Blend(x + g.xOffset + col, y + g.yOffset + row, colour, a);
      }
    x += g.advance;
  }
}

}  // namespace builder
