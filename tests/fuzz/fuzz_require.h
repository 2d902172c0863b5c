// The verdict of every fuzz target: a broken promise stops the run where it
// broke, so the fuzzer keeps the input.
#pragma once

namespace fuzz {

inline void Require(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace fuzz
