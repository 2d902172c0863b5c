/*
 * Builds interface files in memory, each layout decided by the version number, and saves them in
 * one write. The extension functions make the bytes that a caller stores in a control; Record puts
 * them after the type and the button bytes. WriteGki then either appends the records to the header
 * or wraps each in its own chunk. Everything goes through Out, so inner data are complete, and
 * their size known, before the chunk around them is written.
 */
#include "tools/gki_writer.h"

#include <cstdio>

namespace gk_tools {

namespace {

// Growing byte buffer with the low byte first. Each call returns the object, so the order of a
// chain is the order in the file.
class Out {
 public:
  Out& U8(uint32_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  // U8 keeps the low eight bits, so no mask is needed: 0x1234 becomes 34 12. Signed fields are
  // cast to uint16_t by the callers, and -1 becomes FF FF.
  Out& U16(uint32_t v) { return U8(v).U8(v >> 8); }
  Out& U32(uint32_t v) { return U16(v).U16(v >> 16); }
  Out& Text(const std::string& s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    return U8(0);
  }
  Out& Raw(const std::vector<uint8_t>& b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
  }
  // A chunk around data already built; sub marks data made of sub-chunks.
  Out& Chunk(const char* tag, const std::vector<uint8_t>& data, bool sub = false) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(tag[i]));
    // The top bit of the size is the sub-chunk mark, which leaves 31 bits for the length: 23 bytes
    // of sub-chunks give 0x80000017. The eight bytes of tag and size are not counted.
    U32(static_cast<uint32_t>(data.size()) | (sub ? 0x80000000u : 0));
    return Raw(data);
  }
  std::vector<uint8_t> bytes;
};

std::vector<uint8_t> Header(const GkiFile& f) {
  Out o;
  // A controlCount of 0 or more replaces the real number, so a file can state a count that differs
  // from its records.
  const size_t count = f.controlCount >= 0 ? static_cast<size_t>(f.controlCount) : f.controls.size();
  o.U16(f.version).Text(f.animName).U16(static_cast<uint32_t>(count));
  if (f.version >= 2006) {
    o.U16(static_cast<uint32_t>(f.defaultSounds.size()));
    for (int16_t s : f.defaultSounds) o.U16(static_cast<uint16_t>(s));
  } else if (f.version >= 2005) {
    for (size_t i = 0; i < 4; ++i) o.U16(static_cast<uint16_t>(i < f.defaultSounds.size() ? f.defaultSounds[i] : 0));
  }
  return o.bytes;
}

std::vector<uint8_t> Record(const GkiControl& c, uint16_t version) {
  Out o;
  // The extension has no length of its own; in chunked versions the size of the "BTN:" chunk shows
  // where it ends.
  o.U16(c.type).Raw(GkiButtonBytes(c.button, version)).Raw(c.extension);
  return o.bytes;
}

}  // namespace

std::vector<uint8_t> GkiPushExtension(uint32_t behaviour) { return Out().U32(1000).U32(behaviour).bytes; }

std::vector<uint8_t> GkiListExtension(uint32_t style, uint32_t itemHeight, uint32_t sortOrder,
                                      const std::vector<GkiColumn>& columns) {
  Out o;
  // 18 bytes, then 8 for each column; two columns give 34.
  o.U32(1000).U32(style).U32(itemHeight).U32(sortOrder).U16(static_cast<uint32_t>(columns.size()));
  for (const GkiColumn& c : columns) o.U32(c.width).U32(c.flags);
  return o.bytes;
}

std::vector<uint8_t> GkiStringListExtension(const std::vector<uint8_t>& list, uint32_t fontKind,
                                            const GkiColourPair (&pairs)[5], uint32_t textFlags,
                                            const std::string& font) {
  Out o;
  // The list bytes are copied unchecked and must come first, as GkiListExtension returns them.
  o.Raw(list).U32(1000).U32(fontKind);
  for (const GkiColourPair& p : pairs) o.U32(p.text).U32(p.background);
  o.U32(textFlags).Text(font);
  return o.bytes;
}

std::vector<uint8_t> GkiScrollBarExtension(uint32_t style, uint32_t buddy, int16_t repeatRate, int16_t lineStep,
                                           const uint32_t (&parts)[4]) {
  Out o;
  o.U32(1000).U32(style).U32(buddy).U16(static_cast<uint16_t>(repeatRate)).U16(static_cast<uint16_t>(lineStep));
  for (uint32_t p : parts) o.U32(p);
  return o.bytes;
}

std::vector<uint8_t> GkiEditExtension(const GkiEdit& e) {
  Out o;
  o.U32(1000).U32(e.fontKind).U32(e.style).U32(e.maxLength);
  o.U16(static_cast<uint16_t>(e.left)).U16(static_cast<uint16_t>(e.top));
  o.U16(static_cast<uint16_t>(e.right)).U16(static_cast<uint16_t>(e.bottom));
  o.U8(e.password);
  for (uint32_t c : e.colours) o.U32(c);
  // The length leaves out the closing zero that Text adds: "abc" is written as 3 followed by four
  // bytes.
  o.U32(static_cast<uint32_t>(e.text.size())).Text(e.text).Text(e.font);
  return o.bytes;
}

std::vector<uint8_t> GkiNativeEditExtension(uint16_t version, uint32_t style, uint32_t textColour,
                                            uint32_t backgroundColour) {
  Out o;
  if (version < 2000) {
    for (int i = 0; i < 18; ++i) o.U8(0);
    return o.bytes;
  }
  // The style loses its upper 16 bits before 2003, so the extension takes 10 bytes there and 12
  // from 2003.
  if (version >= 2003) o.U32(style); else o.U16(style);
  o.U32(textColour).U32(backgroundColour);
  return o.bytes;
}

// The fields stand in file order and each version test adds or widens one, so moving a line
// changes the layout. The record takes 18 bytes in version 1100, 24 in 2000 and 36 from 2005.
std::vector<uint8_t> GkiButtonBytes(const GkiButtonRecord& b, uint16_t version) {
  Out o;
  if (version >= 2004) o.U32(b.id); else o.U16(b.id);
  o.U32(b.flags).U16(static_cast<uint16_t>(b.cursor)).U16(static_cast<uint16_t>(b.x)).U16(static_cast<uint16_t>(b.y));
  o.U16(b.w).U16(b.h);
  if (version >= 2002) o.U16(b.tabOrder);
  if (version >= 1103 && version < 2000) o.U16(0);
  o.U16(b.sequence);
  if (version >= 1102) o.U16(static_cast<uint16_t>(b.dx)).U16(static_cast<uint16_t>(b.dy));
  if (version >= 2000) o.U16(static_cast<uint16_t>(b.state));
  if (version >= 2005)
    for (int16_t s : b.sounds) o.U16(static_cast<uint16_t>(s));
  return o.bytes;
}

std::vector<uint8_t> WriteGki(const GkiFile& f) {
  const bool chunked = f.version >= 2000;
  std::vector<uint8_t> header = Header(f);
  if (!chunked) {
    // The unused words, then the records back to back.
    const size_t count = f.controlCount >= 0 ? static_cast<size_t>(f.controlCount) : f.controls.size();
    // Must use the same count as Header and come before the records: a controlCount of 3 with one
    // control gives six zero bytes, then one record.
    header.insert(header.end(), count * 2, 0);
    for (const GkiControl& c : f.controls) {
      const std::vector<uint8_t> r = Record(c, f.version);
      header.insert(header.end(), r.begin(), r.end());
    }
  }
  Out itf;
  if (f.oldForm) {
    // Old form: no sub-chunks, so records of chunked versions cannot be kept.
    itf.U8('G').U8('K').Raw(header);
    return Out().Chunk("ITF:", itf.bytes).bytes;
  }
  // Below 2000 the header already contains the records, so "INF:" is the only sub-chunk. A default
  // GkiFile has a 15-byte header, which makes 23 bytes inside "ITF:" and 31 in the file.
  itf.Chunk("INF:", header);
  if (chunked)
    for (const GkiControl& c : f.controls) itf.Chunk("BTN:", Record(c, f.version));
  return Out().Chunk("ITF:", itf.bytes, true).bytes;
}

bool SaveGki(const GkiFile& file, const std::string& hostPath) {
  const std::vector<uint8_t> bytes = WriteGki(file);
  std::FILE* f = std::fopen(hostPath.c_str(), "wb");
  if (!f) return false;
  const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that the file is closed even after a short write; it also reports errors
  // that appear only when buffered bytes are flushed.
  return std::fclose(f) == 0 && wrote;
}

}  // namespace gk_tools
