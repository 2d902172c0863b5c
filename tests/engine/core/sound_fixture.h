// Sound devices on a fresh headless drive: no device before or after a test; the
// files named "sx_%04d.wav" / ".mid" in the current folder C:\Work.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/format.h"
#include "engine/core/soundroute.h"
#include "pf/headless.h"
#include "tests/engine/core/files_env.h"

class SoundTest : public FilesTest {
 protected:
  void SetUp() override {
    GKFreeSoundDevices();
    FilesTest::SetUp();
  }
  void TearDown() override {
    GKFreeSoundDevices();
    FilesTest::TearDown();
  }
  static std::string SoundPath(int32_t id, const char* ext = ".wav") {
    return GKFormat("C:\\Work\\sx_%04d%s", id, ext);
  }
  static void WriteSound(int32_t id, const files_fixture::Bytes& bytes, const char* ext = ".wav") {
    ASSERT_TRUE(files_fixture::WriteFile(SoundPath(id, ext), bytes));
  }
  // A 16-bit sound of one level: mono at 44100 Hz, so the capture holds it as it is.
  static void WriteLevel(int32_t id, int16_t level, uint32_t ms) {
    WriteSound(id, files_fixture::Wave({1, 44100, 16}, files_fixture::LevelSamples(1, 44100 * ms / 1000, level)));
  }
  // What the capture heard while `ms` of virtual time passed.
  static pf::headless::AudioLevel Over(uint32_t ms) {
    const uint64_t from = pf::headless::AudioFrame();
    pf::headless::Advance(ms);
    return pf::headless::MeasureAudio(from, pf::headless::AudioFrame());
  }
  static int16_t Captured(uint64_t frame, int side = 0) {
    const pf::headless::AudioCapture& c = pf::headless::Audio();
    return c.samples[static_cast<size_t>(frame - c.firstFrame) * 2 + side];
  }
};
