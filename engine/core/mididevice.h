// The MIDI device: one song at a time through the layer's sequencer (alias
// "gkMIDIaudio"), the music volume through the first auxiliary device fit for it.
// All instances share one song state; game thread only.
//
// The song's file is handed to the sequencer as a path of its own
// (pf::mci::OpenSequencerFile), never spliced into a command string, so that a
// quote or blank in a folder name cannot change the command.
#pragma once

#include <cstdint>

#include "engine/core/soundroute.h"

constexpr uint32_t GK_MIDI_VOLUME_UNREAD = 123456789;
constexpr int32_t GK_MIDI_RESTORE_VOLUME = -777;

// Level 0 to 64 per volume step 0..100.
extern const uint8_t GKMidiVolumeCurve[101];

class GKSoundDeviceMidi : public GKSoundDevice {
 public:
  // 13: base or base + count already owned; 14: the sequencer's probe failed (no
  // synthesizer, SoundFont or audio device); 8: no memory.
  static bool Create(int32_t base, int32_t count);
  // For tests: the current song (0 none) and the saved auxiliary volume.
  static int32_t CurrentSong();
  static uint32_t SavedVolume();

  void Release() override;
  int32_t Play(int32_t id, int32_t priority, uint32_t flags, int32_t pan, int32_t volume, int32_t frequency) override;
  void Stop(int32_t id) override;
  void Service() override;
  int32_t IsPlaying(int32_t id) override;
  int32_t Enable(int32_t state) override;
  int32_t Pause(int32_t state) override;
  // The volume step (0..100) of the level before the change, -1 without a fitting
  // auxiliary device. -777 puts back the level read first; -1 only reads.
  int32_t SetVolume(int32_t id, int32_t volume) override;
  // "sx_%04d.mid", made a full path when GKFindFile finds it.
  const char* GetFileName(int32_t id) override;

 private:
  GKSoundDeviceMidi(int32_t base, int32_t count) : GKSoundDevice(base, count) {}
  void StopSong();
  bool PlayFromStart();
};
