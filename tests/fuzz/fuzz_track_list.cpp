// Music track lists: any text read as the MIDI list gives entries whose
// aliases the manager follows to an end, cycles included.
#include "engine/core/format.h"
#include "engine/core/settings.h"
#include "engine/core/text.h"
#include "game/framework/sound_manager.h"
#include "tests/fuzz/fuzz_files.h"

namespace {
int32_t NoDevice(int32_t, int32_t) {
  GKLastError = GK_ERR_SOUND_UNAVAILABLE;
  return 0;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_files::Start();
  // No sound back end: the lists load, nothing plays.
  GameSoundDevices.createDirect = NoDevice;
  GameSoundDevices.createWave = NoDevice;
  GameSoundDevices.createMidi = NoDevice;
  GameSoundDevices.createDirectStream = NoDevice;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_files::Put("MidiMusic.gkt", data, size);
  GKResetSettings();
  GameSound.Init();
  fuzz_files::Require(GameSound.GetMusicMode() == GK_MUSIC_MIDI);
  const GKArray<MusicTrack>& list = GameSound.Tracks(GK_MUSIC_MIDI);
  for (int32_t i = 0; i < list.GetSize() && i < 200; ++i) {
    GameSound.PlayMusic(list[i].id);
    const char* text = GameSound.FindTrackText(list[i].id);
    fuzz_files::Require(text != nullptr);
  }
  fuzz_files::Require(GameSound.CountTracks() <= list.GetSize());
  GameSound.Shutdown();
  GameSound.Reset();
  GKUnloadAllTexts();
  return 0;
}
