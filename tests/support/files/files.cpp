/*
 * Builds small test inputs in memory, such as volumes, chunked files, compressed blocks, text
 * tables, waves and MIDI songs, and can write them to the headless drive. Chunks, blocks and wave
 * headers pass through ByteWriter, which appends little-endian fields and fills in a chunk's
 * length once its content is known; the MIDI helpers append big-endian fields straight to a byte
 * vector. Malformed variants either copy a good file and break one part or are laid out wrong by
 * hand. The sample generators depend on their arguments alone, so a test can rebuild the same
 * bytes to compare against.
 */
#include "tests/support/files/files.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/volume.h"
#include "pf/headless.h"

namespace files_fixture {

// ---- Bytes -------------------------------------------------------------------------------

ByteWriter& ByteWriter::U8(uint32_t v) {
  data_.push_back(static_cast<uint8_t>(v));
  return *this;
}
// Low byte first; U8 drops the higher bits, so v needs no masking. U32 builds on this: 0x01020304
// comes out as 04 03 02 01.
ByteWriter& ByteWriter::U16(uint32_t v) { return U8(v).U8(v >> 8); }
ByteWriter& ByteWriter::U32(uint32_t v) { return U16(v).U16(v >> 16); }
ByteWriter& ByteWriter::Raw(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  data_.insert(data_.end(), p, p + size);
  return *this;
}
ByteWriter& ByteWriter::Text(const std::string& text) { return Raw(text.c_str(), text.size() + 1); }

ByteWriter& ByteWriter::BeginChunk(const char* tag) {
  // The parent must be marked before the new chunk is pushed, or the chunk would mark itself. Only
  // the direct parent is touched; outer levels were marked when that parent was begun.
  if (!open_.empty()) open_.back().second = true;
  // Remembers where the header starts, since the length word written next is just a zero
  // placeholder until EndChunk.
  open_.emplace_back(data_.size(), false);
  return Raw(tag, 4).U32(0);
}

ByteWriter& ByteWriter::EndChunk() {
  // Copies the innermost open chunk before the pop, so each EndChunk must pair with an earlier
  // BeginChunk; calling it with none open is undefined.
  const auto [start, hasSub] = open_.back();
  open_.pop_back();
  // The length leaves out the 8 header bytes but counts the complete headers of sub-chunks. The
  // last "AAA:" in NestedChunks holds 8 + 4 and 8 + 1 bytes, so its word is 21 with bit 31 set,
  // 0x80000015.
  PatchU32(start + 4, static_cast<uint32_t>(data_.size() - start - 8) | (hasSub ? 0x80000000u : 0));
  return *this;
}

ByteWriter& ByteWriter::ChunkHeader(const char* tag, uint32_t lengthWord) { return Raw(tag, 4).U32(lengthWord); }

// Overwrites bytes already written and never grows the buffer, so at + 4 must not exceed Size().
void ByteWriter::PatchU32(size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) data_[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// ---- Files -------------------------------------------------------------------------------

bool MakeFolder(const std::string& winPath) {
  const std::string root = pf::headless::HostRoot();
  if (root.empty() || winPath.size() < 3) return false;
  // Drops the first three characters without looking at them, so the drive letter makes no
  // difference to the folder under the host root.
  std::string rel = winPath.substr(3);  // after "C:\"
  std::replace(rel.begin(), rel.end(), '\\', '/');
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(root) / rel, ec);
  // Judges by the error code, because create_directories also returns false when the folder
  // already exists, which counts as success here.
  return !ec;
}

bool WriteFile(const std::string& winPath, const std::string& bytes) {
  const size_t slash = winPath.rfind('\\');
  // In "C:\a.txt" the backslash is at index 2 and there is no folder to make; passing "C:" on
  // would fail MakeFolder's length check.
  if (slash != std::string::npos && slash > 2 && !MakeFolder(winPath.substr(0, slash))) return false;
  const std::string host = pf::headless::HostPath(winPath);
  if (host.empty()) return false;
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open also ends here: the write then does nothing and the stream stays in its failed
  // state.
  return static_cast<bool>(out);
}

bool WriteFile(const std::string& winPath, const Bytes& bytes) {
  return WriteFile(winPath, std::string(bytes.begin(), bytes.end()));
}

// A file that can't be opened gives an empty result, the same as a file of no bytes.
Bytes ReadHostFile(const std::string& winPath) {
  std::ifstream in(pf::headless::HostPath(winPath), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---- Volumes -----------------------------------------------------------------------------

std::vector<gk_tools::VolumeEntry> TinyEntries() {
  std::string beta(100, '\0');
  for (int i = 0; i < 100; ++i) beta[i] = static_cast<char>(i);
  return {{"Alpha.txt", "alpha"}, {"Beta.dat", beta}, {"Empty.bin", ""}};
}

Bytes TinyVolume2000() { return gk_tools::BuildVolume(TinyEntries(), 2000); }

Bytes TinyVolume1999() { return gk_tools::BuildVolume({{"Short.txt", "short"}, {"Other.txt", "other"}}, 1999); }

Bytes CollidingVolume(const std::string& stored, const std::string& lookup, const std::string& data) {
  Bytes volume = gk_tools::BuildVolume({{stored, data}}, 2000);
  if (volume.empty()) return volume;
  // The hash takes bytes 13 and 17 of the built volume as inputs, so it can be computed only after
  // BuildVolume has filled them.
  const uint32_t hash = GKVolumeHash(lookup.c_str(), &volume[13], &volume[17]);
  // With a single entry, its hash is the first four bytes after the header, low byte first. The
  // stored name and data stay as built.
  for (int i = 0; i < 4; ++i) volume[GK_VOLUME_HEADER_SIZE + i] = static_cast<uint8_t>(hash >> (8 * i));
  return volume;
}

// Stops at the first failure and leaves the files written so far in place. An empty list still
// makes the folder.
bool MakeFolderVolume(const std::string& winFolder, const std::vector<gk_tools::VolumeEntry>& files) {
  if (!MakeFolder(winFolder)) return false;
  for (const gk_tools::VolumeEntry& f : files)
    if (!WriteFile(winFolder + "\\" + f.name, f.data)) return false;
  return true;
}

// ---- Chunked files -----------------------------------------------------------------------

Bytes NestedChunks() {
  ByteWriter w;
  w.BeginChunk("AAA:").Raw("twelve bytes", 12).EndChunk();
  w.BeginChunk("BBB:").Raw("top", 3).EndChunk();
  w.BeginChunk("AAA:");
  w.BeginChunk("BBB:").Raw("sub!", 4).EndChunk();
  w.BeginChunk("CCC:").Raw("c", 1).EndChunk();
  w.EndChunk();
  return w.Data();
}

Bytes ZeroLengthChunks() {
  ByteWriter w;
  w.BeginChunk("BTN:").U8('1').EndChunk();
  w.BeginChunk("BTN:").EndChunk();
  w.BeginChunk("BTN:").U8('3').EndChunk();
  w.BeginChunk("END:").EndChunk();
  return w.Data();
}

Bytes DamagedChunkLength() {
  ByteWriter w;
  w.BeginChunk("AAA:").U32(0x01020304).EndChunk();
  // ChunkHeader opens nothing, so no EndChunk follows and the claimed 1000 stays, with only 5
  // bytes behind it.
  w.ChunkHeader("BBB:", 1000).Raw("short", 5);
  return w.Data();
}

Bytes FiveButtons() {
  ByteWriter w;
  for (uint32_t i = 1; i <= 5; ++i) w.BeginChunk("BTN:").U8(i).EndChunk();
  return w.Data();
}

// ---- Compressed blocks -------------------------------------------------------------------

Bytes BlockHeader(uint8_t methodByte, uint32_t storedSize, uint32_t rawSize, const Bytes& payload) {
  // The sizes are written as given and never checked against the payload, which lets a test make
  // them disagree.
  ByteWriter w;
  w.U8(methodByte).U32(storedSize).U32(rawSize).Raw(payload);
  return w.Data();
}

Bytes StoredBlock(const Bytes& data) {
  // The stored size also counts the 4-byte raw size field: 10 data bytes give stored 14 and raw
  // 10. OldBlock has no raw size field, so its size is the payload alone.
  return BlockHeader(0x80, static_cast<uint32_t>(data.size() + 4), static_cast<uint32_t>(data.size()), data);
}

// A literal-only LZ stream: the format as the decoder reads it, without the
// engine's encoder.
Bytes LzBlock(const Bytes& data) {
  // The stream opens with a width code of 0, 1 or 2, then the raw length high byte first in 1, 2
  // or 4 bytes. A length of 300 becomes 01 01 2C.
  ByteWriter stream;
  const size_t n = data.size();
  if (n < 256)
    stream.U8(0).U8(static_cast<uint32_t>(n));
  else if (n <= 65535)
    stream.U8(1).U8(static_cast<uint32_t>(n >> 8)).U8(static_cast<uint32_t>(n));
  else
    stream.U8(2).U8(static_cast<uint32_t>(n >> 24)).U8(static_cast<uint32_t>(n >> 16)).U8(static_cast<uint32_t>(n >> 8)).U8(static_cast<uint32_t>(n));
  // One flag bit per data byte, zero meaning a literal, rounded up to whole bytes and placed
  // before all the data. For 300 bytes that is 38 flag bytes, so the stream is 3 + 38 + 300 = 341
  // long and the stored size 345.
  for (size_t i = 0; i < (n + 7) / 8; ++i) stream.U8(0);
  stream.Raw(data);
  return BlockHeader(0x83, static_cast<uint32_t>(stream.Size() + 4), static_cast<uint32_t>(n), stream.Data());
}

Bytes OldBlock(uint8_t method, const Bytes& payload) {
  ByteWriter w;
  w.U8(method).U32(static_cast<uint32_t>(payload.size())).Raw(payload);
  return w.Data();
}

// ---- Data ----------------------------------------------------------------------------------

Bytes RandomBytes(size_t size, uint32_t seed) {
  Bytes out(size);
  // A xorshift state of zero would stay zero forever, so seed 0 is replaced and gives the same
  // bytes as seed 1.
  uint32_t s = seed ? seed : 1;
  for (uint8_t& b : out) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    b = static_cast<uint8_t>(s);
  }
  return out;
}

Bytes RepetitiveBytes(size_t size) {
  static const char* phrases[] = {"the machine rolls ", "aaaaaaaaaaaaaaaaaaaaaaaa", "gear ", "0123456789"};
  Bytes out;
  for (size_t i = 0; out.size() < size; ++i) {
    // Since 7 and 4 share no factor, each phrase is used in turn, in the order 0, 3, 2, 1.
    const char* p = phrases[(i * 7) % 4];
    out.insert(out.end(), p, p + std::strlen(p));
  }
  // The loop stops at or past the size, so the last phrase is cut to fit.
  out.resize(size);
  return out;
}

// ---- Text tables ---------------------------------------------------------------------------

std::string TextTable(const std::vector<std::string>& lines, const std::string& eol) {
  std::string out;
  for (const std::string& line : lines) out += line + eol;
  return out;
}

std::string SectionsTable(const std::string& eol) { return TextTable({"#A", "x", "y", "#B", "z", "!C", "w"}, eol); }

std::string EscapesTable() {
  // A doubled backslash in the literal is one in the table, so this line holds a backslash and an
  // n, not a line feed. The single "\n" further down is a real LF without a CR.
  return "one\\ntwo\r\n"
         "cr\\rhere\r\n"
         "back\\\\slash \\q\r\n"
         "joined \\\r\nline\r\n"
         "stray\nLF\r\n"
         "\r\n";
}

// ---- Waves ----------------------------------------------------------------------------------

Bytes SineSamples(const WaveSpec& format, size_t frames) {
  Bytes out;
  for (size_t f = 0; f < frames; ++f)
    for (uint16_t c = 0; c < format.channels; ++c) {
      // Channels are interleaved and each has its own pitch, so swapped channels show up. The 0.6
      // keeps peaks near 19660 in 16 bits.
      const double v = std::sin(static_cast<double>(f) * (0.05 + 0.03 * c)) * 0.6;
      if (format.bits == 16) {
        const int16_t s = static_cast<int16_t>(v * 32767);
        out.push_back(static_cast<uint8_t>(s));
        out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
      } else {
        // Any width other than 16 ends up here as unsigned bytes centred on 128, ranging from 52
        // to 204.
        out.push_back(static_cast<uint8_t>(128 + static_cast<int>(v * 127)));
      }
    }
  return out;
}

Bytes Wave(const WaveSpec& format, const Bytes& samples) {
  const uint16_t align = static_cast<uint16_t>(format.channels * format.bits / 8);
  ByteWriter w;
  // The RIFF size leaves out its own 8 bytes of tag and length, hence 44 - 8 = 36 plus the
  // samples.
  w.Raw("RIFF", 4).U32(static_cast<uint32_t>(samples.size() + 36)).Raw("WAVEfmt ", 8).U32(16);
  w.U16(1).U16(format.channels).U32(format.rate).U32(format.rate * align).U16(align).U16(format.bits);
  w.Raw("data", 4).U32(static_cast<uint32_t>(samples.size())).Raw(samples);
  return w.Data();
}

// The IMA ADPCM encoder as the format defines it, kept apart from the engine's.
Bytes Gkw1Twin(const Bytes& wave) {
  static const int steps[89] = {
      7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
      31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
      130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
      544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
      2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
      9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
  static const int indexes[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
  // The header is copied whole and only the magic changes, so the size field still counts the
  // plain sample bytes, not the coded ones. The input must have the 44-byte layout that Wave
  // writes.
  Bytes out(wave.begin(), wave.begin() + 44);
  std::memcpy(out.data(), "GKW1", 4);
  const int bits = wave[34];
  const size_t dataSize = wave[40] | wave[41] << 8 | wave[42] << 16 | static_cast<size_t>(wave[43]) << 24;
  // One predictor and step index run through all samples in file order, so interleaved channels
  // share them.
  int predictor = 0, index = 0;
  uint8_t held = 0;
  size_t n = 0;
  const size_t width = bits == 16 ? 2 : 1;
  for (size_t i = 44; i + width <= 44 + dataSize; i += width, ++n) {
    // 8-bit samples are widened to the 16-bit range, so both widths use the same step table.
    const int sample = width == 2 ? static_cast<int16_t>(wave[i] | wave[i + 1] << 8) : (wave[i] - 128) * 256;
    const int step = steps[index];
    int delta = sample - predictor;
    int code = delta < 0 ? 8 : 0;
    delta = std::abs(delta);
    int s = step;
    // Bits 4, 2 and 1 stand for a whole, half and quarter step. With predictor 0, step 7 and
    // sample 10, bit 4 leaves 3, bit 2 takes 3, and the code is 6.
    for (int bit = 4; bit; bit >>= 1, s >>= 1)
      if (delta >= s) {
        code |= bit;
        delta -= s;
      }
    // Rebuilds the difference from the code as a decoder would, with the same integer divisions,
    // so the predictor follows the decoded signal and errors don't pile up. Code 6 at step 7 gives
    // 0 + 7 + 3 = 10, and the index rises by 6.
    int diff = step / 8 + ((code & 4) ? step : 0) + ((code & 2) ? step / 2 : 0) + ((code & 1) ? step / 4 : 0);
    predictor = std::clamp(predictor + ((code & 8) ? -diff : diff), -32768, 32767);
    index = std::clamp(index + indexes[code & 7], 0, 88);
    // Two codes share a byte, the earlier one in the low half: 6 then 1 gives 0x16.
    if (n % 2 == 0)
      held = static_cast<uint8_t>(code);
    else
      out.push_back(static_cast<uint8_t>(held | code << 4));
  }
  return out;
}

std::vector<std::pair<std::string, Bytes>> MalformedWaves() {
  const WaveSpec mono;
  const Bytes good = Wave(mono, SineSamples(mono, 64));
  // Each call patches a fresh copy of the good wave, so a case carries just one fault. Offsets are
  // those of the header Wave writes, such as 22 for channels and 34 for bits.
  auto patch16 = [&](size_t at, uint16_t v) {
    Bytes b = good;
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
    return b;
  };
  auto patch32 = [&](size_t at, uint32_t v) {
    Bytes b = good;
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    return b;
  };
  Bytes noData = good;
  // Renames the data chunk but keeps its length, so a chunk walk still reaches the end of the file
  // cleanly and finds no "data".
  std::memcpy(&noData[36], "LIST", 4);
  return {
      {"bits 0", patch16(34, 0)},
      {"bits 4", patch16(34, 4)},
      {"block align 0", patch16(32, 0)},
      {"rate 0", patch32(24, 0)},
      {"bytes per second 0", patch32(28, 0)},
      {"three channels", patch16(22, 3)},
      {"format tag 2", patch16(20, 2)},
      {"no data chunk", noData},
      {"short header", Bytes(good.begin(), good.begin() + 40)},
      {"not RIFF", patch32(0, 0x46464952u + 1)},
  };
}

Bytes LevelSamples(uint16_t channels, size_t frames, int16_t level) {
  Bytes out;
  out.reserve(frames * channels * 2);
  for (size_t i = 0; i < frames * channels; ++i) {
    out.push_back(static_cast<uint8_t>(level));
    out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(level) >> 8));
  }
  return out;
}

// Climbs by one per sample and drops back at each period: with 20000, index 0 gives -10000, 19999
// gives 9999 and 20000 gives -10000 again. The period must be positive and at most 65536 for the
// values to fit 16 bits.
int16_t SawSample(size_t i, int period) { return static_cast<int16_t>(static_cast<int>(i % period) - period / 2); }

Bytes SawSamples(size_t frames, int period) {
  Bytes out;
  out.reserve(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    const uint16_t v = static_cast<uint16_t>(SawSample(i, period));
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  }
  return out;
}

namespace {
// Collects 7-bit groups from the low end, then writes them in reverse with the top bit set on all
// but the last. 192 becomes 81 40. Zero still gives one byte, and five groups cover 32 bits.
void Vlq(Bytes& out, uint32_t v) {
  uint8_t tmp[5];
  int n = 0;
  do {
    tmp[n++] = static_cast<uint8_t>(v & 0x7F);
    v >>= 7;
  } while (v);
  while (n--) out.push_back(static_cast<uint8_t>(tmp[n] | (n ? 0x80 : 0)));
}
void Be32(Bytes& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}
// The track length is taken from the bytes passed in, so a bad track body still sits in a
// consistent container. The track count is written as given, but one track always follows.
Bytes Smf(uint16_t format, uint16_t tracks, const Bytes& track) {
  Bytes out{'M', 'T', 'h', 'd'};
  Be32(out, 6);
  out.insert(out.end(), {static_cast<uint8_t>(format >> 8), static_cast<uint8_t>(format),
                         static_cast<uint8_t>(tracks >> 8), static_cast<uint8_t>(tracks), 0x01, 0xE0});
  out.insert(out.end(), {'M', 'T', 'r', 'k'});
  Be32(out, static_cast<uint32_t>(track.size()));
  out.insert(out.end(), track.begin(), track.end());
  return out;
}
}  // namespace

Bytes MidiSong(const std::vector<MidiNote>& notes) {
  struct Event {
    uint32_t tick;
    int order;
    Bytes bytes;
  };
  std::vector<Event> events;
  for (const MidiNote& n : notes) {
    // Both ends are converted from absolute time, so rounding down doesn't add up over a song. A
    // note should span at least one tick, or its note-off sorts ahead of its note-on.
    const uint32_t on = n.startMs * 96 / 100, off = (n.startMs + n.lengthMs) * 96 / 100;
    events.push_back({on, 0, {static_cast<uint8_t>(0xC0 | n.channel), n.program}});
    events.push_back({on, 1, {static_cast<uint8_t>(0x90 | n.channel), n.key, n.velocity}});
    events.push_back({off, -1, {static_cast<uint8_t>(0x80 | n.channel), n.key, 0}});
  }
  // At one tick note-offs go first, then program changes, then note-ons, so a key repeated back to
  // back isn't silenced by the earlier note's end. Two notes starting together on one channel both
  // get the later one's program.
  std::stable_sort(events.begin(), events.end(),
                   [](const Event& a, const Event& b) { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; });
  Bytes track;
  uint32_t at = 0;
  for (const Event& e : events) {
    // The file stores the gap since the previous event, which needs the sorted order: a 200 ms
    // note puts its note-off 192 ticks on.
    Vlq(track, e.tick - at);
    at = e.tick;
    track.insert(track.end(), e.bytes.begin(), e.bytes.end());
  }
  track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
  return Smf(0, 1, track);
}

std::vector<std::pair<std::string, Bytes>> MalformedMidis() {
  const Bytes good = MidiSong({{0, 200, 60, 100, 0, 0}});
  std::vector<std::pair<std::string, Bytes>> out;
  out.push_back({"truncated header", Bytes(good.begin(), good.begin() + 10)});
  Bytes magic = good;
  magic[0] = 'X';
  out.push_back({"wrong magic", magic});
  // Keeps the full 14-byte header, which still promises one track.
  out.push_back({"no track", Bytes(good.begin(), good.begin() + 14)});
  Bytes longTrack = good;
  // The length at bytes 18 to 21 is big-endian, so with the next line it reads 0x10FF, or 4351,
  // against 16 real bytes.
  longTrack[21] = 0xFF;  // track length low byte far past the end
  longTrack[20] = 0x10;
  out.push_back({"track past the end", longTrack});
  out.push_back({"meta past the track", Smf(0, 1, {0x00, 0xFF, 0x01, 0x40, 'a'})});
  out.push_back({"data byte with top bit", Smf(0, 1, {0x00, 0x90, 0x80, 0x40, 0x00, 0xFF, 0x2F, 0x00})});
  out.push_back({"running status without status", Smf(0, 1, {0x00, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00})});
  out.push_back({"format 3", Smf(3, 1, {0x00, 0xFF, 0x2F, 0x00})});
  // The note-on has its key but no velocity, and the track stops there without an end marker.
  out.push_back({"truncated event", Smf(0, 1, {0x00, 0x90, 0x3C})});
  return out;
}

}  // namespace files_fixture
