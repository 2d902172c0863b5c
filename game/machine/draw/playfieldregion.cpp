/*
 * Keeps the playfield's rectangle and buffer, copied from a hotspot, and manages the clip on that
 * buffer. InitPlayfieldRegion fills the shared state and then points the hooks here, which is how
 * the drawing code reaches the region. Saved clips form a stack, so a push with true needs a
 * matching pop, while one with false saves nothing.
 */
#include "game/machine/draw/playfieldregion.h"

#include "engine/core/array.h"
#include "engine/core/format.h"
#include "engine/core/hotspot.h"
#include "engine/core/input.h"
#include "engine/graphics/buffer.h"
#include "engine/interface/button.h"
#include "game/machine/draw/drawhooks.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/sim/runhooks.h"

namespace {

struct RegionState {
  GKRect rect;
  GKArray<GKRect> clipStack{5};
  GKBuffer* buffer = nullptr;
  int32_t width = 0, height = 0;
  uint32_t hotspotId = 0;
  int32_t solvedState = 0;
};

RegionState gRegion;

}  // namespace

// Leaves the saved clips, the hotspot id and the solved state alone; Reset drops those too.
void PlayfieldRegion::Clear() {
  gRegion.rect = GKRect();
  gRegion.width = gRegion.height = 0;
  gRegion.buffer = nullptr;
}

void PlayfieldRegion::PushClip(bool push) {
  GKBuffer* buffer = gRegion.buffer;
  if (!buffer) return;
  if (!push) {
    GKRect r = gRegion.rect;
    buffer->SetClipRect(r);
    return;
  }
  GKRect old;
  buffer->GetClipRect(old);
  gRegion.clipStack.Append(old);
  GKRect r = old;
  // The new clip is the part of the old one inside the region, so nested pushes cannot widen it.
  r.Intersect(gRegion.rect);
  if (r.w < 0) r.w = 0;
  if (r.h < 0) r.h = 0;
  buffer->SetClipRect(r);
}

void PlayfieldRegion::PopClip() {
  if (gRegion.clipStack.GetSize() == 0) return;
  GKRect r = gRegion.clipStack.Last();
  gRegion.clipStack.Pop();
  // The buffer may have been detached since the push; the rectangle still goes.
  if (gRegion.buffer) gRegion.buffer->SetClipRect(r);
}

bool PlayfieldRegion::ContainsMouse() {
  // The pointer's coordinates count only when they belong to the region's own buffer.
  if (!gRegion.buffer || GKInput.buffer != gRegion.buffer) return false;
  const GKRect& r = gRegion.rect;
  const int32_t x = GKInput.mouseX, y = GKInput.mouseY;
  return x >= r.x && y >= r.y && x < r.Right() && y < r.Bottom();
}

void PlayfieldRegion::SetSolvedIndicator(int32_t state) {
  // The state is kept even when the control is missing or disabled, so a later call with -1 can
  // still show it.
  if (state != -1) gRegion.solvedState = state;
  GKHotspot* control = GKFindHotspot(kSolvedIndicatorId, 0);
  if (!control || (control->flags & GK_HOT_DISABLED)) return;
  GKSetButtonFrame(kSolvedIndicatorId, gRegion.solvedState ? 1 : 0);
  GKDrawHotspots(kSolvedIndicatorId, 0);
}

const GKRect& PlayfieldRegion::Rect() { return gRegion.rect; }
GKBuffer* PlayfieldRegion::Buffer() { return gRegion.buffer; }
int32_t PlayfieldRegion::Width() { return gRegion.width; }
int32_t PlayfieldRegion::Height() { return gRegion.height; }
uint32_t PlayfieldRegion::HotspotId() { return gRegion.hotspotId; }
int32_t PlayfieldRegion::SolvedState() { return gRegion.solvedState; }
int32_t PlayfieldRegion::SavedClipCount() { return gRegion.clipStack.GetSize(); }

void PlayfieldRegion::Reset() {
  Clear();
  gRegion.clipStack.SetSize(0);
  gRegion.hotspotId = 0;
  gRegion.solvedState = 0;
}

void InitPlayfieldRegion(uint32_t hotspotId) {
  GKHotspot* hotspot = GKFindHotspot(hotspotId, 0);
  // Checked before Clear, so an unknown hotspot leaves the previous region in place.
  if (GKCheck(!hotspot, "Unable to find playfield hotspot #%d", static_cast<int>(hotspotId))) return;
  PlayfieldRegion::Clear();
  gRegion.rect = GKRect(hotspot->x, hotspot->y, hotspot->w, hotspot->h);
  gRegion.width = hotspot->w;
  gRegion.height = hotspot->h;
  gRegion.hotspotId = hotspotId;
  gRegion.buffer = hotspot->buffer;
  InstallPlayfieldRegionHooks();
}

void InstallPlayfieldRegionHooks() {
  gDrawHooks.playfieldBuffer = PlayfieldRegion::Buffer;
  // Wrapped because the hook fills the caller's rectangle, while Rect returns a reference.
  gDrawHooks.playfieldRect = [](GKRect& rect) { rect = PlayfieldRegion::Rect(); };
  gDrawHooks.pushPlayfieldClip = PlayfieldRegion::PushClip;
  gDrawHooks.popPlayfieldClip = PlayfieldRegion::PopClip;
  gDrawHooks.playfieldContainsMouse = PlayfieldRegion::ContainsMouse;
  gRunHooks.setSolvedIndicator = PlayfieldRegion::SetSolvedIndicator;
}
