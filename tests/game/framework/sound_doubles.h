// Sound device doubles for the manager and voice tests: each records the calls
// it gets and plays a sound until the headless clock passes its length (a
// voice clip's length from its wave file, any other sound kSongMs).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/memory.h"
#include "engine/core/settings.h"
#include "engine/core/soundroute.h"
#include "engine/core/text.h"
#include "engine/core/timer.h"
#include "engine/core/volume.h"
#include "engine/core/wave.h"
#include "game/framework/loop_hooks.h"
#include "game/framework/sound_manager.h"
#include "game/framework/voice_clips.h"
#include "pf/headless.h"
#include "pf/time.h"
#include "tests/support/files/files.h"

namespace sound_doubles {

// Equals 100 of the default 50 ms steps of Frames.
constexpr uint32_t kSongMs = 5000;

// One log for all devices, each entry starting with the device's name, so the order between
// devices can be checked too. The variables are inline because several test files may include this
// header.
inline std::vector<std::string> gLog;
// Which factories fail as on a machine without that back end.
inline bool gNoDirect = false, gNoMidi = false;
// Goes up and down with the life of the direct devices. SetUp does not clear it, so a device left
// undestroyed would be counted in the next test.
inline int gDirectAlive = 0;

class TimedDevice : public GKSoundDevice {
 public:
  TimedDevice(std::string name, int32_t base, int32_t count, bool direct)
      : GKSoundDevice(base, count), name_(std::move(name)), direct_(direct) {
    gDirectAlive += direct_;
  }
  ~TimedDevice() override { gDirectAlive -= direct_; }
  // The device deletes itself, so it must come from new, and the pointer is dead after this call.
  // The entry is logged first because it needs the name.
  void Release() override {
    Log("Release");
    delete this;
  }
  int32_t Play(int32_t id, int32_t, uint32_t, int32_t, int32_t, int32_t) override {
    Log("Play " + std::to_string(id));
    // The base id stands for the whole range and cannot be played. A refused call is still in the
    // log.
    if (id == base_ || paused_) return 0;
    uint32_t length = kSongMs;
    if (const char* file = GetFileName(id); base_ == GK_VOICE_BASE && file) {
      uint8_t* header = GKSound::ReadWave(file, true);
      if (!header) return 0;
      const GKWaveFormat f = GKReadWaveFormat(header);
      GKFree(header);
      // Data bytes over bytes per second: 88200 bytes of 16-bit mono at 22050 Hz give 2000 ms. The
      // product is taken in 64 bits, since 32 would overflow beyond about 4.29 million bytes.
      length = static_cast<uint32_t>(uint64_t{f.dataSize} * 1000 / f.bytesPerSecond);
    }
    // Playing an id again replaces its end time, so the sound starts over instead of being counted
    // twice.
    ends_[id] = pf::TimeMs() + length;
    return GK_VOICE_HANDLE | 1;
  }
  void Stop(int32_t id) override {
    Log("Stop " + std::to_string(id));
    if (id == base_)
      ends_.clear();
    else
      ends_.erase(id);
  }
  int32_t IsPlaying(int32_t id) override {
    // Ended sounds stay in the map and are merely passed over. The base id asks whether any sound
    // of the device still plays.
    for (auto& [sound, end] : ends_)
      if ((id == base_ || id == sound) && !pf::TimeReached(pf::TimeMs(), end)) return 1;
    return 0;
  }
  bool Load(int32_t id) override {
    Log("Load " + std::to_string(id));
    return true;
  }
  int32_t Enable(int32_t state) override {
    Log("Enable " + std::to_string(state));
    return 1;
  }
  int32_t Pause(int32_t state) override {
    // A negative state only asks. Pausing refuses new sounds but leaves the end times of those
    // already playing as they are.
    if (state >= 0) paused_ = state;
    return paused_;
  }
  int32_t SetVolume(int32_t id, int32_t volume) override {
    Log("SetVolume " + std::to_string(id) + " " + std::to_string(volume));
    const int32_t previous = volume_;
    // Only the base id changes the stored volume; for a single sound the call is just logged. The
    // return is the device's volume before the call.
    if (id == base_) volume_ = volume;
    return previous;
  }
  const char* GetFileName(int32_t id) override {
    // The voice device has one current clip, so the id does not matter here. For the others, id 42
    // gives "sx_0042.wav".
    if (base_ == GK_VOICE_BASE) return GetVoiceFileName();
    return GKFormat("sx_%04d.wav", id);
  }
  int32_t Volume() const { return volume_; }
  const std::string& Name() const { return name_; }

 private:
  void Log(const std::string& s) { gLog.push_back(name_ + " " + s); }
  std::string name_;
  bool direct_;
  bool paused_ = false;
  int32_t volume_ = 100;
  std::map<int32_t, uint32_t> ends_;
};

// Makes the device unless the range is taken (error 13).
inline int32_t Make(const char* name, int32_t base, int32_t count, bool direct) {
  if (GKSoundRangeTaken(base, count)) return 0;
  gLog.push_back(std::string("create ") + name);
  // The pointer is not kept here: DeviceFor finds the device again through the engine's list, and
  // Release deletes it.
  new TimedDevice(name, base, count, direct);
  return 1;
}

inline int32_t Missing() {
  GKLastError = GK_ERR_SOUND_UNAVAILABLE;
  return 0;
}

// The direct and stream devices fail together through gNoDirect, while wave and voice ignore both
// flags. A fixture that wants the engine's own devices resets the factories after
// SoundTest::SetUp.
inline void InstallDoubles() {
  GameSoundDevices.createDirect = [](int32_t b, int32_t c) {
    return gNoDirect ? Missing() : Make("direct", b, c, true);
  };
  GameSoundDevices.setPrimaryFormat = [](int32_t ch, int32_t rate, int32_t bits) {
    gLog.push_back("format " + std::to_string(ch) + " " + std::to_string(rate) + " " + std::to_string(bits));
  };
  GameSoundDevices.createWave = [](int32_t b, int32_t c) { return Make("wave", b, c, false); };
  GameSoundDevices.createMidi = [](int32_t b, int32_t c) { return gNoMidi ? Missing() : Make("midi", b, c, false); };
  GameSoundDevices.createDirectStream = [](int32_t b, int32_t c) {
    return gNoDirect ? Missing() : Make("stream", b, c, true);
  };
  GameSoundDevices.directInstances = [] { return gDirectAlive; };
  GameSoundDevices.createVoice = [](int32_t b, int32_t c) { return Make("voice", b, c, true); };
}

inline TimedDevice* DeviceFor(int32_t id) {
  // The cast yields null when the owner is one of the engine's own devices, so NameFor says "none"
  // for that as well as for an id without an owner.
  for (GKSoundDevice* d = GKFirstSoundDevice(); d; d = d->GetNext())
    if (d->Owns(id)) return dynamic_cast<TimedDevice*>(d);
  return nullptr;
}
inline std::string NameFor(int32_t id) {
  TimedDevice* d = DeviceFor(id);
  return d ? d->Name() : "none";
}

// A mono wave file of 16-bit samples.
inline files_fixture::Bytes Wave16(const std::vector<int16_t>& samples, uint32_t rate = 22050) {
  files_fixture::Bytes bytes;
  for (int16_t s : samples) {
    // Low byte first, as wave files store samples: -2 becomes FE FF.
    bytes.push_back(static_cast<uint8_t>(s & 0xFF));
    bytes.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
  }
  return files_fixture::Wave({1, rate, 16}, bytes);
}

// A clip of stretches, each {ms, amplitude}: a 441 Hz square wave of that
// amplitude (0: silence).
inline std::vector<int16_t> Stretches(const std::vector<std::pair<int, int>>& parts, uint32_t rate = 22050) {
  std::vector<int16_t> s;
  // The sign flips every 25 samples, so a period is 50 samples: 441 Hz at 22050, another pitch at
  // other rates. 500 ms makes 11025 samples. The 32-bit product limits one stretch to about 194
  // seconds at that rate.
  for (auto [ms, amplitude] : parts)
    for (uint32_t i = 0; i < static_cast<uint32_t>(ms) * rate / 1000; ++i)
      s.push_back(static_cast<int16_t>((i / 25) % 2 ? amplitude : -amplitude));
  return s;
}

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::headless::Reset();
    GKResetSettings();
    GKResetGameClock();
    GKUnloadAllTexts();
    GKRemoveAllVolumes();
    ResetVoice();
    GameSound.Reset();
    ResetSoundDeviceFactories();
    ResetGameSoundState();
    ResetLoopHooks();
    gLog.clear();
    gNoDirect = gNoMidi = false;
    InstallDoubles();
  }
  void TearDown() override {
    // The devices go first, while the manager, the factories and the voice state they may refer to
    // are still in place.
    GKFreeSoundDevices();
    GameSound.Reset();
    ResetSoundDeviceFactories();
    ResetVoice();
    GKUnloadAllTexts();
    GKRemoveAllVolumes();
  }
  static void Write(const std::string& name, const files_fixture::Bytes& bytes) {
    // ASSERT needs a function returning void, and on failure it leaves only this helper; the
    // calling test goes on.
    ASSERT_TRUE(files_fixture::WriteFile("C:\\" + name, bytes));
  }
  static void WriteText(const std::string& name, const std::string& text) {
    ASSERT_TRUE(files_fixture::WriteFile("C:\\" + name, text));
  }
  // Frames of ms each, with the program loop's sound steps.
  static void Frames(int n, uint32_t ms = 50) {
    for (int i = 0; i < n; ++i) {
      pf::headless::Advance(ms);
      // The queue runs before the manager, in the order of the screens' loop; the dialog loop has
      // them the other way round.
      UpdateVoiceQueue();
      GameSound.Update();
    }
  }
};

}  // namespace sound_doubles
