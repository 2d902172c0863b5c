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
