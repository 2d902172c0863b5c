// Test API of the headless back end.
#pragma once

#include <cstdint>

namespace pf::headless {

struct Desktop {
  int width = 1024, height = 768, bits = 32, paletteSize = 0;
  uint32_t startMs = 100000;
};

// Fresh layer state with the headless back end installed; every test starts here.
void Reset(const Desktop& desktop = {});
// Virtual time passes: due timers fire, due scripted events arrive.
void Advance(uint32_t ms);

}  // namespace pf::headless
