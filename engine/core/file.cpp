/*
 * Serves one set of byte calls from three backings: a block in memory, one entry inside a
 * container file, or a plain disk file. Reading, writing and seeking look at memory_ first, then
 * at stream_, and inEntry_ tells an entry from a plain file. An entry's limits are kept here in
 * dataStart_, entryLength_ and position_, while a plain file leaves its position to the stream.
 * Strings and typed values go through the virtual Read and Write, so the backing and its limits
 * apply to them as well.
 */
#include "engine/core/file.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/volume.h"
#include "pf/fs.h"

GKFile::GKFile() = default;

GKFile::GKFile(const char* name, const char* mode) { Open(name, mode); }

GKFile::~GKFile() {
  // A derived class has already ended its chunks; only the stream is left.
  if (stream_) stream_->Close();
}

// The whole string is scanned, because the '+' may come late, as in "rb+".
bool GKIsWriteMode(const char* mode) {
  if (!mode) return false;
  for (const char* c = mode; *c; ++c)
    if (*c == 'w' || *c == 'W' || *c == 'a' || *c == 'A' || *c == '+') return true;
  return false;
}

bool GKFile::OpenPlain(const char* name, const char* mode) {
  if (!mode) mode = "rb";
  stream_ = mode[0] == 'w' ? pf::fs::File::OpenReplacing(name, mode) : pf::fs::File::Open(name, mode);
  dataStart_ = entryLength_ = position_ = 0;
  inEntry_ = false;
  return stream_ != nullptr;
}

bool GKFile::OpenEntry(const char* containerPath, int32_t dataStart, int32_t size) {
  // Containers are always read as binary, whatever the caller's mode.
  std::unique_ptr<pf::fs::File> stream = pf::fs::File::Open(containerPath, "rb");
  // Members change only after this seek has succeeded, so a failed attempt leaves the object as it
  // was.
  if (!stream || stream->Seek(dataStart, pf::fs::kSeekSet) != dataStart) return false;
  stream_ = std::move(stream);
  dataStart_ = dataStart;
  entryLength_ = size;
  position_ = 0;
  inEntry_ = true;
  return true;
}

bool GKFile::OpenMemory(std::vector<uint8_t> bytes, const char* mode) {
  if (IsOpen() || !mode || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a')) return false;
  memory_ = std::make_unique<Memory>();
  memory_->writable = GKIsWriteMode(mode);
  memory_->append = mode[0] == 'a';
  // A 'w' mode drops the bytes passed in, as opening a disk file for writing would.
  if (mode[0] != 'w') memory_->bytes = std::move(bytes);
  dataStart_ = entryLength_ = position_ = 0;
  inEntry_ = false;
  return true;
}

const std::vector<uint8_t>* GKFile::MemoryBytes() const { return memory_ ? &memory_->bytes : nullptr; }

bool GKFile::Open(const char* name, const char* mode) {
  if (IsOpen() || !name || !*name || !mode) return false;
  // A name with '|' goes to its volume alone and is not tried as a disk path.
  if (std::strchr(name, '|')) return GKOpenFromOneVolume(*this, name, mode);
  if (OpenPlain(name, mode)) return true;
  if (GKIsWriteMode(mode)) return false;
  return GKOpenFromVolumes(*this, name, mode);
}

int32_t GKFile::Close() {
  if (!IsOpen()) return -1;
  // Must run while the backing is still there, as ending a chunk may write to it. GKFile's own
  // EndChunk returns false, so for a plain GKFile the loop ends at once.
  while (EndChunk()) {
  }
  if (memory_) {
    memory_.reset();
    return 0;
  }
  const int result = stream_->Close();
  stream_.reset();
  dataStart_ = entryLength_ = position_ = 0;
  inEntry_ = false;
  return result;
}

bool GKFile::FinishSave(bool ok) {
  if (!IsOpen()) return false;
  if (ok) return Close() == 0;
  // Open chunks are not ended on this path, since the data is thrown away.
  if (stream_) stream_->Discard();
  stream_.reset();
  memory_.reset();
  dataStart_ = entryLength_ = position_ = 0;
  inEntry_ = false;
  return false;
}

int32_t GKFile::Read(void* buffer, int32_t bytes) {
  if (memory_) {
    if (!buffer || bytes <= 0) return 0;
    Memory& m = *memory_;
    // Seek may have left the position past the end; subtracting 12 from a size of 10 would wrap
    // around.
    const size_t left = m.at < m.bytes.size() ? m.bytes.size() - m.at : 0;
    const size_t n = static_cast<size_t>(bytes) < left ? static_cast<size_t>(bytes) : left;
    if (n) std::memcpy(buffer, m.bytes.data() + m.at, n);
    m.at += n;
    // Only a short read sets this; a read that takes exactly the last byte does not.
    if (n < static_cast<size_t>(bytes)) m.eof = true;
    return static_cast<int32_t>(n);
  }
  if (!stream_ || !buffer || bytes <= 0) return 0;
  if (inEntry_) {
    // Keeps a read out of whatever follows the entry in the container: length 100, position 90 and
    // a request for 20 give 10 bytes.
    const int32_t left = entryLength_ - position_;
    if (bytes > left) bytes = left;
    if (bytes <= 0) return 0;
  }
  const int32_t got = static_cast<int32_t>(stream_->Read(buffer, static_cast<size_t>(bytes)));
  if (inEntry_) position_ += got;
  return got;
}

int32_t GKFile::Write(const void* buffer, int32_t bytes) {
  if (memory_) {
    Memory& m = *memory_;
    if (!buffer || bytes <= 0 || !m.writable) return 0;
    // Append mode ignores any earlier Seek and writes at the end.
    if (m.append) m.at = m.bytes.size();
    // The resize fills a gap with zeros: with 10 bytes and the position at 12, writing 4 makes 16
    // bytes, of which 10 and 11 are zero.
    if (m.at + static_cast<size_t>(bytes) > m.bytes.size()) m.bytes.resize(m.at + static_cast<size_t>(bytes));
    std::memcpy(m.bytes.data() + m.at, buffer, static_cast<size_t>(bytes));
    m.at += static_cast<size_t>(bytes);
    return bytes;
  }
  if (!stream_ || !buffer || bytes <= 0 || inEntry_) return 0;
  return static_cast<int32_t>(stream_->Write(buffer, static_cast<size_t>(bytes)));
}

bool GKFile::FindChunk(const char*, int32_t) { return false; }
bool GKFile::BeginChunk(const char*) { return false; }
bool GKFile::EndChunk() { return false; }

int32_t GKFile::Tell() {
  if (memory_) return memory_->at > INT32_MAX ? -1 : static_cast<int32_t>(memory_->at);
  if (!stream_) return -1;
  if (inEntry_) return position_;
  const long at = stream_->Tell();
  return at < 0 || at > INT32_MAX ? -1 : static_cast<int32_t>(at);
}

int32_t GKFile::Seek(int32_t offset, int32_t whence) {
  // Widened before the negation, because INT32_MIN has no positive counterpart in 32 bits.
  const int64_t back = offset < 0 ? -static_cast<int64_t>(offset) : offset;
  if (memory_) {
    Memory& m = *memory_;
    int64_t target;
    switch (whence) {
      case 0: target = offset; break;
      case 1: target = static_cast<int64_t>(m.at) + offset; break;
      case 2: target = static_cast<int64_t>(m.bytes.size()) - back; break;
      default: return -1;
    }
    // As on disk: before the start is refused, past the end is allowed.
    if (target < 0 || target > INT32_MAX) return -1;
    m.at = static_cast<size_t>(target);
    m.eof = false;
    return static_cast<int32_t>(target);
  }
  if (!stream_) return -1;
  if (inEntry_) {
    int64_t target;
    switch (whence) {
      case 0: target = offset; break;
      case 1: target = static_cast<int64_t>(position_) + offset; break;
      case 2: target = static_cast<int64_t>(entryLength_) - back; break;
      default: return -1;
    }
    // Clamped where a memory file would refuse or allow: in an entry of 100 bytes a seek to 150
    // lands on 100 and one to -5 on 0.
    if (target < 0) target = 0;
    if (target > entryLength_) target = entryLength_;
    if (stream_->Seek(static_cast<long>(dataStart_ + target), pf::fs::kSeekSet) < 0) return -1;
    // Updated only once the stream has moved, so both stay in step.
    position_ = static_cast<int32_t>(target);
    return position_;
  }
  long result;
  switch (whence) {
    case 0: result = stream_->Seek(offset, pf::fs::kSeekSet); break;
    case 1: result = stream_->Seek(offset, pf::fs::kSeekCur); break;
    case 2: result = stream_->Seek(static_cast<long>(-back), pf::fs::kSeekEnd); break;
    default: return -1;
  }
  return result < 0 || result > INT32_MAX ? -1 : static_cast<int32_t>(result);
}

int32_t GKFile::GetSize() {
  // A size beyond INT32_MAX is reported as 0, where Tell reports -1 for such a position.
  if (memory_) return memory_->bytes.size() > INT32_MAX ? 0 : static_cast<int32_t>(memory_->bytes.size());
  if (!stream_) return 0;
  if (inEntry_) return entryLength_;
  const long size = stream_->Size();
  return size < 0 || size > INT32_MAX ? 0 : static_cast<int32_t>(size);
}

bool GKFile::IsEof() {
  if (memory_) return memory_->eof;
  if (!stream_) return true;
  // True as soon as the position reaches the end, without the short read a memory file needs
  // first.
  if (inEntry_) return position_ >= entryLength_;
  return stream_->IsEof();
}

int32_t GKFile::ReadString(char* buffer, size_t size, int32_t max, bool* complete) {
  if (complete) *complete = false;
  // There is no room even for the NUL, so the text is skipped as if no buffer were given.
  if (buffer && size == 0) buffer = nullptr;
  size_t stored = 0;
  int32_t consumed = 0;
  bool ended = false;
  while (IsOpen() && (max <= 0 || consumed < max)) {
    char c;
    if (Read(&c, 1) != 1) break;
    ++consumed;
    if (c == '\0') {
      ended = true;
      break;
    }
    // Keeps one byte for the NUL. A buffer of 4 and the text "hello" store "hel" and consume 6
    // bytes; 3 is not 5, so complete ends up false.
    if (buffer && stored + 1 < size) buffer[stored++] = c;
  }
  if (buffer) buffer[stored] = '\0';
  if (complete) *complete = ended && (!buffer || static_cast<int32_t>(stored) == consumed - 1);
  return consumed;
}

int32_t GKFile::WriteString(const char* text, int32_t max) {
  if (!IsOpen()) return 0;
  if (!text) text = "";
  int64_t bytes = static_cast<int64_t>(std::strlen(text)) + 1;
  // The limit counts the NUL: "abc" with max 4 keeps it, with max 3 it is cut away.
  if (max > 0 && bytes > max) bytes = max;
  if (bytes > INT32_MAX) return 0;
  return Write(text, static_cast<int32_t>(bytes));
}

int32_t GKFile::Printf(const char* format, ...) {
  if (!IsOpen() || !format || inEntry_) return 0;
  va_list args;
  va_start(args, format);
  if (memory_) {
    // The measuring pass uses up its argument list, so it gets a copy and args stays fresh for the
    // second pass.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    int result = n;
    if (n > 0) {
      // One byte more than n for the NUL that vsnprintf adds; only n bytes reach the file.
      std::vector<char> text(static_cast<size_t>(n) + 1);
      std::vsnprintf(text.data(), text.size(), format, args);
      result = Write(text.data(), n) == n ? n : -1;
    }
    va_end(args);
    return result;
  }
  const int result = stream_->VPrintf(format, args);
  va_end(args);
  return result;
}

namespace {

template <typename T>
T ReadLittle(GKFile& file) {
  // Zeroed, so bytes that cannot be read count as 0: a ReadLong with only 34 12 (hex) left gives
  // 0x1234.
  uint8_t bytes[sizeof(T)] = {};
  file.Read(bytes, sizeof(T));
  uint32_t value = 0;
  for (size_t i = 0; i < sizeof(T); ++i) value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  return static_cast<T>(value);
}

template <typename T>
bool WriteLittle(GKFile& file, T value) {
  uint8_t bytes[sizeof(T)];
  // A negative value is widened first and then cut to its low bytes: an int16_t of -2 becomes
  // 0xFFFFFFFE and is written as FE FF.
  const uint32_t bits = static_cast<uint32_t>(value);
  for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
  return file.Write(bytes, sizeof(T)) == static_cast<int32_t>(sizeof(T));
}

}  // namespace

uint8_t GKFile::ReadByte() { return ReadLittle<uint8_t>(*this); }
// The bytes FF FF read as -1 here and as 65535 through ReadWord.
int16_t GKFile::ReadShort() { return ReadLittle<int16_t>(*this); }
uint16_t GKFile::ReadWord() { return ReadLittle<uint16_t>(*this); }
int32_t GKFile::ReadLong() { return ReadLittle<int32_t>(*this); }
bool GKFile::WriteByte(uint8_t value) { return WriteLittle(*this, value); }
bool GKFile::WriteShort(int16_t value) { return WriteLittle(*this, value); }
bool GKFile::WriteWord(uint16_t value) { return WriteLittle(*this, value); }
bool GKFile::WriteLong(int32_t value) { return WriteLittle(*this, value); }

bool GKDeleteFile(const char* path) { return path && *path && pf::fs::DeleteFile(path); }
