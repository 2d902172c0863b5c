// The instance registry of the SDL and host back ends: an abstract Unix socket
// "gearkit/<uid>/<class>" per registered class, answering "find", "raise" and
// "quit" from other instances of the program; SIGTERM turned into a quit request;
// named mutexes as flock'ed lock files.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/backend.h"

namespace pf::posix {

class InstanceRegistry {
 public:
  // wake: called from the listener thread when a request arrived (must be thread-safe).
  explicit InstanceRegistry(std::function<void()> wake);
  ~InstanceRegistry();
  InstanceRegistry(const InstanceRegistry&) = delete;
  InstanceRegistry& operator=(const InstanceRegistry&) = delete;

  void Register(const std::string& className);
  void Publish(const std::vector<backend::PublishedWindow>& windows);
  bool Find(const std::string& className, const std::string* title);
  bool Send(const std::string& className, const std::string& verb);
  bool Lock(const std::string& name, uint32_t timeoutMs);
  void Unlock(const std::string& name);
  // Requests that arrived (InstanceRequest, QuitRequest), stamped with `now`.
  void Take(std::vector<backend::RawEvent>& out, uint32_t now);
  bool HasPending();
  void Shutdown();

 private:
  struct Listener {
    int fd;
    std::string className;  // 1252, as registered
  };
  void Run();
  void Serve(int fd, const std::string& className);
  bool Ask(const std::string& className, const std::string& line, std::string& reply);
  void StartThread();

  std::function<void()> wake_;
  std::mutex mutex_;
  std::vector<Listener> listeners_;
  std::vector<backend::PublishedWindow> published_;
  std::vector<backend::RawEvent> pending_;
  std::map<std::string, int> locks_;
  int control_[2] = {-1, -1};
  std::thread thread_;
  bool signals_ = false;
};

// The abstract socket name of a class for this user (exposed for tests).
std::string SocketName(const std::string& className);

}  // namespace pf::posix
