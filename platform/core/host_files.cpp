// Host file helpers: change stamps, whole-file reads, atomic replace, simulated
// disk space, cached folder listings.
#include "platform/core/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <unordered_map>

#include "pf/base.h"
#include "platform/core/state.h"

namespace pf::core {
namespace {

// Longer than any host timestamp resolution we expect (ext4 and tmpfs tick in
// milliseconds, FAT in two seconds).
constexpr int64_t kStampResolutionNs = 2'100'000'000;
// Atomic because StampTrusted reads it without taking the cache mutex. A negative value is a
// special mode that MatchInFolder handles.
std::atomic<int64_t> g_resolutionNs{kStampResolutionNs};
std::atomic<uint64_t> g_listingsRead{0};

int64_t Ns(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

FileStamp FromStat(const struct stat& st) {
  FileStamp s;
  s.exists = true;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = static_cast<uint64_t>(st.st_size);
  s.mtimeNs = Ns(st.st_mtim);
  s.ctimeNs = Ns(st.st_ctim);
  return s;
}

// Bytes left on the simulated disk; negative means unlimited, while 0 means full.
std::atomic<int64_t> g_diskSpace{-1};

// One cached folder. The stamp and read time together decide reuse, and valid stays false when the
// folder could not be opened, so the next lookup tries again.
struct FolderListing {
  FileStamp stamp;
  int64_t readAtNs = 0;
  bool valid = false;
  struct Match {
    int count = 0;
    std::string hostName;
  };
  std::unordered_map<std::string, Match> byFolded;  // upper-case 1252 name
};

constexpr size_t kMaxCachedFolders = 512;

std::mutex& CacheMutex() {
  static std::mutex m;
  return m;
}
std::unordered_map<std::string, FolderListing>& Cache() {
  static auto* cache = new std::unordered_map<std::string, FolderListing>();  // outlives static destructors
  return *cache;
}

bool ReadListing(const std::string& folder, FolderListing& out) {
  out.byFolded.clear();
  out.readAtNs = WallClockNs();  // before reading: a change during the read is newer
  DIR* d = ::opendir(folder.c_str());
  if (!d) return false;
  ++g_listingsRead;
  std::string decoded;
  while (dirent* e = ::readdir(d)) {
    std::string_view n(e->d_name);
    if (n == "." || n == "..") continue;
    // A name that fails the conversion gets no entry, so no lookup can return it.
    if (!FromUtf8Strict(n, decoded)) continue;
    // Names differing only in case share one entry: "Readme" and "README" give a count of 2, which
    // MatchInFolder treats as no match.
    FolderListing::Match& m = out.byFolded[Fold(decoded)];
    if (++m.count == 1) m.hostName = e->d_name;
  }
  ::closedir(d);
  return true;
}

}  // namespace

FileStamp StampOf(const std::string& host) {
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0) return {};
  return FromStat(st);
}

int64_t WallClockNs() {
  timespec t{};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return Ns(t);
}

// Takes the later of the two times, since mtime can be set back by a program while ctime still
// moves. With the default 2.1 s, a change at 10.0 s read at 11.5 s is not trusted, but read at
// 12.2 s it is.
bool StampTrusted(const FileStamp& stamp, int64_t readAtNs) {
  int64_t changed = stamp.mtimeNs > stamp.ctimeNs ? stamp.mtimeNs : stamp.ctimeNs;
  return readAtNs - changed >= g_resolutionNs.load();
}

bool ReadHostFile(const std::string& host, size_t limit, std::string& out) {
  out.clear();
  // O_NONBLOCK keeps the open from hanging on a FIFO without a writer; the regular-file test below
  // then rejects it.
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= limit;
  if (ok) {
    out.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < out.size()) {
      ssize_t n = ::read(fd, out.data() + got, out.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // shrank meanwhile: keep what is there
      got += static_cast<size_t>(n);
    }
    out.resize(got);
    // Also the path for files that report size 0 but still have content, as some in /proc do.
    if (got == out.size()) {
      // Grew meanwhile: read on, within the limit.
      char buf[4096];
      for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Tested before appending, so out never grows past the limit; going over fails the whole
        // read and empties out.
        if (out.size() + static_cast<size_t>(n) > limit) {
          ok = false;
          break;
        }
        out.append(buf, static_cast<size_t>(n));
      }
    }
  }
  ::close(fd);
  if (!ok) out.clear();
  return ok;
}

std::string HostParent(const std::string& host) {
  size_t slash = host.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return host.substr(0, slash);
}

bool IsReadOnlyHost(const std::string& host) {
  struct stat st {};
  // Folders count as not read-only, so BeginReplace has to refuse them with its own test.
  if (::stat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return (st.st_mode & 0222) == 0 || ::access(host.c_str(), W_OK) != 0;
}

bool BeginReplace(const std::string& targetHost, ReplaceTarget& out) {
  out = ReplaceTarget();
  std::string target = targetHost;
  struct stat lst {};
  if (::lstat(target.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(target.c_str(), resolved)) target = resolved;
  }
  struct stat st {};
  const bool existed = ::stat(target.c_str(), &st) == 0;
  if (existed && (S_ISDIR(st.st_mode) || IsReadOnlyHost(target))) return false;
  std::string folder = HostParent(target);
  // Without a slash, rfind gives npos and adding 1 wraps to 0, so the whole path is the base name.
  std::string base = target.substr(target.rfind('/') + 1);
  if (base.size() > 200) base.resize(200);  // room for the suffix within NAME_MAX
  static std::atomic<uint32_t> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[32];
    // The counter separates calls in this process, the pid and clock separate processes. This only
    // makes clashes rare; O_EXCL detects them and the loop tries another name.
    uint32_t n = counter.fetch_add(1) * 2654435761u ^ static_cast<uint32_t>(::getpid()) ^
                 static_cast<uint32_t>(WallClockNs());
    std::snprintf(suffix, sizeof suffix, ".%08x~", n);
    std::string temp = (folder == "/" ? std::string() : folder) + "/." + base + suffix;
    // Made in the target's own folder because rename is atomic only within one file system.
    int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    // The umask trims the mode given to open, so an existing target's permission bits are set
    // explicitly. A new file keeps the trimmed 0666.
    if (existed) (void)::fchmod(fd, st.st_mode & 07777);
    out.target = target;
    out.temp = temp;
    out.fd = fd;
    return true;
  }
  return false;
}

// A failed rename is handled like a failed write: the temporary file is removed and the old target
// stays as it was.
bool FinishReplace(const ReplaceTarget& r, bool ok) {
  if (ok && ::rename(r.temp.c_str(), r.target.c_str()) != 0) ok = false;
  if (!ok) {
    ::unlink(r.temp.c_str());
  } else {
    // The rename itself reaches the disk with the folder.
    int dfd = ::open(HostParent(r.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Best effort: the rename has already happened, so a failure here does not change the result.
    if (dfd >= 0) {
      (void)::fsync(dfd);
      ::close(dfd);
    }
  }
  // Done on failure too, since making and removing the temporary file also changed the folder.
  InvalidateFolder(HostParent(r.target));
  return ok;
}

bool ReplaceHostFile(const std::string& targetHost, std::string_view bytes) {
  ReplaceTarget r;
  if (!BeginReplace(targetHost, r)) return false;
  // A partial grant fails the replace before any byte is written.
  bool ok = TakeDiskSpace(bytes.size()) == bytes.size();
  size_t done = 0;
  while (ok && done < bytes.size()) {
    ssize_t n = ::write(r.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the target's name on
  // incomplete content.
  if (ok && ::fsync(r.fd) != 0) ok = false;
  // Runs on failure as well so the descriptor is not leaked, and close itself can report a late
  // write error.
  if (::close(r.fd) != 0) ok = false;
  return FinishReplace(r, ok);
}

bool MakeHostFolders(const std::string& h) {
  if (h.empty() || h[0] != '/') return false;
  // Runs one past the end so the last part is handled like the others: "/a/b" checks "/a" at i = 2
  // and "/a/b" at i = 4.
  for (size_t i = 1; i <= h.size(); ++i) {
    if (i != h.size() && h[i] != '/') continue;
    std::string part = h.substr(0, i);
    struct stat st {};
    if (::stat(part.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return false;
      continue;
    }
    // EEXIST is accepted because someone else may have made the folder since the stat.
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    InvalidateFolder(HostParent(part));
  }
  return true;
}

size_t TakeDiskSpace(size_t want) {
  int64_t have = g_diskSpace.load();
  for (;;) {
    if (have < 0) return want;
    size_t grant = static_cast<uint64_t>(have) < want ? static_cast<size_t>(have) : want;
    // On failure the exchange reloads have, so the grant is worked out afresh. With 100 left and
    // 150 wanted, it grants 100 and leaves 0; the next call gets 0.
    if (g_diskSpace.compare_exchange_weak(have, have - static_cast<int64_t>(grant))) return grant;
  }
}

void SetDiskSpace(int64_t bytes) { g_diskSpace = bytes < 0 ? -1 : bytes; }

std::string MatchInFolder(const std::string& hostFolder, std::string_view name) {
  // Taken before the listing is read, so a change during the read leaves the stored stamp behind
  // the folder's.
  FileStamp now = StampOf(hostFolder);
  std::lock_guard<std::mutex> lock(CacheMutex());
  auto& cache = Cache();
  if (!now.exists) {
    cache.erase(hostFolder);
    return {};
  }
  auto it = cache.find(hostFolder);
  if (it == cache.end()) {
    // Emptying the whole cache keeps it bounded without tracking use; it must come before the
    // emplace, whose iterator is used below.
    if (cache.size() >= kMaxCachedFolders) cache.clear();
    it = cache.emplace(hostFolder, FolderListing()).first;
  }
  FolderListing& l = it->second;
  const bool frozen = g_resolutionNs.load() < 0;
  // A listing read too soon after a change is read again on each lookup until the folder has been
  // quiet for the resolution.
  if (!l.valid || (!frozen && (!(l.stamp == now) || !StampTrusted(l.stamp, l.readAtNs)))) {
    l.stamp = now;
    l.valid = ReadListing(hostFolder, l);
    if (!l.valid) return {};
  }
  auto m = l.byFolded.find(Fold(name));
  if (m == l.byFolded.end() || m->second.count != 1) return {};
  return m->second.hostName;
}

void InvalidateFolder(const std::string& hostFolder) {
  std::lock_guard<std::mutex> lock(CacheMutex());
  Cache().erase(hostFolder);
}

void ResetHostFiles() {
  {
    std::lock_guard<std::mutex> lock(CacheMutex());
    Cache().clear();
  }
  g_diskSpace = -1;
  g_resolutionNs = kStampResolutionNs;
}

void SetStampResolutionNs(int64_t ns) { g_resolutionNs = ns; }
uint64_t FolderListingsRead() { return g_listingsRead.load(); }

}  // namespace pf::core
