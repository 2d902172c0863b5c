// A list's scroll bar with a wheel picture that turns as the list scrolls
// (with a ratchet sound while it turns), and a picture shown in place of the
// bar when the list needs none. Shared by the chooser and the sign-in screen.
#pragma once

#include <cstdint>

class GKHotspot;

constexpr int32_t SCROLL_WHEEL_SOUND = 3929;

// The bar's track callback becomes ScrollWheelTrack, turning pictureId.
void AttachScrollWheel(uint32_t scrollBarId, uint32_t pictureId);
uint32_t ScrollWheelTrack(GKHotspot* hotspot, uint32_t state);
// The bar's draw callback becomes DrawCollapsedScrollBar: pictureId is drawn in
// its place while it is collapsed.
void AttachCollapsedPicture(uint32_t scrollBarId, uint32_t pictureId);
void DrawCollapsedScrollBar(GKHotspot* hotspot);

// Tests: nothing attached.
void ResetScrollWheels();
