// Text tables (".gkt"): Windows-1252 lines ended by CR LF, from UTF-8 sources.
#pragma once

#include <string>
#include <vector>

namespace builder {

// The lines of a table source: "//" comment lines and blank lines dropped,
// the rest converted to 1252. Each line keeps its source line number.
struct TextLine {
  std::string text;
  int line;
};
std::vector<TextLine> ReadTextSource(const std::string& path);

// A grouped table (the game texts): "# <n> ..." opens group n, groups count
// from 0 in order; every item line starts with its two-digit item number and
// a blank ("07 text"), counting from 00 in each group. A SourceError for a
// group or item out of order, for fewer groups than asked, and for a line
// whose last byte is a lone backslash (it would join the next line to it).
std::vector<std::string> ReadGroupedTable(const std::string& path, int minimumGroups);

// Any other table: its lines, refused the same way for a lone backslash.
std::vector<std::string> ReadPlainTable(const std::string& path);

// The file: every line followed by CR LF.
std::string EncodeTextTable(const std::vector<std::string>& lines);

}  // namespace builder
