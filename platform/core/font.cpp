// Fonts of the layer: the handle store, the choice of engine, the two glyph
// formats, extents, and text drawn into a DC through FillRect.
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "platform/backend/backend.h"
#include "platform/core/font_face.h"
#include "pf/font.h"

namespace pf::core::fonts {
namespace {

// Keeps the fonts and each DC's text state in one Store and turns rendered glyphs into extents,
// packed bitmaps and filled pixel runs. CreateFont goes through MakeFont, which settles the engine
// and the Face; later calls reach the record through Find, where handle 0 stands for the default
// font. Measuring and drawing share the record's mono glyph cache, so an extent's width matches
// the pen's travel in TextOut, while GetGlyphOutline renders afresh in the format asked for.
constexpr Gdi kFirstFont = 0x46000001;  // a range no other kind of handle uses

struct FontRec {
  std::unique_ptr<Face> face;
  gdi::FontEngine engine = gdi::FontEngine::BuiltIn;
  bool underline = false;
  // Glyphs drawn by TextOut, rendered once (mono).
  std::array<std::unique_ptr<RenderedGlyph>, 256> drawn;
};

// These defaults are what a DC has before its first setter call; TextOf returns the same values
// for a DC without an entry.
struct DcText {
  Gdi font = 0;
  gdi::ColorRef color = 0;
  gdi::ColorRef background = gdi::Rgb(255, 255, 255);
  gdi::BkMode mode = gdi::BkMode::Opaque;
};

struct Store {
  std::map<Gdi, std::unique_ptr<FontRec>> fonts;
  std::unique_ptr<FontRec> defaultFont;  // made on first use
  // Handles count up and are not reused until ResetFonts, so a deleted font's handle finds nothing
  // instead of a newer font.
  Gdi next = kFirstFont;
  gdi::FontEngine selected = gdi::FontEngine::ByBackend;
  std::map<Dc, DcText> dcs;
};

Store& St() {
  static Store* store = new Store();  // never destroyed: static destructors may still call in
  return *store;
}

gdi::FontEngine EngineForBackend() {
  const std::string name = backend::Current().Name();
  return name == "headless" ? gdi::FontEngine::BuiltIn : gdi::FontEngine::FreeType;
}

std::unique_ptr<FontRec> MakeFont(const FontRequest& request) {
  auto rec = std::make_unique<FontRec>();
  gdi::FontEngine engine = St().selected == gdi::FontEngine::ByBackend ? EngineForBackend() : St().selected;
  if (engine == gdi::FontEngine::FreeType) {
    rec->face = MakeFreeTypeFace(request);
    // The engine is corrected along with the fallback, so FontEngineOf names the one that really
    // made the face.
    if (!rec->face) engine = gdi::FontEngine::BuiltIn;
  }
  if (!rec->face) rec->face = MakeBuiltinFace(request);
  if (!rec->face) return nullptr;
  rec->engine = engine;
  rec->underline = request.underline;
  return rec;
}

// Only 0 leads to the default font; an unknown handle gives null, which callers must test.
FontRec* Find(Gdi font) {
  Store& s = St();
  if (font == 0) {
    if (!s.defaultFont) {
      FontRequest request;
      request.height = 16;
      request.weight = gdi::FwBold;
      // Built with the engine selected at that moment; a later SelectFontEngine does not change it
      // until ResetFonts. If making it fails, the slot stays null and the next call tries again.
      s.defaultFont = MakeFont(request);
    }
    return s.defaultFont.get();
  }
  auto it = s.fonts.find(font);
  return it == s.fonts.end() ? nullptr : it->second.get();
}

// The result is never null and stays valid as long as the record does.
const RenderedGlyph* DrawnGlyph(FontRec& rec, uint8_t code) {
  std::unique_ptr<RenderedGlyph>& slot = rec.drawn[code];
  if (!slot) {
    auto g = std::make_unique<RenderedGlyph>();
    // A failed render may leave partial output, so an empty glyph with no advance is cached in its
    // place and the code is not tried again.
    if (!rec.face->Render(code, true, *g)) *g = RenderedGlyph{};
    slot = std::move(g);
  }
  return slot.get();
}

// Characters to measure or draw: count cut to the text's length.
size_t Length(const char* text, int count) {
  if (!text) return 0;
  // The text must be terminated even when a count is given, because its full length is taken
  // first.
  const size_t n = std::strlen(text);
  return count < 0 ? n : std::min(n, static_cast<size_t>(count));
}

bool Extent(FontRec* rec, const char* text, int count, Size& out) {
  if (!rec) return false;
  const size_t n = Length(text, count);
  int64_t cx = 0;
  for (size_t i = 0; i < n; ++i) {
    // Advances are the same in both renderings; the mono one is cached.
    cx += DrawnGlyph(*rec, static_cast<uint8_t>(text[i]))->advance;
  }
  // The sum runs in 64 bits and is cut to the range of Size only here. Empty text gives width 0
  // but still the full font height.
  out.cx = static_cast<int32_t>(std::clamp<int64_t>(cx, INT32_MIN, INT32_MAX));
  out.cy = rec->face->Metrics().height;
  return true;
}

}  // namespace

uint32_t CodePointOf(uint8_t code) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
      const std::string u = ToUtf8(std::string(1, static_cast<char>(b)));
      const auto* p = reinterpret_cast<const unsigned char*>(u.data());
      uint32_t cp = b;
      // Two bytes carry 5 + 6 bits: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
      if (u.size() == 2) cp = ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
      // Three bytes carry 4 + 6 + 6 bits: E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC.
      if (u.size() == 3) cp = ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
      t[static_cast<size_t>(b)] = cp;
    }
    return t;
  }();
  return table[code];
}

bool IsControlCode(uint8_t code) {
  const uint32_t cp = CodePointOf(code);
  // The test is on the code point, not the byte: byte 0x80 is U+20AC and so has ink, although 0x80
  // itself lies in the control range.
  return cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
}

void ResetFonts() {
  Store& s = St();
  s.fonts.clear();
  s.defaultFont.reset();
  // Numbering starts over, so a handle kept from before the reset may later name a different font.
  s.next = kFirstFont;
  s.selected = gdi::FontEngine::ByBackend;
  s.dcs.clear();
}

}  // namespace pf::core::fonts

namespace pf::gdi {

using core::fonts::FontRec;
using core::fonts::RenderedGlyph;

Gdi CreateFont(int height, int, int, int, int weight, bool italic, bool underline, bool, int, int, int, int,
               int, const char* face) {
  core::fonts::FontRequest request;
  request.height = height;
  request.weight = weight;
  request.italic = italic;
  request.underline = underline;
  if (face) request.face = face;
  auto rec = core::fonts::MakeFont(request);
  if (!rec) return 0;
  auto& s = core::fonts::St();
  // The number is taken only after the face was made; a failed call uses up no handle.
  const Gdi id = s.next++;
  s.fonts[id] = std::move(rec);
  return id;
}

bool DeleteFont(Gdi font) {
  auto& s = core::fonts::St();
  // 0 is never a key of the map, so the default font cannot be deleted.
  if (!s.fonts.erase(font)) return false;
  // A DC that still holds it falls back on the default font.
  for (auto& [dc, text] : s.dcs)
    if (text.font == font) text.font = 0;
  return true;
}

bool IsFont(Gdi font) { return font != 0 && core::fonts::St().fonts.count(font) != 0; }

FontEngine FontEngineOf(Gdi font) {
  FontRec* rec = core::fonts::Find(font);
  return rec ? rec->engine : FontEngine::BuiltIn;
}

void SelectFontEngine(FontEngine engine) { core::fonts::St().selected = engine; }

bool FreeTypeAvailable() { return core::fonts::HaveFreeType(); }

bool GetOutlineTextMetrics(Gdi font, OutlineMetrics& out) {
  FontRec* rec = core::fonts::Find(font);
  if (!rec) return false;
  out = rec->face->Metrics();
  return true;
}

// A call without a buffer returns the size needed, and a second call with that size fills it. The
// metrics are set in both cases, and also when the buffer turns out too small and GdiError comes
// back.
uint32_t GetGlyphOutline(Gdi font, uint32_t code, GlyphFormat format, GlyphMetrics& metrics, uint32_t bufferSize,
                         void* buffer) {
  FontRec* rec = core::fonts::Find(font);
  if (!rec || code > 255) return GdiError;
  RenderedGlyph g;
  if (!rec->face->Render(static_cast<uint8_t>(code), format == GlyphFormat::Mono, g)) return GdiError;
  metrics.cellIncX = static_cast<int16_t>(std::clamp(g.advance, -32768, 32767));
  metrics.cellIncY = 0;
  // A glyph without ink, such as a blank, returns 0 bytes and a 1 x 1 black box; its advance is
  // already set above.
  if (g.width <= 0 || g.rows <= 0) {
    metrics.blackBoxX = metrics.blackBoxY = 1;
    metrics.origin = Point{0, 0};
    return 0;
  }
  metrics.blackBoxX = static_cast<uint32_t>(g.width);
  metrics.blackBoxY = static_cast<uint32_t>(g.rows);
  metrics.origin = Point{g.left, g.top};
  const size_t w = static_cast<size_t>(g.width);
  // Rows are padded to 4 bytes: a glyph 9 pixels wide takes (9 + 31) / 32 * 4 = 4 bytes in mono
  // and (9 + 3) & ~3 = 12 in the level format.
  const size_t rowBytes = format == GlyphFormat::Mono ? (w + 31) / 32 * 4 : (w + 3) & ~size_t{3};
  const size_t size = rowBytes * static_cast<size_t>(g.rows);
  if (!buffer || bufferSize == 0) return static_cast<uint32_t>(size);
  if (bufferSize < size) return GdiError;
  auto* out = static_cast<uint8_t*>(buffer);
  // The mono loop only sets bits and neither format writes the padding, so the buffer has to start
  // at zero.
  std::memset(out, 0, size);
  for (size_t r = 0; r < static_cast<size_t>(g.rows); ++r) {
    const uint8_t* src = &g.levels[r * w];
    uint8_t* row = out + r * rowBytes;
    for (size_t x = 0; x < w; ++x) {
      if (format == GlyphFormat::Mono) {
        // The leftmost pixel is the highest bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1.
        if (src[x] >= 32) row[x >> 3] = static_cast<uint8_t>(row[x >> 3] | (0x80u >> (x & 7)));
      } else {
        row[x] = std::min<uint8_t>(src[x], 64);
      }
    }
  }
  return static_cast<uint32_t>(size);
}

bool GetFontTextExtent(Gdi font, const char* text, int count, Size& out) {
  return core::fonts::Extent(core::fonts::Find(font), text, count, out);
}

Gdi SelectFont(Dc dc, Gdi font) {
  auto& t = core::fonts::St().dcs[dc];
  const Gdi previous = t.font;
  // An unknown handle selects the default font instead of failing, so the stored value is 0 or a
  // live font.
  t.font = IsFont(font) ? font : 0;
  return previous;
}

ColorRef SetTextColor(Dc dc, ColorRef color) {
  auto& t = core::fonts::St().dcs[dc];
  return std::exchange(t.color, color);
}

BkMode SetBkMode(Dc dc, BkMode mode) {
  auto& t = core::fonts::St().dcs[dc];
  return std::exchange(t.mode, mode);
}

ColorRef SetBkColor(Dc dc, ColorRef color) {
  auto& t = core::fonts::St().dcs[dc];
  return std::exchange(t.background, color);
}

namespace {
// Looks up without inserting, so measuring or drawing adds no entry for a DC that was never set
// up.
const core::fonts::DcText& TextOf(Dc dc) {
  static const core::fonts::DcText none;
  auto& dcs = core::fonts::St().dcs;
  auto it = dcs.find(dc);
  return it == dcs.end() ? none : it->second;
}
}  // namespace

bool GetTextExtentPoint(Dc dc, const char* text, int count, Size& out) {
  if (!dc) return false;
  return core::fonts::Extent(core::fonts::Find(TextOf(dc).font), text, count, out);
}

bool TextOut(Dc dc, int x, int y, const char* text, int count) {
  if (!dc) return false;
  const core::fonts::DcText t = TextOf(dc);
  FontRec* rec = core::fonts::Find(t.font);
  if (!rec) return false;
  const size_t n = core::fonts::Length(text, count);
  const Gdi brush = CreateSolidBrush(t.color);
  if (!brush) return false;
  const int32_t ascent = rec->face->Metrics().ascent;
  // From here on the brush must reach DeleteObject, so a failed FillRect clears ok and ends the
  // loops instead of returning.
  bool ok = true;
  int64_t pen = x;
  for (size_t i = 0; i < n && ok; ++i) {
    const RenderedGlyph* g = core::fonts::DrawnGlyph(*rec, static_cast<uint8_t>(text[i]));
    const int64_t left = pen + g->left;
    // y is the top of the cell and the baseline lies ascent below it: with y = 10, ascent 12 and
    // top 9 the first ink row is 13.
    const int64_t top = static_cast<int64_t>(y) + ascent - g->top;
    for (int32_t r = 0; r < g->rows && ok; ++r) {
      const uint8_t* row = &g->levels[static_cast<size_t>(r) * static_cast<size_t>(g->width)];
      for (int32_t c = 0; c < g->width;) {
        if (row[c] < 32) {
          ++c;
          continue;
        }
        // Neighbouring inked pixels become one rectangle: levels 0, 64, 64, 0 give a single fill
        // of columns 1 to 3, the end excluded.
        int32_t end = c;
        while (end < g->width && row[end] >= 32) ++end;
        const Rect run{static_cast<int32_t>(left + c), static_cast<int32_t>(top + r), static_cast<int32_t>(left + end),
                       static_cast<int32_t>(top + r + 1)};
        ok = FillRect(dc, run, brush);
        c = end;
      }
    }
    pen += g->advance;
  }
  // One bar runs from x to the final pen position, so blanks are underlined too. A height of 28
  // makes it 2 pixels thick, and a descent of 6 puts it 2 below the baseline.
  if (ok && rec->underline && n > 0) {
    const int32_t thick = std::max(1, rec->face->Metrics().height / 14);
    const int32_t under = y + ascent + std::max(1, rec->face->Metrics().descent / 3);
    ok = FillRect(dc, Rect{x, under, static_cast<int32_t>(pen), under + thick}, brush);
  }
  DeleteObject(brush);
  return ok;
}

}  // namespace pf::gdi
