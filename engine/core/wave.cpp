/*
 * Reads wave files into one memory block of header plus samples, and converts 8- or 16-bit samples
 * to 4-bit IMA ADPCM codes and back. Encoder and decoder share one step function and one kind of
 * state, so they stay together code by code. Reading checks the header, fits the data size to what
 * the file holds and, for a "GKW1" file, passes the block on to be decoded. Compressing reads a
 * wave the same way, encodes it and writes it under the other magic.
 */
#include "engine/core/wave.h"

#include <algorithm>
#include <cstring>

#include "engine/core/file.h"
#include "engine/core/format.h"
#include "engine/core/memory.h"

namespace {

constexpr int16_t kStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// The sign bit plays no part, so the second half repeats the first: small codes shrink the step
// slowly, large ones widen it fast.
constexpr int8_t kIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Applies one code to the state and returns the new predictor.
int32_t Step(GKImaAdpcm& s, uint8_t code) {
  // With step 7, predictor 0 and index 0, code 6 gives 0 + 7 + 3 = 10 and moves the index to 6 and
  // the step to 13. Each division truncates by itself; dividing a sum instead would change the
  // result.
  int32_t diff = s.step / 8;
  if (code & 4) diff += s.step;
  if (code & 2) diff += s.step / 2;
  if (code & 1) diff += s.step / 4;
  if (code & 8) diff = -diff;
  s.predictor = std::clamp(s.predictor + diff, -32768, 32767);
  s.index = std::clamp(s.index + kIndexTable[code & 15], 0, 88);
  s.step = kStepTable[s.index];
  ++s.counter;
  return s.predictor;
}

bool HasMagic(const uint8_t* p, const char* magic) { return std::memcmp(p, magic, 4) == 0; }

}  // namespace

GKWaveFormat GKReadWaveFormat(const uint8_t* h) {
  GKWaveFormat f;
  f.formatTag = Le16(h + 20);
  f.channels = Le16(h + 22);
  f.samplesPerSecond = Le32(h + 24);
  f.bytesPerSecond = Le32(h + 28);
  f.blockAlign = Le16(h + 32);
  f.bitsPerSample = Le16(h + 34);
  f.dataSize = Le32(h + 40);
  return f;
}

void GKWriteWaveHeader(uint8_t* h, const GKWaveFormat& f, const char* magic) {
  std::memcpy(h, magic, 4);
  Put32(h + 4, f.dataSize + 36);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, f.formatTag);
  Put16(h + 22, f.channels);
  Put32(h + 24, f.samplesPerSecond);
  Put32(h + 28, f.bytesPerSecond);
  Put16(h + 32, f.blockAlign);
  Put16(h + 34, f.bitsPerSample);
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, f.dataSize);
}

// Later divisions rely on this check: a format that passes has a block size of at least 1 and 8 or
// 16 bits, so neither the block size nor bits / 4 is 0. At 22050 Hz, 16-bit stereo must give a
// block of 4 and 88200 bytes per second.
bool GKIsPlayableFormat(const GKWaveFormat& f) {
  if (f.formatTag != 1 || (f.channels != 1 && f.channels != 2)) return false;
  if (f.bitsPerSample != 8 && f.bitsPerSample != 16) return false;
  if (f.blockAlign != f.channels * f.bitsPerSample / 8) return false;
  return f.bytesPerSecond != 0 && static_cast<uint64_t>(f.blockAlign) * f.samplesPerSecond == f.bytesPerSecond;
}

// Takes the low half of each byte first, then the high half. The state keeps the held byte and the
// code count, so a stream can be decoded in pieces, even of an odd number of samples. Ends when
// the output is full, or when a new byte is needed and none is left.
size_t DecodeImaAdpcm(GKImaAdpcm& s, const uint8_t* input, size_t inputBytes, void* output, size_t outputBytes,
                      int bits, size_t* consumed) {
  const size_t width = bits == 8 ? 1 : 2;
  uint8_t* out = static_cast<uint8_t*>(output);
  size_t in = 0, written = 0;
  for (; written + width <= outputBytes; written += width) {
    uint8_t code;
    if ((s.counter & 1) == 0) {
      if (in >= inputBytes) break;
      s.held = input[in++];
      code = s.held & 15;
    } else {
      code = s.held >> 4;
    }
    const int32_t p = Step(s, code);
    if (width == 2) {
      const uint16_t v = static_cast<uint16_t>(static_cast<int16_t>(p));
      out[written] = static_cast<uint8_t>(v);
      out[written + 1] = static_cast<uint8_t>(v >> 8);
    } else {
      // Keeps the high byte and moves its zero to 0x80, as 8-bit samples are unsigned: 0 becomes
      // 0x80, -32768 becomes 0.
      out[written] = static_cast<uint8_t>(((p >> 8) & 0xFF) ^ 0x80);
    }
  }
  if (consumed) *consumed = in;
  return written;
}

size_t EncodeImaAdpcm(GKImaAdpcm& s, const void* input, size_t inputBytes, uint8_t* output, int bits) {
  const size_t width = bits == 8 ? 1 : 2;
  const uint8_t* in = static_cast<const uint8_t*>(input);
  size_t out = 0;
  for (size_t i = 0; i + width <= inputBytes; i += width) {
    const int32_t sample = width == 2 ? static_cast<int16_t>(static_cast<uint16_t>(in[i] | in[i + 1] << 8))
                                      : (static_cast<int32_t>(in[i]) - 128) * 256;
    int32_t delta = sample - s.predictor;
    uint8_t code = 0;
    if (delta < 0) {
      code = 8;
      delta = -delta;
    }
    int32_t step = s.step;
    // Tests the step, its half and its quarter: a delta of 10 with step 7 sets 4 (3 left), then 2
    // (0 left), giving code 6.
    for (uint8_t bit = 4; bit; bit >>= 1) {
      if (delta >= step) {
        code |= bit;
        delta -= step;
      }
      step >>= 1;
    }
    const bool even = (s.counter & 1) == 0;
    // Advances on the decoded value, not the true sample, so the next delta also corrects this
    // code's error. It raises the counter, so the parity is taken before.
    Step(s, code);
    if (even) {
      // Waits for its partner; when the sample count is odd, the last code stays here and is not
      // written.
      s.held = code;
    } else {
      output[out++] = static_cast<uint8_t>(s.held | code << 4);
    }
  }
  return out;
}

// Takes over the image and frees it on every path. The data size in the header is that of the
// decoded samples, so it sets the size of the new block.
uint8_t* GKSound::Decompress(uint8_t* image, size_t imageBytes) {
  if (!image || imageBytes < GK_WAVE_HEADER) {
    GKFree(image);
    return nullptr;
  }
  const GKWaveFormat f = GKReadWaveFormat(image);
  uint8_t* pcm = static_cast<uint8_t*>(GKAlloc(GK_WAVE_HEADER + f.dataSize, 0));
  if (!pcm) {
    GKTrace("GKSound::Decompress();\nDecompression failed.");
    GKFree(image);
    return nullptr;
  }
  std::memcpy(pcm, image, GK_WAVE_HEADER);
  std::memcpy(pcm, "RIFF", 4);
  GKImaAdpcm state;
  const size_t written = DecodeImaAdpcm(state, image + GK_WAVE_HEADER, imageBytes - GK_WAVE_HEADER,
                                        pcm + GK_WAVE_HEADER, f.dataSize, f.bitsPerSample);
  // An odd last sample has no code of its own: it holds the last level.
  const size_t width = f.bitsPerSample == 8 ? 1 : 2;
  for (size_t at = written; at + width <= f.dataSize; at += width)
    std::memcpy(pcm + GK_WAVE_HEADER + at, pcm + GK_WAVE_HEADER + at - width, width);
  // Nothing was decoded, so there is no last level to repeat; the data become silence, 0x80 for 8
  // bits and 0 for 16.
  if (written < width && f.dataSize) std::memset(pcm + GK_WAVE_HEADER, width == 1 ? 0x80 : 0, f.dataSize);
  GKFree(image);
  return pcm;
}

uint8_t* GKSound::ReadWave(const char* name, bool headerOnly) {
  GKFile file;
  if (!name || !file.Open(name, "rb")) return nullptr;
  const int32_t fileSize = file.GetSize();
  if (fileSize < static_cast<int32_t>(GK_WAVE_HEADER)) return nullptr;
  uint8_t header[GK_WAVE_HEADER];
  if (file.Read(header, GK_WAVE_HEADER) != static_cast<int32_t>(GK_WAVE_HEADER)) return nullptr;
  const bool compressed = HasMagic(header, "GKW1");
  if (!compressed && !HasMagic(header, "RIFF")) return nullptr;
  if (!HasMagic(header + 8, "WAVE") || !HasMagic(header + 12, "fmt ")) return nullptr;
  if ((!headerOnly || compressed) && !HasMagic(header + 36, "data")) return nullptr;
  GKWaveFormat f = GKReadWaveFormat(header);
  if (!GKIsPlayableFormat(f)) return nullptr;

  // The data size, cut to whole sample frames the file holds.
  // (A "GKW1" payload holds data size / (bits / 4) bytes: an odd last sample has
  // no code and is made up on decoding.)
  const uint64_t present = static_cast<uint64_t>(fileSize) - GK_WAVE_HEADER;
  // PCM bytes per stored byte, which holds two codes: 2 for 8 bits, 4 for 16. So 1002 bytes of
  // 16-bit mono (501 samples) need 250 stored bytes, the last sample having none.
  const uint32_t perCode = f.bitsPerSample / 4;
  uint64_t dataSize = f.dataSize;
  if (compressed ? present < dataSize / perCode : present < dataSize)
    dataSize = compressed ? present * perCode : present;
  dataSize -= dataSize % f.blockAlign;
  if (dataSize != f.dataSize) Put32(header + 40, static_cast<uint32_t>(dataSize));
  f.dataSize = static_cast<uint32_t>(dataSize);

  const size_t stored = headerOnly   ? 0
                        : compressed ? static_cast<size_t>(dataSize / perCode + (dataSize % perCode != 0))
                                     : static_cast<size_t>(dataSize);
  const size_t bytes = GK_WAVE_HEADER + std::min<size_t>(stored, static_cast<size_t>(present));
  uint8_t* image = static_cast<uint8_t*>(GKAlloc(bytes, 0));
  if (!image) {
    GKTrace("GKSound::ReadWave();\nUnable to allocate memory for wave file (%s).  %d bytes needed.", name,
            static_cast<int>(bytes));
    return nullptr;
  }
  std::memcpy(image, header, GK_WAVE_HEADER);
  const int32_t rest = static_cast<int32_t>(bytes - GK_WAVE_HEADER);
  if (rest > 0 && file.Read(image + GK_WAVE_HEADER, rest) != rest) {
    GKFree(image);
    return nullptr;
  }
  if (compressed && !headerOnly) return Decompress(image, bytes);
  return image;
}

bool GKSound::Compress(const char* inputFile, const char* outputFile) {
  uint8_t* image = ReadWave(inputFile, false);
  bool ok = false;
  if (image) {
    GKFile probe;
    // ReadWave gives a decoded "GKW1" file a "RIFF" header too, so the magic has to come from the
    // file itself.
    uint8_t magic[4] = {};
    // Only plain wave files are compressed.
    if (probe.Open(inputFile, "rb") && probe.Read(magic, 4) == 4 && HasMagic(magic, "RIFF")) {
      const GKWaveFormat f = GKReadWaveFormat(image);
      const size_t codes = f.dataSize / (f.bitsPerSample / 4);
      uint8_t* payload = static_cast<uint8_t*>(GKAlloc(codes + 1, 0));
      if (payload) {
        GKImaAdpcm state;
        const size_t made = EncodeImaAdpcm(state, image + GK_WAVE_HEADER, f.dataSize, payload, f.bitsPerSample);
        uint8_t header[GK_WAVE_HEADER];
        // The sizes in the header stay those of the samples, as ReadWave and Decompress expect.
        std::memcpy(header, image, GK_WAVE_HEADER);
        std::memcpy(header, "GKW1", 4);
        GKFile out;
        // The output is opened only once the encoding is complete, and FinishSave is told whether
        // both writes went through.
        ok = made >= codes && out.Open(outputFile, "wb") &&
             out.FinishSave(out.Write(header, GK_WAVE_HEADER) == static_cast<int32_t>(GK_WAVE_HEADER) &&
                            out.Write(payload, static_cast<int32_t>(codes)) == static_cast<int32_t>(codes));
        GKFree(payload);
      }
    }
    GKFree(image);
  }
  if (!ok) GKTrace("GKSound::Compress();\nCompression failed.");
  return ok;
}
