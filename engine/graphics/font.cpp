// GKFont: reading, writing, building from the layer's fonts, reducing
// supersampled glyphs, measuring and drawing.
#include "engine/graphics/font.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/chunkfile.h"
#include "engine/core/format.h"
#include "engine/core/memory.h"
#include "engine/graphics/buffer.h"
#include "engine/graphics/palette.h"
#include "pf/font.h"

namespace {

// Bytes in reading order <-> words whose first byte is the most significant.
uint32_t WordOf(const uint8_t* b) {
  // Each byte is widened to unsigned before the shift, since a byte of 128 or more shifted by 24
  // would not fit an int. Bytes 80 00 00 01 give 0x80000001 on a machine of either byte order.
  return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[2]) << 8 | b[3];
}
void BytesOf(uint32_t w, uint8_t* b) {
  b[0] = static_cast<uint8_t>(w >> 24);
  b[1] = static_cast<uint8_t>(w >> 16);
  b[2] = static_cast<uint8_t>(w >> 8);
  b[3] = static_cast<uint8_t>(w);
}

// A block for size bytes, zero-filled and rounded up to whole words.
uint8_t* AllocBits(uint64_t size) {
  // The limit lets callers keep sizes in 32 bits and pass them on as int32_t. The four spare bytes
  // make a request for 0 still ask for a real block, so null means failure: size 5 asks for 8 + 4
  // = 12 bytes.
  if (size > 0x7FFFFFFFu) return nullptr;
  return static_cast<uint8_t*>(GKAlloc(static_cast<size_t>((size + 3) & ~uint64_t{3}) + 4, GK_ALLOC_ZERO));
}

// Bytes in reading order turned into words, in place.
void BytesToWords(uint8_t* bits, uint32_t size) {
  // Must run once per block, as a second pass on a little-endian machine would swap the bytes
  // back. A partial word at the end stays as it is: with size 10, bytes 8 and 9 are untouched.
  for (uint32_t i = 0; i + 4 <= size; i += 4) {
    const uint32_t w = WordOf(bits + i);
    std::memcpy(bits + i, &w, 4);
  }
}

// ---- Colour cache of coverage text on 8-bit buffers ----------------------------
struct CacheEntry {
  // Zero means index has still to be worked out, so zero-filling the table empties it.
  uint8_t valid;
  uint8_t index;
};
// One entry for each 15-bit value of Key555, so a key indexes the table without a range check.
constexpr size_t kCacheEntries = 32768;
// Shared by all fonts. Null while the cache is off; the next coverage text on an 8-bit buffer with
// its own palette tries to make it again.
CacheEntry* g_cache = nullptr;

uint16_t Key555(uint32_t r, uint32_t g, uint32_t b) {
  // Components must be at most 255, or they would spill into the neighbouring field. Red 255,
  // green 128, blue 8 give 31 << 10 | 16 << 5 | 1 = 32257.
  return static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

}  // namespace

// The palette the cache was computed for.
static GKPalette GKFontCachePalette;

namespace {

bool MakeCache(const GKPalette& palette) {
  // An existing block is reused and only cleared. The palette is copied after the allocation
  // succeeds, so entries and palette copy keep describing each other.
  if (!g_cache) g_cache = static_cast<CacheEntry*>(GKAlloc(kCacheEntries * sizeof(CacheEntry), GK_ALLOC_ZERO));
  if (!g_cache) return false;
  std::memset(g_cache, 0, kCacheEntries * sizeof(CacheEntry));
  GKFontCachePalette.CopyFrom(palette);
  return true;
}

// Entries whose index changed colour go; the copy follows the palette.
void BringCacheUpTo(const GKPalette& palette) {
  if (!g_cache) {
    MakeCache(palette);
    return;
  }
  if (palette.Equals(GKFontCachePalette)) return;
  // The old colours are needed for this comparison, so the copy is replaced only after the loop.
  // Entries whose own index kept its colour survive, which saves searching for them again.
  for (size_t k = 0; k < kCacheEntries; ++k) {
    CacheEntry& e = g_cache[k];
    if (e.valid && !GKFontCachePalette.GetEntry(e.index)->SameColor(*palette.GetEntry(e.index))) e.valid = 0;
  }
  GKFontCachePalette.CopyFrom(palette);
}

uint8_t Nearest(const GKPalette& palette, uint16_t key) {
  // Undoes Key555 with the low three bits of each component at zero: key 32257 becomes 248, 128,
  // 8.
  const GKPaletteEntry rgb{static_cast<uint8_t>(((key >> 10) & 31) << 3), static_cast<uint8_t>(((key >> 5) & 31) << 3),
                           static_cast<uint8_t>((key & 31) << 3), 0};
  return static_cast<uint8_t>(palette.FindNearestColor(rgb, 10, 236));
}

// ---- Pixel rules ------------------------------------------------------------------
struct Target {
  GKBuffer* buffer;
  uint32_t color;     // the pixel value
  // Multiplied by the coverage and cut to a byte, so it has to lie between 0 and 1; 1 leaves the
  // coverage unchanged.
  float translucency;
  // Null when the buffer has no palette of its own or is not 8-bit; Blend then cannot mix on 8-bit
  // pixels and uses a threshold.
  const GKPalette* palette;  // 8-bit buffers
  bool cached;               // the palette is the one the cache follows
  int32_t format;
};

void WriteSolid(const Target& t, uint8_t* p) {
  // DrawText lets through only 1 and 2 bytes per pixel, so the other branch is always a 16-bit
  // pixel.
  if (t.buffer->GetBytesPerPixel() == 1) {
    *p = static_cast<uint8_t>(t.color);
  } else {
    const uint16_t v = static_cast<uint16_t>(t.color);
    std::memcpy(p, &v, 2);
  }
}

void Blend(const Target& t, uint8_t* p, uint8_t coverage) {
  // The fraction is dropped: translucency 0.5 with coverage 255 gives 127. The two ends are
  // handled first, so 0 leaves the pixel alone and 255 writes the exact colour with no rounding or
  // palette search.
  const auto a = static_cast<uint8_t>(t.translucency * static_cast<float>(coverage));
  if (a == 0) return;
  if (a == 255) {
    WriteSolid(t, p);
    return;
  }
  if (t.buffer->GetBytesPerPixel() == 2) {
    uint16_t old;
    std::memcpy(&old, p, 2);
    const GKRgb c = GKUnpackPixel(static_cast<uint16_t>(t.color), t.format);
    const GKRgb d = GKUnpackPixel(old, t.format);
    // Stretches 0-255 to 0-256 so that the weights add up to the divisor. With a = 51 the weight
    // is 51.2, and colour 200 over pixel 101 gives (10240 + 20684.8) / 256 = 120.8, stored as 120.
    const double w = a * 256.0 / 255.0;
    auto mix = [w](uint8_t colour, uint8_t pixel) {
      return static_cast<uint32_t>((w * colour + (256.0 - w) * pixel) / 256.0);
    };
    const uint16_t v = GKPackPixel(mix(c.red, d.red), mix(c.green, d.green), mix(c.blue, d.blue), t.format);
    std::memcpy(p, &v, 2);
    return;
  }
  // With no palette there are no colours to mix, so the pixel is either the full colour or left
  // alone: 128 writes, 127 does not.
  if (!t.palette) {
    if (a >= 128) WriteSolid(t, p);
    return;
  }
  const GKPaletteEntry& d = *t.palette->GetEntry(*p);
  const GKPaletteEntry& c = *t.palette->GetEntry(static_cast<int32_t>(t.color & 0xFF));
  // Both products are rounded down separately, so the sum is at most 254 and fits Key555. Pixel
  // 200 and colour 100 at a = 128 give 99 + 50 = 149.
  auto mix = [a](uint8_t pixel, uint8_t colour) {
    return static_cast<uint32_t>(((pixel * (255 - a)) >> 8) + ((colour * a) >> 8));
  };
  const uint16_t key = Key555(mix(d.red, c.red), mix(d.green, c.green), mix(d.blue, c.blue));
  // The nearest colour is searched from the rounded key in both branches, not from the exact mix.
  // With the cache, the search for a key runs on its first use and is then reused until the entry
  // is dropped.
  if (t.cached && g_cache) {
    CacheEntry& e = g_cache[key];
    if (!e.valid) {
      e.index = Nearest(*t.palette, key);
      e.valid = 1;
    }
    *p = e.index;
  } else {
    *p = Nearest(*t.palette, key);
  }
}

}  // namespace

// ---- Reading ---------------------------------------------------------------------

// Field-by-field reader over the chunk's bytes.
struct GKFontReader {
  const uint8_t* p;
  // Bytes from p to the end of the chunk; it moves together with p.
  size_t left;
  // Once false it stays false and later reads give 0 without moving p, so Read can test it once
  // after a run of fields.
  bool ok = true;
  // Lets Load tell a failed allocation from a malformed chunk when it sets GKLastError.
  bool noMemory = false;

  bool Take(size_t n) {
    if (!ok || left < n) return ok = false;
    return true;
  }
  uint32_t U8() {
    if (!Take(1)) return 0;
    const uint32_t v = p[0];
    p += 1, left -= 1;
    return v;
  }
  uint32_t U16() {
    if (!Take(2)) return 0;
    // Least significant byte first, whatever the machine: bytes EA 03 give 1002.
    const uint32_t v = p[0] | static_cast<uint32_t>(p[1]) << 8;
    p += 2, left -= 2;
    return v;
  }
  uint32_t U32() {
    if (!Take(4)) return 0;
    const uint32_t v = p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
                       static_cast<uint32_t>(p[3]) << 24;
    p += 4, left -= 4;
    return v;
  }

  // The chunk's contents into font; false for a form the engine does not read.
  bool Read(GKFont& font) {
    const uint32_t version = U16();
    if (!ok || version > GK_FONT_VERSION) return false;
    if (version > 1000) {
      // The search stops at the end of the chunk, so a name without its NUL is rejected instead of
      // being read beyond the data.
      const void* nul = std::memchr(p, 0, left);
      if (!nul) return false;
      const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(nul) - p);
      const size_t kept = std::min<size_t>(length, sizeof font.name_ - 1);
      std::memcpy(font.name_, p, kept);
      font.name_[kept] = '\0';
      // Skips the whole name even when only part was kept: 40 characters leave 31 in name_ but
      // consume 41 bytes, so the next field is read from the right place.
      p += length + 1, left -= length + 1;
    }
    // Older versions have no flags and are therefore 1-bit fonts, neither reduced nor treated as
    // coverage.
    font.flags_ = version > 1001 ? U32() : 0;
    for (GKFontGlyph& g : font.glyphs_) {
      // The records take 16 bytes here and 8 in the older form. The casts to a signed type of the
      // field's own size restore the sign: 0xFF in an old offset becomes -1.
      if (version >= 1002) {
        g.bitsOffset = U32();
        g.xOffset = static_cast<int16_t>(U16());
        g.yOffset = static_cast<int16_t>(U16());
        g.width = static_cast<uint16_t>(U16());
        g.height = static_cast<uint16_t>(U16());
        g.advance = static_cast<int16_t>(U16());
        g.lineHeight = static_cast<int16_t>(U16());
      } else {
        g.bitsOffset = U16();
        g.xOffset = static_cast<int8_t>(U8());
        g.yOffset = static_cast<int8_t>(U8());
        g.width = static_cast<uint16_t>(U8());
        g.height = static_cast<uint16_t>(U8());
        g.advance = static_cast<int16_t>(U8());
        g.lineHeight = static_cast<int16_t>(U8());
      }
    }
    const uint32_t size = U32();
    // Tests all the glyph fields and the size at once. Comparing size with the bytes left keeps
    // the copy below inside the chunk.
    if (!ok || size > left) return false;
    font.bits_ = AllocBits(size);
    if (!font.bits_) {
      noMemory = true;
      return false;
    }
    std::memcpy(font.bits_, p, size);
    // GlyphsFit relies on both the size and the flags, so both are set before it is called.
    font.bitsSize_ = size;
    if (!(font.flags_ & GK_FONT_ANTIALIASED)) BytesToWords(font.bits_, size);
    return font.GlyphsFit();
  }
};

GKFont::~GKFont() {
  GKFree(bits_);
  bits_ = nullptr;
}

bool GKFont::GlyphsFit() const {
  const bool coverage = (flags_ & GK_FONT_ANTIALIASED) != 0;
  // Counted in the unit that bitsOffset uses: bytes for coverage, whole words for 1-bit glyphs. A
  // partial last word does not count as room.
  const uint64_t units = coverage ? bitsSize_ : bitsSize_ / 4;
  for (const GKFontGlyph& g : glyphs_) {
    // An empty glyph has no rows, so its offset is not checked; DrawText skips such glyphs before
    // touching the bits.
    if (g.width == 0 || g.height == 0) continue;
    const uint64_t row = coverage ? g.width : (g.width + 31u) / 32u;
    // Worked out in 64 bits, so a large offset or box from a file cannot wrap and seem to fit.
    if (static_cast<uint64_t>(g.bitsOffset) + row * g.height > units) return false;
  }
  return true;
}

void GKFont::SetFaceName(const char* face) {
  // The zero fill supplies the ending NUL, which strncpy does not write when the name fills all 31
  // places. A null face leaves the name empty.
  std::memset(name_, 0, sizeof name_);
  if (face) std::strncpy(name_, face, sizeof name_ - 1);
}

bool GKFont::Reduce() {
  if (flags_ & GK_FONT_ANTIALIASED) return true;
  // Each group of 8 rows becomes one row; each byte of a row (8 pixels) one
  // pixel, covered 4 per set bit.
  uint64_t total = 0;
  // Uses the same rounding up as the loop below, so the output has exactly the room it needs: a 17
  // by 20 glyph becomes 3 by 3, or 9 bytes.
  for (const GKFontGlyph& g : glyphs_) total += static_cast<uint64_t>((g.width + 7u) >> 3) * ((g.height + 7u) >> 3);
  uint8_t* out = AllocBits(total);
  if (!out) {
    GKLastError = GK_ERR_NO_MEMORY;
    return false;
  }
  // The source bytes in reading order again.
  std::vector<uint8_t> src(bitsSize_ & ~3u);
  // In this order byte i of a row holds pixels 8i to 8i + 7 from the left, which the bit count
  // below depends on.
  for (size_t i = 0; i + 4 <= src.size(); i += 4) {
    uint32_t w;
    std::memcpy(&w, bits_ + i, 4);
    BytesOf(w, &src[i]);
  }
  uint32_t at = 0;
  for (GKFontGlyph& g : glyphs_) {
    const uint32_t w = (g.width + 7u) >> 3, h = (g.height + 7u) >> 3;
    // Source rows are whole words: width 33 gives w = 5 and a row of 8 bytes, the same two words
    // as (width + 31) / 32.
    const size_t rowBytes = (w + 3u) & ~3u;
    const size_t first = static_cast<size_t>(g.bitsOffset) * 4;
    for (uint32_t group = 0; group < h; ++group) {
      // The last group may have fewer than 8 rows, and the missing ones count as empty. With
      // height 20 the third group holds rows 16 to 19, so its pixels reach at most 4 * 32 = 128.
      const uint32_t r0 = group * 8, r1 = std::min<uint32_t>(r0 + 8, g.height);
      for (uint32_t i = 0; i < w; ++i) {
        uint32_t count = 0;
        for (uint32_t r = r0; r < r1; ++r) count += static_cast<uint32_t>(__builtin_popcount(src[first + r * rowBytes + i]));
        // A full 8 by 8 block has 64 bits and would give 256, which does not fit a byte; 32 bits
        // give 128.
        out[at + group * w + i] = static_cast<uint8_t>(std::min<uint32_t>(4 * count, 255));
      }
    }
    g.bitsOffset = w && h ? at : 0;
    at += w * h;
    // Rounds up towards positive infinity: 9 becomes 2 and -9 becomes -1.
    auto eighth = [](int32_t v) { return static_cast<int16_t>((v + 7) >> 3); };
    g.xOffset = eighth(g.xOffset);
    g.yOffset = eighth(g.yOffset);
    g.advance = eighth(g.advance);
    g.lineHeight = eighth(g.lineHeight);
    // The box is replaced only here because the loops above still need the old height for the last
    // group.
    g.width = static_cast<uint16_t>(w);
    g.height = static_cast<uint16_t>(h);
  }
  // The old bits are released only after every glyph has been converted, as src was copied from
  // them and a failed allocation of out must leave the font as it was.
  GKFree(bits_);
  bits_ = out;
  bitsSize_ = static_cast<uint32_t>(total);
  // Clears the supersampled and grey flags. From here on offsets count bytes, and a saved copy is
  // not reduced again when loaded.
  flags_ = (flags_ & ~3u) | GK_FONT_REDUCED;
  return true;
}

GKFont* GKFont::Load(const char* name) {
  if (!name || !*name) return nullptr;
  // The cast ignores a resource of another type with the same name. The added use has to be
  // matched by a Remove.
  if (GKFont* shared = dynamic_cast<GKFont*>(GKFindResource(name))) {
    shared->AddUse(1);
    return shared;
  }
  GKBFile file(name, "rb");
  if (!file.IsOpen() || !file.FindChunk("GKF:", 0)) {
    GKLastError = GK_ERR_FILE;
    return nullptr;
  }
  std::vector<uint8_t> data;
  try {
    data.resize(static_cast<size_t>(file.GetChunkLength()));
  } catch (const std::bad_alloc&) {
    GKLastError = GK_ERR_NO_MEMORY;
    return nullptr;
  }
  if (file.Read(data.data(), static_cast<int32_t>(data.size())) != static_cast<int32_t>(data.size())) {
    GKLastError = GK_ERR_FILE;
    return nullptr;
  }
  GKFont* font = new (std::nothrow) GKFont;
  if (!font) {
    GKLastError = GK_ERR_NO_MEMORY;
    return nullptr;
  }
  GKFontReader reader{data.data(), data.size()};
  // Whatever Read has already allocated belongs to the font, so deleting the font frees it on
  // failure.
  if (!reader.Read(*font)) {
    GKLastError = reader.noMemory ? GK_ERR_NO_MEMORY : GK_ERR_FILE;
    GKTrace("GKFont::Load()\nUnable to read font file %s.", name);
    delete font;
    return nullptr;
  }
  if ((font->flags_ & GK_FONT_SUPERSAMPLED) && !font->Reduce()) {
    delete font;
    return nullptr;
  }
  // Named last, so a font that failed a check is not found by a later Load.
  font->SetName(name);
  return font;
}

GKFont* GKFont::Build(const char* name, uint32_t flags, const GKFontGlyph glyphs[256], const void* bits,
                      uint32_t bitsSize, const char* face) {
  if (!glyphs || (bitsSize && !bits)) return nullptr;
  GKFont* font = new (std::nothrow) GKFont;
  if (!font || !(font->bits_ = AllocBits(bitsSize))) {
    delete font;
    GKLastError = GK_ERR_NO_MEMORY;
    return nullptr;
  }
  if (bitsSize) std::memcpy(font->bits_, bits, bitsSize);
  font->bitsSize_ = bitsSize;
  font->flags_ = flags;
  std::copy(glyphs, glyphs + 256, font->glyphs_);
  font->SetFaceName(face);
  if (!(flags & GK_FONT_ANTIALIASED)) BytesToWords(font->bits_, bitsSize);
  // The order matters: Reduce indexes the bits by the glyphs' offsets and boxes without checking
  // them, so GlyphsFit must have passed first.
  if (!font->GlyphsFit() || ((flags & GK_FONT_SUPERSAMPLED) && !font->Reduce())) {
    delete font;
    return nullptr;
  }
  if (name) font->SetName(name);
  return font;
}

// ---- Building from the layer's fonts ----------------------------------------------

GKFont* GKFont::Add(pf::Gdi handle, int32_t mode) {
  pf::gdi::OutlineMetrics metrics;
  if (!pf::gdi::GetOutlineTextMetrics(handle, metrics)) {
    GKLastError = GK_ERR_FILE;
    return nullptr;
  }
  const char* resourceName =
      GKFormat("%s.%p", metrics.faceName.c_str(), reinterpret_cast<void*>(static_cast<uintptr_t>(handle)));
  // Looked up before any outline is fetched, so a repeated call for the same face and handle costs
  // only the metrics.
  if (GKFont* shared = dynamic_cast<GKFont*>(GKFindResource(resourceName))) {
    shared->AddUse(1);
    return shared;
  }
  const bool mono = mode == GK_FONT_MODE_1BIT || mode == GK_FONT_MODE_SUPERSAMPLED;
  const pf::gdi::GlyphFormat format = mono ? pf::gdi::GlyphFormat::Mono : pf::gdi::GlyphFormat::Gray64;

  // First pass: the sizes.
  uint32_t sizes[256];
  uint64_t total = 0;
  for (uint32_t c = 0; c < 256; ++c) {
    pf::gdi::GlyphMetrics gm;
    // With no buffer the call only reports the bytes needed, or 0 for a glyph without an outline,
    // such as a space.
    uint32_t size = pf::gdi::GetGlyphOutline(handle, c, format, gm, 0, nullptr);
    if (size == pf::gdi::GdiError) {
      GKLastError = GK_ERR_FILE;
      return nullptr;
    }
    // A blank glyph still gets room for its box, because GlyphsFit and DrawText treat it like the
    // others. A 5 by 7 box takes 8 * 7 = 56 bytes, which also covers the word-wide rows of a 1-bit
    // glyph.
    if (size == 0) size = ((gm.blackBoxX + 3) & ~3u) * gm.blackBoxY;
    if (size % 4) {
      // Offsets of 1-bit glyphs count words: keep them on word boundaries.
      GKTrace("GKFont::Add()\nCharacter size is not a multiple of 4.");
      size = (size + 3) & ~3u;
    }
    sizes[c] = size;
    total += size;
  }
  GKFont* font = new (std::nothrow) GKFont;
  if (!font || !(font->bits_ = AllocBits(total))) {
    delete font;
    GKLastError = GK_ERR_NO_MEMORY;
    return nullptr;
  }
  // The cast loses nothing, since AllocBits refuses totals above 0x7FFFFFFF.
  font->bitsSize_ = static_cast<uint32_t>(total);

  // Second pass: the glyphs.
  uint32_t at = 0;
  for (uint32_t c = 0; c < 256; ++c) {
    pf::gdi::GlyphMetrics gm;
    const uint32_t got = pf::gdi::GetGlyphOutline(handle, c, format, gm, sizes[c], font->bits_ + at);
    if (got == pf::gdi::GdiError) {
      delete font;
      GKLastError = GK_ERR_FILE;
      return nullptr;
    }
    // Nothing was written for a blank glyph, so its room is cleared explicitly.
    if (got == 0) std::memset(font->bits_ + at, 0, sizes[c]);
    GKFontGlyph& g = font->glyphs_[c];
    // The division is exact because every size was made a multiple of 4.
    g.bitsOffset = mono ? at / 4 : at;
    g.xOffset = static_cast<int16_t>(gm.origin.x);
    // The origin is measured up from the baseline, the offset down from the top of the cell:
    // ascent 20 and origin 15 put the box 5 rows down.
    g.yOffset = static_cast<int16_t>(metrics.ascent - gm.origin.y);
    // Grey rows are padded to 4 bytes and the stored width doubles as the row length, so width 5
    // becomes 8. For 1-bit glyphs this never changes the words per row. Supersampled glyphs keep
    // the exact width, which Reduce rounds to whole bytes itself.
    g.width = static_cast<uint16_t>(mode == GK_FONT_MODE_SUPERSAMPLED ? gm.blackBoxX : (gm.blackBoxX + 3) & ~3u);
    g.height = static_cast<uint16_t>(gm.blackBoxY);
    g.advance = gm.cellIncX;
    g.lineHeight = static_cast<int16_t>(metrics.height);
    at += sizes[c];
  }
  font->SetFaceName(metrics.faceName.c_str());
  if (mono) {
    BytesToWords(font->bits_, font->bitsSize_);
  } else {
    // Grey outlines have 65 levels, 0 to 64, spread here over a byte: 32 gives 127 and 64 gives
    // 255.
    for (uint32_t i = 0; i < font->bitsSize_; ++i)
      font->bits_[i] = static_cast<uint8_t>(std::min<uint32_t>(font->bits_[i], 64) * 255 >> 6);
    font->flags_ = GK_FONT_GREY;
  }
  // Needs the flags set just above, which decide whether offsets are checked as bytes or words.
  if (!font->GlyphsFit() || (mode == GK_FONT_MODE_SUPERSAMPLED && !font->Reduce())) {
    if (GKLastError != GK_ERR_NO_MEMORY) GKLastError = GK_ERR_FILE;
    delete font;
    return nullptr;
  }
  font->SetName(resourceName);
  return font;
}

GKFont* GKFont::Create(int32_t mode, const char* face, int32_t height, int32_t weight, bool italic, bool underline,
                       int32_t pitchAndFamily) {
  const pf::Gdi handle =
      pf::gdi::CreateFont(height, 0, 0, 0, weight, italic, underline, false, 255, 0, 0, 0, pitchAndFamily, face);
  if (!handle) {
    GKLastError = GK_ERR_FILE;
    return nullptr;
  }
  GKFont* font = Add(handle, mode);
  // The glyphs have been copied into the font's own bits, so the handle is released whether Add
  // succeeded or not.
  pf::gdi::DeleteFont(handle);
  return font;
}

// ---- Writing -------------------------------------------------------------------------

bool GKFont::Save(const char* name) const {
  if (!name || !*name) return false;
  GKBFile file(name, "wb");
  if (!file.IsOpen()) return false;
  bool ok = file.BeginChunk("GKF:") && file.WriteWord(GK_FONT_VERSION) && file.WriteString(name_) > 0 &&
            file.WriteLong(static_cast<int32_t>(flags_));
  for (const GKFontGlyph& g : glyphs_) {
    if (!ok) break;
    // The fields must keep the order and sizes in which GKFontReader::Read takes them for version
    // 1002.
    ok = file.WriteLong(static_cast<int32_t>(g.bitsOffset)) && file.WriteShort(g.xOffset) &&
         file.WriteShort(g.yOffset) && file.WriteWord(g.width) && file.WriteWord(g.height) &&
         file.WriteShort(g.advance) && file.WriteShort(g.lineHeight);
  }
  ok = ok && file.WriteLong(static_cast<int32_t>(bitsSize_));
  if (ok && bitsSize_) {
    if (flags_ & GK_FONT_ANTIALIASED) {
      ok = file.Write(bits_, static_cast<int32_t>(bitsSize_)) == static_cast<int32_t>(bitsSize_);
    } else {
      // The swap is done on a copy so that the font in memory stays drawable. Copying everything
      // first also keeps a partial last word.
      std::vector<uint8_t> bytes(bits_, bits_ + bitsSize_);
      for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        uint32_t w;
        std::memcpy(&w, bits_ + i, 4);
        BytesOf(w, &bytes[i]);
      }
      ok = file.Write(bytes.data(), static_cast<int32_t>(bytes.size())) == static_cast<int32_t>(bytes.size());
    }
  }
  // EndChunk stands first so that it runs even after a failed write; the other order would skip
  // it.
  ok = file.EndChunk() && ok;
  return file.FinishSave(ok);
}

bool GKFont::Remove() {
  // When the base class returns false, the font and its bits are left untouched.
  if (!GKResource::Remove()) return false;
  GKFree(bits_);
  // Cleared because the destructor, run by the delete below, frees bits_ too.
  bits_ = nullptr;
  bitsSize_ = 0;
  // The walk starts at GKNullBuffer itself and ends at null or on coming back to it. It has to
  // finish before the delete, or a buffer would keep a pointer to a dead font.
  GKBuffer* b = &GKNullBuffer;
  do {
    if (b->GetFont() == this) b->SetFont(nullptr);
    b = b->GetNext();
  } while (b && b != &GKNullBuffer);
  delete this;
  return true;
}

// ---- Measuring ------------------------------------------------------------------------

int32_t GKFont::GetTextWidth(const char* text, int32_t count, bool tight) const {
  if (!text || !*text || count == 0) return 0;
  int64_t width = 0;
  for (int32_t i = 0; text[i] && (count < 0 || i < count); ++i) {
    // Where char is signed, codes from 128 up are negative; the cast turns them into indexes 128
    // to 255.
    const GKFontGlyph& g = glyphs_[static_cast<uint8_t>(text[i])];
    const bool last = !text[i + 1] || (count >= 0 && i + 1 >= count);
    // With advances 6, 6, 6 and a last glyph at x offset 1 and 4 wide, the tight width is 12 + 5 =
    // 17 and the plain one 18. A last glyph of width 0 counts its advance even when tight.
    width += last && tight && g.width ? g.xOffset + g.width : g.advance;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
}

int32_t GKFont::GetTextHeight(const char* text, int32_t count) const {
  if (!text) return 0;
  int32_t height = 0;
  for (int32_t i = 0; text[i] && (count < 0 || i < count); ++i)
    height = std::max<int32_t>(height, glyphs_[static_cast<uint8_t>(text[i])].lineHeight);
  return height;
}

int32_t GKFont::GetMaxAdvance() const {
  // Starts at 0, so negative advances never make the result negative.
  int32_t m = 0;
  for (const GKFontGlyph& g : glyphs_) m = std::max<int32_t>(m, g.advance);
  return m;
}

int32_t GKFont::GetHeight() const {
  int32_t m = 0;
  for (const GKFontGlyph& g : glyphs_) m = std::max<int32_t>(m, g.lineHeight);
  return m;
}

bool GKFont::SetColorCache(bool on, bool prefill) {
  if (!on) {
    GKFree(g_cache);
    g_cache = nullptr;
    return true;
  }
  // Turning the cache on again empties it, even if the palette is unchanged.
  if (!MakeCache(GKSystemPalette)) return false;
  // Does all 32768 searches now, instead of one at each key's first use while drawing.
  if (prefill)
    for (size_t k = 0; k < kCacheEntries; ++k) g_cache[k] = {1, Nearest(GKFontCachePalette, static_cast<uint16_t>(k))};
  return true;
}

// ---- Drawing ---------------------------------------------------------------------------

void GKFont::DrawText(GKBuffer* buffer, const char* text, int32_t x, int32_t y, int32_t count) const {
  if (!buffer) buffer = GKGetCurrentBuffer();
  if (!buffer || buffer->IsNull() || !text || !bits_) return;
  const int32_t bpp = buffer->GetBytesPerPixel();
  if (bpp != 1 && bpp != 2) return;
  GKRect e;
  buffer->GetClipEdges(e);  // left, top, right, bottom
  // The rectangle holds edges here, so w and h are the exclusive right and bottom. They are
  // widened so that the sums with pen positions cannot overflow.
  const int64_t left = e.x, top = e.y, right = e.w, bottom = e.h;
  // Glyph 0's line height stands for the height of the whole line in this early test.
  if (y >= bottom || static_cast<int64_t>(y) + glyphs_[0].lineHeight < top || x >= right) return;

  const bool coverage = IsAntiAliased();
  int64_t pen = x;
  int32_t i = 0;
  auto more = [&] { return text[i] && (count < 0 || i < count); };
  // Characters wholly left of the clip.
  for (; more(); ++i) {
    const GKFontGlyph& g = glyphs_[static_cast<uint8_t>(text[i])];
    // Stops at the first box that passes the left edge; i and pen then carry over to the drawing
    // loop. With left 50, pen 40, x offset 1 and width 8, the box ends at 49 and is skipped.
    if (pen + g.xOffset + g.width > left) break;
    pen += g.advance;
  }

  Target t{buffer, buffer->GetColor(), buffer->GetTranslucency(), nullptr, false, buffer->GetPixelFormat()};
  if (coverage && bpp == 1 && buffer->GetOwnPalette()) {
    t.palette = buffer->GetOwnPalette();
    // Has to come before the first Blend, which trusts any entry marked valid.
    BringCacheUpTo(*t.palette);
    t.cached = g_cache != nullptr;
  }

  // A surface's pixels exist only while it is prepared.
  buffer->Prepare(0);
  // Finish is called on this way out too, to pair with Prepare.
  if (!buffer->GetPixels()) return buffer->Finish(0);
  const uint32_t* words = GetWords();
  GKRect drawn;
  bool any = false;
  for (; more(); ++i) {
    const GKFontGlyph& g = glyphs_[static_cast<uint8_t>(text[i])];
    const int64_t gx = pen + g.xOffset, gy = static_cast<int64_t>(y) + g.yOffset;
    if (gx >= right) break;
    // Moved before the empty-glyph test so that a space still takes its room.
    pen += g.advance;
    if (g.width == 0 || g.height == 0) continue;
    // Clipping cuts the box and not the glyph: at gx -3 with a left edge of 0, drawing starts at
    // column 3 of the glyph.
    const int64_t x0 = std::max(gx, left), x1 = std::min<int64_t>(gx + g.width, right);
    const int64_t y0 = std::max(gy, top), y1 = std::min<int64_t>(gy + g.height, bottom);
    const GKRect box(static_cast<int32_t>(gx), static_cast<int32_t>(gy), g.width, g.height);
    // The first box is assigned because a union with the default rectangle at 0, 0 would stretch
    // the area to the origin. Boxes are joined uncut, before the clip test below.
    if (any) {
      drawn.Union(box);
    } else {
      drawn = box;
      any = true;
    }
    if (x0 >= x1 || y0 >= y1) continue;
    // Finds the word and bit of a 1-bit pixel: in a glyph 40 wide, row 2 and column 33 lie in word
    // 2 * 2 + 1 = 5 after the offset, at bit 31 - 1 = 30.
    const uint32_t wordsPerRow = (g.width + 31u) / 32u;
    for (int64_t py = y0; py < y1; ++py) {
      const auto row = static_cast<uint32_t>(py - gy);
      uint8_t* p = buffer->PixelAddress(static_cast<int32_t>(x0), static_cast<int32_t>(py));
      for (int64_t px = x0; px < x1; ++px, p += bpp) {
        const auto col = static_cast<uint32_t>(px - gx);
        if (coverage) {
          Blend(t, p, bits_[g.bitsOffset + row * g.width + col]);
        } else if ((words[g.bitsOffset + row * wordsPerRow + col / 32] >> (31 - col % 32)) & 1u) {
          WriteSolid(t, p);
        }
      }
    }
  }
  if (any && (buffer->GetFlags() & GK_DIRTY_TRACKING) && buffer->GetDirtyList()) buffer->AddDirtyRect(drawn, 0);
  buffer->Finish(0);
}
