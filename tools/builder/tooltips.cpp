// The tooltip's panel: "ToolTips.gkb", nine cells cut from data/tooltips/frame.svg
// (see its comment) that the tooltip tiles over its box.
#include "tools/builder/builder.h"
#include "tools/builder/pictures.h"

namespace builder {

void BuildToolTips(const std::string& data, DataSet& set) {
  // Cell order of a framed panel: the 3 x 3 grid read row by row, the centre last.
  const int at[9][2] = {{0, 0}, {4, 0}, {8, 0}, {0, 4}, {8, 4}, {0, 8}, {4, 8}, {8, 8}, {4, 4}};
  std::vector<Canvas> cells;
  for (const auto& a : at) {
    SvgFrame f;
    f.file = "tooltips/frame.svg";
    f.width = f.height = 4;
    f.fromX = static_cast<float>(a[0]);
    f.fromY = static_cast<float>(a[1]);
    cells.push_back(RenderSvg(data, f));
  }
  AddTable(set, "ToolTips.gkb", cells, false);
}

}  // namespace builder
