/*
 * Checks the IMA ADPCM coder alone and then the reading and compressing of wave files built on it.
 * A wave is written under C:\Work and read back as one memory image, a 44-byte header followed by
 * samples, which the caller must release with GKFree. Compressed files start with "GKW1": a full
 * read decodes them to a "RIFF" image, a header-only read leaves them as they are. Damaged and cut
 * files are tried in both forms.
 */
#include "engine/core/wave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/memory.h"
#include "tests/engine/core/files_env.h"
#include "tests/support/platform/save_faults.h"

namespace {

using files_fixture::Bytes;
using files_fixture::WaveSpec;

// Puts the low byte first and restores the sign through the cast: 0xFF 0xFF gives -1.
int16_t Sample16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

TEST(ImaAdpcm, Vectors) {
  GKImaAdpcm state;
  const uint8_t zeros[4] = {};
  uint8_t out[16];
  // Each byte holds two codes and each code gives one 16-bit sample: 4 bytes become 8 samples, 16
  // bytes.
  EXPECT_EQ(DecodeImaAdpcm(state, zeros, 4, out, 16, 16), 16u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Sample16(out + 2 * i), 0);
  EXPECT_EQ(state.step, 7);

  state.Reset();
  const uint8_t sevens = 0x77;
  EXPECT_EQ(DecodeImaAdpcm(state, &sevens, 1, out, 4, 16), 4u);
  // Code 7 at step 7 adds 0 + 7 + 3 + 1 = 11. The step then grows to 16, and the second 7 adds 2 +
  // 16 + 8 + 4 = 30, which makes 41.
  EXPECT_EQ(Sample16(out), 11);
  EXPECT_EQ(Sample16(out + 2), 41);
  // Piecewise: the held byte carries over.
  state.Reset();
  // There is room for one sample, so the byte's second code stays in the state for the next call.
  EXPECT_EQ(DecodeImaAdpcm(state, &sevens, 1, out, 2, 16), 2u);
  // Starts at 9 so that the 0 below must come from the call, which took no input and used the held
  // code.
  size_t used = 9;
  EXPECT_EQ(DecodeImaAdpcm(state, nullptr, 0, out + 2, 2, 16, &used), 2u);
  EXPECT_EQ(used, 0u);
  EXPECT_EQ(Sample16(out + 2), 41);
  // The input running out stops decoding.
  EXPECT_EQ(DecodeImaAdpcm(state, nullptr, 0, out, 16, 16), 0u);
}

TEST(ImaAdpcm, EightBitSamplesTakeTheHighByte) {
  GKImaAdpcm state;
  state.predictor = -1;  // high byte 0xFF: 127 after the flip, where / 256 would give 128
  // Code 0 at step 7 adds 7 >> 3 = 0, so the predictor is still -1 when it is written out.
  const uint8_t zero = 0;
  uint8_t out[2];
  DecodeImaAdpcm(state, &zero, 1, out, 2, 8);
  EXPECT_EQ(out[0], 127);
  // Encoding an 8-bit ramp and decoding it gives it back closely.
  const Bytes ramp = [] {
    Bytes b(200);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(128 + 100 * std::sin(i * 0.05));
    return b;
  }();
  uint8_t codes[100];
  GKImaAdpcm enc, dec;
  ASSERT_EQ(EncodeImaAdpcm(enc, ramp.data(), ramp.size(), codes, 8), 100u);
  Bytes back(200);
  DecodeImaAdpcm(dec, codes, 100, back.data(), back.size(), 8);
  // The first 20 samples are left out: the step starts at 7 and must first grow to follow the
  // curve.
  for (size_t i = 20; i < back.size(); ++i) EXPECT_NEAR(back[i], ramp[i], 6) << i;
}

class WaveTest : public FilesTest {
 protected:
  // Returns an image that the caller frees with GKFree, or null when the file is refused. Each
  // call overwrites w.wav.
  uint8_t* Read(const Bytes& file, bool headerOnly) {
    EXPECT_TRUE(files_fixture::WriteFile("C:\\Work\\w.wav", file));
    return GKSound::ReadWave("w.wav", headerOnly);
  }
};

TEST_F(WaveTest, PlainWavesReadWholeOrHeaderOnly) {
  for (const WaveSpec format : {WaveSpec{1, 22050, 16}, WaveSpec{2, 22050, 16}, WaveSpec{1, 11025, 8}, WaveSpec{2, 44100, 8}}) {
    const Bytes wave = files_fixture::Wave(format, files_fixture::SineSamples(format, 301));
    uint8_t* image = Read(wave, false);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(std::memcmp(image, wave.data(), wave.size()), 0);
    GKFree(image);
    image = Read(wave, true);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(std::memcmp(image, wave.data(), 44), 0);
    GKFree(image);
  }
}

TEST_F(WaveTest, CompressedTwinsDecodeToTheSameHeader) {
  for (const WaveSpec format : {WaveSpec{1, 22050, 16}, WaveSpec{2, 22050, 16}, WaveSpec{1, 22050, 8}}) {
    const Bytes wave = files_fixture::Wave(format, files_fixture::SineSamples(format, 2001));
    ASSERT_TRUE(files_fixture::WriteFile("C:\\Work\\plain.wav", wave));
    ASSERT_TRUE(GKSound::Compress("plain.wav", "packed.wav"));
    const Bytes packed = files_fixture::ReadHostFile("C:\\Work\\packed.wav");
    // The engine's coder writes what the format's reference coder writes.
    EXPECT_EQ(packed, files_fixture::Gkw1Twin(wave)) << format.channels << " " << format.bits;
    // A sample becomes 4 bits, so 16-bit data shrink to a quarter and 8-bit data to half: 2001
    // mono samples of 16 bits are 4002 bytes and give 1000 bytes of codes, the odd last sample
    // having none.
    EXPECT_EQ(packed.size(), 44 + (wave.size() - 44) / (format.bits / 4));

    uint8_t* image = GKSound::ReadWave("packed.wav", false);
    ASSERT_NE(image, nullptr);
    // Decoded images say "RIFF" again, so every device plays them.
    EXPECT_EQ(std::memcmp(image, wave.data(), 44), 0);
    // Close to the source within ADPCM's error (the sine swings +-19660; stereo
    // is coded as one interleaved stream, which costs it more).
    const size_t width = format.bits / 8;
    double error = 0;
    size_t n = 0;
    // Skips the header and 200 samples, in which the step is still adapting.
    for (size_t at = 44 + 200 * width; at + width <= wave.size(); at += width, ++n) {
      // Unsigned 8-bit samples are brought to the 16-bit scale, 128 becoming 0, so one error limit
      // serves both widths.
      const int got = width == 2 ? Sample16(image + at) : image[at] * 256 - 32768;
      const int want = width == 2 ? Sample16(wave.data() + at) : wave[at] * 256 - 32768;
      error += std::abs(got - want);
    }
    EXPECT_LT(error / static_cast<double>(n), 2000.0) << format.channels << " " << format.bits;
    GKFree(image);
    image = GKSound::ReadWave("packed.wav", true);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(std::memcmp(image, packed.data(), 44), 0);  // undecoded, "GKW1"
    GKFree(image);
  }
}

TEST_F(WaveTest, AFailedCompressionKeepsTheOldFile) {
  const WaveSpec format{1, 22050, 16};
  ASSERT_TRUE(files_fixture::WriteFile("C:\\Work\\plain.wav",
                                       files_fixture::Wave(format, files_fixture::SineSamples(format, 500))));
  host_fixture::ExpectFailedSavesKeepTheOldFile(pf::headless::HostPath("C:\\Work\\packed.wav"),
                                                [] { return GKSound::Compress("plain.wav", "packed.wav"); });
}

TEST_F(WaveTest, MalformedWavesAreRefused) {
  for (const auto& [name, bytes] : files_fixture::MalformedWaves()) {
    EXPECT_EQ(Read(bytes, false), nullptr) << name;
    // This case is held to fail in the full read alone.
    if (name != "no data chunk") {
      EXPECT_EQ(Read(bytes, true), nullptr) << name;
    }
    Bytes packed = bytes;
    // Gives the same damage to the compressed form. The size check covers files too short to hold
    // the four letters, and "not RIFF" is left out below because its start has just been replaced.
    if (packed.size() >= 4) std::memcpy(packed.data(), "GKW1", 4);
    if (name != "not RIFF") {
      EXPECT_EQ(Read(packed, false), nullptr) << "GKW1 " << name;
    }
  }
  EXPECT_EQ(GKSound::ReadWave("missing.wav", false), nullptr);
  EXPECT_FALSE(GKSound::Compress("missing.wav", "out.wav"));
}

TEST_F(WaveTest, DataSizesBeyondTheFileAreCut) {
  const WaveSpec format{2, 22050, 16};
  Bytes wave = files_fixture::Wave(format, files_fixture::SineSamples(format, 100));  // 400 data bytes
  Bytes packed = files_fixture::Gkw1Twin(wave);
  wave.resize(wave.size() - 7);  // 393 bytes left: 98 whole frames
  uint8_t* image = Read(wave, false);
  ASSERT_NE(image, nullptr);
  // A cut size is rounded down to whole frames of 4 bytes: 98 * 4 = 392.
  EXPECT_EQ(GKReadWaveFormat(image).dataSize, 392u);
  GKFree(image);
  packed.resize(packed.size() - 50);  // codes for 200 of 400 bytes
  image = Read(packed, false);
  ASSERT_NE(image, nullptr);
  // The 100 code bytes lose 50; the other 50 hold 100 samples of 2 bytes. The header-only read
  // below reports the same decoded size.
  EXPECT_EQ(GKReadWaveFormat(image).dataSize, 200u);
  GKFree(image);
  image = Read(packed, true);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(GKReadWaveFormat(image).dataSize, 200u);
  GKFree(image);
}

TEST_F(WaveTest, AnOddLastSampleKeepsItsPlace) {
  const WaveSpec format{1, 8000, 16};
  const Bytes wave = files_fixture::Wave(format, files_fixture::SineSamples(format, 5));
  const Bytes packed = files_fixture::Gkw1Twin(wave);
  ASSERT_EQ(packed.size(), 44u + 2u);  // the fifth sample has no code
  uint8_t* image = Read(packed, false);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(GKReadWaveFormat(image).dataSize, 10u);
  // Two code bytes cover four samples. The fifth, at offset 8, repeats the fourth, at offset 6, so
  // the data keep their 10 bytes.
  EXPECT_EQ(Sample16(image + 44 + 8), Sample16(image + 44 + 6));
  GKFree(image);
}

}  // namespace
