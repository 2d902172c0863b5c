/*
 * Puts real host faults in place around a save and checks that the save fails cleanly. The scope's
 * constructor records what it changes, and its destructor switches on the same fault to undo it.
 * The check runs each fault in a scope of its own and looks at the files only after that scope has
 * ended. The size limit and the signal handler belong to the whole process, so other threads
 * writing files meanwhile are affected too.
 */
#include "tests/support/platform/save_faults.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <vector>

#include "pf/headless.h"
#include "tests/support/platform/host_tree.h"

namespace host_fixture {
namespace {

namespace fsys = std::filesystem;

constexpr int kDacOverride = 1;  // CAP_DAC_OVERRIDE: root writes into any folder

// Raises or lowers one capability in this thread's effective set (the permitted
// set keeps it, so it can be raised again).
bool SetEffective(int capability, bool on) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  // The sets are split into 32-bit words: capability 1 is bit 1 of word 0, mask 2.
  const uint32_t bit = 1u << (capability % 32);
  // capset refuses an effective bit that is not permitted, so masking leaves such a bit off and
  // the call can still succeed.
  if (on) data[capability / 32].effective |= bit & data[capability / 32].permitted;
  else data[capability / 32].effective &= ~bit;
  return ::syscall(SYS_capset, &header, data) == 0;
}

// Sorted, because directory iteration has no fixed order and two listings are compared as they
// stand.
std::vector<std::string> Names(const fsys::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fsys::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

const char* What(SaveFault f) {
  switch (f) {
    case SaveFault::kReadOnlyFolder: return "read-only folder";
    case SaveFault::kReadOnlyTarget: return "read-only target";
    case SaveFault::kSizeLimit: return "file-size limit";
    case SaveFault::kDiskFull: return "full disk";
  }
  return "?";
}

}  // namespace

SaveFaultScope::SaveFaultScope(SaveFault fault, const fsys::path& target, size_t limitBytes) : fault_(fault) {
  switch (fault) {
    case SaveFault::kReadOnlyFolder:
    case SaveFault::kReadOnlyTarget:
      changed_ = fault == SaveFault::kReadOnlyFolder ? target.parent_path() : target;
      oldPerms_ = fsys::status(changed_).permissions();
      fsys::permissions(changed_, fsys::perms::owner_write | fsys::perms::group_write | fsys::perms::others_write,
                        fsys::perm_options::remove);
      // True only when root really lowered the capability, so the destructor raises nothing that
      // this scope did not take away.
      droppedCapability_ = fault == SaveFault::kReadOnlyFolder && ::geteuid() == 0 && SetEffective(kDacOverride, false);
      break;
    case SaveFault::kSizeLimit: {
      rlimit r{};
      ::getrlimit(RLIMIT_FSIZE, &r);
      oldLimit_ = r.rlim_cur;
      // Ignored before the limit drops, since the default action of SIGXFSZ ends the process.
      oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
      // Only the soft limit changes; the hard limit stays, so the old value can be set again
      // without privilege.
      r.rlim_cur = limitBytes;
      ::setrlimit(RLIMIT_FSIZE, &r);
      break;
    }
    case SaveFault::kDiskFull: pf::headless::SetDiskFree(static_cast<int64_t>(limitBytes)); break;
  }
}

SaveFaultScope::~SaveFaultScope() {
  switch (fault_) {
    case SaveFault::kReadOnlyFolder:
    case SaveFault::kReadOnlyTarget:
      if (droppedCapability_) SetEffective(kDacOverride, true);
      fsys::permissions(changed_, oldPerms_);
      break;
    case SaveFault::kSizeLimit: {
      rlimit r{};
      ::getrlimit(RLIMIT_FSIZE, &r);
      r.rlim_cur = static_cast<rlim_t>(oldLimit_);
      ::setrlimit(RLIMIT_FSIZE, &r);
      // Put back after the limit is raised, so no write meets the low limit with the default
      // action in force.
      std::signal(SIGXFSZ, oldHandler_);
      break;
    }
    case SaveFault::kDiskFull: pf::headless::SetDiskFree(-1); break;
  }
}

void ExpectFailedSavesKeepTheOldFile(const fsys::path& target, const std::function<bool()>& save, size_t limitBytes,
                                     const std::string& oldContent) {
  for (SaveFault f : {SaveFault::kReadOnlyFolder, SaveFault::kReadOnlyTarget, SaveFault::kSizeLimit,
                      SaveFault::kDiskFull}) {
    Touch(target, oldContent);
    // Listed with the target already there, so a leftover temporary file shows up as a difference
    // afterwards.
    const std::vector<std::string> before = Names(target.parent_path());
    bool saved;
    {
      // The inner block ends the fault before the checks and before the next round's Touch, which
      // has to write the target again.
      SaveFaultScope scope(f, target, limitBytes);
      saved = save();
    }
    EXPECT_FALSE(saved) << What(f);
    EXPECT_EQ(Read(target), oldContent) << What(f);
    EXPECT_EQ(Names(target.parent_path()), before) << What(f);
  }
}

}  // namespace host_fixture
