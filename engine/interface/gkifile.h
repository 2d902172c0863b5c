// Interface description files (".gki"): a chunked file with one "ITF:" chunk.
// Its header is either the data of "ITF:" after the two bytes "GK" (the old
// form) or the data of the sub-chunk "ITF:INF:" (the new form):
//   u16 version (above 2006 refused), the animation file name (NUL-ended, at
//   most 300 bytes), u16 control count, then in version 2006 a u16 count n and
//   n x i16 default event sounds, in version 2005 exactly 4 x i16.
// Controls: before version 2000, control count x 2 unused bytes follow the
// header, then the records back to back; from 2000 each record is the data of
// its own "ITF:BTN:" sub-chunk. A record is a u16 button type, the BTN record
// (button.h) and the type's extension.
//
// Records are read from memory through a GKIRecordReader bounded by the data
// they came in, so that a damaged file can never make a control out of the
// bytes of the next chunk or of nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class GKFile;
class GKBFile;

// Versions the layouts depend on.
constexpr int32_t GK_GKI_VERSION = 2006;          // written; the newest read
constexpr int32_t GK_GKI_CHUNKED_RECORDS = 2000;  // records in "BTN:" chunks, state field
constexpr int32_t GK_GKI_IMAGE_OFFSET = 1102;     // image dx, dy
constexpr int32_t GK_GKI_SKIPPED_WORD = 1103;     // 2 unused bytes up to 1999
constexpr int32_t GK_GKI_TAB_ORDER = 2002;
constexpr int32_t GK_GKI_STYLE_WORD32 = 2003;     // native edit style as u32
constexpr int32_t GK_GKI_ID_WORD32 = 2004;
constexpr int32_t GK_GKI_EVENT_SOUNDS = 2005;
constexpr int32_t GK_GKI_SOUND_COUNT = 2006;      // the default sounds carry a count

// Longest animation name the header may hold, its NUL included.
constexpr size_t GK_GKI_NAME_BYTES = 300;
// The u32 every control extension (but the native edit's) begins with.
constexpr uint32_t GK_GKI_EXTENSION_MARK = 1000;

// Little-endian fields from a block of memory. A read past the end gives 0,
// leaves the reader at the end and marks it failed for good.
class GKIRecordReader {
 public:
  GKIRecordReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint8_t U8();
  uint16_t U16();
  int16_t I16() { return static_cast<int16_t>(U16()); }
  uint32_t U32();
  int32_t I32() { return static_cast<int32_t>(U32()); }
  void Skip(size_t bytes);
  // A NUL-ended text of at most max bytes with its NUL (0: up to the end).
  // Without a NUL among them the reader fails and out is left empty.
  bool Text(std::string& out, size_t max = 0);

  bool Failed() const { return failed_; }
  size_t Position() const { return at_; }
  size_t Remaining() const { return size_ - at_; }
  // Marks the record as unusable (a field holds a value no file can mean).
  void Fail() {
    failed_ = true;
    at_ = size_;
  }

 private:
  bool Take(size_t bytes);

  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  bool failed_ = false;
};

// Writes fields through a file and remembers whether every write went through;
// a failed write also sets GKLastError 4.
class GKIRecordWriter {
 public:
  explicit GKIRecordWriter(GKFile* file) : file_(file) {}
  GKIRecordWriter& U8(uint32_t v);
  GKIRecordWriter& U16(uint32_t v);
  GKIRecordWriter& U32(uint32_t v);
  // The text and its NUL.
  GKIRecordWriter& Text(const char* text);
  bool Ok() const { return ok_; }

 private:
  void Wrote(bool ok);

  GKFile* file_;
  bool ok_ = true;
};

struct GKIHeader {
  int32_t version = 0;
  std::string animName;
  int32_t controlCount = 0;
  int16_t defaultSounds[4] = {};
};

// Where an interface file keeps its header and, before version 2000, its records.
struct GKIHeaderData {
  std::vector<uint8_t> bytes;  // the header and what follows it in the same data
  bool oldForm = false;
};

// Finds the header of either form. False when the file holds neither or its
// data is cut short.
bool GKFindInterfaceHeader(GKBFile& file, GKIHeaderData& out);
// The header fields, the version first. False (the fields read so far kept) for
// a header cut short or a name without its NUL within 300 bytes; a version above
// 2006 is returned as read, for the caller to refuse.
bool GKReadInterfaceHeader(GKIRecordReader& reader, GKIHeader& out);
// The data of the chunk the file stands at (GKBFile::FindChunk); false when the
// file ends before the chunk's length.
bool GKReadChunkData(GKBFile& file, std::vector<uint8_t>& out);
