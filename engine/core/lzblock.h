// The engine's LZ coder for compressed blocks: a 1024-byte window, matches of
// 3 to 66 bytes, flag bits gathered ahead of the tokens. The stream is a width
// byte (0, 1 or 2: the token count follows in 1, 2 or 4 bytes), the big-endian
// token count, one flag bit per token (most significant first, 1 = match), then
// the tokens: a literal byte, or a big-endian match word
// ((distance - 1) << 6 | (length - 3)). GKFile::ReadBlock and GKFile::WriteBlock
// (file.h) frame it in a block header.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t GK_BLOCK_STORED = 0;
constexpr int32_t GK_BLOCK_LZ = 3;
constexpr size_t GK_LZ_WINDOW = 1024;
constexpr size_t GK_LZ_MIN_MATCH = 3;
constexpr size_t GK_LZ_MAX_MATCH = 66;

// The largest stream GKLzEncode can make from size bytes.
size_t GKLzMaxEncodedSize(size_t size);
// Encodes size bytes into output (GKLzMaxEncodedSize(size) bytes); returns the
// stream size, 0 when the work memory cannot be had.
size_t GKLzEncode(void* output, const void* input, size_t size);
// Decodes a stream of streamSize bytes into at most outputSize bytes and returns
// the bytes written. It never reads outside the stream nor refers before the
// output's start: a stream that would is corrupt, decoding stops there and
// *corrupt (when given) is set.
size_t GKLzDecode(const void* stream, size_t streamSize, void* output, size_t outputSize,
                  bool* corrupt = nullptr);
