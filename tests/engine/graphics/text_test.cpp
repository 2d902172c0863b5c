// Text layout and text controls: wrapping, line breaks, first line, limits and
// alignment with the base control's measures (one pixel per character, height
// 1); the remembered layout; caret placement and hit testing; mnemonics,
// shadows and bitmap-table text drawn pixel for pixel; the layer's text path.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/resource.h"
#include "engine/graphics/bitmaptable.h"
#include "engine/graphics/buffer.h"
#include "engine/graphics/dirty.h"
#include "engine/graphics/font.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/textcontrol.h"
#include "engine/graphics/textlayout.h"
#include "engine/graphics/winbuffer.h"
#include "engine/graphics/wintextcontrol.h"
#include "pf/font.h"
#include "pf/headless.h"
#include "tests/engine/graphics/graphics_fixture.h"
#include "tests/support/graphics/font_builder.h"

namespace {

// The base control's measures, with every DrawString call kept.
class Recorder : public GKTextControl {
 public:
  using GKTextControl::GKTextControl;
  struct Call {
    std::string text;
    int32_t x, y;
    bool operator==(const Call&) const = default;
  };
  int32_t MeasureWord(const char* text, int32_t* width, int32_t* height, bool tight) override {
    ++measured;
    return GKTextControl::MeasureWord(text, width, height, tight);
  }
  void DrawString(const char* text, int32_t x, int32_t y, int32_t count) override {
    calls.push_back({std::string(text, static_cast<size_t>(count)), x, y});
  }
  std::vector<Call> calls;
  int measured = 0;
};

class TextTest : public GraphicsTest {
 protected:
  void SetUp() override {
    pf::headless::Reset();
    GraphicsTest::SetUp();
    GKResetTextLayoutCache();
    GKResetResources();
  }
  void TearDown() override {
    GKResetTextLayoutCache();
    ReleaseFonts();
    GraphicsTest::TearDown();
  }
  static std::vector<std::string> Lines(const std::vector<Recorder::Call>& calls) {
    std::vector<std::string> out;
    for (const auto& c : calls) out.push_back(c.text);
    return out;
  }
};

TEST_F(TextTest, Wrapping) {
  struct Case {
    const char* name;
    const char* text;
    int32_t flags, w, h, first;
    std::vector<std::string> drawn;  // the lines DrawString gets
    int32_t lines, widest, height;
  } cases[] = {
      {"empty", "", 1, 10, 10, 0, {}, 1, 0, 1},
      {"one line cut before the word that does not fit", "one two three", 0, 8, 10, 0, {"one two"}, 1, 7, 1},
      {"wrapped", "one two three", 1, 8, 10, 0, {"one two", "three"}, 2, 7, 2},
      {"letter and break", "a\n", 1, 10, 10, 0, {"a"}, 2, 1, 1},
      {"empty line between", "a\n\nb", 1, 10, 10, 0, {"a", "b"}, 3, 1, 3},
      {"single line ends at its break", "a\nb", 0, 10, 10, 0, {"a"}, 1, 1, 1},
      {"first line 2", "aa bb cc dd", 1, 2, 10, 2, {"cc", "dd"}, 2, 2, 2},
      {"height limit", "aa bb cc", 1, 2, 2, 0, {"aa", "bb"}, 2, 2, 2},
      {"slack line", "aa bb cc", 0x81, 2, 2, 0, {"aa", "bb", "cc"}, 3, 2, 3},
      {"too low for a line", "aa", 1, 10, 0, 0, {}, 0, 0, 1},
      {"broken words", "ab cdefghijklmnop", 0x101, 10, 10, 0, {"ab cdefghi", "jklmnop"}, 2, 10, 2},
      {"the first word stays whole", "abcdefghijkl", 0x101, 5, 10, 0, {"abcdefghijkl"}, 1, 12, 1},
      {"long word without breaking", "ab cdefghijklmnop", 1, 10, 10, 0, {"ab", "cdefghijklmnop"}, 2, 14, 2},
      {"blanks between words", "a   b", 1, 10, 10, 0, {"a   b"}, 1, 5, 1},
      {"accented words are words", "\xE9t\xE9 \xE0 la mer", 1, 6, 10, 0, {"\xE9t\xE9 \xE0", "la mer"}, 2, 6, 2},
  };
  for (const Case& c : cases) {
    Recorder r(c.text, c.flags);
    r.SetRect(GKRect(0, 0, c.w, c.h));
    r.SetFirstLine(c.first);
    GKTextLayout layout(&r, true);
    EXPECT_EQ(layout.lineCount, c.lines) << c.name;
    EXPECT_EQ(layout.widest, c.widest) << c.name;
    EXPECT_EQ(layout.height, c.height) << c.name;
    r.Draw();
    EXPECT_EQ(Lines(r.calls), c.drawn) << c.name;
  }
}

TEST_F(TextTest, Alignment) {
  struct Case {
    int32_t flags;
    std::vector<Recorder::Call> calls;
  } cases[] = {
      {1, {{"aaaa", 10, 20}, {"bb", 10, 21}}},
      {1 | 0x2, {{"aaaa", 13, 20}, {"bb", 13, 21}}},          // the block centred
      {1 | 0x10, {{"aaaa", 16, 20}, {"bb", 18, 21}}},         // right, lines right in the block
      {1 | 0x20, {{"aaaa", 13, 20}, {"bb", 14, 21}}},         // lines centred in the centred block
      {1 | 0x4, {{"aaaa", 10, 23}, {"bb", 10, 24}}},          // the block centred down
  };
  for (const Case& c : cases) {
    Recorder r("aaaa\nbb", c.flags);
    r.SetRect(GKRect(10, 20, 10, 8));
    r.Draw();
    EXPECT_EQ(r.calls, c.calls) << c.flags;
  }
}

// At most 500 recorded lines, whatever the text.
TEST_F(TextTest, LineTableBound) {
  std::string text;
  for (int i = 0; i < 700; ++i) text += "a\n";
  for (int32_t flags : {1, 1 | 0x100}) {
    Recorder r(text.c_str(), flags);
    r.SetRect(GKRect(0, 0, 1, 100000));
    GKTextLayout layout(&r, true);
    EXPECT_EQ(layout.lineCount, GK_TEXT_MAX_LINES + 1);
    EXPECT_EQ(GKTextLineStarts()[GK_TEXT_LINE_TABLE - 1], nullptr);
  }
  std::string words;
  for (int i = 0; i < 700; ++i) words += "a ";
  Recorder r(words.c_str(), 1);
  r.SetRect(GKRect(0, 0, 1, 100000));
  EXPECT_EQ(GKTextLayout(&r, true).lineCount, GK_TEXT_MAX_LINES + 1);
}

TEST_F(TextTest, RememberedLayoutIsNotRedone) {
  Recorder r("one two three", 1);
  r.SetRect(GKRect(0, 0, 8, 10));
  r.Draw();
  const int first = r.measured;
  ASSERT_GT(first, 0);
  r.Draw();
  EXPECT_EQ(r.measured, first);
  // Forced, or another size: done again.
  GKTextLayout(&r, true);
  EXPECT_GT(r.measured, first);
}

// A text rewritten in place at the same address is laid out again: the old
// line starts would point past its new end.
TEST_F(TextTest, TextChangedInPlaceIsLaidOutAgain) {
  char text[32] = "aaaa bbbb cccc";
  Recorder r(text, 1);
  r.SetRect(GKRect(0, 0, 4, 10));
  r.Draw();
  EXPECT_EQ(Lines(r.calls), (std::vector<std::string>{"aaaa", "bbbb", "cccc"}));
  struct Case {
    const char* now;
    std::vector<std::string> lines;
  } cases[] = {{"zz", {"zz"}}, {"aaaa bbbb cccd", {"aaaa", "bbbb", "cccd"}}, {"x y", {"x y"}}};
  for (const Case& c : cases) {
    std::strcpy(text, c.now);
    r.calls.clear();
    r.Draw();
    EXPECT_EQ(Lines(r.calls), c.lines) << c.now;
  }
}

TEST_F(TextTest, CharRectAndCharFromPoint) {
  Recorder r("ab cd\nef", 1);
  r.SetRect(GKRect(10, 20, 5, 10));
  struct RectCase {
    int32_t pos;
    bool wrap;
    int32_t result;
    GKRect rect;
  } rects[] = {
      {0, false, GK_CHAR_FOUND, {10, 20, 1, 1}},
      {4, false, GK_CHAR_FOUND, {14, 20, 1, 1}},
      {6, false, GK_CHAR_FOUND, {10, 21, 1, 1}},   // 'e' on the second line
      {8, false, GK_CHAR_FOUND, {12, 21, 0, 1}},   // the end of the text
      {9, false, GK_CHAR_OUTSIDE, {}},
      {-1, false, GK_CHAR_OUTSIDE, {}},
  };
  for (const RectCase& c : rects) {
    GKRect rect;
    EXPECT_EQ(r.GetCharRect(c.pos, &rect, c.wrap), c.result) << c.pos;
    if (c.result) {
      EXPECT_EQ(rect, c.rect) << c.pos;
    }
  }
  // After a final line break the caret goes to the start of the next line.
  Recorder after("ab\n", 1);
  after.SetRect(GKRect(0, 0, 5, 10));
  GKRect rect;
  EXPECT_EQ(after.GetCharRect(3, &rect, false), GK_CHAR_NEXT_LINE);
  EXPECT_EQ(rect, GKRect(0, 1, 0, 1));

  // The blank that ends a wrapped line: with wrap the caret goes on to the next line.
  Recorder wrapped("ab cd", 1);
  wrapped.SetRect(GKRect(0, 0, 3, 10));
  EXPECT_EQ(wrapped.GetCharRect(2, &rect, true), GK_CHAR_NEXT_LINE);
  EXPECT_EQ(rect, GKRect(0, 1, 1, 1));
  EXPECT_EQ(wrapped.GetCharRect(2, &rect, false), GK_CHAR_FOUND);
  EXPECT_EQ(rect, GKRect(2, 0, 1, 1));

  const char* text = r.GetText();
  struct PointCase {
    int32_t x, y;
    int32_t index;
  } points[] = {
      {5, 20, 0},    // left of the line: its start
      {11, 20, 0},   // inside 'a'
      {12, 20, 1},
      {14, 20, 3},   // past "ab " on the first line: at most the character before the next line
      {30, 20, 5},
      {11, 21, 6},
      {30, 21, 8},   // past the text: its NUL
      {11, 99, 6},   // below every line: the last
  };
  for (const PointCase& c : points) EXPECT_EQ(r.CharFromPoint(c.x, c.y) - text, c.index) << c.x << "," << c.y;
}

TEST_F(TextTest, TextExtentKeepsTheControlAsItWas) {
  Recorder r("one two three four", 0x10);
  r.SetRect(GKRect(0, 0, 8, 1));
  r.SetFirstLine(1);
  int32_t w = 0, h = 0;
  EXPECT_EQ(r.GetTextExtent(&w, &h), 3);
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(r.GetFlags(), 0x10);
  EXPECT_EQ(r.h, 1);
  EXPECT_EQ(r.GetFirstLine(), 1);
  EXPECT_EQ(r.GetCharWidth('x'), 1);
  EXPECT_EQ(r.GetCharHeight('x'), 1);
}

// ---- Font text controls ---------------------------------------------------------------

class FontTextTest : public TextTest {
 protected:
  // Glyphs 2 wide on a 3-pixel advance; '_' a 3-pixel line one row below
  // them; '&' a cross.
  static GKFont* MakeFont() {
    fixture::FontBuilder b(false, 4);
    b.Glyph('a', 0, 0, 3, {"##", "##"});
    b.Glyph('b', 0, 0, 3, {"#.", "##"});
    b.Glyph('i', 0, 0, 2, {"#", "#"});
    b.Glyph('&', 0, 0, 3, {".#", "##"});
    b.Glyph('_', 0, 3, 4, {"####"});
    b.Blank(' ', 2);
    return b.Build("C:\\text.gkf");
  }
};

TEST_F(FontTextTest, MnemonicsMeasureAndDraw) {
  GKFont* font = MakeFont();
  ASSERT_NE(font, nullptr);
  struct Case {
    const char* text;
    int32_t width;  // tight
    std::vector<std::string> picture;
  } cases[] = {
      {"ab", 5, {"##.#....", "##.##...", "........", "........"}},
      {"&ab", 5, {"##.#....", "##.##...", "........", "###....."}},   // 'a' underlined
      // One '&'; after a marker the pen moves by the tight width of what came before.
      {"a&&b", 8, {"##.#.#..", "####.##.", "........", "........"}},
      {"a&ib", 7, {"###.#...", "###.##..", "........", ".####..."}},  // '_' is wider: one pixel left, one more right
  };
  for (const Case& c : cases) {
    GKFontTextControl control(font);
    control.SetFlags(7 | GK_TEXT_MNEMONIC);
    EXPECT_EQ(control.GetTextWidth(c.text, -1, true), c.width) << c.text;
    GKBuffer b(8, 4, 8, true);
    b.SetColor(1);
    GKBuffer* previous = GKSetCurrentBuffer(&b);
    control.DrawString(c.text, 0, 0, -1);
    GKSetCurrentBuffer(previous);
    EXPECT_EQ(Picture(b), c.picture) << c.text;
    EXPECT_EQ(b.ClipRect(), GKRect(0, 0, 8, 4));
  }
  {
    // The underline's own cut never reaches past the buffer's clip.
    GKFontTextControl control(font);
    control.SetFlags(7 | GK_TEXT_MNEMONIC);
    GKBuffer b(8, 4, 8, true);
    b.SetColor(1);
    b.SetClipRectXYWH(0, 0, 1, 4);
    GKBuffer* previous = GKSetCurrentBuffer(&b);
    control.DrawString("&ab", 0, 0, -1);
    GKSetCurrentBuffer(previous);
    EXPECT_EQ(Picture(b), (std::vector<std::string>{"#.......", "#.......", "........", "#......."}));
    EXPECT_EQ(b.ClipRect(), GKRect(0, 0, 1, 4));
  }
  // Without the flag '&' is a character like the others.
  GKFontTextControl plain(font);
  plain.SetFlags(7);
  EXPECT_EQ(plain.GetTextWidth("&ab", -1, true), 8);
}

TEST_F(FontTextTest, FontOfTheCurrentBufferIsKeptAndHeld) {
  GKFont* font = MakeFont();
  ASSERT_NE(font, nullptr);
  auto b = std::make_unique<GKBuffer>(8, 4, 8, true);
  b->SetFont(font);
  GKBuffer* previous = GKSetCurrentBuffer(b.get());
  auto control = std::make_unique<GKFontTextControl>();
  EXPECT_EQ(control->GetTextHeight("a", 1), 4);
  EXPECT_EQ(control->GetFont(), nullptr);  // heights do not keep it
  EXPECT_EQ(control->GetTextWidth("ab", -1, false), 6);
  EXPECT_EQ(control->GetFont(), font);
  GKSetCurrentBuffer(previous);
  // The buffer lets its font go; the control still measures with it.
  EXPECT_FALSE(font->Remove());
  b.reset();
  EXPECT_EQ(control->GetTextWidth("ab", -1, false), 6);
  control.reset();  // its use was the last
  EXPECT_EQ(GKFirstResource(), nullptr);
}

TEST_F(FontTextTest, FontControlDrawsItsLines) {
  GKFont* font = MakeFont();
  ASSERT_NE(font, nullptr);
  GKFontTextControl control(font);
  const char* text = "ab\nba";
  control.SetText(text);
  control.SetFlags(1);
  control.SetRect(GKRect(1, 0, 7, 8));
  GKBuffer b(8, 8, 8, true);
  b.SetColor(1);
  GKBuffer* previous = GKSetCurrentBuffer(&b);
  control.Draw();
  GKSetCurrentBuffer(previous);
  EXPECT_EQ(Picture(b), (std::vector<std::string>{".##.#...", ".##.##..", "........", "........", ".#..##..",
                                                  ".##.##..", "........", "........"}));
  EXPECT_TRUE(font->Remove());
}

// dx = -2, dy = 1: the shadow at (x, y + 1), the text at (x + 2, y).
TEST_F(FontTextTest, ShadowOffsets) {
  GKFont* font = MakeFont();
  ASSERT_NE(font, nullptr);
  GKBuffer b(6, 3, 8, true);
  b.SetColor(1);
  ShadowTextControl shadow(font, 2, -2, 1);
  GKBuffer* previous = GKSetCurrentBuffer(&b);
  shadow.DrawString("a", 0, 0, -1);
  GKSetCurrentBuffer(previous);
  EXPECT_EQ(Picture(b), (std::vector<std::string>{"..##..", "cc##..", "cc...."}));
  EXPECT_EQ(b.GetColor(), 1u);
  // On a 16-bit buffer the colour comes back whatever it was.
  GKBuffer c(6, 3, 16, true);
  c.SetColor(GKMakeColor24(255, 0, 0));
  const uint32_t red = c.GetColor();
  previous = GKSetCurrentBuffer(&c);
  ShadowTextControl(font, GK_COLOR_TAG15 | 0x1F, 1, 1).DrawString("a", 0, 0, -1);
  GKSetCurrentBuffer(previous);
  EXPECT_EQ(c.GetColor() & 0xFFFF, red & 0xFFFF);
  EXPECT_EQ(c.GetPixel(0, 0) & 0xFFFF, red & 0xFFFF);
  EXPECT_EQ(c.GetPixel(2, 2) & 0xFFFF, 0x1Fu);
}

TEST_F(FontTextTest, ReplacedByAShadowControl) {
  GKFont* font = MakeFont();
  ASSERT_NE(font, nullptr);
  GKTextControl* slot = new GKFontTextControl(font);
  slot->SetRect(GKRect(1, 2, 3, 4));
  slot->SetText("ab");
  slot->SetFlags(0x41);
  slot->SetFirstLine(1);
  ASSERT_TRUE(ReplaceWithShadowTextControl(&slot, 5, -1, 2));
  auto* shadow = dynamic_cast<ShadowTextControl*>(slot);
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(shadow->Rect(), GKRect(1, 2, 3, 4));
  EXPECT_STREQ(shadow->GetText(), "ab");
  EXPECT_EQ(shadow->GetFlags(), 0x41);
  EXPECT_EQ(shadow->GetFirstLine(), 1);
  EXPECT_EQ(shadow->GetFont(), font);
  EXPECT_EQ(shadow->GetShadowColor(), 5);
  EXPECT_EQ(shadow->GetShadowDx(), -1);
  delete slot;
  GKTextControl* other = new Recorder("x", 0);
  EXPECT_FALSE(ReplaceWithShadowTextControl(&other, 5, 1, 1));
  delete other;
  EXPECT_TRUE(font->Remove());
}

// Two controls of one class laying out the same text with different fonts
// each get their own wrapping.
TEST_F(FontTextTest, RememberedLayoutFollowsTheFont) {
  GKFont* narrow = MakeFont();
  fixture::FontBuilder wide(false, 4);
  wide.Glyph('a', 0, 0, 6, {"##"}).Blank(' ', 2);
  GKFont* broad = wide.Build();
  ASSERT_TRUE(narrow && broad);
  const char* text = "aa aa";
  GKFontTextControl a(narrow), b(broad);
  for (GKFontTextControl* c : {&a, &b}) {
    c->SetText(text);
    c->SetFlags(1);
    c->SetRect(GKRect(0, 0, 14, 20));
  }
  EXPECT_EQ(GKTextLayout(&a, false).lineCount, 1);
  EXPECT_EQ(GKTextLayout(&b, false).lineCount, 2);
  EXPECT_EQ(GKTextLayout(&a, false).lineCount, 1);
  delete broad;
  EXPECT_TRUE(narrow->Remove());
}

// ---- Bitmap-table text -------------------------------------------------------------------

TEST_F(TextTest, BitmapTableText) {
  GKBitmapTable* table = new GKBitmapTable;
  ASSERT_TRUE(table->Create(128, 1, false));
  // '_' keeps its line in its second row.
  const uint8_t a[4] = {1, 1, 0, 0}, b[8] = {2, 0, 0, 0, 2, 0, 0, 0}, amp[4] = {3, 0, 0, 0}, line[8] = {0, 0, 0, 0, 4, 4, 4, 0};
  ASSERT_TRUE(table->SetCell('a', 2, 1, a, sizeof a));
  ASSERT_TRUE(table->SetCell('b', 1, 2, b, sizeof b));
  ASSERT_TRUE(table->SetCell('&', 1, 1, amp, sizeof amp));
  ASSERT_TRUE(table->SetCell('_', 3, 2, line, sizeof line));
  GKBitmapTextControl control(table, nullptr, 7 | GK_TEXT_MNEMONIC);
  struct Case {
    const char* text;
    int32_t width;
    std::vector<std::string> picture;
  } cases[] = {
      {"ab", 3, {"##c..", "..c..", "....."}},
      {"&ab", 3, {"##c..", "eec..", "....."}},  // '_' under 'a', cut to its width
      {"a&&b", 4, {"##dc.", "...c.", "....."}},
      {"\xE9", 0, {".....", ".....", "....."}},  // codes past the table add nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(control.GetTextWidth(c.text, -1, false), c.width) << c.text;
    GKBuffer buffer(5, 3, 8, true);
    GKBuffer* previous = GKSetCurrentBuffer(&buffer);
    control.DrawString(c.text, 0, 0, -1);
    GKSetCurrentBuffer(previous);
    EXPECT_EQ(Picture(buffer), c.picture) << c.text;
  }
  EXPECT_EQ(control.GetTextHeight("a", 1), 2);  // the tallest cell of the table
  EXPECT_EQ(control.GetTextHeight("", -1), 0);
  delete table;
}

// ---- The layer's text path -------------------------------------------------------------------

// A buffer with a device context, as window buffers have.
class DcBuffer : public GKBuffer {
 public:
  DcBuffer() : GKBuffer(8, 8, 16, true) {}
  pf::Dc GetDC() override {
    ++gets;
    return 4242;
  }
  void ReleaseDC(pf::Dc) override { ++releases; }
  int gets = 0, releases = 0;
};

TEST_F(TextTest, WinTextControlMeasuresWithTheLayersFont) {
  const pf::Gdi font = pf::gdi::CreateFont(13, 0, 0, 0, 400, false, false, false, 255, 0, 0, 0, 0, "Fixed");
  GKWinTextControl control(font);
  EXPECT_EQ(control.GetTextWidth("Abc", -1, true), 18);
  EXPECT_EQ(control.GetTextWidth("Abc", 99, true), 18);
  EXPECT_EQ(control.GetTextWidth("Abc", 1, true), 6);
  EXPECT_EQ(control.GetTextHeight("Abc", -1), 13);
  control.SetText("Abc def");
  control.SetFlags(1);
  control.SetRect(GKRect(0, 0, 30, 40));
  EXPECT_EQ(GKTextLayout(&control, true).lineCount, 2);
}

TEST_F(TextTest, WinTextControlDrawsThroughTheBuffersDc) {
  DcBuffer b;
  b.SetColor(GK_COLOR_TAG15 | 0x7C00);
  b.SetFlags(GK_DIRTY_TRACKING);
  GKWinTextControl control;
  GKBuffer* previous = GKSetCurrentBuffer(&b);
  control.DrawString("ab", 1, 2, -1);
  GKSetCurrentBuffer(previous);
  EXPECT_EQ(b.gets, 1);
  EXPECT_EQ(b.releases, 1);
  // The DC was given the buffer's colour and a transparent background.
  EXPECT_EQ(pf::gdi::SetTextColor(4242, 0), pf::gdi::Rgb(248, 0, 0));
  EXPECT_EQ(pf::gdi::SetBkMode(4242, pf::gdi::BkMode::Opaque), pf::gdi::BkMode::Transparent);
  ASSERT_NE(b.GetDirtyList(), nullptr);
  EXPECT_EQ(b.GetDirtyList()->GetBounds(), GKRect(1, 2, 14, 13));  // the default font's extent (bold: 7 a glyph)
  // A plain buffer has no DC: GKBuffer::DrawText without a font draws nothing there.
  GKBuffer plain(8, 8, 8, true);
  plain.SetColor(1);
  plain.DrawText("ab", 0, 0);
  EXPECT_EQ(Picture(plain), std::vector<std::string>(8, "........"));
  // The buffer's own text uses the layer's path when it has no font.
  b.DrawText("ab", 0, 0);
  EXPECT_EQ(b.gets, 2);
}

// The layer's text path drawn pixel for pixel into window buffers, whose
// pixels sit in a DIB behind a device context: the built-in face's 'A' is
// 5 x 7 in a 6 x 13 cell, its top 3 rows below the cell's.
TEST_F(TextTest, WinTextControlDrawsIntoWindowBuffers) {
  const pf::Gdi font = pf::gdi::CreateFont(13, 0, 0, 0, 400, false, false, false, 255, 0, 0, 0, 0, "Fixed");
  const std::vector<std::string> a = {"..........", "..........", "..........", "..###.....", ".#...#....",
                                      ".#...#....", ".#...#....", ".#####....", ".#...#....", ".#...#....",
                                      "..........", "..........", ".........."};
  for (int32_t bits : {16, 8}) {
    GKWinBuffer b(10, 13, bits, true);
    ASSERT_NE(b.GetDC(), 0u) << bits;
    if (bits == 8) {
      // The DIB's colour table keeps the system colours in 0-9 and 246-255.
      GKPaletteEntry entries[256] = {};
      for (int i = 10; i < 246; ++i) entries[i] = {0, 255, 0, 0};
      entries[20] = {10, 20, 200, 0};
      const GKPalette p(entries, 0, 256);
      b.SetPalette(&p);
      b.SetColor(20);
    } else {
      b.SetColor(GK_COLOR_TAG15 | 0x7C00);
    }
    GKWinTextControl control(font);
    GKBuffer* previous = GKSetCurrentBuffer(&b);
    control.DrawString("A", 1, 0, -1);
    GKSetCurrentBuffer(previous);
    std::vector<std::string> picture;
    for (int32_t y = 0; y < 13; ++y) {
      std::string row;
      for (int32_t x = 0; x < 10; ++x) {
        const uint32_t v = b.GetPixel(x, y) & 0xFFFF;
        row += v == 0 ? '.' : v == (bits == 8 ? 20u : 0x7C00u) ? '#' : '?';
      }
      picture.push_back(row);
    }
    EXPECT_EQ(picture, a) << bits;
  }
}

}  // namespace
