// The data set the build made next to the executable, reached by the tests
// through drive D: of the headless layer.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// A fresh headless layer with the data set as the current folder (D:\).
inline void UseDataSet() {
  pf::headless::Reset();
  pf::fs::MapDrive('D', kDataSet);
  pf::fs::SetCurrentFolder("D:\\");
}

// What a standard MIDI file holds: its format, its tracks' note-ons, and the
// first fault found ("" for none): chunk sizes that run past the file, a
// running status with no status before it, a track not ended by its
// end-of-track event.
struct MidiSummary {
  int format = -1, tracks = 0, noteOns = 0;
  std::string fault;
};
inline MidiSummary ReadMidi(const std::string& b) {
  MidiSummary m;
  auto u = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
    return v;
  };
  if (b.size() < 14 || b.compare(0, 4, "MThd") || u(4, 4) != 6) return m.fault = "no MThd header", m;
  m.format = static_cast<int>(u(8, 2));
  const uint32_t declared = u(10, 2);
  size_t at = 14;
  while (at + 8 <= b.size()) {
    if (b.compare(at, 4, "MTrk")) return m.fault = "a chunk that is not MTrk", m;
    const uint32_t size = u(at + 4, 4);
    if (size > b.size() - at - 8) return m.fault = "a track runs past the file", m;
    size_t p = at + 8;
    const size_t end = p + size;
    int status = 0;
    bool ended = false;
    while (p < end && !ended) {
      for (int i = 0; i < 4 && p < end && (static_cast<uint8_t>(b[p++]) & 0x80); ++i) {
      }
      if (p >= end) return m.fault = "an event cut off", m;
      int byte = static_cast<uint8_t>(b[p]);
      if (byte & 0x80) {
        status = byte;
        ++p;
      } else if (!status) {
        return m.fault = "running status without a status", m;
      }
      if (status == 0xFF) {
        if (p + 2 > end) return m.fault = "a meta event cut off", m;
        const int type = static_cast<uint8_t>(b[p]);
        const size_t length = static_cast<uint8_t>(b[p + 1]);
        ended = type == 0x2F;
        p += 2 + length;
        status = 0;
      } else {
        const int kind = status & 0xF0;
        const int data = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
        if (kind == 0x90 && p + 1 < end && b[p + 1] != 0) ++m.noteOns;
        p += data;
      }
    }
    if (!ended || p != end) return m.fault = "a track not closed by its end-of-track event", m;
    ++m.tracks;
    at = end;
  }
  if (static_cast<uint32_t>(m.tracks) != declared || at != b.size()) m.fault = "the track count or size is wrong";
  return m;
}

inline std::string HostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace dataset_test
