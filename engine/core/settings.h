// Settings: keys of the program's INI file (or another INI file) read with the
// missing-key sentinel "tirsnf", and GKRegistry, one interface over registry
// values under a base key or INI keys in a named file.
//
// The program's INI file: "<program folder>\Blimbles.INI"; or "Blimbles.INI" in the
// current folder (or a volume) when one is there; else, when that path does not
// exist, "<InstallPath>\Blimbles.INI" with "InstallPath" read from the program's
// section of "VANTOR.INI" in the Windows folder. The program's section is
// "Blimbles".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr const char* GK_MISSING_KEY = "tirsnf";
constexpr size_t GK_SETTING_SIZE = 4096;

// Runs once; the calls below run it when they need the default file or section.
void GKLocateIniFile();
const char* GKGetIniPath();
const char* GKGetProgramSection();
// Tests: locate again at the next call.
void GKResetSettings();

// Section null = the program's, file null = the program's INI. With a key: the
// value, or the default (null: "") when the key is missing; a static text that
// the next call overwrites. With a null key: the section's key names, each ended
// by a NUL and the list by a second NUL, in a heap copy released with GKFree.
char* GKGetSetting(const char* section, const char* key, const char* deflt = nullptr,
                   const char* file = nullptr);
int32_t GKGetSettingInt(const char* section, const char* key, int32_t deflt, const char* file = nullptr);
// A null text removes the key, a null key the section. False when refused.
bool GKSetSetting(const char* section, const char* key, const char* text, const char* file = nullptr);
bool GKSetSettingInt(const char* section, const char* key, int32_t value, const char* file = nullptr);

class GKRegistry {
 public:
  // "HKEY_...\key" (a root named in full or by a start of at least "HKEY_" and
  // one letter, tried in the order CLASSES_ROOT, CURRENT_USER, LOCAL_MACHINE,
  // USERS, PERFORMANCE_DATA, CURRENT_CONFIG, DYN_DATA); a path whose last part has
  // no extension: HKEY_CURRENT_USER "Software\Kestrix\<path>"; any other path: INI
  // mode on that file. Null: HKEY_CURRENT_USER "Software\Kestrix\Blimbles".
  explicit GKRegistry(const char* path = nullptr);

  // The value "key" (its last part after '\') of the key base\section\key-folders;
  // the default (null: "") when either is missing. A static text. A null key
  // gives the value names of base\section in a heap copy (GKFree), or null.
  char* GetSetting(const char* section, const char* key, const char* deflt = nullptr);
  // A null key takes the section as the key; both null: false.
  bool SetSetting(const char* section, const char* key, const char* text);
  int32_t GetSettingInt(const char* section, const char* key, int32_t deflt);
  bool SetSettingInt(const char* section, const char* key, int32_t value);

  // 0 in INI mode, else a pf::reg::Root value.
  uint32_t GetRoot() const { return root_; }
  // The base key path, or the INI file's path.
  const std::string& GetPath() const { return path_; }

 private:
  bool Split(const char* section, const char* key, std::string& keyPath, std::string& valueName) const;

  uint32_t root_ = 0;
  std::string path_;
};

// HKEY_CURRENT_USER "Software\Kestrix\Blimbles".
extern GKRegistry GKDefaultRegistry;
