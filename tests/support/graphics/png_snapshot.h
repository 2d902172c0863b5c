// PNG pictures of a buffer, for people to look at what drawing produced.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class GKBuffer;
class GKPalette;

namespace fixture {

// The buffer's pixels as 8-bit red, green, blue triples, rows top first:
// 8-bit buffers through palette (null: the buffer's own), 16-bit ones by
// their pixel format. Empty for a buffer without pixels.
std::vector<uint8_t> BufferToRgb(const GKBuffer& buffer, const GKPalette* palette = nullptr);

// Writes the picture to a host file; false when it cannot.
bool WritePngSnapshot(const GKBuffer& buffer, const std::string& hostPath, const GKPalette* palette = nullptr);

}  // namespace fixture
