// The DirectSound effects device on the headless mixer: what is heard, voice
// stealing, loading counts, pause, and the device volume.
#include "engine/core/directsound.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/core/sound_fixture.h"

namespace {

using files_fixture::Bytes;

// Fixture with one effects device, whose base id is 3000; sounds are played by ids above it, up to
// 3999. The expected levels are computed here from the attenuation table and the pan rule, then
// compared with what the headless mixer produced.
class DirectSound : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    ASSERT_TRUE(GKSoundDeviceDirect::Create(GK_EFFECTS_BASE, 999));
  }
  // The level a sound of `level` is heard at for a Play volume and pan.
  static void Expected(int16_t level, int volume, int pan, double& left, double& right) {
    // The table holds decibels, so dividing by 20 in the exponent turns an entry into an amplitude
    // factor.
    const double g = std::pow(10.0, -GKDirectAttenuation[volume] / 20.0);
    // Pan becomes hundredths of a decibel taken off the opposite side. Pan 64 gives 64 * 2000 /
    // 127 = 1007, about 10 dB, so the left side keeps about 0.31 of its level. The two ends jump
    // to 10000, or 100 dB, which leaves 0.08 of a level of 8000.
    const int32_t value = pan <= -127 ? -10000 : pan >= 127 ? 10000 : pan * 2000 / 127;
    left = level * g * (value > 0 ? std::pow(10.0, -value / 2000.0) : 1.0);
    right = level * g * (value < 0 ? std::pow(10.0, value / 2000.0) : 1.0);
  }
};

TEST_F(DirectSound, ASoundIsHeardWhereAndAsLoudAsItIsPlayed) {
  WriteLevel(3001, 8000, 100);
  const struct {
    int volume, pan;
  } cases[] = {{100, 0}, {100, -127}, {100, 127}, {100, 64}, {100, -30}, {50, 0}, {25, 100}, {5, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "volume " << c.volume << " pan " << c.pan);
    const int32_t h = GKPlaySound(3001, 0, 0, c.pan, c.volume, 0);
    // The handle bit tells a voice handle from a sound id, since calls such as GKIsSoundPlaying
    // and GKStopSound accept both.
    ASSERT_EQ(h & GK_VOICE_HANDLE, GK_VOICE_HANDLE);
    double l, r;
    Expected(8000, c.volume, c.pan, l, r);
    const pf::headless::AudioLevel lv = Over(90);
    EXPECT_NEAR(lv.rmsL, l, 1.5);
    EXPECT_NEAR(lv.rmsR, r, 1.5);
    // It ends on its own, silent afterwards and reaped.
    pf::headless::Advance(20);
    EXPECT_EQ(Over(50).peakL, 0);
    EXPECT_EQ(GKIsSoundPlaying(3001), 0);
  }
}

TEST_F(DirectSound, LoopedUntilStoppedAndFollowingVolumeAndPanChanges) {
  WriteLevel(3002, 4000, 100);
  const int32_t h = GKPlaySound(3002, 0, GK_SOUND_LOOP, 0, -1, 0);
  ASSERT_NE(h, 0);
  // The measured span is several times the sound's length of 100, so a gap between passes would
  // lower the RMS.
  EXPECT_NEAR(Over(450).rmsL, 4000, 1.5);
  EXPECT_EQ(GKIsSoundPlaying(3002), 1);
  // Asked by handle, the answer is the id of the sound on that voice; asked by id, it is 1 while
  // the sound plays.
  EXPECT_EQ(GKIsSoundPlaying(h), 3002);
  GKSetSoundPan(h, 127);
  // A short advance keeps the moment of the change out of the measured span.
  pf::headless::Advance(5);
  pf::headless::AudioLevel lv = Over(100);
  // Full right takes 100 dB off the left: 4000 becomes 0.04.
  EXPECT_LT(lv.peakL, 1);
  EXPECT_NEAR(lv.rmsR, 4000, 1.5);
  GKSetSoundVolume(3002, 50);
  pf::headless::Advance(5);
  double l, r;
  // The volume was changed by id and the pan earlier by handle. Both must hold together, so
  // setting one may not reset the other.
  Expected(4000, 50, 127, l, r);
  EXPECT_NEAR(Over(100).rmsR, r, 1.5);
  GKStopSound(3002);
  EXPECT_EQ(Over(50).peakR, 0);
  EXPECT_EQ(GKIsSoundPlaying(3002), 0);
}

TEST_F(DirectSound, SixteenVoicesAndTheSeventeenth) {
  // The seventeenth sound is three times as loud as the others, so the mixed level shows whether
  // it took a voice.
  for (int i = 0; i < 17; ++i) WriteLevel(3100 + i, i == 16 ? 1500 : 500, 200);
  // A handle is the voice index with the handle bit added, so this also checks that free voices
  // are taken in order from 0 to 15.
  for (int i = 0; i < 16; ++i) ASSERT_EQ(GKPlaySound(3100 + i, 1, GK_SOUND_LOOP, 0, -1, 0), (i | GK_VOICE_HANDLE));
  EXPECT_NEAR(Over(100).rmsL, 16 * 500, 2);
  // Priority 0 never takes a voice of priority 1; equal priority with flag 1 neither.
  EXPECT_EQ(GKPlaySound(3116, 0, GK_SOUND_LOOP, 0, -1, 0), 0);
  EXPECT_EQ(GKPlaySound(3116, 1, GK_SOUND_LOOP | GK_SOUND_KEEP_EQUAL, 0, -1, 0), 0);
  EXPECT_NEAR(Over(100).rmsL, 16 * 500, 2);
  // Without flag 1 it takes the last voice of the lowest priority.
  EXPECT_EQ(GKPlaySound(3116, 1, GK_SOUND_LOOP, 0, -1, 0), 15 | GK_VOICE_HANDLE);
  EXPECT_EQ(GKIsSoundPlaying(15 | GK_VOICE_HANDLE), 3116);
  EXPECT_EQ(GKIsSoundPlaying(3115), 0);
  // One voice of 500 was replaced by one of 1500: 7500 + 1500 = 9000 instead of 8000.
  EXPECT_NEAR(Over(100).rmsL, 15 * 500 + 1500, 2);
  // A higher priority takes the last voice of priority 1 too.
  EXPECT_EQ(GKPlaySound(3115, 2, GK_SOUND_LOOP, 0, -1, 0), 15 | GK_VOICE_HANDLE);
  // Voice 15 now has priority 2, so the last voice of the lowest priority is 14.
  EXPECT_EQ(GKPlaySound(3116, 1, GK_SOUND_LOOP, 0, -1, 0), 14 | GK_VOICE_HANDLE);
}

TEST_F(DirectSound, VolumeThresholdFlagsAndStopByHandle) {
  WriteLevel(3001, 2000, 300);
  WriteLevel(3002, 2000, 300);
  EXPECT_EQ(GKPlaySound(3001, 0, 0, 0, 4, 0), 0);  // 61 dB down
  const int32_t a = GKPlaySound(3001, 0, 0, 0, 5, 0);
  EXPECT_NE(a, 0);
  // Refused because the sound started as a is still playing.
  EXPECT_EQ(GKPlaySound(3001, 0, GK_SOUND_NOT_TWICE, 0, -1, 0), 0);
  const int32_t b = GKPlaySound(3001, 0, 0, 0, -1, 0);
  ASSERT_NE(b, 0);
  // Stopping by handle ends that voice alone; a plays the same sound and goes on.
  GKStopSound(b);
  EXPECT_EQ(GKIsSoundPlaying(a), 3001);
  EXPECT_EQ(GKIsSoundPlaying(b), 0);
  // Flag 8: only a loaded sound, which gains the voice's use.
  EXPECT_EQ(GKPlaySound(3002, 0, GK_SOUND_IF_LOADED, 0, -1, 0), 0);
  EXPECT_TRUE(GKLoadSound(3002));
  const int32_t c = GKPlaySound(3002, 0, GK_SOUND_IF_LOADED, 0, -1, 0);
  ASSERT_NE(c, 0);
  // There are sixteen voices, so the low four bits of the handle are the voice index.
  const GKSoundDeviceDirect::Voice& v = GKSoundDeviceDirect::GetVoice(c & 15);
  // One use from GKLoadSound and one held by the voice.
  EXPECT_EQ(GKSoundDeviceDirect::GetLoaded(v.loaded).uses, 2);
  // A missing file plays nothing and leaves no use behind.
  EXPECT_EQ(GKPlaySound(3999, 0, 0, 0, -1, 0), 0);
  // The whole table is searched because a sound's slot is not fixed.
  for (int i = 0; i < GK_DS_LOADED; ++i) EXPECT_NE(GKSoundDeviceDirect::GetLoaded(i).id, 3999);
}

TEST_F(DirectSound, UnloadCountsTheUsesNotHeldByVoices) {
  WriteLevel(3001, 1000, 100);
  ASSERT_TRUE(GKLoadSound(3001));
  ASSERT_TRUE(GKLoadSound(3001));
  // Two loads need two unloads: the first leaves one use and returns false, the second frees the
  // sound and returns true.
  EXPECT_FALSE(GKUnloadSound(3001));
  EXPECT_TRUE(GKUnloadSound(3001));
  for (int i = 0; i < GK_DS_LOADED; ++i) EXPECT_NE(GKSoundDeviceDirect::GetLoaded(i).id, 3001);
  // Loaded once and playing: one call stops it and frees it.
  ASSERT_TRUE(GKLoadSound(3001));
  ASSERT_NE(GKPlaySound(3001, 0, GK_SOUND_LOOP, 0, -1, 0), 0);
  // The entry has two uses here, but the voice's own is not counted as a reason to keep it, so a
  // single unload is enough.
  EXPECT_TRUE(GKUnloadSound(3001));
  EXPECT_EQ(GKIsSoundPlaying(3001), 0);
}

TEST_F(DirectSound, PausingEveryDeviceReleasesTheMastersAndTheNextPlayReloads) {
  WriteLevel(3001, 3000, 200);
  // With a second device present, pausing the effects device alone is not yet a pause of every
  // device, which is the condition for dropping the masters and stopping the timer.
  ASSERT_TRUE(GKSoundDeviceDirectStream::Create(GK_MUSIC_BASE, 999));
  ASSERT_TRUE(GKLoadSound(3001));
  int index = -1;
  // The slot is remembered because the entry is checked again after its master buffer has gone.
  for (int i = 0; i < GK_DS_LOADED; ++i)
    if (GKSoundDeviceDirect::GetLoaded(i).id == 3001) index = i;
  ASSERT_GE(index, 0);
  ASSERT_NE(GKPlaySound(3001, 0, GK_SOUND_LOOP, 0, -1, 0), 0);
  GKPauseSound(3000, 1);
  GKPauseSound(3000, 1);  // twice: still only one of two devices paused
  EXPECT_TRUE(GKSoundDeviceDirect::GetLoaded(index).master);
  EXPECT_TRUE(GKSoundDeviceDirect::TimerRunning());
  EXPECT_EQ(Over(50).peakL, 0);  // pausing stopped it
  GKPauseSound(-1, 1);
  EXPECT_FALSE(GKSoundDeviceDirect::GetLoaded(index).master);
  // The entry keeps its id without a master, which is what lets the next play reload the sound
  // into the same slot.
  EXPECT_EQ(GKSoundDeviceDirect::GetLoaded(index).id, 3001);
  EXPECT_FALSE(GKSoundDeviceDirect::TimerRunning());
  EXPECT_EQ(GKPlaySound(3001, 0, 0, 0, -1, 0), 0);  // paused
  GKPauseSound(-1, 0);
  EXPECT_TRUE(GKSoundDeviceDirect::TimerRunning());
  // Pausing stopped the voice rather than holding it, so the sound is started anew after the pause
  // ends.
  ASSERT_NE(GKPlaySound(3001, 0, GK_SOUND_LOOP, 0, -1, 0), 0);
  EXPECT_TRUE(GKSoundDeviceDirect::GetLoaded(index).master);
  EXPECT_NEAR(Over(100).rmsL, 3000, 1.5);
}

TEST_F(DirectSound, TheDeviceVolumeReachesEveryIdOfTheRange) {
  WriteLevel(3999, 6000, 300);
  ASSERT_NE(GKPlaySound(3999, 0, GK_SOUND_LOOP, 0, -1, 0), 0);
  // The base id addresses the device itself, and the call returns the volume before the change:
  // 100 here, then 50 at the next call.
  EXPECT_EQ(GKSetSoundVolume(3000, 50), 100);
  pf::headless::Advance(5);
  EXPECT_NEAR(Over(100).rmsL, 6000 * std::pow(10.0, -GKDirectAttenuation[50] / 20.0), 1.5);
  EXPECT_EQ(GKSetSoundVolume(3000, 150), 50);
  // Id 3999 already belongs to the effects device, so a range starting there overlaps and is
  // refused.
  EXPECT_EQ(GKSoundDeviceDirect::Create(3999, 10), false);
  EXPECT_EQ(GKLastError, GK_ERR_SOUND_RANGE_TAKEN);
  EXPECT_STREQ(GKGetSoundFileName(3000), "DirectSound audio device");
  EXPECT_STREQ(GKGetSoundFileName(3001), "sx_3001.wav");
}

TEST_F(DirectSound, ShutdownForcesTheBackEndDownWithDevicesLeft) {
  WriteLevel(3001, 1000, 300);
  ASSERT_NE(GKPlaySound(3001, 0, GK_SOUND_LOOP, 0, -1, 0), 0);
  GKSoundDeviceDirect::Shutdown();
  EXPECT_EQ(GKSoundDeviceDirect::InstanceCount(), 0);
  EXPECT_FALSE(GKSoundDeviceDirect::TimerRunning());
  EXPECT_EQ(Over(50).peakL, 0);
  EXPECT_EQ(GKPlaySound(3001, 0, 0, 0, -1, 0), 0);  // the device is left without a back end
}

// No fixture runs here, so devices left by earlier tests are freed before the platform beneath
// them is reset.
TEST(DirectSoundBackEnd, NoAudioDeviceLeavesTheEngineRunning) {
  GKFreeSoundDevices();
  pf::headless::Desktop d;
  d.audio = false;
  pf::headless::Reset(d);
  // Cleared first so that the error checked below can only come from this Create.
  GKLastError = 0;
  EXPECT_FALSE(GKSoundDeviceDirect::Create(GK_EFFECTS_BASE, 999));
  EXPECT_EQ(GKLastError, GK_ERR_SOUND_UNAVAILABLE);
  EXPECT_FALSE(GKSoundDeviceDirect::Create(GK_EFFECTS_BASE, 999, "OTHER.DLL"));
  EXPECT_EQ(GKPlaySound(3001), 0);
  // With no device registered, servicing and stopping must simply do nothing.
  GKServiceSounds();
  GKStopSound(-1);
  EXPECT_EQ(GKSoundDeviceDirect::InstanceCount(), 0);
  // Gives later tests a desktop with audio again, as there is no TearDown to do it.
  pf::headless::Reset();
}

}  // namespace
