// The data-set builder: data/ (readable sources) in, the game's files out.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/builder/dataset.h"
#include "tools/builder/source.h"

namespace builder {

struct Options {
  std::string data;    // the sources' folder
  std::string out;     // where the game finds its files (next to the executable)
  std::string fonts;   // the fonts make_fonts made
  std::string sheets;  // non-empty: PNG contact sheets of the pictures go there
  bool quiet = false;
};

// Builds everything, then moves it into the output folder. Throws
// SourceError (a bad source: file and line) or BuildError; the output folder
// is then as it was.
void BuildDataSet(const Options& options);

// The steps, each adding its files to the set. `data` is the sources' folder.
void BuildTexts(const std::string& data, DataSet& set);
void BuildPalettes(const std::string& data, DataSet& set);
void BuildGeneric(const std::string& data, DataSet& set);
// The fonts of a folder (make_fonts' output).
void BuildFonts(const std::string& folder, DataSet& set);
void BuildInterfaces(const std::string& data, DataSet& set);
// The part types made (ids), for the puzzles.
std::vector<int> BuildParts(const std::string& data, DataSet& set);
// The edit handles, selection dashes and hint-marker arrows.
void BuildHandles(const std::string& data, DataSet& set);
void BuildToolTips(const std::string& data, DataSet& set);
// Icons for the catalogue types that no part source draws (after BuildParts).
void BuildCatalogueIcons(const std::string& data, DataSet& set);
void BuildPuzzles(const std::string& data, DataSet& set, const std::vector<int>& types);
void BuildSounds(const std::string& data, DataSet& set);
void BuildMusic(const std::string& data, DataSet& set);
void BuildVoiceClips(const std::string& data, DataSet& set);
void WriteContactSheets(const DataSet& set, const std::string& folder);

// Sources of a folder of data/, sorted by name ("*.json" and the like).
std::vector<std::string> SourcesIn(const std::string& folder, const std::string& extension);
// Each item of the one array `key` that every "*.json" of a folder holds, in
// file order.
void ForEachSourceItem(const std::string& folder, const char* key, const std::function<void(const Json&)>& fn);

}  // namespace builder
