// The layer's fonts: the built-in face behind the glyph calls (formats, sizes,
// padding, blank and control glyphs, the accented letters of French texts),
// extents, handles and the per-DC text state; one FreeType smoke test.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "pf/font.h"
#include "pf/headless.h"

namespace {

using namespace pf::gdi;

class FontTest : public ::testing::Test {
 protected:
  void SetUp() override { pf::headless::Reset(); }
  static pf::Gdi Make(int height, int weight = FwNormal, bool italic = false, const char* face = "Fixed") {
    return CreateFont(height, 0, 0, 0, weight, italic, false, false, 255, 0, 0, 0, 0, face);
  }
  struct Glyph {
    uint32_t size = 0;
    GlyphMetrics m;
    std::vector<uint8_t> data;
  };
  static Glyph Get(pf::Gdi font, uint32_t code, GlyphFormat format) {
    Glyph g;
    g.size = GetGlyphOutline(font, code, format, g.m, 0, nullptr);
    if (g.size != GdiError && g.size) {
      g.data.assign(g.size, 0xCD);
      EXPECT_EQ(GetGlyphOutline(font, code, format, g.m, g.size, g.data.data()), g.size);
    }
    return g;
  }
};

TEST_F(FontTest, BuiltInMetrics) {
  const pf::Gdi font = Make(13);
  ASSERT_NE(font, 0u);
  EXPECT_EQ(FontEngineOf(font), FontEngine::BuiltIn);
  OutlineMetrics m;
  ASSERT_TRUE(GetOutlineTextMetrics(font, m));
  EXPECT_EQ(m.ascent, 10);
  EXPECT_EQ(m.descent, 3);
  EXPECT_EQ(m.height, 13);
  EXPECT_EQ(m.faceName, "Fixed");
  // Whole factors for larger sizes; a negative height asks for the em.
  ASSERT_TRUE(GetOutlineTextMetrics(Make(-26), m));
  EXPECT_EQ(m.height, 26);
  EXPECT_EQ(m.ascent, 20);
  EXPECT_FALSE(GetOutlineTextMetrics(0x12345678, m));
}

// 'A' is ".###." over 7 rows from the cap line: a 5 x 7 box whose top lies 7
// pixels above the baseline.
TEST_F(FontTest, GlyphFormatsPadRows) {
  const pf::Gdi font = Make(13);
  struct Case {
    GlyphFormat format;
    uint32_t rowBytes;
    std::vector<uint8_t> firstRow;
  } cases[] = {
      {GlyphFormat::Mono, 4, {0x70, 0, 0, 0}},
      {GlyphFormat::Gray64, 8, {0, 64, 64, 64, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Glyph g = Get(font, 'A', c.format);
    EXPECT_EQ(g.m.blackBoxX, 5u);
    EXPECT_EQ(g.m.blackBoxY, 7u);
    EXPECT_EQ(g.m.origin.x, 0);
    EXPECT_EQ(g.m.origin.y, 7);
    EXPECT_EQ(g.m.cellIncX, 6);
    ASSERT_EQ(g.size, c.rowBytes * 7);
    EXPECT_EQ(std::vector<uint8_t>(g.data.begin(), g.data.begin() + c.rowBytes), c.firstRow);
    // Row 4 of 'A' is full: "#####".
    const std::vector<uint8_t> full =
        c.format == GlyphFormat::Mono ? std::vector<uint8_t>{0xF8, 0, 0, 0} : std::vector<uint8_t>{64, 64, 64, 64, 64, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(g.data.begin() + 4 * c.rowBytes, g.data.begin() + 5 * c.rowBytes), full);
  }
  // A glyph wider than 32 pixels takes two words per row.
  const Glyph wide = Get(Make(13 * 8), 'W', GlyphFormat::Mono);
  EXPECT_EQ(wide.m.blackBoxX, 40u);
  EXPECT_EQ(wide.size, 8u * wide.m.blackBoxY);
}

TEST_F(FontTest, GlyphsWithoutInk) {
  const pf::Gdi font = Make(13);
  struct Case {
    uint32_t code;
    int16_t advance;
  } cases[] = {{' ', 6}, {0xA0, 6}, {'\n', 0}, {0, 0}, {0x7F, 0}, {0x81, 0}};
  for (const Case& c : cases) {
    for (GlyphFormat f : {GlyphFormat::Mono, GlyphFormat::Gray64}) {
      GlyphMetrics m;
      EXPECT_EQ(GetGlyphOutline(font, c.code, f, m, 0, nullptr), 0u) << c.code;
      EXPECT_EQ(m.blackBoxX, 1u);
      EXPECT_EQ(m.blackBoxY, 1u);
      EXPECT_EQ(m.cellIncX, c.advance) << c.code;
    }
  }
}

TEST_F(FontTest, GlyphCallsRefuse) {
  const pf::Gdi font = Make(13);
  GlyphMetrics m;
  uint8_t small[27];
  EXPECT_EQ(GetGlyphOutline(font, 'A', GlyphFormat::Mono, m, sizeof small, small), GdiError);
  EXPECT_EQ(GetGlyphOutline(font, 256, GlyphFormat::Mono, m, 0, nullptr), GdiError);
  EXPECT_EQ(GetGlyphOutline(0x12345678, 'A', GlyphFormat::Mono, m, 0, nullptr), GdiError);
  // Font 0 is the default font.
  EXPECT_EQ(GetGlyphOutline(0, 'A', GlyphFormat::Mono, m, 0, nullptr), 28u);
}

TEST_F(FontTest, DescendersAndMarks) {
  const pf::Gdi font = Make(13);
  struct Case {
    uint32_t code;
    int32_t top;       // ink top above the baseline
    uint32_t rows;
  } cases[] = {
      {'g', 5, 7},    // x-height 5, two rows below
      {'e', 5, 5},
      {0xE9, 8, 8},   // e acute: the mark two rows above the x-height
      {0xC9, 10, 10}, // E acute: the mark on top of the cell
      {0xE7, 5, 7},   // c cedilla reaches below
      {0xEF, 7, 7},   // i diaeresis on the dotless i
  };
  for (const Case& c : cases) {
    const Glyph g = Get(font, c.code, GlyphFormat::Gray64);
    EXPECT_EQ(g.m.origin.y, c.top) << std::hex << c.code;
    EXPECT_EQ(g.m.blackBoxY, c.rows) << std::hex << c.code;
  }
}

// Every letter and sign of the French texts has a glyph of its own: not the
// missing-glyph box and not its bare letter.
TEST_F(FontTest, FrenchLettersHaveTheirOwnGlyphs) {
  const pf::Gdi font = Make(13);
  const std::vector<uint8_t> box = Get(font, 0xDE, GlyphFormat::Gray64).data;  // thorn: no glyph
  std::set<std::vector<uint8_t>> seen;
  const char* letters =
      "\xE0\xE2\xE4\xE7\xE9\xE8\xEA\xEB\xEE\xEF\xF4\xF6\xF9\xFB\xFC\xFF\x9C\xE6"
      "\xC0\xC2\xC4\xC7\xC9\xC8\xCA\xCB\xCE\xCF\xD4\xD6\xD9\xDB\xDC\x9F\x8C\xC6"
      "\xAB\xBB\x80\x92\x85\xB0" "aceiouyAECIOUY";
  for (const char* p = letters; *p; ++p) {
    const Glyph g = Get(font, static_cast<uint8_t>(*p), GlyphFormat::Gray64);
    ASSERT_GT(g.size, 0u) << std::hex << (*p & 0xFF);
    EXPECT_NE(g.data, box) << std::hex << (*p & 0xFF);
    EXPECT_TRUE(seen.insert(g.data).second) << std::hex << (*p & 0xFF);
  }
}

TEST_F(FontTest, BoldAndItalic) {
  const Glyph plain = Get(Make(13), 'I', GlyphFormat::Gray64);
  const Glyph bold = Get(Make(13, FwBold), 'I', GlyphFormat::Gray64);
  EXPECT_EQ(bold.m.cellIncX, plain.m.cellIncX + 1);
  EXPECT_EQ(bold.m.blackBoxX, plain.m.blackBoxX + 1);
  const Glyph italic = Get(Make(13, FwNormal, true), 'I', GlyphFormat::Gray64);
  EXPECT_EQ(italic.m.cellIncX, plain.m.cellIncX);
  EXPECT_GT(italic.m.blackBoxX, plain.m.blackBoxX);
}

TEST_F(FontTest, TextExtent) {
  const pf::Gdi font = Make(13);
  struct Case {
    const char* text;
    int count;
    int32_t cx;
  } cases[] = {{"Abc", -1, 18}, {"Abc", 2, 12}, {"Abc", 10, 18}, {"", -1, 0}, {"a\nb", -1, 12}, {"\xE9t\xE9", -1, 18}};
  for (const Case& c : cases) {
    pf::Size s;
    ASSERT_TRUE(GetFontTextExtent(font, c.text, c.count, s));
    EXPECT_EQ(s.cx, c.cx) << c.text << " " << c.count;
    EXPECT_EQ(s.cy, 13);
  }
  pf::Size s;
  EXPECT_FALSE(GetFontTextExtent(0x12345678, "a", 1, s));
}

TEST_F(FontTest, HandlesAndDcState) {
  const pf::Gdi a = Make(13), b = Make(26);
  EXPECT_NE(a, b);
  EXPECT_TRUE(IsFont(a));
  const pf::Dc dc = 77;
  EXPECT_EQ(SelectFont(dc, a), 0u);
  EXPECT_EQ(SelectFont(dc, b), a);
  pf::Size s;
  ASSERT_TRUE(GetTextExtentPoint(dc, "ab", -1, s));
  EXPECT_EQ(s.cx, 24);
  EXPECT_EQ(SetTextColor(dc, Rgb(1, 2, 3)), 0u);
  EXPECT_EQ(SetTextColor(dc, 0), Rgb(1, 2, 3));
  EXPECT_EQ(SetBkMode(dc, BkMode::Transparent), BkMode::Opaque);
  // A deleted font leaves the DC on the default font.
  EXPECT_TRUE(DeleteFont(b));
  EXPECT_FALSE(DeleteFont(b));
  EXPECT_FALSE(IsFont(b));
  EXPECT_EQ(SelectFont(dc, a), 0u);
  // A reset forgets fonts and DC state.
  pf::headless::Reset();
  EXPECT_FALSE(IsFont(a));
  EXPECT_EQ(SelectFont(dc, 0), 0u);
  EXPECT_EQ(SetTextColor(dc, 0), 0u);
}

// A glyph of DejaVu Sans has a plausible box (skipped without FreeType or DejaVu).
TEST_F(FontTest, FreeTypeSmoke) {
  if (!FreeTypeAvailable()) GTEST_SKIP() << "built without FreeType";
  if (!std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
    GTEST_SKIP() << "DejaVu Sans is not installed";
  SelectFontEngine(FontEngine::FreeType);
  const pf::Gdi font = Make(-20, FwNormal, false, "DejaVu Sans");
  ASSERT_NE(font, 0u);
  ASSERT_EQ(FontEngineOf(font), FontEngine::FreeType);
  OutlineMetrics m;
  ASSERT_TRUE(GetOutlineTextMetrics(font, m));
  EXPECT_EQ(m.faceName, "DejaVu Sans");
  EXPECT_GT(m.ascent, 15);
  EXPECT_LT(m.ascent, 22);
  EXPECT_GT(m.descent, 2);
  EXPECT_LT(m.descent, 8);
  const Glyph a = Get(font, 'A', GlyphFormat::Mono);
  EXPECT_GE(a.m.blackBoxX, 10u);
  EXPECT_LE(a.m.blackBoxX, 16u);
  EXPECT_GE(a.m.blackBoxY, 13u);
  EXPECT_LE(a.m.blackBoxY, 16u);
  EXPECT_EQ(a.m.origin.y, static_cast<int32_t>(a.m.blackBoxY));  // sits on the baseline
  EXPECT_EQ(a.size, (a.m.blackBoxX + 31) / 32 * 4 * a.m.blackBoxY);
  const Glyph g = Get(font, 'g', GlyphFormat::Gray64);
  EXPECT_LT(g.m.origin.y, static_cast<int32_t>(g.m.blackBoxY));  // reaches below
  EXPECT_EQ(g.size, ((g.m.blackBoxX + 3) & ~3u) * g.m.blackBoxY);
  uint8_t peak = 0;
  for (uint8_t v : g.data) peak = std::max(peak, v);
  EXPECT_EQ(peak, 64);
  // e acute is taller than e: the code maps through 1252.
  EXPECT_GT(Get(font, 0xE9, GlyphFormat::Gray64).m.blackBoxY, Get(font, 'e', GlyphFormat::Gray64).m.blackBoxY);
}

// TextOut into a 16-bit DIB behind a memory DC: the glyph's pixels in the
// text colour, nothing else touched; an underlined font adds its line; the
// DC's clip (its bitmap) cuts the text.
TEST_F(FontTest, TextOutDrawsTheGlyphPixels) {
  const pf::Dc dc = CreateCompatibleDC(0);
  ASSERT_NE(dc, 0u);
  BitmapInfo info;
  info.width = 9;
  info.height = -13;
  info.bits = 16;
  void* bits = nullptr;
  const pf::Gdi dib = CreateDIBSection(dc, info, &bits);
  ASSERT_NE(dib, 0u);
  const pf::Gdi old = SelectObject(dc, dib);
  auto picture = [&] {
    std::vector<std::string> rows;
    for (int y = 0; y < 13; ++y) {
      std::string row;
      for (int x = 0; x < 9; ++x) {
        uint16_t v;
        std::memcpy(&v, static_cast<uint8_t*>(bits) + y * 20 + x * 2, 2);
        row += v == 0 ? '.' : v == 0x7C00 ? '#' : '?';
      }
      rows.push_back(row);
    }
    return rows;
  };
  const pf::Gdi plain = Make(13);
  const pf::Gdi underlined = CreateFont(13, 0, 0, 0, FwNormal, false, true, false, 255, 0, 0, 0, 0, "Fixed");
  SelectFont(dc, plain);
  SetTextColor(dc, Rgb(255, 0, 0));
  SetBkMode(dc, BkMode::Transparent);
  EXPECT_TRUE(TextOut(dc, 1, 0, "A", -1));
  EXPECT_TRUE(TextOut(dc, 7, 0, "A", -1));  // cut at the bitmap's edge
  EXPECT_EQ(picture(), (std::vector<std::string>{".........", ".........", ".........", "..###...#", ".#...#.#.",
                                                 ".#...#.#.", ".#...#.#.", ".#####.##", ".#...#.#.", ".#...#.#.",
                                                 ".........", ".........", "........."}));
  std::memset(bits, 0, 20 * 13);
  SelectFont(dc, underlined);
  EXPECT_TRUE(TextOut(dc, 1, 0, " ", -1));
  EXPECT_EQ(picture()[11], ".######..");
  EXPECT_EQ(picture()[10], ".........");
  SelectObject(dc, old);
  DeleteObject(dib);
  DeleteDC(dc);
  EXPECT_FALSE(TextOut(0, 0, 0, "A", -1));
}

}  // namespace
