// The LZ block coder beside zlib on the same inputs, block by block as the
// files hold them (decode also beside memcpy): the data set's pictures, its
// other data files and incompressible bytes; and opening names through
// volumes beside opening the volume file directly.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/file.h"
#include "engine/core/format.h"
#include "engine/core/lzblock.h"
#include "engine/core/volume.h"
#include "engine/graphics/bitmap.h"
#include "engine/graphics/bitmaptable.h"
#include "pf/fs.h"
#include "pf/headless.h"
#include "tools/volume_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Blocks = std::vector<Bytes>;  // an input: blocks coded one by one, as the files hold them

// The data set's pictures (every cell of every bitmap table: the 16-bit and
// 8-bit rows, or the run-list sprite records of packed tables), as read.
Blocks Pictures() {
  Blocks out;
  pf::headless::Reset();
  pf::fs::MapDrive('D', BLIMBLES_DATASET_DIR);
  // The list gives bare names, so the current folder must be the mapped data set before anything
  // is opened. DataFiles relies on this state too.
  pf::fs::SetCurrentFolder("D:\\");
  std::ifstream list(std::string(BLIMBLES_DATASET_DIR) + "/Dataset.lst");
  std::string line;
  std::vector<std::string> volumes, tables;
  while (std::getline(list, line)) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::string volume = line.substr(0, tab), name = line.substr(tab + 1);
    // The length test comes first because size() - 4 would wrap on a shorter name and substr would
    // throw.
    if (name == "-" && volume.size() > 4 && volume.substr(volume.size() - 4) == ".gkv") volumes.push_back(volume);
    if (name.size() > 4 && name.substr(name.size() - 4) == ".gkb") tables.push_back(name);
  }
  // Volumes are added before the tables load, since a table may be found only inside one of them.
  for (const std::string& v : volumes) GKVolume::Add(v.c_str(), 0);
  for (const std::string& t : tables) {
    GKBitmapTable* table = GKBitmapTable::Load(t.c_str(), 0);
    if (!table) continue;
    for (int32_t i = 0; i < table->GetCount(); ++i) {
      const GKBitmap* b = table->GetBitmap(i);
      if (!b || !b->bits) continue;
      Bytes cell;
      if (b->PackedKind()) {
        // A packed cell starts with a 4-byte size that counts the whole record, itself included,
        // so the copy starts at bits and not after the size. memcpy reads it without assuming
        // alignment.
        uint32_t size;
        std::memcpy(&size, b->bits, 4);
        cell.assign(b->bits, b->bits + size);
      } else {
        // Copied row by row to leave out any padding between rows: a cell 5 pixels wide at 2 bytes
        // each gives 10 bytes a row, whatever its stride.
        for (int32_t y = 0; y < b->height; ++y)
          cell.insert(cell.end(), b->PixelAddress(0, y), b->PixelAddress(0, y) + b->width * b->bytesPerPixel);
      }
      if (!cell.empty()) out.push_back(std::move(cell));
    }
    // The cells are copies by now, so the table can go.
    table->Remove();
  }
  return out;
}

// The data set's other files, whole: animations, fonts, palettes, texts,
// interfaces, part and puzzle files, sounds.
Blocks DataFiles() {
  // Must run after Pictures, which maps the drive, sets the folder and adds the volumes these
  // names are opened through.
  Blocks out;
  std::ifstream list(std::string(BLIMBLES_DATASET_DIR) + "/Dataset.lst");
  std::string line;
  while (std::getline(list, line)) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::string name = line.substr(tab + 1);
    if (name == "-" || (name.size() > 4 && name.substr(name.size() - 4) == ".gkb")) continue;
    GKFile f(name.c_str(), "rb");
    if (!f.IsOpen()) continue;
    Bytes b(static_cast<size_t>(f.GetSize()));
    // Empty files and short reads are dropped, so every block kept is a complete file.
    if (!b.empty() && f.Read(b.data(), static_cast<int32_t>(b.size())) == static_cast<int32_t>(b.size()))
      out.push_back(std::move(b));
  }
  return out;
}

Blocks Noise() {
  Bytes b(1 << 20);
  // Xorshift generator with a fixed seed, giving the same bytes on every run. The seed must not be
  // 0, which the shifts would map to itself for ever. From 1 the first state is 270369 (0x42021),
  // so the first byte is 0x21.
  uint32_t s = 1;
  for (uint8_t& v : b) {
    s ^= s << 13, s ^= s >> 17, s ^= s << 5;
    v = static_cast<uint8_t>(s);
  }
  return {b};
}

// Loads all three inputs on the first call, whichever is asked for, and keeps them for the rest of
// the run. The initialisers run left to right, which puts Pictures before DataFiles as the latter
// needs. Callers fetch their input before the timed loop, so loading is not measured.
const Blocks& Input(int which) {
  static const Blocks pictures = Pictures(), files = DataFiles(), noise = Noise();
  const Blocks* inputs[] = {&pictures, &files, &noise};
  return *inputs[which];
}
// Same order as the inputs array in Input; both are indexed by the benchmark's first argument.
const char* kNames[] = {"pictures", "data files", "incompressible"};

size_t Total(const Blocks& in) {
  size_t n = 0;
  for (const Bytes& b : in) n += b.size();
  return n;
}

Blocks LzPack(const Blocks& in) {
  Blocks out;
  for (const Bytes& b : in) {
    // Sized for the worst case first, then cut to the length the encoder returns.
    Bytes o(GKLzMaxEncodedSize(b.size()));
    o.resize(GKLzEncode(o.data(), b.data(), b.size()));
    out.push_back(std::move(o));
  }
  return out;
}

Blocks ZPack(const Blocks& in, int level) {
  Blocks out;
  for (const Bytes& b : in) {
    // compress2 reads size as the room available and overwrites it with the packed length.
    uLongf size = compressBound(b.size());
    Bytes o(size);
    compress2(o.data(), &size, b.data(), b.size(), level);
    o.resize(size);
    out.push_back(std::move(o));
  }
  return out;
}

// Throughput counts unpacked bytes for encoding, decoding and memcpy alike, so their rates compare
// directly. The ratio is packed over unpacked: 0.25 means a quarter of the size, and memcpy
// reports 1.
void Label(benchmark::State& state, const Blocks& in, size_t packed) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Total(in)));
  state.counters["ratio"] = static_cast<double>(packed) / static_cast<double>(Total(in));
  state.counters["blocks"] = static_cast<double>(in.size());
  state.SetLabel(kNames[state.range(0)]);
}

void BM_LzEncode(benchmark::State& state) {
  const Blocks& in = Input(static_cast<int>(state.range(0)));
  // One buffer sized for the whole input takes each block in turn, which keeps allocation out of
  // the timing.
  Bytes out(GKLzMaxEncodedSize(Total(in)));
  size_t packed = 0;
  for (auto _ : state) {
    // Restarted on each pass, so the ratio describes one pass and does not grow with the iteration
    // count.
    packed = 0;
    for (const Bytes& b : in) packed += GKLzEncode(out.data(), b.data(), b.size());
    benchmark::DoNotOptimize(packed);
  }
  Label(state, in, packed);
}

void BM_ZlibEncode(benchmark::State& state) {
  const Blocks& in = Input(static_cast<int>(state.range(0)));
  const int level = static_cast<int>(state.range(1));
  Bytes out(compressBound(Total(in)));
  size_t packed = 0;
  for (auto _ : state) {
    packed = 0;
    for (const Bytes& b : in) {
      // Set again for every block, because the previous call left its packed length here.
      uLongf size = out.size();
      compress2(out.data(), &size, b.data(), b.size(), level);
      packed += size;
    }
  }
  Label(state, in, packed);
}

size_t PackedSize(const Blocks& packed) { return Total(packed); }

// Packing and allocating the outputs happen before the loop, so only decoding is timed. Each
// output has exactly its block's original size.
void BM_LzDecode(benchmark::State& state) {
  const Blocks& in = Input(static_cast<int>(state.range(0)));
  const Blocks packed = LzPack(in);
  Blocks out;
  for (const Bytes& b : in) out.emplace_back(b.size());
  for (auto _ : state)
    for (size_t i = 0; i < in.size(); ++i)
      benchmark::DoNotOptimize(GKLzDecode(packed[i].data(), packed[i].size(), out[i].data(), out[i].size()));
  // Compared once after the loop, outside the timing; a mismatch marks the run as an error.
  if (out != in) state.SkipWithError("round trip failed");
  Label(state, in, PackedSize(packed));
}

// zlib's decoding includes its Adler-32 checksum of the output, which the
// engine's blocks do not have.
void BM_ZlibDecode(benchmark::State& state) {
  const Blocks& in = Input(static_cast<int>(state.range(0)));
  const Blocks packed = ZPack(in, 6);
  Blocks out;
  for (const Bytes& b : in) out.emplace_back(b.size());
  for (auto _ : state)
    for (size_t i = 0; i < in.size(); ++i) {
      uLongf size = out[i].size();
      uncompress(out[i].data(), &size, packed[i].data(), packed[i].size());
    }
  if (out != in) state.SkipWithError("round trip failed");
  Label(state, in, PackedSize(packed));
}

void BM_Memcpy(benchmark::State& state) {
  const Blocks& in = Input(static_cast<int>(state.range(0)));
  Blocks out;
  for (const Bytes& b : in) out.emplace_back(b.size());
  for (auto _ : state) {
    for (size_t i = 0; i < in.size(); ++i) std::memcpy(out[i].data(), in[i].data(), in[i].size());
    benchmark::ClobberMemory();
  }
  Label(state, in, Total(in));
}

// Arguments 0 to 2 pick the input.
BENCHMARK(BM_LzEncode)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
// Six runs: each of the three inputs at levels 1 and 6.
BENCHMARK(BM_ZlibEncode)->ArgsProduct({{0, 1, 2}, {1, 6}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzDecode)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZlibDecode)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcpy)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// ---- Opening names through volumes ---------------------------------------------------

constexpr int kVolumes = 4;
constexpr int kPerVolume = 2500;

// Writes 4 volumes of 2500 small entries, 10000 names in all, and records where each one lies.
// Both opening benchmarks then visit the same entries in the same order, one by name and the other
// by position.
struct Volumes {
  std::vector<std::string> names;
  std::vector<std::pair<std::string, long>> direct;  // container and data offset of each name
  Volumes() {
    pf::headless::Reset();
    pf::fs::SetCurrentFolder("C:\\");
    for (int v = 0; v < kVolumes; ++v) {
      std::vector<gk_tools::VolumeEntry> entries;
      // The volume number is part of the name (volume 1, entry 7 is Cell01_0007.gkb), so no name
      // occurs in two volumes.
      for (int i = 0; i < kPerVolume; ++i) entries.push_back({GKFormat("Cell%02d_%04d.gkb", v, i), std::string(64, 'x')});
      const std::string path = GKFormat("C:\\Vol%d.gkv", v);
      gk_tools::WriteVolume(path.c_str(), entries);
      GKVolume::Add(path.c_str(), v % 2);
      for (const auto& e : entries) names.push_back(e.name);
    }
    // Located only after all volumes are added, through the engine's own lookup.
    for (const std::string& n : names) {
      std::string container;
      int32_t offset = 0, size = 0;
      GKLocateFile(n.c_str(), container, offset, size);
      direct.emplace_back(container, offset);
    }
  }
};

// Built on first use and then shared. Both benchmarks call this before their loop, so writing the
// volumes is not timed.
Volumes& TheVolumes() {
  static Volumes v;
  return v;
}

void BM_OpenThroughVolumes(benchmark::State& state) {
  const Volumes& v = TheVolumes();
  for (auto _ : state)
    for (const std::string& n : v.names) {
      GKFile f(n.c_str(), "rb");
      // Reading one byte makes each open reach the entry's data; the direct version reads one byte
      // as well.
      benchmark::DoNotOptimize(f.ReadByte());
    }
  // An item is one opened name, so the rate is opens per second and not passes over the list.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * v.names.size()));
}

// The floor: open the right volume file and seek to the entry, knowing both.
void BM_OpenVolumeFileDirectly(benchmark::State& state) {
  const Volumes& v = TheVolumes();
  for (auto _ : state)
    for (const auto& [container, offset] : v.direct) {
      auto f = pf::fs::File::Open(container, "rb");
      // The offset counts from the start of the container, hence the absolute seek.
      f->Seek(offset, pf::fs::kSeekSet);
      uint8_t b;
      benchmark::DoNotOptimize(f->Read(&b, 1));
    }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * v.direct.size()));
}

BENCHMARK(BM_OpenThroughVolumes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenVolumeFileDirectly)->Unit(benchmark::kMillisecond);

}  // namespace
