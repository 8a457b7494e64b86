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

// Asks the C allocator to keep freed memory for reuse instead of handing it
// back to the system: a software OpenGL driver allocates and frees megabytes
// per frame on the drawing thread, and with the allocator's default trimming
// every frame pays for thousands of fresh zero-filled pages. Called once the
// frames start: during loading the same setting would keep every load-time
// buffer resident.
void HoldFreedMemoryForFrames();
// Hands the free pages of the heap back to the system (the buffers loading
// left behind).
void ReleaseFreedMemory();

}  // namespace platform
