// Sounds the machinery behaviours play through their type's animation, so
// that small numbers become the looping part sounds kept alive per frame.
#pragma once

#include <cstdint>

struct Part;

// Plays sound `number` through the animation of the part's type (nothing
// without one).
void PlayPartSound(const Part* part, int32_t number);
