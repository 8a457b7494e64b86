// The ds built-ins through the function table: every name resolves and
// runs, bad ids and positions are reported in the words game code sees and
// change nothing, ids are handed out again lowest first, and the nesting,
// copying and size checks hold.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/builtins_ds.h"
#include "data/ds_grid.h"
#include "data/ds_map.h"
#include "ds_test_fixture.h"

namespace {

using ds_test::Int32;

// One message serves all six kinds of structure, so the tests can compare the whole error list
// with it.
constexpr const char* kMissing = "Data structure with index does not exist.";

// Adds nothing to the fixture and only gives the suite its name. The tests below stand outside the
// unnamed namespace but can still name the class, as its members are visible in the rest of this
// source file.
class DsBuiltins : public ds_test::DsFixture {};

}  // namespace

TEST_F(DsBuiltins, EveryNameResolvesThroughTheTableAndRuns)
{
    // The registration order fixes the ids: the area's first and last names.
    int first = -1, last = -1;
    // Ids are handed out in registration order from 0, so 130 names end at id 129. Adding,
    // removing or moving a registration changes these numbers.
    ASSERT_TRUE(Code_Function_Find("ds_set_precision", &first));
    ASSERT_TRUE(Code_Function_Find("ds_grid_sort", &last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 129);
    EXPECT_EQ(the_numb, 130);

    // One structure of each kind, id 0, so that every body finds its
    // structure; then every name called with plausible arguments.
    const double s = Number("ds_stack_create"), q = Number("ds_queue_create"), l = Number("ds_list_create");
    // Each kind numbers its structures separately, which is why all six are id 0 at once.
    const double m = Number("ds_map_create"), p = Number("ds_priority_create"), g = Number("ds_grid_create", {4.0, 3.0});
    // These take the next free ids of their own kinds: list 1, map 1 and map 2.
    const double nestedList = Number("ds_list_create");
    const double nestedMap = Number("ds_map_create");
    const double copyTarget = Number("ds_map_create");
    for (double id : {s, q, l, m, p, g}) EXPECT_EQ(id, 0);
    struct Case {
        const char* name;
        std::vector<QXRValue> args;
    };
    // The rows run in order and depend on it: structures are filled before they are read, the two
    // marks at list positions 0 and 1 follow the adds of nestedMap and nestedList, and the destroy
    // calls come last. The ds_list_create and ds_map_create calls written inside the rows are
    // different: they run while this table is being built, before the first row is called.
    const std::vector<Case> cases = {
        {"ds_set_precision", {1e-8}}, {"ds_exists", {0.0, 1.0}},
        {"ds_stack_push", {s, 1.0, 2.0}}, {"ds_stack_pop", {s}}, {"ds_stack_top", {s}}, {"ds_stack_size", {s}},
        {"ds_stack_empty", {s}}, {"ds_stack_write", {s}}, {"ds_stack_read", {s, "660000000000000000"}},
        {"ds_stack_copy", {s, s}}, {"ds_stack_clear", {s}},
        {"ds_queue_enqueue", {q, 1.0}}, {"ds_queue_dequeue", {q}}, {"ds_queue_head", {q}}, {"ds_queue_tail", {q}},
        {"ds_queue_size", {q}}, {"ds_queue_empty", {q}}, {"ds_queue_write", {q}},
        {"ds_queue_read", {q, "CA000000000000000000000000000000"}}, {"ds_queue_copy", {q, q}}, {"ds_queue_clear", {q}},
        {"ds_list_add", {l, 3.0, 1.0}}, {"ds_list_insert", {l, 0.0, 2.0}}, {"ds_list_replace", {l, 0.0, 4.0}},
        {"ds_list_set", {l, 4.0, 5.0}}, {"ds_list_set_pre", {l, 0.0, 6.0}}, {"ds_list_set_post", {l, 0.0, 7.0}},
        {"ds_list_delete", {l, 4.0}}, {"ds_list_find_index", {l, 1.0}}, {"ds_list_find_value", {l, 0.0}},
        {"ds_list_sort", {l, 1.0}}, {"ds_list_shuffle", {l}}, {"ds_list_size", {l}}, {"ds_list_empty", {l}},
        {"ds_list_write", {l}}, {"ds_list_read", {l, "2E01000000000000"}}, {"ds_list_add", {l, nestedMap}},
        {"ds_list_mark_as_map", {l, 0.0}}, {"ds_list_add", {l, nestedList}}, {"ds_list_mark_as_list", {l, 1.0}},
        {"ds_list_copy", {l, l}}, {"ds_list_clear", {l}},
        {"ds_map_add", {m, "a", 1.0}}, {"ds_map_set", {m, "b", 2.0}}, {"ds_map_set_pre", {m, "c", 3.0}},
        {"ds_map_set_post", {m, "c", 4.0}}, {"ds_map_replace", {m, "a", 5.0}}, {"ds_map_exists", {m, "a"}},
        {"ds_map_find_value", {m, "a"}}, {"ds_map_find_first", {m}}, {"ds_map_find_last", {m}},
        {"ds_map_find_next", {m, "a"}}, {"ds_map_find_previous", {m, "a"}}, {"ds_map_delete", {m, "b"}},
        {"ds_map_size", {m}}, {"ds_map_empty", {m}}, {"ds_map_write", {m}}, {"ds_map_read", {m, "9201000000000000"}},
        {"ds_map_add_list", {m, "l", Number("ds_list_create")}}, {"ds_map_replace_list", {m, "l", Number("ds_list_create")}},
        {"ds_map_add_map", {m, "m", Number("ds_map_create")}}, {"ds_map_replace_map", {m, "m", Number("ds_map_create")}},
        {"ds_map_copy", {copyTarget, m}}, {"ds_map_clear", {m}},
        {"ds_map_secure_save", {m, "f"}}, {"ds_map_secure_load", {"f"}}, {"ds_map_secure_load_buffer", {0.0}},
        {"ds_map_secure_save_buffer", {m, 0.0}},
        {"ds_priority_add", {p, "v", 2.0}}, {"ds_priority_change_priority", {p, "v", 3.0}},
        {"ds_priority_find_priority", {p, "v"}}, {"ds_priority_find_min", {p}}, {"ds_priority_find_max", {p}},
        {"ds_priority_delete_min", {p}}, {"ds_priority_add", {p, "w", 1.0}}, {"ds_priority_delete_max", {p}},
        {"ds_priority_add", {p, "z", 1.0}}, {"ds_priority_delete_value", {p, "z"}}, {"ds_priority_size", {p}},
        {"ds_priority_empty", {p}}, {"ds_priority_write", {p}}, {"ds_priority_read", {p, "F601000000000000"}},
        {"ds_priority_copy", {p, p}}, {"ds_priority_clear", {p}},
        {"ds_grid_clear", {g, 1.0}}, {"ds_grid_set", {g, 0.0, 0.0, 2.0}}, {"ds_grid_set_pre", {g, 1.0, 0.0, 3.0}},
        {"ds_grid_set_post", {g, 1.0, 0.0, 4.0}}, {"ds_grid_add", {g, 0.0, 0.0, 1.0}},
        {"ds_grid_multiply", {g, 0.0, 0.0, 2.0}}, {"ds_grid_set_region", {g, 0.0, 0.0, 1.0, 1.0, 1.0}},
        {"ds_grid_add_region", {g, 0.0, 0.0, 1.0, 1.0, 1.0}}, {"ds_grid_multiply_region", {g, 0.0, 0.0, 1.0, 1.0, 2.0}},
        {"ds_grid_set_disk", {g, 1.0, 1.0, 1.0, 1.0}}, {"ds_grid_add_disk", {g, 1.0, 1.0, 1.0, 1.0}},
        {"ds_grid_multiply_disk", {g, 1.0, 1.0, 1.0, 2.0}},
        {"ds_grid_set_grid_region", {g, g, 0.0, 0.0, 1.0, 1.0, 2.0, 1.0}},
        {"ds_grid_add_grid_region", {g, g, 0.0, 0.0, 1.0, 1.0, 2.0, 1.0}},
        {"ds_grid_multiply_grid_region", {g, g, 0.0, 0.0, 1.0, 1.0, 2.0, 1.0}}, {"ds_grid_get", {g, 0.0, 0.0}},
        {"ds_grid_get_sum", {g, 0.0, 0.0, 3.0, 2.0}}, {"ds_grid_get_max", {g, 0.0, 0.0, 3.0, 2.0}},
        {"ds_grid_get_min", {g, 0.0, 0.0, 3.0, 2.0}}, {"ds_grid_get_mean", {g, 0.0, 0.0, 3.0, 2.0}},
        {"ds_grid_get_disk_sum", {g, 1.0, 1.0, 1.0}}, {"ds_grid_get_disk_max", {g, 1.0, 1.0, 1.0}},
        {"ds_grid_get_disk_min", {g, 1.0, 1.0, 1.0}}, {"ds_grid_get_disk_mean", {g, 1.0, 1.0, 1.0}},
        {"ds_grid_value_exists", {g, 0.0, 0.0, 3.0, 2.0, 2.0}}, {"ds_grid_value_x", {g, 0.0, 0.0, 3.0, 2.0, 2.0}},
        {"ds_grid_value_y", {g, 0.0, 0.0, 3.0, 2.0, 2.0}}, {"ds_grid_value_disk_exists", {g, 1.0, 1.0, 1.0, 2.0}},
        {"ds_grid_value_disk_x", {g, 1.0, 1.0, 1.0, 2.0}}, {"ds_grid_value_disk_y", {g, 1.0, 1.0, 1.0, 2.0}},
        {"ds_grid_shuffle", {g}}, {"ds_grid_sort", {g, 0.0, 1.0}}, {"ds_grid_width", {g}}, {"ds_grid_height", {g}},
        {"ds_grid_write", {g}}, {"ds_grid_read", {g, "5A0200000100000001000000050000000"}},
        {"ds_grid_resize", {g, 2.0, 2.0}}, {"ds_grid_copy", {g, g}},
        {"ds_stack_destroy", {s}}, {"ds_queue_destroy", {q}}, {"ds_list_destroy", {l}}, {"ds_map_destroy", {m}},
        {"ds_priority_destroy", {p}}, {"ds_grid_destroy", {g}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int id = -1;
        ASSERT_TRUE(Code_Function_Find(c.name, &id));
        int argCount = -100;
        Code_Function_GET_the_function(id, nullptr, nullptr, &argCount, nullptr);
        // Only a count of 0 or more is held against the row's arguments. A negative count is not a
        // number of arguments, so such rows, whatever their length, skip the check.
        if (argCount >= 0) {
            EXPECT_EQ(argCount, static_cast<int>(c.args.size()));
        }
        Call(c.name, c.args);
    }
    // Errors()[0] is evaluated only if the check fails, when the list has an entry; googletest
    // does not build the message of a passing check.
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
    EXPECT_TRUE(test_support::ExitStatuses().empty());
}

// Every row must give exactly one error, the same text each time, even if more than one thing is
// wrong with the call. The row with grid 999 also asks for a width of 0, yet only the missing grid
// is reported.
TEST_F(DsBuiltins, BadIdsAreReportedAndChangeNothing)
{
    // Only a stack, a list and a grid exist, each with id 0. Id 0 is therefore a bad id for the
    // queue, map and priority rows, and a good one where a row means to fail on another argument.
    Number("ds_stack_create");
    Number("ds_list_create");
    Number("ds_grid_create", {2.0, 2.0});
    struct Case {
        const char* name;
        std::vector<QXRValue> args;
    };
    const Case cases[] = {
        {"ds_stack_size", {5.0}},           // past the live range
        {"ds_stack_pop", {-1.0}},           // negative
        {"ds_stack_push", {0.0}},           // an existing stack but no value
        {"ds_queue_enqueue", {0.0, 1.0}},   // no queue at all
        {"ds_list_add", {3.0, 1.0}},
        {"ds_list_copy", {0.0, 9.0}},       // the source checked second
        {"ds_list_copy", {9.0, 0.0}},
        {"ds_map_add", {0.0, "k", 1.0}},
        {"ds_map_find_value", {2147483647.0, "k"}},
        {"ds_priority_add", {0.0, 1.0, 1.0}},
        {"ds_grid_get", {1.0, 0.0, 0.0}},
        {"ds_grid_resize", {999.0, 0.0, 4.0}},  // only the missing grid is reported
        {"ds_grid_set_grid_region", {0.0, 7.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0}},
        {"ds_stack_destroy", {1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing for each row lets the comparison below demand exactly one message from this
        // call alone.
        ClearRecords();
        QXRValue result = Call(c.name, c.args);
        EXPECT_EQ(Errors(), std::vector<std::string>{kMissing});
        // The other built-ins leave the result undefined when they refuse. For ds_map_add only the
        // message is checked.
        if (std::string(c.name) != "ds_map_add") {
            EXPECT_EQ(result.kind, VALUE_UNDEFINED);
        }
    }
    EXPECT_TRUE(test_support::ExitStatuses().empty());
    // ds_exists never reports, and ds_queue_enqueue of a queue with no value does nothing.
    ClearRecords();
    // The second argument picks the kind of structure. Kind 3 has nothing at id 5 but does have id
    // 0, and 7 finds nothing at id 0. None of these answers adds an error.
    EXPECT_EQ(Number("ds_exists", {5.0, 3.0}), 0);
    EXPECT_EQ(Number("ds_exists", {0.0, 7.0}), 0);
    EXPECT_EQ(Number("ds_exists", {0.0, 3.0}), 1);
    const double q = Number("ds_queue_create");
    Call("ds_queue_enqueue", {q});
    EXPECT_EQ(Number("ds_queue_size", {q}), 0);
    EXPECT_TRUE(Errors().empty());
    // ds_list_destroy twice: the second is quiet; a stack destroyed twice is reported.
    Call("ds_list_destroy", {0.0});
    Call("ds_list_destroy", {0.0});
    EXPECT_TRUE(Errors().empty());
    Call("ds_stack_destroy", {0.0});
    Call("ds_stack_destroy", {0.0});
    EXPECT_EQ(Errors(), std::vector<std::string>{kMissing});
}

// Each refused access must print one line naming the grid, the position and the size, return
// undefined and leave all cells alone. Both sets of function bodies are put through the same rows.
TEST_F(DsBuiltins, PositionsOutsideAGridAreReportedAndNothingIsWrittenOutside)
{
    const double g = Number("ds_grid_create", {3.0, 2.0});
    Call("ds_grid_clear", {g, 7.0});
    // The written form of the whole grid serves as a snapshot. All cells hold 7 and the rows try
    // to store or combine 5, so a stray write would change this text.
    const std::string before = Text("ds_grid_write", {g});
    struct Case {
        const char* name;
        std::vector<QXRValue> args;
        const char* line;
    };
    // The grid is 3 wide and 2 high, so x = 3 and y = 2 are the first positions past the edge and
    // -1 the first before it. The other rows lie further out.
    const Case cases[] = {
        {"ds_grid_set", {g, -1.0, 0.0, 5.0}, "Grid 0, index out of bounds writing [-1,0] - size is [3,2]\n"},
        {"ds_grid_set", {g, 3.0, 0.0, 5.0}, "Grid 0, index out of bounds writing [3,0] - size is [3,2]\n"},
        {"ds_grid_set", {g, 0.0, 2.0, 5.0}, "Grid 0, index out of bounds writing [0,2] - size is [3,2]\n"},
        {"ds_grid_set_pre", {g, 0.0, -5.0, 5.0}, "Grid 0, index out of bounds writing [0,-5] - size is [3,2]\n"},
        {"ds_grid_set_post", {g, 100.0, 100.0, 5.0}, "Grid 0, index out of bounds writing [100,100] - size is [3,2]\n"},
        {"ds_grid_add", {g, 3.0, 1.0, 5.0}, "Grid 0, index out of bounds writing [3,1] - size is [3,2]\n"},
        {"ds_grid_multiply", {g, -3.0, 1.0, 5.0}, "Grid 0, index out of bounds writing [-3,1] - size is [3,2]\n"},
        {"ds_grid_get", {g, 10.0, 0.0}, "Grid 0, index out of bounds reading [10,0] - size is [3,2]\n"},
        {"ds_grid_get", {g, 0.0, -1.0}, "Grid 0, index out of bounds reading [0,-1] - size is [3,2]\n"},
    };
    for (bool release : {false, true}) {
        // The fast bodies of release mode check as well.
        Setup_SetupDataStructureFunctions(!release);
        // The loop runs release mode second and does not switch back, so the clipping calls after
        // it also use the fast bodies.
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (release ? " (release)" : ""));
            ClearRecords();
            QXRValue result = Call(c.name, c.args);
            EXPECT_EQ(ReleaseLines(), std::vector<std::string>{c.line});
            EXPECT_EQ(result.kind, VALUE_UNDEFINED);
            EXPECT_EQ(Text("ds_grid_write", {g}), before);
        }
    }
    // Regions, disks and grid regions that reach outside are clipped silently.
    ClearRecords();
    // The region is clipped to the whole grid and sets all six cells to 1; the huge disk then adds
    // 1 to each, making them 2. The NaN radius must select no cell, or 9s would appear. The two
    // grid copies only move 2s onto 2s, and in the last one just the source cell (2,1) lands
    // inside, at (0,0).
    Call("ds_grid_set_region", {g, -5.0, -5.0, 50.0, 50.0, 1.0});
    Call("ds_grid_add_disk", {g, 1.0, 1.0, 1e300, 1.0});
    Call("ds_grid_set_disk", {g, 0.0, 0.0, std::nan(""), 9.0});
    Call("ds_grid_set_grid_region", {g, g, -9.0, -9.0, 9.0, 9.0, 2.0, 1.0});
    Call("ds_grid_set_grid_region", {g, g, 0.0, 0.0, 2.0, 1.0, -2.0, -1.0});
    // The corners are inclusive, so 0,0 to 2,1 is the whole grid: six cells of 2 make 12.
    EXPECT_EQ(Number("ds_grid_get_sum", {g, 0.0, 0.0, 2.0, 1.0}), 12);
    EXPECT_TRUE(ReleaseLines().empty());
    // The direct entries check in every mode too.
    Setup_SetupDataStructureFunctions(false);
    QXZVL_ds_grid_set(0, 5, 5, QXRValue(1.0));
    // A read outside the grid returns the same pointer as cell (0,0), not null. A caller of the
    // direct entry therefore gets a valid cell back, and only the printed line tells it that the
    // position was bad.
    EXPECT_EQ(QXZVL_ds_grid_get(0, -1, 0), QXZVL_ds_grid_get(0, 0, 0));
    // A missing grid has no cell to fall back on and gives null.
    EXPECT_EQ(QXZVL_ds_grid_get(4, 0, 0), nullptr);
    // The two lines come from the write at (5,5) and the read at (-1,0). The missing grid 4 is
    // reported through the error list instead, checked next.
    EXPECT_EQ(ReleaseLines().size(), 2u);
    EXPECT_EQ(Errors(), std::vector<std::string>{kMissing});
}

TEST_F(DsBuiltins, SizesAGridOrAMapCannotTakeAreRefused)
{
    struct Grid {
        double width, height;
    };
    // Besides negative sides there are sizes whose cell count is too large. 65536 times 65536 is
    // exactly 2^32, which would wrap to 0 in 32-bit arithmetic and look like an empty grid.
    for (Grid bad : {Grid{-1, 4}, Grid{4, -1}, Grid{1e9, 1e9}, Grid{65536, 65536}}) {
        ClearRecords();
        EXPECT_EQ(Number("ds_grid_create", {bad.width, bad.height}), -1);
        // An ASSERT, because the next line indexes the first error.
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_NE(Errors()[0].find("is not a grid size"), std::string::npos);
    }
    // A refused size must not use up an id, so the grid created next gets 0.
    EXPECT_EQ(DsGrids().Used(), 0);
    EXPECT_EQ(Number("ds_grid_create", {0.0, 5.0}), 0);  // empty grids are fine
    ClearRecords();
    // The grid is 0 by 5 at this point, and a refused resize leaves its width at 0.
    Call("ds_grid_resize", {0.0, 1e9, 1e9});
    EXPECT_EQ(Number("ds_grid_width", {0.0}), 0);
    ClearRecords();
    // Resizing is stricter than creating: a side of 0 is accepted by ds_grid_create but reported
    // here.
    Call("ds_grid_resize", {0.0, 0.0, 4.0});
    EXPECT_EQ(Errors(), std::vector<std::string>{"Error: Can not resize a grid with a dimension of <=0"});

    // A bucket count outside 1 to 65536 gets the default table, which works.
    for (double buckets : {0.0, -8.0, 1e9}) {
        ClearRecords();
        const double m = Number("ds_map_create", {buckets});
        ASSERT_EQ(ReleaseLines().size(), 1u);
        EXPECT_NE(ReleaseLines()[0].find("ds_map_create: a bucket count of"), std::string::npos);
        EXPECT_EQ(DsMaps().Get(static_cast<int>(m))->BucketCount(), 256);
        Call("ds_map_add", {m, "k", 1.0});
        EXPECT_EQ(Number("ds_map_find_value", {m, "k"}), 1);
    }
    // A count within the range is not always taken as it is: asking for 3 buckets gives 4.
    EXPECT_EQ(DsMaps().Get(static_cast<int>(Number("ds_map_create", {3.0})))->BucketCount(), 4);
}

// The same sequence runs for every kind, since each keeps its own table of ids. Game code may hold
// ids as plain numbers, so the order in which freed ones come back is part of the behaviour.
TEST_F(DsBuiltins, TheLowestFreeIdIsTakenAgain)
{
    for (const char* kind : {"stack", "queue", "list", "map", "priority", "grid"}) {
        SCOPED_TRACE(kind);
        const std::string create = std::string("ds_") + kind + "_create";
        const std::string destroy = std::string("ds_") + kind + "_destroy";
        // Only the grid needs arguments to be created; the other kinds are called with none.
        const std::vector<QXRValue> sizes = std::string(kind) == "grid" ? std::vector<QXRValue>{1.0, 1.0}
                                                                        : std::vector<QXRValue>{};
        // Seventeen creations take ids 0 to 16. After 2 and 4 are destroyed, the next two
        // creations fill those gaps in ascending order, and only the third moves on to 17.
        for (int i = 0; i < 17; ++i) EXPECT_EQ(Number(create.c_str(), sizes), i);
        Call(destroy.c_str(), {2.0});
        Call(destroy.c_str(), {4.0});
        EXPECT_EQ(Number(create.c_str(), sizes), 2);
        EXPECT_EQ(Number(create.c_str(), sizes), 4);
        EXPECT_EQ(Number(create.c_str(), sizes), 17);
    }
    // 17 created, 2 destroyed and 3 created again leaves 18 lists in use.
    EXPECT_EQ(DsLists().Used(), 18);
    EXPECT_EQ(DsLists().Capacity(), 32);  // the seventeenth grew the table by 16
    EXPECT_TRUE(Errors().empty());
}

// Ownership is what is at stake: clearing or destroying a structure also destroys those nested in
// it. If a copy shared the nested id with its source, clearing one would leave the other pointing
// at a freed id that a later structure may take over.
TEST_F(DsBuiltins, ACopiedMapOwnsCopiesOfItsNestedStructures)
{
    const double list = Number("ds_list_create");
    Call("ds_list_add", {list, "shared?"});
    const double m = Number("ds_map_create");
    // ds_map_add_list stores the id as a nested list that the map owns, which is why clearing m
    // further down destroys it.
    Call("ds_map_add_list", {m, "items", list});
    const double copy = Number("ds_map_create");
    Call("ds_map_copy", {copy, m});

    // With the ids filled in: list is 0, so its copy becomes list 1. Clearing m frees 0, the
    // unrelated list then takes 0, and clearing the copy must destroy 1 and leave 0 alone.
    const double copied = Number("ds_map_find_value", {copy, "items"});
    EXPECT_NE(copied, list);
    EXPECT_EQ(Text("ds_list_find_value", {copied, 0.0}), "shared?");
    // Clearing the source destroys its own list only.
    Call("ds_map_clear", {m});
    // Kind 2 of ds_exists is the list, and kind 1, used further down, is the map.
    EXPECT_EQ(Number("ds_exists", {list, 2.0}), 0);
    EXPECT_EQ(Number("ds_exists", {copied, 2.0}), 1);
    // A new list takes the freed id; clearing the copy must not reach it.
    const double unrelated = Number("ds_list_create");
    EXPECT_EQ(unrelated, list);
    Call("ds_map_clear", {copy});
    EXPECT_EQ(Number("ds_exists", {copied, 2.0}), 0);
    EXPECT_EQ(Number("ds_exists", {unrelated, 2.0}), 1);

    // Lists copy their nested maps the same way.
    const double inner = Number("ds_map_create");
    const double l = Number("ds_list_create");
    Call("ds_list_add", {l, inner});
    // Until it is marked, the entry is just a number. The mark turns it into a nested map, so that
    // ds_list_copy duplicates the map and not only its id.
    Call("ds_list_mark_as_map", {l, 0.0});
    const double l2 = Number("ds_list_create");
    Call("ds_list_copy", {l2, l});
    EXPECT_NE(Number("ds_list_find_value", {l2, 0.0}), inner);
    // Destroying the source must not take the map held by l2 with it, which the next check
    // confirms.
    Call("ds_list_destroy", {l});
    EXPECT_EQ(Number("ds_exists", {Number("ds_list_find_value", {l2, 0.0}), 1.0}), 1);
    EXPECT_TRUE(Errors().empty());
}

// Nested structures are written, cleared and destroyed by following what they hold, so a cycle
// would never end. The check therefore has to look through the whole chain, not only at the two
// structures in the call.
TEST_F(DsBuiltins, NestingAStructureInsideItselfIsRefused)
{
    const double a = Number("ds_map_create");
    const double b = Number("ds_map_create");
    const double l = Number("ds_list_create");
    struct Case {
        const char* name;
        std::vector<QXRValue> args;
        const char* message;
    };
    Call("ds_map_add_map", {a, "b", b});  // a holds b
    Call("ds_map_add_list", {b, "l", l});  // b holds l
    // With a holding b, adding a to b would close the ring a, b, a and is refused like a map added
    // to itself. Replacing with the map itself has its own message. The Int32 row passes the id of
    // a list that exists, the same one accepted as a real just above, so it is the kind of number
    // that is refused. Map 77 does not exist.
    const Case cases[] = {
        {"ds_map_add_map", {a, "self", a}, "Unable to nest a data structure inside itself"},
        {"ds_map_add_map", {b, "a", a}, "Unable to nest a data structure inside itself"},
        {"ds_map_replace_map", {a, "self", a}, "Unable to use same map for replace"},
        {"ds_map_replace_map", {b, "a", a}, "Unable to nest a data structure inside itself"},
        {"ds_map_add_list", {b, "x", Int32(static_cast<int>(l))}, "Invalid list index for value"},
        {"ds_map_add_map", {a, "x", 77.0}, "Invalid map index for value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearRecords();
        // A refused add or replace answers 0 and leaves one message.
        EXPECT_EQ(Number(c.name, c.args), 0);
        EXPECT_EQ(Errors(), std::vector<std::string>{c.message});
    }
    // A list that would hold a map holding that list.
    ClearRecords();
    // Adding only stores two numbers, at positions 0 and 1, and is not refused. The nesting check
    // comes when they are marked: a reaches l through b, and l would hold itself.
    Call("ds_list_add", {l, a, l});
    EXPECT_EQ(Call("ds_list_mark_as_map", {l, 0.0}).kind, VALUE_UNDEFINED);
    EXPECT_EQ(Call("ds_list_mark_as_list", {l, 1.0}).kind, VALUE_UNDEFINED);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Unable to nest a data structure inside itself",
                                                  "Unable to nest a data structure inside itself"}));
    // Clearing and writing end, and destroy the chain depth first.
    EXPECT_FALSE(Text("ds_map_write", {a}).empty());
    // Destroying a takes b with it, and b takes l. The refused marks left the entries in l as
    // plain numbers, so the descent stops there and does not come back to a.
    Call("ds_map_destroy", {a});
    EXPECT_EQ(Number("ds_exists", {b, 1.0}), 0);
    EXPECT_EQ(Number("ds_exists", {l, 2.0}), 0);
}

TEST_F(DsBuiltins, ReadFlagsAndResultsOfTheMapAndListBuiltins)
{
    const double m = Number("ds_map_create");
    // The result tells whether the key was new: 1 for the first add, 0 for the second, which
    // changes nothing, as the value 1 returned by ds_map_set_post below shows.
    EXPECT_EQ(Number("ds_map_add", {m, "k", 1.0}), 1);
    EXPECT_EQ(Number("ds_map_add", {m, "k", 2.0}), 0);
    // Replacing a key that is absent answers 0 but still stores it, so the same call on the next
    // line finds the key and answers 1.
    EXPECT_EQ(Number("ds_map_replace", {m, "n", 3.0}), 0);
    EXPECT_EQ(Number("ds_map_replace", {m, "n", 4.0}), 1);
    // The post form returns the value that was there before, 1, and the pre form returns the one
    // just stored, 8. The list versions below behave the same way with 3 and 6.
    EXPECT_EQ(Number("ds_map_set_post", {m, "k", 9.0}), 1);
    EXPECT_EQ(Number("ds_map_set_pre", {m, "k", 8.0}), 8);
    EXPECT_EQ(Call("ds_map_find_value", {m, Int32(5)}).kind, VALUE_UNDEFINED);
    const double l = Number("ds_list_create");
    Call("ds_list_add", {l, 3.0});
    EXPECT_EQ(Number("ds_list_set_post", {l, 0.0, 7.0}), 3);
    EXPECT_EQ(Number("ds_list_set_pre", {l, 0.0, 6.0}), 6);
    // Setting position 5 of a one-entry list extends it, so positions 0 to 5 exist and the size is
    // 6.
    Call("ds_list_set", {l, 5.0, 1.0});
    EXPECT_EQ(Number("ds_list_size", {l}), 6);

    // ds_stack_read's flag is an integer above 0; ds_priority_read's a truth value.
    const std::string legacyStack = "660000000100000000000000000000000000124000000000";
    const double s = Number("ds_stack_create");
    // The flag of 1 selects the older layout for this text, and the entry read back is the real
    // 4.5.
    Call("ds_stack_read", {s, legacyStack.c_str(), 1.0});
    EXPECT_EQ(Number("ds_stack_top", {s}), 4.5);
    const double p = Number("ds_priority_create");
    const std::string legacyPriority =
        "F6010000010000000000000000000000000008400000000000000000000000000000F03F00000000";
    // The fraction 0.7 counts as true here, so the text is read in the older layout, as with the
    // stack's flag of 1.
    Call("ds_priority_read", {p, legacyPriority.c_str(), 0.7});
    // The result is the stored value whose priority is highest, not the priority itself.
    EXPECT_EQ(Number("ds_priority_find_max", {p}), 1);
}
