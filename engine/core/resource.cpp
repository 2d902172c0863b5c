/*
 * Keeps the named resources in a linked list and finds them by a pair of string-table atoms, one
 * for the folder and one for the file name. SetName adds a use and lists the resource; Remove
 * takes a use away and unlists it once neither uses nor locks remain. The last unlock finishes a
 * removal that a lock held up.
 */
#include "engine/core/resource.h"

#include <string>

#include "engine/core/format.h"
#include "engine/core/keyedtable.h"
#include "engine/core/paths.h"

namespace {

// Newest first, linked through next_; the list doesn't own its resources.
GKResource* gHead = nullptr;

// Folder and file-name parts of a path's full form.
bool SplitPath(const char* path, std::string& folder, std::string& file) {
  const char* full = GKMakeFullPath(nullptr, path);
  if (!full) return false;
  // Copied, because the next GKMakeFullPath call overwrites its buffer.
  const std::string whole = full;
  const char* name = GKGetFileName(whole.c_str());
  folder.assign(whole.c_str(), static_cast<size_t>(name - whole.c_str()));
  file = name;
  return true;
}

// An atom passed as 0 is left out of the test, so one call can ask about the folder or the file
// alone.
bool AtomInUse(uint32_t folderAtom, uint32_t fileAtom) {
  for (GKResource* r = gHead; r; r = r->GetNext())
    if ((folderAtom && r->GetFolderAtom() == folderAtom) || (fileAtom && r->GetFileAtom() == fileAtom)) return true;
  return false;
}

}  // namespace

GKResource* GKFirstResource() { return gHead; }

// Only unlinks: nothing is deleted, and counts and atoms stay as they were.
void GKResetResources() {
  while (GKResource* r = gHead) {
    gHead = r->next_;
    r->next_ = nullptr;
  }
}

GKResource* GKFindResource(const char* path) {
  if (!path) return nullptr;
  std::string folder, file;
  if (!SplitPath(path, folder, file)) return nullptr;
  const uint32_t folderAtom = GKStringTableFind(GK_TABLE_RESOURCE_FOLDERS, folder.c_str());
  const uint32_t fileAtom = GKStringTableFind(GK_TABLE_RESOURCE_FILES, file.c_str());
  if (!folderAtom || !fileAtom) return nullptr;
  for (GKResource* r = gHead; r; r = r->GetNext())
    if (r->GetFolderAtom() == folderAtom && r->GetFileAtom() == fileAtom) return r;
  return nullptr;
}

// A listed resource must leave the list here, or the list would keep a pointer to freed memory.
GKResource::~GKResource() {
  if (IsListed()) Unlink();
}

void GKResource::Unlink() {
  for (GKResource** link = &gHead; *link; link = &(*link)->next_)
    if (*link == this) {
      *link = next_;
      next_ = nullptr;
      return;
    }
}

GKResource* GKResource::IsListed() {
  for (GKResource* r = gHead; r; r = r->next_)
    if (r == this) return this;
  return nullptr;
}

bool GKResource::SetName(const char* path) {
  if (!path) return false;
  // Counts even when the name is unchanged, so two SetName calls need two Remove calls before the
  // resource goes.
  AddUse(1);
  if (GKFindResource(path) == this) return true;
  std::string folder, file;
  if (SplitPath(path, folder, file)) {
    // Without a free table slot the atoms stay 0: the resource cannot be found.
    folderAtom_ = GKStringTableAdd(GK_TABLE_RESOURCE_FOLDERS, 0, folder.c_str());
    fileAtom_ = GKStringTableAdd(GK_TABLE_RESOURCE_FILES, 0, file.c_str());
  }
  if (!IsListed()) {
    next_ = gHead;
    gHead = this;
  }
  return true;
}

bool GKResource::Remove() {
  AddUse(-1);
  if (uses_ > 0 || locks_ > 0) return false;
  if (!IsListed()) {
    GKTrace("GKResource::Remove()\nA invalid resource pointer is being used!");
    return false;
  }
  Unlink();
  const uint32_t folderAtom = folderAtom_, fileAtom = fileAtom_;
  folderAtom_ = fileAtom_ = 0;
  // This resource is already unlinked, so AtomInUse sees only the others; an atom they still use
  // stays in the table.
  if (folderAtom && !AtomInUse(folderAtom, 0)) GKStringTableRemove(GK_TABLE_RESOURCE_FOLDERS, folderAtom, nullptr);
  if (fileAtom && !AtomInUse(0, fileAtom)) GKStringTableRemove(GK_TABLE_RESOURCE_FILES, fileAtom, nullptr);
  return true;
}

int32_t GKResource::AddUse(int32_t delta) {
  const int64_t uses = static_cast<int64_t>(uses_) + delta;
  // Stopping at 0 matters when AddLock calls Remove with no uses left: its AddUse(-1) must not go
  // negative.
  uses_ = uses < 0 ? 0 : uses > INT32_MAX ? INT32_MAX : static_cast<int32_t>(uses);
  return uses_;
}

int32_t GKResource::AddLock(int32_t delta) {
  const int64_t locks = static_cast<int64_t>(locks_) + delta;
  locks_ = locks < 0 ? 0 : locks > INT32_MAX ? INT32_MAX : static_cast<int32_t>(locks);
  const int32_t result = locks_;
  if (locks_ == 0 && uses_ == 0) Remove();  // may delete this
  return result;
}

const char* GKResource::GetName() const {
  static std::string name;
  if (!folderAtom_ || !fileAtom_) return nullptr;
  const char* folder = GKStringTableGet(GK_TABLE_RESOURCE_FOLDERS, folderAtom_);
  const char* file = GKStringTableGet(GK_TABLE_RESOURCE_FILES, fileAtom_);
  const char* full = GKMakeFullPath(folder, file);
  if (!full) return nullptr;
  // A buffer of its own, so later GKMakeFullPath calls leave the returned name intact until the
  // next GetName.
  name = full;
  return name.c_str();
}
