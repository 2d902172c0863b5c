// The per-frame offer of the frame's key: to the hotspot holding the mouse, to
// the focused hotspot, then to the key handlers screens register, in ascending
// priority (equal priorities in the order they were added).
#pragma once

#include <cstdint>

class GKHotspot;

// Called with the focused hotspot (or null) and mode 1. -1 stops the key; 0 or
// the focus id passes it on; any other value takes it and is returned.
using GKKeyHandlerCallback = int32_t (*)(GKHotspot* focus, int32_t mode);

struct GKKeyHandler {
  GKKeyHandlerCallback callback;
  int32_t data;       // the caller's; tells entries apart, not passed on
  uint32_t group;     // serves a focus in this group (without a first id); 0 none
  uint32_t firstId;   // serves focus ids first .. last; 0 none
  uint32_t lastId;    // 0: the first id alone
  uint32_t priority;  // ascending
};

// False when an entry with the same six values exists.
bool GKAddKeyHandler(GKKeyHandlerCallback callback, int32_t data, uint32_t group, uint32_t firstId, uint32_t lastId,
                     uint32_t priority);
// Removes every entry of that callback whose other values match; 0 matches any.
void GKRemoveKeyHandler(GKKeyHandlerCallback callback, int32_t data, uint32_t group, uint32_t firstId,
                        uint32_t lastId, uint32_t priority);
int32_t GKKeyHandlerCount();

// The key of the frame to the holder of the mouse, the focus and the handlers;
// the first non-zero answer, or 0 when nobody took it.
int32_t GKDispatchKey();

// Tests (and exit): an empty table.
void GKResetKeyHandlers();
