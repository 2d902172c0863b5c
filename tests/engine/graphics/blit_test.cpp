// Every kernel table against a plain per-pixel reference written from the
// rule: the checker, the value (through the index remap table), behind, XOR,
// transparency, and the walking of each argument form.
#include "engine/graphics/blit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/graphics/palette.h"
#include "tests/engine/graphics/graphics_fixture.h"

namespace {

// PlainTable and ScaledTable turn these into kernel tables, and both send an unlisted kind to
// their 8-to-8 table, so a scaled kind passed to PlainTable picks GKBlit8To8 without complaint.
// SourceValue also reads the kind, to single out the two plain 8-to-16 tables.
enum class Kind { Plain16, Plain8To16, Plain8To16Mirrored, Plain8, Scaled16, Scaled8To16, Scaled8To16Mirrored, Scaled8 };

struct TableInfo {
  const char* name;
  Kind kind;
  // A source of 1 byte holds palette indices and one of 2 bytes holds colours. The pair 1 and 2 is
  // the one case that needs a colour remap table.
  int srcBytes, dstBytes;
  bool evenPhase;     // checker writes where X + Y is even
  bool mirrorArg;     // direction from the mirror argument
  // Read only when mirrorArg is false; the loops then skip the mirror values that disagree with
  // it.
  bool mirrored;      // direction fixed by the table
};

// The two plain 8-to-16 rows alone have evenPhase set; the other tables, scaled ones included,
// write where the sum is odd.
const TableInfo kPlainTables[] = {
    {"16-to-16", Kind::Plain16, 2, 2, false, true, false},
    {"8-to-16", Kind::Plain8To16, 1, 2, true, false, false},
    {"8-to-16 mirrored", Kind::Plain8To16Mirrored, 1, 2, true, false, true},
    {"8-to-8", Kind::Plain8, 1, 1, false, true, false},
};
const TableInfo kScaledTables[] = {
    {"16-to-16 scaled", Kind::Scaled16, 2, 2, false, true, false},
    {"8-to-16 scaled", Kind::Scaled8To16, 1, 2, false, false, false},
    {"8-to-16 scaled mirrored", Kind::Scaled8To16Mirrored, 1, 2, false, false, true},
    {"8-to-8 scaled", Kind::Scaled8, 1, 1, false, true, false},
};

const BlitKernelTable<GKPlainBlit>& PlainTable(Kind k) {
  switch (k) {
    case Kind::Plain16: return GKBlit16To16;
    case Kind::Plain8To16: return GKBlit8To16;
    case Kind::Plain8To16Mirrored: return GKBlit8To16Mirrored;
    default: return GKBlit8To8;
  }
}
const BlitKernelTable<GKScaledBlit>& ScaledTable(Kind k) {
  switch (k) {
    case Kind::Scaled16: return GKBlit16To16Scaled;
    case Kind::Scaled8To16: return GKBlit8To16Scaled;
    case Kind::Scaled8To16Mirrored: return GKBlit8To16ScaledMirrored;
    default: return GKBlit8To8Scaled;
  }
}

// Pixels are put together byte by byte, low byte first, so odd addresses are fine: bytes 0x1F,
// 0x7C load as 0x7C1F. The tests shift their pixels by 0 to 3 bytes and depend on this.
uint32_t Load(const uint8_t* p, int bytes) { return bytes == 1 ? *p : static_cast<uint32_t>(p[0] | (p[1] << 8)); }
// Bits above the pixel size are dropped, so Rule may return a wider value without disturbing the
// next pixel.
void Store(uint8_t* p, int bytes, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  if (bytes == 2) p[1] = static_cast<uint8_t>(v >> 8);
}

// Steps 1 and 3-6 of the rule for destination pixel k of row j.
uint32_t Rule(uint32_t index, bool evenPhase, uint32_t d, uint32_t v, bool testZero, int64_t k, int64_t j,
              uint32_t parity) {
  // The checker comes first because a pixel on the wrong phase stays as it is in every mode. With
  // parity 0 and evenPhase false, k = 0, j = 0 has an even sum and keeps d, while k = 1 goes on to
  // the mode tests.
  if (index & GK_KERNEL_L) {
    const bool even = ((k + j + parity) & 1) == 0;
    if (even != evenPhase) return d;
  }
  // Tested before XOR, so both bits together act as behind alone. It also makes transparency
  // irrelevant here, since a value of 0 is refused already.
  if (index & GK_KERNEL_Z) return (d == 0 && v != 0) ? v : d;
  if (index & GK_KERNEL_X) return d ^ v;
  // Uses testZero and not v == 0, because the two differ when the test looks at the index instead
  // of the colour.
  if ((index & GK_KERNEL_T) && testZero) return d;
  return v;
}

// Step 2: the value of a source pixel, and whether the table's
// transparency test finds it 0.
struct Value {
  uint32_t v;
  // Kept apart from v: if index 0 has colour 0x1234, transparent alone on a plain 8-to-16 table
  // gives v = 0x1234 with zero true, and the pixel is skipped.
  bool zero;
};
Value SourceValue(const TableInfo& t, uint32_t index, const uint8_t* p, const uint16_t* remap) {
  const bool r = index & GK_KERNEL_R;
  // Index remapping has no meaning for 16-bit colours, so the R bit is ignored and neither remap
  // table is read.
  if (t.srcBytes == 2) {
    const uint32_t v = Load(p, 2);
    return {v, v == 0};
  }
  const uint8_t i = *p;
  // The index remap runs before the colour lookup, so the colour is that of the new index.
  const uint8_t i2 = r ? GKIndexRemapTable[i] : i;
  // Both the value and the zero test use the remapped index, so index 7 turns transparent once the
  // shuffle sends it to 0. Returning here also lets callers with 8-bit destinations pass a null
  // remap.
  if (t.dstBytes == 1) return {i2, i2 == 0};
  const uint32_t v = remap[i2];
  const bool plain = t.kind == Kind::Plain8To16 || t.kind == Kind::Plain8To16Mirrored;
  // Transparent alone on the plain tables tests the index, all others the colour.
  return {v, (plain && index == GK_KERNEL_T) ? i == 0 : v == 0};
}

// Memory around the pixels so that writes beside them show.
struct Arena {
  std::vector<uint8_t> bytes;
  // An offset and not a pointer, so that a copied Arena addresses its own bytes. The tests rely on
  // this when they copy dst into expected and then write to both.
  size_t origin;
  // The margin lies on both sides and is filled with noise too. Since the tests compare the whole
  // vector, a write before the first row or after the last one shows up.
  Arena(size_t size, size_t margin, std::mt19937& rng) : bytes(size + 2 * margin), origin(margin) {
    // About one byte in three is forced to 0. Plain random bytes would seldom give the zero pixels
    // that the behind and transparency branches need.
    for (uint8_t& b : bytes) b = (rng() % 3 == 0) ? 0 : static_cast<uint8_t>(rng());
  }
  // Offset 0 is the first byte after the leading margin; the margin also leaves room for the
  // alignment shifts of up to 3 bytes.
  uint8_t* At(intptr_t offset) { return bytes.data() + origin + offset; }
};

class BlitTest : public GraphicsTest {
 protected:
  // Remap tables from a random palette in the format, with a colour of 0 for
  // some non-zero indices and a non-zero colour for index 0.
  std::vector<uint16_t> MakeRemap(int32_t format) {
    GKPaletteEntry e[256];
    for (auto& x : e) x = {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), 0};
    // Black gives colour 0, so these three indices tell a test of the colour from a test of the
    // index. Entry 0 below is the opposite case, index 0 with a visible colour.
    e[5] = e[9] = e[200] = {0, 0, 0, 0};
    e[0] = {200, 100, 50, 0};
    // The format is a global that has to be set before the palette is built, and it goes back to
    // 555 so later palettes in the test are not affected.
    GKDisplayPixelFormat = format;
    const GKPalette p(e, 0, 256);
    GKDisplayPixelFormat = 555;
    // The table belongs to the local palette, so it is copied out before the palette goes away.
    return std::vector<uint16_t>(p.GetRemapTable(), p.GetRemapTable() + GK_REMAP_SIZE);
  }
  // The identity, or a shuffle that also sends some indices to 0.
  void SetIndexRemap(bool shuffled) {
    // The table is global and keeps the shuffle of an earlier round, so it is reset before the
    // choice is made.
    GKResetIndexRemapTable();
    if (!shuffled) return;
    // 37 is odd, so this step alone is a permutation of the 256 indices. It sends 0 to 11, which
    // makes a source index of 0 visible under R, and 145 to 0; the next line adds 7 and 100 as
    // further indices that become 0.
    for (int i = 0; i < 256; ++i) GKIndexRemapTable[i] = static_cast<uint8_t>((i * 37 + 11) & 0xFF);
    GKIndexRemapTable[7] = GKIndexRemapTable[100] = 0;
  }
  // The fixed seed gives the same pixels on each run, so a failure can be repeated from the values
  // in its message.
  std::mt19937 rng{1234};
};

TEST_F(BlitTest, TableContents) {
  for (uint32_t i = 0; i < 32; ++i) {
    // The scaled 16-to-16 table has no kernel for indices with the R bit.
    // ScaledTablesMatchTheReference skips null entries, so this check is what keeps a missing
    // kernel from passing unseen there.
    EXPECT_EQ(GKBlit16To16Scaled[i] == nullptr, (i & GK_KERNEL_R) != 0) << i;
    EXPECT_NE(GKBlit16To16[i], nullptr);
    EXPECT_NE(GKBlit8To16[i], nullptr);
    EXPECT_NE(GKBlit8To8ScaledTurned[i], nullptr);
    EXPECT_NE(GKFill8[i], nullptr);
  }
  // Entries that behave alike share a kernel.
  EXPECT_EQ(GKBlit16To16[3], GKBlit16To16[1]);
  EXPECT_EQ(GKBlit8To8[5], GKBlit8To8[4]);
  EXPECT_EQ(GKBlit8To8[17], GKBlit8To8[16]);
  EXPECT_EQ(GKBlit8To8[22], GKBlit8To8[6]);
  EXPECT_EQ(GKBlit8To8[29], GKBlit8To8[13]);
  EXPECT_EQ(GKFill16[2], GKFill16[0]);
  // The one-byte fill must keep apart the two entries that the 16-bit fill shares, so merging them
  // in both tables would be an error.
  EXPECT_NE(GKFill8[2], GKFill8[0]);
}

// The expected picture starts as a copy of the random destination, gets Rule applied pixel by
// pixel, and is compared with the kernel's result including margins and row gaps. Widths 1 to 17
// cover short rows as well as rows with a few pixels left over after blocks of 2, 4, 8 or 16.
TEST_F(BlitTest, PlainTablesMatchTheReference) {
  for (int32_t format : {555, 565}) {
    const std::vector<uint16_t> remap = MakeRemap(format);
    for (bool shuffled : {false, true}) {
      SetIndexRemap(shuffled);
      for (const TableInfo& t : kPlainTables)
        for (uint32_t index = 0; index < 32; ++index)
          for (int32_t width = 1; width <= 17; ++width)
            for (int32_t rows : {1, 3})
              for (uint32_t mirror = 0; mirror < 4; ++mirror)
                for (int align = 0; align < 16; ++align) {
                  // A table with a fixed direction is run only with the matching horizontal bit:
                  // mirror 0 and 2 for an unmirrored one, 1 and 3 for a mirrored one. The vertical
                  // bit still varies.
                  if (!t.mirrorArg && (mirror & 1) != (t.mirrored ? 1u : 0u)) continue;
                  const uint32_t parity = (align + mirror) & 1;
                  // Bit 0 walks each row right to left, bit 1 walks the rows bottom to top.
                  const bool mx = mirror & 1, my = mirror & 2;
                  const intptr_t sb = t.srcBytes, db = t.dstBytes;
                  // Source rows are rounded up to 4 bytes and get 4 more: 5 pixels of 2 bytes take
                  // 10, then 12, then 16. Destination rows have 8 spare bytes, so writes past a
                  // row's end land in bytes that are compared.
                  const intptr_t srcStride = ((width * sb + 3) & ~3) + 4, dstStride = width * db + 8;
                  Arena src(static_cast<size_t>(srcStride * rows), 8, rng);
                  if (t.srcBytes == 2 && format == 555)
                    for (size_t b = 1; b < src.bytes.size(); b += 2) src.bytes[b] &= 0x7F;
                  Arena dst(static_cast<size_t>(dstStride * rows), 8, rng);
                  // The low two bits shift the source and the high two the destination, each by 0
                  // to 3 bytes: align 6 shifts the source by 2 and the destination by 1.
                  const intptr_t so = align & 3, dOff = align >> 2;
                  GKPlainBlit a;
                  const intptr_t row0 = my ? (rows - 1) * srcStride : 0;
                  // The pointer names the first pixel read, which is in the last row when flipped
                  // and the last column when mirrored.
                  a.src = src.At(so + row0 + (mx ? (width - 1) * sb : 0));
                  // Added after a row has been walked, so it first undoes that walk. Mirrored with
                  // 5 pixels of 2 bytes and a stride of 16, the walk moves by -10, the skip is 26,
                  // and the net step is the stride of 16.
                  a.srcSkip = (my ? -srcStride : srcStride) + (mx ? width * sb : -width * sb);
                  a.dst = dst.At(dOff);
                  a.dstSkip = dstStride - width * db;
                  a.width = width;
                  a.rows = rows;
                  // Tables with a fixed direction get 0 even when mirrored; their direction shows
                  // only in src and srcSkip.
                  a.mirror = t.mirrorArg ? (mx ? 1 : 0) : 0;
                  a.remap = t.srcBytes == 1 && t.dstBytes == 2 ? remap.data() : nullptr;
                  a.parity = parity;

                  // Copied before the kernel runs, because behind, XOR and transparency depend on
                  // the old destination pixels.
                  Arena expected = dst;
                  for (int32_t j = 0; j < rows; ++j)
                    for (int32_t k = 0; k < width; ++k) {
                      // The address is worked out afresh from j and k using the same skip the
                      // kernel gets. A row moves by its walk plus srcSkip, so a wrong skip cannot
                      // cancel out.
                      const uint8_t* sp = a.src + j * ((mx ? -width : width) * sb + a.srcSkip) + (mx ? -k : k) * sb;
                      uint8_t* dp = expected.At(dOff) + j * (width * db + a.dstSkip) + k * db;
                      const Value v = SourceValue(t, index, sp, remap.data());
                      Store(dp, t.dstBytes, Rule(index, t.evenPhase, Load(dp, t.dstBytes), v.v, v.zero, k, j, parity));
                    }
                  PlainTable(t.kind)[index](a);
                  // An assertion that ends the test at the first mismatch; with this many nested
                  // cases, carrying on would bury the useful message.
                  ASSERT_EQ(dst.bytes, expected.bytes)
                      << t.name << " index " << index << " width " << width << " rows " << rows << " mirror " << mirror
                      << " align " << align << " format " << format << " shuffled " << shuffled;
                }
    }
  }
}

// As in the plain test, but source positions come from a closed formula instead of a running
// accumulator, so the reference does not share the stepping that it checks.
TEST_F(BlitTest, ScaledTablesMatchTheReference) {
  for (int32_t format : {555, 565}) {
    const std::vector<uint16_t> remap = MakeRemap(format);
    for (bool shuffled : {false, true}) {
      SetIndexRemap(shuffled);
      for (const TableInfo& t : kScaledTables)
        for (uint32_t index = 0; index < 32; ++index) {
          const auto kernel = ScaledTable(t.kind)[index];
          if (!kernel) continue;  // checked by TableContents
          for (int32_t dstW = 1; dstW <= 17; ++dstW)
            for (int32_t srcW : {1, 3, 10, 17})
              for (int32_t cutLeft : {0, 3})
                for (int32_t rowCase = 0; rowCase < 3; ++rowCase)
                  for (uint32_t mirror = 0; mirror < 2; ++mirror) {
                    // At least one column must stay visible, so a cut of 3 needs a drawn width of
                    // 4 or more.
                    if (cutLeft >= dstW) continue;
                    if (!t.mirrorArg && mirror != (t.mirrored ? 1u : 0u)) continue;
                    // Case 0 shrinks 2 rows to 1, case 1 stretches 2 to 4, and case 2 draws 5 as 4
                    // with the top row cut off.
                    const int32_t srcH = rowCase == 2 ? 5 : 2, dstH = rowCase == 0 ? 1 : 4, cutTop = rowCase == 2 ? 1 : 0;
                    const int32_t visW = dstW - cutLeft, visRows = dstH - cutTop;
                    const intptr_t sb = t.srcBytes, db = t.dstBytes;
                    const intptr_t srcStride = ((srcW * sb + 3) & ~3);
                    // Derived from the sizes instead of looped over, to limit the number of cases:
                    // a width of 17 from 3 in row case 2 gives 22 & 15 = 6, a source shift of 2
                    // and a destination shift of 1.
                    const int align = (dstW + srcW + rowCase) & 15;
                    Arena src(static_cast<size_t>(srcStride * srcH), 8, rng);
                    if (t.srcBytes == 2 && format == 555)
                      for (size_t b = 1; b < src.bytes.size(); b += 2) src.bytes[b] &= 0x7F;
                    const intptr_t dstStride = dstW * db + 8;
                    Arena dst(static_cast<size_t>(dstStride * dstH), 8, rng);
                    const intptr_t so = align & 3, dOff = align >> 2;
                    const bool my = (dstW & 1) != 0;  // both vertical directions get their share
                    GKScaledBlit a;
                    // Source rows passed over by the cut: in row case 2 this is 1 * 5 / 4 = 1, so
                    // reading starts at row 1, or at row 5 - 1 - 1 = 3 when flipped.
                    const int64_t skipTop = static_cast<int64_t>(cutTop) * srcH / dstH;
                    const int64_t srcRow = my ? srcH - 1 - skipTop : skipTop;
                    const int64_t srcCol = static_cast<int64_t>(cutLeft) * srcW / dstW;
                    a.src = src.At(so + srcRow * srcStride + srcCol * sb);
                    a.srcRowStep = my ? -srcStride : srcStride;
                    a.srcWidth = srcW;
                    a.srcHeight = srcH;
                    // Scaled mirroring walks the destination right to left while the source still
                    // runs forwards, the reverse of the plain tables. The start is therefore the
                    // last visible pixel.
                    a.dst = dst.At(dOff + (mirror ? (visW - 1) * db : 0));
                    // After a mirrored row the pointer lies visW pixels before its start, so the
                    // skip adds that distance back on top of the stride.
                    a.dstSkip = mirror ? dstStride + visW * db : dstStride - visW * db;
                    a.visibleWidth = visW;
                    a.visibleRows = visRows;
                    a.dstWidth = dstW;
                    a.dstHeight = dstH;
                    a.cutLeft = cutLeft;
                    a.cutTop = cutTop;
                    a.mirror = t.mirrorArg ? mirror : 0;
                    a.remap = t.srcBytes == 1 && t.dstBytes == 2 ? remap.data() : nullptr;
                    a.parity = static_cast<uint32_t>(align) & 1;

                    // Closed form of the stepping: after n steps the accumulator
                    // has carried floor((start + n f) / 2^32) times.
                    const uint64_t qx = srcW / dstW, fx = ((static_cast<uint64_t>(srcW % dstW)) << 32) / dstW;
                    const uint64_t qy = srcH / dstH, fy = ((static_cast<uint64_t>(srcH % dstH)) << 32) / dstH;
                    // Only the fraction is kept, since the whole pixels are already in a.src. In
                    // the 10 to 4 case with 3 columns cut, 3 * fx is 1.5: the half stays here, and
                    // the carried 1 is part of source column 3 * 10 / 4 = 7.
                    const uint64_t ax0 = (cutLeft * fx) & 0xFFFFFFFF, ay0 = (cutTop * fy) & 0xFFFFFFFF;
                    Arena expected = dst;
                    for (int32_t j = 0; j < visRows; ++j)
                      for (int32_t k = 0; k < visW; ++k) {
                        const int64_t down = j * qy + ((ay0 + j * fy) >> 32);
                        const int64_t across = k * qx + ((ax0 + k * fx) >> 32);
                        const uint8_t* sp = a.src + down * a.srcRowStep + across * sb;
                        // Measured from the left edge and not from a.dst, which points at the
                        // right end when mirrored.
                        uint8_t* dp = expected.At(dOff) + j * dstStride + (mirror ? visW - 1 - k : k) * db;
                        const Value v = SourceValue(t, index, sp, remap.data());
                        // Rule gets k, the count along the walk, so for a mirrored draw the
                        // checker phase starts at the right edge.
                        Store(dp, t.dstBytes,
                              Rule(index, t.evenPhase, Load(dp, t.dstBytes), v.v, v.zero, k, j, a.parity));
                      }
                    kernel(a);
                    ASSERT_EQ(dst.bytes, expected.bytes)
                        << t.name << " index " << index << " " << srcW << "->" << dstW << " cut " << cutLeft
                        << " rows case " << rowCase << " mirror " << mirror << " format " << format;
                  }
        }
    }
  }
}

// A destination row is read down or up a source column. The four cases combine the two directions
// along the column with the two orders of columns.
TEST_F(BlitTest, TurnedTablesMatchTheReference) {
  for (bool shuffled : {false, true}) {
    SetIndexRemap(shuffled);
    for (uint32_t index = 0; index < 32; ++index)
      for (int32_t width = 1; width <= 17; ++width)
        for (int32_t rows : {1, 3})
          for (int c = 0; c < 4; ++c) {
            // The source is a column walk of a bitmap rows wide and width tall.
            const intptr_t stride = ((rows + 3) & ~3) + 4;
            Arena src(static_cast<size_t>(stride * width), 8, rng);
            const intptr_t dstStride = width + 8;
            Arena dst(static_cast<size_t>(dstStride * rows), 8, rng);
            const int dOff = c;
            GKTurnedBlit a;
            const bool up = c & 1, back = c & 2;
            a.src = src.At((up ? (width - 1) * stride : 0) + (back ? rows - 1 : 0));
            a.srcStepPixel = up ? -stride : stride;
            // Returns over the whole column and moves one column sideways. With 3 rows the stride
            // is 8, so a width of 5 walked downwards gives -40 + 1 = -39.
            a.srcStepRow = (up ? width * stride : -width * stride) + (back ? -1 : 1);
            a.dst = dst.At(dOff);
            a.dstSkip = dstStride - width;
            a.width = width;
            a.rows = rows;
            a.parity = static_cast<uint32_t>(c + width) & 1;
            Arena expected = dst;
            // The one-byte destination makes SourceValue return before it reads the colour table,
            // which is why null is passed for it below.
            const TableInfo t{"8-to-8 turned", Kind::Plain8, 1, 1, false, false, false};
            for (int32_t j = 0; j < rows; ++j)
              for (int32_t k = 0; k < width; ++k) {
                const uint8_t* sp = a.src + j * (width * a.srcStepPixel + a.srcStepRow) + k * a.srcStepPixel;
                uint8_t* dp = expected.At(dOff) + j * dstStride + k;
                const Value v = SourceValue(t, index, sp, nullptr);
                *dp = static_cast<uint8_t>(Rule(index, false, *dp, v.v, v.zero, k, j, a.parity));
              }
            GKBlit8To8Turned[index](a);
            ASSERT_EQ(dst.bytes, expected.bytes) << "index " << index << " width " << width << " case " << c;
          }
  }
}

// The axes swap: the drawn width is scaled from the source height and the drawn height from the
// source width.
TEST_F(BlitTest, ScaledTurnedTableMatchesTheReference) {
  for (bool shuffled : {false, true}) {
    SetIndexRemap(shuffled);
    for (uint32_t index = 0; index < 32; ++index)
      for (int32_t drawnW = 1; drawnW <= 17; ++drawnW)
        for (int32_t srcH : {1, 4, 17})
          for (int32_t cut : {0, 2})
            for (uint32_t mirror = 0; mirror < 2; ++mirror) {
              if (cut >= drawnW) continue;
              const int32_t srcW = 3, drawnH = 5, cutTop = cut / 2;
              const int32_t visW = drawnW - cut, visRows = drawnH - cutTop;
              const intptr_t stride = 4;
              Arena src(static_cast<size_t>(stride * srcH), 8, rng);
              const intptr_t dstStride = drawnW + 8;
              Arena dst(static_cast<size_t>(dstStride * drawnH), 8, rng);
              GKScaledTurnedBlit a;
              // Cut columns skip source rows: a cut of 2 with 17 rows drawn 5 wide gives 34 / 5 =
              // 6 rows. The top cut needs no term here, as one row of 3 columns drawn over 5 is 3
              // / 5 = 0 whole columns.
              a.src = src.At(static_cast<int64_t>(cut) * srcH / drawnW * stride);
              a.stride = stride;
              a.srcWidth = srcW;
              a.srcHeight = srcH;
              a.dst = dst.At(mirror ? visW - 1 : 0);
              a.dstStep = mirror ? dstStride + visW : dstStride - visW;
              a.visibleRows = visRows;
              a.visibleWidth = visW;
              a.drawnHeight = drawnH;
              a.drawnWidth = drawnW;
              a.cutTop = cutTop;
              a.cutLeft = cut;
              a.mirror = mirror;
              a.parity = static_cast<uint32_t>(drawnW) & 1;
              // The p pair steps along a drawn row through the source rows; the r pair steps from
              // drawn row to drawn row through the source columns.
              const uint64_t qp = srcH / drawnW, fp = (static_cast<uint64_t>(srcH % drawnW) << 32) / drawnW;
              const uint64_t qr = srcW / drawnH, fr = (static_cast<uint64_t>(srcW % drawnH) << 32) / drawnH;
              // With the top row cut the r fraction starts at 0.6, so the four visible rows read
              // source columns 0, 1, 1 and 2.
              const uint64_t ap0 = (cut * fp) & 0xFFFFFFFF, ar0 = (cutTop * fr) & 0xFFFFFFFF;
              Arena expected = dst;
              const TableInfo t{"8-to-8 scaled turned", Kind::Scaled8, 1, 1, false, true, false};
              for (int32_t j = 0; j < visRows; ++j)
                for (int32_t k = 0; k < visW; ++k) {
                  const int64_t right = j * qr + ((ar0 + j * fr) >> 32);
                  const int64_t down = k * qp + ((ap0 + k * fp) >> 32);
                  const uint8_t* sp = a.src + down * stride + right;
                  uint8_t* dp = expected.At(0) + j * dstStride + (mirror ? visW - 1 - k : k);
                  const Value v = SourceValue(t, index, sp, nullptr);
                  *dp = static_cast<uint8_t>(Rule(index, false, *dp, v.v, v.zero, k, j, a.parity));
                }
              GKBlit8To8ScaledTurned[index](a);
              ASSERT_EQ(dst.bytes, expected.bytes) << "index " << index << " drawn width " << drawnW << " source "
                                                   << srcH << " cut " << cut << " mirror " << mirror;
            }
  }
}

TEST_F(BlitTest, FillTablesMatchTheReference) {
  for (bool shuffled : {false, true}) {
    SetIndexRemap(shuffled);
    for (int bytes : {1, 2})
      for (uint32_t index = 0; index < 32; ++index)
        for (int32_t width = 1; width <= 17; ++width)
          for (int32_t rows : {1, 3})
            for (uint32_t color : {0u, 7u, 0x7C1Fu, 100u})
              for (int align = 0; align < 4; ++align) {
                const intptr_t stride = width * bytes + 8;
                Arena dst(static_cast<size_t>(stride * rows), 8, rng);
                // A one-byte fill takes the low byte of the colour, so 0x7C1F becomes 0x1F. The
                // skip is the usual 8 spare bytes.
                GKFillBlit a{dst.At(align), stride - width * bytes, width, rows,
                             bytes == 1 ? (color & 0xFF) : color, static_cast<uint32_t>(align + width) & 1};
                Arena expected = dst;
                uint32_t v = a.color;
                // The colour is remapped once, and for one-byte fills alone. Under the shuffle 7
                // and 100 become 0 while 0 becomes 11, so zero and non-zero fills trade places.
                if (bytes == 1 && (index & GK_KERNEL_R)) v = GKIndexRemapTable[v];
                for (int32_t j = 0; j < rows; ++j)
                  for (int32_t k = 0; k < width; ++k) {
                    uint8_t* dp = expected.At(align) + j * stride + k * bytes;
                    // Transparent has no effect on fills.
                    Store(dp, bytes, Rule(index & ~GK_KERNEL_T, false, Load(dp, bytes), v, false, k, j, a.parity));
                  }
                (bytes == 1 ? GKFill8 : GKFill16)[index](a);
                ASSERT_EQ(dst.bytes, expected.bytes)
                    << bytes << "-byte fill index " << index << " width " << width << " colour " << color;
              }
  }
}

// ---- The Part's worked cases, on small fixtures ------------------------------------

TEST_F(BlitTest, CheckerPhaseDiffersByTable) {
  // A translucent draw at (10, 10): parity 0. 16-to-16 and scaled 8-to-16
  // write where X + Y is odd, plain 8-to-16 where it is even.
  uint16_t src16[4] = {1, 2, 3, 4};
  uint16_t dst[4] = {};
  GKBlit16To16[GK_KERNEL_L](GKPlainBlit{reinterpret_cast<uint8_t*>(dst), reinterpret_cast<uint8_t*>(src16), 4, 1, 0, 0,
                                        0, nullptr, 0});
  EXPECT_EQ(std::vector<uint16_t>(dst, dst + 4), (std::vector<uint16_t>{0, 2, 0, 4}));
  uint8_t src8[4] = {1, 2, 3, 4};
  uint16_t remap[GK_REMAP_SIZE] = {};
  // Ten times the index, so the expected values show which source pixel was read: 30 can only come
  // from index 3.
  for (int i = 0; i < 256; ++i) remap[i] = static_cast<uint16_t>(i * 10);
  std::memset(dst, 0, sizeof dst);
  GKBlit8To16[GK_KERNEL_L](GKPlainBlit{reinterpret_cast<uint8_t*>(dst), src8, 4, 1, 0, 0, 0, remap, 0});
  EXPECT_EQ(std::vector<uint16_t>(dst, dst + 4), (std::vector<uint16_t>{10, 0, 30, 0}));
  std::memset(dst, 0, sizeof dst);
  GKScaledBlit s;
  s.src = src8;
  s.srcRowStep = 4;
  // Equal sizes give a step of exactly one pixel, so the difference from the plain table comes
  // from the checker phase and not from sampling. The parity is left to the struct's initial
  // value, and the expected columns 1 and 3 need it to be 0.
  s.srcWidth = s.dstWidth = 4;
  s.srcHeight = s.dstHeight = 1;
  s.dst = reinterpret_cast<uint8_t*>(dst);
  s.visibleWidth = 4;
  s.visibleRows = 1;
  s.remap = remap;
  GKBlit8To16Scaled[GK_KERNEL_L](s);
  EXPECT_EQ(std::vector<uint16_t>(dst, dst + 4), (std::vector<uint16_t>{0, 20, 0, 40}));
}

TEST_F(BlitTest, TransparencyTestsIndexOrColour) {
  uint16_t remap[GK_REMAP_SIZE] = {};
  remap[0] = 0x1234;  // index 0 has a colour
  remap[1] = 0;       // a non-zero index whose colour is 0
  remap[2] = 0x0222;
  uint8_t src[3] = {0, 1, 2};
  // Each run starts from a fresh 0x7777 row, so a skipped pixel can be told from one written with
  // colour 0.
  auto run = [&](uint32_t index, uint32_t parity) {
    uint16_t dst[3] = {0x7777, 0x7777, 0x7777};
    GKBlit8To16[index](GKPlainBlit{reinterpret_cast<uint8_t*>(dst), src, 3, 1, 0, 0, 0, remap, parity});
    return std::vector<uint16_t>(dst, dst + 3);
  };
  // Transparent alone skips index 0 despite its colour and writes the colour 0 of index 1.
  EXPECT_EQ(run(GK_KERNEL_T, 0), (std::vector<uint16_t>{0x7777, 0, 0x0222}));
  // With R the colour is tested, so the outcome for the first two pixels swaps. The index remap
  // table has to be the identity here, as this test does not set it.
  EXPECT_EQ(run(GK_KERNEL_T | GK_KERNEL_R, 0), (std::vector<uint16_t>{0x1234, 0x7777, 0x0222}));
  // The checker at parity 0 writes columns 0 and 2. Column 0 shows that the colour is tested,
  // since its index of 0 would otherwise have kept it at 0x7777.
  EXPECT_EQ(run(GK_KERNEL_T | GK_KERNEL_L, 0), (std::vector<uint16_t>{0x1234, 0x7777, 0x0222}));
}

TEST_F(BlitTest, ModesOnSmallFixtures) {
  uint16_t src[3] = {0, 5, 6};
  // The destination is taken by value and returned, so each run starts from the pixels in its own
  // call.
  auto run16 = [&](uint32_t index, std::vector<uint16_t> dst) {
    GKBlit16To16[index](GKPlainBlit{reinterpret_cast<uint8_t*>(dst.data()), reinterpret_cast<uint8_t*>(src), 3, 1, 0, 0,
                                    0, nullptr, 0});
    return dst;
  };
  // XOR with ZBuffering behaves as ZBuffering.
  EXPECT_EQ(run16(GK_KERNEL_X | GK_KERNEL_Z, {0, 0, 9}), (std::vector<uint16_t>{0, 5, 9}));
  EXPECT_EQ(run16(GK_KERNEL_X, {3, 3, 3}), (std::vector<uint16_t>{3, 6, 5}));
  // Behind over no zero pixels changes nothing.
  EXPECT_EQ(run16(GK_KERNEL_Z, {1, 2, 3}), (std::vector<uint16_t>{1, 2, 3}));
  // Remapped on 16-bit pixels is a plain copy.
  EXPECT_EQ(run16(GK_KERNEL_R, {1, 2, 3}), (std::vector<uint16_t>{0, 5, 6}));
  // A fill with colour 0 in XOR mode changes nothing; behind neither.
  std::vector<uint16_t> d{1, 0, 3};
  GKFill16[GK_KERNEL_X](GKFillBlit{reinterpret_cast<uint8_t*>(d.data()), 0, 3, 1, 0, 0});
  // Behind would write only to the middle pixel, which is 0, but a value of 0 is refused, so it
  // stays 0 as well.
  GKFill16[GK_KERNEL_Z](GKFillBlit{reinterpret_cast<uint8_t*>(d.data()), 0, 3, 1, 0, 0});
  EXPECT_EQ(d, (std::vector<uint16_t>{1, 0, 3}));
}

TEST_F(BlitTest, MirroredNarrowEightBitCopies) {
  for (int32_t width = 1; width <= 3; ++width) {
    uint8_t src[3 * 4], dst[3 * 4] = {};
    for (int i = 0; i < 12; ++i) src[i] = static_cast<uint8_t>(i + 1);
    // Reading starts at the row's last pixel and goes back by width, so the skip of 4 + width
    // makes a net step of one 4-byte row. For width 3 the first row comes out as 3, 2, 1.
    GKBlit8To8[0](GKPlainBlit{dst, src + width - 1, width, 3, 4 + width, 4 - width, 1, nullptr, 0});
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < width; ++c) EXPECT_EQ(dst[r * 4 + c], src[r * 4 + width - 1 - c]) << width;
  }
}

TEST_F(BlitTest, ScaledSamplingWithAndWithoutACut) {
  uint8_t src[3] = {0, 1, 2}, dst[10] = {};
  GKScaledBlit a;
  a.src = src;
  a.srcRowStep = 4;
  a.srcWidth = 3;
  a.srcHeight = 1;
  a.dst = dst;
  a.visibleWidth = 10;
  a.visibleRows = 1;
  a.dstWidth = 10;
  a.dstHeight = 1;
  // The step is 3 / 10: columns 0 to 3 reach at most 0.9 and read pixel 0, columns 4 to 6 reach
  // 1.2 to 1.8, and columns 7 to 9 reach 2.1 to 2.7.
  GKBlit8To8Scaled[0](a);
  EXPECT_EQ(std::vector<uint8_t>(dst, dst + 10), (std::vector<uint8_t>{0, 0, 0, 0, 1, 1, 1, 2, 2, 2}));
  // Three columns cut: the accumulator starts at 3 x fx, the source at 3 x 3 / 10 = 0.
  std::memset(dst, 0xEE, sizeof dst);
  // dstWidth stays 10, because the step comes from the full drawn width and not the visible part.
  // The first visible column starts at 0.9 and the next is at 1.2, so pixel 0 appears once.
  a.visibleWidth = 7;
  a.cutLeft = 3;
  GKBlit8To8Scaled[0](a);
  // (An accumulator started at 0 would give 0, 0, 0, 1, 1, 1, 2.)
  EXPECT_EQ(std::vector<uint8_t>(dst, dst + 7), (std::vector<uint8_t>{0, 1, 1, 1, 2, 2, 2}));
}

}  // namespace
