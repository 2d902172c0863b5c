/*
 * Checks the builders that turn a line or an ellipse box into a linked list of horizontal spans,
 * and the fill routines that paint such a list into memory. Builder tests write into a Spans array
 * and read the list back along its next pointers, as text through Describe or as plain columns
 * through Columns. Poisoned records let a test tell an untouched array from a written one. Fill
 * tests paint into a Canvas, whose guard rows reveal writes above or below the pixel area.
 */
#include "engine/graphics/span.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int32_t kCapacity = 4096;

// A span list as text, "row:first-last" per span, rows counted from the
// list's first row; hidden spans marked with 'h'.
std::string Describe(const GKSpan* spans) {
  std::string out;
  int32_t row = 0;
  for (const GKSpan* s = spans; s; s = s->next) {
    // The row count goes up before the span is printed, so a list whose first span carries the
    // flag starts at row 1 and not at row 0.
    if (s->flags & GK_SPAN_NEW_ROW) ++row;
    if (!out.empty()) out += ' ';
    out += std::to_string(row) + ':' + std::to_string(s->column);
    // The offset leads to the last column, so a span is one pixel wider than it: column 3 with
    // offset 3 prints as 3-6, four pixels. Offset 0 is a single pixel.
    if (s->lastOffset != 0) out += '-' + std::to_string(s->column + s->lastOffset);
    if (s->flags & GK_SPAN_HIDDEN) out += 'h';
  }
  return out;
}

struct Spans {
  std::vector<GKSpan> records = std::vector<GKSpan>(kCapacity);
  GKSpan* data() { return records.data(); }
  // Sentinels show records the builder did not write.
  void Poison() {
    for (GKSpan& s : records) {
      s.flags = 0xDEAD;
      s.column = INT32_MIN;
      s.lastOffset = INT32_MIN;
      s.next = nullptr;
    }
  }
};

struct LineCase {
  GKPoint a, b;
  const char* spans;
};

TEST(LineSpans, WorkedExamples) {
  const LineCase cases[] = {
      {{0, 0}, {10, 3}, "0:0-2 1:3-5 2:6-7 3:8-10"},
      {{10, 0}, {0, 3}, "0:8-10 1:5-7 2:3-4 3:0-2"},
      {{0, 0}, {3, 10}, "0:0 1:0 2:0 3:1 4:1 5:2 6:2 7:2 8:3 9:3 10:3"},
      {{0, 5}, {10, 0}, "0:9-10 1:7-8 2:5-6 3:4 4:2-3 5:0-1"},
      {{7, 4}, {7, 4}, "0:7"},
      {{3, 9}, {-2, 9}, "0:-2-3"},
      {{5, 0}, {5, 3}, "0:5 1:5 2:5 3:5"},
  };
  for (const LineCase& c : cases) {
    Spans s;
    // End rows are included: from y 5 to y 0 gives 6. Row 0 of the text is the smaller y whichever
    // end comes first, so {0, 5} to {10, 0} starts with columns 9-10.
    const int32_t rows = std::abs(c.b.y - c.a.y) + 1;
    EXPECT_EQ(GKBuildLineSpans(s.data(), kCapacity, c.a, c.b), rows);
    EXPECT_EQ(Describe(s.data()), c.spans) << c.a.x << ',' << c.a.y << " - " << c.b.x << ',' << c.b.y;
  }
}

// Per row the columns of a line's spans, rows from the upper end point.
std::vector<std::vector<int32_t>> Columns(const GKSpan* spans) {
  std::vector<std::vector<int32_t>> rows;
  for (const GKSpan* s = spans; s; s = s->next) {
    // The first span opens a row with or without the flag, so a leading flag adds no empty row
    // here, unlike the count in Describe.
    if (rows.empty() || (s->flags & GK_SPAN_NEW_ROW)) rows.emplace_back();
    for (int32_t i = 0; i <= s->lastOffset; ++i) rows.back().push_back(s->column + i);
  }
  return rows;
}

TEST(LineSpans, CoverEveryColumnOnceAndMirror) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> coord(-300, 300);
  for (int i = 0; i < 3000; ++i) {
    const GKPoint a(coord(rng), coord(rng)), b(coord(rng), coord(rng));
    Spans s;
    const int32_t n = GKBuildLineSpans(s.data(), kCapacity, a, b);
    ASSERT_EQ(n, std::abs(b.y - a.y) + 1);
    const auto rows = Columns(s.data());
    ASSERT_EQ(static_cast<int32_t>(rows.size()), n);
    // For a horizontal line the first point counts as the upper one, so the walk below runs from a
    // to b even when b lies to the left.
    const GKPoint& top = a.y <= b.y ? a : b;
    const GKPoint& bottom = a.y <= b.y ? b : a;
    const int32_t dx = std::abs(b.x - a.x);
    // With at least as many columns as rows, the rows share the columns out without overlap: 11
    // columns over 4 rows can go 3, 3, 2, 3. A steeper line has fewer columns than rows, so
    // columns repeat and each row holds one pixel.
    if (dx + 1 >= n) {
      // Each column from x0 to x1 exactly once, in order from the upper end.
      std::vector<int32_t> all;
      const int32_t step = bottom.x >= top.x ? 1 : -1;
      for (const auto& r : rows) {
        ASSERT_FALSE(r.empty());
        // Rows are written left to right; walk them in the line's direction.
        if (step > 0)
          all.insert(all.end(), r.begin(), r.end());
        else
          all.insert(all.end(), r.rbegin(), r.rend());
      }
      ASSERT_EQ(static_cast<int32_t>(all.size()), dx + 1);
      for (int32_t k = 0; k <= dx; ++k) ASSERT_EQ(all[k], top.x + k * step);
    } else {
      for (const auto& r : rows) ASSERT_EQ(r.size(), 1u);
      EXPECT_EQ(rows.front()[0], top.x);
      EXPECT_EQ(rows.back()[0], bottom.x);
    }
    // The mirror image under x -> -x.
    Spans m;
    GKBuildLineSpans(m.data(), kCapacity, GKPoint(-a.x, a.y), GKPoint(-b.x, b.y));
    const auto mirrored = Columns(m.data());
    ASSERT_EQ(mirrored.size(), rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
      std::vector<int32_t> back;
      // Negating reverses the order within a row: columns 3, 4, 5 become -5, -4, -3. Reading from
      // the right keeps the expected columns ascending.
      for (auto it = rows[r].rbegin(); it != rows[r].rend(); ++it) back.push_back(-*it);
      ASSERT_EQ(mirrored[r], back) << a.x << ',' << a.y << " - " << b.x << ',' << b.y << " row " << r;
    }
  }
}

TEST(LineSpans, TallerThanTheCapacityBuildsNothing) {
  Spans s;
  s.Poison();
  // Rows 0 to 2048 are 2049, one more than fits. The sentinel is looked at before the next call,
  // which fits exactly and overwrites it.
  EXPECT_EQ(GKBuildLineSpans(s.data(), 2048, GKPoint(0, 0), GKPoint(5, 2048)), 0);
  EXPECT_EQ(s.records[0].column, INT32_MIN);
  EXPECT_EQ(GKBuildLineSpans(s.data(), 2048, GKPoint(0, 0), GKPoint(5, 2047)), 2048);
  EXPECT_EQ(GKBuildLineSpans(nullptr, 2048, GKPoint(0, 0), GKPoint(5, 5)), 0);
}

TEST(EllipseSpans, WorkedExampleBox) {
  Spans s;
  // The builders take the last two values as the last column and row, not as a size, so this box
  // is 10 wide and 6 high.
  const GKRect box(0, 0, 9, 5);
  EXPECT_EQ(GKBuildFilledEllipseSpans(s.data(), kCapacity, box), 6);
  EXPECT_EQ(Describe(s.data()), "0:3-6 1:1-8 2:0-9 3:0-9 4:1-8 5:3-6");
  // The outline takes two records per row, a left and a right piece, hence 12 for 6 rows. In rows
  // 2 and 3 each piece is a single pixel.
  EXPECT_EQ(GKBuildEllipseOutlineSpans(s.data(), kCapacity, box), 12);
  EXPECT_EQ(Describe(s.data()), "0:3-4 0:5-6 1:1-2 1:7-8 2:0 2:9 3:0 3:9 4:1-2 4:7-8 5:3-4 5:5-6");
}

TEST(EllipseSpans, OutlineTwoRowsTallLiesOneRowLow) {
  // Rows written from the top and the bottom meet: the first left piece ends
  // up starting a new row.
  Spans s;
  ASSERT_EQ(GKBuildEllipseOutlineSpans(s.data(), kCapacity, GKRect(0, 0, 9, 1)), 4);
  EXPECT_EQ(s.records[0].flags, GK_SPAN_NEW_ROW);
  EXPECT_EQ(Describe(s.data()), "1:1 1:8 2:1 2:8");
}

TEST(EllipseSpans, EveryRowWrittenSymmetricAndInOrder) {
  for (int32_t W = 1; W <= 70; ++W) {
    for (int32_t H = 1; H <= 70; ++H) {
      if (W > 256 * H) continue;
      const GKRect box(-3, 4, -3 + W - 1, 4 + H - 1);
      Spans f;
      f.Poison();
      ASSERT_EQ(GKBuildFilledEllipseSpans(f.data(), kCapacity, box), H);
      for (int32_t r = 0; r < H; ++r) {
        const GKSpan& span = f.records[r];
        ASSERT_NE(span.column, INT32_MIN) << W << 'x' << H << " row " << r;
        ASSERT_EQ(span.flags, r ? GK_SPAN_NEW_ROW : 0u);
        ASSERT_EQ(span.next, r + 1 < H ? &f.records[r + 1] : nullptr);
        // Top and bottom halves mirror each other.
        const GKSpan& other = f.records[H - 1 - r];
        ASSERT_EQ(span.column, other.column);
        ASSERT_EQ(span.lastOffset, other.lastOffset);
        // Boxes of even sides (the drawing operations make no others) are
        // symmetric about their middle column.
        if (W % 2 == 0 && H % 2 == 0 && span.lastOffset >= 0) {
          // First and last column add up to the same sum in each row. With x -3 and W 10 the box
          // covers -3 to 6, sum 3, and a span from 0 to 3 gives 3 as well.
          ASSERT_EQ(span.column + span.column + span.lastOffset, 2 * box.x + W - 1) << W << 'x' << H << " row " << r;
        }
      }
      Spans o;
      o.Poison();
      ASSERT_EQ(GKBuildEllipseOutlineSpans(o.data(), kCapacity, box), 2 * H);
      for (int32_t i = 0; i < 2 * H; ++i) {
        ASSERT_NE(o.records[i].column, INT32_MIN) << W << 'x' << H << " record " << i;
        ASSERT_NE(o.records[i].lastOffset, INT32_MIN);
        ASSERT_NE(o.records[i].flags, 0xDEADu);
      }
      for (int32_t r = 0; r < H; ++r) {
        // Left pieces fill records 0 to H - 1 and right pieces H to 2H - 1, while the links go
        // left, right, next row: for H 3 that is 0, 3, 1, 4, 2, 5. A right piece shares its row
        // with the left one, so it has no flag.
        ASSERT_EQ(o.records[r].next, &o.records[H + r]);
        ASSERT_EQ(o.records[H + r].next, r + 1 < H ? &o.records[r + 1] : nullptr);
        ASSERT_EQ(o.records[H + r].flags, 0u);
      }
    }
  }
}

TEST(EllipseSpans, DegenerateBoxesBuildNothing) {
  struct Case {
    GKRect box;
    const char* why;
  } cases[] = {
      {GKRect(5, 0, 4, 9), "right before left"},
      {GKRect(0, 5, 9, 4), "bottom above top"},
      {GKRect(0, 0, 513, 1), "wider than 256 times the height"},
      {GKRect(INT32_MIN, 0, INT32_MAX, 5), "width beyond 32 bits"},
  };
  for (const Case& c : cases) {
    Spans s;
    s.Poison();
    EXPECT_EQ(GKBuildFilledEllipseSpans(s.data(), kCapacity, c.box), 0) << c.why;
    EXPECT_EQ(GKBuildEllipseOutlineSpans(s.data(), kCapacity, c.box), 0) << c.why;
    EXPECT_EQ(s.records[0].column, INT32_MIN) << c.why;
  }
  // The flattest box the ratio still allows.
  Spans s;
  // Columns 0 to 511 over 2 rows make 512, exactly 256 times the height.
  EXPECT_EQ(GKBuildFilledEllipseSpans(s.data(), kCapacity, GKRect(0, 0, 511, 1)), 2);
}

TEST(EllipseSpans, CapacityCountsRecords) {
  Spans s;
  s.Poison();
  // The box has 101 rows for 100 records. The outline needs two per row, so 51 rows already ask
  // for 102, and 50 rows fill the array exactly.
  EXPECT_EQ(GKBuildFilledEllipseSpans(s.data(), 100, GKRect(0, 0, 99, 100)), 0);
  EXPECT_EQ(GKBuildEllipseOutlineSpans(s.data(), 100, GKRect(0, 0, 99, 50)), 0);
  EXPECT_EQ(s.records[0].column, INT32_MIN);
  EXPECT_EQ(GKBuildFilledEllipseSpans(s.data(), 100, GKRect(0, 0, 99, 99)), 100);
  EXPECT_EQ(GKBuildEllipseOutlineSpans(s.data(), 100, GKRect(0, 0, 99, 49)), 100);
}

TEST(EllipseSpans, LargeCircleKeepsItsShape) {
  // Its walk passes 32 bits: every row still widens towards the middle, the
  // middle rows span the box and all stay within it.
  for (int32_t size : {600, 1200, 2000}) {
    Spans s;
    ASSERT_EQ(GKBuildFilledEllipseSpans(s.data(), kCapacity, GKRect(0, 0, size - 1, size - 1)), size);
    int32_t previousWidth = 0;
    for (int32_t r = 0; r < size / 2; ++r) {
      const GKSpan& span = s.records[r];
      ASSERT_GE(span.column, 0) << size << " row " << r;
      ASSERT_LE(span.column + span.lastOffset, size - 1) << size << " row " << r;
      ASSERT_GE(span.lastOffset + 1, previousWidth) << size << " row " << r;
      previousWidth = span.lastOffset + 1;
    }
    EXPECT_EQ(s.records[size / 2].column, 0);
    EXPECT_EQ(s.records[size / 2].lastOffset, size - 1);
    // Near the top a circle is narrow.
    EXPECT_LT(s.records[0].lastOffset, size / 4);
  }
}

// A pixel area with guard rows around it.
template <typename Pixel>
struct Canvas {
  static constexpr int32_t kW = 12, kH = 6, kGuard = 2;
  int32_t stride = kW * static_cast<int32_t>(sizeof(Pixel));
  // Declared after stride because its initialiser uses it. For 16-bit pixels that is 24 bytes
  // times 10 rows, two guard rows on each side of six.
  std::vector<uint8_t> bytes = std::vector<uint8_t>(static_cast<size_t>(stride) * (kH + 2 * kGuard), 0xAB);
  uint8_t* pixels() { return bytes.data() + kGuard * stride; }
  Pixel At(int32_t x, int32_t y) {
    Pixel p;
    std::memcpy(&p, pixels() + y * stride + x * static_cast<int32_t>(sizeof(Pixel)), sizeof(Pixel));
    return p;
  }
  // A pixel with a wrong colour shows as '.', just like an unpainted one. The paint value must
  // differ from the 0xAB background, or untouched pixels would count as painted.
  std::string Row(int32_t y, Pixel paint) {
    std::string out;
    for (int32_t x = 0; x < kW; ++x) out += At(x, y) == paint ? '#' : '.';
    return out;
  }
  bool GuardsIntact() {
    for (int32_t i = 0; i < kGuard * stride; ++i)
      if (bytes[i] != 0xAB || bytes[bytes.size() - 1 - i] != 0xAB) return false;
    return true;
  }
};

template <typename Pixel>
void CheckFill(void (*fill)(uint8_t*, int32_t, const GKSpan*, int32_t, uint32_t), uint32_t colour, Pixel paint) {
  Canvas<Pixel> c;
  GKSpan s[6] = {};
  // Row 1: 2..4; row 2 (hidden, still moves down); row 3: 0, plus 9..11;
  // row 3 again: a zero-length span.
  s[0] = {0, 0, 0, 2, 2, &s[1]};
  s[1] = {GK_SPAN_NEW_ROW | GK_SPAN_HIDDEN, 0, 0, 0, 11, &s[2]};
  s[2] = {GK_SPAN_NEW_ROW, 0, 0, 0, 0, &s[3]};
  s[3] = {0, 0, 0, 9, 2, &s[4]};
  s[4] = {GK_SPAN_HIDDEN, 0, 0, 5, 1, &s[5]};
  s[5] = {0, 0, 0, 7, -1, nullptr};
  // The fourth argument is the row the list starts on, so the first span lands in row 1 and the
  // two new-row flags lead to rows 2 and 3.
  fill(c.pixels(), c.stride, s, 1, colour);
  EXPECT_EQ(c.Row(0, paint), "............");
  EXPECT_EQ(c.Row(1, paint), "..###.......");
  EXPECT_EQ(c.Row(2, paint), "............");
  EXPECT_EQ(c.Row(3, paint), "#........###");
  EXPECT_EQ(c.Row(4, paint), "............");
  EXPECT_TRUE(c.GuardsIntact());
}

TEST(SpanFill, PaintsVisibleSpansInTheColoursLowBits) {
  CheckFill<uint8_t>(&GKFillSpans8, 0x12345617u, 0x17);
  CheckFill<uint16_t>(&GKFillSpans16, 0x1C6BAu, 0xC6BA);
}

TEST(SpanFill, PaintsABuiltLine) {
  Canvas<uint16_t> c;
  GKSpan s[8];
  ASSERT_EQ(GKBuildLineSpans(s, 8, GKPoint(0, 0), GKPoint(10, 3)), 4);
  // The line was built from y 0 but is painted from row 1, because the fill alone is told where
  // the list starts.
  GKFillSpans16(c.pixels(), c.stride, s, 1, 0x7FFF);
  EXPECT_EQ(c.Row(0, 0x7FFF), "............");
  EXPECT_EQ(c.Row(1, 0x7FFF), "###.........");
  EXPECT_EQ(c.Row(2, 0x7FFF), "...###......");
  EXPECT_EQ(c.Row(3, 0x7FFF), "......##....");
  EXPECT_EQ(c.Row(4, 0x7FFF), "........###.");
  EXPECT_TRUE(c.GuardsIntact());
}

}  // namespace
