// The data set the build made next to the executable, reached by the tests
// through drive D: of the headless layer.
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/volume.h"
#include "pf/fs.h"
#include "pf/headless.h"

namespace dataset_test {

inline const char* kDataSet = BLIMBLES_DATASET_DIR;
inline const char* kSources = BLIMBLES_DATA_SOURCES;
inline const char* kFonts = BLIMBLES_FONTS_DIR;

struct Entry {
  std::string volume;  // "-" for a loose file
  std::string name;    // "-" for the volume itself
};

// The manifest the builder wrote last.
inline std::vector<Entry> Manifest() {
  std::vector<Entry> out;
  std::ifstream in(std::string(kDataSet) + "/Dataset.lst");
  std::string line;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) out.push_back(Entry{line.substr(0, tab), line.substr(tab + 1)});
  }
  return out;
}

// Opens every volume the manifest lists: the one that failed, or "".
inline std::string AddDataSetVolumes() {
  for (const Entry& e : Manifest())
    if (e.name == "-" && !GKAddVolume(e.volume.c_str(), 0)) return e.volume;
  return "";
}

// The part types the set makes ("Part%d.par").
inline std::vector<int> PartTypes() {
  std::vector<int> types;
  for (const Entry& e : Manifest()) {
    int t = -1;
    char tail = 0;
    if (std::sscanf(e.name.c_str(), "Part%d.pa%c", &t, &tail) == 2 && tail == 'r') types.push_back(t);
  }
  return types;
}

// Pixels of a box (playfield pixels) that a drawing changed from another.
template <typename Buffer>
int DrawnPixels(const Buffer& drawn, const Buffer& empty, int x0, int y0, int w, int h) {
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x)
      if (x >= 0 && y >= 0 && x < drawn.GetWidth() && y < drawn.GetHeight() && drawn.GetPixel(x, y) != empty.GetPixel(x, y))
        ++n;
  return n;
}

// A fresh headless layer with the data set as the current folder (D:\).
inline void UseDataSet() {
  pf::headless::Reset();
  pf::fs::MapDrive('D', kDataSet);
  pf::fs::SetCurrentFolder("D:\\");
}

inline std::string HostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace dataset_test
