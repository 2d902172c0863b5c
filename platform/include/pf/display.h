// The display: display modes, surfaces and clippers, in the shape the engine's
// main buffer expects of its display library.
//
// Exclusive mode is a virtual display mode: SetDisplayMode (800, 600, 16) makes the
// layer's desktop 800 x 600 x 16 (GetSystemMetric, GetDeviceCaps and the screen
// coordinates follow), the cooperative window's OS window goes full screen on the
// desktop as it is, and its picture is scaled to the real screen with bars around
// it. No real video mode changes. RestoreDisplayMode goes back to the desktop.
//
// Surfaces: the primary stands for the screen (32-bit in windowed mode unless a
// headless desktop says otherwise, the mode's 16-bit format in exclusive mode);
// its pixels cannot be locked. An off-screen surface holds 16-bit pixels in
// memory in the format it asks for (or the display's 16-bit format). GetDC of a
// surface is a memory DC over its pixels, so that pf::gdi::BitBlt copies it to a
// window DC. Results: kOk (0) or an error below.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "pf/base.h"

namespace pf::dd {

constexpr int kOk = 0;
constexpr int kGeneric = 1;
constexpr int kInvalidParams = 2;
constexpr int kUnsupported = 3;
constexpr int kSurfaceLost = 4;
constexpr int kSurfaceBusy = 5;       // locked, or its DC is out
constexpr int kNotLocked = 6;
constexpr int kNoExclusiveMode = 7;   // SetDisplayMode without the exclusive level

// SetCooperativeLevel flags: 19 = exclusive, full screen, allow reboot; 8 normal.
constexpr uint32_t kCoopFullscreen = 0x01;
constexpr uint32_t kCoopAllowReboot = 0x02;
constexpr uint32_t kCoopNormal = 0x08;
constexpr uint32_t kCoopExclusive = 0x10;

// Surface capabilities.
constexpr uint32_t kCapsBackBuffer = 0x0004;
constexpr uint32_t kCapsComplex = 0x0008;
constexpr uint32_t kCapsFlip = 0x0010;
constexpr uint32_t kCapsOffscreenPlain = 0x0040;
constexpr uint32_t kCapsPrimarySurface = 0x0200;
constexpr uint32_t kCapsSystemMemory = 0x0800;

struct PixelFormat {
  int32_t bits = 0;
  uint32_t red = 0, green = 0, blue = 0;  // masks
};
// 0x7C00 / 0x3E0 / 0x1F and 0xF800 / 0x7E0 / 0x1F.
PixelFormat Format555();
PixelFormat Format565();

// The display's 16-bit format: 555 unless set (the setting lasts until a back end
// is installed). Applies to display modes and to off-screen surfaces that ask
// for no format.
void SetUse565(bool use565);
bool Uses565();

struct Caps {
  bool hardware = true;
  bool flipping = true;
  uint32_t freeVideoMemory = 16u << 20;
};

struct SurfaceDesc {
  uint32_t caps = 0;               // kCaps*
  int32_t width = 0, height = 0;   // off-screen: required; primary: ignored
  int32_t pitch = 0;               // bytes per row (read back)
  uint32_t backBufferCount = 0;    // primary with kCapsFlip | kCapsComplex in exclusive mode
  PixelFormat format{};            // off-screen: bits 16 with masks, or bits 0 for the display's
};

class Surface;
class Clipper;

class Display {
 public:
  // Null when the back end has no display (headless: SetDisplayAvailable(false)).
  static std::unique_ptr<Display> Create();
  ~Display();  // a display mode it set is restored
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // kCoopExclusive | kCoopFullscreen (| kCoopAllowReboot) for a window, or kCoopNormal.
  int SetCooperativeLevel(Wnd wnd, uint32_t flags);
  // Only the modes EnumDisplayModes lists, and only with the exclusive level.
  // WM_DISPLAYCHANGE (wParam bits, lParam MakeLParam(w, h)) goes to every top-level
  // window, and maximised top-level windows take the new screen.
  int SetDisplayMode(int32_t width, int32_t height, int32_t bits);
  int RestoreDisplayMode();  // kOk also when no mode was set
  // 640 x 480, 800 x 600, 1024 x 768 and the desktop's size, at 16 bits in the
  // display's 16-bit format, smallest first; `each` returns false to stop.
  int EnumDisplayModes(const std::function<bool(int32_t w, int32_t h, const PixelFormat& format)>& each);
  int GetCaps(Caps& out);  // headless: settable, default as Caps{}
  int CreateSurface(const SurfaceDesc& desc, std::unique_ptr<Surface>& out);
  int CreateClipper(std::unique_ptr<Clipper>& out);

 private:
  Display() = default;
  bool setMode_ = false;
};

class Surface {
 public:
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  int GetSurfaceDesc(SurfaceDesc& out);
  // The flip chain's back buffer, owned by this primary (valid while it lives).
  int GetAttachedSurface(Surface*& out);
  // Off-screen surfaces: the pixels and the pitch until Unlock. kSurfaceLost when lost.
  int Lock(void** bits, int32_t* pitch);
  int Unlock();
  bool IsLost() const;
  int Restore();  // the pixels are kept
  // A memory DC over the pixels (pf/gdi.h), until ReleaseDC. kSurfaceLost when lost.
  int GetDC(Dc& out);
  int ReleaseDC(Dc dc);
  // With a back buffer in exclusive mode: the back buffer's picture goes to the
  // screen (the cooperative window's pixels). kUnsupported otherwise.
  int Flip();
  int SetClipper(Clipper* clipper);

  struct Data;  // the layer's

 private:
  friend class Display;
  Surface() = default;
  std::unique_ptr<Data> d_;
};

class Clipper {
 public:
  ~Clipper();
  int SetWindow(Wnd wnd);
  // The visible parts of the window's client area, screen coordinates.
  int GetClipList(std::vector<Rect>& out);

 private:
  friend class Display;
  Clipper() = default;
  Wnd wnd_ = 0;
};

}  // namespace pf::dd
