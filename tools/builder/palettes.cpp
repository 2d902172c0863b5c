// Palettes (".pal") through the engine's palette writer.
#include <filesystem>

#include "engine/graphics/palette.h"
#include "tools/builder/builder.h"

namespace builder {

namespace {

// Builds 256-entry palettes from JSON and hands them to GKPalette, whose file bytes join the data
// set under the source's stem. Single entries and colour ranges both pass through one helper,
// which refuses the system slots found by SystemEntry and a slot given twice. Slots that no entry
// names stay zero.
bool SystemEntry(int64_t i) { return i < 10 || i > 245; }

}  // namespace

// data/palettes/<name>.json: {"entries": [{"index": i, "colour": c} |
// {"range": [first, last], "from": c, "to": c}]} becomes "<name>.pal". Entries
// 0-9 and 246-255 belong to the system colours, which the game puts there.
void BuildPalettes(const std::string& data, DataSet& set) {
  for (const std::string& path : SourcesIn((std::filesystem::path(data) / "palettes").string(), ".json")) {
    auto doc = JsonDocument::Load(path);
    const Json& root = doc->Root();
    root.AllowKeys({"entries"});
    GKPaletteEntry entries[256] = {};
    bool given[256] = {};
    auto put = [&](const Json& at, int64_t i, Rgb c) {
      if (SystemEntry(i)) at.Fail("entry " + std::to_string(i) + " is a system colour (0-9, 246-255)");
      if (given[i]) at.Fail("entry " + std::to_string(i) + " is given twice");
      given[i] = true;
      entries[i] = GKPaletteEntry{c.r, c.g, c.b, 0};
    };
    for (const Json& e : root.Get("entries").Items()) {
      e.AllowKeys({"index", "colour", "range", "from", "to", "use"});
      if (const Json* index = e.Find("index")) {
        put(*index, index->Int(0, 255), ParseColour(e.Get("colour")));
        continue;
      }
      const Json& range = e.Get("range");
      const auto& r = range.Items();
      if (r.size() != 2) range.Fail("a range is [first, last]");
      const int64_t first = r[0].Int(0, 255), last = r[1].Int(first, 255);
      const Rgb a = ParseColour(e.Get("from")), b = ParseColour(e.Get("to"));
      for (int64_t i = first; i <= last; ++i) {
        // A range of one entry takes the "from" colour; without this case t would be 0 / 0.
        const double t = last > first ? double(i - first) / double(last - first) : 0;
        // Adding 0.5 before the cast rounds to nearest. From 10 to 20 over entries 100 to 104,
        // entry 101 has t = 0.25, so 12.5 + 0.5 gives 13. The difference y - x is an int, so
        // falling blends work too.
        auto mix = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(x + (y - x) * t + 0.5); };
        put(range, i, Rgb{mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)});
      }
    }
    const GKPalette palette(entries, 0, 256);
    uint8_t bytes[GK_PALETTE_FILE_SIZE];
    palette.WriteToMemory(bytes);
    set.Add(std::filesystem::path(path).stem().string() + ".pal",
            std::string(reinterpret_cast<const char*>(bytes), sizeof(bytes)));
  }
}

}  // namespace builder
