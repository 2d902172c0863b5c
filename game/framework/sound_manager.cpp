/*
 * Runs the game's music and effects on top of the engine's sound devices. Init hooks the work into
 * the program loops, opens the devices and reads one track list per music mode; after that Update
 * does the running work, lowering the music under a voice and restarting the current track when it
 * ends. The music mode selects both the device on the music channel and the list in which
 * PlayMusic looks up ids. Shutdown frees the devices and lists, after which Init can set them up
 * again.
 */
#include "game/framework/sound_manager.h"

#include <cstring>

#include "engine/core/directsound.h"
#include "engine/core/format.h"
#include "engine/core/input.h"
#include "engine/core/mididevice.h"
#include "engine/core/settings.h"
#include "engine/core/soundroute.h"
#include "engine/core/strings.h"
#include "engine/core/text.h"
#include "engine/core/timer.h"
#include "engine/core/volume.h"
#include "engine/core/wavedevice.h"
#include "engine/interface/button.h"
#include "game/framework/loop_hooks.h"
#include "game/framework/voice_clips.h"

namespace {

constexpr SoundDeviceFactories kEngineDevices = {
    .createDirect = [](int32_t base, int32_t count) -> int32_t {
      return GKSoundDeviceDirect::Create(base, count, nullptr, false);
    },
    .setPrimaryFormat = [](int32_t channels, int32_t rate,
                           int32_t bits) { GKSoundDeviceDirect::SetPrimaryFormat(channels, rate, bits); },
    .createWave = [](int32_t base, int32_t count) -> int32_t { return GKSoundDeviceWave::Create(base, count); },
    .createMidi = [](int32_t base, int32_t count) -> int32_t { return GKSoundDeviceMidi::Create(base, count); },
    .createDirectStream = [](int32_t base, int32_t count) -> int32_t {
      return GKSoundDeviceDirectStream::Create(base, count, nullptr);
    },
    .directInstances = [] { return GKSoundDeviceDirect::InstanceCount(); },
    .createVoice = CreateStreamingVoiceDevice,
};

// Mode 0 lets Update do its music work, and the negative volume makes Update keep the manager's
// own setting.
int32_t ModeZero() { return 0; }
int32_t NoProfile() { return -1; }
constexpr GameSoundState kNoState = {.gameMode = ModeZero, .profileMusicVolume = NoProfile};

constexpr int32_t kMusicChannel = GK_MUSIC_BASE;
constexpr int32_t kEffectsChannel = GK_EFFECTS_BASE;
// Music already at or below this level is not ducked, since that would not lower it: 80 drops to
// 50, 40 stays 40.
constexpr int32_t kDuckedVolume = 50;
// Counted from the last Update that wanted the music low, so a short gap between voice clips does
// not make it jump up and down.
constexpr uint32_t kDuckReturnMs = 1000;
// The game mode in which the manager leaves the music alone.
constexpr int32_t kModeNoMusicWork = 10;

// Indexed by music mode, so the order has to match the GK_MUSIC values.
const char* const kListFiles[4] = {"noMusic.gkt", "MidiMusic.gkt", "DigitalMusic.gkt", "RedbookMusic.gkt"};

// The device owning the music channel, found without touching GKLastError.
GKSoundDevice* MusicDevice() {
  for (GKSoundDevice* d = GKFirstSoundDevice(); d; d = d->GetNext())
    if (d->Owns(kMusicChannel)) return d;
  return nullptr;
}

}  // namespace

// Init and SetMusicMode open devices through this table, so a replacement must be in place before
// they run.
SoundDeviceFactories GameSoundDevices = kEngineDevices;
void ResetSoundDeviceFactories() { GameSoundDevices = kEngineDevices; }

GameSoundState GameSoundStateHooks = kNoState;
void ResetGameSoundState() { GameSoundStateHooks = kNoState; }

const int32_t GameSoundPreloads[21] = {3608, 3610, 3611, 3212, 3620, 3211, 3237, 3261, 3306, 3312, 3337,
                                       3805, 3826, 3850, 3869, 3891, 3910, 3911, 3912, 3913, 3064};

GameSoundManager GameSound;

GameSoundManager::GameSoundManager() = default;

GameSoundManager::~GameSoundManager() { delete duckTimer_; }

// Clears only the manager's own state: no device is freed and no text table unloaded here. That is
// Shutdown's work, and it needs the list pointers this drops, so it has to come first.
void GameSoundManager::Reset() {
  for (int32_t m = 0; m < 4; ++m) {
    tracks_[m].Reset();
    lists_[m] = nullptr;
  }
  currentTrack_ = 0;
  musicVolume_ = 100;
  musicMode_ = GK_MUSIC_NONE;
  directSound_ = false;
  ducked_ = false;
  delete duckTimer_;
  duckTimer_ = nullptr;
}

void GameSoundManager::Init() {
  // The program loops reach the sound work through their hooks.
  ProgramLoopHooks.updateGameSound = [] { GameSound.Update(); };
  ProgramLoopHooks.updateVoiceQueue = UpdateVoiceQueue;
  ProgramLoopHooks.serviceSounds = GKServiceSounds;
  // With a device already on the music channel the setup is not repeated, which would append the
  // tracks a second time. The hooks above are set again either way.
  if (MusicDevice()) return;
  GKAddVolume("Music.gkv", 0);
  GKAddVolume("Sounds.gkv", 0);
  GKSetCursor(GK_CURSOR_WAIT, GK_CURSOR_APPLY);
  currentTrack_ = 0;
  musicMode_ = GK_MUSIC_NONE;
  musicVolume_ = 100;
  directSound_ = false;
  if (GKGetSettingInt(nullptr, "InitSounds", 1) != 0) {
    // "DirectSound is on" once the setting asks for it and the device was
    // made: without an audio device the game takes the wave device for the
    // effects and MIDI for the music, as with the setting off.
    if (GKGetSettingInt(nullptr, "DirectSound", 1) != 0) {
      directSound_ = GameSoundDevices.createDirect(kEffectsChannel, 999) != 0;
      if (directSound_ && GKGetSettingInt(nullptr, "SetSoundFormat", 0) != 0)
        GameSoundDevices.setPrimaryFormat(2, 22050, 16);
    }
    // Takes the range only when DirectSound did not.
    GameSoundDevices.createWave(kEffectsChannel, 999);
    // directSound_ must be settled by now, because SetMusicMode refuses the digital mode without
    // it.
    SetMusicMode(directSound_ ? GK_MUSIC_DIGITAL : GK_MUSIC_MIDI);
  }
  for (int32_t m = 0; m < 4; ++m)
    if (m != GK_MUSIC_DIGITAL || directSound_) LoadTrackList(m, kListFiles[m]);
  for (int32_t id : GameSoundPreloads) GKLoadSound(id);
  GKDefaultEventSounds[0] = 0;
  GKDefaultEventSounds[1] = 3910;
  GKDefaultEventSounds[2] = 3911;
  GKDefaultEventSounds[3] = 0;
  GKSetCursor(GK_CURSOR_NONE, GK_CURSOR_APPLY);
}

// Reads the list through its own table, so a list of more than 100 lines does
// not run into the next mode's id range.
void GameSoundManager::LoadTrackList(int32_t mode, const char* file) {
  GKText* table = GKLoadText(GK_TRACK_LIST_ID + 100 * mode, file, 0);
  if (!table) return;
  lists_[mode] = table;
  // Ids are read upwards until one has no string, so a gap in the numbering ends the list.
  for (int32_t id = table->GetFirstId();; ++id) {
    const char* line = table->GetString(id);
    if (!line) break;
    MusicTrack t;
    // For example, "1234 @1300" gives id 1234 and the text "@1300", hence alias 1300.
    t.id = GKAtoi(line);
    // The entry starts at the sixth character; a shorter line has an empty one.
    const size_t length = std::strlen(line);
    // The text points into the table's own line, so a track must not outlive its table.
    t.text = line + (length >= 5 ? 5 : length);
    if (t.text[0] == '@') t.alias = GKAtoi(t.text + 1);
    tracks_[mode].Append(t);
  }
}

void GameSoundManager::Shutdown() {
  GKFreeSoundDevices();
  for (int32_t m = 0; m < 4; ++m) {
    // The tracks go before the table that holds their texts.
    tracks_[m].Reset();
    if (lists_[m]) GKUnloadText(lists_[m]->GetFirstId());
    lists_[m] = nullptr;
  }
  currentTrack_ = 0;
  musicMode_ = GK_MUSIC_NONE;
  ducked_ = false;
}

// Returns the mode before the call. An unknown mode, or digital without DirectSound, ends as
// GK_MUSIC_NONE.
int32_t GameSoundManager::SetMusicMode(int32_t mode) {
  const int32_t previous = musicMode_;
  if (mode == musicMode_) return previous;
  // Asked before the stop below, after which the track would no longer count as playing.
  const int32_t restart = currentTrack_ && GKIsSoundPlaying(currentTrack_) ? currentTrack_ : 0;
  GKStopSound(kMusicChannel);
  // The old device gives up the channel range before the next one is created on it.
  if (GKSoundDevice* d = MusicDevice()) d->Release();
  if (mode == GK_MUSIC_MIDI) {
    GameSoundDevices.createMidi(kMusicChannel, 999);
  } else if (mode == GK_MUSIC_DIGITAL) {
    if (directSound_)
      GameSoundDevices.createDirectStream(kMusicChannel, 999);
    else
      mode = GK_MUSIC_NONE;
  } else if (mode != GK_MUSIC_REDBOOK) {
    mode = GK_MUSIC_NONE;
  }
  if (mode != GK_MUSIC_NONE) {
    GKEnableSound(kMusicChannel, 1);
    GKSetSoundVolume(kMusicChannel, musicVolume_);
    // The channel has just been given the full volume; if a voice is still speaking, the next
    // Update ducks it again.
    ducked_ = false;
    if (restart) GKPlaySound(restart, 0, 0, 0, -1, 0);
  }
  musicMode_ = mode;
  return previous;
}

int32_t GameSoundManager::SetMusicVolume(int32_t volume) {
  const int32_t previous = musicVolume_;
  musicVolume_ = volume < 0 ? 0 : volume > 100 ? 100 : volume;
  GKSetSoundVolume(kMusicChannel, musicVolume_);
  return previous;
}

// The mask keeps the index within the four lists. Of duplicate ids the first wins.
const MusicTrack* GameSoundManager::Find(int32_t mode, int32_t id) const {
  const GKArray<MusicTrack>& list = tracks_[mode & 3];
  for (int32_t i = 0; i < list.GetSize(); ++i)
    if (list[i].id == id) return &list[i];
  return nullptr;
}

// Follows aliases to a real track and makes that one current: if 10 is an alias of 20,
// currentTrack_ becomes 20. An id that leads nowhere leaves the music as it is, while 0 stops it.
// Returns the current track if it is playing, else 0.
int32_t GameSoundManager::PlayMusic(int32_t trackId) {
  if (trackId && trackId == currentTrack_ && GKIsSoundPlaying(trackId)) return trackId;
  int32_t id = trackId;
  bool found = false;
  // A list is data: an alias cycle ends after as many hops as the list has
  // entries and counts as not found.
  for (int32_t hops = 0; id && hops <= tracks_[musicMode_ & 3].GetSize(); ++hops) {
    const MusicTrack* t = Find(musicMode_, id);
    if (!t) break;
    if (!t->alias) {
      found = true;
      break;
    }
    id = t->alias;
  }
  if (found || trackId == 0) {
    if (!found) id = 0;
    currentTrack_ = id;
    // An alias may lead to the track already playing, which then goes on without a restart.
    if (!id || !GKIsSoundPlaying(id)) {
      GKStopSound(kMusicChannel);
      if (id) GKPlaySound(id, 0, 0, 0, -1, 0);
    }
  }
  return currentTrack_ && GKIsSoundPlaying(currentTrack_) ? currentTrack_ : 0;
}

// Aliases are not followed, so an alias entry returns its own text, starting with '@'.
const char* GameSoundManager::FindTrackText(int32_t trackId) const {
  const MusicTrack* t = Find(musicMode_, trackId);
  return t ? t->text : nullptr;
}

int32_t GameSoundManager::CountTracks() const {
  const GKArray<MusicTrack>& list = tracks_[musicMode_ & 3];
  int32_t n = 0;
  for (int32_t i = 0; i < list.GetSize(); ++i) n += list[i].alias == 0;
  return n;
}

void GameSoundManager::Update() {
  if (musicMode_ == GK_MUSIC_NONE || GameSoundStateHooks.gameMode() == kModeNoMusicWork) return;
  if (!duckTimer_) duckTimer_ = new GKCountDownTimer(kDuckReturnMs);
  const bool duck = GetVoiceLevel() >= 0 && musicVolume_ > kDuckedVolume;
  // Ducking takes effect at once; the return waits until the countdown has run out.
  if (duck != ducked_ && (duck || duckTimer_->GetTime(0) == 0)) {
    GKSetSoundVolume(kMusicChannel, duck ? kDuckedVolume : musicVolume_);
    ducked_ = duck;
  }
  if (duck) duckTimer_->SetTime(kDuckReturnMs);
  // No current track: music that a screen started by sound id (the intro's)
  // is left playing rather than stopped every frame.
  if (currentTrack_ == 0 || GKIsSoundPlaying(currentTrack_) || GKPauseSound(kMusicChannel, -1)) return;
  // SetMusicVolume writes straight to the channel, so the profile's volume is not applied while
  // the music is held low.
  if (!ducked_) {
    const int32_t stored = GameSoundStateHooks.profileMusicVolume();
    if (stored >= 0 && stored != musicVolume_) SetMusicVolume(stored);
  }
  PlayMusic(currentTrack_);
}
