// The heap that all engine and game code allocates through.
#pragma once

#include <cstddef>
#include <cstdint>

// Flag bit 0 asks for a zero-filled block; other bits have no effect.
constexpr uint32_t GK_ALLOC_ZERO = 1;

// A heap block of size bytes, or null. Blocks from GKAlloc, from strdup and from
// the GKFormat ring all come from the C heap and may be released by GKFree.
void* GKAlloc(size_t size, uint32_t flags);
// Null is ignored.
void GKFree(void* block);
