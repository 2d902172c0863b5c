// Folders a test writes host files into, removed with what they hold, so a run
// leaves nothing in the temporary folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace host_fixture {

// A fresh private folder under $TMPDIR (else /tmp); empty path when none
// could be made.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "blimbles-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// XDG_RUNTIME_DIR set to a TempFolder for as long as this lives, then put
// back: the host back end's lock files of named mutexes go there, and child
// processes started meanwhile inherit it.
class ScopedRuntimeFolder {
 public:
  ScopedRuntimeFolder();
  ~ScopedRuntimeFolder();
  ScopedRuntimeFolder(const ScopedRuntimeFolder&) = delete;
  ScopedRuntimeFolder& operator=(const ScopedRuntimeFolder&) = delete;
  const std::filesystem::path& Path() const { return folder_.Path(); }

 private:
  TempFolder folder_{"blimbles-run"};
  std::optional<std::string> old_;
};

}  // namespace host_fixture
