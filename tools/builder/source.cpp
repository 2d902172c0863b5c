#include "tools/builder/source.h"

#include <cerrno>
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

std::string ReadSourceFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SourceError(path, 0, "cannot be read");
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) throw SourceError(path, 0, "cannot be read");
  return s.str();
}

namespace {

// Length of the UTF-8 sequence at s[i], 0 when it is not one.
size_t Utf8Length(std::string_view s, size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  return n;
}

}  // namespace

std::string ToCp1252(const std::string& utf8, const std::string& file, int line) {
  for (size_t i = 0; i < utf8.size();) {
    const size_t n = Utf8Length(utf8, i);
    if (n == 0) throw SourceError(file, line, "not UTF-8 text");
    i += n;
  }
  std::string out;
  if (!pf::FromUtf8Strict(utf8, out)) {
    // Name the first character that has no byte.
    for (size_t i = 0; i < utf8.size();) {
      const size_t n = Utf8Length(utf8, i);
      std::string one;
      if (!pf::FromUtf8Strict(utf8.substr(i, n), one))
        throw SourceError(file, line, "\"" + utf8.substr(i, n) + "\" has no Windows-1252 character");
      i += n;
    }
    throw SourceError(file, line, "text has no Windows-1252 form");
  }
  return out;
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
  if (kind_ != kNumber || !integral_) Fail(std::string("an integer is needed here, not ") + KindName(kind_));
  if (integer_ < lo || integer_ > hi)
    Fail(std::to_string(integer_) + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
  return integer_;
}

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

int64_t Json::GetInt(std::string_view key, int64_t lo, int64_t hi, int64_t fallback) const {
  const Json* v = Find(key);
  return v ? v->Int(lo, hi) : fallback;
}

void Json::AllowKeys(std::initializer_list<std::string_view> keys) const {
  for (const auto& [k, v] : Members()) {
    bool known = false;
    for (std::string_view a : keys) known = known || a == k;
    if (!known) v.Fail("unknown key \"" + k + "\"");
  }
}

// ---- Parser -----------------------------------------------------------------------------

class JsonParser {
 public:
  JsonParser(const std::string& text, const std::string* file) : s_(text), file_(file) {}

  Json Document() {
    Json v = Value(0);
    Skip();
    if (i_ < s_.size()) Error("text after the end of the document");
    return v;
  }

 private:
  [[noreturn]] void Error(const std::string& message) { throw SourceError(*file_, line_, message); }

  void Skip() {
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c == '\n') {
        ++line_;
        ++i_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++i_;
      } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '/') {
        while (i_ < s_.size() && s_[i_] != '\n') ++i_;
      } else {
        break;
      }
    }
  }

  Json Make(Json::Kind kind) {
    Json v;
    v.kind_ = kind;
    v.line_ = line_;
    v.file_ = file_;
    return v;
  }

  Json Value(int depth) {
    if (depth > 64) Error("nested too deeply");
    Skip();
    if (i_ >= s_.size()) Error("unexpected end of the file");
    const char c = s_[i_];
    if (c == '{') return Object(depth);
    if (c == '[') return Array(depth);
    if (c == '"') {
      Json v = Make(Json::kString);
      v.string_ = String();
      return v;
    }
    if (c == '-' || (c >= '0' && c <= '9')) return NumberValue();
    if (Word("true")) {
      Json v = Make(Json::kBool);
      v.boolean_ = true;
      return v;
    }
    if (Word("false")) return Make(Json::kBool);
    if (Word("null")) return Make(Json::kNull);
    Error(std::string("unexpected \"") + c + "\"");
  }

  bool Word(const char* w) {
    const std::string_view word(w);
    if (s_.compare(i_, word.size(), word) != 0) return false;
    i_ += word.size();
    return true;
  }

  Json Object(int depth) {
    Json v = Make(Json::kObject);
    ++i_;
    Skip();
    if (i_ < s_.size() && s_[i_] == '}') {
      ++i_;
      return v;
    }
    for (;;) {
      Skip();
      if (i_ >= s_.size() || s_[i_] != '"') Error("a quoted key is needed here");
      const int keyLine = line_;
      std::string key = String();
      for (const auto& m : v.members_)
        if (m.first == key) throw SourceError(*file_, keyLine, "\"" + key + "\" is given twice");
      Skip();
      if (i_ >= s_.size() || s_[i_] != ':') Error("\":\" is needed after a key");
      ++i_;
      v.members_.emplace_back(std::move(key), Value(depth + 1));
      Skip();
      if (i_ < s_.size() && s_[i_] == ',') {
        ++i_;
        continue;
      }
      if (i_ < s_.size() && s_[i_] == '}') {
        ++i_;
        return v;
      }
      Error("\",\" or \"}\" is needed here");
    }
  }

  Json Array(int depth) {
    Json v = Make(Json::kArray);
    ++i_;
    Skip();
    if (i_ < s_.size() && s_[i_] == ']') {
      ++i_;
      return v;
    }
    for (;;) {
      v.items_.push_back(Value(depth + 1));
      Skip();
      if (i_ < s_.size() && s_[i_] == ',') {
        ++i_;
        continue;
      }
      if (i_ < s_.size() && s_[i_] == ']') {
        ++i_;
        return v;
      }
      Error("\",\" or \"]\" is needed here");
    }
  }

  static int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  std::string String() {
    ++i_;  // the opening quote
    std::string out;
    while (i_ < s_.size() && s_[i_] != '"') {
      const char c = s_[i_];
      if (c == '\n') Error("a string runs past the end of its line");
      if (static_cast<unsigned char>(c) < 0x20) Error("a control character in a string");
      if (c != '\\') {
        out += c;
        ++i_;
        continue;
      }
      if (++i_ >= s_.size()) break;
      const char e = s_[i_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'u': {
          uint32_t cp = 0;
          for (int k = 0; k < 4; ++k) {
            const int h = i_ < s_.size() ? Hex(s_[i_]) : -1;
            if (h < 0) Error("\\u needs four hexadecimal digits");
            cp = cp * 16 + static_cast<uint32_t>(h);
            ++i_;
          }
          if (cp >= 0xD800 && cp <= 0xDFFF) Error("\\u of a surrogate");
          pf::AppendUtf8(out, cp);
          break;
        }
        default:
          Error(std::string("unknown escape \"\\") + e + "\"");
      }
    }
    if (i_ >= s_.size()) Error("a string is not closed");
    ++i_;
    return out;
  }

  Json NumberValue() {
    const size_t start = i_;
    if (s_[i_] == '-') ++i_;
    bool digits = false, fraction = false;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
      ++i_;
      digits = true;
    }
    if (i_ < s_.size() && s_[i_] == '.') {
      fraction = true;
      ++i_;
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      fraction = true;
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    }
    if (!digits) Error("a malformed number");
    const std::string text = s_.substr(start, i_ - start);
    Json v = Make(Json::kNumber);
    v.number_ = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(v.number_)) Error("a number out of range");
    if (!fraction) {
      errno = 0;
      const long long n = std::strtoll(text.c_str(), nullptr, 10);
      if (errno == ERANGE) Error("an integer out of range");
      v.integer_ = n;
      v.integral_ = true;
    }
    return v;
  }

  const std::string& s_;
  const std::string* file_;
  size_t i_ = 0;
  int line_ = 1;
};

std::unique_ptr<JsonDocument> JsonDocument::Parse(const std::string& text, const std::string& file) {
  auto doc = std::make_unique<JsonDocument>();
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
  return Rgb{hex(1), hex(3), hex(5)};
}

}  // namespace builder
