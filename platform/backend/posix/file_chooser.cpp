/*
 * Asks the user for a file by running an external dialog program and reading the path it prints.
 * RunFileChooser goes through the argument lists from FileChooserCommands and hands each to
 * RunOne, which returns false only when the tool could not be run. Any other result ends the
 * search, and the idle callback is called while the tool is open.
 */
#include "platform/backend/posix/file_chooser.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace pf::posix {
namespace {

constexpr size_t kMaxAnswer = 64 * 1024;  // a path, not a stream

// "/home/a" and "x.sav" give "/home/a/x.sav". With no file name the result keeps its final slash,
// and with no folder it is the bare file name.
std::string StartPath(const backend::FileDialogRequest& r) {
  std::string p = r.folderHost;
  if (!p.empty() && p.back() != '/') p += '/';
  return p + r.fileUtf8;
}

// False when the tool could not be started at all (the next one is tried).
bool RunOne(const std::vector<std::string>& argv, const std::function<void()>& idle, backend::FileDialogAnswer& out) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The copy on descriptor 1 loses close-on-exec, so the tool can write to it. The parent closes
  // its own write end after the spawn; otherwise read would never report the end of the output.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return false;
  }
  std::string text;
  bool overflow = false;
  for (;;) {
    pollfd p{fds[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, 40);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0) {
      char buf[4096];
      const ssize_t n = ::read(fds[0], buf, sizeof buf);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        break;
      }
      // Past the limit the loop goes on reading and drops the data, so the tool cannot block on a
      // full pipe. The whole answer is refused below.
      if (text.size() + static_cast<size_t>(n) > kMaxAnswer) overflow = true;
      else text.append(buf, static_cast<size_t>(n));
    }
    if (idle) idle();
  }
  ::close(fds[0]);
  int status = 0;
  // The tool closed its output: it is ending; keep showing the frame meanwhile.
  for (;;) {
    const pid_t w = ::waitpid(pid, &status, WNOHANG);
    if (w == pid) break;
    if (w < 0 && errno != EINTR) {
      status = -1;
      break;
    }
    if (idle) idle();
    ::usleep(10000);
  }
  // A tool found but not runnable (127 from the exec) counts as missing.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return false;
  // Returns true with nothing chosen: a cancel in the first tool must not open the second tool's
  // dialog.
  if (overflow || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return true;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (text.empty()) return true;
  out.chosen = true;
  out.path = text;
  return true;
}

}  // namespace

std::vector<std::vector<std::string>> FileChooserCommands(const backend::FileDialogRequest& r) {
  std::vector<std::string> zenity{"zenity", "--file-selection"};
  if (r.save) {
    zenity.push_back("--save");
    if (r.overwritePrompt) zenity.push_back("--confirm-overwrite");
  }
  zenity.push_back("--title=" + r.titleUtf8);
  zenity.push_back("--filename=" + StartPath(r));
  // The two tools want opposite orders: "Saves | *.sav" here, "*.sav|Saves" for kdialog.
  zenity.push_back("--file-filter=" + r.filterNameUtf8 + " | " + r.filterPattern);
  std::vector<std::string> kdialog{"kdialog", "--title", r.titleUtf8, r.save ? "--getsavefilename" : "--getopenfilename",
                                   StartPath(r), r.filterPattern + "|" + r.filterNameUtf8};
  return {zenity, kdialog};
}

backend::FileDialogAnswer RunFileChooser(const backend::FileDialogRequest& request, const std::function<void()>& idle) {
  backend::FileDialogAnswer answer;
  for (const auto& argv : FileChooserCommands(request))
    if (RunOne(argv, idle, answer)) break;
  return answer;
}

}  // namespace pf::posix
