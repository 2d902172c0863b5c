/*
 * Plays one wave sound at a time from a shared table of loaded images with use counts. Play takes
 * a use of an image and lends it to the single channel; UpdateChannel gives that use back once the
 * computed end time has passed, and FindCached frees an image when its last use goes. The channel,
 * the cache, the extension and the switches live in one state behind W(), which the last Release
 * puts back for the next Create, apart from the extension, which Create resets.
 */
#include "engine/core/wavedevice.h"

#include <cstring>
#include <new>
#include <string>

#include "engine/core/format.h"
#include "engine/core/memory.h"
#include "engine/core/wave.h"
#include "pf/audio.h"
#include "pf/time.h"

namespace {

struct Entry {
  uint8_t* image = nullptr;
  int32_t id = 0;
  uint8_t uses = 0;
};

struct Channel {
  uint8_t* image = nullptr;
  int16_t index = -1;
  uint32_t endTime = 0;
  int32_t priority = 0;
  bool loop = false;
};

struct WaveState {
  int32_t instances = 0;
  Entry cache[GK_WAVE_CACHE];
  Channel channel;
  std::string extension = ".wav";
  bool paused = false;
  bool enabled = true;
  GKSoundDeviceWave* notify = nullptr;  // the device whose Notify follows an update
};

// Created on first use and never deleted, so no destructor of it runs at program exit.
WaveState& W() {
  static WaveState* w = new WaveState();
  return *w;
}

void ReleaseEntry(Entry& e) {
  GKFree(e.image);
  e = Entry{};
}

// Still sounding: looping, or its end lies ahead (wrap-safe, whatever its length).
bool ChannelSounds() {
  const Channel& c = W().channel;
  return c.index >= 0 && (c.loop || static_cast<int32_t>(c.endTime - pf::TimeMs()) > 0);
}

// Stops the player and ends the channel's sound now.
void StopChannel() {
  // Ending the sound means making ChannelSounds false, no loop and no time left, so that
  // UpdateChannel takes its normal path and drops the channel's use.
  Channel& c = W().channel;
  pf::audio::StopWaveImage();
  c.endTime = pf::TimeMs();
  c.loop = false;
  GKSoundDeviceWave::UpdateChannel();
}

}  // namespace

bool GKSoundDeviceWave::Create(int32_t base, int32_t count) {
  if (GKSoundRangeTaken(base, count)) return false;
  WaveState& w = W();
  // The first instance starts with ".wav" again, so an extension set before it does not last.
  if (w.instances == 0) {
    w.channel = Channel{};
    w.extension = ".wav";
  }
  auto* d = new (std::nothrow) GKSoundDeviceWave(base, count);
  if (!d) {
    GKLastError = GK_ERR_NO_MEMORY;
    return false;
  }
  ++w.instances;
  return true;
}

void GKSoundDeviceWave::Release() {
  WaveState& w = W();
  if (--w.instances <= 0) {
    w.instances = 0;
    pf::audio::StopWaveImage();
    pf::audio::StopWaveImage();
    // The channel goes before the entries because its image pointer points into one of them.
    w.channel = Channel{};
    for (Entry& e : w.cache) ReleaseEntry(e);
    w.paused = false;
    w.enabled = true;
  }
  if (w.notify == this) w.notify = nullptr;
  delete this;
}

bool GKSoundDeviceWave::SetDefaultExtension(const char* extension) {
  return GKSetSoundExtension(W().extension, extension, "GKSoundDeviceWave::SetDefaultExtension: passed invalid string");
}

// Id 0 marks a free entry and is refused here. Uses stop counting at 255, the most the field
// holds.
int16_t GKSoundDeviceWave::FindCached(int32_t id, int delta) {
  WaveState& w = W();
  if (id == 0) return -1;
  for (int i = 0; i < GK_WAVE_CACHE; ++i) {
    Entry& e = w.cache[i];
    if (e.id != id) continue;
    if (delta > 0 && e.uses < 255) ++e.uses;
    if (delta < 0 && e.uses > 0 && --e.uses == 0) {
      // The last use is going, so the player must let go of the image before it is freed.
      if (w.channel.index == i) {
        pf::audio::StopWaveImage();
        w.channel = Channel{};
      }
      ReleaseEntry(e);
      return -1;
    }
    return static_cast<int16_t>(i);
  }
  if (delta <= 0) return -1;
  for (int i = 0; i < GK_WAVE_CACHE; ++i) {
    Entry& e = w.cache[i];
    if (e.id) continue;
    // Id 42 with the default extension gives "sx_0042.wav". The id is set only after the read
    // worked, so a failed load leaves the entry free.
    const char* name = GKFormat("sx_%04d%s", id, w.extension.c_str());
    e.image = GKSound::ReadWave(name, false);
    if (!e.image) return -1;
    e.id = id;
    e.uses = 1;
    return static_cast<int16_t>(i);
  }
  return -1;
}

void GKSoundDeviceWave::UpdateChannel() {
  WaveState& w = W();
  Channel& c = w.channel;
  if (c.index >= 0 && !ChannelSounds()) {
    // The channel is cleared before the use is dropped; otherwise FindCached would still see it on
    // this entry and stop the player.
    const int32_t id = w.cache[c.index].id;
    c = Channel{};
    FindCached(id, -1);
  }
  if (w.notify) w.notify->Notify(0);
}

int16_t GKSoundDeviceWave::ChannelIndex() { return W().channel.index; }

int32_t GKSoundDeviceWave::CachedUses(int32_t id) {
  for (const Entry& e : W().cache)
    if (id && e.id == id) return e.uses;
  return 0;
}

int32_t GKSoundDeviceWave::Play(int32_t id, int32_t priority, uint32_t flags, int32_t, int32_t, int32_t) {
  WaveState& w = W();
  w.notify = this;
  UpdateChannel();
  if (id == base_ || w.paused || !w.enabled || !GetFileName(id)) return 0;
  Channel& c = w.channel;
  if (c.index >= 0) {
    // Against a sound of priority 5, a request of 3 is refused and one of 5 takes over, unless
    // GK_SOUND_KEEP_EQUAL is given.
    if (priority < c.priority || (priority == c.priority && (flags & GK_SOUND_KEEP_EQUAL))) return 0;
    if ((flags & GK_SOUND_NOT_TWICE) && w.cache[c.index].id == id) return 0;
  }
  // Checked before StopChannel, so a refusal leaves the current sound playing.
  if ((flags & GK_SOUND_IF_LOADED) && FindCached(id, 0) < 0) return 0;
  if (c.index >= 0) StopChannel();
  const int16_t index = FindCached(id, +1);
  if (index < 0) return 0;
  uint8_t* image = w.cache[index].image;
  // 44100 data bytes at 22050 bytes a second put the end 2000 ms ahead. ReadWave accepts playable
  // formats only, so the divisor is not 0.
  const GKWaveFormat f = GKReadWaveFormat(image);
  c.image = image;
  c.index = index;
  c.priority = priority;
  c.loop = flags & GK_SOUND_LOOP;
  // In 64 bits: a long sound's end must not wrap.
  c.endTime = pf::TimeMs() + static_cast<uint32_t>(static_cast<uint64_t>(f.dataSize) * 1000 / f.bytesPerSecond);
  return pf::audio::PlayWaveImage(image, GK_WAVE_HEADER + f.dataSize, c.loop) ? 1 : 0;
}

void GKSoundDeviceWave::Stop(int32_t id) {
  WaveState& w = W();
  const Channel& c = w.channel;
  if (c.index < 0) return;
  if (id == base_ || w.cache[c.index].id == id) StopChannel();
}

void GKSoundDeviceWave::Service() {
  W().notify = this;
  UpdateChannel();
}

bool GKSoundDeviceWave::Load(int32_t id) { return FindCached(id, +1) >= 0; }

bool GKSoundDeviceWave::Unload(int32_t id) {
  WaveState& w = W();
  if (id == base_) {
    if (w.channel.index >= 0) StopChannel();
    for (Entry& e : w.cache) ReleaseEntry(e);
    return true;
  }
  const int16_t index = FindCached(id, 0);
  if (index < 0) return true;
  // The channel's own use does not count. With 3 uses, one of them playing, 2 are spare: one is
  // dropped and the image stays. With 2, the sound is stopped and the image freed.
  const int spare = w.cache[index].uses - (w.channel.index == index ? 1 : 0);
  if (spare > 1) {
    --w.cache[index].uses;
    return false;
  }
  if (w.channel.index == index) StopChannel();
  // Searched again by id, since StopChannel may already have freed the entry.
  for (Entry& e : w.cache)
    if (e.id == id) ReleaseEntry(e);
  return true;
}

int32_t GKSoundDeviceWave::IsPlaying(int32_t id) {
  const WaveState& w = W();
  // A finished sound stays on the channel until the next update, so the time is checked too.
  return w.channel.index >= 0 && w.cache[w.channel.index].id == id && ChannelSounds() ? 1 : 0;
}

int32_t GKSoundDeviceWave::Enable(int32_t state) {
  WaveState& w = W();
  const int32_t previous = w.enabled ? 1 : 0;
  if (state == 0) {
    if (w.channel.index >= 0) StopChannel();
    w.enabled = false;
  } else if (state > 0) {
    w.enabled = true;
  }
  return previous;
}

// Pausing ends the current sound, and resuming does not restart it. Unlike Enable, this returns
// the new state; -1 only asks.
int32_t GKSoundDeviceWave::Pause(int32_t state) {
  WaveState& w = W();
  if (state == -1) return w.paused ? 1 : 0;
  const bool now = state != 0;
  if (now && !w.paused && w.channel.index >= 0) StopChannel();
  w.paused = now;
  return w.paused ? 1 : 0;
}

const char* GKSoundDeviceWave::GetFileName(int32_t id) {
  // Shared by all instances: the returned text lasts until the next call that builds a name.
  static std::string name;
  if (id == base_) return "WAVE audio device";
  name = GKFormat("sx_%04d%s", id, W().extension.c_str());
  return name.c_str();
}
