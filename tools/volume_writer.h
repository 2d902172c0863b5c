// Writes resource volumes (".gkv") for the data-set builder and the tests. The
// index and multiplier bytes are chosen so that every name's hash in the volume
// is distinct, as the reader requires.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gk_tools {

struct VolumeEntry {
  std::string name;  // the file name only (at most 23 characters; 12 below version 2000)
  std::string data;
};

struct VolumeHashBytes {
  uint8_t index[4] = {0, 1, 2, 3};
  uint8_t multipliers[24] = {};
};

// Distinct hashes for names (equal ignoring case counts as the same name): the
// first choice of a fixed search that works. False when the names cannot be told
// apart (a repeated name, or none found).
bool ChooseHashBytes(const std::vector<std::string>& names, VolumeHashBytes& out);

// The volume's bytes, or empty with a reason in *error: a name too long, empty,
// repeated, or with a folder part. With `bytes` the hash bytes are used as given
// (and must still give distinct hashes).
std::vector<uint8_t> BuildVolume(const std::vector<VolumeEntry>& entries, int16_t version = 2000,
                                 const VolumeHashBytes* bytes = nullptr, std::string* error = nullptr);

// BuildVolume written to a Windows path through the layer (an atomic replace).
bool WriteVolume(const char* winPath, const std::vector<VolumeEntry>& entries, int16_t version = 2000,
                 std::string* error = nullptr);

}  // namespace gk_tools
