// Contact sheets, for people to look at: every bitmap table of the set read
// back through the engine's reader and drawn cell by cell onto a checkerboard
// (which shows what is transparent) under its index, as PNG; empty cells are
// left out. make_fonts draws the fonts'.
#include <algorithm>
#include <filesystem>

#include "engine/graphics/bitmaptable.h"
#include "engine/graphics/buffer.h"
#include "engine/graphics/palette.h"
#include "pf/fs.h"
#include "tests/support/graphics/png_snapshot.h"
#include "tools/builder/builder.h"
#include "tools/sheet_labels.h"

namespace fs = std::filesystem;

namespace builder {

namespace {

constexpr int kSheetWidth = 1024, kGap = 6;

void Checkerboard(GKBuffer& b) {
  for (int y = 0; y < b.GetHeight(); ++y)
    for (int x = 0; x < b.GetWidth(); ++x) {
      const uint16_t v = ((x / 8 + y / 8) & 1) ? 0x6318 : 0x7BDE;
      uint8_t* p = b.PixelAddress(x, y);
      p[0] = static_cast<uint8_t>(v);
      p[1] = static_cast<uint8_t>(v >> 8);
    }
}

void SheetOf(const std::string& name, const fs::path& out, const SheetLabels& labels) {
  GKBitmapTable* table = GKBitmapTable::Load(name.c_str(), GK_TABLE_READ_ALL);
  if (!table) throw BuildError(name + " does not read back");
  // Empty cells are left out; each shown one carries its index.
  std::vector<int> cells;
  int biggest = 1;
  for (int i = 0; i < table->GetCount(); ++i)
    if (const GKBitmap* c = table->GetBitmap(i); c && c->width > 0 && c->height > 0) {
      cells.push_back(i);
      biggest = std::max({biggest, int(c->width), int(c->height)});
    }
  // Small pictures are shown larger, pixel for pixel; the labels are not scaled.
  const int scale = std::clamp(128 / biggest, 1, 4);
  auto unscaled = [&](int px) { return (px + scale - 1) / scale; };
  const int band = unscaled(labels.Height());
  // Row by row: where each cell's label goes (its picture below it) and how
  // tall the sheet is.
  std::vector<std::pair<int, int>> at(cells.size());
  int x = kGap, y = kGap, row = 0, width = 0;
  for (size_t k = 0; k < cells.size(); ++k) {
    const GKBitmap* c = table->GetBitmap(cells[k]);
    const int w = std::max(int(c->width), unscaled(labels.Width(cells[k]))), h = band + c->height;
    if (x + w + kGap > kSheetWidth && x > kGap) {
      x = kGap;
      y += row + kGap;
      row = 0;
    }
    at[k] = {x, y};
    x += w + kGap;
    width = std::max(width, x);
    row = std::max(row, h);
  }
  GKBuffer sheet(std::max(width, 16), y + row + kGap, 16, true);
  sheet.Prepare(0);
  Checkerboard(sheet);
  for (size_t k = 0; k < cells.size(); ++k) sheet.Draw(table->GetBitmap(cells[k]), at[k].first, at[k].second + band, 0);
  sheet.Finish(0);
  GKBuffer shown(sheet.GetWidth() * scale, sheet.GetHeight() * scale, 16, true);
  shown.Prepare(0);
  for (int y = 0; y < shown.GetHeight(); ++y)
    for (int x = 0; x < shown.GetWidth(); ++x) {
      const uint8_t* p = sheet.PixelAddress(x / scale, y / scale);
      uint8_t* q = shown.PixelAddress(x, y);
      q[0] = p[0];
      q[1] = p[1];
    }
  for (size_t k = 0; k < cells.size(); ++k) labels.Draw(shown, cells[k], at[k].first * scale, at[k].second * scale);
  shown.Finish(0);
  const bool ok = fixture::WritePngSnapshot(shown, (out / (fs::path(name).stem().string() + ".png")).string());
  table->Remove();
  if (!ok) throw BuildError("cannot write the contact sheet of " + name);
}

}  // namespace

void WriteContactSheets(const DataSet& set, const std::string& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw BuildError("cannot make " + folder + ": " + ec.message());
  const SheetLabels labels;
  for (const DataFile& f : set.Files())
    if (pf::fs::MatchPattern("*.gkb", f.name)) SheetOf(f.name, fs::absolute(folder), labels);
}

}  // namespace builder
