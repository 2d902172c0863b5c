// A small linear congruential sequence for the randomised tests that compare
// a fast path with a plain one: the same numbers on every run.
#pragma once

#include <cstdint>

struct RandomSequence {
  uint32_t seed;
  // A number in 0 .. n - 1.
  int32_t operator()(uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int32_t>((seed >> 8) % n);
  }
};
