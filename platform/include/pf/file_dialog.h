// File open and save dialogs of the host.
#pragma once

#include <cstdint>

#include "pf/base.h"

namespace pf::dlg {

// FileDialog::flags.
constexpr uint32_t kFileMustExist = 0x0001;    // open: the answer names an existing regular file
constexpr uint32_t kPathMustExist = 0x0002;    // its folder exists
constexpr uint32_t kNoChangeDir = 0x0004;      // the current folder stays (it always does here)
constexpr uint32_t kHideReadOnly = 0x0008;     // no read-only box (there never is one)
constexpr uint32_t kOverwritePrompt = 0x0010;  // save: the tool asks before replacing a file

// Texts in code page 1252, paths in Windows form. `file` holds the initial file
// name (or a full path) and receives the chosen full path; fileSize counts its
// bytes, the terminating zero included.
struct FileDialog {
  Wnd owner = 0;
  const char* filterName = nullptr;     // "Blimbles"
  const char* filterPattern = nullptr;  // "*.pim"
  const char* title = nullptr;
  const char* initialFolder = nullptr;  // null: the current folder
  char* file = nullptr;
  uint32_t fileSize = 0;
  uint32_t flags = 0;
};

// The dialog runs modally: the game gets no input meanwhile, its last frame is
// shown again whenever the desktop asks. True with `file` filled; false when the
// user cancelled, the tool is missing or failed, or the answer is not a plain
// path (an absolute path of cp1252 characters with no control characters, no
// wildcard or reserved characters, no "." or ".." parts, a file name that is not
// empty, shorter than fileSize, and meeting kFileMustExist / kPathMustExist).
// SDL: `zenity --file-selection`, else `kdialog`, started with an argument list
// (never a shell). Headless: the answers queued by
// pf::headless::QueueFileDialogAnswer, none when the queue is empty; every call
// is logged on Channel::FileDialog.
bool GetOpenFileName(FileDialog& dialog);
bool GetSaveFileName(FileDialog& dialog);

// Whether a Windows path is a plain path to a file as above (length aside).
bool IsPlainFilePath(const char* winPath);

}  // namespace pf::dlg
