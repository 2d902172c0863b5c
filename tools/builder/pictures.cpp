/*
 * Packs drawn canvases into a bitmap table and draws SVG sources into such canvases. AddTable
 * fills a GKBitmapTable cell by cell, as run-list sprites or as plain 16-bit cells, writes it
 * under its name and then registers that file with the data set. RenderSvg draws one cell through
 * cairo and converts the result to a Canvas with straight alpha. Parsed documents sit in a static
 * map, so cells cut from the same file share one handle.
 */
#include "tools/builder/pictures.h"

#include <librsvg/rsvg.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>

#include "engine/graphics/bitmaptable.h"
#include "tools/builder/source.h"

#include "tests/support/graphics/sprite_builder.h"

namespace builder {

void AddTable(DataSet& set, const std::string& name, const std::vector<Canvas>& cells, bool packed) {
  GKBitmapTable table;
  // The empty list is caught here; too many cells show up as Create returning false.
  if (cells.empty() || !table.Create(static_cast<int32_t>(cells.size()), 2, packed))
    throw BuildError(name + ": a table needs 1 to 65535 cells");
  for (size_t i = 0; i < cells.size(); ++i) {
    const Canvas& c = cells[i];
    bool ok;
    if (packed) {
      std::vector<fixture::SpritePixel> pixels;
      for (const Canvas::SpritePixel& p : c.SpritePixels()) pixels.push_back(fixture::SpritePixel{p.color, p.alpha});
      const std::vector<uint8_t> record =
          fixture::EncodeRunListSprite(c.Width(), c.Height(), 3, pixels);
      // The width test comes before SetCell, so an empty canvas is refused in a packed table.
      ok = c.Width() > 0 && table.SetCell(static_cast<int32_t>(i), c.Width(), c.Height(), record.data(), record.size());
    } else {
      const std::string bytes = c.Cell555();
      ok = table.SetCell(static_cast<int32_t>(i), c.Width(), c.Height(), bytes.data(), bytes.size());
    }
    if (!ok) throw BuildError(name + ": cell " + std::to_string(i) + " was refused");
  }
  const int32_t written = packed ? table.WritePacked(name.c_str(), 3) : table.WriteGKB(name.c_str(), 3);
  // Anything but the full cell count is a failure. The file has to be written before AddFromWork
  // looks for it by name.
  if (written != static_cast<int32_t>(cells.size())) throw BuildError(name + ": the table writer failed");
  set.AddFromWork(name);
}

}  // namespace builder

namespace builder {

namespace {

struct HandleFree {
  void operator()(RsvgHandle* h) const { g_object_unref(h); }
};
struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// One parsed document per file and build.
std::map<std::string, std::unique_ptr<RsvgHandle, HandleFree>>& Documents() {
  static std::map<std::string, std::unique_ptr<RsvgHandle, HandleFree>> documents;
  return documents;
}

// The map owns the handle and never drops an entry, so callers may keep the pointer but must not
// free it. Fail must not return, or a null handle would be stored.
RsvgHandle* Document(const std::string& path, const Json& at) {
  auto& docs = Documents();
  auto it = docs.find(path);
  if (it != docs.end()) return it->second.get();
  GError* error = nullptr;
  RsvgHandle* h = rsvg_handle_new_from_file(path.c_str(), &error);
  if (!h) {
    // Copied first, because g_error_free also frees the message.
    const std::string why = error ? error->message : "unreadable";
    if (error) g_error_free(error);
    at.Fail(path + ": " + why);
  }
  return docs.emplace(path, std::unique_ptr<RsvgHandle, HandleFree>(h)).first->second.get();
}

// Cairo stores colour already multiplied by alpha: c = 64 with a = 128 gives back 0.5. Zero alpha
// gives 0 instead of a division by zero.
float Unpremultiply(uint8_t c, uint8_t a) { return a ? std::min(1.0f, static_cast<float>(c) / a) : 0.0f; }

}  // namespace

Canvas RenderSvg(const std::string& dataFolder, const SvgFrame& f, const Json& at) {
  if (f.width <= 0 || f.height <= 0 || f.width > 2000 || f.height > 2000) at.Fail("an SVG cell needs a size of 1 to 2000");
  const std::string path = (std::filesystem::path(dataFolder) / f.file).string();
  RsvgHandle* doc = Document(path, at);
  double dw = 0, dh = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(doc, &dw, &dh) || dw <= 0 || dh <= 0)
    at.Fail(path + ": the document needs a width and height in pixels");
  std::unique_ptr<cairo_surface_t, SurfaceFree> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, f.width, f.height));
  std::unique_ptr<cairo_t, ContextFree> cr(cairo_create(surface.get()));
  // The cell's own turn and mirrors, then the document moved to the cell.
  cairo_translate(cr.get(), f.cx, f.cy);
  // Cairo applies the transform set last to the drawing first: a point is shifted by -from, then
  // mirrored, then turned.
  cairo_rotate(cr.get(), f.degrees * M_PI / 180.0);
  cairo_translate(cr.get(), -f.cx, -f.cy);
  if (f.mirrorX) {
    // Moves the mirrored picture back into the cell: with a width of 32, x = 5 becomes -5 and then
    // 27.
    cairo_translate(cr.get(), f.width, 0);
    cairo_scale(cr.get(), -1, 1);
  }
  if (f.mirrorY) {
    cairo_translate(cr.get(), 0, f.height);
    cairo_scale(cr.get(), 1, -1);
  }
  cairo_translate(cr.get(), -f.fromX, -f.fromY);
  // The document's own size as viewport keeps the scale at 1.
  const RsvgRectangle viewport{0, 0, dw, dh};
  GError* error = nullptr;
  gboolean ok;
  if (f.layer.empty()) {
    ok = rsvg_handle_render_document(doc, cr.get(), &viewport, &error);
  } else {
    const std::string id = "#" + f.layer;
    if (!rsvg_handle_has_sub(doc, id.c_str())) at.Fail(path + ": no element with the id \"" + f.layer + "\"");
    ok = rsvg_handle_render_layer(doc, cr.get(), id.c_str(), &viewport, &error);
  }
  if (!ok) {
    const std::string why = error ? error->message : "not drawn";
    if (error) g_error_free(error);
    at.Fail(path + ": " + why);
  }
  // Drawing still pending must reach memory before the pixels are read directly.
  cairo_surface_flush(surface.get());
  Canvas canvas(f.width, f.height);
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  // Rows may be padded, so they are stepped by the stride and not by width * 4.
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < f.height; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < f.width; ++x) {
      const uint32_t p = row[x];
      const uint8_t a = static_cast<uint8_t>(p >> 24);
      Rgba& out = canvas.At(x, y);
      out.r = Unpremultiply(static_cast<uint8_t>(p >> 16), a);
      out.g = Unpremultiply(static_cast<uint8_t>(p >> 8), a);
      out.b = Unpremultiply(static_cast<uint8_t>(p), a);
      out.a = a / 255.0f;
    }
  }
  return canvas;
}

}  // namespace builder
