// Streaming voices: ring refills on the sound timer, gap-free wraps, loops of
// "GKW1" streams, the end of a stream.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/directsound.h"
#include "engine/core/memory.h"
#include "engine/core/wave.h"
#include "tests/engine/core/sound_fixture.h"

namespace {

using files_fixture::Bytes;

// Fixture with one streaming device at base id 999. The tests compare the captured output sample
// by sample with the source, so a single misplaced refill shows up as a position rather than as a
// slightly wrong level.
class Streaming : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    ASSERT_TRUE(GKSoundDeviceDirectStream::Create(GK_MUSIC_BASE, 999));
  }
  // Every even device frame of a 22050 Hz stream played at 44100 Hz is a source
  // sample itself: the first wrong one, or -1.
  static int64_t FirstMismatch(uint64_t start, size_t samples, int16_t (*expected)(size_t, void*), void* user) {
    // The output runs at twice the stream's rate, so source sample i is captured at frame start +
    // 2 * i; the frames in between are not checked.
    for (size_t i = 0; i < samples; ++i)
      if (Captured(start + 2 * i) != expected(i, user)) return static_cast<int64_t>(i);
    return -1;
  }
  static int16_t Saw(size_t i, void*) { return files_fixture::SawSample(i); }
};

TEST_F(Streaming, FirstFillThenRefillsOfAQuarterMoreThanPlayed) {
  WriteSound(1005, files_fixture::Wave({1, 22050, 16}, files_fixture::SawSamples(22050 * 3)));
  const int32_t h = GKPlaySound(1005, 0, 0, 0, -1, 0);
  ASSERT_NE(h, 0);
  // A reference to the live voice, so its fields show each refill as time advances.
  const GKSoundDeviceDirect::Voice& v = GKSoundDeviceDirect::GetVoice(h & 15);
  EXPECT_EQ(v.writePos, 27560u);  // half a second and a quarter, cut to a multiple of 4
  pf::headless::Advance(50);      // 2204 bytes played: a refill of 2755 is below 4096
  EXPECT_EQ(v.writePos, 27560u);
  pf::headless::Advance(50);      // 4410 played since the first fill
  // A quarter more than 4410 is 5512, which is already a multiple of 4.
  EXPECT_EQ(v.writePos, 27560u + 5512u);
  // The skipped refill must not move this position. Had it moved at 50 ms, the second step would
  // again have seen about 2204 bytes, stayed below 4096 and let the ring run dry.
  EXPECT_EQ(v.lastPlay, 4410);
}

TEST_F(Streaming, ALongStreamWrapsItsRingWithoutAGapAndStopsAtItsEnd) {
  const size_t samples = 22050 * 3;  // 132300 bytes: the 88064-byte ring wraps
  WriteSound(1005, files_fixture::Wave({1, 22050, 16}, files_fixture::SawSamples(samples)));
  // Taken before the play call, so sample 0 of the stream lines up with this frame.
  const uint64_t start = pf::headless::AudioFrame();
  ASSERT_NE(GKPlaySound(1005, 0, 0, 0, -1, 0), 0);
  // 64 steps of 50 ms make 3.2 s, enough to play the 3 s stream to its end and have the finished
  // voice released.
  for (int i = 0; i < 64; ++i) {
    pf::headless::Advance(50);
    GKServiceSounds();
  }
  EXPECT_EQ(FirstMismatch(start, samples, Saw, nullptr), -1);
  // Three seconds take 2 * samples device frames; the check for silence starts two frames later.
  EXPECT_EQ(pf::headless::MeasureAudio(start + 2 * samples + 2, pf::headless::AudioFrame()).peakL, 0);
  EXPECT_EQ(GKIsSoundPlaying(1005), 0);
  for (int i = 0; i < GK_DS_LOADED; ++i) EXPECT_NE(GKSoundDeviceDirect::GetLoaded(i).id, 1005);
}

TEST_F(Streaming, ALoopingGkw1StreamStartsAgainWithAFreshDecoder) {
  // 6614 samples last just under 0.3 s, so the 1.5 s played below hold five full passes, 33070
  // samples, and five samples of a sixth. Each restart is therefore compared.
  const Bytes wave = files_fixture::Wave({1, 22050, 16}, files_fixture::SineSamples({1, 22050, 16}, 6614));
  WriteSound(1006, files_fixture::Gkw1Twin(wave));
  // What one pass decodes to.
  uint8_t* image = GKSound::ReadWave(SoundPath(1006).c_str(), false);
  ASSERT_TRUE(image);
  const GKWaveFormat f = GKReadWaveFormat(image);
  // The data size is in bytes and the samples are 16 bits wide.
  std::vector<int16_t> pass(f.dataSize / 2);
  std::memcpy(pass.data(), image + GK_WAVE_HEADER, f.dataSize);
  GKFree(image);

  const uint64_t start = pf::headless::AudioFrame();
  ASSERT_NE(GKPlaySound(1006, 0, GK_SOUND_LOOP, 0, -1, 0), 0);
  pf::headless::Advance(1500);
  // FirstMismatch takes a plain function pointer, so the lambda captures nothing and receives the
  // decoded pass through user. The modulo repeats that pass: a decoder that kept its state from
  // the pass before would differ at the joint.
  auto expected = [](size_t i, void* user) {
    const auto& p = *static_cast<std::vector<int16_t>*>(user);
    return p[i % p.size()];
  };
  EXPECT_EQ(FirstMismatch(start, 22050 * 3 / 2, expected, &pass), -1);
  EXPECT_EQ(GKIsSoundPlaying(1006), 1);
  GKStopSound(1006);
  EXPECT_EQ(Over(50).peakL, 0);
}

TEST_F(Streaming, AShortStreamIsFollowedBySilenceAndReleased) {
  WriteSound(1007, files_fixture::Wave({2, 22050, 16}, files_fixture::LevelSamples(2, 4410, 5000)));  // 0.2 s
  const uint64_t start = pf::headless::AudioFrame();
  const int32_t h = GKPlaySound(1007, 0, 0, 0, -1, 0);
  ASSERT_NE(h, 0);
  pf::headless::Advance(100);
  EXPECT_EQ(GKIsSoundPlaying(h), 1007);
  pf::headless::Advance(400);
  GKServiceSounds();
  // 4410 source frames become 8820 device frames. The level is measured up to 8800 and silence
  // from 8822, so the exact edge is left out of both.
  EXPECT_NEAR(pf::headless::MeasureAudio(start, start + 8800).rmsR, 5000, 1);
  EXPECT_EQ(pf::headless::MeasureAudio(start + 8822, pf::headless::AudioFrame()).peakL, 0);
  EXPECT_EQ(GKIsSoundPlaying(1007), 0);
}

TEST_F(Streaming, QuietStreamsAndOtherFormatsAreRefused) {
  WriteSound(1005, files_fixture::Wave({1, 22050, 16}, files_fixture::LevelSamples(1, 22050, 1000)));
  EXPECT_EQ(GKPlaySound(1005, 0, 0, 0, 13, 0), 0);  // 52 dB down
  EXPECT_NE(GKPlaySound(1005, 0, 0, 0, 15, 0), 0);  // 50 dB
  // Stopped so that the check of the table at the end finds it empty.
  GKStopSound(1005);
  for (const auto& [name, bytes] : files_fixture::MalformedWaves()) {
    SCOPED_TRACE(name);
    WriteSound(1008, bytes);
    EXPECT_EQ(GKPlaySound(1008, 0, 0, 0, -1, 0), 0);
  }
  EXPECT_EQ(GKPlaySound(1009, 0, 0, 0, -1, 0), 0);  // no file
  // Each refused play must give its slot back, so no id remains after the malformed files and the
  // missing one.
  for (int i = 0; i < GK_DS_LOADED; ++i) EXPECT_EQ(GKSoundDeviceDirect::GetLoaded(i).id, 0);
  EXPECT_STREQ(GKGetSoundFileName(999), "DirectSound Streaming audio device");
}

TEST_F(Streaming, ReleasingTheMusicDeviceStopsItsStreams) {
  WriteSound(1005, files_fixture::Wave({1, 22050, 16}, files_fixture::SawSamples(22050 * 3)));
  // The effects device keeps the back end alive. Releasing the music device then has to stop its
  // own streams while the timer stays on.
  ASSERT_TRUE(GKSoundDeviceDirect::Create(GK_EFFECTS_BASE, 999));
  const int32_t h = GKPlaySound(1005, 0, GK_SOUND_LOOP, 0, -1, 0);
  ASSERT_NE(h, 0);
  GKFindSoundDevice(999)->Release();
  // -1 marks a voice that holds no loaded sound.
  EXPECT_EQ(GKSoundDeviceDirect::GetVoice(h & 15).loaded, -1);
  EXPECT_TRUE(GKSoundDeviceDirect::TimerRunning());
  pf::headless::Advance(200);  // the timer finds no stream to feed
  EXPECT_EQ(Over(50).peakL, 0);
}

}  // namespace
