// File streams with Windows mode rules, atomic replace, folder creation and file
// removal. The stream is the C library's, opened on a descriptor we checked (a
// regular file, never a folder or a pipe that would block); text mode is
// translated here so that it behaves as the Windows C library's.
#include "pf/fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/core/host_files.h"

namespace pf::fs {
namespace {

constexpr int kCtrlZ = 0x1A;

struct Mode {
  char kind = 0;  // 'r', 'w', 'a'
  bool plus = false;
  bool binary = false;
};

// The first letter gives the kind; '+', 'b' and 't' may follow in any order. Text is the default,
// and 'b' together with 't' is refused.
bool ParseMode(std::string_view m, Mode& out) {
  if (m.empty() || (m[0] != 'r' && m[0] != 'w' && m[0] != 'a')) return false;
  out.kind = m[0];
  bool text = false;
  for (char c : m.substr(1)) {
    if (c == '+') out.plus = true;
    else if (c == 'b') out.binary = true;
    else if (c == 't') text = true;
    else return false;
  }
  return !(text && out.binary);
}

// No 'b' is passed on, as the host's stream does no translation; Read and Write do it for text
// mode.
const char* StdioMode(const Mode& m) {
  switch (m.kind) {
    case 'r': return m.plus ? "r+" : "r";
    case 'w': return m.plus ? "w+" : "w";
    default: return m.plus ? "a+" : "a";
  }
}

}  // namespace

struct File::Impl {
  FILE* f = nullptr;
  bool text = false;
  bool canRead = false, canWrite = false;
  bool ctrlZ = false;  // a text-mode read stopped at 0x1A
  // Stays set once a write falls short or isn't allowed; Close then gives up a replacement instead
  // of completing it.
  bool error = false;
  enum class Last { None, Read, Write } last = Last::None;
  bool replacing = false;
  core::ReplaceTarget replace;

  // C streams need a positioning call between reading and writing.
  void Switch(Last to) {
    if (last != Last::None && last != to) std::fseek(f, 0, SEEK_CUR);
    last = to;
  }
  // Writes raw bytes, within the simulated disk space; returns how many went out.
  size_t Put(const char* p, size_t n) {
    size_t allowed = core::TakeDiskSpace(n);
    size_t put = allowed ? std::fwrite(p, 1, allowed, f) : 0;
    if (put != n) error = true;
    return put;
  }
  int CloseStream() {
    int r = std::fclose(f);
    // The stream is gone even when fclose fails, so the pointer is cleared in both cases and can't
    // be closed twice.
    f = nullptr;
    return r;
  }
};

File::File(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

File::~File() {
  if (impl_ && impl_->f) {
    // A replacement that was never closed is dropped, so leaving early on an error keeps the old
    // file.
    if (impl_->replacing) Discard();
    else Close();
  }
}

std::unique_ptr<File> File::Open(std::string_view winPath, std::string_view mode) {
  Mode m;
  if (winPath.empty() || !ParseMode(mode, m)) return nullptr;
  const bool writing = m.kind != 'r';
  std::optional<std::string> host = ToHost(winPath, writing);
  if (!host) return nullptr;
  // Windows refuses to write into a read-only file, root or not.
  if ((writing || m.plus) && core::IsReadOnlyHost(*host)) return nullptr;
  // O_NONBLOCK keeps the open from waiting on a pipe before fstat can refuse it; it is taken off
  // again once the file is known to be regular.
  int flags = O_CLOEXEC | O_NONBLOCK;
  if (m.kind == 'r') flags |= m.plus ? O_RDWR : O_RDONLY;
  else if (m.kind == 'w') flags |= (m.plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
  else flags |= (m.plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
  int fd = ::open(host->c_str(), flags, 0666);
  // Stands before the failure returns, since the open may have created the file even if a later
  // step fails.
  if (writing) core::InvalidateFolder(core::HostParent(*host));
  if (fd < 0) return nullptr;
  struct stat st {};
  // Asks the open descriptor, not the path, so the file checked is the file used.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* f = ::fdopen(fd, StdioMode(m));
  if (!f) {
    ::close(fd);
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->f = f;
  impl->text = !m.binary;
  impl->canRead = m.kind == 'r' || m.plus;
  impl->canWrite = m.kind != 'r' || m.plus;
  return std::unique_ptr<File>(new File(std::move(impl)));
}

// Only the 'w' kinds are taken. Writes go to the descriptor from BeginReplace, and Close or
// Discard decides through FinishReplace whether they count.
std::unique_ptr<File> File::OpenReplacing(std::string_view winPath, std::string_view mode) {
  Mode m;
  if (winPath.empty() || !ParseMode(mode, m) || m.kind != 'w') return nullptr;
  std::optional<std::string> host = ToHost(winPath, true);
  if (!host) return nullptr;
  auto impl = std::make_unique<Impl>();
  if (!core::BeginReplace(*host, impl->replace)) return nullptr;
  impl->f = ::fdopen(impl->replace.fd, m.plus ? "w+" : "w");
  if (!impl->f) {
    ::close(impl->replace.fd);
    core::FinishReplace(impl->replace, false);
    return nullptr;
  }
  impl->replacing = true;
  impl->text = !m.binary;
  impl->canRead = m.plus;
  impl->canWrite = true;
  return std::unique_ptr<File>(new File(std::move(impl)));
}

// In text mode the count is that of the translated bytes: "a\r\nb" takes 4 bytes in the file and
// returns 3.
size_t File::Read(void* buffer, size_t bytes) {
  Impl* p = impl_.get();
  if (!p->f || !buffer || !bytes || !p->canRead) return 0;
  p->Switch(Impl::Last::Read);
  if (!p->text) return std::fread(buffer, 1, bytes, p->f);
  if (p->ctrlZ) return 0;
  auto* out = static_cast<unsigned char*>(buffer);
  size_t got = 0;
  while (got < bytes) {
    int c = std::getc(p->f);
    if (c == EOF) break;
    if (c == kCtrlZ) {
      std::ungetc(c, p->f);  // the position stays at the 0x1A
      // Further reads give nothing until Seek clears this.
      p->ctrlZ = true;
      break;
    }
    if (c == '\r') {
      // Looks one byte ahead and puts it back unless it ends a pair, so a lone '\r' is kept and
      // "\r\r\n" becomes "\r\n".
      int next = std::getc(p->f);
      if (next == '\n') c = '\n';
      else if (next != EOF) std::ungetc(next, p->f);
    }
    out[got++] = static_cast<unsigned char>(c);
  }
  return got;
}

// Returns how many of the caller's bytes went out, not how many the file grew: in text mode "a\nb"
// returns 3 and puts 4. A "\r\n" in the buffer gains a second '\r', as each '\n' is widened.
size_t File::Write(const void* buffer, size_t bytes) {
  Impl* p = impl_.get();
  if (!p->f || !buffer || !bytes) return 0;
  if (!p->canWrite) {
    p->error = true;
    return 0;
  }
  p->Switch(Impl::Last::Write);
  const char* src = static_cast<const char*>(buffer);
  if (!p->text) return p->Put(src, bytes);
  size_t done = 0;
  while (done < bytes) {
    size_t run = done;
    while (run < bytes && src[run] != '\n') ++run;
    if (run > done) {
      size_t put = p->Put(src + done, run - done);
      if (put != run - done) return done + put;
    }
    done = run;
    if (done < bytes) {
      // A pair that goes out only in part doesn't count as written.
      if (p->Put("\r\n", 2) != 2) return done;
      ++done;
    }
  }
  return done;
}

// Counts bytes in the file, so after reading one "\r\n" in text mode it has moved by 2 although
// Read returned 1.
long File::Tell() {
  Impl* p = impl_.get();
  if (!p->f) return -1;
  return std::ftell(p->f);
}

long File::Seek(long offset, int whence) {
  Impl* p = impl_.get();
  if (!p->f) return -1;
  int w = whence == kSeekSet ? SEEK_SET : whence == kSeekCur ? SEEK_CUR : whence == kSeekEnd ? SEEK_END : -1;
  if (w < 0) return -1;
  if (std::fseek(p->f, offset, w) != 0) return -1;
  p->ctrlZ = false;
  // The fseek above is itself the positioning call that Switch would make. On success the result
  // is the new position, not zero.
  p->last = Impl::Last::None;
  return std::ftell(p->f);
}

bool File::IsEof() {
  Impl* p = impl_.get();
  return !p->f || p->ctrlZ || std::feof(p->f);
}

int File::Close() {
  Impl* p = impl_.get();
  if (!p->f) return -1;
  if (!p->replacing) return p->CloseStream() == 0 ? 0 : -1;
  // The data has to reach the disk before the new file takes the old one's place, hence flush and
  // fsync ahead of FinishReplace. Any failure up to there passes false and the replacement is
  // given up.
  bool ok = !p->error && std::fflush(p->f) == 0 && !std::ferror(p->f) && ::fsync(::fileno(p->f)) == 0;
  if (p->CloseStream() != 0) ok = false;
  ok = core::FinishReplace(p->replace, ok);
  p->replacing = false;
  return ok ? 0 : -1;
}

// On an ordinary file this is just Close, and what was written stays.
void File::Discard() {
  Impl* p = impl_.get();
  if (!p->f) return;
  if (!p->replacing) {
    Close();
    return;
  }
  p->CloseStream();
  core::FinishReplace(p->replace, false);
  p->replacing = false;
}

int File::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int r = VPrintf(format, args);
  va_end(args);
  return r;
}

int File::VPrintf(const char* format, va_list args) {
  if (!impl_->f || !format) return 0;
  char small[512];
  va_list copy;
  // The first pass uses up the copy, so args is still whole for a second one.
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return -1;
  std::string big;
  const char* text = small;
  // A length of 511 still fits with its closing zero; 512 needs the larger buffer.
  if (static_cast<size_t>(n) >= sizeof small) {
    big.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, args);
    text = big.data();
  }
  if (n == 0) return 0;
  // Goes through Write, so text mode widens each '\n', yet the result is the length before that.
  return Write(text, static_cast<size_t>(n)) == static_cast<size_t>(n) ? n : -1;
}

bool File::Flush() {
  Impl* p = impl_.get();
  return p->f && std::fflush(p->f) == 0;
}

long File::Size() {
  Impl* p = impl_.get();
  if (!p->f) return -1;
  // Bytes still in the stream's buffer would otherwise be missing from the size.
  std::fflush(p->f);
  struct stat st {};
  if (::fstat(::fileno(p->f), &st) != 0) return -1;
  return static_cast<long>(st.st_size);
}

bool File::IsOpen() const { return impl_->f != nullptr; }
bool File::HasError() const { return impl_->f && (impl_->error || std::ferror(impl_->f)); }

// Replaces all or nothing: a short write discards the new file. Empty contents make an empty file.
bool ReplaceFileContents(std::string_view winPath, std::string_view bytes) {
  std::unique_ptr<File> f = File::OpenReplacing(winPath, "wb");
  if (!f) return false;
  if (!bytes.empty() && f->Write(bytes.data(), bytes.size()) != bytes.size()) {
    f->Discard();
    return false;
  }
  return f->Close() == 0;
}

// ---- Folders and removal ------------------------------------------------------------
bool CreateFolder(std::string_view winPath) {
  std::optional<std::string> host = ToHost(winPath, true);
  if (!host) return false;
  if (::mkdir(host->c_str(), 0777) == 0) {
    core::InvalidateFolder(core::HostParent(*host));
    return true;
  }
  struct stat st {};
  // A folder that exists already counts as success, a file of that name doesn't. errno is tested
  // first because stat may overwrite it.
  return errno == EEXIST && ::stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFile(std::string_view winPath) {
  std::optional<std::string> host = ToHost(winPath, false);
  if (!host) return false;
  struct stat st {};
  // lstat looks at a link itself, so a link to a folder can be removed, while a real folder is
  // refused.
  if (::lstat(host->c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  bool ok = ::unlink(host->c_str()) == 0;
  core::InvalidateFolder(core::HostParent(*host));
  return ok;
}

}  // namespace pf::fs
