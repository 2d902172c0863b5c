// Bitmap tables (".gkb") of drawn pictures, written by the engine's table
// writers: 16-bit cells (transparent where a picture has no cover), or the
// packed form whose run-list sprites keep soft edges.
#pragma once

#include <string>
#include <vector>

#include "tools/builder/art.h"
#include "tools/builder/dataset.h"

namespace builder {

// A 0 x 0 canvas is an empty cell (packed tables have none).
void AddTable(DataSet& set, const std::string& name, const std::vector<Canvas>& cells, bool packed);

}  // namespace builder

namespace builder {

// A picture from an SVG source, drawn through librsvg and cairo at the
// cell's exact size: the part of the document from (fromX, fromY) on (or
// only its element with id `layer`), turned by `degrees` around (cx, cy) of
// the cell and mirrored (x, y) within it. The file is read once per build;
// a missing or broken file, or an unknown layer, fails through `at`.
struct SvgFrame {
  std::string file;  // under the data folder
  std::string layer;
  int width = 0, height = 0;
  float fromX = 0, fromY = 0;
  float degrees = 0, cx = 0, cy = 0;
  bool mirrorX = false, mirrorY = false;
};
Canvas RenderSvg(const std::string& dataFolder, const SvgFrame& frame, const Json& at);

}  // namespace builder
