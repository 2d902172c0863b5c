// Fonts: the stock fonts are made by make_fonts (tools/make_fonts.cpp) from
// DejaVu; the set takes every ".gkf" of its output folder as it is, after
// reading each back through the engine's font reader.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/graphics/font.h"
#include "tools/builder/builder.h"

namespace fs = std::filesystem;

namespace builder {

void BuildFonts(const std::string& folder, DataSet& set) {
  if (folder.empty()) throw BuildError("no fonts: --fonts names the folder make_fonts wrote them to");
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.is_regular_file() && e.path().extension() == ".gkf") files.push_back(e.path());
  if (ec || files.empty()) throw BuildError("no fonts in " + folder + " (make_fonts writes them there)");
  std::sort(files.begin(), files.end());
  for (const fs::path& p : files) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string name = p.filename().string();
    // In the work folder too: the interfaces draw their labels in them.
    set.WriteWork(name, bytes.str());
    GKFont* font = GKFont::Load(name.c_str());
    if (!font) throw BuildError(p.string() + " is not a font the engine reads");
    font->Remove();
    set.Add(name, bytes.str());
  }
}

}  // namespace builder
