// The data set's sounds, music and voice clips as the game's sound manager
// and voice queue read them: every effect id the game plays is there, every
// track of the lists has its files, every clip gives an envelope.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/file.h"
#include "engine/core/memory.h"
#include "engine/core/soundroute.h"
#include "engine/core/text.h"
#include "engine/core/volume.h"
#include "engine/core/wave.h"
#include "game/framework/sound_manager.h"
#include "game/framework/voice_clips.h"
#include "tests/game/framework/sound_doubles.h"
#include "tests/tools/dataset_support.h"

namespace {

using namespace dataset_test;

class DataSetSounds : public ::testing::Test {
 protected:
  void SetUp() override {
    UseDataSet();
    GKResetSettings();
    GameSound.Reset();
    ResetVoice();
    sound_doubles::gLog.clear();
    sound_doubles::gNoDirect = sound_doubles::gNoMidi = false;
    sound_doubles::InstallDoubles();
  }
  void TearDown() override {
    GameSound.Shutdown();
    GameSound.Reset();
    ResetSoundDeviceFactories();
    ResetVoice();
    GKUnloadAllTexts();
    GKRemoveAllVolumes();
  }
  static GKWaveFormat Header(const std::string& name, std::string* magic = nullptr) {
    GKWaveFormat f;
    uint8_t* h = GKSound::ReadWave(name.c_str(), true);
    if (!h) return f;
    f = GKReadWaveFormat(h);
    if (magic) magic->assign(reinterpret_cast<const char*>(h), 4);
    GKFree(h);
    return f;
  }
};

// The ids the editing, the run of a machine, the part behaviours, the
// two-player turns and the controls play, and the manager's preloads.
TEST_F(DataSetSounds, EveryEffectTheGamePlaysIsMade) {
  GameSound.Init();  // adds Sounds.gkv
  std::vector<int32_t> ids(GameSoundPreloads, GameSoundPreloads + 21);
  for (int32_t id : {3019, 3021, 3063, 3070, 3136, 3137, 3139, 3200, 3237}) ids.push_back(id);
  for (int32_t k = 0; k < 10; ++k) ids.push_back(3054 + 100 * k);
  // The preferences' slide, and every sound its list offers ("Sounds.gkt", up
  // to its '#' line).
  ids.push_back(3930);
  ASSERT_TRUE(GKAddVolume("Preferences.gkv", 1));
  ASSERT_NE(GKLoadText(14000, "Sounds.gkt", 0), nullptr);
  size_t listed = 0;
  for (int32_t i = 0; i < GKGetTextCount(14000); ++i) {
    const char* line = GKGetText(14000 + i);
    if (!line || line[0] == '#') break;
    ids.push_back(std::atoi(line));
    ++listed;
  }
  GKUnloadText(14000);
  EXPECT_GT(listed, 10u);
  for (int32_t id : ids) {
    SCOPED_TRACE(id);
    char name[16];
    std::snprintf(name, sizeof(name), "sx_%04d.wav", id);
    uint8_t* image = GKSound::ReadWave(name, false);
    ASSERT_NE(image, nullptr);
    const GKWaveFormat f = GKReadWaveFormat(image);
    EXPECT_TRUE(GKIsPlayableFormat(f));
    // Not silence.
    int peak = 0;
    for (uint32_t i = 0; i + 1 < f.dataSize; i += 2)
      peak = std::max(peak, std::abs(static_cast<int16_t>(image[44 + i] | image[45 + i] << 8)));
    EXPECT_GT(peak, 3000);
    GKFree(image);
  }
}

TEST_F(DataSetSounds, EveryTrackOfTheListsHasItsFiles) {
  GameSound.Init();
  ASSERT_EQ(GameSound.GetMusicMode(), GK_MUSIC_DIGITAL);
  for (int32_t mode : {GK_MUSIC_MIDI, GK_MUSIC_DIGITAL}) {
    SCOPED_TRACE(mode);
    GameSound.SetMusicMode(mode);
    const GKArray<MusicTrack>& list = GameSound.Tracks(mode);
    ASSERT_GT(GameSound.CountTracks(), 0);
    for (int32_t i = 0; i < list.GetSize(); ++i) {
      const MusicTrack& t = list[i];
      SCOPED_TRACE(t.id);
      ASSERT_NE(GameSound.PlayMusic(t.id), 0) << "the entry does not lead to a track";
      const int32_t played = GameSound.GetCurrentTrack();
      EXPECT_NE(GameSound.FindTrackText(played)[0], '@');
      char name[16];
      std::snprintf(name, sizeof(name), mode == GK_MUSIC_MIDI ? "sx_%04d.mid" : "sx_%04d.wav", played);
      if (mode == GK_MUSIC_MIDI) {
        // The sequencer takes a path found on the search path.
        EXPECT_NE(GKFindFile(name), nullptr);
      } else {
        std::string magic;
        const GKWaveFormat f = Header(name, &magic);
        EXPECT_EQ(magic, "GKW1");
        EXPECT_TRUE(GKIsPlayableFormat(f));
        EXPECT_GT(f.dataSize / f.bytesPerSecond, 10u) << "seconds of music";
      }
    }
  }
  // The playfields' default track and the menu's are in the lists.
  EXPECT_NE(GameSound.FindTrackText(1000), nullptr);
  EXPECT_NE(GameSound.FindTrackText(1012), nullptr);
}

// Each MIDI track through the engine's MIDI device: FluidSynth renders it into
// the headless mixer in virtual time, and it is heard.
TEST_F(DataSetSounds, EveryMidiTrackIsHeardThroughTheSequencer) {
  ResetSoundDeviceFactories();
  GKSetSettingInt(nullptr, "DirectSound", 0);
  GameSound.Init();
  ASSERT_EQ(GameSound.GetMusicMode(), GK_MUSIC_MIDI);
  ASSERT_NE(GKFindSoundDevice(999), nullptr) << "no sequencer (SoundFont missing?)";
  const GKArray<MusicTrack>& list = GameSound.Tracks(GK_MUSIC_MIDI);
  int heard = 0;
  for (int32_t i = 0; i < list.GetSize(); ++i) {
    if (list[i].alias) continue;
    SCOPED_TRACE(list[i].id);
    ASSERT_EQ(GameSound.PlayMusic(list[i].id), list[i].id);
    const uint64_t from = pf::headless::AudioFrame();
    for (int f = 0; f < 40; ++f) {
      pf::headless::Advance(50);
      GameSound.Update();
      GKServiceSounds();
    }
    const pf::headless::AudioLevel level = pf::headless::MeasureAudio(from, pf::headless::AudioFrame());
    EXPECT_GT(level.rmsL, 300);
    heard += level.rmsL > 300;
    GameSound.PlayMusic(0);
  }
  EXPECT_GE(heard, 4);
}

TEST_F(DataSetSounds, EveryVoiceClipGivesAnEnvelope) {
  int clips = 0;
  for (const Entry& e : Manifest()) {
    if (e.name.size() != 12 || e.name.compare(8, 4, ".wav") ||
        (e.name.rfind("Goal", 0) != 0 && e.name.rfind("Help", 0) != 0))
      continue;
    SCOPED_TRACE(e.name);
    ASSERT_EQ(e.volume, "Voice.gkv");
    ++clips;
    GKAddVolume("Voice.gkv", 0);
    ASSERT_TRUE(BuildVoiceEnvelope(e.name.c_str()));
    int32_t length = 0;
    ASSERT_NE(GetVoiceEnvelope(&length), nullptr);
    EXPECT_GT(length, 500);
  }
  EXPECT_GE(clips, 10);
}

}  // namespace
