/*
 * Turns a wheel picture in step with a list's scroll bar and draws another picture where a
 * collapsed bar would be. The two attach calls record a picture under the bar's id and install a
 * callback; the callback finds the picture again by that id. A bar with no record tracks and draws
 * as a plain scroll bar.
 */
#include "game/screens/scroll_wheel.h"

#include <map>

#include "engine/core/hotspot.h"
#include "engine/core/soundroute.h"
#include "engine/interface/button.h"
#include "engine/interface/listbox.h"
#include "engine/interface/scrollbar.h"
#include "game/screens/screen_pattern.h"

namespace {

struct Wheel {
  uint32_t picture = 0;
  // -1 until the bar is first tracked, which tells that first pass from a real turn.
  int32_t lastFrame = -1;
};
// By scroll bar id; a screen's ids are its own, so entries of a closed
// screen are only overwritten.
std::map<uint32_t, Wheel> wheels;
std::map<uint32_t, uint32_t> collapsedPictures;

}  // namespace

void AttachScrollWheel(uint32_t scrollBarId, uint32_t pictureId) {
  wheels[scrollBarId] = Wheel{pictureId, -1};
  GKSetTrackCallback(scrollBarId, ScrollWheelTrack);
}

uint32_t ScrollWheelTrack(GKHotspot* hotspot, uint32_t state) {
  auto* bar = dynamic_cast<GKIScrollBar*>(hotspot);
  if (!bar) return state;
  // The bar tracks first, so the range and position read below are the ones it leaves behind.
  const uint32_t result = bar->GKIScrollBar::Track(state);
  auto it = wheels.find(bar->id);
  if (it == wheels.end()) return result;
  GKIButton* picture = GKFindButton(it->second.picture);
  auto* list = dynamic_cast<GKIListBox*>(GKFindButton(bar->GetBuddyId()));
  int32_t min = 0, max = 0;
  bar->GetRange(&min, &max);
  if (!picture || !list || max <= min || picture->frameCount <= 0) return result;
  // With 40 items, a range of 0 to 100 and position 50 this gives 20; a picture of 8 frames then
  // shows 20 % 8 = 4. The check above keeps both divisors above zero.
  const double turned = static_cast<double>(list->GetItemCount()) * bar->GetPosition() / (max - min);
  const int32_t frame = static_cast<int32_t>(static_cast<int64_t>(turned) % picture->frameCount);
  // A changed frame is drawn with the sound, an unchanged one stops the sound, and the first pass
  // after attaching sets the frame silently.
  if (frame != it->second.lastFrame && it->second.lastFrame >= 0) {
    GKSetButtonFrame(picture->id, frame);
    GKSetHotspotRedraw(1, picture->id, 0);
    GKPlaySound(SCROLL_WHEEL_SOUND, 0, 7, 0, -1);
  } else if (frame == it->second.lastFrame) {
    GKStopSound(SCROLL_WHEEL_SOUND);
  } else {
    GKSetButtonFrame(picture->id, frame);
  }
  it->second.lastFrame = frame;
  return result;
}

void AttachCollapsedPicture(uint32_t scrollBarId, uint32_t pictureId) {
  collapsedPictures[scrollBarId] = pictureId;
  GKSetDrawCallback(scrollBarId, DrawCollapsedScrollBar);
}

void DrawCollapsedScrollBar(GKHotspot* hotspot) {
  auto* bar = dynamic_cast<GKIScrollBar*>(hotspot);
  if (!bar) return;
  auto it = collapsedPictures.find(bar->id);
  GKIButton* picture = it != collapsedPictures.end() ? GKFindButton(it->second) : nullptr;
  if (!bar->IsCollapsed() || !picture) {
    bar->GKIScrollBar::Draw();
    return;
  }
  GKEraseButton(bar->id);
  if (!IsControlHidden(picture->id)) {
    picture->lastDrawnFrame = -1;
    picture->GKIButton::Draw();
  }
}

void ResetScrollWheels() {
  wheels.clear();
  collapsedPictures.clear();
}
