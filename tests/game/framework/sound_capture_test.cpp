// The sound manager and the voice queue on the engine's own devices and the
// headless layer's mixer, frame by frame through the program loop's hooks, read
// back from the capture of what was played.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/directsound.h"
#include "game/framework/program_loop.h"
#include "pf/mci.h"
#include "tests/game/framework/sound_doubles.h"

namespace {

using namespace sound_doubles;

constexpr uint32_t kRate = 44100;  // the capture's

class SoundCapture : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    ResetSoundDeviceFactories();  // the engine's devices, not the doubles
  }
  void TearDown() override {
    GameSound.Shutdown();
    SoundTest::TearDown();
  }
  // The update step of a frame of the screens' loop, which reaches the sound
  // work through the hooks Init installed.
  static void Frame(uint32_t ms = 50) {
    pf::headless::Advance(ms);
    ScreenProgramLoop.Update();
  }
  // RMS of the left side over the last `ms` of the capture.
  static double Rms(uint32_t ms) {
    const uint64_t now = pf::headless::AudioFrame();
    return pf::headless::MeasureAudio(now - ms * kRate / 1000, now).rmsL;
  }
  // A steady tone of `seconds` as the digital track 1000.
  void WriteMusic(int seconds) {
    WriteText("DigitalMusic.gkt", "1000 Essai\r\n");
    std::vector<int16_t> tone(22050 * seconds);
    for (size_t i = 0; i < tone.size(); ++i)
      tone[i] = static_cast<int16_t>(8000 * std::sin(2 * 3.14159265358979 * 441.0 * i / 22050));
    Write("sx_1000.wav", Wave16(tone));
  }
};

// The clip is silent, so the capture holds only the music: it drops by the
// device's attenuation for volume 50 (21 dB) while the voice plays and
// comes back 1000 ms after the level ends.
TEST_F(SoundCapture, TheMusicDucksUnderTheVoiceAndComesBack) {
  WriteMusic(20);
  Write("Goal0001.wav", Wave16(std::vector<int16_t>(22050 * 2, 0)));
  GameSound.Init();
  ASSERT_EQ(GameSound.GetMusicMode(), GK_MUSIC_DIGITAL);
  ASSERT_EQ(GameSound.PlayMusic(1000), 1000);
  for (int i = 0; i < 20; ++i) Frame();
  const double full = Rms(500);
  EXPECT_GT(full, 3000);

  ASSERT_EQ(QueueVoiceClip(0, 1, 0), 1);
  EXPECT_TRUE(GKIsSoundPlaying(GK_VOICE_BASE));
  for (int i = 0; i < 10; ++i) Frame();
  const double ducked = Rms(300);
  EXPECT_NEAR(ducked / full, std::pow(10.0, -21 / 20.0), 0.02);

  // 2000 ms of clip: the level stops 300 ms before its end, the music
  // returns 1000 ms later.
  for (int i = 0; i < (2000 - 300 + 1000) / 50 - 12; ++i) Frame();
  EXPECT_LT(Rms(200) / full, 0.2);
  for (int i = 0; i < 8; ++i) Frame();
  EXPECT_NEAR(Rms(200) / full, 1.0, 0.05);
  EXPECT_TRUE(GKIsSoundPlaying(1000));
}

// The voice device plays the clip loud where it is loud and quiet where it is
// quiet, and the level the mouth follows runs 300 ms ahead of what is heard.
TEST_F(SoundCapture, TheVoiceIsHeardAsTheMouthMoves) {
  Write("Help0001.wav", Wave16(Stretches({{500, 0}, {500, 16000}, {500, 0}, {500, 16000}})));
  GameSound.Init();
  ASSERT_EQ(QueueVoiceClip(1, 1, 0), 1);
  std::vector<int32_t> levels;
  std::vector<double> heard;
  for (int i = 0; i < 40; ++i) {
    levels.push_back(GetVoiceLevel());
    Frame();
    heard.push_back(Rms(50));
  }
  // Frame k is heard over (50k, 50k + 50] ms; the level 300 ms (6 frames)
  // earlier told of it.
  for (int k = 0; k < 40; ++k) {
    SCOPED_TRACE(k);
    const int at = 50 * k;
    const bool loud = (at >= 500 && at < 1000) || at >= 1500;
    if (at % 500 == 450) continue;  // a window that straddles a change
    EXPECT_EQ(heard[k] > 4000, loud) << heard[k];
    if (k >= 6) {
      EXPECT_EQ(levels[k - 6] > 200, loud) << levels[k - 6];
    }
  }
  EXPECT_EQ(levels.back(), -1);
}

// Every id of the voice device plays the current clip: the clip that ended is
// unloaded, so the next one is read from its own file.
TEST_F(SoundCapture, EachClipIsReadFromItsOwnFile) {
  Write("Goal0001.wav", Wave16(Stretches({{400, 0}})));
  Write("Goal0002.wav", Wave16(Stretches({{200, 0}, {400, 16000}})));
  GameSound.Init();
  ASSERT_EQ(QueueVoiceClip(0, 1, 0), 1);
  ASSERT_EQ(QueueVoiceClip(0, 2, 0), 1);  // alone in the queue; waits for the voice
  for (int i = 0; i < 8; ++i) Frame();
  EXPECT_LT(Rms(350), 50);
  EXPECT_STREQ(GetVoiceFileName(), "Goal0001.wav");
  for (int i = 0; i < 8; ++i) Frame();  // the second starts once the first has ended
  EXPECT_STREQ(GetVoiceFileName(), "Goal0002.wav");
  for (int i = 0; i < 2; ++i) Frame();
  EXPECT_GT(Rms(100), 4000);
}

// MIDI music on the sequencer: heard with the SoundFont; without it the device
// is not made (error 14) and the manager's MIDI channel stays silent while the
// effects play on.
TEST_F(SoundCapture, MidiMusicAndTheMissingSoundFont) {
  WriteText("MidiMusic.gkt", "1000 Essai\r\n");
  // A held chord.
  ASSERT_TRUE(files_fixture::WriteFile("C:\\sx_1000.mid",
                                       files_fixture::MidiSong({{0, 2000, 60}, {0, 2000, 64}, {0, 2000, 67}})));
  GKSetSettingInt(nullptr, "DirectSound", 0);
  GameSound.Init();
  ASSERT_NE(GKFindSoundDevice(GK_MUSIC_BASE), nullptr);
  ASSERT_EQ(GameSound.PlayMusic(1000), 1000);
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_GT(Rms(500), 300);
  GameSound.Shutdown();
  GameSound.Reset();

  pf::mci::SetSoundFont("/nonexistent/none.sf2");
  GameSound.Init();
  EXPECT_EQ(GameSound.GetMusicMode(), GK_MUSIC_MIDI);
  EXPECT_EQ(GKFindSoundDevice(GK_MUSIC_BASE), nullptr);
  EXPECT_EQ(GameSound.PlayMusic(1000), 0);
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_NE(GKFindSoundDevice(GK_EFFECTS_BASE), nullptr);
  // What the manager met: the sequencer's probe fails with error 14.
  EXPECT_EQ(GameSoundDevices.createMidi(GK_MUSIC_BASE, 999), 0);
  EXPECT_EQ(GKLastError, GK_ERR_SOUND_UNAVAILABLE);
}

// No audio device at all: the effects fall back to the wave device, the music
// to MIDI, there is no voice device, and the game's frames run on.
TEST_F(SoundCapture, WithoutAnAudioDeviceTheGameRunsOn) {
  pf::headless::Desktop desktop;
  desktop.audio = false;
  pf::headless::Reset(desktop);
  Write("Goal0001.wav", Wave16(Stretches({{300, 0}, {600, 9000}})));
  GameSound.Init();
  EXPECT_EQ(GKSoundDeviceDirect::InstanceCount(), 0);
  GKSoundDevice* effects = GKFindSoundDevice(GK_EFFECTS_BASE);
  ASSERT_NE(effects, nullptr);
  EXPECT_STREQ(effects->GetFileName(GK_EFFECTS_BASE), "WAVE audio device");
  EXPECT_EQ(GameSound.GetMusicMode(), GK_MUSIC_MIDI);
  EXPECT_EQ(GameSound.Tracks(GK_MUSIC_DIGITAL).GetSize(), 0);
  GameSound.PlayMusic(1000);
  GKPlaySound(3910);
  EXPECT_EQ(QueueVoiceClip(0, 1, 0), 1);
  EXPECT_EQ(GKFindSoundDevice(GK_VOICE_BASE), nullptr);
  bool moved = false;
  for (int i = 0; i < 20; ++i) {
    Frame();
    moved = moved || GetVoiceLevel() > 0;
  }
  EXPECT_TRUE(moved);
}

}  // namespace
