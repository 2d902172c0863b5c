// The professor's voice queue and lip sync over device doubles on the headless
// clock: clip names, the order and delays of queued clips, the loudness
// envelope and the level the mouth follows, frame by frame.
#include "game/framework/voice_clips.h"

#include <gtest/gtest.h>

#include "tests/game/framework/sound_doubles.h"

namespace {

using namespace sound_doubles;

class VoiceTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    // Any DirectSound device lets the voice device be made.
    GameSoundDevices.createDirect(GK_EFFECTS_BASE, 999);
  }
  // The times (ms after `from`) at which the voice device started a clip.
  std::vector<uint32_t> starts;
  uint32_t from = 0;
  void FramesNoting(int n) {
    for (int i = 0; i < n; ++i) {
      const size_t before = gLog.size();
      Frames(1);
      for (size_t k = before; k < gLog.size(); ++k)
        if (gLog[k] == "voice Play 9001") starts.push_back(pf::TimeMs() - from);
    }
  }
};

files_fixture::Bytes Wave8(const std::vector<uint8_t>& samples, uint16_t channels = 1, uint32_t rate = 11025) {
  return files_fixture::Wave({channels, rate, 8}, samples);
}

TEST(VoiceClipFileName, FollowsTheClipTable) {
  const struct {
    int32_t clip, number;
    const char* name;
  } cases[] = {{0, 12, "Goal0012.wav"}, {1, 3, "Help0003.wav"},  {2, 5, "Hint1005.wav"}, {8, 0, "Hint7000.wav"},
               {9, 42, "Help1042.wav"}, {12, 3, "Help4003.wav"}, {13, 0, nullptr},       {-1, 0, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clip);
    const char* name = VoiceClipFileName(c.clip, c.number);
    if (c.name)
      EXPECT_STREQ(name, c.name);
    else
      EXPECT_EQ(name, nullptr);
  }
}

TEST_F(VoiceTest, RefusesMissingFilesAndClipsOutsideTheTable) {
  Write("Hint1005.wav", Wave16(Stretches({{200, 9000}})));
  EXPECT_EQ(QueueVoiceClip(2, 6, 0), 0);
  EXPECT_EQ(QueueVoiceClip(13, 5, 0), 0);
  EXPECT_EQ(QueueVoiceClip(-1, 5, 0), 0);
  EXPECT_EQ(VoiceQueueLength(), 0);
  EXPECT_EQ(QueueVoiceClip(2, 5, 0), 1);
  EXPECT_STREQ(GetVoiceFileName(), "Hint1005.wav");
  EXPECT_EQ(NameFor(9000), "voice");
}

TEST_F(VoiceTest, ClipsPlayInTurnEachAfterItsDelay) {
  Write("Goal0001.wav", Wave16(Stretches({{1000, 9000}})));
  Write("Goal0002.wav", Wave16(Stretches({{500, 9000}})));
  from = pf::TimeMs();
  EXPECT_EQ(QueueVoiceClip(0, 1, 0), 1);
  starts.push_back(0);
  EXPECT_EQ(QueueVoiceClip(0, 2, 500), -1);
  EXPECT_EQ(QueueVoiceClip(0, 1, 0), -1);  // not alone: waits
  FramesNoting(60);
  // The first ends at 1000; the second waits 500 ms from the first frame the
  // voice is idle; the third follows the second at once.
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_EQ(starts[1], 1500u);
  EXPECT_EQ(starts[2], 2000u);
  EXPECT_EQ(VoiceQueueLength(), 0);
}

TEST_F(VoiceTest, StopVoiceEmptiesTheQueue) {
  Write("Goal0001.wav", Wave16(Stretches({{1000, 9000}})));
  QueueVoiceClip(0, 1, 0);
  QueueVoiceClip(0, 1, 0);
  StopVoice();
  EXPECT_EQ(VoiceQueueLength(), 0);
  EXPECT_EQ(GetVoiceLevel(), -1);
  EXPECT_FALSE(GKIsSoundPlaying(GK_VOICE_BASE));
}

// The mouth (the professor dialogs' mapping: frame 9 - level x 8 / 255) opens
// over the loud stretches and closes over the quiet ones, 300 ms ahead.
TEST_F(VoiceTest, TheMouthFollowsTheLoudAndQuietStretches) {
  struct Stretch {
    int ms, amplitude, level;
  };
  // Levels: peak / 128 normalised to the loudest (20000 / 128 = 156).
  const Stretch clip[] = {{400, 0, 0}, {600, 20000, 254}, {400, 8000, 101}, {300, 0, 0}, {600, 20000, 254}};
  std::vector<std::pair<int, int>> parts;
  for (const Stretch& s : clip) parts.push_back({s.ms, s.amplitude});
  Write("Help0007.wav", Wave16(Stretches(parts)));
  ASSERT_EQ(QueueVoiceClip(1, 7, 0), 1);
  int32_t length = 0;
  ASSERT_NE(GetVoiceEnvelope(&length), nullptr);
  EXPECT_EQ(length, 2300);
  auto expectedLevel = [&](int at) {
    int end = 0;
    for (const Stretch& s : clip)
      if (at < (end += s.ms)) return s.level;
    return -1;
  };
  auto mouth = [](int level) { return level < 0 ? 5 : 9 - level * 8 / 255; };
  for (int t = 0; t < 2300; t += 50) {
    SCOPED_TRACE(t);
    const int want = t + 300 < 2300 ? expectedLevel(t + 300) : -1;
    EXPECT_EQ(GetVoiceLevel(), want);
    EXPECT_EQ(mouth(GetVoiceLevel()), mouth(want));
    Frames(1);
  }
  EXPECT_EQ(GetVoiceLevel(), -1);
}

TEST_F(VoiceTest, EnvelopeEdgeCases) {
  const struct {
    const char* what;
    files_fixture::Bytes file;
    int32_t length;  // -1: no envelope
    int first, peak;
  } cases[] = {
      {"8-bit silence", Wave8(std::vector<uint8_t>(1102, 0x80)), 99, 0, 0},
      {"8-bit bytes all equal off centre", Wave8(std::vector<uint8_t>(1102, 0x20)), 99, 0, 0},
      {"shorter than a millisecond", Wave8(std::vector<uint8_t>(5, 0xFF)), -1, 0, 0},
      {"8-bit stereo, one loud channel",
       Wave8(
           [] {
             std::vector<uint8_t> s;
             for (int i = 0; i < 2205; ++i) s.insert(s.end(), {0x80, static_cast<uint8_t>(i < 1102 ? 0x80 : 0xFF)});
             return s;
           }(),
           2),
       200, 0, 254},
      {"no bytes per second",
       [] {
         files_fixture::Bytes b = Wave8(std::vector<uint8_t>(100, 0x80));
         b[28] = b[29] = b[30] = b[31] = 0;
         return b;
       }(),
       -1, 0, 0},
      {"truncated header", files_fixture::Bytes(30, 0), -1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write("Clip.wav", c.file);
    EXPECT_EQ(BuildVoiceEnvelope("Clip.wav"), c.length >= 0);
    int32_t length = 0;
    const uint8_t* e = GetVoiceEnvelope(&length);
    if (c.length < 0) {
      EXPECT_EQ(e, nullptr);
      continue;
    }
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(e[0], c.first);
    EXPECT_EQ(*std::max_element(e, e + length), c.peak);
  }
}

// Without DirectSound nothing plays, so the queue gives up one due clip a
// frame, and the level (mouth and ducking) follows the last clip taken.
TEST_F(VoiceTest, WithoutDirectSoundTheLevelStillFollowsTheClips) {
  GKFreeSoundDevices();
  Write("Goal0001.wav", Wave16(Stretches({{1000, 9000}})));
  // Alone and without delay, a clip is taken at once.
  EXPECT_EQ(QueueVoiceClip(0, 1, 0), 1);
  EXPECT_EQ(QueueVoiceClip(0, 1, 0), 1);
  EXPECT_EQ(NameFor(GK_VOICE_BASE), "none");
  EXPECT_EQ(VoiceQueueLength(), 0);
  EXPECT_EQ(QueueVoiceClip(0, 1, 100), -1);
  EXPECT_EQ(QueueVoiceClip(0, 1, 0), -1);
  EXPECT_EQ(QueueVoiceClip(0, 1, 0), -1);
  Frames(3);  // the head's 100 ms
  EXPECT_EQ(VoiceQueueLength(), 2);
  Frames(1);
  EXPECT_EQ(VoiceQueueLength(), 1);
  Frames(1);
  EXPECT_EQ(VoiceQueueLength(), 0);
  EXPECT_GE(GetVoiceLevel(), 0);
  Frames(1000 / 50);
  EXPECT_EQ(GetVoiceLevel(), -1);
}

}  // namespace
