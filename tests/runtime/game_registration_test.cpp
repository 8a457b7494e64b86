// The game area's registration: every name in its order with its argument
// count and flag, in both data formats, each resolving through the function
// table to its own record; and every body runs for an instance of a packed
// game without bringing the run down.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "code/function_table.h"
#include "headless_harness.h"
#include "registration_check.h"
#include "runtime/builtins_game.h"
#include "config/room_change.h"
#include "value/game_format.h"
#include "value/make_value.h"
#include "value/rvalue.h"
#include "world/instance.h"
#include "startup_test_support.h"

namespace {

// Checks the registration of the game functions against one table, kEntries, which drives both
// tests. The first test registers the functions directly for each data format and compares every
// record with its row. The second starts a packed game and calls the functions by name in table
// order, on one instance. Both depend on the global function table and on the g_isOrvex format
// flag, so the first test empties the table around each registration and the fixture puts the flag
// back.
struct Entry {
    const char* name;
    int argCount;
    int flag;
    bool classicOnly;  // left out in the layer-based format
};

// The row order is part of the check, because a row's position is the record index expected for
// it. instance_create, at index 55, is the one row left out with layers, so instance_create_depth
// is record 56 in the classic format and 55 with layers. A new row must go where InitGameFunctions
// registers the name, and the literal totals in the first test must change with it.
const Entry kEntries[] = {
    {"move_random", 2, 0, false}, {"place_free", 2, 0, false}, {"place_empty", 2, 0, false},
    {"place_meeting", 3, 0, false}, {"place_snapped", 2, 0, false}, {"move_snap", 2, 0, false},
    {"move_towards_point", 3, 0, false}, {"move_contact", 1, 0, false}, {"move_contact_solid", 2, 0, false},
    {"move_contact_all", 2, 0, false}, {"move_outside_solid", 2, 0, false}, {"move_outside_all", 2, 0, false},
    {"move_bounce", 1, 0, false}, {"move_bounce_solid", 1, 0, false}, {"move_bounce_all", 1, 0, false},
    {"move_wrap", 3, 0, false}, {"motion_set", 2, 0, false}, {"motion_add", 2, 0, false},
    {"distance_to_point", 2, 0, false}, {"distance_to_object", 1, 0, false}, {"path_start", 4, 0, false},
    {"path_end", 0, 0, false}, {"mp_linear_step", 4, 0, false}, {"mp_linear_path", 5, 1, false},
    {"mp_linear_step_object", 4, 0, false}, {"mp_linear_path_object", 5, 1, false},
    {"mp_potential_settings", 4, 0, false}, {"mp_potential_step", 4, 0, false}, {"mp_potential_path", 6, 1, false},
    {"mp_potential_step_object", 4, 0, false}, {"mp_potential_path_object", 6, 1, false},
    {"mp_grid_create", 6, 1, false}, {"mp_grid_destroy", 1, 1, false}, {"mp_grid_clear_all", 1, 1, false},
    {"mp_grid_clear_cell", 3, 1, false}, {"mp_grid_clear_rectangle", 5, 1, false}, {"mp_grid_add_cell", 3, 1, false},
    {"mp_grid_get_cell", 3, 1, false}, {"mp_grid_add_rectangle", 5, 1, false},
    {"mp_grid_add_instances", 3, 1, false}, {"mp_grid_path", 7, 1, false}, {"mp_grid_draw", 1, 1, false},
    {"mp_grid_to_ds_grid", 2, 1, false}, {"collision_point", 5, 0, false}, {"collision_rectangle", 7, 0, false},
    {"collision_circle", 6, 0, false}, {"collision_ellipse", 7, 0, false}, {"collision_line", 7, 0, false},
    {"instance_find", 2, 0, false}, {"instance_exists", 1, 0, false}, {"instance_number", 1, 0, false},
    {"instance_position", 3, 0, false}, {"instance_nearest", 3, 0, false}, {"instance_furthest", 3, 0, false},
    {"instance_place", 3, 0, false}, {"instance_create", 3, 0, true}, {"instance_create_depth", 4, 0, false},
    {"instance_create_layer", 4, 0, false}, {"instance_copy", 1, 0, false}, {"instance_change", 2, 0, false},
    {"instance_destroy", -1, 0, false}, {"instance_sprite", 1, 0, false}, {"position_empty", 2, 0, false},
    {"position_meeting", 3, 0, false}, {"position_destroy", 2, 0, false}, {"position_change", 4, 0, false},
    {"instance_id_get", 1, 0, false}, {"instance_deactivate_all", 1, 0, false},
    {"instance_deactivate_object", 1, 0, false}, {"instance_deactivate_region", 6, 0, false},
    {"instance_activate_all", 0, 0, false}, {"instance_activate_object", 1, 0, false},
    {"instance_activate_region", 5, 0, false}, {"instance_deactivate_region_special", 8, 0, false},
    {"room_goto", 1, 0, false}, {"room_goto_previous", 0, 0, false}, {"room_goto_next", 0, 0, false},
    {"room_previous", 1, 0, false}, {"room_next", 1, 0, false}, {"room_restart", 0, 0, false},
    {"game_end", 0, 0, false}, {"game_restart", 0, 0, false}, {"game_load", 1, 0, false}, {"game_save", 1, 0, false},
    {"game_save_buffer", 1, 0, false}, {"game_load_buffer", 1, 0, false}, {"transition_define", 2, 1, false},
    {"transition_exists", 1, 1, false}, {"sleep", 1, 0, false}, {"point_in_rectangle", 6, 1, false},
    {"point_in_triangle", 8, 1, false}, {"point_in_circle", 5, 1, false}, {"rectangle_in_rectangle", 8, 1, false},
    {"rectangle_in_triangle", 10, 1, false}, {"rectangle_in_circle", 7, 1, false},
};

class GameRegistration : public startup_test::StartupFixture {
protected:
    void TearDown() override
    {
        m_game.Stop();
        // The first test ends on its layers pass with the flag set, and the next test must not
        // inherit that.
        g_isOrvex = false;
        StartupFixture::TearDown();
    }
    harness::HeadlessGame m_game;
};

TEST_F(GameRegistration, EveryNameResolvesInOrderInBothFormats)
{
    for (const bool layers : {false, true}) {
        SCOPED_TRACE(layers ? "layers" : "classic");
        g_isOrvex = layers;
        // Registration has to start from an empty table, or the second pass would find the records
        // of the first still counted in the_numb and every index shifted.
        FINALIZE_Code_Function();
        InitGameFunctions();
        std::vector<const Entry*> expected;
        for (const Entry& e : kEntries)
            if (!(layers && e.classicOnly)) expected.push_back(&e);
        // This one is fatal because the loop below indexes records up to the expected size.
        ASSERT_EQ(the_numb, static_cast<int>(expected.size()));
        // The literal totals guard the table itself: a row deleted together with its registration
        // would still pass the comparison above.
        EXPECT_EQ(the_numb, layers ? 94 : 95);
        for (size_t i = 0; i < expected.size(); ++i) {
            const Entry& e = *expected[i];
            SCOPED_TRACE(e.name);
            // Stops at the first wrong record, since one missing name shifts all those after it
            // and would report each of them too.
            ASSERT_NO_FATAL_FAILURE(test_support::ExpectRecord(static_cast<int>(i), e.name, e.argCount, e.flag));
        }
    }
    // move_bounce is move_bounce_solid.
    EXPECT_EQ(test_support::BuiltinRoutine("move_bounce"), test_support::BuiltinRoutine("move_bounce_solid"));
    FINALIZE_Code_Function();
}

TEST_F(GameRegistration, EveryBodyRunsForAnInstanceOfARunningGame)
{
    harness::GameSetup setup;
    // The two instances stand 2 apart with 4 x 4 sprites, so they overlap and the collision
    // functions have a second instance in the room to consider.
    setup.json = R"({"header": {"room_order": [0]},
        "sprites": [{"name": "s", "width": 4, "height": 4}],
        "objects": [{"name": "o", "sprite": 0}],
        "rooms": [{"name": "r", "instances": [{"x": 10, "y": 10, "object": 0}, {"x": 12, "y": 12, "object": 0}]}]})";
    ASSERT_TRUE(m_game.Start(setup)) << m_game.Error();
    g_fNoErrorWindow = true;
    // 100001 is the id of the first instance in the room; it serves as both self and other in
    // every call.
    CInstance* self = CInstance::ms_ID2Instance.Find(100001);
    ASSERT_NE(self, nullptr);
    // Arguments of 0 name object 0, room 0 and the origin; the bodies run
    // in the order of the table, looked up by name.
    for (const Entry& e : kEntries) {
        SCOPED_TRACE(e.name);
        int id = -1;
        if (!Code_Function_Find(e.name, &id)) {
            // The data format comes from the started game rather than from this test, so a missing
            // name is accepted only for a classic-only row when the layer-based format is on.
            EXPECT_TRUE(e.classicOnly && g_isOrvex);
            continue;
        }
        // instance_destroy is listed with -1, which cannot size a vector, so it is called with no
        // arguments at all.
        const int argc = std::max(e.argCount, 0);
        std::vector<RValue> args(static_cast<size_t>(argc), MakeRealValue(0));
        // The value returned is not compared; the test asks only that the call can be made and
        // comes back.
        RValue result = MakeRealValue(-7);
        ASSERT_TRUE(test_support::RunBuiltin(result, e.name, args, self, self));
        // A body may have left a value that owns memory, so the result is released on every pass,
        // and the arguments as well.
        FREE_RValue(&result);
        for (RValue& a : args) FREE_RValue(&a);
    }
    // game_end and game_restart asked for the end of the run; the step
    // that follows carries out what was asked last without failing.
    EXPECT_NE(New_Room, -1);
    // Calls such as room_goto only leave a request in New_Room, where -1 means none is pending, so
    // a frame has to run before the request takes effect.
    m_game.RunFrames(1);
    // An empty list means that no process exit was recorded, even though game_end was among the
    // calls.
    EXPECT_TRUE(startup_test::ExitStatuses().empty());
}

}  // namespace
