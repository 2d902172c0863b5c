/*
 * Thin layer over the C heap; calloc supplies the zero-filled blocks.
 */
#include "engine/core/memory.h"

#include <cstdlib>

void* GKAlloc(size_t size, uint32_t flags) {
  return (flags & GK_ALLOC_ZERO) ? std::calloc(1, size) : std::malloc(size);
}

void GKFree(void* block) { std::free(block); }
