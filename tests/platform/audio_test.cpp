// The layer's sound: buffers mixed into the headless capture, the wave-image
// voice, the periodic timer on the virtual clock, the MCI sequencer.
#include "pf/audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "pf/headless.h"
#include "pf/mci.h"
#include "pf/time.h"
#include "tests/support/files/files.h"

namespace {

using pf::audio::Pcm;

using files_fixture::Bytes;
using pf::headless::AudioFrame;
using pf::headless::MeasureAudio;

// Each test starts from a reset headless platform with a device of its own. Sound is judged from
// the capture: the test advances the virtual clock, then measures the frames mixed meanwhile, so
// no real time has to pass.
class Audio : public ::testing::Test {
 protected:
  // The reset comes first so that the device is made on the fresh state. A fatal failure here
  // keeps the test body from running, so the tests use the device without checking it.
  void SetUp() override {
    pf::headless::Reset();
    device = pf::audio::Device::Create(nullptr);
    ASSERT_TRUE(device);
  }
  // The buffer is exactly as long as the samples, so locking it whole from 0 gives one region and
  // the copy of n1 bytes stays inside the source. Both controls are asked for because the tests
  // set volume and pan.
  std::shared_ptr<pf::audio::Buffer> Make(const pf::audio::WaveFormat& f, const Bytes& samples) {
    std::shared_ptr<pf::audio::Buffer> b;
    EXPECT_EQ(device->CreateBuffer(f, static_cast<uint32_t>(samples.size()), pf::audio::CtrlVolume | pf::audio::CtrlPan, b),
              pf::audio::kOk);
    void* p1;
    uint32_t n1;
    EXPECT_EQ(b->Lock(0, b->Size(), &p1, &n1, nullptr, nullptr), pf::audio::kOk);
    std::memcpy(p1, samples.data(), n1);
    b->Unlock(p1, n1, nullptr, 0);
    return b;
  }
  // Moves the clock on and measures just the frames mixed in that span, so calls in a row measure
  // adjoining spans. At 44100 Hz, 50 ms is 2205 frames.
  pf::headless::AudioLevel Over(uint32_t ms) {
    const uint64_t from = AudioFrame();
    pf::headless::Advance(ms);
    return MeasureAudio(from, AudioFrame());
  }
  std::unique_ptr<pf::audio::Device> device;
};

// Volume and pan count hundredths of a decibel, so a gain is 10^(v/2000): -600 gives 0.501, about
// 5012 of 10000. With volume -1000 and pan -2000 the left is 3162 and the right a tenth of that,
// 316.
TEST_F(Audio, VolumeAndPanGiveTheChannelGains) {
  const struct {
    int32_t volume, pan;
  } cases[] = {{0, 0}, {-600, 0}, {-2100, 0}, {0, -10000}, {0, 10000}, {0, 1007}, {-1000, -2000}, {-10000, 0}};
  // 100 ms of sound is shorter than the eight cases together, so the buffer has to loop.
  auto b = Make(Pcm(1, 44100, 16), files_fixture::LevelSamples(1, 4410, 10000));
  b->Play(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "volume " << c.volume << " pan " << c.pan);
    b->SetVolume(c.volume);
    b->SetPan(c.pan);
    pf::headless::Advance(10);  // the change lands between two renders
    const pf::headless::AudioLevel lv = Over(50);
    // The lowest volume counts as silence, not as the 0.00001 the formula would give.
    const double g = c.volume <= -10000 ? 0 : std::pow(10.0, c.volume / 2000.0);
    // Pan only lowers the side it moves away from; the other side keeps the plain volume gain.
    const double l = 10000 * g * (c.pan > 0 ? std::pow(10.0, -c.pan / 2000.0) : 1);
    const double r = 10000 * g * (c.pan < 0 ? std::pow(10.0, c.pan / 2000.0) : 1);
    EXPECT_NEAR(lv.rmsL, l, 1.5);
    EXPECT_NEAR(lv.rmsR, r, 1.5);
  }
  // One step past the upper ends, 0 for volume and 10000 for pan, is refused.
  EXPECT_EQ(b->SetVolume(1), pf::audio::kBadParam);
  EXPECT_EQ(b->SetPan(10001), pf::audio::kBadParam);
}

TEST_F(Audio, ABufferEndsAndKeepsItsDurationAtAnotherRate) {
  // 0.1 s of 8-bit mono at 22050 Hz: 4410 device frames at 44100 Hz.
  Bytes samples(2205, 0xC0);
  auto b = Make(Pcm(1, 22050, 8), samples);
  const uint64_t start = AudioFrame();
  b->Play(false);
  pf::headless::Advance(300);
  // Starts at a value other than the expected one, so a status never written would fail.
  uint32_t status = 9;
  b->GetStatus(status);
  EXPECT_EQ(status, 0u);
  const pf::headless::AudioCapture& cap = pf::headless::Audio();
  size_t sounding = 0;
  // The capture holds left and right in turn and begins at firstFrame, so the frame number is
  // rebased and doubled to reach the left sample.
  for (uint64_t f = start; f < AudioFrame(); ++f)
    if (cap.samples[(f - cap.firstFrame) * 2] != 0) ++sounding;
  EXPECT_NEAR(static_cast<double>(sounding), 4410, 2);
  // 8-bit samples are unsigned around 128: 0xC0 is 64 above the centre, and 256 scales it to 16
  // bits. The window stops short of frame 4410 to keep the end out of the level.
  EXPECT_NEAR(MeasureAudio(start, start + 4000).rmsL, 64 * 256, 1);
  EXPECT_EQ(MeasureAudio(start + 4420, AudioFrame()).peakL, 0);
}

TEST_F(Audio, ALoopingRingWrapsAndDuplicatesShareOnlyTheBytes) {
  auto ring = Make(Pcm(1, 44100, 16), files_fixture::LevelSamples(1, 4410, 1000));  // 100 ms
  ring->Play(true);
  pf::headless::Advance(250);
  uint32_t play = 0, status = 0;
  ring->GetCurrentPosition(&play, nullptr);
  ring->GetStatus(status);
  // Positions are in bytes: 11025 frames less two passes of 4410 leave 2205 frames, 2 bytes each.
  EXPECT_EQ(play, 4410u);  // 250 ms = 2.5 passes: half way through
  EXPECT_EQ(status, static_cast<uint32_t>(pf::audio::Playing | pf::audio::Looping));

  std::shared_ptr<pf::audio::Buffer> dup;
  ASSERT_EQ(device->DuplicateBuffer(*ring, dup), pf::audio::kOk);
  // A duplicate starts at its own position 0, though the ring it came from is half way through.
  uint32_t dupPlay = 1;
  dup->GetCurrentPosition(&dupPlay, nullptr);
  EXPECT_EQ(dupPlay, 0u);
  dup->Play(true);
  // Writing through the ring (two regions across its end) is heard in the duplicate.
  ring->Stop();
  void *p1, *p2;
  uint32_t n1, n2;
  // The ring is 8820 bytes long: 820 remain after offset 8000, and the other 180 continue at its
  // start.
  ASSERT_EQ(ring->Lock(8000, 1000, &p1, &n1, &p2, &n2), pf::audio::kOk);
  EXPECT_EQ(n1, 820u);
  EXPECT_EQ(n2, 180u);
  ASSERT_EQ(ring->Lock(0, ring->Size(), &p1, &n1, nullptr, nullptr), pf::audio::kOk);
  const Bytes loud = files_fixture::LevelSamples(1, 4410, 3000);
  std::memcpy(p1, loud.data(), n1);
  // The ring is stopped, so this level comes from the duplicate alone; with bytes of its own it
  // would still give 1000.
  EXPECT_NEAR(Over(100).rmsL, 3000, 1);
}

TEST_F(Audio, TheWaveVoicePlaysRiffImagesOnly) {
  const Bytes wave = files_fixture::Wave({1, 44100, 16}, files_fixture::LevelSamples(1, 4410, 2000));
  Bytes gkw1 = wave;
  // Only the leading tag differs from the good image, so the tag alone causes the refusal.
  std::memcpy(gkw1.data(), "GKW1", 4);
  EXPECT_FALSE(pf::audio::PlayWaveImage(gkw1.data(), gkw1.size(), false));
  // The headers of a plain PCM wave take 44 bytes, so 40 cut the image off before its samples.
  EXPECT_FALSE(pf::audio::PlayWaveImage(wave.data(), 40, false));
  ASSERT_TRUE(pf::audio::PlayWaveImage(wave.data(), wave.size(), false));
  EXPECT_TRUE(pf::audio::WaveImagePlaying());
  EXPECT_NEAR(Over(50).rmsL, 2000, 1);
  pf::headless::Advance(100);
  EXPECT_FALSE(pf::audio::WaveImagePlaying());
  // Looping, then stopped.
  ASSERT_TRUE(pf::audio::PlayWaveImage(wave.data(), wave.size(), true));
  // Three passes of the 100 ms image; a gap at a wrap would pull the level down.
  EXPECT_NEAR(Over(300).rmsL, 2000, 1);
  pf::audio::StopWaveImage();
  EXPECT_EQ(Over(50).peakL, 0);
}

TEST(AudioDevice, NoneWithoutAnAudioDeviceOrWithAnotherLibrary) {
  pf::headless::Desktop d;
  d.audio = false;
  pf::headless::Reset(d);
  EXPECT_FALSE(pf::audio::Device::Create(nullptr));
  const Bytes wave = files_fixture::Wave({1, 22050, 16}, files_fixture::LevelSamples(1, 100, 100));
  EXPECT_FALSE(pf::audio::PlayWaveImage(wave.data(), wave.size(), false));
  EXPECT_EQ(pf::audio::OutputRate(), 0u);
  pf::headless::Reset();
  EXPECT_FALSE(pf::audio::Device::Create("OTHER.DLL"));
  EXPECT_TRUE(pf::audio::Device::Create("dsound.dll"));
  EXPECT_EQ(pf::audio::OutputRate(), 44100u);
}

// Entry i of both lists belongs to the same call. A killAfter of 0 lets the timer run on.
struct TimerLog {
  std::vector<uint32_t> times;
  std::vector<uint64_t> frames;
  int killAfter = 0;
  pf::TimerId id = 0;
};
// Runs while the clock is being advanced, so the time and frame count noted are those of the
// timer's instant, not of the end of the advance.
void OnTimer(pf::TimerId id, void* user) {
  auto* log = static_cast<TimerLog*>(user);
  log->times.push_back(pf::TimeMs());
  log->frames.push_back(AudioFrame());
  // The timer is stopped from inside its own callback, which has to be allowed.
  if (log->killAfter && static_cast<int>(log->times.size()) == log->killAfter) pf::KillPeriodicTimer(id);
}

TEST(PeriodicTimer, FiresAtItsInstantsWithTheAudioMixedUpToThem) {
  pf::headless::Reset();
  ASSERT_TRUE(pf::audio::Device::Create(nullptr));
  const uint32_t t0 = pf::TimeMs();
  const uint64_t f0 = AudioFrame();
  TimerLog log;
  log.id = pf::StartPeriodicTimer(50, 10, OnTimer, &log);
  ASSERT_NE(log.id, 0u);
  // Calls fall at 50, 100 and so on to 500 ms; the last 20 ms are too short for an eleventh.
  pf::headless::Advance(520);
  ASSERT_EQ(log.times.size(), 10u);
  for (size_t i = 0; i < log.times.size(); ++i) {
    EXPECT_EQ(log.times[i], t0 + 50 * (i + 1));
    // 50 ms at 44100 Hz is 2205 frames, so the audio is mixed up to each instant before the
    // callback runs.
    EXPECT_EQ(log.frames[i], f0 + 2205 * (i + 1));
  }
  pf::KillPeriodicTimer(log.id);
  pf::headless::Advance(200);
  EXPECT_EQ(log.times.size(), 10u);

  TimerLog self;
  self.killAfter = 3;
  self.id = pf::StartPeriodicTimer(50, 10, OnTimer, &self);
  pf::headless::Advance(1000);
  EXPECT_EQ(self.times.size(), 3u);
  // A period of 0 is refused with id 0, which no running timer has.
  EXPECT_EQ(pf::StartPeriodicTimer(0, 10, OnTimer, &self), 0u);
}

// ---- The sequencer ------------------------------------------------------------------------

class Sequencer : public ::testing::Test {
 protected:
  void SetUp() override { pf::headless::Reset(); }
  void WriteSong(const std::string& winPath, const Bytes& song) { ASSERT_TRUE(files_fixture::WriteFile(winPath, song)); }
  // Needs the alias open. The "?" stays if the query writes nothing, and matches neither mode.
  std::string Mode() {
    char mode[16] = "?";
    EXPECT_EQ(pf::mci::SendString("status gkMIDIaudio mode", mode, sizeof mode), pf::mci::kOk);
    return mode;
  }
};

TEST_F(Sequencer, CommandStrings) {
  using namespace pf::mci;
  // The order matters, as each command meets the state left by those before it. While one
  // sequencer is open a second is refused even under another alias, and after the close the alias
  // is unknown again. Extra spaces and quotes round the alias are accepted.
  const struct {
    const char* command;
    uint32_t result;
  } cases[] = {
      {"open AVIVideo", kErrBadCommand},
      {"play gkMIDIaudio from 0", kErrUnknownAlias},
      {"open sequencer alias gkMIDIaudio", kOk},
      {"open sequencer alias other", kErrAliasInUse},
      {"status other mode", kErrUnknownAlias},
      {"play gkMIDIaudio from 5", kErrBadCommand},
      {"stop  gkMIDIaudio", kOk},
      {"close   \"gkMIDIaudio\"", kOk},
      {"close gkMIDIaudio", kErrUnknownAlias},
      {"open \"sequencer!C:\\x.mid\" alias gkMIDIaudio", kErrBadCommand},
      {"", kErrBadCommand},
  };
  for (const auto& c : cases) EXPECT_EQ(SendString(c.command), c.result) << c.command;
}

TEST_F(Sequencer, ASongRendersInVirtualTimeUntilItsEnd) {
  WriteSong("C:\\Song.mid", files_fixture::MidiSong({{0, 400, 60, 110, 0, 0}, {100, 300, 67, 110, 0, 0}}));
  ASSERT_EQ(pf::mci::OpenSequencerFile("C:\\Song.mid", "gkMIDIaudio"), pf::mci::kOk);
  EXPECT_EQ(Mode(), "stopped");
  ASSERT_EQ(pf::mci::SendString("play gkMIDIaudio from 0"), pf::mci::kOk);
  EXPECT_EQ(Mode(), "playing");
  const uint64_t from = AudioFrame();
  pf::headless::Advance(300);
  const pf::headless::AudioLevel lv = MeasureAudio(from, AudioFrame());
  EXPECT_GT(lv.rmsL, 100);
  EXPECT_GT(lv.rmsR, 100);
  pf::headless::Advance(1500);
  // The song ends by itself, with no stop command.
  EXPECT_EQ(Mode(), "stopped");
  // The auxiliary volume scales it: at 0 nothing is heard.
  pf::aux::SetVolume(0, 0);
  ASSERT_EQ(pf::mci::SendString("play gkMIDIaudio from 0"), pf::mci::kOk);
  const uint64_t again = AudioFrame();
  pf::headless::Advance(300);
  EXPECT_EQ(MeasureAudio(again, AudioFrame()).peakL, 0);
  EXPECT_EQ(pf::mci::SendString("close gkMIDIaudio"), pf::mci::kOk);
}

TEST_F(Sequencer, RefusesBadFilesAndAMissingSoundFont) {
  for (const auto& [name, bytes] : files_fixture::MalformedMidis()) {
    SCOPED_TRACE(name);
    // The check on the bytes and the opening of the file must both refuse the same data.
    EXPECT_FALSE(pf::mci::IsMidiFile(bytes.data(), bytes.size()));
    WriteSong("C:\\Bad.mid", bytes);
    EXPECT_EQ(pf::mci::OpenSequencerFile("C:\\Bad.mid", "gkMIDIaudio"), pf::mci::kErrFile);
  }
  EXPECT_EQ(pf::mci::OpenSequencerFile("C:\\Missing.mid", "gkMIDIaudio"), pf::mci::kErrFile);
  Bytes huge = files_fixture::MidiSong({{0, 100}});
  // One byte over 4 MiB. The front is still a well-formed song, so it is the size that is refused.
  huge.resize((4u << 20) + 1);
  WriteSong("C:\\Huge.mid", huge);
  EXPECT_EQ(pf::mci::OpenSequencerFile("C:\\Huge.mid", "gkMIDIaudio"), pf::mci::kErrFile);

  pf::mci::SetSoundFont("/nonexistent/none.sf2");
  // A missing font shows when the sequencer is opened, with a different error from that of a bad
  // song file.
  EXPECT_EQ(pf::mci::SendString("open sequencer alias gkMIDIaudio"), pf::mci::kErrNoDevice);
  pf::headless::Reset();  // the default font again
  EXPECT_EQ(pf::mci::SendString("open sequencer alias gkMIDIaudio"), pf::mci::kOk);
}

}  // namespace
