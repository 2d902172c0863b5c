// The display: the virtual display mode, surfaces and clippers.
#include "pf/display.h"
#include "platform/core/state.h"

namespace pf::dd {
PixelFormat Format555() { return {16, 0x7C00, 0x3E0, 0x1F}; }
PixelFormat Format565() { return {16, 0xF800, 0x7E0, 0x1F}; }
void SetUse565(bool) {}
bool Uses565() { return false; }
struct Surface::Data {};
std::unique_ptr<Display> Display::Create() { return nullptr; }
Display::~Display() = default;
int Display::SetCooperativeLevel(Wnd, uint32_t) { return kUnsupported; }
int Display::SetDisplayMode(int32_t, int32_t, int32_t) { return kUnsupported; }
int Display::RestoreDisplayMode() { return kOk; }
int Display::EnumDisplayModes(const std::function<bool(int32_t, int32_t, const PixelFormat&)>&) { return kOk; }
int Display::GetCaps(Caps& out) {
  out = Caps{};
  return kOk;
}
int Display::CreateSurface(const SurfaceDesc&, std::unique_ptr<Surface>&) { return kUnsupported; }
int Display::CreateClipper(std::unique_ptr<Clipper>&) { return kUnsupported; }
Surface::~Surface() = default;
int Surface::GetSurfaceDesc(SurfaceDesc&) { return kUnsupported; }
int Surface::GetAttachedSurface(Surface*& out) {
  out = nullptr;
  return kUnsupported;
}
int Surface::Lock(void**, int32_t*) { return kUnsupported; }
int Surface::Unlock() { return kNotLocked; }
bool Surface::IsLost() const { return false; }
int Surface::Restore() { return kOk; }
int Surface::GetDC(Dc&) { return kUnsupported; }
int Surface::ReleaseDC(Dc) { return kUnsupported; }
int Surface::Flip() { return kUnsupported; }
int Surface::SetClipper(Clipper*) { return kOk; }
Clipper::~Clipper() = default;
int Clipper::SetWindow(Wnd wnd) {
  wnd_ = wnd;
  return kOk;
}
int Clipper::GetClipList(std::vector<Rect>& out) {
  out.clear();
  return kOk;
}
}  // namespace pf::dd
