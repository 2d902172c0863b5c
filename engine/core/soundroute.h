// Sound routing: the game names sounds by id; each sound device owns the ids
// base to base + count (both included) and the routing calls hand a request to
// the device that owns its id. A voice handle (voice number | GK_VOICE_HANDLE)
// goes to the device that owns the voice.
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t GK_VOICE_HANDLE = 0x8000000;

// Play flags.
constexpr uint32_t GK_SOUND_KEEP_EQUAL = 1;   // do not interrupt a sound of equal priority
constexpr uint32_t GK_SOUND_LOOP = 2;
constexpr uint32_t GK_SOUND_NOT_TWICE = 4;    // refuse when the id is already playing
constexpr uint32_t GK_SOUND_IF_LOADED = 8;    // play only when already loaded

// The id ranges the game's devices take.
constexpr int32_t GK_MUSIC_BASE = 999, GK_EFFECTS_BASE = 3000, GK_VOICE_BASE = 9000;

class GKSoundDevice {
 public:
  // Pushed at the head of the device list; the destructor takes it out.
  GKSoundDevice(int32_t base, int32_t count);
  virtual ~GKSoundDevice();
  GKSoundDevice(const GKSoundDevice&) = delete;
  GKSoundDevice& operator=(const GKSoundDevice&) = delete;

  // Each device deletes itself; the base does nothing.
  virtual void Release() {}
  // A handle, 0 = not played. Volume -1 = the device volume; pan -127..127;
  // frequency 0 = the recorded rate.
  virtual int32_t Play(int32_t id, int32_t priority, uint32_t flags, int32_t pan, int32_t volume, int32_t frequency) {
    return 0;
  }
  // The base id stops every sound of the device.
  virtual void Stop(int32_t id) {}
  virtual void Service() {}
  virtual bool Load(int32_t id) { return false; }
  virtual bool Unload(int32_t id) { return false; }
  virtual int32_t IsPlaying(int32_t id) { return 0; }
  // 0 disable and stop, positive enable, negative query; returns the previous state.
  virtual int32_t Enable(int32_t state) { return 0; }
  // Non-zero pause, 0 resume, -1 query; returns the paused state.
  virtual int32_t Pause(int32_t state) { return 0; }
  virtual int32_t SetVolume(int32_t id, int32_t volume) { return 0; }
  virtual int32_t SetPan(int32_t id, int32_t pan) { return 0; }
  virtual int32_t SetFrequency(int32_t id, int32_t hz) { return 0; }
  virtual int32_t Control(int32_t value) { return 0; }
  // -1 after a load or unload, 0 after servicing; a hook for derived devices.
  virtual void Notify(int32_t reason) {}
  // A static text; the device's name for the base id.
  virtual const char* GetFileName(int32_t id) { return nullptr; }
  // Whether a voice handle names one of this device's voices.
  virtual bool OwnsVoice(int32_t handle) { return false; }

  bool Owns(int32_t id) const { return id >= base_ && static_cast<int64_t>(id) <= static_cast<int64_t>(base_) + count_; }
  int32_t GetBase() const { return base_; }
  int32_t GetCount() const { return count_; }
  GKSoundDevice* GetNext() const { return next_; }

 protected:
  int32_t base_;
  int32_t count_;

 private:
  GKSoundDevice* next_ = nullptr;
};

GKSoundDevice* GKFirstSoundDevice();
// For device factories: whether another device owns base or base + count
// (GKLastError 13 when it does).
bool GKSoundRangeTaken(int32_t base, int32_t count);
// The first device owning the id or voice handle; null and GKLastError 15 for none.
GKSoundDevice* GKFindSoundDevice(int32_t id);

int32_t GKPlaySound(int32_t id, int32_t priority = 0, uint32_t flags = 0, int32_t pan = 0, int32_t volume = -1,
                    int32_t frequency = 0);
// -1: every device, with its base id.
void GKStopSound(int32_t id);
int32_t GKIsSoundPlaying(int32_t id);
void GKServiceSounds();
bool GKLoadSound(int32_t id);
// -1: every device with its base id, and 1.
bool GKUnloadSound(int32_t id);
// -1: every device.
int32_t GKEnableSound(int32_t id, int32_t state);
int32_t GKPauseSound(int32_t id, int32_t state);
int32_t GKSetSoundVolume(int32_t id, int32_t volume);
int32_t GKSetSoundPan(int32_t id, int32_t pan);
int32_t GKSetSoundFrequency(int32_t id, int32_t hz);
int32_t GKControlSound(int32_t id, int32_t value);
void GKNotifySound(int32_t id, int32_t reason);
const char* GKGetSoundFileName(int32_t id);
// Release of every device (shutdown, fatal exit).
void GKFreeSoundDevices();

// A device's default extension: null restores ".wav", a text of fewer than 13
// characters is taken, a longer one refused (GKTrace of the refusal text).
bool GKSetSoundExtension(std::string& extension, const char* text, const char* refusal);
