// The Windows-path namespace, file streams and folder listing. Engine paths keep
// '\' and drive letters; the layer maps them to host paths, resolving every name
// ignoring case, for reading and for writing.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pf::fs {

// The executable's name to the engine, whatever the host file is called.
inline constexpr const char* kModuleName = "Blimbles.exe";

// GetFullPathName, lexically (never touches the disk). '/' is read as '\';
// "C:\x" is absolute, "\x" is on the current drive, "C:x" and "C:" are against
// drive C's current folder, anything else against the current folder; "." and
// ".." are resolved ("..\" at a root stays at the root); doubled separators are
// collapsed; a trailing '\' is kept; trailing dots and blanks of the last
// component are dropped ("file." -> "file"). The drive letter is upper-cased.
// "\\server\share" names are not supported (read as "\server\share" on the current
// drive). Empty for an empty input.
std::string FullPath(std::string_view winPath);

// SetCurrentDirectory: FullPath first (so "dir\file.exe\.." names "dir" even
// though the host refuses it), then the folder must exist on the host (found
// ignoring case); the current folder keeps the spelling given. SDL and host back
// ends also change the process's folder. False when the folder does not exist.
bool SetCurrentFolder(std::string_view winPath);
// Windows form, no trailing '\' except at a root ("C:\").
std::string CurrentFolder();
// _getdcwd: 0 = current drive, 1..26 = A..Z. False for a drive that is not mapped.
bool DriveFolder(int drive, std::string& out);

// "<executable's folder>\Blimbles.exe". SDL and host: the folder of
// /proc/self/exe. Headless: Desktop::programFolder (default "C:\Blimbles").
std::string ModuleFileName();
// GetTempPath: ends with '\'. SDL and host: $TMPDIR, else /tmp.
std::string TempFolder();
// The Windows folder (VANTOR.INI, IsUninst.exe), no trailing '\'. SDL and host:
// $BLIMBLES_WINDOWS_FOLDER, else $XDG_CONFIG_HOME/blimbles/Windows (default
// ~/.config/blimbles/Windows), created when first asked for.
std::string WindowsFolder();

// Windows path -> host path. After FullPath, the drive's host folder is taken and
// each component is resolved on the host: the exact name first, else the one
// name that matches ignoring case (1252 case rules; two such names and no exact
// one: no match). Reading: every component must exist. Writing: every component
// but the last must exist; a missing last component takes the spelling given
// (so writing "Blimbles.sav" rewrites an existing "BLIMBLES.SAV"). Empty when the
// drive is not mapped or a component is missing. Host names are UTF-8.
std::optional<std::string> ToHost(std::string_view winPath, bool forWriting);
// Absolute host path -> Windows form on the mapped drive holding it (longest
// root wins). Empty for a relative path or one outside every mapped drive.
std::optional<std::string> FromHost(std::string_view hostPath);

// Maps a drive letter to a host folder (an absolute path); an empty folder
// unmaps it. False for a bad letter or a relative path, and when the folder does
// not exist (it is mapped all the same); the drive's current folder becomes its root. SDL and host: C: is "/". Headless: C: is the test's temporary root.
bool MapDrive(char letter, std::string_view hostFolder);

// ---- File streams ------------------------------------------------------------------
// The C library's stream with Windows mode rules. Mode: 'r', 'w' or 'a' first, then
// any of '+', 'b', 't' (anything else fails the open). Without 'b' the stream is in
// Windows text mode: Write turns each "\n" into "\r\n"; Read drops the CR of a
// CR LF and stops at a 0x1A byte (end of file from there on, until a Seek). Tell,
// Seek and Size count the bytes in the file, in either mode.
// The name resolves ignoring case (ToHost): 'w' and 'a' rewrite an existing file
// whatever its spelling and create a missing one with the spelling given; a
// missing folder fails, and so does writing ('w', 'a', '+') into a read-only
// file. Host file names are UTF-8.
// A File is used by one thread at a time; Open and the stream calls may run on
// the sound timer thread (with an absolute path), the other calls of this header
// are for the game thread.
constexpr int kSeekSet = 0, kSeekCur = 1, kSeekEnd = 2;

class File {
 public:
  // Null on failure.
  static std::unique_ptr<File> Open(std::string_view winPath, std::string_view mode);
  // For saves (profiles, machine files, "TEMP.LEV", settings, reports): mode 'w'
  // with any of '+', 'b', 't'. Everything written goes to a new temporary file in
  // the target's folder; Close flushes it to the disk and renames it over the
  // target (the target keeps its spelling and permissions). A read-only target is
  // refused (null), as a plain write would be. When any write, the flush or the
  // rename failed, Close returns -1, the temporary file is removed and the old
  // target is left whole. Discard (or destroying the File without
  // Close) drops what was written.
  static std::unique_ptr<File> OpenReplacing(std::string_view winPath, std::string_view mode);
  ~File();  // Close (a replacing file: Discard)
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Read: the bytes put in the buffer. Write: how many of the caller's bytes went
  // out (in text mode counted before "\n" became "\r\n"). 0 when closed or for a
  // null buffer. A write that failed (full disk, read-only stream) returns what was
  // written and marks the stream (HasError).
  size_t Read(void* buffer, size_t bytes);
  size_t Write(const void* buffer, size_t bytes);
  // Byte position in the file; -1 when closed.
  long Tell();
  // whence kSeekSet / kSeekCur / kSeekEnd as fseek. Returns the new position;
  // -1 when closed or when the target is before the start (the position is then
  // unchanged). Clears the end-of-file state.
  long Seek(long offset, int whence);
  // feof: true once a read ran into the end (or a text-mode 0x1A); true when closed.
  bool IsEof();
  // fclose's result: 0, or -1 on failure (and for a replacing file whose save
  // failed); -1 when already closed.
  int Close();
  // fprintf: the formatted text goes through Write (so text mode applies).
  // Returns its length before translation, negative when it could not be written.
  int Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int VPrintf(const char* format, va_list args);
  bool Flush();
  // Size of the file in bytes (what is written so far included); -1 when closed.
  long Size();
  bool IsOpen() const;
  bool HasError() const;
  // A replacing file: close and drop the temporary file, the target untouched.
  // Any other file: Close.
  void Discard();

  struct Impl;

 private:
  explicit File(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The whole of `bytes` saved as OpenReplacing + Write + Close do. False when the
// save failed (the old file is then whole).
bool ReplaceFileContents(std::string_view winPath, std::string_view bytes);

// ---- Listing and folders --------------------------------------------------------------
struct FindEntry {
  std::string name;  // code page 1252 (host names without a 1252 form are left out)
  bool isFolder = false;
  uint64_t size = 0;  // 0 for a folder
};
// FindFirstFile / FindNextFile over one folder: the last component of the pattern
// may hold '*' (any run of characters) and '?' (one character), matched ignoring
// case; a trailing ".*" also matches names without a dot, so "*.*" lists every
// name. "." and ".." come first, except in a drive's root folder; the rest is
// sorted by name ignoring case. False (and `out` empty) when the folder is missing
// or nothing matches. Names are found ignoring case in the folder part as well.
bool Find(std::string_view winPattern, std::vector<FindEntry>& out);
// Whether the file or folder exists; with '*' or '?' in the last component,
// whether Find would list something.
bool Exists(std::string_view winPathOrPattern);
// CreateDirectory; an existing folder is no error (true). False when the parent
// is missing or a file of that name exists.
bool CreateFolder(std::string_view winPath);
// remove() of a file (never a folder); false when it is missing or cannot be removed.
bool DeleteFile(std::string_view winPath);
// Whether a name matches a Find pattern (the rules above); exposed for the tests.
bool MatchPattern(std::string_view pattern, std::string_view name);

}  // namespace pf::fs
