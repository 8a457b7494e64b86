// The slot table: growth by half from 128 entries, and which index a new
// object gets after others were cleared.
#include <deque>
#include <vector>

#include "object_test_support.h"

namespace {

struct Entry {
    int32_t m_slotIndex = -2;
};

// A table of the test's own, freed at the end.
class SlotTable : public ::testing::Test {
protected:
    void TearDown() override { table.Finalize(); }

    // Enters n new entries and returns their indices.
    std::vector<int32_t> EnterMany(int n)
    {
        std::vector<int32_t> indices;
        for (int i = 0; i < n; ++i) {
            entries.emplace_back();
            indices.push_back(table.Enter(&entries.back()));
        }
        return indices;
    }

    QXSlot<Entry> table;
    std::deque<Entry> entries;  // stable addresses
};

TEST_F(SlotTable, GrowsByHalfWhenFull)
{
    struct Step {
        int total;     // entries entered so far
        int capacity;  // the capacity after them
    };
    const Step steps[] = {{1, 128}, {128, 128}, {129, 192}, {192, 192}, {193, 288}, {289, 432}};
    int entered = 0;
    for (const Step& step : steps) {
        std::vector<int32_t> indices = EnterMany(step.total - entered);
        for (size_t i = 0; i < indices.size(); ++i) EXPECT_EQ(indices[i], entered + static_cast<int32_t>(i));
        entered = step.total;
        EXPECT_EQ(table.m_capacity, step.capacity) << "after " << step.total;
        EXPECT_EQ(table.m_count, step.total);
    }
    for (int32_t i = 0; i < entered; ++i) {
        EXPECT_EQ(table.Get(i), &entries[static_cast<size_t>(i)]);
        EXPECT_EQ(entries[static_cast<size_t>(i)].m_slotIndex, i);
    }
    for (int32_t i = entered; i < table.m_capacity; ++i) EXPECT_EQ(table.Get(i), nullptr);  // zeroed
}

TEST_F(SlotTable, ClearedIndicesAreReusedLowestFirstThenUpward)
{
    EnterMany(12);
    table.Clear(9);
    table.Clear(5);
    EXPECT_EQ(table.m_count, 10);
    EXPECT_EQ(table.m_hint, 5);
    EXPECT_EQ(EnterMany(2), (std::vector<int32_t>{5, 9}));
    EXPECT_EQ(EnterMany(1), (std::vector<int32_t>{12}));

    // Indices outside the table or already free change nothing; after the
    // lowest freed index is used, the search goes on upward from it.
    table.Clear(3);
    table.Clear(100);  // already free
    table.Clear(-1);
    table.Clear(5000);
    EXPECT_EQ(table.m_count, 12);
    EXPECT_EQ(EnterMany(1), (std::vector<int32_t>{3}));
    EXPECT_EQ(EnterMany(1), (std::vector<int32_t>{13}));
}

TEST_F(SlotTable, SearchWrapsAroundToAFreedLowIndex)
{
    EnterMany(128);
    table.Clear(127);
    table.Clear(0);
    table.m_hint = 127;  // as after entering index 127 last
    EXPECT_EQ(EnterMany(2), (std::vector<int32_t>{127, 0}));
    EXPECT_EQ(table.m_capacity, 128);
}

TEST_F(SlotTable, FinalizeEmptiesTheTable)
{
    EnterMany(3);
    table.Finalize();
    EXPECT_EQ(table.m_slots, nullptr);
    EXPECT_EQ(table.m_capacity, 0);
    EXPECT_EQ(table.m_count, 0);
    EXPECT_EQ(table.m_hint, 0);
    EXPECT_EQ(table.Get(0), nullptr);
    table.Clear(0);  // nothing to clear
    EXPECT_EQ(EnterMany(1), (std::vector<int32_t>{0}));
    EXPECT_EQ(table.m_capacity, 128);
}

using SlotTableGlobal = object_test::ObjectRuntimeTest;

TEST_F(SlotTableGlobal, ObjectsTakeFreedIndicesAgain)
{
    std::vector<QXObjectBase*> objects;
    for (int i = 0; i < 12; ++i) objects.push_back(QXObjectBase::Alloc(0, VALUE_UNSET, false));
    const int32_t five = objects[5]->m_slotIndex;
    const int32_t nine = objects[9]->m_slotIndex;
    QXObjectBase::Free(objects[9]);
    QXObjectBase::Free(objects[5]);
    QXObjectBase* a = QXObjectBase::Alloc(0, VALUE_UNSET, false);
    auto* b = new CScriptRef(0, VALUE_UNSET);
    EXPECT_EQ(a->m_slotIndex, five);
    EXPECT_EQ(b->m_slotIndex, nine);
    EXPECT_EQ(g_slotObjects.Get(nine), b);
}

}  // namespace
