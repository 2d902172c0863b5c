/*
 * Decodes interface file headers from memory and supplies the field reader and writer used for
 * loading and saving. GKFindInterfaceHeader copies the header's bytes out of the chunked file,
 * then GKReadInterfaceHeader takes the fields from them in file order. Failure is sticky on both
 * sides: after the first bad read or write later calls transfer nothing, so a caller can go
 * through many fields and test once.
 */
#include "engine/interface/gkifile.h"

#include <cstring>

#include "engine/core/chunkfile.h"
#include "engine/core/format.h"

// ---- GKIRecordReader ---------------------------------------------------------------

bool GKIRecordReader::Take(size_t bytes) {
  // at_ never passes size_, so the subtraction cannot wrap, while at_ + bytes could for a huge
  // count.
  if (failed_ || bytes > size_ - at_) {
    Fail();
    return false;
  }
  return true;
}

uint8_t GKIRecordReader::U8() {
  if (!Take(1)) return 0;
  return data_[at_++];
}

uint16_t GKIRecordReader::U16() {
  if (!Take(2)) return 0;
  // The low byte comes first: D6 07 gives 0x07D6, which is 2006.
  const uint16_t v = static_cast<uint16_t>(data_[at_] | data_[at_ + 1] << 8);
  at_ += 2;
  return v;
}

uint32_t GKIRecordReader::U32() {
  if (!Take(4)) return 0;
  // Each byte is widened before its shift, because 0x80 or more shifted by 24 would not fit a
  // signed int.
  const uint32_t v = static_cast<uint32_t>(data_[at_]) | static_cast<uint32_t>(data_[at_ + 1]) << 8 |
                     static_cast<uint32_t>(data_[at_ + 2]) << 16 | static_cast<uint32_t>(data_[at_ + 3]) << 24;
  at_ += 4;
  return v;
}

void GKIRecordReader::Skip(size_t bytes) {
  if (Take(bytes)) at_ += bytes;
}

bool GKIRecordReader::Text(std::string& out, size_t max) {
  out.clear();
  if (failed_) return false;
  size_t limit = size_ - at_;
  if (max != 0 && max < limit) limit = max;
  // The NUL must lie within limit, so with max 300 the text itself has at most 299 characters.
  const void* nul = std::memchr(data_ + at_, 0, limit);
  if (!nul) {
    Fail();
    return false;
  }
  const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(nul) - (data_ + at_));
  out.assign(reinterpret_cast<const char*>(data_ + at_), length);
  at_ += length + 1;
  return true;
}

// ---- GKIRecordWriter ---------------------------------------------------------------

// A write that failed is the engine's write error, which the saves report.
void GKIRecordWriter::Wrote(bool ok) {
  if (ok) return;
  ok_ = false;
  GKLastError = GK_ERR_WRITE;
}

GKIRecordWriter& GKIRecordWriter::U8(uint32_t v) {
  if (ok_) Wrote(file_ && file_->WriteByte(static_cast<uint8_t>(v)));
  return *this;
}

GKIRecordWriter& GKIRecordWriter::U16(uint32_t v) {
  if (ok_) Wrote(file_ && file_->WriteWord(static_cast<uint16_t>(v)));
  return *this;
}

GKIRecordWriter& GKIRecordWriter::U32(uint32_t v) {
  if (ok_) Wrote(file_ && file_->WriteLong(static_cast<int32_t>(v)));
  return *this;
}

GKIRecordWriter& GKIRecordWriter::Text(const char* text) {
  if (!text) text = "";
  // A null file counts as a failed write. The result must cover the NUL too: "abc" has to report
  // 4.
  if (ok_) Wrote(file_ && file_->WriteString(text) == static_cast<int32_t>(std::strlen(text) + 1));
  return *this;
}

// ---- Header ---------------------------------------------------------------------------

bool GKReadChunkData(GKBFile& file, std::vector<uint8_t>& out) {
  const int32_t length = file.GetChunkLength();
  out.clear();
  if (length < 0) return false;
  out.resize(static_cast<size_t>(length));
  // After a short read out keeps its full size, so its content counts only when the result is
  // true.
  return length == 0 || file.Read(out.data(), length) == length;
}

bool GKFindInterfaceHeader(GKBFile& file, GKIHeaderData& out) {
  out.bytes.clear();
  out.oldForm = false;
  if (!file.FindChunk("ITF:", 1)) return false;
  const int32_t length = file.GetChunkLength();
  uint8_t mark[2] = {};
  if (length >= 2 && file.Read(mark, 2) == 2 && mark[0] == 'G' && mark[1] == 'K') {
    out.oldForm = true;
    // The length includes the mark. Data of just the mark gives empty bytes here, and
    // GKReadInterfaceHeader then fails at the version.
    out.bytes.resize(static_cast<size_t>(length - 2));
    return out.bytes.empty() || file.Read(out.bytes.data(), length - 2) == length - 2;
  }
  return file.FindChunk("ITF:INF:", 1) && GKReadChunkData(file, out.bytes);
}

bool GKReadInterfaceHeader(GKIRecordReader& reader, GKIHeader& out) {
  out = GKIHeader{};
  out.version = reader.U16();
  if (reader.Failed()) return false;
  if (out.version > GK_GKI_VERSION) return true;  // refused by the caller, whatever follows
  if (!reader.Text(out.animName, GK_GKI_NAME_BYTES)) return false;
  out.controlCount = reader.U16();
  int32_t sounds = 0;
  if (out.version >= GK_GKI_SOUND_COUNT) {
    sounds = reader.U16();
  } else if (out.version >= GK_GKI_EVENT_SOUNDS) {
    sounds = 4;
  }
  // Values beyond the four events have no meaning and are skipped.
  for (int32_t i = 0; i < sounds && !reader.Failed(); ++i) {
    // A count of 6 stores four values and drops two. Files older than 2005 leave all four at 0.
    const int16_t v = reader.I16();
    if (i < 4) out.defaultSounds[i] = v;
  }
  return !reader.Failed();
}
