// The mixer: 16 looping voices mixed at 44.1 kHz, as a share of real time (the
// counter "realtime_%" is the mixing time over the audio's duration, for one core),
// beside a plain memcpy of the same sample bytes into the output.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "pf/audio.h"
#include "pf/headless.h"
#include "platform/core/mixer.h"

namespace {

using pf::audio::Pcm;

constexpr int kFrames = 1024;  // one SDL period
constexpr int kVoices = 16;

struct Voices {
  std::unique_ptr<pf::audio::Device> device;
  std::vector<std::shared_ptr<pf::audio::Buffer>> buffers;
  // resample: a quarter each of 22050 Hz mono 16-bit, 11025 Hz 8-bit, 44100 Hz
  // mono; otherwise every voice 44100 Hz stereo 16-bit (no conversion).
  explicit Voices(bool resample) {
    pf::headless::Reset();
    device = pf::audio::Device::Create(nullptr);
    for (int v = 0; v < kVoices; ++v) {
      pf::audio::WaveFormat f = Pcm(2, 44100, 16);
      if (resample) f = v % 4 == 0 ? Pcm(1, 22050, 16) : v % 4 == 1 ? Pcm(1, 11025, 8) : v % 4 == 2 ? Pcm(1, 44100, 16) : f;
      std::shared_ptr<pf::audio::Buffer> b;
      device->CreateBuffer(f, f.bytesPerSec, pf::audio::CtrlVolume | pf::audio::CtrlPan, b);  // one second
      void* p;
      uint32_t n;
      b->Lock(0, b->Size(), &p, &n, nullptr, nullptr);
      for (uint32_t i = 0; i < n; ++i) static_cast<uint8_t*>(p)[i] = static_cast<uint8_t>(i * 7 + v);
      b->SetVolume(-100 * (v % 10));
      b->SetPan(v * 1000 - 8000);
      b->Play(true);
      buffers.push_back(b);
    }
  }
};

using Clock = std::chrono::steady_clock;

// Frames mixed, and the time they took against their duration at 44.1 kHz.
void Report(benchmark::State& state, Clock::time_point start) {
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const double frames = static_cast<double>(state.iterations()) * kFrames;
  state.SetItemsProcessed(static_cast<int64_t>(frames));
  state.counters["realtime_%"] = 100.0 * seconds / (frames / 44100.0);
}

// Arg 0: every voice 44100 Hz stereo; 1: resampled formats.
void BM_Mix16Voices(benchmark::State& state) {
  Voices voices(state.range(0) != 0);
  std::vector<int16_t> out(kFrames * 2);
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    pf::core::mixer::Render(out.data(), kFrames);
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, start);
}
BENCHMARK(BM_Mix16Voices)->Arg(0)->Arg(1);

// The same sample bytes (16 voices x 1024 stereo 16-bit frames) copied into the output.
void BM_MemcpySameBytes(benchmark::State& state) {
  std::vector<std::vector<uint8_t>> sources(kVoices, std::vector<uint8_t>(44100 * 4, 3));
  std::vector<uint8_t> out(kFrames * 4);
  size_t at = 0;
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    for (int v = 0; v < kVoices; ++v) std::memcpy(out.data(), sources[v].data() + at, out.size());
    at = (at + out.size()) % (sources[0].size() - out.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Report(state, start);
}
BENCHMARK(BM_MemcpySameBytes);

}  // namespace
