// Fonts (".gkf") from the system's faces through the engine's font builder
// and writer. The faces come from FreeType and fontconfig whatever back end
// the layer runs, so a build gives the same fonts in the tests.
#include <filesystem>

#include "engine/graphics/font.h"
#include "pf/font.h"
#include "pf/fs.h"
#include "tools/builder/builder.h"

namespace builder {

void BuildFonts(const std::string& data, DataSet& set) {
  for (const std::string& path : SourcesIn((std::filesystem::path(data) / "fonts").string(), ".json")) {
    auto doc = JsonDocument::Load(path);
    const Json& root = doc->Root();
    root.AllowKeys({"fonts"});
    for (const Json& f : root.Get("fonts").Items()) {
      f.AllowKeys({"file", "use", "face", "height", "weight", "mode", "italic"});
      const std::string file = f.GetStr("file");
      if (!pf::fs::MatchPattern("*.gkf", file) || file.size() > 23) f.Get("file").Fail("a font file is \"<name>.gkf\"");
      const std::string face = f.Get("face").Text();
      const int32_t height = static_cast<int32_t>(f.GetInt("height", -200, 200));
      if (height == 0) f.Get("height").Fail("a height is needed");
      const int32_t weight = static_cast<int32_t>(f.GetInt("weight", 100, 900, pf::gdi::FwNormal));
      const std::string mode = f.Find("mode") ? f.GetStr("mode") : "grey";
      int32_t m = GK_FONT_MODE_GREY;
      if (mode == "1bit")
        m = GK_FONT_MODE_1BIT;
      else if (mode == "supersampled")
        m = GK_FONT_MODE_SUPERSAMPLED;
      else if (mode != "grey")
        f.Get("mode").Fail("a mode is \"grey\", \"1bit\" or \"supersampled\"");
      const bool italic = f.Find("italic") && f.Get("italic").Bool();

      if (!pf::gdi::FreeTypeAvailable()) throw BuildError(file + ": the layer was built without FreeType");
      pf::gdi::SelectFontEngine(pf::gdi::FontEngine::FreeType);
      // The face fontconfig really gives must be the one asked for, or the
      // set would change with what a machine has installed.
      const pf::Gdi probe = pf::gdi::CreateFont(height, 0, 0, 0, weight, italic, false, false, 255, 0, 0, 0, 0,
                                                face.c_str());
      pf::gdi::OutlineMetrics metrics;
      const bool measured = probe && pf::gdi::GetOutlineTextMetrics(probe, metrics);
      if (probe) pf::gdi::DeleteFont(probe);
      if (!measured || !pf::EqualNoCase1252(metrics.faceName, face))
        f.Get("face").Fail("the face \"" + face + "\" is not installed" +
                           (measured ? " (fontconfig gives \"" + metrics.faceName + "\")" : std::string()));
      GKFont* font = GKFont::Create(m, face.c_str(), height, weight, italic, false, 0);
      pf::gdi::SelectFontEngine(pf::gdi::FontEngine::ByBackend);
      if (!font) throw BuildError(file + ": the font builder failed");
      const bool saved = font->Save(file.c_str());
      font->Remove();
      if (!saved) throw BuildError(file + ": the font writer failed");
      set.AddFromWork(file);
    }
  }
}

}  // namespace builder
