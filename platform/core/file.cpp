// File streams with Windows mode rules, atomic replace, folder creation and file removal.
#include "pf/fs.h"

namespace pf::fs {

struct File::Impl {};

File::File(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
File::~File() = default;
std::unique_ptr<File> File::Open(std::string_view, std::string_view) { return nullptr; }
std::unique_ptr<File> File::OpenReplacing(std::string_view, std::string_view) { return nullptr; }
size_t File::Read(void*, size_t) { return 0; }
size_t File::Write(const void*, size_t) { return 0; }
long File::Tell() { return -1; }
long File::Seek(long, int) { return -1; }
bool File::IsEof() { return true; }
int File::Close() { return -1; }
int File::Printf(const char*, ...) { return -1; }
int File::VPrintf(const char*, va_list) { return -1; }
bool File::Flush() { return false; }
long File::Size() { return -1; }
bool File::IsOpen() const { return false; }
bool File::HasError() const { return false; }
void File::Discard() {}
bool ReplaceFileContents(std::string_view, std::string_view) { return false; }
bool CreateFolder(std::string_view) { return false; }
bool DeleteFile(std::string_view) { return false; }

}  // namespace pf::fs
