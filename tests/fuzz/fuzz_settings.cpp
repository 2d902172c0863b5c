// The INI and registry stores over arbitrary file bytes: every read stays inside
// its buffer and ends its lists with two NULs; a write keeps the file readable.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "pf/headless.h"
#include "pf/ini.h"
#include "pf/registry.h"
#include "tests/fuzz/fuzz_require.h"

namespace {

using fuzz::Require;

constexpr const char* kFile = "C:\\Fuzz.ini";

// A list read into a small buffer: count within it, double NUL at the end.
std::string ListOf(const char* section) {
  char buf[96];
  std::memset(buf, 0x7F, sizeof buf);
  uint32_t n = pf::ini::GetString(section, nullptr, "tirsnf", buf, sizeof buf, kFile);
  Require(n < sizeof buf && buf[n] == '\0' && (n == 0 || buf[n - 1] == '\0'));
  return std::string(buf, n);
}

void ReadEach(const std::string& list, const char* section) {
  for (size_t i = 0; i < list.size(); i += std::strlen(list.c_str() + i) + 1) {
    char value[32];
    uint32_t n = pf::ini::GetString(section, list.c_str() + i, "", value, sizeof value, kFile);
    Require(n < sizeof value && value[n] == '\0');
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pf::headless::Reset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::ofstream(pf::headless::HostPath(kFile), std::ios::binary | std::ios::trunc) << bytes;

  std::string sections = ListOf(nullptr);
  ReadEach(sections, nullptr);
  for (size_t i = 0; i < sections.size(); i += std::strlen(sections.c_str() + i) + 1) {
    const char* section = sections.c_str() + i;
    ReadEach(ListOf(section), section);
  }
  // A write and a delete leave a file that reads back what was written.
  const char* first = sections.empty() ? "S" : sections.c_str();
  if (pf::ini::WriteString(first, "FuzzKey", "v", kFile)) {
    char value[8];
    pf::ini::GetString(first, "FuzzKey", "", value, sizeof value, kFile);
    Require(std::strcmp(value, "v") == 0);
    Require(pf::ini::WriteString(first, "FuzzKey", nullptr, kFile));
  }

  // The same bytes as a registry store.
  pf::headless::SeedRegistry(bytes);
  std::string text = pf::headless::RegistryText();
  pf::headless::SeedRegistry(text);
  Require(pf::headless::RegistryText() == text);  // the text form is stable
  for (auto root : {pf::reg::Root::CurrentUser, pf::reg::Root::LocalMachine}) {
    pf::HKey k = 0;
    if (pf::reg::OpenKey(root, "Software\\Kestrix\\Blimbles", k) != pf::reg::kSuccess) continue;
    for (uint32_t i = 0;; ++i) {
      char name[16];
      uint32_t n = sizeof name;
      long r = pf::reg::EnumValueName(k, i, name, n);
      if (r == pf::reg::kNoMoreItems) break;
      if (r != pf::reg::kSuccess) continue;
      Require(n < sizeof name && name[n] == '\0');
      char value[16];
      uint32_t vs = sizeof value;
      if (pf::reg::QueryString(k, name, value, vs) == pf::reg::kSuccess) Require(vs <= sizeof value && value[vs - 1] == '\0');
    }
    pf::reg::CloseKey(k);
  }
  return 0;
}
