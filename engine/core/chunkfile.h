// GKBFile: the chunked layout of the engine's own formats. A chunk is a
// 4-character tag, a u32 length (bits 0-30 the data bytes after the 8-byte
// header, bit 31 set when the data are sub-chunks) and the data; at most two
// levels. One object either writes or reads, never both.
#pragma once

#include <cstdint>

#include "engine/core/file.h"

// Bit 31 of a length word: the chunk's data are sub-chunks.
constexpr uint32_t GK_CHUNK_HAS_SUBCHUNKS = 0x80000000u;

class GKBFile : public GKFile {
 public:
  GKBFile() = default;
  GKBFile(const char* name, const char* mode) : GKFile(name, mode) {}
  ~GKBFile() override;

  // Path "TAG:" or "TAG:SUB:", occurrence n (0 = the next match after the
  // current chunk). On success the file stands at the chunk's first data byte.
  bool FindChunk(const char* path, int32_t n) override;
  // Exactly 4 characters, at most two open levels.
  bool BeginChunk(const char* tag) override;
  // Patches the innermost open chunk's length; false at depth 0.
  bool EndChunk() override;

  // Data length of the chunk the last successful FindChunk stands at.
  int32_t GetChunkLength() const { return dataLength_; }
  int32_t GetDepth() const { return depth_; }

 private:
  void ClearScan();

  // Writing.
  int32_t depth_ = 0;
  uint32_t chunkStart_[2] = {};  // bit 31: the chunk received a sub-chunk

  // Reading: the chunks entered at levels 1 and 2 (level 0 is the file).
  bool started_ = false;
  int32_t level_ = 0;
  int32_t fileSize_ = 0;
  int32_t scanPos_ = 0;  // where the scan goes on
  int32_t end_[3] = {};
  bool hasSub_[3] = {};
  int32_t chunkData_[3] = {};
  char tags_[9] = {};  // the tag path of the current chunk
  int32_t dataPos_ = -1;  // the current chunk's data; -1 for none
  int32_t dataLength_ = 0;
  int32_t occurrence_ = 0;
};
