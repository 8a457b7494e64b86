#pragma once
// Blocks at an alignment larger than the heap's own, for allocators that
// find a block's page (or its huge page) with a mask.
#include <cstddef>

namespace platform {

// A block of `bytes` bytes whose address is a multiple of `alignment` (a
// power of two, at least the size of a pointer); nullptr when there is no
// memory. It is an ordinary heap block: FreeAligned or std::free releases
// it.
void* AllocateAligned(size_t alignment, size_t bytes);
void FreeAligned(void* block);

}  // namespace platform
