// the memory manager.
//
// Every test that needs buckets calls MemoryManager::Init() (idempotent), and
// no test assumes fresh buckets: under CTest each test has its own process,
// but the binary run directly shares one process among them all.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "value/console.h"
#include "platform/sanitizer.h"
#include "value/memory_manager.h"

#if ENGINE_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Stands in for the release console while a test runs. Messages pile up in text, so a test can
// compare it with "" to show that the manager had no complaint, or search it for part of a
// message. A test that expects several complaints clears text between them, otherwise an earlier
// message would satisfy a later search.
struct RecordingConsole : tagIConsole {
    std::string text;
    bool Create(const wchar_t*, bool) override { return true; }
    void Output(const char* format, ...) override
    {
        if (format == nullptr) return;
        char buffer[1024];
        va_list args;
        va_start(args, format);
        // vsnprintf writes at most 1023 characters and a terminator, so a longer message is cut
        // instead of running past the buffer. Only the formatted text is kept, never the format
        // string.
        vsnprintf(buffer, sizeof(buffer), format, args);
        va_end(args);
        text += buffer;
    }
};

// Used inside death tests. EXPECT_DEATH matches its pattern against what the child process writes
// to stderr; text gathered by a RecordingConsole would die with the child and never reach the
// match.
struct StderrConsole : tagIConsole {
    bool Create(const wchar_t*, bool) override { return true; }
    void Output(const char* format, ...) override
    {
        va_list args;
        va_start(args, format);
        vfprintf(stderr, format, args);
        va_end(args);
    }
};

// A request made during static initialisation, before anything calls Init.
void* const g_staticBlock = MemoryManager::Alloc(4, __FILE__, __LINE__, true);

// The guard header in front of a large block (poisoned under ASan).
struct Guard {
    // In the order the header tests rely on: the requested size, two fixed marks, and a zero word.
    uint32_t words[4];
};
// Copies the 16 bytes that end where the block begins. The block must be a large one from plain
// Alloc: a bucket item has no such header, and the bytes before it belong to its neighbour or its
// page.
Guard ReadGuard(const void* block)
{
    const unsigned char* header = static_cast<const unsigned char*>(block) - 16;
#if ENGINE_ASAN
    // Without this the memcpy below would itself be reported by AddressSanitizer.
    ASAN_UNPOISON_MEMORY_REGION(header, 16);
#endif
    Guard guard;
    std::memcpy(guard.words, header, 16);
#if ENGINE_ASAN
    // Poisoned again so that a later stray access just below the block is still caught.
    ASAN_POISON_MEMORY_REGION(header, 16);
#endif
    return guard;
}

// itemSize must be one of the six bucket sizes. Any other, such as 24, makes the lookup return
// false and fails the test without stopping it. The struct starts as zeros, so a loop that waits
// for freeItems to reach 0 ends in that case rather than spinning.
MemoryBucketStats Stats(size_t itemSize)
{
    MemoryBucketStats stats{};
    EXPECT_TRUE(MemoryManager::GetBucketStats(itemSize, &stats));
    return stats;
}

// Swaps the release console for a recording one around each test and checks every bucket
// afterwards, so a damaged free list is pinned on the test that damaged it rather than on a later
// one.
class MemoryManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MemoryManager::Init();
        saved_ = rel_csol;
        rel_csol = &console_;
    }
    void TearDown() override
    {
        // console_ dies with the fixture object, so the global pointer must be put back here or
        // the next message would go through a dangling pointer.
        rel_csol = saved_;
        MemoryManager::CheckBuckets();
    }

    // Passes the file and line of this helper, not those of the test that calls it.
    void* Alloc(size_t size, bool clear = false) { return MemoryManager::Alloc(size, __FILE__, __LINE__, clear); }

    RecordingConsole console_;
    tagIConsole* saved_ = nullptr;
};

TEST_F(MemoryManagerTest, AllocOfZeroIsNull)
{
    EXPECT_EQ(Alloc(0), nullptr);
    EXPECT_EQ(Alloc(0, true), nullptr);
    EXPECT_EQ(MemoryManager::AllocAligned(0, 16, __FILE__, __LINE__, false), nullptr);
}

TEST_F(MemoryManagerTest, RequestsGoToTheSmallestBucketThatFits)
{
    struct Case {
        size_t request;
        size_t item;
    };
    // Both edges of each bucket: the smallest request that no longer fits the bucket below, and
    // the full item size. A request of 17 is one too many for 16 and takes a 32-byte item; 32
    // fills that item exactly.
    const Case cases[] = {{1, 8},   {8, 8},    {9, 16},   {16, 16},   {17, 32},   {32, 32},
                          {33, 64}, {64, 64},  {65, 128}, {128, 128}, {129, 256}, {256, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        int32_t before = Stats(c.item).inUse;
        void* p = Alloc(c.request);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Stats(c.item).inUse, before + 1);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.item, 0u) << "items are aligned to their size";
        // A bucket item reports its own size, not the request: asking for 9 bytes gives 16.
        EXPECT_EQ(MemoryManager::GetSize(p), c.item);
        // False although the item is live, because IsAllocated answers for large blocks only. Owns
        // is the question that covers both kinds.
        EXPECT_FALSE(MemoryManager::IsAllocated(p));
        MemoryManager::Free(p);
        EXPECT_EQ(Stats(c.item).inUse, before);
    }
    EXPECT_EQ(console_.text, "");
}

TEST_F(MemoryManagerTest, BucketTableMatchesThePart)
{
    const int items[] = {8, 16, 32, 64, 128, 256};
    // Each count is one below a power of two: 16383 items of 8 bytes take 131064 bytes, one item
    // short of 128 KiB. The page-filling tests below have 16383 and 4095 written into them, so a
    // change here means changing them too.
    const int perPage[] = {16383, 16383, 8191, 8191, 4095, 4095};
    for (int i = 0; i < 6; ++i) {
        MemoryBucketStats stats = Stats(static_cast<size_t>(items[i]));
        EXPECT_EQ(stats.itemSize, items[i]);
        EXPECT_EQ(stats.itemsPerPage, perPage[i]);
    }
    // 24 is not an item size, so the call must answer false before it touches the result pointer,
    // which is null here.
    EXPECT_FALSE(MemoryManager::GetBucketStats(24, nullptr));
}

// 257 is one byte more than the largest bucket item holds, so it is the smallest request that goes
// to the large-block path once the buckets exist.
TEST_F(MemoryManagerTest, Request257IsALargeBlockWithGuardHeader)
{
    void* p = Alloc(257);
    ASSERT_NE(p, nullptr);
    Guard guard = ReadGuard(p);
    // The size word holds the caller's 257 bytes, without the 16 of the header and without
    // rounding.
    EXPECT_EQ(guard.words[0], 257u);
    EXPECT_EQ(guard.words[1], 0xDEADC0DEu);
    EXPECT_EQ(guard.words[2], 0xBAADB00Bu);
    EXPECT_EQ(guard.words[3], 0u);
    EXPECT_TRUE(MemoryManager::IsAllocated(p));
    EXPECT_EQ(MemoryManager::GetSize(p), 257u);
    std::memset(p, 0x5A, 257);
    MemoryManager::Free(p);
    EXPECT_EQ(console_.text, "");
}

// The header adds 16 bytes to a large request. 0xFFFFFFEF plus 16 is 0xFFFFFFFF, the last value 32
// bits hold; 0xFFFFFFFF plus 16 would keep only 15 in 32 bits, and SIZE_MAX plus 16 wraps to 15 in
// size_t. An unchecked sum could therefore yield a tiny block for a huge request.
TEST_F(MemoryManagerTest, HugeRequestsGiveNull)
{
    EXPECT_EQ(Alloc(0xFFFFFFEFu), nullptr);
    EXPECT_EQ(Alloc(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(Alloc(SIZE_MAX), nullptr);
}

TEST_F(MemoryManagerTest, ClearReturnsZerosForAnItemFreedDirty)
{
    void* p = Alloc(24);
    std::memset(p, 0xAB, 24);
    MemoryManager::Free(p);
    auto* q = static_cast<unsigned char*>(Alloc(24, true));
    // The last item freed is the first reused, so the same address comes back. If it did not, the
    // zeros below might belong to an item that was never dirtied and would prove nothing.
    ASSERT_EQ(q, p);
    // Runs to 32, not 24: the whole item is cleared, including the 8 bytes beyond the request.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(q[i], 0) << i;
    MemoryManager::Free(q);

    auto* large = static_cast<unsigned char*>(Alloc(5000));
    std::memset(large, 0xCD, 5000);
    MemoryManager::Free(large);
    // No address is compared this time, since a large block need not come back at the same place.
    large = static_cast<unsigned char*>(Alloc(5000, true));
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(large[i], 0) << i;
    MemoryManager::Free(large);
}

// Requests of 40, 64 and 33 bytes all take 64-byte items and so share one free list. Freeing a, c,
// b leaves b at its head, then c, then a, which is the order the next three requests must see.
TEST_F(MemoryManagerTest, LastFreedIsFirstReused)
{
    void* a = Alloc(40);
    void* b = Alloc(40);
    void* c = Alloc(40);
    MemoryManager::Free(a);
    MemoryManager::Free(c);
    MemoryManager::Free(b);
    EXPECT_EQ(Alloc(40), b);
    EXPECT_EQ(Alloc(64), c);
    EXPECT_EQ(Alloc(33), a);
    MemoryManager::Free(a);
    MemoryManager::Free(b);
    MemoryManager::Free(c);
}

TEST_F(MemoryManagerTest, FreshPageItemsReadAs0x78)
{
    // Empty the 32-byte bucket's free list, so the next request makes a page.
    std::vector<void*> held;
    while (Stats(32).freeItems > 0) held.push_back(Alloc(32));
    int pages = MemoryManager::PageCount();
    auto* item = static_cast<unsigned char*>(Alloc(32));
    // One more page shows that the item is new. A recycled item would still hold what its last
    // user wrote instead of the fill.
    EXPECT_EQ(MemoryManager::PageCount(), pages + 1);
    // The first word links the free list; the rest is the page fill.
    for (int i = 8; i < 32; ++i) EXPECT_EQ(item[i], 0x78) << i;
    held.push_back(item);
    for (void* p : held) MemoryManager::Free(p);
}

TEST_F(MemoryManagerTest, The16383rdAllocationFillsAPageAndTheNextAddsOne)
{
    // Other code in the process may hold 8-byte items, so the test measures from this count and
    // does not expect zero at the end.
    const int32_t inUse = Stats(8).inUse;
    std::vector<void*> held;
    while (Stats(8).freeItems > 0) held.push_back(Alloc(8));
    const int pages = Stats(8).pages;
    const int tablePages = MemoryManager::PageCount();

    void* first = Alloc(8);
    held.push_back(first);
    EXPECT_EQ(Stats(8).pages, pages + 1);
    EXPECT_EQ(Stats(8).freeItems, 16382);
    // Starts at 1 because first already took an item: 16382 more requests make 16383 in all and
    // empty the page.
    for (int i = 1; i < 16383; ++i) held.push_back(Alloc(8));
    EXPECT_EQ(Stats(8).pages, pages + 1) << "the 16383rd allocation still fits the page";
    EXPECT_EQ(Stats(8).freeItems, 0);

    // Items of one page: the first made is the last handed out (the free list
    // runs from the page's last item down to its first).
    void* last = held.back();
    // Addresses fall as items are handed out, so the first item lies highest and the last lowest,
    // 16382 steps of 8 bytes, or 131056 bytes, apart.
    EXPECT_EQ(static_cast<char*>(first) - static_cast<char*>(last), 16382 * 8);

    void* next = Alloc(8);
    held.push_back(next);
    EXPECT_EQ(Stats(8).pages, pages + 2);
    EXPECT_EQ(Stats(8).freeItems, 16382);
    // PageCount covers the pages of all buckets, while Stats counts those of one, so both must
    // rise by the same two pages.
    EXPECT_EQ(MemoryManager::PageCount(), tablePages + 2);

    for (void* p : held) MemoryManager::Free(p);
    EXPECT_EQ(Stats(8).inUse, inUse);
    // Pages stay with the bucket after their items are freed. If it had 1 page and 10 items in use
    // at the start, it now has 3 pages and 3 * 16383 - 10 = 49139 free items.
    EXPECT_EQ(Stats(8).freeItems, (pages + 2) * 16383 - inUse);
    EXPECT_EQ(console_.text, "");
}

TEST_F(MemoryManagerTest, PageTableGrowsPastSixteenPages)
{
    // 20 pages of 256-byte items (4095 per page) need the table to grow twice.
    std::vector<void*> held;
    while (Stats(256).freeItems > 0) held.push_back(Alloc(200));
    const int pages = MemoryManager::PageCount();
    // The free list was emptied first, so these 81900 requests fill exactly 20 new pages, whatever
    // the bucket held before.
    for (int i = 0; i < 20 * 4095; ++i) {
        auto* p = static_cast<uint32_t*>(Alloc(256));
        *p = static_cast<uint32_t>(i);
        held.push_back(p);
    }
    EXPECT_EQ(MemoryManager::PageCount(), pages + 20);
    MemoryManager::CheckBuckets();
    // held also contains items from pages that existed before the table grew, so this shows that
    // growth lost none of the older entries as well as that it found the new ones.
    for (void* p : held) {
        EXPECT_FALSE(MemoryManager::IsAllocated(p));
        EXPECT_EQ(MemoryManager::GetSize(p), 256u);
    }
    for (void* p : held) MemoryManager::Free(p);
    EXPECT_EQ(console_.text, "");
}

TEST_F(MemoryManagerTest, ReAllocWithinTheItemKeepsTheItem)
{
    auto* p = static_cast<unsigned char*>(Alloc(5));
    // Writing 8 bytes after asking for 5 is within the item, since the smallest item is 8 bytes.
    // For the same reason the ReAlloc to 8 below has nothing to move.
    for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(i + 1);
    EXPECT_EQ(MemoryManager::ReAlloc(p, 8, __FILE__, __LINE__, false), p);

    int32_t inUse8 = Stats(8).inUse;
    auto* q = static_cast<unsigned char*>(MemoryManager::ReAlloc(p, 9, __FILE__, __LINE__, false));
    ASSERT_NE(q, p);
    EXPECT_EQ(MemoryManager::GetSize(q), 16u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(q[i], i + 1) << i;
    // The added bytes are zero even though the clear argument was false: ReAlloc copies the old
    // item and zeroes what lies past it.
    for (int i = 8; i < 16; ++i) EXPECT_EQ(q[i], 0) << i;
    // The new item comes from the 16-byte bucket, so the 8-byte bucket only loses one.
    EXPECT_EQ(Stats(8).inUse, inUse8 - 1) << "the old item was freed";
    MemoryManager::Free(q);
}

TEST_F(MemoryManagerTest, ReAllocNeverShrinksALargeBlock)
{
    auto* p = static_cast<unsigned char*>(Alloc(1000));
    std::memset(p, 0x11, 1000);
    EXPECT_EQ(MemoryManager::ReAlloc(p, 500, __FILE__, __LINE__, false), p);
    EXPECT_EQ(MemoryManager::GetSize(p), 1000u);
    // A size of 0 does not free the block, as some C libraries' realloc would. The caller still
    // owns p and must free it.
    EXPECT_EQ(MemoryManager::ReAlloc(p, 0, __FILE__, __LINE__, false), p);

    auto* q = static_cast<unsigned char*>(MemoryManager::ReAlloc(p, 3000, __FILE__, __LINE__, false));
    // Growing a large block takes a new one, copies into it and frees the old, so any other
    // pointer to the old block is dead afterwards.
    ASSERT_NE(q, p);
    EXPECT_EQ(MemoryManager::GetSize(q), 3000u);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(q[i], 0x11) << i;
    for (int i = 1000; i < 3000; ++i) ASSERT_EQ(q[i], 0) << i;
    EXPECT_FALSE(MemoryManager::IsAllocated(p)) << "the old block was freed";
    MemoryManager::Free(q);
    EXPECT_EQ(console_.text, "");
}

TEST_F(MemoryManagerTest, ReAllocFromBucketToLargeAndNull)
{
    EXPECT_EQ(MemoryManager::ReAlloc(nullptr, 0, __FILE__, __LINE__, false), nullptr);
    // With a null block ReAlloc acts as an allocation, but one that returns zeros even when clear
    // is false.
    auto* p = static_cast<unsigned char*>(MemoryManager::ReAlloc(nullptr, 100, __FILE__, __LINE__, false));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0);
    std::memset(p, 7, 100);
    auto* q = static_cast<unsigned char*>(MemoryManager::ReAlloc(p, 300, __FILE__, __LINE__, false));
    EXPECT_TRUE(MemoryManager::IsAllocated(q));
    // The 100 bytes live in a 128-byte item, and the copy takes all 128. Bytes 100 to 127 were
    // never written by this test, so they are zero only if the first call zeroed the whole item
    // and not just the requested part.
    for (int i = 0; i < 128; ++i) ASSERT_EQ(q[i], i < 100 ? 7 : 0) << "whole old item copied";
    for (int i = 128; i < 300; ++i) ASSERT_EQ(q[i], 0);
    MemoryManager::Free(q);
}

TEST_F(MemoryManagerTest, SetLengthAndTheQXEntryPoints)
{
    void* block = nullptr;
    // SetLength resizes through the caller's pointer: it stores the new address there and returns
    // the same value. A null pointer to start with is fine, and the later step from 20 to 400
    // bytes moves the block from a 32-byte item to a large block.
    void* got = MemoryManager::SetLength(&block, 20, __FILE__, __LINE__);
    EXPECT_EQ(got, block);
    EXPECT_EQ(MemoryManager::GetSize(block), 32u);
    MemoryManager::SetLength(&block, 400, __FILE__, __LINE__);
    EXPECT_EQ(MemoryManager::GetSize(block), 400u);
    MemoryManager::Free(block);

    void* q = QXAlloc(12);
    EXPECT_EQ(MemoryManager::GetSize(q), 16u);
    // The QX functions work on the manager's own blocks, so a 12-byte request in a 16-byte item
    // can grow into a large block of 700 and be freed the same way.
    q = QXRealloc(q, 700);
    EXPECT_TRUE(MemoryManager::IsAllocated(q));
    QXFree(q);
    QXFree(nullptr);
    EXPECT_EQ(QXAlloc(0), nullptr);
    EXPECT_EQ(console_.text, "");
}

TEST_F(MemoryManagerTest, IsAllocatedAndGetSize)
{
    EXPECT_FALSE(MemoryManager::IsAllocated(nullptr));
    EXPECT_EQ(MemoryManager::GetSize(nullptr), 0u);
    void* item = Alloc(100);
    void* large = Alloc(100000);
    EXPECT_FALSE(MemoryManager::IsAllocated(item));
    EXPECT_TRUE(MemoryManager::IsAllocated(large));
    EXPECT_EQ(MemoryManager::GetSize(large), 100000u);
    int local = 0;
    EXPECT_FALSE(MemoryManager::IsAllocated(&local));
    EXPECT_EQ(MemoryManager::GetSize(&local), 0u);
    EXPECT_TRUE(MemoryManager::Owns(item));
    EXPECT_TRUE(MemoryManager::Owns(large));
    EXPECT_FALSE(MemoryManager::Owns(&local));
    // Only the exact start of a block counts. This address is inside the live 128-byte item and is
    // still refused.
    EXPECT_FALSE(MemoryManager::Owns(static_cast<char*>(item) + 8));
    EXPECT_FALSE(MemoryManager::Owns(nullptr));
    MemoryManager::Free(item);
    MemoryManager::Free(large);
    // From here on item and large are used as plain addresses to look up; nothing may read or
    // write through them.
    EXPECT_FALSE(MemoryManager::IsAllocated(large));
    EXPECT_FALSE(MemoryManager::Owns(item)) << "freed";
    EXPECT_FALSE(MemoryManager::Owns(large));
}

TEST_F(MemoryManagerTest, StatisticsCountLargeBlocksOnly)
{
    // The counters already hold blocks that outlive this test, such as the one made during static
    // initialisation, so everything below is compared with these starting values.
    const int32_t total = MemoryManager::m_Total;
    const int32_t inUse = MemoryManager::m_InUse;
    const int32_t standardSize = MemoryManager::m_StandardSize;
    const int32_t count = MemoryManager::m_StandardCount;

    void* small = Alloc(100);
    EXPECT_EQ(MemoryManager::m_Total, total);
    EXPECT_EQ(MemoryManager::m_StandardCount, count);

    void* a = Alloc(1000);
    void* b = Alloc(5000);
    // 1000 + 5000 requested bytes; the two 16-byte headers are not counted.
    EXPECT_EQ(MemoryManager::m_Total, total + 6000);
    EXPECT_EQ(MemoryManager::m_InUse, inUse + 6000);
    EXPECT_EQ(MemoryManager::m_StandardSize, standardSize + 6000);
    EXPECT_EQ(MemoryManager::m_StandardCount, count + 2);

    MemoryManager::Free(a);
    EXPECT_EQ(MemoryManager::m_Total, total + 5000);
    EXPECT_EQ(MemoryManager::m_StandardCount, count + 1);
    MemoryManager::Free(b);
    MemoryManager::Free(small);
    EXPECT_EQ(MemoryManager::m_Total, total);
    EXPECT_EQ(MemoryManager::m_InUse, inUse);
    EXPECT_EQ(MemoryManager::m_StandardSize, standardSize);
    EXPECT_EQ(MemoryManager::m_StandardCount, count);
}

TEST_F(MemoryManagerTest, DumpMemoryWritesTheTotalOnTheReleaseConsole)
{
    void* a = Alloc(1000);
    char expected[128];
    // The value passes through uint32_t first so that a negative total would print as eight hex
    // digits and not be sign-extended where long has 64 bits. A total of 1000 reads
    // "1000(0x000003e8)".
    snprintf(expected, sizeof(expected), "Total memory used = %d(0x%08lx) bytes\n", MemoryManager::m_Total,
             static_cast<unsigned long>(static_cast<uint32_t>(MemoryManager::m_Total)));
    // The line is expected on rel_csol even though stdout is the stream passed in.
    MemoryManager::DumpMemory(stdout);
    EXPECT_EQ(console_.text, expected);
    MemoryManager::Free(a);
}

TEST_F(MemoryManagerTest, FreeOfAnAddressNotGivenOutIsRefused)
{
    void* foreign = std::calloc(1, 64);
    MemoryManager::Free(foreign);
    EXPECT_NE(console_.text.find("did not allocate"), std::string::npos) << console_.text;
    std::free(foreign);  // still ours: the manager released nothing

    console_.text.clear();
    int local[2] = {0, 0};
    MemoryManager::Free(local);
    EXPECT_NE(console_.text.find("did not allocate"), std::string::npos);

    console_.text.clear();
    auto* item = static_cast<char*>(Alloc(32));
    MemoryManager::Free(item + 4);  // inside a page, not an item start
    EXPECT_NE(console_.text.find("did not allocate"), std::string::npos);
    // Taken after the refused free and before the real one. Had the refused call released the
    // item, the Free below would be a second free and this count would not drop.
    int32_t inUse = Stats(32).inUse;
    std::memset(item, 1, 32);  // still the caller's
    MemoryManager::Free(item);
    EXPECT_EQ(Stats(32).inUse, inUse - 1);

    console_.text.clear();
    auto* large = static_cast<char*>(Alloc(4000));
    // 16 bytes into the block is no start address either. The refusal must leave the block as it
    // was, so the right address can still be freed below.
    MemoryManager::Free(large + 16);
    EXPECT_NE(console_.text.find("did not allocate"), std::string::npos);
    EXPECT_TRUE(MemoryManager::IsAllocated(large));
    MemoryManager::Free(large);
}

// The page map is indexed by the low 47 bits of an address: an item's address
// with a bit above them set lands on the item's page and must still be told
// apart from it.
TEST_F(MemoryManagerTest, AnItemAddressWithBit47SetIsNotOurs)
{
    // The smallest and the largest item size.
    for (size_t size : {8, 256}) {
        auto* item = static_cast<char*>(Alloc(size));
        // An item at 0x7F0000001000 becomes 0xFF0000001000: the low 47 bits are equal, so an index
        // made from them alone finds the item's page. The result is only looked up, never read
        // through.
        const void* far = reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(item) + (uintptr_t{1} << 47));
        console_.text.clear();
        MemoryManager::Free(far);
        EXPECT_NE(console_.text.find("did not allocate"), std::string::npos) << size;
        EXPECT_FALSE(MemoryManager::Owns(far));
        EXPECT_EQ(MemoryManager::GetSize(far), 0u);
        EXPECT_FALSE(MemoryManager::IsAllocated(far));
        EXPECT_TRUE(MemoryManager::Owns(item));
        MemoryManager::Free(item);
    }
}

TEST_F(MemoryManagerTest, DoubleFreeIsRefused)
{
    void* item = Alloc(16);
    void* other = Alloc(16);
    MemoryManager::Free(item);
    EXPECT_EQ(console_.text, "");
    const int32_t freeItems = Stats(16).freeItems;
    MemoryManager::Free(item);
    EXPECT_NE(console_.text.find("already free"), std::string::npos) << console_.text;
    // Linking the item in twice would raise this count and later hand the same item to two
    // callers.
    EXPECT_EQ(Stats(16).freeItems, freeItems);
    // The free list was not corrupted: two requests give two distinct items.
    void* x = Alloc(16);
    void* y = Alloc(16);
    EXPECT_NE(x, y);
    MemoryManager::Free(x);
    MemoryManager::Free(y);
    MemoryManager::Free(other);

    console_.text.clear();
    const int32_t count = MemoryManager::m_StandardCount;
    void* large = Alloc(3000);
    MemoryManager::Free(large);
    // A large block freed twice gets the other message: it is forgotten when it is freed, so its
    // address is merely unknown, while an item's page stays and can tell that the item is free.
    // Nothing may be allocated between the two calls, or the address could be live again.
    MemoryManager::Free(large);
    EXPECT_NE(console_.text.find("did not allocate"), std::string::npos) << console_.text;
    EXPECT_EQ(MemoryManager::m_StandardCount, count);
}

TEST_F(MemoryManagerTest, ReAllocOfAnAddressNotGivenOutIsFatal)
{
    // In this style the child runs the binary again and repeats the test from its start up to the
    // death statement, so the setup above the statement must be repeatable. Changes made inside
    // the statement, such as the one to rel_csol, stay in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static StderrConsole errConsole;
    static int local[4];
    EXPECT_DEATH(
        {
            rel_csol = &errConsole;
            MemoryManager::ReAlloc(local, 100, __FILE__, __LINE__, false);
        },
        "Why are we reallocing a block that we didn't alloc\\?!");
    void* foreign = std::calloc(1, 16);
    EXPECT_DEATH(
        {
            rel_csol = &errConsole;
            MemoryManager::ReAlloc(foreign, 100, __FILE__, __LINE__, false);
        },
        "Why are we reallocing");
    // The parent never ran the ReAlloc, so it still owns this memory.
    std::free(foreign);
}

TEST_F(MemoryManagerTest, CheckBucketsStopsOnACorruptFreeList)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static StderrConsole errConsole;
    MemoryManager::CheckBuckets();  // consistent so far
    // The pattern is empty because the child can end in two ways with different texts: the
    // sanitizer stops the write, or CheckBuckets stops on the free-list link that the write
    // replaced. The volatile access keeps the compiler from dropping the write.
    EXPECT_DEATH(
        {
            rel_csol = &errConsole;
            auto* item = static_cast<void**>(Alloc(64));
            MemoryManager::Free(item);
            // Under AddressSanitizer this write is itself the error.
            *static_cast<void* volatile*>(item) = &errConsole;
            MemoryManager::CheckBuckets();
        },
        "");
}

TEST_F(MemoryManagerTest, AlignedBlocks)
{
    // Over a large block: the address moves forward and carries the marker.
    const int32_t total = MemoryManager::m_Total;
    auto* p = static_cast<unsigned char*>(MemoryManager::AllocAligned(300, 4096, __FILE__, __LINE__, true));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4096, 0u);
    // AllocAligned asks for the worst case up front: 300 bytes plus 4095 to move forward, 4395 in
    // all. The counter shows this larger figure, while GetSize still reports the caller's 300.
    EXPECT_EQ(MemoryManager::m_Total, total + 300 + 4095);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(p[i], 0);
    // The four bytes before a moved address have the top bit set, and the low 31 bits hold a value
    // from 1 to 4095, the possible distances to a 4096-byte boundary. Code that writes just below
    // an aligned block would destroy this.
    uint32_t marker;
    std::memcpy(&marker, p - 4, 4);
    EXPECT_NE(marker & 0x80000000u, 0u);
    EXPECT_LT(marker & 0x7FFFFFFFu, 4096u);
    EXPECT_GT(marker & 0x7FFFFFFFu, 0u);
    EXPECT_TRUE(MemoryManager::IsAllocated(p));
    EXPECT_EQ(MemoryManager::GetSize(p), 300u);

    std::memset(p, 0x42, 300);
    EXPECT_EQ(MemoryManager::ReAlloc(p, 200, __FILE__, __LINE__, false), p);
    // ReAlloc has no alignment argument, yet the grown block must keep the 4096 alignment of the
    // old one.
    auto* q = static_cast<unsigned char*>(MemoryManager::ReAlloc(p, 600, __FILE__, __LINE__, false));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 4096, 0u);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(q[i], 0x42);
    for (int i = 300; i < 600; ++i) ASSERT_EQ(q[i], 0);
    EXPECT_EQ(MemoryManager::GetSize(q), 600u);

    // Freeing the aligned block releases the underlying block.
    MemoryManager::Free(q);
    // Back to the start only if both blocks were released in full with their padding: p by the
    // growing ReAlloc, q by Free.
    EXPECT_EQ(MemoryManager::m_Total, total);
    EXPECT_FALSE(MemoryManager::IsAllocated(q));

    // Over a bucket item: an item is aligned to its own size, which is at
    // least size + alignment - 1, so it never moves; not "allocated" in
    // IsAllocated's sense.
    const int32_t inUse = Stats(64).inUse;
    // 20 + 32 - 1 = 51 bytes, which takes a 64-byte item.
    void* small = MemoryManager::AllocAligned(20, 32, __FILE__, __LINE__, false);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(small) % 32, 0u);
    EXPECT_EQ(MemoryManager::GetSize(small), 64u) << "the item itself";
    EXPECT_EQ(Stats(64).inUse, inUse + 1);
    EXPECT_FALSE(MemoryManager::IsAllocated(small));
    MemoryManager::Free(small);
    EXPECT_EQ(Stats(64).inUse, inUse);

    // Refused by a null result alone; the empty console text below shows that no message goes with
    // it.
    EXPECT_EQ(MemoryManager::AllocAligned(10, 24, __FILE__, __LINE__, false), nullptr) << "not a power of two";
    EXPECT_EQ(console_.text, "");
}

TEST_F(MemoryManagerTest, ARequestBeforeInitIsALargeBlockUntilFreed)
{
    // This file's static initialiser asked for 4 bytes before main.
    ASSERT_NE(g_staticBlock, nullptr);
    EXPECT_TRUE(MemoryManager::IsAllocated(g_staticBlock));
    EXPECT_EQ(ReadGuard(g_staticBlock).words[0], 4u);

    // After Init a new 4-byte request would get an 8-byte item, but a ReAlloc that need not grow
    // leaves the block where it is. The test does not free it, so the block can be looked at again
    // when tests repeat in one process.
    void* grown = MemoryManager::ReAlloc(g_staticBlock, 4, __FILE__, __LINE__, false);
    EXPECT_EQ(grown, g_staticBlock);
    EXPECT_TRUE(MemoryManager::IsAllocated(g_staticBlock)) << "still a large block after Init";
}

TEST(MemoryManagerPreInitTest, ARequestBeforeInitIsALargeBlock)
{
    // A test without the fixture: in a fresh process nothing has called Init.
    // Run in a re-executed child so that it holds when the binary runs all
    // tests in one process too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The checks run in the child, whose only answer to the parent is its exit code, so each
    // failed check sets its own bit: a code of 5 means the first (1) and third (4) failed. Growing
    // from 8 to 16 bytes after Init moves the large block into a bucket item and frees it, which
    // is why the large-block count must end where it began.
    EXPECT_EXIT(
        {
            int bad = 0;
            const int32_t count = MemoryManager::m_StandardCount;
            void* small = MemoryManager::Alloc(8, __FILE__, __LINE__, false);
            if (!MemoryManager::IsAllocated(small)) bad |= 1;
            if (MemoryManager::GetSize(small) != 8) bad |= 2;
            MemoryManager::Init();
            if (!MemoryManager::IsAllocated(small)) bad |= 4;  // stays a large block
            void* item = MemoryManager::Alloc(8, __FILE__, __LINE__, false);
            if (MemoryManager::IsAllocated(item)) bad |= 8;  // now from a bucket
            void* grown = MemoryManager::ReAlloc(small, 16, __FILE__, __LINE__, false);
            if (grown == small || MemoryManager::IsAllocated(grown)) bad |= 16;
            if (MemoryManager::m_StandardCount != count) bad |= 32;
            MemoryManager::Free(grown);
            MemoryManager::Free(item);
            std::exit(bad);
        },
        ::testing::ExitedWithCode(0), "");
}

#if ENGINE_ASAN
TEST_F(MemoryManagerTest, UseAfterFreeOfAnItemIsCaughtUnderAddressSanitizer)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The page of a freed item stays allocated, so AddressSanitizer cannot call this a heap use
    // after free. The report is "use-after-poison" because the manager poisons the item itself.
    // The volatile write at byte 20 cannot be optimised away.
    EXPECT_DEATH(
        {
            auto* p = static_cast<volatile char*>(Alloc(48));
            MemoryManager::Free(const_cast<char*>(p));
            p[20] = 1;
        },
        "use-after-poison");
}
#endif

TEST(MemoryTickTest, CountsFrames)
{
    int32_t before = g_FrameCounter;
    Memory_Tick();
    Memory_Tick();
    EXPECT_EQ(g_FrameCounter, before + 2);
}

TEST(MemoryHooksTest, AreInert)
{
    memLogPushContext("ctx");
    memLogEvent("event %d", 1);
    memLogPopContext();
    // Quit must leave the manager usable: when all tests share one process, others may allocate
    // and free after this one.
    MemoryManager::Quit();
    MemoryManager::CheckMemory();
    MemoryManager::DisplayMemoryError(10, "text");
    EXPECT_EQ(MemoryManager::GetStackTrace(), nullptr);
}

// Four threads allocate, grow and free blocks of mixed sizes, each block
// holding a pattern that is checked before it is resized and freed.
TEST(MemoryManagerThreadTest, MixedSizesFromFourThreadsKeepTheirContents)
{
    MemoryManager::Init();
    // Workers only count errors here, and the main thread checks the sum once after joining them.
    std::atomic<int> errors{0};
    auto worker = [&errors](unsigned seed) {
        // Fixed seeds, 1234 to 1237, give each thread the same sequence of operations on every
        // run; only the interleaving varies.
        std::mt19937 rng(seed);
        struct Block {
            unsigned char* p;
            size_t size;
            unsigned char tag;
        };
        std::vector<Block> live;
        auto fill = [](Block& b) { std::memset(b.p, b.tag, b.size); };
        auto check = [&errors](const Block& b) {
            for (size_t i = 0; i < b.size; ++i) {
                if (b.p[i] != b.tag) {
                    errors.fetch_add(1);
                    return;
                }
            }
        };
        const size_t sizes[] = {1, 7, 8, 9, 16, 24, 40, 64, 100, 128, 200, 256, 257, 1000, 5000};
        for (int step = 0; step < 20000; ++step) {
            // 0 to 4 allocates, 5 and 6 grow, 7 to 9 free. Half the steps allocate and three in
            // ten free, so the set of live blocks keeps growing.
            unsigned op = rng() % 10;
            // An empty list must allocate whatever op says, since the other branches take rng()
            // modulo live.size().
            if (live.empty() || op < 5) {
                size_t size = sizes[rng() % (sizeof(sizes) / sizeof(sizes[0]))];
                Block b{static_cast<unsigned char*>(MemoryManager::Alloc(size, __FILE__, __LINE__, false)), size,
                        static_cast<unsigned char>(rng())};
                if (b.p == nullptr) {
                    errors.fetch_add(1);
                    continue;
                }
                fill(b);
                live.push_back(b);
            } else if (op < 7) {
                size_t at = rng() % live.size();
                Block& b = live[at];
                check(b);
                // Always at least one byte more and at most 300, so every old byte must survive,
                // and small blocks cross into larger buckets or become large blocks.
                size_t size = b.size + 1 + rng() % 300;
                auto* q = static_cast<unsigned char*>(MemoryManager::ReAlloc(b.p, size, __FILE__, __LINE__, false));
                for (size_t i = 0; i < b.size; ++i)
                    if (q[i] != b.tag) {
                        errors.fetch_add(1);
                        break;
                    }
                b.p = q;
                b.size = size;
                // The pattern has to cover the new length as well, or the next check would fail on
                // the bytes that were added.
                fill(b);
            } else {
                size_t at = rng() % live.size();
                check(live[at]);
                MemoryManager::Free(live[at].p);
                // The last entry fills the gap, so nothing has to shift. When at is the last entry
                // it is copied onto itself and then dropped.
                live[at] = live.back();
                live.pop_back();
            }
        }
        for (const Block& b : live) {
            check(b);
            MemoryManager::Free(b.p);
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; ++t) threads.emplace_back(worker, 1234u + t);
    for (auto& t : threads) t.join();
    EXPECT_EQ(errors.load(), 0);
    MemoryManager::CheckBuckets();
}

// Items that one thread frees go on that thread's own lists; when it ends,
// they go back to the shared pool, where another thread finds them without a
// new page, and every count is exact again.
TEST(MemoryManagerThreadTest, ItemsFreedOnAThreadThatEndsAreReusedAndCounted)
{
    MemoryManager::Init();
    RecordingConsole console;
    tagIConsole* saved = rel_csol;
    // No fixture here, so the console is swapped by hand and must be restored before console goes
    // out of scope.
    rel_csol = &console;
    for (size_t item : {size_t{8}, size_t{64}, size_t{256}}) {
        SCOPED_TRACE(item);
        // Take every free item, so the worker's requests need a fresh page.
        std::vector<void*> held;
        while (Stats(item).freeItems > 0) held.push_back(MemoryManager::Alloc(item, __FILE__, __LINE__, false));
        // Read once the free list is empty, so freeItems is 0 in it and any free item seen later
        // comes from the worker's page.
        const MemoryBucketStats before = Stats(item);
        const int64_t live = MemoryManager::LiveBlocks();

        // The worker makes items, frees half of them and passes the rest here.
        const int made = static_cast<int>(before.itemsPerPage) / 2;
        // The worker fills this without a lock. That is sound only because this thread does not
        // look at it until join has returned.
        std::vector<void*> passed;
        std::thread worker([&] {
            std::vector<void*> mine;
            for (int i = 0; i < made; ++i) mine.push_back(MemoryManager::Alloc(item, __FILE__, __LINE__, true));
            for (size_t i = 0; i < mine.size(); ++i) {
                if (i % 2 == 0) passed.push_back(mine[i]);
                else MemoryManager::Free(mine[i]);
            }
        });
        worker.join();
        EXPECT_EQ(Stats(item).pages, before.pages + 1);
        // For 8-byte items the worker makes 16383 / 2 = 8191, passes on the 4096 with even index
        // and frees 4095. The counts must be exact as soon as the thread has ended.
        EXPECT_EQ(Stats(item).inUse, before.inUse + static_cast<int32_t>(passed.size()));
        EXPECT_EQ(MemoryManager::LiveBlocks(), live + static_cast<int64_t>(passed.size()));

        // Freed here, on another thread than the one that made them.
        for (void* p : passed) MemoryManager::Free(p);
        EXPECT_EQ(console.text, "");
        // Nothing is allocated after the loop above, so this item is certainly still free and the
        // call is a true second free.
        MemoryManager::Free(passed.front());
        EXPECT_NE(console.text.find("already free"), std::string::npos) << "a second free is still refused";
        console.text.clear();
        EXPECT_EQ(Stats(item).inUse, before.inUse);
        // The free list was empty before the worker ran, so exactly its one page is free now.
        EXPECT_EQ(Stats(item).freeItems, before.itemsPerPage);
        EXPECT_EQ(MemoryManager::LiveBlocks(), live);
        MemoryManager::CheckBuckets();

        // The whole page is free again: taking all of it makes no new page.
        for (int i = 0; i < before.itemsPerPage; ++i) held.push_back(MemoryManager::Alloc(item, __FILE__, __LINE__, false));
        EXPECT_EQ(Stats(item).pages, before.pages + 1);
        EXPECT_EQ(Stats(item).freeItems, 0);
        for (void* p : held) MemoryManager::Free(p);
    }
    rel_csol = saved;
    MemoryManager::CheckBuckets();
}

// A thread that ends hands back lists of items it freed in any order. Two
// threads that then run at once must each get items from a neighbourhood of
// their own, not interleaved with the other's: their in-use flags would
// share cache lines, and every allocation and free would move those lines
// between the two cores.
TEST(MemoryManagerThreadTest, ThreadsAfterAnEndedOneGetSeparateNeighbourhoods)
{
    MemoryManager::Init();
    constexpr size_t kItem = 256;
    std::vector<void*> held;
    while (Stats(kItem).freeItems > 0) held.push_back(MemoryManager::Alloc(kItem, __FILE__, __LINE__, false));

    // Freed from both ends inwards, so each of its lists mixes far-apart items.
    std::thread([] {
        std::vector<void*> mine;
        for (int i = 0; i < 128; ++i) mine.push_back(MemoryManager::Alloc(kItem, __FILE__, __LINE__, false));
        // Frees 0, 127, 1, 126 and so on until 63 and 64 meet, so with an even count every item is
        // freed.
        for (size_t low = 0, high = mine.size() - 1; low < high; ++low, --high) {
            MemoryManager::Free(mine[low]);
            MemoryManager::Free(mine[high]);
        }
    }).join();

    // Both threads hold their first items before either ends.
    std::atomic<int> ready{0};
    // One vector per thread, each written by its owner alone and read after both joins.
    std::vector<uintptr_t> got[2];
    auto worker = [&](int who) {
        for (int i = 0; i < 32; ++i)
            got[who].push_back(reinterpret_cast<uintptr_t>(MemoryManager::Alloc(kItem, __FILE__, __LINE__, false)));
        // A thread that ended early would hand its unused items back, and the other could rightly
        // be given some of them. Waiting for both rules out that overlap.
        ready.fetch_add(1);
        while (ready.load() < 2) std::this_thread::yield();
    };
    std::thread first(worker, 0);
    std::thread second(worker, 1);
    first.join();
    second.join();

    const auto [min0, max0] = std::minmax_element(got[0].begin(), got[0].end());
    const auto [min1, max1] = std::minmax_element(got[1].begin(), got[1].end());
    // Compares whole ranges: the highest address of one thread must lie below the lowest of the
    // other. A single item inside the other's range fails the test.
    EXPECT_TRUE(*max0 < *min1 || *max1 < *min0)
        << std::hex << "[" << *min0 << ", " << *max0 << "] and [" << *min1 << ", " << *max1 << "]";
    for (const auto& items : got)
        for (uintptr_t p : items) MemoryManager::Free(reinterpret_cast<void*>(p));
    for (void* p : held) MemoryManager::Free(p);
    MemoryManager::CheckBuckets();
}

// Four threads in a circle: each makes blocks that hold its pattern and hands
// them to the next, which checks and frees them, while all four run at once.
TEST(MemoryManagerThreadTest, BlocksFreedByTheNextThreadInACircle)
{
    MemoryManager::Init();
    const int64_t live = MemoryManager::LiveBlocks();
    constexpr int kThreads = 4;
    struct Mailbox {
        std::mutex lock;
        std::vector<unsigned char*> blocks;
    };
    Mailbox boxes[kThreads];
    std::atomic<int> errors{0};
    std::atomic<int> finished{0};
    auto worker = [&](int self) {
        const size_t sizes[] = {1, 8, 9, 16, 17, 32, 33, 64, 65, 128, 129, 256};
        // Tags run from 0x10 to 0x13. A thread expects the tag of the one before it in the circle,
        // so thread 0 expects (0 + 4 - 1) % 4 = 3, that is 0x13.
        const auto tag = static_cast<unsigned char>(0x10 + self);
        auto take = [&](bool all) {
            std::vector<unsigned char*> got;
            {
                std::lock_guard<std::mutex> hold(boxes[self].lock);
                // Taking at least 64 blocks at a time means frees come in batches while the other
                // threads go on allocating.
                if (!all && boxes[self].blocks.size() < 64) return;
                // Only the swap happens under the lock. Checking and freeing run outside it, so
                // the thread filling this box is not held up and frees really overlap with its
                // allocations.
                got.swap(boxes[self].blocks);
            }
            const auto expected = static_cast<unsigned char>(0x10 + (self + kThreads - 1) % kThreads);
            for (unsigned char* p : got) {
                // The blocks were filled to GetSize, the whole item and not just the request, so
                // the first and last byte show a neighbour writing over either end.
                if (p[0] != expected || p[MemoryManager::GetSize(p) - 1] != expected) errors.fetch_add(1);
                MemoryManager::Free(p);
            }
        };
        for (int i = 0; i < 20000; ++i) {
            const size_t size = sizes[static_cast<size_t>(i) % (sizeof(sizes) / sizeof(sizes[0]))];
            auto* p = static_cast<unsigned char*>(MemoryManager::Alloc(size, __FILE__, __LINE__, false));
            if (p == nullptr) {
                errors.fetch_add(1);
                continue;
            }
            std::memset(p, tag, MemoryManager::GetSize(p));
            {
                // This lock is released before take locks the thread's own box. No thread ever
                // holds two, so the circle cannot deadlock.
                std::lock_guard<std::mutex> hold(boxes[(self + 1) % kThreads].lock);
                boxes[(self + 1) % kThreads].blocks.push_back(p);
            }
            take(false);
        }
        // Raised after a thread's last push. Once it reaches four no box can gain a block, so the
        // final take(true) empties this one for good; until then the thread goes on freeing what
        // arrives.
        finished.fetch_add(1);
        while (finished.load() < kThreads) take(false);
        take(true);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(worker, t);
    for (auto& t : threads) t.join();
    for (Mailbox& box : boxes) {
        for (unsigned char* p : box.blocks) MemoryManager::Free(p);
    }
    EXPECT_EQ(errors.load(), 0);
    // The workers have ended, so blocks made on one thread and freed on another must cancel out
    // exactly.
    EXPECT_EQ(MemoryManager::LiveBlocks(), live);
    MemoryManager::CheckBuckets();
}

TEST(MemoryManagerThreadTest, FirstUseFromManyThreadsAtOnce)
{
    // The lock is made on first need by whichever thread comes first.
    std::vector<std::thread> threads;
    std::atomic<int> nulls{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&nulls] {
            for (int i = 0; i < 1000; ++i) {
                // Sizes run from 32 to 331, across the 256-byte limit. The test does not call
                // Init, so in a process of its own even the small requests are served as large
                // blocks.
                void* p = MemoryManager::Alloc(32 + i % 300, __FILE__, __LINE__, true);
                if (p == nullptr) nulls.fetch_add(1);
                MemoryManager::Free(p);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(nulls.load(), 0);
}

}  // namespace
