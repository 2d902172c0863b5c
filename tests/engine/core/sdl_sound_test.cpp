// The sound devices on the SDL back end with real threads: SDL's audio callback
// mixing, the 50 ms sound timer refilling streams, and the game thread changing
// voices all the while (run under the sanitizers of the test build). The dummy
// audio driver stands in for a sound card; no driver at all leaves the game
// running without sound. Also run under ThreadSanitizer (a build with
// -fsanitize=thread) when the locking changes.
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "engine/core/directsound.h"
#include "engine/core/format.h"
#include "engine/core/wavedevice.h"
#include "pf/fs.h"
#include "pf/headless.h"
#include "pf/sdl.h"
#include "tests/support/files/files.h"

namespace {

using files_fixture::Bytes;
using Clock = std::chrono::steady_clock;

// A host folder of sound files, the current folder while it lives.
class HostSounds {
 public:
  HostSounds() {
    std::string templ = std::filesystem::temp_directory_path().string() + "/sdl-sound-XXXXXX";
    host_ = ::mkdtemp(templ.data()) ? templ : "";
  }
  ~HostSounds() {
    std::error_code ec;
    if (!host_.empty()) std::filesystem::remove_all(host_, ec);
  }
  void Write(int32_t id, const Bytes& bytes) {
    std::ofstream out(host_ + GKFormat("/sx_%04d.wav", id), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::string WinFolder() const {
    std::string w = "C:" + host_;
    for (char& c : w)
      if (c == '/') c = '\\';
    return w;
  }

 private:
  std::string host_;
};

bool InstallSdl(const char* audioDriver) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ::setenv("SDL_AUDIODRIVER", audioDriver, 1);
  return pf::sdl::Install();
}

void PlayedOut(int32_t id, int ms) {
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  while (GKIsSoundPlaying(id) && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TEST(SdlSound, TheGameThreadTheTimerAndTheCallbackRunTogether) {
  GKFreeSoundDevices();
  ASSERT_TRUE(InstallSdl("dummy"));
  HostSounds files;
  for (int i = 0; i < 4; ++i) files.Write(3001 + i, files_fixture::Wave({1, 22050, 16}, files_fixture::LevelSamples(1, 2205, 1000)));
  files.Write(1005, files_fixture::Wave({1, 22050, 16}, files_fixture::SawSamples(22050 * 10)));
  ASSERT_TRUE(pf::fs::SetCurrentFolder(files.WinFolder()));
  ASSERT_TRUE(GKSoundDeviceDirect::Create(GK_EFFECTS_BASE, 999));
  ASSERT_TRUE(GKSoundDeviceDirectStream::Create(GK_MUSIC_BASE, 999));

  // The callback consumes a sound: it ends in real time.
  ASSERT_NE(GKPlaySound(3001), 0);
  PlayedOut(3001, 2000);
  EXPECT_EQ(GKIsSoundPlaying(3001), 0);

  // A priority above every effect: the effects share the 16 voices with it.
  int32_t stream = GKPlaySound(1005, 10, GK_SOUND_LOOP, 0, -1, 0);
  ASSERT_NE(stream, 0);
  std::mt19937 rng(14);
  std::vector<int32_t> handles;
  const auto end = Clock::now() + std::chrono::milliseconds(1500);
  for (int n = 0; Clock::now() < end; ++n) {
    const int32_t id = 3001 + static_cast<int32_t>(rng() % 4);
    switch (rng() % 8) {
      case 0:
      case 1: {
        const int32_t h = GKPlaySound(id, static_cast<int32_t>(rng() % 3), rng() % 2 ? GK_SOUND_LOOP : 0,
                                      static_cast<int32_t>(rng() % 255) - 127, static_cast<int32_t>(rng() % 101), 0);
        if (h) handles.push_back(h);
        break;
      }
      case 2: GKStopSound(handles.empty() ? id : handles[rng() % handles.size()]); break;
      case 3: GKSetSoundVolume(rng() % 2 ? 3000 : id, static_cast<int32_t>(rng() % 101)); break;
      case 4: GKSetSoundPan(handles.empty() ? id : handles[rng() % handles.size()], static_cast<int32_t>(rng() % 255) - 127); break;
      case 5: GKServiceSounds(); break;
      case 6:
        if (n % 50 == 6) {  // the stream stopped and started again
          GKStopSound(1005);
          stream = GKPlaySound(1005, 10, GK_SOUND_LOOP, 0, -1, 0);
        } else if (n % 97 == 6) {  // every device paused and resumed: the timer goes and comes back
          GKPauseSound(-1, 1);
          GKPauseSound(-1, 0);
          stream = GKPlaySound(1005, 10, GK_SOUND_LOOP, 0, -1, 0);
        }
        break;
      default: GKIsSoundPlaying(id); break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  // Left alone, the stream is fed by the timer thread alone.
  ASSERT_NE(stream, 0);
  auto writePos = [&] {
    GKSoundDeviceLock().Enter();  // the timer thread writes it
    const uint32_t w = GKSoundDeviceDirect::GetVoice(stream & 15).writePos;
    GKSoundDeviceLock().Leave();
    return w;
  };
  const uint32_t before = writePos();
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_NE(writePos(), before) << "the timer thread fed the stream";
  EXPECT_EQ(GKIsSoundPlaying(1005), 1);
  GKFreeSoundDevices();
  EXPECT_EQ(GKSoundDeviceDirect::InstanceCount(), 0);
  pf::headless::Reset();
}

TEST(SdlSound, NoAudioDeviceAtAllLeavesTheGameRunning) {
  GKFreeSoundDevices();
  ASSERT_TRUE(InstallSdl("no-such-driver"));
  GKLastError = 0;
  EXPECT_FALSE(GKSoundDeviceDirect::Create(GK_EFFECTS_BASE, 999));
  EXPECT_EQ(GKLastError, GK_ERR_SOUND_UNAVAILABLE);
  ASSERT_TRUE(GKSoundDeviceWave::Create(GK_EFFECTS_BASE, 999));  // the fallback takes the range
  EXPECT_EQ(GKPlaySound(3001), 0);
  GKServiceSounds();
  const uint32_t t0 = pf::TimeMs();
  pf::IdleUntil(t0 + 30);
  EXPECT_GE(static_cast<int32_t>(pf::TimeMs() - t0), 20);
  GKFreeSoundDevices();
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  pf::headless::Reset();
}

}  // namespace
