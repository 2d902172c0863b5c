/*
 * Lets instances of the program find and signal each other. Register binds a socket for a class
 * and starts one listener thread; Run waits there for clients, control bytes and SIGTERM, and
 * Serve answers one client at a time. Find and Send are the client side and go through Ask.
 * Requests collect in pending_ until the owner calls Take, with mutex_ guarding the lists both
 * threads use. Lock and Unlock work apart from the sockets, on lock files.
 */
#include "platform/backend/posix/registry.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>

#include "platform/backend/posix/host_info.h"
#include "platform/core/state.h"

namespace pf::posix {
namespace {

// Shared by the whole process, because a signal handler has no object to reach. The ends are -1
// while no registry handles SIGTERM.
int g_signalPipe[2] = {-1, -1};
struct sigaction g_oldTerm;

void OnSigterm(int) {
  // A handler may call only async-signal-safe functions, so it writes one byte and leaves the
  // locking and queueing to Run. The pipe is non-blocking, so a full one cannot hang the handler.
  if (g_signalPipe[1] >= 0) {
    char c = 't';
    ssize_t r = ::write(g_signalPipe[1], &c, 1);
    (void)r;
  }
}

socklen_t MakeAddress(const std::string& name, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  size_t n = std::min(name.size(), sizeof(addr.sun_path) - 1);
  std::memcpy(addr.sun_path + 1, name.data(), n);  // abstract: leading NUL
  // An abstract name is all the bytes within this length, so the zeros after it must not be
  // counted. The 17 characters of "gearkit/1000/main" give 2 + 1 + 17 = 20.
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
}

void SetTimeouts(int fd, int ms) {
  // 1500 ms becomes 1 s and 500000 us.
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Reads byte by byte up to a newline or 1024 characters. When the peer closes or the timeout
// passes, text already received still counts as a line; with none the result is false.
bool ReadLine(int fd, std::string& out) {
  out.clear();
  char c;
  while (out.size() < 1024) {
    ssize_t r = ::read(fd, &c, 1);
    if (r <= 0) return !out.empty();
    if (c == '\n') return true;
    out += c;
  }
  return true;
}

void WriteAll(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would end the
    // process. The caller is not told; Ask notices through the absent reply.
    ssize_t r = ::send(fd, s.data() + done, s.size() - done, MSG_NOSIGNAL);
    if (r <= 0) return;
    done += static_cast<size_t>(r);
  }
}

std::string LockPath(const std::string& name) {
  std::string folder = RuntimeFolder();
  if (folder.empty()) return {};
  std::string safe = ToUtf8(name);
  // A slash would name another folder, so it becomes "_", as do control characters: "a/b" gives
  // "gearkit-a_b.lock".
  for (char& c : safe)
    if (c == '/' || static_cast<unsigned char>(c) < 0x20) c = '_';
  if (safe.empty()) safe.assign(1, '_');
  std::string path = folder;  // appended piecewise: GCC 12 warns wrongly on a + b + c here
  path += "/gearkit-";
  path += safe;
  path += ".lock";
  return path;
}

}  // namespace

std::string SocketName(const std::string& className) {
  // The user id keeps the names of different users apart, since abstract sockets have no file
  // permissions to do so.
  return "gearkit/" + std::to_string(::getuid()) + "/" + ToUtf8(core::Fold(className));
}

InstanceRegistry::InstanceRegistry(std::function<void()> wake) : wake_(std::move(wake)) {}

InstanceRegistry::~InstanceRegistry() { Shutdown(); }

void InstanceRegistry::StartThread() {
  // Later registrations find the thread running and return here.
  if (thread_.joinable()) return;
  if (::pipe2(control_, O_CLOEXEC | O_NONBLOCK) != 0) return;
  // Only one registry in the process takes over SIGTERM. signals_ marks the one that must put the
  // old handler back in Shutdown.
  if (!signals_ && g_signalPipe[0] < 0 && ::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
    struct sigaction sa {};
    sa.sa_handler = OnSigterm;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, &g_oldTerm);
    signals_ = true;
  }
  thread_ = std::thread([this] { Run(); });
}

void InstanceRegistry::Register(const std::string& className) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_un addr;
  socklen_t len = MakeAddress(SocketName(className), addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd, 8) != 0) {
    ::close(fd);  // another instance owns the name
    return;
  }
  {
    // Listed before the thread starts, so its first round already polls this socket.
    std::lock_guard<std::mutex> lock(mutex_);
    listeners_.push_back({fd, className});
  }
  StartThread();
  if (control_[1] >= 0) {
    // A thread that is already in poll still waits on its old list; this byte wakes it so that it
    // builds a new one.
    char c = 'r';
    ssize_t r = ::write(control_[1], &c, 1);
    (void)r;
  }
}

void InstanceRegistry::Publish(const std::vector<backend::PublishedWindow>& windows) {
  std::lock_guard<std::mutex> lock(mutex_);
  published_ = windows;
}

void InstanceRegistry::Run() {
  for (;;) {
    std::vector<pollfd> fds;
    std::vector<std::string> classes;
    fds.push_back({control_[0], POLLIN, 0});
    // While the signal pipe is not open its descriptor is -1, which poll ignores. The entry still
    // holds its place, so listeners begin at index 2 and match classes[i - 2].
    fds.push_back({g_signalPipe[0], POLLIN, 0});
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto& l : listeners_) {
        fds.push_back({l.fd, POLLIN, 0});
        classes.push_back(l.className);
      }
    }
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents) {
      char buf[16];
      ssize_t n = ::read(control_[0], buf, sizeof buf);
      for (ssize_t i = 0; i < n; ++i)
        if (buf[i] == 'q') return;
    }
    if (fds[1].fd >= 0 && fds[1].revents) {
      char buf[16];
      if (::read(g_signalPipe[0], buf, sizeof buf) > 0) {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          backend::RawEvent e;
          e.kind = backend::EventKind::QuitRequest;
          pending_.push_back(e);
        }
        // Called after mutex_ is released, as the mutex is not recursive and the woken thread will
        // want it in HasPending or Take.
        if (wake_) wake_();
      }
    }
    for (size_t i = 2; i < fds.size(); ++i)
      if (fds[i].revents & POLLIN) Serve(fds[i].fd, classes[i - 2]);
  }
}

void InstanceRegistry::Serve(int listenFd, const std::string& className) {
  int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  // One thread serves all clients, so each read or write on this connection may wait one second at
  // most.
  SetTimeouts(fd, 1000);
  ucred cred{};
  socklen_t len = sizeof cred;
  // Only processes of the same user are answered.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) {
    ::close(fd);
    return;
  }
  std::string line;
  if (!ReadLine(fd, line)) {
    ::close(fd);
    return;
  }
  std::string verb = line.substr(0, line.find('\t'));
  // "find" alone matches any window of the class, "find" with a tab and "Main" only one with that
  // title, ignoring case. A tab with nothing after it asks for an empty title.
  bool hasArg = line.find('\t') != std::string::npos;
  std::string arg = hasArg ? FromUtf8(line.substr(line.find('\t') + 1)) : std::string();
  if (verb == "find") {
    bool found = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto& w : published_)
        if (EqualNoCase1252(w.className, className) && (!hasArg || EqualNoCase1252(w.title, arg))) found = true;
    }
    WriteAll(fd, found ? "yes\n" : "no\n");
  } else if (verb == "raise" || verb == "quit") {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      backend::RawEvent e;
      e.kind = backend::EventKind::InstanceRequest;
      e.className = className;
      e.verb = verb;
      pending_.push_back(e);
    }
    // "ok" means the request is queued, not that it has been carried out.
    WriteAll(fd, "ok\n");
    if (wake_) wake_();
  } else {
    WriteAll(fd, "no\n");
  }
  ::close(fd);
}

bool InstanceRegistry::Ask(const std::string& className, const std::string& line, std::string& reply) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  SetTimeouts(fd, 2000);
  sockaddr_un addr;
  socklen_t len = MakeAddress(SocketName(className), addr);
  // Fails at once when no instance listens for the class.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
    ::close(fd);
    return false;
  }
  WriteAll(fd, line + "\n");
  bool ok = ReadLine(fd, reply);
  ::close(fd);
  return ok;
}

bool InstanceRegistry::Find(const std::string& className, const std::string* title) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& l : listeners_)
      if (EqualNoCase1252(l.className, className)) return false;  // the class is ours
  }
  std::string reply;
  std::string line = title ? "find\t" + ToUtf8(*title) : std::string("find");
  return Ask(className, line, reply) && reply == "yes";
}

// Unlike Find, this does not leave out our own classes: such a request comes back through Take.
bool InstanceRegistry::Send(const std::string& className, const std::string& verb) {
  std::string reply;
  return Ask(className, verb, reply) && reply == "ok";
}

// False means only that another holder kept the lock until the timeout; with a timeout of 0 there
// is a single try. True also covers the cases where no lock could be made, and Unlock then finds
// no entry and does nothing.
bool InstanceRegistry::Lock(const std::string& name, uint32_t timeoutMs) {
  std::string path = LockPath(name);
  if (path.empty()) return true;  // no private folder: the test cannot be made; go on
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return true;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Tried without blocking every 5 ms, because flock itself has no timeout.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      std::lock_guard<std::mutex> lock(mutex_);
      locks_[name] = fd;
      return true;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      ::close(fd);
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      return false;
    }
    ::usleep(5000);
  }
}

void InstanceRegistry::Unlock(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = locks_.find(name);
  if (it == locks_.end()) return;
  ::flock(it->second, LOCK_UN);
  ::close(it->second);
  locks_.erase(it);
}

void InstanceRegistry::Take(std::vector<backend::RawEvent>& out, uint32_t now) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& e : pending_) {
    // The listener thread does not know the back end's clock, so the time is set here.
    e.time = now;
    out.push_back(std::move(e));
  }
  pending_.clear();
}

bool InstanceRegistry::HasPending() {
  std::lock_guard<std::mutex> lock(mutex_);
  return !pending_.empty();
}

// May be called again, as the destructor does: each step leaves its descriptors or lists empty.
// The thread is joined before its pipes are closed, and the old SIGTERM handler returns before the
// signal pipe goes, so OnSigterm cannot write to a closed descriptor.
void InstanceRegistry::Shutdown() {
  if (thread_.joinable()) {
    char c = 'q';
    ssize_t r = ::write(control_[1], &c, 1);
    (void)r;
    thread_.join();
  }
  for (int i = 0; i < 2; ++i)
    if (control_[i] >= 0) ::close(control_[i]), control_[i] = -1;
  if (signals_) {
    ::sigaction(SIGTERM, &g_oldTerm, nullptr);
    for (int i = 0; i < 2; ++i)
      if (g_signalPipe[i] >= 0) ::close(g_signalPipe[i]), g_signalPipe[i] = -1;
    signals_ = false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& l : listeners_) ::close(l.fd);
  listeners_.clear();
  // Closing the descriptor releases the lock; the file itself stays on disk.
  for (auto& [name, fd] : locks_) ::close(fd);
  locks_.clear();
  published_.clear();
}

}  // namespace pf::posix
