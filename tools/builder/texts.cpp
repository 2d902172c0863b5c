/*
 * Turns UTF-8 text sources into the CR LF files of the data set. ReadTextSource splits, filters
 * and converts the lines; the two table readers run CheckLine on each and, for grouped tables,
 * verify the numbering; EncodeTextTable then joins them. The source line number travels with the
 * text, so that a check made after the dropping of comments still names the right line. The first
 * bad line throws, before its table is added to the set.
 */
#include "tools/builder/texts.h"

#include <cstdio>
#include <filesystem>

#include "tools/builder/builder.h"
#include "tools/builder/source.h"

namespace builder {

namespace {

// An odd run of backslashes at the end leaves the last one unpaired: one or three give true, none
// or two give false.
bool EndsWithLoneBackslash(const std::string& s) {
  size_t n = 0;
  for (size_t i = s.size(); i > 0 && s[i - 1] == '\\'; --i) ++n;
  return n % 2 == 1;
}

void CheckLine(const TextLine& l, const std::string& path) {
  if (EndsWithLoneBackslash(l.text))
    throw SourceError(path, l.line, "a lone backslash at the end of a line joins the next line to it");
  // ReadTextSource removes one carriage return per line, so one found here stood inside the line
  // or was doubled at its end.
  for (char c : l.text)
    if (c == '\r' || c == '\t') throw SourceError(path, l.line, "tabs and carriage returns do not belong in a text");
}

}  // namespace

std::vector<TextLine> ReadTextSource(const std::string& path) {
  const std::string text = ReadSourceFile(path);
  std::vector<TextLine> lines;
  size_t at = 0;
  int number = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string raw = text.substr(at, end - at);
    at = end + 1;
    // Counted before blank and comment lines are skipped, so that errors give the line as an
    // editor shows it.
    ++number;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (raw.empty() || raw.compare(0, 2, "//") == 0) continue;
    lines.push_back(TextLine{ToCp1252(raw, path, number), number});
  }
  return lines;
}

std::vector<std::string> ReadGroupedTable(const std::string& path, int minimumGroups) {
  std::vector<std::string> out;
  int group = -1, item = 0;
  for (const TextLine& l : ReadTextSource(path)) {
    CheckLine(l, path);
    if (l.text[0] == '#') {
      int n = -1;
      // With group at -1 the first header must be 0; after "# 2" only 3 is accepted, so a repeated
      // or skipped number is refused.
      if (std::sscanf(l.text.c_str(), "# %d", &n) != 1 || n != group + 1)
        throw SourceError(path, l.line, "group header \"# " + std::to_string(group + 1) + "\" expected here");
      ++group;
      item = 0;
      out.push_back(l.text);
      continue;
    }
    if (group < 0) throw SourceError(path, l.line, "text before the first group header");
    char expected[16];
    std::snprintf(expected, sizeof(expected), "%02d ", item);
    // A group can hold 100 items, 00 to 99: for the next one the expected text "100 " has four
    // characters and cannot equal the three compared.
    if (l.text.compare(0, 3, expected) != 0)
      throw SourceError(path, l.line,
                        std::string("item line \"") + expected + "...\" expected here (the items count from 00)");
    ++item;
    out.push_back(l.text);
  }
  if (group + 1 < minimumGroups)
    throw SourceError(path, 0, "the groups 0 to " + std::to_string(minimumGroups - 1) + " are needed");
  return out;
}

std::vector<std::string> ReadPlainTable(const std::string& path) {
  std::vector<std::string> out;
  for (const TextLine& l : ReadTextSource(path)) {
    CheckLine(l, path);
    out.push_back(l.text);
  }
  return out;
}

std::string EncodeTextTable(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

// data/texts/<name>.txt becomes "<name>.gkt"; the game texts are grouped.
// The launcher's read-me (data/autoplay/Lisez-moi.txt) is a loose file in the
// game's code page with CR LF line ends.
void BuildTexts(const std::string& data, DataSet& set) {
  const std::filesystem::path readme = std::filesystem::path(data) / "autoplay" / "Lisez-moi.txt";
  if (std::filesystem::exists(readme)) {
    const std::string source = ReadSourceFile(readme.string());
    std::string text;
    int number = 0;
    // Unlike ReadTextSource, this loop keeps blank lines and lines starting with "//", since all
    // of them belong to the read-me.
    for (size_t at = 0; at < source.size();) {
      size_t end = source.find('\n', at);
      if (end == std::string::npos) end = source.size();
      std::string raw = source.substr(at, end - at);
      at = end + 1;
      if (!raw.empty() && raw.back() == '\r') raw.pop_back();
      text += ToCp1252(raw, readme.string(), ++number) + "\r\n";
    }
    set.Add("Lisez-moi.txt", text);
  }
  for (const std::string& path : SourcesIn((std::filesystem::path(data) / "texts").string(), ".txt")) {
    const std::string stem = std::filesystem::path(path).stem().string();
    const bool grouped = stem == "Blimbles";
    const std::vector<std::string> lines = grouped ? ReadGroupedTable(path, 7) : ReadPlainTable(path);
    set.Add(stem + ".gkt", EncodeTextTable(lines));
  }
}

}  // namespace builder
