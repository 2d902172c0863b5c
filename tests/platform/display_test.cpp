// The display on the headless back end: the virtual display mode, modes and
// 16-bit formats, surfaces (lock, lost and restored, DC, flip), clippers; and
// message boxes and the modal dialog loop.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pf/dialog.h"
#include "pf/display.h"
#include "pf/gdi.h"
#include "pf/headless.h"
#include "pf/window.h"

namespace {

// Drives the display layer on the headless back end and checks its return codes, pixels and logs.
// The fixture resets the back end and builds a frame with a child view, so the surface, flip and
// clip tests start from the same windows. The window procedure stores the size from
// WM_DISPLAYCHANGE in a global list, which the mode test reads. Pixels go into a locked surface,
// reach the window by a blit or a flip, and are read back from a snapshot. The message box and
// dialog tests use no fixture and reset the back end themselves.
std::vector<uint32_t> g_displayChanges;
// The message is only noted here: it still goes on to DefWindowProc, as does everything else, so
// the windows keep their default behaviour.
intptr_t Proc(pf::Wnd w, uint32_t m, uintptr_t wp, intptr_t lp) {
  if (m == pf::WM_DISPLAYCHANGE) g_displayChanges.push_back(static_cast<uint32_t>(lp));
  return pf::DefWindowProc(w, m, wp, lp);
}

// Inside the tests the plain name Display means this fixture, so the class under test has to be
// written pf::dd::Display.
class Display : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset comes first, because the class, the windows and the display object made below belong
    // to the back end it sets up.
    pf::headless::Reset();
    g_displayChanges.clear();
    pf::WndClass c;
    c.proc = Proc;
    c.name = "Blimbles";
    ASSERT_TRUE(pf::RegisterClass(c));
    frame = pf::CreateWindowEx(0, "Blimbles", "Frame", pf::WS_VISIBLE | pf::WS_CAPTION | pf::WS_THICKFRAME, 50, 40,
                               800, 600, 0, 0, nullptr);
    view = pf::CreateWindowEx(0, "Blimbles", "", pf::WS_CHILD | pf::WS_VISIBLE, 0, 0, 800, 600, frame, 0, nullptr);
    display = pf::dd::Display::Create();
    ASSERT_NE(display, nullptr);
  }
  // An off-screen 16-bit surface of the display's format.
  std::unique_ptr<pf::dd::Surface> Offscreen(int w, int h) {
    // The format is left unset, so CreateSurface picks it. It follows the 5-5-5 or 5-6-5 setting
    // in force at the time of the call.
    pf::dd::SurfaceDesc d;
    d.caps = pf::dd::kCapsOffscreenPlain | pf::dd::kCapsSystemMemory;
    d.width = w, d.height = h;
    std::unique_ptr<pf::dd::Surface> s;
    EXPECT_EQ(display->CreateSurface(d, s), pf::dd::kOk);
    return s;
  }
  pf::Wnd frame = 0, view = 0;
  std::unique_ptr<pf::dd::Display> display;
};

TEST_F(Display, VirtualDisplayMode) {
  // The mode can be changed only after SetCooperativeLevel has been given a window: the same
  // arguments fail here and succeed further down.
  EXPECT_EQ(display->SetDisplayMode(800, 600, 16), pf::dd::kNoExclusiveMode);
  ASSERT_EQ(display->SetCooperativeLevel(frame, 19), pf::dd::kOk);
  EXPECT_EQ(display->SetDisplayMode(800, 601, 16), pf::dd::kUnsupported);
  EXPECT_EQ(display->SetDisplayMode(800, 600, 8), pf::dd::kUnsupported);
  // Maximised before the mode changes, so that the client size checked below shows the frame
  // following the new screen size.
  pf::ShowWindow(frame, pf::SW_SHOWMAXIMIZED);
  ASSERT_EQ(display->SetDisplayMode(800, 600, 16), pf::dd::kOk);
  EXPECT_EQ(pf::GetSystemMetric(pf::Metric::ScreenWidth), 800);
  EXPECT_EQ(pf::GetSystemMetric(pf::Metric::ScreenHeight), 600);
  EXPECT_EQ(pf::gdi::GetDeviceCaps(0, pf::gdi::DeviceCap::BitsPixel), 16);
  EXPECT_TRUE(pf::headless::OsWindow(frame).fullscreen);
  ASSERT_FALSE(g_displayChanges.empty());
  // The lParam packs width and height. Only the latest message is compared, so the test does not
  // depend on how many were sent.
  EXPECT_EQ(g_displayChanges.back(), static_cast<uint32_t>(pf::MakeLParam(800, 600)));
  pf::Rect r;
  pf::GetClientRect(frame, r);  // the maximised frame takes the new screen
  EXPECT_EQ(r.right, 800);
  EXPECT_EQ(r.bottom, 600);
  // The primary stands for the screen, in the mode's 16-bit format.
  pf::dd::SurfaceDesc pd;
  pd.caps = pf::dd::kCapsPrimarySurface;
  std::unique_ptr<pf::dd::Surface> primary;
  ASSERT_EQ(display->CreateSurface(pd, primary), pf::dd::kOk);
  pf::dd::SurfaceDesc got;
  primary->GetSurfaceDesc(got);
  EXPECT_EQ(got.width, 800);
  EXPECT_EQ(got.format.bits, 16);
  EXPECT_EQ(got.format.red, 0x7C00u);
  void* bits = nullptr;
  // The primary cannot be locked in this layer; pixels get to the screen through a window's DC or
  // through a flip.
  EXPECT_EQ(primary->Lock(&bits, nullptr), pf::dd::kUnsupported);
  ASSERT_EQ(display->RestoreDisplayMode(), pf::dd::kOk);
  EXPECT_EQ(pf::GetSystemMetric(pf::Metric::ScreenWidth), 1024);
  EXPECT_FALSE(pf::headless::OsWindow(frame).fullscreen);
  EXPECT_EQ(g_displayChanges.back(), static_cast<uint32_t>(pf::MakeLParam(1024, 768)));
  // Releasing the display object restores a mode it set.
  display->SetDisplayMode(640, 480, 16);
  // The primary created above is still alive here and goes away only at the end of the test, so a
  // surface has to cope with outliving its display object.
  display.reset();
  EXPECT_EQ(pf::GetSystemMetric(pf::Metric::ScreenWidth), 1024);
}

// In 5-5-5 red is bits 10 to 14 (0x7C00) and green bits 5 to 9 (0x3E0). In 5-6-5 green gains a bit
// (0x7E0) and red moves up to 0xF800.
TEST_F(Display, ModesAndSixteenBitFormats) {
  struct Case {
    bool use565;
    uint32_t red, green;
  } cases[] = {{false, 0x7C00, 0x3E0}, {true, 0xF800, 0x7E0}};
  for (const Case& c : cases) {
    // The setting is global and is switched while the display object exists, so modes and new
    // surfaces must read it at each call.
    pf::dd::SetUse565(c.use565);
    std::vector<pf::Size> modes;
    display->EnumDisplayModes([&](int32_t w, int32_t h, const pf::dd::PixelFormat& f) {
      EXPECT_EQ(f.bits, 16);
      EXPECT_EQ(f.red, c.red);
      EXPECT_EQ(f.green, c.green);
      modes.push_back({w, h});
      // Returning true asks for the next mode; the count below relies on the enumeration running
      // to its end.
      return true;
    });
    ASSERT_EQ(modes.size(), 3u);  // the desktop is 1024 x 768, listed once
    EXPECT_EQ(modes[0].cx, 640);
    EXPECT_EQ(modes[1].cx, 800);
    EXPECT_EQ(modes[2].cx, 1024);
    std::unique_ptr<pf::dd::Surface> s = Offscreen(4, 4);
    pf::dd::SurfaceDesc d;
    s->GetSurfaceDesc(d);
    EXPECT_EQ(d.format.red, c.red);
  }
  pf::headless::Reset();  // the setting lasts until a back end is installed
  EXPECT_FALSE(pf::dd::Uses565());
  // The windowed primary is the desktop's.
  pf::dd::SurfaceDesc pd;
  pd.caps = pf::dd::kCapsPrimarySurface;
  std::unique_ptr<pf::dd::Surface> primary;
  // The display object is a temporary that dies at the end of this statement, yet the surface is
  // still queried afterwards.
  ASSERT_EQ(pf::dd::Display::Create()->CreateSurface(pd, primary), pf::dd::kOk);
  pf::dd::SurfaceDesc got;
  primary->GetSurfaceDesc(got);
  // No mode has been set since the reset, so the primary has the desktop's 32 bits and not a
  // 16-bit format.
  EXPECT_EQ(got.format.bits, 32);
}

TEST_F(Display, OffscreenSurfaceThroughItsDcToTheWindow) {
  for (bool use565 : {false, true}) {
    SCOPED_TRACE(use565);
    pf::dd::SetUse565(use565);
    std::unique_ptr<pf::dd::Surface> back = Offscreen(3, 2);
    void* bits = nullptr;
    int32_t pitch = 0;
    ASSERT_EQ(back->Lock(&bits, &pitch), pf::dd::kOk);
    EXPECT_EQ(pitch, 8);  // 6 rounded to 4
    void* again = nullptr;
    // The refused second lock must leave the first one in force: the writes and the Unlock below
    // still depend on it.
    EXPECT_EQ(back->Lock(&again, nullptr), pf::dd::kSurfaceBusy);
    uint16_t red = use565 ? 0xF800 : 0x7C00, green = use565 ? 0x07E0 : 0x03E0;
    std::memcpy(static_cast<uint8_t*>(bits), &red, 2);
    // One row down and one pixel of 2 bytes across is pixel (1, 1), at byte 8 + 2 = 10. Stepping
    // by width instead of pitch would miss it.
    std::memcpy(static_cast<uint8_t*>(bits) + pitch + 2, &green, 2);
    ASSERT_EQ(back->Unlock(), pf::dd::kOk);
    EXPECT_EQ(back->Unlock(), pf::dd::kNotLocked);
    pf::Dc sdc = 0;
    ASSERT_EQ(back->GetDC(sdc), pf::dd::kOk);
    // A DC that is out blocks Lock just as another lock does, so GetDC must be paired with
    // ReleaseDC before the bits are touched again.
    EXPECT_EQ(back->Lock(&again, nullptr), pf::dd::kSurfaceBusy);
    pf::Dc wdc = pf::gdi::GetDC(view);
    ASSERT_TRUE(pf::gdi::BitBlt(wdc, 10, 10, 3, 2, sdc, 0, 0, pf::gdi::Rop::SrcCopy));
    pf::gdi::ReleaseDC(view, wdc);
    EXPECT_EQ(back->ReleaseDC(sdc), pf::dd::kOk);
    pf::headless::Image img = pf::headless::Snapshot(frame);
    // The view sits at (0, 0) of the frame, so blit and snapshot coordinates agree. A full 5-bit
    // or 6-bit channel (31 or 63) must widen to 255, not to 248 or 252.
    EXPECT_EQ(img.At(10, 10), 0xFF0000u);
    EXPECT_EQ(img.At(11, 11), 0x00FF00u);
  }
  pf::dd::SurfaceDesc bad;
  bad.caps = pf::dd::kCapsOffscreenPlain;
  bad.width = 4, bad.height = 4;
  // Red and green share the same mask, which no pixel format can mean.
  bad.format = {16, 0x7C00, 0x7C00, 0x1F};
  std::unique_ptr<pf::dd::Surface> s;
  EXPECT_EQ(display->CreateSurface(bad, s), pf::dd::kUnsupported);
  // The format is cleared again so that the zero width is the only thing left to refuse.
  bad.format = {};
  bad.width = 0;
  EXPECT_EQ(display->CreateSurface(bad, s), pf::dd::kInvalidParams);
}

TEST_F(Display, ALostSurfaceFailsUntilRestored) {
  std::unique_ptr<pf::dd::Surface> back = Offscreen(8, 8);
  void* bits = nullptr;
  int32_t pitch = 0;
  ASSERT_EQ(back->Lock(&bits, &pitch), pf::dd::kOk);
  static_cast<uint8_t*>(bits)[0] = 0x5A;
  back->Unlock();
  // Marks existing surfaces as lost. From here both ways to the pixels, Lock and GetDC, fail until
  // Restore is called on the surface.
  pf::headless::LoseSurfaces();
  EXPECT_TRUE(back->IsLost());
  EXPECT_EQ(back->Lock(&bits, &pitch), pf::dd::kSurfaceLost);
  pf::Dc dc = 0;
  EXPECT_EQ(back->GetDC(dc), pf::dd::kSurfaceLost);
  EXPECT_EQ(back->Restore(), pf::dd::kOk);
  // The address is fetched by a new Lock; a pointer from before the loss is not used again.
  ASSERT_EQ(back->Lock(&bits, &pitch), pf::dd::kOk);
  EXPECT_EQ(static_cast<uint8_t*>(bits)[0], 0x5A);  // pixels kept
  back->Unlock();
}

TEST_F(Display, FlipChainInExclusiveMode) {
  pf::dd::SurfaceDesc pd;
  pd.caps = pf::dd::kCapsPrimarySurface | pf::dd::kCapsFlip | pf::dd::kCapsComplex;
  pd.backBufferCount = 1;
  std::unique_ptr<pf::dd::Surface> primary;
  // A flip chain needs exclusive mode, so the same description is refused here and accepted once
  // the mode is set.
  EXPECT_EQ(display->CreateSurface(pd, primary), pf::dd::kNoExclusiveMode);
  display->SetCooperativeLevel(frame, 19);
  pf::ShowWindow(frame, pf::SW_SHOWMAXIMIZED);
  display->SetDisplayMode(800, 600, 16);
  ASSERT_EQ(display->CreateSurface(pd, primary), pf::dd::kOk);
  // A plain pointer: the back buffer belongs to the primary's chain, so the caller does not delete
  // it and uses it only while the primary lives.
  pf::dd::Surface* back = nullptr;
  ASSERT_EQ(primary->GetAttachedSurface(back), pf::dd::kOk);
  void* bits = nullptr;
  int32_t pitch = 0;
  ASSERT_EQ(back->Lock(&bits, &pitch), pf::dd::kOk);
  // All 15 colour bits set is white in 5-5-5, the default format after a reset.
  uint16_t white = 0x7FFF;
  // Row 5, column 7, at 2 bytes a pixel: the column starts 14 bytes into its row.
  std::memcpy(static_cast<uint8_t*>(bits) + 5 * pitch + 2 * 7, &white, 2);
  back->Unlock();
  ASSERT_EQ(primary->Flip(), pf::dd::kOk);
  EXPECT_EQ(pf::headless::Snapshot(frame).At(7, 5), 0xFFFFFFu);
  pf::dd::Caps caps;
  display->GetCaps(caps);
  EXPECT_TRUE(caps.flipping);
  pf::headless::SetDisplayCaps({true, true, 1u << 20});
  display->GetCaps(caps);
  EXPECT_EQ(caps.freeVideoMemory, 1u << 20);
}

TEST_F(Display, ClipListIsTheVisibleClientArea) {
  // A sibling lying over the view's left 100 columns. It has the full height of 600, so what stays
  // visible is one rectangle; a shorter one would leave an L shape.
  pf::Wnd tooltip = pf::CreateWindowEx(0, "Blimbles", "", pf::WS_CHILD | pf::WS_VISIBLE, 0, 0, 100, 600, frame, 0,
                                       nullptr);
  std::unique_ptr<pf::dd::Clipper> clipper;
  ASSERT_EQ(display->CreateClipper(clipper), pf::dd::kOk);
  ASSERT_EQ(clipper->SetWindow(view), pf::dd::kOk);
  std::vector<pf::Rect> rects;
  ASSERT_EQ(clipper->GetClipList(rects), pf::dd::kOk);
  ASSERT_EQ(rects.size(), 1u);
  // The list is in screen coordinates: left is 50 + 100 = 150 and right is 50 + 800 = 850.
  EXPECT_EQ(rects[0].left, 150);  // screen: the frame's client at (50, 40), the tooltip over the left 100
  EXPECT_EQ(rects[0].top, 40);
  EXPECT_EQ(rects[0].right, 850);
  pf::DestroyWindow(tooltip);
  pf::headless::SetDisplayAvailable(false);
  EXPECT_EQ(pf::dd::Display::Create(), nullptr);
}

// ---- Message boxes and the dialog loop --------------------------------------------------------
TEST(MessageBox, AnswersFromTheQueueSafeDefaultsAndTheLog) {
  pf::headless::Reset();
  // With nothing queued the box answers at once instead of waiting, and a yes/no question gets No.
  EXPECT_EQ(pf::MessageBox(0, "Quitter ?", "Le Zuvezo", pf::MB_YESNO), pf::IDNO);  // never Yes by accident
  EXPECT_EQ(pf::MessageBox(0, "M\xE9moire", "Erreur", pf::MB_ICONERROR), pf::IDOK);
  pf::headless::QueueMessageBoxAnswer(pf::IDYES);
  EXPECT_EQ(pf::MessageBox(0, "Quitter ?", "Le Zuvezo", pf::MB_YESNO), pf::IDYES);
  const auto& log = pf::headless::Log(pf::headless::Channel::MessageBox);
  ASSERT_EQ(log.size(), 3u);
  // A log line is title, text, flags in hex and answer in decimal, so the title comes first
  // although it is the later argument of the call.
  EXPECT_EQ(log[0], "Le Zuvezo|Quitter ?|0x4|7");
  EXPECT_EQ(log[1], "Erreur|M\xE9moire|0x10|1");  // the game's code page
  EXPECT_EQ(log[2], "Le Zuvezo|Quitter ?|0x4|6");
}

// Kept after the dialog has ended, so that the test can check that the handle is dead.
pf::Wnd g_dialog = 0;
intptr_t g_initParam = 0;
// Ends the dialog through a posted message and not from WM_INITDIALOG itself, so the test passes
// only if the modal loop really fetches and dispatches messages.
intptr_t DialogProc(pf::Wnd d, uint32_t m, uintptr_t wp, intptr_t lp) {
  if (m == pf::WM_INITDIALOG) {
    g_dialog = d;
    g_initParam = lp;
    pf::PostMessage(d, pf::WM_USER, 0, 0);
    return 1;
  }
  if (m == pf::WM_USER) {
    pf::EndDialog(d, 42);
    return 1;
  }
  return 0;
}

// Never calls EndDialog, so WM_QUIT is the only thing that can end this dialog.
intptr_t QuitDialogProc(pf::Wnd d, uint32_t m, uintptr_t, intptr_t) {
  if (m == pf::WM_INITDIALOG) pf::PostQuitMessage(3);
  (void)d;
  return 0;
}

TEST(DialogBox, RunsModallyUntilEndDialog) {
  pf::headless::Reset();
  pf::WndClass c;
  c.proc = Proc;
  c.name = "Blimbles";
  ASSERT_TRUE(pf::RegisterClass(c));
  pf::Wnd owner = pf::CreateWindowEx(0, "Blimbles", "", pf::WS_VISIBLE, 0, 0, 100, 100, 0, 0, nullptr);
  pf::DialogDesc desc;
  desc.x = 10, desc.y = 10, desc.w = 50, desc.h = 40;
  desc.title = "Bo\xEEte";
  // The 77 arrives as the lParam of WM_INITDIALOG, and the 42 given to EndDialog comes back as the
  // result.
  EXPECT_EQ(pf::DialogBoxIndirect(owner, desc, DialogProc, 77), 42);
  EXPECT_EQ(g_initParam, 77);
  EXPECT_FALSE(pf::IsWindow(g_dialog));
  // An owner left disabled after a modal dialog would take no more input.
  EXPECT_TRUE(pf::IsWindowEnabled(owner));
  EXPECT_FALSE(pf::EndDialog(g_dialog, 1));
  // WM_QUIT ends the loop and is posted again.
  EXPECT_EQ(pf::DialogBoxIndirect(owner, desc, QuitDialogProc, 0), 0);
  pf::Msg m;
  // The queue is emptied to look for the quit message with its exit code 3 intact; without it an
  // outer message loop would never learn that the program should end.
  bool quit = false;
  while (pf::PeekMessage(m, 0, true)) quit |= m.message == pf::WM_QUIT && m.wParam == 3;
  EXPECT_TRUE(quit);
}

}  // namespace
