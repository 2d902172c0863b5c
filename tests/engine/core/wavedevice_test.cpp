// The wave device: one channel, priorities, its cache and the long-sound end.
#include "engine/core/wavedevice.h"

#include <gtest/gtest.h>

#include "tests/engine/core/sound_fixture.h"

namespace {

// Runs the sound calls against a wave device made afresh for each test.
class WaveDevice : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    ASSERT_TRUE(GKSoundDeviceWave::Create(GK_EFFECTS_BASE, 999));
  }
};

TEST_F(WaveDevice, APriorityTakesTheChannel) {
  WriteLevel(3001, 1000, 500);
  WriteLevel(3002, 2000, 500);
  WriteLevel(3003, 3000, 500);
  EXPECT_EQ(GKPlaySound(3001, 5, 0, 0, -1, 0), 1);
  // The lower priority 3 is turned away by the 5 that is playing. An equal priority takes the
  // channel unless GK_SOUND_KEEP_EQUAL is given, as the next calls show.
  EXPECT_EQ(GKPlaySound(3002, 3, 0, 0, -1, 0), 0);
  EXPECT_EQ(GKPlaySound(3003, 5, GK_SOUND_KEEP_EQUAL, 0, -1, 0), 0);
  EXPECT_NEAR(Over(100).rmsL, 1000, 1);
  EXPECT_EQ(GKPlaySound(3003, 5, 0, 0, -1, 0), 1);
  EXPECT_EQ(GKIsSoundPlaying(3001), 0);
  EXPECT_EQ(GKIsSoundPlaying(3003), 1);
  EXPECT_NEAR(Over(100).rmsL, 3000, 1);
}

TEST_F(WaveDevice, ASoundPlayedOnceLeavesTheCacheAtItsEndALoadedOneStays) {
  WriteLevel(3001, 1000, 100);
  WriteLevel(3002, 1000, 100);
  ASSERT_EQ(GKPlaySound(3001, 0, 0, 0, -1, 0), 1);
  EXPECT_EQ(GKSoundDeviceWave::CachedUses(3001), 1);
  pf::headless::Advance(150);
  // The 100 ms sound is over by now, and this call is what notices it and drops the cache use.
  GKServiceSounds();
  EXPECT_EQ(GKSoundDeviceWave::CachedUses(3001), 0);
  EXPECT_EQ(GKSoundDeviceWave::ChannelIndex(), -1);

  ASSERT_TRUE(GKLoadSound(3002));
  ASSERT_EQ(GKPlaySound(3002, 0, 0, 0, -1, 0), 1);
  // One use from the load and one from the playing; the end of the sound gives back the second
  // alone.
  EXPECT_EQ(GKSoundDeviceWave::CachedUses(3002), 2);
  pf::headless::Advance(150);
  GKServiceSounds();
  EXPECT_EQ(GKSoundDeviceWave::CachedUses(3002), 1);
  EXPECT_TRUE(GKUnloadSound(3002));
  EXPECT_EQ(GKSoundDeviceWave::CachedUses(3002), 0);
}

TEST_F(WaveDevice, PausingStopsTheSoundAndResumingLeavesItStopped) {
  WriteLevel(3001, 1000, 500);
  ASSERT_EQ(GKPlaySound(3001, 0, GK_SOUND_LOOP, 0, -1, 0), 1);
  EXPECT_EQ(GKPauseSound(3001, 1), 1);
  // While paused, a new play is refused.
  EXPECT_EQ(GKPlaySound(3001, 0, 0, 0, -1, 0), 0);
  // Returns 0 because pausing ended the sound, even a looping one, and nothing is left to resume.
  EXPECT_EQ(GKPauseSound(3001, 0), 0);
  EXPECT_EQ(GKIsSoundPlaying(3001), 0);
  EXPECT_EQ(Over(100).peakL, 0);
}

TEST_F(WaveDevice, ASoundLongerThanHalfAMinuteStillPlaysToItsEnd) {
  // 40 s of 8-bit mono at 1000 Hz.
  WriteSound(3001, files_fixture::Wave({1, 1000, 8}, files_fixture::Bytes(40000, 0xA0)));
  ASSERT_EQ(GKPlaySound(3001, 0, 0, 0, -1, 0), 1);
  pf::headless::Advance(35000);
  GKServiceSounds();
  EXPECT_EQ(GKIsSoundPlaying(3001), 1);
  // 0xA0 is 32 above the middle value 128, or 8192 on the 16-bit scale.
  EXPECT_GT(Over(100).rmsL, 8000);
  pf::headless::Advance(5000);
  GKServiceSounds();
  EXPECT_EQ(GKIsSoundPlaying(3001), 0);
}

TEST_F(WaveDevice, CompressedSoundsPlayDecoded) {
  const files_fixture::Bytes wave = files_fixture::Wave({1, 44100, 16}, files_fixture::LevelSamples(1, 4410, 4000));
  WriteSound(3001, files_fixture::Gkw1Twin(wave));
  ASSERT_EQ(GKPlaySound(3001, 0, 0, 0, -1, 0), 1);
  // Measures 80 ms, which stays inside the sound's 4410 samples, 100 ms at 44100 Hz.
  EXPECT_NEAR(Over(80).rmsL, 4000, 60);  // within the coder's error
  EXPECT_STREQ(GKGetSoundFileName(3000), "WAVE audio device");
  // An extension of 13 characters is too long and is refused.
  EXPECT_FALSE(GKSoundDeviceWave::SetDefaultExtension("1234567890123"));
}

}  // namespace
