// Part property files ("Part%d.par"): the chunk "PAR:" with the tag "PROP",
// the type's physical constants, sizes and outline shapes. The program only
// reads them; the data-set builder and the tests write them with this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace partfile {

struct Point {
  int32_t x, y;
};

struct Properties {
  uint16_t version = 1;
  uint16_t type = 0;
  uint16_t density = 0;
  uint16_t weight = 0;  // 0 reads as 1000
  uint16_t elasticity = 0;
  uint16_t friction = 0;
  uint16_t terminalSpeed = 0;
  uint16_t minWidth = 0, minHeight = 0;
  uint16_t maxWidth = 0, maxHeight = 0;
  uint16_t spriteWidth = 0, spriteHeight = 0;
  uint16_t outlineFlags = 0;  // 0x08 left-right mirrored set, 0x10 top-bottom set
  // Closed polygons; every shape should have the same number of vertices.
  std::vector<std::vector<Point>> shapes;
};

// "Part%d.par" of a type id.
std::string FileName(int32_t type);
// The whole file: the "PAR:" chunk header and its data.
std::vector<uint8_t> Encode(const Properties& properties);
// Writes the file to a host path; false on failure.
bool Save(const Properties& properties, const std::string& hostPath);

}  // namespace partfile
