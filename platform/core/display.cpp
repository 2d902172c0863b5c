// The display: the virtual display mode, surfaces and clippers.
#include "pf/display.h"

#include <algorithm>

#include "pf/gdi.h"
#include "pf/window.h"
#include "platform/core/rects.h"
#include "platform/core/state.h"

namespace pf::dd {

// Five bits for each colour with the top bit unused; Format565 gives green a sixth bit.
PixelFormat Format555() { return {16, 0x7C00, 0x3E0, 0x1F}; }
PixelFormat Format565() { return {16, 0xF800, 0x7E0, 0x1F}; }

void SetUse565(bool use565) { core::S().use565 = use565; }
bool Uses565() { return core::S().use565; }

namespace {

PixelFormat Format16() { return Uses565() ? Format565() : Format555(); }

// The screen's format: the mode's, else the desktop's.
PixelFormat ScreenFormat() {
  if (core::S().modeOn) return Format16();
  switch (backend::Current().DesktopBits()) {
    case 8: return {8, 0, 0, 0};
    case 16: return Format16();
    case 24: return {24, 0xFF0000, 0xFF00, 0xFF};
    default: return {32, 0xFF0000, 0xFF00, 0xFF};
  }
}

// Accepts 16-bit formats whose three masks are non-zero, fit in 16 bits, don't overlap and are
// each one unbroken run of bits.
bool Valid16(const PixelFormat& f) {
  if (f.bits != 16) return false;
  const uint32_t m[3] = {f.red, f.green, f.blue};
  uint32_t all = 0;
  for (uint32_t v : m) {
    // The last test adds a mask's lowest set bit to it, which carries an unbroken run clean out:
    // 0x7E0 + 0x20 = 0x800, and that shares no bit with 0x7E0. With a gap, as in 0x5, the sum 0x6
    // still shares 0x4.
    if (!v || (v & ~0xFFFFu) || (all & v) || ((v + (v & (~v + 1))) & v)) return false;
    all |= v;
  }
  return true;
}

// Three fixed sizes plus the desktop's own when it isn't among them, from the smallest area to the
// largest. SetDisplayMode accepts these sizes alone.
std::vector<Size> Modes() {
  std::vector<Size> out{{640, 480}, {800, 600}, {1024, 768}};
  Size desk = backend::Current().DesktopSize();
  bool listed = false;
  for (const Size& m : out)
    if (m.cx == desk.cx && m.cy == desk.cy) listed = true;
  if (!listed && desk.cx > 0 && desk.cy > 0) out.push_back(desk);
  // The areas are multiplied in 64 bits so that a large desktop can't overflow the comparison.
  std::stable_sort(out.begin(), out.end(),
                   [](const Size& a, const Size& b) { return int64_t{a.cx} * a.cy < int64_t{b.cx} * b.cy; });
  return out;
}

core::WindowRec* CoopTop() { return core::TopOf(core::FindLocal(core::S().coopWnd)); }

}  // namespace

// Owned by its Surface, while core::S().surfaces holds plain pointers to it, so an entry must
// leave that list before the data is freed.
struct Surface::Data {
  bool primary = false;
  bool exclusive = false;  // a primary made in the display mode
  int32_t width = 0, height = 0, pitch = 0;
  PixelFormat format{};
  uint32_t caps = 0;
  // Stays empty for a primary, which is why Lock and GetDC refuse one.
  std::vector<uint8_t> pixels;
  bool lost = false;
  bool locked = false;
  // Non-zero between GetDC and ReleaseDC; during that time Lock is refused, as GetDC is while
  // locked.
  Dc dc = 0;
  Gdi bitmap = 0;
  // The back buffer, owned by the primary and freed with it.
  std::unique_ptr<Surface> attached;
  Clipper* clipper = nullptr;
};

// ---- Display ------------------------------------------------------------------------------
std::unique_ptr<Display> Display::Create() {
  if (!backend::Current().DisplayAvailable()) return nullptr;
  return std::unique_ptr<Display>(new Display());
}

// Only a Display that set a mode and hasn't restored it since puts the desktop back.
Display::~Display() {
  if (setMode_) RestoreDisplayMode();
}

// The level is kept in the shared state, so the last call counts, whichever Display made it.
// Exclusive wins when both flags are given, and needs the full-screen flag and a known window.
int Display::SetCooperativeLevel(Wnd wnd, uint32_t flags) {
  auto& s = core::S();
  if (flags & kCoopExclusive) {
    if (!(flags & kCoopFullscreen) || !core::FindLocal(wnd)) return kInvalidParams;
    s.coopWnd = wnd;
    s.coopExclusive = true;
    return kOk;
  }
  if (!(flags & kCoopNormal)) return kInvalidParams;
  s.coopWnd = wnd;
  s.coopExclusive = false;
  return kOk;
}

int Display::SetDisplayMode(int32_t width, int32_t height, int32_t bits) {
  auto& s = core::S();
  if (!s.coopExclusive) return kNoExclusiveMode;
  bool listed = false;
  for (const Size& m : Modes())
    if (m.cx == width && m.cy == height) listed = true;
  if (!listed || bits != 16) return kUnsupported;
  // Compared before the new mode is stored; asking for the current mode again sends no broadcast.
  const bool changed = !s.modeOn || s.modeWidth != width || s.modeHeight != height || s.modeBits != bits;
  s.modeOn = true;
  s.modeWidth = width, s.modeHeight = height, s.modeBits = bits;
  setMode_ = true;
  if (core::WindowRec* top = CoopTop(); top && top->os) {
    if (top->store) core::SyncStore(*top->store);  // full screen drops the window's frame
    backend::Current().SetFullscreen(top->os, true);
  }
  if (changed) core::BroadcastDisplayChange();
  return kOk;
}

int Display::RestoreDisplayMode() {
  auto& s = core::S();
  setMode_ = false;
  if (!s.modeOn) return kOk;
  // Cleared before the windows are told, so a handler that asks for the screen's format gets the
  // desktop's. A second call then finds nothing to do.
  s.modeOn = false;
  // Goes through the whole list rather than CoopTop alone, as the cooperative window may have
  // changed since the mode was set.
  for (Wnd t : s.topLevels)
    if (core::WindowRec* r = core::FindLocal(t); r && r->os) {
      if (r->store) core::SyncStore(*r->store);
      backend::Current().SetFullscreen(r->os, false);
    }
  core::BroadcastDisplayChange();
  return kOk;
}

// A false from the callback stops the listing, and that still counts as success.
int Display::EnumDisplayModes(const std::function<bool(int32_t, int32_t, const PixelFormat&)>& each) {
  if (!each) return kInvalidParams;
  const PixelFormat f = Format16();
  for (const Size& m : Modes())
    if (!each(m.cx, m.cy, f)) break;
  return kOk;
}

int Display::GetCaps(Caps& out) {
  out = backend::Current().DisplayCaps();
  return kOk;
}

// Makes either a primary, which has the screen's size and no pixel memory, or an offscreen surface
// with zeroed pixels. On failure out stays null, because the Surface is made and listed only after
// its data is complete.
int Display::CreateSurface(const SurfaceDesc& desc, std::unique_ptr<Surface>& out) {
  out.reset();
  auto d = std::make_unique<Surface::Data>();
  d->caps = desc.caps;
  if (desc.caps & kCapsPrimarySurface) {
    d->primary = true;
    // Fixed at creation: Flip goes by this value, not by the level or mode at the time of the
    // flip.
    d->exclusive = core::S().modeOn && core::S().coopExclusive;
    d->format = ScreenFormat();
    Size sz = core::ScreenSize();
    d->width = sz.cx, d->height = sz.cy;
    d->pitch = d->width * std::max(d->format.bits / 8, 1);
    // A flip chain needs the exclusive mode and a count of at least one. One back buffer is made
    // whatever the count, and GetSurfaceDesc reports 1.
    if (desc.backBufferCount > 0 || (desc.caps & kCapsFlip)) {
      if (!d->exclusive) return kNoExclusiveMode;
      if (desc.backBufferCount < 1) return kInvalidParams;
      SurfaceDesc back;
      back.caps = kCapsOffscreenPlain | kCapsBackBuffer;
      back.width = d->width, back.height = d->height;
      back.format = d->format;
      // The recursive call takes the offscreen branch because of kCapsOffscreenPlain; the line
      // after it swaps those flags for the ones a back buffer reports.
      if (int r = CreateSurface(back, d->attached); r != kOk) return r;
      d->attached->d_->caps = kCapsBackBuffer | kCapsFlip;
    }
  } else if (desc.caps & kCapsOffscreenPlain) {
    // The upper bound also keeps the pitch within 32768 bytes, so the sums below can't overflow.
    if (desc.width <= 0 || desc.height <= 0 || desc.width > 16384 || desc.height > 16384) return kInvalidParams;
    // Zero bits means that the caller named no format.
    PixelFormat f = desc.format.bits == 0 ? Format16() : desc.format;
    if (!Valid16(f)) return kUnsupported;
    d->format = f;
    d->width = desc.width, d->height = desc.height;
    // Two bytes a pixel, rounded up to a multiple of four: a width of 5 gives 10 bytes and a pitch
    // of 12.
    d->pitch = ((desc.width * 2) + 3) & ~3;
    try {
      d->pixels.assign(static_cast<size_t>(d->pitch) * static_cast<size_t>(d->height), 0);
    } catch (const std::bad_alloc&) {
      return kGeneric;
    }
  } else {
    return kInvalidParams;
  }
  out.reset(new Surface());
  out->d_ = std::move(d);
  core::S().surfaces.push_back(out->d_.get());
  return kOk;
}

int Display::CreateClipper(std::unique_ptr<Clipper>& out) {
  out.reset(new Clipper());
  return kOk;
}

// ---- Surface ----------------------------------------------------------------------------------
Surface::~Surface() {
  if (!d_) return;
  // The DC's bitmap lies over the pixels, so it has to go before they do.
  if (d_->dc) ReleaseDC(d_->dc);
  auto& list = core::S().surfaces;
  list.erase(std::remove(list.begin(), list.end(), static_cast<void*>(d_.get())), list.end());
}

int Surface::GetSurfaceDesc(SurfaceDesc& out) {
  out = SurfaceDesc{};
  out.caps = d_->caps;
  out.width = d_->width, out.height = d_->height, out.pitch = d_->pitch;
  out.backBufferCount = d_->attached ? 1 : 0;
  out.format = d_->format;
  return kOk;
}

int Surface::GetAttachedSurface(Surface*& out) {
  out = d_->attached.get();
  return out ? kOk : kInvalidParams;
}

// Hands out the surface's own memory, one user at a time. The pointer is nulled first, so a
// refused lock leaves no stale address; the pitch is written only on success.
int Surface::Lock(void** bits, int32_t* pitch) {
  if (bits) *bits = nullptr;
  if (d_->primary) return kUnsupported;
  if (d_->lost) return kSurfaceLost;
  if (d_->locked || d_->dc) return kSurfaceBusy;
  d_->locked = true;
  if (bits) *bits = d_->pixels.data();
  if (pitch) *pitch = d_->pitch;
  return kOk;
}

int Surface::Unlock() {
  if (!d_->locked) return kNotLocked;
  d_->locked = false;
  return kOk;
}

bool Surface::IsLost() const { return d_->lost; }

// Clears the flag here and on the back buffer; the pixels are left as they are.
int Surface::Restore() {
  d_->lost = false;
  if (d_->attached) d_->attached->d_->lost = false;
  return kOk;
}

int Surface::GetDC(Dc& out) {
  out = 0;
  if (d_->primary) return kUnsupported;
  if (d_->lost) return kSurfaceLost;
  if (d_->locked || d_->dc) return kSurfaceBusy;
  const uint32_t masks[3] = {d_->format.red, d_->format.green, d_->format.blue};
  Dc dc = gdi::CreateCompatibleDC(0);
  // Made over the surface's own pixels with their masks and pitch, so ReleaseDC has nothing to
  // copy back.
  Gdi bm = core::MakeBitmapOver(d_->pixels.data(), d_->width, d_->height, 16, masks, d_->pitch);
  // Any of the three steps may fail, so only what was really made is undone.
  if (!dc || !bm || !gdi::SelectObject(dc, bm)) {
    if (bm) core::DropBitmap(bm);
    if (dc) gdi::DeleteDC(dc);
    return kGeneric;
  }
  d_->dc = out = dc;
  d_->bitmap = bm;
  return kOk;
}

// Takes back only the DC that GetDC gave out; a second release is refused.
int Surface::ReleaseDC(Dc dc) {
  if (!d_->dc || dc != d_->dc) return kInvalidParams;
  core::DropBitmap(d_->bitmap);
  gdi::DeleteDC(d_->dc);
  d_->dc = 0;
  d_->bitmap = 0;
  return kOk;
}

// Copies the back buffer to the cooperative window's store instead of swapping memory, so the back
// buffer keeps its address and contents. Without such a window nothing is copied and the result is
// still kOk.
int Surface::Flip() {
  if (!d_->primary || !d_->attached || !d_->exclusive) return kUnsupported;
  if (d_->lost || d_->attached->d_->lost) return kSurfaceLost;
  Data& back = *d_->attached->d_;
  const uint32_t masks[3] = {back.format.red, back.format.green, back.format.blue};
  if (core::WindowRec* top = CoopTop())
    core::CopyToStore(*top, back.pixels.data(), back.width, back.height, back.pitch, masks);
  return kOk;
}

int Surface::SetClipper(Clipper* clipper) {
  d_->clipper = clipper;
  return kOk;
}

// ---- Clipper ----------------------------------------------------------------------------------
Clipper::~Clipper() = default;

int Clipper::SetWindow(Wnd wnd) {
  if (wnd && !core::FindLocal(wnd)) return kInvalidParams;
  wnd_ = wnd;
  return kOk;
}

int Clipper::GetClipList(std::vector<Rect>& out) {
  out.clear();
  core::WindowRec* r = core::FindLocal(wnd_);
  if (!r) return kGeneric;
  core::WindowRec* top = core::TopOf(r);
  const Rect origin = core::ClientOnScreen(*top);
  // The visible parts are shifted by the client origin of the top-level window, not of the
  // clipper's own window, to give screen coordinates.
  for (const Rect& v : core::VisibleRegion(*r)) out.push_back(core::Offset(v, origin.left, origin.top));
  return kOk;
}

}  // namespace pf::dd

namespace pf::core {

// Every live surface becomes lost (the headless test API).
void LoseAllSurfaces() {
  // The list is untyped; the cast holds because CreateSurface pushes nothing but Data pointers.
  // Back buffers are marked too, since they are made by the same method.
  for (void* p : S().surfaces) static_cast<dd::Surface::Data*>(p)->lost = true;
}

}  // namespace pf::core
