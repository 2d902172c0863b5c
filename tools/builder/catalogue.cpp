// The parts-bin icons of the catalogue: every type the bin can show in free
// building gets an icon in "PartIcons.gkb". Types with a part source keep the
// icon drawn with it; the others get a tile in their drawer's colour with
// their number, from the SVG template data/bin/tile.svg.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/graphics/bitmaptable.h"
#include "engine/graphics/font.h"
#include "game/machine/edit/partsbin.h"
#include "game/machine/model/parttype.h"
#include "tools/builder/builder.h"
#include "tools/builder/look.h"
#include "tools/builder/pictures.h"
#include "tools/builder/source.h"

namespace builder {

namespace {

constexpr const char* kIconTable = "PartIcons.gkb";

// The drawer whose colour a type's tile takes: the first special drawer that
// shows it, else scenery or any.
const char* DrawerName(int type) {
  static const std::pair<int, const char*> kDrawers[] = {
      {4, "balls"}, {5, "walls"}, {3, "ropes"}, {2, "gears"}, {8, "light"},
      {7, "fire"},  {6, "electric"}, {9, "programmable"}, {12, "creatures"}, {13, "movers"}};
  for (const auto& [drawer, name] : kDrawers)
    if (BinDrawerShows(drawer, type)) return name;
  const PartType* t = GetPartType(type);
  return t && (t->initRoleFlags & 0x1000) ? "scenery" : "any";
}

constexpr const char* kTemplate = "bin/tile.svg";
constexpr const char* kFont = "Partsbin.gkf";
constexpr int kTileSize = 32;

// Every place of `key` in `text` given `value`.
std::string Fill(std::string text, const std::string& key, const std::string& value) {
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
    text.replace(at, key.size(), value);
  return text;
}

// The number in the bin's own font, white over a dark shadow.
Canvas Tile(const std::string& tile, const std::string& name, const GKFont& font, int type) {
  SvgFrame f;
  f.width = f.height = kTileSize;
  Canvas c = RenderSvgText(Fill(tile, "{drawer}", DrawerName(type)), name, f);
  const std::string number = std::to_string(type);
  if (font.GetTextWidth(number.c_str(), -1, false) > kTileSize - 4)
    throw BuildError(std::string(kFont) + " is too wide for the number " + number + " on a bin tile");
  const float mid = static_cast<float>(kTileSize) / 2;
  DrawLabel(c, font, number, mid + 1, mid + 1, Rgba{0.13f, 0.09f, 0.06f, 1});
  DrawLabel(c, font, number, mid, mid, Rgba{1, 1, 1, 1});
  return c;
}

}  // namespace

void BuildCatalogueIcons(const std::string& data, DataSet& set) {
  const std::string path = (std::filesystem::path(data) / kTemplate).string();
  const std::string tile = ReadSourceFile(path);
  if (tile.find("{drawer}") == std::string::npos) throw SourceError(path, 0, "the template needs {drawer}");
  // The drawers follow the built-in descriptors, not what an earlier build in
  // the same run loaded into them.
  ResetPartTypeTable();
  // A drawer without its gradient would leave the tile unpainted.
  for (const int32_t* t = BinCatalogue; *t != -1; ++t)
    if (!SvgTextHasElement(tile, path, DrawerName(*t)))
      throw SourceError(path, 0, std::string("no gradient for the drawer \"") + DrawerName(*t) + "\"");

  // Loaded resources are shared and counted: given back on every way out.
  const auto remove = [](auto* r) { r->Remove(); };
  std::unique_ptr<GKFont, decltype(remove)> font(GKFont::Load(kFont), remove);
  if (!font) throw BuildError(std::string(kFont) + " is not made before the catalogue icons");
  // The table the part sources made, cell by cell.
  std::unique_ptr<GKBitmapTable, decltype(remove)> made(GKBitmapTable::Load(kIconTable, 0x80), remove);
  if (!made) throw BuildError(std::string(kIconTable) + " is not made before the catalogue icons");
  const int32_t count = made->GetCount();
  GKBitmapTable table;
  if (count < kPartTypeCount || !table.Create(count, 2, false)) {
    throw BuildError(std::string(kIconTable) + " needs a cell per part type");
  }
  std::vector<bool> listed(static_cast<size_t>(count), false);
  for (const int32_t* t = BinCatalogue; *t != -1; ++t) listed[static_cast<size_t>(*t)] = true;
  for (int32_t t = 0; t < count; ++t) {
    const GKBitmap* b = made->GetBitmap(t);
    bool ok = true;
    if (b && b->width > 0 && b->height > 0) {
      // Rows copied to the writer's stride (rounded up to 4 bytes).
      const int32_t stride = (b->width * 2 + 3) & ~3;
      std::vector<uint8_t> bytes(static_cast<size_t>(stride) * static_cast<size_t>(b->height), 0);
      for (int32_t y = 0; y < b->height; ++y)
        std::copy_n(b->bits + static_cast<size_t>(y) * static_cast<size_t>(b->stride), b->width * 2,
                    bytes.begin() + static_cast<ptrdiff_t>(y) * stride);
      ok = table.SetCell(t, b->width, b->height, bytes.data(), bytes.size());
    } else if (listed[static_cast<size_t>(t)]) {
      const Canvas c = Tile(tile, path, *font, t);
      const std::string bytes = c.Cell555();
      ok = table.SetCell(t, c.Width(), c.Height(), bytes.data(), bytes.size());
    }
    if (!ok) throw BuildError(std::string(kIconTable) + ": cell " + std::to_string(t) + " was refused");
  }
  made.reset();
  if (table.WriteGKB(kIconTable, 3) != count) throw BuildError(std::string(kIconTable) + ": the table writer failed");
  set.Replace(kIconTable, set.ReadWork(kIconTable));
}

}  // namespace builder
