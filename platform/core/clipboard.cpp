// The clipboard store of the layer: formats in memory, the text through the
// host when a back end gave its calls.
#include "pf/clipboard.h"

#include <map>

#include "platform/core/state.h"
#include "pf/window.h"

namespace pf::clip {
namespace {

struct Store {
  bool open = false;
  Wnd owner = 0;
  std::map<uint32_t, std::vector<uint8_t>> formats;
  std::vector<std::string> names;  // format 0xC000 + i
};

Store& St() {
  static Store store;
  return store;
}

const HostText* host = nullptr;

std::vector<uint8_t> UpToNul(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> text;
  for (uint8_t b : bytes) {
    if (b == 0) break;
    text.push_back(b);
  }
  return text;
}

}  // namespace

bool Open(Wnd owner) {
  Store& s = St();
  if (s.open) return false;
  s.open = true;
  s.owner = owner;
  return true;
}

bool Close() {
  Store& s = St();
  if (!s.open) return false;
  s.open = false;
  s.owner = 0;
  return true;
}

bool Empty() {
  Store& s = St();
  if (!s.open) return false;
  s.formats.clear();
  if (host && host->set) host->set(std::string());
  return true;
}

uint32_t RegisterFormat(const char* name) {
  if (!name || !*name) return 0;
  if (EqualNoCase1252(name, "Text")) return TextFormat;
  Store& s = St();
  for (size_t i = 0; i < s.names.size(); ++i)
    if (EqualNoCase1252(s.names[i], name)) return 0xC000u + static_cast<uint32_t>(i);
  if (s.names.size() >= 0x3FFF) return 0;
  s.names.emplace_back(name);
  return 0xC000u + static_cast<uint32_t>(s.names.size() - 1);
}

bool SetData(uint32_t format, std::vector<uint8_t> bytes) {
  Store& s = St();
  if (!s.open || format == 0) return false;
  if (format == TextFormat) {
    bytes = UpToNul(bytes);
    if (host && host->set) {
      const std::string text(bytes.begin(), bytes.end());
      if (!host->set(ToUtf8(text))) return false;
    }
  }
  s.formats[format] = std::move(bytes);
  return true;
}

bool GetData(uint32_t format, std::vector<uint8_t>& out) {
  Store& s = St();
  out.clear();
  if (!s.open || format == 0) return false;
  if (format == TextFormat && host && host->get) {
    std::string utf8;
    if (!host->get(utf8)) return false;
    const std::string text = FromUtf8(utf8);
    out = UpToNul(std::vector<uint8_t>(text.begin(), text.end()));
    return true;
  }
  auto it = s.formats.find(format);
  if (it == s.formats.end()) return false;
  out = it->second;
  return true;
}

bool HasFormat(uint32_t format) {
  Store& s = St();
  if (format == TextFormat && host && host->get) {
    std::string utf8;
    return host->get(utf8);
  }
  return s.formats.count(format) != 0;
}

void SetHostText(const HostText* h) { host = h; }

}  // namespace pf::clip

namespace pf::core {

// A back end is being installed: the clipboard starts empty and without host
// calls (the SDL back end gives its own after installing).
void ResetClipboard() {
  clip::St() = clip::Store();
  clip::host = nullptr;
}

}  // namespace pf::core
