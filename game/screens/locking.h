// The locking dialog: every part of the machine fixed in place, or freed
// again, at once, with a short flash over each part as it changes.
#pragma once

#include <cstdint>

constexpr uint32_t LOCK_FIX_ID = 26001, LOCK_FREE_ID = 26002, LOCK_CANCEL_ID = 26003, LOCK_FIX_LABEL_ID = 26004,
                   LOCK_FREE_LABEL_ID = 26005;

void RunLocking();
// Every part that is neither scenery nor fixed becomes fixed, each shown
// selected for a moment; with message the player is told at the end.
void FixAllParts(bool message);
// Every fixed part (scenery too) is freed the same way.
void UnfixAllParts(bool message);
// Tests: the volume's open flag cleared.
void ResetLocking();
