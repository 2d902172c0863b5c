// The builder's sources: text files read whole, errors that name the file and
// line, and JSON values (parsed by jsoncpp) that each remember their line, so
// that a value that is wrong for the data set (not only one that does not
// parse) is reported where it stands.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace builder {

// A bad source: "file:line: message". Line 0 means the file as a whole.
class SourceError : public std::runtime_error {
 public:
  SourceError(const std::string& file, int line, const std::string& message);
  const std::string& File() const { return file_; }
  int Line() const { return line_; }

 private:
  std::string file_;
  int line_;
};

// A failure that is not the sources' fault (a writer, the disk).
class BuildError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole file; a SourceError (line 0) when it cannot be read.
std::string ReadSourceFile(const std::string& path);

// UTF-8 text to code page 1252 (the layer's decoder); a SourceError at `line`
// for bytes that are not UTF-8 or characters that 1252 has no byte for.
std::string ToCp1252(const std::string& utf8, const std::string& file, int line);

// ---- JSON -----------------------------------------------------------------------------
// Standard JSON plus comments ("//" to the end of the line; jsoncpp takes
// "/* */" too). Strings are UTF-8 without raw control characters; numbers keep
// whether they were written as integers (64-bit). Parse errors carry jsoncpp's
// message, at the line it names.
class Json {
 public:
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject };

  Kind kind() const { return kind_; }
  int line() const { return line_; }
  const std::string& file() const { return *file_; }

  bool IsNull() const { return kind_ == kNull; }
  bool IsObject() const { return kind_ == kObject; }
  bool IsArray() const { return kind_ == kArray; }
  bool IsString() const { return kind_ == kString; }
  bool IsNumber() const { return kind_ == kNumber; }

  // Typed reads; a SourceError at this value's line when it is of another
  // kind or out of range.
  int64_t Int(int64_t lo, int64_t hi) const;
  double Number() const;
  bool Bool() const;
  const std::string& Str() const;
  // A string converted to 1252 (for texts that reach the game).
  std::string Text() const;
  const std::vector<Json>& Items() const;  // an array
  // Members of an object, in file order.
  const std::vector<std::pair<std::string, Json>>& Members() const;

  // Object members. Get refuses a missing one (at the object's line).
  const Json* Find(std::string_view key) const;
  const Json& Get(std::string_view key) const;
  int64_t GetInt(std::string_view key, int64_t lo, int64_t hi) const { return Get(key).Int(lo, hi); }
  int64_t GetInt(std::string_view key, int64_t lo, int64_t hi, int64_t fallback) const;
  std::string GetStr(std::string_view key) const { return Get(key).Str(); }
  // Refuses members not in the list (a misspelt key would be ignored otherwise).
  void AllowKeys(std::initializer_list<std::string_view> keys) const;

  [[noreturn]] void Fail(const std::string& message) const;

 private:
  friend class JsonParser;
  Kind kind_ = kNull;
  int line_ = 0;
  const std::string* file_ = nullptr;
  bool boolean_ = false;
  bool integral_ = false;
  int64_t integer_ = 0;
  double number_ = 0;
  std::string string_;
  std::vector<Json> items_;
  std::vector<std::pair<std::string, Json>> members_;
};

// A parsed source file; values refer to the document's file name.
class JsonDocument {
 public:
  static std::unique_ptr<JsonDocument> Parse(const std::string& text, const std::string& file);
  static std::unique_ptr<JsonDocument> Load(const std::string& path);
  const Json& Root() const { return root_; }

 private:
  std::string file_;
  Json root_;
};

// "#rrggbb" as red, green, blue.
struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};
Rgb ParseColour(const Json& value);

}  // namespace builder
