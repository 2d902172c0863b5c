// PNG files read back, so a test sees the pixels a writer put down.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host_fixture {

struct RgbPicture {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;  // red, green, blue triples, rows top first
};
// The picture of a PNG host file; width 0 when it cannot be read.
RgbPicture ReadPng(const std::string& hostPath);

}  // namespace host_fixture
