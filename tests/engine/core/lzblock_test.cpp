/*
 * Tests the LZ coder on memory buffers and then the blocks that GKFile writes and reads with it. A
 * stream is a width byte, a big-endian token count of 1, 2 or 4 bytes, one flag bit per token from
 * the top bit down, and then the token data. A clear flag means one literal byte; a set flag means
 * a 16-bit word with the distance less 1 in its upper 10 bits and the length less 3 in its lower
 * 6. Fixed streams pin this form down, and random ones compare the decoder with a plain byte loop.
 */
#include "engine/core/lzblock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/file.h"
#include "engine/core/memory.h"
#include "tests/engine/core/files_env.h"

namespace {

using files_fixture::Bytes;

// The buffer is made for the largest possible result and then cut to the size the encoder returns.
Bytes Encode(const Bytes& in) {
  Bytes out(GKLzMaxEncodedSize(in.size()));
  out.resize(GKLzEncode(out.data(), in.data(), in.size()));
  return out;
}

// The result is cut to the bytes delivered, so a decode that stops early shows up as a shorter
// vector.
Bytes Decode(const Bytes& stream, size_t outputSize, bool* corrupt = nullptr) {
  Bytes out(outputSize);
  out.resize(GKLzDecode(stream.data(), stream.size(), out.data(), out.size(), corrupt));
  return out;
}

Bytes FromText(const char* text) { return Bytes(text, text + std::strlen(text)); }

// Whether the stream's last token is a match.
bool LastTokenIsMatch(const Bytes& stream) {
  const size_t countBytes = stream[0] == 0 ? 1 : stream[0] == 1 ? 2 : 4;
  size_t tokens = 0;
  for (size_t i = 0; i < countBytes; ++i) tokens = tokens << 8 | stream[1 + i];
  // With 2 tokens the last is number 1: byte 0 of the flags, mask 0x40. The stream must hold at
  // least one token, or tokens - 1 wraps.
  return stream[1 + countBytes + (tokens - 1) / 8] & (0x80 >> ((tokens - 1) % 8));
}

TEST(LzCoder, TenEqualBytesGiveOneLiteralAndOneMatch) {
  // Width 0, 2 tokens, flags 0100 0000: the literal 0x61, then the word 0x0006, which is distance
  // 1 and length 6 + 3 = 9. The match overlaps its own output, and 1 + 9 gives the ten bytes.
  EXPECT_EQ(Encode(FromText("aaaaaaaaaa")), (Bytes{0x00, 0x02, 0x40, 0x61, 0x00, 0x06}));
}

TEST(LzCoder, ThreeHundredLiteralsNeedATwoByteCount) {
  Bytes in(300);
  // 0 to 255, then steps of 5: no three bytes repeat.
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i < 256 ? i : (i - 256) * 5 + 3);
  const Bytes stream = Encode(in);
  // 300 tokens do not fit one count byte, so width 1 is used. The flags take 300 / 8 = 37.5,
  // rounded up to 38 bytes, after 3 bytes of header.
  ASSERT_EQ(stream[0], 1);
  EXPECT_EQ(stream[1] << 8 | stream[2], 300);
  EXPECT_EQ(stream.size(), 3u + 38u + 300u);  // 38 flag bytes, all zero
}

TEST(LzCoder, WindowReachesBack1024BytesAndNoFurther) {
  const Bytes phrase = FromText("XYZ");
  for (size_t gap : {1021u, 1022u}) {
    // "XYZ", gap filler bytes with no "XYZ", "XYZ": the second is 1024 + (gap - 1021) back.
    Bytes in = phrase;
    // Filler bytes run from 'a' to 't', so the capitals of the phrase occur nowhere else. The
    // filler itself is packed as matches, which is why only the last token is looked at.
    for (size_t i = 0; i < gap; ++i) in.push_back(static_cast<uint8_t>('a' + i % 20));
    in.insert(in.end(), phrase.begin(), phrase.end());
    const Bytes stream = Encode(in);
    EXPECT_EQ(LastTokenIsMatch(stream), gap == 1021) << "distance " << gap + 3;
    if (gap == 1021) {
      // 1023 is the largest value the 10 distance bits hold, so a distance of 1025 cannot be
      // written.
      EXPECT_EQ((stream[stream.size() - 2] << 8 | stream.back()) >> 6, 1023);  // distance 1024
    }
  }
}

TEST(LzCoder, EquallyLongMatchesTakeTheOlder) {
  // "abcd" at 0 and at 8; at 16 both match four bytes: the one at 0 wins.
  const Bytes stream = Encode(FromText("abcd1234abcd5678abcd"));
  // The expected word is 15 << 6 | 1 = 961: distance 16, length 4. Taking the copy at 8 would give
  // distance 8 instead.
  const uint32_t last = stream[stream.size() - 2] << 8 | stream.back();
  EXPECT_EQ((last >> 6) + 1, 16u);
  EXPECT_EQ((last & 63) + 3, 4u);
}

TEST(LzCoder, RoundTrips) {
  const Bytes many = files_fixture::RandomBytes(200000, 11);  // over 65535 tokens: the four-byte count
  const struct {
    const char* name;
    Bytes data;
  } cases[] = {
      {"empty", {}},
      {"one byte", {42}},
      {"two bytes", {1, 1}},
      {"random 64 KiB", files_fixture::RandomBytes(65536, 7)},
      {"repetitive 100 KiB", files_fixture::RepetitiveBytes(100000)},
      {"one long run", Bytes(5000, 0xEE)},
      {"many tokens", many},
  };
  for (const auto& c : cases) {
    const Bytes stream = Encode(c.data);
    // Even empty input gives a stream, since the width byte and the count are still written.
    ASSERT_FALSE(stream.empty()) << c.name;
    // Starts as true so that the check below fails unless the decoder clears it.
    bool corrupt = true;
    EXPECT_EQ(Decode(stream, c.data.size(), &corrupt), c.data) << c.name;
    EXPECT_FALSE(corrupt) << c.name;
  }
  EXPECT_EQ(Encode(many)[0], 2);
}

TEST(LzCoder, ShortOutputStopsWhenFull) {
  const Bytes data = files_fixture::RepetitiveBytes(4000);
  const Bytes stream = Encode(data);
  bool corrupt = true;
  const Bytes out = Decode(stream, 1000, &corrupt);
  EXPECT_EQ(out, Bytes(data.begin(), data.begin() + 1000));
  // Tokens left over when the output is full are not damage.
  EXPECT_FALSE(corrupt);
}

TEST(LzCoder, CorruptStreamsStopInsideTheirBuffers) {
  const Bytes good = Encode(FromText("abcabcabcabcabcabc"));
  // The written counts show where decoding stops: literals before the bad token stay delivered. In
  // "distance past what was written" the word 0x0040 means distance 2 with one byte written.
  // "truncated" keeps the literals a, b, c and loses half of the match after them.
  const struct {
    const char* name;
    Bytes stream;
    size_t written;
  } cases[] = {
      {"empty stream", {}, 0},
      {"width 3", {3, 0, 0, 0, 0, 0}, 0},
      {"count without flags", {0, 9}, 0},
      {"distance before the start", {0, 1, 0x80, 0x00, 0x40}, 0},
      {"distance past what was written", {0, 2, 0x40, 'a', 0x00, 0x40}, 1},
      {"tokens past the end", {0, 3, 0x00, 'a', 'b'}, 2},
      {"match cut in half", {0, 2, 0x40, 'a', 0x00}, 1},
      {"truncated", Bytes(good.begin(), good.end() - 1), 3},
  };
  for (const auto& c : cases) {
    // Exact-size copies, so the sanitizer sees any read past the stream.
    bool corrupt = false;
    std::vector<uint8_t> stream(c.stream);
    std::vector<uint8_t> out(64);
    const size_t written = GKLzDecode(stream.data(), stream.size(), out.data(), out.size(), &corrupt);
    EXPECT_TRUE(corrupt) << c.name;
    EXPECT_EQ(written, c.written) << c.name;
  }
}

// The decoder as it was first written, one token and one byte at a time: the
// block and pattern copies must give the same bytes, count and verdict.
size_t ReferenceDecode(const uint8_t* in, size_t streamSize, uint8_t* out, size_t outputSize, bool& corrupt) {
  // Set first, so each early return below reports damage; only reaching the end clears it.
  corrupt = true;
  if (streamSize < 1 || in[0] > 2) return 0;
  const size_t countBytes = in[0] == 0 ? 1 : in[0] == 1 ? 2 : 4;
  if (streamSize < 1 + countBytes) return 0;
  size_t tokens = 0;
  for (size_t i = 0; i < countBytes; ++i) tokens = tokens << 8 | in[1 + i];
  const size_t flagAt = 1 + countBytes, flagBytes = tokens / 8 + (tokens % 8 != 0);
  // Compared by subtraction, which cannot wrap because the check above makes streamSize at least
  // flagAt.
  if (flagBytes > streamSize - flagAt) return 0;
  size_t tokenAt = flagAt + flagBytes, written = 0;
  // A full output ends the loop before the next token is read, so damage behind that point goes
  // unreported. The real decoder has to agree on this too.
  for (size_t t = 0; t < tokens && written < outputSize; ++t) {
    if (!(in[flagAt + t / 8] & (0x80 >> (t % 8)))) {
      if (tokenAt >= streamSize) return written;
      out[written++] = in[tokenAt++];
      continue;
    }
    if (streamSize - tokenAt < 2) return written;
    const uint32_t word = static_cast<uint32_t>(in[tokenAt]) << 8 | in[tokenAt + 1];
    tokenAt += 2;
    const size_t distance = (word >> 6) + 1;
    size_t length = (word & 63) + 3;
    // A match may reach back only to bytes already written; distance 1 therefore needs at least
    // one byte.
    if (distance > written) return written;
    length = std::min(length, outputSize - written);
    // The copy must run forward byte by byte: when the distance is below the length it reads bytes
    // it has just written. Distance 1 and length 9 repeat the last byte nine times, where a memcpy
    // would have overlapping ranges.
    for (size_t i = 0; i < length; ++i) out[written + i] = out[written + i - distance];
    written += length;
  }
  corrupt = false;
  return written;
}

// Streams of every kind of token mix: all distances (overlapping or not), runs
// of literals across flag bytes, with outputs cut short, streams cut short and
// bytes damaged.
TEST(LzCoder, DecodesAsTheByteLoopOnRandomStreams) {
  // The fixed seed gives the same streams on each run, so the round number in a failure message is
  // enough to find the case.
  uint32_t seed = 99;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so they are dropped before the
    // modulo.
    return (seed >> 8) % n;
  };
  for (int round = 0; round < 3000; ++round) {
    // Each tenth round draws up to 70000 tokens so that the two-byte and four-byte counts can
    // occur; the others stay short to keep 3000 rounds fast.
    const size_t tokens = 1 + next(round % 10 == 0 ? 70000 : 300);
    Bytes stream;
    stream.push_back(tokens < 256 ? 0 : tokens <= 65535 ? 1 : 2);
    const int countBytes = stream[0] == 0 ? 1 : stream[0] == 1 ? 2 : 4;
    for (int i = countBytes - 1; i >= 0; --i) stream.push_back(static_cast<uint8_t>(tokens >> (8 * i)));
    const size_t flagAt = stream.size();
    stream.resize(flagAt + (tokens + 7) / 8, 0);
    const uint32_t matchShare = next(5);  // 0: literals only .. 4: mostly matches
    size_t produced = 0;
    for (size_t t = 0; t < tokens; ++t) {
      // The first token is a literal in any case, as a match would have nothing to point back to.
      if (produced > 0 && next(4) < matchShare) {
        stream[flagAt + t / 8] |= static_cast<uint8_t>(0x80 >> (t % 8));
        // At most 1024 and at most what has been produced, so the stream is valid until it is
        // damaged below. Half of the draws stay within 20, which makes overlapping copies common.
        const uint32_t distance = 1 + next(static_cast<uint32_t>(std::min<size_t>(produced, next(2) ? 20 : 1024)));
        const uint32_t length = next(64);
        const uint32_t word = (distance - 1) << 6 | length;
        stream.push_back(static_cast<uint8_t>(word >> 8));
        stream.push_back(static_cast<uint8_t>(word));
        // The length field is 0 to 63 and stands for 3 to 66 bytes.
        produced += length + 3;
      } else {
        stream.push_back(static_cast<uint8_t>(next(256)));
        ++produced;
      }
    }
    // Cuts to any size from 1 byte up to the whole stream.
    if (round % 7 == 1) stream.resize(next(static_cast<uint32_t>(stream.size())) + 1);
    // The XOR value is 1 to 255, never 0, so the chosen byte does change.
    if (round % 11 == 2) stream[next(static_cast<uint32_t>(stream.size()))] ^= static_cast<uint8_t>(1 + next(255));
    // Each fifth round gets an output that may be too short or even empty; the others get up to 2
    // bytes more than the tokens produce.
    const size_t outputSize = round % 5 == 3 ? next(static_cast<uint32_t>(produced + 1)) : produced + next(3);
    // The extra byte is never offered to the decoders. Both buffers start with the same fill, so a
    // write past the output or past the returned count shows as a difference.
    Bytes want(outputSize + 1, 0xA5), got(outputSize + 1, 0xA5);
    bool wantCorrupt = false, gotCorrupt = false;
    const size_t wantN = ReferenceDecode(stream.data(), stream.size(), want.data(), outputSize, wantCorrupt);
    const size_t gotN = GKLzDecode(stream.data(), stream.size(), got.data(), outputSize, &gotCorrupt);
    ASSERT_EQ(gotN, wantN) << "round " << round;
    ASSERT_EQ(gotCorrupt, wantCorrupt) << "round " << round;
    ASSERT_EQ(got, want) << "round " << round;  // bytes past what was written untouched too
  }
}

// ---- Blocks in files -------------------------------------------------------------------------

class BlockTest : public FilesTest {
 protected:
  // Reads one block from a file holding the bytes; the file's position after it.
  int32_t Read(const Bytes& file, void** buffer, int32_t size, bool old, int32_t* position = nullptr) {
    EXPECT_TRUE(files_fixture::WriteFile("C:\\Work\\block.bin", file));
    GKFile f;
    EXPECT_TRUE(f.Open("block.bin", "rb"));
    const int32_t got = f.ReadBlock(buffer, size, old);
    if (position) *position = f.Tell();
    return got;
  }
};

TEST_F(BlockTest, WriteThenReadBothMethods) {
  const Bytes data = files_fixture::RepetitiveBytes(5000);
  {
    GKFile f("blocks.bin", "wb");
    ASSERT_TRUE(f.IsOpen());
    EXPECT_EQ(f.WriteBlock(data.data(), 5000, GK_BLOCK_STORED), 5000);
    // The return value is the packed size, so it must lie between 0 and the 5000 raw bytes.
    const int32_t packed = f.WriteBlock(data.data(), 5000, GK_BLOCK_LZ);
    EXPECT_GT(packed, 0);
    EXPECT_LT(packed, 5000);
    EXPECT_EQ(f.WriteBlock(data.data(), 0, GK_BLOCK_LZ), 0);  // the empty block is still written
  }
  const Bytes file = files_fixture::ReadHostFile("C:\\Work\\blocks.bin");
  ASSERT_GE(file.size(), 9u + 5000u);
  EXPECT_EQ(file[0], 0x80);
  // The header is 9 bytes: the method byte, the stored size and the raw size, both little-endian.
  // The stored size counts the raw size field as well, so an empty block has 4 there.
  EXPECT_EQ(Bytes(file.end() - 9, file.end()), (Bytes{0x83, 4, 0, 0, 0, 0, 0, 0, 0}));

  GKFile f("blocks.bin", "rb");
  for (int i = 0; i < 2; ++i) {
    void* out = nullptr;
    // With a null buffer and size 0 the call allocates the output itself, and the caller releases
    // it with GKFree. The first pass reads the stored block, the second the packed one.
    ASSERT_EQ(f.ReadBlock(&out, 0, false), 5000) << i;
    EXPECT_EQ(std::memcmp(out, data.data(), 5000), 0) << i;
    GKFree(out);
  }
  void* none = nullptr;
  // A result of 0 also stands for refused blocks elsewhere in these tests, so it alone does not
  // tell an empty block from a bad one.
  EXPECT_EQ(f.ReadBlock(&none, 0, false), 0);  // raw size 0
  EXPECT_EQ(none, nullptr);
}

TEST_F(BlockTest, CallerBufferAndSizeLimits) {
  const Bytes data = files_fixture::RandomBytes(300, 3);
  uint8_t small[100];
  void* out = small;
  // A caller's buffer limits the delivery: 100 of the 300 bytes arrive, and the pointer is left
  // alone.
  EXPECT_EQ(Read(files_fixture::LzBlock(data), &out, 100, false), 100);
  EXPECT_EQ(out, small);
  EXPECT_EQ(std::memcmp(small, data.data(), 100), 0);
  // The old form takes its raw size from the caller; without one it delivers nothing.
  void* none = nullptr;
  EXPECT_EQ(Read(files_fixture::OldBlock(0, data), &none, 0, true), 0);
  EXPECT_EQ(Read(files_fixture::OldBlock(0, data), &none, 300, true), 300);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(std::memcmp(none, data.data(), 300), 0);
  GKFree(none);
}

TEST_F(BlockTest, UnusableBlocksLeaveTheFileAtTheMethodByte) {
  const Bytes payload = files_fixture::RandomBytes(16, 5);
  for (uint8_t method : {0x81, 0x82, 0x84, 0xFF}) {
    void* out = nullptr;
    // Starts at -1 so that a 0 can only come from Tell.
    int32_t position = -1;
    // Methods 1 and 2 have no coding: nothing is delivered for them either.
    EXPECT_EQ(Read(files_fixture::BlockHeader(method, 20, 16, payload), &out, 0, false, &position), 0) << int(method);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(position, 0) << int(method);
  }
}

TEST_F(BlockTest, DamagedBlocksAreRefused) {
  const Bytes data = files_fixture::RepetitiveBytes(2000);
  Bytes stream(GKLzMaxEncodedSize(data.size()));
  stream.resize(GKLzEncode(stream.data(), data.data(), data.size()));
  // The raw size field is part of the stored size, hence the 4 on top of the stream.
  const uint32_t stored = static_cast<uint32_t>(stream.size() + 4);
  Bytes truncated = files_fixture::BlockHeader(0x83, stored, 2000, stream);
  truncated.resize(truncated.size() - 10);
  // Each row breaks one rule. A raw size of 2500 has a sound stream that ends after 2000 bytes.
  // The raw size 0xFFFFFFF0 comes with a payload of 8 - 4 = 4 bytes. The row with stored size 9
  // has a correct header around a 5-byte stream whose first token is a match.
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"payload past the end of the file", truncated},
      {"stream delivers less than its raw size", files_fixture::BlockHeader(0x83, stored, 2500, stream)},
      {"raw size far beyond what the payload can hold", files_fixture::BlockHeader(0x83, 8, 0xFFFFFFF0u, {0, 0, 0, 0})},
      {"stored size huge", files_fixture::BlockHeader(0x80, 0xFFFFFFFFu, 16, {1, 2, 3})},
      {"distance before the start", files_fixture::BlockHeader(0x83, 9, 3, {0, 1, 0x80, 0x00, 0x40})},
      {"stored size below 4", files_fixture::BlockHeader(0x80, 2, 2, {1, 2})},
  };
  for (const auto& c : cases) {
    void* out = nullptr;
    EXPECT_EQ(Read(c.file, &out, 0, false), 0) << c.name;
    // A refused block must leave the caller's pointer null, with no buffer to free.
    EXPECT_EQ(out, nullptr) << c.name;
  }
}

TEST_F(BlockTest, ClosedFileAndBadArguments) {
  GKFile closed;
  const uint8_t data[4] = {1, 2, 3, 4};
  void* out = nullptr;
  EXPECT_EQ(closed.WriteBlock(data, 4, 0), 0);
  EXPECT_EQ(closed.ReadBlock(&out, 0, false), 0);
  GKFile f("x.bin", "wb");
  EXPECT_EQ(f.WriteBlock(nullptr, 4, 0), 0);
  EXPECT_EQ(f.WriteBlock(data, 4, 1), 0);
  EXPECT_EQ(f.WriteBlock(data, 4, 4), 0);
  // The refused writes must not leave even a header behind in the file.
  EXPECT_EQ(f.GetSize(), 0);
  EXPECT_EQ(f.ReadBlock(nullptr, 0, false), 0);
}

}  // namespace
