// The LZ block coder beside zlib on the same inputs (decode also beside memcpy),
// and opening names through volumes beside opening the volume file directly.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/file.h"
#include "engine/core/format.h"
#include "engine/core/lzblock.h"
#include "engine/core/volume.h"
#include "pf/fs.h"
#include "pf/headless.h"
#include "tools/volume_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr size_t kSize = 1 << 20;

// An 8-bit picture: flat areas, gradients and outlines, as the bitmap tables hold.
Bytes Picture() {
  Bytes b(kSize);
  const size_t width = 1024;
  for (size_t i = 0; i < b.size(); ++i) {
    const size_t x = i % width, y = i / width;
    uint8_t v = static_cast<uint8_t>((x / 64 + y / 64) % 2 ? 20 : 200 + (y % 32));
    if ((x + y) % 97 < 2) v = 0;
    if (std::hypot(double(x) - 500, double(y) - 500) < 200) v = static_cast<uint8_t>(x / 8);
    b[i] = v;
  }
  return b;
}

Bytes Text() {
  static const char* words[] = {"la ", "machine ", "roule ", "vers ", "le ", "panier ", "et ", "tombe ", "dans ",
                                "un ", "seau. ", "Pim ", "rit.\r\n"};
  Bytes b;
  uint32_t s = 7;
  while (b.size() < kSize) {
    s = s * 1103515245u + 12345u;
    const char* w = words[(s >> 16) % 13];
    b.insert(b.end(), w, w + std::strlen(w));
  }
  b.resize(kSize);
  return b;
}

Bytes Noise() {
  Bytes b(kSize);
  uint32_t s = 1;
  for (uint8_t& v : b) {
    s ^= s << 13, s ^= s >> 17, s ^= s << 5;
    v = static_cast<uint8_t>(s);
  }
  return b;
}

const Bytes& Input(int which) {
  static const Bytes inputs[] = {Picture(), Text(), Noise()};
  return inputs[which];
}
const char* kNames[] = {"picture", "text", "noise"};

Bytes LzPack(const Bytes& in) {
  Bytes out(GKLzMaxEncodedSize(in.size()));
  out.resize(GKLzEncode(out.data(), in.data(), in.size()));
  return out;
}

Bytes ZPack(const Bytes& in, int level) {
  uLongf size = compressBound(in.size());
  Bytes out(size);
  compress2(out.data(), &size, in.data(), in.size(), level);
  out.resize(size);
  return out;
}

void Label(benchmark::State& state, const Bytes& in, size_t packed) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
  state.counters["ratio"] = static_cast<double>(packed) / static_cast<double>(in.size());
  state.SetLabel(kNames[state.range(0)]);
}

void BM_LzEncode(benchmark::State& state) {
  const Bytes& in = Input(static_cast<int>(state.range(0)));
  Bytes out(GKLzMaxEncodedSize(in.size()));
  size_t packed = 0;
  for (auto _ : state) benchmark::DoNotOptimize(packed = GKLzEncode(out.data(), in.data(), in.size()));
  Label(state, in, packed);
}

void BM_ZlibEncode(benchmark::State& state) {
  const Bytes& in = Input(static_cast<int>(state.range(0)));
  const int level = static_cast<int>(state.range(1));
  Bytes out(compressBound(in.size()));
  uLongf size = 0;
  for (auto _ : state) {
    size = out.size();
    compress2(out.data(), &size, in.data(), in.size(), level);
  }
  Label(state, in, size);
}

void BM_LzDecode(benchmark::State& state) {
  const Bytes& in = Input(static_cast<int>(state.range(0)));
  const Bytes packed = LzPack(in);
  Bytes out(in.size());
  for (auto _ : state) benchmark::DoNotOptimize(GKLzDecode(packed.data(), packed.size(), out.data(), out.size()));
  if (out != in) state.SkipWithError("round trip failed");
  Label(state, in, packed.size());
}

void BM_ZlibDecode(benchmark::State& state) {
  const Bytes& in = Input(static_cast<int>(state.range(0)));
  const Bytes packed = ZPack(in, 6);
  Bytes out(in.size());
  for (auto _ : state) {
    uLongf size = out.size();
    uncompress(out.data(), &size, packed.data(), packed.size());
  }
  if (out != in) state.SkipWithError("round trip failed");
  Label(state, in, packed.size());
}

void BM_Memcpy(benchmark::State& state) {
  const Bytes& in = Input(static_cast<int>(state.range(0)));
  Bytes out(in.size());
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size());
    benchmark::ClobberMemory();
  }
  Label(state, in, in.size());
}

BENCHMARK(BM_LzEncode)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibEncode)->ArgsProduct({{0, 1, 2}, {1, 6}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzDecode)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZlibDecode)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcpy)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// ---- Opening names through volumes ---------------------------------------------------

constexpr int kVolumes = 4;
constexpr int kPerVolume = 2500;

struct Volumes {
  std::vector<std::string> names;
  std::vector<std::pair<std::string, long>> direct;  // container and data offset of each name
  Volumes() {
    pf::headless::Reset();
    pf::fs::SetCurrentFolder("C:\\");
    for (int v = 0; v < kVolumes; ++v) {
      std::vector<gk_tools::VolumeEntry> entries;
      for (int i = 0; i < kPerVolume; ++i) entries.push_back({GKFormat("Cell%02d_%04d.gkb", v, i), std::string(64, 'x')});
      const std::string path = GKFormat("C:\\Vol%d.gkv", v);
      gk_tools::WriteVolume(path.c_str(), entries);
      GKVolume::Add(path.c_str(), v % 2);
      for (const auto& e : entries) names.push_back(e.name);
    }
    for (const std::string& n : names) {
      std::string container;
      int32_t offset = 0, size = 0;
      GKLocateFile(n.c_str(), container, offset, size);
      direct.emplace_back(container, offset);
    }
  }
};

Volumes& TheVolumes() {
  static Volumes v;
  return v;
}

void BM_OpenThroughVolumes(benchmark::State& state) {
  const Volumes& v = TheVolumes();
  for (auto _ : state)
    for (const std::string& n : v.names) {
      GKFile f(n.c_str(), "rb");
      benchmark::DoNotOptimize(f.ReadByte());
    }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * v.names.size()));
}

// The floor: open the right volume file and seek to the entry, knowing both.
void BM_OpenVolumeFileDirectly(benchmark::State& state) {
  const Volumes& v = TheVolumes();
  for (auto _ : state)
    for (const auto& [container, offset] : v.direct) {
      auto f = pf::fs::File::Open(container, "rb");
      f->Seek(offset, pf::fs::kSeekSet);
      uint8_t b;
      benchmark::DoNotOptimize(f->Read(&b, 1));
    }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * v.direct.size()));
}

BENCHMARK(BM_OpenThroughVolumes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenVolumeFileDirectly)->Unit(benchmark::kMillisecond);

}  // namespace
