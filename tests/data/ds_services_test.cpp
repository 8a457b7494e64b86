// The entry points through which other subsystems make and fill maps,
// queues and lists.
#include <gtest/gtest.h>

#include "data/ds_map.h"
#include "data/ds_services.h"
#include "ds_test_fixture.h"

namespace {

using ds_test::TextOf;

// Fills maps, queues and lists through direct calls, then reads maps and lists back by the named
// functions such as ds_map_find_value, so both routes must reach the same structures. Each test
// also expects an empty error list after its ordinary calls.
class DsServices : public ds_test::DsFixture {};

}  // namespace

TEST_F(DsServices, EventMaps)
{
    // The count comes first, then key, number and text for each entry. A null text stores the
    // number; otherwise the text wins, so "second" holds "text" and not 0.0.
    const int id = CreateDsMap(2, "first", 1.0, static_cast<const char*>(nullptr), "second", 0.0, "text");
    EXPECT_EQ(Number("ds_map_find_value", {double(id), "first"}), 1);
    EXPECT_EQ(Text("ds_map_find_value", {double(id), "second"}), "text");
    EXPECT_EQ(CreateDsMap(0), id + 1);
    EXPECT_TRUE(AddToDsMap(id, "first", 5.0));  // present: the old value stays
    EXPECT_EQ(Number("ds_map_find_value", {double(id), "first"}), 1);
    EXPECT_TRUE(AddToDsMap(id, "third", "3"));
    // A null key and an id with no map both give false, without adding an error.
    EXPECT_FALSE(AddToDsMap(id, nullptr, 1.0));
    EXPECT_FALSE(AddToDsMap(99, "k", 1.0));
    EXPECT_EQ(GetDsMap(-1), nullptr);
    EXPECT_NE(GetDsMap(id), nullptr);
    DestroyDsMap(id);
    EXPECT_EQ(GetDsMap(id), nullptr);
    EXPECT_EQ(CreateDsMap(0), id);  // the freed id again
    EXPECT_TRUE(Errors().empty());
}

TEST_F(DsServices, CallbackQueue)
{
    const int q = DsQueueCreate();
    // Here the count is followed by number and text pairs, which come out in the order given.
    DsQueueEnqueue(q, 2, 1.0, static_cast<const char*>(nullptr), 0.0, "text");
    EXPECT_EQ(DsQueueSize(q), 2);
    QXRValue out;
    DsQueueDequeue(q, out);
    EXPECT_EQ(out.val, 1.0);
    DsQueueDequeue(q, out);
    EXPECT_EQ(TextOf(out), "text");
    static int record;
    DsQueueEnqueuePtr(q, 1, 0.0, static_cast<void*>(&record));
    DsQueueDequeue(q, out);
    EXPECT_EQ(out.ptr, &record);
    DsQueueClear(q);
    EXPECT_EQ(DsQueueSize(-1), 0);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(DsServices, MapsAndListsOfOtherSubsystems)
{
    const int m = dsMapCreate();
    dsMapAddInt(m, "i", 3);
    // 2 to the 40th does not fit in 32 bits, so a narrowed value would fail the v64 check below.
    dsMapAddInt64(m, "j", 1LL << 40);
    dsMapAddString(m, "s", "text");
    const int l = dsListCreate();
    dsListAddDouble(l, 1.5);
    dsListAddString(l, "x");
    const int nested = dsMapCreate();
    dsListAddMap(l, nested);
    dsMapAddList(m, "list", l);
    EXPECT_EQ(Call("ds_map_find_value", {double(m), "j"}).v64, 1LL << 40);
    EXPECT_EQ(Number("ds_list_size", {double(l)}), 3);
    dsMapClear(m);  // the list goes with the map, the nested map with the list
    // The second argument picks the kind: 2 for a list, 1 for a map.
    EXPECT_EQ(Number("ds_exists", {double(l), 2.0}), 0);
    EXPECT_EQ(Number("ds_exists", {double(nested), 1.0}), 0);
    EXPECT_TRUE(Errors().empty());

    // No list 77 was made; unlike AddToDsMap on a missing map, this records an error.
    dsListAddMap(77, nested);
    EXPECT_EQ(Errors(), std::vector<std::string>{"Data structure with index does not exist."});
}
