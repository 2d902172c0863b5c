/*
 * Reads facts about the host and turns them into the layer's terms: paths, memory, local time, a
 * clock, a runtime folder and started programs. Host paths become Windows paths through ToWindows,
 * while the registry file and the folder to create stay host paths. Apart from the reaping of
 * ended children in Spawn, the functions keep no state between calls.
 */
#include "platform/backend/posix/host_info.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include "platform/core/memory.h"

namespace pf::posix {
namespace {

// Host absolute path -> Windows form on C: = "/".
std::string ToWindows(const std::string& host) {
  // "/home/a/" becomes "C:\home\a" and "/" becomes "C:\": the outer slashes go, since the prefix
  // already ends in a backslash.
  std::string w = "C:\\";
  std::string rest = host;
  while (!rest.empty() && rest.front() == '/') rest.erase(rest.begin());
  while (!rest.empty() && rest.back() == '/') rest.pop_back();
  std::string cp = FromUtf8(rest);
  for (char& c : cp)
    if (c == '/') c = '\\';
  return w + cp;
}

// An unset variable and an empty one both give "", so callers have a single case to test.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : std::string();
}

}  // namespace

backend::FsConfig HostFileSystem() {
  backend::FsConfig fs;
  fs.drives['C'] = std::string(1, '/');
  char buf[PATH_MAX + 1];
  // readlink adds no terminating NUL, so the string is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
  std::string exe = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string("/");
  // "/opt/game/run" gives "/opt/game". A program directly under the root gives "", which is
  // replaced by "/" below.
  std::string folder = exe.substr(0, exe.rfind('/'));
  fs.moduleFolder = ToWindows(folder.empty() ? "/" : folder);
  if (::getcwd(buf, sizeof buf)) fs.currentFolder = ToWindows(buf);
  else fs.currentFolder = "C:\\";
  std::string tmp = Env("TMPDIR");
  if (tmp.empty() || tmp[0] != '/') tmp = "/tmp";
  fs.tempFolder = ToWindows(tmp);
  // Only a temp folder at the root ("C:\") already ends in a backslash; others get theirs here.
  if (fs.tempFolder.back() != '\\') fs.tempFolder += '\\';
  std::string config = Env("XDG_CONFIG_HOME");
  if (config.empty() || config[0] != '/') config = Env("HOME") + "/.config";
  if (config[0] != '/') config = tmp + "/.config";
  fs.registryFile = config + "/blimbles/registry.ini";
  std::string win = Env("BLIMBLES_WINDOWS_FOLDER");
  if (win.empty() || win[0] != '/') win = config + "/blimbles/Windows";
  fs.windowsFolder = ToWindows(win);
  // The same folder as windowsFolder, kept in host form.
  fs.windowsFolderToCreate = win;
  fs.changeHostFolder = true;
  return fs;
}

backend::HostMemory ReadHostMemory() {
  std::ifstream in("/proc/meminfo");
  std::stringstream ss;
  // If the file cannot be opened, the parser gets an empty string.
  ss << in.rdbuf();
  return core::ParseMemInfo(ss.str());
}

LocalTime HostLocalTime() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  LocalTime t;
  // struct tm counts years from 1900 and months from 0: 124 and 0 mean January 2024. Its weekday
  // starts at 0 for Sunday and is passed on as it is.
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  t.dayOfWeek = tm.tm_wday;
  return t;
}

void HostDebugOutput(const char* text) {
  if (std::getenv("GEARKIT_DEBUG")) {
    std::fputs(text, stderr);
    std::fflush(stderr);
  }
}

std::string RuntimeFolder() {
  std::string run = Env("XDG_RUNTIME_DIR");
  struct stat st {};
  if (!run.empty() && run[0] == '/' && ::stat(run.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
      st.st_uid == ::getuid() && ::access(run.c_str(), W_OK) == 0)
    return run;
  std::string tmp = Env("TMPDIR");
  if (tmp.empty() || tmp[0] != '/') tmp = "/tmp";
  std::string own = tmp + "/gearkit-" + std::to_string(::getuid());
  if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return {};
  // The folder may have existed before, so it is checked after mkdir. lstat does not follow a
  // symbolic link, so a link is refused, as is any right for group or others: 0755 & 077 is 055,
  // not 0.
  if (::lstat(own.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & 077) != 0)
    return {};
  return own;
}

uint32_t HostNowMs(std::chrono::steady_clock::time_point start) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  // Added in 64 bits, then cut to 32: 1500 ms after the start gives 1001500, and the value wraps
  // to 0 after about 49.7 days.
  return static_cast<uint32_t>(1000000u + static_cast<uint64_t>(ms.count()));
}

void HostSleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void TakeQueued(std::deque<backend::RawEvent>& queue, std::vector<backend::RawEvent>& out) {
  while (!queue.empty()) {
    out.push_back(std::move(queue.front()));
    queue.pop_front();
  }
}

}  // namespace pf::posix

namespace pf::posix {

bool Spawn(const std::string& file, const std::vector<std::string>& argv, const std::string& folder,
           bool searchPath) {
  // Children that have ended since.
  while (::waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  // The folder change happens in the child, so the current folder of this process stays as it is.
  if (!folder.empty() && posix_spawn_file_actions_addchdir_np(&actions, folder.c_str()) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return false;
  }
  pid_t pid = 0;
  const int rc = searchPath ? posix_spawnp(&pid, file.c_str(), &actions, nullptr, args.data(), environ)
                            : posix_spawn(&pid, file.c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0;
}

}  // namespace pf::posix
