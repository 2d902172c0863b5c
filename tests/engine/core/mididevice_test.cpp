// The MIDI device on the FluidSynth sequencer in virtual time.
#include "engine/core/mididevice.h"

#include <gtest/gtest.h>

#include "pf/mci.h"
#include "tests/engine/core/sound_fixture.h"

namespace {

using files_fixture::MidiNote;

// Fixture whose device is created under id 999, so tests can ask about or stop the device as a
// whole with 999, or name one song by its own id. Songs 1004 to 1006 each hold a 300 ms note; no
// file is written for any other id, such as 1100.
class MidiDevice : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    ASSERT_TRUE(GKSoundDeviceMidi::Create(GK_MUSIC_BASE, 999));
    // 0.3 s songs.
    for (int32_t id : {1004, 1005, 1006}) WriteSound(id, files_fixture::MidiSong({{0, 300, 60, 110, 0, 0}}), ".mid");
  }
};

TEST_F(MidiDevice, ASongIsHeardAndClosedAtItsEnd) {
  // The start frame is taken before the song begins, so the measured span covers its attack.
  const uint64_t start = pf::headless::AudioFrame();
  ASSERT_EQ(GKPlaySound(1005, 0, 0, 0, -1, 0), 1);
  EXPECT_EQ(GKIsSoundPlaying(1005), 1);
  EXPECT_EQ(GKIsSoundPlaying(999), 1);
  pf::headless::Advance(250);
  EXPECT_GT(pf::headless::MeasureAudio(start, pf::headless::AudioFrame()).rmsL, 100);
  // 250 + 500 ms is well past the 300 ms song; the service call that follows is what is expected
  // to notice the end and clear the current song.
  pf::headless::Advance(500);
  GKServiceSounds();
  EXPECT_EQ(GKSoundDeviceMidi::CurrentSong(), 0);
  EXPECT_EQ(GKIsSoundPlaying(1005), 0);
  EXPECT_EQ(Over(100).peakL, 0);
}

TEST_F(MidiDevice, ALoopingSongStartsAgain) {
  ASSERT_EQ(GKPlaySound(1005, 0, GK_SOUND_LOOP, 0, -1, 0), 1);
  // 20 steps of 50 ms make one second, over three times the song's length, so a song that did not
  // restart would have been closed by one of the service calls.
  for (int i = 0; i < 20; ++i) {
    pf::headless::Advance(50);
    GKServiceSounds();
  }
  EXPECT_EQ(GKSoundDeviceMidi::CurrentSong(), 1005);
  EXPECT_GT(Over(200).rmsL, 100);
  GKStopSound(999);
  EXPECT_EQ(GKSoundDeviceMidi::CurrentSong(), 0);
}

TEST_F(MidiDevice, PriorityAndFlagOne) {
  const struct {
    int32_t first, firstPriority, second, secondPriority;
    uint32_t flags;
    int32_t current;
  } cases[] = {
      {1004, 0, 1005, 0, 0, 1005},
      {1004, 0, 1005, 0, GK_SOUND_KEEP_EQUAL, 1005},  // flag 1 protects a non-zero priority only
      {1004, 2, 1005, 2, GK_SOUND_KEEP_EQUAL, 1004},
      {1004, 2, 1005, 1, 0, 1004},
      {1004, 2, 1005, 3, GK_SOUND_KEEP_EQUAL, 1005},
  };
  for (const auto& c : cases) {
    // Stopping the device first keeps one row's song from competing with the next row's first
    // song.
    GKStopSound(999);
    ASSERT_EQ(GKPlaySound(c.first, c.firstPriority, 0, 0, -1, 0), 1);
    // The result is left unchecked because some rows expect the second song to be refused; the
    // current song tells the outcome.
    GKPlaySound(c.second, c.secondPriority, c.flags, 0, -1, 0);
    EXPECT_EQ(GKSoundDeviceMidi::CurrentSong(), c.current);
  }
  GKStopSound(999);
  EXPECT_EQ(GKPlaySound(1100, 0, 0, 0, -1, 0), 0);  // no file
  EXPECT_STREQ(GKGetSoundFileName(999), "MIDI audio device");
}

TEST_F(MidiDevice, TheVolumeCurveOnTheAuxiliaryDevice) {
  // The return value is the level read back before the change, not the one being set.
  EXPECT_EQ(GKSetSoundVolume(999, 50), 100);
  uint32_t v = 0;
  ASSERT_TRUE(pf::aux::GetVolume(0, v));
  // 65535 * 31 / 100 is 20315 in whole numbers, held once in the low word for left and once in the
  // high word for right.
  EXPECT_EQ(v, 20315u | 20315u << 16);  // curve level 20 of 64: 31 %
  // Read back through whole percents: 20315 is 30 %, under step 50's 31 %.
  EXPECT_EQ(GKSetSoundVolume(999, -1), 49);
  EXPECT_EQ(GKSetSoundVolume(999, 0), 49);
  EXPECT_EQ(GKSetSoundVolume(999, GK_MIDI_RESTORE_VOLUME), 5);
  pf::aux::GetVolume(0, v);
  EXPECT_EQ(v, 0xFFFFFFFFu);
  // The balance stays: a left-only level scales the left alone.
  pf::aux::SetVolume(0, 0xFFFF);
  GKSetSoundVolume(999, 50);
  pf::aux::GetVolume(0, v);
  EXPECT_EQ(v, 20315u);
  // The last release puts the first level read back.
  GKFreeSoundDevices();
  pf::aux::GetVolume(0, v);
  EXPECT_EQ(v, 0xFFFFFFFFu);
}

TEST(MidiDeviceBackEnd, NoSoundFontGivesTheDevicesError) {
  GKFreeSoundDevices();
  pf::headless::Reset();
  pf::mci::SetSoundFont("/nonexistent/none.sf2");
  // Cleared so that the code checked below must come from this Create call.
  GKLastError = 0;
  EXPECT_FALSE(GKSoundDeviceMidi::Create(GK_MUSIC_BASE, 999));
  EXPECT_EQ(GKLastError, GK_ERR_SOUND_UNAVAILABLE);
  pf::headless::Desktop d;
  d.audio = false;
  pf::headless::Reset(d);
  EXPECT_FALSE(GKSoundDeviceMidi::Create(GK_MUSIC_BASE, 999));
  EXPECT_EQ(GKLastError, GK_ERR_SOUND_UNAVAILABLE);
  // Puts the default desktop back, so the one without audio does not stay for later tests.
  pf::headless::Reset();
}

}  // namespace
