// The executable's string table: only the executable loads, LoadString's copy rules.
#include <gtest/gtest.h>

#include <string>

#include "pf/fs.h"
#include "pf/headless.h"
#include "pf/process.h"

namespace {

TEST(ModuleStrings, OnlyTheExecutableLoads) {
  pf::headless::Reset();
  struct Case {
    std::string path;
    bool loads;
  } cases[] = {
      {pf::fs::ModuleFileName(), true},
      {"c:\\blimbles\\BLIMBLES.EXE", true},
      {"C:\\Blimbles\\.\\Blimbles.exe", true},
      {"Blimbles.exe", true},  // the program's folder is looked in first
      {"C:\\Other\\Blimbles.exe", false},
      {"C:\\Blimbles\\Gearkit.dll", false},
      {"Blimbles", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(pf::LoadModule(c.path.c_str()) != 0, c.loads) << c.path;
  EXPECT_EQ(pf::LoadModule(pf::fs::ModuleFileName().c_str()), pf::GetInstance());
  EXPECT_EQ(pf::LoadModule(nullptr), 0u);
}

TEST(ModuleStrings, LoadStringCopiesAtMostSizeMinusOne) {
  pf::headless::Reset();
  pf::SetModuleStrings({{60000, "Bonjour"}, {60001, "\xC9t\xE9"}, {60002, ""}});
  const pf::Module m = pf::LoadModule(pf::fs::ModuleFileName().c_str());
  ASSERT_NE(m, 0u);
  struct Case {
    pf::Module module;
    uint32_t id;
    int size;
    int result;
    std::string text;
  } cases[] = {
      {m, 60000, 1024, 7, "Bonjour"},
      {m, 60000, 8, 7, "Bonjour"},
      {m, 60000, 4, 3, "Bon"},
      {m, 60000, 1, 0, ""},
      {m, 60001, 1024, 3, "\xC9t\xE9"},
      {m, 60002, 1024, 0, ""},   // an empty text reads as missing
      {m, 60003, 1024, 0, ""},   // a missing id
      {0, 60000, 1024, 0, ""},   // not a module
      {m + 1, 60000, 1024, 0, ""},
  };
  for (const Case& c : cases) {
    char buf[1025];
    std::fill(std::begin(buf), std::end(buf), '\x7F');
    EXPECT_EQ(pf::LoadModuleString(c.module, c.id, buf, c.size), c.result) << c.id << " " << c.size;
    EXPECT_EQ(std::string(buf), c.text) << c.id << " " << c.size;
    EXPECT_EQ(buf[c.size], '\x7F') << "wrote past the buffer";
  }
  char one = 'x';
  EXPECT_EQ(pf::LoadModuleString(m, 60000, &one, 0), 0);
  EXPECT_EQ(one, 'x');
  EXPECT_EQ(pf::LoadModuleString(m, 60000, nullptr, 10), 0);
  pf::FreeModule(m);
  char buf[16];
  EXPECT_EQ(pf::LoadModuleString(pf::GetInstance(), 60000, buf, sizeof buf), 7);  // the executable stays loaded

  pf::headless::Reset();  // a fresh layer has no table until the program gives one
  EXPECT_EQ(pf::LoadModuleString(pf::GetInstance(), 60000, buf, sizeof buf), 0);
}

}  // namespace
