// The registry store: keys, string values and value names in memory (headless),
// and the per-user file of the host back end kept across layer starts.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pf/headless.h"
#include "pf/process.h"
#include "pf/registry.h"
#include "platform/core/host_files.h"
#include "tests/support/platform/host_tree.h"

namespace fsys = std::filesystem;

namespace {

using host_fixture::Read;
using pf::reg::Root;

// Folds result and text into one string so that a test needs a single comparison: the value
// itself, or the error code in angle brackets, as "<2>" for a missing value. Values over 255
// characters come back as an error code.
std::string Query(pf::HKey key, const char* name) {
  char buf[256];
  uint32_t size = sizeof buf;
  long r = pf::reg::QueryString(key, name, buf, size);
  if (r != pf::reg::kSuccess) return "<" + std::to_string(r) + ">";
  EXPECT_EQ(size, std::strlen(buf) + 1);  // the size counts the NUL
  return buf;
}

// Collects the names by counting the index up until the store reports kNoMoreItems.
std::vector<std::string> ValueNames(pf::HKey key) {
  std::vector<std::string> out;
  for (uint32_t i = 0;; ++i) {
    char buf[256];
    // Set anew on each pass, because the call overwrites it with the length of the name just read.
    uint32_t size = sizeof buf;
    long r = pf::reg::EnumValueName(key, i, buf, size);
    if (r == pf::reg::kNoMoreItems) break;
    EXPECT_EQ(r, pf::reg::kSuccess);
    // The loop has no upper bound, so an unexpected error has to end it too.
    if (r != pf::reg::kSuccess) break;
    // For names the size leaves out the NUL, unlike the size QueryString returns.
    EXPECT_EQ(size, std::strlen(buf));
    out.push_back(buf);
  }
  return out;
}

TEST(Registry, KeysAndValuesIgnoreCase) {
  pf::headless::Reset();
  pf::HKey k = 0;
  EXPECT_EQ(pf::reg::OpenKey(Root::CurrentUser, "Software\\Kestrix\\Blimbles", k), pf::reg::kNotFound);
  // A failed open leaves no usable handle behind.
  EXPECT_EQ(k, 0u);
  ASSERT_EQ(pf::reg::CreateKey(Root::CurrentUser, "Software\\Kestrix\\Blimbles", k), pf::reg::kSuccess);
  EXPECT_NE(k, 0u);
  EXPECT_EQ(pf::reg::SetString(k, "InstallPath", "C:\\Games\\Blimbles"), pf::reg::kSuccess);
  EXPECT_EQ(pf::reg::SetString(k, "CDPath", "D:\\"), pf::reg::kSuccess);
  // Replaces the data but keeps the spelling and the place of the first write, as the name list
  // and the text below show.
  EXPECT_EQ(pf::reg::SetString(k, "installpath", "C:\\Blimbles"), pf::reg::kSuccess);  // the same value
  // A null name and an empty one both address the key's unnamed value, which the text form writes
  // as "@".
  EXPECT_EQ(pf::reg::SetString(k, nullptr, "unnamed"), pf::reg::kSuccess);
  EXPECT_EQ(pf::reg::SetString(k, "Empty", ""), pf::reg::kSuccess);

  pf::HKey k2 = 0;
  // Leading, trailing and doubled backslashes are skipped, and case does not matter.
  ASSERT_EQ(pf::reg::OpenKey(Root::CurrentUser, "\\SOFTWARE\\kestrix\\\\blimbles\\", k2), pf::reg::kSuccess);
  // Opening a key twice gives two handles, each closed on its own.
  EXPECT_NE(k2, k);
  EXPECT_EQ(Query(k2, "INSTALLPATH"), "C:\\Blimbles");
  EXPECT_EQ(Query(k2, "cdpath"), "D:\\");
  EXPECT_EQ(Query(k2, ""), "unnamed");
  EXPECT_EQ(Query(k2, nullptr), "unnamed");
  EXPECT_EQ(Query(k2, "Empty"), "");
  EXPECT_EQ(Query(k2, "Missing"), "<2>");
  // Names come in the order they were first set, not sorted, with the unnamed value as an empty
  // string.
  EXPECT_EQ(ValueNames(k2), (std::vector<std::string>{"InstallPath", "CDPath", "", "Empty"}));

  // Keys above a created one exist; others and other roots do not.
  pf::HKey up = 0;
  EXPECT_EQ(pf::reg::OpenKey(Root::CurrentUser, "Software\\Kestrix", up), pf::reg::kSuccess);
  EXPECT_EQ(ValueNames(up), std::vector<std::string>{});
  // A path part must match as a whole; the beginning of an existing name is not enough.
  EXPECT_EQ(pf::reg::OpenKey(Root::CurrentUser, "Software\\Kestri", up), pf::reg::kNotFound);
  EXPECT_EQ(pf::reg::OpenKey(Root::LocalMachine, "Software\\Kestrix\\Blimbles", up), pf::reg::kNotFound);
  EXPECT_EQ(pf::reg::OpenKey(Root::LocalMachine, nullptr, up), pf::reg::kSuccess);  // a root
  // Values outside the known roots are a parameter error, distinct from a key that does not exist.
  EXPECT_EQ(pf::reg::OpenKey(static_cast<Root>(0), "x", up), pf::reg::kInvalidParameter);
  EXPECT_EQ(pf::reg::OpenKey(static_cast<Root>(8), "x", up), pf::reg::kInvalidParameter);

  // Only the created key gets a section. The keys above it exist merely because their path does,
  // and they are not written out.
  EXPECT_EQ(pf::headless::RegistryText(),
            "[HKEY_CURRENT_USER\\Software\\Kestrix\\Blimbles]\n"
            "InstallPath=C:\\Blimbles\n"
            "CDPath=D:\\\n"
            "@=unnamed\n"
            "Empty=\n");

  pf::reg::CloseKey(k2);
  char buf[8];
  uint32_t size = sizeof buf;
  EXPECT_EQ(pf::reg::QueryString(k2, "CDPath", buf, size), pf::reg::kInvalidHandle);
  EXPECT_EQ(pf::reg::SetString(k2, "CDPath", "x"), pf::reg::kInvalidHandle);
  EXPECT_EQ(pf::reg::EnumValueName(k2, 0, buf, size), pf::reg::kInvalidHandle);
  EXPECT_EQ(pf::reg::QueryString(0, "CDPath", buf, size), pf::reg::kInvalidHandle);
  EXPECT_EQ(Query(k, "CDPath"), "D:\\");  // the other handle lives on
}

TEST(Registry, BufferSizes) {
  pf::headless::Reset();
  pf::HKey k = 0;
  ASSERT_EQ(pf::reg::CreateKey(Root::CurrentUser, "Software\\Kestrix\\Blimbles", k), pf::reg::kSuccess);
  ASSERT_EQ(pf::reg::SetString(k, "Path", "abcdef"), pf::reg::kSuccess);
  // size is the capacity passed in and sizeAfter what the call leaves there: 7 for "abcdef" and
  // its NUL, even when the buffer was too small, so a caller can allocate and try again.
  struct Case {
    uint32_t size;
    bool nullBuffer;
    long result;
    uint32_t sizeAfter;
  } cases[] = {
      {7, false, pf::reg::kSuccess, 7},    // the text and its NUL
      {100, false, pf::reg::kSuccess, 7},
      {6, false, pf::reg::kMoreData, 7},   // no room for the NUL
      {0, false, pf::reg::kMoreData, 7},
      {0, true, pf::reg::kSuccess, 7},     // asks for the size only
  };
  for (const Case& c : cases) {
    char buf[100];
    // The filling makes a partial write visible: after kMoreData the first byte must still be x.
    std::fill(std::begin(buf), std::end(buf), 'x');
    uint32_t size = c.size;
    EXPECT_EQ(pf::reg::QueryString(k, "Path", c.nullBuffer ? nullptr : buf, size), c.result) << c.size;
    EXPECT_EQ(size, c.sizeAfter) << c.size;
    if (c.result == pf::reg::kMoreData) {
      EXPECT_EQ(buf[0], 'x');  // left alone
    } else if (!c.nullBuffer) {
      EXPECT_STREQ(buf, "abcdef");
    }
  }
  char name[8];
  uint32_t size = 4;
  EXPECT_EQ(pf::reg::EnumValueName(k, 0, name, size), pf::reg::kMoreData);  // "Path" and its NUL need 5
  size = 5;
  EXPECT_EQ(pf::reg::EnumValueName(k, 0, name, size), pf::reg::kSuccess);
  // The capacity had to include the NUL, but the length returned does not: 5 in, 4 out.
  EXPECT_EQ(size, 4u);
  EXPECT_STREQ(name, "Path");
  size = sizeof name;
  EXPECT_EQ(pf::reg::EnumValueName(k, 1, name, size), pf::reg::kNoMoreItems);
  // Enumeration has no form that asks for the size only, so a null buffer is an error here, unlike
  // in QueryString.
  EXPECT_EQ(pf::reg::EnumValueName(k, 0, nullptr, size), pf::reg::kInvalidParameter);
}

TEST(Registry, RefusesWhatTheFileCannotHold) {
  pf::headless::Reset();
  pf::HKey k = 0;
  ASSERT_EQ(pf::reg::CreateKey(Root::CurrentUser, "Software\\Kestrix\\Blimbles", k), pf::reg::kSuccess);
  // Each entry would be read back as something else: "=" ends a name, "@" is the unnamed value,
  // "[" opens a section, ";" a comment, and a line break starts a new line. The last value could
  // even smuggle in a section header.
  struct Case {
    const char* name;
    const char* value;
  } refused[] = {
      {"a=b", "v"}, {"@", "v"}, {"[x", "v"}, {";x", "v"}, {"a\nb", "v"}, {"n", "two\r\nlines"}, {"n", "x\n[HKEY_USERS]"},
      {"n", nullptr},
  };
  for (const Case& c : refused) EXPECT_EQ(pf::reg::SetString(k, c.name, c.value), pf::reg::kInvalidParameter) << c.name;
  // A key name stands inside a header line, where "]" or a line break would end it early.
  EXPECT_EQ(pf::reg::CreateKey(Root::CurrentUser, "Software\\a]b", k), pf::reg::kInvalidParameter);
  EXPECT_EQ(pf::reg::CreateKey(Root::CurrentUser, "Software\\a\nb", k), pf::reg::kInvalidParameter);
  // The refused calls left nothing behind, not even part of a path.
  EXPECT_EQ(pf::headless::RegistryText(), "[HKEY_CURRENT_USER\\Software\\Kestrix\\Blimbles]\n");
}

TEST(Registry, SeededStore) {
  pf::headless::Reset();
  // Covers the reader's rules: a CR before the line end is dropped, other spaces in a value are
  // kept, a line without "=" is skipped, values under an unknown root are lost, and a repeated
  // header continues its section.
  pf::headless::SeedRegistry(
      "; written by the install step\n"
      "[HKEY_CURRENT_USER\\Software\\Kestrix\\Blimbles]\n"
      "InstallPath=C:\\Blimbles\r\n"
      "Padded=  kept as it is  \n"
      "installpath=second\n"
      "junk line\n"
      "[hkey_local_machine\\Software\\Kestrix\\BLIMBLE]\n"
      "directory=C:\\Launch\n"
      "[NOT_A_ROOT\\x]\n"
      "lost=1\n"
      "[HKEY_CURRENT_USER\\Software\\Kestrix\\Blimbles]\n"
      "Later=3\n");
  pf::HKey k = 0;
  ASSERT_EQ(pf::reg::OpenKey(Root::CurrentUser, "Software\\Kestrix\\Blimbles", k), pf::reg::kSuccess);
  // When a name occurs twice in the file the first one wins, whereas a second SetString replaces
  // the value.
  EXPECT_EQ(Query(k, "InstallPath"), "C:\\Blimbles");
  EXPECT_EQ(Query(k, "Padded"), "  kept as it is  ");
  EXPECT_EQ(Query(k, "Later"), "3");
  EXPECT_EQ(ValueNames(k), (std::vector<std::string>{"InstallPath", "Padded", "Later"}));
  ASSERT_EQ(pf::reg::OpenKey(Root::LocalMachine, "software\\kestrix\\blimble", k), pf::reg::kSuccess);
  EXPECT_EQ(Query(k, "Directory"), "C:\\Launch");
  // Written in normal form: comments and junk are gone, the split section is merged, the root name
  // is in capitals, and an empty line separates the sections.
  EXPECT_EQ(pf::headless::RegistryText(),
            "[HKEY_CURRENT_USER\\Software\\Kestrix\\Blimbles]\n"
            "InstallPath=C:\\Blimbles\n"
            "Padded=  kept as it is  \n"
            "Later=3\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Kestrix\\BLIMBLE]\n"
            "directory=C:\\Launch\n");
  pf::headless::Reset();
  EXPECT_EQ(pf::headless::RegistryText(), "");
}

// The host back end's store, on a temporary XDG_CONFIG_HOME.
class HostRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Kept apart from the text, because a variable that was unset must be unset again and not left
    // empty.
    hadOld_ = old != nullptr;
    if (old) old_ = old;
    // The process id keeps test processes that run at the same time out of each other's directory.
    // Remains of an earlier process with the same id are removed next.
    config_ = fsys::temp_directory_path() / ("pf-registry-" + std::to_string(::getpid()));
    fsys::remove_all(config_);
    ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    // Where the host back end keeps its store. The variable must be set before a test installs
    // that back end.
    file_ = config_ / "blimbles" / "registry.ini";
  }
  void TearDown() override {
    // The environment belongs to the whole process, so the tests that follow must find it as it
    // was.
    if (hadOld_) ::setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
    pf::headless::Reset();
    fsys::remove_all(config_);
  }
  fsys::path config_, file_;
  std::string old_;
  bool hadOld_ = false;
};

TEST_F(HostRegistry, ValuesSurviveASecondStart) {
  pf::InstallHostBackend();
  pf::HKey k = 0;
  EXPECT_EQ(pf::reg::OpenKey(Root::CurrentUser, "Software\\Kestrix\\Blimbles", k), pf::reg::kNotFound);
  EXPECT_FALSE(fsys::exists(file_));  // nothing written by reading
  ASSERT_EQ(pf::reg::CreateKey(Root::CurrentUser, "Software\\Kestrix\\Blimbles", k), pf::reg::kSuccess);
  ASSERT_EQ(pf::reg::SetString(k, "InstallPath", "C:\\Data\\Blimbles"), pf::reg::kSuccess);
  ASSERT_EQ(pf::reg::SetString(k, "Name", "Zo\xE9"), pf::reg::kSuccess);
  // The byte E9 is stored as it is; unlike window titles, values are not converted to UTF-8.
  EXPECT_EQ(Read(file_), "[HKEY_CURRENT_USER\\Software\\Kestrix\\Blimbles]\nInstallPath=C:\\Data\\Blimbles\nName=Zo\xE9\n");

  // Installing again stands for a restart: what is found now must have come from the file.
  pf::InstallHostBackend();  // a new run
  ASSERT_EQ(pf::reg::OpenKey(Root::CurrentUser, "software\\kestrix\\blimbles", k), pf::reg::kSuccess);
  EXPECT_EQ(Query(k, "installpath"), "C:\\Data\\Blimbles");
  EXPECT_EQ(Query(k, "Name"), "Zo\xE9");

  // A change made by another program is seen without a restart.
  std::ofstream(file_, std::ios::app) << "CDPath=D:\\\n";
  // The handle from before the change is used, so the store looks at the file again on a query.
  EXPECT_EQ(Query(k, "CDPath"), "D:\\");
  // A key created without values persists too.
  pf::HKey e = 0;
  ASSERT_EQ(pf::reg::CreateKey(Root::LocalMachine, "Software\\Kestrix\\BLIMBLE", e), pf::reg::kSuccess);
  pf::InstallHostBackend();
  EXPECT_EQ(pf::reg::OpenKey(Root::LocalMachine, "Software\\Kestrix\\BLIMBLE", e), pf::reg::kSuccess);
  EXPECT_EQ(pf::reg::OpenKey(Root::CurrentUser, "Software\\Kestrix\\Blimbles", k), pf::reg::kSuccess);
  // Creating the other key saved the store after the outside change, so this also shows that the
  // save kept the foreign line.
  EXPECT_EQ(Query(k, "CDPath"), "D:\\");
}

TEST_F(HostRegistry, FailedSaveChangesNothing) {
  pf::InstallHostBackend();
  pf::HKey k = 0;
  ASSERT_EQ(pf::reg::CreateKey(Root::CurrentUser, "Software\\Kestrix\\Blimbles", k), pf::reg::kSuccess);
  ASSERT_EQ(pf::reg::SetString(k, "InstallPath", "C:\\Old"), pf::reg::kSuccess);
  const std::string before = Read(file_);
  // Makes saving fail as on a full disk, until -1 lifts the limit again below.
  pf::core::SetDiskSpace(0);
  EXPECT_EQ(pf::reg::SetString(k, "InstallPath", "C:\\New"), pf::reg::kAccessDenied);
  EXPECT_EQ(pf::reg::SetString(k, "Other", "x"), pf::reg::kAccessDenied);
  pf::HKey n = 0;
  EXPECT_EQ(pf::reg::CreateKey(Root::CurrentUser, "Software\\New", n), pf::reg::kAccessDenied);
  // The limit is global and would make the saves of later tests fail as well.
  pf::core::SetDiskSpace(-1);
  EXPECT_EQ(Read(file_), before);
  // The failed change must be undone in memory too, or the program would go on with a value that
  // is lost at the next start.
  EXPECT_EQ(Query(k, "InstallPath"), "C:\\Old");
  EXPECT_EQ(ValueNames(k), std::vector<std::string>{"InstallPath"});
  EXPECT_EQ(pf::reg::OpenKey(Root::CurrentUser, "Software\\New", n), pf::reg::kNotFound);
}

TEST_F(HostRegistry, DamagedFileReadsWhatItCan) {
  fsys::create_directories(file_.parent_path());
  // The length is given because the text begins with a NUL, where a string built from the bare
  // pointer would end. The 21 bytes hold the junk, a header that breaks off and its stray
  // remainder.
  std::string bytes = std::string("\0\xFF[\n[HKEY_USERS\\a\n]=\n", 21) + "[HKEY_USERS\\b]\nv=1" + std::string(70000, 'z') +
                      "\n[HKEY_USERS\\c\n";
  std::ofstream(file_, std::ios::binary) << bytes;
  pf::InstallHostBackend();
  pf::HKey k = 0;
  // The damage before and after this section does not keep it from being read.
  ASSERT_EQ(pf::reg::OpenKey(Root::Users, "b", k), pf::reg::kSuccess);
  char small[16];
  uint32_t size = sizeof small;
  EXPECT_EQ(pf::reg::QueryString(k, "v", small, size), pf::reg::kMoreData);
  // The digit, 70000 letters and the NUL: 1 + 70000 + 1. The long line was neither cut nor
  // dropped.
  EXPECT_EQ(size, 70002u);
  EXPECT_EQ(pf::reg::OpenKey(Root::Users, "a", k), pf::reg::kNotFound);  // headers without ']'
  EXPECT_EQ(pf::reg::OpenKey(Root::Users, "c", k), pf::reg::kNotFound);
}

TEST_F(HostRegistry, FileTooLargeToReadIsNeverRewritten) {
  fsys::create_directories(file_.parent_path());
  // The section at the top is valid and the rest is one comment of 17 MiB. Not finding the key
  // below therefore means that the file was rejected as a whole, not read up to a limit.
  const std::string big = "[HKEY_USERS\\b]\nv=1\n" + std::string(17u << 20, ';');
  std::ofstream(file_, std::ios::binary) << big;
  pf::InstallHostBackend();
  pf::HKey k = 0;
  EXPECT_EQ(pf::reg::OpenKey(Root::Users, "b", k), pf::reg::kNotFound);  // read as empty
  // A save would replace the unread content with a nearly empty store, so the change is refused.
  EXPECT_EQ(pf::reg::CreateKey(Root::Users, "b", k), pf::reg::kAccessDenied);
  EXPECT_EQ(fsys::file_size(file_), big.size());
}

}  // namespace
