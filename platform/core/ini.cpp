// The INI store: a line-preserving parse of each file, kept per file and read
// again when the file changes on disk; writes splice lines and replace the file
// atomically.
#include "pf/ini.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "pf/fs.h"
#include "platform/core/host_files.h"
#include "platform/core/state.h"

namespace pf::core {
namespace {

constexpr size_t kMaxIniBytes = 16u << 20;
constexpr size_t kMaxCachedFiles = 32;

std::string_view Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

class IniDoc {
 public:
  enum class Kind { Blank, Comment, Section, Key };
  struct Line {
    std::string raw;  // without its line end
    std::string eol;  // "\r\n", "\n", "\r" or "" (the last line)
    Kind kind = Kind::Blank;
    std::string name;    // section or key name, trimmed, as written
    std::string folded;  // upper-case name
    std::string value;   // trimmed, quotes removed
  };

  void Parse(std::string_view text) {
    lines_.clear();
    size_t i = 0;
    while (i < text.size()) {
      size_t j = i;
      while (j < text.size() && text[j] != '\n' && text[j] != '\r') ++j;
      Line l;
      l.raw.assign(text.substr(i, j - i));
      if (j < text.size()) {
        const bool crlf = text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n';
        l.eol = crlf ? "\r\n" : text[j] == '\r' ? "\r" : "\n";
        j += crlf ? 2 : 1;
      }
      Classify(l);
      lines_.push_back(std::move(l));
      i = j;
    }
    eol_ = !lines_.empty() && !lines_.front().eol.empty() ? lines_.front().eol : "\r\n";
  }

  std::string Text() const {
    std::string out;
    for (const Line& l : lines_) out += l.raw + l.eol;
    return out;
  }

  // Index of the first section of that name, or -1.
  int FindSection(std::string_view name) const {
    std::string f = Fold(Trim(name));
    for (size_t i = 0; i < lines_.size(); ++i)
      if (lines_[i].kind == Kind::Section && lines_[i].folded == f) return static_cast<int>(i);
    return -1;
  }
  // One past the last line of the section starting at s.
  size_t SectionEnd(int s) const {
    size_t i = static_cast<size_t>(s) + 1;
    while (i < lines_.size() && lines_[i].kind != Kind::Section) ++i;
    return i;
  }
  int FindKey(int s, std::string_view key) const {
    if (s < 0) return -1;
    std::string f = Fold(Trim(key));
    for (size_t i = static_cast<size_t>(s) + 1, e = SectionEnd(s); i < e; ++i)
      if (lines_[i].kind == Kind::Key && lines_[i].folded == f) return static_cast<int>(i);
    return -1;
  }
  const Line& At(int i) const { return lines_[static_cast<size_t>(i)]; }

  // Names each once (first spelling), in file order; empty names left out (they
  // would end a NUL-separated list).
  std::vector<std::string> SectionNames() const {
    return Distinct(0, lines_.size(), Kind::Section);
  }
  std::vector<std::string> KeyNames(int s) const {
    if (s < 0) return {};
    return Distinct(static_cast<size_t>(s) + 1, SectionEnd(s), Kind::Key);
  }

  void SetKey(std::string_view section, std::string_view key, std::string_view value) {
    int s = FindSection(section);
    if (s < 0) {
      if (!lines_.empty()) {
        EndLastLine();
        if (lines_.back().kind != Kind::Blank) lines_.push_back(Made(""));
      }
      lines_.push_back(Made("[" + std::string(Trim(section)) + "]"));
      lines_.push_back(Made(std::string(Trim(key)) + "=" + std::string(value)));
      return;
    }
    int k = FindKey(s, key);
    if (k >= 0) {
      Line& l = lines_[static_cast<size_t>(k)];
      l.raw = l.name + "=" + std::string(value);
      Classify(l);
      return;
    }
    size_t after = static_cast<size_t>(s);
    for (size_t i = after + 1, e = SectionEnd(s); i < e; ++i)
      if (lines_[i].kind == Kind::Key) after = i;
    if (lines_[after].eol.empty()) lines_[after].eol = eol_;
    lines_.insert(lines_.begin() + static_cast<long>(after) + 1, Made(std::string(Trim(key)) + "=" + std::string(value)));
  }

  bool DeleteKey(std::string_view section, std::string_view key) {
    int s = FindSection(section);
    if (s < 0) return false;
    std::string f = Fold(Trim(key));
    size_t e = SectionEnd(s);
    size_t before = lines_.size();
    lines_.erase(std::remove_if(lines_.begin() + s + 1, lines_.begin() + static_cast<long>(e),
                                [&](const Line& l) { return l.kind == Kind::Key && l.folded == f; }),
                 lines_.begin() + static_cast<long>(e));
    return lines_.size() != before;
  }

  // Every section of that name: its header through its last key. Blank and comment
  // lines after the last key stay (they usually introduce what follows).
  bool DeleteSection(std::string_view section) {
    bool changed = false;
    for (int s; (s = FindSection(section)) >= 0; changed = true) {
      size_t last = static_cast<size_t>(s);
      for (size_t i = last + 1, e = SectionEnd(s); i < e; ++i)
        if (lines_[i].kind == Kind::Key) last = i;
      lines_.erase(lines_.begin() + s, lines_.begin() + static_cast<long>(last) + 1);
    }
    return changed;
  }

 private:
  static void Classify(Line& l) {
    std::string_view t = Trim(l.raw);
    l.name.clear();
    l.value.clear();
    if (t.empty()) {
      l.kind = Kind::Blank;
    } else if (t[0] == ';') {
      l.kind = Kind::Comment;
    } else if (t[0] == '[') {
      l.kind = Kind::Section;
      size_t close = t.find(']');
      l.name.assign(Trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
    } else {
      l.kind = Kind::Key;
      size_t eq = t.find('=');
      l.name.assign(Trim(t.substr(0, eq)));
      if (eq != std::string_view::npos) l.value.assign(Unquote(Trim(t.substr(eq + 1))));
    }
    l.folded = Fold(l.name);
  }
  Line Made(std::string raw) const {
    Line l;
    l.raw = std::move(raw);
    l.eol = eol_;
    Classify(l);
    return l;
  }
  void EndLastLine() {
    if (!lines_.empty() && lines_.back().eol.empty()) lines_.back().eol = eol_;
  }
  // One pass with a hash set of the folded names seen: settings files of
  // thousands of sections list in linear time.
  std::vector<std::string> Distinct(size_t b, size_t e, Kind kind) const {
    std::vector<std::string> out;
    std::unordered_set<std::string_view> seen;
    for (size_t i = b; i < e; ++i) {
      const Line& l = lines_[i];
      if (l.kind != kind || l.name.empty()) continue;
      if (!seen.insert(l.folded).second) continue;
      out.push_back(l.name);
    }
    return out;
  }

  std::vector<Line> lines_;
  std::string eol_ = "\r\n";
};

}  // namespace

struct IniCache {
  struct Entry {
    FileStamp stamp;
    int64_t readAtNs = 0;
    bool unreadable = false;  // there but not read (too large, not a regular file): never rewritten
    IniDoc doc;
  };
  std::map<std::string, Entry> files;  // host path
};

namespace {

IniCache& Cache() {
  auto& s = S();
  if (!s.ini) s.ini = std::make_shared<IniCache>();
  return *s.ini;
}

// The file as a host path: a bare name lies in the Windows folder.
std::optional<std::string> HostOf(const char* winFile, bool forWriting) {
  std::string_view f(winFile);
  if (f.empty()) return std::nullopt;
  if (f.find_first_of("\\/:") == std::string_view::npos)
    return fs::ToHost(fs::WindowsFolder() + "\\" + std::string(f), forWriting);
  return fs::ToHost(f, forWriting);
}

// The parsed file (empty when it is missing or unreadable).
const IniCache::Entry& Load(const std::string& host) {
  IniCache& c = Cache();
  FileStamp now = StampOf(host);
  auto it = c.files.find(host);
  if (it != c.files.end() && it->second.stamp == now && StampTrusted(now, it->second.readAtNs))
    return it->second;
  if (it == c.files.end()) {
    if (c.files.size() >= kMaxCachedFiles) c.files.clear();
    it = c.files.emplace(host, IniCache::Entry()).first;
  }
  IniCache::Entry& e = it->second;
  e.stamp = now;
  e.readAtNs = WallClockNs();
  std::string text;
  e.unreadable = now.exists && !ReadHostFile(host, kMaxIniBytes, text);
  e.doc.Parse(text);
  return e;
}

const IniDoc& Empty() {
  static const IniDoc empty;
  return empty;
}

uint32_t CopyText(std::string_view text, char* out, uint32_t size) {
  size_t n = std::min<size_t>(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return static_cast<uint32_t>(n);
}

uint32_t CopyList(const std::vector<std::string>& names, char* out, uint32_t size) {
  size_t pos = 0;
  for (const std::string& n : names) {
    if (pos + n.size() + 2 > size) break;  // the name, its NUL and the list's NUL
    std::memcpy(out + pos, n.data(), n.size());
    pos += n.size();
    out[pos++] = '\0';
  }
  out[pos] = '\0';
  if (pos == 0 && size >= 2) out[1] = '\0';
  return static_cast<uint32_t>(pos);
}

bool HasLineBreak(const char* s) { return s && std::strpbrk(s, "\r\n"); }

}  // namespace
}  // namespace pf::core

namespace pf::ini {

uint32_t GetString(const char* section, const char* key, const char* deflt, char* out, uint32_t size,
                   const char* winFile) {
  if (!out || size == 0) return 0;
  std::optional<std::string> host = winFile ? core::HostOf(winFile, false) : std::nullopt;
  const core::IniDoc& doc = host ? core::Load(*host).doc : core::Empty();
  if (!section) return core::CopyList(doc.SectionNames(), out, size);
  int s = doc.FindSection(section);
  if (!key) return core::CopyList(doc.KeyNames(s), out, size);
  int k = doc.FindKey(s, key);
  if (k >= 0) return core::CopyText(doc.At(k).value, out, size);
  std::string_view d = deflt ? deflt : "";
  while (!d.empty() && (d.back() == ' ' || d.back() == '\t')) d.remove_suffix(1);
  return core::CopyText(d, out, size);
}

bool WriteString(const char* section, const char* key, const char* value, const char* winFile) {
  if (!section && !key && !value) return true;  // a cache flush: nothing is held unwritten
  if (!section || !winFile) return false;
  if (core::HasLineBreak(section) || std::strchr(section, ']')) return false;
  if (key) {
    std::string_view k = core::Trim(key);
    if (core::HasLineBreak(key) || k.find('=') != std::string_view::npos || (!k.empty() && (k[0] == '[' || k[0] == ';')))
      return false;
    if (core::HasLineBreak(value)) return false;
  }
  std::optional<std::string> host = core::HostOf(winFile, true);
  if (!host) return false;
  const core::IniCache::Entry& loaded = core::Load(*host);
  if (loaded.unreadable) return false;  // rewriting it would lose what could not be read
  core::IniDoc doc = loaded.doc;
  bool changed = true;
  if (!key) changed = doc.DeleteSection(section);
  else if (!value) changed = doc.DeleteKey(section, key);
  else doc.SetKey(section, key, value);
  if (!changed) return true;
  bool ok = core::ReplaceHostFile(*host, doc.Text());
  core::Cache().files.erase(*host);  // read back from the disk next time
  return ok;
}

}  // namespace pf::ini
