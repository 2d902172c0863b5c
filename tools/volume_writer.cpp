/*
 * Lays out a volume in memory, then writes it in one go. WriteVolume calls BuildVolume, which
 * checks the names, settles the hash bytes (given, or searched for by ChooseHashBytes) and emits a
 * header, an index of hash and offset pairs, then the records. Offsets are computed before any
 * record is written, so the index and record loops must agree on order and record size. Failure
 * travels as an empty vector.
 */
#include "tools/volume_writer.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string_view>

#include "engine/core/strings.h"
#include "engine/core/volume.h"
#include "pf/fs.h"

namespace gk_tools {

namespace {

bool Distinct(const std::vector<std::string>& names, const VolumeHashBytes& b) {
  std::set<uint32_t> seen;
  for (const std::string& name : names)
    if (!seen.insert(GKVolumeHash(name.c_str(), b.index, b.multipliers)).second) return false;
  return true;
}

// A small fixed generator, so a volume is the same at every build.
uint32_t Next(uint32_t& state) {
  // Wraps modulo 2^32. The low bits of such a generator repeat quickly, so the lowest eight are
  // dropped.
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

// Low byte first: 0x1234 goes out as 34 12.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Grown and copied rather than vector::insert, which GCC's link-time
// optimiser wrongly reports as an overflow once inlined here.
void PutBytes(std::vector<uint8_t>& out, const void* bytes, size_t count) {
  // An empty source may come with a null pointer, which memcpy must not get even for zero bytes.
  if (count == 0) return;
  const size_t at = out.size();
  out.resize(at + count);
  std::memcpy(out.data() + at, bytes, count);
}

std::string Upper(const std::string& s) {
  std::string u = s;
  for (char& c : u) c = static_cast<char>(GKUpperByte(static_cast<unsigned char>(c)));
  return u;
}

}  // namespace

bool ChooseHashBytes(const std::vector<std::string>& names, VolumeHashBytes& out) {
  // An exact repeat hashes alike under any bytes, so it is refused here instead of after 100000
  // attempts.
  std::set<std::string> unique;
  for (const std::string& n : names)
    if (!unique.insert(Upper(n)).second) return false;
  VolumeHashBytes b;
  for (int i = 0; i < 24; ++i) b.multipliers[i] = static_cast<uint8_t>(i + 1);
  uint32_t state = 0x2000u;
  for (int attempt = 0; attempt < 100000; ++attempt) {
    if (Distinct(names, b)) {
      out = b;
      return true;
    }
    for (uint8_t& i : b.index) i = static_cast<uint8_t>(Next(state) % 24);
    // The remainder plus one keeps multipliers in 1 to 255, never zero: 510 gives 1.
    for (uint8_t& m : b.multipliers) m = static_cast<uint8_t>(Next(state) % 255 + 1);
  }
  return false;
}

std::vector<uint8_t> BuildVolume(const std::vector<VolumeEntry>& entries, int16_t version,
                                 const VolumeHashBytes* bytes, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return std::vector<uint8_t>{};
  };
  const size_t width = version < GK_VOLUME_SHORT_NAMES_BELOW ? 13 : 24;
  if (entries.size() > 0xFFFF) return fail("too many entries");
  std::vector<std::string> names;
  for (const VolumeEntry& e : entries) {
    // A name must be shorter than its field, which leaves room for a closing zero.
    if (e.name.empty() || e.name.size() >= width) return fail("bad name length: " + e.name);
    if (e.name.find_first_of(":\\/|") != std::string::npos) return fail("name with a folder part: " + e.name);
    names.push_back(e.name);
  }
  VolumeHashBytes chosen;
  if (bytes) {
    chosen = *bytes;
    std::set<std::string> unique;
    for (const std::string& n : names)
      if (!unique.insert(Upper(n)).second) return fail("repeated name");
    if (!Distinct(names, chosen)) return fail("hash bytes give equal hashes");
  } else if (!ChooseHashBytes(names, chosen)) {
    return fail("no hash bytes tell the names apart");
  }

  std::vector<uint8_t> out;
  const char magic[9] = "GKVolume";
  // Nine bytes take in the terminating zero.
  PutBytes(out, magic, 9);
  Put16(out, static_cast<uint16_t>(version));
  Put16(out, static_cast<uint32_t>(entries.size()));
  PutBytes(out, chosen.index, 4);
  PutBytes(out, chosen.multipliers, 24);
  // The first record follows the 41-byte header and 8 index bytes per entry. Two entries put it at
  // 57; with 24-byte names and 5 data bytes, the second starts at 90.
  size_t offset = out.size() + 8 * entries.size();
  for (const VolumeEntry& e : entries) {
    Put32(out, GKVolumeHash(e.name.c_str(), chosen.index, chosen.multipliers));
    Put32(out, static_cast<uint32_t>(offset));
    offset += width + 4 + e.data.size();
  }
  // Bounds the whole volume, so every offset and data size fits its 32-bit field; offsets already
  // cut short are discarded with the buffer.
  if (offset > 0x7FFFFFFF) return fail("volume too large");
  for (const VolumeEntry& e : entries) {
    const size_t at = out.size();
    // The zero fill pads the name to its full width.
    out.resize(at + width, 0);
    std::memcpy(out.data() + at, e.name.data(), e.name.size());
    Put32(out, static_cast<uint32_t>(e.data.size()));
    PutBytes(out, e.data.data(), e.data.size());
  }
  return out;
}

bool WriteVolume(const char* winPath, const std::vector<VolumeEntry>& entries, int16_t version, std::string* error) {
  const std::vector<uint8_t> bytes = BuildVolume(entries, version, nullptr, error);
  // A volume without entries still has its header, so empty means failure, with the reason already
  // set.
  if (bytes.empty()) return false;
  if (!pf::fs::ReplaceFileContents(winPath, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
    if (error) *error = "cannot write the volume";
    return false;
  }
  return true;
}

}  // namespace gk_tools
