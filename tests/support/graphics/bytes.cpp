/*
 * Appends little-endian fields to one growing byte vector; most writers return the builder, so
 * calls chain. The wider integer writers go through the narrower ones. Chunks keep a stack of
 * start positions, so that a length can be patched in once the content is known. BeginChunk and
 * EndChunk must therefore pair up: a chunk left open keeps the length 0.
 */
#include "tests/support/graphics/bytes.h"

#include <cstdio>
#include <cstring>

namespace fixture {

Bytes& Bytes::U8(uint32_t v) {
  data_.push_back(static_cast<uint8_t>(v));
  return *this;
}
Bytes& Bytes::U16(uint32_t v) { return U8(v).U8(v >> 8); }
Bytes& Bytes::U32(uint32_t v) { return U16(v).U16(v >> 16); }
Bytes& Bytes::Raw(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  data_.insert(data_.end(), p, p + size);
  return *this;
}
Bytes& Bytes::Text(const std::string& text) { return Raw(text.c_str(), text.size() + 1); }
Bytes& Bytes::Zeros(size_t count) {
  data_.insert(data_.end(), count, 0);
  return *this;
}

Bytes& Bytes::BeginChunk(const char* tag) {
  // Only the directly enclosing chunk is marked here.
  if (!open_.empty()) open_.back().hasSub = true;
  open_.push_back({data_.size(), false});
  Raw(tag, 4);
  return U32(0);
}

Bytes& Bytes::EndChunk() {
  if (open_.empty()) return *this;
  const Open o = open_.back();
  open_.pop_back();
  // The 8 bytes of tag and length word are not counted: a chunk begun at 0 with 6 bytes of content
  // ends at 14 and stores 6.
  uint32_t length = static_cast<uint32_t>(data_.size() - o.start - 8);
  if (o.hasSub) length |= 0x80000000u;
  PatchU32(o.start + 4, length);
  return *this;
}

Bytes& Bytes::StoredBlock(const void* data, size_t size) {
  // The first size also counts the 4 bytes of the second: a payload of 10 bytes writes 14, then
  // 10.
  U8(0x80).U32(static_cast<uint32_t>(size + 4)).U32(static_cast<uint32_t>(size));
  return Raw(data, size);
}

Bytes& Bytes::OldStoredBlock(const void* data, size_t size) {
  U8(0x00).U32(static_cast<uint32_t>(size));
  return Raw(data, size);
}

void Bytes::PatchU32(size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) data_[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Bytes::PatchU16(size_t at, uint32_t v) {
  data_[at] = static_cast<uint8_t>(v);
  data_[at + 1] = static_cast<uint8_t>(v >> 8);
}

bool SaveBytes(const std::string& path, const std::vector<uint8_t>& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // The close comes first in the test, so the file is closed even after a short write, and an
  // error reported only at the close still gives false.
  return std::fclose(f) == 0 && ok;
}

// A file that cannot be opened gives the same empty result as an empty file.
std::vector<uint8_t> LoadBytes(const std::string& path) {
  std::vector<uint8_t> out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  uint8_t buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
  std::fclose(f);
  return out;
}

}  // namespace fixture
