// Memory figures: parsing /proc/meminfo and the saturating map to MemoryStatus.
#pragma once

#include <string_view>

#include "pf/process.h"
#include "platform/backend/backend.h"

namespace pf::core {

// Reads MemTotal, MemAvailable (MemFree when absent), SwapTotal, SwapFree (kB).
backend::HostMemory ParseMemInfo(std::string_view text);
// total physical = MemTotal, available = MemAvailable, total page file = MemTotal
// + SwapTotal, available page file = MemAvailable + SwapFree; each at most 0xFFFFFFFF.
MemoryStatus SaturateMemory(const backend::HostMemory& m);

}  // namespace pf::core
