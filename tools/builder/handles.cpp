// The edit handles: "handles.gkb" (cells 0-2 the dashes lying across, 3-5
// those standing, 6 on the handle frames, 45 and 46 the hint-marker arrows)
// and "handles.gka", whose sequences (the ids the selection frame asks for,
// one per handle kind) draw the handle frames from it.
#include <filesystem>

#include "game/machine/edit/selectionframe.h"
#include "tests/support/graphics/gka_writer.h"
#include "tools/builder/builder.h"
#include "tools/builder/pictures.h"
#include "tools/builder/source.h"

namespace builder {

namespace {

constexpr int kHandleSize = 36;
constexpr int kFirstHandleCell = 6;
constexpr int kMarkerCell = 45;
constexpr int kCells = 47;
// The sequence after the last handle loop, so that every loop ends at a
// sequence start.
constexpr uint16_t kEndSequence = 99;

std::vector<Canvas> Pictures(const Json& list, size_t count, int w, int h, const Json* defs) {
  if (list.Items().size() != count) list.Fail("needs " + std::to_string(count) + " pictures");
  std::vector<Canvas> out;
  for (const Json& p : list.Items()) {
    Canvas c = Render(ReadPicture(p, 64, defs));
    if (c.Width() != w || c.Height() != h) p.Fail("a picture of " + std::to_string(w) + " x " + std::to_string(h));
    out.push_back(std::move(c));
  }
  return out;
}

// The handle's disc (at rest or lit) under its symbol.
Canvas HandleFrame(const Json& defs, const char* disc, const Json& symbol) {
  Picture p;
  p.width = p.height = kHandleSize;
  for (const Json& s : defs.Get(disc).Items()) p.shapes.push_back(ReadDrawn(s));
  for (const Json& s : symbol.Items()) p.shapes.push_back(ReadDrawn(s));
  return Render(p);
}

}  // namespace

void BuildHandles(const std::string& data, DataSet& set) {
  const std::string path = (std::filesystem::path(data) / "handles" / "handles.json").string();
  auto doc = JsonDocument::Load(path);
  const Json& root = doc->Root();
  root.AllowKeys({"defs", "symbols", "dashes", "markers"});
  const Json& defs = root.Get("defs");
  const Json& symbols = root.Get("symbols");
  if (symbols.Items().size() != static_cast<size_t>(kHandleKinds)) symbols.Fail("one symbol per handle kind (13)");

  std::vector<Canvas> cells(kCells, Canvas(0, 0));
  const Json& dashes = root.Get("dashes");
  dashes.AllowKeys({"across", "upright"});
  const std::vector<Canvas> across = Pictures(dashes.Get("across"), 3, 8, 2, &defs);
  const std::vector<Canvas> upright = Pictures(dashes.Get("upright"), 3, 2, 8, &defs);
  for (int i = 0; i < 3; ++i) {
    cells[static_cast<size_t>(i)] = across[static_cast<size_t>(i)];
    cells[static_cast<size_t>(3 + i)] = upright[static_cast<size_t>(i)];
  }
  const std::vector<Canvas> markers = Pictures(root.Get("markers"), 2, 44, 43, &defs);
  cells[kMarkerCell] = markers[0];
  cells[kMarkerCell + 1] = markers[1];

  fixture::GkaAnim anim;
  anim.width = anim.height = kHandleSize;
  int cell = kFirstHandleCell;
  for (int kind = 0; kind < kHandleKinds; ++kind) {
    anim.sequences.push_back(fixture::GkaSequence{static_cast<uint16_t>(anim.frames.size()),
                                                  static_cast<uint16_t>(HandleSequenceTable[kind])});
    const Json& symbol = symbols.Items()[static_cast<size_t>(kind)];
    for (const char* disc : {"disc", "lit"}) {
      if (cell >= kMarkerCell) symbols.Fail("too many handle frames for the table");
      cells[static_cast<size_t>(cell)] = HandleFrame(defs, disc, symbol);
      fixture::GkaFrame f;
      f.w = f.h = kHandleSize;
      f.ops = fixture::gka::Draw(1, cell, 0, 0);
      anim.frames.push_back(f);
      ++cell;
    }
  }
  // The end mark: a frame of its own that draws the first handle.
  anim.sequences.push_back(fixture::GkaSequence{static_cast<uint16_t>(anim.frames.size()), kEndSequence});
  fixture::GkaFrame end;
  end.w = end.h = kHandleSize;
  end.ops = fixture::gka::Draw(1, kFirstHandleCell, 0, 0);
  anim.frames.push_back(end);
  anim.tags[1] = "handles.gkb";

  AddTable(set, "handles.gkb", cells, false);
  const std::vector<uint8_t> bytes = fixture::WriteGka(anim);
  set.Add("handles.gka", std::string(bytes.begin(), bytes.end()));
}

}  // namespace builder
