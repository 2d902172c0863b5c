// GKFile: a plain file on disk or one entry of a resource volume, read through
// the same calls; little-endian typed accessors; compressed blocks (lzblock.cpp).
// GKBFile (chunkfile.h) adds the chunked layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace pf::fs {
class File;
}

class GKFile {
 public:
  GKFile();
  GKFile(const char* name, const char* mode);
  virtual ~GKFile();
  GKFile(const GKFile&) = delete;
  GKFile& operator=(const GKFile&) = delete;

  // A plain path first; then, unless the mode asks for writing ('w', 'a' or '+'),
  // the registered volumes (volume.h). "volume|entry" opens from that one volume.
  // False when already open, for a null or empty name, or when nothing opens.
  // A 'w' mode is a save: it writes a temporary file beside the target that
  // replaces it only when Close (or FinishSave) succeeds, so a save that cannot
  // complete leaves the old file whole; fopen would truncate it at once. A
  // read-only target is refused.
  bool Open(const char* name, const char* mode);
  // Ends the chunks a writer left open, then closes. The close result; -1 when
  // nothing was open (also for a save whose data could not all reach the disk).
  int32_t Close();
  // Ends a save: with `ok` as Close does; without it (the writer gave up) the
  // data written is dropped and the old file stays as it was. True when the
  // new file is in place.
  bool FinishSave(bool ok);

  // Inside an entry every count and position is cut to the entry.
  virtual int32_t Read(void* buffer, int32_t bytes);
  virtual int32_t Write(const void* buffer, int32_t bytes);
  // Chunks exist only on a GKBFile; here they are refused.
  virtual bool FindChunk(const char* path, int32_t n);
  virtual bool BeginChunk(const char* tag);
  virtual bool EndChunk();

  // Entry-relative inside an entry; -1 when closed.
  int32_t Tell();
  // whence 0 start, 1 current, 2 end. With whence 2 the offset counts back from
  // the end whatever its sign, on plain files and entries alike (so 10 and -10
  // both stand 10 bytes before the end). The original layout gave plain files
  // the C library's rule (10 would stand past the end) and entries this one; as
  // the same name opens as a loose file or from a volume (volume.h), one rule
  // for both keeps a caller's seek meaning the same wherever the file lies.
  // Inside an entry the target is clamped to the entry. The new position, -1
  // when closed or refused.
  int32_t Seek(int32_t offset, int32_t whence);
  // The entry's size, or the plain file's; 0 when closed.
  int32_t GetSize();
  bool IsEof();
  bool IsOpen() const { return stream_ != nullptr || memory_ != nullptr; }
  // Whether the handle reads one entry of a file volume.
  bool IsEntry() const { return inEntry_; }
  // Where the entry's data starts in its volume file (0 for a plain file).
  int32_t GetDataStart() const { return dataStart_; }

  // One NUL-ended text. Consumes bytes up to and including its NUL, at most max
  // of them (0 = no limit), and stops early at the end of the data. A buffer of
  // `size` bytes receives the text cut to size - 1 characters and always a NUL;
  // the rest of a longer text is still consumed, so the file stays at the next
  // field. A null buffer skips the text. Returns the bytes consumed; `complete`
  // (when given) tells whether the NUL was read and the text fitted.
  int32_t ReadString(char* buffer, size_t size, int32_t max = 0, bool* complete = nullptr);
  // The text and its NUL, cut to max bytes (0 = no limit; a cut text has no NUL);
  // a null text writes one NUL. Returns the bytes written.
  int32_t WriteString(const char* text, int32_t max = 0);
  // 0 when closed.
  int32_t Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // A value read past the end is 0 (callers check sizes where it matters).
  uint8_t ReadByte();
  int16_t ReadShort();
  uint16_t ReadWord();
  int32_t ReadLong();
  bool WriteByte(uint8_t value);
  bool WriteChar(char value) { return WriteByte(static_cast<uint8_t>(value)); }
  bool WriteShort(int16_t value);
  bool WriteWord(uint16_t value);
  bool WriteLong(int32_t value);

  // Compressed blocks (lzblock.cpp): method 0 stored, 3 LZ. The stored payload
  // size, or 0 (also for an empty block, which is written all the same, its
  // data may then be null: the table writers pass an empty cell so).
  int32_t WriteBlock(const void* data, int32_t size, int32_t method);
  // Bytes delivered into *buffer (a new GKAlloc block when *buffer is null), or 0
  // with *buffer unchanged. bufferSize 0 = no limit; oldFormAllowed reads the
  // header of files of version 1000 and below.
  int32_t ReadBlock(void** buffer, int32_t bufferSize, bool oldFormAllowed);

 protected:
  // A file over bytes in memory (the clipboard's data): the calls above work
  // on them as on a disk file opened in binary mode; a mode without 'w', 'a'
  // or '+' reads only, 'a' writes at the end, 'w' starts empty. False when
  // already open or for a mode that is not 'r', 'w' or 'a'.
  bool OpenMemory(std::vector<uint8_t> bytes, const char* mode);
  // What a memory file holds now; null for another file.
  const std::vector<uint8_t>* MemoryBytes() const;

 private:
  struct Memory {
    std::vector<uint8_t> bytes;
    size_t at = 0;
    bool writable = false;
    bool append = false;
    bool eof = false;
  };

  // The volume search (volume.cpp) opens through these.
  friend struct GKFileOpener;
  bool OpenPlain(const char* name, const char* mode);
  bool OpenEntry(const char* containerPath, int32_t dataStart, int32_t size);

  std::unique_ptr<pf::fs::File> stream_;
  std::unique_ptr<Memory> memory_;
  int32_t dataStart_ = 0;
  int32_t entryLength_ = 0;
  int32_t position_ = 0;
  bool inEntry_ = false;  // an empty entry is still an entry (length 0)
};

// Removes a file; false for null or when it cannot be removed.
bool GKDeleteFile(const char* path);

// Whether a mode string asks for writing ('w', 'a' or '+', either case): such
// opens never look into volumes.
bool GKIsWriteMode(const char* mode);
