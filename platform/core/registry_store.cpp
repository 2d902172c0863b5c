// The registry store: keys with string values, in memory, saved to one text file
// per user (SDL and host back ends) by an atomic replace after every change.
#include "pf/registry.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/host_files.h"
#include "platform/core/state.h"

namespace pf::core {
namespace {

// Keeps registry keys and their string values in a list that mirrors one text file. The reading
// and writing calls look up their handle, let Refresh reread the file if it may have changed, and
// then work on the list; a change goes out through Save, and the caller restores the list if that
// fails. Handles hold key paths, not pointers, because each reread builds the list anew. Names are
// compared in folded form but keep their first spelling.
constexpr size_t kMaxStoreBytes = 16u << 20;
// The order matters: RootName takes root value 1 as the first entry and 7 as the last.
constexpr const char* kRootNames[] = {"HKEY_CLASSES_ROOT",     "HKEY_CURRENT_USER",   "HKEY_LOCAL_MACHINE",
                                      "HKEY_USERS",            "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG",
                                      "HKEY_DYN_DATA"};
constexpr const char* kUnnamed = "@";  // the file's name for a key's unnamed value

struct RegValue {
  std::string name;  // as first set; "" is the unnamed value
  std::string folded;
  std::string text;
};
struct RegKey {
  std::string path;  // "HKEY_CURRENT_USER\Software\...", as first spelled
  std::string folded;
  std::vector<RegValue> values;  // in the order first set
};

// "a\\b\c" -> "a\b\c"; false when a name cannot be stored in a section line.
bool NormaliseKeyPath(std::string_view in, std::string& out) {
  // Empty pieces are dropped, so leading, trailing and doubled backslashes vanish, and an empty
  // path is valid and stays empty. On false, out may hold the pieces before the bad one.
  out.clear();
  size_t i = 0;
  while (i < in.size()) {
    size_t j = in.find('\\', i);
    if (j == std::string_view::npos) j = in.size();
    if (j > i) {
      std::string_view name = in.substr(i, j - i);
      if (name.find_first_of("[]\r\n") != std::string_view::npos) return false;
      if (!out.empty()) out += '\\';
      out.append(name);
    }
    i = j + 1;
  }
  return true;
}

// The root named by a path's first name (ignoring case), or null.
const char* RootOf(std::string_view first) {
  // Returns the table's own spelling, which Parse uses to replace the one in the file.
  for (const char* r : kRootNames)
    if (EqualNoCase1252(first, r)) return r;
  return nullptr;
}

}  // namespace

struct RegistryStore {
  std::vector<RegKey> keys;  // in file order
  FileStamp stamp;
  int64_t readAtNs = 0;
  bool loaded = false;
  bool unreadable = false;  // the file is there but was not read: never rewritten
  struct Handle {
    std::string path;  // full key path as given
    std::string folded;
  };
  std::map<HKey, Handle> handles;
  // Rises with each successful open and is not lowered by CloseKey, so opening the same key twice
  // gives two separate handles.
  HKey nextHandle = 0x00030001;

  // The pointer is good only until keys grows or is parsed again, so look the key up after Refresh
  // and don't keep the result.
  RegKey* FindKey(const std::string& folded) {
    for (RegKey& k : keys)
      if (k.folded == folded) return &k;
    return nullptr;
  }
  // A key also exists when only something below it is stored: with HKEY_CURRENT_USER\Software\A in
  // the list, HKEY_CURRENT_USER\Software is found too. The backslash test after the prefix keeps
  // HKEY_CURRENT_USER\Soft from matching.
  bool KeyExists(const std::string& folded) {
    if (folded.find('\\') == std::string::npos) return true;  // a root
    for (const RegKey& k : keys)
      if (k.folded == folded || (k.folded.size() > folded.size() && k.folded.compare(0, folded.size(), folded) == 0 &&
                                 k.folded[folded.size()] == '\\'))
        return true;
    return false;
  }
  RegKey& AddKey(const std::string& path) {
    keys.push_back(RegKey{path, Fold(path), {}});
    return keys.back();
  }

  void Parse(std::string_view text) {
    keys.clear();
    RegKey* current = nullptr;
    size_t i = 0;
    while (i < text.size()) {
      // Lines end at LF, CR LF or CR: no name or value holds a line break.
      size_t j = text.find_first_of("\r\n", i);
      if (j == std::string_view::npos) j = text.size();
      std::string_view line = text.substr(i, j - i);
      i = j + 1;
      if (line.empty() || line[0] == ';') continue;
      if (line[0] == '[') {
        // Cleared first, so that the values under a section that is rejected are dropped and don't
        // land in the key before it.
        current = nullptr;
        size_t close = line.rfind(']');
        std::string path;
        if (close == std::string_view::npos || !NormaliseKeyPath(line.substr(1, close - 1), path)) continue;
        std::string_view first = std::string_view(path).substr(0, path.find('\\'));
        const char* root = RootOf(first);
        if (!root) continue;
        // Gives the root its standard spelling: hkey_current_user\Software becomes
        // HKEY_CURRENT_USER\Software. The view in first points into the old path and must not be
        // used after this assignment.
        path = root + path.substr(first.size());
        // A section that appears twice is merged into the first one.
        current = FindKey(Fold(path));
        if (!current) current = &AddKey(path);
        continue;
      }
      // The first equals sign splits the line, so a value may contain more of them: a=b=c is the
      // name a with the text b=c.
      size_t eq = line.find('=');
      if (!current || eq == std::string_view::npos) continue;
      std::string name(line.substr(0, eq));
      if (name == kUnnamed) name.clear();
      std::string folded = Fold(name);
      if (std::any_of(current->values.begin(), current->values.end(),
                      [&](const RegValue& v) { return v.folded == folded; }))
        continue;  // the first wins
      current->values.push_back(RegValue{name, folded, std::string(line.substr(eq + 1))});
    }
  }

  // Writes what Parse reads back: the blank line between sections is skipped there, and a key
  // without values keeps its section line and so survives a reload. Comment lines are not kept in
  // the list and are therefore lost on a save.
  std::string Text() const {
    std::string out;
    for (const RegKey& k : keys) {
      if (!out.empty()) out += '\n';
      out += "[" + k.path + "]\n";
      for (const RegValue& v : k.values) out += (v.name.empty() ? kUnnamed : v.name) + "=" + v.text + "\n";
    }
    return out;
  }

  // Picks up changes made to the file by others.
  void Refresh() {
    const std::string& file = S().registryFile;
    // Without a file name the store lives in memory only: Refresh leaves the list alone and Save
    // reports success.
    if (file.empty()) return;
    FileStamp now = StampOf(file);
    if (loaded && now == stamp && StampTrusted(now, readAtNs)) return;
    // The stamp is taken before the file is read, so a write that comes in between shows up as a
    // difference at the next call.
    stamp = now;
    readAtNs = WallClockNs();
    loaded = true;
    std::string text;
    // A missing file is not an error: the text stays empty and so does the list. A file that
    // exists but cannot be read blocks Save.
    unreadable = now.exists && !ReadHostFile(file, kMaxStoreBytes, text);
    Parse(text);
  }

  // After a change: false (and the change undone by the caller) when it could not be saved.
  bool Save() {
    const std::string& file = S().registryFile;
    if (file.empty()) return true;
    if (unreadable) return false;  // rewriting it would lose what could not be read
    if (!MakeHostFolders(HostParent(file)) || !ReplaceHostFile(file, Text())) return false;
    loaded = false;  // read back from the disk next time
    return true;
  }
};

namespace {

RegistryStore& Store() {
  auto& s = S();
  if (!s.registry) s.registry = std::make_shared<RegistryStore>();
  return *s.registry;
}

long Open(reg::Root root, const char* subKey, HKey& out, bool create) {
  // Cleared before any check, so a failed open leaves 0 and no handle of an earlier call.
  out = 0;
  const char* rootName = reg::RootName(root);
  std::string sub;
  if (!rootName || !NormaliseKeyPath(subKey ? subKey : "", sub)) return reg::kInvalidParameter;
  // A null or empty subKey opens the root itself.
  std::string path = sub.empty() ? std::string(rootName) : std::string(rootName) + "\\" + sub;
  std::string folded = Fold(path);
  RegistryStore& st = Store();
  st.Refresh();
  if (!st.KeyExists(folded)) {
    if (!create) return reg::kNotFound;
    st.AddKey(path);
    if (!st.Save()) {
      // AddKey appends, so dropping the last entry undoes exactly this change.
      st.keys.pop_back();
      return reg::kAccessDenied;
    }
  }
  out = st.nextHandle++;
  st.handles[out] = RegistryStore::Handle{path, folded};
  return reg::kSuccess;
}

// The pointer leads into a map node, so opening more keys does not disturb it; closing this handle
// ends it.
const RegistryStore::Handle* HandleOf(HKey key) {
  RegistryStore& st = Store();
  auto it = st.handles.find(key);
  return it == st.handles.end() ? nullptr : &it->second;
}

}  // namespace

void SeedRegistryText(std::string_view text) {
  RegistryStore& st = Store();
  st.Parse(text);
  // On failure the seeded text must not pass for the file's content, so the next Refresh reads the
  // file again.
  if (!st.Save()) st.loaded = false;
}

std::string RegistryText() {
  RegistryStore& st = Store();
  st.Refresh();
  return st.Text();
}

}  // namespace pf::core

namespace pf::reg {

const char* RootName(Root root) {
  uint32_t i = static_cast<uint32_t>(root);
  return i >= 1 && i <= 7 ? core::kRootNames[i - 1] : nullptr;
}

long OpenKey(Root root, const char* subKey, HKey& out) { return core::Open(root, subKey, out, false); }
long CreateKey(Root root, const char* subKey, HKey& out) { return core::Open(root, subKey, out, true); }

long QueryString(HKey key, const char* valueName, char* out, uint32_t& size) {
  const core::RegistryStore::Handle* h = core::HandleOf(key);
  if (!h) return kInvalidHandle;
  core::RegistryStore& st = core::Store();
  st.Refresh();
  const core::RegKey* k = st.FindKey(h->folded);
  if (!k) return kNotFound;
  std::string folded = core::Fold(valueName ? valueName : "");
  for (const core::RegValue& v : k->values) {
    if (v.folded != folded) continue;
    // The size counts the terminator: "abc" needs 4. A null out only asks for it, and a buffer
    // that is too small gets it along with kMoreData and is not written to.
    uint32_t needed = static_cast<uint32_t>(v.text.size() + 1);
    if (!out) {
      size = needed;
      return kSuccess;
    }
    if (size < needed) {
      size = needed;
      return kMoreData;
    }
    std::memcpy(out, v.text.c_str(), needed);
    size = needed;
    return kSuccess;
  }
  return kNotFound;
}

long SetString(HKey key, const char* valueName, const char* value) {
  const core::RegistryStore::Handle* h = core::HandleOf(key);
  if (!h) return kInvalidHandle;
  std::string_view name = valueName ? valueName : "";
  // Refuses what the text form could not give back: a line break would end the line, an equals
  // sign would split the name early, a leading bracket or semicolon would make it a section or
  // comment, and @ already means the unnamed value.
  if (!value || std::strpbrk(value, "\r\n") || name == core::kUnnamed ||
      name.find_first_of("=\r\n") != std::string_view::npos || (!name.empty() && (name[0] == '[' || name[0] == ';')))
    return kInvalidParameter;
  core::RegistryStore& st = core::Store();
  st.Refresh();
  // Copied after Refresh, so that a failed save restores the file's current content and not an
  // older state.
  std::vector<core::RegKey> before = st.keys;
  core::RegKey* k = st.FindKey(h->folded);
  // The handle may stand for a root or parent without a section of its own, or for a key since
  // removed from the file; setting a value creates the section.
  if (!k) k = &st.AddKey(h->path);
  std::string folded = core::Fold(name);
  auto v = std::find_if(k->values.begin(), k->values.end(), [&](const core::RegValue& x) { return x.folded == folded; });
  // An existing value keeps its place and first spelling; only its text changes.
  if (v != k->values.end()) v->text = value;
  else k->values.push_back(core::RegValue{std::string(name), folded, value});
  if (!st.Save()) {
    st.keys = std::move(before);
    return kAccessDenied;
  }
  return kSuccess;
}

long EnumValueName(HKey key, uint32_t index, char* out, uint32_t& size) {
  const core::RegistryStore::Handle* h = core::HandleOf(key);
  if (!h) return kInvalidHandle;
  if (!out) return kInvalidParameter;
  core::RegistryStore& st = core::Store();
  st.Refresh();
  const core::RegKey* k = st.FindKey(h->folded);
  if (!k || index >= k->values.size()) return kNoMoreItems;
  const std::string& name = k->values[index].name;
  if (name.size() + 1 > size) return kMoreData;
  std::memcpy(out, name.c_str(), name.size() + 1);
  // Here the size leaves the terminator out, unlike QueryString: the name "abc" needs a buffer of
  // 4 and returns 3. When the buffer is too small, size is left unchanged.
  size = static_cast<uint32_t>(name.size());
  return kSuccess;
}

void CloseKey(HKey key) { core::Store().handles.erase(key); }

}  // namespace pf::reg
