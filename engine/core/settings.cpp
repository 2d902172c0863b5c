/*
 * Finds the program's INI file and section once, keeps both in file-level strings, and uses them
 * whenever a caller passes null for either. GKRegistry offers the same get and set calls over two
 * stores: its constructor picks registry or INI mode from the form of the path, and a root_ of 0
 * sends later calls on to the INI functions. The integer calls turn numbers into text and go
 * through the text calls. Values come back in static buffers, so a caller copies what it must keep
 * past the next read; name lists come back on the heap.
 */
#include "engine/core/settings.h"

#include <cstring>

#include "engine/core/format.h"
#include "engine/core/memory.h"
#include "engine/core/paths.h"
#include "engine/core/strings.h"
#include "engine/core/volume.h"
#include "pf/fs.h"
#include "pf/ini.h"
#include "pf/registry.h"

namespace {

// Set before the search starts, so it records that the search has run, not that a file was found.
bool gLocated = false;
std::string gIniPath;
std::string gSection;

constexpr const char* kRegistryBase = "Software\\Kestrix\\";
// The order matters: index + 1 is stored as the pf::reg::Root value, which leaves 0 free to mean
// INI mode.
constexpr const char* kRootNames[] = {"HKEY_CLASSES_ROOT",     "HKEY_CURRENT_USER",   "HKEY_LOCAL_MACHINE",
                                      "HKEY_USERS",            "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG",
                                      "HKEY_DYN_DATA"};
// A root named by a start shorter than this could be a plain folder name.
constexpr size_t kShortestRootPrefix = 6;  // "HKEY_" and one letter

// The two extra zeroed bytes close the list with a double NUL even when it is empty or was cut to
// fit. Null when the allocation fails.
char* HeapList(const char* list, size_t bytes) {
  char* copy = static_cast<char*>(GKAlloc(bytes + 2, GK_ALLOC_ZERO));
  if (copy && bytes) std::memcpy(copy, list, bytes);
  return copy;
}

// Cuts at the last dot: "a.b.ini" gives "a.b". A dot in a folder part would count too, so pass a
// bare file name.
std::string WithoutExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

// Pointers obtained earlier from GKGetIniPath or GKGetProgramSection must not be used after this.
void GKResetSettings() {
  gLocated = false;
  gIniPath.clear();
  gSection.clear();
}

void GKLocateIniFile() {
  if (gLocated) return;
  gLocated = true;
  // With the module at "C:\Game\Blimbles.exe", fileName is "Blimbles.exe", iniName "Blimbles.INI"
  // and gIniPath "C:\Game\Blimbles.INI"; without a backslash the whole text is the file name.
  const std::string module = pf::fs::ModuleFileName();
  const size_t slash = module.rfind('\\');
  const std::string fileName = module.substr(slash == std::string::npos ? 0 : slash + 1);
  const std::string iniName = WithoutExtension(fileName) + ".INI";
  gIniPath = module.substr(0, module.size() - fileName.size()) + iniName;
  gSection = iniName;
  // A file found by its bare name wins over the program folder. If no full path can be made, the
  // program-folder path stays.
  if (GKFileExists(iniName.c_str(), false))
    if (const char* full = GKMakeFullPath(nullptr, iniName.c_str())) gIniPath = full;
  gSection = WithoutExtension(gSection);
  // The install path is a last resort, and the path built from it is not checked again. With no
  // InstallPath the program-folder path stays, although no file is there yet.
  if (pf::fs::Exists(gIniPath)) return;
  char installPath[GK_SETTING_SIZE];
  pf::ini::GetString(gSection.c_str(), "InstallPath", "", installPath, sizeof installPath, "VANTOR.INI");
  if (installPath[0]) gIniPath = std::string(installPath) + "\\" + gSection + ".INI";
}

const char* GKGetIniPath() {
  GKLocateIniFile();
  return gIniPath.c_str();
}

const char* GKGetProgramSection() {
  GKLocateIniFile();
  return gSection.c_str();
}

char* GKGetSetting(const char* section, const char* key, const char* deflt, const char* file) {
  static char result[GK_SETTING_SIZE];
  if (!section || !file) GKLocateIniFile();
  if (!section) section = gSection.c_str();
  if (!file) file = gIniPath.c_str();
  const uint32_t bytes = pf::ini::GetString(section, key, GK_MISSING_KEY, result, sizeof result, file);
  if (!key) return HeapList(result, bytes);
  // The sentinel went in as the default, so getting it back means the key is missing, which an
  // empty stored value does not. A default longer than the buffer is cut to 4095 characters.
  if (GKStrICmp(result, GK_MISSING_KEY) == 0) {
    const size_t n = deflt ? std::min(std::strlen(deflt), sizeof result - 1) : 0;
    if (n) std::memcpy(result, deflt, n);
    result[n] = '\0';
  }
  return result;
}

// The default travels as text and is parsed like a stored value. A key that exists but does not
// start with a number gives 0, not the default.
int32_t GKGetSettingInt(const char* section, const char* key, int32_t deflt, const char* file) {
  return GKAtoi(GKGetSetting(section, key, GKFormat("%d", deflt), file));
}

bool GKSetSetting(const char* section, const char* key, const char* text, const char* file) {
  if (!section || !file) GKLocateIniFile();
  return pf::ini::WriteString(section ? section : gSection.c_str(), key, text, file ? file : gIniPath.c_str());
}

bool GKSetSettingInt(const char* section, const char* key, int32_t value, const char* file) {
  return GKSetSetting(section, key, GKFormat("%d", value), file);
}

// ---- GKRegistry -------------------------------------------------------------------

GKRegistry GKDefaultRegistry;

GKRegistry::GKRegistry(const char* path) {
  if (!path) {
    root_ = static_cast<uint32_t>(pf::reg::Root::CurrentUser);
    path_ = std::string(kRegistryBase) + WithoutExtension(pf::fs::kModuleName);
    return;
  }
  size_t appendedAt = 0;
  const char* slash = std::strchr(path, '\\');
  if (slash) {
    const size_t prefix = static_cast<size_t>(slash - path);
    // The first match wins because root_ ends the loop: "HKEY_C\Foo" gives HKEY_CLASSES_ROOT with
    // path_ "Foo", while "HKEY_CURRENT_U\Foo" first fits at index 1 and stores 2,
    // HKEY_CURRENT_USER.
    for (size_t r = 0; r < std::size(kRootNames) && !root_; ++r)
      if (prefix >= kShortestRootPrefix && prefix <= std::strlen(kRootNames[r]) && GKStrNICmp(path, kRootNames[r], prefix) == 0) {
        root_ = static_cast<uint32_t>(r + 1);
        path_ = slash + 1;
      }
  }
  if (!root_) {
    const char* lastSlash = std::strrchr(path, '\\');
    const char* lastDot = std::strrchr(path, '.');
    // A dot counts as an extension only after the last backslash: "v1.2\Setup" is a registry path,
    // "v1.2\setup.ini" a file. Paths with a root name never get here, so their keys may contain
    // dots.
    if (!lastDot || (lastSlash && lastSlash > lastDot)) {
      root_ = static_cast<uint32_t>(pf::reg::Root::CurrentUser);
      path_ = std::string(kRegistryBase) + path;
      // Marks where the caller's part begins, so that "\Tools" ends up as "Software\Kestrix\Tools"
      // and not with a doubled backslash.
      appendedAt = std::strlen(kRegistryBase);
    } else {
      path_ = path;  // an INI file
      return;
    }
  }
  // One leading '\' of the appended part goes.
  if (path_.size() > appendedAt && path_[appendedAt] == '\\') path_.erase(appendedAt, 1);
}

// Joins base, section and key, then cuts at the last backslash, so folders inside the key become
// part of the key path. Base "Software\Kestrix\Blimbles", section "Sound" and key "Mix\Volume"
// give the key path "Software\Kestrix\Blimbles\Sound\Mix" and the value name "Volume".
bool GKRegistry::Split(const char* section, const char* key, std::string& keyPath, std::string& valueName) const {
  std::string full = path_;
  if (section && *section) {
    if (section[0] != '\\') full += '\\';
    full += section;
  }
  if (key) {
    full += '\\';
    full += key[0] == '\\' ? key + 1 : key;
  }
  const size_t slash = full.rfind('\\');
  if (slash == std::string::npos) {
    keyPath.clear();
    valueName = full;
  } else {
    keyPath = full.substr(0, slash);
    valueName = full.substr(slash + 1);
  }
  return true;
}

char* GKRegistry::GetSetting(const char* section, const char* key, const char* deflt) {
  if (!root_) return GKGetSetting(section, key, deflt, path_.c_str());
  // Shared by all GKRegistry objects in registry mode, but apart from the buffer of GKGetSetting.
  static char result[GK_SETTING_SIZE];
  const pf::reg::Root root = static_cast<pf::reg::Root>(root_);
  if (!key) {
    std::string keyPath = path_;
    if (section && *section) {
      if (section[0] != '\\') keyPath += '\\';
      keyPath += section;
    }
    pf::HKey handle = 0;
    if (pf::reg::OpenKey(root, keyPath.c_str(), handle) != pf::reg::kSuccess) return nullptr;
    size_t used = 0;
    for (uint32_t i = 0;; ++i) {
      char name[GK_SETTING_SIZE];
      // Set again for each name: it goes in as the room available and is read afterwards as the
      // length without the NUL.
      uint32_t size = sizeof name;
      if (pf::reg::EnumValueName(handle, i, name, size) != pf::reg::kSuccess) break;
      // Names that no longer fit are left out and the list ends early. "A" and "Vol" take 2 + 4 =
      // 6 bytes; HeapList adds the closing NUL.
      if (used + size + 2 > sizeof result) break;  // the buffer is nearly full
      std::memcpy(result + used, name, size + 1);
      used += size + 1;
    }
    pf::reg::CloseKey(handle);
    return HeapList(result, used);
  }
  std::string keyPath, valueName;
  Split(section, key, keyPath, valueName);
  pf::HKey handle = 0;
  bool found = false;
  if (pf::reg::OpenKey(root, keyPath.c_str(), handle) == pf::reg::kSuccess) {
    uint32_t size = sizeof result;
    found = pf::reg::QueryString(handle, valueName.c_str(), result, size) == pf::reg::kSuccess;
    pf::reg::CloseKey(handle);
  }
  // Also replaces whatever a failed query may have left in the buffer.
  if (!found) {
    const size_t n = deflt ? std::min(std::strlen(deflt), sizeof result - 1) : 0;
    if (n) std::memcpy(result, deflt, n);
    result[n] = '\0';
  }
  return result;
}

bool GKRegistry::SetSetting(const char* section, const char* key, const char* text) {
  if (!root_) return GKSetSetting(section, key, text, path_.c_str());
  // In registry mode the section then names a value directly under the base key. INI mode has
  // already returned above, and there a null key removes the section.
  if (!key) {
    if (!section) return false;
    key = section;
    section = nullptr;
  }
  std::string keyPath, valueName;
  Split(section, key, keyPath, valueName);
  pf::HKey handle = 0;
  if (pf::reg::CreateKey(static_cast<pf::reg::Root>(root_), keyPath.c_str(), handle) != pf::reg::kSuccess)
    return false;
  const bool ok = pf::reg::SetString(handle, valueName.c_str(), text) == pf::reg::kSuccess;
  pf::reg::CloseKey(handle);
  return ok;
}

int32_t GKRegistry::GetSettingInt(const char* section, const char* key, int32_t deflt) {
  const char* text = GetSetting(section, key, GKFormat("%d", deflt));
  const int32_t value = GKAtoi(text);
  // With a null key the text is a heap list and not the static buffer, so it is freed here, after
  // the number has been read from it.
  if (!key) GKFree(const_cast<char*>(text));
  return value;
}

bool GKRegistry::SetSettingInt(const char* section, const char* key, int32_t value) {
  return SetSetting(section, key, GKFormat("%d", value));
}
