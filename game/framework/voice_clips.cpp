#include "game/framework/voice_clips.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/core/array.h"
#include "engine/core/directsound.h"
#include "engine/core/format.h"
#include "engine/core/memory.h"
#include "engine/core/soundroute.h"
#include "engine/core/volume.h"
#include "engine/core/wave.h"
#include "game/framework/sound_manager.h"
#include "pf/time.h"

namespace {

struct ClipFormat {
  const char* format;
  int32_t base;
};
constexpr ClipFormat kClips[13] = {
    {"Goal%04d.wav", 0},    {"Help%04d.wav", 0},    {"Hint%04d.wav", 1000}, {"Hint%04d.wav", 2000},
    {"Hint%04d.wav", 3000}, {"Hint%04d.wav", 4000}, {"Hint%04d.wav", 5000}, {"Hint%04d.wav", 6000},
    {"Hint%04d.wav", 7000}, {"Help%04d.wav", 1000}, {"Help%04d.wav", 2000}, {"Help%04d.wav", 3000},
    {"Help%04d.wav", 4000},
};

// How far ahead of the playing position the level is read: the mouth opens
// as the sound reaches the ear.
constexpr int32_t kLookAheadMs = 300;
// An hour of clip at most: a header claiming a tiny rate must not make the
// envelope (one byte per ms) huge.
constexpr uint64_t kMaxEnvelopeMs = 3600u * 1000u;

GKArray<VoiceRequest> gQueue(5);
char gCurrentFile[64] = "";
std::vector<uint8_t> gEnvelope;
uint32_t gClipStart = 0;

// The loudness of one sample frame's channels, 0..255.
uint8_t Loudness(const uint8_t* frame, const GKWaveFormat& f) {
  int32_t peak = 0;
  for (int32_t c = 0; c < f.channels; ++c) {
    int32_t a;
    if (f.bitsPerSample == 8) {
      a = std::abs(static_cast<int32_t>(frame[c]) - 128) * 2;
    } else {
      const int16_t s = static_cast<int16_t>(frame[2 * c] | frame[2 * c + 1] << 8);
      a = std::abs(static_cast<int32_t>(s)) >> 7;
    }
    peak = std::max(peak, a);
  }
  return static_cast<uint8_t>(std::min(peak, 255));
}

// The voice device: an effects device whose every id plays the current clip,
// loaded whole. The loaded sound is unloaded when its voice ends, so the next
// play of any id loads the file that is current then.
class StreamingVoiceDevice : public GKSoundDeviceDirect {
 public:
  StreamingVoiceDevice(int32_t base, int32_t count) : GKSoundDeviceDirect(base, count, false) {}
  const char* GetFileName(int32_t) override { return gCurrentFile; }
};

}  // namespace

int32_t CreateStreamingVoiceDevice(int32_t base, int32_t count) {
  StreamingVoiceDevice* device = new (std::nothrow) StreamingVoiceDevice(base, count);
  if (!device) {
    GKLastError = GK_ERR_NO_MEMORY;
    return 0;
  }
  GKSoundDeviceDirect::CountInstance();
  return 1;
}

const char* VoiceClipFileName(int32_t clip, int32_t number) {
  if (clip < 0 || clip > 12) return nullptr;
  static char name[32];
  std::snprintf(name, sizeof(name), kClips[clip].format,
                static_cast<int>(static_cast<int64_t>(kClips[clip].base) + number));
  return name;
}

// The entry of each millisecond is the peak loudness of the samples of that
// millisecond, not the last raw data byte: a raw byte of a 16-bit clip is half
// a sample (the mouth would flap through silence), and one of an 8-bit clip is
// the waveform, mid-range when quiet.
bool BuildVoiceEnvelope(const char* name) {
  gEnvelope.clear();
  gEnvelope.shrink_to_fit();
  uint8_t* image = GKSound::ReadWave(name, false);
  if (!image) return false;
  const GKWaveFormat f = GKReadWaveFormat(image);
  const uint8_t* data = image + GK_WAVE_HEADER;
  const uint32_t block = f.blockAlign;
  // ReadWave passes only playable PCM (bytes per second not 0); 64-bit, so a
  // long clip does not overflow.
  const uint64_t length = f.bytesPerSecond ? static_cast<uint64_t>(f.dataSize) * 1000u / f.bytesPerSecond : 0;
  if (length == 0 || length > kMaxEnvelopeMs || block == 0 || f.dataSize < block) {
    GKFree(image);
    return false;
  }
  gEnvelope.resize(static_cast<size_t>(length));
  const uint32_t perMs = f.bytesPerSecond / 1000;
  uint8_t previous = Loudness(data, f);
  uint8_t smallest = 255, largest = 0;
  for (uint64_t j = 0; j < length; ++j) {
    uint64_t at = j * f.dataSize / length;
    at -= at % block;
    const uint64_t end = std::min<uint64_t>(at + perMs, f.dataSize);
    uint8_t entry = previous;
    if (perMs > 0) {
      entry = 0;
      for (uint64_t p = at; p + block <= end; p += block) entry = std::max(entry, Loudness(data + p, f));
    }
    gEnvelope[static_cast<size_t>(j)] = entry;
    previous = entry;
    smallest = std::min(smallest, entry);
    largest = std::max(largest, entry);
  }
  for (uint8_t& e : gEnvelope) e = static_cast<uint8_t>((e - smallest) * 256 / (largest - smallest + 1));
  GKFree(image);
  return true;
}

int32_t QueueVoiceClip(int32_t clip, int32_t number, int32_t delayMs) {
  CreateVoiceDevice(GK_VOICE_BASE, 999);
  const char* name = VoiceClipFileName(clip, number);
  if (!name || !GKFileExists(name, false)) return 0;
  if (!gQueue.Append(VoiceRequest{clip, number, delayMs, 0})) return 0;
  if (delayMs == 0 && gQueue.GetSize() == 1) {
    UpdateVoiceQueue();
    return 1;
  }
  return -1;
}

void UpdateVoiceQueue() {
  if (gQueue.GetSize() == 0 || GKIsSoundPlaying(GK_VOICE_BASE)) return;
  VoiceRequest& head = gQueue[0];
  const uint32_t now = pf::TimeMs();
  if (head.startTime == 0) {
    // 0 marks "not yet looked at", so a start time that wraps to 0 becomes 1.
    const uint32_t due = now + static_cast<uint32_t>(std::max<int32_t>(head.delay, 0));
    head.startTime = static_cast<int32_t>(due ? due : 1);
  }
  if (!pf::TimeReached(now, static_cast<uint32_t>(head.startTime))) return;
  StopVoiceClip();
  const char* name = VoiceClipFileName(head.clip, head.number);
  std::snprintf(gCurrentFile, sizeof(gCurrentFile), "%s", name ? name : "");
  gQueue.Remove(0);
  BuildVoiceEnvelope(gCurrentFile);
  GKPlaySound(GK_VOICE_BASE + 1, 0, 0, 0, -1, 0);
  gClipStart = pf::TimeMs();
}

void StopVoiceClip() {
  GKStopSound(GK_VOICE_BASE);
  gEnvelope.clear();
  gEnvelope.shrink_to_fit();
}

void StopVoice() {
  StopVoiceClip();
  gQueue.Clear();
}

int32_t GetVoiceLevel() {
  if (gEnvelope.empty()) return -1;
  const int64_t index = static_cast<int32_t>(pf::TimeMs() + kLookAheadMs - gClipStart);
  if (index < 0 || index >= static_cast<int64_t>(gEnvelope.size())) return -1;
  return gEnvelope[static_cast<size_t>(index)];
}

const char* GetVoiceFileName() { return gCurrentFile; }

const uint8_t* GetVoiceEnvelope(int32_t* lengthMs) {
  if (lengthMs) *lengthMs = static_cast<int32_t>(gEnvelope.size());
  return gEnvelope.empty() ? nullptr : gEnvelope.data();
}

int32_t VoiceQueueLength() { return gQueue.GetSize(); }

bool CreateVoiceDevice(int32_t first, int32_t count) {
  if (GameSoundDevices.directInstances() == 0) return false;
  if (GKSoundRangeTaken(first, count)) return false;
  return GameSoundDevices.createVoice(first, count);
}

void ResetVoice() {
  gQueue.Clear();
  gEnvelope.clear();
  gEnvelope.shrink_to_fit();
  gCurrentFile[0] = 0;
  gClipStart = 0;
}
