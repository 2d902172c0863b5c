// The loading screen of the first main-menu display: every part type's
// animation and property file, its sound and its type-wide set-up, one step a
// frame at a 1000 fps override, with a walking figure along a progress bar.
#pragma once

#include <cstdint>

constexpr int32_t LOADING_STEPS = 843;  // three phases of 281 types

// Works once per run; later calls return at once.
void RunLoadingParts();
// The next step to run (LOADING_STEPS once done).
int32_t LoadingStep();
// Tests: not run yet.
void ResetLoadingParts();
