// DirectSound devices: effects (GKSoundDeviceDirect), the streaming music device
// (GKSoundDeviceDirectStream, directstream.cpp) and the game's voice device (a
// GKSoundDeviceDirect of the game's). All share one back end: the layer's sound
// device, 16 voices, a table of 500 loaded sounds, one device lock and a 50 ms
// periodic timer that keeps the streaming voices fed from its own thread.
//
// Threads and locks. The game thread runs every operation; the timer thread runs
// only the refill of streaming voices (ServiceVoice). Both hold the device lock
// (re-entrant) for anything that touches the voice or loaded tables; the lock
// order is device lock, then the volume lock. Each voice also has a busy byte
// (atomic, 0 free): the game thread takes it with compare-exchange and waits while
// the timer holds it; the timer tries once and skips the voice. The layer's audio
// callback takes neither: it only mixes the buffers, and the timer is killed with
// the device lock not held, so that a running refill can finish.
//
// Where this differs from the DirectSound original:
// - streams are PCM or "GKW1" only (no format converter here): other wave formats
//   make Play return 0; a buffer is never lost, so ServiceVoice (v, 1) does nothing;
// - a stream's ring gets silence wherever the file gives less than asked (never
//   stale bytes), a loop's data size read again is never more than the file holds,
//   and a stream ends when its last real byte has played (the silence after it does
//   not keep the voice);
// - the timer finds a voice's device among the live DirectSound devices under the
//   device lock and skips a voice no device owns; a device's Release stops its own
//   voices first; the refill's notification goes straight to its device;
// - pausing counts paused devices, not Pause calls, so pausing one device twice
//   cannot put the others to sleep; use counts stop at 255 instead of wrapping;
// - SetPan and SetFrequency with the base id touch the device's own voices only.
//
// Ranges: a device-volume change (SetVolume with the base id) and IsPlaying of the
// base id take the sound ids base + 1 .. base + count, the last id of the range
// included; Stop of the base id takes base .. base + count.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/core/soundroute.h"
#include "engine/core/wave.h"
#include "pf/audio.h"
#include "pf/fs.h"

constexpr int GK_DS_VOICES = 16;
constexpr int GK_DS_LOADED = 500;
constexpr uint32_t GK_STREAM_RING = 88064;
constexpr uint32_t GK_STREAM_READ_BUFFER = 0xAC00;
constexpr uint32_t GK_DS_TIMER_PERIOD = 50;

// Attenuation in dB per volume step 0..100 (the buffer volume is -100 x this).
extern const uint8_t GKDirectAttenuation[101];

class GKSoundDeviceDirect : public GKSoundDevice {
 public:
  // One voice of the shared table.
  struct Voice {
    std::shared_ptr<pf::audio::Buffer> buffer;
    std::unique_ptr<pf::fs::File> streamFile;
    int64_t bytesLeft = 0;
    uint32_t writePos = 0;
    int64_t lastPlay = -1;
    uint32_t bytesPerSecond = 0;
    int64_t loopStart = 0;  // file position of the data size field; 0 = no loop
    int64_t dataStart = 0;  // file position of the first sample (stream)
    uint32_t dataSize = 0;  // PCM bytes of one pass (stream)
    uint16_t bitsPerSample = 0;
    GKImaAdpcm decoder;
    bool compressed = false;
    int16_t loaded = -1;  // loaded-table index; -1 free
    uint8_t streamState = 0;  // 0 effect, 1 streaming, 2 stream finished
    uint8_t silence = 0;
    std::atomic<uint8_t> busy{0};
    int32_t priority = 0;
  };
  struct Loaded {
    std::shared_ptr<pf::audio::Buffer> master;
    int32_t id = 0;  // 0 free
    uint8_t uses = 0;
    uint8_t silence = 0;
    bool stream = false;  // a streaming voice's entry: it never has a master
    uint32_t dataSize = 0;
  };

  // 1 when made. 13: base or base + count already owned; 14: no sound back end
  // (library other than "DSOUND.DLL", or no audio device); 8: no memory.
  static bool Create(int32_t base, int32_t count, const char* library = nullptr, bool streaming = false);
  // 0 keeps the current value; all 0 with nothing set before does nothing.
  static bool SetPrimaryFormat(int channels, int samplesPerSecond, int bits);
  // Null restores ".wav"; 13 characters or more are refused.
  static bool SetDefaultExtension(const char* extension);
  // Program exit: forces the back end down when instances remain.
  static void Shutdown();
  static int32_t InstanceCount();
  // For a device of the game's made without Create (the voice device): counts one
  // more instance, as Create does. Only while the back end is up.
  static void CountInstance();
  // The shared tables (tests).
  static const Voice& GetVoice(int voice);
  static const Loaded& GetLoaded(int index);
  static bool TimerRunning();

  void Release() override;
  int32_t Play(int32_t id, int32_t priority, uint32_t flags, int32_t pan, int32_t volume, int32_t frequency) override;
  void Stop(int32_t id) override;
  void Service() override;
  bool Load(int32_t id) override;
  bool Unload(int32_t id) override;
  int32_t IsPlaying(int32_t id) override;
  int32_t Enable(int32_t state) override;
  int32_t Pause(int32_t state) override;
  int32_t SetVolume(int32_t id, int32_t volume) override;
  int32_t SetPan(int32_t id, int32_t pan) override;
  int32_t SetFrequency(int32_t id, int32_t hz) override;
  const char* GetFileName(int32_t id) override;
  bool OwnsVoice(int32_t handle) override;

  // The refill of a streaming voice (directstream.cpp): reason 2 from the timer,
  // 1 for a lost buffer (never lost on this layer: false). False when the voice's
  // busy byte is held or nothing was done.
  virtual bool ServiceVoice(int voice, int reason);
  // Delivers bytes of PCM from the stream (plain or "GKW1" decoded); what cannot be
  // read is left to the caller. Returns the bytes delivered.
  size_t ReadStream(int voice, uint8_t* output, size_t bytes, pf::fs::File& file, bool compressed);

  // Loaded-table index or -1 (see the devices' notes): +1 adds a use (loading
  // when missing), -1 drops one (unloading at none), 0 looks.
  int16_t FindLoaded(int32_t id, int delta);
  bool LoadBuffer(const char* fileName, std::shared_ptr<pf::audio::Buffer>& out, uint8_t header[GK_WAVE_HEADER]);
  void ReapVoices();

  bool IsStreaming() const { return streaming_; }
  int32_t GetDeviceVolume() const { return deviceVolume_; }

 protected:
  GKSoundDeviceDirect(int32_t base, int32_t count, bool streaming);
  ~GKSoundDeviceDirect() override;

  // Attenuation step for a Play volume (-1 = the device volume).
  int Step(int32_t volume) const;
  // Play's checks after the refusals: the step (-1 when quieter than minStep, or
  // with flag 4 while the id plays).
  int AdmitStep(int32_t id, int32_t volume, uint32_t flags, int minStep) const;
  static pf::audio::WaveFormat PcmOf(const GKWaveFormat& format);
  // The voice for a new sound (stopping the one it takes), or -1.
  int ChooseVoice(int32_t priority, uint32_t flags);
  bool VoicePlays(int32_t id) const;
  // Stops voice v and frees it; dropUse: its sound loses the voice's use.
  void StopVoice(int v, bool dropUse);
  // The refill with the voice's busy byte already held by the caller.
  bool Refill(int voice);

  // The shared back end, for the streaming unit (under the device lock).
  static Voice& MutableVoice(int voice);
  static Loaded& MutableLoaded(int index);
  static pf::audio::Device* SoundDevice();
  static int32_t VoiceSoundId(int voice);
  static void ClearVoiceState(Voice& voice);
  static int32_t PanToBuffer(int32_t pan);
  static bool IsVoiceHandle(int32_t id);

  bool paused_ = false;
  bool enabled_ = true;
  int32_t deviceVolume_ = 100;
  bool streaming_ = false;
};

class GKSoundDeviceDirectStream : public GKSoundDeviceDirect {
 public:
  // The music device takes 999 to 1998.
  static bool Create(int32_t base, int32_t count, const char* library = nullptr);
  int32_t Play(int32_t id, int32_t priority, uint32_t flags, int32_t pan, int32_t volume, int32_t frequency) override;

 protected:
  friend class GKSoundDeviceDirect;
  GKSoundDeviceDirectStream(int32_t base, int32_t count) : GKSoundDeviceDirect(base, count, true) {}
};

// Busy-byte holder: takes the byte for the game thread (waiting while the timer
// holds it) and gives it back.
class GKVoiceBusy {
 public:
  explicit GKVoiceBusy(std::atomic<uint8_t>& busy);
  ~GKVoiceBusy() { busy_.store(0, std::memory_order_release); }
  GKVoiceBusy(const GKVoiceBusy&) = delete;
  GKVoiceBusy& operator=(const GKVoiceBusy&) = delete;

 private:
  std::atomic<uint8_t>& busy_;
};

// The device lock (re-entrant); taken before the volume lock, never after it.
pf::CriticalSection& GKSoundDeviceLock();
