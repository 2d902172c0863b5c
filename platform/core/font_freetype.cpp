// FreeType faces found through fontconfig. A positive height asks for the cell
// (ascent + descent), a negative one for the em, as the font description
// defines them. A bold or italic request that the matched file does not carry
// is made by emboldening or slanting the outlines.
#include "platform/core/font_face.h"

#ifdef PF_HAVE_FREETYPE

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pf::core::fonts {
namespace {

// Asks fontconfig for the nearest scalable font file, opens it at the requested size and renders
// single glyphs as coverage levels. MakeFreeTypeFace hands a face out only after Open has
// succeeded, because Render and Metrics rely on the size, the metrics and the two style flags set
// there. All faces share one library object, made on first use and kept for the rest of the
// process. Without FreeType in the build, two stubs at the end stand in and MakeFont takes the
// built-in face.
FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

// Describes the file that was found, which may differ from the request; Open compares its weight
// and slant to decide what has to be synthesised.
struct Match {
  std::string file;
  int index = 0;
  std::string family;  // UTF-8
  int weight = FC_WEIGHT_REGULAR;
  int slant = FC_SLANT_ROMAN;
};

bool Fontconfig() {
  static const bool ready = [] {
    if (!FcInit()) return false;
    std::atexit(FcFini);  // its caches would otherwise outlive the checks at exit
    return true;
  }();
  return ready;
}

// Fontconfig answers with its nearest match, so true means that some file was found, not that the
// family is installed.
bool FindFile(const std::string& familyUtf8, const FontRequest& r, Match& out) {
  if (!Fontconfig()) return false;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyUtf8.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, r.weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, r.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitutions must come before FcFontMatch, which expects a pattern completed by the
  // configuration's rules and the defaults.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!found) return false;
  FcChar8* file = nullptr;
  FcChar8* family = nullptr;
  bool ok = FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file;
  if (ok) {
    // The strings belong to the found pattern and are copied before it is destroyed below.
    out.file = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(found, FC_INDEX, 0, &out.index) != FcResultMatch) out.index = 0;
    if (FcPatternGetString(found, FC_FAMILY, 0, &family) == FcResultMatch && family)
      out.family = reinterpret_cast<const char*>(family);
    if (FcPatternGetInteger(found, FC_WEIGHT, 0, &out.weight) != FcResultMatch) out.weight = FC_WEIGHT_REGULAR;
    if (FcPatternGetInteger(found, FC_SLANT, 0, &out.slant) != FcResultMatch) out.slant = FC_SLANT_ROMAN;
  }
  FcPatternDestroy(found);
  return ok;
}

class FreeTypeFace final : public Face {
 public:
  // Runs after a failed Open as well, so the early returns there need no cleanup of their own.
  ~FreeTypeFace() override {
    if (face_) FT_Done_Face(face_);
  }

  bool Open(const FontRequest& r) {
    FT_Library lib = Library();
    if (!lib) return false;
    Match m;
    const std::string wanted = r.face.empty() ? std::string("DejaVu Sans") : ToUtf8(r.face);
    if (!FindFile(wanted, r, m) && !FindFile("DejaVu Sans", r, m)) return false;
    if (FT_New_Face(lib, m.file.c_str(), m.index, &face_) != 0) {
      face_ = nullptr;
      return false;
    }
    if (!FT_IS_SCALABLE(face_)) return false;
    FT_Select_Charmap(face_, FT_ENCODING_UNICODE);
    // Height 0 counts as a 16 pixel cell.
    const int h = r.height == 0 ? 16 : r.height;
    FT_Size_RequestRec req{};
    req.type = h > 0 ? FT_SIZE_REQUEST_TYPE_REAL_DIM : FT_SIZE_REQUEST_TYPE_NOMINAL;
    // Sizes are in 1/64 pixel: a height of 16 asks for 1024, and so does -16, but measured on the
    // em instead of the cell.
    req.height = static_cast<FT_Long>(h > 0 ? h : -h) * 64;
    req.width = 0;
    if (FT_Request_Size(face_, &req) != 0) return false;
    // Emboldens only when bold was asked for and the file is lighter than demibold; a file that is
    // already bold would otherwise be thickened twice.
    emboldenBy_ = r.weight >= 600 && m.weight < FC_WEIGHT_DEMIBOLD;
    slant_ = r.italic && m.slant == FC_SLANT_ROMAN;

    const FT_Size_Metrics& sm = face_->size->metrics;
    // Adding 63 rounds up: 784/64 is 12.25 pixels and gives (784 + 63) >> 6 = 13. The descender is
    // negative below the baseline, hence the sign change in the next line.
    metrics_.ascent = static_cast<int32_t>((sm.ascender + 63) >> 6);
    metrics_.descent = static_cast<int32_t>((-sm.descender + 63) >> 6);
    if (h > 0) {
      // The cell asked for, whatever the rounding of its two parts.
      metrics_.ascent = std::min(metrics_.ascent, h);
      // With h = 16 and an ascent of 13 the descent becomes 3, so the height is exactly 16.
      metrics_.descent = h - metrics_.ascent;
    }
    metrics_.height = metrics_.ascent + metrics_.descent;
    metrics_.maxWidth = static_cast<int32_t>((sm.max_advance + 63) >> 6);
    metrics_.faceName = FromUtf8(m.family.empty() ? wanted : m.family);
    RenderedGlyph x;
    // Calls Render, so the size and both style flags must already be in place.
    metrics_.averageWidth = Render('x', false, x) ? x.advance : metrics_.maxWidth / 2;
    return true;
  }

  const gdi::OutlineMetrics& Metrics() const override { return metrics_; }

  // True with an empty bitmap is a valid result: control codes have neither ink nor advance, a
  // blank has an advance only. False means that FreeType failed.
  bool Render(uint8_t code, bool mono, RenderedGlyph& out) override {
    out = RenderedGlyph{};
    if (IsControlCode(code)) return true;
    const FT_UInt index = FT_Get_Char_Index(face_, CodePointOf(code));  // 0: the missing-glyph box
    // Embedded bitmaps are refused because the emboldening and slanting below need an outline.
    const FT_Int32 load = FT_LOAD_NO_BITMAP | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_LIGHT);
    if (FT_Load_Glyph(face_, index, load) != 0) return false;
    FT_GlyphSlot slot = face_->glyph;
    // Both changes work on the outline, so they must come before FT_Render_Glyph; the advance is
    // read afterwards and includes any widening.
    if (emboldenBy_) FT_GlyphSlot_Embolden(slot);
    if (slant_) FT_GlyphSlot_Oblique(slot);
    if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return false;
    out.advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
    const FT_Bitmap& b = slot->bitmap;
    if (b.width == 0 || b.rows == 0) return true;
    out.width = static_cast<int32_t>(b.width);
    out.rows = static_cast<int32_t>(b.rows);
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.levels.assign(static_cast<size_t>(b.width) * b.rows, 0);
    for (unsigned r = 0; r < b.rows; ++r) {
      // Rows lie pitch bytes apart, which can be more than the pixels need.
      const unsigned char* row = b.buffer + static_cast<ptrdiff_t>(r) * b.pitch;
      uint8_t* dst = &out.levels[static_cast<size_t>(r) * b.width];
      for (unsigned c = 0; c < b.width; ++c) {
        if (b.pixel_mode == FT_PIXEL_MODE_MONO) {
          dst[c] = (row[c >> 3] & (0x80u >> (c & 7))) ? 64 : 0;
        } else {
          const unsigned grays = b.num_grays > 1 ? b.num_grays - 1u : 255u;
          // Scales to 0-64 with rounding: with 256 grays, 255 gives (16320 + 127) / 255 = 64 and
          // 128 gives (8192 + 127) / 255 = 32.
          dst[c] = static_cast<uint8_t>((row[c] * 64u + grays / 2) / grays);
        }
      }
    }
    return true;
  }

 private:
  FT_Face face_ = nullptr;
  bool emboldenBy_ = false;
  bool slant_ = false;
  gdi::OutlineMetrics metrics_;
};

}  // namespace

std::unique_ptr<Face> MakeFreeTypeFace(const FontRequest& request) {
  auto face = std::make_unique<FreeTypeFace>();
  if (!face->Open(request)) return nullptr;
  return face;
}

bool HaveFreeType() { return Library() != nullptr; }

}  // namespace pf::core::fonts

#else  // no FreeType in this build

namespace pf::core::fonts {
std::unique_ptr<Face> MakeFreeTypeFace(const FontRequest&) { return nullptr; }
bool HaveFreeType() { return false; }
}  // namespace pf::core::fonts

#endif
