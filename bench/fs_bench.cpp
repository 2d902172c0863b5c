// Case-insensitive name lookups in a folder of 2000 files: the layer's cached
// lookup beside a plain fopen (the floor: what the host's own failed open costs)
// and a folder scan per lookup (what the lookup costs without the cache). The
// failed open is the common case: every volume lookup tries the plain path first.
#include <benchmark/benchmark.h>

#include <dirent.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "pf/fs.h"
#include "pf/headless.h"
#include "platform/core/host_files.h"

namespace {

std::string g_host;  // host folder behind C:\Data

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  pf::headless::Reset();
  // The data folder does not change while the game runs: trust its listing at once.
  pf::core::SetStampResolutionNs(0);
  g_host = pf::headless::HostRoot() + "/Data";
  std::filesystem::create_directories(g_host);
  for (int i = 0; i < 2000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/File%04d.dat", i);
    std::ofstream(g_host + name) << "x";
  }
}

bool ScanFolder(const std::string& folder, const char* name) {
  DIR* d = ::opendir(folder.c_str());
  bool found = false;
  while (dirent* e = ::readdir(d))
    if (pf::EqualNoCase1252(e->d_name, name)) found = true;
  ::closedir(d);
  return found;
}

void BM_FailedOpen_Layer(benchmark::State& state) {
  Setup();
  for (auto _ : state) benchmark::DoNotOptimize(pf::fs::File::Open("C:\\Data\\Parts.gkv", "rb"));
}
BENCHMARK(BM_FailedOpen_Layer);

void BM_FailedOpen_Fopen(benchmark::State& state) {
  Setup();
  const std::string path = g_host + "/Parts.gkv";
  for (auto _ : state) benchmark::DoNotOptimize(std::fopen(path.c_str(), "rb"));
}
BENCHMARK(BM_FailedOpen_Fopen);

void BM_FailedOpen_ScanPerLookup(benchmark::State& state) {
  Setup();
  for (auto _ : state) benchmark::DoNotOptimize(ScanFolder(g_host, "Parts.gkv"));
}
BENCHMARK(BM_FailedOpen_ScanPerLookup);

void BM_OtherSpelling_Layer(benchmark::State& state) {
  Setup();
  for (auto _ : state) benchmark::DoNotOptimize(pf::fs::ToHost("C:\\Data\\FILE1234.DAT", false));
}
BENCHMARK(BM_OtherSpelling_Layer);

void BM_OtherSpelling_ScanPerLookup(benchmark::State& state) {
  Setup();
  for (auto _ : state) benchmark::DoNotOptimize(ScanFolder(g_host, "FILE1234.DAT"));
}
BENCHMARK(BM_OtherSpelling_ScanPerLookup);

}  // namespace
