// File dialogs: the request goes to the back end in host form, the answer comes
// back as outside input and is checked before the caller sees it.
#include "pf/file_dialog.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "pf/fs.h"
#include "pf/input.h"
#include "platform/backend/backend.h"
#include "platform/core/state.h"

namespace pf::dlg {
namespace {

// Run serves both the open and the save call: it turns the caller's struct into a back-end
// request, lends the pointer to the dialog while it is up, then filters the answer. The path must
// pass IsPlainFilePath, fit the buffer and meet the stat checks, which go through the drive map of
// fs. The buffer d.file is both the initial name and the result, and it is written only in the
// last step, so a cancel or a refused answer leaves it as it was.
bool HostIs(const std::string& winPath, mode_t kind) {
  auto host = fs::ToHost(winPath, false);
  struct stat st {};
  return host && ::stat(host->c_str(), &st) == 0 && (st.st_mode & S_IFMT) == kind;
}

// The root keeps its backslash: "C:\a.txt" gives "C:\", since a bare "C:" would mean the drive's
// current folder to FullPath. "C:\x\a.txt" gives "C:\x".
std::string FolderOf(const std::string& winPath) {
  const size_t slash = winPath.rfind('\\');
  if (slash == std::string::npos) return {};
  return slash == 2 ? winPath.substr(0, 3) : winPath.substr(0, slash);
}

bool Run(FileDialog& d, bool save) {
  if (!d.file || d.fileSize == 0) return false;
  backend::FileDialogRequest req;
  req.save = save;
  req.overwritePrompt = save && (d.flags & kOverwritePrompt);
  req.titleUtf8 = ToUtf8(d.title ? d.title : "");
  req.filterNameUtf8 = ToUtf8(d.filterName ? d.filterName : "");
  req.filterPattern = d.filterPattern ? d.filterPattern : "*";
  // The initial file may be a name or a full path; its folder then wins.
  const std::string given(d.file, strnlen(d.file, d.fileSize));
  std::string folder = d.initialFolder && *d.initialFolder ? d.initialFolder : fs::CurrentFolder();
  std::string name = given;
  if (given.find('\\') != std::string::npos || given.find('/') != std::string::npos) {
    const std::string full = fs::FullPath(given);
    folder = FolderOf(full);
    // FullPath keeps a trailing backslash, so "C:\x\" yields the folder "C:\x" and an empty name.
    name = full.substr(full.rfind('\\') + 1);
  }
  req.folderWin = fs::FullPath(folder);
  req.fileWin = name;
  if (auto host = fs::ToHost(req.folderWin, false)) req.folderHost = *host;
  req.fileUtf8 = ToUtf8(name);

  // A modal tool takes the mouse, as a message box does.
  Wnd capture = GetCapture();
  Rect clip{};
  const bool clipped = GetClipCursor(clip);
  if (capture) backend::Current().CapturePointer(false);
  if (clipped) ClipCursor(nullptr);
  core::WindowRec* top = core::TopOf(core::FindLocal(d.owner));
  backend::FileDialogAnswer answer = backend::Current().FileDialog(top ? top->os : 0, req);
  if (clipped) ClipCursor(&clip);
  // The capture may have ended or moved while the dialog ran; it is taken again only if the state
  // still names the same window.
  if (capture && core::S().capture == capture) backend::Current().CapturePointer(true);
  if (!answer.chosen) return false;

  std::string win;
  if (answer.windowsForm) {
    win = answer.path;
  } else {
    std::string cp;
    if (answer.path.empty() || answer.path[0] != '/' || !FromUtf8Strict(answer.path, cp)) return false;
    for (unsigned char c : cp)
      if (c < 0x20 || c == 0x7F) return false;
    auto mapped = fs::FromHost(answer.path);
    if (!mapped) return false;
    win = *mapped;
  }
  // One byte is kept for the terminator: a buffer of 260 takes at most 259 characters.
  if (!IsPlainFilePath(win.c_str()) || win.size() >= d.fileSize) return false;
  if ((d.flags & kPathMustExist) && !HostIs(FolderOf(win), S_IFDIR)) return false;
  if (!save && (d.flags & kFileMustExist) && !HostIs(win, S_IFREG)) return false;
  // A save over a folder is never a file.
  if (save && HostIs(win, S_IFDIR)) return false;
  std::memcpy(d.file, win.c_str(), win.size() + 1);
  return true;
}

}  // namespace

bool IsPlainFilePath(const char* winPath) {
  if (!winPath) return false;
  const std::string p = winPath;
  // "X:\" then at least one name; nothing FullPath would rewrite.
  if (p.size() < 4 || !std::isalpha(static_cast<unsigned char>(p[0])) || p[1] != ':' || p[2] != '\\') return false;
  std::string canonical = p;
  canonical[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
  // FullPath raises the drive letter, so "c:\a.txt" passes through the raised copy, while
  // "C:\a\..\b.txt" comes back as "C:\b.txt" and is refused.
  if (fs::FullPath(p) != canonical) return false;
  if (p.back() == '\\') return false;
  // The scan starts behind "X:\" because the drive's own colon would fail the test.
  for (size_t i = 3; i < p.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (c < 0x20 || c == 0x7F || std::strchr("<>:\"|?*/", c)) return false;
  }
  size_t start = 3;
  while (start <= p.size()) {
    size_t end = p.find('\\', start);
    if (end == std::string::npos) end = p.size();
    const std::string part = p.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

bool GetOpenFileName(FileDialog& dialog) { return Run(dialog, false); }
bool GetSaveFileName(FileDialog& dialog) { return Run(dialog, true); }

}  // namespace pf::dlg
