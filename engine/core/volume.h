// Resource volumes (".gkv") and the file search. A name opens as a plain path
// first, then from the registered volumes, highest priority first and the newest
// first among equal priorities; in a file volume by the name's hash and a name
// check, in a folder volume by the file's existence. Writing never looks into
// volumes.
//
// Volume file, little-endian: "GKVolume" and its NUL (compared ignoring case), s16
// version (up to 2000), u16 entry count, 4 index bytes (0-23) and 24 multiplier
// bytes for the hash, then per entry {u32 hash, u32 offset}. At each offset: the
// name (13 bytes below version 2000, else 24; NUL-padded), u32 data size, data.
//
// Threads: the list and its records are changed on the game thread only, under the
// volume lock; GKLocateFile may run on the sound timer thread and takes the lock.
// Lookups keep no state in the records, so any thread may search.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pf/base.h"

class GKFile;

constexpr int16_t GK_VOLUME_VERSION = 2000;
constexpr int16_t GK_VOLUME_SHORT_NAMES_BELOW = 2000;  // 13-byte names below this version
constexpr int32_t GK_VOLUME_HEADER_SIZE = 41;
constexpr size_t GK_VOLUME_NAME_BUFFER = 24;  // the hash's upper-cased name, at most 23 characters

// The part of a name that volumes know: after the last ':', '\', '/' or '|'.
const char* GKVolumeNamePart(const char* name);
// The name hash with a volume's index and multiplier bytes; 0 for an empty part.
uint32_t GKVolumeHash(const char* name, const uint8_t index[4], const uint8_t multipliers[24]);

// Where an entry's data lie in its volume file.
struct GKVolumeMatch {
  int32_t entryOffset = 0;
  int32_t dataStart = 0;
  int32_t size = 0;
  uint32_t hash = 0;
};

class GKVolume {
 public:
  // Registers a volume file, or a folder volume for a path whose last part has no
  // extension (the folder is not tested). A path already registered (ignoring
  // case) only takes the new priority. False for a file that is not a volume or
  // is damaged (an index byte above 23, an entry header outside the file).
  static bool Add(const char* path, int32_t priority);

  // For a file volume its own path, for a folder volume "<folder>\<name part>"
  // (a static text, overwritten by the next call).
  const char* GetFilePath(const char* name) const;
  // The same as a string of the caller's (any thread).
  std::string FilePath(const char* name) const;
  // Whether the name is in this volume (file volume: hash, then the stored name
  // equal ignoring case; folder volume: the file exists). An entry whose data
  // run past the end of the volume file is not there.
  bool Find(const char* name, GKVolumeMatch* match) const;

  bool IsFolder() const { return folder_; }
  int32_t GetPriority() const { return priority_; }
  const char* GetPath() const { return path_.c_str(); }
  int16_t GetVersion() const { return version_; }
  uint16_t GetCount() const { return count_; }
  GKVolume* GetNext() const { return next_; }

 private:
  friend int32_t GKRemoveVolumes(int32_t priority);
  friend void GKRemoveAllVolumes();
  friend bool GKOpenFromOneVolume(GKFile& file, const char* name, const char* mode);
  struct Entry {
    uint32_t hash = 0;
    int32_t offset = 0;
    int32_t dataStart = 0;
    int32_t size = 0;
    bool valid = false;
    std::string name;  // as stored, up to its NUL
  };
  static GKVolume* Insert(GKVolume* volume);
  static void Unlink(GKVolume* volume);

  GKVolume* next_ = nullptr;
  int32_t priority_ = 0;
  uint16_t count_ = 0;
  int16_t version_ = 0;
  bool folder_ = false;
  std::string path_;
  uint8_t index_[4] = {};
  uint8_t multipliers_[24] = {};
  std::vector<Entry> entries_;                         // directory order
  std::vector<std::pair<uint32_t, uint32_t>> byHash_;  // (hash, entry), sorted
};

// The head of the list (highest priority first).
GKVolume* GKFirstVolume();
// GKFindFile, then GKVolume::Add with the path found.
bool GKAddVolume(const char* name, int32_t priority);
// Removes every volume of exactly that priority; returns how many.
int32_t GKRemoveVolumes(int32_t priority);
// Every volume (program exit; tests).
void GKRemoveAllVolumes();
// The first volume holding the name: from the head (start null), from start, or
// from the one after start with skipStart. The match is the caller's.
GKVolume* GKFindInVolumes(const char* name, GKVolume* start, bool skipStart, GKVolumeMatch* match = nullptr);

// Where to read a name with one's own stream: a plain file gives its full path,
// offset 0 and its size; a volume entry its volume file, the data offset and size.
bool GKLocateFile(const char* name, std::string& containerPath, int32_t& dataOffset, int32_t& size);
// In a volume (unless diskOnly), else on disk (wildcards allowed there).
bool GKFileExists(const char* path, bool diskOnly);
// The full path of a name found on disk in the current folder, a folder volume
// or the program's folder, in that order (an absolute name is tested as it is);
// null when none holds it. A static text, overwritten by the next call.
const char* GKFindFile(const char* name);

// Guards the volume list. Re-entrant; taken after a sound device's lock, never
// before it.
pf::CriticalSection& GKVolumeLock();

// GKFile::Open's volume search and the "volume|entry" form.
bool GKOpenFromVolumes(GKFile& file, const char* name, const char* mode);
bool GKOpenFromOneVolume(GKFile& file, const char* name, const char* mode);
