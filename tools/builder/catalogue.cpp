// The parts-bin icons of the catalogue: every type the bin can show in free
// building gets an icon in "PartIcons.gkb". Types with a part source keep the
// icon drawn with it; the others get a tile in their drawer's colour with
// their number, from data/bin/catalogue.json.
#include <algorithm>
#include <filesystem>
#include <vector>

#include "engine/graphics/bitmaptable.h"
#include "game/machine/edit/partsbin.h"
#include "game/machine/model/parttype.h"
#include "tools/builder/builder.h"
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

Paint Flat(const Rgb& c) {
  Paint p;
  p.kind = Paint::kFlat;
  p.from = p.to = ToRgba(c);
  return p;
}

Canvas Tile(const Json& root, int type) {
  const auto& size = root.Get("size").Items();
  const int w = static_cast<int>(size.at(0).Int(8, 64)), h = static_cast<int>(size.at(1).Int(8, 64));
  const float radius = static_cast<float>(root.Get("radius").Number());
  const Rgb colour = ParseColour(root.Get("drawers").Get(DrawerName(type)));
  Canvas c(w, h);
  Drawn tile;
  tile.shape = MakeRect(0.5f, 0.5f, static_cast<float>(w) - 1, static_cast<float>(h) - 1, radius);
  tile.fill.kind = Paint::kLinear;
  const Rgba base = ToRgba(colour);
  tile.fill.from = Rgba{base.r + (1 - base.r) * 0.45f, base.g + (1 - base.g) * 0.45f, base.b + (1 - base.b) * 0.45f, 1};
  tile.fill.to = base;
  tile.fill.x0 = 0;
  tile.fill.y0 = 0;
  tile.fill.x1 = static_cast<float>(w);
  tile.fill.y1 = static_cast<float>(h);
  tile.outline = Flat(ParseColour(root.Get("outline")));
  tile.outlineWidth = 1.2f;
  DrawShape(c, tile);

  const std::string number = std::to_string(type);
  const float scale = static_cast<float>(root.Get("scale").Number());
  const auto& digits = root.Get("digits").Items();
  if (digits.size() != 10) root.Get("digits").Fail("ten digits");
  const float textW = static_cast<float>(number.size()) * 4 * scale - scale;
  const float x0 = (static_cast<float>(w) - textW) / 2, y0 = (static_cast<float>(h) - 5 * scale) / 2;
  const Paint ink = Flat(ParseColour(root.Get("digitColour")));
  const Paint shadow = Flat(ParseColour(root.Get("digitShadow")));
  for (const Paint* paint : {&shadow, &ink}) {
    const float d = paint == &shadow ? 1 : 0;
    for (size_t i = 0; i < number.size(); ++i) {
      const auto& rows = digits[static_cast<size_t>(number[i] - '0')].Items();
      if (rows.size() != 5) digits[static_cast<size_t>(number[i] - '0')].Fail("five rows of three");
      for (int r = 0; r < 5; ++r) {
        const std::string& row = rows[static_cast<size_t>(r)].Str();
        if (row.size() != 3) rows[static_cast<size_t>(r)].Fail("three cells a row");
        for (int k = 0; k < 3; ++k) {
          if (row[static_cast<size_t>(k)] != '#') continue;
          Drawn cell;
          cell.shape = MakeRect(x0 + (static_cast<float>(i) * 4 + static_cast<float>(k)) * scale + d,
                                y0 + static_cast<float>(r) * scale + d, scale, scale, 0);
          cell.fill = *paint;
          DrawShape(c, cell);
        }
      }
    }
  }
  return c;
}

}  // namespace

void BuildCatalogueIcons(const std::string& data, DataSet& set) {
  const std::string path = (std::filesystem::path(data) / "bin" / "catalogue.json").string();
  auto doc = JsonDocument::Load(path);
  const Json& root = doc->Root();
  root.AllowKeys({"size", "radius", "outline", "drawers", "digitColour", "digitShadow", "scale", "digits"});
  // The drawers follow the built-in descriptors, not what an earlier build in
  // the same run loaded into them.
  ResetPartTypeTable();

  // The table the part sources made, cell by cell.
  GKBitmapTable* made = GKBitmapTable::Load(kIconTable, 0x80);
  if (!made) throw BuildError(std::string(kIconTable) + " is not made before the catalogue icons");
  const int32_t count = made->GetCount();
  GKBitmapTable table;
  if (count < kPartTypeCount || !table.Create(count, 2, false)) {
    made->Remove();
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
      const Canvas c = Tile(root, t);
      const std::string bytes = c.Cell555();
      ok = table.SetCell(t, c.Width(), c.Height(), bytes.data(), bytes.size());
    }
    if (!ok) {
      made->Remove();
      throw BuildError(std::string(kIconTable) + ": cell " + std::to_string(t) + " was refused");
    }
  }
  made->Remove();
  if (table.WriteGKB(kIconTable, 3) != count) throw BuildError(std::string(kIconTable) + ": the table writer failed");
  set.Replace(kIconTable, set.ReadWork(kIconTable));
}

}  // namespace builder
