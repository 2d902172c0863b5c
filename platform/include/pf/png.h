// PNG pictures for people to look at (window snapshots, drawn buffers, contact
// sheets): one writer on libpng, in its own library (pf_png) so that the game's
// layer does not need libpng.
#pragma once

#include <cstdint>
#include <string>

namespace pf::png {

// Writes `rgb` (8-bit red, green, blue triples, rows top first, width * height
// of them) to a host file. The picture goes to a temporary file beside the
// target first and is renamed over it, so a failed write leaves an old file
// whole. False when the size is empty or the file cannot be written.
bool WriteRgb(const std::string& hostPath, int32_t width, int32_t height, const uint8_t* rgb);

}  // namespace pf::png
