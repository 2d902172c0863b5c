// GKResource: a named, shared, use-counted object loaded from a file (text
// tables, bitmap tables, fonts, animations). It is listed under the full path of
// its file, kept as two atoms: the folder in keyed table 24515 and the file name
// in 24516. A lock count keeps it alive apart from its users.
#pragma once

#include <cstdint>

class GKResource {
 public:
  GKResource() = default;
  // Unlinks a resource still listed, so the list never holds a dead object.
  virtual ~GKResource();
  GKResource(const GKResource&) = delete;
  GKResource& operator=(const GKResource&) = delete;

  // One more use; lists the resource under the path's full form (false for null).
  bool SetName(const char* path);
  // One use less. At no use and no lock the resource leaves the list and gives up
  // its atoms (those no other listed resource holds) and true is returned: a
  // derived class then frees itself.
  virtual bool Remove();
  // New count, never below 0.
  int32_t AddUse(int32_t delta);
  // The lock count computed; when both counts end at 0 the resource removes
  // itself through Remove (which may delete it).
  int32_t AddLock(int32_t delta);
  // The full path (a static text), null when unnamed.
  const char* GetName() const;
  // The resource itself when listed, else null.
  GKResource* IsListed();

  int32_t GetUseCount() const { return uses_; }
  int32_t GetLockCount() const { return locks_; }
  uint32_t GetFolderAtom() const { return folderAtom_; }
  uint32_t GetFileAtom() const { return fileAtom_; }
  GKResource* GetNext() const { return next_; }

 private:
  friend void GKResetResources();
  void Unlink();

  GKResource* next_ = nullptr;
  int32_t uses_ = 0;
  int32_t locks_ = 0;
  uint32_t fileAtom_ = 0;
  uint32_t folderAtom_ = 0;
};

// The listed resource of that path (relative or absolute), or null.
GKResource* GKFindResource(const char* path);
// The newest listed resource.
GKResource* GKFirstResource();
// Forgets the list (tests; the objects are their owners').
void GKResetResources();
