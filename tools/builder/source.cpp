/*
 * Reads source files and turns JSON text into a tree of Json values that know their file and line,
 * so that any later complaint can point at its place. JsonDocument::Parse runs a JsonParser, which
 * lets jsoncpp parse and then converts the result recursively. Callers walk the tree through typed
 * accessors, which throw a SourceError on a wrong kind, a missing key or a number out of range.
 * Values share a pointer to the document's file name, so they depend on the document staying
 * alive.
 */
#include "tools/builder/source.h"

#include <json/reader.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "pf/base.h"

namespace builder {

namespace {

// "file:line: message", or "file: message" for the file as a whole.
std::string Where(const std::string& file, int line, const std::string& message) {
  std::string s = file;
  if (line > 0) s.append(":").append(std::to_string(line));
  return s.append(": ").append(message);
}

}  // namespace

SourceError::SourceError(const std::string& file, int line, const std::string& message)
    : std::runtime_error(Where(file, line, message)), file_(file), line_(line) {}

// Binary mode keeps the bytes as they are, so the offsets and line ends seen by the parser are
// those of the file. An empty file sets the failure bit on s only and comes back as an empty
// string.
std::string ReadSourceFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SourceError(path, 0, "cannot be read");
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) throw SourceError(path, 0, "cannot be read");
  return s.str();
}

std::string ToCp1252(const std::string& utf8, const std::string& file, int line) {
  std::string out;
  // The whole text is tried first; the loop below runs only after a failure, to find the character
  // to blame.
  if (pf::FromUtf8Strict(utf8, out)) return out;
  // Name the first character that is not UTF-8 or has no byte.
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp = 0;
    const size_t n = pf::DecodeUtf8(utf8, i, cp);
    // Must throw before the step forward: with n at 0 the loop would never end.
    if (n == 0) throw SourceError(file, line, "not UTF-8 text");
    std::string one;
    if (!pf::FromUtf8Strict(std::string_view(utf8).substr(i, n), one))
      throw SourceError(file, line, "\"" + utf8.substr(i, n) + "\" has no Windows-1252 character");
    i += n;
  }
  // Reached if each character converts alone though the whole did not; the function still must not
  // return a partial result.
  throw SourceError(file, line, "text has no Windows-1252 form");
}

// ---- Json values ------------------------------------------------------------------------

namespace {

const char* KindName(Json::Kind k) {
  switch (k) {
    case Json::kNull:
      return "null";
    case Json::kBool:
      return "a boolean";
    case Json::kNumber:
      return "a number";
    case Json::kString:
      return "a string";
    case Json::kArray:
      return "an array";
    case Json::kObject:
      return "an object";
  }
  return "?";
}

}  // namespace

void Json::Fail(const std::string& message) const { throw SourceError(file_ ? *file_ : "?", line_, message); }

int64_t Json::Int(int64_t lo, int64_t hi) const {
  // Only numbers written as integers pass: 2.0 is kept as a real, without integral_, and is
  // refused.
  if (kind_ != kNumber || !integral_) Fail(std::string("an integer is needed here, not ") + KindName(kind_));
  if (integer_ < lo || integer_ > hi)
    Fail(std::to_string(integer_) + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
  return integer_;
}

// Takes integers too, since Convert fills number_ for both forms.
double Json::Number() const {
  if (kind_ != kNumber) Fail(std::string("a number is needed here, not ") + KindName(kind_));
  return number_;
}

bool Json::Bool() const {
  if (kind_ != kBool) Fail(std::string("true or false is needed here, not ") + KindName(kind_));
  return boolean_;
}

const std::string& Json::Str() const {
  if (kind_ != kString) Fail(std::string("a string is needed here, not ") + KindName(kind_));
  return string_;
}

std::string Json::Text() const { return ToCp1252(Str(), file(), line_); }

const std::vector<Json>& Json::Items() const {
  if (kind_ != kArray) Fail(std::string("an array is needed here, not ") + KindName(kind_));
  return items_;
}

const std::vector<std::pair<std::string, Json>>& Json::Members() const {
  if (kind_ != kObject) Fail(std::string("an object is needed here, not ") + KindName(kind_));
  return members_;
}

// Gives null for a missing key, but goes through Members, so asking a value that is not an object
// is an error and not a null.
const Json* Json::Find(std::string_view key) const {
  for (const auto& [k, v] : Members())
    if (k == key) return &v;
  return nullptr;
}

const Json& Json::Get(std::string_view key) const {
  const Json* v = Find(key);
  if (!v) Fail("\"" + std::string(key) + "\" is missing");
  return *v;
}

// The fallback is returned without a range check, so it may lie outside lo..hi to mark a missing
// key. A key that is present must still be valid.
int64_t Json::GetInt(std::string_view key, int64_t lo, int64_t hi, int64_t fallback) const {
  const Json* v = Find(key);
  return v ? v->Int(lo, hi) : fallback;
}

void Json::AllowKeys(std::initializer_list<std::string_view> keys) const {
  for (const auto& [k, v] : Members()) {
    bool known = false;
    for (std::string_view a : keys) known = known || a == k;
    // Reported at the line of the key's value, as keys carry no line of their own. Members are in
    // file order, so the first unknown one is named.
    if (!known) v.Fail("unknown key \"" + k + "\"");
  }
}

// ---- Parser -----------------------------------------------------------------------------

// jsoncpp parses; this turns its tree into Json values with their lines (from
// the byte offsets jsoncpp keeps) and members back in file order (jsoncpp keeps
// them sorted), and adds the checks jsoncpp leaves out: strings that are UTF-8
// and hold no raw control characters, integers that fit 64 bits.
class JsonParser {
 public:
  JsonParser(const std::string& text, const std::string* file) : s_(text), file_(file) {
    // Lines end as jsoncpp counts them in its errors: at CR LF, LF or a lone CR.
    for (size_t i = 0; i < s_.size(); ++i) {
      // Steps from the CR to its LF so that the pair ends one line: in "a\r\nb" the next line
      // starts at offset 3.
      if (s_[i] == '\r' && i + 1 < s_.size() && s_[i + 1] == '\n') ++i;
      if (s_[i] == '\r' || s_[i] == '\n') lineStarts_.push_back(i + 1);
    }
  }

  Json Document() {
    ::Json::CharReaderBuilder builder;
    ::Json::CharReaderBuilder::strictMode(&builder.settings_);
    // These come after strictMode, which sets the same options and would undo them. Without
    // strictRoot a file may hold a bare string or number; the accessors then refuse it if an
    // object was wanted.
    builder["allowComments"] = true;  // "//" (and "/* */") comments
    builder["strictRoot"] = false;
    builder["stackLimit"] = kDepthLimit;
    const std::unique_ptr<::Json::CharReader> reader(builder.newCharReader());
    ::Json::Value root;
    std::string errors;
    bool ok = false;
    try {
      ok = reader->parse(s_.data(), s_.data() + s_.size(), &root, &errors);
    } catch (const ::Json::Exception&) {
      throw SourceError(*file_, 0, "nested too deeply");  // jsoncpp throws past its stack limit
    }
    if (!ok) ParseError(errors);
    return Convert(root);
  }

 private:
  static constexpr int kDepthLimit = 64;

  // jsoncpp's errors read "* Line <n>, Column <m>\n  <message>\n...": the first one.
  [[noreturn]] void ParseError(const std::string& errors) {
    int line = 0;
    std::string message = "does not parse";
    const size_t at = errors.find("Line ");
    if (at != std::string::npos) {
      line = std::atoi(errors.c_str() + at + 5);
      const size_t start = errors.find('\n', at);
      if (start != std::string::npos) {
        const size_t first = errors.find_first_not_of(' ', start + 1);
        const size_t end = errors.find('\n', start + 1);
        // Fails for a blank message line, which leaves the general text. With no further newline,
        // end is npos and the rest of the string is taken.
        if (first != std::string::npos && first < end) message = errors.substr(first, end - first);
      }
    }
    throw SourceError(*file_, line, message);
  }

  int LineAt(ptrdiff_t offset) const {
    const auto at = static_cast<size_t>(std::max<ptrdiff_t>(offset, 0));
    return 1 + static_cast<int>(std::upper_bound(lineStarts_.begin(), lineStarts_.end(), at) - lineStarts_.begin());
  }

  // Strings and keys: UTF-8 (the layer's decoder), and no control character
  // written raw (a string that runs past its line, a tab).
  void CheckString(const std::string& value, std::string_view raw, int line) const {
    for (size_t i = 0; i < value.size();) {
      uint32_t cp = 0;
      const size_t n = pf::DecodeUtf8(value, i, cp);
      if (n == 0) throw SourceError(*file_, line, "not UTF-8 text");
      i += n;
    }
    // The cast matters where char is signed: the bytes of an accented letter would be negative and
    // pass for control characters.
    for (char c : raw)
      if (static_cast<unsigned char>(c) < 0x20)
        throw SourceError(*file_, line, c == '\n' ? "a string runs past the end of its line"
                                                  : "a control character in a string");
  }

  // Sets what all kinds share; Convert fills in the content.
  Json Make(Json::Kind kind, const ::Json::Value& from) const {
    Json v;
    v.kind_ = kind;
    v.line_ = LineAt(from.getOffsetStart());
    v.file_ = file_;
    return v;
  }

  // The text of a value as written in the file. The clamps keep start <= limit <= size, so substr
  // cannot throw and the length cannot wrap.
  std::string_view Raw(const ::Json::Value& from) const {
    const auto start = static_cast<size_t>(std::clamp<ptrdiff_t>(from.getOffsetStart(), 0, ptrdiff_t(s_.size())));
    const auto limit = static_cast<size_t>(std::clamp<ptrdiff_t>(from.getOffsetLimit(), ptrdiff_t(start), ptrdiff_t(s_.size())));
    return std::string_view(s_).substr(start, limit - start);
  }

  // Calls itself for items and members; the depth limit given to jsoncpp also bounds this
  // recursion.
  Json Convert(const ::Json::Value& from) const {
    switch (from.type()) {
      case ::Json::nullValue:
        return Make(Json::kNull, from);
      case ::Json::booleanValue: {
        Json v = Make(Json::kBool, from);
        v.boolean_ = from.asBool();
        return v;
      }
      case ::Json::intValue: {
        Json v = Make(Json::kNumber, from);
        v.integer_ = from.asInt64();
        v.number_ = static_cast<double>(v.integer_);
        v.integral_ = true;
        return v;
      }
      case ::Json::uintValue:  // above the largest int64
        throw SourceError(*file_, LineAt(from.getOffsetStart()), "an integer out of range");
      case ::Json::realValue: {
        Json v = Make(Json::kNumber, from);
        // An integer too long for 64 bits comes as a real: refuse it as such.
        if (Raw(from).find_first_of(".eE") == std::string_view::npos) v.Fail("an integer out of range");
        v.number_ = from.asDouble();
        // Keeps infinity out of number_, so range tests by callers work on ordinary numbers.
        if (!std::isfinite(v.number_)) v.Fail("a number out of range");
        return v;
      }
      case ::Json::stringValue: {
        Json v = Make(Json::kString, from);
        v.string_ = from.asString();
        CheckString(v.string_, Raw(from), v.line_);
        return v;
      }
      case ::Json::arrayValue: {
        Json v = Make(Json::kArray, from);
        v.items_.reserve(from.size());
        for (const ::Json::Value& item : from) v.items_.push_back(Convert(item));
        return v;
      }
      case ::Json::objectValue: {
        Json v = Make(Json::kObject, from);
        // Sorted by where each value starts. In {"b":1,"a":2} jsoncpp yields a then b, with
        // offsets 11 and 5, and the sort puts b first again. No two values start at the same byte,
        // so the order is fixed.
        std::vector<std::pair<ptrdiff_t, ::Json::ValueConstIterator>> order;
        for (auto it = from.begin(); it != from.end(); ++it) order.emplace_back(it->getOffsetStart(), it);
        std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        v.members_.reserve(order.size());
        for (const auto& [offset, it] : order) {
          // Converted before the key is checked, because an error in the key is reported at the
          // value's line.
          Json value = Convert(*it);
          std::string key = it.name();
          // The key's raw text is not kept: a control character in it is refused whole.
          CheckString(key, key, value.line_);
          v.members_.emplace_back(std::move(key), std::move(value));
        }
        return v;
      }
    }
    Fail(from, "an unknown JSON value");
  }

  [[noreturn]] void Fail(const ::Json::Value& from, const std::string& message) const {
    throw SourceError(*file_, LineAt(from.getOffsetStart()), message);
  }

  // A reference to the caller's text, which must outlive the parser; the Json values hold copies
  // of their strings and do not need it.
  const std::string& s_;
  // Handed on to each value made, so it has to outlive them and not just the parser.
  const std::string* file_;
  std::vector<size_t> lineStarts_;  // offset of each line after the first
};

std::unique_ptr<JsonDocument> JsonDocument::Parse(const std::string& text, const std::string& file) {
  auto doc = std::make_unique<JsonDocument>();
  // Stored before parsing, since the values and the parser's errors use its address. The document
  // lives on the heap, so that address stays the same when the unique_ptr is moved. A Json copied
  // out of the tree still points here.
  doc->file_ = file;
  JsonParser parser(text, &doc->file_);
  doc->root_ = parser.Document();
  return doc;
}

std::unique_ptr<JsonDocument> JsonDocument::Load(const std::string& path) {
  return Parse(ReadSourceFile(path), path);
}

Rgb ParseColour(const Json& value) {
  const std::string& s = value.Str();
  // Reads two digits at `at` without a bounds check; the size test below has to come before the
  // first call.
  auto hex = [&](size_t at) {
    int v = 0;
    for (size_t k = at; k < at + 2; ++k) {
      const char c = s[k];
      const int h = (c >= '0' && c <= '9') ? c - '0'
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                             : -1;
      if (h < 0) value.Fail("\"" + s + "\" is not a colour \"#rrggbb\"");
      v = v * 16 + h;
    }
    return static_cast<uint8_t>(v);
  };
  if (s.size() != 7 || s[0] != '#') value.Fail("\"" + s + "\" is not a colour \"#rrggbb\"");
  // Either case of letter is accepted: "#1A2b3c" gives 26, 43, 60.
  return Rgb{hex(1), hex(3), hex(5)};
}

}  // namespace builder
