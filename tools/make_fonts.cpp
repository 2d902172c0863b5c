// make_fonts <folder>: the fonts of the stock data set, made from DejaVu
// through the engine's own font building and written as ".gkf" files, each
// with a PNG contact sheet of its 256 glyphs and a line of French text for a
// person to look at. Fails when DejaVu cannot be found or a letter of the
// French texts has no glyph.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/buffer.h"
#include "engine/graphics/font.h"
#include "pf/font.h"
#include "tests/support/graphics/png_snapshot.h"
#include "tools/sheet_labels.h"

namespace {

struct Spec {
  const char* file;
  const char* face;
  int32_t mode;
  int32_t height;  // cell height in pixels (8 times that for the supersampled mode)
  int32_t weight;
  const char* use;
};

// Sizes for an 800 x 600 screen.
const Spec kFonts[] = {
    {"Generic.gkf", "DejaVu Sans", GK_FONT_MODE_GREY, 17, pf::gdi::FwBold, "button labels, the frame-rate overlay"},
    {"GenericText.gkf", "DejaVu Sans", GK_FONT_MODE_GREY, 16, pf::gdi::FwNormal, "message text"},
    {"ToolTips.gkf", "DejaVu Sans", GK_FONT_MODE_GREY, 14, pf::gdi::FwNormal, "tooltips"},
    {"Partsbin.gkf", "DejaVu Sans", GK_FONT_MODE_1BIT, 13, pf::gdi::FwBold, "counts in the parts bin"},
    {"CreditsText.gkf", "DejaVu Serif", GK_FONT_MODE_GREY, 17, pf::gdi::FwNormal, "credits"},
    {"CreditsHiLight.gkf", "DejaVu Serif", GK_FONT_MODE_GREY, 20, pf::gdi::FwBold, "credits headings"},
    {"Part136.gkf", "DejaVu Sans", GK_FONT_MODE_SUPERSAMPLED, 30 * 8, pf::gdi::FwBold, "the letter part"},
};

// Letters and signs of the French texts (code page 1252).
const char kFrench[] =
    "\xC0\xC2\xC4\xC6\xC7\xC8\xC9\xCA\xCB\xCE\xCF\xD4\xD6\xD9\xDB\xDC\x8C\x9F"
    "\xE0\xE2\xE4\xE6\xE7\xE8\xE9\xEA\xEB\xEE\xEF\xF4\xF6\xF9\xFB\xFC\x9C\xFF"
    "\xAB\xBB\x80\x91\x92\x93\x94\x85\x96\x97\xB0";

const char kSample[] =
    "\xC9l\xE8ve \xE0 l'\xE9" "cole : \xAB Ma\xEFs, c\x9Cur, gar\xE7on \xBB \x97 0123456789 \x80";

// The letter part stores its character in code page 850; the accented
// letters it offers, as (850 byte, 1252 byte of the same letter).
const uint8_t kLetters850[][2] = {
    {0xA0, 0xE1}, {0x85, 0xE0}, {0x83, 0xE2}, {0x8E, 0xC4}, {0x84, 0xE4}, {0x80, 0xC7}, {0x87, 0xE7}, {0x82, 0xE9},
    {0x8A, 0xE8}, {0x88, 0xEA}, {0xA1, 0xED}, {0x8D, 0xEC}, {0x8C, 0xEE}, {0x8B, 0xEF}, {0xA5, 0xD1}, {0xA4, 0xF1},
    {0xA7, 0xBA}, {0xA2, 0xF3}, {0x95, 0xF2}, {0x93, 0xF4}, {0x99, 0xD6}, {0x94, 0xF6}, {0xE1, 0xDF}, {0xA3, 0xFA},
    {0x97, 0xF9}, {0x96, 0xFB}, {0x9A, 0xDC}, {0x81, 0xFC}, {0xAD, 0xA1}, {0xA8, 0xBF},
};

std::string Join(const std::string& folder, const char* file) {
  return folder.empty() || folder.back() == '/' ? folder + file : folder + "/" + file;
}

bool HasInk(const GKFont& f, uint8_t code) {
  const GKFontGlyph& g = f.GetGlyph(code);
  if (!g.width || !g.height) return false;
  const uint64_t units = f.IsAntiAliased() ? uint64_t{g.width} * g.height : uint64_t{(g.width + 31u) / 32u} * g.height;
  for (uint64_t i = 0; i < units; ++i)
    if (f.IsAntiAliased() ? f.GetBytes()[g.bitsOffset + i] : f.GetWords()[g.bitsOffset + i]) return true;
  return false;
}

// A copy of a coverage font with other glyph records; bits are shared by
// offset, extra bits go after the font's own.
GKFont* Rebuild(const GKFont& base, const GKFontGlyph glyphs[256], const std::vector<uint8_t>& extra) {
  std::vector<uint8_t> bits(base.GetBytes(), base.GetBytes() + base.GetBitsSize());
  bits.insert(bits.end(), extra.begin(), extra.end());
  return GKFont::Build(nullptr, base.GetFlags(), glyphs, bits.data(), static_cast<uint32_t>(bits.size()),
                       base.GetFaceName());
}

// Codes 128-255 of the letter font through code page 850.
GKFont* LetterFont(const GKFont& base) {
  GKFontGlyph glyphs[256];
  for (int c = 0; c < 256; ++c) glyphs[c] = base.GetGlyph(static_cast<uint8_t>(c));
  for (int c = 128; c < 256; ++c) glyphs[c] = GKFontGlyph{0, 0, 0, 0, 0, 0, base.GetGlyph('A').lineHeight};
  for (const auto& m : kLetters850) glyphs[m[0]] = base.GetGlyph(m[1]);
  return Rebuild(base, glyphs, {});
}

// The credits underline: the highlight font with byte 0xBE a bar as wide as
// its widest advance, just under the baseline where the credits draw it
// (the string's top at the line's y + pitch / 2 - 4).
GKFont* UnderlineFont(const GKFont& hilight, const GKFont& text) {
  GKFontGlyph glyphs[256];
  for (int c = 0; c < 256; ++c) glyphs[c] = hilight.GetGlyph(static_cast<uint8_t>(c));
  const GKFontGlyph& m = hilight.GetGlyph('M');
  const int32_t baseline = m.yOffset + m.height;
  const int32_t pitch = text.GetTextHeight("M", 1) + 4;
  const int32_t advance = hilight.GetMaxAdvance();
  GKFontGlyph& bar = glyphs[0xBE];
  bar.bitsOffset = hilight.GetBitsSize();
  bar.xOffset = 0;
  bar.yOffset = static_cast<int16_t>(baseline + 2 - (pitch / 2 - 4));
  bar.width = static_cast<uint16_t>(advance);
  bar.height = 2;
  bar.advance = static_cast<int16_t>(advance);
  return Rebuild(hilight, glyphs, std::vector<uint8_t>(static_cast<size_t>(advance) * 2, 255));
}

// The 256 codes on a 16 x 16 grid, each cell under its code; codes without
// ink (no glyph, the blanks) are left out.
bool ContactSheet(const GKFont& f, const std::string& png) {
  const SheetLabels labels;
  const int32_t band = labels.Height();
  const int32_t cw = std::max(f.GetMaxAdvance(), labels.Width(255)) + 6, ch = band + f.GetHeight() + 6;
  const int32_t sampleW = f.GetTextWidth(kSample, -1, false) + 12;
  const int32_t w = std::max(16 * cw + 1, sampleW), h = 16 * ch + 1 + f.GetHeight() + 12;
  GKBuffer b(w, h, 16, true);
  b.Clear(GKMakeColor24(255, 255, 255));
  for (int c = 1; c < 256; ++c) {
    if (!HasInk(f, static_cast<uint8_t>(c))) continue;
    const int32_t left = (c % 16) * cw, top = (c / 16) * ch;
    b.SetColor(GKMakeColor24(208, 208, 224));
    b.DrawLine(GKLine(left, top, left + cw, top));
    b.DrawLine(GKLine(left, top + ch, left + cw, top + ch));
    b.DrawLine(GKLine(left, top, left, top + ch));
    b.DrawLine(GKLine(left + cw, top, left + cw, top + ch));
    labels.Draw(b, c, left + 1, top + 1);
    b.SetColor(GKMakeColor24(0, 0, 0));
    const char one[2] = {static_cast<char>(c), 0};
    f.DrawText(&b, one, left + (cw - f.GetTextWidth(one, 1, false)) / 2, top + band + 3, 1);
  }
  b.SetColor(GKMakeColor24(0, 0, 128));
  f.DrawText(&b, kSample, 6, 16 * ch + 7, -1);
  return fixture::WritePngSnapshot(b, png);
}

bool Write(const GKFont& f, const std::string& folder, const char* file, const char* use) {
  const std::string path = Join(folder, file);
  const std::string png = path.substr(0, path.size() - 4) + ".png";
  if (!f.Save(path.c_str()) || !ContactSheet(f, png)) {
    std::fprintf(stderr, "make_fonts: cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("%s: %s, %s, height %d (%s)\n", file, f.GetFaceName(), f.IsAntiAliased() ? "anti-aliased" : "1-bit",
              f.GetHeight(), use);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fonts <output folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  {
    // The fonts must come from DejaVu, not from the layer's built-in face.
    const pf::Gdi probe = pf::gdi::CreateFont(16, 0, 0, 0, 400, false, false, false, 255, 0, 0, 0, 0, "DejaVu Sans");
    pf::gdi::OutlineMetrics m;
    const bool ok = probe && pf::gdi::FontEngineOf(probe) == pf::gdi::FontEngine::FreeType &&
                    pf::gdi::GetOutlineTextMetrics(probe, m) && m.faceName.rfind("DejaVu", 0) == 0;
    pf::gdi::DeleteFont(probe);
    if (!ok) {
      std::fprintf(stderr, "make_fonts: DejaVu Sans not found (FreeType, fontconfig and fonts-dejavu-core)\n");
      return 1;
    }
  }
  bool ok = true;
  GKFont* creditsText = nullptr;
  GKFont* creditsHiLight = nullptr;
  for (const Spec& s : kFonts) {
    GKFont* f = GKFont::Create(s.mode, s.face, s.height, s.weight, false, false, 0);
    if (!f) {
      std::fprintf(stderr, "make_fonts: cannot make %s from %s\n", s.file, s.face);
      return 1;
    }
    for (const char* p = kFrench; *p; ++p)
      if (!HasInk(*f, static_cast<uint8_t>(*p))) {
        std::fprintf(stderr, "make_fonts: %s has no glyph for 0x%02X\n", s.file, static_cast<uint8_t>(*p));
        ok = false;
      }
    if (std::strcmp(s.file, "Part136.gkf") == 0) {
      GKFont* letters = LetterFont(*f);
      ok = letters && Write(*letters, folder, s.file, s.use) && ok;
      delete letters;
    } else {
      ok = Write(*f, folder, s.file, s.use) && ok;
    }
    if (std::strcmp(s.file, "CreditsText.gkf") == 0) creditsText = f;
    if (std::strcmp(s.file, "CreditsHiLight.gkf") == 0) creditsHiLight = f;
  }
  GKFont* underline = creditsText && creditsHiLight ? UnderlineFont(*creditsHiLight, *creditsText) : nullptr;
  ok = underline && Write(*underline, folder, "CreditsUnderLine.gkf", "the credits underline (byte 0xBE)") && ok;
  delete underline;
  return ok ? 0 : 1;
}
