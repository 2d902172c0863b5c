// Process: entry, command line, exit, memory, named mutex.
#include "pf/process.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "pf/fs.h"

#include "platform/core/memory.h"
#include "platform/core/state.h"

namespace pf {
namespace {
// Starts and ends the program and links it with the installed back end. RunWinMain puts the
// command line in the shared core state, calls the entry function with it and then shuts the back
// end down. NamedMutex keeps its counts in the same state and asks the back end only when a name
// goes from unheld to held or back. URLs, documents and programs to open are tested here first,
// then handed over in UTF-8 or as host paths.
constexpr Instance kInstance = 0x00000100;  // the executable's instance / module handle
}

void InstallHostBackend() { backend::Install(backend::MakeHostBackend()); }
const char* BackendName() { return backend::Current().Name(); }

// Empty words and words with a space or tab are quoted so that each stays one word: the three
// arguments a b, an empty one and c become "a b" "" c.
std::string MakeCommandLine(const std::vector<std::string>& args) {
  std::string out;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) out += ' ';
    const std::string& a = args[i];
    bool quote = a.empty() || a.find_first_of(" \t") != std::string::npos;
    if (quote) out += '"';
    out += a;
    if (quote) out += '"';
  }
  return out;
}

const char* CommandLine() { return core::S().commandLine.c_str(); }

int RunWinMain(int argc, char** argv, WinMainFn fn) {
  std::vector<std::string> args;
  // The program name in argv[0] is left out. A null entry counts as an empty argument, so the ones
  // after it keep their positions.
  for (int i = 1; i < argc; ++i) args.push_back(FromUtf8(argv[i] ? argv[i] : ""));
  core::S().commandLine = MakeCommandLine(args);
  // fn gets a pointer into the stored string, so commandLine must not change while fn still uses
  // it. A null fn gives 0, and the back end is shut down all the same.
  int result = fn ? fn(GetInstance(), 0, core::S().commandLine.c_str(), StartupShowCommand()) : 0;
  backend::Current().Shutdown();
  return result;
}

Instance GetInstance() { return kInstance; }

int StartupShowCommand() { return backend::Current().StartupShowCommand(); }

void ExitProcess(int code) {
  // Output streams are flushed before the back end goes down. With no back end installed, Shutdown
  // is skipped and the process still exits with the code.
  std::fflush(nullptr);
  if (backend::Backend* b = backend::Installed()) b->Shutdown();
  std::exit(code);
}

void AbortProcess() {
  if (backend::Backend* b = backend::Installed()) b->BeforeAbort();
  std::abort();
}

MemoryStatus GetMemoryStatus() {
  backend::Backend& b = backend::Current();
  backend::MemoryStatusOverride o;
  // An override wins, and its four figures are passed on as they are; without one, the host's
  // figures go through SaturateMemory.
  if (b.MemoryOverride(o)) return {o.totalPhys, o.availPhys, o.totalPageFile, o.availPageFile};
  return core::SaturateMemory(b.Memory());
}

namespace core {

// For "MemTotal: 2048 kB" the key is the text before the colon, the digits after it build 2048,
// and the unit makes that 2097152 bytes. Lines without a colon or a number are skipped, and so are
// other keys.
backend::HostMemory ParseMemInfo(std::string_view text) {
  backend::HostMemory m;
  bool haveAvailable = false;
  uint64_t memFree = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view key = line.substr(0, colon);
    uint64_t value = 0;
    bool digits = false;
    for (size_t i = colon + 1; i < line.size(); ++i) {
      char c = line[i];
      if (c >= '0' && c <= '9') {
        value = value * 10 + static_cast<uint64_t>(c - '0');
        digits = true;
      } else if (digits) {
        break;
      }
    }
    if (!digits) continue;
    uint64_t bytes = line.find("kB", colon) != std::string_view::npos ? value * 1024 : value;
    if (key == "MemTotal") m.memTotal = bytes;
    else if (key == "MemAvailable") m.memAvailable = bytes, haveAvailable = true;
    else if (key == "MemFree") memFree = bytes;
    else if (key == "SwapTotal") m.swapTotal = bytes;
    else if (key == "SwapFree") m.swapFree = bytes;
  }
  // MemFree stands in when there is no MemAvailable line. A flag tells this apart from an
  // available figure that really is 0.
  if (!haveAvailable) m.memAvailable = memFree;
  return m;
}

MemoryStatus SaturateMemory(const backend::HostMemory& m) {
  // Clamps instead of casting, because a cast keeps only the low 32 bits: 5 GiB would turn into 1
  // GiB, but is reported as 0xFFFFFFFF.
  auto sat = [](uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v); };
  // Stops at the 64-bit maximum, since a sum that wrapped round would be small and get past the
  // clamp above.
  auto add = [](uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; };
  MemoryStatus s;
  s.totalPhys = sat(m.memTotal);
  s.availPhys = sat(m.memAvailable);
  s.totalPageFile = sat(add(m.memTotal, m.swapTotal));
  s.availPageFile = sat(add(m.memAvailable, m.swapFree));
  return s;
}

}  // namespace core

// ---- Named mutex ---------------------------------------------------------------------
NamedMutex::NamedMutex(const char* name) : name_(name ? name : "") {}

NamedMutex::~NamedMutex() {
  while (held_) Release();
}

bool NamedMutex::Wait(uint32_t ms) {
  // The count belongs to the name and is shared by the objects of this process that use it, while
  // held_ counts this object's own waits. When the name is already held here, Wait succeeds at
  // once, whatever ms is.
  auto& counts = core::S().mutexCounts;
  auto it = counts.find(name_);
  if (it == counts.end()) {
    // Not held in this process: the other processes' side (flock, or headless fakes).
    if (!backend::Current().LockNamed(name_, ms)) return false;
    it = counts.emplace(name_, 0).first;
  }
  ++it->second;
  ++held_;
  return true;
}

void NamedMutex::Release() {
  // A release without a wait of this object's own does nothing, so it cannot give back a hold
  // taken through another object.
  if (!held_) return;
  --held_;
  auto& counts = core::S().mutexCounts;
  auto it = counts.find(name_);
  if (it == counts.end() || it->second == 0) return;  // the layer was reset meanwhile
  // After two waits the first release leaves 1 and the second reaches 0. Only then is the back
  // end's lock given up, and the entry must go too, or the next Wait would not ask for that lock
  // again.
  if (--it->second == 0) {
    counts.erase(it);
    backend::Current().UnlockNamed(name_);
  }
}

}  // namespace pf

namespace pf {

bool IsOpenableUrl(const char* url) {
  if (!url) return false;
  const std::string u = url;
  auto startsWith = [&](const char* prefix) {
    const size_t n = std::char_traits<char>::length(prefix);
    if (u.size() <= n) return false;
    for (size_t i = 0; i < n; ++i)
      if (std::tolower(static_cast<unsigned char>(u[i])) != prefix[i]) return false;
    return true;
  };
  if (!startsWith("http://") && !startsWith("https://")) return false;
  // One blank, control character or quote mark refuses the whole URL; bytes from 0x80 up pass and
  // are converted by OpenUrl.
  for (unsigned char c : u)
    if (c <= 0x20 || c == 0x7F || c == '"' || c == '\'' || c == '`') return false;
  return true;
}

bool OpenUrl(const char* url) {
  if (!IsOpenableUrl(url)) return false;
  return backend::Current().OpenUrl(ToUtf8(url));
}

namespace {
bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}
// The host path of an existing regular file, or nothing.
std::optional<std::string> ExistingFile(const char* winPath, bool executable) {
  if (!winPath || !*winPath) return std::nullopt;
  std::optional<std::string> host = fs::ToHost(winPath, false);
  struct stat st {};
  // stat follows links, so a link to a regular file counts, while a folder or device does not.
  if (!host || ::stat(host->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (executable && ::access(host->c_str(), X_OK) != 0) return std::nullopt;
  return host;
}
}  // namespace

bool OpenDocument(const char* winPath) {
  const std::optional<std::string> host = ExistingFile(winPath, false);
  return host && backend::Current().OpenDocument(*host);
}

bool StartProgram(const char* winPath, const std::vector<std::string>& args, const char* folder) {
  // The program's own logical name ("...\Blimbles.exe") is this executable,
  // whatever its host file is called.
  std::optional<std::string> host;
  if (winPath && EqualNoCase(fs::FullPath(winPath), fs::FullPath(fs::ModuleFileName()))) {
    // For the program itself the execute permission is not asked for, and when its logical path
    // has no host file, the link to the running image is used instead.
    host = ExistingFile(winPath, false);
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    // readlink writes no terminator and returns -1 on failure, so the string is built from the
    // length and only when that is positive.
    if (!host && n > 0) host = std::string(self, static_cast<size_t>(n));
  } else {
    host = ExistingFile(winPath, true);
  }
  if (!host) return false;
  std::string hostFolder;
  if (folder && *folder) {
    const std::optional<std::string> f = fs::ToHost(folder, false);
    struct stat st {};
    // A folder that is named but cannot be found fails the start instead of running the program
    // elsewhere. With none named, hostFolder stays empty.
    if (!f || ::stat(f->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    hostFolder = *f;
  }
  std::vector<std::string> utf8;
  for (const std::string& a : args) utf8.push_back(ToUtf8(a.c_str()));
  return backend::Current().StartProgram(*host, utf8, hostFolder);
}

}  // namespace pf
