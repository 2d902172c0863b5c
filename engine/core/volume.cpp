/*
 * Keeps the registered volumes in one linked list sorted by priority, and finds, opens and locates
 * files through it. Adding a file volume reads its whole directory into memory, so a later search
 * in it touches no disk and yields just a data range within the container. The list owns its
 * records, and code that changes it holds the volume lock, which has to be re-entrant because the
 * one-volume open adds a record while holding it. When a file that was found does not open, the
 * search goes on from the next volume.
 */
#include "engine/core/volume.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/core/file.h"
#include "engine/core/format.h"
#include "engine/core/paths.h"
#include "engine/core/strings.h"
#include "pf/fs.h"

// Opens a GKFile on what the volume search found.
struct GKFileOpener {
  static bool Plain(GKFile& file, const char* path, const char* mode) { return file.OpenPlain(path, mode); }
  static bool Entry(GKFile& file, const char* container, const GKVolumeMatch& match) {
    return file.OpenEntry(container, match.dataStart, match.size);
  }
};

namespace {

GKVolume* gHead = nullptr;

uint32_t Little32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && GKStrICmp(a.c_str(), b.c_str()) == 0;
}

// A path whose last part has no extension names a folder volume.
bool IsFolderPath(const std::string& path) {
  // The dot counts only in the last part and with something after it: "C:\a.b\data" and "data."
  // are folders, "data.gkv" is a file.
  const size_t slash = path.find_last_of("\\/:");
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return true;
  return dot + 1 == path.size();
}

bool ReadExactly(pf::fs::File& file, void* buffer, size_t bytes) { return file.Read(buffer, bytes) == bytes; }

}  // namespace

pf::CriticalSection& GKVolumeLock() {
  static pf::CriticalSection lock;
  return lock;
}

const char* GKVolumeNamePart(const char* name) {
  if (!name) return nullptr;
  const char* part = name;
  // "a.gkv|snd\b.wav" gives "b.wav"; a name that ends in a separator gives an empty text, which
  // the searches reject.
  for (const char* c = name; *c; ++c)
    if (*c == ':' || *c == '\\' || *c == '/' || *c == '|') part = c + 1;
  return part;
}

// Multiplies a 16-bit weighted sum of the upper-cased bytes by their XOR and adds the low 16 bits
// of that, sign-extended, to four picked characters packed into 32 bits. For "A" with multiplier 2
// and all index bytes 0, the sum is 130, the XOR 65, the product 8450 (0x2102), the characters
// 0x41414141 and the hash 0x41416243. The cuts to 16 bits are part of the result: without them the
// hashes stored in volumes would no longer match.
uint32_t GKVolumeHash(const char* name, const uint8_t index[4], const uint8_t multipliers[24]) {
  const char* part = GKVolumeNamePart(name);
  if (!part || !*part) return 0;
  uint8_t buffer[GK_VOLUME_NAME_BUFFER] = {};
  uint16_t sum = 0;
  uint8_t x = 0;
  // The last buffer byte stays 0, so an index of 23, or one past the name's end, picks 0. Names
  // alike in their first 23 characters share a hash.
  for (size_t i = 0; i < GK_VOLUME_NAME_BUFFER - 1 && part[i]; ++i) {
    const uint8_t c = GKUpperByte(static_cast<unsigned char>(part[i]));
    buffer[i] = c;
    sum = static_cast<uint16_t>(sum + c * multipliers[i]);
    x ^= c;
  }
  const uint32_t b = static_cast<uint32_t>(buffer[index[0] % GK_VOLUME_NAME_BUFFER]) << 24 |
                     static_cast<uint32_t>(buffer[index[1] % GK_VOLUME_NAME_BUFFER]) << 16 |
                     static_cast<uint32_t>(buffer[index[2] % GK_VOLUME_NAME_BUFFER]) << 8 |
                     buffer[index[3] % GK_VOLUME_NAME_BUFFER];
  const int16_t product = static_cast<int16_t>(static_cast<uint16_t>(sum * x));
  return static_cast<uint32_t>(static_cast<int32_t>(product)) + b;
}

// ---- The list ------------------------------------------------------------------------

GKVolume* GKFirstVolume() { return gHead; }

GKVolume* GKVolume::Insert(GKVolume* volume) {
  // Stops at the first record of equal or lower priority, so the new one goes ahead of its equals:
  // adding a 3 to 5, 3, 1 puts it between the 5 and the old 3.
  GKVolume** link = &gHead;
  while (*link && (*link)->priority_ > volume->priority_) link = &(*link)->next_;
  volume->next_ = *link;
  *link = volume;
  return volume;
}

// Takes the record out without freeing it; the caller then inserts it again or deletes it.
void GKVolume::Unlink(GKVolume* volume) {
  for (GKVolume** link = &gHead; *link; link = &(*link)->next_)
    if (*link == volume) {
      *link = volume->next_;
      volume->next_ = nullptr;
      return;
    }
}

bool GKVolume::Add(const char* path, int32_t priority) {
  if (!path || !*path) return false;
  const char* fullPath = GKMakeFullPath(nullptr, path);
  if (!fullPath) return false;
  const std::string full = fullPath;
  {
    pf::CriticalSection& lock = GKVolumeLock();
    lock.Enter();
    for (GKVolume* v = gHead; v; v = v->next_)
      if (EqualNoCase(v->path_, full)) {
        // The list is sorted, so a new priority means taking the record out and inserting it
        // again, which also puts it ahead of others of that priority.
        if (v->priority_ != priority) {
          Unlink(v);
          v->priority_ = priority;
          Insert(v);
        }
        lock.Leave();
        return true;
      }
    lock.Leave();
  }

  // The record stays private to this call until it is complete, so each early return frees it and
  // leaves the list as it was.
  auto volume = std::make_unique<GKVolume>();
  volume->path_ = full;
  volume->priority_ = priority;
  if (IsFolderPath(full)) {
    volume->folder_ = true;
  } else {
    std::unique_ptr<pf::fs::File> file = pf::fs::File::Open(full, "rb");
    if (!file) return false;
    uint8_t header[GK_VOLUME_HEADER_SIZE];
    if (!ReadExactly(*file, header, sizeof header)) return false;
    static const char kMagic[9] = "GKVolume";
    for (int i = 0; i < 9; ++i)
      if (GKUpperByte(header[i]) != GKUpperByte(static_cast<unsigned char>(kMagic[i]))) return false;
    volume->version_ = static_cast<int16_t>(header[9] | header[10] << 8);
    if (volume->version_ > GK_VOLUME_VERSION) return false;
    volume->count_ = static_cast<uint16_t>(header[11] | header[12] << 8);
    std::memcpy(volume->index_, header + 13, 4);
    std::memcpy(volume->multipliers_, header + 17, 24);
    for (uint8_t i : volume->index_)
      if (i >= GK_VOLUME_NAME_BUFFER) {
        GKTrace("GKVolume::Add()\nThe volume \"%s\" has a bad index byte.", full.c_str());
        return false;
      }
    const long fileSize = file->Size();
    std::vector<uint8_t> directory(static_cast<size_t>(volume->count_) * 8);
    if (!directory.empty() && !ReadExactly(*file, directory.data(), directory.size())) return false;
    const int32_t width = volume->version_ < GK_VOLUME_SHORT_NAMES_BELOW ? 13 : 24;
    volume->entries_.resize(volume->count_);
    for (size_t i = 0; i < volume->count_; ++i) {
      Entry& e = volume->entries_[i];
      e.hash = Little32(&directory[i * 8]);
      const uint32_t offset = Little32(&directory[i * 8 + 4]);
      // The sum is formed in 64 bits, as an offset near INT32_MAX would overflow 32. One bad
      // offset rejects the whole volume: with 24-byte names, an offset of 1000 needs a file of at
      // least 1028 bytes.
      if (offset > static_cast<uint32_t>(INT32_MAX) || static_cast<int64_t>(offset) + width + 4 > fileSize) {
        GKTrace("GKVolume::Add()\nThe volume \"%s\" has an entry outside the file.", full.c_str());
        return false;
      }
      uint8_t head[28];
      if (file->Seek(static_cast<long>(offset), pf::fs::kSeekSet) != static_cast<long>(offset) ||
          !ReadExactly(*file, head, static_cast<size_t>(width) + 4))
        return false;
      e.offset = static_cast<int32_t>(offset);
      e.dataStart = static_cast<int32_t>(offset) + width + 4;
      const uint32_t size = Little32(head + width);
      // Data running past the file's end cost only this entry; it stays in the table so that
      // indexes match the directory, but Find refuses it.
      e.valid = static_cast<int64_t>(e.dataStart) + size <= fileSize;
      e.size = e.valid ? static_cast<int32_t>(size) : 0;
      const void* nul = std::memchr(head, 0, static_cast<size_t>(width));
      e.name.assign(reinterpret_cast<const char*>(head),
                    nul ? static_cast<const uint8_t*>(nul) - head : static_cast<ptrdiff_t>(width));
      volume->byHash_.emplace_back(e.hash, static_cast<uint32_t>(i));
    }
    // Pairs sort by hash, then by entry number, so among equal hashes the first directory entry
    // leads, and Find can use a binary search.
    std::sort(volume->byHash_.begin(), volume->byHash_.end());
  }
  pf::CriticalSection& lock = GKVolumeLock();
  lock.Enter();
  Insert(volume.release());
  lock.Leave();
  return true;
}

int32_t GKRemoveVolumes(int32_t priority) {
  pf::CriticalSection& lock = GKVolumeLock();
  lock.Enter();
  int32_t removed = 0;
  // The walk holds the address of the link, so removing the head needs no special case; after a
  // removal the link already leads to the next record and must not advance.
  for (GKVolume** link = &gHead; *link;) {
    GKVolume* v = *link;
    if (v->priority_ == priority) {
      *link = v->next_;
      delete v;
      ++removed;
    } else {
      link = &v->next_;
    }
  }
  lock.Leave();
  return removed;
}

void GKRemoveAllVolumes() {
  pf::CriticalSection& lock = GKVolumeLock();
  lock.Enter();
  while (gHead) {
    GKVolume* v = gHead;
    gHead = v->next_;
    delete v;
  }
  lock.Leave();
}

bool GKAddVolume(const char* name, int32_t priority) {
  const char* path = GKFindFile(name);
  if (!path) return false;
  const std::string found = path;
  return GKVolume::Add(found.c_str(), priority);
}

// ---- Lookups -------------------------------------------------------------------------

std::string GKVolume::FilePath(const char* name) const {
  if (!folder_) return path_;
  std::string path = path_;
  if (path.empty() || path.back() != '\\') path += '\\';
  // The name must not be null here. Only its last part is used: "snd\a.wav" in "C:\data" gives
  // "C:\data\a.wav".
  path += GKVolumeNamePart(name);
  return path;
}

const char* GKVolume::GetFilePath(const char* name) const {
  static std::string path;
  path = FilePath(name);
  return path.c_str();
}

bool GKVolume::Find(const char* name, GKVolumeMatch* match) const {
  const char* part = GKVolumeNamePart(name);
  if (!part || !*part) return false;
  if (folder_) {
    if (!pf::fs::Exists(FilePath(name))) return false;
    if (match) *match = GKVolumeMatch{};
    return true;
  }
  const uint32_t hash = GKVolumeHash(part, index_, multipliers_);
  // Entry number 0 is the lowest partner a hash can have, so this lands on the first pair of that
  // hash.
  auto it = std::lower_bound(byHash_.begin(), byHash_.end(), std::make_pair(hash, 0u));
  if (it == byHash_.end() || it->first != hash) return false;
  // The first entry of that hash decides; its stored name must be the whole name.
  const Entry& e = entries_[it->second];
  if (!e.valid || GKStrICmp(e.name.c_str(), part) != 0) return false;
  if (match) *match = GKVolumeMatch{e.offset, e.dataStart, e.size, e.hash};
  return true;
}

GKVolume* GKFindInVolumes(const char* name, GKVolume* start, bool skipStart, GKVolumeMatch* match) {
  const char* part = GKVolumeNamePart(name);
  if (!part || !*part) return nullptr;
  // Takes no lock itself. Starting after a given volume lets a caller go on when what it found did
  // not open.
  GKVolume* v = start ? (skipStart ? start->GetNext() : start) : gHead;
  for (; v; v = v->GetNext())
    if (v->Find(name, match)) return v;
  return nullptr;
}

bool GKOpenFromVolumes(GKFile& file, const char* name, const char* mode) {
  if (GKIsWriteMode(mode)) return false;
  pf::CriticalSection& lock = GKVolumeLock();
  lock.Enter();
  bool opened = false;
  GKVolumeMatch match;
  // The step searches on even after a success and overwrites the match, so the body has to use the
  // match first.
  for (GKVolume* v = GKFindInVolumes(name, nullptr, false, &match); v && !opened;
       v = GKFindInVolumes(name, v, true, &match)) {
    const std::string path = v->FilePath(name);
    opened = v->IsFolder() ? GKFileOpener::Plain(file, path.c_str(), mode)
                           : GKFileOpener::Entry(file, path.c_str(), match);
  }
  lock.Leave();
  return opened;
}

bool GKOpenFromOneVolume(GKFile& file, const char* name, const char* mode) {
  if (file.IsOpen() || !name || GKIsWriteMode(mode)) return false;
  const char* bar = std::strchr(name, '|');
  if (!bar) return false;
  const std::string volumeName(name, static_cast<size_t>(bar - name));
  const char* entry = bar + 1;
  const char* fullPath = GKMakeFullPath(nullptr, volumeName.c_str());
  if (!fullPath) return false;
  const std::string full = fullPath;

  pf::CriticalSection& lock = GKVolumeLock();
  lock.Enter();
  GKVolume* volume = nullptr;
  for (GKVolume* v = gHead; v && !volume; v = v->GetNext())
    if (EqualNoCase(v->path_, full)) volume = v;
  GKVolume* temporary = nullptr;
  // Add only reports success, so the new record is looked up by its path. The lock is held from
  // the first look to the removal, so no other thread that takes it sees the temporary record.
  if (!volume && GKVolume::Add(full.c_str(), -1)) {
    for (GKVolume* v = gHead; v && !temporary; v = v->GetNext())
      if (EqualNoCase(v->path_, full)) temporary = v;
    volume = temporary;
  }
  bool opened = false;
  GKVolumeMatch match;
  // The search runs on into later volumes when this one lacks the name, so only a hit in this very
  // volume counts.
  if (volume && GKFindInVolumes(entry, volume, false, &match) == volume) {
    const std::string path = volume->FilePath(entry);
    opened = volume->IsFolder() ? GKFileOpener::Plain(file, path.c_str(), mode)
                                : GKFileOpener::Entry(file, path.c_str(), match);
  }
  if (temporary) {
    // Only the record registered for this call goes.
    GKVolume::Unlink(temporary);
    delete temporary;
  }
  lock.Leave();
  return opened;
}

bool GKLocateFile(const char* name, std::string& containerPath, int32_t& dataOffset, int32_t& size) {
  if (!name || !*name) return false;
  if (std::unique_ptr<pf::fs::File> plain = pf::fs::File::Open(name, "rb")) {
    const long bytes = plain->Size();
    containerPath = pf::fs::FullPath(name);
    dataOffset = 0;
    // A negative size or one above INT32_MAX is given as 0, with the file still counted as found.
    size = bytes < 0 || bytes > INT32_MAX ? 0 : static_cast<int32_t>(bytes);
    return true;
  }
  pf::CriticalSection& lock = GKVolumeLock();
  lock.Enter();
  bool found = false;
  GKVolumeMatch match;
  for (GKVolume* v = GKFindInVolumes(name, nullptr, false, &match); v && !found;
       v = GKFindInVolumes(name, v, true, &match)) {
    if (v->IsFolder()) {
      const std::string path = pf::fs::FullPath(v->FilePath(name));
      std::unique_ptr<pf::fs::File> file = pf::fs::File::Open(path, "rb");
      if (!file) continue;
      const long bytes = file->Size();
      containerPath = path;
      dataOffset = 0;
      size = bytes < 0 || bytes > INT32_MAX ? 0 : static_cast<int32_t>(bytes);
    } else {
      containerPath = v->GetPath();
      dataOffset = match.dataStart;
      size = match.size;
    }
    found = true;
  }
  lock.Leave();
  return found;
}

bool GKFileExists(const char* path, bool diskOnly) {
  if (!path || !*path) return false;
  if (!diskOnly && GKFindInVolumes(path, nullptr, false)) return true;
  return pf::fs::Exists(path);
}

const char* GKFindFile(const char* name) {
  static std::string result;
  if (!name || !*name) return nullptr;
  // A leading backslash or a drive letter makes the name absolute, "C:a.dat" included; it is
  // looked for in no other folder.
  if (name[0] == '\\' || (name[0] && name[1] == ':')) {
    if (!GKFileExists(name, true)) return nullptr;
    const char* full = GKMakeFullPath(nullptr, name);
    if (!full) return nullptr;
    result = full;
    return result.c_str();
  }
  std::vector<std::string> folders{"."};
  for (GKVolume* v = gHead; v; v = v->GetNext())
    if (v->IsFolder()) folders.emplace_back(v->GetPath());
  if (const char* program = GKGetFolder(pf::fs::ModuleFileName().c_str())) folders.emplace_back(program);
  for (const std::string& folder : folders) {
    const char* full = GKMakeFullPath(folder.c_str(), name);
    if (full && GKFileExists(full, true)) {
      result = full;
      return result.c_str();
    }
  }
  return nullptr;
}
