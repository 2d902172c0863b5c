// Cursor files and the built-in cursor set.
#include "pf/input.h"

namespace pf {
bool DecodeCursorFile(const uint8_t*, size_t, CursorImage&) { return false; }
}  // namespace pf
