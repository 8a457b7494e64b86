#include "platform/memory.h"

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

}  // namespace platform
