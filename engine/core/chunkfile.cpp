/*
 * Writes and scans files made of tagged chunks with a length word, nested at most two deep.
 * Writing puts a placeholder after each tag and patches it when the chunk ends, so chunks close
 * innermost first. Reading walks the headers depth first and remembers the end of the chunk
 * entered at each level, so a search can go on from the current match instead of starting over.
 */
#include "engine/core/chunkfile.h"

#include <cstring>

namespace {

bool IsTagByte(uint8_t c) { return c >= 0x21 && c <= 0x7F; }

}  // namespace

GKBFile::~GKBFile() { Close(); }

void GKBFile::ClearScan() {
  started_ = false;
  level_ = 0;
  fileSize_ = 0;
  scanPos_ = 0;
  std::memset(end_, 0, sizeof end_);
  std::memset(hasSub_, 0, sizeof hasSub_);
  std::memset(chunkData_, 0, sizeof chunkData_);
  std::memset(tags_, 0, sizeof tags_);
  dataPos_ = -1;
  dataLength_ = 0;
  occurrence_ = 0;
}

bool GKBFile::BeginChunk(const char* tag) {
  if (!IsOpen() || !tag || std::strlen(tag) != 4 || depth_ >= 2) return false;
  const int32_t start = Tell();
  if (start < 0) return false;
  if (Write(tag, 4) != 4 || Write("####", 4) != 4) {
    Seek(start, 0);
    return false;
  }
  // The parent is marked only once the sub-chunk's header is written. EndChunk later copies this
  // mark into the parent's length word.
  if (depth_ > 0) chunkStart_[depth_ - 1] |= GK_CHUNK_HAS_SUBCHUNKS;
  chunkStart_[depth_] = static_cast<uint32_t>(start);
  ++depth_;
  return true;
}

bool GKBFile::EndChunk() {
  if (depth_ == 0) {
    ClearScan();
    return false;
  }
  const uint32_t entry = chunkStart_[depth_ - 1];
  const int32_t start = static_cast<int32_t>(entry & ~GK_CHUNK_HAS_SUBCHUNKS);
  const int32_t here = Tell();
  // The 8 header bytes do not count: a chunk begun at 100 with the file now at 128 has 128 - 100 -
  // 8 = 20 data bytes, and the word goes to 104.
  const int64_t length = static_cast<int64_t>(here) - start - 8;
  if (here < 0 || length < 0) return false;
  uint32_t word = static_cast<uint32_t>(length);
  if (entry & GK_CHUNK_HAS_SUBCHUNKS) word |= GK_CHUNK_HAS_SUBCHUNKS;
  if (Seek(start + 4, 0) != start + 4) return false;
  const bool wrote = WriteLong(static_cast<int32_t>(word));
  // Back to the end of the data, so that the next write follows the chunk instead of overwriting
  // it. The chunk stays open when the patch failed.
  Seek(here, 0);
  if (wrote) --depth_;
  return wrote;
}

bool GKBFile::FindChunk(const char* path, int32_t n) {
  if (!IsOpen() || !path) return false;
  const size_t pathLength = std::strlen(path);
  if (pathLength != 4 && pathLength != 8) return false;
  if (n < 0) n = 0;

  if (!started_) {
    // A chunked file starts with a printable tag.
    const int32_t at = Tell();
    uint8_t head[4] = {};
    Seek(0, 0);
    const int32_t got = Read(head, 4);
    Seek(at, 0);
    if (got != 4) return false;
    for (uint8_t c : head)
      if (!IsTagByte(c)) return false;
    ClearScan();
    started_ = true;
    fileSize_ = GetSize();
    // The file itself acts as a chunk at level 0 that holds sub-chunks, so the scan loop handles
    // top-level chunks like nested ones.
    end_[0] = fileSize_;
    hasSub_[0] = true;
  }

  const int32_t callPos = Tell();
  const bool hadCurrent = dataPos_ >= 0;
  // Put back on failure.
  const int32_t savedLevel = level_, savedScan = scanPos_, savedData = dataPos_, savedLength = dataLength_,
                savedOccurrence = occurrence_;
  int32_t savedEnd[3], savedData3[3];
  bool savedSub[3];
  char savedTags[9];
  std::memcpy(savedEnd, end_, sizeof end_);
  std::memcpy(savedData3, chunkData_, sizeof chunkData_);
  std::memcpy(savedSub, hasSub_, sizeof hasSub_);
  std::memcpy(savedTags, tags_, sizeof tags_);

  const bool samePath = hadCurrent && std::strcmp(path, tags_) == 0;
  bool restart;
  int32_t needed, occurrence;
  if (!samePath) {
    // With a new path, n of 1 or more counts from the start of the file, while 0 looks onward from
    // the current chunk.
    restart = n >= 1;
    needed = restart ? n : 1;
    occurrence = n;
  } else if (n == 0) {
    // The next match. A chunk found this way with data still unread is returned
    // again; an empty one is stepped over, so loops over empty chunks end.
    if (occurrence_ == 0 && callPos == dataPos_ && dataLength_ != 0) return true;
    restart = false;
    needed = 1;
    // An occurrence of 0 marks a match found by "next", whose number is unknown. After a counted
    // match, "next" keeps counting: from occurrence 2 it goes to 3.
    occurrence = occurrence_ == 0 ? 0 : occurrence_ + 1;
  } else if (occurrence_ != 0 && n == occurrence_) {
    Seek(dataPos_, 0);
    return true;
  } else if (occurrence_ != 0 && n > occurrence_) {
    restart = false;
    // Only the difference is searched: standing at 2 and asked for 5, three more matches are
    // needed.
    needed = n - occurrence_;
    occurrence = n;
  } else {
    restart = true;
    needed = n;
    occurrence = n;
  }

  if (restart) {
    level_ = 0;
    scanPos_ = 0;
  } else if (hadCurrent) {
    scanPos_ = chunkData_[level_];
  }

  int32_t found = 0;
  for (;;) {
    // On leaving a level the scan position stays at the end of the inner chunk, which is where the
    // parent's next chunk starts.
    if (scanPos_ >= end_[level_]) {
      if (level_ == 0) break;
      --level_;
      continue;
    }
    if (level_ > 0 && !hasSub_[level_]) {
      scanPos_ = end_[level_];
      continue;
    }
    if (level_ == 2) break;  // a third level
    uint8_t header[8];
    if (Seek(scanPos_, 0) != scanPos_ || Read(header, 8) != 8) break;
    const uint32_t word = static_cast<uint32_t>(header[4]) | static_cast<uint32_t>(header[5]) << 8 |
                          static_cast<uint32_t>(header[6]) << 16 | static_cast<uint32_t>(header[7]) << 24;
    // Held in 64 bits, so that adding a length of up to 31 bits to the position cannot overflow
    // before the check against the file size.
    const int64_t length = word & ~GK_CHUNK_HAS_SUBCHUNKS;
    const int64_t data = static_cast<int64_t>(scanPos_) + 8;
    if (data + length > fileSize_) break;  // a damaged length
    ++level_;
    std::memcpy(tags_ + (level_ - 1) * 4, header, 4);
    tags_[level_ * 4] = '\0';
    chunkData_[level_] = static_cast<int32_t>(data);
    end_[level_] = static_cast<int32_t>(data + length);
    hasSub_[level_] = (word & GK_CHUNK_HAS_SUBCHUNKS) != 0;
    scanPos_ = static_cast<int32_t>(data);
    // The path length fixes the level: 4 characters match only top-level chunks, 8 only
    // sub-chunks, with the parent's tag compared as well.
    if (static_cast<size_t>(level_) * 4 == pathLength && std::memcmp(tags_, path, pathLength) == 0 &&
        ++found == needed) {
      dataPos_ = static_cast<int32_t>(data);
      dataLength_ = static_cast<int32_t>(length);
      occurrence_ = occurrence;
      Seek(dataPos_, 0);
      return true;
    }
  }

  level_ = savedLevel;
  scanPos_ = savedScan;
  dataPos_ = savedData;
  dataLength_ = savedLength;
  occurrence_ = savedOccurrence;
  std::memcpy(end_, savedEnd, sizeof end_);
  std::memcpy(chunkData_, savedData3, sizeof chunkData_);
  std::memcpy(hasSub_, savedSub, sizeof hasSub_);
  std::memcpy(tags_, savedTags, sizeof tags_);
  // A failed search leaves the file at the current chunk's data, or where the caller stood if
  // there was none.
  Seek(hadCurrent ? dataPos_ : callPos, 0);
  return false;
}
