// Rolling and free-moving parts: balls and wheels whose frame follows their
// roll, a fidgeting part, a part with air drag, the projectile, the holiday
// parts, the trampoline, the squashy part and the bumper.
#pragma once

#include <cstdint>

// The roll frame of a total roll distance: (total / 6) mod frames, the
// quotient truncated toward zero and taken as unsigned. So a total of -1
// shows frame 0 and -6 the last frame (the rule as given; the note that -1
// shows frame 7 contradicts its own quotient).
int32_t RollFrame(int32_t total, int32_t frames);
// The type-wide idle countdown of type 43 back to its start (120).
void ResetRollingCountdowns();
void InstallRollingBehaviours();
