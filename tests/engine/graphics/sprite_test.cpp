/*
 * Checks how run-list sprites are blended, drawn and validated. The blend tests call the run
 * routines of a GKBlendSpanSet directly, first against worked pixels, then the fast set against
 * the one-pixel set. The drawing tests wrap an encoded record in a Sprite, draw it into a buffer
 * and read pixels back; clipping is tested against the same draw into a larger buffer. The last
 * tests hand intact and damaged records to GKCheckRunListSprite.
 */
#include "engine/graphics/sprite.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/graphics/buffer.h"
#include "engine/graphics/dirty.h"
#include "tests/support/graphics/sprite_builder.h"

namespace {

using fixture::ColorAlphaData;
using fixture::ColorData;
using fixture::MakeRunListSprite;
using fixture::SpriteRun;

constexpr uint16_t kWhite555 = 0x7FFF;

enum RunKind { kColor, kColorAlpha, kSolid, kSolidAlpha };

// One blend of one pixel through the routine of a set.
uint16_t Blend(uint32_t mode, int32_t format, RunKind kind, float t, uint16_t source555, uint8_t alpha,
               uint16_t dst, GKSpriteColor c = {}) {
  // The format has to be one the getter supports, such as 555 or 565; for 888 the colour routine
  // is null and the call below would crash.
  const GKBlendSpanSet set = GKGetBlendSpanSet(mode, format);
  const std::vector<uint8_t> colorData = ColorData({source555});
  const std::vector<uint8_t> alphaData = ColorAlphaData({source555}, {alpha});
  switch (kind) {
    case kColor:
      set.colorRun(colorData.data(), &dst, 1, t, 0);
      break;
    case kColorAlpha:
      set.colorAlphaRun(alphaData.data(), &dst, 1, t, 0);
      break;
    case kSolid:
      set.solidRun(&dst, 1, c.red, c.green, c.blue, t, 0);
      break;
    case kSolidAlpha:
      // The pixel count sits after the colour here but before it in solidRun. All of these are
      // integers, so a swapped call would still compile.
      set.solidAlphaRun(&alpha, &dst, c.red, c.green, c.blue, 1, t, 0);
      break;
  }
  return dst;
}

// Each component must stay within 0 to 31, since a larger one would spill into its neighbour.
// Grey555(15) is 15360 + 480 + 15, or 0x3DEF.
constexpr uint16_t Grey555(int v) { return static_cast<uint16_t>(v << 10 | v << 5 | v); }
constexpr uint16_t Rgb565(int r, int g, int b) { return static_cast<uint16_t>(r << 11 | g << 5 | b); }

// The kind decides which fields count: the solid kinds take their colour from color and ignore
// source, and alpha matters only to the two alpha kinds.
struct BlendCase {
  const char* what;
  uint32_t mode;
  int32_t format;
  RunKind kind;
  float t;
  uint16_t source;
  uint8_t alpha;
  uint16_t dst;
  GKSpriteColor color;
  uint16_t expected;
};

TEST(BlendSpans, WorkedResults) {
  const GKSpriteColor white{255, 255, 255};
  // Source pixels are 5-5-5 even for a 565 target. Green 31 is doubled to 62, so white arrives as
  // 0xFFDF, while a solid white of 255s reaches 0xFFFF. Half of 31 gives 15, whether white goes
  // over black or black over white. With both mode bits set, additive decides.
  const BlendCase cases[] = {
      {"half white over black", 0, 555, kColor, 0.5f, kWhite555, 0, 0, {}, Grey555(15)},
      {"half black over white rounds down", 0, 555, kColor, 0.5f, 0, 0, kWhite555, {}, Grey555(15)},
      {"full colour run writes the source", 0, 555, kColor, 1.0f, 0x1234, 0, kWhite555, {}, 0x1234},
      {"full colour run on 565 doubles green", 0, 565, kColor, 1.0f, kWhite555, 0, 0, {}, 0xFFDF},
      {"zero translucency keeps the destination", 0, 555, kColor, 0.0f, kWhite555, 0, 0x1234, {}, 0x1234},
      {"alpha 255 white over black gives 30", 0, 555, kColorAlpha, 1.0f, kWhite555, 255, 0, {}, Grey555(30)},
      {"alpha 255 black over white gives 0", 0, 555, kColorAlpha, 1.0f, 0, 255, kWhite555, {}, 0},
      {"alpha 0 keeps the destination", 0, 555, kColorAlpha, 1.0f, kWhite555, 0, 0x0421, {}, 0x0421},
      {"solid white on 555", 0, 555, kSolid, 1.0f, 0, 0, 0, white, 0x7FFF},
      {"solid white on 565", 0, 565, kSolid, 1.0f, 0, 0, 0, white, 0xFFFF},
      {"solid half white on 565", 0, 565, kSolid, 0.5f, 0, 0, 0, white, Rgb565(15, 31, 15)},
      {"solid black shadow at alpha 128", 0, 555, kSolidAlpha, 1.0f, 0, 128, kWhite555, {}, Grey555(15)},
      {"additive limits at max", GK_ADDITIVE, 555, kColor, 1.0f, Grey555(31), 0, Grey555(31), {}, Grey555(31)},
      // 0xE666 is a hair under 0.9: 10 x 0xE666 >> 16 is 8, not 9.
      {"additive 10 over 0", GK_ADDITIVE, 555, kColor, 1.0f, Grey555(10), 0, 0, {}, Grey555(8)},
      {"additive 11 over 0", GK_ADDITIVE, 555, kColor, 1.0f, Grey555(11), 0, 0, {}, Grey555(9)},
      {"additive half 31 over 0", GK_ADDITIVE, 555, kColor, 0.5f, Grey555(31), 0, 0, {}, Grey555(13)},
      {"additive solid alpha 128 of white", GK_ADDITIVE, 555, kSolidAlpha, 1.0f, 0, 128, 0, white, Grey555(14)},
      {"additive wins over lighten", GK_ADDITIVE | GK_LIGHTEN, 555, kColor, 1.0f, Grey555(11), 0, 0, {}, Grey555(9)},
      {"lighten black source goes halfway to white", GK_LIGHTEN, 555, kColor, 1.0f, 0, 0, 0, {}, Grey555(15)},
      {"lighten on 565 green in 6 bits", GK_LIGHTEN, 565, kColor, 1.0f, 0, 0, 0, {}, Rgb565(15, 31, 15)},
      {"lighten alpha 255 white over black", GK_LIGHTEN, 555, kColorAlpha, 1.0f, kWhite555, 255, 0, {}, Grey555(31)},
      {"lighten solid black at half over black", GK_LIGHTEN, 555, kSolid, 0.5f, 0, 0, 0, {}, Grey555(7)},
  };
  for (const BlendCase& c : cases)
    EXPECT_EQ(Blend(c.mode, c.format, c.kind, c.t, c.source, c.alpha, c.dst, c.color), c.expected) << c.what;
}

// The vector routines against the one-pixel routines as first written: every
// mode, format and run kind, runs of 0 to 40 pixels either way, translucencies
// 0, 1, in between and outside 0..1, random colours, alphas and destinations.
TEST(BlendSpans, VectorRoutinesGiveThePixelRoutinesResults) {
  std::mt19937 rng(17);
  const float ts[] = {1.0f, 0.0f, 0.5f, 0.999999f, 0.25f, 1.5f, -0.5f, 0.7f};
  for (uint32_t mode : {0u, GK_ADDITIVE, GK_LIGHTEN})
    for (int32_t format : {GK_FORMAT_555, GK_FORMAT_565}) {
      const GKBlendSpanSet fast = GKGetBlendSpanSet(mode, format), plain = GKGetPixelBlendSpanSet(mode, format);
      for (int round = 0; round < 400; ++round) {
        const int32_t count = static_cast<int32_t>(rng() % 41);
        const int32_t mirror = static_cast<int32_t>(rng() % 2);
        // One round in three takes a random thousandth from 0 to 1, the others a value from the
        // list.
        const float t = round % 3 ? ts[rng() % 8] : static_cast<float>(rng() % 1001) / 1000.0f;
        const int32_t red = static_cast<int32_t>(rng() % 256), green = static_cast<int32_t>(rng() % 256),
                      blue = static_cast<int32_t>(rng() % 256);
        // Colour runs read two bytes per pixel and colour-alpha runs three, so the arrays hold 41
        // pixels of each, one more than the longest run.
        std::vector<uint8_t> colours(2 * 41), records(3 * 41), alphas(41);
        for (auto* v : {&colours, &records, &alphas})
          for (uint8_t& b : *v) b = static_cast<uint8_t>(rng());
        // There are 48 pixels of margin on each side of 41. A run of 40 covers 48 to 87 going
        // right, or 88 down to 49 when mirrored, so both margins stay outside it.
        std::vector<uint16_t> start(48 + 41 + 48);
        for (uint16_t& px : start) px = static_cast<uint16_t>(rng());
        const size_t at = mirror ? 48 + 40 : 48;  // a mirrored run goes left from here
        for (RunKind kind : {kColor, kColorAlpha, kSolid, kSolidAlpha}) {
          // Both sets start from equal pixels because blending reads the destination. Comparing
          // the whole buffers also catches writes outside the run.
          std::vector<uint16_t> want = start, got = start;
          auto run = [&](const GKBlendSpanSet& set, uint16_t* dst) {
            switch (kind) {
              case kColor: set.colorRun(colours.data(), dst, count, t, mirror); break;
              case kColorAlpha: set.colorAlphaRun(records.data(), dst, count, t, mirror); break;
              case kSolid: set.solidRun(dst, count, red, green, blue, t, mirror); break;
              case kSolidAlpha: set.solidAlphaRun(alphas.data(), dst, red, green, blue, count, t, mirror); break;
            }
          };
          run(plain, want.data() + at);
          run(fast, got.data() + at);
          ASSERT_EQ(got, want) << "mode " << mode << " format " << format << " kind " << kind << " t " << t
                               << " count " << count << " mirror " << mirror;
        }
      }
    }
}

TEST(BlendSpans, MirrorWritesLeftwardsAndSelectionKeepsSlotsForOtherFormats) {
  uint16_t row[4] = {0, 0, 0, 0};
  const std::vector<uint8_t> data = ColorData({1, 2, 3});
  // The pointer names the first pixel written, here index 2, and the run goes on to 1 and 0. Index
  // 3 shows that nothing was written to the right.
  GKGetBlendSpanSet(0, 555).colorRun(data.data(), &row[2], 3, 1.0f, 1);
  EXPECT_EQ(row[0], 3);
  EXPECT_EQ(row[1], 2);
  EXPECT_EQ(row[2], 1);
  EXPECT_EQ(row[3], 0);

  SelectBlendSpans(GK_LIGHTEN, 565);
  const GKBlendSpanSet chosen = GKBlendSpans;
  // A format of 0 leaves the global selection alone, even though the mode asked for differs. The
  // getter instead answers an unsupported format with a null routine.
  SelectBlendSpans(0, 0);
  EXPECT_EQ(GKBlendSpans.colorRun, chosen.colorRun);
  EXPECT_EQ(GKBlendSpans.colorRun, GKGetBlendSpanSet(GK_LIGHTEN, 565).colorRun);
  EXPECT_EQ(GKGetBlendSpanSet(0, 888).colorRun, nullptr);
}

// ---- Drawing ---------------------------------------------------------------

struct Sprite {
  std::vector<uint8_t> record;
  GKBitmap bitmap;
  explicit Sprite(std::vector<uint8_t> r) : record(std::move(r)) {
    GKRunListSprite h;
    GKRunListSprite::ReadHeader(record.data(), record.size(), h);
    bitmap.width = static_cast<int16_t>(h.width);
    bitmap.height = static_cast<int16_t>(h.height);
    bitmap.bytesPerPixel = 2;
    bitmap.bits = record.data();
    // Only the low two bits of the kind are passed on, so 3 stays 3 but 4 would turn into 0.
    bitmap.flags = static_cast<uint16_t>(h.kind & 3);
  }
};

class SpriteDraw : public ::testing::Test {
 protected:
  // Runs after the test body, whose buffers are locals and already gone by then.
  void TearDown() override { GKResetCurrentBuffer(); }

  static void FillBackground(GKBuffer& b, uint16_t value) {
    // Goes through PixelAddress for each pixel, so no row stride is assumed. This helper and At
    // use 16-bit access and need a 16-bit buffer.
    for (int32_t y = 0; y < b.GetHeight(); ++y)
      for (int32_t x = 0; x < b.GetWidth(); ++x) *reinterpret_cast<uint16_t*>(b.PixelAddress(x, y)) = value;
  }
  static uint16_t At(GKBuffer& b, int32_t x, int32_t y) { return *reinterpret_cast<uint16_t*>(b.PixelAddress(x, y)); }
};

TEST_F(SpriteDraw, PlacementUnderEachMirror) {
  // 4 x 3 sprite: one opaque pixel of colour 7 at row 0, column 0, one of
  // colour 9 at row 2, columns 1..2.
  Sprite s(MakeRunListSprite(4, 3, GK_SPRITE_KIND_COLOR, {{0, 0, 0, ColorData({7})}, {2, 1, 2, ColorData({9, 10})}},
                             {}));
  // The sprite turns within its own 4 x 3 box at (10, 20). Mirrored in x, column c lands at 13 -
  // c, so colour 7 goes to 13 and 9 to 12; mirrored in y, row r lands at 22 - r.
  struct Case {
    uint32_t flags;
    GKPoint seven, nine, ten;
  } cases[] = {
      {0, {10, 20}, {11, 22}, {12, 22}},
      {GK_DRAW_MIRROR_X, {13, 20}, {12, 22}, {11, 22}},
      {GK_DRAW_MIRROR_Y, {10, 22}, {11, 20}, {12, 20}},
      {GK_DRAW_MIRROR_X | GK_DRAW_MIRROR_Y, {13, 22}, {12, 20}, {11, 20}},
  };
  for (const Case& c : cases) {
    GKBuffer b(32, 32, 16, true);
    FillBackground(b, 0);
    b.DrawRunListSprite(&s.bitmap, 10, 20, 1.0f, c.flags);
    EXPECT_EQ(At(b, c.seven.x, c.seven.y), 7) << c.flags;
    EXPECT_EQ(At(b, c.nine.x, c.nine.y), 9) << c.flags;
    EXPECT_EQ(At(b, c.ten.x, c.ten.y), 10) << c.flags;
    // Counting catches extra pixels that the three spot checks would miss.
    int painted = 0;
    for (int32_t y = 0; y < 32; ++y)
      for (int32_t x = 0; x < 32; ++x) painted += At(b, x, y) != 0;
    EXPECT_EQ(painted, 3) << c.flags;
  }
}

// A random sprite with opaque and alpha pixels and holes.
std::vector<uint8_t> RandomSprite(std::mt19937& rng, int32_t w, int32_t h, int32_t kind) {
  std::vector<fixture::SpritePixel> px(static_cast<size_t>(w) * h);
  std::uniform_int_distribution<int> pick(0, 3), colour(0, 0x7FFF), alpha(1, 254);
  for (auto& p : px) {
    const int k = pick(rng);
    // On average a quarter of the pixels are holes, a quarter partly transparent and half opaque.
    // The random range leaves out 0 and 255 so that the three groups stay apart.
    p.alpha = k == 0 ? 0 : k == 1 ? static_cast<uint8_t>(alpha(rng)) : 255;
    p.color = static_cast<uint16_t>(colour(rng));
  }
  return fixture::EncodeRunListSprite(w, h, kind, px);
}

TEST_F(SpriteDraw, ClippedDrawIsTheUnclippedDrawCutToTheClip) {
  std::mt19937 rng(11);
  // Positions and sizes let sprites hang over each edge of the 32 x 32 buffer, from column -12 up
  // to column 46, or miss the clip entirely.
  std::uniform_int_distribution<int> pos(-12, 30), size(1, 17), clipPos(0, 31), flagsOf(0, 3);
  for (int i = 0; i < 600; ++i) {
    const int32_t kind = i % 2 ? GK_SPRITE_KIND_COLOR : GK_SPRITE_KIND_SHADOW;
    Sprite s(RandomSprite(rng, size(rng), size(rng), kind));
    const int32_t x = pos(rng), y = pos(rng);
    const uint32_t flags = static_cast<uint32_t>(flagsOf(rng));
    // Format, translucency and mode change with periods 3, 4 and 5, so each combination of the
    // three comes round within 60 cases.
    const int32_t format = i % 3 ? 555 : 565;
    const uint32_t mode = i % 5 == 0 ? GK_ADDITIVE : i % 5 == 1 ? GK_LIGHTEN : 0;
    const float t = i % 4 ? 1.0f : 0.6f;

    // Reference: the same sprite drawn unclipped into a larger buffer, at an
    // offset that keeps it strictly inside.
    constexpr int32_t kPad = 20;
    // With 20 pixels of padding a sprite starts at 8 or later and ends before 67, inside the
    // 72-pixel side.
    GKBuffer ref(32 + 2 * kPad, 32 + 2 * kPad, 16, true);
    ref.SetPixelFormat(format);
    ref.SetFlags(mode);
    ref.SetSpriteColor(200, 90, 30);
    // Both buffers need the same background, since blended results depend on what lies underneath.
    FillBackground(ref, 0x2345);
    ref.DrawRunListSprite(&s.bitmap, x + kPad, y + kPad, t, flags);

    GKBuffer b(32, 32, 16, true);
    b.SetPixelFormat(format);
    b.SetFlags(mode);
    b.SetSpriteColor(200, 90, 30);
    FillBackground(b, 0x2345);
    const int32_t cl = clipPos(rng), ct = clipPos(rng);
    // These are sizes, drawn from 1 up to what is left: a clip starting at 31 gets width 1. It is
    // therefore never empty and never reaches beyond the buffer.
    GKRect clip(cl, ct, std::uniform_int_distribution<int>(1, 32 - cl)(rng),
                std::uniform_int_distribution<int>(1, 32 - ct)(rng));
    ASSERT_TRUE(b.SetClipRect(clip));
    b.DrawRunListSprite(&s.bitmap, x, y, t, flags);
    for (int32_t py = 0; py < 32; ++py) {
      for (int32_t px = 0; px < 32; ++px) {
        const bool inside = px >= clip.x && px < clip.x + clip.w && py >= clip.y && py < clip.y + clip.h;
        const uint16_t want = inside ? At(ref, px + kPad, py + kPad) : 0x2345;
        ASSERT_EQ(At(b, px, py), want) << "case " << i << " at " << px << ',' << py;
      }
    }
  }
}

TEST_F(SpriteDraw, TouchingTheClipsRightEdgeDrawsTheSame) {
  // At x + width == clip right the sprite goes through the clipped path.
  Sprite s(MakeRunListSprite(4, 1, GK_SPRITE_KIND_COLOR, {{0, 0, 3, ColorData({1, 2, 3, 4})}}, {}));
  GKBuffer b(8, 2, 16, true);
  FillBackground(b, 0);
  b.DrawRunListSprite(&s.bitmap, 4, 0, 1.0f, 0);
  for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(At(b, x, 0), x < 4 ? 0 : x - 3) << x;
  // Cleared again so that the mirrored draw is not judged by leftovers. Its columns 4 to 7 must
  // read 4, 3, 2, 1.
  FillBackground(b, 0);
  b.DrawRunListSprite(&s.bitmap, 4, 0, 1.0f, GK_DRAW_MIRROR_X);
  for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(At(b, x, 0), x < 4 ? 0 : 8 - x) << x;
}

TEST_F(SpriteDraw, ShadowUsesTheSpriteColour) {
  Sprite s(MakeRunListSprite(3, 1, GK_SPRITE_KIND_SHADOW, {{0, 0, 0, {}}}, {{0, 1, 2, {255, 0}}}));
  GKBuffer b(4, 1, 16, true);
  FillBackground(b, kWhite555);
  // A shadow record stores no colours: the opaque run has no data and the alpha run one byte per
  // pixel. Full red over white keeps red at 31, which gives 0x7C00.
  b.SetSpriteColor(255, 0, 0);
  b.DrawRunListSprite(&s.bitmap, 0, 0, 1.0f, 0);
  EXPECT_EQ(At(b, 0, 0), 0x7C00);
  EXPECT_EQ(At(b, 1, 0), 0x7C00);  // alpha 255: green and blue fall from 31 to 0
  EXPECT_EQ(At(b, 2, 0), kWhite555);  // alpha 0
  EXPECT_EQ(At(b, 3, 0), kWhite555);
}

TEST_F(SpriteDraw, OtherKindsDrawNothingButMarkTheirArea) {
  Sprite s(MakeRunListSprite(5, 4, 1, {{0, 0, 0, ColorData({7})}}, {}));
  GKBuffer b(16, 16, 16, true);
  FillBackground(b, 0);
  b.SetFlags(GK_DIRTY_TRACKING);
  b.DrawRunListSprite(&s.bitmap, 3, 2, 1.0f, 0);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(At(b, x, y), 0);
  ASSERT_NE(b.GetDirtyList(), nullptr);
  // The bounds are position plus size: the whole 5 x 4 sprite box, although no pixel changed.
  EXPECT_EQ(b.GetDirtyList()->GetBounds(), GKRect(3, 2, 5, 4));
}

TEST_F(SpriteDraw, NothingOnAnEightBitBufferOrFromAnEightBitBitmap) {
  Sprite s(MakeRunListSprite(4, 1, GK_SPRITE_KIND_COLOR, {{0, 0, 3, ColorData({1, 2, 3, 4})}}, {}));
  GKBuffer b8(8, 2, 8, true);
  // The snapshot takes both rows at full stride, so any padding bytes are compared too.
  std::vector<uint8_t> before(b8.GetPixels(), b8.GetPixels() + b8.GetStride() * 2);
  b8.DrawRunListSprite(&s.bitmap, 0, 0, 1.0f, 0);
  EXPECT_EQ(std::vector<uint8_t>(b8.GetPixels(), b8.GetPixels() + b8.GetStride() * 2), before);

  GKBuffer b16(8, 1, 16, true);
  FillBackground(b16, 0);
  // The record keeps its 16-bit pixels; the depth given in the bitmap is enough to stop the draw.
  // A null bitmap must simply return.
  s.bitmap.bytesPerPixel = 1;
  b16.DrawRunListSprite(&s.bitmap, 0, 0, 1.0f, 0);
  EXPECT_EQ(At(b16, 0, 0), 0);
  b16.DrawRunListSprite(nullptr, 0, 0, 1.0f, 0);
}

// ---- Checking records from files -------------------------------------------

TEST(RunListSpriteCheck, AcceptsWellFormedRecords) {
  std::mt19937 rng(3);
  for (int i = 0; i < 50; ++i) {
    const auto r = RandomSprite(rng, 1 + i % 9, 1 + i % 7, i % 2 ? 3 : 2);
    EXPECT_TRUE(GKCheckRunListSprite(r.data(), r.size())) << i;
  }
  // Kinds that draw nothing are never read beyond the header.
  auto other = MakeRunListSprite(2, 2, 1, {}, {});
  // Byte 28 is the low byte of the opaque list's offset, a field whose bad values are refused for
  // a colour sprite.
  other[28] = 0xFF;
  EXPECT_TRUE(GKCheckRunListSprite(other.data(), other.size()));
}

TEST(RunListSpriteCheck, RefusesBrokenRecords) {
  const auto good = MakeRunListSprite(4, 3, GK_SPRITE_KIND_COLOR, {{2, 1, 3, ColorData({1, 2, 3})}},
                                      {{0, 0, 1, ColorAlphaData({5, 6}, {10, 20})}});
  ASSERT_TRUE(GKCheckRunListSprite(good.data(), good.size()));
  // Takes the record by value, so each case damages its own copy and good stays intact. Values are
  // stored low byte first.
  auto put32 = [](std::vector<uint8_t> r, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) r[at + i] = static_cast<uint8_t>(v >> (8 * i));
    return r;
  };
  auto put16 = [](std::vector<uint8_t> r, size_t at, uint16_t v) {
    r[at] = static_cast<uint8_t>(v);
    r[at + 1] = static_cast<uint8_t>(v >> 8);
    return r;
  };
  // The opaque run header sits at 40, its data at 46; the alpha list at 52.
  struct Case {
    const char* what;
    std::vector<uint8_t> record;
    size_t bytes;
  } cases[] = {
      {"shorter than the header", good, 35},
      {"cut inside the last run's data", good, good.size() - 1},
      {"width 0", put32(good, 12, 0), good.size()},
      {"negative height", put32(good, 16, 0xFFFFFFFF), good.size()},
      {"width above 32767", put32(good, 12, 40000), good.size()},
      {"kind 0 would be plain pixels", put32(good, 24, 0), good.size()},
      {"kind 4 would be plain pixels", put32(good, 24, 4), good.size()},
      {"opaque list beyond the record", put32(good, 28, 1000), good.size()},
      {"alpha list offset wraps", put32(good, 32, 0xFFFFFFFE), good.size()},
      {"run count beyond the record", put32(good, 36, 0x7FFFFFFF), good.size()},
      {"row at the height", put16(good, 40, 3), good.size()},
      {"last column at the width", put16(good, 44, 4), good.size()},
      {"first after last", put16(good, 44, 0), good.size()},
  };
  // The size passed is the one named in the case, not that of the vector: 35 is one byte short of
  // the 36-byte header.
  for (const Case& c : cases) EXPECT_FALSE(GKCheckRunListSprite(c.record.data(), c.bytes)) << c.what;
  EXPECT_FALSE(GKCheckRunListSprite(nullptr, 100));
}

}  // namespace
