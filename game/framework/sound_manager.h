// The game's sound set-up and music: the effects device (DirectSound, else the
// one-channel wave device) for ids 3000 and up, the music device for 999 and
// up chosen by the music mode (1 MIDI, 2 digital music streamed through
// DirectSound, 3 CD audio, which has no device; 0 none), a track list per mode,
// and per frame the music lowered while the professor speaks and a track that
// has ended started again.
//
// Start-up calls GameSound.Init() (InitGameResources) and GameSound.Shutdown()
// (ShutdownGame); Init installs GameSound.Update(), UpdateVoiceQueue and
// GKServiceSounds in the program loops' hooks. The profile and the game mode
// reach the manager through GameSoundStateHooks.
//
// Where this differs from the plain reading of the design:
// - "DirectSound is on" means the setting asks for it and the DirectSound
//   device was made: without an audio device the effects go to the wave device
//   and the music to MIDI (with no digital list), as with the setting off.
// - Update leaves the music alone while no track is current, so music a
//   screen starts by sound id (the intro's 1000) is not stopped the next frame.
// - A track list is read through its own table, so a list of more than 100
//   lines does not run into the next mode's ids; a line shorter than the
//   five-character id field has an empty entry; an alias cycle is "not found".
// - SetMusicVolume keeps the volume within 0..100.
#pragma once

#include <cstdint>

#include "engine/core/array.h"

class GKCountDownTimer;
class GKText;

struct MusicTrack {
  int32_t id = 0;
  const char* text = nullptr;  // into the loaded list: a name, or "@" and another track id
  int32_t alias = 0;           // the id after the "@"; 0 for a real track
};

constexpr int32_t GK_MUSIC_NONE = 0, GK_MUSIC_MIDI = 1, GK_MUSIC_DIGITAL = 2, GK_MUSIC_REDBOOK = 3;

// The device factories the manager and the voice queue call. Each returns 1
// when the device was made, 0 with GKLastError set (13 range taken, 14 no back
// end, 8 out of memory).
struct SoundDeviceFactories {
  int32_t (*createDirect)(int32_t base, int32_t count);  // DirectSound effects
  void (*setPrimaryFormat)(int32_t channels, int32_t rate, int32_t bits);
  int32_t (*createWave)(int32_t base, int32_t count);          // the one-channel fallback
  int32_t (*createMidi)(int32_t base, int32_t count);          // the sequencer
  int32_t (*createDirectStream)(int32_t base, int32_t count);  // streamed digital music
  int32_t (*directInstances)();                                // DirectSound devices alive
  int32_t (*createVoice)(int32_t base, int32_t count);         // the voice device (counted as DirectSound)
};
extern SoundDeviceFactories GameSoundDevices;
// The engine's own devices (tests put them back after doubles).
void ResetSoundDeviceFactories();

// What the manager reads of modules built later: the game mode (no music work
// in mode 10) and the music volume stored in the profile (-1: no profile).
struct GameSoundState {
  int32_t (*gameMode)();
  int32_t (*profileMusicVolume)();
};
extern GameSoundState GameSoundStateHooks;
void ResetGameSoundState();

class GameSoundManager {
 public:
  GameSoundManager();
  ~GameSoundManager();
  GameSoundManager(const GameSoundManager&) = delete;
  GameSoundManager& operator=(const GameSoundManager&) = delete;

  // Once: does nothing while a device owns sound id 999.
  void Init();
  // Frees every sound device, the four lists and their text tables.
  void Shutdown();
  // Returns the previous mode. Switching while a track plays restarts it on
  // the new device.
  int32_t SetMusicMode(int32_t mode);
  int32_t GetMusicMode() const { return musicMode_; }
  // Stores 0..100 and sets channel 999 to it; returns the previous volume.
  int32_t SetMusicVolume(int32_t volume);
  int32_t GetMusicVolume() const { return musicVolume_; }
  // The playing track id, or 0. Aliases are followed; 0 stops the music; an id
  // not in the current list changes nothing.
  int32_t PlayMusic(int32_t trackId);
  int32_t GetCurrentTrack() const { return currentTrack_; }
  // The entry's text in the current mode's list, or null.
  const char* FindTrackText(int32_t trackId) const;
  // Entries of the current mode's list that are not aliases.
  int32_t CountTracks() const;
  // The list of a mode (0..3), for the preferences screen.
  const GKArray<MusicTrack>& Tracks(int32_t mode) const { return tracks_[mode & 3]; }
  // Per frame: ducking under the voice, an ended track started again.
  void Update();
  bool IsDucked() const { return ducked_; }

  // Tests: as constructed, nothing loaded (devices are not touched).
  void Reset();

 private:
  void LoadTrackList(int32_t mode, const char* file);
  const MusicTrack* Find(int32_t mode, int32_t id) const;

  GKArray<MusicTrack> tracks_[4] = {GKArray<MusicTrack>(4), GKArray<MusicTrack>(4), GKArray<MusicTrack>(4),
                                    GKArray<MusicTrack>(4)};
  int32_t currentTrack_ = 0;
  int32_t musicVolume_ = 100;
  int32_t musicMode_ = GK_MUSIC_NONE;
  bool directSound_ = false;  // the "DirectSound" setting, as Init read it
  bool ducked_ = false;
  GKCountDownTimer* duckTimer_ = nullptr;
  GKText* lists_[4] = {};
};

extern GameSoundManager GameSound;

// The first id of the text table holding a mode's track list.
constexpr int32_t GK_TRACK_LIST_ID = 172000;
// The sounds Init preloads, in order.
extern const int32_t GameSoundPreloads[21];
