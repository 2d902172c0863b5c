// The ways a save on the headless drive can fail, set up for real on the host:
// a read-only folder, a read-only target, a file-size limit that stops the write
// midway (SIGXFSZ ignored, so the write fails with EFBIG) and a full disk. Every
// writer must report the failure and leave the old file whole.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace host_fixture {

enum class SaveFault { kReadOnlyFolder, kReadOnlyTarget, kSizeLimit, kDiskFull };

// Puts the fault in place for `target` (a host path) while it lives. The size
// limit lets `limitBytes` bytes into any file. Root passes the folder's
// permission bits, so for the read-only folder this thread drops the capability
// that lets it, and takes it back at the end.
class SaveFaultScope {
 public:
  SaveFaultScope(SaveFault fault, const std::filesystem::path& target, size_t limitBytes);
  ~SaveFaultScope();
  SaveFaultScope(const SaveFaultScope&) = delete;
  SaveFaultScope& operator=(const SaveFaultScope&) = delete;

 private:
  SaveFault fault_;
  std::filesystem::path changed_;  // the folder or file whose permissions were taken
  std::filesystem::perms oldPerms_{};
  bool droppedCapability_ = false;
  unsigned long long oldLimit_ = 0;
  void (*oldHandler_)(int) = nullptr;
};

// For each fault in turn: `target` holds `oldContent`, save() runs under the
// fault and must return false, and afterwards the target still holds
// `oldContent` and its folder holds no other new file. `limitBytes` must be
// smaller than what save() writes.
void ExpectFailedSavesKeepTheOldFile(const std::filesystem::path& target, const std::function<bool()>& save,
                                     size_t limitBytes = 16, const std::string& oldContent = "old file");

}  // namespace host_fixture
