// The wave device: the fallback effects device without DirectSound. One sound at
// a time through the layer's wave-image voice, from images kept in a cache of 500
// with use counts. All instances share the cache and the channel; game thread only.
#pragma once

#include <cstdint>

#include "engine/core/soundroute.h"

constexpr int GK_WAVE_CACHE = 500;

class GKSoundDeviceWave : public GKSoundDevice {
 public:
  // 13: base or base + count already owned; 8: no memory.
  static bool Create(int32_t base, int32_t count);
  // Null restores ".wav"; 13 characters or more are refused.
  static bool SetDefaultExtension(const char* extension);
  // Cache index of the id or -1: +1 adds a use (loading it when missing), -1 drops
  // one (unloading at none), 0 looks.
  static int16_t FindCached(int32_t id, int delta);
  // Releases a finished sound from the channel (each Play, Service and Stop).
  static void UpdateChannel();
  // For tests: the channel's cache index (-1 idle) and an entry's uses.
  static int16_t ChannelIndex();
  static int32_t CachedUses(int32_t id);

  void Release() override;
  // Flags 4 (not twice) and 8 (only when loaded) act as on the DirectSound device;
  // pan, volume and frequency are ignored.
  int32_t Play(int32_t id, int32_t priority, uint32_t flags, int32_t pan, int32_t volume, int32_t frequency) override;
  void Stop(int32_t id) override;
  void Service() override;
  bool Load(int32_t id) override;
  bool Unload(int32_t id) override;
  int32_t IsPlaying(int32_t id) override;
  int32_t Enable(int32_t state) override;
  int32_t Pause(int32_t state) override;
  const char* GetFileName(int32_t id) override;

 private:
  GKSoundDeviceWave(int32_t base, int32_t count) : GKSoundDevice(base, count) {}
};
