/*
 * Checks the buffer class through its public calls: creation, the ring and current target, flags,
 * colours, clipping, copying to a parent or another buffer, and dirty areas. Small buffers are
 * filled with values that encode their position, so a pixel read back after a copy tells where it
 * came from. A subclass that records its draw calls shows what Show hands to the parent. The
 * current target, the null buffer, the system palette and the bitmap record are shared by all
 * buffers, so the order of calls matters in the tests that touch them.
 */
#include "engine/graphics/buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/dirty.h"
#include "engine/graphics/palette.h"
#include "tests/engine/graphics/graphics_fixture.h"
#include "tests/support/graphics/png_snapshot.h"
#include "tests/support/platform/png_reader.h"
#include "tests/support/platform/temp_folder.h"

namespace {

class BufferTest : public GraphicsTest {};

// Records what reaches its Draw: position, flags and clip at the call.
class RecordingBuffer : public GKBuffer {
 public:
  using GKBuffer::GKBuffer;
  struct Call {
    int32_t x, y;
    uint32_t drawFlags, modeFlags;
    GKRect clip;
    // A copy and not a pointer, because GetBitmap hands out one shared record that a later call
    // may fill again.
    GKBitmap bitmap;
  };
  std::vector<Call> calls;
  // Records first, so flags and clip are those the caller set up, then passes the call on so that
  // the pixels are drawn as well.
  void Draw(GKBitmap* bitmap, int32_t x, int32_t y, uint32_t flags) override {
    calls.push_back({x, y, flags, GetFlags(), ClipRect(), *bitmap});
    GKBuffer::Draw(bitmap, x, y, flags);
  }
};

void Fill16(GKBuffer& b, uint16_t base) {
  for (int32_t y = 0; y < b.GetHeight(); ++y)
    for (int32_t x = 0; x < b.GetWidth(); ++x) {
      // Each pixel holds its own position, unique for widths up to 16: with base 0x100, the pixel
      // at (3, 2) is 0x100 + 3 + 32.
      const uint16_t v = static_cast<uint16_t>(base + x + 16 * y);
      std::memcpy(b.PixelAddress(x, y), &v, 2);
    }
}

// Reads through memcpy, as PixelAddress gives a byte address. The coordinates must lie inside a
// 16-bit buffer that has pixels.
uint16_t At16(const GKBuffer& b, int32_t x, int32_t y) {
  uint16_t v = 0;
  std::memcpy(&v, b.PixelAddress(x, y), 2);
  return v;
}

TEST_F(BufferTest, NewBuffers) {
  struct Case {
    int32_t w, h, bits, stride, bpp;
  };
  // Rows are padded to a multiple of 4 bytes: 13 pixels of 2 bytes take 26 and become 28, and a
  // single one takes 2 and becomes 4.
  const Case cases[] = {{13, 5, 8, 16, 1}, {13, 5, 16, 28, 2}, {4, 1, 8, 4, 1}, {1, 1, 16, 4, 2}, {640, 480, 16, 1280, 2}};
  for (const Case& c : cases) {
    GKBuffer b(c.w, c.h, c.bits, true);
    EXPECT_EQ(b.GetStride(), c.stride) << c.w << "x" << c.bits;
    EXPECT_EQ(b.GetBytesPerPixel(), c.bpp);
    EXPECT_NE(b.GetPixels(), nullptr);
    EXPECT_EQ(b.ClipRect(), GKRect(0, 0, c.w, c.h));
    EXPECT_EQ(b.GetFlags(), GK_TRANSPARENT);
    EXPECT_EQ(b.GetTranslucency(), 1.0f);
    EXPECT_EQ(b.GetPixelFormat(), 555);
    EXPECT_EQ(b.GetKind(), GK_BUFFER_PLAIN);
    EXPECT_EQ(b.GetColor(), 0u);
    EXPECT_EQ(b.GetDirtyList(), nullptr);
    EXPECT_EQ(b.GetOwnPalette() != nullptr, c.bits == 8);
  }
  // With the last argument false the pixels wait for AllocateImage, so code that is handed such a
  // buffer has to expect null pixels.
  GKBuffer later(8, 8, 16, false);
  EXPECT_EQ(later.GetPixels(), nullptr);
  EXPECT_TRUE(later.AllocateImage());
  EXPECT_NE(later.GetPixels(), nullptr);
  // Nonsense sizes give a buffer without pixels rather than a huge block.
  GKBuffer bad(-5, 10, 16, true);
  EXPECT_EQ(bad.GetPixels(), nullptr);
  EXPECT_EQ(bad.GetWidth(), 0);
}

TEST_F(BufferTest, LikeAnotherBuffer) {
  GKBuffer model(10, 6, 16, true);
  model.SetPixelFormat(565);
  model.SetFlags(GK_XORED);
  model.SetColor(0x10123);
  // Size, format, flags and colour come from the model, which also becomes the parent, but the
  // pixels are a separate block. A null model gives neither pixels nor parent.
  GKBuffer like(&model, true);
  EXPECT_EQ(like.GetWidth(), 10);
  EXPECT_EQ(like.GetStride(), 20);
  EXPECT_EQ(like.GetPixelFormat(), 565);
  // SetFlags adds to what is there, so the transparent flag of a new buffer is still set beside
  // the XOR flag.
  EXPECT_EQ(like.GetFlags(), GK_TRANSPARENT | GK_XORED);
  EXPECT_EQ(like.GetColor(), 0x10123u);
  EXPECT_EQ(like.GetParent(), &model);
  EXPECT_NE(like.GetPixels(), model.GetPixels());
  GKBuffer orphan(nullptr, true);
  EXPECT_EQ(orphan.GetPixels(), nullptr);
  EXPECT_EQ(orphan.GetParent(), nullptr);
}

TEST_F(BufferTest, RingAndCurrentTarget) {
  EXPECT_EQ(GKGetCurrentBuffer(), &GKNullBuffer);
  // Made with new because the test has to choose when each buffer leaves the ring.
  auto* a = new GKBuffer(4, 4, 8, true);
  EXPECT_EQ(GKNullBuffer.GetNext(), a);
  EXPECT_EQ(a->GetNext(), &GKNullBuffer);
  // Returns the target that was current before, so a caller can put it back later.
  EXPECT_EQ(GKSetCurrentBuffer(a), &GKNullBuffer);
  auto* b = new GKBuffer(4, 4, 8, true);  // joins after the current target
  EXPECT_EQ(a->GetNext(), b);
  EXPECT_EQ(b->GetNext(), &GKNullBuffer);
  EXPECT_EQ(GKSetCurrentBuffer(b), a);
  delete b;  // the current target: GKNullBuffer takes over
  EXPECT_EQ(GKGetCurrentBuffer(), &GKNullBuffer);
  EXPECT_EQ(a->GetNext(), &GKNullBuffer);
  GKSetCurrentBuffer(nullptr);
  EXPECT_EQ(GKGetCurrentBuffer(), &GKNullBuffer);
  delete a;
  // With the last buffer gone the ring closes on itself, so walking it never meets a null pointer.
  EXPECT_EQ(GKNullBuffer.GetNext(), &GKNullBuffer);
}

TEST_F(BufferTest, FlagsReturnWhatWasSet) {
  GKBuffer b(4, 4, 16, true);
  // The result holds those of the given flags that were set already: transparent was, XOR was not.
  EXPECT_EQ(b.SetFlags(GK_TRANSPARENT | GK_XORED), GK_TRANSPARENT);
  EXPECT_EQ(b.GetDirtyList(), nullptr);
  // Turning on tracking creates the dirty list, and the 0 returned says that the flag was off
  // before.
  EXPECT_EQ(b.SetFlags(GK_DIRTY_TRACKING), 0u);
  ASSERT_NE(b.GetDirtyList(), nullptr);
  EXPECT_EQ(b.GetDirtyList()->GetFlags(), 9u);
  EXPECT_EQ(b.SetFlags(GK_DIRTY_TRACKING), GK_DIRTY_TRACKING);
  // The same rule when clearing: XOR was set and is reported, filled was not and is left out.
  EXPECT_EQ(b.ClearFlags(GK_XORED | GK_FILLED), GK_XORED);
  EXPECT_EQ(b.GetFlags(), GK_TRANSPARENT | GK_DIRTY_TRACKING);
  // Above 0xFFFF: nothing changes, the whole flags come back.
  EXPECT_EQ(b.SetFlags(0x10000 | GK_FILLED), GK_TRANSPARENT | GK_DIRTY_TRACKING);
  EXPECT_EQ(b.ClearFlags(0x10001), GK_TRANSPARENT | GK_DIRTY_TRACKING);
  EXPECT_EQ(b.GetFlags(), GK_TRANSPARENT | GK_DIRTY_TRACKING);
}

TEST_F(BufferTest, ColourValuesBecomePixelValues) {
  GKPaletteEntry sys[256] = {};
  sys[1] = {255, 0, 0, 0};
  sys[2] = {0, 0, 255, 0};
  // Entry 0 is white on purpose, so the case below that expects 0 for index 0 proves that the
  // palette is not consulted for it.
  sys[0] = {255, 255, 255, 0};
  GKSystemPalette.CopyFrom(GKPalette(sys, 0, 256));

  GKBuffer b16(4, 4, 16, true), c16(4, 4, 16, true), b8(4, 4, 8, true);
  c16.SetPixelFormat(565);
  GKPaletteEntry own[4] = {{0, 0, 0, 0}, {200, 0, 0, 0}, {0, 200, 0, 0}, {250, 250, 250, 0}};
  const GKPalette ownPalette(own, 0, 4);
  b8.SetPalette(&ownPalette);  // copied into the buffer's own
  struct Case {
    GKBuffer* buffer;
    GKColor value;
    uint32_t pixel;
  };
  // Bit 0x10000 marks a value that is already a pixel colour: full red and blue in 555 is 0x7C1F
  // and is stored as 0x17C1F. On the 8-bit buffer the same kind of value is matched to the palette
  // instead, so a red of 24 out of 31 finds entry 1 with its red of 200.
  const Case cases[] = {
      {&b16, 1, 0x7C00},        // through the system palette's remap table
      {&b16, 2, 0x001F},
      {&b16, 0, 0},             // index 0 is 0 whatever the palette holds
      {&b16, GKMakeColor24(255, 0, 255), 0x17C1F},
      {&c16, GKMakeColor24(0, 255, 0), 0x107E0},
      {&b16, 0x1C6BA, 0x1C6BA}, // tagged 15-bit kept unchanged
      {&c16, 0x1C6BA, 0x1C6BA},
      {&b16, -1, 0xFFFFFFFF},
      {&b8, 0x10000 | (24 << 10), 1},          // nearest of the buffer's own palette
      {&b8, GKMakeColor24(0, 190, 10), 2},
      {&b8, GKMakeColor24(255, 255, 255), 3},
      {&b8, 2, 2},                             // indices unchanged
      {&b8, -1, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    c.buffer->SetColor(c.value);
    EXPECT_EQ(c.buffer->GetColor(), c.pixel) << std::hex << c.value;
  }
  // SetColor returns the previous pixel value; a pixel keeps only its low bits.
  b16.SetColor(0x1C6BA);
  EXPECT_EQ(b16.SetColor(1), 0x1C6BAu);
  b16.SetColor(0x1C6BA);
  b16.SetPixel(GKPoint(1, 1));
  EXPECT_EQ(At16(b16, 1, 1), 0xC6BA);
}

TEST_F(BufferTest, TranslucencyIsClamped) {
  GKBuffer b(2, 2, 16, true);
  // Each call returns the value before it, so a clamped result shows one call later: 2.0 comes
  // back as 1.0, and -1.0 as 0.0.
  EXPECT_EQ(b.SetTranslucency(2.0f), 1.0f);
  EXPECT_EQ(b.SetTranslucency(-1.0f), 1.0f);
  EXPECT_EQ(b.SetTranslucency(0.25f), 0.0f);
  EXPECT_EQ(b.GetTranslucency(), 0.25f);
}

TEST_F(BufferTest, ClipSetters) {
  struct Case {
    const char* setter;
    GKRect in;
    bool accepted;
    GKRect clip;
    // Null means that the setter must leave the trace empty, not that the message is unchecked.
    const char* message;  // or null
  };
  // A rectangle that sticks out is cut, accepted and still reported: x = -10 with width 50 becomes
  // x = 0 with width 40, and the height ends at 480 - 5 = 475. For the ltrb rows the four numbers
  // are edges, so {10, 20, 30, 40} gives a clip 20 wide and 20 high.
  const Case cases[] = {
      {"xywh-rect", {-10, 5, 50, 1000}, true, {0, 5, 40, 475},
       "SetClipRect, rect bigger than buffer size. \nx = -10 \ny = 5 \nw = 50\n h = 1000"},
      {"xywh-rect", {10, 10, 20, 20}, true, {10, 10, 20, 20}, nullptr},
      {"xywh-rect", {700, 0, 10, 10}, false, {}, "SetClipRect, x > Buffer width. \nw = 10"},
      {"xywh-rect", {-50, 0, 20, 10}, false, {}, "SetClipRect, width < 0. \nx = -50, w = 20"},
      {"xywh-rect", {0, 500, 10, 10}, false, {}, "SetClipRect, y > Buffer height. \nh = 10"},
      {"xywh-rect", {0, 10, 10, -20}, false, {}, "SetClipRect, height < 0. \ny = 10, h = -20"},
      {"xywh", {700, 0, 10, 10}, false, {}, "SetClipRect, net width < 0. \nw = 10"},
      {"xywh", {0, 470, 10, -30}, false, {}, "SetClipRect, net height < 0. \nh = -30"},
      {"xywh", {-10, -10, 30, 30}, true, {0, 0, 20, 20},
       "SetClipRect, rect bigger than buffer size. x = -10 \ny = -10 \nw = 30\n h = 30"},
      {"xywh", {630, 470, 30, 30}, true, {630, 470, 10, 10},
       "SetClipRect, rect bigger than buffer size. x = 630 \ny = 470 \nw = 30\n h = 30"},
      {"xywh", {1, 2, 3, 4}, true, {1, 2, 3, 4}, nullptr},
      // Edges: left, top, right, bottom.
      {"ltrb", {10, 20, 30, 40}, true, {10, 20, 20, 20}, nullptr},
      {"ltrb", {-5, -5, 700, 500}, true, {0, 0, 640, 480},
       "SetClipRect, pRect bigger than buffer size. \ntop = -5 \nleft = -5 \nright = 700 \nbottom = 500"},
      {"ltrb", {30, 0, 10, 10}, false, {}, "SetClipRect, right < left. \nright = 10 \nleft = 30"},
      {"ltrb", {0, 30, 10, 10}, false, {}, "SetClipRect, bottom < top. \nbottom = 10 \ntop = 30"},
      // A left edge beyond the buffer is refused once right is cut to the width.
      {"ltrb", {700, 0, 710, 10}, false, {}, "SetClipRect, right < left. \nright = 640 \nleft = 700"},
      {"ltrb", {0, 490, 10, 495}, false, {}, "SetClipRect, bottom < top. \nbottom = 480 \ntop = 490"},
  };
  for (const Case& c : cases) {
    GKBuffer b(640, 480, 16, true);
    const GKRect old(3, 3, 3, 3);
    // SetClipRect writes the cut rectangle back into its argument, so it gets a copy and old stays
    // intact for the comparison below.
    GKRect oldCopy = old;
    // A known clip is set first, so that a refused rectangle can be seen to leave it alone.
    ASSERT_TRUE(b.SetClipRect(oldCopy));
    // Cleared after the setup, so the messages checked below come from the setter under test.
    trace.Clear();
    GKRect in = c.in;
    const std::string s = c.setter;
    bool ok = s == "xywh-rect" ? b.SetClipRect(in)
              : s == "xywh"    ? b.SetClipRectXYWH(c.in.x, c.in.y, c.in.w, c.in.h)
                               : b.SetClipRectLTRB(c.in);
    EXPECT_EQ(ok, c.accepted) << s << " " << c.in.x << "," << c.in.y << "," << c.in.w << "," << c.in.h;
    EXPECT_EQ(b.ClipRect(), c.accepted ? c.clip : old) << s << " " << c.in.x << "," << c.in.y;
    if (s == "xywh-rect" && c.accepted) {
      EXPECT_EQ(in, c.clip);  // written back
    }
    if (c.message)
      EXPECT_TRUE(Traced(c.message)) << c.message;
    else
      EXPECT_TRUE(TraceCapture::Texts().empty());
    // The clip always lies inside the buffer.
    const GKRect clip = b.ClipRect();
    EXPECT_TRUE(clip.x >= 0 && clip.y >= 0 && clip.w >= 0 && clip.h >= 0 && clip.Right() <= 640 &&
                clip.Bottom() <= 480);
  }
  GKBuffer b(640, 480, 16, true);
  b.SetClipRectXYWH(5, 6, 7, 8);
  GKRect r;
  EXPECT_EQ(b.GetClipRect(r), GKRect(5, 6, 7, 8));
  // The same rectangle type carries edges here: right is 5 + 7 = 12 and bottom is 6 + 8 = 14.
  EXPECT_EQ(b.GetClipEdges(r), GKRect(5, 6, 12, 14));
}

TEST_F(BufferTest, ShowCopiesTheCutRectangleToTheParent) {
  RecordingBuffer parent(32, 32, 16, true);
  GKBuffer child(16, 16, 16, true);
  child.SetParent(&parent);
  Fill16(child, 0x100);
  parent.SetFlags(GK_XORED);
  // Deliberately not the full area, so the check at the end can tell a restored clip from a reset
  // one.
  parent.SetClipRectXYWH(1, 1, 30, 30);

  child.Show(GKRect(-4, 2, 8, 30));  // cut to (0, 2, 4, 14)
  ASSERT_EQ(parent.calls.size(), 1u);
  // The whole child is drawn so that the cut rectangle lands on itself,
  // through a clip of the destination rectangle, with the mode flags off.
  EXPECT_EQ(parent.calls[0].x, 0);
  EXPECT_EQ(parent.calls[0].y, 0);
  EXPECT_EQ(parent.calls[0].drawFlags, 0u);
  EXPECT_EQ(parent.calls[0].modeFlags, 0u);
  EXPECT_EQ(parent.calls[0].clip, GKRect(0, 2, 4, 14));
  EXPECT_EQ(parent.calls[0].bitmap.width, 16);
  // Inside the cut area the child's pixel (3, 2) lands on the same place in the parent. The next
  // two checks look one pixel to the right and one above, where the clip must have kept the parent
  // at 0.
  EXPECT_EQ(At16(parent, 3, 2), 0x100 + 3 + 32);
  EXPECT_EQ(At16(parent, 4, 2), 0);
  EXPECT_EQ(At16(parent, 3, 1), 0);
  // Flags and clip of the parent are back as they were.
  EXPECT_EQ(parent.GetFlags(), GK_TRANSPARENT | GK_XORED);
  EXPECT_EQ(parent.ClipRect(), GKRect(1, 1, 30, 30));

  // The origin is subtracted from the destination.
  child.SetOrigin(2, 3);
  int32_t ox = 0, oy = 0;
  // Either pointer may be null, so a caller can ask for one coordinate alone.
  child.GetOrigin(&ox, nullptr);
  child.GetOrigin(nullptr, &oy);
  EXPECT_EQ(ox + oy, 5);
  child.Show(GKRect(4, 4, 2, 2));
  ASSERT_EQ(parent.calls.size(), 2u);
  // The origin (2, 3) shifts the whole child to (-2, -3), so the rectangle at (4, 4) appears at
  // (2, 1).
  EXPECT_EQ(parent.calls[1].x, -2);
  EXPECT_EQ(parent.calls[1].y, -3);
  EXPECT_EQ(parent.calls[1].clip, GKRect(2, 1, 2, 2));
  EXPECT_EQ(At16(parent, 2, 1), 0x100 + 4 + 16 * 4);

  // Wholly outside, or without a parent: nothing.
  child.Show(GKRect(20, 20, 5, 5));
  GKBuffer lonely(4, 4, 16, true);
  lonely.ShowAll();
  // Still two calls: neither the rectangle outside the child nor the buffer without a parent
  // reached a Draw.
  EXPECT_EQ(parent.calls.size(), 2u);
}

TEST_F(BufferTest, ShowScaledToTheParent) {
  GKBuffer parent(32, 16, 16, true);
  GKBuffer child(16, 8, 16, true);
  child.SetParent(&parent);
  // The parent is twice the child in both directions, so positions and sizes are doubled instead
  // of copied one to one.
  child.SetFlags(GK_SCALE_TO_PARENT);
  Fill16(child, 0x200);
  child.Show(GKRect(2, 2, 4, 2));  // to (4, 4, 8, 4) of the parent
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 32; ++x) {
      const bool inside = x >= 4 && x < 12 && y >= 4 && y < 8;
      // Each child pixel covers a 2 by 2 block, hence the halved coordinates; outside the
      // rectangle the parent must still be 0.
      EXPECT_EQ(At16(parent, x, y), inside ? 0x200 + x / 2 + 16 * (y / 2) : 0) << x << "," << y;
    }
}

TEST_F(BufferTest, BlitBetweenFormatsLeavesTheSourceAlone) {
  GKBuffer src(4, 2, 16, true), dst(4, 2, 16, true);
  dst.SetPixelFormat(565);
  const uint16_t p = GKPack555(255, 128, 64);
  for (int32_t x = 0; x < 4; ++x) std::memcpy(src.PixelAddress(x, 1), &p, 2);
  src.CopyAllTo(&dst);
  EXPECT_EQ(At16(dst, 2, 1), GK555To565(p));
  // Conversion has to happen on the way across. Changing the source's own pixels would corrupt it
  // for the next copy.
  EXPECT_EQ(At16(src, 2, 1), p);  // not converted in place
  dst.CopyAllTo(&src);
  EXPECT_EQ(At16(src, 2, 1), p);

  // An 8-bit buffer's remap table is not converted either.
  GKBuffer b8(4, 2, 8, true);
  GKPaletteEntry e[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  const GKPalette palette(e, 0, 2);
  b8.SetPalette(&palette);
  *b8.PixelAddress(1, 0) = 1;
  b8.CopyAllTo(&dst);
  EXPECT_EQ(At16(dst, 1, 0), GK555To565(0x7FFF));
  // The remap table carries its own format entry, which must still say 555 after a copy into a 565
  // buffer.
  EXPECT_EQ(b8.GetOwnPalette()->GetRemapTable()[GK_REMAP_FORMAT], 555);
}

TEST_F(BufferTest, BlitWithinOneBufferReadsTheOldPixels) {
  GKBuffer b(8, 8, 16, true), ref(8, 8, 16, true), copy(8, 8, 16, true);
  Fill16(b, 0x300);
  Fill16(ref, 0x300);
  ref.CopyAllTo(&copy);
  // The reference result is drawn from a separate copy, so no source pixel can be overwritten
  // before it is read. The destination lies right of and below the source and overlaps it, so a
  // simple top-down copy inside one buffer would read rows it had already changed.
  copy.BlitTo(GKRect(0, 0, 5, 5), &ref, GKRect(2, 1, 5, 5));
  b.BlitTo(GKRect(0, 0, 5, 5), &b, GKRect(2, 1, 5, 5));
  EXPECT_EQ(std::memcmp(b.GetPixels(), ref.GetPixels(), 8 * 16), 0);
}

TEST_F(BufferTest, BitmapOfABuffer) {
  GKBuffer b(13, 3, 16, true);
  b.SetPixelFormat(565);
  const GKBitmap* bm = b.GetBitmap();
  EXPECT_EQ(bm->width, 13);
  EXPECT_EQ(bm->height, 3);
  EXPECT_EQ(bm->bytesPerPixel, 2);
  EXPECT_EQ(bm->stride, 28);
  EXPECT_EQ(bm->bits, b.GetPixels());
  EXPECT_EQ(bm->remap, nullptr);
  EXPECT_EQ(bm->flags, GK_BITMAP_565);
  GKBuffer b8(5, 5, 8, true);
  EXPECT_EQ(b8.GetBitmap()->remap, b8.GetOwnPalette()->GetRemapTable());
  // Asking another buffer fills the same record again, so bm now describes b8. A caller that needs
  // the values for longer must copy them.
  EXPECT_EQ(b8.GetBitmap(), bm);  // one shared record
}

TEST_F(BufferTest, NullBufferSwallowsEverything) {
  GKBuffer& n = GKNullBuffer;
  EXPECT_EQ(n.GetWidth(), 1);
  EXPECT_EQ(n.GetBytesPerPixel(), 0);
  EXPECT_EQ(n.GetPixels(), nullptr);
  EXPECT_EQ(n.SetColor(5), 0u);
  EXPECT_EQ(n.GetColor(), 0u);
  EXPECT_EQ(n.SetFlags(GK_DIRTY_TRACKING), 0u);
  EXPECT_EQ(n.GetDirtyList(), nullptr);
  EXPECT_EQ(n.ClearFlags(GK_TRANSPARENT), 0u);
  // Any non-null pointer would do here; the null buffer must neither keep it nor look through it.
  EXPECT_EQ(n.SetFont(reinterpret_cast<GKFont*>(&n)), nullptr);
  EXPECT_EQ(n.GetFont(), nullptr);
  n.SetOrigin(5, 5);
  // Starts at 1 so that the 0 below shows that GetOrigin really wrote, and that the origin set
  // just before was dropped.
  int32_t x = 1;
  n.GetOrigin(&x, nullptr);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(n.SetSpriteColor(1, 2, 3).red, 0);
  EXPECT_EQ(n.GetSpriteColor().red, 0);
  uint8_t pixels[4] = {1, 2, 3, 4};
  GKBitmap bm;
  bm.width = bm.height = 2;
  bm.bytesPerPixel = 1;
  bm.stride = 2;
  bm.bits = pixels;
  // These calls have no results to compare; the test is that each of them returns although there
  // are no pixels to write to.
  n.Draw(&bm, 0, 0, 0);
  n.DrawScaled(&bm, 0, 0, 5, 5, 0);
  n.DrawRect(GKRect(0, 0, 1, 1));
  n.DrawLine(GKLine(0, 0, 1, 1));
  n.SetPixel(GKPoint(0, 0));
  n.Clear(3);
  n.AddDirtyRectXYWH(0, 0, 1, 1, 0);
  EXPECT_EQ(n.GetDirtyList(), nullptr);
  EXPECT_EQ(n.GetPixel(0, 0), 0u);
  GKBuffer real(4, 4, 16, true);
  real.CopyAllTo(&n);
  n.CopyAllTo(&real);
}

TEST_F(BufferTest, DirtySlotsMakeTheListOnDemand) {
  GKBuffer b(20, 20, 16, true);
  b.SetClipRectXYWH(0, 0, 10, 10);
  // The clip covers 0 to 10, so the rectangle from 5 to 15 keeps a 5 by 5 corner.
  b.AddDirtyRectXYWH(5, 5, 10, 10, 1);  // cut to the clip
  ASSERT_NE(b.GetDirtyList(), nullptr);
  EXPECT_EQ(b.GetDirtyList()->GetBounds(), GKRect(5, 5, 5, 5));
  b.AddDirtyRect(GKRect(12, 12, 2, 2), 0);  // no clip
  EXPECT_EQ(b.GetDirtyList()->Count(), 2);
  b.ClearDirty();
  EXPECT_TRUE(b.GetDirtyList()->IsEmpty());
  b.AddDirtyLine(GKLine(0, 5, 100, 5), 0);
  // The line's end point counts, giving a width of 101, and one row is added above and below it.
  // Nothing is cut, although the buffer is only 20 wide.
  EXPECT_EQ(b.GetDirtyList()->GetBounds(), GKRect(0, 4, 101, 3));
}

TEST_F(BufferTest, PngSnapshotForPeopleToLookAt) {
  GKBuffer b16(3, 2, 16, true), b8(2, 1, 8, true);
  const uint16_t red = 0x7C00;
  std::memcpy(b16.PixelAddress(1, 1), &red, 2);
  GKPaletteEntry e[2] = {{0, 0, 0, 0}, {10, 20, 30, 0}};
  const GKPalette palette(e, 0, 2);
  b8.SetPalette(&palette);
  *b8.PixelAddress(1, 0) = 1;
  const std::vector<uint8_t> rgb = fixture::BufferToRgb(b16);
  ASSERT_EQ(rgb.size(), 18u);
  // Pixel (1, 1) of a buffer 3 wide starts at byte (3 + 1) * 3 = 12, and a 5-bit red of 31 becomes
  // 31 * 8 = 248.
  EXPECT_EQ(rgb[12], 248);
  EXPECT_EQ(fixture::BufferToRgb(b8), (std::vector<uint8_t>{0, 0, 0, 10, 20, 30}));
  const host_fixture::TempFolder folder("buffer-test");
  const std::string path = (folder / "snapshot.png").string();
  ASSERT_TRUE(fixture::WritePngSnapshot(b16, path));
  EXPECT_EQ(host_fixture::ReadPng(path).rgb, rgb);
  // A buffer without pixels is refused with false, not written as an empty picture.
  EXPECT_FALSE(fixture::WritePngSnapshot(GKNullBuffer, path));
}

}  // namespace
