// Listing the section names of a settings file of n sections, and the key names
// of a section of n keys, through the INI store, beside a baseline that finds the
// same distinct names in the same order by comparing each with every name kept
// before it (the quadratic listing the store once had). The file is parsed once
// and kept; only the listing is timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pf/headless.h"
#include "pf/ini.h"
#include "platform/core/host_files.h"

namespace {

// "[Section0]".."[Section<n-1>]" each with one key, then "[Keys]" with n keys.
// Every tenth name repeats an earlier one in other letter case.
std::string IniText(int n) {
  std::string t;
  char line[64];
  for (int i = 0; i < n; ++i) {
    std::snprintf(line, sizeof line, i % 10 == 9 ? "[SECTION%d]\r\nk=1\r\n" : "[Section%d]\r\nk=1\r\n",
                  i % 10 == 9 ? i - 5 : i);
    t += line;
  }
  t += "[Keys]\r\n";
  for (int i = 0; i < n; ++i) {
    std::snprintf(line, sizeof line, "Key%d=%d\r\n", i % 10 == 9 ? i - 5 : i, i);
    t += line;
  }
  return t;
}

const char* kFile = "C:\\Bench.ini";

void Setup(int n) {
  pf::headless::Reset();
  pf::core::SetStampResolutionNs(0);  // trust the parsed file at once
  std::ofstream(pf::headless::HostRoot() + "/Bench.ini", std::ios::binary) << IniText(n);
}

std::vector<char> g_out(4u << 20);

void BM_ListSections_Store(benchmark::State& state) {
  Setup(static_cast<int>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(pf::ini::GetString(nullptr, nullptr, "", g_out.data(), g_out.size(), kFile));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ListSections_Store)->Arg(1000)->Arg(4000)->Arg(16000)->Complexity();

void BM_ListKeys_Store(benchmark::State& state) {
  Setup(static_cast<int>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(pf::ini::GetString("Keys", nullptr, "", g_out.data(), g_out.size(), kFile));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ListKeys_Store)->Arg(1000)->Arg(4000)->Arg(16000)->Complexity();

// Baseline: the same names (folded for the comparison, first spelling kept, in
// order) found by comparing each with every one kept before it.
std::string Fold(const std::string& s) {
  std::string f = s;
  for (char& c : f) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return f;
}

void BM_ListSections_Quadratic(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<std::pair<std::string, std::string>> names;  // name, folded
  char name[32];
  for (int i = 0; i < n; ++i) {
    std::snprintf(name, sizeof name, i % 10 == 9 ? "SECTION%d" : "Section%d", i % 10 == 9 ? i - 5 : i);
    names.emplace_back(name, Fold(name));
  }
  for (auto _ : state) {
    std::vector<std::string> out;
    std::vector<const std::string*> seen;
    for (const auto& [n1, f] : names) {
      if (std::any_of(seen.begin(), seen.end(), [&](const std::string* s) { return *s == f; })) continue;
      seen.push_back(&f);
      out.push_back(n1);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ListSections_Quadratic)->Arg(1000)->Arg(4000)->Arg(16000)->Complexity();

}  // namespace
