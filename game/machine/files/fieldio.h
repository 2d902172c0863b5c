// Fixed-width little-endian fields read from a GKFile, with the first short
// read remembered so a reader can check once at the end of a block that every
// field arrived; and the same fields collected for writing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/file.h"

class FieldReader {
 public:
  // limit: bytes the reader may consume (-1: up to the end of the file).
  explicit FieldReader(GKFile& file, int32_t limit = -1) : file_(file), left_(limit) {}

  bool Ok() const { return ok_; }
  void Fail() { ok_ = false; }

  bool Bytes(void* out, int32_t n) {
    if (!ok_ || n < 0 || (left_ >= 0 && n > left_)) {
      ok_ = false;
      return false;
    }
    if (n > 0 && file_.Read(out, n) != n) ok_ = false;
    if (left_ >= 0) left_ -= n;
    return ok_;
  }
  uint8_t U8() {
    uint8_t b[1] = {0};
    if (!Bytes(b, 1)) return 0;
    return b[0];
  }
  int8_t S8() { return static_cast<int8_t>(U8()); }
  uint16_t U16() {
    uint8_t b[2] = {0, 0};
    if (!Bytes(b, 2)) return 0;
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
  }
  int16_t S16() { return static_cast<int16_t>(U16()); }
  uint32_t U32() {
    uint8_t b[4] = {0, 0, 0, 0};
    if (!Bytes(b, 4)) return 0;
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
  }
  // A NUL-ended text of at most max bytes (NUL included) into buffer (size
  // bytes, always NUL-ended; a longer text is cut). The data ending before the
  // NUL fails the reader; max bytes without a NUL fail it only with
  // nulRequired (otherwise the field simply ends there).
  bool Text(char* buffer, size_t size, int32_t max, bool nulRequired = true) {
    if (!ok_) return false;
    size_t n = 0;
    for (int32_t i = 0; i < max; ++i) {
      const uint8_t c = U8();
      if (!ok_) break;
      if (c == 0) {
        if (buffer && size) buffer[n < size ? n : size - 1] = 0;
        return true;
      }
      if (buffer && n + 1 < size) buffer[n] = static_cast<char>(c);
      ++n;
    }
    if (buffer && size) buffer[n < size ? n : size - 1] = 0;
    if (nulRequired || !ok_) ok_ = false;
    return ok_;
  }
  void Skip(int32_t n) {
    uint8_t b[64];
    while (ok_ && n > 0) {
      const int32_t k = n < 64 ? n : 64;
      Bytes(b, k);
      n -= k;
    }
  }

 private:
  GKFile& file_;
  int32_t left_;
  bool ok_ = true;
};

// Collects the fields of a file in memory; the file is then saved whole (a
// failed save leaves the old file as it was).
class FieldWriter {
 public:
  const std::string& Data() const { return data_; }

  void Bytes(const void* data, int32_t n) {
    if (n > 0) data_.append(static_cast<const char*>(data), static_cast<size_t>(n));
  }
  void U8(uint8_t v) { data_.push_back(static_cast<char>(v)); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void S16(int32_t v) { U16(static_cast<uint16_t>(v)); }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  // The text and its NUL.
  void Text(const char* text) {
    if (text) data_.append(text);
    U8(0);
  }

 private:
  std::string data_;
};
