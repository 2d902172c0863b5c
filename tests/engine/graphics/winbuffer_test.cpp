// Window buffers and the screen buffer on the headless back end: what the
// engine draws and shows is what the window's pixel store holds; scaling,
// origins, depths, palettes, locks, lost surfaces, back buffers and the
// virtual full-screen mode.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/app.h"
#include "engine/core/input.h"
#include "engine/core/memory.h"
#include "engine/core/window.h"
#include "engine/graphics/ddbuffer.h"
#include "tests/support/graphics/font_builder.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/winbuffer.h"
#include "pf/headless.h"
#include "pf/window.h"
#include "tests/engine/graphics/graphics_fixture.h"
#include "tests/engine/graphics/window_scene.h"

namespace {

// Checks engine buffers against the pixels of a headless main window that has one child view
// inside it. A typical test attaches a buffer to the child, draws, shows it, takes a snapshot of
// the main window and compares the two. Shown turns view coordinates into main-window ones, and
// ExpectShows uses it to compare a whole buffer. Engine and platform state is global, so Clean
// runs before each set-up and after each test. A test may call Start again for another desktop,
// which replaces both window handles.
constexpr int kViewX = 40, kViewY = 30, kViewW = 320, kViewH = 240;

class WindowBufferTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    Start(pf::headless::Desktop{});
  }
  void TearDown() override {
    Clean();
    GraphicsTest::TearDown();
  }
  // Drops the engine's state before the platform is reset under it, then builds both windows anew.
  // After a second call in the same test, a buffer must be made with the new child handle.
  void Start(const pf::headless::Desktop& desktop) {
    Clean();
    pf::headless::Reset(desktop);
    GKShowCommand = pf::SW_SHOWNORMAL;
    main = GKWindow::CreateParent("Main", nullptr, 0, 0, 0, 640, 480);
    child = GKWindow::CreateChild("View", nullptr, pf::WS_VISIBLE, kViewX, kViewY, kViewW, kViewH);
    // A fatal assertion returns only from Start, not from the test that called it.
    ASSERT_NE(child, 0u);
  }
  // Must work with nothing set up, because SetUp reaches it through Start before the test has made
  // a window.
  static void Clean() {
    GKResetDirectDraw();
    GKResetWindowBuffers();
    GKResetWindowShell();
    GKResetInputState();
    GKResetAppFrame();
  }
  // The view's area of the main window's store.
  static uint32_t Shown(const pf::headless::Image& shot, int x, int y) {
    // View pixel (9, 19) is store pixel (49, 49). The mask drops the top byte, leaving red, green
    // and blue.
    return shot.At(kViewX + x, kViewY + y) & 0xFFFFFF;
  }
  // Every pixel of the buffer, as the store shows it, against the store.
  static void ExpectShows(GKBuffer& b, const pf::headless::Image& shot, int scale = 1) {
    // Both loop conditions stop at five, so a wholly wrong 320 x 240 picture gives five failures
    // instead of 76,800.
    int mismatches = 0;
    // A screen buffer has pixels only between Prepare and Finish, so the whole comparison runs
    // inside one pair.
    b.Prepare(0);
    for (int y = 0; y < b.GetHeight() * scale && mismatches < 5; ++y) {
      for (int x = 0; x < b.GetWidth() * scale && mismatches < 5; ++x) {
        // The division is integral: at scale 2, store columns 0 and 1 both expect buffer column 0.
        // GetPixel sets bit 16 above the colour, so that is masked off before the conversion,
        // which follows the buffer's own format.
        const uint32_t want = scene::ToRgb(b.GetPixel(x / scale, y / scale) & 0xFFFF, b.GetPixelFormat());
        if (Shown(shot, x, y) != want) {
          ++mismatches;
          ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << Shown(shot, x, y) << " != " << want;
        }
      }
    }
    b.Finish(0);
  }

  pf::Wnd main = 0, child = 0;
};

// ---- GKWinBuffer -------------------------------------------------------------------------

TEST_F(WindowBufferTest, TheWindowShowsWhatTheEngineDrew) {
  GKWinBuffer view(child, 16, true);
  ASSERT_EQ(view.GetWidth(), kViewW);
  ASSERT_EQ(view.GetBytesPerPixel(), 2);
  EXPECT_EQ(view.GetPixelFormat(), GK_FORMAT_555);
  EXPECT_EQ(GKFindWindowBuffer(child), &view);
  scene::Draw(view);
  view.ShowAll();
  ExpectShows(view, pf::headless::Snapshot(main));
}

TEST_F(WindowBufferTest, ShowCopiesOnlyTheRectangleAtTheOrigin) {
  GKWinBuffer view(child, 16, true);
  view.Clear(scene::Rgb555(31, 0, 0));
  view.Show(GKRect(-5, -5, 15, 25));  // cut to (0, 0, 10, 20)
  pf::headless::Image shot = pf::headless::Snapshot(main);
  // The last pixel inside the cut rectangle; the next two checks are one column and one row past
  // it, where the store is still black.
  EXPECT_EQ(Shown(shot, 9, 19), 0xFF0000u);
  EXPECT_EQ(Shown(shot, 10, 19), 0u);
  EXPECT_EQ(Shown(shot, 9, 20), 0u);
  view.Show(GKRect(400, 400, 10, 10));  // outside: nothing
  // The origin is taken off the destination.
  view.Clear(scene::Rgb555(0, 31, 0));
  view.SetOrigin(10, 10);
  // With the origin at (10, 10), this part of the buffer lands on view pixels (0, 0) to (4, 4).
  view.Show(GKRect(10, 10, 5, 5));
  shot = pf::headless::Snapshot(main);
  EXPECT_EQ(Shown(shot, 0, 0), 0x00FF00u);
  EXPECT_EQ(Shown(shot, 4, 4), 0x00FF00u);
  // Still red from the first Show although the buffer is green by now, so the last Show touched
  // nothing beyond its 5 x 5 pixels.
  EXPECT_EQ(Shown(shot, 9, 9), 0xFF0000u);
}

TEST_F(WindowBufferTest, ScaledToTheClientArea) {
  // 160 x 120, half the client area each way, so every buffer pixel should cover a 2 x 2 block of
  // the view.
  GKWinBuffer half(kViewW / 2, kViewH / 2, 16, true);
  half.SetWindow(child);
  half.SetFlags(GK_SCALE_TO_PARENT);
  scene::Draw(half);
  half.ShowAll();
  ExpectShows(half, pf::headless::Snapshot(main), 2);
}

TEST_F(WindowBufferTest, WithoutAWindowItShowsThroughItsParent) {
  GKBuffer parent(50, 50, 16, true);
  GKWinBuffer b(&parent, true);
  ASSERT_EQ(b.GetKind(), GK_BUFFER_WINDOW);
  b.Clear(scene::Rgb555(0, 0, 31));
  b.Show(GKRect(0, 0, 10, 10));
  // 0x1F is full blue in 555, and GetPixel adds 0x10000. Pixel (9, 9) is the last one shown; (10,
  // 10) is the first one left at zero.
  EXPECT_EQ(parent.GetPixel(9, 9), 0x10000u | 0x1F);
  EXPECT_EQ(parent.GetPixel(10, 10), 0x10000u);
}

TEST_F(WindowBufferTest, DepthFromTheDisplay) {
  {
    GKWinBuffer b(child, 0, true);  // the desktop is 32-bit: no such window buffer
    EXPECT_EQ(b.GetPixels(), nullptr);
    EXPECT_TRUE(Traced("GKWinBuffer::AllocateImage : 32 bit depth mode not support."));
  }
  pf::headless::Desktop sixteen;
  sixteen.bits = 16;
  Start(sixteen);
  // Depth 0 asks for the display's depth, which is now 16 bits, so the same call that failed above
  // yields pixels.
  GKWinBuffer b(child, 0, true);
  EXPECT_EQ(b.GetBytesPerPixel(), 2);
  EXPECT_EQ(b.GetPixelFormat(), GK_FORMAT_555);
  EXPECT_NE(b.GetPixels(), nullptr);
  GKWinBuffer none(0, 0, false);
  EXPECT_TRUE(Traced("GKWinBuffer : Invalid window handle specified! - (nil)"));
}

TEST_F(WindowBufferTest, EightBitBuffersShowThroughTheirPalette) {
  GKWinBuffer b(child, 8, true);
  ASSERT_NE(b.GetPixels(), nullptr);
  ASSERT_NE(b.GetOwnPalette(), nullptr);
  GKPaletteEntry entries[256];
  for (int i = 0; i < 256; ++i) entries[i] = GKPaletteEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
  const GKPalette palette(entries, 0, 256);
  b.SetPalette(&palette);
  b.Clear(100);
  b.SetColor(200);
  b.SetFlags(GK_FILLED);
  // The pixel checked at (2, 2) is in the interior, so it becomes 200 only if the rectangle is
  // filled and not just outlined.
  b.DrawRect(GKRect(0, 0, 5, 5));
  b.ShowAll();
  // The expected colours are read from the buffer's own palette, not from the entries above. The
  // log palette is the caller's to release with GKFree.
  pf::gdi::LogPalette* log = b.GetOwnPalette()->CreateLogPalette();
  ASSERT_NE(log, nullptr);
  const auto rgb = [&](int i) {
    return uint32_t{log->entries[i].red} << 16 | uint32_t{log->entries[i].green} << 8 | log->entries[i].blue;
  };
  const pf::headless::Image shot = pf::headless::Snapshot(main);
  EXPECT_EQ(Shown(shot, 2, 2), rgb(200));
  EXPECT_EQ(Shown(shot, 50, 50), rgb(100));
  GKFree(log);
}

TEST_F(WindowBufferTest, RealizingTheProgramPalette) {
  GKPalette a, b;
  GKPaletteEntry e{10, 20, 30, 0};
  *b.GetEntry(50) = e;
  EXPECT_EQ(GKRealizePalette(nullptr, 0), 0);
  EXPECT_EQ(GKRealizePalette(&a, 0), 1);
  // Kept to tell the two cases apart: the same palette must keep this handle, while one that
  // differs in entry 50 must replace it.
  const pf::Gdi first = GKPaletteHandle;
  EXPECT_NE(first, 0u);
  EXPECT_EQ(GKRealizePalette(&a, 0), 1);  // unchanged: nothing to do
  EXPECT_EQ(GKPaletteHandle, first);
  EXPECT_EQ(GKRealizePalette(&b, 0), 1);
  EXPECT_NE(GKPaletteHandle, first);
  EXPECT_TRUE(GKRealizedPalette.Equals(b));

  // Black-out is for 256-colour displays only.
  GKWinBuffer view(child, 16, true);
  view.Clear(scene::Rgb555(31, 31, 31));
  view.ShowAll();
  // The 1 asks for black-out. On this desktop the white stays; on the 256-entry one below the same
  // request turns the view black.
  GKRealizePalette(&b, 1);
  EXPECT_EQ(Shown(pf::headless::Snapshot(main), 5, 5), 0xFFFFFFu);
  pf::headless::Desktop palettised;
  palettised.paletteSize = 256;
  Start(palettised);
  GKWinBuffer again(child, 16, true);
  again.Clear(scene::Rgb555(31, 31, 31));
  again.ShowAll();
  GKRealizePalette(&a, 1);
  EXPECT_EQ(Shown(pf::headless::Snapshot(main), 5, 5), 0u);
}

TEST_F(WindowBufferTest, ExitCleanUpDeletesTheBuffersLeft) {
  // Deliberately not deleted here: CleanUp deletes it and counts it. The second buffer counts even
  // without a window, but the plain GKBuffer does not, hence 2.
  new GKWinBuffer(child, 16, true);
  new GKWinBuffer(20, 20, 16, true);
  GKBuffer plain(5, 5, 16, false);
  EXPECT_EQ(GKWinBufferManager::CleanUp(), 2);
  EXPECT_EQ(GKFindWindowBuffer(child), nullptr);
  EXPECT_EQ(GKWinBufferManager::CleanUp(), 0);
}

// ---- GKWinDDBuffer ------------------------------------------------------------------------

TEST_F(WindowBufferTest, ScreenBufferShowsWhatTheEngineDrew) {
  for (bool use565 : {false, true}) {
    SCOPED_TRACE(use565 ? "565 display" : "555 display");
    Start(pf::headless::Desktop{});
    // Set before the buffer is built, since the buffer takes its pixel format from the display.
    pf::dd::SetUse565(use565);
    GKWinDDBuffer screen(child, false, kViewW, kViewH, 16, true);
    ASSERT_NE(screen.GetBackSurface(), nullptr);
    EXPECT_EQ(screen.GetWidth(), kViewW);
    EXPECT_EQ(screen.GetPixelFormat(), use565 ? GK_FORMAT_565 : GK_FORMAT_555);
    EXPECT_EQ(screen.GetKind(), GK_BUFFER_SCREEN);
    screen.Prepare(0);
    scene::Draw(screen);
    screen.Finish(0);
    screen.ShowAll();
    ExpectShows(screen, pf::headless::Snapshot(main));
    EXPECT_TRUE(screen.ContainsPoint(child, 5, 5));
    // Column 320 is one past the last column, 319. The next check shows that a point counts only
    // for the buffer's own window, not for its parent.
    EXPECT_FALSE(screen.ContainsPoint(child, kViewW, 5));
    EXPECT_FALSE(screen.ContainsPoint(main, 5, 5));
  }
}

TEST_F(WindowBufferTest, ScreenBufferTakesDrawingWithoutTheCallerPreparingIt) {
  // Each drawing call prepares the surface itself: its pixels exist only
  // while it is locked.
  GKWinDDBuffer screen(child, false, kViewW, kViewH, 16, true);
  ASSERT_EQ(screen.GetPixels(), nullptr);
  scene::Draw(screen);
  GKFont* font = fixture::FontBuilder(false, 8)
                     .Glyph('A', 0, 0, 6, {"#####", "#...#", "#####", "#...#", "#...#"})
                     .Glyph('B', 0, 0, 6, {"####.", "#...#", "####.", "#...#", "####."})
                     .Build();
  ASSERT_NE(font, nullptr);
  screen.SetFont(font);
  screen.SetColor(0x7FFF);
  screen.DrawText("AB", 40, 40);
  screen.SetFont(nullptr);
  // Null again, so each drawing call has also released the lock it took.
  EXPECT_EQ(screen.GetPixels(), nullptr);
  screen.ShowAll();
  // The reference is a memory buffer given the same drawing calls. The store is compared with it,
  // so pixels lost in the screen buffer's drawing would show up.
  GKBuffer expected(kViewW, kViewH, 16, true);
  scene::Draw(expected);
  expected.SetFont(font);
  expected.SetColor(0x7FFF);
  expected.DrawText("AB", 40, 40);
  expected.SetFont(nullptr);
  ExpectShows(expected, pf::headless::Snapshot(main));
  // Both buffers have let go of the font by now, so neither is left pointing at it.
  delete font;
}

TEST_F(WindowBufferTest, ScreenBufferLocksNest) {
  GKWinDDBuffer screen(child, false, kViewW, kViewH, 16, true);
  EXPECT_EQ(screen.GetPixels(), nullptr);
  screen.Prepare(1);  // showing: neither locks nor counts
  EXPECT_EQ(screen.GetPixels(), nullptr);
  // The lock count goes to 1 here, to 2 at the next Prepare(0) and back to 1 at the first
  // Finish(0), so the pixels stay until the second Finish(0).
  screen.Prepare(0);
  ASSERT_NE(screen.GetPixels(), nullptr);
  EXPECT_GE(screen.GetStride(), kViewW * 2);
  screen.Prepare(0);
  screen.Finish(0);
  EXPECT_NE(screen.GetPixels(), nullptr);
  screen.Finish(1);
  EXPECT_NE(screen.GetPixels(), nullptr);
  screen.Finish(0);
  EXPECT_EQ(screen.GetPixels(), nullptr);
  screen.Finish(0);  // one Finish too many changes nothing
  // A lost surface is restored and locked again without a message.
  pf::headless::LoseSurfaces();
  // Earlier messages are dropped so that the empty check below covers only the restore.
  trace.Clear();
  // This also shows that the surplus Finish left the count at zero, as one Prepare is again enough
  // to lock.
  screen.Prepare(0);
  EXPECT_NE(screen.GetPixels(), nullptr);
  EXPECT_TRUE(TraceCapture::Texts().empty());
  screen.Finish(0);
}

TEST_F(WindowBufferTest, BackBufferCount) {
  GKWinDDBuffer screen(child, false, kViewW, kViewH, 16, true);
  // Bytes in one page. With a stride of 640 that is 153,600, and the first case's page and a half,
  // 230,400, has room for one whole page of the three asked for.
  const uint32_t page = static_cast<uint32_t>(screen.GetStride()) * kViewH;
  struct Case {
    pf::dd::Caps caps;
    int32_t asked, got;
  };
  const Case cases[] = {
      {{true, true, page + page / 2}, 3, 1},   // memory for one extra page
      {{true, true, 16u << 20}, 2, 2},
      {{true, false, 16u << 20}, 2, 0},        // no flipping
      {{false, true, 16u << 20}, 2, 0},        // no hardware
  };
  for (const Case& c : cases) {
    // The capabilities change under a live buffer, so SetBackBufferCount has to go by the current
    // ones and return the count it could get.
    pf::headless::SetDisplayCaps(c.caps);
    EXPECT_EQ(screen.SetBackBufferCount(c.asked), c.got);
  }
  // Without back buffers Flip shows the whole buffer.
  screen.SetBackBufferCount(0);
  screen.Prepare(0);
  screen.Clear(scene::Rgb555(31, 0, 31));
  screen.Finish(0);
  screen.Flip();
  // The far corner, (319, 239), is checked because it is reached only if the whole buffer was
  // shown.
  EXPECT_EQ(Shown(pf::headless::Snapshot(main), kViewW - 1, kViewH - 1), 0xFF00FFu);
}

TEST_F(WindowBufferTest, FullScreenIsAVirtualDisplayMode) {
  GKWinDDBuffer screen(child, false, kViewW, kViewH, 16, true);
  ASSERT_TRUE(screen.SetDisplayMode(800, 600, 16));
  EXPECT_TRUE(GKDisplayIsExclusive());
  EXPECT_EQ(pf::GetSystemMetric(pf::Metric::ScreenWidth), 800);
  EXPECT_EQ(pf::GetSystemMetric(pf::Metric::ScreenHeight), 600);
  // The top-level window goes full screen, although the buffer belongs to the child.
  EXPECT_TRUE(pf::headless::OsWindow(main).fullscreen);
  EXPECT_TRUE(screen.SetDisplayMode(800, 600, 16));  // already there
  ASSERT_NE(screen.GetBackSurface(), nullptr);
  screen.Prepare(0);
  scene::Draw(screen);
  screen.Finish(0);
  screen.ShowAll();
  ExpectShows(screen, pf::headless::Snapshot(main));

  ASSERT_TRUE(screen.RestoreDisplayMode(kViewW, kViewH, 16));
  EXPECT_FALSE(GKDisplayIsExclusive());
  // The width of the headless desktop is back, not the width passed to RestoreDisplayMode.
  EXPECT_EQ(pf::GetSystemMetric(pf::Metric::ScreenWidth), 1024);
  EXPECT_FALSE(pf::headless::OsWindow(main).fullscreen);
  EXPECT_NE(screen.GetBackSurface(), nullptr);
  EXPECT_EQ(screen.GetWidth(), kViewW);
}

TEST_F(WindowBufferTest, AFailedModeChangeLeavesTheWindowedMode) {
  GKWinDDBuffer screen(child, false, kViewW, kViewH, 16, true);
  EXPECT_FALSE(screen.SetDisplayMode(123, 45, 16));  // no such mode
  EXPECT_TRUE(Traced("Failed to set display mode."));
  EXPECT_FALSE(GKDisplayIsExclusive());
  EXPECT_NE(screen.GetBackSurface(), nullptr);  // the windowed surfaces again
  // Repeating a mode that was set succeeds, but repeating a failed one must fail again: the first
  // try must not be remembered as the current mode.
  EXPECT_FALSE(screen.SetDisplayMode(123, 45, 16));
}

TEST_F(WindowBufferTest, WithoutADisplayThereIsNoScreenBuffer) {
  // Has to come before the constructor, which is where the display object is created. The
  // constructor returns nothing, so the failure is seen in the trace and the missing back surface.
  pf::headless::SetDisplayAvailable(false);
  GKWinDDBuffer screen(child, false, kViewW, kViewH, 16, true);
  EXPECT_TRUE(Traced("Failed to create the IDirectDraw object."));
  EXPECT_EQ(screen.GetBackSurface(), nullptr);
  // With no surface to lock, the calls from here on must return quietly and the pixels stay null.
  screen.Prepare(0);
  EXPECT_EQ(screen.GetPixels(), nullptr);
  screen.Clear(scene::Rgb555(31, 0, 0));  // nothing to draw into
  screen.Finish(0);
  screen.ShowAll();
}

}  // namespace
