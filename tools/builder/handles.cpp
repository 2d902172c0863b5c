// The edit handles: "handles.gkb" (cells 0-2 the dashes lying across, 3-5
// those standing, 6 on the handle frames, 45 and 46 the hint-marker arrows)
// and "handles.gka", whose sequences (the ids the selection frame asks for,
// one per handle kind) draw the handle frames from it. The pictures are the
// SVG sheets of data/handles, cut at fixed places (their comments say where).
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
static_assert(kFirstHandleCell + 2 * kHandleKinds <= kMarkerCell, "the handle frames fit before the markers");
// The sequence after the last handle loop, so that every loop ends at a
// sequence start.
constexpr uint16_t kEndSequence = 99;

Canvas Cut(const std::string& data, const char* file, int x, int y, int w, int h) {
  SvgFrame f;
  f.file = std::string("handles/") + file;
  f.width = w;
  f.height = h;
  f.fromX = static_cast<float>(x);
  f.fromY = static_cast<float>(y);
  return RenderSvg(data, f);
}

}  // namespace

void BuildHandles(const std::string& data, DataSet& set) {
  std::vector<Canvas> cells(kCells, Canvas(0, 0));
  for (int i = 0; i < 3; ++i) {
    cells[static_cast<size_t>(i)] = Cut(data, "dashes.svg", 8 * i, 0, 8, 2);
    cells[static_cast<size_t>(3 + i)] = Cut(data, "dashes.svg", 8 * i, 2, 2, 8);
  }
  cells[kMarkerCell] = Cut(data, "markers.svg", 0, 0, 44, 43);
  cells[kMarkerCell + 1] = Cut(data, "markers.svg", 44, 0, 44, 43);

  fixture::GkaAnim anim;
  anim.width = anim.height = kHandleSize;
  int cell = kFirstHandleCell;
  for (int kind = 0; kind < kHandleKinds; ++kind) {
    anim.sequences.push_back(fixture::GkaSequence{static_cast<uint16_t>(anim.frames.size()),
                                                  static_cast<uint16_t>(HandleSequenceTable[kind])});
    // At rest, then lit.
    for (int row = 0; row < 2; ++row) {
      cells[static_cast<size_t>(cell)] =
          Cut(data, "handles.svg", kind * kHandleSize, row * kHandleSize, kHandleSize, kHandleSize);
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
