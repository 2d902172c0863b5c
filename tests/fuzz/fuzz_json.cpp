// The builder's JSON sources: any bytes parse or are refused with a line of the
// text; a parsed tree is walked whole, its texts converted or refused.
#include <algorithm>
#include <string>

#include "tests/fuzz/fuzz_require.h"
#include "tools/builder/source.h"

namespace {

void Walk(const builder::Json& v, int lines) {
  fuzz::Require(v.line() >= 1 && v.line() <= lines);
  try {
    if (v.IsString()) v.Text();
  } catch (const builder::SourceError& e) {
    fuzz::Require(e.Line() == v.line());
  }
  if (v.IsArray())
    for (const builder::Json& item : v.Items()) Walk(item, lines);
  if (v.IsObject())
    for (const auto& [key, value] : v.Members()) Walk(value, lines);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // At most one line per CR or LF.
  const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n') +
                                         std::count(text.begin(), text.end(), '\r'));
  try {
    const auto doc = builder::JsonDocument::Parse(text, "f.json");
    Walk(doc->Root(), lines);
  } catch (const builder::SourceError& e) {
    fuzz::Require(e.File() == "f.json" && e.Line() >= 0 && e.Line() <= lines);
  }
  return 0;
}
