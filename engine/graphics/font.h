// GKFont: a named, shared bitmap font of 256 glyphs indexed by character code
// (code page 1252), either 1-bit glyphs drawn in the buffer's colour or 8-bit
// coverage glyphs blended over what lies beneath. Read from and written to
// ".gkf" files; built at run time from a font of the layer.
//
// ".gkf": a chunked file with one chunk "GKF:":
//   u16 version (at most 1002)
//   name, NUL-ended (version > 1000; 31 characters are kept)
//   u32 flags (version > 1001)
//   256 glyph records: from 1002 u32 bits offset, s16 x offset, s16 y offset,
//     u16 width, u16 height, s16 advance, s16 line height; before it u16 bits
//     offset, s8 x offset, s8 y offset, u8 width, u8 height, u8 advance, u8
//     line height
//   u32 bits size, then the bits.
// 1-bit rows are (width + 31) / 32 words and offsets count words; in the file
// a row's bytes stand in reading order (the leftmost pixel is the top bit of
// the first byte). In memory each word holds them most significant byte first,
// so the leftmost pixel is bit 31. 8-bit rows are width bytes of coverage
// 0-255 and offsets count bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/resource.h"
#include "pf/base.h"

class GKBuffer;

// Flags.
constexpr uint32_t GK_FONT_SUPERSAMPLED = 0x1;  // 1-bit glyphs 8 times too large: reduced when read
constexpr uint32_t GK_FONT_GREY = 0x2;          // coverage from grey glyph outlines
constexpr uint32_t GK_FONT_REDUCED = 0x4;       // coverage made by reducing supersampled glyphs
constexpr uint32_t GK_FONT_ANTIALIASED = GK_FONT_GREY | GK_FONT_REDUCED;

constexpr int32_t GK_FONT_VERSION = 1002;

// Modes of GKFont::Add and GKFont::Create; any mode but these two gives grey glyphs.
constexpr int32_t GK_FONT_MODE_1BIT = 0;
constexpr int32_t GK_FONT_MODE_GREY = 1;
constexpr int32_t GK_FONT_MODE_SUPERSAMPLED = 4;  // 1-bit glyphs of a font 8 times the size, reduced

// The box is drawn at (pen x + x offset, pen y + y offset); the pen then moves
// by the advance.
struct GKFontGlyph {
  uint32_t bitsOffset = 0;
  int16_t xOffset = 0;
  int16_t yOffset = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  int16_t advance = 0;
  int16_t lineHeight = 0;
};

class GKFont : public GKResource {
 public:
  GKFont() = default;
  ~GKFont() override;

  // The listed font of that name with one more use; else read from the file.
  // Null (GKLastError 2) for a missing file, a missing chunk, a version above
  // 1002, a truncated file or a glyph that reaches past the bits; null
  // (GKLastError 8) without memory.
  static GKFont* Load(const char* name);
  // A font from a font of the layer: mode 0 1-bit, mode 4 1-bit glyphs reduced
  // to coverage (the font should be 8 times the wanted size), else grey. Named
  // "<face>.<handle>"; a font of that name is shared. Null with GKLastError 2
  // when the layer cannot give the metrics or a glyph.
  static GKFont* Add(pf::Gdi font, int32_t mode);
  // Add of a font made with those values (width 0, no escapement or
  // orientation, no strike-out, charset 255, default precision and quality);
  // the layer's font is deleted afterwards.
  static GKFont* Create(int32_t mode, const char* face, int32_t height, int32_t weight, bool italic, bool underline,
                        int32_t pitchAndFamily);
  // A font from glyph records and bits in the file's layout (tests, the
  // data-set builder), checked as a file is: null when a glyph reaches past
  // the bits. With a name it is listed with one use (Remove releases it);
  // without one the caller deletes it.
  static GKFont* Build(const char* name, uint32_t flags, const GKFontGlyph glyphs[256], const void* bits,
                       uint32_t bitsSize, const char* face = nullptr);

  // Writes version 1002. True when written and closed without error.
  bool Save(const char* name) const;
  // One use less; the last frees the bits, takes the font out of every buffer
  // that uses it and deletes it.
  bool Remove() override;

  // 0 for a null or empty text or a count of 0. The advances of every
  // character but the last (count -1: up to the NUL); the last adds, when
  // tight and its glyph has a width, x offset + width, else its advance.
  int32_t GetTextWidth(const char* text, int32_t count, bool tight) const;
  // The largest line height among the characters (count -1: up to the NUL).
  int32_t GetTextHeight(const char* text, int32_t count) const;
  int32_t GetMaxAdvance() const;
  int32_t GetHeight() const;
  // Draws into buffer (null: the current target) with the cell's top-left at
  // x, y, count characters (-1: up to the NUL), clipped; 1-bit glyphs in the
  // buffer's colour, coverage blended by the buffer's translucency.
  void DrawText(GKBuffer* buffer, const char* text, int32_t x, int32_t y, int32_t count) const;

  // The program-wide colour cache of coverage text on 8-bit buffers: on makes
  // it anew (every entry invalid) for GKSystemPalette, prefill computes every
  // entry at once; off frees it. False when out of memory.
  static bool SetColorCache(bool on, bool prefill);

  const GKFontGlyph& GetGlyph(uint8_t code) const { return glyphs_[code]; }
  uint32_t GetFlags() const { return flags_; }
  bool IsAntiAliased() const { return (flags_ & GK_FONT_ANTIALIASED) != 0; }
  const char* GetFaceName() const { return name_; }
  uint32_t GetBitsSize() const { return bitsSize_; }
  // 1-bit fonts: words (GetBitsSize() / 4 of them); coverage fonts: bytes.
  const uint32_t* GetWords() const { return reinterpret_cast<const uint32_t*>(bits_); }
  const uint8_t* GetBytes() const { return bits_; }

 private:
  friend struct GKFontReader;
  // Every glyph's rows inside the bits.
  bool GlyphsFit() const;
  // The bits of a supersampled 1-bit font reduced to coverage.
  bool Reduce();
  void SetFaceName(const char* face);

  uint8_t* bits_ = nullptr;
  uint32_t bitsSize_ = 0;
  GKFontGlyph glyphs_[256];
  uint32_t flags_ = 0;
  char name_[32] = {};
};
