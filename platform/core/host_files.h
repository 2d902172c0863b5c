// Host file helpers shared by the streams, the listing and the INI and registry
// stores (internal to platform/): change stamps, whole-file reads, atomic
// replace, the simulated disk space, and the cached folder listings behind
// case-insensitive name lookups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pf::core {

// What tells a file (or folder) changed on disk. A stamp taken within the host's
// timestamp resolution of the last change cannot tell a second change in the same
// tick, so cached content is trusted only when it was read well after the change.
struct FileStamp {
  bool exists = false;
  uint64_t dev = 0, ino = 0, size = 0;
  int64_t mtimeNs = 0, ctimeNs = 0;
  bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const std::string& host);
int64_t WallClockNs();
// Whether content read at `readAtNs` (wall clock, taken before reading) of a file
// with this stamp can be reused while the stamp stays the same.
bool StampTrusted(const FileStamp& stamp, int64_t readAtNs);

// Reads a regular file whole. False when it is missing, not a regular file, larger
// than `limit`, or a read fails.
bool ReadHostFile(const std::string& host, size_t limit, std::string& out);

// Whether an existing host file is read-only as Windows has it: no write bit at
// all, or not writable by us. Root passes the permission checks of the host, so
// the bits are looked at too. False for a missing file.
bool IsReadOnlyHost(const std::string& host);

// Atomic replace on host paths: a temporary file beside the target, flushed to
// the disk, renamed over it. The target keeps its permissions; a symbolic link is
// followed (the file it names is replaced). A read-only target is refused, as
// Windows refuses to overwrite it.
struct ReplaceTarget {
  std::string target;  // host path the temporary file will be renamed to
  std::string temp;    // host path of the temporary file
  int fd = -1;         // open read-write on temp
};
// False (nothing made) when the target's folder is missing, the target is
// read-only or the temporary file cannot be made.
bool BeginReplace(const std::string& targetHost, ReplaceTarget& out);
// After the data was written to fd and fd was closed by the caller: `ok` says all
// went well; the rename is made (or the temporary file removed). Returns success.
bool FinishReplace(const ReplaceTarget& r, bool ok);
// The whole sequence for a buffer.
bool ReplaceHostFile(const std::string& targetHost, std::string_view bytes);
// mkdir -p of a host folder (0700 for the folders it makes); false when it fails.
bool MakeHostFolders(const std::string& host);

// Simulated disk space (headless): how many of `want` bytes may be written; less
// than want means the disk is full. Unlimited unless set.
size_t TakeDiskSpace(size_t want);
void SetDiskSpace(int64_t bytes);  // negative: unlimited

// Case-insensitive lookup in a host folder: the one entry whose name equals `name`
// (code page 1252) ignoring case; empty when there is none or more than one.
// The folder's listing is cached and read again when the folder changed (its
// stamp), or at once after InvalidateFolder. Thread-safe.
std::string MatchInFolder(const std::string& hostFolder, std::string_view name);
// The layer's own writes call this with the folder they changed.
void InvalidateFolder(const std::string& hostFolder);
// The folder of a host path ("/" for "/x").
std::string HostParent(const std::string& host);

// Called by ResetState: forget the cached listings, unlimited disk space, the
// usual timestamp resolution.
void ResetHostFiles();

// For the tests of the listing cache: the resolution assumed for host timestamps
// (0: a listing is trusted as soon as it is read; negative: as if the host's
// timestamps never moved, so only InvalidateFolder makes a listing be read again),
// and how many listings were read.
void SetStampResolutionNs(int64_t ns);
uint64_t FolderListingsRead();

}  // namespace pf::core
