// The value pool: pages of 65535 cells, the order cells are handed out in,
// the recycled list, and the bucket's own Free and Check.
#include <cstring>
#include <set>

#include "object_test_support.h"

namespace {

using ValuePoolObjects = object_test::ObjectRuntimeTest;

// A bucket of the test's own, its pages freed at the end.
struct LocalBucket : CRValueBucket {
    LocalBucket() = default;
    LocalBucket(const LocalBucket&) = delete;
    LocalBucket& operator=(const LocalBucket&) = delete;
    ~LocalBucket() { ReleasePages(); }
};

TEST(ValuePool, OnePageHolds65535CellsAndTheNextTakesASecond)
{
    LocalBucket bucket;
    EXPECT_EQ(bucket.GetSize(), 16);
    std::set<RValue*> cells;
    RValue* first = bucket.Alloc();
    ASSERT_NE(first, nullptr);
    cells.insert(first);
    for (int i = 1; i < 65535; ++i) cells.insert(bucket.Alloc());
    EXPECT_EQ(cells.size(), 65535u);
    EXPECT_EQ(cells.count(nullptr), 0u);
    EXPECT_EQ(bucket.PageCount(), 1);
    EXPECT_EQ(bucket.m_inUse, 65535);
    EXPECT_EQ(bucket.m_freeCount, 0);
    EXPECT_EQ(bucket.m_pFree, nullptr);

    // The page's cells are 16-byte aligned and contiguous; the last one
    // was handed out first, the first one last.
    RValue* lowest = *cells.begin();
    RValue* highest = *cells.rbegin();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(lowest) % 16, 0u);
    EXPECT_EQ(highest - lowest, 65534);
    EXPECT_EQ(first, highest);
    const uintptr_t page = reinterpret_cast<uintptr_t>(bucket.m_pHead);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(lowest), (page + 24) & ~uintptr_t{15});

    RValue* next = bucket.Alloc();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(cells.count(next), 0u);
    EXPECT_EQ(bucket.PageCount(), 2);
    EXPECT_EQ(bucket.m_inUse, 65536);
    EXPECT_EQ(bucket.m_freeCount, 65534);
    EXPECT_TRUE(bucket.Check());
}

TEST(ValuePool, FreshCellsHoldThePageFill)
{
    LocalBucket bucket;
    bucket.Alloc();
    RValue* cell = bucket.Alloc();
    unsigned char expected[8];
    std::memset(expected, 0x78, sizeof(expected));
    // The first word is the free-list link; flags and kind are fill bytes.
    EXPECT_EQ(std::memcmp(reinterpret_cast<unsigned char*>(cell) + 8, expected, 8), 0);
    EXPECT_EQ(cell->flags, 0x78787878u);
}

TEST(ValuePool, TakeUsesTheRecycledListFirst)
{
    LocalBucket bucket;
    RValue* a = bucket.Alloc();
    RValue* b = bucket.Alloc();
    RValue* list = nullptr;
    RValuePool_Push(&list, a);
    RValuePool_Push(&list, b);
    const int32_t inUse = bucket.m_inUse;

    EXPECT_EQ(bucket.Take(&list), b);
    EXPECT_EQ(bucket.Take(&list), a);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(bucket.m_inUse, inUse);  // the bucket was not asked
    RValue* fromBucket = bucket.Take(&list);
    EXPECT_NE(fromBucket, a);
    EXPECT_NE(fromBucket, b);
    EXPECT_EQ(bucket.m_inUse, inUse + 1);
}

TEST(ValuePool, BucketFreeAcceptsOnlyItsOwnCells)
{
    LocalBucket bucket;
    RValue* cell = bucket.Alloc();
    RValue outside;
    EXPECT_FALSE(bucket.Free(&outside));
    EXPECT_FALSE(bucket.Free(nullptr));
    EXPECT_FALSE(bucket.Free(reinterpret_cast<unsigned char*>(cell) + 8));  // not a cell boundary
    const int32_t freeCount = bucket.m_freeCount;
    EXPECT_TRUE(bucket.Free(cell));
    EXPECT_EQ(bucket.m_freeCount, freeCount + 1);
    EXPECT_EQ(bucket.m_inUse, 0);
    EXPECT_EQ(bucket.m_pFree, cell);
    EXPECT_TRUE(bucket.Check());
    EXPECT_EQ(bucket.Alloc(), cell);
}

TEST(ValuePool, CheckFindsAStrayFreeCell)
{
    LocalBucket bucket;
    bucket.Alloc();
    EXPECT_TRUE(bucket.Check());
    // A cell from outside the pages on the free list.
    alignas(16) RValue stray[1] = {};
    void* saved = bucket.m_pFree;
    bucket.m_pFree = stray;
    EXPECT_FALSE(bucket.Check());
    bucket.m_pFree = saved;
    ++bucket.m_freeCount;  // a count the list does not match
    EXPECT_FALSE(bucket.Check());
    --bucket.m_freeCount;
    EXPECT_TRUE(bucket.Check());
}

TEST_F(ValuePoolObjects, PropertiesTakeRecycledValuesFirst)
{
    QXObjectBase* first = QXObjectBase::Alloc(0, VALUE_UNSET, false);
    RValue* value = first->FindOrAllocValue("recycled");
    // A cell straight from a page holds fill bytes; the property's value is
    // clean all the same.
    EXPECT_EQ(value->flags, 0u);
    EXPECT_EQ(value->kind, VALUE_UNSET);
    EXPECT_EQ(value->v64, 0);

    QXObjectBase::Free(first);
    EXPECT_EQ(g_pRValueFreeList, value);
    QXObjectBase* second = QXObjectBase::Alloc(0, VALUE_UNDEFINED, false);
    RValue* again = second->FindOrAllocValue("recycled");
    EXPECT_EQ(again, value);
    EXPECT_EQ(again->kind, VALUE_UNDEFINED);
    EXPECT_EQ(g_pRValueFreeList, nullptr);
}

TEST_F(ValuePoolObjects, CreateRValueMutexMakesOneMutex)
{
    CREATE_RVALUE_MUTEX();
    Mutex* made = g_rvalueMutex;
    ASSERT_NE(made, nullptr);
    CREATE_RVALUE_MUTEX();
    EXPECT_EQ(g_rvalueMutex, made);
}

}  // namespace
