// Wave files and IMA ADPCM. A plain wave file is exactly the canonical 44-byte
// RIFF header (PCM, 8 or 16 bits, mono or stereo) and the samples. A "GKW1" file
// has the same header with "GKW1" in place of "RIFF" (every field still
// describing the PCM data) and the samples as one IMA ADPCM stream: a 4-bit code
// per sample, two per byte with the earlier sample in the low bits, starting at
// predictor 0 and step index 0.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t GK_WAVE_HEADER = 44;

// Header fields (little-endian offsets in the 44 bytes).
struct GKWaveFormat {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSecond = 0;
  uint32_t bytesPerSecond = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  uint32_t dataSize = 0;
};
// Reads the fields of a 44-byte header (no checks).
GKWaveFormat GKReadWaveFormat(const uint8_t* header);
// Writes a canonical header with the given magic ("RIFF" or "GKW1").
void GKWriteWaveHeader(uint8_t* header, const GKWaveFormat& format, const char* magic);
// Whether the fields describe PCM the devices can play: tag 1, 1 or 2 channels,
// 8 or 16 bits, block align = channels x bits / 8, bytes per second = block align
// x rate and not 0.
bool GKIsPlayableFormat(const GKWaveFormat& format);

// The coder's state; it carries over between calls, so a stream can be coded
// piecewise.
struct GKImaAdpcm {
  int32_t predictor = 0;
  int32_t index = 0;
  int32_t step = 7;
  uint32_t counter = 0;
  uint8_t held = 0;
  void Reset() { *this = GKImaAdpcm{}; }
};

// Decodes codes from input into outputBytes of samples (16-bit: 2 bytes each;
// 8-bit: 1, the predictor's high byte with its top bit flipped). Stops when the
// input runs out; returns the output bytes written. *consumed (when given)
// receives the input bytes read.
size_t DecodeImaAdpcm(GKImaAdpcm& state, const uint8_t* input, size_t inputBytes, void* output, size_t outputBytes,
                      int bitsPerSample, size_t* consumed = nullptr);
// Encodes inputBytes of samples; returns the code bytes written to output (an
// odd last sample is not written). Output needs inputBytes / (bits / 4) bytes.
size_t EncodeImaAdpcm(GKImaAdpcm& state, const void* input, size_t inputBytes, uint8_t* output, int bitsPerSample);

class GKSound {
 public:
  // A GKAlloc image, the 44-byte header and the samples, or null. The file opens
  // through GKFile ("rb", so volumes count). A "GKW1" file is decoded (not with
  // headerOnly) into an image whose header says "RIFF", so every device can play
  // it. The header must describe playable PCM; the data size is cut to the
  // samples the file holds.
  static uint8_t* ReadWave(const char* name, bool headerOnly);
  // Decodes a "GKW1" image (header + codes of imageBytes in all) into a new PCM
  // image; the input is released. Null on failure.
  static uint8_t* Decompress(uint8_t* image, size_t imageBytes);
  // Reads a plain wave file and writes its "GKW1" form ("wb"). The tool that
  // makes "GKW1" files.
  static bool Compress(const char* inputFile, const char* outputFile);
};
