// Little-endian byte building for hand-made file fixtures: fields, chunks and
// compressed-block headers written exactly as the readers expect them, so a
// test can also write them wrong on purpose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixture {

class Bytes {
 public:
  Bytes& U8(uint32_t v);
  Bytes& U16(uint32_t v);
  Bytes& U32(uint32_t v);
  Bytes& Raw(const void* data, size_t size);
  Bytes& Raw(const std::vector<uint8_t>& data) { return Raw(data.data(), data.size()); }
  Bytes& Text(const std::string& text);  // with its NUL
  Bytes& Zeros(size_t count);

  // A chunk: tag, then a length word patched by EndChunk (bit 31 when a
  // sub-chunk was begun inside). Two levels at most, as in the files.
  Bytes& BeginChunk(const char* tag);
  Bytes& EndChunk();

  // A stored compressed block (method 0) of the current form, or the old
  // form (method byte without bit 7, payload size, payload).
  Bytes& StoredBlock(const void* data, size_t size);
  Bytes& StoredBlock(const std::vector<uint8_t>& data) { return StoredBlock(data.data(), data.size()); }
  Bytes& OldStoredBlock(const void* data, size_t size);

  size_t Size() const { return data_.size(); }
  // Overwrites 4 bytes at a position already written.
  void PatchU32(size_t at, uint32_t v);
  void PatchU16(size_t at, uint32_t v);
  const std::vector<uint8_t>& Data() const { return data_; }
  std::vector<uint8_t>& Data() { return data_; }

 private:
  std::vector<uint8_t> data_;
  struct Open {
    size_t start;
    bool hasSub;
  };
  std::vector<Open> open_;
};

// Writes bytes to a host path; false on failure.
bool SaveBytes(const std::string& path, const std::vector<uint8_t>& data);
std::vector<uint8_t> LoadBytes(const std::string& path);

}  // namespace fixture
