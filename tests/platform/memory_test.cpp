// Aligned blocks: the address is a multiple of the alignment asked for, up
// to the huge-page size, and the whole block is usable.
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

TEST(AlignedMemory, BlocksLieOnTheAlignmentAskedFor)
{
    for (const size_t alignment : {size_t{16}, size_t{4096}, size_t{65536}, size_t{2} << 20}) {
        void* block = platform::AllocateAligned(alignment, 3 * alignment + 1);
        ASSERT_NE(block, nullptr) << alignment;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u) << alignment;
        std::memset(block, 0xA5, 3 * alignment + 1);
        platform::FreeAligned(block);
    }
}

}  // namespace
