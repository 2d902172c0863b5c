#include "tools/builder/pictures.h"

#include "engine/graphics/bitmaptable.h"
#include "tools/builder/source.h"

#include "tests/support/graphics/sprite_builder.h"

namespace builder {

void AddTable(DataSet& set, const std::string& name, const std::vector<Canvas>& cells, bool packed) {
  GKBitmapTable table;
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
      ok = c.Width() > 0 && table.SetCell(static_cast<int32_t>(i), c.Width(), c.Height(), record.data(), record.size());
    } else {
      const std::string bytes = c.Cell555();
      ok = table.SetCell(static_cast<int32_t>(i), c.Width(), c.Height(), bytes.data(), bytes.size());
    }
    if (!ok) throw BuildError(name + ": cell " + std::to_string(i) + " was refused");
  }
  const int32_t written = packed ? table.WritePacked(name.c_str(), 3) : table.WriteGKB(name.c_str(), 3);
  if (written != static_cast<int32_t>(cells.size())) throw BuildError(name + ": the table writer failed");
  set.AddFromWork(name);
}

}  // namespace builder
