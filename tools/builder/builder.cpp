/*
 * Runs the whole data set build. BuildDataSet reads the volume rules, lets each step add its files
 * to one shared DataSet inside a staging folder, and commits the result only when every step and
 * the final rule check have passed. Two guard objects, WorkDrive and Staging, undo their set-up
 * when an error is thrown midway. SourcesIn and ForEachSourceItem walk a folder's source files in
 * a fixed order.
 */
#include "tools/builder/builder.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "engine/core/resource.h"
#include "engine/core/text.h"
#include "engine/core/volume.h"
#include "pf/fs.h"
#include "tools/builder/pictures.h"

namespace fs = std::filesystem;

namespace builder {

namespace {

// The drive the engine's writers and readers see the work folder as.
constexpr char kWorkDrive = 'B';

// Gives one rule per pattern, so a volume with three patterns yields three rules.
std::vector<VolumeRule> ReadVolumeRules(const std::string& data) {
  const std::string path = (fs::path(data) / "dataset.json").string();
  auto doc = JsonDocument::Load(path);
  const Json& root = doc->Root();
  root.AllowKeys({"volumes"});
  std::vector<VolumeRule> rules;
  for (const auto& [volume, patterns] : root.Get("volumes").Members()) {
    // The length test refuses a bare ".gkv", four characters with no name before the extension.
    if (volume.size() < 5 || !pf::fs::MatchPattern("*.gkv", volume))
      patterns.Fail("\"" + volume + "\" is not a volume name (\"*.gkv\")");
    for (const Json& p : patterns.Items()) rules.push_back(VolumeRule{p.Str(), volume});
  }
  return rules;
}

// The work folder as the current folder of the layer for the engine's
// writers and readers; put back as it was when the build ends.
class WorkDrive {
 public:
  // The current folder is saved in the initializer, before the body changes it.
  explicit WorkDrive(const std::string& hostFolder) : previous_(pf::fs::CurrentFolder()) {
    if (!pf::fs::MapDrive(kWorkDrive, hostFolder) ||
        !pf::fs::SetCurrentFolder(std::string(1, kWorkDrive) + ":\\"))
      throw BuildError("cannot use " + hostFolder + " as the work folder");
  }
  ~WorkDrive() {
    // Volumes go first, while the drive they were opened through still exists. The folder is
    // restored before the mapping changes, so the current folder never points at a dropped drive.
    GKRemoveAllVolumes();
    pf::fs::SetCurrentFolder(previous_);
    pf::fs::MapDrive(kWorkDrive, "");
  }

 private:
  std::string previous_;
};

// Removes the staging folder whatever happens.
class Staging {
 public:
  explicit Staging(fs::path p) : path_(std::move(p)) {
    std::error_code ec;
    // Clears what an interrupted build left behind, so stale files can't mix with new ones.
    fs::remove_all(path_, ec);
    fs::create_directories(path_ / "work", ec);
    if (ec) throw BuildError("cannot make " + path_.string() + ": " + ec.message());
  }
  ~Staging() {
    // The error code form is used because a destructor must not throw, least of all while another
    // error is unwinding.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace

std::vector<std::string> SourcesIn(const std::string& folder, const std::string& extension) {
  std::vector<std::string> out;
  std::error_code ec;
  // A folder that doesn't exist gives an empty list, not an error.
  if (!fs::is_directory(folder, ec)) return out;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (e.is_regular_file() && name.size() > extension.size() &&
        name.compare(name.size() - extension.size(), extension.size(), extension) == 0 && name[0] != '.')
      out.push_back(e.path().string());
  }
  // Directory order is unspecified; sorting makes the steps see the sources in the same order on
  // each run.
  std::sort(out.begin(), out.end());
  return out;
}

void ForEachSourceItem(const std::string& folder, const char* key, const std::function<void(const Json&)>& fn) {
  for (const std::string& path : SourcesIn(folder, ".json")) {
    auto doc = JsonDocument::Load(path);
    const Json& root = doc->Root();
    root.AllowKeys({key});
    // The items belong to the document held by doc, which is let go after each file, so fn should
    // not keep references to them.
    for (const Json& item : root.Get(key).Items()) fn(item);
  }
}

void BuildDataSet(const Options& o) {
  const fs::path out = fs::absolute(o.out).lexically_normal();
  const std::string data = fs::absolute(o.data).lexically_normal().string();
  if (!fs::is_directory(data)) throw SourceError(data, 0, "is not a folder");
  std::error_code ec;
  fs::create_directories(out, ec);
  if (ec) throw BuildError("cannot make " + out.string() + ": " + ec.message());

  const std::string sheets = o.sheets.empty() ? std::string() : fs::absolute(o.sheets).string();
  const std::string fonts = o.fonts.empty() ? std::string() : fs::absolute(o.fonts).string();
  // Declared outside the drive's block, so the drive is released before this folder is removed,
  // and the folder lives until the commit below has used it.
  Staging staging(out / ".dataset-staging");
  const std::string work = fs::absolute(staging.Path() / "work").string();
  DataSet set(work, ReadVolumeRules(data));
  // The sources may have changed since an earlier build in this run.
  ForgetSvgDocuments();
  {
    WorkDrive drive(work);
    BuildTexts(data, set);
    BuildPalettes(data, set);
    BuildGeneric(data, set);
    BuildFonts(fonts, set);
    BuildInterfaces(data, set);
    // The part types found here are passed to BuildPuzzles, so the parts have to be built first.
    const std::vector<int> types = BuildParts(data, set);
    BuildCatalogueIcons(data, set);
    BuildHandles(data, set);
    BuildToolTips(data, set);
    BuildPuzzles(data, set, types);
    BuildSounds(data, set);
    BuildMusic(data, set);
    BuildVoiceClips(data, set);
    // Runs after all the building steps, when the set is complete, and still inside the block
    // where the work drive exists.
    if (!sheets.empty()) WriteContactSheets(set, sheets);
    // The tables, texts and animations the steps loaded stay shared otherwise.
    GKUnloadAllTexts();
  }
  // Every volume rule must place something, or the list has gone stale.
  for (const VolumeRule& r : set.Rules()) {
    bool used = false;
    for (const DataFile& f : set.Files()) used = used || pf::fs::MatchPattern(r.pattern, f.name);
    if (!used) throw SourceError((fs::path(data) / "dataset.json").string(), 0,
                                 "\"" + r.pattern + "\" (" + r.volume + ") matches nothing the build makes");
  }
  // Any error before this point leaves the output folder without new data files, since the steps
  // write to staging.
  CommitDataSet(set, staging.Path().string(), out.string());
  if (!o.quiet) std::cout << "data set: " << set.Files().size() << " files in " << out.string() << "\n";
}

}  // namespace builder
