// The game's sound set-up and music over device doubles: which device takes
// which range as settings and back ends allow, the track lists with their
// aliases, mode switches, ducking under the voice and an ended track restarted.
#include "game/framework/sound_manager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/interface/button.h"
#include "tests/game/framework/sound_doubles.h"

namespace {

using namespace sound_doubles;

bool Logged(const std::string& s) { return std::find(gLog.begin(), gLog.end(), s) != gLog.end(); }

class GameSoundManagerTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    WriteText("MidiMusic.gkt", "1000 Menu\r\n1001 @1000\r\n1002 Fanfare\r\n1003 @1002\r\n");
    WriteText("DigitalMusic.gkt", "1000 Menu\r\n1012 Atelier\r\n1013 @1012\r\n");
    WriteText("noMusic.gkt", "");
  }
};

TEST_F(GameSoundManagerTest, DevicesFollowTheSettingsAndTheBackEnds) {
  const struct {
    const char* what;
    int directSetting;
    bool noDirect;
    const char* effects;
    int32_t mode;
    const char* music;
    bool digitalList;
  } cases[] = {
      {"DirectSound", 1, false, "direct", GK_MUSIC_DIGITAL, "stream", true},
      {"the setting off", 0, false, "wave", GK_MUSIC_MIDI, "midi", false},
      {"no audio device", 1, true, "wave", GK_MUSIC_MIDI, "midi", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GKFreeSoundDevices();
    GameSound.Reset();
    GKUnloadAllTexts();
    gNoDirect = c.noDirect;
    GKSetSettingInt(nullptr, "DirectSound", c.directSetting);
    GameSound.Init();
    EXPECT_EQ(NameFor(3000), c.effects);
    EXPECT_EQ(NameFor(3999), c.effects);
    EXPECT_EQ(GameSound.GetMusicMode(), c.mode);
    EXPECT_EQ(NameFor(999), c.music);
    EXPECT_EQ(GameSound.Tracks(GK_MUSIC_DIGITAL).GetSize(), c.digitalList ? 3 : 0);
    EXPECT_EQ(GameSound.Tracks(GK_MUSIC_MIDI).GetSize(), 4);
    EXPECT_EQ(GKDefaultEventSounds[1], 3910);
    EXPECT_EQ(GKDefaultEventSounds[2], 3911);
  }
}

TEST_F(GameSoundManagerTest, InitPreloadsTheEffectsAndRunsOnce) {
  GKSetSettingInt(nullptr, "SetSoundFormat", 1);
  GameSound.Init();
  EXPECT_TRUE(Logged("format 2 22050 16"));
  std::vector<std::string> loads;
  for (const std::string& s : gLog)
    if (s.rfind("direct Load ", 0) == 0) loads.push_back(s.substr(12));
  std::vector<std::string> expected;
  for (int32_t id : GameSoundPreloads) expected.push_back(std::to_string(id));
  EXPECT_EQ(loads, expected);
  // The program loops reach the sound work once Init ran.
  EXPECT_EQ(ProgramLoopHooks.updateVoiceQueue, &UpdateVoiceQueue);
  EXPECT_EQ(ProgramLoopHooks.serviceSounds, &GKServiceSounds);
  gLog.clear();
  GameSound.Init();  // a device owns 999 now
  EXPECT_TRUE(gLog.empty());
}

TEST_F(GameSoundManagerTest, NoSoundsAtAllLeavesEveryChannelSilent) {
  GKSetSettingInt(nullptr, "InitSounds", 0);
  GameSound.Init();
  EXPECT_EQ(GKFirstSoundDevice(), nullptr);
  EXPECT_EQ(GameSound.GetMusicMode(), GK_MUSIC_NONE);
  EXPECT_EQ(GameSound.PlayMusic(1000), 0);
  EXPECT_EQ(GKPlaySound(3910), 0);
}

TEST_F(GameSoundManagerTest, NoSoundFontLeavesTheMidiChannelSilent) {
  gNoMidi = true;
  GKSetSettingInt(nullptr, "DirectSound", 0);
  GameSound.Init();
  // The mode stays MIDI with no device behind it: music is silent, effects play.
  EXPECT_EQ(GameSound.GetMusicMode(), GK_MUSIC_MIDI);
  EXPECT_EQ(NameFor(999), "none");
  EXPECT_EQ(GameSound.PlayMusic(1002), 0);
  EXPECT_EQ(GameSound.GetCurrentTrack(), 1002);
  Frames(3);
  EXPECT_NE(GKPlaySound(3910), 0);
}

TEST_F(GameSoundManagerTest, AliasesResolveAndCyclesEnd) {
  GKSetSettingInt(nullptr, "DirectSound", 0);
  WriteText("MidiMusic.gkt", "1000 Menu\r\n1003 @1002\r\n1002 Fanfare\r\n1004 @1005\r\n1005 @1004\r\n1006\r\n");
  GameSound.Init();
  EXPECT_EQ(GameSound.CountTracks(), 3);
  EXPECT_STREQ(GameSound.FindTrackText(1003), "@1002");
  EXPECT_STREQ(GameSound.FindTrackText(1006), "");  // a line shorter than the id's field
  EXPECT_EQ(GameSound.FindTrackText(1999), nullptr);

  EXPECT_EQ(GameSound.PlayMusic(1003), 1002);
  EXPECT_EQ(GameSound.GetCurrentTrack(), 1002);
  EXPECT_TRUE(Logged("midi Play 1002"));
  // A cycle and an unknown id change nothing.
  EXPECT_EQ(GameSound.PlayMusic(1004), 1002);
  EXPECT_EQ(GameSound.PlayMusic(1500), 1002);
  EXPECT_EQ(GameSound.GetCurrentTrack(), 1002);
  // The playing track is not started again.
  gLog.clear();
  EXPECT_EQ(GameSound.PlayMusic(1002), 1002);
  EXPECT_TRUE(gLog.empty());
  // Track 0 stops the music.
  EXPECT_EQ(GameSound.PlayMusic(0), 0);
  EXPECT_EQ(GameSound.GetCurrentTrack(), 0);
  EXPECT_FALSE(GKIsSoundPlaying(1002));
}

// A list longer than the 100 ids between two modes' tables keeps every line,
// and the next mode's list keeps its own.
TEST_F(GameSoundManagerTest, ALongListKeepsToItsOwnTable) {
  std::string text;
  for (int i = 0; i < 120; ++i) text += std::to_string(1000 + i) + " T" + std::to_string(i) + "\r\n";
  WriteText("noMusic.gkt", text);
  GameSound.Init();
  EXPECT_EQ(GameSound.Tracks(GK_MUSIC_NONE).GetSize(), 120);
  EXPECT_STREQ(GameSound.Tracks(GK_MUSIC_NONE)[119].text, "T119");
  EXPECT_EQ(GameSound.Tracks(GK_MUSIC_MIDI).GetSize(), 4);
  EXPECT_STREQ(GameSound.FindTrackText(1012), "Atelier");
}

TEST_F(GameSoundManagerTest, SwitchingModeRestartsTheTrackOnTheNewDevice) {
  GameSound.Init();
  ASSERT_EQ(GameSound.PlayMusic(1000), 1000);
  EXPECT_EQ(NameFor(999), "stream");
  gLog.clear();
  EXPECT_EQ(GameSound.SetMusicMode(GK_MUSIC_MIDI), GK_MUSIC_DIGITAL);
  EXPECT_TRUE(Logged("stream Release"));
  EXPECT_TRUE(Logged("midi Play 1000"));
  EXPECT_TRUE(GKIsSoundPlaying(1000));
  // CD audio has no device; an unknown mode is none.
  EXPECT_EQ(GameSound.SetMusicMode(GK_MUSIC_REDBOOK), GK_MUSIC_MIDI);
  EXPECT_EQ(NameFor(999), "none");
  GameSound.SetMusicMode(7);
  EXPECT_EQ(GameSound.GetMusicMode(), GK_MUSIC_NONE);
}

TEST_F(GameSoundManagerTest, DigitalWithoutDirectSoundBecomesNone) {
  GKSetSettingInt(nullptr, "DirectSound", 0);
  GameSound.Init();
  EXPECT_EQ(GameSound.SetMusicMode(GK_MUSIC_DIGITAL), GK_MUSIC_MIDI);
  EXPECT_EQ(GameSound.GetMusicMode(), GK_MUSIC_NONE);
  EXPECT_EQ(NameFor(999), "none");
}

TEST_F(GameSoundManagerTest, AnEndedTrackStartsAgainAtTheProfileVolume) {
  GameSound.Init();
  GameSoundStateHooks.profileMusicVolume = [] { return 70; };
  ASSERT_EQ(GameSound.PlayMusic(1012), 1012);
  Frames(kSongMs / 50 - 2);
  EXPECT_EQ(DeviceFor(999)->Volume(), 100);
  gLog.clear();
  Frames(4);
  EXPECT_TRUE(Logged("stream Play 1012"));
  EXPECT_EQ(GameSound.GetMusicVolume(), 70);
  EXPECT_EQ(DeviceFor(999)->Volume(), 70);
  // Paused music and game mode 10 are left alone.
  GameSound.PlayMusic(0);
  GameSound.PlayMusic(1012);
  GKPauseSound(999, 1);
  Frames(kSongMs / 50 + 2);
  EXPECT_FALSE(GKIsSoundPlaying(1012));
  GKPauseSound(999, 0);
  GameSoundStateHooks.gameMode = [] { return 10; };
  Frames(2);
  EXPECT_FALSE(GKIsSoundPlaying(1012));
  GameSoundStateHooks.gameMode = [] { return 0; };
  Frames(1);
  EXPECT_TRUE(GKIsSoundPlaying(1012));
}

TEST_F(GameSoundManagerTest, MusicStartedBySoundIdIsNotStoppedWithoutATrack) {
  GameSound.Init();
  GKPlaySound(1000, 0, GK_SOUND_LOOP, 0, 65, 0);  // the intro's music
  Frames(3);
  EXPECT_TRUE(GKIsSoundPlaying(1000));
}

TEST_F(GameSoundManagerTest, ShutdownFreesDevicesAndLists) {
  GameSound.Init();
  GameSound.Shutdown();
  EXPECT_EQ(GKFirstSoundDevice(), nullptr);
  EXPECT_EQ(GameSound.Tracks(GK_MUSIC_MIDI).GetSize(), 0);
  EXPECT_EQ(GKFindText(GK_TRACK_LIST_ID + 100), nullptr);
}

// The music ducks to 50 while a clip plays and comes back 1000 ms after it;
// at volume 50 or below it stays.
TEST_F(GameSoundManagerTest, MusicDucksUnderTheVoice) {
  Write("Goal0001.wav", Wave16(Stretches({{2000, 12000}})));
  GameSound.Init();
  GameSound.PlayMusic(1000);
  ASSERT_EQ(QueueVoiceClip(0, 1, 0), 1);
  Frames(1);
  EXPECT_TRUE(GameSound.IsDucked());
  EXPECT_EQ(DeviceFor(999)->Volume(), 50);
  // 2000 ms of clip; the level ends 300 ms early, the music comes back 1000 ms later.
  Frames(2000 / 50 - 300 / 50 - 2);
  EXPECT_EQ(DeviceFor(999)->Volume(), 50);
  Frames(1000 / 50 + 2);
  EXPECT_FALSE(GameSound.IsDucked());
  EXPECT_EQ(DeviceFor(999)->Volume(), 100);

  GameSound.SetMusicVolume(40);
  ASSERT_EQ(QueueVoiceClip(0, 1, 0), 1);
  Frames(5);
  EXPECT_FALSE(GameSound.IsDucked());
  EXPECT_EQ(DeviceFor(999)->Volume(), 40);
}

}  // namespace
