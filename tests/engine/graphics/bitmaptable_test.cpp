/*
 * Checks GKBitmapTable by sending tables through files and comparing what comes back. Some tests
 * build a table in memory, write it as rows of pixels, packed sprites or bitmaps, load it again
 * and match cells, palette, index map and bytes; others lay out files by hand to reach old
 * versions, tight rows and broken fields. Load shares a table by its file name, so a test that
 * reuses a name must Remove the earlier table first. GKLastError is global and is set to 0 just
 * before a call whose error is checked. The progress tests share a handler and two globals that
 * record reports and choose where a write stops.
 */
#include "engine/graphics/bitmaptable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/lzblock.h"
#include "engine/graphics/sprite.h"
#include "tests/engine/graphics/table_env.h"
#include "tests/support/graphics/bytes.h"
#include "tests/support/graphics/sprite_builder.h"
#include "tests/support/platform/save_faults.h"

namespace {

using fixture::Bytes;

// A table built in memory, deleted with the test (it is never listed).
std::unique_ptr<GKBitmapTable> MakeTable(int32_t count, int32_t bpp, bool packed = false) {
  auto t = std::make_unique<GKBitmapTable>();
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return from the function without a
  // value and so compile only in void functions.
  EXPECT_TRUE(t->Create(count, bpp, packed));
  return t;
}

// Repeatable filler: the same size and seed give the same bytes. The i >> 3 term keeps the run
// from repeating every 256 bytes; with seed 0, byte 0 is 0 but byte 256 is 32.
std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 37 + seed * 11 + (i >> 3)) & 0xFF);
  return v;
}

// Bytes per row, rounded up to a multiple of 4: 5 pixels of 2 bytes are 10, and (10 + 3) & ~3
// gives 12. A width of 0 gives 0.
int32_t Stride(int32_t w, int32_t bpp) { return (w * bpp + 3) & ~3; }

// Cells of three odd sizes, one empty, with padding bytes 0 as the reader
// leaves them.
void FillCells(GKBitmapTable& t, int32_t bpp) {
  // Cell 2 is the empty one, and later tests rely on that index. The strides are 8, 4, 0 and 20 at
  // one byte per pixel, and 12, 4, 0 and 36 at two.
  const int32_t sizes[][2] = {{5, 3}, {1, 1}, {0, 0}, {17, 9}};
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t w = sizes[i][0], h = sizes[i][1], stride = Stride(w, bpp);
    std::vector<uint8_t> px = Pattern(static_cast<size_t>(stride) * h, static_cast<uint32_t>(i));
    // ExpectSameCells compares whole strides, so leftover pattern bytes here would count as
    // differences. At one byte per pixel the 5-wide cell has bytes 5 to 7 of each row cleared.
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = w * bpp; x < stride; ++x) px[static_cast<size_t>(y * stride + x)] = 0;
    // Pixels are little-endian, so each odd byte is the high half and masking it with 0x7F clears
    // bit 15.
    if (bpp == 2)  // 555 pixels: bit 15 clear
      for (size_t k = 1; k < px.size(); k += 2) px[k] &= 0x7F;
    // A failed ASSERT leaves only this helper, not the test that called it, which then goes on
    // with a partly filled table.
    ASSERT_TRUE(t.SetCell(i, w, h, px.data(), px.size()));
  }
}

// Compares two tables cell by cell: size, stride and every stored byte, padding included. Either
// table may be lazy, since both are made to read their cells before any is looked at.
void ExpectSameCells(GKBitmapTable& a, GKBitmapTable& b) {
  ASSERT_EQ(a.GetCount(), b.GetCount());
  ASSERT_EQ(a.GetBytesPerPixel(), b.GetBytesPerPixel());
  // Index -1 reads all cells. PeekCell reads nothing itself, so without this a lazy table would
  // show null bits for cells not yet asked for.
  a.GetBitmap(-1);
  b.GetBitmap(-1);
  for (int32_t i = 0; i < a.GetCount(); ++i) {
    const GKBitmap* x = a.PeekCell(i);
    const GKBitmap* y = b.PeekCell(i);
    ASSERT_TRUE(x && y) << i;
    // GetBitmap gives null for a cell without area, while PeekCell still gives its record; the two
    // must agree on which cells are empty.
    EXPECT_EQ(a.GetBitmap(i) != nullptr, x->height * x->width > 0) << i;
    EXPECT_EQ(x->width, y->width) << i;
    EXPECT_EQ(x->height, y->height) << i;
    EXPECT_EQ(x->stride, y->stride) << i;
    const size_t bytes = static_cast<size_t>(x->height) * x->stride;
    // An empty cell has nothing to compare and may have null bits, so it skips the pointer check
    // as well.
    if (bytes) {
      ASSERT_TRUE(x->bits && y->bits) << i;
      EXPECT_EQ(0, std::memcmp(x->bits, y->bits, bytes)) << i;
    }
  }
}

class BitmapTableTest : public TableFilesTest {};

TEST_F(BitmapTableTest, GkbRoundTrips) {
  for (int32_t bpp : {1, 2}) {
    for (int32_t method : {GK_BLOCK_STORED, GK_BLOCK_LZ}) {
      SCOPED_TRACE("bpp " + std::to_string(bpp) + " method " + std::to_string(method));
      auto t = MakeTable(4, bpp);
      FillCells(*t, bpp);
      uint8_t map[256];
      // The map runs backwards, map[0] being 255, so an identity map put in its place would fail
      // the comparison below.
      for (int i = 0; i < 256; ++i) map[i] = static_cast<uint8_t>(255 - i);
      t->SetIndexMap(map);
      // SetRelBlock is given a pointer and no length, so the block must hold GK_TABLE_REL_BYTES
      // for each of the table's cells, here four.
      const std::vector<uint8_t> rel = Pattern(4 * GK_TABLE_REL_BYTES, 9);
      t->SetRelBlock(rel.data());
      if (bpp == 1)
        for (int i = 0; i < 256; ++i) *t->GetPalette()->GetEntry(i) = {static_cast<uint8_t>(i), 7, static_cast<uint8_t>(255 - i), 0};
      // The writers return the number of cells, the empty one included, and 0 when they fail.
      ASSERT_EQ(t->WriteGKB("round.gkb", method), 4);

      GKBitmapTable* back = GKBitmapTable::Load("round.gkb", GK_TABLE_READ_REL);
      ASSERT_NE(back, nullptr);
      ExpectSameCells(*t, *back);
      EXPECT_EQ(back->GetReader(), GK_TABLE_READER_GKB);
      EXPECT_EQ(back->GetVersion(), 1001);
      EXPECT_TRUE(back->HasIndexMap());
      EXPECT_EQ(0, std::memcmp(back->GetIndexMap(), map, 256));
      ASSERT_NE(back->GetRelBlock(), nullptr);
      EXPECT_EQ(0, std::memcmp(back->GetRelBlock(), rel.data(), rel.size()));
      if (bpp == 1) {
        ASSERT_NE(back->GetPalette(), nullptr);
        for (int i = 0; i < 256; ++i) EXPECT_EQ(back->GetPalette()->GetEntry(i)->red, i);
        // Cells carry the palette's remap table for 16-bit buffers.
        EXPECT_EQ(back->GetBitmap(0)->remap, back->GetPalette()->GetRemapTable());
      } else {
        EXPECT_EQ(back->GetPalette(), nullptr);
      }
      // Written again from what was read: the same bytes.
      ASSERT_EQ(back->WriteGKB("again.gkb", method), 4);
      EXPECT_EQ(Get("round.gkb"), Get("again.gkb"));
      // The next pass writes round.gkb again with other contents. Were this table still listed,
      // Load would share it and hand back the old cells.
      EXPECT_TRUE(back->Remove());
    }
  }
}

// Empty cells in a row (a table with gaps, as the parts-bin icons): each
// keeps its own empty block, so a table read whole finds the cells after
// them in place.
TEST_F(BitmapTableTest, EmptyCellsInARowRoundTrip) {
  for (int32_t method : {GK_BLOCK_STORED, GK_BLOCK_LZ}) {
    SCOPED_TRACE(method);
    constexpr int32_t kCount = 40;
    auto t = MakeTable(kCount, 2);
    for (int32_t i = 0; i < kCount; ++i) {
      // Only cells 0, 13, 26 and 39 have pixels, with widths 4, 5, 6 and 7, which leaves runs of
      // twelve empty cells between them.
      const int32_t w = i % 13 == 0 ? 4 + i / 13 : 0, h = w ? 3 : 0;
      std::vector<uint8_t> cell = Pattern(static_cast<size_t>(Stride(w, 2)) * h, static_cast<uint32_t>(i));
      for (size_t k = 1; k < cell.size(); k += 2) cell[k] &= 0x7F;
      // An empty cell is set with null data and size 0, which SetCell must accept.
      ASSERT_TRUE(t->SetCell(i, w, h, w ? cell.data() : nullptr, cell.size()));
    }
    ASSERT_EQ(t->WriteGKB("gaps.gkb", method), kCount);
    // Each empty cell is its size and an empty block (method, 4, 0).
    const std::vector<uint8_t> file = Get("gaps.gkb");
    // The header takes 14 bytes: 8 for the chunk's tag and length, then 2 each for version, count
    // and bits. The offsets follow, 4 bytes per cell, so 40 cells end at byte 174.
    ASSERT_GT(file.size(), 14u + 4u * kCount);
    auto offset = [&](int32_t i) {
      const size_t at = 14 + 4 * static_cast<size_t>(i);
      // Puts a little-endian 32-bit file position together from its four bytes.
      return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24;
    };
    for (int32_t i = 1; i + 1 < kCount; ++i)
      if (i % 13 != 0) {
        // An empty cell takes 13 bytes, 4 for its width and height and 9 for its block. A cell
        // written without a block would move the next one closer and fail here.
        EXPECT_EQ(offset(i + 1) - offset(i), 4 + 9) << i;
      }
    // Cells read at load time and cells read on demand must come out alike, gaps included.
    for (int32_t flags : {GK_TABLE_READ_HEADER, GK_TABLE_READ_ALL, GK_TABLE_LAZY}) {
      SCOPED_TRACE(flags);
      GKBitmapTable* back = GKBitmapTable::Load("gaps.gkb", flags);
      ASSERT_NE(back, nullptr);
      for (int32_t i = 0; i < kCount; ++i) EXPECT_EQ(back->GetBitmap(i) != nullptr, i % 13 == 0) << i;
      ExpectSameCells(*t, *back);
      EXPECT_TRUE(back->Remove());
    }
  }
}

TEST_F(BitmapTableTest, OffsetsOfAWrittenTablePointAtItsCells) {
  auto t = MakeTable(4, 2);
  FillCells(*t, 2);
  ASSERT_EQ(t->WriteGKB("lazy.gkb", GK_BLOCK_LZ), 4);
  // The offsets table starts at file position 14, right after INF:'s header.
  const std::vector<uint8_t> file = Get("lazy.gkb");
  // Four offsets of 4 bytes after the 14-byte header end at byte 30, so a longer file has
  // something behind them.
  ASSERT_GT(file.size(), 30u);
  EXPECT_EQ(std::memcmp(file.data(), "INF:", 4), 0);
  // How the file is held and how cells are located must not change what is read, so each mix of
  // the two flags goes through the same steps.
  for (int32_t mode : {0, GK_TABLE_KEEP_FILE, GK_TABLE_NO_OFFSETS, GK_TABLE_KEEP_FILE | GK_TABLE_NO_OFFSETS}) {
    SCOPED_TRACE(mode);
    GKBitmapTable* lazy = GKBitmapTable::Load("lazy.gkb", GK_TABLE_LAZY | mode);
    ASSERT_NE(lazy, nullptr);
    // Read backwards, each by its own offset.
    for (int32_t i = 3; i >= 0; --i) {
      // Cell 3 comes first, so it cannot be found merely by having read the cells before it. On
      // that first pass the header may still be unread and PeekCell may give null, which the
      // conditional allows for.
      EXPECT_EQ(lazy->PeekCell(i) ? lazy->PeekCell(i)->bits : nullptr, nullptr);
      // The result is not checked here because cell 2 is empty and rightly gives null; the lines
      // below look at the record instead.
      lazy->GetBitmap(i);
      EXPECT_EQ(lazy->PeekCell(i)->width, t->PeekCell(i)->width);
      EXPECT_EQ(lazy->PeekCell(i)->bits != nullptr, i != 2);
    }
    ExpectSameCells(*t, *lazy);
    EXPECT_TRUE(lazy->Remove());
  }
}

TEST_F(BitmapTableTest, LazyCellsComeAndGo) {
  auto t = MakeTable(4, 1);
  FillCells(*t, 1);
  ASSERT_EQ(t->WriteGKB("cells.gkb", GK_BLOCK_STORED), 4);
  GKBitmapTable* lazy = GKBitmapTable::Load("cells.gkb", GK_TABLE_LAZY | GK_TABLE_KEEP_FILE);
  ASSERT_NE(lazy, nullptr);
  // A lazy Load leaves even the header unread, also when it keeps the file, so count and sizes are
  // there only after a later call has read it.
  EXPECT_FALSE(lazy->HeaderRead());
  // -2 reads the header only.
  EXPECT_EQ(lazy->GetBitmap(-2), nullptr);
  ASSERT_TRUE(lazy->HeaderRead());
  EXPECT_EQ(lazy->GetCount(), 4);
  EXPECT_EQ(lazy->PeekCell(3)->width, 17);  // from INF:, before the cell is read
  EXPECT_EQ(lazy->PeekCell(3)->bits, nullptr);
  ASSERT_NE(lazy->GetBitmap(3), nullptr);
  EXPECT_NE(lazy->PeekCell(3)->bits, nullptr);
  // Reading cell 3 must not bring in its neighbours.
  EXPECT_EQ(lazy->PeekCell(0)->bits, nullptr);
  // Unloading drops the pixels but keeps the size from the header, so the same cell can be read in
  // again by the GetBitmap call below.
  lazy->UnloadBitmap(-1);
  EXPECT_EQ(lazy->PeekCell(3)->bits, nullptr);
  EXPECT_EQ(lazy->PeekCell(3)->width, 17);
  ASSERT_NE(lazy->GetBitmap(3), nullptr);
  lazy->GetBitmap(-1);
  // Cell 2 is left out because it is empty and has no pixels to load.
  for (int32_t i : {0, 1, 3}) EXPECT_NE(lazy->PeekCell(i)->bits, nullptr) << i;
  EXPECT_TRUE(lazy->Remove());

  // A lazy table being written reads its cells first.
  lazy = GKBitmapTable::Load("cells.gkb", GK_TABLE_LAZY);
  ASSERT_NE(lazy, nullptr);
  ASSERT_EQ(lazy->WriteGKB("copy.gkb", GK_BLOCK_STORED), 4);
  EXPECT_EQ(Get("copy.gkb"), Get("cells.gkb"));
  EXPECT_TRUE(lazy->Remove());
}

TEST_F(BitmapTableTest, NegativeCellIndexes) {
  auto t = MakeTable(4, 1);
  FillCells(*t, 1);
  ASSERT_EQ(t->WriteGKB("idx.gkb", GK_BLOCK_STORED), 4);
  GKBitmapTable* table = GKBitmapTable::Load("idx.gkb", GK_TABLE_READ_ALL);
  ASSERT_NE(table, nullptr);
  // With every cell read, -2 still gives only null (never a cell before the
  // first), and so does any other negative index.
  EXPECT_EQ(table->GetBitmap(-2), nullptr);
  // Clearing the error first shows that the index check itself set it and not some earlier call.
  GKLastError = 0;
  EXPECT_EQ(table->GetBitmap(-3), nullptr);
  EXPECT_EQ(GKLastError, GK_ERR_BITMAP_INDEX);
  EXPECT_EQ(table->GetBitmap(INT32_MIN), nullptr);
  EXPECT_EQ(table->GetBitmap(4), nullptr);
  EXPECT_EQ((*table)[1], table->GetBitmap(1));
  EXPECT_TRUE(table->Remove());

  // A table that was neither created nor loaded has no file to read from. Asking it for a cell
  // must report the missing name rather than a bad index.
  GKBitmapTable unnamed;
  GKLastError = 0;
  EXPECT_EQ(unnamed.GetBitmap(0), nullptr);
  EXPECT_EQ(GKLastError, GK_ERR_NO_NAME);
}

TEST_F(BitmapTableTest, LoadSharesAndRefuses) {
  auto t = MakeTable(4, 2);
  FillCells(*t, 2);
  ASSERT_EQ(t->WriteGKB("shared.gkb", GK_BLOCK_LZ), 4);
  GKBitmapTable* a = GKBitmapTable::Load("shared.gkb", 0);
  // The full path in other letter case must find the table already loaded by its short name,
  // because bare names resolve to C:\Work here. Load then returns the same pointer and raises the
  // use count to 2.
  GKBitmapTable* b = GKBitmapTable::Load("C:\\Work\\SHARED.gkb", GK_TABLE_READ_ALL);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->GetUseCount(), 2);
  // Remove gives back one use and returns true only when the last one goes. After the second call
  // both a and b point to a table that is gone.
  EXPECT_FALSE(a->Remove());
  EXPECT_TRUE(a->Remove());

  // With either the header flag or a kept file, Load has to find the file at once, so it fails
  // here rather than at the first cell. A failed Load must also leave no entry behind under that
  // name.
  EXPECT_EQ(GKBitmapTable::Load("missing.gkb", GK_TABLE_READ_HEADER), nullptr);
  EXPECT_EQ(GKBitmapTable::Load("missing.gkb", GK_TABLE_LAZY | GK_TABLE_KEEP_FILE), nullptr);
  EXPECT_EQ(GKFindResource("missing.gkb"), nullptr);
  // Without the header flag a missing file makes a table that has no cells.
  GKBitmapTable* none = GKBitmapTable::Load("missing.gkb", 0);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->GetBitmap(0), nullptr);
  EXPECT_EQ(none->GetCount(), 0);
  EXPECT_TRUE(none->Remove());
}

TEST_F(BitmapTableTest, PackedRoundTrips) {
  std::vector<fixture::SpritePixel> px(6 * 4);
  // The second value of each pixel cycles through 0, 255 and 90, so the encoded sprite mixes all
  // three: pixel 4 gets 4000 and 255.
  for (size_t i = 0; i < px.size(); ++i)
    px[i] = {static_cast<uint16_t>(i * 1000 & 0x7FFF), static_cast<uint8_t>(i % 3 == 0 ? 0 : i % 3 == 1 ? 255 : 90)};
  const auto colour = fixture::EncodeRunListSprite(6, 4, GK_SPRITE_KIND_COLOR, px);
  const auto shadow = fixture::EncodeRunListSprite(6, 4, GK_SPRITE_KIND_SHADOW, px);
  for (int32_t method : {GK_BLOCK_STORED, GK_BLOCK_LZ}) {
    auto t = MakeTable(2, 2, true);
    // Width and height are passed as 0 because a sprite record carries its own; the table read
    // back below reports 6 x 4.
    ASSERT_TRUE(t->SetCell(0, 0, 0, colour.data(), colour.size()));
    ASSERT_TRUE(t->SetCell(1, 0, 0, shadow.data(), shadow.size()));
    const std::vector<uint8_t> rel = Pattern(2 * GK_TABLE_REL_BYTES, 4);
    t->SetRelBlock(rel.data());
    EXPECT_EQ(t->WriteGKB("no.gkb", method), 0);  // sprite records are not rows of pixels
    EXPECT_EQ(t->WriteBMP("no.bmp"), 0);
    ASSERT_EQ(t->WritePacked("sprites.gkb", method), 2);
    for (int32_t flags : {GK_TABLE_READ_REL, GK_TABLE_LAZY | GK_TABLE_READ_REL}) {
      GKBitmapTable* back = GKBitmapTable::Load("sprites.gkb", flags);
      ASSERT_NE(back, nullptr);
      ASSERT_EQ(back->GetCount(), 2);
      EXPECT_EQ(back->GetReader(), GK_TABLE_READER_PACKED);
      GKBitmap* c = back->GetBitmap(0);
      GKBitmap* s = back->GetBitmap(1);
      ASSERT_TRUE(c && s);
      EXPECT_EQ(c->width, 6);
      EXPECT_EQ(c->height, 4);
      // In a packed table the cell's flags hold the sprite kind, where a table of pixel rows uses
      // them for marks such as GK_BITMAP_565.
      EXPECT_EQ(c->flags, GK_SPRITE_KIND_COLOR);
      EXPECT_EQ(s->flags, GK_SPRITE_KIND_SHADOW);
      EXPECT_EQ(c->bytesPerPixel, 2);
      // The bits of a packed cell are the encoded record itself, not rows of pixels, so the length
      // to compare is that of the record and not height times stride.
      EXPECT_EQ(std::vector<uint8_t>(c->bits, c->bits + colour.size()), colour);
      EXPECT_EQ(std::vector<uint8_t>(s->bits, s->bits + shadow.size()), shadow);
      ASSERT_NE(back->GetRelBlock(), nullptr);
      EXPECT_EQ(0, std::memcmp(back->GetRelBlock(), rel.data(), rel.size()));
      ASSERT_EQ(back->WritePacked("again.gkb", method), 2);
      EXPECT_EQ(Get("sprites.gkb"), Get("again.gkb"));
      EXPECT_TRUE(back->Remove());
    }
  }
}

TEST_F(BitmapTableTest, BmpRoundTripsAndNaming) {
  // A single cell keeps the name as given. Otherwise the index goes before the extension, padded
  // to as many digits as the count has: 12 cells give icons00 to icons11, while 100 cells give
  // many000 to many099 with three digits although the highest index has two. A name without an
  // extension gets .bmp.
  struct Case {
    int32_t count, bpp;
    const char* name;
    std::vector<std::string> files;
  } cases[] = {
      {1, 1, "one.bmp", {"one.bmp"}},
      {3, 2, "few", {"few0.bmp", "few1.bmp", "few2.bmp"}},
      {12, 1, "icons.bmp", {"icons00.bmp", "icons05.bmp", "icons11.bmp"}},
      {100, 2, "many.pic", {"many000.pic", "many099.pic"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = MakeTable(c.count, c.bpp);
    for (int32_t i = 0; i < c.count; ++i) {
      // Sizes vary with the index, widths 1 to 7 and heights 1 to 5; cell 11 is 5 x 2. This brings
      // in rows with and without padding.
      const int32_t w = 1 + i % 7, h = 1 + i % 5, stride = Stride(w, c.bpp);
      std::vector<uint8_t> px = Pattern(static_cast<size_t>(stride) * h, static_cast<uint32_t>(i));
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = w * c.bpp; x < stride; ++x) px[static_cast<size_t>(y * stride + x)] = 0;
      if (c.bpp == 2)
        for (size_t k = 1; k < px.size(); k += 2) px[k] &= 0x7F;
      ASSERT_TRUE(t->SetCell(i, w, h, px.data(), px.size()));
    }
    if (c.bpp == 1)
      for (int i = 0; i < 256; ++i) *t->GetPalette()->GetEntry(i) = {static_cast<uint8_t>(i), static_cast<uint8_t>(i / 2), 3, 0};
    ASSERT_EQ(t->WriteBMP(c.name), c.count);
    for (const std::string& f : c.files) EXPECT_FALSE(Get(f).empty()) << f;

    // Each list ends with the highest-numbered file, so it is compared with the last cell:
    // many099.pic holds cell 99.
    const std::string last = c.files.back();
    const int32_t i = c.count == 1 ? 0 : c.count - 1;
    GKBitmapTable* back = GKBitmapTable::Load(last.c_str(), GK_TABLE_READ_ALL);
    ASSERT_NE(back, nullptr);
    // The reader is chosen by content, since many099.pic must be read as a bitmap too. A numbered
    // file loads alone, as a table of one cell, without gathering its siblings.
    EXPECT_EQ(back->GetReader(), GK_TABLE_READER_BMP);
    ASSERT_EQ(back->GetCount(), 1);
    GKBitmap* a = t->GetBitmap(i);
    GKBitmap* b = back->GetBitmap(0);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->width, b->width);
    EXPECT_EQ(a->height, b->height);
    EXPECT_EQ(0, std::memcmp(a->bits, b->bits, static_cast<size_t>(a->height) * a->stride));
    if (c.bpp == 1) {
      for (int k = 0; k < 256; ++k) EXPECT_EQ(back->GetPalette()->GetEntry(k)->green, k / 2);
    }
    EXPECT_TRUE(back->Remove());
  }
  // A one-cell table written back gives the same file.
  GKBitmapTable* one = GKBitmapTable::Load("one.bmp", 0);
  ASSERT_NE(one, nullptr);
  ASSERT_EQ(one->WriteBMP("copy.bmp"), 1);
  EXPECT_EQ(Get("one.bmp"), Get("copy.bmp"));
  EXPECT_TRUE(one->Remove());
}

TEST_F(BitmapTableTest, CellsIn565AreWrittenAs555AndStayAsTheyAre) {
  auto t = MakeTable(1, 2);
  // 565 has six bits of green and 555 has five, so the lowest green bit is dropped: 0x07E0 is
  // green 63, which becomes 31 and is stored as 0x03E0. White 0xFFFF becomes 0x7FFF.
  const uint16_t px565[2] = {0xFFFF, 0x07E0};  // white, pure green
  ASSERT_TRUE(t->SetCell(0, 2, 1, px565, sizeof px565, GK_BITMAP_565));
  ASSERT_EQ(t->WriteGKB("wide.gkb", GK_BLOCK_STORED), 1);
  ASSERT_EQ(t->WriteBMP("wide.bmp"), 1);
  EXPECT_EQ(std::memcmp(t->GetBitmap(0)->bits, px565, sizeof px565), 0);
  for (const char* name : {"wide.gkb", "wide.bmp"}) {
    GKBitmapTable* back = GKBitmapTable::Load(name, 0);
    ASSERT_NE(back, nullptr);
    GKBitmap* c = back->GetBitmap(0);
    ASSERT_NE(c, nullptr);
    uint16_t got[2];
    std::memcpy(got, c->bits, sizeof got);
    EXPECT_EQ(got[0], 0x7FFF) << name;
    EXPECT_EQ(got[1], 0x03E0) << name;
    // What comes back is plain 555, so the mark must be gone too, or its pixels would be taken for
    // the wrong layout.
    EXPECT_EQ(c->flags & GK_BITMAP_565, 0) << name;
    EXPECT_TRUE(back->Remove());
  }
}

// ---- Hand-made files ---------------------------------------------------------------

// A ".gkb" with given INF: fields and cell records.
struct GkbCell {
  // Signed, so that a test can store a negative size. The same values go into INF: and in front of
  // the cell's block.
  int16_t w, h;
  std::vector<uint8_t> block;  // the whole compressed block
};
// Writes the offsets as zeros first and patches each once the position of its cell is known.
// Offsets count from the start of the file and point at the cell's width, not at its block. With
// one cell the offset sits at 14, the size at 18, BMP: starts at 22 and the cell at 30.
Bytes GkbFile(uint16_t version, uint16_t bits, const std::vector<GkbCell>& cells) {
  Bytes b;
  b.BeginChunk("INF:").U16(version).U16(static_cast<uint32_t>(cells.size())).U16(bits);
  const size_t offsetsAt = b.Size();
  for (size_t i = 0; i < cells.size(); ++i) b.U32(0);
  for (const GkbCell& c : cells) b.U16(static_cast<uint16_t>(c.w)).U16(static_cast<uint16_t>(c.h));
  b.EndChunk();
  b.BeginChunk("BMP:");
  for (size_t i = 0; i < cells.size(); ++i) {
    b.PatchU32(offsetsAt + 4 * i, static_cast<uint32_t>(b.Size()));
    b.U16(static_cast<uint16_t>(cells[i].w)).U16(static_cast<uint16_t>(cells[i].h)).Raw(cells[i].block);
  }
  b.EndChunk();
  return b;
}

std::vector<uint8_t> Stored(const std::vector<uint8_t>& data) { return Bytes().StoredBlock(data).Data(); }

TEST_F(BitmapTableTest, UnpaddedRowsAreSpreadToTheStride) {
  // 3 x 2, 8 bits: stride 4, but the block holds 6 bytes.
  ASSERT_TRUE(Put("tight.gkb", GkbFile(1001, 8, {{3, 2, Stored({1, 2, 3, 4, 5, 6})}}).Data()));
  GKBitmapTable* t = GKBitmapTable::Load("tight.gkb", 0);
  ASSERT_NE(t, nullptr);
  GKBitmap* c = t->GetBitmap(0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->stride, 4);
  // Six bytes are exactly 3 x 2 without padding, which is how tight rows are told from the 8 bytes
  // of padded ones. Bytes 3 and 7 are the padding and must be 0.
  EXPECT_EQ(std::vector<uint8_t>(c->bits, c->bits + 8), (std::vector<uint8_t>{1, 2, 3, 0, 4, 5, 6, 0}));
  EXPECT_TRUE(t->Remove());

  // Fewer bytes than even unpadded rows: what is missing is blank, not heap.
  ASSERT_TRUE(Put("short.gkb", GkbFile(1001, 8, {{4, 3, Stored({9, 9, 9, 9, 9})}}).Data()));
  t = GKBitmapTable::Load("short.gkb", 0);
  ASSERT_NE(t, nullptr);
  c = t->GetBitmap(0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(c->bits, c->bits + 12), (std::vector<uint8_t>{9, 9, 9, 9, 9, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(t->Remove());
}

TEST_F(BitmapTableTest, Version1000FilesWithAndWithoutOffsets) {
  // One BMP: chunk holding the header, then old-form blocks; 8 bits.
  Bytes b;
  // This form has no bits field and no table of sizes: the offsets start right after version and
  // count, and a cell's size stands only in front of its block.
  b.BeginChunk("BMP:").U16(1000).U16(2);
  const size_t offsetsAt = b.Size();
  b.U32(0).U32(0);
  const std::vector<std::vector<uint8_t>> cells = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  // Cell 0 fills its stride of 4 exactly. Cell 1 has 4 stored bytes for two rows of 2, which have
  // to grow to 8.
  const int16_t sizes[2][2] = {{4, 1}, {2, 2}};
  for (size_t i = 0; i < 2; ++i) {
    b.PatchU32(offsetsAt + 4 * i, static_cast<uint32_t>(b.Size()));
    b.U16(static_cast<uint16_t>(sizes[i][0])).U16(static_cast<uint16_t>(sizes[i][1]));
    b.OldStoredBlock(cells[i].data(), cells[i].size());
  }
  b.EndChunk();
  ASSERT_TRUE(Put("old.gkb", b.Data()));
  for (int32_t flags : {0, GK_TABLE_LAZY, GK_TABLE_LAZY | GK_TABLE_NO_OFFSETS}) {
    SCOPED_TRACE(flags);
    GKBitmapTable* t = GKBitmapTable::Load("old.gkb", flags);
    ASSERT_NE(t, nullptr);
    // Cell 1 is asked for first, so a lazy table has to reach it without cell 0 having been
    // requested.
    GKBitmap* c = t->GetBitmap(1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(t->GetVersion(), 1000);
    EXPECT_EQ(t->GetBytesPerPixel(), 1);
    EXPECT_EQ(c->width, 2);
    EXPECT_EQ(c->stride, 4);
    // Unpadded rows spread, as for the current version.
    EXPECT_EQ(std::vector<uint8_t>(c->bits, c->bits + 8), (std::vector<uint8_t>{5, 6, 0, 0, 7, 8, 0, 0}));
    EXPECT_TRUE(t->Remove());
  }
}

TEST_F(BitmapTableTest, RefusedHeadersFallToTheOtherReaders) {
  // Each file is refused while its header is read, which the header flag makes happen inside Load,
  // so the result is null and not a table that fails later.
  struct Case {
    const char* what;
    Bytes file;
  } cases[] = {
      {"version 1002", GkbFile(1002, 8, {{1, 1, Stored({1, 0, 0, 0})}})},
      {"version 999", GkbFile(999, 8, {{1, 1, Stored({1, 0, 0, 0})}})},
      {"the value 20041", GkbFile(20041, 8, {{1, 1, Stored({1, 0, 0, 0})}})},
      {"24 bits", GkbFile(1001, 24, {{1, 1, Stored({1, 2, 3, 0})}})},
      {"no cells", GkbFile(1001, 8, {})},
      {"more cells than the file has offsets for", [] {
         Bytes b = GkbFile(1001, 8, {{1, 1, Stored({1, 0, 0, 0})}});
         // Position 10 is the cell count, after the 8-byte chunk header and the version. 60000
         // cells would need 240000 bytes of offsets, far beyond the end of this file.
         b.PatchU16(10, 60000);
         return b;
       }()},
      {"palette cut short", [] {
         Bytes b;
         // Written by hand so that a palette chunk can follow: version 1001, one cell, 8 bits, an
         // offset left at 0 and a size of 1 x 1. The 100 bytes of PAL: are too few for 256
         // entries.
         b.BeginChunk("INF:").U16(1001).U16(1).U16(8).U32(0).U16(1).U16(1).EndChunk();
         b.BeginChunk("PAL:").Zeros(100).EndChunk();
         return b;
       }()},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Put("odd.gkb", c.file.Data()));
    GKLastError = 0;
    EXPECT_EQ(GKBitmapTable::Load("odd.gkb", GK_TABLE_READ_HEADER), nullptr) << c.what;
    EXPECT_EQ(GKLastError, GK_ERR_FILE) << c.what;
  }
}

TEST_F(BitmapTableTest, BrokenCellsAreNotRead) {
  // The headers here are readable, so Load succeeds and only reading the cell fails. The huge cell
  // would need 16000 x 32000 x 2, about a thousand million bytes, from a block of 4, so filling
  // missing pixels with blanks has a limit.
  struct Case {
    const char* what;
    Bytes file;
  } cases[] = {
      {"negative width in INF:", GkbFile(1001, 8, {{-1, 1, Stored({1, 2, 3, 4})}})},
      {"cut block", [] {
         Bytes b = GkbFile(1001, 8, {{4, 4, Stored(std::vector<uint8_t>(16, 5))}});
         // Cuts the end off after the block's length was written, so that length still counts
         // bytes the file no longer has.
         b.Data().resize(b.Size() - 6);
         return b;
       }()},
      {"a huge cell from a few bytes", GkbFile(1001, 16, {{16000, 32000, Stored({1, 2, 3, 4})}})},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Put("broken.gkb", c.file.Data()));
    GKBitmapTable* t = GKBitmapTable::Load("broken.gkb", 0);
    ASSERT_NE(t, nullptr) << c.what;
    GKLastError = 0;
    EXPECT_EQ(t->GetBitmap(0), nullptr) << c.what;
    EXPECT_EQ(GKLastError, GK_ERR_FILE) << c.what;
    EXPECT_TRUE(t->Remove());
  }
}

TEST_F(BitmapTableTest, BrokenSpriteRecordsAreNotRead) {
  const auto good = fixture::MakeRunListSprite(3, 2, GK_SPRITE_KIND_COLOR, {{1, 0, 2, fixture::ColorData({1, 2, 3})}}, {});
  // Builds a packed file with one cell. The size word is a separate argument from the record, so a
  // case can make the two disagree. The offset at 14 is patched before the size is written, since
  // the cell begins at that word.
  auto packed = [](const std::vector<uint8_t>& record, uint32_t size) {
    Bytes b;
    b.BeginChunk("CPL:").U16(1100).U16(1).U16(16).U32(0).EndChunk();
    b.BeginChunk("CPA:");
    b.PatchU32(14, static_cast<uint32_t>(b.Size()));
    b.U32(size).StoredBlock(record);
    b.EndChunk();
    return b.Data();
  };
  // The unchanged record must load first; otherwise the refusals below could come from the file
  // around it and not from the change under test.
  ASSERT_TRUE(Put("sprite.gkb", packed(good, static_cast<uint32_t>(good.size()))));
  GKBitmapTable* t = GKBitmapTable::Load("sprite.gkb", 0);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(t->GetBitmap(0), nullptr);
  EXPECT_TRUE(t->Remove());

  auto runPastWidth = good;
  runPastWidth[36 + 4 + 4] = 3;  // last column 3 of a 3-wide sprite
  // The size word is 20 as well, so it agrees with the block and only the record's own shortness
  // is left to be refused.
  const std::vector<uint8_t> header(good.begin(), good.begin() + 20);
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  } cases[] = {
      {"run past the width", packed(runPastWidth, static_cast<uint32_t>(good.size()))},
      {"record shorter than its header", packed(header, 20)},
      {"size above the block", packed(good, 1u << 30)},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Put("sprite.gkb", c.file));
    t = GKBitmapTable::Load("sprite.gkb", 0);
    ASSERT_NE(t, nullptr) << c.what;
    GKLastError = 0;
    EXPECT_EQ(t->GetBitmap(0), nullptr) << c.what;
    EXPECT_EQ(GKLastError, GK_ERR_FILE) << c.what;
    EXPECT_TRUE(t->Remove());
  }
}

// A ".bmp" laid out by hand.
struct BmpSpec {
  bool fileHeader = true;
  uint32_t headerSize = 40;
  int32_t width = 2, height = 2;
  uint16_t bits = 8;
  // What the header claims, kept apart from the entries stored so that the two can differ. In a
  // bitmap of 8 bits, 0 means the full 256.
  uint32_t colorsUsed = 0;
  uint32_t tableEntries = 0;  // entries actually stored
  std::vector<uint8_t> extraHeader;  // after the 40 bytes (larger headers)
  std::vector<uint8_t> gap;          // between the colour table and the pixels
  std::vector<uint8_t> pixels;       // as stored (bottom row first unless top-down)
};

// Lays the parts out in file order. With 256 colours and the 40-byte header the pixels start at 14
// + 40 + 1024 = 1078. The 12-byte core header has 16-bit sizes, 3-byte colour entries and no
// colour count, so colorsUsed has no effect there.
Bytes Bmp(const BmpSpec& s) {
  const bool core = s.headerSize == 12;
  const uint32_t entryBytes = core ? 3 : 4;
  const uint32_t pixelOffset = 14 + s.headerSize + s.tableEntries * entryBytes + static_cast<uint32_t>(s.gap.size());
  Bytes b;
  if (s.fileHeader) b.U8('B').U8('M').U32(pixelOffset + static_cast<uint32_t>(s.pixels.size())).U32(0).U32(pixelOffset);
  if (core) {
    b.U32(12).U16(static_cast<uint32_t>(s.width)).U16(static_cast<uint32_t>(s.height)).U16(1).U16(s.bits);
  } else {
    b.U32(s.headerSize).U32(static_cast<uint32_t>(s.width)).U32(static_cast<uint32_t>(s.height)).U16(1).U16(s.bits);
    // Compression, image size, the two resolutions, colours used and important colours;
    // compression 0 means plain rows.
    b.U32(0).U32(0).U32(0).U32(0).U32(s.colorsUsed).U32(0);
    b.Raw(s.extraHeader);
  }
  for (uint32_t i = 0; i < s.tableEntries; ++i) {
    // Each channel differs, so swapped channels or a wrong entry size show up: entry 15 has blue
    // 15 and red 17.
    b.U8(i).U8(i + 1).U8(i + 2);  // blue, green, red
    if (!core) b.U8(0);
  }
  b.Raw(s.gap);
  b.Raw(s.pixels);
  return b;
}

TEST_F(BitmapTableTest, BmpVariants) {
  auto load = [&](const BmpSpec& s, int32_t flags = 0) -> GKBitmapTable* {
    EXPECT_TRUE(Put("pic.bmp", Bmp(s).Data()));
    return GKBitmapTable::Load("pic.bmp", flags | GK_TABLE_READ_ALL);
  };
  {
    // 24-bit, width 3: a 16-bit cell of stride 8; blue 255 becomes 0x001F.
    BmpSpec s;
    s.width = 3;
    s.height = 1;
    s.bits = 24;
    // Bytes run blue, green, red, and the 9 bytes of the row are padded to 12. Each full channel
    // shrinks to five bits: green 255 becomes 31, and 31 << 5 is 0x03E0.
    s.pixels = {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0};
    GKBitmapTable* t = load(s);
    ASSERT_NE(t, nullptr);
    GKBitmap* c = t->GetBitmap(0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->bytesPerPixel, 2);
    EXPECT_EQ(c->stride, 8);
    uint16_t px[3];
    std::memcpy(px, c->bits, 6);
    EXPECT_EQ(px[0], 0x001F);
    EXPECT_EQ(px[1], 0x03E0);
    EXPECT_EQ(px[2], 0x7C00);
    EXPECT_TRUE(t->Remove());
  }
  {
    // 16 colours used: entries 16-255 black; rows turned top first.
    BmpSpec s;
    s.colorsUsed = 16;
    s.tableEntries = 16;
    s.pixels = {1, 2, 0, 0, 3, 4, 0, 0};
    GKBitmapTable* t = load(s);
    ASSERT_NE(t, nullptr);
    GKPalette* p = t->GetPalette();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetEntry(15)->red, 17);
    EXPECT_EQ(p->GetEntry(15)->blue, 15);
    for (int i = 16; i < 256; ++i) EXPECT_TRUE(p->GetEntry(i)->red == 0 && p->GetEntry(i)->green == 0) << i;
    GKBitmap* c = t->GetBitmap(0);
    ASSERT_NE(c, nullptr);
    // The row stored first, 1 and 2, is the bottom one, so after turning it starts at byte 4 and
    // the row with 3 and 4 comes first.
    EXPECT_EQ(c->bits[0], 3);
    EXPECT_EQ(c->bits[4], 1);
    EXPECT_EQ(c->remap, p->GetRemapTable());
    EXPECT_TRUE(t->Remove());
  }
  struct Case {
    const char* what;
    BmpSpec format;
    uint8_t firstPixel;  // top-left after loading
  };
  BmpSpec core;
  // Without a file header there is no pixel offset to go by, so the start of the pixels must be
  // worked out as 12 + 256 x 3 = 780.
  core.fileHeader = false;
  core.headerSize = 12;
  core.tableEntries = 256;
  core.pixels = {1, 2, 0, 0, 3, 4, 0, 0};
  BmpSpec topDown;
  // A negative height means the top row is stored first, so the rows must not be turned and the
  // first pixel stays 1.
  topDown.height = -2;
  topDown.tableEntries = 256;
  topDown.pixels = {1, 2, 0, 0, 3, 4, 0, 0};
  BmpSpec manyColours;  // more colours than a palette holds: the rest skipped
  manyColours.colorsUsed = 300;
  // The table takes 1200 bytes, but a palette takes only the first 1024; the other 176 must be
  // passed over to reach the pixels.
  manyColours.tableEntries = 300;
  manyColours.pixels = {1, 2, 0, 0, 3, 4, 0, 0};
  BmpSpec v5;  // a larger info header
  v5.headerSize = 124;
  // 40 + 84 = 124 bytes. The filler is not 0, so reading the colour table too early would give
  // wrong colours.
  v5.extraHeader.assign(84, 0xEE);
  v5.tableEntries = 256;
  v5.pixels = {1, 2, 0, 0, 3, 4, 0, 0};
  BmpSpec masks;  // a gap the file header's pixel offset steps over
  masks.tableEntries = 256;
  masks.gap = {0xAA, 0xBB, 0xCC, 0xDD};
  masks.pixels = {1, 2, 0, 0, 3, 4, 0, 0};
  const Case cases[] = {
      {"core header without file header", core, 3},
      {"top-down rows", topDown, 1},
      {"300 colours", manyColours, 3},
      {"124-byte header", v5, 3},
      {"pixels where the file header says", masks, 3},
  };
  for (const Case& c : cases) {
    GKBitmapTable* t = load(c.format);
    ASSERT_NE(t, nullptr) << c.what;
    GKBitmap* cell = t->GetBitmap(0);
    ASSERT_NE(cell, nullptr) << c.what;
    EXPECT_EQ(cell->width, 2) << c.what;
    EXPECT_EQ(cell->bits[0], c.firstPixel) << c.what;
    EXPECT_EQ(cell->bits[1], c.firstPixel + 1) << c.what;
    ASSERT_NE(t->GetPalette(), nullptr);
    // Entry 200 lies deep in the table, so a start or an entry size that is off would give
    // something other than 200 + 2.
    EXPECT_EQ(t->GetPalette()->GetEntry(200)->red, 202) << c.what;
    EXPECT_TRUE(t->Remove());
  }
}

TEST_F(BitmapTableTest, BrokenBmpFilesAreRefused) {
  BmpSpec good;
  good.tableEntries = 256;
  good.pixels = {1, 2, 0, 0, 3, 4, 0, 0};
  // Changes a copy of the good file, so each case has a single fault.
  auto with = [&](auto change) {
    BmpSpec s = good;
    change(s);
    return s;
  };
  // Some values aim at arithmetic: 0x40000000 colours of 4 bytes come to 2 to the 32nd, which
  // wraps to 0 in 32 bits, and INT32_MIN has no positive counterpart when a top-down height is
  // negated. A width of 40000 does not fit a signed 16-bit field. The cut pixels leave 5 of the 8
  // bytes that two padded rows need.
  struct Case {
    const char* what;
    BmpSpec format;
  } cases[] = {
      {"pixels cut short", with([](BmpSpec& s) { s.pixels.resize(5); })},
      {"colour table past the end", with([](BmpSpec& s) { s.colorsUsed = 0x40000000; })},
      {"width 0", with([](BmpSpec& s) { s.width = 0; })},
      {"negative width", with([](BmpSpec& s) { s.width = -2; })},
      {"width past 16 bits", with([](BmpSpec& s) { s.width = 40000; })},
      {"height INT32_MIN", with([](BmpSpec& s) { s.height = INT32_MIN; })},
      {"4 bits", with([](BmpSpec& s) { s.bits = 4; })},
      {"32 bits", with([](BmpSpec& s) { s.bits = 32; })},
      {"header size 20", with([](BmpSpec& s) { s.headerSize = 20; })},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Put("bad.bmp", Bmp(c.format).Data()));
    GKLastError = 0;
    EXPECT_EQ(GKBitmapTable::Load("bad.bmp", GK_TABLE_READ_HEADER), nullptr) << c.what;
    EXPECT_EQ(GKLastError, GK_ERR_FILE) << c.what;
  }
}

// ---- Progress and index maps ------------------------------------------------------------

std::vector<int32_t> gReports;
// The value of current at which Record asks for a stop. Reports run from 0 to 4, so -1 matches
// none and lets the write finish.
int32_t gStopAt = -1;
// Progress handler that notes each report and sets reply to 1 to stop the write. It expects a
// total of 4, so it may be installed only while tables of four cells are written.
void Record(GKProgress& p) {
  gReports.push_back(p.current);
  EXPECT_EQ(p.total, 4);
  EXPECT_EQ(p.reply, 0);
  if (p.current == gStopAt) p.reply = 1;
}

TEST_F(BitmapTableTest, ProgressReportsAndStopping) {
  auto t = MakeTable(4, 1);
  FillCells(*t, 1);
  GKSetProgressHandler(&Record);
  gReports.clear();
  gStopAt = -1;
  ASSERT_EQ(t->WriteGKB("go.gkb", GK_BLOCK_LZ), 4);
  // Four cells give five reports: one before the first cell and one after each.
  EXPECT_EQ(gReports, (std::vector<int32_t>{0, 1, 2, 3, 4}));

  auto pk = MakeTable(4, 2, true);
  const auto r = fixture::MakeRunListSprite(1, 1, 3, {{0, 0, 0, fixture::ColorData({5})}}, {});
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(pk->SetCell(i, 0, 0, r.data(), r.size()));
  // Stopping at 2 breaks off midway; stopping at 4 comes when every cell is done. Both must return
  // 0 and leave no file behind.
  for (int32_t stopAt : {2, 4}) {
    gReports.clear();
    gStopAt = stopAt;
    EXPECT_EQ(t->WriteGKB("stop.gkb", GK_BLOCK_STORED), 0);
    EXPECT_TRUE(Get("stop.gkb").empty());
    EXPECT_EQ(pk->WritePacked("stop.gkb", GK_BLOCK_STORED), 0);
    EXPECT_TRUE(Get("stop.gkb").empty());
  }
  GKSetProgressHandler(nullptr);
}

TEST_F(BitmapTableTest, FailedWritesKeepTheOldFile) {
  auto rows = MakeTable(4, 1);
  FillCells(*rows, 1);
  auto one = MakeTable(1, 2);
  const std::vector<uint8_t> px = Pattern(4 * 3, 1);
  ASSERT_TRUE(one->SetCell(0, 2, 3, px.data(), px.size()));
  auto packed = MakeTable(2, 2, true);
  const auto r = fixture::MakeRunListSprite(1, 1, 3, {{0, 0, 0, fixture::ColorData({5})}}, {});
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(packed->SetCell(i, 0, 0, r.data(), r.size()));
  // The lambdas hold the tables by reference, so the tables have to outlive this array.
  struct Case {
    const char* name;
    std::function<int32_t()> write;
  } cases[] = {
      {"old.gkb", [&] { return rows->WriteGKB("old.gkb", GK_BLOCK_STORED); }},
      {"old.gkp", [&] { return packed->WritePacked("old.gkp", GK_BLOCK_STORED); }},
      {"old.bmp", [&] { return one->WriteBMP("old.bmp"); }},
  };
  for (const Case& c : cases) {
    // The writers use bare names, which land in C:\Work; the helper needs the host's path of that
    // same file to look at it.
    SCOPED_TRACE(c.name);
    host_fixture::ExpectFailedSavesKeepTheOldFile(pf::headless::HostPath(std::string("C:\\Work\\") + c.name),
                                                  [&] { return c.write() != 0; });
  }
  // Stopped from the progress report.
  ASSERT_TRUE(Put("old.gkb", {1, 2, 3}));
  GKSetProgressHandler(&Record);
  // Lets report 0 pass and stops at the next, when writing is under way, so the old three bytes
  // must survive a write that had already begun.
  gStopAt = 1;
  EXPECT_EQ(rows->WriteGKB("old.gkb", GK_BLOCK_STORED), 0);
  EXPECT_EQ(Get("old.gkb"), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(BitmapTableTest, IndexMaps) {
  auto t = MakeTable(1, 1);
  const uint8_t px[4] = {0, 1, 2, 3};
  ASSERT_TRUE(t->SetCell(0, 4, 1, px, 4));
  GKPalette* own = t->GetPalette();
  *own->GetEntry(0) = {0, 0, 0, 0};
  *own->GetEntry(1) = {250, 0, 0, 0};
  *own->GetEntry(2) = {0, 250, 0, 0};
  *own->GetEntry(3) = {0, 0, 250, 0};
  GKPalette other;
  // Grey everywhere else leaves one close match for each test colour. The table's colours use 250
  // and these 255, so the map has to find the nearest entry, not an equal one.
  for (int i = 0; i < 256; ++i) *other.GetEntry(i) = {128, 128, 128, 0};
  *other.GetEntry(5) = {0, 0, 0, 0};
  *other.GetEntry(20) = {255, 0, 0, 0};
  *other.GetEntry(30) = {0, 255, 0, 0};
  *other.GetEntry(40) = {0, 0, 255, 0};
  // Over 10-255 only: black goes elsewhere than entry 5.
  t->BuildIndexMap(&other, false);
  EXPECT_EQ(t->GetIndexMap()[1], 20);
  EXPECT_EQ(t->GetIndexMap()[2], 30);
  EXPECT_EQ(t->GetIndexMap()[3], 40);
  EXPECT_NE(t->GetIndexMap()[0], 5);
  t->BuildIndexMap(&other, true);
  EXPECT_EQ(t->GetIndexMap()[0], 5);
  // Replaces each pixel by its map entry in place: 0, 1, 2, 3 become 5, 20, 30, 40. The file
  // written next holds these new values together with the map.
  GKBitmapTable::ApplyIndexMap(t->GetBitmap(0), t->GetIndexMap());
  EXPECT_EQ(std::vector<uint8_t>(t->GetBitmap(0)->bits, t->GetBitmap(0)->bits + 4), (std::vector<uint8_t>{5, 20, 30, 40}));

  // Load flag 0x4 applies the file's map as cells are read; only it can
  // change after loading.
  ASSERT_EQ(t->WriteGKB("mapped.gkb", GK_BLOCK_STORED), 1);
  GKBitmapTable* m = GKBitmapTable::Load("mapped.gkb", GK_TABLE_LAZY);
  ASSERT_NE(m, nullptr);
  // The return value is the earlier state of the flags asked about: 0 here, and GK_TABLE_APPLY_MAP
  // when set a second time. GK_TABLE_READ_ALL is ignored.
  EXPECT_EQ(m->SetLoadFlags(GK_TABLE_APPLY_MAP | GK_TABLE_READ_ALL), 0);
  EXPECT_EQ(m->GetLoadFlags(), GK_TABLE_LAZY | GK_TABLE_APPLY_MAP);
  EXPECT_EQ(m->SetLoadFlags(GK_TABLE_APPLY_MAP), GK_TABLE_APPLY_MAP);
  GKBitmap* c = m->GetBitmap(0);
  ASSERT_NE(c, nullptr);
  // The stored pixel is already 20, since the map was applied before writing; loading applies it
  // once more and gives the map's entry for 20. The flag works only because the lazy table had not
  // read the cell yet.
  EXPECT_EQ(c->bits[1], t->GetIndexMap()[20]);
  // Both flags were set, so both are returned, yet only the map flag is cleared; GK_TABLE_LAZY
  // stays.
  EXPECT_EQ(m->ClearLoadFlags(GK_TABLE_APPLY_MAP | GK_TABLE_LAZY), GK_TABLE_APPLY_MAP | GK_TABLE_LAZY);
  EXPECT_EQ(m->GetLoadFlags(), GK_TABLE_LAZY);
  EXPECT_TRUE(m->Remove());

  EXPECT_EQ(GKBitmapTable::SetDefaultFlags(0x80), 0);
  EXPECT_EQ(GKBitmapTable::GetDefaultFlags(), 0x80);
}

// Three rows of 4 bytes, each with a 9 at its end as padding. With an odd number of rows the first
// and last change places and the middle one stays.
TEST(FlipRows, SwapsWholeRows) {
  uint8_t px[3 * 4] = {1, 2, 3, 9, 4, 5, 6, 9, 7, 8, 9, 9};
  GKFlipRows(px, 3, 3, 4);
  EXPECT_EQ(std::vector<uint8_t>(px, px + 12), (std::vector<uint8_t>{7, 8, 9, 9, 4, 5, 6, 9, 1, 2, 3, 9}));
}

}  // namespace
