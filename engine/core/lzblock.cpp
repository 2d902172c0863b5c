#include "engine/core/lzblock.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/file.h"
#include "engine/core/format.h"
#include "engine/core/memory.h"

namespace {

// Positions sorted by their byte value: bucket b holds the positions of byte b
// in increasing order, from a start that only moves forward to a fixed end.
struct SortedPositions {
  std::vector<uint32_t> positions;
  uint32_t start[256];
  uint32_t end[256];
};

bool GKLzSortPositions(const uint8_t* input, size_t size, SortedPositions& sorted) {
  uint32_t counts[256] = {};
  for (size_t i = 0; i < size; ++i) ++counts[input[i]];
  uint32_t at = 0;
  for (int b = 0; b < 256; ++b) {
    sorted.start[b] = at;
    at += counts[b];
    sorted.end[b] = sorted.start[b];
  }
  sorted.positions.resize(size);
  for (size_t i = 0; i < size; ++i) sorted.positions[sorted.end[input[i]]++] = static_cast<uint32_t>(i);
  return true;
}

size_t GKLzMatchLength(const uint8_t* a, const uint8_t* b, size_t limit) {
  size_t n = 0;
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

// The longest earlier match at p, the oldest of equally long ones.
size_t GKLzFindMatch(const uint8_t* input, size_t size, size_t p, SortedPositions& sorted, size_t& distance) {
  const uint8_t b = input[p];
  const size_t limit = std::min(GK_LZ_MAX_MATCH, size - p);
  size_t best = 0;
  uint32_t& start = sorted.start[b];
  for (uint32_t i = start; i < sorted.end[b]; ++i) {
    const size_t candidate = sorted.positions[i];
    if (candidate + GK_LZ_WINDOW < p) {  // out of the window for good
      start = i + 1;
      continue;
    }
    if (candidate >= p) break;
    const size_t length = GKLzMatchLength(input + candidate, input + p, limit);
    if (length > best) {
      best = length;
      distance = p - candidate;
      if (best == GK_LZ_MAX_MATCH) break;
    }
  }
  return best;
}

size_t GKLzWriteStream(uint8_t* out, size_t tokens, const std::vector<uint8_t>& flags,
                       const std::vector<uint8_t>& bytes) {
  size_t at = 0;
  if (tokens < 256) {
    out[at++] = 0;
    out[at++] = static_cast<uint8_t>(tokens);
  } else if (tokens <= 65535) {
    out[at++] = 1;
    out[at++] = static_cast<uint8_t>(tokens >> 8);
    out[at++] = static_cast<uint8_t>(tokens);
  } else {
    out[at++] = 2;
    for (int shift = 24; shift >= 0; shift -= 8) out[at++] = static_cast<uint8_t>(tokens >> shift);
  }
  const size_t flagBytes = (tokens + 7) / 8;
  if (flagBytes) std::memcpy(out + at, flags.data(), flagBytes);
  at += flagBytes;
  if (!bytes.empty()) std::memcpy(out + at, bytes.data(), bytes.size());
  return at + bytes.size();
}

}  // namespace

size_t GKLzMaxEncodedSize(size_t size) { return 5 + (size + 7) / 8 + size; }

size_t GKLzEncode(void* output, const void* input, size_t size) {
  if (!output || (!input && size)) return 0;
  const uint8_t* in = static_cast<const uint8_t*>(input);
  try {
    SortedPositions sorted;
    GKLzSortPositions(in, size, sorted);
    std::vector<uint8_t> flags((size + 7) / 8, 0);
    std::vector<uint8_t> bytes;
    bytes.reserve(size);
    size_t tokens = 0;
    for (size_t p = 0; p < size; ++tokens) {
      size_t distance = 0;
      const size_t length = p == 0 ? 0 : GKLzFindMatch(in, size, p, sorted, distance);
      if (length >= GK_LZ_MIN_MATCH) {
        flags[tokens / 8] |= static_cast<uint8_t>(0x80 >> (tokens % 8));
        const uint32_t word = static_cast<uint32_t>((distance - 1) << 6 | (length - GK_LZ_MIN_MATCH));
        bytes.push_back(static_cast<uint8_t>(word >> 8));
        bytes.push_back(static_cast<uint8_t>(word));
        p += length;
      } else {
        bytes.push_back(in[p]);
        ++p;
      }
    }
    return GKLzWriteStream(static_cast<uint8_t*>(output), tokens, flags, bytes);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

namespace {

// Copies exactly n bytes (n <= 66, or any n with the source 16 or more bytes
// before the destination) with a few fixed-size moves in place of a byte loop;
// each 16 bytes are read before they are written.
inline void CopyShort(uint8_t* dst, const uint8_t* src, size_t n) {
  if (n >= 16) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16) std::memcpy(dst + i, src + i, 16);
    if (i < n) std::memcpy(dst + n - 16, src + n - 16, 16);  // the last 16, partly again
  } else if (n >= 8) {
    uint64_t a, b;
    std::memcpy(&a, src, 8);
    std::memcpy(&b, src + n - 8, 8);
    std::memcpy(dst, &a, 8);
    std::memcpy(dst + n - 8, &b, 8);
  } else if (n >= 4) {
    uint32_t a, b;
    std::memcpy(&a, src, 4);
    std::memcpy(&b, src + n - 4, 4);
    std::memcpy(dst, &a, 4);
    std::memcpy(dst + n - 4, &b, 4);
  } else {
    for (size_t i = 0; i < n; ++i) dst[i] = src[i];
  }
}

// A match of length n from distance d back, written exactly (nothing past
// its end), giving what a front-to-back byte copy gives: a match that does
// not overlap what it writes is one block; one that does repeats the d bytes
// before it, from there when they are 16 or more, else laid out once in a
// 16-byte pattern stored again every whole number of patterns.
inline void CopyMatch(uint8_t* dst, size_t d, size_t n) {
  const uint8_t* from = dst - d;
  if (d >= n) return CopyShort(dst, from, n);
  if (d >= 16) {
    // Whole patterns from the d bytes before the match (read from there, not
    // from what was just stored).
    for (size_t k = 0; k < n; k += d) CopyShort(dst + k, from, std::min(d, n - k));
    return;
  }
  if constexpr (std::endian::native == std::endian::little) {
    if (d == 1 || d == 2 || d == 4 || d == 8) {
      // The common runs of pictures (a repeated pixel or pair): the d bytes
      // spread through a register by a multiply, stored 8 at a time. Built in
      // memory, the pattern's small stores stall the wide load that follows.
      uint64_t v = 0;
      std::memcpy(&v, from, d);
      v *= d == 1 ? 0x0101010101010101u : d == 2 ? 0x0001000100010001u : d == 4 ? 0x0000000100000001u : 1u;
      size_t k = 0;
      for (; k + 16 <= n; k += 16) {
        std::memcpy(dst + k, &v, 8);
        std::memcpy(dst + k + 8, &v, 8);
      }
      if (k + 8 <= n) {
        std::memcpy(dst + k, &v, 8);
        k += 8;
      }
      for (; k < n; ++k) dst[k] = static_cast<uint8_t>(v >> (8 * (k % 8)));
      return;
    }
  }
  uint8_t pattern[16];
  CopyShort(pattern, from, d);
  for (size_t have = d; have < 16; have *= 2) CopyShort(pattern + have, pattern, std::min(have, 16 - have));
  const size_t step = 16 - 16 % d;
  size_t k = 0;
  for (; k + 16 <= n; k += step) std::memcpy(dst + k, pattern, 16);
  CopyShort(dst + k, pattern, n - k);  // the rest starts a whole pattern on
}

// The number of literal tokens (flag bit 0) from token t on, at most limit.
inline size_t LiteralRun(const uint8_t* flags, size_t t, size_t limit) {
  size_t run = 0;
  while (run < limit) {
    const size_t at = t + run;
    const unsigned bit = at % 8;
    const uint8_t v = static_cast<uint8_t>(flags[at / 8] << bit);
    if (v) return std::min(limit, run + static_cast<size_t>(__builtin_clz(uint32_t{v}) - 24));
    run += 8 - bit;
  }
  return limit;
}

}  // namespace

size_t GKLzDecode(const void* stream, size_t streamSize, void* output, size_t outputSize, bool* corrupt) {
  if (corrupt) *corrupt = false;
  const uint8_t* in = static_cast<const uint8_t*>(stream);
  uint8_t* out = static_cast<uint8_t*>(output);
  auto fail = [&](size_t written) {
    if (corrupt) *corrupt = true;
    return written;
  };
  if (!in || (!out && outputSize) || streamSize < 1) return fail(0);
  const uint8_t width = in[0];
  if (width > 2) return fail(0);
  const size_t countBytes = width == 0 ? 1 : width == 1 ? 2 : 4;
  if (streamSize < 1 + countBytes) return fail(0);
  size_t tokens = 0;
  for (size_t i = 0; i < countBytes; ++i) tokens = tokens << 8 | in[1 + i];
  size_t flagAt = 1 + countBytes;
  const size_t flagBytes = tokens / 8 + (tokens % 8 != 0);
  if (flagBytes > streamSize - flagAt) return fail(0);
  const uint8_t* flags = in + flagAt;
  size_t tokenAt = flagAt + flagBytes;

  size_t written = 0;
  size_t t = 0;
  while (t < tokens && written < outputSize) {
    if (!(flags[t / 8] & (0x80 >> (t % 8)))) {
      // A run of literals is one block of the stream.
      const size_t run = LiteralRun(flags, t, std::min(tokens - t, outputSize - written));
      const size_t have = streamSize - tokenAt;
      const size_t n = std::min(run, have);
      if (n <= GK_LZ_MAX_MATCH)
        CopyShort(out + written, in + tokenAt, n);
      else
        std::memcpy(out + written, in + tokenAt, n);
      written += n;
      tokenAt += n;
      if (n < run) return fail(written);
      t += run;
      continue;
    }
    if (streamSize - tokenAt < 2) return fail(written);
    const uint32_t word = static_cast<uint32_t>(in[tokenAt]) << 8 | in[tokenAt + 1];
    tokenAt += 2;
    const size_t distance = (word >> 6) + 1;
    size_t length = (word & 63) + GK_LZ_MIN_MATCH;
    if (distance > written) return fail(written);
    if (length > outputSize - written) length = outputSize - written;
    CopyMatch(out + written, distance, length);
    written += length;
    ++t;
  }
  return written;
}

// ---- Blocks ------------------------------------------------------------------------

namespace {

// A full LZ match (66 bytes) costs 2 bytes and a flag bit, so no honest stream
// decodes to more than 33 bytes per stream byte.
constexpr uint64_t kMaxExpansion = 33;

}  // namespace

int32_t GKFile::WriteBlock(const void* data, int32_t size, int32_t method) {
  // An empty block needs no data, but its header is still written: readers
  // step over it.
  if (!IsOpen() || (!data && size != 0) || size < 0) return 0;
  if (method != GK_BLOCK_STORED && method != GK_BLOCK_LZ) return 0;  // 1 and 2 have no coding
  if (size == 0) {
    WriteByte(static_cast<uint8_t>(method | 0x80));
    WriteLong(4);
    WriteLong(0);
    return 0;
  }
  const size_t workSize = std::max(static_cast<size_t>(size) * 2, GKLzMaxEncodedSize(static_cast<size_t>(size)));
  uint8_t* work = static_cast<uint8_t*>(GKAlloc(std::max<size_t>(workSize, 1024), 0));
  if (!work) {
    GKLastError = GK_ERR_NO_MEMORY;
    return 0;
  }
  size_t payload;
  if (method == GK_BLOCK_STORED) {
    std::memcpy(work, data, static_cast<size_t>(size));
    payload = static_cast<size_t>(size);
  } else {
    payload = GKLzEncode(work, data, static_cast<size_t>(size));
  }
  int32_t result = 0;
  if (payload > 0 && payload <= static_cast<size_t>(INT32_MAX - 4) && WriteByte(static_cast<uint8_t>(method | 0x80)) &&
      WriteLong(static_cast<int32_t>(payload + 4)) && WriteLong(size) &&
      Write(work, static_cast<int32_t>(payload)) == static_cast<int32_t>(payload))
    result = static_cast<int32_t>(payload);
  GKFree(work);
  return result;
}

int32_t GKFile::ReadBlock(void** buffer, int32_t bufferSize, bool oldFormAllowed) {
  if (!buffer || !IsOpen()) return 0;
  const int32_t start = Tell();
  uint8_t methodByte;
  if (Read(&methodByte, 1) != 1) return 0;
  const bool oldForm = oldFormAllowed && !(methodByte & 0x80);
  const int32_t method = oldForm ? methodByte : (methodByte & 0x7F);
  if (method != GK_BLOCK_STORED && method != GK_BLOCK_LZ) {
    // Not a block we can deliver (1 and 2 have no coding): the caller may read
    // something else here.
    Seek(start, 0);
    return 0;
  }
  uint32_t payload, raw;
  uint8_t sizes[8];
  if (oldForm) {
    if (Read(sizes, 4) != 4) return 0;
    payload = static_cast<uint32_t>(sizes[0]) | sizes[1] << 8 | sizes[2] << 16 | static_cast<uint32_t>(sizes[3]) << 24;
    raw = bufferSize > 0 ? static_cast<uint32_t>(bufferSize) : 0;
  } else {
    if (Read(sizes, 8) != 8) return 0;
    const uint32_t stored =
        static_cast<uint32_t>(sizes[0]) | sizes[1] << 8 | sizes[2] << 16 | static_cast<uint32_t>(sizes[3]) << 24;
    raw = static_cast<uint32_t>(sizes[4]) | sizes[5] << 8 | sizes[6] << 16 | static_cast<uint32_t>(sizes[7]) << 24;
    if (stored < 4) return 0;
    payload = stored - 4;
  }
  const uint32_t headerRaw = raw;
  if (bufferSize > 0 && (!*buffer || static_cast<uint32_t>(bufferSize) < raw)) raw = static_cast<uint32_t>(bufferSize);
  if (payload == 0 || raw == 0) return 0;

  // The payload must be in the file, and the output no larger than it can decode to.
  const int32_t here = Tell();
  if (here < 0 || payload > static_cast<uint32_t>(GetSize() - here)) return 0;
  if (method == GK_BLOCK_STORED && raw > payload) raw = payload;
  if (method == GK_BLOCK_LZ && raw > payload * kMaxExpansion) return 0;
  if (raw > static_cast<uint32_t>(INT32_MAX)) return 0;

  uint8_t* data = static_cast<uint8_t*>(GKAlloc(payload, 0));
  uint8_t* out = static_cast<uint8_t*>(*buffer);
  const bool allocated = !out;
  if (allocated) out = static_cast<uint8_t*>(GKAlloc(raw, 0));
  if (!data || !out) {
    GKFree(data);
    if (allocated) GKFree(out);
    GKLastError = GK_ERR_NO_MEMORY;
    return 0;
  }
  int32_t delivered = 0;
  if (Read(data, static_cast<int32_t>(payload)) == static_cast<int32_t>(payload)) {
    if (method == GK_BLOCK_STORED) {
      std::memcpy(out, data, raw);
      delivered = static_cast<int32_t>(raw);
    } else {
      bool corrupt = false;
      const size_t written = GKLzDecode(data, payload, out, raw, &corrupt);
      // A stream that breaks off or delivers less than its header promised is
      // refused rather than handing over unfilled bytes.
      if (!corrupt && written >= std::min<size_t>(raw, oldForm ? raw : headerRaw))
        delivered = static_cast<int32_t>(written);
      else
        GKTrace("GKFile::ReadBlock()\nThe compressed block is damaged.");
    }
  }
  GKFree(data);
  if (delivered == 0) {
    if (allocated) GKFree(out);
    return 0;
  }
  *buffer = out;
  return delivered;
}
