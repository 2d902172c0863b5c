// What one build makes: the game's files by name, each loose beside the
// executable or in a resource volume. Engine writers write into a work folder
// (the layer's current folder during the build); their files are taken from
// there. Nothing reaches the output folder until the whole set is made.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace builder {

// The list of what a build put in the output folder, one "<volume or ->\t<name>"
// line per file, written last: the build's stamp, and the list the tests walk.
constexpr const char* kManifestName = "Dataset.lst";

struct DataFile {
  std::string name;
  std::string volume;  // empty: a loose file
  std::string bytes;
};

// Which volume a file goes into: the first rule whose pattern ('*' and '?',
// ignoring case) matches its name; no match: a loose file.
struct VolumeRule {
  std::string pattern;
  std::string volume;
};

class DataSet {
 public:
  DataSet(std::string workFolder, std::vector<VolumeRule> rules) : work_(std::move(workFolder)), rules_(std::move(rules)) {}

  // A file of the set; a second file of the same name (ignoring case) is a
  // build fault (BuildError).
  void Add(const std::string& name, std::string bytes);
  // A file already in the set gets new bytes (BuildError when it is not there):
  // a later step completing what an earlier one made.
  void Replace(const std::string& name, std::string bytes);
  // Host path of a name in the work folder.
  std::string WorkPath(const std::string& name) const;
  // Bytes of a file an engine writer wrote into the work folder (BuildError
  // when it is missing).
  std::string ReadWork(const std::string& name) const;
  // A file of the work folder added to the set.
  void AddFromWork(const std::string& name) { Add(name, ReadWork(name)); }
  // Copy into the work folder, for readers the build itself runs (the
  // machine loads part types from there).
  void WriteWork(const std::string& name, const std::string& bytes) const;

  const std::vector<DataFile>& Files() const { return files_; }
  const DataFile* FindFile(const std::string& name) const;
  const std::string& WorkFolder() const { return work_; }
  const std::vector<VolumeRule>& Rules() const { return rules_; }

 private:
  std::string work_;
  std::vector<VolumeRule> rules_;
  std::vector<DataFile> files_;
};

// Volumes assembled, then every file moved into `outFolder`: the files a
// previous build listed and this one no longer makes are removed, and the
// manifest is written last. `staging` is a folder on the same file system
// (emptied and removed afterwards). BuildError on failure.
void CommitDataSet(const DataSet& set, const std::string& staging, const std::string& outFolder);

}  // namespace builder
