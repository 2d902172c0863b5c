// Artwork drawn by code: an RGBA canvas, shapes with signed distances (so
// fills and inner outlines are smooth at their edges), flat and gradient
// paints, and the conversions to the pixel forms of the game's bitmap
// tables. Shapes come from the data sources as JSON.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/builder/source.h"

namespace builder {

struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;  // 0..1, not premultiplied
};

class Canvas {
 public:
  Canvas(int width, int height);
  int Width() const { return w_; }
  int Height() const { return h_; }
  Rgba& At(int x, int y) { return px_[static_cast<size_t>(y) * w_ + x]; }
  const Rgba& At(int x, int y) const { return px_[static_cast<size_t>(y) * w_ + x]; }
  // src over the pixel with coverage 0..1.
  void Blend(int x, int y, const Rgba& src, float coverage);
  // Another canvas drawn at (x, y).
  void Paste(const Canvas& other, int x, int y);

  // 555 pixels with 0 for transparent (alpha below one half) and opaque
  // black lifted to 0x0421 so it stays visible; rows top first, stride
  // rounded up to 4 bytes, as a 16-bit cell.
  std::string Cell555() const;
  // Colour and alpha per pixel for a run-list sprite.
  struct SpritePixel {
    uint16_t color;
    uint8_t alpha;
  };
  std::vector<SpritePixel> SpritePixels() const;

 private:
  int w_, h_;
  std::vector<Rgba> px_;
};

// A paint: a flat colour or a gradient, with an opacity.
struct Paint {
  enum Kind { kNone, kFlat, kLinear, kRadial } kind = kNone;
  Rgba from, to;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // linear: from (x0, y0) to (x1, y1); radial: centre, radius in x1
  Rgba At(float x, float y) const;
};

// A shape in canvas pixels: its signed distance (negative inside).
class Shape {
 public:
  virtual ~Shape() = default;
  virtual float Distance(float x, float y) const = 0;
  // The bounds (x0, y0, x1, y1) outside which the shape draws nothing.
  virtual void Bounds(float& x0, float& y0, float& x1, float& y1) const = 0;
};

struct Drawn {
  std::shared_ptr<Shape> shape;
  Paint fill;
  Paint outline;
  float outlineWidth = 1;
  bool spin = false;  // turned with its frame
};

// Fill, then the outline inside the edge, 4 x 4 samples a pixel.
void DrawShape(Canvas& canvas, const Drawn& d);

std::shared_ptr<Shape> MakeRect(float x, float y, float w, float h, float radius);
std::shared_ptr<Shape> MakeEllipse(float cx, float cy, float rx, float ry);
std::shared_ptr<Shape> MakePolygon(std::vector<std::pair<float, float>> points);
std::shared_ptr<Shape> MakeLine(float x1, float y1, float x2, float y2, float width);
// What lies in a and not in b.
std::shared_ptr<Shape> MakeDifference(std::shared_ptr<Shape> a, std::shared_ptr<Shape> b);
// The shape turned by degrees around (cx, cy), moved by (dx, dy).
std::shared_ptr<Shape> Transformed(std::shared_ptr<Shape> shape, float degrees, float cx, float cy, float dx, float dy);

// ---- From the sources -----------------------------------------------------------------
// A shape object: {"rect": [x, y, w, h], "radius": r} | {"ellipse": [cx, cy, rx, ry]} |
// {"circle": [cx, cy, r]} | {"polygon": [[x, y], ...]} | {"line": [x1, y1, x2, y2], "width": w};
// "fill" and "outline" paints, "outlineWidth", "spin": true.
Drawn ReadDrawn(const Json& value);
// A paint: "#rrggbb" | {"linear": [x0, y0, x1, y1], "from": c, "to": c} |
// {"radial": [cx, cy, r], "from": c, "to": c}; "opacity" 0..1 in the object forms.
Paint ReadPaint(const Json& value);

// A picture: {"size": [w, h], "shapes": [...]}. An item {"use": "name"} of a
// shape list stands for the shape list `defs` holds under that name.
struct Picture {
  int width = 0, height = 0;
  std::vector<Drawn> shapes;
};
Picture ReadPicture(const Json& value, int maxSize, const Json* defs = nullptr);
// With degrees the shapes marked "spin" are turned around (cx, cy).
Canvas Render(const Picture& picture, float degrees = 0, float cx = 0, float cy = 0);

Rgba ToRgba(const Rgb& c, float alpha = 1);

}  // namespace builder
