#include "platform/memory.h"

#include "platform/log.h"

#include <malloc.h>

#include <cstdlib>

namespace platform {

void* AllocateAligned(size_t alignment, size_t bytes)
{
    void* block = nullptr;
    return posix_memalign(&block, alignment, bytes) == 0 ? block : nullptr;
}

void FreeAligned(void* block)
{
    std::free(block);
}

// Up to 8 MiB stay held at the top of the heap, and blocks below 4 MiB come
// from the heap rather than from mappings of their own.
void HoldFreedMemoryForFrames()
{
    constexpr int kTrimThreshold = 8 << 20;
    constexpr int kMapThreshold = 4 << 20;
    if (mallopt(M_TRIM_THRESHOLD, kTrimThreshold) == 0 || mallopt(M_MMAP_THRESHOLD, kMapThreshold) == 0)
        Log(LogChannel::Debug, "%s\n", "Platform: the allocator keeps its own trimming (its settings were refused)");
}

void ReleaseFreedMemory()
{
    malloc_trim(0);
}

}  // namespace platform
