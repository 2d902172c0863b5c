/*
 * Collects glyph drawings by character code, then turns them into 256 glyph records and one shared
 * block of bits. Parts does this conversion for both outputs: Build hands the result to GKFont,
 * FileBytes writes it as a chunk whose fields depend on the version. Neither changes the drawings,
 * so one builder can give several fonts.
 */
#include "tests/support/graphics/font_builder.h"

#include <algorithm>

#include "tests/support/graphics/bytes.h"

namespace fixture {

namespace {
uint8_t Level(char c) {
  if (c == '#') return 255;
  // The factor 0x11 spreads a digit over 0 to 255: '8' gives 8 * 17 = 136.
  if (c >= '0' && c <= '9') return static_cast<uint8_t>((c - '0') * 0x11);
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>((c - 'a' + 10) * 0x11);
  return 0;
}
}  // namespace

FontBuilder::FontBuilder(bool coverage, int16_t lineHeight)
    : coverage_(coverage), lineHeight_(lineHeight), flags_(coverage ? GK_FONT_GREY : 0) {}

FontBuilder& FontBuilder::Glyph(uint8_t code, int16_t xOffset, int16_t yOffset, int16_t advance,
                                std::initializer_list<const char*> rows) {
  // A second call for the same code replaces the earlier drawing.
  Art& a = art_[code];
  a.used = true;
  a.x = xOffset;
  a.y = yOffset;
  a.advance = advance;
  a.rows.assign(rows.begin(), rows.end());
  return *this;
}

FontBuilder& FontBuilder::Blank(uint8_t code, int16_t advance) { return Glyph(code, 0, 0, advance, {}); }

FontBuilder& FontBuilder::Flags(uint32_t flags) {
  // Replaces the flags chosen by the constructor, but not coverage_, which alone decides the
  // layout of the bits.
  flags_ = flags;
  return *this;
}

void FontBuilder::Parts(GKFontGlyph glyphs[256], std::vector<uint8_t>& bits) const {
  bits.clear();
  for (int c = 0; c < 256; ++c) {
    const Art& a = art_[c];
    GKFontGlyph& g = glyphs[c];
    g = GKFontGlyph{};
    g.lineHeight = lineHeight_;
    if (!a.used) continue;
    g.xOffset = a.x;
    g.yOffset = a.y;
    g.advance = a.advance;
    size_t width = 0;
    // The longest row sets the width; shorter rows are filled up with empty pixels on the right.
    for (const std::string& r : a.rows) width = std::max(width, r.size());
    g.width = static_cast<uint16_t>(width);
    g.height = static_cast<uint16_t>(width ? a.rows.size() : 0);
    // A glyph without pixels keeps its offsets and advance but adds no bits.
    if (!g.width || !g.height) {
      g.width = g.height = 0;
      continue;
    }
    if (coverage_) {
      g.bitsOffset = static_cast<uint32_t>(bits.size());
      for (const std::string& r : a.rows)
        for (size_t x = 0; x < width; ++x) bits.push_back(x < r.size() ? Level(r[x]) : 0);
    } else {
      // Here the offset counts 4-byte words, in coverage fonts bytes. Rows are whole words, so the
      // division is exact.
      g.bitsOffset = static_cast<uint32_t>(bits.size() / 4);
      // Rounded up to whole 32-bit words: 33 pixels take 2 words, 8 bytes.
      const size_t rowBytes = (width + 31) / 32 * 4;
      for (const std::string& r : a.rows) {
        std::vector<uint8_t> row(rowBytes, 0);
        // The leftmost pixel is the highest bit of its byte: x = 10 sets 0x20 in byte 1.
        for (size_t x = 0; x < r.size(); ++x)
          if (r[x] == '#') row[x >> 3] = static_cast<uint8_t>(row[x >> 3] | (0x80u >> (x & 7)));
        bits.insert(bits.end(), row.begin(), row.end());
      }
    }
  }
}

GKFont* FontBuilder::Build(const char* name, const char* face) const {
  GKFontGlyph glyphs[256];
  std::vector<uint8_t> bits;
  Parts(glyphs, bits);
  return GKFont::Build(name, flags_, glyphs, bits.data(), static_cast<uint32_t>(bits.size()), face);
}

std::vector<uint8_t> FontBuilder::FileBytes(uint16_t version, const char* face) const {
  GKFontGlyph glyphs[256];
  std::vector<uint8_t> bits;
  Parts(glyphs, bits);
  Bytes b;
  b.BeginChunk("GKF:").U16(version);
  if (version > 1000) b.Text(face);
  if (version > 1001) b.U32(flags_);
  for (const GKFontGlyph& g : glyphs) {
    if (version >= 1002) {
      b.U32(g.bitsOffset).U16(static_cast<uint16_t>(g.xOffset)).U16(static_cast<uint16_t>(g.yOffset));
      b.U16(g.width).U16(g.height).U16(static_cast<uint16_t>(g.advance)).U16(static_cast<uint16_t>(g.lineHeight));
    } else {
      // The old record takes 8 bytes instead of 16. Each writer keeps only the low bits, so an
      // offset of -1 becomes 0xFF.
      b.U16(g.bitsOffset).U8(static_cast<uint8_t>(g.xOffset)).U8(static_cast<uint8_t>(g.yOffset));
      b.U8(g.width).U8(g.height).U8(static_cast<uint8_t>(g.advance)).U8(static_cast<uint8_t>(g.lineHeight));
    }
  }
  b.U32(static_cast<uint32_t>(bits.size())).Raw(bits);
  return b.EndChunk().Data();
}

}  // namespace fixture
