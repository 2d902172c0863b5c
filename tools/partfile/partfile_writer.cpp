/*
 * Encodes a part's properties as one "PAR:" chunk and writes it to disk. Encode builds the data
 * first, because the chunk header in front needs their size; Save writes the finished bytes in one
 * call. Numbers are stored low byte first.
 */
#include "tools/partfile/partfile_writer.h"

#include <cstdio>
#include <fstream>
#include <initializer_list>

namespace partfile {

namespace {

void U16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void U32(std::vector<uint8_t>& out, uint32_t v) {
  U16(out, v & 0xFFFF);
  U16(out, v >> 16);
}

}  // namespace

std::string FileName(int32_t type) {
  char name[32];
  std::snprintf(name, sizeof(name), "Part%d.par", static_cast<int>(type));
  return name;
}

std::vector<uint8_t> Encode(const Properties& p) {
  std::vector<uint8_t> data;
  for (char c : {'P', 'R', 'O', 'P'}) data.push_back(static_cast<uint8_t>(c));
  U16(data, p.version);
  U16(data, p.type);
  // The file has no field names, so the order of this list is the layout.
  for (uint16_t v : {p.density, p.weight, p.elasticity, p.friction, p.terminalSpeed, p.minWidth, p.minHeight,
                     p.maxWidth, p.maxHeight, p.spriteWidth, p.spriteHeight, p.outlineFlags})
    U16(data, v);
  size_t vertices = 0;
  // The total over all shapes, written ahead of them: two squares give the counts 2 and 8.
  for (const auto& shape : p.shapes) vertices += shape.size();
  U16(data, static_cast<uint32_t>(p.shapes.size()));
  U16(data, static_cast<uint32_t>(vertices));
  for (const auto& shape : p.shapes) {
    U16(data, 0);
    U16(data, 0);
    for (size_t i = 0; i < shape.size(); ++i) {
      // 0x4000 marks the last vertex of a shape, as no shape stores its own vertex count. One
      // square makes 36 + 4 + 4 x 6 = 64 bytes of data.
      U16(data, i + 1 == shape.size() ? 0x4000 : 0);
      // Only the low 16 bits are kept, so -3 is stored as FD FF.
      U16(data, static_cast<uint32_t>(shape[i].x));
      U16(data, static_cast<uint32_t>(shape[i].y));
    }
  }
  std::vector<uint8_t> file;
  for (char c : {'P', 'A', 'R', ':'}) file.push_back(static_cast<uint8_t>(c));
  U32(file, static_cast<uint32_t>(data.size()));
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

bool Save(const Properties& properties, const std::string& hostPath) {
  const std::vector<uint8_t> bytes = Encode(properties);
  // If the file cannot be opened the stream is already in a failed state, the write does nothing
  // and the result is false.
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace partfile
