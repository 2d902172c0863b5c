// Integer square root for layout (message dialogs, tooltips).
#pragma once

#include <cstdint>

// Below 65536 one table lookup: exact below 256, then the floor of the root of
// the last value of a bucket (16, 32, 64 or 128 values wide), so the result can
// be the floor plus one. From 65536 a bisection between 0 and 65535, which
// gives the floor or the floor plus one, except at the top end: it never tries
// 65535, so x >= 65535 * 65535 gives 65534 (the floor minus one).
uint32_t GKIntSqrt(uint32_t x);
