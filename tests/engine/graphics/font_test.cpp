// Fonts: measuring, drawing 1-bit and coverage glyphs pixel for pixel on 8- and
// 16-bit buffers, the colour cache, ".gkf" files (round trip, old versions,
// refused files), the reduction of supersampled glyphs, fonts built from the
// layer's built-in face, and the font's life as a shared resource.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/resource.h"
#include "engine/graphics/buffer.h"
#include "engine/graphics/dirty.h"
#include "engine/graphics/font.h"
#include "engine/graphics/palette.h"
#include "pf/font.h"
#include "pf/fs.h"
#include "pf/headless.h"
#include "tests/engine/graphics/graphics_fixture.h"
#include "tests/support/graphics/bytes.h"
#include "tests/support/graphics/font_builder.h"
#include "tests/support/platform/save_faults.h"

namespace {

using fixture::FontBuilder;

class FontTest : public GraphicsTest {
 protected:
  void SetUp() override {
    pf::headless::Reset();
    pf::fs::SetCurrentFolder("C:\\");
    GraphicsTest::SetUp();
    GKResetResources();
    GKFont::SetColorCache(false, false);
    GKLastError = 0;
  }
  void TearDown() override {
    GKFont::SetColorCache(false, false);
    ReleaseFonts();
    GraphicsTest::TearDown();
  }

  // 'A' a 3 x 3 ring, 'B' a 2 x 2 block one pixel in and down, 'z' no pixels
  // but an advance, ' ' a blank.
  static FontBuilder Tiny(bool coverage = false) {
    FontBuilder b(coverage, 4);
    b.Glyph('A', 0, 0, 4, {"###", "#.#", "###"});
    b.Glyph('B', 1, 1, 4, {"##", "##"});
    b.Blank('z', 5);
    b.Blank(' ', 2);
    return b;
  }

  static uint16_t Pixel16(const GKBuffer& b, int32_t x, int32_t y) {
    return static_cast<uint16_t>(b.GetPixel(x, y) & 0xFFFF);
  }
  static void Fill16(GKBuffer& b, uint16_t v) {
    for (int32_t y = 0; y < b.GetHeight(); ++y)
      for (int32_t x = 0; x < b.GetWidth(); ++x) std::memcpy(b.PixelAddress(x, y), &v, 2);
  }
  static bool Put(const char* name, const std::vector<uint8_t>& data) {
    if (data.empty()) {
      auto file = pf::fs::File::Open(name, "wb");
      return file && file->Close() == 0;
    }
    return fixture::SaveBytes(pf::headless::HostPath(name), data);
  }
};

TEST_F(FontTest, Measures) {
  GKFont* f = Tiny().Build();
  ASSERT_NE(f, nullptr);
  struct Case {
    const char* text;
    int32_t count;
    bool tight;
    int32_t width;
  } cases[] = {
      {"Az", -1, true, 9},   // the last glyph has no width: its advance counts
      {"AB", -1, true, 7},   // 4 + x offset 1 + width 2
      {"AB", -1, false, 8},
      {"AB", 1, true, 3},    // count cuts: 'A' is last
      {"AB", 0, true, 0},
      {"", -1, true, 0},
      {nullptr, -1, true, 0},
      {"A A", -1, false, 10},
  };
  for (const Case& c : cases) EXPECT_EQ(f->GetTextWidth(c.text, c.count, c.tight), c.width) << (c.text ? c.text : "null");
  EXPECT_EQ(f->GetTextHeight("AB", -1), 4);
  EXPECT_EQ(f->GetTextHeight("AB", 0), 0);
  EXPECT_EQ(f->GetMaxAdvance(), 5);
  EXPECT_EQ(f->GetHeight(), 4);
  delete f;
}

// "AB" at (1, 1): 'A' at 1..3, 'B' at 6..7 one row down.
TEST_F(FontTest, OneBitGlyphsOnAnEightBitBuffer) {
  GKFont* f = Tiny().Build();
  ASSERT_NE(f, nullptr);
  struct Case {
    const char* name;
    GKRect clip;
    int32_t x, y, count;
    std::vector<std::string> picture;
  } cases[] = {
      {"whole", {0, 0, 10, 5}, 1, 1, -1, {"..........", ".###......", ".#.#..##..", ".###..##..", ".........."}},
      {"left cut", {2, 0, 8, 5}, 1, 1, -1, {"..........", "..##......", "...#..##..", "..##..##..", ".........."}},
      {"right cut", {0, 0, 7, 5}, 1, 1, -1, {"..........", ".###......", ".#.#..#...", ".###..#...", ".........."}},
      {"top cut", {0, 2, 10, 3}, 1, 1, -1, {"..........", "..........", ".#.#..##..", ".###..##..", ".........."}},
      {"bottom cut", {0, 0, 10, 3}, 1, 1, -1, {"..........", ".###......", ".#.#..##..", "..........", ".........."}},
      {"count", {0, 0, 10, 5}, 1, 1, 1, {"..........", ".###......", ".#.#......", ".###......", ".........."}},
      {"right of the clip", {0, 0, 5, 5}, 5, 1, -1, {"..........", "..........", "..........", "..........", ".........."}},
      {"below the clip", {0, 0, 10, 3}, 1, 3, -1, {"..........", "..........", "..........", "..........", ".........."}},
      {"half off the left", {0, 0, 10, 5}, -2, 0, -1, {"#.........", "#..##.....", "#..##.....", "..........", ".........."}},
  };
  for (const Case& c : cases) {
    GKBuffer b(10, 5, 8, true);
    b.SetColor(1);
    b.SetClipRectXYWH(c.clip.x, c.clip.y, c.clip.w, c.clip.h);
    f->DrawText(&b, "AB", c.x, c.y, c.count);
    EXPECT_EQ(Picture(b), c.picture) << c.name;
  }
  delete f;
}

TEST_F(FontTest, OneBitGlyphsOnSixteenBitBuffersAndTheCurrentTarget) {
  GKFont* f = Tiny().Build();
  ASSERT_NE(f, nullptr);
  GKBuffer b(6, 4, 16, true);
  b.SetColor(GK_COLOR_TAG15 | 0x7C00);
  GKBuffer* previous = GKSetCurrentBuffer(&b);
  f->DrawText(nullptr, "A", 1, 0, -1);
  GKSetCurrentBuffer(previous);
  EXPECT_EQ(Pixel16(b, 1, 0), 0x7C00);
  EXPECT_EQ(Pixel16(b, 2, 1), 0);  // clear bits leave the pixel
  EXPECT_EQ(Pixel16(b, 3, 2), 0x7C00);
  EXPECT_EQ(Pixel16(b, 0, 0), 0);
  // The null buffer takes nothing.
  f->DrawText(&GKNullBuffer, "A", 0, 0, -1);
  delete f;
}

// One covered pixel of red over blue, by translucency and coverage.
TEST_F(FontTest, CoverageBlendsOnSixteenBitBuffers) {
  FontBuilder fb(true, 1);
  fb.Glyph('f', 0, 0, 1, {"#"}).Glyph('8', 0, 0, 1, {"8"}).Glyph('0', 0, 0, 1, {"0"});
  GKFont* f = fb.Build();
  ASSERT_NE(f, nullptr);
  struct Case {
    int32_t format;
    uint16_t colour, under;
    float translucency;
    const char* glyph;
    uint16_t expected;
  } cases[] = {
      {555, 0x7C00, 0x001F, 1.0f, "f", 0x7C00},   // full coverage writes the colour
      {555, 0x7C00, 0x001F, 0.5f, "f", 0x3C0F},   // 0.5 x 255 = 127: blended, not written
      {555, 0x7C00, 0x001F, 1.0f, "8", 0x400E},   // coverage 0x88
      {555, 0x7C00, 0x001F, 1.0f, "0", 0x001F},   // nothing
      {565, 0xF800, 0x001F, 1.0f, "f", 0xF800},
      {565, 0xF800, 0x001F, 1.0f, "8", 0x800E},
      {565, 0x07E0, 0x0000, 0.5f, "f", 0x03E0},   // green's six bits
  };
  for (const Case& c : cases) {
    GKBuffer b(2, 1, 16, true);
    b.SetPixelFormat(c.format);
    Fill16(b, c.under);
    b.SetColor(GK_COLOR_TAG15 | c.colour);
    b.SetTranslucency(c.translucency);
    f->DrawText(&b, c.glyph, 0, 0, -1);
    EXPECT_EQ(Pixel16(b, 0, 0), c.expected) << c.format << " " << c.glyph << " " << c.translucency;
    EXPECT_EQ(Pixel16(b, 1, 0), c.under);
  }
  delete f;
}

// On 8-bit buffers the mix is looked up among palette entries 10-245 through
// the colour cache, which keeps every entry whose index kept its colour.
TEST_F(FontTest, CoverageOnEightBitBuffersGoesThroughTheColourCache) {
  FontBuilder fb(true, 1);
  fb.Glyph('f', 0, 0, 1, {"#"});
  GKFont* f = fb.Build();
  ASSERT_NE(f, nullptr);
  GKBuffer b(1, 1, 8, true);
  GKPaletteEntry entries[256];
  for (auto& e : entries) e = {0, 255, 0, 0};
  entries[0] = {0, 0, 0, 0};
  entries[20] = {248, 0, 0, 0};  // the colour
  entries[30] = {112, 0, 0, 0};  // nearest to the half mix (123 -> key red 15 -> 120)
  auto setPalette = [&] {
    const GKPalette p(entries, 0, 256);
    b.SetPalette(&p);
  };
  setPalette();
  b.SetColor(20);
  b.SetTranslucency(0.5f);
  auto drawOnBlack = [&] {
    *b.PixelAddress(0, 0) = 0;
    f->DrawText(&b, "f", 0, 0, -1);
    return b.GetPixel(0, 0);
  };
  EXPECT_EQ(drawOnBlack(), 30u);
  // A nearer entry appears, but index 30 kept its colour: the cache answers.
  entries[40] = {120, 0, 0, 0};
  setPalette();
  EXPECT_EQ(drawOnBlack(), 30u);
  // Index 30 changes: its entries are computed again.
  entries[30] = {0, 0, 255, 0};
  setPalette();
  EXPECT_EQ(drawOnBlack(), 40u);
  // Without the cache the search runs every time, with the same answer.
  GKFont::SetColorCache(false, false);
  EXPECT_EQ(drawOnBlack(), 40u);
  delete f;
}

TEST_F(FontTest, DirtyAreaIsTheUnionOfTheDrawnGlyphs) {
  GKFont* f = Tiny().Build();
  ASSERT_NE(f, nullptr);
  GKBuffer b(20, 10, 8, true);
  b.SetFlags(GK_DIRTY_TRACKING);
  b.SetClipRectXYWH(0, 0, 7, 10);
  f->DrawText(&b, "AB", 1, 1, -1);
  ASSERT_NE(b.GetDirtyList(), nullptr);
  const GKRect bounds = b.GetDirtyList()->GetBounds();
  EXPECT_EQ(bounds, GKRect(1, 1, 7, 3));  // 'B' counts whole, not cut to the clip
  delete f;
}

TEST_F(FontTest, BufferTextUsesItsFont) {
  GKFont* f = Tiny().Build("C:\\tiny.gkf");
  ASSERT_NE(f, nullptr);
  GKBuffer b(6, 4, 8, true);
  b.SetColor(1);
  b.SetFont(f);
  b.DrawText("A", 0, 0);
  EXPECT_EQ(Picture(b), (std::vector<std::string>{"###...", "#.#...", "###...", "......"}));
  // Released, the font leaves every buffer that used it; the buffer's text
  // then takes the layer's path, which draws nothing into a plain buffer.
  GKBuffer like(&b, true);
  EXPECT_EQ(like.GetFont(), f);
  EXPECT_TRUE(f->Remove());
  EXPECT_EQ(b.GetFont(), nullptr);
  EXPECT_EQ(like.GetFont(), nullptr);
  GKBuffer clean(6, 4, 8, true);
  clean.SetColor(1);
  clean.DrawText("A", 0, 0);
  EXPECT_EQ(Picture(clean), (std::vector<std::string>{"......", "......", "......", "......"}));
}

// ---- Files -----------------------------------------------------------------------

TEST_F(FontTest, SaveAndLoadRoundTrip) {
  for (bool coverage : {false, true}) {
    FontBuilder fb = Tiny(coverage);
    fb.Glyph(0xE9, -1, -2, 6, {"#..#.....................................#", "..#"});  // two words a row
    GKFont* f = fb.Build(nullptr, "Round trip");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->Save("C:\\round.gkf"));
    GKFont* g = GKFont::Load("C:\\round.gkf");
    ASSERT_NE(g, nullptr) << coverage;
    EXPECT_EQ(g->GetFlags(), f->GetFlags());
    EXPECT_STREQ(g->GetFaceName(), "Round trip");
    ASSERT_EQ(g->GetBitsSize(), f->GetBitsSize());
    EXPECT_EQ(std::memcmp(g->GetBytes(), f->GetBytes(), f->GetBitsSize()), 0);
    for (int c = 0; c < 256; ++c) {
      const GKFontGlyph &a = f->GetGlyph(static_cast<uint8_t>(c)), &b = g->GetGlyph(static_cast<uint8_t>(c));
      EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << c;
    }
    EXPECT_EQ(g->GetGlyph(0xE9).xOffset, -1);
    // The file is what the builder writes.
    EXPECT_EQ(fixture::LoadBytes(pf::headless::HostPath("C:\\round.gkf")), fb.FileBytes(1002, "Round trip"));
    EXPECT_TRUE(g->Remove());
    GKResetResources();
    delete f;
  }
}

// 1-bit rows keep their bytes in reading order in the file: the first byte
// holds the leftmost 8 pixels.
TEST_F(FontTest, FailedSaveKeepsTheOldFile) {
  GKFont* f = Tiny().Build();
  ASSERT_NE(f, nullptr);
  host_fixture::ExpectFailedSavesKeepTheOldFile(pf::headless::HostPath("C:\\old.gkf"),
                                                [&] { return f->Save("C:\\old.gkf"); });
  delete f;
}

TEST_F(FontTest, OneBitRowsInReadingOrder) {
  FontBuilder fb(false, 2);
  fb.Glyph('x', 0, 0, 9, {"#.......##.....#"});
  GKFont* f = fb.Build();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetWords()[0], 0x80C10000u);  // leftmost pixel in bit 31
  ASSERT_TRUE(f->Save("C:\\order.gkf"));
  const std::vector<uint8_t> file = fixture::LoadBytes(pf::headless::HostPath("C:\\order.gkf"));
  ASSERT_GE(file.size(), 4u);
  EXPECT_EQ(std::vector<uint8_t>(file.end() - 4, file.end()), (std::vector<uint8_t>{0x80, 0xC1, 0x00, 0x00}));
  delete f;
}

TEST_F(FontTest, OldVersionsAndLongNames) {
  FontBuilder fb(false, 4);
  fb.Glyph('A', -1, -1, 4, {"#"});
  // 1001: narrow records with signed offsets; 0xFF is -1.
  ASSERT_TRUE(Put("C:\\v1001.gkf", fb.FileBytes(1001, "Old")));
  GKFont* f = GKFont::Load("C:\\v1001.gkf");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetGlyph('A').xOffset, -1);
  EXPECT_EQ(f->GetGlyph('A').yOffset, -1);
  EXPECT_STREQ(f->GetFaceName(), "Old");
  EXPECT_EQ(f->GetFlags(), 0u);
  // 1000: no name either.
  ASSERT_TRUE(Put("C:\\v1000.gkf", fb.FileBytes(1000)));
  GKFont* g = GKFont::Load("C:\\v1000.gkf");
  ASSERT_NE(g, nullptr);
  EXPECT_STREQ(g->GetFaceName(), "");
  EXPECT_EQ(g->GetGlyph('A').advance, 4);
  // A name of more than 31 characters keeps 31; the fields after it still read.
  const std::string longName(40, 'N');
  ASSERT_TRUE(Put("C:\\long.gkf", fb.FileBytes(1002, longName.c_str())));
  GKFont* h = GKFont::Load("C:\\long.gkf");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(std::string(h->GetFaceName()), longName.substr(0, 31));
  EXPECT_EQ(h->GetGlyph('A').advance, 4);
  // The listed font is shared.
  EXPECT_EQ(GKFont::Load("C:\\v1001.gkf"), f);
  EXPECT_EQ(f->GetUseCount(), 2);
}

TEST_F(FontTest, RefusedFiles) {
  const std::vector<uint8_t> good = Tiny().FileBytes();
  // Offsets inside the chunk: 8 header, 2 version, "Test\0", 4 flags, records of 16.
  const size_t records = 8 + 2 + 5 + 4;
  const size_t bitsSizeAt = records + 256 * 16;
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  };
  std::vector<Case> cases;
  for (size_t cut : {size_t{0}, size_t{3}, size_t{9}, size_t{12}, records + 7, bitsSizeAt + 2, good.size() - 1}) {
    std::vector<uint8_t> d(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    cases.push_back({"truncated", d});
    // The chunk length made to agree with the cut: the fields themselves run short.
    if (cut >= 8) {
      fixture::Bytes b;
      b.Raw(d);
      b.PatchU32(4, static_cast<uint32_t>(cut - 8));
      cases.push_back({"short chunk", b.Data()});
    }
  }
  {
    fixture::Bytes b;
    b.Raw(good);
    b.PatchU16(8, 1003);
    cases.push_back({"version 1003", b.Data()});
  }
  {
    fixture::Bytes b;
    b.Raw(good);
    b.PatchU32(records + 'A' * 16, 1000);  // 'A' starts past the bits
    cases.push_back({"glyph past the bits", b.Data()});
  }
  {
    fixture::Bytes b;
    b.Raw(good);
    b.PatchU16(records + 'A' * 16 + 10, 200);  // 'A' 200 rows tall
    cases.push_back({"glyph too tall", b.Data()});
  }
  {
    fixture::Bytes b;
    b.Raw(good);
    b.PatchU32(bitsSizeAt, 0x7FFFFFF0u);
    cases.push_back({"bits size past the chunk", b.Data()});
  }
  {
    fixture::Bytes b;
    b.BeginChunk("GKB:").U16(1002).EndChunk();
    cases.push_back({"another kind of file", b.Data()});
  }
  {
    fixture::Bytes b;
    b.BeginChunk("GKF:").U16(1002).Raw("Test", 4).EndChunk();
    cases.push_back({"name without its NUL", b.Data()});
  }
  int i = 0;
  for (const Case& c : cases) {
    const std::string name = "C:\\bad" + std::to_string(i++) + ".gkf";
    ASSERT_TRUE(Put(name.c_str(), c.data));
    GKLastError = 0;
    EXPECT_EQ(GKFont::Load(name.c_str()), nullptr) << c.name << " " << c.data.size();
    EXPECT_EQ(GKLastError, GK_ERR_FILE) << c.name;
    EXPECT_EQ(GKFirstResource(), nullptr) << c.name;
  }
  EXPECT_EQ(GKFont::Load("C:\\missing.gkf"), nullptr);
  EXPECT_EQ(GKLastError, GK_ERR_FILE);
  EXPECT_EQ(GKFont::Load(nullptr), nullptr);
}

// Flag 1: glyphs 8 times too large, reduced when read. Each group of 8 rows
// becomes a row and each byte a pixel covered 4 per set bit.
TEST_F(FontTest, SupersampledGlyphsAreReduced) {
  FontBuilder fb(false, 20);
  fb.Flags(GK_FONT_SUPERSAMPLED);
  fb.Glyph('x', 9, -1, 17,
           {"################", "################", "################", "################", "################",
            "################", "################", "########........", "#..............."});
  // 32 wide and 9 tall: 4 pixels by 2 rows, more than an eighth of its old size.
  fb.Glyph('y', 0, 8, 32,
           {"################################", "", "", "", "", "", "", "", "########........#..............."});
  {
    ASSERT_TRUE(Put("C:\\big.gkf", fb.FileBytes()));
    GKFont* f = GKFont::Load("C:\\big.gkf");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetFlags(), GK_FONT_REDUCED);
    const GKFontGlyph& x = f->GetGlyph('x');
    EXPECT_EQ(x.width, 2);
    EXPECT_EQ(x.height, 2);
    EXPECT_EQ(x.xOffset, 2);
    EXPECT_EQ(x.yOffset, 0);
    EXPECT_EQ(x.advance, 3);
    EXPECT_EQ(x.lineHeight, 3);
    const uint8_t* px = f->GetBytes() + x.bitsOffset;
    EXPECT_EQ(std::vector<uint8_t>(px, px + 4), (std::vector<uint8_t>{255, 4 * 56, 4, 0}));
    const GKFontGlyph& y = f->GetGlyph('y');
    EXPECT_EQ(y.width, 4);
    EXPECT_EQ(y.height, 2);
    const uint8_t* py = f->GetBytes() + y.bitsOffset;
    EXPECT_EQ(std::vector<uint8_t>(py, py + 8), (std::vector<uint8_t>{32, 32, 32, 32, 32, 0, 4, 0}));
    // Every reduced glyph has its room: 2 x 2 + 4 x 2 bytes.
    EXPECT_EQ(f->GetBitsSize(), 12u);
    GKBuffer b(8, 4, 16, true);
    b.SetColor(GK_COLOR_TAG15 | 0x7FFF);
    f->DrawText(&b, "yx", 0, 0, -1);
    EXPECT_EQ(Pixel16(b, 0, 1), 0x0C63);  // white at coverage 32 over black
    EXPECT_EQ(Pixel16(b, 6, 0), 0x7FFF);  // 'x' after 'y''s reduced advance of 4, 2 in
  }
}

// ---- Fonts from the layer -----------------------------------------------------------

// The headless layer's built-in face: 'A' is a 5 x 7 glyph, 7 pixels tall
// above the baseline, in a 6 x 13 cell with ascent 10.
TEST_F(FontTest, CreatedFromTheLayer) {
  struct Case {
    int32_t mode, height;
    uint32_t flags;
    uint16_t width;
  } cases[] = {
      {GK_FONT_MODE_1BIT, 13, 0, 8},                         // widths rounded up to 4
      {GK_FONT_MODE_GREY, 13, GK_FONT_GREY, 8},
      {GK_FONT_MODE_SUPERSAMPLED, 13 * 8, GK_FONT_REDUCED, 5},  // 40 pixels reduced
  };
  for (const Case& c : cases) {
    GKFont* f = GKFont::Create(c.mode, "Fixed", c.height, pf::gdi::FwNormal, false, false, 0);
    ASSERT_NE(f, nullptr) << c.mode;
    EXPECT_EQ(f->GetFlags(), c.flags);
    EXPECT_STREQ(f->GetFaceName(), "Fixed");
    const GKFontGlyph& a = f->GetGlyph('A');
    EXPECT_EQ(a.width, c.width);
    EXPECT_EQ(a.height, 7);
    EXPECT_EQ(a.xOffset, 0);
    EXPECT_EQ(a.yOffset, 3);
    EXPECT_EQ(a.advance, 6);
    EXPECT_EQ(a.lineHeight, 13);
    EXPECT_EQ(f->GetGlyph(' ').advance, 6);
    EXPECT_EQ(f->GetGlyph('\n').advance, 0);
    GKBuffer b(7, 13, 8, true);
    b.SetColor(1);
    f->DrawText(&b, "A", 0, 0, -1);
    const std::vector<std::string> p = Picture(b);
    const std::vector<std::string> ink(p.begin() + 3, p.begin() + 10);
    EXPECT_EQ(ink, (std::vector<std::string>{".###...", "#...#..", "#...#..", "#...#..", "#####..", "#...#..", "#...#.."}))
        << c.mode;
    EXPECT_EQ(p[2], ".......");
    EXPECT_TRUE(f->Remove());
  }
}

TEST_F(FontTest, AddSharesByFaceAndHandle) {
  const pf::Gdi handle = pf::gdi::CreateFont(13, 0, 0, 0, 400, false, false, false, 255, 0, 0, 0, 0, "Fixed");
  GKFont* a = GKFont::Add(handle, GK_FONT_MODE_1BIT);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(GKFont::Add(handle, GK_FONT_MODE_1BIT), a);
  EXPECT_EQ(a->GetUseCount(), 2);
  EXPECT_EQ(GKFindResource(GKFormat("Fixed.%p", reinterpret_cast<void*>(static_cast<uintptr_t>(handle)))), a);
  GKLastError = 0;
  EXPECT_EQ(GKFont::Add(0x12345678, GK_FONT_MODE_1BIT), nullptr);
  EXPECT_EQ(GKLastError, GK_ERR_FILE);
}

// French letters index their glyphs as unsigned bytes.
TEST_F(FontTest, HighCodesAreUnsigned) {
  GKFont* f = GKFont::Create(GK_FONT_MODE_1BIT, "Fixed", 13, 400, false, false, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetTextWidth("\xE9t\xE9", -1, false), 18);
  EXPECT_EQ(f->GetGlyph(0xE9).yOffset, 2);  // e acute reaches above the x-height
  GKBuffer b(6, 13, 8, true);
  b.SetColor(1);
  f->DrawText(&b, "\xC9", 0, 0, -1);
  EXPECT_EQ(Picture(b)[0], "...#..");  // E acute's mark on top of the cell
  EXPECT_TRUE(f->Remove());
}

}  // namespace
