/*
 * Collects built files in memory by name, compared without regard to case, and turns them into the
 * final output folder. Each added file is given its volume at once by the first matching rule. The
 * commit then packs the volumes, writes every result to a staging folder, and renames them into
 * place. Renaming starts only after all packing and staging has succeeded, so an earlier failure
 * leaves existing output files untouched.
 */
#include "tools/builder/dataset.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "pf/base.h"
#include "pf/fs.h"
#include "tools/builder/source.h"
#include "tools/volume_writer.h"

namespace fs = std::filesystem;

namespace builder {

namespace {

std::string Upper(const std::string& s) {
  std::string u;
  for (char c : s) u += static_cast<char>(pf::ToUpper1252(static_cast<unsigned char>(c)));
  return u;
}

// The stream is closed before it is tested, so a failure while flushing the last buffered bytes is
// reported too.
void WriteHostFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw BuildError("cannot write " + path.string());
}

// The names a manifest lists (empty when there is none).
std::vector<std::string> ManifestNames(const fs::path& manifest) {
  std::vector<std::string> names;
  std::ifstream in(manifest);
  std::string line;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    // Gives the name on disk: "-\tA.gkf" yields A.gkf, while "V\tB.gkb" yields V, so a volume's
    // name comes back once for each of its lines.
    if (tab != std::string::npos && line.compare(0, tab, "-") == 0) names.push_back(line.substr(tab + 1));
    else if (tab != std::string::npos) names.push_back(line.substr(0, tab));
  }
  return names;
}

}  // namespace

// Names must be unique across the whole set, even between files bound for different volumes. Rule
// order matters, since the search stops at the first match.
void DataSet::Add(const std::string& name, std::string bytes) {
  for (const DataFile& f : files_)
    if (Upper(f.name) == Upper(name)) throw BuildError("\"" + name + "\" is made twice");
  std::string volume;
  for (const VolumeRule& r : rules_)
    if (pf::fs::MatchPattern(r.pattern, name)) {
      volume = r.volume;
      break;
    }
  files_.push_back(DataFile{name, volume, std::move(bytes)});
}

// Only the bytes change; the file keeps its volume and its place in the order.
void DataSet::Replace(const std::string& name, std::string bytes) {
  for (DataFile& f : files_)
    if (Upper(f.name) == Upper(name)) {
      f.bytes = std::move(bytes);
      return;
    }
  throw BuildError("\"" + name + "\" is not made, so it cannot be completed");
}

std::string DataSet::WorkPath(const std::string& name) const { return (fs::path(work_) / name).string(); }

std::string DataSet::ReadWork(const std::string& name) const {
  std::ifstream in(WorkPath(name), std::ios::binary);
  if (!in) throw BuildError("the writer of \"" + name + "\" left no file");
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void DataSet::WriteWork(const std::string& name, const std::string& bytes) const {
  WriteHostFile(WorkPath(name), bytes);
}

// The pointer goes into the vector, so a later Add may invalidate it.
const DataFile* DataSet::FindFile(const std::string& name) const {
  for (const DataFile& f : files_)
    if (Upper(f.name) == Upper(name)) return &f;
  return nullptr;
}

void CommitDataSet(const DataSet& set, const std::string& staging, const std::string& outFolder) {
  // The final files: loose ones as they are, and one volume per volume name.
  std::map<std::string, std::vector<gk_tools::VolumeEntry>> volumes;
  // Holds pointers to bytes owned by the set and by volumeBytes, which must both stay unchanged
  // until staging is done.
  std::vector<std::pair<std::string, const std::string*>> finals;
  for (const DataFile& f : set.Files()) {
    if (f.volume.empty())
      finals.emplace_back(f.name, &f.bytes);
    else
      volumes[f.volume].push_back(gk_tools::VolumeEntry{f.name, f.bytes});
  }
  std::map<std::string, std::string> volumeBytes;
  for (const auto& [name, entries] : volumes) {
    std::string error;
    const std::vector<uint8_t> bytes = gk_tools::BuildVolume(entries, 2000, nullptr, &error);
    if (bytes.empty()) throw BuildError("volume \"" + name + "\": " + error);
    volumeBytes[name].assign(bytes.begin(), bytes.end());
    // At this point finals holds loose files only, so this catches a volume named like one of
    // them.
    for (const auto& [loose, data] : finals)
      if (Upper(loose) == Upper(name)) throw BuildError("\"" + name + "\" is made twice");
  }
  for (const auto& [name, bytes] : volumeBytes) finals.emplace_back(name, &bytes);

  std::ostringstream manifest;
  for (const DataFile& f : set.Files()) manifest << (f.volume.empty() ? "-" : f.volume) << '\t' << f.name << '\n';
  for (const auto& [name, entries] : volumes) manifest << name << '\t' << "-" << '\n';

  const fs::path stage = fs::path(staging) / "final";
  std::error_code ec;
  fs::create_directories(stage, ec);
  if (ec) throw BuildError("cannot make " + stage.string() + ": " + ec.message());
  for (const auto& [name, bytes] : finals) WriteHostFile(stage / name, *bytes);

  fs::create_directories(outFolder, ec);
  if (ec) throw BuildError("cannot make " + outFolder + ": " + ec.message());
  const fs::path out(outFolder);
  // Everything is made: only renames from here on.
  std::set<std::string> made;
  for (const auto& [name, bytes] : finals) {
    // Folded names keep a file whose name changed only in case from being removed below as stale.
    made.insert(Upper(name));
    fs::rename(stage / name, out / name, ec);
    if (ec) throw BuildError("cannot move " + name + " into " + outFolder + ": " + ec.message());
  }
  // The old manifest has to be read before the new one replaces it. A failed removal does not stop
  // the commit.
  for (const std::string& old : ManifestNames(out / kManifestName))
    if (!made.count(Upper(old)) && old != "-") fs::remove(out / old, ec);
  // Staged and renamed like the rest, so a failure before this point leaves the previous manifest
  // in place.
  const fs::path listTemp = stage / kManifestName;
  WriteHostFile(listTemp, manifest.str());
  fs::rename(listTemp, out / kManifestName, ec);
  if (ec) throw BuildError(std::string("cannot write ") + kManifestName + ": " + ec.message());
}

}  // namespace builder
