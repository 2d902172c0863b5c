// Nine-piece panels, drawing from tables and animation frames into a buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/anim.h"
#include "engine/graphics/bitmaptable.h"
#include "engine/graphics/buffer.h"
#include "pf/fs.h"
#include "pf/headless.h"
#include "tests/engine/graphics/graphics_fixture.h"
#include "tests/support/graphics/gka_writer.h"

namespace {

class PanelTest : public GraphicsTest {
 protected:
  // Cells first..first+8: corners 2 x 2, top and bottom edges 3 x 2, left
  // and right edges 2 x 3, centre 2 x 2; cell i is filled with value i + 1.
  // The top edge's first pixel is 0 (transparent).
  void MakeTable(int32_t cells = 9) {
    // A failed ASSERT leaves only this helper, and the test body goes on. At most nine cells can
    // be asked for, one for each row of sizes.
    ASSERT_TRUE(table.Create(cells, 1, false));
    const int32_t sizes[9][2] = {{2, 2}, {3, 2}, {2, 2}, {2, 3}, {2, 3}, {2, 2}, {3, 2}, {2, 2}, {2, 2}};
    for (int32_t i = 0; i < cells; ++i) {
      // Rows are 4 bytes apart although cells are 2 or 3 wide, so SetCell has to deal with padding
      // at the end of each row.
      const int32_t w = sizes[i][0], h = sizes[i][1], stride = 4;
      std::vector<uint8_t> px(static_cast<size_t>(stride) * h, static_cast<uint8_t>(i + 1));
      if (i == 1) px[0] = 0;
      ASSERT_TRUE(table.SetCell(i, w, h, px.data(), px.size()));
    }
  }
  // What the panel (1, 1, 11, 9) shows at x, y.
  static uint32_t Expected(int32_t x, int32_t y, uint32_t centre, uint32_t underTopGap) {
    if (x < 1 || y < 1 || x >= 12 || y >= 10) return 0;
    // The 2-pixel corners leave columns 3..9 and rows 3..7 for the edges and centre. The 3-wide
    // top edge repeats at x = 3, 6 and 9, the last copy cut to one column, so its transparent
    // pixel shows in those three places.
    const int32_t col = x < 3 ? 0 : x < 10 ? 1 : 2;
    const int32_t row = y < 3 ? 0 : y < 8 ? 1 : 2;
    if (row == 0 && col == 1 && y == 1 && (x - 3) % 3 == 0) return underTopGap;
    // Cells run row by row, but the centre comes last, as cell 8, and so is not between left (4)
    // and right (5).
    const uint32_t layout[3][3] = {{1, 2, 3}, {4, centre, 5}, {6, 7, 8}};
    return layout[row][col];
  }
  GKBitmapTable table;
};

TEST_F(PanelTest, NinePieces) {
  MakeTable();
  struct Case {
    const char* what;
    int32_t fill;
    uint32_t centre, underGap;
  };
  // The fill argument carries a colour, a mode or both. Only the whole-rectangle mode paints
  // beneath the edges, so only there do the transparent pixels show 50 instead of the empty
  // buffer's 0.
  const Case cases[] = {
      {"filled centre", 50, 50, 0},
      {"tiled centre", GK_PANEL_TILE_CENTRE, 9, 0},
      {"no centre", GK_PANEL_NO_CENTRE, 0, 0},
      {"whole rectangle filled", 50 | GK_PANEL_WHOLE_RECT, 50, 50},
  };
  for (const Case& c : cases) {
    GKBuffer b(14, 12, 8, true);
    // 33 appears in no piece or fill, so the checks after drawing show that the panel puts back
    // the colour, fill flag and clip it works with.
    b.SetColor(33);
    b.DrawFramedPanel(&table, 0, GKRect(1, 1, 11, 9), c.fill);
    for (int32_t y = 0; y < 12; ++y)
      for (int32_t x = 0; x < 14; ++x)
        ASSERT_EQ(b.GetPixel(x, y), Expected(x, y, c.centre, c.underGap)) << c.what << " at " << x << "," << y;
    EXPECT_EQ(b.GetColor(), 33u) << c.what;
    EXPECT_EQ(b.GetFlags() & GK_FILLED, 0u) << c.what;
    EXPECT_EQ(b.ClipRect(), GKRect(0, 0, 14, 12)) << c.what;
  }
}

TEST_F(PanelTest, SmallerThanItsCornersHasEdgesButNoCentre) {
  MakeTable();
  GKBuffer b(10, 8, 8, true);
  // Height 4 is used up by two 2-pixel corners, so no row is left for the sides or the fill of 50.
  // Width 6 leaves two columns, which take the first two pixels of the top edge, 0 and 2.
  b.DrawFramedPanel(&table, 0, GKRect(1, 1, 6, 4), 50);
  const char* expected[] = {
      "........", ".110233.", ".112233.", ".667788.", ".667788.", "........",
  };
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      const uint32_t want = expected[y][x] == '.' ? 0u : static_cast<uint32_t>(expected[y][x] - '0');
      EXPECT_EQ(b.GetPixel(x, y), want) << x << "," << y;
    }
}

TEST_F(PanelTest, ClippedMissingAndHuge) {
  MakeTable();
  // Cut by the clip: nothing lands outside it.
  GKBuffer b(14, 12, 8, true);
  // The clip covers x 4..8 and y 2..7, cutting through the edges as well as the centre.
  b.SetClipRectXYWH(4, 2, 5, 6);
  b.DrawFramedPanel(&table, 0, GKRect(1, 1, 11, 9), GK_PANEL_TILE_CENTRE);
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 14; ++x) {
      const bool inside = x >= 4 && x < 9 && y >= 2 && y < 8;
      EXPECT_EQ(b.GetPixel(x, y), inside ? Expected(x, y, 9, 0) : 0u) << x << "," << y;
    }
  // Far beyond the buffer it still ends at once.
  b.DrawFramedPanel(&table, 0, GKRect(-2000000000, -2000000000, 2100000000, 2100000000), GK_PANEL_TILE_CENTRE);
  // Outside the clip, or with a missing cell: nothing.
  GKBuffer c(14, 12, 8, true);
  c.DrawFramedPanel(&table, 0, GKRect(20, 20, 11, 9), 50);
  // Starting at cell 1 needs cells 1..9 and the table ends at 8. Eight pieces exist, but none may
  // be drawn.
  c.DrawFramedPanel(&table, 1, GKRect(1, 1, 11, 9), GK_PANEL_TILE_CENTRE);  // cell 9 missing
  GKBitmapTable eight;
  ASSERT_TRUE(eight.Create(8, 1, false));
  c.DrawFramedPanel(&eight, 0, GKRect(1, 1, 11, 9), 50);  // cells without pixels
  // One check serves all three calls, as each must leave the buffer at 0.
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 14; ++x) EXPECT_EQ(c.GetPixel(x, y), 0u);
}

TEST_F(PanelTest, DrawFromTable) {
  MakeTable();
  GKBuffer b(6, 6, 8, true);
  b.DrawFromTable(&table, 3, 1, 1, GK_DRAW_MIRROR_X);
  // The mirrored cell stays in its own 2 x 3 area, x 1..2 and y 1..3, rather than flipping to the
  // other side of the given position.
  EXPECT_EQ(b.GetPixel(1, 1), 4u);
  EXPECT_EQ(b.GetPixel(2, 3), 4u);
  EXPECT_EQ(b.GetPixel(3, 1), 0u);
  b.DrawFromTable(&table, 42, 0, 0, 0);  // no such cell
  b.DrawFromTable(nullptr, 0, 0, 0, 0);
  EXPECT_EQ(b.GetPixel(0, 0), 0u);
}

TEST_F(PanelTest, AnimFrameDrawsIntoThisBuffer) {
  pf::headless::Reset();
  fixture::GkaAnim a;
  a.width = 8;
  a.height = 4;
  fixture::GkaFrame f;
  f.w = 8;
  f.h = 4;
  f.ops = fixture::gka::Line(0, 0, 3, 0, 7);
  a.frames.push_back(f);
  ASSERT_TRUE(fixture::SaveGka(a, *pf::fs::ToHost("C:\\line.gka", true)));
  GKAnim* anim = GKAnim::Load("C:\\line.gka");
  ASSERT_NE(anim, nullptr);
  GKBuffer b(10, 6, 8, true), other(2, 2, 8, true);
  // A different current buffer shows that the frame goes to b and that the current one is restored
  // afterwards.
  GKSetCurrentBuffer(&other);
  b.DrawAnimFrame(anim, 0, 2, 3, 0);
  EXPECT_EQ(GKGetCurrentBuffer(), &other);
  // The line from 0 to 3 includes both ends; placed at x = 2 it covers 2..5.
  EXPECT_EQ(b.GetPixel(2, 3), 7u);
  EXPECT_EQ(b.GetPixel(5, 3), 7u);
  EXPECT_EQ(b.GetPixel(6, 3), 0u);
  b.DrawAnimFrame(nullptr, 0, 0, 0, 0);
  anim->Remove();
}

}  // namespace
