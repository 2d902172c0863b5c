/*
 * Turns JSON shape descriptions into pixels. ReadPicture parses a picture into a list of Drawn
 * items, each a Shape with its paints, and Render draws them in list order onto a transparent
 * Canvas, so later shapes cover earlier ones. DrawShape turns a shape's signed distances into
 * coverage, Paint::At gives the colour, and Canvas::Blend composites the two. Cell555 and
 * SpritePixels then reduce the float canvas to 16-bit colour. The readers rely on Json::Fail not
 * returning: they use the checked values straight after it.
 */
#include "tools/builder/art.h"

#include <algorithm>
#include <cmath>

#include "engine/graphics/color.h"

namespace builder {

namespace {

constexpr float kPi = 3.14159265358979f;

// Rounds to the nearest step instead of truncating: 0.5 becomes 127.5 and so 128.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

Rgba Mix(const Rgba& a, const Rgba& b, float t) {
  // The clamp makes a gradient hold its end colours before its start and past its end.
  t = std::clamp(t, 0.0f, 1.0f);
  return Rgba{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

class RectShape : public Shape {
 public:
  // The radius is capped at half the shorter side, so the inner box in Distance never shrinks
  // below nothing: a 10 x 4 box with radius 5 gets radius 2.
  RectShape(float x, float y, float w, float h, float r) : x_(x), y_(y), w_(w), h_(h), r_(std::min({r, w / 2, h / 2})) {}
  float Distance(float px, float py) const override {
    // Rounded box: distance to the inner box shrunk by the radius, less it.
    const float cx = x_ + w_ / 2, cy = y_ + h_ / 2;
    // For a 10 x 10 box at the origin with radius 2, the point (12, 5) gives qx = 4 and qy = -3,
    // so the result is 4 + 0 - 2 = 2 outside. The centre gives -3 for both, so 0 - 3 - 2 = -5, the
    // depth to the nearest side.
    const float qx = std::fabs(px - cx) - (w_ / 2 - r_), qy = std::fabs(py - cy) - (h_ / 2 - r_);
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r_;
  }
  void Bounds(float& x0, float& y0, float& x1, float& y1) const override {
    x0 = x_;
    y0 = y_;
    x1 = x_ + w_;
    y1 = y_ + h_;
  }

 private:
  float x_, y_, w_, h_, r_;
};

class EllipseShape : public Shape {
 public:
  EllipseShape(float cx, float cy, float rx, float ry) : cx_(cx), cy_(cy), rx_(rx), ry_(ry) {}
  float Distance(float px, float py) const override {
    // Close enough for the small ellipses of the artwork: the normalised
    // radius scaled by the smaller half-axis.
    const float dx = (px - cx_) / rx_, dy = (py - cy_) / ry_;
    // Exact for a circle. Otherwise it can only understate the distance: with half-axes 10 and 2,
    // a point 10 beyond the long end gives 2. DrawShape's shortcut therefore never skips an edge
    // pixel; it just samples more of them. Both half-axes must be non-zero, which ReadDrawn
    // ensures.
    return (std::sqrt(dx * dx + dy * dy) - 1.0f) * std::min(rx_, ry_);
  }
  void Bounds(float& x0, float& y0, float& x1, float& y1) const override {
    x0 = cx_ - rx_;
    y0 = cy_ - ry_;
    x1 = cx_ + rx_;
    y1 = cy_ + ry_;
  }

 private:
  float cx_, cy_, rx_, ry_;
};

float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
  const float vx = bx - ax, vy = by - ay;
  const float len = vx * vx + vy * vy;
  // Projects the point on the segment; len is the squared length, so t runs 0..1 between the ends.
  // The clamp below makes points beyond an end measure to that end, and a segment of no length is
  // treated as a single point.
  float t = len > 0 ? ((px - ax) * vx + (py - ay) * vy) / len : 0;
  t = std::clamp(t, 0.0f, 1.0f);
  const float dx = px - (ax + t * vx), dy = py - (ay + t * vy);
  return std::sqrt(dx * dx + dy * dy);
}

class PolygonShape : public Shape {
 public:
  explicit PolygonShape(std::vector<std::pair<float, float>> p) : p_(std::move(p)) {}
  float Distance(float px, float py) const override {
    float d = 1e9f;
    bool inside = false;
    const size_t n = p_.size();
    // j trails i by one and starts at the last point, so the first edge tested is the one that
    // closes the outline.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
      const auto [xi, yi] = p_[i];
      const auto [xj, yj] = p_[j];
      d = std::min(d, SegmentDistance(px, py, xj, yj, xi, yi));
      // Even-odd test: each edge crossed by a ray to the right flips the side, so areas a polygon
      // covers twice become holes. The first condition also keeps horizontal edges from dividing
      // by zero, and counts a corner shared by two edges once when the ray passes through it.
      if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside ? -d : d;
  }
  void Bounds(float& x0, float& y0, float& x1, float& y1) const override {
    // The box starts inside out, so the first point sets all four sides.
    x0 = y0 = 1e9f;
    x1 = y1 = -1e9f;
    for (const auto& [x, y] : p_) {
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
  }

 private:
  std::vector<std::pair<float, float>> p_;
};

class LineShape : public Shape {
 public:
  LineShape(float x1, float y1, float x2, float y2, float w) : x1_(x1), y1_(y1), x2_(x2), y2_(y2), w_(w) {}
  float Distance(float px, float py) const override {
    // Taking half the width off the distance to the segment gives the stroke round ends that reach
    // w_ / 2 past its end points.
    return SegmentDistance(px, py, x1_, y1_, x2_, y2_) - w_ / 2;
  }
  void Bounds(float& x0, float& y0, float& x1, float& y1) const override {
    x0 = std::min(x1_, x2_) - w_;
    y0 = std::min(y1_, y2_) - w_;
    x1 = std::max(x1_, x2_) + w_;
    y1 = std::max(y1_, y2_) + w_;
  }

 private:
  float x1_, y1_, x2_, y2_, w_;
};

class TransformedShape : public Shape {
 public:
  TransformedShape(std::shared_ptr<Shape> s, float degrees, float cx, float cy, float dx, float dy)
      : s_(std::move(s)), cx_(cx), cy_(cy), dx_(dx), dy_(dy) {
    const float a = degrees * kPi / 180.0f;
    // Worked out once here because Distance runs up to 17 times a pixel.
    c_ = std::cos(a);
    n_ = std::sin(a);
  }
  float Distance(float px, float py) const override {
    // Back to the shape's own coordinates: undo the move, then the turn.
    const float x = px - dx_ - cx_, y = py - dy_ - cy_;
    // The inverse turn. At 90 degrees around the origin the point (0, 1) looks up the shape at (1,
    // 0), so the shape's right side ends up below: with y growing downwards, positive degrees turn
    // clockwise. A turn and a move keep lengths, so the distance needs no scaling.
    return s_->Distance(cx_ + x * c_ + y * n_, cy_ - x * n_ + y * c_);
  }
  void Bounds(float& x0, float& y0, float& x1, float& y1) const override {
    float a0, b0, a1, b1;
    s_->Bounds(a0, b0, a1, b1);
    // The turned box's corners, bounded again.
    x0 = y0 = 1e9f;
    x1 = y1 = -1e9f;
    // This goes the forward way, turn first and then move, the reverse of Distance. The result may
    // be larger than the shape needs, which only costs DrawShape some empty pixels.
    for (float x : {a0, a1})
      for (float y : {b0, b1}) {
        const float rx = cx_ + (x - cx_) * c_ - (y - cy_) * n_ + dx_;
        const float ry = cy_ + (x - cx_) * n_ + (y - cy_) * c_ + dy_;
        x0 = std::min(x0, rx);
        y0 = std::min(y0, ry);
        x1 = std::max(x1, rx);
        y1 = std::max(y1, ry);
      }
  }

 private:
  std::shared_ptr<Shape> s_;
  float cx_, cy_, dx_, dy_, c_ = 1, n_ = 0;
};

class DifferenceShape : public Shape {
 public:
  DifferenceShape(std::shared_ptr<Shape> a, std::shared_ptr<Shape> b) : a_(std::move(a)), b_(std::move(b)) {}
  // Inside means inside a and outside b. A point 3 deep in a and 1 deep in b gives max(-3, 1) = 1,
  // so it is outside, and an outline also follows the edge of the cut.
  float Distance(float px, float py) const override { return std::max(a_->Distance(px, py), -b_->Distance(px, py)); }
  // Cutting b away can't enlarge a, so the bounds of a are enough.
  void Bounds(float& x0, float& y0, float& x1, float& y1) const override { a_->Bounds(x0, y0, x1, y1); }

 private:
  std::shared_ptr<Shape> a_, b_;
};

}  // namespace

Canvas::Canvas(int width, int height) : w_(width), h_(height), px_(static_cast<size_t>(width) * height) {}

void Canvas::Blend(int x, int y, const Rgba& src, float coverage) {
  // Pixels off the canvas are dropped, so callers may draw or paste across the edges.
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  const float sa = std::clamp(src.a * coverage, 0.0f, 1.0f);
  if (sa <= 0) return;
  Rgba& d = At(x, y);
  // Colours are stored unmultiplied, so each is weighted by its alpha and the sum divided by the
  // new alpha. Half-covered white over opaque black gives 0.5 grey with alpha 1; over an empty
  // pixel it stays white with alpha 0.5, so soft edges don't darken.
  const float oa = sa + d.a * (1 - sa);
  if (oa <= 0) return;
  d.r = (src.r * sa + d.r * d.a * (1 - sa)) / oa;
  d.g = (src.g * sa + d.g * d.a * (1 - sa)) / oa;
  d.b = (src.b * sa + d.b * d.a * (1 - sa)) / oa;
  d.a = oa;
}

void Canvas::Paste(const Canvas& other, int x, int y) {
  for (int j = 0; j < other.h_; ++j)
    for (int i = 0; i < other.w_; ++i) Blend(x + i, y + j, other.At(i, j), 1);
}

std::string Canvas::Cell555() const {
  // A width of 3 takes 6 bytes and is rounded up to 8; the padding stays zero from the string's
  // initial fill.
  const int stride = (w_ * 2 + 3) & ~3;
  std::string out(static_cast<size_t>(stride) * h_, '\0');
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      const Rgba& p = At(x, y);
      uint16_t v = 0;
      if (p.a >= 0.5f) {
        v = GKPack555(Byte(p.r), Byte(p.g), Byte(p.b));
        // 0 is the transparent mark, so an opaque pixel that packs to it is moved up by one step
        // in each of the three 5-bit channels.
        if (v == 0) v = 0x0421;
      }
      // Low byte first, written byte by byte so the host's byte order doesn't matter.
      out[static_cast<size_t>(y) * stride + 2 * x] = static_cast<char>(v & 0xFF);
      out[static_cast<size_t>(y) * stride + 2 * x + 1] = static_cast<char>(v >> 8);
    }
  return out;
}

std::vector<Canvas::SpritePixel> Canvas::SpritePixels() const {
  std::vector<SpritePixel> out;
  out.reserve(px_.size());
  for (const Rgba& p : px_) {
    const uint8_t a = Byte(p.a);
    // A pixel whose alpha rounds to 0 gets colour 0 whatever it held. Black needs no lifting here,
    // since transparency is carried by the alpha.
    out.push_back(SpritePixel{a ? GKPack555(Byte(p.r), Byte(p.g), Byte(p.b)) : uint16_t{0}, a});
  }
  return out;
}

Rgba Paint::At(float x, float y) const {
  switch (kind) {
    case kNone:
      return Rgba{};
    case kFlat:
      return from;
    case kLinear: {
      const float vx = x1 - x0, vy = y1 - y0;
      const float len = vx * vx + vy * vy;
      // The position along the gradient line: from (0, 0) to (10, 0), x = 2.5 gives a quarter of
      // the way whatever y is. A line of no length gives the from colour.
      return Mix(from, to, len > 0 ? ((x - x0) * vx + (y - y0) * vy) / len : 0);
    }
    case kRadial: {
      const float dx = x - x0, dy = y - y0;
      return Mix(from, to, x1 > 0 ? std::sqrt(dx * dx + dy * dy) / x1 : 0);
    }
  }
  return Rgba{};
}

void DrawShape(Canvas& canvas, const Drawn& d) {
  float bx0, by0, bx1, by1;
  d.shape->Bounds(bx0, by0, bx1, by1);
  // One pixel of margin on each side, then cut to the canvas. A shape wholly off the canvas leaves
  // an empty range, and the loops don't run.
  const int x0 = std::max(0, static_cast<int>(std::floor(bx0)) - 1);
  const int y0 = std::max(0, static_cast<int>(std::floor(by0)) - 1);
  const int x1 = std::min(canvas.Width() - 1, static_cast<int>(std::ceil(bx1)) + 1);
  const int y1 = std::min(canvas.Height() - 1, static_cast<int>(std::ceil(by1)) + 1);
  constexpr int kSamples = 4;
  constexpr float kHalfDiagonal = 0.75f;  // a little more than a pixel's, for the approximate distances
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      int inFill = 0, inLine = 0;
      // Far from every edge the whole pixel is on one side: no samples.
      const float centre = d.shape->Distance(x + 0.5f, y + 0.5f);
      // No sample lies further than about 0.71 from the pixel's centre, so none can be inside the
      // shape.
      if (centre > kHalfDiagonal) continue;
      // The shortcut also has to stay clear of the outline's inner edge at -outlineWidth. With a
      // width of 3, a centre at -1.5 is all outline and one at -5 all fill, while one at -3
      // straddles that edge and is sampled.
      if (centre < -kHalfDiagonal && (centre > -d.outlineWidth + kHalfDiagonal || centre < -d.outlineWidth - kHalfDiagonal)) {
        inFill = kSamples * kSamples;
        inLine = centre > -d.outlineWidth ? inFill : 0;
      } else {
        for (int sy = 0; sy < kSamples; ++sy)
          for (int sx = 0; sx < kSamples; ++sx) {
            // Samples sit in the middle of their sub-cells, at 0.125, 0.375, 0.625 and 0.875.
            const float px = x + (sx + 0.5f) / kSamples, py = y + (sy + 0.5f) / kSamples;
            const float dist = d.shape->Distance(px, py);
            if (dist < 0) {
              ++inFill;
              if (dist > -d.outlineWidth) ++inLine;
            }
          }
      }
      const float cx = x + 0.5f, cy = y + 0.5f;
      constexpr float all = kSamples * kSamples;
      // The fill's count includes the samples under the outline, so no gap shows between the two
      // and a see-through outline lets the fill show. Each paint is evaluated once, at the pixel's
      // centre.
      if (inFill && d.fill.kind != Paint::kNone) canvas.Blend(x, y, d.fill.At(cx, cy), inFill / all);
      if (inLine && d.outline.kind != Paint::kNone) canvas.Blend(x, y, d.outline.At(cx, cy), inLine / all);
    }
}

std::shared_ptr<Shape> MakeRect(float x, float y, float w, float h, float radius) {
  return std::make_shared<RectShape>(x, y, w, h, radius);
}
std::shared_ptr<Shape> MakeEllipse(float cx, float cy, float rx, float ry) {
  return std::make_shared<EllipseShape>(cx, cy, rx, ry);
}
std::shared_ptr<Shape> MakePolygon(std::vector<std::pair<float, float>> points) {
  return std::make_shared<PolygonShape>(std::move(points));
}
std::shared_ptr<Shape> MakeLine(float x1, float y1, float x2, float y2, float width) {
  return std::make_shared<LineShape>(x1, y1, x2, y2, width);
}
std::shared_ptr<Shape> MakeDifference(std::shared_ptr<Shape> a, std::shared_ptr<Shape> b) {
  return std::make_shared<DifferenceShape>(std::move(a), std::move(b));
}
std::shared_ptr<Shape> Transformed(std::shared_ptr<Shape> shape, float degrees, float cx, float cy, float dx,
                                   float dy) {
  return std::make_shared<TransformedShape>(std::move(shape), degrees, cx, cy, dx, dy);
}

Rgba ToRgba(const Rgb& c, float alpha) { return Rgba{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, alpha}; }

// ---- From the sources -----------------------------------------------------------------

namespace {

// Callers index the result without checking, so the exact count is enforced here along with the
// range.
std::vector<float> Numbers(const Json& v, size_t count, float lo, float hi) {
  const auto& items = v.Items();
  if (items.size() != count) v.Fail(std::to_string(count) + " numbers are needed here");
  std::vector<float> out;
  for (const Json& n : items) {
    const double d = n.Number();
    if (d < lo || d > hi) n.Fail("a number outside " + std::to_string(static_cast<int>(lo)) + ".." +
                                 std::to_string(static_cast<int>(hi)));
    out.push_back(static_cast<float>(d));
  }
  return out;
}

// The limit on either side of zero for the number lists of shapes and gradients.
constexpr float kCoord = 2048;

}  // namespace

Paint ReadPaint(const Json& v) {
  Paint p;
  // An explicit null reads as no paint, the same as leaving the key out.
  if (v.IsNull()) return p;
  if (v.IsString()) {
    p.kind = Paint::kFlat;
    p.from = ToRgba(ParseColour(v));
    return p;
  }
  v.AllowKeys({"linear", "radial", "from", "to", "opacity"});
  float opacity = 1;
  if (const Json* o = v.Find("opacity")) {
    const double d = o->Number();
    if (d < 0 || d > 1) o->Fail("opacity is 0..1");
    opacity = static_cast<float>(d);
  }
  // The opacity goes into both end colours, so it is even along a gradient.
  p.from = ToRgba(ParseColour(v.Get("from")), opacity);
  if (!v.Find("linear") && !v.Find("radial")) {
    // {"from": colour, "opacity": a}: a flat see-through paint.
    if (const Json* t = v.Find("to")) t->Fail("\"to\" needs \"linear\" or \"radial\"");
    p.kind = Paint::kFlat;
    return p;
  }
  p.to = ToRgba(ParseColour(v.Get("to")), opacity);
  if (const Json* l = v.Find("linear")) {
    const auto n = Numbers(*l, 4, -kCoord, kCoord);
    p.kind = Paint::kLinear;
    p.x0 = n[0];
    p.y0 = n[1];
    p.x1 = n[2];
    p.y1 = n[3];
  } else if (const Json* r = v.Find("radial")) {
    const auto n = Numbers(*r, 3, -kCoord, kCoord);
    p.kind = Paint::kRadial;
    p.x0 = n[0];
    p.y0 = n[1];
    p.x1 = n[2];
  }
  return p;
}

Drawn ReadDrawn(const Json& v) {
  v.AllowKeys({"rect", "radius", "ellipse", "circle", "polygon", "line", "width", "fill", "outline",
               "outlineWidth", "spin"});
  Drawn d;
  // Counted over separate tests instead of an else chain, so that an object naming two shapes is
  // refused. The check below also guarantees that d.shape is set.
  int kinds = 0;
  if (const Json* r = v.Find("rect")) {
    const auto n = Numbers(*r, 4, -kCoord, kCoord);
    float radius = 0;
    if (const Json* rr = v.Find("radius")) radius = static_cast<float>(rr->Number());
    d.shape = MakeRect(n[0], n[1], n[2], n[3], radius);
    ++kinds;
  }
  if (const Json* e = v.Find("ellipse")) {
    const auto n = Numbers(*e, 4, -kCoord, kCoord);
    if (n[2] <= 0 || n[3] <= 0) e->Fail("an ellipse needs positive radii");
    d.shape = MakeEllipse(n[0], n[1], n[2], n[3]);
    ++kinds;
  }
  if (const Json* c = v.Find("circle")) {
    const auto n = Numbers(*c, 3, -kCoord, kCoord);
    if (n[2] <= 0) c->Fail("a circle needs a positive radius");
    d.shape = MakeEllipse(n[0], n[1], n[2], n[2]);
    ++kinds;
  }
  if (const Json* p = v.Find("polygon")) {
    std::vector<std::pair<float, float>> pts;
    for (const Json& pt : p->Items()) {
      const auto n = Numbers(pt, 2, -kCoord, kCoord);
      pts.emplace_back(n[0], n[1]);
    }
    if (pts.size() < 3) p->Fail("a polygon needs at least 3 points");
    d.shape = MakePolygon(std::move(pts));
    ++kinds;
  }
  if (const Json* l = v.Find("line")) {
    const auto n = Numbers(*l, 4, -kCoord, kCoord);
    float width = 1;
    if (const Json* w = v.Find("width")) width = static_cast<float>(w->Number());
    if (width <= 0) l->Fail("a line needs a positive width");
    d.shape = MakeLine(n[0], n[1], n[2], n[3], width);
    ++kinds;
    // A line is its own stroke: its "fill" colours it.
  }
  if (kinds != 1) v.Fail("a shape needs exactly one of rect, ellipse, circle, polygon, line");
  if (const Json* f = v.Find("fill")) d.fill = ReadPaint(*f);
  if (const Json* o = v.Find("outline")) d.outline = ReadPaint(*o);
  if (const Json* w = v.Find("outlineWidth")) {
    const double ow = w->Number();
    if (ow <= 0 || ow > 64) w->Fail("outlineWidth is 0..64");
    d.outlineWidth = static_cast<float>(ow);
  }
  if (const Json* s = v.Find("spin")) d.spin = s->Bool();
  // Tested on the paints as read, so a fill given as null doesn't count as one.
  if (d.fill.kind == Paint::kNone && d.outline.kind == Paint::kNone) v.Fail("a shape needs a fill or an outline");
  return d;
}

namespace {

// Expands each "use" in place, which keeps the drawing order. The list is read anew at every use,
// so no Drawn is shared between uses.
void ReadShapes(const Json& list, const Json* defs, int depth, std::vector<Drawn>& out) {
  for (const Json& s : list.Items()) {
    if (s.IsObject() && s.Find("use")) {
      s.AllowKeys({"use"});
      const std::string& name = s.GetStr("use");
      const Json* shapes = defs ? defs->Find(name) : nullptr;
      if (!shapes) s.Fail("no shapes named \"" + name + "\" in \"defs\"");
      // Stops lists that name themselves, directly or in a circle. The picture's own list is depth
      // 0, so five nested levels are accepted and a sixth fails.
      if (depth > 4) s.Fail("\"use\" nested too deeply");
      ReadShapes(*shapes, defs, depth + 1, out);
      continue;
    }
    out.push_back(ReadDrawn(s));
  }
}

}  // namespace

Picture ReadPicture(const Json& v, int maxSize, const Json* defs) {
  v.AllowKeys({"size", "shapes"});
  Picture p;
  const Json& size = v.Get("size");
  const auto& wh = size.Items();
  if (wh.size() != 2) size.Fail("a size is [width, height]");
  p.width = static_cast<int>(wh[0].Int(1, maxSize));
  p.height = static_cast<int>(wh[1].Int(1, maxSize));
  ReadShapes(v.Get("shapes"), defs, 0, p.shapes);
  return p;
}

Canvas Render(const Picture& picture, float degrees, float cx, float cy) {
  Canvas c(picture.width, picture.height);
  for (const Drawn& d : picture.shapes) {
    if (d.spin && degrees != 0) {
      // Only the copy gets the turned shape, so the picture can be rendered again at another
      // angle. The paints stay in canvas coordinates: a gradient doesn't turn with its shape.
      Drawn t = d;
      t.shape = Transformed(d.shape, degrees, cx, cy, 0, 0);
      DrawShape(c, t);
    } else {
      DrawShape(c, d);
    }
  }
  return c;
}

}  // namespace builder
