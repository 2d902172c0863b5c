/*
 * Checks that the sound calls reach the right device, using doubles that write each routed call to
 * one shared log. Three devices with separate id ranges register themselves on construction, and
 * the tests compare the log with the calls expected, in order. An id goes to the device whose
 * range holds it, -1 goes to every device, and a voice handle goes to the device that claims it.
 * When no device fits, the log stays empty and GKLastError tells why.
 */
#include "engine/core/soundroute.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/format.h"

namespace {

// A device double that records every call it receives.
class RecordingDevice : public GKSoundDevice {
 public:
  // The base class puts the device in the global list, newest first, and its destruction takes it
  // out again.
  RecordingDevice(const char* name, int32_t base, int32_t count, std::vector<std::string>& log)
      : GKSoundDevice(base, count), name_(name), log_(log) {}
  void Release() override { Log("Release", 0); }
  // Returns a handle made of a high bit and the id modulo 16: 3001 gives 0x8000009. The tests can
  // so tell that the result came from the device.
  int32_t Play(int32_t id, int32_t priority, uint32_t flags, int32_t pan, int32_t volume, int32_t frequency) override {
    Log("Play", id);
    return 0x8000000 | (id % 16);
  }
  void Stop(int32_t id) override { Log("Stop", id); }
  void Service() override { Log("Service", 0); }
  bool Load(int32_t id) override { return Log("Load", id), true; }
  bool Unload(int32_t id) override { return Log("Unload", id), true; }
  int32_t IsPlaying(int32_t id) override { return Log("IsPlaying", id), 1; }
  int32_t Enable(int32_t state) override { return Log("Enable", state), 1; }
  int32_t Pause(int32_t state) override { return Log("Pause", state), state; }
  int32_t SetVolume(int32_t id, int32_t v) override { return Log("SetVolume", id, v), 50; }
  int32_t SetPan(int32_t id, int32_t v) override { return Log("SetPan", id, v), 0; }
  int32_t SetFrequency(int32_t id, int32_t v) override { return Log("SetFrequency", id, v), 0; }
  int32_t Control(int32_t v) override { return Log("Control", v), 9; }
  void Notify(int32_t reason) override { Log("Notify", reason); }
  const char* GetFileName(int32_t id) override { return GKFormat("sx_%04d.wav", id); }
  // The masked handle is 0 to 15 whatever is passed, so voices_ alone decides.
  bool OwnsVoice(int32_t handle) override { return voices_ && (handle & 0xF) < 16; }

  // Public so that a test can switch the claim to voice handles on and off.
  bool voices_ = false;

 private:
  // -999 means that there is no second number, so a call with that very value would be logged
  // without it.
  void Log(const char* op, int32_t a, int32_t b = -999) {
    log_.push_back(name_ + " " + op + " " + std::to_string(a) + (b == -999 ? "" : " " + std::to_string(b)));
  }
  std::string name_;
  std::vector<std::string>& log_;
};

class SoundRouting : public ::testing::Test {
 protected:
  // Declared before the devices, which hold a reference to it: members are destroyed in reverse
  // order, so the log outlives them.
  std::vector<std::string> log;
  // The second number is added to the first and the end is included: 999 to 1998 here, 3000 to
  // 3999 and 9000 to 9999 below. Broadcasts run in the reverse of this order.
  RecordingDevice music{"music", 999, 999, log};
  RecordingDevice effects{"effects", 3000, 999, log};
  RecordingDevice voice{"voice", 9000, 999, log};
};

TEST_F(SoundRouting, IdsGoToTheDeviceOwningThem) {
  // Both ends of a range and the ids just outside: 3999 is still an effect, 4000 belongs to
  // nobody.
  const struct {
    int32_t id;
    const char* device;
  } cases[] = {{3999, "effects"}, {3000, "effects"}, {1998, "music"}, {999, "music"}, {9500, "voice"},
               {2000, nullptr},   {998, nullptr},    {4000, nullptr}, {0, nullptr},   {-5, nullptr}};
  for (const auto& c : cases) {
    log.clear();
    // Cleared so that the check below can't see the error of an earlier row.
    GKLastError = 0;
    GKPlaySound(c.id, 1, GK_SOUND_LOOP, 0, -1, 0);
    if (c.device) {
      // Exactly one entry: no other device was asked to play.
      ASSERT_EQ(log.size(), 1u) << c.id;
      EXPECT_EQ(log[0], std::string(c.device) + " Play " + std::to_string(c.id));
    } else {
      EXPECT_TRUE(log.empty()) << c.id;
      EXPECT_EQ(GKLastError, GK_ERR_NO_SOUND_DEVICE) << c.id;
    }
  }
}

TEST_F(SoundRouting, EveryCallReachesItsDevice) {
  EXPECT_EQ(GKPlaySound(3001), 0x8000000 | (3001 % 16));
  GKStopSound(3001);
  EXPECT_EQ(GKIsSoundPlaying(9001), 1);
  EXPECT_TRUE(GKLoadSound(3002));
  EXPECT_TRUE(GKUnloadSound(3002));
  // Any id of the range names the device; what reaches the device is the state, not the id.
  EXPECT_EQ(GKEnableSound(999, 0), 1);
  EXPECT_EQ(GKPauseSound(3000, 1), 1);
  EXPECT_EQ(GKSetSoundVolume(3000, 75), 50);
  GKSetSoundPan(3003, -127);
  GKSetSoundFrequency(3003, 11025);
  EXPECT_EQ(GKControlSound(1000, 4), 9);
  GKNotifySound(1000, -1);
  EXPECT_STREQ(GKGetSoundFileName(3608), "sx_3608.wav");
  // GetFileName is not in the list because the double doesn't log it.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "effects Play 3001", "effects Stop 3001", "voice IsPlaying 9001", "effects Load 3002",
                     "effects Unload 3002", "music Enable 0", "effects Pause 1", "effects SetVolume 3000 75",
                     "effects SetPan 3003 -127", "effects SetFrequency 3003 11025", "music Control 4",
                     "music Notify -1"}));
  EXPECT_EQ(GKGetSoundFileName(5000), nullptr);
}

// Stop and Unload pass each device its own base id in place of -1, while Pause and Enable pass the
// state.
TEST_F(SoundRouting, BroadcastsReachEveryDeviceOnce) {
  GKStopSound(-1);
  GKUnloadSound(-1);
  GKPauseSound(-1, 1);
  GKEnableSound(-1, 1);
  GKServiceSounds();
  EXPECT_EQ(log, (std::vector<std::string>{
                     "voice Stop 9000", "effects Stop 3000", "music Stop 999", "voice Unload 9000",
                     "effects Unload 3000", "music Unload 999", "voice Pause 1", "effects Pause 1", "music Pause 1",
                     "voice Enable 1", "effects Enable 1", "music Enable 1", "voice Service 0",
                     "effects Service 0", "music Service 0"}));
  log.clear();
  // The double's Release only logs, so the fixture's members are still there to be destroyed at
  // the end of the test.
  GKFreeSoundDevices();
  EXPECT_EQ(log, (std::vector<std::string>{"voice Release 0", "effects Release 0", "music Release 0"}));
}

TEST_F(SoundRouting, VoiceHandlesGoToTheDeviceOwningTheVoice) {
  effects.voices_ = true;
  GKStopSound(0x8000003);
  GKSetSoundVolume(0x8000003, 10);
  // 134217731 is 0x8000003 in decimal: the handle arrives whole, not cut down to voice 3.
  EXPECT_EQ(log, (std::vector<std::string>{"effects Stop 134217731", "effects SetVolume 134217731 10"}));
  effects.voices_ = false;
  log.clear();
  GKLastError = 0;
  GKStopSound(0x8000003);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(GKLastError, GK_ERR_NO_SOUND_DEVICE);
}

TEST_F(SoundRouting, RangesTakenAtEitherEnd) {
  GKLastError = 0;
  EXPECT_TRUE(GKSoundRangeTaken(3999, 100));  // 3000 + 999 is owned
  EXPECT_EQ(GKLastError, GK_ERR_SOUND_RANGE_TAKEN);
  // 2500 + 500 = 3000, the first id of the effects, so the new range overlaps by one.
  EXPECT_TRUE(GKSoundRangeTaken(2500, 500));  // its last id is 3000
  // A count of 0 still covers one id, here the last of the music.
  EXPECT_TRUE(GKSoundRangeTaken(1998, 0));
  EXPECT_FALSE(GKSoundRangeTaken(4000, 999));
  EXPECT_FALSE(GKSoundRangeTaken(2000, 999));
  {
    RecordingDevice extra("extra", 4000, 10, log);
    // The newest device stands at the head of the list.
    EXPECT_EQ(GKFirstSoundDevice(), &extra);
    // 4000 + 10 = 4010 is the last id of the extra device; once it is destroyed the same range is
    // free.
    EXPECT_TRUE(GKSoundRangeTaken(4010, 5));
  }
  EXPECT_EQ(GKFirstSoundDevice(), &voice);  // a destroyed device leaves the list
  EXPECT_FALSE(GKSoundRangeTaken(4010, 5));
}

}  // namespace
