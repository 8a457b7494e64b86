// The containers' own rules: map keys and order, list growth and sorting,
// queue compaction, priority choice, and the grid's regions, disks,
// grid-to-grid copies, statistics and sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "data/ds_grid.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_priority.h"
#include "ds_test_fixture.h"

namespace {

using ds_test::Int32;
using ds_test::Int64;
using ds_test::TextOf;
using ds_test::Undefined;

class DsContainers : public ds_test::DsFixture {};

}  // namespace

TEST_F(DsContainers, MapKeysAreValuesWithinThePrecision)
{
    CDS_Map map;
    const QXRValue five(5.0), one(1.0);
    EXPECT_TRUE(map.Add(&five, &one));
    const QXRValue five32 = Int32(5), five64 = Int64(5);
    EXPECT_FALSE(map.Add(&five32, &one));
    EXPECT_NE(map.Find(&five64), nullptr);
    map.Set(&five32, &one, nullptr);
    EXPECT_EQ(map.Find(&five)->key.kind, VALUE_INT32);  // Set replaces the key too

    // Within the precision but with other bits: another hash, another key.
    const QXRValue near(5.000000001);
    EXPECT_TRUE(map.Add(&near, &one));
    EXPECT_EQ(map.Size(), 2);
    const QXRValue missing("m");
    EXPECT_FALSE(map.Replace(&missing, &one));
    EXPECT_TRUE(map.Replace(&missing, &five));
    EXPECT_EQ(map.Find(&missing)->value.val, 5.0);
    EXPECT_TRUE(map.Delete(&missing));
    EXPECT_FALSE(map.Delete(&missing));

    CDS_Map empty;
    char* text = empty.WriteToString();
    EXPECT_STREQ(text, "9201000000000000");
    MemoryManager::Free(text);
}

TEST_F(DsContainers, MapStepsThroughTheBucketOrder)
{
    const double m = Number("ds_map_create");
    std::vector<std::string> keys;
    for (int i = 0; i < 300; ++i) {
        keys.push_back("key" + std::to_string(i));
        Call("ds_map_add", {m, keys.back().c_str(), double(i)});
    }
    // Forward and back walks meet every key once, in opposite orders.
    std::vector<std::string> forward, backward;
    for (QXRValue k = Call("ds_map_find_first", {m}); k.kind != VALUE_UNDEFINED; k = Call("ds_map_find_next", {m, k}))
        forward.push_back(TextOf(k));
    for (QXRValue k = Call("ds_map_find_last", {m}); k.kind != VALUE_UNDEFINED; k = Call("ds_map_find_previous", {m, k}))
        backward.push_back(TextOf(k));
    ASSERT_EQ(forward.size(), keys.size());
    EXPECT_EQ(std::vector<std::string>(backward.rbegin(), backward.rend()), forward);
    // Bucket order: by the low byte of each key's hash.
    for (size_t i = 1; i < forward.size(); ++i) {
        const QXRValue a(forward[i - 1].c_str()), b(forward[i].c_str());
        EXPECT_LE(DsMapKeyHash(a) & 255, DsMapKeyHash(b) & 255);
    }
    EXPECT_EQ(Call("ds_map_find_next", {m, "absent"}).kind, VALUE_UNDEFINED);
}

TEST_F(DsContainers, MapStepsFromTheFirstEntryInOrderThatComparesEqual)
{
    // Ten real keys within the precision of one another, each its own entry
    // (other hashes), among keys of other values.
    CDS_Map map;
    const QXRValue one(1.0);
    std::vector<double> near;
    for (int i = 0; i < 10; ++i) near.push_back(5.0 + i * 1e-10);
    for (double k : {-3.0, 100.0, 7.25}) {
        const QXRValue key(k);
        map.Add(&key, &one);
    }
    for (double k : near) {
        const QXRValue key(k);
        ASSERT_TRUE(map.Add(&key, &one));
    }
    std::vector<const MapStore*> order;
    map.ForEach([&](const MapStore& e) { order.push_back(&e); });
    // Every near key steps from the near key met first in iteration order.
    size_t first = 0;
    while (std::fabs(order[first]->key.val - 5.0) > 1e-8) ++first;
    const MapStore* next = first + 1 < order.size() ? order[first + 1] : nullptr;
    const MapStore* previous = first > 0 ? order[first - 1] : nullptr;
    for (double k : near) {
        SCOPED_TRACE(k);
        const QXRValue key(k);
        EXPECT_EQ(map.FindNext(&key), next);
        EXPECT_EQ(map.FindPrevious(&key), previous);
    }

    // The built-ins answer the same key.
    const double m = Number("ds_map_create");
    Call("ds_map_add", {m, 5.0, 1.0});
    Call("ds_map_add", {m, 5.000000001, 1.0});
    const QXRValue firstKey = Call("ds_map_find_first", {m});
    EXPECT_EQ(Call("ds_map_find_next", {m, 5.0}).kind, VALUE_REAL);
    EXPECT_EQ(Call("ds_map_find_next", {m, 5.0}).val, Call("ds_map_find_next", {m, 5.000000001}).val);
    EXPECT_EQ(Call("ds_map_find_previous", {m, 5.000000001}).kind, VALUE_UNDEFINED);
    EXPECT_EQ(Call("ds_map_find_next", {m, firstKey}).val, Call("ds_map_find_last", {m}).val);

    // Text keys: the first of two equal keys (the old text form keeps both)
    // is the one stepped from.
    CDS_Map twice;
    ASSERT_TRUE(twice.ReadFromString("1:6B6579:3FF0000000000000,1:6B6579:4000000000000000", false));
    ASSERT_EQ(twice.Size(), 2);
    const QXRValue key("key");
    ASSERT_NE(twice.FindNext(&key), nullptr);
    EXPECT_EQ(twice.FindNext(&key)->value.val, 2.0);
    EXPECT_EQ(twice.FindPrevious(&key), nullptr);
    const QXRValue other("kez");
    EXPECT_EQ(twice.FindNext(&other), nullptr);
}

TEST_F(DsContainers, NestedStructuresGoWithClearButNotWithDelete)
{
    const double l = Number("ds_list_create");
    const double m = Number("ds_map_create");
    Call("ds_map_add_list", {m, "a", l});
    EXPECT_EQ(Number("ds_map_find_value", {m, "a"}), l);  // the plain id, no mark
    Call("ds_map_delete", {m, "a"});
    EXPECT_EQ(Number("ds_exists", {l, 2.0}), 1);
    Call("ds_map_add_list", {m, "a", l});
    Call("ds_map_clear", {m});
    EXPECT_EQ(Number("ds_exists", {l, 2.0}), 0);
}

TEST_F(DsContainers, ListGrowthPositionsAndSearch)
{
    CDS_List list;
    const QXRValue v(9.0);
    list.Set(5, &v, nullptr);
    EXPECT_EQ(list.Size(), 6);
    EXPECT_EQ(list.Capacity(), 22);
    EXPECT_EQ(list.GetValue(4)->kind, VALUE_REAL);
    EXPECT_EQ(list.GetValue(4)->val, 0.0);
    list.Insert(6, &v);  // at the count: appends
    list.Insert(8, &v);  // past it: nothing
    EXPECT_EQ(list.Size(), 7);
    EXPECT_EQ(list.Find(&v), 5);
    const QXRValue nine32 = Int32(9);
    EXPECT_EQ(list.Find(&nine32), 5);
    const QXRValue absent(3.0);
    EXPECT_EQ(list.Find(&absent), -1);

    CDS_List growing;
    for (int i = 0; i < 16; ++i) growing.Add(&v);
    EXPECT_EQ(growing.Capacity(), 16);
    growing.Add(&v);
    EXPECT_EQ(growing.Capacity(), 32);
    while (growing.Size() < 128) growing.Add(&v);
    EXPECT_EQ(growing.Capacity(), 128);
    growing.Add(&v);
    EXPECT_EQ(growing.Capacity(), 144);
}

namespace {

// The list sort as an insertion sort: the reference the merge sort must match.
std::vector<std::pair<double, int>> InsertionSorted(std::vector<std::pair<double, int>> cells, bool ascending)
{
    for (size_t i = 1; i < cells.size(); ++i) {
        for (size_t j = i; j >= 1; --j) {
            const double c = cells[j - 1].first - cells[j].first;
            const bool swap = ascending ? c > 0 : c <= 0;
            if (!swap) break;
            std::swap(cells[j - 1], cells[j]);
        }
    }
    return cells;
}

}  // namespace

TEST_F(DsContainers, ListSortKeepsTheOrderOfTheInsertionSort)
{
    std::mt19937 rng(105);
    std::vector<std::pair<double, int>> cells;  // value, insertion tag
    for (int i = 0; i < 500; ++i) cells.push_back({double(rng() % 20), i});
    for (bool ascending : {true, false}) {
        SCOPED_TRACE(ascending);
        // Equal values are told apart by a tag in the flags word, which moves with its cell.
        CDS_List list;
        for (const auto& [value, tag] : cells) {
            QXRValue cell(value);
            cell.flags = static_cast<uint32_t>(tag);
            list.Add(&cell);
        }
        list.Sort(ascending);
        const auto expected = InsertionSorted(cells, ascending);
        for (size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(list.GetValue(static_cast<int>(i))->val, expected[i].first);
            ASSERT_EQ(list.GetValue(static_cast<int>(i))->flags, static_cast<uint32_t>(expected[i].second));
        }
    }
    // Numbers before texts.
    const double l = Number("ds_list_create");
    Call("ds_list_add", {l, 1.0, "s", 2.0});
    Call("ds_list_sort", {l, 1.0});
    EXPECT_EQ(Number("ds_list_find_value", {l, 1.0}), 2);
    EXPECT_EQ(Text("ds_list_find_value", {l, 2.0}), "s");
}

namespace {

// The list sort's rule over any cells, tagged by position: an insertion sort
// with c = QXCompareVal(cell[j - 1], cell[j]); ascending swaps while c > 0,
// descending while c <= 0.
std::vector<uint32_t> InsertionSortedTags(const std::vector<QXRValue>& cells, bool ascending)
{
    std::vector<uint32_t> tags(cells.size());
    for (size_t i = 0; i < tags.size(); ++i) tags[i] = static_cast<uint32_t>(i);
    for (size_t i = 1; i < tags.size(); ++i) {
        for (size_t j = i; j >= 1; --j) {
            const int c = QXCompareVal(cells[tags[j - 1]], cells[tags[j]], theprec);
            if (ascending ? c <= 0 : c > 0) break;
            std::swap(tags[j - 1], tags[j]);
        }
    }
    return tags;
}

// Sorts a list of the cells (each tagged by its position in the flags word)
// and answers the tags in their new order.
std::vector<uint32_t> ListSortedTags(const std::vector<QXRValue>& cells, bool ascending)
{
    CDS_List list;
    for (size_t i = 0; i < cells.size(); ++i) {
        QXRValue cell = cells[i];
        cell.flags = static_cast<uint32_t>(i);
        list.Add(&cell);
    }
    list.Sort(ascending);
    std::vector<uint32_t> tags;
    for (int i = 0; i < list.Size(); ++i) tags.push_back(list.GetValue(i)->flags);
    return tags;
}

QXRValue Bool(double b)
{
    QXRValue v(b);
    v.kind = VALUE_BOOL;
    return v;
}

}  // namespace

TEST_F(DsContainers, ListSortGivesTheInsertionSortsOrderForEveryMixOfKinds)
{
    const double nan = std::nan("");
    // Hand-worked: a chain of reals each within the precision of the next,
    // and a bool beside a text (each says it is the greater).
    struct Case {
        std::vector<QXRValue> cells;
        bool ascending;
        std::vector<uint32_t> order;
    };
    const Case cases[] = {
        {{QXRValue(1.2e-8), QXRValue(0.6e-8), QXRValue(0.0)}, true, {0, 1, 2}},
        {{QXRValue(1.2e-8), QXRValue(0.6e-8), QXRValue(0.0)}, false, {1, 0, 2}},
        {{Bool(1), QXRValue("s"), QXRValue(0.5)}, true, {2, 1, 0}},
        {{QXRValue(3.0), QXRValue(nan), QXRValue(1.0)}, true, {0, 1, 2}},
    };
    for (const Case& c : cases) EXPECT_EQ(ListSortedTags(c.cells, c.ascending), c.order);

    // Random lists of every kind of cell, and lists of reals and texts that
    // take the fast path, against the insertion sort.
    const QXRValue pool[] = {QXRValue(0.0),  QXRValue(0.6e-8), QXRValue(1.2e-8), QXRValue(1.0),  QXRValue(2.5),
                             QXRValue(nan),  Int32(1),         Int32(2),         Int64(1),       Int64(3),
                             Bool(1),        Bool(0),          QXRValue("a"),    QXRValue("b"),  Undefined(),
                             QXRValue(-1e300)};
    const QXRValue plain[] = {QXRValue(0.0), QXRValue(1.0), QXRValue(1.000000001), QXRValue(-7.5), QXRValue("a"),
                              QXRValue("b"), QXRValue(""),  QXRValue(1e300)};
    std::mt19937 rng(36);
    for (int round = 0; round < 400; ++round) {
        const bool mixed = round % 2 == 0;
        std::vector<QXRValue> cells;
        const size_t size = 2 + rng() % 40;
        for (size_t i = 0; i < size; ++i)
            cells.push_back(mixed ? pool[rng() % std::size(pool)] : plain[rng() % std::size(plain)]);
        for (bool ascending : {true, false}) {
            SCOPED_TRACE(testing::Message() << "round " << round << " ascending " << ascending);
            ASSERT_EQ(ListSortedTags(cells, ascending), InsertionSortedTags(cells, ascending));
        }
    }
}

// Lists of texts and bools (a bool and a text each say they are the
// greater) keep the insertion sort's order; the orders come from the
// independent model of tests/data/gen/gen_list_sorts.py, which keeps only
// lists that a stable merge sort would order otherwise.
TEST_F(DsContainers, ListsOfTextsAndBoolsKeepTheInsertionSortsOrder)
{
    struct Case {
        std::vector<QXRValue> cells;
        bool ascending;
        std::vector<uint32_t> order;
    };
    const Case cases[] = {
        {{QXRValue("b"), QXRValue(""), Bool(1), QXRValue("b"), Bool(0), QXRValue("b")}, true, {4, 2, 1, 0, 3, 5}},
        {{QXRValue(""), Bool(1), QXRValue(""), Bool(1), QXRValue(""), Bool(0), QXRValue(""), Bool(0)}, false, {0, 1, 2, 3, 4, 5, 6, 7}},
        {{QXRValue(""), Bool(1), QXRValue("a"), Bool(1), QXRValue("a"), QXRValue(""), QXRValue("a")}, true, {1, 3, 0, 5, 2, 4, 6}},
        {{QXRValue("b"), QXRValue("a"), Bool(1), QXRValue(""), QXRValue("b"), Bool(1), Bool(1), QXRValue("b"), QXRValue("")}, false, {0, 1, 2, 4, 3, 6, 5, 7, 8}},
        {{QXRValue("b"), Bool(1), Bool(0), QXRValue(""), Bool(0), QXRValue(""), Bool(1), Bool(1)}, true, {3, 5, 2, 4, 1, 6, 7, 0}},
        {{Bool(1), QXRValue("b"), QXRValue("b"), Bool(1), QXRValue("b"), Bool(0), Bool(0)}, false, {0, 2, 1, 3, 4, 6, 5}},
        {{QXRValue("b"), Bool(1), QXRValue("b"), QXRValue(""), QXRValue(""), Bool(0), QXRValue("a"), Bool(1)}, true, {5, 3, 4, 6, 1, 7, 0, 2}},
        {{QXRValue("b"), Bool(0), Bool(0), QXRValue("b"), Bool(0)}, false, {0, 2, 1, 3, 4}},
        {{Bool(1), QXRValue(""), QXRValue("b"), Bool(0), Bool(1), Bool(0), QXRValue(""), Bool(1)}, true, {3, 5, 1, 6, 2, 0, 4, 7}},
        {{QXRValue("b"), Bool(1), Bool(1), QXRValue("a"), QXRValue("b")}, false, {0, 2, 1, 4, 3}},
        {{Bool(1), Bool(0), QXRValue("a"), Bool(1), QXRValue("a"), QXRValue(0.5), Bool(1)}, true, {2, 4, 1, 5, 0, 3, 6}},
        {{QXRValue("b"), Bool(0), QXRValue(""), QXRValue(0.5), Bool(0), Bool(1), QXRValue(0.5)}, false, {0, 1, 2, 5, 6, 3, 4}},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ListSortedTags(cases[i].cells, cases[i].ascending), cases[i].order) << "case " << i;
}

TEST_F(DsContainers, StackAndQueue)
{
    CDS_Stack stack;
    EXPECT_EQ(stack.Pop(), nullptr);
    CDS_Queue queue;
    EXPECT_EQ(queue.Dequeue(), nullptr);
    for (int i = 0; i < 40; ++i) {
        const QXRValue v{double(i)};
        queue.Enqueue(&v);
    }
    for (int i = 0; i < 20; ++i) EXPECT_EQ(queue.Dequeue()->val, i);
    EXPECT_EQ(queue.Start(), 20);  // old start 19 < 40 / 2: not compacted
    EXPECT_EQ(queue.Dequeue()->val, 20);
    EXPECT_EQ(queue.Start(), 0);
    EXPECT_EQ(queue.End(), 19);
    CDS_Queue copy;
    copy.Assign(&queue);
    for (int i = 21; i < 40; ++i) EXPECT_EQ(copy.Dequeue()->val, i);
    EXPECT_TRUE(copy.Empty());

    const double s = Number("ds_stack_create");
    Call("ds_stack_push", {s, 1.0, 2.0, 3.0});
    EXPECT_EQ(Number("ds_stack_pop", {s}), 3);
    const double q = Number("ds_queue_create");
    Call("ds_queue_enqueue", {q, 1.0, 2.0, 3.0});
    EXPECT_EQ(Number("ds_queue_dequeue", {q}), 1);
    EXPECT_EQ(Call("ds_stack_top", {Number("ds_stack_create")}).kind, VALUE_UNDEFINED);
}

TEST_F(DsContainers, PriorityChoosesTheFirstExtreme)
{
    const double p = Number("ds_priority_create");
    EXPECT_EQ(Number("ds_priority_delete_min", {p}), 0);
    EXPECT_EQ(Call("ds_priority_find_min", {p}).kind, VALUE_UNDEFINED);
    Call("ds_priority_add", {p, "a", 3.0});
    Call("ds_priority_add", {p, "b", 1.0});
    Call("ds_priority_add", {p, "c", 1.0});
    EXPECT_EQ(Text("ds_priority_delete_min", {p}), "b");
    Call("ds_priority_clear", {p});
    Call("ds_priority_add", {p, "a", 2.0});
    Call("ds_priority_add", {p, "b", 5.0});
    Call("ds_priority_add", {p, "c", 5.0});
    EXPECT_EQ(Text("ds_priority_delete_max", {p}), "b");
    Call("ds_priority_change_priority", {p, "a", 9.0});
    EXPECT_EQ(Number("ds_priority_find_priority", {p, "a"}), 9);
    EXPECT_EQ(Text("ds_priority_find_max", {p}), "a");
}

TEST_F(DsContainers, GridRegionsAndDisks)
{
    CDS_Grid grid(4, 4);
    const QXRValue one(1.0);
    grid.Region_Operation(1, 5, 5, -2, 1, &one);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y) EXPECT_EQ(grid.Cell(x, y)->val, y >= 1 ? 1.0 : 0.0) << x << "," << y;

    CDS_Grid disk(4, 4);
    disk.Disk_Operation(1, 1.5, 1.5, 0, &one);
    QXRValue sum;
    disk.Get_Sum(sum, 0, 0, 3, 3);
    EXPECT_EQ(sum.val, 0);
    disk.Disk_Operation(1, 1, 1, 1, &one);
    const std::vector<std::pair<int, int>> touched = {{1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}};
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y) {
            const bool in = std::find(touched.begin(), touched.end(), std::make_pair(x, y)) != touched.end();
            EXPECT_EQ(disk.Cell(x, y)->val, in ? 1.0 : 0.0) << x << "," << y;
        }
}

TEST_F(DsContainers, GridToGridCopies)
{
    CDS_Grid grid(5, 1);
    for (int x = 0; x < 3; ++x) {
        const QXRValue v{double(x + 1)};
        grid.Set(x, 0, &v);
    }
    grid.Grid_Operation(1, &grid, 0, 0, 2, 0, 1, 0);  // shift right by one onto itself
    const double expected[] = {1, 1, 2, 3, 0};
    for (int x = 0; x < 5; ++x) EXPECT_EQ(grid.Cell(x, 0)->val, expected[x]);

    CDS_Grid source(2, 4), target(2, 3);
    for (int y = 0; y < 4; ++y) {
        const QXRValue v{double(10 + y)};
        source.Set(0, y, &v);
    }
    // Rows 1 and 2 of the source go to rows 1 and 2; row 3 is outside the
    // request and the target ends at row 2.
    target.Grid_Operation(1, &source, 0, 1, 0, 2, 0, 1);
    EXPECT_EQ(target.Cell(0, 0)->val, 0);
    EXPECT_EQ(target.Cell(0, 1)->val, 11);
    EXPECT_EQ(target.Cell(0, 2)->val, 12);
}

TEST_F(DsContainers, GridStatisticsResizeAndSort)
{
    CDS_Grid grid(3, 1);
    const QXRValue two(2.0), four = Int32(4), six("6");
    grid.Set(0, 0, &two);
    grid.Set(1, 0, &four);
    grid.Set(2, 0, &six);
    QXRValue out;
    grid.Get_Mean(out, 0, 0, 2, 0);
    EXPECT_EQ(out.val, 2);  // reals only
    grid.Get_Sum(out, 0, 0, 1, 0);
    EXPECT_EQ(out.val, 6);
    const QXRValue absent(99.0);
    grid.Value_X(out, 0, 0, 2, 0, &absent);
    EXPECT_EQ(out.val, -1);
    grid.Value_Exists(out, 0, 0, 2, 0, &absent);
    EXPECT_EQ(out.val, 0);
    grid.Value_X(out, 0, 0, 2, 0, &four);
    EXPECT_EQ(out.val, 1);

    // Resizing 2 x 2 texts to 3 x 1 keeps the top row and drops one
    // reference of every text of the old grid.
    QXRValue text("kept");
    CDS_Grid texts(2, 2);
    texts.Clear(&text);
    EXPECT_EQ(text.pRefString->m_refCount.load(), 5);
    texts.Resize(3, 1);
    EXPECT_EQ(text.pRefString->m_refCount.load(), 3);
    EXPECT_EQ(TextOf(*texts.Cell(1, 0)), "kept");
    EXPECT_EQ(texts.Cell(2, 0)->kind, VALUE_REAL);

    CDS_Grid rows(2, 3);
    for (int y = 0; y < 3; ++y) {
        const QXRValue key{double(3 - y)}, tag{double(y)};
        rows.Set(0, y, &key);
        rows.Set(1, y, &tag);
    }
    rows.Sort(5, 1);  // outside: nothing
    EXPECT_EQ(rows.Cell(0, 0)->val, 3);
    rows.Sort(0, 1);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(rows.Cell(0, y)->val, y + 1);
        EXPECT_EQ(rows.Cell(1, y)->val, 2 - y);  // whole rows moved
    }
    rows.Sort(0, -1);
    EXPECT_EQ(rows.Cell(0, 0)->val, 3);
}
